#pragma once
// The program's Qt application object. Every event passes through notify():
// that is where the input lock swallows the operator's keys and clicks, where
// a form with key preview sees a key before its focused control, and where an
// exception escaping an event handler is stopped and shown instead of
// unwinding through Qt.

#include <QApplication>

class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);
    ~TApplication() override;

    bool notify(QObject* receiver, QEvent* event) override;

    // Keyboard, mouse, wheel, touch and tablet events.
    static bool IsInputEvent(int type);
};
