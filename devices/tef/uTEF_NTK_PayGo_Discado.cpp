// This source is compiled on its own, not in a batch of its library: its file-scope helpers share their names with
// those of the other card clients.
#include "devices/tef/uTEF_NTK_PayGo_Discado.h"

#include "platform/uDialogs.h"
#include "platform/uFiles.h"
#include "platform/uIniFiles.h"
#include "platform/uPontosDeParada.h"
#include "platform/uSysUtils.h"

#include "persistence/uDMConexao.h"
#include "persistence/uFactorySQL.h"

#include "shell/uFuncoesUteis.h"
#include "shell/uVariaveisGlobais.h"

#include "sale/uBLLVenTef.h"
#include "sale/uConclusaoVenda.h"
#include "sale/uIImpressoraProxy.h"
#include "sale/uModelCaixaPDV.h"
#include "sale/uModelPagamento.h"
#include "sale/uModelVenTef.h"
#include "sale/uModelVenda.h"

#include <algorithm>
#include <cmath>

namespace {

std::string L(const char* campo, const std::string& valor) { return TTEF_Helpers::Linha(campo, valor); }
// An absent field and an empty one both read as "", so a comparison with "0" or "2" fails for a
// reply that lacks the field.
std::string Campo(const TArquivoIntPos& r, const char* campo) { return TTEF_Helpers::LeCampo(campo, r); }

// The reply asks for a confirmation or an undo.
bool PedeConfirmacao(const TArquivoIntPos& r) { return Campo(r, "729-000") == "2"; }

// Whole cents of a reply as an amount; a field that is not a whole number
// raises the conversion error.
double DeCentavos(const std::string& valor) { return FM(double(StrToInt64(valor)) / 100.0, 2); }

// The lines of one copy: its own (quantidade/linhas) when it has any,
// otherwise the full receipt (028-000, 029-NNN).
std::vector<std::string> Via(const TArquivoIntPos& r, const char* quantidade, const char* linhas)
{
    // A count that is absent, not a number or not above zero falls back to the full receipt. With
    // 714-000 = "2" the lines are 715-001 and 715-002; without it, 028-000 = "3" gives 029-001 to
    // 029-003.
    std::string prefixo = linhas;
    int n = StrToIntDef(Campo(r, quantidade), 0);
    if (n <= 0) {
        n = StrToIntDef(Campo(r, "028-000"), 0);
        prefixo = "029";
    }
    std::vector<std::string> via;
    // The count rules, not the lines found: a line the reply lacks is read as "" and keeps its
    // place as a blank one.
    for (int i = 1; i <= n; ++i)
        via.push_back(TTEF_Helpers::SemAspas(TTEF_Helpers::LeCampo(prefixo + "-" + FormatFloat("000", i), r)));
    return via;
}

// Prints and cuts one copy. Errors are raised again after the proxy is released, because
// ImprimirComRepeticao relies on them to ask the operator about another try.
void ImprimirVia(const std::vector<std::string>& pLinhas, TImpressoraProxy* pImpressoraProxy)
{
    // Returns before the proxy is looked up, so a reply without lines needs no printer configured.
    if (pLinhas.empty()) return;
    TImpressoraProxy* proxy = TTEF_Helpers::ProxyDeImpressao(pImpressoraProxy);
    proxy->Preparar();
    try {
        // The lines go to the global device while the proxy brackets the job; checking inside the
        // try means that a missing device still releases the proxy.
        if (!impressora) throw Exception("Impressora não configurada");
        for (const std::string& linha : pLinhas) impressora->ImprimirLn(linha, tfNormal, false, false, false);
        proxy->CortaPapel();
    } catch (...) {
        proxy->Liberar();
        throw;
    }
    proxy->Liberar();
}

}  // namespace

