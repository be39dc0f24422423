/*
 * Writes a SATLOG row for a device request, completes it with the reply, and reads the rows back
 * to tell what became of a sale or its cancellation. A Requisita method builds the row through
 * NovaRequisicao, saves it and returns it; the caller passes that same object to a reply method,
 * which ends in Responder and saves it again. The readers select rows by sale, till and function,
 * judge each reply by its result code and take the document from field 7. The logged user, the
 * driver, the cash session and the till settings come from program globals.
 */
#include "sat/uBLLSatLog.h"

#include "platform/uBase64Codec.h"
#include "platform/uEncoding.h"
#include "platform/uFiles.h"
#include "platform/uSysUtils.h"

#include "persistence/uDBCommand.h"
#include "persistence/uFactorySQL.h"

#include "shell/uVariaveisGlobais.h"

#include "sale/uModelCaixaPDV.h"
#include "sale/uModelConfiguracao.h"
#include "sale/uModelUsuario.h"
#include "sale/uModelVenda.h"

#include "sat/uISat.h"
#include "sat/uXMLUtils.h"

namespace {

// These two names are both written to FUNCAO and searched for there, so changing one would hide
// the rows already stored under it.
const char* const kEnviarDadosVenda = "EnviarDadosVenda";
const char* const kCancelarUltimaVenda = "CancelarUltimaVenda";

// With nobody logged in the row is still written, with an empty operator.
std::string UsuarioLogado() { return usuarioLogado ? usuarioLogado->USUOPID : std::string(); }

std::string ModeloSat() { return sat ? sat->GetModelo() : std::string(); }

// The open cash session's identifier; 0 while no session is open.
int CaixaAberto()
{
    // The flag alone is not enough: the control record is read next, so it must exist too.
    if (!configuracao || !configuracao->CaixaAberto || !configuracao->CaixaControle()) return 0;
    return configuracao->CaixaControle()->S1_ID;
}

// The XML carried in field 7 of a reply, ready for the reader: the null
// driver's documents are ANSI although they declare UTF-8.
std::string DocumentoDoCampo7(const std::string& resposta)
{
    // The order matters: field 7 is Base64 text, and only the decoded bytes have a code page to
    // convert.
    return TextoUTF8(DecodeBase64(CampoRetornoSat(resposta, 7)));
}

// Compares exactly, with no tolerance: 2.5 equals 2.50 but not 2.501.
bool SameDouble(double a, double b) { return a == b; }

}  // namespace

TBLLSatLog::TBLLSatLog(TDBConnection* pConnectionLocalSat, TDBConnection* pConnectionZIRADodu)
    : TBaseBLL(&TSatLog::ClassInfo(), pConnectionLocalSat, ""),
      FConnectionLocalSat(pConnectionLocalSat),
      FConnectionZIRADodu(pConnectionZIRADodu)
{
    // A journal row tells what the device was asked and answered: it is
    // committed before the call goes on, whatever transaction the caller
    // holds, and an empty required field raises instead of skipping it.
    SetTransacaoPropria(true);
    SetSemPergunta(true);
}

// Fills what the requests have in common and saves nothing; the caller adds its own fields and
// then calls Grava. With comCaixa the row takes the cash session open now. The sale requests pass
// false because they copy the session from the sale itself.
std::unique_ptr<TSatLog> TBLLSatLog::NovaRequisicao(const std::string& funcao, int numeroSessao, bool comCaixa)
{
    auto log = std::make_unique<TSatLog>();
    log->FUNCAO = funcao;
    log->REQ_SESSAO = numeroSessao;
    // One clock reading serves both fields. With two readings around midnight, the old date could
    // be paired with 00:00:00 and the row would seem almost a day early.
    const TDateTime agora = Now();
    log->REQ_DATA = DateOf(agora);
    log->REQ_HORA = TimeOf(agora);
    log->SATLOG_USUOPID = UsuarioLogado();
    log->MODELO_SAT = ModeloSat();
    if (comCaixa) log->CTRLABERTURA = CaixaAberto();
    return log;
}

void TBLLSatLog::Grava(TSatLog& pSatLog)
{
    // The base class's Save: validation and always a transaction of its own.
    Save(&pSatLog);
}

