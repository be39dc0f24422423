// This source is compiled on its own, not in a batch of its library: its file-scope helpers share their names with
// those of its neighbours.
#include "nfe/webservices/ZUZuNFeNotasFiscais.h"

#include "platform/uEncoding.h"
#include "platform/uFiles.h"
#include "platform/uSysUtils.h"
#include "platform/uTimeZones.h"

#include "nfe/model/ZUZuFieldBytes.h"
#include "nfe/model/ZUZuObjectList.h"
#include "nfe/model/pcnConversao.h"
#include "nfe/webservices/ZUZuNFe.h"
#include "nfe/webservices/ZUZuNFeDANFEClass.h"
#include "nfe/xml/ZUZuDFeUtil.h"
#include "nfe/xml/text/pcnLeitor.h"

#include <sys/stat.h>

namespace {

// Goes before the text AtribuirXMLOriginal stores when that text did not itself declare UTF-8, and
// before a file that has no "<?xml". It is 38 characters long, so DeclaraUTF8 recognises it within
// the 50 it looks at.
const char* const kDeclaracaoUTF8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
const char* const kBOM = "\xEF\xBB\xBF";
const char* const kQuebra = "\r\n";

// Drops everything but ASCII digits: "NFe35-19" gives "3519", and a text without digits gives an
// empty one.
std::string Digitos(const std::string& s)
{
    std::string r;
    for (char c : s)
        if (c >= '0' && c <= '9') r += c;
    return r;
}

// The first 50 characters name UTF-8 as the encoding.
bool DeclaraUTF8(const std::string& xml)
{
    // Lower case makes "UTF-8" and "utf-8" match alike. The name must come after "encoding", so a
    // "utf-8" standing earlier does not count. A text shorter than 50 characters is taken whole.
    const std::string inicio = LowerCase(xml.substr(0, 50));
    const size_t enc = inicio.find("encoding");
    return enc != std::string::npos && inicio.find("utf-8", enc) != std::string::npos;
}

// Where "<?" first stands, looking for the rarer "?" of the pair.
size_t PosDeclaracao(const std::string& xml)
{
    // Starting at 1 keeps xml[p - 1] inside the text. In "a<?xml" the "?" is at 2 and the result
    // is 1.
    for (size_t p = xml.find('?', 1); p != std::string::npos; p = xml.find('?', p + 1))
        if (xml[p - 1] == '<') return p - 1;
    return std::string::npos;
}

std::string RemoverDeclaracao(const std::string& xml)
{
    const size_t a = PosDeclaracao(xml);
    if (a == std::string::npos) return xml;
    const size_t b = xml.find("?>", a);
    // Without a closing "?>" there is no telling where the declaration ends, so the text comes
    // back whole. Otherwise what stands before and after it is joined.
    if (b == std::string::npos) return xml;
    return xml.substr(0, a) + xml.substr(b + 2);
}

// Texts are UTF-8 in memory; one that is not valid UTF-8 came in the ANSI
// code page.
std::string ParaUTF8(const std::string& texto) { return IsValidUtf8(texto) ? texto : AnsiToUtf8(texto); }

// Where the last Signature element starts (not SignatureValue and the like).
size_t InicioDaUltimaAssinatura(const std::string& xml)
{
    const std::string marca = "<Signature";
    // Walks backwards from the end. The test for p == 0 ends the loop there: p - 1 would wrap
    // around to npos and rfind would start from the end again, for ever.
    for (size_t p = xml.rfind(marca); p != std::string::npos; p = p ? xml.rfind(marca, p - 1) : std::string::npos) {
        const size_t depois = p + marca.size();
        // The character after the mark tells the element from its children: "<SignatureValue" goes
        // on with "V" and is passed over, while "<Signature>" and "<Signature xmlns=" are
        // accepted.
        if (depois < xml.size() && (xml[depois] == '>' || xml[depois] == ' ')) return p;
    }
    return std::string::npos;
}

bool Contem(const std::string& s, const char* sub) { return s.find(sub) != std::string::npos; }

// What tells a file apart from itself rewritten or replaced: device, inode,
// size and the times of its last change; empty when it does not exist.
std::string EstadoDoArquivo(const std::string& arquivo)
{
    struct stat st;
    if (stat(arquivo.c_str(), &st) != 0) return {};
    // The change time (st_ctim) also gives away a file rewritten with the same size whose
    // modification time was set back. Nanoseconds separate two writes within one second.
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) + ":" +
           std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + ":" +
           std::to_string(st.st_ctim.tv_sec) + "." + std::to_string(st.st_ctim.tv_nsec);
}

}  // namespace

// =============================================================== NotaFiscal

