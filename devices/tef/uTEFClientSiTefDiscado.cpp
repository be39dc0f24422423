/*
 * Carries card payments by exchanging files: a request is a list of numbered field lines written
 * to one folder, and the answer is read from another. Trocar makes the full exchange, while
 * Liquidar sends a closing CNF or NCN and waits only for the status. An approved sale is saved as
 * a TVenTef row under its VenTP_ID and is later confirmed or undone by that same number. The kept
 * answer file supplies the receipt text and lets the recovery methods settle what an interrupted
 * run left behind.
 */
#include "devices/tef/uTEFClientSiTefDiscado.h"

#include "platform/uDialogs.h"
#include "platform/uFiles.h"
#include "platform/uPontosDeParada.h"
#include "platform/uSysUtils.h"

#include "persistence/uDMConexao.h"

#include "shell/uFuncoesUteis.h"
#include "shell/uVariaveisGlobais.h"

#include "sale/uBLLVenTef.h"
#include "sale/uDMTBs.h"
#include "sale/uIImpressoraProxy.h"
#include "sale/uModelCaixaPDV.h"
#include "sale/uModelCarteira.h"
#include "sale/uModelPagamento.h"
#include "sale/uModelVenTef.h"
#include "sale/uModelVenda.h"

#include <algorithm>

namespace {

constexpr TVarianteIntPos kSiTef = TVarianteIntPos::SiTef;

std::string L(const char* campo, const std::string& valor) { return TTEF_Helpers::Linha(campo, valor); }
std::string Campo(const TArquivoIntPos& r, const char* campo) { return TTEF_Helpers::LeCampo(campo, r); }

std::string Valor(double v) { return FormatFloat("0.00", v); }

// These are the two operations AdicionarPagamento sends. The recovery methods use the test to tell
// a sale's answer from one to a cancellation or an administrative request.
bool VendaComCartao(const std::string& operacao) { return operacao == "CRT" || operacao == "CARTDIGI"; }

}  // namespace

TTEFClientSiTefDiscado::TTEFClientSiTefDiscado(TDBConnection* pConnLocal, TDBConnection* pConnRetaguarda)
{
    // Each missing connection is replaced on its own, so DMConexao is needed only when at least
    // one of them was not given.
    if (!pConnLocal || !pConnRetaguarda) {
        if (!DMConexao) throw Exception("Conexão com o banco de dados não criada");
        if (!pConnLocal) pConnLocal = DMConexao->GetLocalSatConnection();
        if (!pConnRetaguarda) pConnRetaguarda = DMConexao->GetZIRADoduConnection();
    }
    // Without a terminal row both folders stay empty, and the recovery methods take an empty
    // answer folder as nothing to do.
    if (caixaPDV) {
        FPastaReq = TTEF_Helpers::PastaTEF(caixaPDV->H4_TEF_PASTA_REQ);
        FPastaResp = TTEF_Helpers::PastaTEF(caixaPDV->H4_TEF_PASTA_RESP);
    }
    FBLLVenTef = std::make_unique<TBLLVenTEf>(pConnLocal, pConnRetaguarda);
}

TTEFClientSiTefDiscado::~TTEFClientSiTefDiscado() = default;

void TTEFClientSiTefDiscado::Enviar(const std::vector<std::string>& pLinhas, const std::string& pIdentificacao)
{
    TTEF_Helpers::EnviaRequisicao(pLinhas, FPastaReq);
    TTEF_Helpers::AguardaIntPosSTS(pIdentificacao, FPastaResp, FPastaReq, kSiTef);
}

// The answer is returned whether it approves or refuses, so callers must look at field 009-000
// themselves.
TArquivoIntPos TTEFClientSiTefDiscado::Trocar(const std::vector<std::string>& pLinhas, int pIdentificacao)
{
    Enviar(pLinhas, IntToStr(pIdentificacao));
    return TTEF_Helpers::AguardaIntPos001(pIdentificacao, FPastaResp, kSiTef);
}