std::unique_ptr<TSatLog> TBLLSatLog::Requisita_EnviarDadosVenda(const TVenda& pVenda,
                                                                const std::string& /*codigoDeAtivacao*/,
                                                                int numeroSessao, const std::string& dadosVenda)
{
    std::unique_ptr<TSatLog> log = NovaRequisicao(kEnviarDadosVenda, numeroSessao, false);
    log->NVENDA = pVenda.NVENDA;
    log->NCAIXA = pVenda.NCAIXA;
    // The sale's own session, which need not be the one open when the call is made.
    log->CTRLABERTURA = pVenda.CTRLABERTURA;
    log->REQUISICAO = TextoUTF8(dadosVenda);
    Grava(*log);
    return log;
}

std::unique_ptr<TSatLog> TBLLSatLog::Requisita_CancelarUltimaVenda(int numeroSessao, const TVenda& pVenda,
                                                                   const std::string& /*codigoDeAtivacao*/,
                                                                   const std::string& chave,
                                                                   const std::string& dadosCancelamento)
{
    std::unique_ptr<TSatLog> log = NovaRequisicao(kCancelarUltimaVenda, numeroSessao, false);
    log->NVENDA = pVenda.NVENDA;
    log->NCAIXA = pVenda.NCAIXA;
    log->CTRLABERTURA = pVenda.CTRLABERTURA;
    // The key of the sale being cancelled gets a column of its own, apart from the request text.
    log->REQ_CHAVE_ACESSO = chave;
    log->REQUISICAO = TextoUTF8(dadosCancelamento);
    Grava(*log);
    return log;
}

std::unique_ptr<TSatLog> TBLLSatLog::Requisita_ConsultarStatusOperacional(int numeroSessao)
{
    std::unique_ptr<TSatLog> log = NovaRequisicao("ConsultarStatusOperacional", numeroSessao, true);
    Grava(*log);
    return log;
}

std::unique_ptr<TSatLog> TBLLSatLog::Requisita_ConsultaSat(int numeroSessao)
{
    std::unique_ptr<TSatLog> log = NovaRequisicao("ConsultaSat", numeroSessao, true);
    Grava(*log);
    return log;
}

std::unique_ptr<TSatLog> TBLLSatLog::Requisita_ConsultaSessao(int numeroSessao, int cNumeroDeSessao)
{
    std::unique_ptr<TSatLog> log = NovaRequisicao("ConsultarNumeroSessao", numeroSessao, false);
    // Two session numbers are involved: REQ_SESSAO holds that of this call, while the text names
    // the earlier session being asked about.
    log->REQUISICAO = "Consultar a sessão -> " + IntToStr(cNumeroDeSessao);
    Grava(*log);
    return log;
}

std::unique_ptr<TSatLog> TBLLSatLog::Requisita_ConsultarNFCe(int numeroSessao, const TVenda& pVenda)
{
    std::unique_ptr<TSatLog> log = NovaRequisicao("ConsultarNFCe", numeroSessao, false);
    log->NVENDA = pVenda.NVENDA;
    log->NCAIXA = pVenda.NCAIXA;
    log->CTRLABERTURA = pVenda.CTRLABERTURA;
    log->REQ_CHAVE_ACESSO = pVenda.CHAVE_ACESSO;
    log->REQUISICAO = "Consultar a NFC-e -> " + pVenda.CHAVE_ACESSO;
    Grava(*log);
    return log;
}

std::unique_ptr<TSatLog> TBLLSatLog::Requisita_TesteFimAFim(int numeroSessao, const std::string& /*codigoDeAtivacao*/,
                                                            const std::string& dadosVenda)
{
    std::unique_ptr<TSatLog> log = NovaRequisicao("TesteFimAFim", numeroSessao, true);
    log->REQUISICAO = TextoUTF8(dadosVenda);
    Grava(*log);
    return log;
}

std::unique_ptr<TSatLog> TBLLSatLog::Requisita_ExtrairLogs(int numeroSessao, const std::string& /*codigoDeAtivacao*/)
{
    std::unique_ptr<TSatLog> log = NovaRequisicao("ExtrairLogs", numeroSessao, true);
    Grava(*log);
    return log;
}

std::unique_ptr<TSatLog> TBLLSatLog::Requisita_AtualizarSoftwareSAT()
{
    // This call is given no session number, so the row carries 0.
    std::unique_ptr<TSatLog> log = NovaRequisicao("AtualizarSoftwareSAT", 0, true);
    Grava(*log);
    return log;
}