NotaFiscal::NotaFiscal(TNotasFiscais& ACollection)
    : FCollection(ACollection),
      FNFe(std::make_unique<TNFe>()),
      FWriter(std::make_unique<TNFeXmlWriter>(*FNFe)),
      FReader(std::make_unique<TNFeXmlReader>(FNFe.get())),
      FConfiguracoes(ACollection.Configuracoes())
{
    // The writer and the reader were both bound to this one tree, which therefore must not be
    // replaced while the note lives. FNFe is declared before them in the class, so it is built
    // first and destroyed last.
    TNFe& n = *FNFe;
    n.Ide.tpNF = tnSaida;
    n.Ide.indPag = ipVista;
    n.Ide.verProc = "ZUZuNFe";
    n.Emit.EnderEmit.xPais = "BRASIL";
    n.Emit.EnderEmit.cPais = 1058;
    n.Emit.EnderEmit.nro = "SEM NUMERO";
    n.Dest.EnderDest.xPais = "BRASIL";
    n.Dest.EnderDest.cPais = 1058;
    // Model, version, environment and emission form are copied from the settings once, when the
    // note is created. PrepararWriter does not refresh them, so a later change of settings leaves
    // the tree of an existing note as it was.
    n.Ide.modelo = FConfiguracoes.Geral().ModeloDFCodigo();
    n.infNFe.Versao = VersaoDFToDbl(FConfiguracoes.Geral().VersaoDF());
    n.Ide.tpAmb = FConfiguracoes.WebServices().Ambiente();
    n.Ide.tpEmis = FConfiguracoes.Geral().FormaEmissao();
    // Without a report component tpImp keeps the value the tree was built with.
    if (TZUZuDFeDANFeReport* danfe = ACollection.ZUZuNFe().DANFE()) n.Ide.tpImp = danfe->TipoDANFE();
}

NotaFiscal::~NotaFiscal() = default;

TZUZuNFe& NotaFiscal::Componente() const { return FCollection.ZUZuNFe(); }

// Searched for in the list at each call, so the position moves when notes before this one are
// inserted or deleted.
int NotaFiscal::Index() const { return FCollection.IndexOf(this); }

void NotaFiscal::SetXMLOriginal(const std::string& AValue)
{
    // A text set from outside no longer belongs to the last generation, so GerarXMLSeAlterada must
    // not hand it out as generated. The record of the last signing needs no reset: AssinaturaEmDia
    // compares the texts themselves.
    FUltimaGeracao.Valida = false;
    AtribuirXMLOriginal(AValue);
}

void NotaFiscal::AtribuirXMLOriginal(const std::string& AValue)
{
    // A text that declares UTF-8 is kept byte for byte. Any other loses its declaration, is
    // converted if its bytes are not valid UTF-8, and gets the UTF-8 declaration, so that
    // declaration and bytes agree.
    if (DeclaraUTF8(AValue)) {
        FXMLOriginal = AValue;
    } else {
        std::string corpo = RemoverDeclaracao(AValue);
        if (!IsValidUtf8(corpo)) corpo = AnsiToUtf8(corpo);
        FXMLOriginal.clear();
        FXMLOriginal.reserve(std::char_traits<char>::length(kDeclaracaoUTF8) + corpo.size());
        FXMLOriginal += kDeclaracaoUTF8;
        FXMLOriginal += corpo;
    }
    // The signed text follows the original: an unsigned text empties it, which makes
    // GetXMLAssinado sign again and Validar fall back on the original.
    FXMLAssinado = XmlEstaAssinado(FXMLOriginal) ? FXMLOriginal : std::string();
}

const std::string& NotaFiscal::GetXMLAssinado()
{
    // Reading the signed text can thus generate, use the certificate and save a file, with all
    // that Assinar may raise.
    if (FXMLAssinado.empty()) Assinar();
    return FXMLAssinado;
}

std::string NotaFiscal::NumID() const { return Digitos(FNFe->infNFe.ID); }
int NotaFiscal::cStat() const { return FNFe->procNFe.cStat; }
std::string NotaFiscal::Msg() const { return FNFe->procNFe.xMotivo; }
bool NotaFiscal::Confirmada() const { return Componente().CstatConfirmada(cStat()); }
bool NotaFiscal::Processada() const { return Componente().CstatProcessado(cStat()); }
bool NotaFiscal::Cancelada() const { return Componente().CstatCancelada(cStat()); }

// --------------------------------------------------------------- generation