void TTEFClientSiTefDiscado::ApagaGuardada(const std::string& pIdentificacao)
{
    TTEF_Helpers::ApagaArquivo(FPastaResp, TTEF_Helpers::NomeRespostaGuardada(pIdentificacao));
}

// Shared by confirmation (CNF) and undo (NCN). The identification, document and 027-000 value must
// be those of the original answer, since they tie the closing to its transaction. The document
// line is left out when there is none.
void TTEFClientSiTefDiscado::Liquidar(const char* pOperacao, const std::string& pIdentificacao,
                                      const std::string& pDocumento, const std::string& pFinalizacao)
{
    std::vector<std::string> linhas{L("000-000", pOperacao), L("001-000", pIdentificacao)};
    if (!pDocumento.empty()) linhas.push_back(L("002-000", pDocumento));
    linhas.push_back(L("027-000", pFinalizacao));
    Enviar(linhas, pIdentificacao);
}

// ------------------------------------------------------------------ sale

std::unique_ptr<TVenTef> TTEFClientSiTefDiscado::RegistroDaResposta(const TArquivoIntPos& r, int pVenTP_ID)
{
    auto t = std::make_unique<TVenTef>();
    t->W1_VENTP_ID = pVenTP_ID;
    t->W1_PRODUTO = Campo(r, "010-000");
    t->W1_CODIGO_REDE = Campo(r, "010-001");
    t->W1_DOC_FISCAL_VINCULADO = Campo(r, "002-000");
    t->W1_VALOR_TOTAL = StrToFloatDef(Campo(r, "003-000"), 0);
    t->W1_VALOR_ORIGINAL = t->W1_VALOR_TOTAL;
    t->W1_CODIGO_BANDEIRA = Campo(r, "010-003");
    t->W1_BIN_CARTAO = Campo(r, "010-004");
    t->W1_NSU = Campo(r, "012-000");
    t->W1_CODIGO_AUTORIZACAO = Campo(r, "013-000");
    t->W1_TIPO_PARCEMAENTO = StrToIntDef(Campo(r, "017-000"), 0);
    t->W1_QTD_PARCELAS = StrToIntDef(Campo(r, "018-000"), 0);
    t->W1_DATA_TRANSACAO = TTEF_Helpers::DataOuVazia(Campo(r, "022-000"), "DDMMYYYY");
    t->W1_HORA_TRANSACAO = TTEF_Helpers::DataOuVazia(Campo(r, "023-000"), "HHMMSS");
    // The numbers above fall back to 0 when unreadable, but these two amounts throw when present
    // and malformed. AdicionarPagamento then undoes the charge rather than keep a row with wrong
    // totals.
    if (r.count("200-000")) t->W1_VALOR_TROCO = StrToFloat(Campo(r, "200-000"));
    if (r.count("210-081")) {
        // With 100.00 in 003-000 and 90.00 here the discount is 10.00 and the total below 90.00. A
        // zero amount is ignored, as it would otherwise turn the whole sale into discount.
        const double cobrado = StrToFloat(Campo(r, "210-081"));
        if (cobrado > 0) t->W1_VALOR_DESCONTO = t->W1_VALOR_ORIGINAL - cobrado;
    }
    // Change is added and discount taken off: 100.00 with 20.00 change and no discount gives
    // 120.00. This total is what CancelarPagamento sends later.
    t->W1_VALOR_TOTAL = t->W1_VALOR_ORIGINAL + t->W1_VALOR_TROCO - t->W1_VALOR_DESCONTO;
    t->W1_FINALIZACAO = Campo(r, "027-000");
    // The row starts approved but open. ConfirmaPagamento acts only on unconfirmed rows and keeps
    // the answer file of an unprinted one.
    t->W1_IMPRESSO = false;
    t->W1_CONFIRMADO = false;
    t->W1_CANCELADO = false;
    t->W1_AI_ID = stfAprovada;
    return t;
}