// A key missing from the file reads as "" and raises nothing here; the empty value then goes out
// in the requests.
TAutomacaoPayGo TAutomacaoPayGo::Ler(const std::string& pArquivoIni)
{
    TMemIniFile ini(pArquivoIni);
    TAutomacaoPayGo a;
    a.razaoSocial = Trim(ini.ReadString(Secao, "RAZAO_SOCIAL", ""));
    a.nomeAutomacao = Trim(ini.ReadString(Secao, "NOME_AUTOMACAO", ""));
    a.registroCertificacao = Trim(ini.ReadString(Secao, "REGISTRO_CERTIFICACAO", ""));
    return a;
}

TTEF_NTK_PayGo_Discado::TTEF_NTK_PayGo_Discado(TDBConnection* pConnLocal, TDBConnection* pConnRetaguarda,
                                               const std::string& pArquivoIni)
{
    // The connection module is needed only when a connection was not handed in; a given one is
    // kept even if the other comes from the module.
    if (!pConnLocal || !pConnRetaguarda) {
        if (!DMConexao) throw Exception("Conexão com o banco de dados não criada");
        if (!pConnLocal) pConnLocal = DMConexao->GetLocalSatConnection();
        if (!pConnRetaguarda) pConnRetaguarda = DMConexao->GetZIRADoduConnection();
    }
    // Without a terminal row both folders stay empty, which TratarPendentes and
    // DesfazerRespostaDoPagamento take as nothing to settle.
    if (caixaPDV) {
        FPastaReq = TTEF_Helpers::PastaTEF(caixaPDV->H4_TEF_PASTA_REQ);
        FPastaResp = TTEF_Helpers::PastaTEF(caixaPDV->H4_TEF_PASTA_RESP);
    }
    FAutomacao = TAutomacaoPayGo::Ler(pArquivoIni.empty() ? TDMConexao::IniFileName() : pArquivoIni);
    FConnLocal = pConnLocal;
    FBLLVenTef = std::make_unique<TBLLVenTEf>(pConnLocal, pConnRetaguarda);
}

TTEF_NTK_PayGo_Discado::~TTEF_NTK_PayGo_Discado() = default;

// The sum is 14, and 15 when change is accepted. AdicionarPagamento and FuncoesAdm pass true; a
// cancellation passes the setting of the payment it cancels.
std::string TTEF_NTK_PayGo_Discado::GetCapacidadeAutomacao(bool pAceitaTroco)
{
    return IntToStr(2 + 4 + 8 + (pAceitaTroco ? 1 : 0));
}

// Amounts travel as whole cents without a separator: 19.90 is sent as "1990". A plain cast would
// drop a fraction left by the binary multiplication, where llround goes to the nearest integer.
std::string TTEF_NTK_PayGo_Discado::Centavos(double pValor)
{
    return IntToStr(static_cast<int64_t>(std::llround(FM(pValor * 100.0, 0))));
}

// Appended to the sale, cancellation and administrative requests after their own fields. Liquidar
// does not use it: a CNF or NCN carries only 733-000 and 738-000 of these.
void TTEF_NTK_PayGo_Discado::Identificacao(std::vector<std::string>& pLinhas) const
{
    pLinhas.push_back(L("716-000", FAutomacao.razaoSocial));
    pLinhas.push_back(L("733-000", versaoInterface));
    pLinhas.push_back(L("735-000", FAutomacao.nomeAutomacao));
    pLinhas.push_back(L("736-000", versaoAutomacao));
    pLinhas.push_back(L("738-000", FAutomacao.registroCertificacao));
}

// The order matters: the reply wait has no time-out, so it starts only after the acknowledgement
// showed that the card program took the request. On return the reply is also kept on disk under
// the identification, and the caller decides when to remove it.
TArquivoIntPos TTEF_NTK_PayGo_Discado::Trocar(const std::vector<std::string>& pLinhas, int pIdentificacao)
{
    TTEF_Helpers::EnviaRequisicao(pLinhas, FPastaReq);
    TTEF_Helpers::AguardaIntPosSTS(IntToStr(pIdentificacao), FPastaResp, FPastaReq);
    return TTEF_Helpers::AguardaIntPos001(pIdentificacao, FPastaResp);
}

