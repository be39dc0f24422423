// This source is compiled on its own, not in a batch of its library: its file-scope helpers share their names with
// those of its neighbours.
#include "nfe/webservices/ZUZuNFeWebServices.h"

#include "platform/uBase64Codec.h"
#include "platform/uFiles.h"
#include "platform/uSleep.h"
#include "platform/uSysUtils.h"
#include "platform/uTimeZones.h"

#include "nfe/model/pcnConversao.h"
#include "nfe/webservices/ZUZuNFe.h"
#include "nfe/xml/ZUZuDFeException.h"
#include "nfe/xml/ZUZuDFeUtil.h"

#include <cstdio>
#include <zlib.h>

using namespace pcnConversao;

// Sending, receipt polling and consultation are all built on the component's own note list, so a
// protocol received by one service lands in the notes the others look at.
TWebServices::TWebServices(TZUZuNFe& AOwner) : FZUZuNFe(AOwner)
{
    TNotasFiscais& notas = AOwner.NotasFiscais();
    FStatusServico = std::make_unique<TNFeStatusServico>(AOwner);
    FEnviar = std::make_unique<TNFeRecepcao>(AOwner, notas);
    FRetorno = std::make_unique<TNFeRetRecepcao>(AOwner, notas);
    FRecibo = std::make_unique<TNFeRecibo>(AOwner, notas);
    FConsulta = std::make_unique<TNFeConsulta>(AOwner, notas);
    FInutilizacao = std::make_unique<TNFeInutilizacao>(AOwner);
    FConsultaCadastro = std::make_unique<TNFeConsultaCadastro>(AOwner);
    FEnvEvento = std::make_unique<TNFeEnvEvento>(AOwner, AOwner.EventoNFe());
    FAdministrarCSCNFCe = std::make_unique<TAdministrarCSCNFCe>(AOwner);
    FDistribuicaoDFe = std::make_unique<TDistribuicaoDFe>(AOwner);
    FEnvioWebService = std::make_unique<TNFeEnvioWebService>(AOwner);
}

// Without these explicit resets the members would be destroyed in the reverse order of their
// declaration.
TWebServices::~TWebServices()
{
    // Freed in the order they were made.
    FStatusServico.reset();
    FEnviar.reset();
    FRetorno.reset();
    FRecibo.reset();
    FConsulta.reset();
    FInutilizacao.reset();
    FConsultaCadastro.reset();
    FEnvEvento.reset();
    FAdministrarCSCNFCe.reset();
    FDistribuicaoDFe.reset();
    FEnvioWebService.reset();
}

bool TWebServices::Envia(long long ALote, bool ASincrono, bool AZipado)
{
    return Envia(std::to_string(ALote), ASincrono, AZipado);
}

// Both services are cleared first so that nothing of an earlier batch is mistaken for this one's
// answer. Clearing FRetorno also wipes the protocol data of the notes named in its last reply. The
// batch number and the two switches are written after that, just before the call.
bool TWebServices::Envia(const std::string& ALote, bool ASincrono, bool AZipado)
{
    FEnviar->Clear();
    FRetorno->Clear();
    FEnviar->Lote = ALote;
    FEnviar->Sincrono = ASincrono;
    FEnviar->Zipado = AZipado;
    if (!FEnviar->Executar()) FZUZuNFe.GerarException(FEnviar->Msg);
    // The batch went as the service sent it, which for an NFC-e is always
    // synchronously: its reply already carried the protocol, and there is
    // no receipt to consult.
    if (FEnviar->Sincrono && (FEnviar->Recibo.empty() || FEnviar->cStat != 103)) return true;
    // Reached when Sincrono is off, or when a receipt came back with code 103. The receipt is the
    // one link between the two services: FRetorno polls for the result with it.
    FRetorno->Recibo = FEnviar->Recibo;
    if (!FRetorno->Executar()) FZUZuNFe.GerarException(FRetorno->Msg);
    return true;
}

// ------------------------------------------------------------ helpers

namespace {

const char* const NS_NFE = "http://www.portalfiscal.inf.br/nfe";

// Lets keys be compared whatever surrounds them: an Id such as "NFe3519..." and a bare "3519..."
// reduce to the same digits.
std::string Digitos(const std::string& s)
{
    std::string r;
    for (char c : s)
        if (c >= '0' && c <= '9') r += c;
    return r;
}

// Two decimals are required because the text goes into version attributes and is compared
// literally: 3.1 gives "3.10", which TNFeConsulta tests for, and 4 gives "4.00".
std::string Versao00(double v)
{
    char b[16];
    std::snprintf(b, sizeof b, "%.2f", v);
    return b;
}

// The text without its leading XML declaration.
std::string SemDeclaracao(const std::string& xml)
{
    // A text with no declaration, or with one that is never closed by "?>", comes back unchanged.
    // Anything before the declaration is kept.
    const size_t a = xml.find("<?xml");
    if (a == std::string::npos) return xml;
    const size_t b = xml.find("?>", a);
    return b == std::string::npos ? xml : xml.substr(0, a) + xml.substr(b + 2);
}

// The NFe element of a signed text.
std::string ElementoNFe(const std::string& xml)
{
    // Cuts from the opening tag through the closing one; the 6 added at the end is the length of
    // "</NFe>". Whatever lies outside is dropped, an nfeProc wrapper and an old protocol included.
    // If either tag is missing the result is empty.
    const size_t a = xml.find("<NFe");
    if (a == std::string::npos) return {};
    const size_t b = xml.find("</NFe>", a);
    if (b == std::string::npos) return {};
    return xml.substr(a, b + 6 - a);
}

// The authorised document: the signed note and its protocol under nfeProc.
std::string MontarNfeProc(const std::string& xmlNFe, const std::string& xmlProt, const std::string& versao)
{
    // The note is copied as text and not generated again, since a change in the signed content
    // would invalidate its signature. Because ElementoNFe takes out just the note, a text already
    // wrapped in nfeProc can be passed in without nesting one wrapper in another.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc versao=\"" + versao + "\" xmlns=\"" + NS_NFE + "\">" +
           ElementoNFe(SemDeclaracao(xmlNFe)) + xmlProt + "</nfeProc>";
}

// The protocol element as it is kept: in the NF-e namespace by inheritance.
std::string ProtocoloSemNamespace(const std::string& prot)
{
    // MontarNfeProc declares the namespace on nfeProc, so the protocol inside it inherits it and
    // needs no declaration of its own. The search expects double quotes around the address.
    return StringReplace(prot, " xmlns=\"" + std::string(NS_NFE) + "\"", "", 0);
}

// Both sides are reduced to digits before the comparison, so the prefix of the note's Id does not
// matter. The first match wins. The pointer refers to an element of the list, which keeps
// ownership, and null means that no loaded note has this key, so callers must test for it.
NotaFiscal* NotaDaChave(TNotasFiscais& notas, const std::string& chave)
{
    const std::string d = Digitos(chave);
    for (int i = 0; i < notas.Count(); ++i)
        if (Digitos(notas[i].NFe().infNFe.ID) == d) return &notas[i];
    return nullptr;
}

// A gzip stream of the bytes (the compressed batch).
std::string GZipCompress(const std::string& dados)
{
    z_stream z{};
    // A window size of 15 plus 16 tells zlib to write a gzip header and trailer instead of its own
    // zlib format.
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    // The buffer is sized for the worst case before compression starts, so a single deflate call
    // with Z_FINISH can write the whole stream. It is cut down to total_out afterwards.
    std::string saida(deflateBound(&z, uLong(dados.size())) + 32, '\0');
    // zlib declares its input pointer without const by default, but deflate does not write through
    // it.
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(dados.data()));
    z.avail_in = uInt(dados.size());
    z.next_out = reinterpret_cast<Bytef*>(saida.data());
    z.avail_out = uInt(saida.size());
    deflate(&z, Z_FINISH);
    saida.resize(z.total_out);
    deflateEnd(&z);
    return saida;
}

