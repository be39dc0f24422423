#pragma once
// An abandoned sale (local VEND_ABORT, and the same table of the back-office
// destination database): a copy of the sale taken when the operator gave it
// up, with the reason chosen, who did it and when. STCOD is 10 while it
// waits to be posted and 90 once posted (STATUS_ENVIADO 1). The record owns
// its item list and the items in it.

#include "platform/uDateUtils.h"

#include "persistence/uBaseData.h"

#include "sale/uModelVendaItemAbort.h"

#include <string>

class TVendaAbort : public TBaseData {
    DECLARE_MODEL(TVendaAbort, TBaseData)
public:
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
    TModelList<TVendaItemAbort> Itens;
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
    double Desconto_Previsto_No_Fechamento = 0;
    int C2_V2_ID = 0;
    std::string C2_V2_MOTIVO;
    TDateTime C2_ABORT_DATA = 0;
    TDateTime C2_ABORT_HORA = 0;
    std::string C2_ABORT_USUOPID;
};