// Call it only once the reply is no longer needed: ImprimirComprovante prints from this file, and
// TratarPendentes finds an unsettled charge through it.
void TTEF_NTK_PayGo_Discado::ApagaGuardada(const std::string& pIdentificacao)
{
    TTEF_Helpers::ApagaArquivo(FPastaResp, TTEF_Helpers::NomeRespostaGuardada(pIdentificacao));
}

// Sends a CNF or NCN and waits for the acknowledgement only, as no reply file is awaited for
// these. A normal return means that it was acknowledged; otherwise it raises, so callers change
// records and delete kept replies after this call.
void TTEF_NTK_PayGo_Discado::Liquidar(const char* pOperacao, const std::string& pIdentificacao,
                                      const std::string& pFinalizacao, const std::string& pDocumento,
                                      const std::string& pRede)
{
    TTEF_Helpers::ApagaArquivo(FPastaResp, TTEF_Helpers::ArquivoIntPos001);
    std::vector<std::string> linhas{L("000-000", pOperacao), L("001-000", pIdentificacao)};
    // Document and network are left out when empty instead of being sent as blank fields.
    if (!pDocumento.empty()) linhas.push_back(L("002-000", pDocumento));
    if (!pRede.empty()) linhas.push_back(L("010-000", pRede));
    linhas.push_back(L("027-000", pFinalizacao));
    linhas.push_back(L("733-000", versaoInterface));
    linhas.push_back(L("738-000", FAutomacao.registroCertificacao));
    TTEF_Helpers::EnviaRequisicao(linhas, FPastaReq);
    TTEF_Helpers::AguardaIntPosSTS(pIdentificacao, FPastaResp, FPastaReq);
}

// Takes each field from the reply itself, so a transaction can be settled even when no VENTEF
// record was ever made for it.
void TTEF_NTK_PayGo_Discado::LiquidarResposta(const char* pOperacao, const TArquivoIntPos& r)
{
    Liquidar(pOperacao, Campo(r, "001-000"), Campo(r, "027-000"), Campo(r, "002-000"), Campo(r, "010-000"));
}

// ------------------------------------------------------------------ sale

std::unique_ptr<TVenTef> TTEF_NTK_PayGo_Discado::RegistroDaResposta(const TArquivoIntPos& r, int pVenTP_ID)
{
    // Builds the record in memory only; saving it is up to the caller of AdicionarPagamento.
    auto t = std::make_unique<TVenTef>();
    // The payment's id is also the identification of the request, so it later names the kept reply
    // and goes into 001-000 of the CNF or NCN.
    t->W1_VENTP_ID = pVenTP_ID;
    t->W1_PRODUTO = Campo(r, "010-000");
    t->W1_CODIGO_REDE = Campo(r, "739-000");
    t->W1_DOC_FISCAL_VINCULADO = Campo(r, "002-000");
    t->W1_VALOR_TOTAL = FM(double(StrToInt64Def(Campo(r, "003-000"), 0)) / 100.0, 2);
    // Change and discount are stricter than the total: a field that is present but unreadable
    // raises, and AdicionarPagamento then undoes the charge. An absent one leaves the record's
    // initial value.
    if (r.count("708-000")) t->W1_VALOR_TROCO = DeCentavos(Campo(r, "708-000"));
    if (r.count("709-000")) t->W1_VALOR_DESCONTO = DeCentavos(Campo(r, "709-000"));
    // What the payment was worth before the card program added change or took its discount: a
    // total of 110.00 with 20.00 change and 5.00 discount gives 110.00 - 20.00 + 5.00 = 95.00.
    t->W1_VALOR_ORIGINAL = FM(t->W1_VALOR_TOTAL - t->W1_VALOR_TROCO + t->W1_VALOR_DESCONTO, 2);
    t->W1_BIN_CARTAO = Campo(r, "740-000");
    t->W1_NSU = Campo(r, "012-000");
    t->W1_CODIGO_AUTORIZACAO = Campo(r, "013-000");
    t->W1_TIPO_PARCEMAENTO = StrToIntDef(Campo(r, "017-000"), 0);
    t->W1_QTD_PARCELAS = StrToIntDef(Campo(r, "018-000"), 0);
    t->W1_DATA_TRANSACAO = TTEF_Helpers::DataOuVazia(Campo(r, "022-000"), "DDMMYYYY");
    t->W1_HORA_TRANSACAO = TTEF_Helpers::DataOuVazia(Campo(r, "023-000"), "HHMMSS");
    if (r.count("024-000")) t->W1_PRE_DATADO = TTEF_Helpers::DataOuVazia(Campo(r, "024-000"), "DDMMYYYY");
    // Must be stored as received: ConfirmaPagamento and NaoConfirmaPagamento send it back in
    // 027-000.
    t->W1_FINALIZACAO = Campo(r, "027-000");
    t->W1_IMPRESSO = false;
    t->W1_CONFIRMADO = false;
    t->W1_CANCELADO = false;
    t->W1_AI_ID = stfAprovada;
    return t;
}

