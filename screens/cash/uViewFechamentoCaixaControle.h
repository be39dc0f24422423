#pragma once
// The cash closing: the session, the user and the terminal above, then the
// grid of the wallets that moved in the session with only two columns,
// "Carteira" and the editable "Valor" counted by the operator (entries,
// exits and balance stay hidden), the change for the next operator and the
// buttons. No key of its own: Escape does nothing, the operator leaves with
// "Cancelar"; the screen closes only through its controller.

#include "platform/ui/uForms.h"

#include "screens/cash/uIViewCaixaFechamentoControle.h"

#include <memory>

class QLabel;
class QPushButton;
class TClientDataSet;
class TDBGrid;
class TSmartEdit;

class TfViewFechamentoCaixaControle : public TForm, public IViewCaixaFechamentoControle {
    Q_OBJECT
public:
    explicit TfViewFechamentoCaixaControle(IControllerFechamentoCaixaControle& controller, QWidget* parent = nullptr);
    ~TfViewFechamentoCaixaControle() override;

    void SetPreFechamento(TModelList<TCaixaFechamento>* pFechamentos) override;
    TModelList<TCaixaFechamento>& GetPreFechamento() override;
    double GetValorProximo() override;
    void SetOperador(TUsuario* pOperador) override;
    void SetCaixaPDV(TCaixaPDV* pCaixaPDV) override;
    void SetNumeroControle(int pNumeroControle) override;
    void MostrarForm() override;
    void FecharForm() override;

    QLabel* lbControleAbertura;
    QLabel* lbOperador;
    QLabel* lbNRCaixa;
    QLabel* lbIdentificacao;
    TDBGrid* DBGridFechamentos;
    TSmartEdit* edtValorProximo;
    QPushButton* BitBtn1;
    QPushButton* btnConfirmar;
    // One row per closing line: S4_CARCOD, CARTIPO, S4_VALOR_ENTRADAS,
    // S4_VALOR_SAIDAS, S4_VALOR_SALDO, S4_VALOR_DIGITADO.
    TClientDataSet& cdsFechamentos() { return *FDados; }

protected:
    void showEvent(QShowEvent* e) override;
    void FormKeyDown(int& key, Qt::KeyboardModifiers shift) override;

private:
    IControllerFechamentoCaixaControle& FController;
    std::unique_ptr<TClientDataSet> FDados;
    TModelList<TCaixaFechamento>* FFechamentos = nullptr;
    // Set once the grid is filled: from then on its rows are only edited
    // (the grid itself never adds nor deletes one).
    bool FPreenchido = false;
    bool FCanClose = true;
};
