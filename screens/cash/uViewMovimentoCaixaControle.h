#pragma once
// The form the supply and withdrawal screens share: the session, the user
// and the terminal above; the amount, the wallet (the wallet quick search),
// a description and a note, then "Confirmar" and "Cancelar". Enter moves to
// the next control (the note takes no line break from it), Escape cancels;
// the screen closes only through its controller. Each screen says how it
// shows the terminal number and its errors.

#include "platform/ui/uForms.h"

#include <functional>
#include <string>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class TCaixaPDV;
class TSmartEdit;
class TUsuario;

class TfViewMovimentoCaixaControle : public TForm {
    Q_OBJECT
public:
    struct TEstilo {
        const char* nome;
        const char* titulo;
        const char* rotuloUsuario;  // object name of the user's label
        const char* carteira;       // object name of the wallet search
        const char* cancelar;       // object name of the cancel button
        bool carteiraMaiuscula;
        bool nrCaixaDoisDigitos;
        // The screen shows its errors in an "ERRO" box; else they go to the
        // application-wide handler.
        bool mostraErros;
    };
    TfViewMovimentoCaixaControle(const TEstilo& estilo, std::function<void()> confirmar, std::function<void()> cancelar,
                                 QWidget* parent = nullptr);
    ~TfViewMovimentoCaixaControle() override;

    void Mostrar() { ShowModal(); }
    void FecharTela();
    void MostrarOperador(TUsuario* pOperador);
    void MostrarCaixa(TCaixaPDV* pCaixaPDV);
    void MostrarNumeroControle(int pNumero);
    void DefinirCarCod(int pCarCod);
    double Valor();
    int CarCod();
    std::string Descricao();
    std::string OBS();

    QLabel* lbControleAbertura;
    QLabel* lbUsuarioMovimento;  // lbOperador or lbUsuario
    QLabel* lbNRCaixa;
    QLabel* lbIdentificacao;
    TSmartEdit* edtValor;
    TSmartEdit* edtCarteiraMovimento;  // edtCarCod or edtCarteira
    TSmartEdit* edtDescricao;
    QPlainTextEdit* edtOBS;
    QPushButton* btnConfirmar;
    QPushButton* btnCancelarMovimento;  // BitBtn1 or btnCancelar

protected:
    void FormKeyPress(QChar& key) override;
    void showEvent(QShowEvent* e) override;

private:
    void Executar(const std::function<void()>& f);

    TEstilo FEstilo;
    std::function<void()> FConfirmar;
    std::function<void()> FCancelar;
    bool FCanClose = true;
};