void TTEF_NTK_PayGo_Discado::ConfirmarAnteriores(TVenda* pVenda)
{
    for (TPagamento* p : pVenda->Pagamentos) {
        std::unique_ptr<TVenTef> t = FBLLVenTef->LoadFromVenTp_Id(p->VenTP_ID);
        // Payments without a card record and those already confirmed are passed over, so running
        // this again sends no second CNF for them.
        if (!t || t->W1_CONFIRMADO) continue;
        // Being confirmed whatever becomes of the sale: 50 with the sale
        // owing this confirmation, so that a restart that finds it so
        // confirms it again, never undoes a charge the card program may have
        // confirmed already (a 50 alone is an undo under way as well).
        t->W1_AI_ID = stfConfirmacaoEnviada;
        // Has to be committed before the CNF leaves. If Liquidar then raises, the record stays at
        // 50 with the step owed and the new payment is not started.
        GravarAnterior(*t, *pVenda, false);
        // Its kept reply stays: the sale still prints that receipt.
        Liquidar("CNF", IntToStr(t->W1_VENTP_ID), t->W1_FINALIZACAO, t->W1_DOC_FISCAL_VINCULADO, t->W1_PRODUTO);
        PontoDeParada("tef.anterior.enviada");
        // With this flag set, the later ConfirmaPagamento of the sale sends nothing more and just
        // removes the kept reply.
        t->W1_CONFIRMADO = true;
        t->W1_AI_ID = stfConfirmada;
        GravarAnterior(*t, *pVenda, true);
        PontoDeParada("tef.anterior.confirmada");
    }
}

// Saves the record and the sale's step in one local transaction, so neither a 50 without its owed
// step nor a 60 with the step still owed can be left behind. SaveNoTransaction is used because the
// transaction is already open here.
void TTEF_NTK_PayGo_Discado::GravarAnterior(TVenTef& pVenTef, const TVenda& pVenda, bool pConfirmada)
{
    const int id = FConnLocal->StarTransaction();
    try {
        FBLLVenTef->SaveNoTransaction(&pVenTef);
        if (pConfirmada) CumprirEtapa(FConnLocal, pVenda.NVENDA, EtapaConclusao::CartaoAnterior);
        else
            RegistrarEtapaDevida(FConnLocal, pVenda, EtapaConclusao::CartaoAnterior);
        FConnLocal->Commit(id);
    } catch (const std::exception& e) {
        FConnLocal->RollbackSeAberta(id);
        throw Exception(e.what());
    }
}