// Returns the row already saved, or null when the charge is refused. The caller owns the row and
// still has to confirm or undo it. Both arguments must be non-null.
std::unique_ptr<TVenTef> TTEFClientSiTefDiscado::AdicionarPagamento(TVenda* pVenda, TPagamento* pPagamento)
{
    // Stays 0 without DMTBs, and the payment then goes out as an ordinary card sale (CRT); a value
    // of 1 or more selects the digital wallet request.
    int carteiraDigital = 0;
    if (DMTBs) carteiraDigital = DMTBs->GetCarteira(pPagamento->CARCOD)->D6_ZU_ID;
    const std::string id = IntToStr(pPagamento->VenTP_ID);

    std::vector<std::string> linhas;
    auto cabecalho = [&](const char* operacao) {
        linhas.push_back(L("000-000", operacao));
        linhas.push_back(L("001-000", id));
        if (pVenda->NRCUPFISCAL > 0) linhas.push_back(L("002-000", IntToStr(pVenda->NRCUPFISCAL)));
        linhas.push_back(L("003-000", Valor(pPagamento->VALOR)));
        linhas.push_back(L("004-000", "0"));
    };
    if (carteiraDigital < 1) {
        cabecalho("CRT");
        // For three installments numbered 1 to 3 the request gets 018-000 = 3, then the due dates
        // 019-001 to 019-003, then the amounts 020-001 to 020-003. The two loops keep all dates
        // ahead of all amounts. A single payment sends none of these lines.
        if (pPagamento->S6_QTD_PARCELAS > 1) {
            linhas.push_back(L("017-000", "0"));
            linhas.push_back(L("018-000", IntToStr(pPagamento->S6_QTD_PARCELAS)));
            const TModelList<TParcela> parcelas = pPagamento->GetParcelas();
            for (const TParcela* p : parcelas)
                linhas.push_back("019-" + FormatFloat("000", p->Numero) + " = " +
                                 FormatDateTime("DDMMYYYY", p->Vencimento));
            for (const TParcela* p : parcelas)
                linhas.push_back("020-" + FormatFloat("000", p->Numero) + " = " + Valor(p->Valor));
        }
        linhas.push_back(L("210-084", "VEX-ON I10"));
        linhas.push_back(L("701-034", "4"));
    } else {
        cabecalho("CARTDIGI");
        TClientDataSet* tb028 = DMTBs ? DMTBs->cdsTB028 : nullptr;
        // A wallet id not found in the table only drops the 504 and 610 lines; the request is
        // still sent.
        if (tb028 && tb028->Locate("ZU_ID", Variant(carteiraDigital))) {
            const std::string codigo = tb028->FieldByName("ZU_CODIGO").AsString();
            linhas.push_back(L("504-000", codigo));
            linhas.push_back(L("504-001", tb028->FieldByName("ZU_NOME").AsString()));
            linhas.push_back(L("610-001", codigo));
        }
        linhas.push_back(L("701-000", "0"));
    }

    const TArquivoIntPos r = Trocar(linhas, pPagamento->VenTP_ID);
    // Any value other than "0" is a refusal: the kept answer is deleted, the operator sees the
    // message and no row is saved.
    if (Campo(r, "009-000") != "0") {
        ApagaGuardada(Campo(r, "001-000"));
        TTEF_Helpers::MensagemIntPos(r, kSiTef);
        return nullptr;
    }
    PontoDeParada("tef.resposta.lida");
    std::unique_ptr<TVenTef> t;
    try {
        t = RegistroDaResposta(r, pPagamento->VenTP_ID);
        FBLLVenTef->Save(t.get());
    } catch (const std::exception& e) {
        // Approved by the card program but not on record here: left alone it
        // would stay charged with nothing to confirm or undo it later.
        std::string mensagem = e.what();
        // The undo can fail too. Its message is appended to the first one, so the original cause
        // still reaches the caller.
        try {
            DesfazerResposta(r, FPastaResp + TTEF_Helpers::NomeRespostaGuardada(id));
        } catch (const std::exception& falha) {
            mensagem += std::string("\rA transação TEF não pôde ser desfeita: ") + falha.what();
        }
        throw Exception(mensagem);
    }
    // An approval is announced only once its row is stored.
    TTEF_Helpers::MensagemIntPos(r, kSiTef);
    return t;
}