void NotaFiscal::PrepararWriter()
{
    // Must run before each generation and before each comparison with a stored one:
    // MesmasOpcoesDaGeracao and AssinaturaEmDia look at the writer's options and the current time
    // zone, not at the settings. The time zone is state outside the note, so it is set again each
    // time.
    TGeralConfNFe& geral = FConfiguracoes.Geral();
    TNFeXmlWriterOptions& op = FWriter->Opcoes();
    op.FormatoAlerta = geral.FormatoAlerta();
    op.RetirarAcentos = geral.RetirarAcentos;
    op.RetirarEspacos = geral.RetirarEspacos;
    op.IdentarXML = geral.IdentarXML;
    op.CamposFatObrigatorios = geral.CamposFatObrigatorios;
    op.ForcarGerarTagRejeicao938 = geral.ForcarGerarTagRejeicao938;
    op.ForcarGerarTagRejeicao906 = geral.ForcarGerarTagRejeicao906;
    op.NormatizarMunicipios = FConfiguracoes.Arquivos().NormatizarMunicipios;
    op.PathArquivoMunicipios = FConfiguracoes.Arquivos().PathArquivoMunicipios;
    op.QuebraLinha = FConfiguracoes.WebServices().QuebradeLinha;
    // Date-times are written with the offset of this component's setting.
    TimeZoneConfAtual() = FConfiguracoes.WebServices().TimeZoneConf;
    FWriter->IdCSRT = FConfiguracoes.RespTec().IdCSRT;
    FWriter->CSRT = FConfiguracoes.RespTec().CSRT;
}

std::string NotaFiscal::GerarXML()
{
    // Generates in every case, even when nothing changed; GerarXMLSeAlterada is the variant that
    // may reuse the last text.
    PrepararWriter();
    return Gerar();
}

const std::string& NotaFiscal::Gerar()
{
    // Expects PrepararWriter to have run. The ID is noted first so that AposGeracao can tell
    // whether this generation left another one in the tree.
    const std::string idAnterior = FNFe->infNFe.ID;
    FWriter->GerarXml();
    AposGeracao(idAnterior, true);
    return FXMLOriginal;
}

void NotaFiscal::AposGeracao(const std::string& idAnterior, bool guardar)
{
    // Common end of a full generation and of CompletarXml. Going through AtribuirXMLOriginal
    // rather than SetXMLOriginal leaves the validity of the record to the lines below, and also
    // renews or empties the signed text.
    AtribuirXMLOriginal(FWriter->Document().Xml());

    // A note that already has a file name gets a new one when its ID changed, in the same folder:
    // "/notas/1-nfe.xml" becomes "/notas/2-nfe.xml" when the digits of the ID go from 1 to 2. A
    // note without a name stays without one.
    if (!FNomeArq.empty() && FNFe->infNFe.ID != idAnterior)
        FNomeArq = CalcularNomeArquivoCompleto(std::string(), ExtractFilePath(FNomeArq));

    FAlertas = FWriter->ListaDeAlertas.Text();
    // With guardar false the text stands but the record is marked unusable, so the next
    // GerarXMLSeAlterada writes it anew.
    if (guardar) GuardarGeracao();
    else
        FUltimaGeracao.Valida = false;
}

void NotaFiscal::GuardarGeracao()
{
    TUltimaGeracao& g = FUltimaGeracao;
    // The writer is reachable from outside through Writer(). Its count shows whether it generated
    // again since, even if tree and options look the same.
    g.Geracao = FWriter->Geracao();
    g.Opcoes = FWriter->Opcoes();
    g.IdCSRT = FWriter->IdCSRT;
    g.CSRT = FWriter->CSRT;
    g.Fuso = TimeZoneConfAtual();
    // Writing the tree again gives the same text when the tree is as this
    // generation left it, except: a random code is drawn again while cNF is
    // 0, and the municipality file may have changed on disk.
    g.Valida = FNFe->Ide.cNF != 0 && !g.Opcoes.NormatizarMunicipios;
    // The options above are stored even when the record is not valid, because RegerarComAssinatura
    // compares them later; the field bytes serve only MesmaGeracao, which asks for Valida first.
    if (g.Valida) BytesDosCampos(*FNFe, g.Campos);
}

bool NotaFiscal::MesmasOpcoesDaGeracao() const
{
    // Compares only settings and the writer's count, not Valida or the tree. Meaningful only after
    // PrepararWriter has brought the writer up to date.
    const TUltimaGeracao& g = FUltimaGeracao;
    return g.Geracao == FWriter->Geracao() && g.Opcoes == FWriter->Opcoes() && g.IdCSRT == FWriter->IdCSRT &&
           g.CSRT == FWriter->CSRT && g.Fuso.ModoDeteccao == TimeZoneConfAtual().ModoDeteccao &&
           g.Fuso.TimeZoneStr == TimeZoneConfAtual().TimeZoneStr;
}

bool NotaFiscal::MesmaGeracao()
{
    // The quick comparisons come first; the whole tree is turned into bytes only when they pass.
    // FCamposAtuais is a work buffer shared with AssinaturaEmDia and holds nothing of use between
    // calls.
    if (!FUltimaGeracao.Valida || !MesmasOpcoesDaGeracao()) return false;
    BytesDosCampos(*FNFe, FCamposAtuais);
    return FCamposAtuais == FUltimaGeracao.Campos;
}

const std::string& NotaFiscal::GerarXMLSeAlterada()
{
    // The settings go into the writer before the comparison, so a changed option or time zone
    // leads to a new generation.
    PrepararWriter();
    if (MesmaGeracao()) return FXMLOriginal;
    return Gerar();
}