// Answers the approved transaction as an unsaved record, or nullptr when the card program refused.
// An approval that cannot be read is undone and raised.
std::unique_ptr<TVenTef> TTEF_NTK_PayGo_Discado::AdicionarPagamento(TVenda* pVenda, TPagamento* pPagamento)
{
    // The program keeps one transaction unconfirmed at a time.
    ConfirmarAnteriores(pVenda);
    // A reply left from an earlier exchange would be picked up by the wait below and raise for its
    // different identification.
    TTEF_Helpers::ApagaArquivo(FPastaResp, TTEF_Helpers::ArquivoIntPos001);

    const std::string id = IntToStr(pPagamento->VenTP_ID);
    std::vector<std::string> linhas{L("000-000", "CRT"), L("001-000", id)};
    if (pVenda->NRCUPFISCAL > 0) linhas.push_back(L("002-000", IntToStr(pVenda->NRCUPFISCAL)));
    linhas.push_back(L("003-000", Centavos(pPagamento->VALOR)));
    linhas.push_back(L("004-000", "0"));
    linhas.push_back(L("706-000", GetCapacidadeAutomacao(true)));
    Identificacao(linhas);

    const TArquivoIntPos r = Trocar(linhas, pPagamento->VenTP_ID);
    // Only "0" is an approval; a reply without the field counts as refused. The kept file goes
    // too, so start-up recovery does not meet a refusal.
    if (Campo(r, "009-000") != "0") {
        ApagaGuardada(Campo(r, "001-000"));
        TTEF_Helpers::MensagemIntPos(r);
        return nullptr;
    }
    // From here on the charge is approved, yet until the caller saves the record it is known only
    // from the kept reply.
    PontoDeParada("tef.resposta.lida");
    std::unique_ptr<TVenTef> t;
    try {
        t = RegistroDaResposta(r, pPagamento->VenTP_ID);
    } catch (const std::exception& e) {
        // Approved by the card program but unreadable here: left alone it
        // would stay charged with no record to confirm or undo it later.
        std::string mensagem = e.what();
        // A failed undo is added to the first error instead of hiding it. The kept reply is then
        // not deleted, so DesfazerRespostaDoPagamento can still find it and try again.
        try {
            LiquidarResposta("NCN", r);
            ApagaGuardada(id);
        } catch (const std::exception& falha) {
            mensagem += std::string("\rA transação TEF não pôde ser desfeita: ") + falha.what();
        }
        throw Exception(mensagem);
    }
    TTEF_Helpers::MensagemIntPos(r);
    return t;
}

// ------------------------------------------------------ confirm and undo

void TTEF_NTK_PayGo_Discado::ConfirmaPagamento(TVenTef* pVenTef)
{
    if (!pVenTef) return;
    const std::string id = IntToStr(pVenTef->W1_VENTP_ID);
    // A transaction confirmed earlier by ConfirmarAnteriores is not sent again; only its kept
    // reply is removed. The record itself is not changed here, nor in NaoConfirmaPagamento.
    if (!pVenTef->W1_CONFIRMADO)
        Liquidar("CNF", id, pVenTef->W1_FINALIZACAO, pVenTef->W1_DOC_FISCAL_VINCULADO, pVenTef->W1_PRODUTO);
    // The receipt can no longer be printed after this, so printing has to come before confirming.
    ApagaGuardada(id);
}

void TTEF_NTK_PayGo_Discado::NaoConfirmaPagamento(TVenTef* pVenTef)
{
    if (!pVenTef) return;
    // W1_CONFIRMADO is not looked at: the caller must keep confirmed transactions away from here.
    const std::string id = IntToStr(pVenTef->W1_VENTP_ID);
    Liquidar("NCN", id, pVenTef->W1_FINALIZACAO, pVenTef->W1_DOC_FISCAL_VINCULADO, pVenTef->W1_PRODUTO);
    ApagaGuardada(id);
}

// ------------------------------------------------------------- receipts