// Only an approved answer needs an NCN; a refused one just loses its file. The deletion comes
// last, so if sending throws, the file remains for a later attempt.
void TTEFClientSiTefDiscado::DesfazerResposta(const TArquivoIntPos& pResposta, const std::string& pArquivo)
{
    if (Campo(pResposta, "009-000") == "0")
        Liquidar("NCN", Campo(pResposta, "001-000"), Campo(pResposta, "002-000"), Campo(pResposta, "027-000"));
    DeleteFile(pArquivo);
}

// ------------------------------------------------------ confirm and undo

void TTEFClientSiTefDiscado::ConfirmaPagamento(TVenTef* pVenTef)
{
    // W1_CONFIRMADO is tested but not set here. The caller has to set it, or a repeated call sends
    // CNF again.
    if (!pVenTef || pVenTef->W1_CONFIRMADO) return;
    const std::string id = IntToStr(pVenTef->W1_VENTP_ID);
    Liquidar("CNF", id, pVenTef->W1_DOC_FISCAL_VINCULADO, pVenTef->W1_FINALIZACAO);
    // The kept answer holds the receipt text, so it must outlive the confirmation until the
    // receipt is printed. When printing comes after confirming, ImprimirComprovante deletes it
    // instead.
    if (pVenTef->W1_IMPRESSO) ApagaGuardada(id);
}

void TTEFClientSiTefDiscado::NaoConfirmaPagamento(TVenTef* pVenTef)
{
    if (!pVenTef) return;
    const std::string id = IntToStr(pVenTef->W1_VENTP_ID);
    // NCN is sent without looking at W1_CONFIRMADO, so the caller decides whether the payment may
    // still be undone. The file goes even if unprinted, since an undone payment needs no receipt.
    Liquidar("NCN", id, pVenTef->W1_DOC_FISCAL_VINCULADO, pVenTef->W1_FINALIZACAO);
    ApagaGuardada(id);
}

// ------------------------------------------------------------- receipts

void TTEFClientSiTefDiscado::ImprimirIntPos(const TArquivoIntPos& r, TImpressoraProxy* pImpressoraProxy)
{
    const int linhas = StrToIntDef(Campo(r, "028-000"), 0);
    if (linhas <= 0) return;
    const int corte = StrToIntDef(Campo(r, "028-001"), 0);
    TImpressoraProxy* proxy = TTEF_Helpers::ProxyDeImpressao(pImpressoraProxy);
    proxy->Preparar();
    try {
        if (!impressora) throw Exception("Impressora não configurada");
        for (int i = 1; i <= linhas; ++i) {
            if (i == corte) {
                proxy->CortaPapel();
                continue;
            }
            const std::string chave = "029-" + FormatFloat("000", i);
            impressora->ImprimirLn(TTEF_Helpers::SemAspas(TTEF_Helpers::LeCampo(chave, r)), tfNormal, false, false,
                                   false);
        }
        proxy->CortaPapel();
    } catch (...) {
        // Liberar has to follow Preparar on failure as well. The exception then travels on, and
        // CancelarPagamento relies on it to offer another try.
        proxy->Liberar();
        throw;
    }
    proxy->Liberar();
}

void TTEFClientSiTefDiscado::ImprimirComprovante(TVenTef* pVenTef, TImpressoraProxy* pImpressoraProxy)
{
    if (!pVenTef) return;
    const std::string nome =
        TTEF_Helpers::LocalizaArquivo(FPastaResp, TTEF_Helpers::NomeRespostaGuardada(IntToStr(pVenTef->W1_VENTP_ID)));
    // A receipt already printed and confirmed has lost its file, so asking for it again ends here
    // without an error.
    if (nome.empty()) return;
    ImprimirIntPos(TTEF_Helpers::CarregaArquivo(nome), pImpressoraProxy);
    // An unconfirmed payment keeps its file, because the recovery methods need the answer to undo
    // the charge.
    if (pVenTef->W1_CONFIRMADO) DeleteFile(nome);
}

// --------------------------------------------------------- cancellation

