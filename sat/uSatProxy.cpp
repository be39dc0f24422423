// This source is compiled on its own, not in a batch of its library: its file-scope constants share their names with
// those of its neighbours.
#include "sat/uSatProxy.h"

#include "platform/uBase64Codec.h"
#include "platform/uDialogs.h"
#include "platform/uEncoding.h"
#include "platform/uPontosDeParada.h"
#include "platform/uSysUtils.h"

#include "persistence/uDMConexao.h"

#include "shell/uTeclado.h"
#include "shell/uVariaveisGlobais.h"

#include "sale/uBLLVenda.h"
#include "sale/uModelCaixaControle.h"
#include "sale/uModelCaixaPDV.h"
#include "sale/uModelConfiguracao.h"
#include "sale/uModelVenda.h"
#include "sale/uModelVendaItem.h"

#include "sat/uBLLSatLog.h"
#include "sat/uCFe.h"
#include "sat/uCFeCanc.h"
#include "sat/uISatNFCe.h"
#include "sat/uIZUZuNFe.h"
#include "sat/uLayoutEntrada00_06.h"
#include "sat/uLayoutEntrada00_07.h"
#include "sat/uLayoutEntrada00_08.h"
#include "sat/uModelSatLog.h"
#include "sat/uSatNulo.h"
#include "sat/uXMLUtils.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace {

// Line break used inside the operator and exception texts built here.
const char* const kCR = "\r";
// Compared with the sale's MODELO_DOC when a cancellation reply is read: this model carries an
// event reply, the others a cancellation CF-e.
const char* const kModeloNFCe = "65";

// Turns a missing driver into an exception, so callers can use the reference without testing the
// global pointer themselves.
ISat& Sat()
{
    if (!sat) throw Exception("Equipamento SAT não configurado");
    return *sat;
}

// Serves as test and access at once: nullptr both when the driver is of another kind and when no
// driver is set, since a dynamic_cast of a null pointer gives null.
ISatNFCe* SatNFCe() { return dynamic_cast<ISatNFCe*>(sat.get()); }

// Also false when there is no driver at all, so a caller that must tell the two cases apart tests
// sat first, as ResolverEnvioPendente does.
bool SatNulo() { return dynamic_cast<TSatNulo*>(sat.get()) != nullptr; }

// Device replies and documents come in UTF-8 and are read in the ANSI code
// page. Some libraries (and the null driver and the NFC-e issuer) already
// answer in ANSI: such a text is not valid UTF-8 and is kept as it is, so
// that a second conversion never turns its accented letters into "?".
std::string Utf8ParaAnsi(const std::string& s) { return IsValidUtf8(s) ? Utf8ToAnsi(s) : s; }

// The readers take UTF-8 text.
std::string AnsiParaLeitura(const std::string& ansi) { return IsValidUtf8(ansi) ? ansi : AnsiToUtf8(ansi); }

// The 44 digits of the key, without the "CFe" / "NFe" in front of the Id.
std::string ChaveDoId(const std::string& id) { return id.size() > 3 ? id.substr(3, 44) : std::string(); }

std::string Campo(const std::string& r, int n) { return CampoRetornoSat(r, n); }

// Messages shown to the operator are UTF-8 text like every other message of
// the program, whatever code page the reply they come from was read in.
std::string Texto(const std::string& s) { return AnsiParaLeitura(s); }
// Field n ready for a message. Fields count from 1: in "123|06000|0000|ok", field 1 is the
// session, field 2 the result code and field 4 the text.
std::string TextoCampo(const std::string& r, int n) { return Texto(Campo(r, n)); }

// For replies without any "|": there are no fields to pick a message from, so the whole reply is
// quoted.
std::string ErroSemSeparador(const std::string& r) { return "Erro retornado pelo equipamento SAT: -> " + Texto(r); }

// Both spellings of a version are accepted, so "0.08" and "00.08" give the same layout. Any other
// text, an empty version included, gets the 00.06 layout.
std::unique_ptr<ILayoutEntrada> CriaLayout(const std::string& versao)
{
    if (versao == "00.07" || versao == "0.07") return std::make_unique<TLayoutEntrada00_07>();
    if (versao == "00.08" || versao == "0.08") return std::make_unique<TLayoutEntrada00_08>();
    return std::make_unique<TLayoutEntrada00_06>();
}

}  // namespace

// ------------------------------------------------------------ operator

bool TSatProxyOperadorPadrao::TentarNovamente(const std::string& texto)
{
    // Closing the box by any way other than Retry counts as giving up.
    return ShowMessageBox(texto, "ERRO", mtError, mbRetryCancel, mbRetry) == mrRetry;
}

void TSatProxyOperadorPadrao::Atencao(const std::string& texto)
{
    ShowMessageBox(texto, "ATENÇÃO", mtInformation, mbOK, mbOK);
}