void TTEF_NTK_PayGo_Discado::ImprimirIntPos(const TArquivoIntPos& r, TImpressoraProxy* pImpressoraProxy)
{
    // 737-000 chooses the copies: "1" the 713 lines, "2" the 715 lines, "3" or an absent field
    // both, and another value such as "0" none. When neither copy has lines of its own, both print
    // the full receipt.
    const std::string vias = Campo(r, "737-000");
    if (vias.empty() || vias == "1" || vias == "3") ImprimirVia(Via(r, "712-000", "713"), pImpressoraProxy);
    if (vias.empty() || vias == "2" || vias == "3") ImprimirVia(Via(r, "714-000", "715"), pImpressoraProxy);
}

void TTEF_NTK_PayGo_Discado::ImprimirComprovante(TVenTef* pVenTef, TImpressoraProxy* pImpressoraProxy)
{
    if (!pVenTef) return;
    const std::string nome =
        TTEF_Helpers::LocalizaArquivo(FPastaResp, TTEF_Helpers::NomeRespostaGuardada(IntToStr(pVenTef->W1_VENTP_ID)));
    // Without a kept reply there is nothing to print from, and the caller is not told.
    if (nome.empty()) return;
    ImprimirIntPos(TTEF_Helpers::CarregaArquivo(nome), pImpressoraProxy);
    // While unconfirmed, the file stays for another print and until the CNF or NCN removes it.
    if (pVenTef->W1_CONFIRMADO) DeleteFile(nome);
}

bool TTEF_NTK_PayGo_Discado::ImprimirComRepeticao(const TArquivoIntPos& r, TImpressoraProxy* pImpressoraProxy,
                                                  const char* pPergunta, const char* pTitulo)
{
    // Each new try starts from the first copy, so one that came out before the failure is printed
    // again. The false answer means that the operator gave up.
    for (;;) {
        try {
            ImprimirIntPos(r, pImpressoraProxy);
            return true;
        } catch (const std::exception&) {
            if (ShowMessageBox(pPergunta, pTitulo, mtError, mbYesNo, mbYes) != mrYes) return false;
        }
    }
}

// --------------------------------------------------------- cancellation