// Shared end of the reply methods. It changes the caller's row in place, so after the call the
// object holds the reply as well as the request.
void TBLLSatLog::Responder(TSatLog& pSatLog, const std::string& pResposta)
{
    pSatLog.RESPOSTA = TextoUTF8(pResposta);
    // Read from the converted text, so the conversion has to come first.
    pSatLog.RESP_SESSAO = SessaoRetornoSat(pSatLog.RESPOSTA);
    const TDateTime agora = Now();
    pSatLog.RESP_DATA = DateOf(agora);
    pSatLog.RESP_HORA = TimeOf(agora);
    // Replaces the user noted at request time with the one logged in when the reply arrives.
    pSatLog.SATLOG_USUOPID = UsuarioLogado();
    Grava(pSatLog);
}

void TBLLSatLog::Responde_EnviarDadosVenda(TSatLog& pSatLog, const std::string& pResposta)
{
    Responder(pSatLog, pResposta);
}

void TBLLSatLog::Resposta(TSatLog& pSatLog, const std::string& pResposta) { Responder(pSatLog, pResposta); }

// Returns one entry per request row, with ID order standing for age. A request without a reply
// yields an empty string rather than being left out, so callers must accept empty entries.
std::vector<std::string> TBLLSatLog::Respostas(int pNVenda, int pNCaixa, const std::string& funcao,
                                               bool maisNovaPrimeiro)
{
    ICommandPtr cmd = FConnectionLocalSat->CreateCommand();
    cmd->SetCommandText(std::string("Select RESPOSTA From SATLOG Where NCAIXA = :NCAIXA and NVENDA = :NVENDA "
                                    "and FUNCAO = :FUNCAO Order By ID ") +
                        (maisNovaPrimeiro ? "Desc" : "Asc"));
    cmd->Params().ParamByName("NCAIXA").SetAsInteger(pNCaixa);
    cmd->Params().ParamByName("NVENDA").SetAsInteger(pNVenda);
    cmd->Params().ParamByName("FUNCAO").SetAsString(funcao);
    OleVariant dados = cmd->ExecuteReader();
    std::vector<std::string> result;
    for (const auto& row : dados.Rows) result.push_back(row[0].IsNull() ? std::string() : row[0].AsString());
    return result;
}

bool TBLLSatLog::ExisteVendaTransmitida(int pNVenda, int pNCaixa, std::string& sResposta)
{
    sResposta.clear();
    // Only a reply whose result code is the success counts: a failure whose
    // text happens to hold "|06000|" must neither block nor hide an earlier
    // success.
    for (const std::string& r : Respostas(pNVenda, pNCaixa, kEnviarDadosVenda, true))
        if (r.find("|06000|") != std::string::npos && CodigoRetornoSat(r) == "06000") {
            sResposta = Utf8ToAnsi(r);
            return true;
        }
    return false;
}

// Relies on ExisteVendaTransmitida to choose the reply, so both methods speak of the same row.
// That reply comes back in ANSI and is turned into UTF-8 again before field 7 is read.
std::unique_ptr<TCFe> TBLLSatLog::GetCFe(int pNVenda, int pNCaixa, std::string& sResposta)
{
    if (!ExisteVendaTransmitida(pNVenda, pNCaixa, sResposta)) return nullptr;
    const std::string xml = DocumentoDoCampo7(AnsiToUtf8(sResposta));
    // The XML writes decimals with a point, as in 12.50, so it is read with that separator
    // whatever the terminal uses.
    TDecimalSeparatorScope ponto('.');
    return TXMLUtils::Ler<TCFe>(xml);
}

// Stops at the first reply with code 07000, even if its document gives no tree or raises an error;
// later replies are not tried. When no reply succeeds, sResposta keeps the last one walked, so a
// filled sResposta is no sign of success.
std::unique_ptr<TCFeCanc> TBLLSatLog::GetCFeCanc(int pNVenda, int pNCaixa, std::string& sResposta)
{
    sResposta.clear();
    for (const std::string& r : Respostas(pNVenda, pNCaixa, kCancelarUltimaVenda, false)) {
        sResposta = Utf8ToAnsi(r);
        if (CodigoRetornoSat(r) != "07000") continue;
        const std::string xml = DocumentoDoCampo7(r);
        TDecimalSeparatorScope ponto('.');
        return TXMLUtils::Ler<TCFeCanc>(xml);
    }
    return nullptr;
}