void TSatProxyOperadorPadrao::LiberarTeclado()
{
    // Without a keyboard object there is nothing to unlock, and the call does nothing;
    // BloquearTeclado mirrors this.
    if (Teclado) Teclado->Desbloquear();
}

void TSatProxyOperadorPadrao::BloquearTeclado()
{
    if (Teclado) Teclado->Bloquear();
}

void TSatProxyOperadorPadrao::Aguardar(int milissegundos)
{
    // Blocks the calling thread for the whole wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(milissegundos));
}

// ------------------------------------------------------------ proxy

TSatProxy::TSatProxy(TBLLVenda* pBLLVenda, ISatProxyOperador* pOperador)
    : FBLLVenda(pBLLVenda), FOperador(pOperador ? pOperador : &FOperadorPadrao)
{
    // The journal created next takes both of its connections from DMConexao, so this test has to
    // come first.
    if (!DMConexao) throw Exception("Conexão com o banco de dados não criada");
    FBLLSatLog = std::make_unique<TBLLSatLog>(DMConexao->GetLocalSatConnection(), DMConexao->GetZIRADoduConnection());
    // GetStatus writes to the journal, so FBLLSatLog must already exist. It raises unless the
    // device answers with code 10000, hence no proxy is created while the device gives no valid
    // status.
    const TStatusSat status = GetStatus();
    FVersaoLayoutEntrada = status.VER_LAYOUT;
    // The layout is chosen once, from the version the device reported just now; a version that
    // changes later is picked up by the next proxy created.
    FLayoutEntrada = CriaLayout(FVersaoLayoutEntrada);
}

TSatProxy::~TSatProxy() = default;

// Without a configured till the code is empty and the operation still goes ahead with it.
std::string TSatProxy::CodigoAtivacao() { return caixaPDV ? caixaPDV->CODIGO_ATIVACAO_SAT : std::string(); }

std::string TSatProxy::GetModelo() { return Sat().GetModelo(); }

// The version read at construction; the device is not asked again.
std::string TSatProxy::GetVersaoLayoutEntrada() { return FVersaoLayoutEntrada; }

std::string TSatProxy::GetXMLEnviaDadosVenda(TVenda& pVenda) { return FLayoutEntrada->GetXMLEnviaDadosVenda(pVenda); }

// ------------------------------------------------------------ communication test

std::string TSatProxy::TrataRetornoConsultaSat(const std::string& pRetorno)
{
    // The order of the tests matters: a reply without separator has no fields, a driver error
    // carries its text in field 2, and only after both is field 2 a result code, with its message
    // in field 3. So "123|08000|ok" passes and "123|08098|busy" raises "busy".
    if (pRetorno.find('|') == std::string::npos) throw Exception(ErroSemSeparador(pRetorno));
    if (RetornoSatErroDriver(pRetorno)) throw Exception(TextoCampo(pRetorno, 2));
    if (Campo(pRetorno, 2) != "08000") throw Exception(TextoCampo(pRetorno, 3));
    return pRetorno;
}

void TSatProxy::TestaComunicacaoComSAT()
{
    // Repeats until the device answers 08000 or the operator gives up. Only a bad reply leads to
    // the question: an exception raised by the driver call itself is outside the try and goes
    // straight to the caller.
    for (;;) {
        // Not journalled: it runs before every sale and cancellation.
        const std::string retorno = Sat().ConsultarSAT(NovoNumeroSessaoSat());
        // Declared outside the try so that the message survives the handler and the dialog runs
        // after the exception has been dealt with.
        std::string falha;
        try {
            TrataRetornoConsultaSat(retorno);
            return;
        } catch (const Exception& e) {
            falha = e.Message();
        }
        const std::string texto = std::string("Falha de comunicação com o SAT-Fiscal.") + kCR + kCR +
                                  "O equipamento retornou a seguinte resposta:" + kCR + "\"" + falha + "\"" + kCR +
                                  kCR + "- Verifique a conexão entre o equipamento SAT e o computador." + kCR +
                                  "- Verifique se a luz indicativa de \"EM OPERAÇÃO\" está acessa e sem "
                                  "intermitência.";
        // The operator needs the keyboard to answer the dialog. Every way out of the question
        // below locks it again, the exception path included.
        FOperador->LiberarTeclado();
        bool repetir = false;
        try {
            repetir = FOperador->TentarNovamente(texto);
        } catch (...) {
            // The dialog failed: the lock is restored before the exception goes on, or the
            // keyboard would stay open during the rest of the sale.
            FOperador->BloquearTeclado();
            throw;
        }
        FOperador->BloquearTeclado();
        // The lock is already back at this point, so giving up leaves the keyboard as it was while
        // the loop ran.
        if (!repetir) throw Exception("Processo interrompido pelo usuário");
        // Two seconds before the next try, so that a retry does not hit the device at once.
        FOperador->Aguardar(2000);
    }
}

// ------------------------------------------------------------ sale

std::unique_ptr<TCFe> TSatProxy::EnviarDadosVenda(TVenda& pVenda, std::string& sXML)
{
    return Enviar(pVenda, sXML, false);
}