bool TTEF_NTK_PayGo_Discado::CancelarPagamento(TVenTef* pVenTef, TImpressoraProxy* pImpressoraProxy)
{
    TTEF_Helpers::ApagaArquivo(FPastaResp, TTEF_Helpers::ArquivoIntPos001);
    // A cancellation is an exchange of its own, with a new identification; the original
    // transaction is named by the stored fields further down.
    const int numero = TTEF_Helpers::IdentificacaoAleatoria();
    const std::string id = IntToStr(numero);

    std::unique_ptr<TPagamento> pagamento =
        pVenTef->W1_VENTP_ID > 0 ? TFactorySQL::Load<TPagamento>(pVenTef->W1_VENTP_ID, FConnLocal) : nullptr;
    // Without its payment the request cannot say whether change was given.
    if (!pagamento)
        throw Exception("Pagamento " + IntToStr(pVenTef->W1_VENTP_ID) +
                        " não encontrado: o cancelamento TEF não foi enviado.");

    std::vector<std::string> linhas{L("000-000", "CNC"), L("001-000", id)};
    if (!pVenTef->W1_DOC_FISCAL_VINCULADO.empty()) linhas.push_back(L("002-000", pVenTef->W1_DOC_FISCAL_VINCULADO));
    // The total as charged, change included, not W1_VALOR_ORIGINAL.
    linhas.push_back(L("003-000", Centavos(pVenTef->W1_VALOR_TOTAL)));
    linhas.push_back(L("004-000", "0"));
    linhas.push_back(L("010-000", pVenTef->W1_PRODUTO));
    linhas.push_back(L("012-000", pVenTef->W1_NSU));
    if (pVenTef->W1_QTD_PARCELAS > 1) linhas.push_back(L("018-000", IntToStr(pVenTef->W1_QTD_PARCELAS)));
    // Written back in the layout the reply used: 5 March 2024 goes as "05032024".
    linhas.push_back(L("022-000", FormatDateTime("DDMMYYYY", pVenTef->W1_DATA_TRANSACAO)));
    linhas.push_back(L("023-000", FormatDateTime("HHNNSS", pVenTef->W1_HORA_TRANSACAO)));
    if (pVenTef->W1_PRE_DATADO != 0) linhas.push_back(L("024-000", FormatDateTime("DDMMYYYY", pVenTef->W1_PRE_DATADO)));
    linhas.push_back(L("706-000", GetCapacidadeAutomacao(pagamento->S6_AceitaTroco)));
    Identificacao(linhas);

    TArquivoIntPos r;
    try {
        r = Trocar(linhas, numero);
    } catch (...) {
        ApagaGuardada(id);
        throw;
    }
    // Everything needed from here on is in r, so the file goes before the outcome is examined.
    ApagaGuardada(id);
    if (Campo(r, "009-000") != "0") throw Exception("Transação não autorizada");

    TTEF_Helpers::MensagemIntPos(r);
    const bool impresso =
        ImprimirComRepeticao(r, pImpressoraProxy, "Impressora não responde. Deseja tentar novamente?", "ATENÇÃO");
    // When the reply asks for no confirmation, the cancellation stands even if its receipt was not
    // printed.
    bool cancelado = true;
    if (PedeConfirmacao(r)) {
        // The identification and 027-000 belong to the cancellation, not to the original sale. An
        // NCN here withdraws the cancellation, so the original charge remains and the error below
        // is raised.
        Liquidar(impresso ? "CNF" : "NCN", id, Campo(r, "027-000"), pVenTef->W1_DOC_FISCAL_VINCULADO,
                 pVenTef->W1_PRODUTO);
        cancelado = impresso;
    }
    if (!cancelado) throw Exception("Não foi possível cancelar o pagamento");
    return true;
}

// ------------------------------------------------- administrative functions

void TTEF_NTK_PayGo_Discado::FuncoesAdm(TImpressoraProxy* pImpressoraProxy)
{
    TTEF_Helpers::ApagaArquivo(FPastaResp, TTEF_Helpers::ArquivoIntPos001);
    const int numero = TTEF_Helpers::IdentificacaoAleatoria();
    const std::string id = IntToStr(numero);
    std::vector<std::string> linhas{L("000-000", "ADM"), L("001-000", id), L("706-000", GetCapacidadeAutomacao(true))};
    Identificacao(linhas);
    try {
        // The inner try replaces only failures to send or to be acknowledged with "TEF não
        // responde"; errors from the reply or its handling keep their own message.
        try {
            TTEF_Helpers::EnviaRequisicao(linhas, FPastaReq);
            TTEF_Helpers::AguardaIntPosSTS(id, FPastaResp, FPastaReq);
        } catch (const std::exception&) {
            throw Exception("TEF não responde");
        }
        TrataRetornoADM(TTEF_Helpers::AguardaIntPos001(numero, FPastaResp), pImpressoraProxy);
    } catch (...) {
        ApagaGuardada(id);
        throw;
    }
    ApagaGuardada(id);
}

void TTEF_NTK_PayGo_Discado::TrataRetornoADM(const TArquivoIntPos& r, TImpressoraProxy* pImpressoraProxy)
{
    // The card program's own text becomes the error shown for a refusal.
    if (Campo(r, "009-000") != "0") throw Exception(Campo(r, "030-000"));
    TTEF_Helpers::MensagemIntPos(r);
    const bool semComprovante = Campo(r, "737-000") == "0" || Campo(r, "028-000") == "0";
    const bool impresso =
        semComprovante ||
        ImprimirComRepeticao(r, pImpressoraProxy, "A impressora não responde.\rDeseja tentar novamente?", "ERRO");
    if (!PedeConfirmacao(r)) return;
    // Nothing to print is nothing that failed: the program is told, or it
    // would undo an administrative transaction the operator saw go through.
    if (impresso) {
        LiquidarResposta("CNF", r);
        return;
    }
    // The operator gave up on the receipt, so the transaction is undone first and then reported as
    // an error.
    LiquidarResposta("NCN", r);
    // The amount arrives in cents: "12345" is shown as 123.45, and an empty or unreadable one as
    // zero.
    const std::string valor = Campo(r, "003-000");
    throw Exception("Transação TEF cancelada:\rRede: " + Campo(r, "010-000") + "\r" + "NSU: " + Campo(r, "012-000") +
                    "\r" +
                    "Valor: " + FormatFloat("###,##0.00", valor.empty() ? 0.0 : StrToFloatDef(valor, 0) / 100.0));
}

