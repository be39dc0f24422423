/*
 * Plays the card-program client by turning each call into IntPos request lines and sending them
 * through the shared helpers. Trocar is used where a reply is needed, Enviar where the status is
 * enough. An approved sale becomes a TVenTef whose identification and finalisation code Liquidar
 * later sends back, so a record must come from AdicionarPagamento or carry the same fields before
 * it is confirmed or undone. Tests read the public lists afterwards to check which calls came and
 * in what order.
 */
#pragma once
// A card-payment client for the proxy's tests. It speaks the IntPos exchange
// with the simulator through the shared steps, the way the file-exchange
// clients do: a card sale with the payment's identification, confirmation
// and undo with the record's identification and control code, cancellation
// and administrative functions under a random identification. Every call is
// written down with the status the record had when it came.

#include "platform/uSysUtils.h"

#include "shell/uFuncoesUteis.h"

#include "sale/uIDispositivos.h"
#include "sale/uModelPagamento.h"
#include "sale/uModelVenTef.h"
#include "sale/uModelVenda.h"

#include "devices/tef/uTEF_Helpers.h"

#include <memory>
#include <string>
#include <vector>

class TTEFClienteTeste : public ITEF {
public:
    TTEFClienteTeste(std::string pastaReq, std::string pastaResp)
        : FReq(TTEF_Helpers::PastaTEF(pastaReq)), FResp(TTEF_Helpers::PastaTEF(pastaResp))
    {
    }

    std::vector<std::string> Chamadas;
    // Filled only by the calls that receive a printer, so its positions don't line up with those
    // of Chamadas. The pointers are stored as given, null included, and are neither used nor owned
    // here.
    std::vector<TImpressoraProxy*> Impressoras;

    std::unique_ptr<TVenTef> AdicionarPagamento(TVenda* pVenda, TPagamento* pPagamento) override
    {
        Chamadas.push_back("AdicionarPagamento");
        const std::string id = IntToStr(pPagamento->VenTP_ID);
        const TArquivoIntPos r =
            Trocar({L("000-000", "CRT"), L("001-000", id), L("003-000", FormatFloat("0.00", pPagamento->VALOR))},
                   pPagamento->VenTP_ID);
        // Any status other than "0" is a refusal: the kept reply is deleted and null tells the
        // caller there is no transaction. After an approval the kept reply stays on disk.
        if (Campo(r, "009-000") != "0") {
            TTEF_Helpers::ApagaArquivo(FResp, TTEF_Helpers::NomeRespostaGuardada(id));
            return nullptr;
        }
        auto t = std::make_unique<TVenTef>();
        t->W1_VENTP_ID = pPagamento->VenTP_ID;
        t->W1_PRODUTO = Campo(r, "010-000");
        t->W1_CODIGO_REDE = Campo(r, "010-001");
        t->W1_BIN_CARTAO = Campo(r, "010-004");
        t->W1_NSU = Campo(r, "012-000");
        t->W1_CODIGO_AUTORIZACAO = Campo(r, "013-000");
        t->W1_FINALIZACAO = Campo(r, "027-000");
        t->W1_DATA_TRANSACAO = StrToDateTimeForaDoPadrao(Campo(r, "022-000"), "DDMMYYYY");
        t->W1_HORA_TRANSACAO = StrToDateTimeForaDoPadrao(Campo(r, "023-000"), "HHMMSS");
        t->W1_VALOR_ORIGINAL = StrToFloatDef(Campo(r, "003-000"), 0);
        t->W1_VALOR_TROCO = StrToFloatDef(Campo(r, "200-000"), 0);
        // Field 210-081 holds the amount after discount, so 50.00 with 45.00 there gives a
        // discount of 5.00 and a total of 45.00. Without the check, a missing field would read as
        // 0 and turn the whole amount into discount.
        if (!Campo(r, "210-081").empty())
            t->W1_VALOR_DESCONTO = t->W1_VALOR_ORIGINAL - StrToFloatDef(Campo(r, "210-081"), 0);
        t->W1_VALOR_TOTAL = t->W1_VALOR_ORIGINAL + t->W1_VALOR_TROCO - t->W1_VALOR_DESCONTO;
        return t;
    }

