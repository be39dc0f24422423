#pragma once
// Watches every window a run of the screens shows, as a checkout monitor
// without a window manager would show it: each must lie inside the primary
// screen (a full-screen form must cover it exactly), and no button may
// carry one of Qt's English captions (a dialog whose texts were never set).

#include <QObject>

#include <set>
#include <string>
#include <vector>

class QWidget;

class TVigiaJanelas : public QObject {
public:
    TVigiaJanelas();
    ~TVigiaJanelas() override;

    // "title: geometry" of the windows that were not where they belong.
    std::vector<std::string> Fora;
    // "title: caption" of the buttons with an English caption.
    std::vector<std::string> Ingleses;
    // Titles of the windows seen.
    std::set<std::string> Vistas;

    // The checks, now, on a window that is showing (also made on every
    // window as it hides).
    void Conferir(QWidget* janela);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The checks on a window as it is placed (also one that just hid).
    void Verificar(QWidget* janela);
};

// "1024x768": the primary screen's size, for the names of screenshots.
std::string TamanhoDaTela();