std::unique_ptr<TCFe> TSatProxy::ReemitirDadosVenda(TVenda& pVenda, std::string& sXML)
{
    return Enviar(pVenda, sXML, true);
}

std::unique_ptr<TCFe> TSatProxy::Enviar(TVenda& pVenda, std::string& sXML, bool pReemissao)
{
    // Nothing is journalled or sent for the sale until the device has answered this test.
    TestaComunicacaoComSAT();

    // A request of an earlier attempt whose reply never arrived (the program
    // stopped during the call) may have been signed: the device tells.
    std::string emitida;
    // Has to run before the new request is journalled, since that row would itself count as a
    // request without reply. It also precedes the pReemissao test, so a re-issue first settles
    // what an interrupted attempt left behind.
    if (ResolverEnvioPendente(pVenda, false, emitida)) return TrataRetornoEnviaDadosVenda(pVenda, emitida, sXML);

    // A sale the device has already signed (or the NFC-e issuer has already
    // authorised) must not be sent again: it is recovered from its reply.
    // A re-issue replaces that earlier document on purpose.
    std::string respostaAnterior;
    if (!pReemissao && FBLLSatLog->ExisteVendaTransmitida(pVenda.NVENDA, pVenda.NCAIXA, respostaAnterior))
        throw Exception("Venda já transmitida para o Sat, coloque ela como pendente e depois tente recuperar");

    // The layout's XML is ANSI text and the device takes UTF-8. The converted string is both
    // journalled and sent, so the journal shows exactly what went out.
    const std::string dadosVenda = AnsiToUtf8(GetXMLEnviaDadosVenda(pVenda));
    const std::string ativacao = CodigoAtivacao();
    // The same number goes into the journal and to the device; ResolverEnvioPendente later uses it
    // to ask what became of this request.
    const int sessao = NovoNumeroSessaoSat();
    // The row must exist before the call. If the program stops while the device is signing, this
    // row without reply is the only trace that makes the next attempt ask instead of sending
    // again.
    std::unique_ptr<TSatLog> log = FBLLSatLog->Requisita_EnviarDadosVenda(pVenda, ativacao, sessao, dadosVenda);
    PontoDeParada("sat.venda.requisitada");

    std::string retorno;
    // The NFC-e issuer receives the sale itself besides the XML, and its reply is used without
    // conversion.
    if (ISatNFCe* nfce = SatNFCe()) retorno = nfce->EnviarDadosVendaV2(ativacao, sessao, dadosVenda, pVenda);
    else
        retorno = Utf8ParaAnsi(Sat().EnviarDadosVenda(ativacao, sessao, dadosVenda));

    // Here the device has answered but the journal does not know it yet. A stop at this point
    // leaves the request open, and the next attempt settles it by its session.
    PontoDeParada("sat.venda.respondida");
    // Recorded before it is read: reading or saving may raise, and the signed document must then
    // be recoverable from the journal.
    FBLLSatLog->Responde_EnviarDadosVenda(*log, retorno);
    PontoDeParada("sat.venda.registrada");
    return TrataRetornoEnviaDadosVenda(pVenda, retorno, sXML);
}

std::unique_ptr<TCFe> TSatProxy::LerRetornoEnviaDadosVenda(const std::string& pRetorno, std::string& sXML)
{
    // Reading only: no sale is passed, so no session is stored, and the NFC-e component is dropped
    // on return.
    std::unique_ptr<IZUZuNFe> componente;
    return LerRetorno(nullptr, pRetorno, sXML, componente);
}

std::unique_ptr<TCFe> TSatProxy::LerRetorno(TVenda* pVenda, const std::string& pRetorno, std::string& sXML,
                                            std::unique_ptr<IZUZuNFe>& pComponente)
{
    if (pRetorno.find('|') == std::string::npos) throw Exception(ErroSemSeparador(pRetorno));
    if (RetornoSatErroDriver(pRetorno)) throw Exception(TextoCampo(pRetorno, 2));
    // Set before the result code is judged, so a refused sale also carries the session of its
    // refusal.
    if (pVenda) pVenda->SAT_SESSAO = StrToInt(Campo(pRetorno, 1));
    if (Campo(pRetorno, 2) != "06000") throw Exception(TextoCampo(pRetorno, 3) + " - " + TextoCampo(pRetorno, 4));

    // Field 7 holds the document in Base64.
    const std::string decodificado = DecodeBase64(Campo(pRetorno, 7));
    // A success without its document (a reply cut on the way) issues nothing
    // here: the journal keeps it for the recovery of the sale.
    if (Trim(decodificado).empty()) throw Exception("O retorno do equipamento SAT não contém um CF-e");
    // The null driver's coupon is ANSI already.
    sXML = SatNulo() ? decodificado : Utf8ParaAnsi(decodificado);

    std::unique_ptr<TCFe> cfe;
    {
        // Amounts in the XML use a point as decimal separator whatever the program's setting; the
        // scope covers just the reading.
        TDecimalSeparatorScope ponto('.');
        if (SatNFCe()) cfe = LerNFCe(pComponente, pVenda, sXML, pRetorno);
        else
            cfe = TXMLUtils::Ler<TCFe>(AnsiParaLeitura(sXML));
    }
    if (!cfe) throw Exception("O retorno do equipamento SAT não contém um CF-e");
    // The document keeps the text as returned in sXML, not the UTF-8 copy made for the reader.
    cfe->Setxml(sXML);
    return cfe;
}