void NotaFiscal::RegerarComAssinatura(unsigned geracaoAssinada)
{
    PrepararWriter();
    // The writer's tree is the one just signed, written with these settings:
    // only its last groups change.
    if (FWriter->Geracao() == geracaoAssinada && MesmasOpcoesDaGeracao()) {
        const std::string idAnterior = FNFe->infNFe.ID;
        // When the writer cannot complete its tree, control falls through to the full generation
        // below.
        if (FWriter->CompletarXml()) {
            // Signing again generates anew.
            AposGeracao(idAnterior, false);
            return;
        }
    }
    Gerar();
}

// ------------------------------------------------------------------ signing

void NotaFiscal::Assinar()
{
    TZUZuNFe& nfe = Componente();
    TDFeSSL& ssl = nfe.SSL();
    // The certificate's CNPJ is checked against the issuer's before any work is done, but not
    // while AntesDeAssinar is set.
    if (!ssl.AntesDeAssinar) ssl.ValidarCNPJCertificado(FNFe->Emit.CNPJCPF);

    // A signature that is still up to date is kept, which spares both generation and signing.
    // Saving is decided apart from this, as the file may be gone or changed even when the
    // signature is good.
    const bool mantida = AssinaturaEmDia();
    if (!mantida) {
        Assinatura();
        GuardarAssinatura();
    }

    TArquivosConfNFe& arq = FConfiguracoes.Arquivos();
    if (arq.Salvar && !arq.SalvarApenasNFeProcessadas) {
        // The destination is worked out after signing because it may depend on the ID in the tree.
        // It is not stored in FNomeArq.
        const std::string destino = FNomeArq.empty() ? CalcularNomeArquivoCompleto() : FNomeArq;
        // The signed text this note wrote into that very file, which no
        // one has touched since, is not written again.
        TUltimaAssinatura& a = FUltimaAssinatura;
        if (!(mantida && a.Arquivo == destino && a.EstadoArquivo == EstadoDoArquivo(destino))) {
            // Cleared before writing, so a write that fails or raises leaves no file on record and
            // the next Assinar writes again.
            a.Arquivo.clear();
            // Only a name with its folder names the file the text went into.
            if (nfe.Gravar(destino, FXMLAssinado) && a.Valida && !ExtractFilePath(destino).empty()) {
                a.EstadoArquivo = EstadoDoArquivo(destino);
                // An empty state means the file could not be examined; it is then not recorded,
                // and no later comparison can take it for unchanged.
                if (!a.EstadoArquivo.empty()) a.Arquivo = destino;
            }
        }
    }
}

void NotaFiscal::Assinatura()
{
    TZUZuNFe& nfe = Componente();
    TDFeSSL& ssl = nfe.SSL();
    const std::string xml = ParaUTF8(GerarXMLSeAlterada());
    // The count is taken between generating and signing, so that RegerarComAssinatura can tell
    // whether the writer still holds the very tree that was signed.
    const unsigned geracao = FWriter->Geracao();
    std::string assinado = ssl.Assinar(xml, "NFe", "infNFe");
    // From here on the texts carry a signature that the generation did not write, so they may no
    // longer pass as its result.
    FUltimaGeracao.Valida = false;

    // The values are read from the signature, which the signer puts last.
    TLeitor leitor;
    const size_t inicioAssinatura = InicioDaUltimaAssinatura(assinado);
    // Only the part from the last Signature on is searched, so a tag of the same name earlier in
    // the note cannot be picked up. If none is found, the whole text is searched.
    leitor.Grupo = inicioAssinatura == std::string::npos ? assinado : assinado.substr(inicioAssinatura);
    FXMLAssinado = assinado;
    // Both texts become the signed one. The move comes last, since it gives up the content of
    // assinado.
    FXMLOriginal = std::move(assinado);
    FNFe->signature.URI = leitor.rAtributo("Reference URI=").AsString();
    FNFe->signature.DigestValue = leitor.rCampo(tcStr, "DigestValue").AsString();
    FNFe->signature.SignatureValue = leitor.rCampo(tcStr, "SignatureValue").AsString();
    FNFe->signature.X509Certificate = leitor.rCampo(tcStr, "X509Certificate").AsString();

    // Model 65 is the NFC-e. Its QR code is requested only now because GetURLQRCode receives the
    // tree, which must already hold the signature values read above.
    if (FNFe->Ide.modelo == 65) {
        FNFe->infNFeSupl.qrCode = nfe.GetURLQRCode(*FNFe);
        // The margin allows for a version held as floating point: 3.9999999999 counts as 4.00,
        // 3.10 does not.
        if (FNFe->infNFe.Versao >= 4.00 - 1e-9)
            FNFe->infNFeSupl.urlChave = nfe.GetURLConsultaNFCe(FNFe->Ide.cUF, FNFe->Ide.tpAmb, FNFe->infNFe.Versao);
        // The signer's text lacks the QR code, so the text is written once more from the tree, now
        // with signature and QR code, and then becomes the signed text too.
        RegerarComAssinatura(geracao);
        FXMLAssinado = FXMLOriginal;
    }
}