    bool CancelarPagamento(TVenTef* pVenTef, TImpressoraProxy* pImpressoraProxy) override
    {
        Chamadas.push_back("CancelarPagamento " + Estado(pVenTef));
        Impressoras.push_back(pImpressoraProxy);
        const int id = TTEF_Helpers::IdentificacaoAleatoria();
        const TArquivoIntPos r = Trocar({L("000-000", "CNC"), L("001-000", IntToStr(id)), L("012-000", pVenTef->W1_NSU),
                                         L("003-000", FormatFloat("0.00", pVenTef->W1_VALOR_TOTAL))},
                                        id);
        TTEF_Helpers::ApagaArquivo(FResp, TTEF_Helpers::NomeRespostaGuardada(IntToStr(id)));
        // The finalisation code comes from the cancellation's own reply, not from the record of
        // the original sale.
        Enviar({L("000-000", "CNF"), L("001-000", IntToStr(id)), L("027-000", Campo(r, "027-000"))}, IntToStr(id));
        return Campo(r, "009-000") == "0";
    }

    void ConfirmaPagamento(TVenTef* pVenTef) override { Liquidar("CNF", pVenTef); }
    void NaoConfirmaPagamento(TVenTef* pVenTef) override { Liquidar("NCN", pVenTef); }

    void ImprimirComprovante(TVenTef* pVenTef, TImpressoraProxy* pImpressoraProxy) override
    {
        Chamadas.push_back("ImprimirComprovante " + Estado(pVenTef));
        Impressoras.push_back(pImpressoraProxy);
    }

    void FuncoesAdm(TImpressoraProxy* pImpressoraProxy) override
    {
        Chamadas.push_back("FuncoesAdm");
        Impressoras.push_back(pImpressoraProxy);
        const int id = TTEF_Helpers::IdentificacaoAleatoria();
        Trocar({L("000-000", "ADM"), L("001-000", IntToStr(id))}, id);
        TTEF_Helpers::ApagaArquivo(FResp, TTEF_Helpers::NomeRespostaGuardada(IntToStr(id)));
    }

    // Only the count is noted; the pending records are left as they are.
    void TratarPendentes(TModelList<TVenTef>& pVenTefs) override
    {
        Chamadas.push_back("TratarPendentes " + IntToStr(pVenTefs.Count()));
    }

private:
    static std::string L(const char* c, const std::string& v) { return TTEF_Helpers::Linha(c, v); }
    static std::string Campo(const TArquivoIntPos& r, const char* c) { return TTEF_Helpers::LeCampo(c, r); }
    // Accepts null for the log text only; cancelling and settling go on to read the record and
    // need a real one.
    static std::string Estado(const TVenTef* t) { return t ? IntToStr(t->W1_AI_ID) : "nil"; }

    void Enviar(const std::vector<std::string>& linhas, const std::string& id)
    {
        TTEF_Helpers::EnviaRequisicao(linhas, FReq);
        TTEF_Helpers::AguardaIntPosSTS(id, FResp, FReq);
    }
    // The status is awaited before the reply, and the reply's message is handled even when the
    // operation was refused.
    TArquivoIntPos Trocar(const std::vector<std::string>& linhas, int id)
    {
        Enviar(linhas, IntToStr(id));
        const TArquivoIntPos r = TTEF_Helpers::AguardaIntPos001(id, FResp);
        TTEF_Helpers::MensagemIntPos(r);
        return r;
    }
    // Leaves the record unchanged; a record at status 10 being confirmed is logged as "CNF 10".
    void Liquidar(const char* operacao, TVenTef* t)
    {
        Chamadas.push_back(std::string(operacao) + " " + Estado(t));
        const std::string id = IntToStr(t->W1_VENTP_ID);
        Enviar({L("000-000", operacao), L("001-000", id), L("027-000", t->W1_FINALIZACAO)}, id);
    }

    std::string FReq, FResp;
};