std::unique_ptr<TCFe> TSatProxy::TrataRetornoEnviaDadosVenda(TVenda& pVenda, const std::string& pRetorno,
                                                             std::string& sXML)
{
    // A sale can be accepted with a warning: code 06000 with field 3 other than "0000". For
    // example "123|06000|0101|notice" shows "notice" and the sale goes on. The other conditions
    // repeat the tests of LerRetorno, so a failed reply raises its exception without a notice
    // first.
    if (pRetorno.find('|') != std::string::npos && !RetornoSatErroDriver(pRetorno) && Campo(pRetorno, 2) == "06000" &&
        Campo(pRetorno, 3) != "0000")
        FOperador->Atencao(TextoCampo(pRetorno, 4));
    if (!FBLLVenda) throw Exception("Objeto de negócio da venda não informado");
    // Passing ZUZuNFe keeps the NFC-e component available after this call, unlike the local one in
    // AplicarRetornoEnviaDadosVenda.
    return AplicarRetorno(*FBLLVenda, pVenda, pRetorno, sXML, ZUZuNFe);
}

std::unique_ptr<TCFe> TSatProxy::AplicarRetornoEnviaDadosVenda(TBLLVenda& pBLLVenda, TVenda& pVenda,
                                                               const std::string& pRetorno, std::string& sXML)
{
    // This way in works with the caller's business object and shows no notice to the operator.
    std::unique_ptr<IZUZuNFe> componente;
    return AplicarRetorno(pBLLVenda, pVenda, pRetorno, sXML, componente);
}

std::unique_ptr<TCFe> TSatProxy::AplicarRetorno(TBLLVenda& pBLLVenda, TVenda& pVenda, const std::string& pRetorno,
                                                std::string& sXML, std::unique_ptr<IZUZuNFe>& pComponente)
{
    // Reads the whole reply first: if it raises, the sale is not saved, and at most SAT_SESSAO has
    // changed in memory.
    std::unique_ptr<TCFe> cfe = LerRetorno(&pVenda, pRetorno, sXML, pComponente);

    const CFe::TInfCFE& inf = *cfe->infCFe;
    pVenda.DTVENDA = inf.ide->dEmi;
    // The key is stored without its prefix; the cancellation code puts "CFe" back in front when it
    // needs it.
    pVenda.CHAVE_ACESSO = ChaveDoId(inf.Id);
    pVenda.NUM_SERIE_EQUIP = inf.ide->nserieSAT;
    pVenda.MODELO_DOC = inf.ide->cMod;
    pVenda.NRCUPFISCAL = inf.ide->nCFe;
    // In this emission type the document number is kept a second time, in the contingency field.
    if (caixaPDV && caixaPDV->H4_NFCE_TPEMIS() == 9) pVenda.C2_NRCUPFISCAL_CONTINGENCIA = inf.ide->nCFe;
    pVenda.STCOD = 40;
    pBLLVenda.SaveNoTransaction(&pVenda);
    return cfe;
}

// ------------------------------------------------------------ cancellation

std::string TSatProxy::GetXMLCancelaVenda(const TVenda& pVenda)
{
    const TCaixaControle* caixa = configuracao ? configuracao->CaixaControle() : nullptr;
    // A coupon can be cancelled only under the cash opening it was sold in, and while that opening
    // is still open. The null tests come first in the chain because the later ones read through
    // those pointers.
    if (!configuracao || !configuracao->CaixaAberto || !caixa || caixa->S1_ID != pVenda.CTRLABERTURA)
        throw Exception("Este cupom não pode ser cancelado, devido pertencer a outro controle de abertura de caixa");

    TCFeCanc canc;
    // A sale without key gives an empty field instead of a bare "CFe".
    canc.infCFe->chCanc = pVenda.CHAVE_ACESSO.empty() ? std::string() : "CFe" + pVenda.CHAVE_ACESSO;
    canc.infCFe->ide->CNPJ = caixaPDV ? caixaPDV->CNPJ_SOFTWAREHOUSE : std::string();
    canc.infCFe->ide->signAC = caixaPDV ? caixaPDV->ASSINATURA_SAT : std::string();
    // Three digits with leading zeros: till 7 becomes "007".
    canc.infCFe->ide->numeroCaixa = FormatFloat("000", configuracao->NRCaixa);

    TDecimalSeparatorScope ponto('.');
    std::unique_ptr<TXMLDocument> xml;
    TXMLUtils::Gerar(xml, canc, "1.0", "UTF-8");
    // Generated as UTF-8 but returned in ANSI, like the sale's XML; CancelarVenda converts it back
    // before sending.
    return Utf8ToAnsi(xml->XML());
}