// These two lists decide for sending, polling and consultation alike which codes finish a note. A
// code in neither, such as 104 or 105, leaves a note neither processed nor cancelled, so a change
// here reaches every service that uses them.
bool Processado(int c) { return c == 100 || c == 150; }
bool Cancelado(int c) { return c == 101 || c == 135 || c == 151 || c == 155; }

}  // namespace

// Writes the note in up to two places. A file already on disk under NomeArq is overwritten with
// the current XMLOriginal, so callers must set the new text first. If the calculated name differs,
// GravarXML is called as well: a note loaded from another folder has that file refreshed and is
// also saved under its calculated name. When no file exists yet, gravado stays empty and GravarXML
// does the writing.
void SalvarNotaAutorizada(NotaFiscal& ANota, TConfiguracoesNFe& AConf)
{
    if (!AConf.Arquivos().Salvar) return;
    if (AConf.Arquivos().SalvarApenasNFeProcessadas && !ANota.Processada()) return;
    std::string gravado;
    if (!ANota.NomeArq().empty() && FileExists(ANota.NomeArq())) {
        WriteFileBytes(ANota.NomeArq(), ANota.XMLOriginal());
        gravado = ANota.NomeArq();
    }
    const std::string completo = ANota.CalcularNomeArquivoCompleto();
    if (completo != gravado) ANota.GravarXML();
}

// ------------------------------------------------------------ authorisation

TNFeRecepcao::TNFeRecepcao(TZUZuNFe& AOwner, TNotasFiscais& ANotasFiscais)
    : TNFeWebService(AOwner), FNotasFiscais(ANotasFiscais)
{
    // Named with its class because a virtual call made in a constructor cannot reach the override
    // of a further derived class.
    TNFeRecepcao::Clear();
}

void TNFeRecepcao::Clear()
{
    // The base goes first because it sets Status to stIdle, which the next line replaces with the
    // status of this service.
    TNFeWebService::Clear();
    Status = stNFeRecepcao;
    Layout = LayNfeRecepcao;
    ArqEnv = "env-lot";
    ArqResp = "rec";
    versao.clear();
    verAplic.clear();
    xMotivo.clear();
    Recibo.clear();
    Protocolo.clear();
    TMed = 0;
    cStat = 0;
    dhRecbto = 0;
    TpAmb = FPConfiguracoesNFe.WebServices().Ambiente();
    cUF = FPConfiguracoesNFe.WebServices().UFCodigo();
    // New readers drop all that was parsed from the previous reply. Both must exist whichever mode
    // is used, as TratarResposta and GerarMsgLog dereference them without a test.
    FNFeRetornoAss = std::make_unique<TretEnvDFe>();
    FNFeRetornoSinc = std::make_unique<TRetConsSitNFe>("");
}

void TNFeRecepcao::InicializarServico()
{
    const int n = FNotasFiscais.Count();
    // An NFC-e goes alone and synchronously, whatever the caller asked for; with two loaded the
    // call is refused. For NF-e a batch of 50 passes and one of 51 is refused. The check comes
    // before the base prepares the service, so a refused batch leaves no settings to restore.
    if (FPConfiguracoesNFe.Geral().ModeloDF() == moNFCe) {
        Sincrono = true;
        if (n > 1)
            GerarException("ERRO: Conjunto de NFC-e transmitidas (máximo de 1 NFC-e) excedido. Quantidade atual: " +
                           std::to_string(n));
    } else if (n > 50) {
        GerarException("ERRO: Conjunto de NF-e transmitidas (máximo de 50 NF-e) excedido. Quantidade atual: " +
                       std::to_string(n));
    }
    if (n > 0) {
        // The whole batch follows the version of its first note. The configured version serves
        // when the list is empty or when the note's number matches no known layout.
        bool ok = false;
        FVersaoDF = DblToVersaoDF(ok, FNotasFiscais[0].NFe().infNFe.Versao);
        if (!ok) FVersaoDF = FPConfiguracoesNFe.Geral().VersaoDF();
    } else {
        FVersaoDF = FPConfiguracoesNFe.Geral().VersaoDF();
    }
    // The two switches are carried over the base call, so they hold even if it resets them. The
    // copy is taken after the NFC-e rule above, which means the forced synchronous mode is the
    // value that survives.
    const bool sinc = Sincrono, zip = Zipado;
    TNFeWebService::InicializarServico();
    Sincrono = sinc;
    Zipado = zip;
    // The base judged the header by the configured version, while this batch goes by its first
    // note. With 3.10 configured and a 4.00 note loaded, the header is cleared here.
    if (FVersaoDF < ve400)
        ;  // the header saved by the base stays as the base left it for older layouts
    else
        HeaderElement.clear();
    // The name of the body element must match its content: DefinirDadosMsg puts compressed Base64
    // text there when Zipado is set, and plain XML otherwise.
    BodyElement = Zipado ? "nfeDadosMsgZip" : "nfeDadosMsg";
}

void TNFeRecepcao::DefinirURL()
{
    TpcnModeloDF modelo = FPConfiguracoesNFe.Geral().ModeloDF();
    int uf = FPConfiguracoesNFe.WebServices().UFCodigo();
    // Model and state come from the first note when there is one, so the batch reaches the service
    // of the note's own state even if the settings name another. A note made for the other
    // environment stops the call here, before anything is sent.
    if (FNotasFiscais.Count() > 0) {
        const TNFe& nfe = FNotasFiscais[0].NFe();
        modelo = nfe.Ide.modelo == 65 ? moNFCe : moNFe;
        uf = nfe.Ide.cUF;
        if (nfe.Ide.tpAmb != FPConfiguracoesNFe.WebServices().Ambiente())
            throw EZUZuNFeException("Ambiente do XML (tpAmb) é diferente do configurado no Componente "
                                    "(Configuracoes.WebServices.Ambiente)");
    }
    TpAmb = FPConfiguracoesNFe.WebServices().Ambiente();
    // From 3.10 on the authorisation service is used, with one exception: an NFC-e in 3.10 for
    // state code 13 goes to the older reception service. The same note for state 35, or in 4.00
    // for state 13, takes LayNfeAutorizacao.
    Layout = (FVersaoDF >= ve310 && !(modelo == moNFCe && FVersaoDF == ve310 && uf == 13)) ? LayNfeAutorizacao
                                                                                           : LayNfeRecepcao;
    std::string sigla = Sigla(uf);
    // Under these two emission modes the endpoint is looked up by the name of the contingency
    // service and no longer by the state.
    if (FPConfiguracoesNFe.Geral().FormaEmissao() == teSVCAN) sigla = "SVC-AN";
    if (FPConfiguracoesNFe.Geral().FormaEmissao() == teSVCRS) sigla = "SVC-RS";
    VersaoServico.clear();
    URL.clear();
    double versao = VersaoDFToDbl(FVersaoDF);
    URL = FPZUZuNFe.LerServicoDeParams(ModeloDFToPrefixo(modelo), sigla, TpAmb, LayOutToServico(Layout), versao,
                                       Servico, SoapAction);
    VersaoServico = Versao00(versao);
}