void NotaFiscal::GuardarAssinatura()
{
    TUltimaAssinatura& a = FUltimaAssinatura;
    TDFeSSL& ssl = Componente().SSL();
    // The new text has not been saved yet, so the file of the previous signing no longer counts.
    // Assinar fills this in after writing.
    a.Arquivo.clear();
    a.Opcoes = FWriter->Opcoes();
    // As for a generation: a random code still to draw or a municipality
    // file that may change on disk would write another text.
    a.Valida =
        FNFe->Ide.cNF != 0 && !a.Opcoes.NormatizarMunicipios && !ssl.AntesDeAssinar && FXMLOriginal == FXMLAssinado;
    // The other fields may keep values of an earlier signing here; AssinaturaEmDia never reaches
    // them, because it looks at Valida first.
    if (!a.Valida) return;
    a.IdCSRT = FWriter->IdCSRT;
    a.CSRT = FWriter->CSRT;
    a.Fuso = TimeZoneConfAtual();
    a.Dgst = ssl.SSLDgst;
    a.XmlSignLib = ssl.SSLXmlSignLib();
    a.Certificado = ssl.DadosCertificado().DERBase64;
    a.Texto = FXMLAssinado;
    // Taken after the signature and the QR code went into the tree, so a later change to either
    // also shows as a difference.
    BytesDosCampos(*FNFe, a.Campos);
}

bool NotaFiscal::AssinaturaEmDia()
{
    TUltimaAssinatura& a = FUltimaAssinatura;
    if (!a.Valida) return false;
    TZUZuNFe& nfe = Componente();
    TDFeSSL& ssl = nfe.SSL();
    // A hook before signing, another digest or another signing library could give a different
    // signature, so none of these may keep the old one.
    if (ssl.AntesDeAssinar || ssl.SSLDgst != a.Dgst || ssl.SSLXmlSignLib() != a.XmlSignLib) return false;
    // Both texts must still be the recorded one. This catches SetXMLOriginal, SetXMLAssinado and
    // LerXML, which do not touch this record.
    if (FXMLAssinado != a.Texto || FXMLOriginal != a.Texto) return false;
    // Brings the writer and the time zone to the current settings before they are compared. The
    // writer keeps them, so Assinatura finds them in place if the answer is no.
    PrepararWriter();
    const TTimeZoneConf& fuso = TimeZoneConfAtual();
    if (!(FWriter->Opcoes() == a.Opcoes) || FWriter->IdCSRT != a.IdCSRT || FWriter->CSRT != a.CSRT ||
        fuso.ModoDeteccao != a.Fuso.ModoDeteccao || fuso.TimeZoneStr != a.Fuso.TimeZoneStr)
        return false;
    // The certificate data can only be compared once a certificate is loaded; one exchanged since
    // the last signing means signing again.
    ssl.CarregarCertificadoSeNecessario();
    if (ssl.DadosCertificado().DERBase64 != a.Certificado) return false;
    BytesDosCampos(*FNFe, FCamposAtuais);
    if (FCamposAtuais != a.Campos) return false;
    // The QR code and the consultation address also follow the settings
    // (token, addresses).
    if (FNFe->Ide.modelo == 65) {
        // The URLs are built again and compared with those in the tree, as a new token or address
        // changes them while every field stays the same.
        if (nfe.GetURLQRCode(*FNFe) != FNFe->infNFeSupl.qrCode) return false;
        if (FNFe->infNFe.Versao >= 4.00 - 1e-9 &&
            nfe.GetURLConsultaNFCe(FNFe->Ide.cUF, FNFe->Ide.tpAmb, FNFe->infNFe.Versao) != FNFe->infNFeSupl.urlChave)
            return false;
    }
    return true;
}

// --------------------------------------------------------------- validation