std::unique_ptr<TCFeCanc> TSatProxy::CancelarVenda(TVenda& pVenda, std::string& sXML)
{
    TestaComunicacaoComSAT();

    // A cancellation the device (or the tax authority) made while the
    // caller's transaction was lost, or before the program stopped, is taken
    // from the journal's reply: the device refuses to cancel the coupon again
    // and a second NFC-e event is refused as a duplicate.
    std::string cancelada;
    if (FBLLSatLog->ExisteCancelamentoTransmitido(pVenda.NVENDA, pVenda.NCAIXA, cancelada))
        return TrataRetonroCancelarVenda(pVenda, cancelada, sXML);
    // False means that no open request turned out to be carried out, so a new cancellation may go.
    // If the device cannot tell, this raises and nothing is sent.
    if (ResolverEnvioPendente(pVenda, true, cancelada)) return TrataRetonroCancelarVenda(pVenda, cancelada, sXML);

    const int sessao = NovoNumeroSessaoSat();
    // The cancellation goes to the device as text: the same characters, in
    // the UTF-8 this program keeps its text in.
    const std::string dadosCancelamento = AnsiToUtf8(GetXMLCancelaVenda(pVenda));
    const std::string chave = "CFe" + pVenda.CHAVE_ACESSO;
    const std::string ativacao = CodigoAtivacao();

    // As with a sale, the row is written before the call so that an interrupted cancellation can
    // be found again by its session.
    std::unique_ptr<TSatLog> log =
        FBLLSatLog->Requisita_CancelarUltimaVenda(sessao, pVenda, ativacao, chave, dadosCancelamento);
    PontoDeParada("sat.cancelamento.requisitado");
    const std::string retorno = Utf8ParaAnsi(Sat().CancelarUltimaVenda(sessao, ativacao, chave, dadosCancelamento));
    PontoDeParada("sat.cancelamento.respondido");
    // Recorded before the reply is interpreted, so a cancellation whose saving fails is found by
    // ExisteCancelamentoTransmitido on the next attempt.
    FBLLSatLog->Resposta(*log, retorno);
    PontoDeParada("sat.cancelamento.registrado");
    return TrataRetonroCancelarVenda(pVenda, retorno, sXML);
}

std::unique_ptr<TCFeCanc> TSatProxy::LerRetornoCancelarVenda(const TVenda& pVenda, const std::string& pRetorno,
                                                             std::string& sXML, std::string& pProtocolo)
{
    if (Trim(pRetorno).empty()) throw Exception("Retorno da função de cancelamento em branco");
    // Raises for every code but 07000, before the document in field 7 is touched.
    if (Campo(pRetorno, 2) != "07000") throw Exception(TextoCampo(pRetorno, 3) + " - " + TextoCampo(pRetorno, 4));
    sXML = DecodeBase64(Campo(pRetorno, 7));

    std::unique_ptr<TCFeCanc> canc;
    // The model stored in the sale chooses the reader, not the driver in use now.
    if (pVenda.MODELO_DOC != kModeloNFCe) {
        try {
            TDecimalSeparatorScope ponto('.');
            canc = TXMLUtils::Ler<TCFeCanc>(AnsiParaLeitura(sXML));
        } catch (const std::exception& e) {
            throw Exception(std::string("Erro ao ler xml") + kCR + e.what());
        }
        if (!canc) throw Exception("O retorno do equipamento SAT não contém um CF-e de cancelamento");
        // For a CF-e the protocol is the key of the cancellation document itself.
        pProtocolo = ChaveDoId(canc->infCFe->Id);
    } else {
        // The NFC-e issuer answers with the cancellation event's reply.
        canc = std::make_unique<TCFeCanc>();
        // The event reply is no CF-e, so the object is filled by hand and callers get the same
        // type in both cases. The Id keeps a three-letter prefix, as "CFe" does.
        canc->infCFe->Id = "can" + ExtrairValorTag(sXML, "chNFe");
        canc->infCFe->ide->nserieSAT = pVenda.NUM_SERIE_EQUIP;
        canc->infCFe->ide->cMod = pVenda.MODELO_DOC;
        canc->Setxml(sXML);
        pProtocolo = ExtrairNProt(sXML);
    }
    return canc;
}

std::unique_ptr<TCFeCanc> TSatProxy::TrataRetonroCancelarVenda(TVenda& pVenda, const std::string& pRetorno,
                                                               std::string& sXML)
{
    if (!FBLLVenda) throw Exception("Objeto de negócio da venda não informado");
    return AplicarRetornoCancelarVenda(*FBLLVenda, pVenda, pRetorno, sXML);
}

