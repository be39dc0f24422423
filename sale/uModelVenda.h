#pragma once
// A sale as the terminal keeps it in its local database (VEND), with its items
// (VENPR) and payments (VENTP). The sale owns its item list and every item in
// it, its payment list and every payment in it, its observer list and its
// customer record; the observers themselves are screens held by reference and
// are never freed here. The lists are made by the constructor and never
// replaced, so references to them stay valid for the sale's whole life.
//
// STCOD: 10 being typed, 20 in payment, 25 paid, 30 finished, 35 NFC-e
// signed, 40 fiscal document issued, 50 printed, 55 NFC-e number voided,
// 60 cancelled, 90 posted to the back office, 95 commission generated.
// A sale at 30 or below is still pending. SITREG: "P" open, "V" finished,
// "*" cancelled.

#include "platform/uDateUtils.h"

#include "persistence/uBaseData.h"

#include "shell/uIObserversPDV.h"

#include "sale/uModelCliente.h"
#include "sale/uModelPagamento.h"
#include "sale/uModelVendaItem.h"

#include <memory>
#include <string>
#include <vector>

// What a sale offers its observers. Registering the same observer twice makes
// it be told twice.
class IObservableVenda {
public:
    virtual ~IObservableVenda() = default;
    virtual void RegisterObserver(IObserverVenda* observer) = 0;
    virtual void RemoveObserver(IObserverVenda* observer) = 0;
    virtual void notityObserves() = 0;
};

// Status codes of STCOD.
namespace StatusVenda {
constexpr int Digitando = 10;
constexpr int EmPagamento = 20;
constexpr int Pago = 25;
constexpr int Finalizada = 30;
constexpr int NFCeAssinada = 35;
constexpr int Emitida = 40;
constexpr int Impressa = 50;
constexpr int NFCeInutilizada = 55;
constexpr int Cancelada = 60;
constexpr int Enviada = 90;
constexpr int ComissaoGerada = 95;
}  // namespace StatusVenda

class TVenda : public TBaseData, public IObservableVenda {
    DECLARE_MODEL(TVenda, TBaseData)
public:
    TVenda();
    ~TVenda() override;

    int NVENDA = 0;
    int NCAIXA = 0;
    int CTRLABERTURA = 0;
    int NRCOMANDA = 0;
    int CODCLIE = 0;
    std::string NOMCLIE;
    int NOPERADORCX = 0;
    int VENDEDOR = 0;
    TDateTime DTVENDA = 0;
    TDateTime HRVENDA = 0;
    int QTPESSOAS = 0;
    int QTITENS = 0;
    int QTITENSCANC = 0;
    double CUSTOTOT = 0;
    double VALTOTMERC = 0;
    double TOTDESCTITENS = 0;
    double VALDESCT = 0;
    double VALACRES = 0;
    double VALTOTAL = 0;
    double APRAZO = 0;
    double TOTRECEBIDO = 0;
    double VALTROCO = 0;
    double C2_VALSAQUE = 0;
    std::string SITREG;
    std::string NOMRESP;
    int NRCUPFISCAL = 0;
    std::string OBS;
    std::string CLICGC;
    double VALDESCTRATEIO = 0;
    int STATUS_ENVIADO = 0;
    int PEDNUM = 0;
    int NREMISSOR = 0;
    std::string NOMENFPAULISTA;
    int NRECF = 0;
    std::string MODELO_DOC;
    std::string NUM_SERIE_EQUIP;
    int NUM_COO = 0;
    std::string CHAVE_ACESSO;
    std::string PROTOCOLO_CANCELAMENTO;
    TModelList<TVendaItem> Itens;
    TModelList<TPagamento> Pagamentos;
    int STCOD = 0;
    int SAT_SESSAO = 0;
    std::string ENTREGA_LOGRADOURO;
    std::string ENTREGA_NUMERO;
    std::string ENTREGA_BAIRRO;
    int ENTREGA_CIDCOD = 0;
    std::string ENTREGA_UF;
    std::string ENTREGA_COMPLEMENTO;
    double C2_VCFELEI12741 = 0;
    int C2_PEDNUM = 0;
    int C2_CUPNUM = 0;
    double Desconto_Previsto_No_Fechamento = 0;  // column C2_DESCONTO_PREVENDA
    std::string C2_CPF_CNPJ_PAULISTA;
    bool C2_IMPRESSO = false;
    double C2_VTOTALTRIB_FEDERAL = 0;
    double C2_VTOTALTRIB_ESTADUAL = 0;
    double C2_VTOTALTRIB_MUNICIPAL = 0;
    int C2_NFCE_SERIE = 0;
    int C2_NFCE_AMBIENTE = 0;
    int C2_NFCE_LOTE = 0;
    std::string C2_OBS;
    int C2_NFCE_TPEMIS = 0;
    bool C2_NFCE_TRANSMITIDO = false;
    int C2_NRCUPFISCAL_CONTINGENCIA = 0;
    std::string C2_NFCE_INFO_ADICIONAL;
    double C2_VBC_IBSCBS = 0;
    double C2_VIBSUF = 0;
    double C2_VIBSMUN = 0;
    double C2_VIBS = 0;
    double C2_VCBS = 0;
    // Loaded from the back office by the sale logic; not a column.
    std::unique_ptr<TCliente> Cliente;
    // The item last added, cancelled or discounted, for the screens; borrowed
    // from Itens (not a column, not copied with the sale).
    TVendaItem* UltimoItem = nullptr;

    // VALTOTAL - TOTRECEBIDO to 2 decimals; never negative.
    double GetFaltaReceber() const;
    // Items in the list, cancelled ones included, plus 1.
    int GetNewSeqItem() const;

    // IObservableVenda
    void RegisterObserver(IObserverVenda* observer) override;
    void RemoveObserver(IObserverVenda* observer) override;
    void notityObserves() override;

    // The registered observers in registration order.
    const std::vector<IObserverVenda*>& Observers() const { return FObservers; }

private:
    std::vector<IObserverVenda*> FObservers;
};