void NotaFiscal::Validar()
{
    TZUZuNFe& nfe = Componente();
    // Takes whichever text is there and neither generates nor signs: a note without a signed text
    // is checked on its original.
    const std::string xml = FXMLAssinado.empty() ? FXMLOriginal : FXMLAssinado;

    bool okVersao = false;
    TpcnVersaoDF versao = DblToVersaoDF(okVersao, FNFe->infNFe.Versao);
    // An unknown version counts as 4.00 only for choosing the layout; the schema name below still
    // gets the version number from the tree.
    if (!okVersao) versao = ve400;
    const TpcnModeloDF modelo = FNFe->Ide.modelo == 65 ? moNFCe : moNFe;
    const TLayOut layout = nfe.EhAutorizacao(versao, modelo, FNFe->Ide.cUF) ? LayNfeAutorizacao : LayNfeRecepcao;

    // The NFe element is checked on its own, so a note wrapped in nfeProc can be checked too.
    const std::string elemento = ObterDFeXML(xml, "NFe", NAME_SPACE_NFE);
    std::string erro;
    bool ok = false;
    if (elemento.empty()) erro = "NFe não encontrada no XML";
    else
        ok = nfe.SSL().Validar(elemento, nfe.GerarNomeArqSchema(layout, FNFe->infNFe.Versao), erro);

    // Both messages are stored before raising, and the setting only chooses which one is thrown:
    // the short one carries the writer's alerts, the full one adds the validator's error. A check
    // that passes leaves the messages of an earlier failure in place.
    if (!ok) {
        FErroValidacao = "Falha na validação dos dados da nota: " + IntToStr(FNFe->Ide.nNF) + kQuebra + FAlertas;
        FErroValidacaoCompleto = FErroValidacao + kQuebra + erro;
        throw EZUZuNFeException(FConfiguracoes.Geral().ExibirErroSchema ? FErroValidacaoCompleto : FErroValidacao);
    }
}

bool NotaFiscal::VerificarAssinatura()
{
    const std::string xml = FXMLAssinado.empty() ? FXMLOriginal : FXMLAssinado;
    const std::string elemento = ObterDFeXML(xml, "NFe", NAME_SPACE_NFE);
    std::string erro;
    bool ok = false;
    if (elemento.empty()) erro = "NFe não encontrada no XML";
    else
        ok = Componente().SSL().VerificarAssinatura(elemento, erro, "infNFe");
    // Unlike Validar this reports failure through the result, and fills only ErroValidacao, not
    // ErroValidacaoCompleto.
    if (!ok) FErroValidacao = "Falha na validação da assinatura da nota: " + IntToStr(FNFe->Ide.nNF) + kQuebra + erro;
    return ok;
}

// ------------------------------------------------------------------ reading

bool NotaFiscal::LerXML(const std::string& AXML)
{
    SetXMLOriginal(AXML);
    // The reader gets the text as stored, already in UTF-8 with a matching declaration, and not
    // the caller's bytes. The text is replaced before parsing, so it stays even if reading raises.
    FReader->Arquivo = FXMLOriginal;
    FReader->LerXml();
    return true;
}

// ------------------------------------------------------------------- files

std::string NotaFiscal::CalcularNomeArquivo() const
{
    const std::string id = NumID();
    // Without a digit in the ID every note would get the same name, "-nfe.xml". An ID of "NFe3519"
    // gives "3519-nfe.xml".
    if (id.empty()) throw EZUZuNFeException("ID Inválido. Impossível Salvar XML");
    return id + "-nfe.xml";
}

std::string NotaFiscal::CalcularPathArquivo()
{
    TArquivosConfNFe& arq = FConfiguracoes.Arquivos();
    // The folder follows the emission date or the current day. In the second case the same note
    // can get another folder on another day.
    const TDateTime data = arq.EmissaoPathNFe ? FNFe->Ide.dEmi : Now();
    return IncludeTrailingPathDelimiter(arq.GetPathNFe(data, FNFe->Emit.CNPJCPF, FNFe->Emit.IE, FNFe->Ide.modelo));
}

std::string NotaFiscal::CalcularNomeArquivoCompleto(std::string NomeArquivo, std::string PathArquivo)
{
    if (NomeArquivo.empty()) NomeArquivo = CalcularNomeArquivo();
    std::string pasta = ExtractFilePath(NomeArquivo);
    // A folder inside NomeArquivo wins over PathArquivo: "/y/a.xml" with "/x" stays "/y/a.xml",
    // while "a.xml" with "/x" gives "/x/a.xml". With neither, the configured folder is used.
    if (!pasta.empty()) return NomeArquivo;
    pasta = PathArquivo.empty() ? CalcularPathArquivo() : IncludeTrailingPathDelimiter(PathArquivo);
    return pasta + NomeArquivo;
}

bool NotaFiscal::GravarXML(const std::string& NomeArquivo, const std::string& PathArquivo)
{
    // Generates only when there is no text at all; changes made to the tree since then are not
    // saved unless GerarXML is called first. It comes before the name, which is taken from the ID
    // in the tree.
    if (FXMLOriginal.empty()) GerarXML();
    // The name stays with the note: Assinar saves to it later and AposGeracao renames it when the
    // ID changes.
    FNomeArq = CalcularNomeArquivoCompleto(NomeArquivo, PathArquivo);
    return Componente().Gravar(FNomeArq, FXMLOriginal);
}

bool NotaFiscal::GravarStream(std::stringstream& AStream)
{
    if (FXMLOriginal.empty()) GerarXML();
    AStream.str(std::string());
    // Emptying the buffer does not reset the error flags, and with one set the write below would
    // do nothing.
    AStream.clear();
    AStream.write(FXMLOriginal.data(), std::streamsize(FXMLOriginal.size()));
    return true;
}