bool TTEFClientSiTefDiscado::CancelarPagamento(TVenTef* pVenTef, TImpressoraProxy* pImpressoraProxy)
{
    // The cancellation runs under an identification of its own, not the payment's, so deleting its
    // kept answer does not touch that of the sale. The result tells whether the cancellation was
    // approved; the row is left unchanged. pVenTef must not be null.
    const int numero = TTEF_Helpers::IdentificacaoAleatoria();
    const std::string id = IntToStr(numero);
    std::vector<std::string> linhas{L("000-000", "CNC"), L("001-000", id)};
    if (!pVenTef->W1_DOC_FISCAL_VINCULADO.empty()) linhas.push_back(L("002-000", pVenTef->W1_DOC_FISCAL_VINCULADO));
    linhas.push_back(L("010-000", pVenTef->W1_PRODUTO));
    linhas.push_back(L("010-001", pVenTef->W1_CODIGO_REDE));
    linhas.push_back(L("012-000", pVenTef->W1_NSU));
    linhas.push_back(L("022-000", FormatDateTime("DDMMYYYY", pVenTef->W1_DATA_TRANSACAO)));
    linhas.push_back(L("003-000", Valor(pVenTef->W1_VALOR_TOTAL)));
    const TArquivoIntPos r = Trocar(linhas, numero);
    const bool aprovado = Campo(r, "009-000") == "0";

    bool desistiu = false;
    // Repeats until the receipt prints or the operator gives up. Both ways lead on to the
    // confirmation below, because a printer failure must not leave the exchange open.
    for (;;) {
        try {
            ImprimirIntPos(r, pImpressoraProxy);
            break;
        } catch (const std::exception&) {
            if (ShowMessageBox("Impressora não responde. Deseja tentar novamente?", "ATENÇÃO", mtError, mbYesNo,
                               mbYes) != mrYes) {
                desistiu = true;
                break;
            }
        }
    }
    ApagaGuardada(id);

    // The card program closes the exchange only with this confirmation,
    // whether it approved the cancellation or not.
    TTEF_Helpers::ApagaArquivo(FPastaResp, TTEF_Helpers::ArquivoIntPos001);
    std::vector<std::string> confirmacao{L("000-000", "CNF"), L("001-000", id)};
    if (!pVenTef->W1_DOC_FISCAL_VINCULADO.empty())
        confirmacao.push_back(L("002-000", pVenTef->W1_DOC_FISCAL_VINCULADO));
    if (!pVenTef->W1_PRODUTO.empty()) confirmacao.push_back(L("010-000", pVenTef->W1_PRODUTO));
    confirmacao.push_back(L("027-000", Campo(r, "027-000")));
    TTEF_Helpers::EnviaRequisicao(confirmacao, FPastaReq);
    TTEF_Helpers::AguardaIntPosSTS(id, FPastaResp, FPastaReq);

    if (desistiu)
        ShowMessageBox("Transação TEF foi efetuada. Favor reimprimir o Cupom.", "ATENÇÃO", mtInformation, mbOK, mbOK);
    TTEF_Helpers::MensagemIntPos(r, kSiTef);
    return aprovado;
}

// ------------------------------------------------- administrative functions

void TTEFClientSiTefDiscado::FuncoesAdm(TImpressoraProxy* pImpressoraProxy)
{
    // The request gets an identification of its own, as no payment stands behind it. No row is
    // saved and no CNF is sent.
    const int numero = TTEF_Helpers::IdentificacaoAleatoria();
    const std::string id = IntToStr(numero);
    try {
        const TArquivoIntPos r = Trocar({L("000-000", "ADM"), L("001-000", id)}, numero);
        // A count that is not a number or is zero has nothing to print, and
        // nothing to ask about.
        if (StrToIntDef(Campo(r, "028-000"), 0) > 0) {
            for (;;) {
                ImprimirIntPos(r, pImpressoraProxy);
                // Without the terminal's confirmation setting the receipts print once. With it
                // they repeat for as long as the operator answers with reprint. A printing error
                // is not retried here but leaves through the catch below.
                if (!caixaPDV || !caixaPDV->H4_TEF_CONFIRMA_IMPRESSAO) break;
                if (AskSimNaoReimprimir("Foi impresso corretamente os comprovantes TEF?", "Atenção") != rrReimprimir)
                    break;
            }
        }
        TTEF_Helpers::MensagemIntPos(r, kSiTef);
    } catch (...) {
        // The kept answer is removed on failure too; otherwise it would stay behind in the answer
        // folder.
        ApagaGuardada(id);
        throw;
    }
    ApagaGuardada(id);
}