namespace {

// Whether a journalled reply tells what became of its request: a refusal
// does, a success does only when its document reads.
enum class TLeitura { Ilegivel, Recusa, Sucesso };

// Sorts one reply into the three cases. For a sale, an empty reply is Ilegivel, code 06001 is
// Recusa, and 06000 is Sucesso only if field 7 can be read. For a cancellation the success code is
// 07000, so there 06000 counts as Recusa.
TLeitura LerResposta(const std::string& r, bool pCancelamento)
{
    const std::string codigo = CodigoRetornoSat(r);
    // A code that is not exactly five digits proves neither success nor refusal, so the request
    // stays open.
    if (codigo.size() != 5 || codigo.find_first_not_of("0123456789") != std::string::npos) return TLeitura::Ilegivel;
    if (codigo != (pCancelamento ? "07000" : "06000")) return TLeitura::Recusa;
    // The document must read as XML; its kind is the reader's business (an
    // NFC-e in a SAT terminal's journal is an answer too).
    try {
        const std::string xml = DocumentoDoCampo7(r);
        if (Trim(xml).empty()) return TLeitura::Ilegivel;
        TDecimalSeparatorScope ponto('.');
        // The tree is thrown away: the call is made only to see whether reading raises an error.
        if (pCancelamento) TXMLUtils::Ler<TCFeCanc>(xml);
        else
            TXMLUtils::Ler<TCFe>(xml);
        return TLeitura::Sucesso;
    } catch (const std::exception&) {
        // A decoding or reading error becomes a result here, so one damaged row does not stop the
        // walk over the others.
        return TLeitura::Ilegivel;
    }
}

}  // namespace

// Walks from the newest reply and passes over damaged successes, whereas GetCFeCanc starts from
// the oldest and takes the first 07000. With several successes the two can pick different replies.
bool TBLLSatLog::ExisteCancelamentoTransmitido(int pNVenda, int pNCaixa, std::string& sResposta)
{
    sResposta.clear();
    // By the journal's one rule: a success counts when its document reads;
    // a damaged one is the device's session to settle.
    for (const std::string& r : Respostas(pNVenda, pNCaixa, kCancelarUltimaVenda, true))
        if (LerResposta(r, true) == TLeitura::Sucesso) {
            sResposta = Utf8ToAnsi(r);
            return true;
        }
    return false;
}

// Walks the rows from the newest and collects the unreadable ones until a readable success. If row
// 12 is empty, 11 a refusal, 10 empty, 9 a success and 8 empty, the result is 12 and 10: the
// refusal is settled, and 8 is never reached. The returned list holds the loaded rows themselves,
// so a caller can complete them with a reply.
TModelList<TSatLog> TBLLSatLog::RequisicoesSemResposta(int pNVenda, int pNCaixa, bool pCancelamento)
{
    ICommandPtr cmd = FConnectionLocalSat->CreateCommand();
    cmd->SetCommandText("Select ID From SATLOG Where NCAIXA = :NCAIXA and NVENDA = :NVENDA and FUNCAO = :FUNCAO "
                        "Order By ID Desc");
    cmd->Params().ParamByName("NCAIXA").SetAsInteger(pNCaixa);
    cmd->Params().ParamByName("NVENDA").SetAsInteger(pNVenda);
    cmd->Params().ParamByName("FUNCAO").SetAsString(pCancelamento ? kCancelarUltimaVenda : kEnviarDadosVenda);
    const OleVariant ids = cmd->ExecuteReader();
    TModelList<TSatLog> pendentes;
    for (const auto& row : ids.Rows) {
        std::unique_ptr<TSatLog> log = TFactorySQL::Load<TSatLog>(row[0].AsInt64(), FConnectionLocalSat);
        if (!log) continue;
        const TLeitura leitura = LerResposta(log->RESPOSTA, pCancelamento);
        if (leitura == TLeitura::Sucesso) break;
        if (leitura == TLeitura::Ilegivel) pendentes.Add(std::move(log));
    }
    return pendentes;
}

// Builds the whole list just to test it, so it costs as much as RequisicoesSemResposta.
bool TBLLSatLog::ExisteRequisicaoSemResposta(int pNVenda, int pNCaixa, bool pCancelamento)
{
    return RequisicoesSemResposta(pNVenda, pNCaixa, pCancelamento).Count() > 0;
}