bool NotaFiscal::GravarTXT(const std::string& NomeArquivo, const std::string& PathArquivo)
{
    FNomeArq = CalcularNomeArquivoCompleto(NomeArquivo, PathArquivo);
    // Only the written file gets the ".txt" extension; FNomeArq keeps the name as calculated.
    return Componente().Gravar(ChangeFileExt(FNomeArq, ".txt"), GerarTXT());
}

// ----------------------------------------------------------------- printing

void NotaFiscal::ExigirDANFE() const
{
    // Called first by the printing methods, which then use the DANFE pointer without testing it.
    if (!Componente().DANFE())
        throw EZUZuNFeException("Componente DA" + Componente().GetNomeModeloDFe() + " não associado.");
}

void NotaFiscal::Imprimir()
{
    ExigirDANFE();
    Componente().DANFE()->ImprimirDANFE(FNFe.get());
}

void NotaFiscal::ImprimirPDF()
{
    ExigirDANFE();
    TZUZuDFeDANFeReport& danfe = *Componente().DANFE();
    const std::string classe = danfe.ClassName();
    // These two reports count notes from one and the others from zero: the first note is passed as
    // 1 to them and as 0 elsewhere.
    const bool contaDeUm = classe == "TZUZuNFeDANFCEFR" || classe == "TZUZuNFeDANFEFR";
    danfe.SetImprimirIndiceNota(Index() + (contaDeUm ? 1 : 0));
    danfe.ImprimirDANFEPDF(FNFe.get());
}

bool NotaFiscal::ImprimirPDF(std::stringstream& AStream)
{
    ExigirDANFE();
    AStream.str(std::string());
    AStream.clear();
    Componente().DANFE()->ImprimirDANFEPDF(AStream, FNFe.get());
    return true;
}

void NotaFiscal::EnviarEmail(const std::string&, const std::string&, const std::vector<std::string>&, bool)
{
    throw EZUZuDFeException("Componente ZUZuMail não associado");
}

// ============================================================ TNotasFiscais

TNotasFiscais::TNotasFiscais(TZUZuDFe* AOwner)
{
    FZUZuNFe = dynamic_cast<TZUZuNFe*>(AOwner);
    // A null owner ends here too, since the cast then gives null. The list keeps plain pointers to
    // the component and its settings, so the component must outlive it.
    if (!FZUZuNFe) throw EZUZuNFeException("AOwner deve ser do tipo TZUZuNFe");
    FConfiguracoes = &FZUZuNFe->Configuracoes();
}

TNotasFiscais::~TNotasFiscais() = default;

NotaFiscal& TNotasFiscais::Add()
{
    // Each note lives in its own allocation, so a returned reference stays valid while the vector
    // grows. It ends with Delete, Clear or the list.
    FItens.push_back(std::make_unique<NotaFiscal>(*this));
    return *FItens.back();
}

NotaFiscal& TNotasFiscais::Insert(int Index)
{
    // Index may equal Count(), which adds at the end; GetItem and Delete do not accept that value.
    if (Index < 0 || Index > Count()) throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
    auto it = FItens.insert(FItens.begin() + Index, std::make_unique<NotaFiscal>(*this));
    return **it;
}

void TNotasFiscais::Clear() { FItens.clear(); }

void TNotasFiscais::Delete(int Index)
{
    // Called only for its range check, which raises before erase could be given a bad position.
    GetItem(Index);
    FItens.erase(FItens.begin() + Index);
}

NotaFiscal& TNotasFiscais::GetItem(int Index) const
{
    if (Index < 0 || Index >= Count()) throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
    return *FItens[size_t(Index)];
}

int TNotasFiscais::IndexOf(const NotaFiscal* ANota) const
{
    for (size_t i = 0; i < FItens.size(); ++i)
        if (FItens[i].get() == ANota) return int(i);
    return -1;
}

void TNotasFiscais::GerarNFe()
{
    for (auto& n : FItens) n->GerarXML();
}

void TNotasFiscais::Assinar()
{
    // An exception from one note ends the loop: those before it stay signed and those after it are
    // untouched.
    for (auto& n : FItens) n->Assinar();
}

void TNotasFiscais::Validar()
{
    // Stops at the first note that fails, as its Validar raises. VerificarAssinatura below goes
    // through all notes and gathers their errors.
    for (auto& n : FItens) n->Validar();
}

bool TNotasFiscais::VerificarAssinatura(std::string& Erros)
{
    Erros.clear();
    // An empty list counts as a failure with its own message, not as verified.
    if (FItens.empty()) {
        Erros = "Nenhuma " + FZUZuNFe->GetNomeModeloDFe() + " carregada";
        return false;
    }
    bool ok = true;
    for (auto& n : FItens)
        if (!n->VerificarAssinatura()) {
            ok = false;
            Erros += n->ErroValidacao() + kQuebra;
        }
    return ok;
}