std::unique_ptr<TCFeCanc> TSatProxy::AplicarRetornoCancelarVenda(TBLLVenda& pBLLVenda, TVenda& pVenda,
                                                                 const std::string& pRetorno, std::string& sXML)
{
    if (Trim(pRetorno).empty()) throw Exception("Retorno da função de cancelamento em branco");
    // Stored before the code is judged, so a refused cancellation leaves its session in the sale
    // object; the save below is then not reached.
    pVenda.SAT_SESSAO = StrToInt(Campo(pRetorno, 1));
    std::string protocolo;
    std::unique_ptr<TCFeCanc> canc = LerRetornoCancelarVenda(pVenda, pRetorno, sXML, protocolo);
    pVenda.PROTOCOLO_CANCELAMENTO = protocolo;
    // The device has cancelled: the sale's state is written or the
    // cancellation fails, never skipped by a question.
    pBLLVenda.SaveObrigatorio(&pVenda);
    return canc;
}

std::string TSatProxy::ExtrairValorTag(const std::string& xml, const std::string& tag)
{
    // Plain text search for the first opening and first closing tag; an opening tag with
    // attributes does not match. In "<chNFe>35</chNFe>" the value starts at 7 and the closing tag
    // is at 9, giving "35".
    const std::string abre = "<" + tag + ">";
    const std::string fecha = "</" + tag + ">";
    const std::size_t ini = xml.find(abre);
    const std::size_t fim = xml.find(fecha);
    if (ini == std::string::npos || fim == std::string::npos) return {};
    const std::size_t valor = ini + abre.size();
    // A closing tag found ahead of the value would make the unsigned length wrap to a huge number.
    if (fim < valor) return {};
    return xml.substr(valor, fim - valor);
}

// ------------------------------------------------------------ requests without reply

namespace {

// Whether an issued document answers this very sale: its items are the
// sale's, in code, quantity and unit price, and no more.
bool DocumentoDaVenda(const TCFe& cfe, const TVenda& venda)
{
    // Items marked "*" are left out of the comparison.
    std::vector<const TVendaItem*> vivos;
    for (const TVendaItem* i : venda.Itens)
        if (i->SITREG != "*") vivos.push_back(i);
    if (cfe.infCFe->det.Count() != int(vivos.size())) return false;
    for (const CFe::TDet* det : cfe.infCFe->det) {
        const CFe::TProd& prod = *det->prod;
        // The tolerances absorb rounding: half a thousandth for quantity, half a cent for price. A
        // quantity of 1.2504 matches 1.250, 1.251 does not; a price of 10.004 matches 10.00, 10.01
        // does not.
        const bool achou = std::any_of(vivos.begin(), vivos.end(), [&](const TVendaItem* i) {
            return i->C3_PROREF == prod.cProd && std::fabs(i->QTDE - prod.qCom) < 0.0005 &&
                   std::fabs(i->VALORUNI - prod.vUnCom) < 0.005;
        });
        if (!achou) return false;
    }
    return true;
}

// The document of a found reply, or nullptr when it does not read.
template <class T>
std::unique_ptr<T> DocumentoDaResposta(const std::string& retorno)
{
    // A damaged document is not an error here: the caller takes nullptr as "not confirmed" and
    // refuses to send again.
    try {
        const std::string xml = AnsiParaLeitura(Utf8ParaAnsi(DecodeBase64(Campo(retorno, 7))));
        TDecimalSeparatorScope ponto('.');
        return TXMLUtils::Ler<T>(xml);
    } catch (const std::exception&) {
        return nullptr;
    }
}

}  // namespace

