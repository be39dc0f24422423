#pragma once
// Running screens in tests on Qt's offscreen platform: the one application
// object of the test process, real key and mouse events, modal scripts and
// screenshots.

#include <QPoint>
#include <QString>

#include <functional>
#include <gtest/gtest.h>
#include <string>

class QWidget;
class TApplication;

// The process's application object, created on first use (offscreen
// platform unless the environment chose another).
TApplication& QtApp();

// Base of tests that need the application object.
class TQtTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

// One key press and release sent to target (or, when target is a window or
// null, to the focused control of the active window). The text defaults to
// what the key types (digits, letters, Enter "\r", Escape, Backspace).
void SendKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
             const QString& text = QString());
// Types each character of text as its own key press.
void TypeText(QWidget* target, const QString& text);
// Mouse button press or release at the centre of the widget.
void MousePress(QWidget* target);
void MouseRelease(QWidget* target);
// A left click (press and release) at a point of the widget.
void MouseClick(QWidget* target, QPoint at);
void MouseDoubleClick(QWidget* target, QPoint at);

// Runs the events pending now and, with ms > 0, for that long.
void ProcessEvents(int ms = 0);

// Arms a script that runs, from the event loop, as soon as a modal window
// (other than the ones already open) is up, and returns at once. If the
// modal window is still open timeoutMs after the script, it is closed and
// the test fails, so that a wrong answer never hangs the run.
void WhenModal(std::function<void(QWidget* modal)> script, int timeoutMs = 5000);
// Drops the scripts still waiting for their window (done at every test's end).
void CancelModalScripts();

// Makes the window visible and active as the operator would see it.
void ShowAndActivate(QWidget* window);

// Saves a picture of the widget as ArtifactDir() + name + ".png"; returns
// the path.
std::string SaveScreenshot(QWidget* widget, const std::string& name);
