/*
 * Lays out the message, the icons, five answer pages and a status line, and shows the page that
 * matches the requested buttons. Clicks, keys and the countdown all end in a button click, which
 * sets the modal result. The countdown starts in the constructor, while the first activation
 * starts a short timer that brings the window forward.
 */
#pragma once
// The Qt window behind TfViewMensagem.

#include "platform/ui/uForms.h"

#include "shell/ui/uViewMensagem.h"

#include <QChar>

#include <string>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTimer;
class QWidget;

class TfViewMensagemForm : public TForm {
    Q_OBJECT
public:
    TfViewMensagemForm(const std::string& mensagem, const std::string& titulo, int tipoIcone, TTipoBotoes tipoBotoes,
                       int SegundosParaConfirmar);
    ~TfViewMensagemForm() override;

    // Seconds left in the countdown, lowered by Timer1Timer.
    int Segundos = 0;
    // True until the window is first activated.
    bool wPrimeira = true;

    TTipoBotoes TipoBotoes() const { return FTipoBotoes; }
    QWidget* PaginaAtiva() const;
    QString TextoStatus() const;
    QString TextoMensagem() const;  // the memo's lines joined by '\n'
    // Height of the window without the growth for long messages.
    static int AlturaBase();

    // All the widgets and timers below are created in the constructor and owned by their Qt
    // parents.
    QLabel *imgInfo, *imgQuestion, *imgWarning, *imgError;
    QPlainTextEdit* memoMSG;
    QStackedWidget* PageControl1;
    QWidget *tsOK, *tsSIM_NAO_REIMPRIMIR, *tsDigiteUmaOpcao, *tsSim_Nao, *tsTexto;
    QPushButton *btnOK, *btnSim, *btnNao, *btnReimprimir, *btnConfirmaOPC, *PngBitBtn1, *btnSim2, *btnNao2,
        *btnConfirmaTexto, *PngBitBtn2;
    QLabel* lbTexto;
    QLineEdit *edtOpcao, *edtTexto;
    QLabel* StatusBar1;
    QTimer *Timer1, *Timer2;

protected:
    void FormKeyPress(QChar& key) override;
    bool event(QEvent* e) override;

private:
    void Timer1Timer();
    void Timer2Timer();
    void MostraContagem();
    void FocaPagina();
    TTipoBotoes FTipoBotoes;
};