// ------------------------------------------------------ start-up recovery

std::vector<std::string> TTEF_NTK_PayGo_Discado::RespostasDeixadas() const
{
    return TTEF_Helpers::RespostasDeixadas(FPastaResp);
}

void TTEF_NTK_PayGo_Discado::TratarPendentes(TModelList<TVenTef>& pVenTefs)
{
    if (FPastaResp.empty()) return;
    for (const std::string& arquivo : RespostasDeixadas()) {
        const TArquivoIntPos r = TTEF_Helpers::CarregaArquivo(arquivo);
        // For replies other than a sale (CRT), the request for a confirmation alone decides the
        // undo; the checks below can only withdraw it for a sale.
        bool desfazer = PedeConfirmacao(r);
        if (Campo(r, "000-000") == "CRT") {
            const int ventp = StrToIntDef(Campo(r, "001-000"), 0);
            // Still waiting for its sale's outcome: its receipt is still to
            // print once the sale is known to be issued.
            const bool aguarda = ventp > 0 && std::any_of(pVenTefs.begin(), pVenTefs.end(),
                                                          [&](const TVenTef* t) { return t->W1_VENTP_ID == ventp; });
            if (aguarda) continue;
            // A record that was settled was confirmed or undone already; an
            // undo now could take back the charge of an issued sale. Only
            // a charge nobody recorded, or one undone, is undone here.
            std::unique_ptr<TVenTef> registro = ventp > 0 ? FBLLVenTef->LoadFromVenTp_Id(ventp) : nullptr;
            // With a record at 60 the reply is just deleted; with one at 70, or with no record,
            // the NCN is sent if the reply asks for it.
            if (registro && registro->W1_AI_ID != stfNaoConfirmada) desfazer = false;
        }
        if (desfazer) {
            // Raises when not acknowledged, which ends the loop and leaves the replies after this
            // one for the next run.
            LiquidarResposta("NCN", r);
            ShowMessageBox("Transação TEF não efetuada.\r", "TEF", mtInformation, mbOK, mbOK);
        }
        DeleteFile(arquivo);
    }
}

void TTEF_NTK_PayGo_Discado::DesfazerRespostaDoPagamento(int pVenTP_ID)
{
    if (FPastaResp.empty()) return;
    const std::string id = IntToStr(pVenTP_ID);
    // The reply may still have its arrival name, if the run stopped before AguardaIntPos001 moved
    // it, or already the kept one; both are tried.
    for (const std::string& nome :
         {std::string(TTEF_Helpers::ArquivoIntPos001), TTEF_Helpers::NomeRespostaGuardada(id)}) {
        const std::string arquivo = TTEF_Helpers::LocalizaArquivo(FPastaResp, nome);
        if (arquivo.empty()) continue;
        const TArquivoIntPos r = TTEF_Helpers::CarregaArquivo(arquivo);
        // IntPos.001 may belong to another payment or operation; such a file is neither undone nor
        // deleted here.
        if (Campo(r, "000-000") != "CRT" || Campo(r, "001-000") != id) continue;
        if (PedeConfirmacao(r)) LiquidarResposta("NCN", r);
        DeleteFile(arquivo);
    }
}