// Looks at the whole journal, not at one sale or till, and stops at the newest success. pDataHora
// is 0 when the method returns false.
bool TBLLSatLog::UltimaTransmissao(TDateTime& pDataHora)
{
    pDataHora = 0;
    ICommandPtr cmd = FConnectionLocalSat->CreateCommand();
    cmd->SetCommandText(
        "Select RESPOSTA, RESP_DATA, RESP_HORA From SATLOG Where FUNCAO in (:F1, :F2) and RESPOSTA is not null "
        "Order By ID Desc");
    cmd->Params().ParamByName("F1").SetAsString(kEnviarDadosVenda);
    cmd->Params().ParamByName("F2").SetAsString(kCancelarUltimaVenda);
    OleVariant dados = cmd->ExecuteReader();
    for (const auto& row : dados.Rows) {
        const std::string r = row[0].IsNull() ? std::string() : row[0].AsString();
        // The success codes themselves: a failure such as "06001" also holds
        // the digits "6000" and is no transmission.
        const std::string codigo = CodigoRetornoSat(r);
        if (codigo != "06000" && codigo != "07000") continue;
        const TDateTime data = row[1].IsNull() ? 0 : row[1].AsDateTime();
        const TDateTime hora = row[2].IsNull() ? 0 : row[2].AsDateTime();
        // Date and time are stored apart and added as whole days plus a fraction of a day: 45000 +
        // 0.75 is 18:00 on day 45000. A null column counts as 0.
        pDataHora = DateOf(data) + TimeOf(hora);
        return true;
    }
    return false;
}

// Does its checks first and writes last, so a mismatch raises before the journal has a row. The
// request and the made-up reply then go through the same two methods as a real transmission.
void TBLLSatLog::GerarSatLog_Com_XML(const std::string& pFileName, const TVenda& pVenda)
{
    std::string texto = ReadFileBytes(pFileName);
    if (texto.find("<?xml version=\"1.0\"") == std::string::npos) texto = "<?xml version=\"1.0\" ?>" + texto;
    // Encoded after the declaration is added, so the journal's document is the very text parsed
    // and checked below.
    const std::string base64 = EncodeBase64(texto);

    std::unique_ptr<TCFe> cfe;
    {
        TDecimalSeparatorScope ponto('.');
        cfe = TXMLUtils::Ler<TCFe>(texto);
    }
    // Well-formed XML of another kind gives no tree rather than an error, so it is caught here.
    if (!cfe) throw Exception("O arquivo " + pFileName + " não contém um CFe");

    const auto aspas = [](const std::string& s) { return "\"" + s + "\""; };
    for (const CFe::TDet* det : cfe->infCFe->det) {
        const CFe::TProd& prod = *det->prod;
        const TVendaItem* item = nullptr;
        for (const TVendaItem* i : pVenda.Itens)
            if (i->C3_PROREF == prod.cProd) {
                item = i;
                break;
            }
        // The check runs from the file to the sale: a product code found only in the file stops
        // the import.
        if (!item) throw Exception("Produto código " + aspas(prod.cProd) + " não localizado na venda");
        if (!SameDouble(item->QTDE, prod.qCom))
            throw Exception("O produto código " + aspas(prod.cProd) + " está com a quantidade divergente");
        if (!SameDouble(item->VALORUNI, prod.vUnCom))
            throw Exception("O produto código " + aspas(prod.cProd) + " está com o valor unitário divergente");
    }

    // One number serves both the request row and the first field of the reply, which ties the two
    // together as in a real call.
    const int sessao = NovoNumeroSessaoSat();
    const std::string ativacao = caixaPDV ? caixaPDV->CODIGO_ATIVACAO_SAT : std::string();
    std::unique_ptr<TSatLog> log = Requisita_EnviarDadosVenda(pVenda, ativacao, sessao, texto);
    // The empty fields put the document where the readers look: session 1, code 2, 0000 3, message
    // 4, two empty ones, Base64 7. From here on ExisteVendaTransmitida finds the sale as sent. If
    // this second save fails, the request row remains without a reply and RequisicoesSemResposta
    // lists it.
    Responde_EnviarDadosVenda(*log,
                              IntToStr(sessao) + "|06000|0000|XML Carregado manualmente pelo usuário|||" + base64);
}
