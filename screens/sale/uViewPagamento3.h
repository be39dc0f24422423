#pragma once
// The payment dialog of one sale: the wallets that take payments at the
// point of sale, the value box, the discount box (F8), the totals with what
// is received, what is missing and the change, the payments taken and the
// confirm button. It passes every payment, discount and confirmation to its
// controller and repaints itself from the sale's notifications.

#include "platform/ui/uForms.h"

#include "shell/uIObserversPDV.h"

#include "sale/uModelCaixaPDV.h"

#include "screens/sale/uIViewPagamento.h"

#include <memory>
#include <string>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TCli_Credito_MovimBll;
class TClientDataSet;
class TDBConnection;
class TDBGrid;
class TVenda;

class TfViewPagamento3 : public TForm, public IViewPagamento, public IObserverVenda, public IObserverCaixaPDV {
    Q_OBJECT
public:
    // Registers as observer of the sale and of the terminal row and reads
    // the wallet list from the back-office connection.
    TfViewPagamento3(IControllerPagamento& pController, TVenda* pVenda, TDBConnection* pConnectionZIRADodu,
                     QWidget* parent = nullptr);
    ~TfViewPagamento3() override;

    void SetCarCodDinheiro(int) override {}
    void SetCarCodCartao(int) override {}
    void SetCarCodCheque(int) override {}
    void SetTotalVenda(double) override {}
    void SetValorPago(double) override {}
    void SetValorQueFalta(double) override {}
    void SetValorTroco(double) override {}
    double GetDesconto() override;
    void EnableDesconto() override;
    void DisableDesconto() override;
    void LimparTela() override;
    void SetFormaDePagamento(char pKey) override;
    void SetEventos(TEventosViewPagamento pEventos) override;
    void RemoverRegistros() override;
    void MostrarModal() override;
    void Fechar() override;

    void UpdateVenda() override;
    void UpdateCaixaPDV() override;

    // The wallets listed: CARCOD, CARTIPO, TECLAPDV and OBS (the credit
    // wallet's balance).
    TClientDataSet& cdsCarteiras() { return *FCarteiras; }
    // The wallet of the next payment (0 when the list is empty).
    int CarteiraAtual() const;

    TDBGrid* gridCarteiras;
    QLineEdit* edtValor;
    QLabel* lblDesconto;
    QLineEdit* edtDesconto;
    QPlainTextEdit* memPagamentos;
    QLabel* lbValorMercadoria;
    QLabel* lbValorDescontoRateio;
    QLabel* lbValorTotal;
    QLabel* lbValorRecebido;
    QLabel* lbValorSaque;
    QLabel* lblValorSaque;
    QLabel* lbFaltaPagar;
    QLabel* lblCaptionAPagar;
    QLabel* lbTroco;
    QLabel* lbCaptionTroco;
    QLabel* lbAlertaTEF;
    QLabel* lblContingencia;
    QPushButton* btnConfirmar;

protected:
    void FormKeyDown(int& key, Qt::KeyboardModifiers shift) override;
    void FormKeyPress(QChar& key) override;
    void FormKeyUp(int& key, Qt::KeyboardModifiers shift) override;
    void showEvent(QShowEvent* e) override;

private:
    void CarregarCarteiras(TDBConnection* pConnection);
    void EnterNoValor();
    void PercentualNoDesconto();
    void Confirmar();
    // After the card program ran in front of it.
    void TrazerParaFrente();
    static bool Filtrar(QLineEdit* box, QChar& key);

    IControllerPagamento& FController;
    TVenda* FVenda;
    std::unique_ptr<TCli_Credito_MovimBll> FBLLCredito;
    int FCarteiraCredito = 0;
    std::unique_ptr<TClientDataSet> FCarteiras;
    TEventosViewPagamento FEventos;
    bool FRegistradoVenda = false;
    bool FRegistradoCaixa = false;
};