// ------------------------------------------------------ start-up recovery

std::string TTEFClientSiTefDiscado::MensagemPendenteConfirmada(const TVenTef& pVenTef, int pStatus)
{
    if (pStatus == stfAprovada) return "Transação TEF efetuada.\rNSU -> " + pVenTef.W1_NSU;
    return "Transação TEF efeturada\rNSU -> " + pVenTef.W1_NSU;
}

std::vector<std::string> TTEFClientSiTefDiscado::RespostasDeixadas() const
{
    return TTEF_Helpers::RespostasDeixadas(FPastaResp);
}

void TTEFClientSiTefDiscado::TratarPendentes(TModelList<TVenTef>& pVenTefs)
{
    if (FPastaResp.empty()) return;
    // Each leftover answer is left waiting, undone or confirmed. Its file is deleted only after
    // the closing request went out, so a failed send leaves it in place for the next run.
    for (const std::string& arquivo : RespostasDeixadas()) {
        const TArquivoIntPos r = TTEF_Helpers::CarregaArquivo(arquivo);
        const std::string operacao = Campo(r, "000-000");
        const std::string id = Campo(r, "001-000");
        const bool aprovada = Campo(r, "009-000") == "0";
        if (VendaComCartao(operacao)) {
            // An identification that is not a number becomes 0. That skips the lookup, leaves no
            // record and so leads to the undo.
            const int ventp = StrToIntDef(id, 0);
            // Still waiting for its sale's outcome: its receipt is still to
            // print once the sale is known to be issued.
            const bool aguarda = std::any_of(pVenTefs.begin(), pVenTefs.end(),
                                             [&](const TVenTef* t) { return t->W1_VENTP_ID == ventp; });
            if (aguarda && ventp > 0) continue;
            std::unique_ptr<TVenTef> registro = ventp > 0 ? FBLLVenTef->LoadFromVenTp_Id(ventp) : nullptr;
            // No record, or one that was undone: nothing stands behind that
            // charge.
            if (!registro || registro->W1_AI_ID == stfNaoConfirmada) {
                DesfazerResposta(r, arquivo);
                continue;
            }
        }
        // Reached by card sales with a standing record and by answers to other operations. A
        // refused one needs no CNF and only loses its file.
        if (aprovada) Liquidar("CNF", id, Campo(r, "002-000"), Campo(r, "027-000"));
        DeleteFile(arquivo);
    }
}

void TTEFClientSiTefDiscado::DesfazerRespostaDoPagamento(int pVenTP_ID)
{
    if (FPastaResp.empty()) return;
    const std::string id = IntToStr(pVenTP_ID);
    // The answer may still lie under the fixed name of a fresh answer or already be kept under the
    // payment's own name. The empty entry stands for the second, and both places are checked.
    for (const char* nome : {TTEF_Helpers::ArquivoIntPos001, ""}) {
        const std::string arquivo = TTEF_Helpers::LocalizaArquivo(
            FPastaResp, *nome ? std::string(nome) : TTEF_Helpers::NomeRespostaGuardada(id));
        if (arquivo.empty()) continue;
        const TArquivoIntPos r = TTEF_Helpers::CarregaArquivo(arquivo);
        // The fixed name is shared by all exchanges, so that file can belong to another payment or
        // to an administrative request. Undoing it without comparing operation and identification
        // could reverse a valid charge.
        if (!VendaComCartao(Campo(r, "000-000")) || Campo(r, "001-000") != id) continue;
        DesfazerResposta(r, arquivo);
    }
}