bool TSatProxy::ResolverEnvioPendente(TVenda& pVenda, bool pCancelamento, std::string& pRetorno)
{
    // Three outcomes: true with the reply to apply, because the request had been carried out;
    // false, so the caller may send; or an exception when that cannot be established, which keeps
    // a sale or cancellation from being made twice.
    pRetorno.clear();
    // The null driver keeps no sessions. The NFC-e issuer settles its own
    // sends; a cancellation is settled by the issuer's consultation of the
    // note.
    if (!sat || SatNulo()) return false;
    // For a sale by the NFC-e issuer this is false at once, and Enviar goes on.
    if (ISatNFCe* nfce = SatNFCe()) return pCancelamento && ResolverCancelamentoNFCe(*nfce, pVenda, pRetorno);
    const std::string sucesso = pCancelamento ? "07000" : "06000";
    const std::string prefixo = pCancelamento ? "07" : "06";
    const std::string naoReenviado =
        pCancelamento ? ". O cancelamento não foi enviado de novo" : ". A venda não foi enviada de novo";
    TModelList<TSatLog> pendentes = FBLLSatLog->RequisicoesSemResposta(pVenda.NVENDA, pVenda.NCAIXA, pCancelamento);
    for (TSatLog* requisicao : pendentes) {
        const int sessao = requisicao->REQ_SESSAO;
        const std::string recusa = "Não foi possível confirmar com o equipamento SAT se a " +
                                   std::string(pCancelamento ? "venda " + IntToStr(pVenda.NVENDA) + " foi cancelada"
                                                             : "venda " + IntToStr(pVenda.NVENDA) + " foi emitida") +
                                   " (sessão " + IntToStr(sessao) + "): ";
        std::string consulta;
        try {
            // The query takes a session number and a journal row of its own; sessao is the one
            // being asked about.
            consulta = Utf8ParaAnsi(ConsultarNumeroSessao(sessao));
        } catch (const std::exception& e) {
            throw Exception(recusa + Texto(e.what()) + naoReenviado);
        }
        const std::string codigo = Campo(consulta, 2);
        // The device never had that session (the request did not reach it),
        // or refused that request: nothing was issued. What it said is the
        // request's reply now, so the row is not asked about again.
        if (codigo == "11003" || (codigo.size() == 5 && codigo.compare(0, 2, prefixo) == 0 && codigo != sucesso)) {
            // For a sale, "06010" lands here: it starts with "06" and is not "06000". A code of
            // another family, such as "08000", proves nothing about the request and ends in the
            // exception below.
            FBLLSatLog->Resposta(*requisicao, consulta);
            continue;
        }
        // Stays false for any code but success, so an empty or unexpected reply is treated as
        // unconfirmed.
        bool daVenda = false;
        // Success says that the session produced a document, not that it belongs to this sale, so
        // the document is compared as well.
        if (codigo == sucesso) {
            if (pCancelamento) {
                std::unique_ptr<TCFeCanc> canc = DocumentoDaResposta<TCFeCanc>(consulta);
                daVenda = canc && canc->infCFe->chCanc == "CFe" + pVenda.CHAVE_ACESSO;
            } else {
                std::unique_ptr<TCFe> cfe = DocumentoDaResposta<TCFe>(consulta);
                daVenda = cfe && DocumentoDaVenda(*cfe, pVenda);
            }
        }
        if (!daVenda)
            throw Exception(recusa + (consulta.empty() ? std::string("resposta vazia") : Texto(consulta)) +
                            naoReenviado);
        // The late reply is stored by the same method as a normal one of its kind, as in Enviar
        // and CancelarVenda.
        if (pCancelamento) FBLLSatLog->Resposta(*requisicao, consulta);
        else
            FBLLSatLog->Responde_EnviarDadosVenda(*requisicao, consulta);
        pRetorno = consulta;
        return true;
    }
    // No request was open, or each one was refused or unknown to the device.
    return false;
}

bool TSatProxy::ResolverCancelamentoNFCe(ISatNFCe& pEmissor, TVenda& pVenda, std::string& pRetorno)
{
    TModelList<TSatLog> pendentes = FBLLSatLog->RequisicoesSemResposta(pVenda.NVENDA, pVenda.NCAIXA, true);
    // Without an open cancellation request the authority is not consulted.
    if (pendentes.Count() == 0) return false;
    const std::string recusa =
        "Não foi possível confirmar com a Sefaz se a venda " + IntToStr(pVenda.NVENDA) + " foi cancelada: ";
    // One consultation settles all open requests, since it asks about the note and not about a
    // session.
    const int sessao = NovoNumeroSessaoSat();
    std::unique_ptr<TSatLog> log = FBLLSatLog->Requisita_ConsultarNFCe(sessao, pVenda);
    std::string consulta;
    try {
        consulta = pEmissor.ConsultarNFCe(sessao, pVenda);
    } catch (const std::exception& e) {
        // Closes the consultation's own row. The cancellation requests stay open, so the next
        // attempt asks again.
        FBLLSatLog->Resposta(*log, std::string("ERRO|") + e.what());
        throw Exception(recusa + Texto(e.what()) + ". O cancelamento não foi enviado de novo");
    }
    FBLLSatLog->Resposta(*log, consulta);
    const std::string codigo = Campo(consulta, 2);
    // A real answer has a code of exactly five digits; an empty or textual field 2 settles nothing
    // and blocks the cancellation.
    if (codigo.size() != 5 || codigo.find_first_not_of("0123456789") != std::string::npos)
        throw Exception(recusa + (consulta.empty() ? std::string("resposta vazia") : Texto(consulta)) +
                        ". O cancelamento não foi enviado de novo");
    // What the authority holds is now the reply of every request left
    // without one: the registered event is applied, no event lets the
    // cancellation go.
    for (TSatLog* requisicao : pendentes) FBLLSatLog->Resposta(*requisicao, consulta);
    if (codigo != "07000") return false;
    pRetorno = consulta;
    return true;
}

// ------------------------------------------------------------ status and the other operations

std::string TSatProxy::ConsultarStatusOperacional()
{
    const int sessao = NovoNumeroSessaoSat();
    std::unique_ptr<TSatLog> log = FBLLSatLog->Requisita_ConsultarStatusOperacional(sessao);
    const std::string retorno = Utf8ParaAnsi(Sat().ConsultarStatusOperacional(sessao, CodigoAtivacao()));
    // Stored whatever it says; the callers judge the code afterwards.
    FBLLSatLog->Resposta(*log, retorno);
    return retorno;
}