bool TNotasFiscais::LoadFromString(const std::string& AXMLString, bool AGerarNFe)
{
    std::string texto = AXMLString;
    const size_t inicio = texto.find_first_not_of(" \t\r\n");
    // The byte order mark is also found behind leading blanks. In a text of nothing but blanks
    // there is no position to compare.
    if (inicio != std::string::npos && texto.compare(inicio, 3, kBOM) == 0) texto.erase(inicio, 3);

    // To the form kept in memory: UTF-8 without declaration.
    if (DeclaraUTF8(texto)) texto = RemoverDeclaracao(texto);
    texto = ParaUTF8(texto);
    // A declaration of another encoding is still there at this point and would be wrong after the
    // conversion.
    texto = RemoverDeclaracao(texto);

    TDocumentosNFe documentos(std::move(texto));
    std::string documento;
    while (documentos.Proximo(documento)) {
        NotaFiscal& nota = Add();
        // Reading puts the UTF-8 declaration back on each document that has none, so every note
        // holds a complete text of its own.
        nota.LerXML(documento);
        if (AGerarNFe) nota.GerarXML();
    }
    return Count() > 0;
}

bool TNotasFiscais::LoadFromFile(const std::string& CaminhoArquivo, bool AGerarNFe)
{
    std::string texto = ReadFileBytes(CaminhoArquivo);
    if (texto.compare(0, 3, kBOM) == 0) texto.erase(0, 3);
    // LoadFromString takes this declaration off again and judges the encoding by the bytes, so it
    // does no harm to a text in the ANSI code page.
    if (!Contem(texto, "<?xml")) texto = kDeclaracaoUTF8 + texto;
    // Notes already in the list keep their file names; only those added from here on get this one.
    const int antes = Count();
    const bool ok = LoadFromString(texto, AGerarNFe);
    if (ok)
        for (int i = antes; i < Count(); ++i) GetItem(i).SetNomeArq(CaminhoArquivo);
    return ok;
}

bool TNotasFiscais::LoadFromStream(std::stringstream& AStream, bool AGerarNFe)
{
    // The flags left by an earlier read to the end are reset first, since seekg does nothing on a
    // failed stream. Reading then covers the whole content, wherever the caller stood.
    AStream.clear();
    AStream.seekg(0);
    std::string texto((std::istreambuf_iterator<char>(AStream)), std::istreambuf_iterator<char>());
    return LoadFromString(texto, AGerarNFe);
}

bool TNotasFiscais::GravarXML(const std::string& APathNomeArquivo)
{
    const std::string pasta = ExtractFilePath(APathNomeArquivo);
    const std::string nome = ExtractFileName(APathNomeArquivo);
    // With an empty name each note works out its own from its ID. The first write that fails ends
    // the loop, and files already written stay.
    for (auto& n : FItens)
        if (!n->GravarXML(nome, pasta)) return false;
    return true;
}

bool TNotasFiscais::GravarTXT(const std::string& APathNomeArquivo)
{
    const std::string arquivo =
        APathNomeArquivo.empty() ? FConfiguracoes->Arquivos().PathSalvar() + "NFe.TXT" : APathNomeArquivo;
    const std::string pasta = ExtractFilePath(arquivo);
    // A bare file name has no folder to create.
    if (!pasta.empty()) ForceDirectories(pasta);
    WriteFileBytes(arquivo, "NOTA FISCAL|" + IntToStr(Count()) + kQuebra);
    return true;
}

TZUZuDFeDANFeReport& TNotasFiscais::DANFEAssociado() const
{
    // Turns a missing report into an exception before the printing calls below use the reference.
    if (!FZUZuNFe->DANFE()) throw EZUZuNFeException("Componente DANFE não associado.");
    return *FZUZuNFe->DANFE();
}

// The list's printing calls pass null where NotaFiscal::Imprimir passes the tree of its own note.
void TNotasFiscais::Imprimir() { DANFEAssociado().ImprimirDANFE(nullptr); }
void TNotasFiscais::ImprimirCancelado() { DANFEAssociado().ImprimirDANFECancelado(nullptr); }
void TNotasFiscais::ImprimirResumido() { DANFEAssociado().ImprimirDANFEResumido(nullptr); }
void TNotasFiscais::ImprimirPDF() { DANFEAssociado().ImprimirDANFEPDF(nullptr); }
void TNotasFiscais::ImprimirPDF(std::stringstream& AStream) { DANFEAssociado().ImprimirDANFEPDF(AStream, nullptr); }
void TNotasFiscais::ImprimirResumidoPDF() { DANFEAssociado().ImprimirDANFEResumidoPDF(nullptr); }
void TNotasFiscais::ImprimirResumidoPDF(std::stringstream& AStream)
{
    DANFEAssociado().ImprimirDANFEResumidoPDF(AStream, nullptr);
}