// Names that the endpoint table supplied are kept; these are the defaults for the ones it left
// empty. Servico must be settled first, since SoapAction is built from it.
void TNFeRecepcao::DefinirServicoEAction()
{
    if (Servico.empty()) {
        if (Layout == LayNfeAutorizacao)
            Servico = GetUrlWsd() + (FVersaoDF >= ve400 ? "NFeAutorizacao4" : "NfeAutorizacao");
        else
            Servico = GetUrlWsd() + "NfeRecepcao2";
    }
    if (SoapAction.empty()) {
        // The marker for a compressed batch depends on the layout: 4.00 ends the action in
        // "/nfeAutorizacaoLoteZIP", while 3.10 appends "LoteZip" directly to the service name.
        if (Layout == LayNfeAutorizacao && FVersaoDF >= ve400)
            SoapAction = Servico + "/nfeAutorizacaoLote" + (Zipado ? "ZIP" : "");
        else if (Layout == LayNfeAutorizacao)
            SoapAction = Servico + (Zipado ? "LoteZip" : "");
        else
            SoapAction = Servico;
    }
}

void TNFeRecepcao::DefinirDadosMsg()
{
    std::string indSinc;
    // Any one of the three conditions is enough to write the element, so it is left out just for
    // an NF-e batch that uses an older layout with the reception service.
    if (Layout == LayNfeAutorizacao || FPConfiguracoesNFe.Geral().ModeloDF() == moNFCe || FVersaoDF >= ve310)
        indSinc = std::string("<indSinc>") + (Sincrono ? "1" : "0") + "</indSinc>";
    std::string notas;
    // Each signed text is reduced to its NFe element, because a declaration or wrapper in the
    // middle of the batch would make it invalid. The signed text is used as it stands.
    for (int i = 0; i < FNotasFiscais.Count(); ++i) notas += ElementoNFe(FNotasFiscais[i].XMLAssinado());
    DadosMsg = "<enviNFe xmlns=\"" + std::string(NS_NFE) + "\" versao=\"" + VersaoServico + "\"><idLote>" + Trim(Lote) +
               "</idLote>" + indSinc + notas + "</enviNFe>";
    // The declaration is added before compression, so the receiver unpacks a complete document.
    // Gzip output is binary, and Base64 makes it fit to travel as text inside the SOAP body.
    if (Zipado) DadosMsg = EncodeBase64(GZipCompress("<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + DadosMsg));
    // The limit is 500 times 1024 bytes, measured on what is really sent: for a compressed batch
    // that is the Base64 text and not the XML inside it. A message of 614400 bytes is reported as
    // 600 Kbytes.
    if (DadosMsg.size() > 512000)
        GerarException("Tamanho do XML de Dados superior a 500 Kbytes. Tamanho atual: " +
                       std::to_string(DadosMsg.size() / 1024) + " Kbytes");
    // Emptied before the reply arrives, because Envia decides by this field whether there is a
    // receipt to poll for.
    Recibo.clear();
}

// Tells which kind of reply to expect, which is not the same as what was asked for: with NF-e
// configured and a version below 3.10 the answer is read as a receipt even if Sincrono is set. The
// parser, the log and the file prefix all use this test, so they agree on which reader holds the
// data.
bool TNFeRecepcao::LeituraSincrona() const
{
    if (!Sincrono) return false;
    return !(FPConfiguracoesNFe.Geral().ModeloDF() == moNFe && FVersaoDF < ve310);
}

bool TNFeRecepcao::TratarResposta()
{
    RetWS = ExtrairResultado({"nfeAutorizacaoLoteResult", "nfeAutorizacaoResult", "nfeAutorizacaoLoteZipResult",
                              "nfeResultMsg", "nfeResultMsgZip", "nfeRecepcaoLote2Result"});
    VerificarSemResposta();

    // In this mode the batch has merely been accepted. Success means code 103, and the notes stay
    // untouched until TNFeRetRecepcao brings their protocols.
    if (!LeituraSincrona()) {
        FNFeRetornoAss->XmlRetorno = RetWS;
        FNFeRetornoAss->LerXml();
        versao = FNFeRetornoAss->versao;
        TpAmb = FNFeRetornoAss->tpAmb;
        verAplic = FNFeRetornoAss->verAplic;
        cStat = FNFeRetornoAss->cStat;
        xMotivo = FNFeRetornoAss->xMotivo;
        dhRecbto = FNFeRetornoAss->dhRecbto;
        TMed = FNFeRetornoAss->infRec.tMed;
        cUF = FNFeRetornoAss->cUF;
        Msg = xMotivo;
        Recibo = Trim(FNFeRetornoAss->infRec.nRec);
        return cStat == 103;
    }

    // A synchronous reply carries the same protocol block as a consultation, so its root is
    // renamed and the consultation reader parses it. Replacing every occurrence changes the
    // opening and the closing tag together, without which the XML would no longer match.
    std::string texto = RetWS;
    if (texto.find("retEnviNFe") != std::string::npos)
        texto = StringReplace(texto, "retEnviNFe", "retConsSitNFe", rfReplaceAll | rfIgnoreCase);
    else if (texto.find("retConsReciNFe") != std::string::npos)
        texto = StringReplace(texto, "retConsReciNFe", "retConsSitNFe", rfReplaceAll | rfIgnoreCase);
    TRetConsSitNFe& r = *FNFeRetornoSinc;
    r.XmlRetorno = texto;
    r.LerXml();
    versao = r.versao;
    TpAmb = r.tpAmb;
    verAplic = r.verAplic;
    dhRecbto = r.dhRecbto;
    Recibo = r.nRec;
    cUF = r.cUF;
    // The note's own result takes precedence over that of the batch: a batch answered with 104
    // whose protocol says 100 leaves cStat at 100. Without a protocol the batch code and its text
    // remain.
    cStat = r.protNFe.cStat > 0 ? r.protNFe.cStat : r.cStat;
    xMotivo = !r.protNFe.xMotivo.empty() ? r.protNFe.xMotivo : r.xMotivo;
    Msg = xMotivo;
    // Both levels have to agree: the batch was processed and the note in it was authorised. On any
    // other result the method ends here with the codes and message filled in and the notes
    // unchanged.
    if (!(r.cStat == 104 && Processado(r.protNFe.cStat))) return false;

    Protocolo = r.protNFe.nProt;
    NotaFiscal* nota = NotaDaChave(FNotasFiscais, r.protNFe.chDFe);
    // A protocol for a note that is not loaded is still a success; there is just nothing to
    // update.
    if (!nota) return true;
    // Confirms that the service authorised the same content that is held here. It runs before the
    // first write to procNFe, so a mismatch leaves the note as it was. A reply without a digest is
    // let through.
    if (FPConfiguracoesNFe.Geral().ValidarDigest && !r.protNFe.digVal.empty() &&
        r.protNFe.digVal != nota->NFe().signature.DigestValue)
        throw EZUZuNFeException("DigestValue do documento " + Digitos(nota->NFe().infNFe.ID) + " não confere.");
    TProcNFe& p = nota->NFe().procNFe;
    p.cStat = r.protNFe.cStat;
    p.chNFe = r.protNFe.chDFe;
    p.dhRecbto = r.protNFe.dhRecbto;
    p.nProt = r.protNFe.nProt;
    p.digVal = r.protNFe.digVal;
    p.xMotivo = r.protNFe.xMotivo;
    p.cMsg = r.protNFe.cMsg;
    p.xMsg = r.protNFe.xMsg;
    p.tpAmb = r.tpAmb;
    p.verAplic = r.verAplic;
    p.XML_prot = ProtocoloSemNamespace(r.XMLprotNFe);
    p.Versao = VersaoServico;
    AjustarOpcoes();
    // The authorised document must replace XMLOriginal before saving, as that is the text
    // SalvarNotaAutorizada writes over an existing file.
    nota->SetXMLOriginal(MontarNfeProc(nota->XMLAssinado(), p.XML_prot, VersaoServico));
    SalvarNotaAutorizada(*nota, FPConfiguracoesNFe);
    return true;
}

// The text is built in a fixed buffer: snprintf cuts anything beyond 2047 bytes and still ends the
// string. For a synchronous reply the status comes from the protocol as parsed, so it is 0 when
// the reply carried none, even though cStat then holds the batch code.
std::string TNFeRecepcao::GerarMsgLog()
{
    char b[2048];
    if (LeituraSincrona())
        std::snprintf(b, sizeof b,
                      "Versão Layout: %s \r\nAmbiente: %s \r\nVersão Aplicativo: %s \r\nStatus Código: %s \r\n"
                      "Status Descrição: %s \r\nUF: %s \r\ndhRecbto: %s \r\nchNFe: %s \r\n",
                      versao.c_str(), TpAmbToStr(TpAmb).c_str(), verAplic.c_str(),
                      std::to_string(FNFeRetornoSinc->protNFe.cStat).c_str(), FNFeRetornoSinc->protNFe.xMotivo.c_str(),
                      CUFtoUF(cUF).c_str(), FormatDateTime("dd/mm/yyyy hh:nn:ss", dhRecbto).c_str(),
                      FNFeRetornoSinc->protNFe.chDFe.c_str());
    else
        std::snprintf(b, sizeof b,
                      "Versão Layout: %s \r\nAmbiente: %s \r\nVersão Aplicativo: %s \r\nStatus Código: %s \r\n"
                      "Status Descrição: %s \r\nUF: %s \r\nRecibo: %s \r\nRecebimento: %s \r\nTempo Médio: %s \r\n",
                      versao.c_str(), TpAmbToStr(TpAmb).c_str(), verAplic.c_str(), std::to_string(cStat).c_str(),
                      xMotivo.c_str(), CUFtoUF(cUF).c_str(), Recibo.c_str(),
                      dhRecbto == 0 ? "" : FormatDateTime("dd/mm/yyyy hh:nn:ss", dhRecbto).c_str(),
                      std::to_string(TMed).c_str());
    return b;
}

// Besides returning the prefix, this changes ArqResp to suit the reply, so the value set in Clear
// holds just for the receipt mode. A synchronous reply is filed by its receipt if it has one and
// by the batch number otherwise.
std::string TNFeRecepcao::GerarPrefixoArquivo()
{
    if (!LeituraSincrona()) return Trim(Lote);
    if (!Recibo.empty()) {
        ArqResp = "pro-rec";
        return Recibo;
    }
    ArqResp = "pro-lot";
    return Trim(Lote);
}

// ------------------------------------------------------------ batch result

TNFeRetRecepcao::TNFeRetRecepcao(TZUZuNFe& AOwner, TNotasFiscais& ANotasFiscais)
    : TNFeWebService(AOwner), FNotasFiscais(ANotasFiscais), FNFeRetorno(std::make_unique<TRetConsReciDFe>("NFe"))
{
    TNFeRetRecepcao::Clear();
}

void TNFeRetRecepcao::Clear()
{
    TNFeWebService::Clear();
    Status = stNFeRetRecepcao;
    Layout = LayNfeRetRecepcao;
    ArqEnv = "ped-rec";
    ArqResp = "pro-rec";
    verAplic.clear();
    xMotivo.clear();
    versao.clear();
    xMsg.clear();
    cStat = 0;
    cMsg = 0;
    TpAmb = FPConfiguracoesNFe.WebServices().Ambiente();
    cUF = FPConfiguracoesNFe.WebServices().UFCodigo();
    // Notes named in the previous reply lose the protocol data it gave them, so an old result
    // cannot pass for the new one. This has to happen before FNFeRetorno is replaced at the end,
    // since the old reply is the source of the keys. Notes it did not name are left alone.
    if (FNFeRetorno) {
        for (int i = 0; i < FNFeRetorno->ProtDFe.Count(); ++i) {
            if (NotaFiscal* n = NotaDaChave(FNotasFiscais, FNFeRetorno->ProtDFe[i]->chDFe)) {
                TProcNFe& p = n->NFe().procNFe;
                p.verAplic.clear();
                p.chNFe.clear();
                p.dhRecbto = 0;
                p.nProt.clear();
                p.digVal.clear();
                p.xMotivo.clear();
                p.xMsg.clear();
                p.cStat = 0;
                p.cMsg = 0;
            }
        }
    }
    FNFeRetorno = std::make_unique<TRetConsReciDFe>("NFe");
}

void TNFeRetRecepcao::InicializarServico()
{
    // The version is chosen by the same rule as in TNFeRecepcao, so a receipt is queried in the
    // layout its batch was sent with.
    if (FNotasFiscais.Count() > 0) {
        bool ok = false;
        FVersaoDF = DblToVersaoDF(ok, FNotasFiscais[0].NFe().infNFe.Versao);
        if (!ok) FVersaoDF = FPConfiguracoesNFe.Geral().VersaoDF();
    } else {
        FVersaoDF = FPConfiguracoesNFe.Geral().VersaoDF();
    }
    TNFeWebService::InicializarServico();
    if (FVersaoDF >= ve400) HeaderElement.clear();
}

void TNFeRetRecepcao::DefinirURL()
{
    TpcnModeloDF modelo = FPConfiguracoesNFe.Geral().ModeloDF();
    int uf = FPConfiguracoesNFe.WebServices().UFCodigo();
    if (FNotasFiscais.Count() > 0) {
        const TNFe& nfe = FNotasFiscais[0].NFe();
        modelo = nfe.Ide.modelo == 65 ? moNFCe : moNFe;
        uf = nfe.Ide.cUF;
        if (nfe.Ide.tpAmb != FPConfiguracoesNFe.WebServices().Ambiente())
            throw EZUZuNFeException("Ambiente do XML (tpAmb) é diferente do configurado no Componente "
                                    "(Configuracoes.WebServices.Ambiente)");
    }
    TpAmb = FPConfiguracoesNFe.WebServices().Ambiente();
    // This condition must stay equal to the one in TNFeRecepcao: a batch delivered to the
    // authorisation service has its result at the matching return service, and one sent to the
    // older reception service at the older one.
    Layout = (FVersaoDF >= ve310 && !(modelo == moNFCe && FVersaoDF == ve310 && uf == 13)) ? LayNfeRetAutorizacao
                                                                                           : LayNfeRetRecepcao;
    std::string sigla = Sigla(uf);
    if (FPConfiguracoesNFe.Geral().FormaEmissao() == teSVCAN) sigla = "SVC-AN";
    if (FPConfiguracoesNFe.Geral().FormaEmissao() == teSVCRS) sigla = "SVC-RS";
    double versao = VersaoDFToDbl(FVersaoDF);
    URL = FPZUZuNFe.LerServicoDeParams(ModeloDFToPrefixo(modelo), sigla, TpAmb, LayOutToServico(Layout), versao,
                                       Servico, SoapAction);
    VersaoServico = Versao00(versao);
}

void TNFeRetRecepcao::DefinirServicoEAction()
{
    if (Servico.empty()) {
        if (Layout == LayNfeRetAutorizacao)
            Servico = GetUrlWsd() + (FVersaoDF >= ve400 ? "NFeRetAutorizacao4" : "NfeRetAutorizacao");
        else
            Servico = GetUrlWsd() + "NfeRetRecepcao2";
    }
    if (SoapAction.empty())
        SoapAction =
            (Layout == LayNfeRetAutorizacao && FVersaoDF >= ve400) ? Servico + "/nfeRetAutorizacaoLote" : Servico;
}

void TNFeRetRecepcao::DefinirDadosMsg()
{
    // Relies on DefinirURL having run, because the version written into the query is the one left
    // there. The receipt number is put in by Envia before the call.
    TConsReciDFe cons(VersaoServico, "NFe", "xmlns=\"" + std::string(NS_NFE) + "\"");
    cons.tpAmb = TpAmb;
    cons.nRec = Recibo;
    AjustarOpcoes();
    cons.GerarXML();  // an alert (a receipt of another length) does not stop the query
    DadosMsg = cons.XML;
}

bool TNFeRetRecepcao::TratarResposta()
{
    RetWS = ExtrairResultado(
        {"nfeRetAutorizacaoResult", "nfeRetAutorizacaoLoteResult", "nfeResultMsg", "nfeRetRecepcao2Result"});
    VerificarSemResposta();
    // The XML reader decodes character references and entities itself.
    FNFeRetorno->XmlRetorno = RetWS;
    FNFeRetorno->LerXML();
    versao = FNFeRetorno->versao;
    TpAmb = FNFeRetorno->tpAmb;
    verAplic = FNFeRetorno->verAplic;
    cStat = FNFeRetorno->cStat;
    cUF = FNFeRetorno->cUF;
    xMotivo = FNFeRetorno->xMotivo;
    cMsg = FNFeRetorno->cMsg;
    xMsg = FNFeRetorno->xMsg;
    Msg = xMotivo;
    // True here means "ask again" and not success: 105 keeps the loop in Executar going, and any
    // other code ends it.
    return cStat == 105;
}

void TNFeRetRecepcao::FinalizarServico()
{
    // The status stays for the whole polling; Executar puts it back.
    const TStatusZUZuNFe status = FPZUZuNFe.Status();
    // The base sets the component to stIdle after each query, which would make the status flicker
    // between attempts; the value read before is therefore written back.
    TNFeWebService::FinalizarServico();
    FPZUZuNFe.SetStatus(status);
}

bool TNFeRetRecepcao::Executar()
{
    FPZUZuNFe.SetStatus(stNFeRetRecepcao);
    try {
        const auto& ws = FPConfiguracoesNFe.WebServices();
        if (ws.AguardarConsultaRet > 0) Sleep(ws.AguardarConsultaRet);
        // Intervals of 1000 or less are raised to 1000, so a setting of 0 cannot flood the service
        // with queries.
        const unsigned intervalo = ws.IntervaloTentativas() <= 1000 ? 1000 : ws.IntervaloTentativas();
        int tentativas = 0;
        // The query runs before the counter is tested, so there is one more query than there are
        // waits. With Tentativas at 3 and a batch that stays pending, four queries are made with
        // three pauses between them, and none follows the last.
        while (TNFeWebService::Executar() && tentativas < ws.Tentativas()) {
            ++tentativas;
            Sleep(intervalo);
        }
        // Protocols are applied just for a batch reported as processed. If the attempts run out
        // while the code is still 105, the result is false and the notes keep what they had.
        const bool r = cStat == 104 ? TratarRespostaFinal() : false;
        FPZUZuNFe.SetStatus(stIdle);
        return r;
    } catch (...) {
        // FinalizarServico deliberately leaves the status in place, so a failure must reset it
        // here or the component would go on showing a polling in progress.
        FPZUZuNFe.SetStatus(stIdle);
        throw;
    }
}

bool TNFeRetRecepcao::TratarRespostaFinal()
{
    TProtDFeCollection& prot = FNFeRetorno->ProtDFe;
    if (prot.Count() > 0) {
        Msg = prot[0]->xMotivo;
        xMotivo = Msg;
    }
    for (int i = 0; i < prot.Count(); ++i) {
        TProtDFeCollectionItem& p = *prot[i];
        NotaFiscal* nota = NotaDaChave(FNotasFiscais, p.chDFe);
        // A protocol whose key matches no loaded note is passed over, and the remaining ones are
        // still handled.
        if (!nota) continue;
        // The throw leaves the loop at once: notes handled earlier in it already have their
        // protocols and files, while this one and those after it are not updated.
        if (FPConfiguracoesNFe.Geral().ValidarDigest && !p.digVal.empty() &&
            p.digVal != nota->NFe().signature.DigestValue)
            throw EZUZuNFeException("DigestValue do documento " + Digitos(nota->NFe().infNFe.ID) + " não confere.");
        // The result is recorded for rejected notes too, as the message built below reads their
        // code and reason from here. Just the processed ones go on to get an authorised document
        // and a file.
        TProcNFe& pn = nota->NFe().procNFe;
        pn.tpAmb = p.tpAmb;
        pn.verAplic = p.verAplic;
        pn.chNFe = p.chDFe;
        pn.dhRecbto = p.dhRecbto;
        pn.nProt = p.nProt;
        pn.digVal = p.digVal;
        pn.cStat = p.cStat;
        pn.xMotivo = p.xMotivo;
        pn.cMsg = p.cMsg;
        pn.xMsg = p.xMsg;
        pn.XML_prot = ProtocoloSemNamespace(p.XMLprotDFe);
        if (Processado(p.cStat)) {
            pn.Versao = VersaoServico;
            AjustarOpcoes();
            nota->SetXMLOriginal(MontarNfeProc(nota->XMLAssinado(), pn.XML_prot, VersaoServico));
            SalvarNotaAutorizada(*nota, FPConfiguracoesNFe);
        }
    }
    // Counted over the notes and not over the protocols, so a note the reply never mentioned also
    // counts as unconfirmed. With three notes of which two are authorised the method returns true,
    // yet Msg names the third. With no notes loaded it returns false and Msg stays that of the
    // first protocol.
    bool algumaConfirmada = false, todas = true;
    for (int i = 0; i < FNotasFiscais.Count(); ++i) {
        if (Processado(FNotasFiscais[i].NFe().procNFe.cStat)) algumaConfirmada = true;
        else
            todas = false;
    }
    if (!todas) {
        Msg = "Nota(s) não confirmadas:\r\n";
        for (int i = 0; i < FNotasFiscais.Count(); ++i) {
            const TNFe& n = FNotasFiscais[i].NFe();
            if (Processado(n.procNFe.cStat)) continue;
            // Each line reads number, code and reason, for example "12->204-" followed by the text
            // received.
            Msg +=
                std::to_string(n.Ide.nNF) + "->" + std::to_string(n.procNFe.cStat) + "-" + n.procNFe.xMotivo + "\r\n";
        }
    }
    // The batch code 104 gives way to the result of the first protocol, so after this cStat
    // describes a note. Executar has to test for 104 before calling this method.
    if (prot.Count() > 0) {
        ChaveNFe = prot[0]->chDFe;
        Protocolo = prot[0]->nProt;
        cStat = prot[0]->cStat;
    }
    return algumaConfirmada;
}

std::string TNFeRetRecepcao::GerarMsgLog()
{
    char b[2048];
    std::snprintf(b, sizeof b,
                  "Versão Layout: %s \r\nAmbiente: %s \r\nVersão Aplicativo: %s \r\nRecibo: %s \r\nStatus Código: %s "
                  "\r\nStatus Descrição: %s \r\nUF: %s \r\ncMsg: %s \r\nxMsg: %s \r\n",
                  versao.c_str(), TpAmbToStr(TpAmb).c_str(), verAplic.c_str(), Recibo.c_str(),
                  std::to_string(cStat).c_str(), xMotivo.c_str(), CUFtoUF(cUF).c_str(), std::to_string(cMsg).c_str(),
                  xMsg.c_str());
    return b;
}

std::string TNFeRetRecepcao::GerarPrefixoArquivo() { return Recibo; }

// ------------------------------------------------------------ consultation

TNFeConsulta::TNFeConsulta(TZUZuNFe& AOwner, TNotasFiscais& ANotasFiscais)
    : TNFeWebService(AOwner), FNotasFiscais(ANotasFiscais)
{
    TNFeConsulta::Clear();
}

// The access key is not reset here, so a key assigned earlier stays in force. The protocol,
// cancellation and event data are replaced by empty ones.
void TNFeConsulta::Clear()
{
    TNFeWebService::Clear();
    Status = stNFeConsulta;
    Layout = LayNfeConsulta;
    ArqEnv = "ped-sit";
    ArqResp = "sit";
    verAplic.clear();
    XMotivo.clear();
    Protocolo.clear();
    versao.clear();
    RetNFeDFe.clear();
    cStat = 0;
    DhRecbto = 0;
    TpAmb = FPConfiguracoesNFe.WebServices().Ambiente();
    cUF = FPConfiguracoesNFe.WebServices().UFCodigo();
    protNFe = TProcNFe();
    retCancNFe = TRetCancNFe();
    procEventoNFe.Clear();
}

void TNFeConsulta::SetNFeChave(const std::string& AValue)
{
    // The stored key is pure digits that passed validation, so assigning it again needs no second
    // check. Other values are stripped to digits and then validated, which allows separators in
    // the input. If validation throws, the previous key remains.
    if (AValue == FNFeChave) return;
    const std::string d = Digitos(AValue);
    if (!ValidarChave(d)) throw EZUZuNFeException("Chave \"" + AValue + "\" inválida.");
    FNFeChave = d;
}

void TNFeConsulta::DefinirServicoEAction()
{
    const TpcnModeloDF modelo = ModeloDFe(FNFeChave);
    // VersaoServico is set by DefinirURL, which therefore has to come first. The small tolerance
    // keeps a value a hair under 4 from being taken for an older layout.
    const bool v4 = std::atof(VersaoServico.c_str()) >= 4.0 - 1e-9;
    if (Servico.empty()) {
        if (v4) Servico = GetUrlWsd() + "NFeConsultaProtocolo4";
        else if (std::atoi(FNFeChave.substr(0, 2).c_str()) == 29 && modelo == moNFe && VersaoServico == "3.10" &&
                 FPConfiguracoesNFe.Geral().FormaEmissao() == teNormal)
            Servico = GetUrlWsd() + "NfeConsulta";
        else
            Servico = GetUrlWsd() + "NfeConsulta2";
    }
    if (SoapAction.empty()) SoapAction = v4 ? Servico + "/nfeConsultaNF" : Servico;
}

void TNFeConsulta::DefinirURL()
{
    VersaoServico.clear();
    URL.clear();
    const TpcnModeloDF modelo = ModeloDFe(FNFeChave);
    // The state is read from the first two digits of the key, since the note has to be looked up
    // where it was issued: a key starting with 35 is sent to state 35 even if the settings name
    // another.
    const int uf = std::atoi(FNFeChave.substr(0, 2).c_str());
    // Kept apart from TpAmb because the query must carry the environment of the loaded note, while
    // TpAmb is overwritten with what the reply says.
    FAmbienteConsulta =
        FNotasFiscais.Count() > 0 ? FNotasFiscais[0].NFe().Ide.tpAmb : FPConfiguracoesNFe.WebServices().Ambiente();
    std::string sigla = Sigla(uf);
    if (FPConfiguracoesNFe.Geral().FormaEmissao() == teSVCAN) sigla = "SVC-AN";
    if (FPConfiguracoesNFe.Geral().FormaEmissao() == teSVCRS) sigla = "SVC-RS";
    double versao = VersaoDFToDbl(FPConfiguracoesNFe.Geral().VersaoDF());
    URL = FPZUZuNFe.LerServicoDeParams(ModeloDFToPrefixo(modelo), sigla, FAmbienteConsulta,
                                       LayOutToServico(LayNfeConsulta), versao, Servico, SoapAction);
    VersaoServico = Versao00(versao);
}

// The SOAP state follows the key for the same reason the endpoint does, so header and address name
// the same state.
std::string TNFeConsulta::GerarUFSoap() { return "<cUF>" + FNFeChave.substr(0, 2) + "</cUF>"; }

void TNFeConsulta::DefinirDadosMsg()
{
    DadosMsg = "<consSitNFe xmlns=\"" + std::string(NS_NFE) + "\" versao=\"" + VersaoServico + "\"><tpAmb>" +
               TpAmbToStr(FAmbienteConsulta) + "</tpAmb><xServ>CONSULTAR</xServ><chNFe>" + FNFeChave +
               "</chNFe></consSitNFe>";
}

bool TNFeConsulta::TratarResposta()
{
    RetWS = ExtrairResultado({"NfeConsultaNF2Result", "NfeConsultaNFResult", "nfeResultMsg"});
    VerificarSemResposta();
    TRetConsSitNFe r(VersaoServico);
    r.XmlRetorno = RetWS;
    r.LerXml();
    // A reply about another note says nothing of the one asked for: taken
    // as this one's it could finish or withdraw the wrong sale.
    for (const std::string* respondida : {&r.chNfe, &r.protNFe.chDFe})
        if (!respondida->empty() && Digitos(*respondida) != FNFeChave)
            throw EZUZuNFeException("A resposta da consulta é da chave " + Digitos(*respondida) +
                                    ", não da chave consultada " + FNFeChave + ".");
    versao = r.versao;
    TpAmb = r.tpAmb;
    verAplic = r.verAplic;
    cStat = r.cStat;
    XMotivo = r.xMotivo;
    cUF = r.cUF;
    Msg = XMotivo;

    bool cancelada = false;
    // A cancellation in the reply takes over Protocolo and DhRecbto, which then describe the
    // cancellation and no longer the authorisation.
    if (r.retCancNFe.cStat > 0) {
        retCancNFe = r.retCancNFe;
        cancelada = true;
        Protocolo = r.retCancNFe.nProt;
        DhRecbto = r.retCancNFe.dhRecbto;
        Msg = r.xMotivo;
    }
    protNFe.tpAmb = r.protNFe.tpAmb;
    protNFe.verAplic = r.protNFe.verAplic;
    protNFe.chNFe = r.protNFe.chDFe;
    protNFe.dhRecbto = r.protNFe.dhRecbto;
    protNFe.nProt = r.protNFe.nProt;
    protNFe.digVal = r.protNFe.digVal;
    protNFe.cStat = r.protNFe.cStat;
    protNFe.xMotivo = r.protNFe.xMotivo;
    protNFe.cMsg = r.protNFe.cMsg;
    protNFe.xMsg = r.protNFe.xMsg;
    protNFe.Versao = r.versao;

    if (r.procEventoNFe.Count() > 0) {
        procEventoNFe = r.procEventoNFe;
        for (int i = 0; i < procEventoNFe.Count(); ++i) {
            const TRetEventoNFe& ev = *procEventoNFe[i]->RetEventoNFe;
            for (int j = 0; j < ev.retEvento.Count(); ++j) {
                const TRetInfEvento& reg = ev.retEvento[j]->RetInfEvento;
                // Cancellation can also arrive as an event, in the plain form or by substitution.
                // Each match overwrites the fields, so with several the last in the reply stands.
                // Other event types are kept in procEventoNFe but do not change the outcome.
                if (reg.tpEvento == teCancelamento || reg.tpEvento == teCancSubst) {
                    cancelada = true;
                    Protocolo = reg.nProt;
                    DhRecbto = reg.dhRegEvento;
                    Msg = reg.xMotivo;
                }
            }
        }
    }
    // The authorisation protocol is used just when nothing above withdrew the note; without this
    // test it would hide the cancellation.
    if (!cancelada && !protNFe.nProt.empty()) {
        Protocolo = protNFe.nProt;
        DhRecbto = protNFe.dhRecbto;
        Msg = protNFe.xMotivo;
    }
    // Any other code ends the work here. The fields above are already filled, so the caller can
    // still read the code and the message, but no note or file has been touched.
    const bool resultado = Processado(cStat) || Cancelado(cStat);
    if (!resultado) return false;

    // The events part of the reply, up to the end of the answer's root.
    std::string eventos, versaoEventos;
    // The events are taken as raw text so that they can be stored as received. The version is read
    // from the first "versao" attribute found, where 8 is the length of versao=" including its
    // quote, and it is applied to all events when they are saved.
    const size_t ini = RetWS.find("<procEventoNFe");
    if (ini != std::string::npos) {
        const size_t fim = RetWS.find("</retConsSitNFe", ini);
        eventos = RetWS.substr(ini, fim == std::string::npos ? std::string::npos : fim - ini);
        const size_t v = eventos.find("versao=\"");
        if (v != std::string::npos) versaoEventos = eventos.substr(v + 8, eventos.find('"', v + 8) - v - 8);
    }

    // With no notes loaded there is no document to complete, so the events are the one part of the
    // reply that may be saved.
    if (FNotasFiscais.Count() == 0) {
        if (ExtrairEventos && FPConfiguracoesNFe.Arquivos().SalvarEvento && !eventos.empty())
            SalvarEventos(eventos, versaoEventos);
        return true;
    }
    NotaFiscal* nota = NotaDaChave(FNotasFiscais, FNFeChave);
    if (!nota) return true;

    // The order of these three lines matters. A protocol in the reply asks for an update, a
    // cancelled note is exempted unless the settings want it, and an authorised protocol turns the
    // update on again. So a note with cStat 101 and protocol code 100 is updated even with
    // AtualizarXMLCancelado off, and gets its authorisation protocol in the second branch below.
    bool atualizar = !r.XMLprotNFe.empty();
    if (Cancelado(cStat) && !FPConfiguracoesNFe.Geral().AtualizarXMLCancelado) atualizar = false;
    if (Processado(protNFe.cStat)) atualizar = true;

    const std::string& digNota = nota->NFe().signature.DigestValue;
    // Unlike the checks made after sending, this one ignores letter case and is also skipped when
    // the loaded note has no digest. It comes before any change to the note.
    if (FPConfiguracoesNFe.Geral().ValidarDigest && !protNFe.digVal.empty() && !digNota.empty() &&
        UpperCase(protNFe.digVal) != UpperCase(digNota))
        throw EZUZuNFeException("DigestValue do documento " + Digitos(nota->NFe().infNFe.ID) + " não confere.");

    TProcNFe& pn = nota->NFe().procNFe;
    pn.cStat = cStat;
    if (atualizar) {
        if (Cancelado(cStat) && FPConfiguracoesNFe.Geral().AtualizarXMLCancelado) {
            // Protocolo and DhRecbto carry the cancellation's number and time at this point, so
            // the note ends up with those in place of its authorisation data.
            pn.tpAmb = r.tpAmb;
            pn.verAplic = r.verAplic;
            pn.chNFe = r.chNfe;
            pn.dhRecbto = DhRecbto;
            pn.nProt = Protocolo;
            pn.digVal = protNFe.digVal;
            pn.cStat = r.cStat;
            pn.xMotivo = r.xMotivo;
            pn.Versao = versao;
            nota->GerarXML();
        } else {
            pn.tpAmb = protNFe.tpAmb;
            pn.verAplic = protNFe.verAplic;
            pn.chNFe = protNFe.chNFe;
            pn.dhRecbto = protNFe.dhRecbto;
            pn.nProt = protNFe.nProt;
            pn.digVal = protNFe.digVal;
            pn.cStat = protNFe.cStat;
            pn.xMotivo = protNFe.xMotivo;
            pn.cMsg = protNFe.cMsg;
            pn.xMsg = protNFe.xMsg;
            pn.Versao = versao;
            // Quotes are made uniform first because ProtocoloSemNamespace searches for the
            // namespace written with double quotes and would miss it in single ones.
            pn.XML_prot = ProtocoloSemNamespace(StringReplace(r.XMLprotNFe, "'", "\""));
            AjustarOpcoes();
            // XMLOriginal may already be an nfeProc from an earlier query. MontarNfeProc takes
            // just the NFe element out of it, so consulting a note repeatedly replaces its
            // protocol instead of adding another. If the reply gave no version, the one of the
            // request is used.
            nota->SetXMLOriginal(MontarNfeProc(SemDeclaracao(nota->XMLOriginal()), pn.XML_prot,
                                               versao.empty() ? VersaoServico : versao));
        }
    }

    RetNFeDFe.clear();
    if (!eventos.empty()) {
        // Note and events are joined in one document. What goes into procNFe is the inside of the
        // note's nfeProc, between the end of its opening tag and its last closing tag. If the note
        // is not wrapped yet, procNFe stays empty and the events are still included.
        const std::string orig = nota->XMLOriginal();
        std::string conteudo;
        const size_t a = orig.find("<nfeProc");
        if (a != std::string::npos) {
            const size_t b = orig.find('>', a);
            const size_t c = orig.rfind("</nfeProc>");
            if (b != std::string::npos && c != std::string::npos && c > b) conteudo = orig.substr(b + 1, c - b - 1);
        }
        RetNFeDFe = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFeDFe><procNFe versao=\"" + versao + "\">" + conteudo +
                    "</procNFe>" + eventos + "</NFeDFe>";
    }

    // Files are written just when the note was updated above, so a query that changed nothing
    // leaves the disk alone. The folder for the joined document depends on the issue date or on
    // today's date, as the settings say.
    if (FPConfiguracoesNFe.Arquivos().Salvar && atualizar) {
        const TNFe& n = nota->NFe();
        const std::string pasta = FPConfiguracoesNFe.Arquivos().GetPathNFe(
            FPConfiguracoesNFe.Arquivos().EmissaoPathNFe ? n.Ide.dEmi : Now(), n.Emit.CNPJCPF, n.Emit.IE, n.Ide.modelo);
        if (!RetNFeDFe.empty()) FPDFeOwner.Gravar(FNFeChave + "-NFeDFe.xml", RetNFeDFe, pasta);
        SalvarNotaAutorizada(*nota, FPConfiguracoesNFe);
        if (ExtrairEventos && !eventos.empty()) SalvarEventos(eventos, versaoEventos);
    }
    return true;
}

void TNFeConsulta::SalvarEventos(const std::string& AEventos, const std::string& AVersaoEvento)
{
    std::string resto = AEventos;
    while (true) {
        const size_t a = resto.find("<procEventoNFe");
        if (a == std::string::npos) break;
        const size_t b = resto.find("</procEventoNFe>", a);
        if (b == std::string::npos) break;
        // The 16 is the length of "</procEventoNFe>". The rest of the text shrinks by each event
        // taken, so the loop ends, and an event without its closing tag ends it too.
        const std::string evento = resto.substr(a, b + 16 - a);
        resto = resto.substr(b + 16);

        const size_t abre = evento.find('>');
        // Leaves out both tags of the event. With the opening tag ending at position 30 in an
        // event of 200 characters, it takes 153 characters from position 31, up to the closing tag
        // at 184.
        const std::string conteudo = evento.substr(abre + 1, evento.size() - 16 - abre - 1);
        // The event gets a new opening tag with version and namespace, because once cut from the
        // reply it can no longer inherit them and must stand as a file of its own.
        const std::string texto =
            "<procEventoNFe versao=\"" + AVersaoEvento + "\" xmlns=\"" + NS_NFE + "\">" + conteudo + "</procEventoNFe>";
        // The file is named after the event's Id without its "ID": event
        // code, key and sequence, 52 digits. Anything else in that place
        // (a received text is outside input) would make a path, so that
        // event is not written.
        std::string nome;
        const size_t id = texto.find("Id=");
        if (id == std::string::npos) {
            nome = FormatDateTime("yyyymmddhhnnss", Now());
        } else {
            // Skips the three characters of Id= and then the quote with the letters ID, which
            // leaves the start of the digits. Fewer than 52 characters, or one that is not a
            // digit, drops this event and goes on with the next.
            nome = texto.substr(id + 3 + 3, 52);
            if (nome.size() != 52 || Digitos(nome) != nome) continue;
        }
        // The event is parsed again to learn its type, author and date, which choose the folder.
        TRetEventoNFe leitor;
        leitor.XmlRetorno = texto;
        leitor.LerXml();
        const std::string autor = !leitor.InfEvento.CNPJ.empty() ? leitor.InfEvento.CNPJ : std::string();
        const std::string pasta = FPConfiguracoesNFe.Arquivos().GetPathEvento(leitor.InfEvento.tpEvento, autor, {},
                                                                              leitor.InfEvento.dhEvento);
        // The setting is tested here as well, since the call made after updating a note checks
        // ExtrairEventos but not SalvarEvento.
        if (FPConfiguracoesNFe.Arquivos().SalvarEvento) FPDFeOwner.Gravar(nome + "-procEventoNFe.xml", texto, pasta);
    }
}

// Recebimento and Protocolo show the cancellation's data if the note was withdrawn, whereas the
// digest is that of the authorisation protocol. Text beyond the buffer is cut off.
std::string TNFeConsulta::GerarMsgLog()
{
    char b[2048];
    std::snprintf(b, sizeof b,
                  "Versão Layout: %s \r\nIdentificador: %s \r\nAmbiente: %s \r\nVersão Aplicativo: %s \r\nStatus "
                  "Código: %s \r\nStatus Descrição: %s \r\nUF: %s \r\nChave Acesso: %s \r\nRecebimento: %s "
                  "\r\nProtocolo: %s \r\nDigest Value: %s \r\n",
                  versao.c_str(), FNFeChave.c_str(), TpAmbToStr(TpAmb).c_str(), verAplic.c_str(),
                  std::to_string(cStat).c_str(), XMotivo.c_str(), CUFtoUF(cUF).c_str(), FNFeChave.c_str(),
                  FormatDateTime("dd/mm/yyyy hh:nn:ss", DhRecbto).c_str(), Protocolo.c_str(), protNFe.digVal.c_str());
    return b;
}

std::string TNFeConsulta::GerarPrefixoArquivo() { return FNFeChave; }

void TWebServices::Inutiliza(const std::string& CNPJ, const std::string& AJustificativa, int Ano, int Modelo, int Serie,
                             int NumeroInicial, int NumeroFinal)
{
    std::string digitos;
    for (char c : CNPJ)
        if (c >= '0' && c <= '9') digitos += c;
    // Punctuation is removed first, so a formatted number is accepted. Either kind of taxpayer
    // number will do, and the error shows the digits that were really tested. An invalid one
    // throws before the service is touched.
    if (!ValidarCNPJ(digitos) && !ValidarCPF(digitos)) throw EZUZuNFeException("CNPJ: " + digitos + ", inválido.");
    TNFeInutilizacao& s = *FInutilizacao;
    s.CNPJ = digitos;
    s.Modelo = Modelo;
    s.Serie = Serie;
    s.Ano = Ano;
    s.NumeroInicial = NumeroInicial;
    s.NumeroFinal = NumeroFinal;
    // The justification goes through its setter, unlike the plain fields above. All values must be
    // in place before Executar, and a false result is raised through the component with the
    // service's message.
    s.SetJustificativa(AJustificativa);
    if (!s.Executar()) FZUZuNFe.GerarException(s.Msg);
}