TStatusSat TSatProxy::GetStatus()
{
    const std::string retorno = ConsultarStatusOperacional();
    // The error quotes the whole reply rather than one field.
    if (CodigoRetornoSat(retorno) != "10000")
        throw Exception(std::string("Erro ao consultar sat fiscal: ") + kCR + Texto(retorno));
    // The record holds text, as the screens show it.
    return LerStatusSat(Texto(retorno));
}

std::string TSatProxy::NumeroDeSerie()
{
    const std::string retorno = ConsultarStatusOperacional();
    if (CodigoRetornoSat(retorno) != "10000")
        throw Exception(std::string("Erro ao recuperar núemro de série do sat fiscal: ") + kCR + Texto(retorno));
    // Field 6 of the status reply. The device is asked on each call, and a row is journalled each
    // time.
    return Campo(retorno, 6);
}

std::string TSatProxy::ConsultaSat()
{
    const int sessao = NovoNumeroSessaoSat();
    std::unique_ptr<TSatLog> log = FBLLSatLog->Requisita_ConsultaSat(sessao);
    const std::string retorno = Sat().ConsultarSAT(sessao);
    FBLLSatLog->Resposta(*log, retorno);
    // Returned unjudged and unconverted; TestaComunicacaoComSAT makes the same query with the
    // checks and without the journal.
    return retorno;
}

std::string TSatProxy::ConsultarNumeroSessao(int cNumeroDeSessao)
{
    const int sessao = NovoNumeroSessaoSat();
    std::unique_ptr<TSatLog> log = FBLLSatLog->Requisita_ConsultaSessao(sessao, cNumeroDeSessao);
    // Two numbers go out: sessao identifies this query, cNumeroDeSessao the earlier call whose
    // reply is wanted. The result is raw, so ResolverEnvioPendente converts it.
    const std::string retorno = Sat().ConsultarNumeroSessao(sessao, CodigoAtivacao(), cNumeroDeSessao);
    FBLLSatLog->Resposta(*log, retorno);
    return retorno;
}

std::string TSatProxy::TrataRetornoTesteFimAFim(const std::string& pRetorno)
{
    if (RetornoSatErroDriver(pRetorno)) throw Exception(TextoCampo(pRetorno, 2));
    if (Campo(pRetorno, 2) != "09000") throw Exception(TextoCampo(pRetorno, 3));
    // The test's document is in field 6, not in field 7 as in a sale.
    return Utf8ParaAnsi(DecodeBase64(Campo(pRetorno, 6)));
}

std::string TSatProxy::TesteFimAFim(const std::string& DadosVenda)
{
    const int sessao = NovoNumeroSessaoSat();
    const std::string ativacao = CodigoAtivacao();
    std::unique_ptr<TSatLog> log = FBLLSatLog->Requisita_TesteFimAFim(sessao, ativacao, DadosVenda);
    // DadosVenda is sent and journalled as the caller gave it; unlike Enviar, no code page
    // conversion is made here.
    const std::string retorno = Sat().TesteFimAFim(sessao, ativacao, DadosVenda);
    FBLLSatLog->Resposta(*log, retorno);
    return TrataRetornoTesteFimAFim(retorno);
}

std::string TSatProxy::TrataRetornoExtrairLogs(const std::string& pRetorno)
{
    if (RetornoSatErroDriver(pRetorno)) throw Exception(TextoCampo(pRetorno, 2));
    // The code is checked before decoding, so an error reply raises its own message. The log comes
    // in Base64 in field 6.
    if (Campo(pRetorno, 2) != "15000") throw Exception(TextoCampo(pRetorno, 3));
    return Utf8ParaAnsi(DecodeBase64(Campo(pRetorno, 6)));
}

std::string TSatProxy::ExtrairLogs()
{
    const int sessao = NovoNumeroSessaoSat();
    const std::string ativacao = CodigoAtivacao();
    std::unique_ptr<TSatLog> log = FBLLSatLog->Requisita_ExtrairLogs(sessao, ativacao);
    const std::string retorno = Sat().ExtrairLogs(sessao, ativacao);
    // Recorded in its encoded form, before the check that may raise.
    FBLLSatLog->Resposta(*log, retorno);
    return TrataRetornoExtrairLogs(retorno);
}

std::string TSatProxy::AtualizarSoftwareSAT()
{
    // This function takes no session number, so none is drawn or journalled, and its reply goes
    // back to the caller unjudged.
    std::unique_ptr<TSatLog> log = FBLLSatLog->Requisita_AtualizarSoftwareSAT();
    const std::string retorno = Sat().AtualizarSoftwareSAT(CodigoAtivacao());
    FBLLSatLog->Resposta(*log, retorno);
    return retorno;
}
