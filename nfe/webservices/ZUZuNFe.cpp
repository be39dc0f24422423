/*
 * Drives the life of an electronic invoice: signing, validating and sending the loaded notes,
 * querying them, sending events such as cancellation and correction, and fetching distributed
 * documents. The object owns the notes, the events and the web services; each operation fills the
 * matching service object, runs it and leaves the reply there for the caller. Cancellation and
 * correction letters are both turned into entries of the shared event list and pass through
 * EnviarEvento, which completes them from the loaded notes. Other methods choose schemas and
 * service addresses from the configuration and build the QR code text and the contingency key.
 */
#include "nfe/webservices/ZUZuNFe.h"

#include "platform/uEncoding.h"
#include "platform/uFiles.h"
#include "platform/uSysUtils.h"
#include "platform/uTimeZones.h"

#include "nfe/model/pcnConversao.h"
#include "nfe/webservices/ZUZuNFeDANFEClass.h"

#include <cstdio>
#include <openssl/sha.h>

namespace {

std::string Digitos(const std::string& s)
{
    std::string r;
    for (char c : s)
        if (c >= '0' && c <= '9') r += c;
    return r;
}

// Two digits for each byte: 0x4A gives "4A" or "4a". The loop reads unsigned char because a signed
// byte above 127 would give a negative table index.
std::string Hexa(const std::string& bytes, bool minusculas)
{
    static const char* maiusc = "0123456789ABCDEF";
    static const char* minusc = "0123456789abcdef";
    const char* d = minusculas ? minusc : maiusc;
    std::string r;
    r.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        r += d[c >> 4];
        r += d[c & 15];
    }
    return r;
}

// Answers 40 upper-case digits. The hash part of the QR code uses this form in every state;
// HexaMinusculo affects only the date and digest fields.
std::string Sha1Hexa(const std::string& texto)
{
    unsigned char md[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(texto.data()), texto.size(), md);
    return Hexa(std::string(reinterpret_cast<const char*>(md), sizeof md), false);
}

// The states whose QR codes carry lower-case hexadecimal.
bool HexaMinusculo(int cUF) { return cUF == 35 || cUF == 41 || cUF == 50; }

// Two decimals, "." and no grouping: 12.50.
std::string Valor2(Currency v)
{
    int64_t centavos = v.Raw() / 100;
    const int64_t resto = v.Raw() % 100;
    if (resto >= 50) ++centavos;
    if (resto <= -50) --centavos;
    const bool neg = centavos < 0;
    const uint64_t a = uint64_t(neg ? -centavos : centavos);
    char t[40];
    std::snprintf(t, sizeof t, "%s%llu.%02llu", neg ? "-" : "", (unsigned long long)(a / 100),
                  (unsigned long long)(a % 100));
    return t;
}

// "000001" gives 1; empty or non-numeric text gives 0 and raises no error.
int IdCSCNumero(const std::string& idCSC)
{
    int n = 0;
    return TryStrToInt(Trim(idCSC), n) ? n : 0;
}

std::string Dia2(TDateTime d)
{
    char t[8];
    std::snprintf(t, sizeof t, "%.2d", DayOf(d));
    return t;
}

}  // namespace

// ------------------------------------------------------------ lifecycle

TZUZuNFe::TZUZuNFe() : TZUZuDFe(false)
{
    // Runs once the base is constructed, so a virtual call made from it reaches the overrides of
    // this class, which it wouldn't from the base constructor. The parts created below receive
    // this object and may ask for its configuration.
    Inicializar();
    FNotasFiscais = std::make_unique<TNotasFiscais>(this);
    FCartaCorrecao = std::make_unique<TCartaCorrecao>();
    FEventoNFe = std::make_unique<TEventoNFe>();
    FInutNFe = std::make_unique<TinutNFe>();
    FWebServices = std::make_unique<TWebServices>(*this);
}

// FDANFE is cleared before the report is told, so a call back into this object finds no link left
// to undo. The notes and services are then released explicitly, while the rest of the object still
// exists, because both were given a reference to it.
TZUZuNFe::~TZUZuNFe()
{
    // A linked report must not keep pointing here.
    if (FDANFE) {
        TZUZuDFeDANFeReport* r = FDANFE;
        FDANFE = nullptr;
        r->Notification(this);
    }
    FNotasFiscais.reset();
    FWebServices.reset();
}

std::unique_ptr<TConfiguracoes> TZUZuNFe::CreateConfiguracoes() { return std::make_unique<TConfiguracoesNFe>(this); }

std::string TZUZuNFe::GetNomeModeloDFe() { return ModeloDFToPrefixo(Configuracoes().Geral().ModeloDF()); }

std::string TZUZuNFe::GetNameSpaceURI() { return NAME_SPACE_NFE; }

// The callback runs after the new value is stored, so it can read it. Setting the same status
// again doesn't fire it.
void TZUZuNFe::SetStatus(TStatusZUZuNFe AValue)
{
    if (AValue == FStatus) return;
    FStatus = AValue;
    if (OnStatusChange) OnStatusChange();
}

// The status must return to idle on failure too, hence the catch that restores it and passes the
// exception on.
void TZUZuNFe::EnviarEmail(const std::string& sPara, const std::string& sAssunto,
                           const std::vector<std::string>& sMensagem, const std::string& NomeArq)
{
    SetStatus(stNFeEmail);
    try {
        TZUZuDFe::EnviarEmail(sPara, sAssunto, sMensagem, NomeArq);
    } catch (...) {
        SetStatus(stIdle);
        throw;
    }
    SetStatus(stIdle);
}

// ---------------------------------------------------------- report link

void TZUZuNFe::SetDANFE(TZUZuDFeDANFeReport* AValue)
{
    if (AValue == FDANFE) return;
    TZUZuDFeDANFeReport* antigo = FDANFE;
    FDANFE = AValue;
    if (antigo && antigo->ZUZuNFe()) antigo->SetZUZuNFe(nullptr);
    if (AValue) AValue->SetZUZuNFe(this);
}

// Called when a report goes away. One that isn't the linked report is ignored, so it can't break a
// newer link.
void TZUZuNFe::Notification(TZUZuDFeDANFeReport* AReport)
{
    if (AReport && AReport == FDANFE) FDANFE = nullptr;
}

// The printing methods go through here, so a missing report becomes an error message. The
// dereference relies on GerarException not returning.
TZUZuDFeDANFeReport& TZUZuNFe::DANFEAssociado()
{
    if (!FDANFE) GerarException("Componente DANFE não associado.");
    return *FDANFE;
}

void TZUZuNFe::ImprimirEvento() { DANFEAssociado().ImprimirEVENTO(nullptr); }
void TZUZuNFe::ImprimirEventoPDF() { DANFEAssociado().ImprimirEVENTOPDF(nullptr); }
void TZUZuNFe::ImprimirInutilizacao() { DANFEAssociado().ImprimirINUTILIZACAO(nullptr); }
void TZUZuNFe::ImprimirInutilizacaoPDF() { DANFEAssociado().ImprimirINUTILIZACAOPDF(nullptr); }

// ------------------------------------------------------------- status codes

bool TZUZuNFe::CstatConfirmada(int AValue) const { return AValue == 100 || AValue == 150; }
// Accepts the same two codes as CstatConfirmada but is a separate list: a code added to one isn't
// known to the other.
bool TZUZuNFe::CstatProcessado(int AValue) const { return AValue == 100 || AValue == 150; }
bool TZUZuNFe::CstatCancelada(int AValue) const
{
    return AValue == 101 || AValue == 135 || AValue == 151 || AValue == 155;
}

// ---------------------------------------------------------------- schemas

std::string TZUZuNFe::NomeServicoToNomeSchema(const std::string& NomeServico)
{
    bool ok = false;
    const TLayOut layout = ServicoToLayOut(ok, NomeServico);
    if (!ok) return {};
    const TSchemaNFe schema = LayOutToSchema(layout);
    if (schema == schErro) return {};
    return SchemaNFeToStr(schema);
}

std::string TZUZuNFe::GerarNomeArqSchema(TLayOut ALayOut, double VersaoServico)
{
    const std::string nome = NomeServicoToNomeSchema(LayOutToServico(ALayOut));
    if (nome.empty()) return {};
    double v = VersaoServico;
    return AchaArquivoSchema(nome, v);
}

// A schema called "X" at version 1 gives "X_v1.00.xsd" in the schema folder. The EPEC name also
// carries the model prefix, since that event has a schema for each model. Version 0 gives an empty
// result, and the file's existence isn't checked.
std::string TZUZuNFe::GerarNomeArqSchemaEvento(TSchemaNFe ASchemaEventoNFe, double VersaoServico)
{
    if (VersaoServico == 0) return {};
    std::string nome = SchemaEventoToStr(ASchemaEventoNFe);
    if (ASchemaEventoNFe == schEnvEPEC) nome += GetNomeModeloDFe();
    char v[32];
    std::snprintf(v, sizeof v, "%.2f", VersaoServico);
    return IncludeTrailingPathDelimiter(Configuracoes().Arquivos().PathSchemas()) + nome + "_v" + v + ".xsd";
}

// Works on the text without parsing it. The tags are searched without their ">" because attributes
// may follow. The order decides: a text with "<infNFe" is a note whatever else it contains, and a
// text with none of the tags counts as a note as well.
TSchemaNFe TZUZuNFe::IdentificaSchema(const std::string& AXML)
{
    if (AXML.find("<infNFe") != std::string::npos) return schNfe;
    if (AXML.find("<infCanc") != std::string::npos) return schcancNFe;
    if (AXML.find("<infInut") != std::string::npos) return schInutNFe;
    if (AXML.find("<infEvento") == std::string::npos) return schNfe;
    std::string tp;
    const size_t a = AXML.find("<tpEvento>");
    if (a != std::string::npos) {
        // 10 is the length of "<tpEvento>", so ini is the first character of the value. A missing
        // end tag leaves tp empty, which falls through to schEnvCCe like an unknown event type.
        const size_t ini = a + 10;
        const size_t b = AXML.find("</tpEvento>", ini);
        if (b != std::string::npos) tp = Trim(AXML.substr(ini, b - ini));
    }
    if (tp == "110111") return schEnvEventoCancNFe;
    if (tp == "210200" || tp == "210210" || tp == "210220" || tp == "210240") return schEnvConfRecebto;
    if (tp == "110140") return schEnvEPEC;
    return schEnvCCe;
}

// Version 3.10 qualifies except for moNFCe in state 13, version 4.00 always, earlier ones never.
bool TZUZuNFe::EhAutorizacao(TpcnVersaoDF AVersao, TpcnModeloDF AModelo, int AUFCodigo)
{
    switch (AVersao) {
    case ve310: return !(AModelo == moNFCe && AUFCodigo == 13);
    case ve400: return true;
    default: return false;
    }
}

// -------------------------------------------------------------- endpoints

void TZUZuNFe::LerServicoDeParams(TLayOut LayOutServico, double& Versao, std::string& URL, std::string& Servico,
                                  std::string& SoapAction)
{
    TConfiguracoesNFe& c = Configuracoes();
    std::string uf;
    switch (c.Geral().FormaEmissao()) {
    case teSVCAN: uf = "SVC-AN"; break;
    case teSVCRS: uf = "SVC-RS"; break;
    default: uf = c.WebServices().UF(); break;
    }
    Versao = VersaoDFToDbl(c.Geral().VersaoDF());
    URL.clear();
    Servico.clear();
    SoapAction.clear();
    URL = TZUZuDFe::LerServicoDeParams(GetNomeModeloDFe(), uf, c.WebServices().Ambiente(),
                                       LayOutToServico(LayOutServico), Versao, Servico, SoapAction);
}

void TZUZuNFe::LerServicoDeParams(TLayOut LayOutServico, double& Versao, std::string& URL)
{
    std::string servico, soap;
    LerServicoDeParams(LayOutServico, Versao, URL, servico, soap);
}

// Answers the version as text with two decimals, so 4 becomes "4.00".
std::string TZUZuNFe::LerVersaoDeParams(TLayOut LayOutServico)
{
    TConfiguracoesNFe& c = Configuracoes();
    const double v =
        TZUZuDFe::LerVersaoDeParams(GetNomeModeloDFe(), c.WebServices().UF(), VersaoDFToDbl(c.Geral().VersaoDF()),
                                    LayOutToServico(LayOutServico), c.WebServices().Ambiente());
    char t[32];
    std::snprintf(t, sizeof t, "%.2f", v);
    return t;
}

// ---------------------------------------------------------------- QR code

TpcnVersaoQrCode TZUZuNFe::AjustarVersaoQRCode(TpcnVersaoQrCode AVersaoQRCode, TpcnVersaoDF AVersaoXML)
{
    if (AVersaoXML <= ve310) return veqr000;
    if (AVersaoQRCode == veqr000 || AVersaoQRCode == veqr100) return veqr100;
    return AVersaoQRCode;
}

// The configured code wins whenever it isn't empty. The text built otherwise is 16 characters long
// for a non-negative id: eight digits of the key, "21" and six digits of the id.
std::string TZUZuNFe::CSCEfetivo(const std::string& AChave, const std::string& AIdCSC) const
{
    const std::string& csc = const_cast<TZUZuNFe*>(this)->Configuracoes().Geral().CSC();
    if (!csc.empty()) return csc;
    // No code configured: a stand-in made of the key's numeric code, a
    // constant and the code id, so that the text keeps its form.
    const std::string chave = Digitos(AChave);
    // In a 44-digit key these are digits 36 to 43, just before the check digit. A key with fewer
    // than 43 digits gives eight zeros.
    const std::string codigo = chave.size() >= 43 ? chave.substr(35, 8) : std::string(8, '0');
    char id[16];
    std::snprintf(id, sizeof id, "%06d", IdCSCNumero(AIdCSC) % 1000000);
    return codigo + "21" + id;
}

namespace {

// The result is delivered through r; the returned text is empty in every case. A number that
// matches no known version counts as 4.00.
std::string VersaoDFDoDouble(double v, TpcnVersaoDF& r)
{
    bool ok = false;
    r = DblToVersaoDF(ok, v);
    if (!ok) r = ve400;
    return {};
}

}  // namespace

// Builds the address for a loaded note according to the adjusted QR code version. Versions 2 and 3
// are put together here, version 1 by the overload that takes separate values. Offline issue is
// recognised by digit 35 of the key being 9, and a key too short to have that digit counts as
// online.
std::string TZUZuNFe::GetURLQRCode(const TNFe& NFe)
{
    TpcnVersaoDF versaoXML;
    VersaoDFDoDouble(NFe.infNFe.Versao, versaoXML);
    const TpcnVersaoQrCode qr = AjustarVersaoQRCode(Configuracoes().Geral().VersaoQRCode, versaoXML);
    const int cUF = NFe.Ide.cUF;
    const bool minusc = HexaMinusculo(cUF);
    const std::string chave = Digitos(NFe.infNFe.ID);
    const std::string amb = pcnConversao::TpAmbToStr(NFe.Ide.tpAmb);
    const bool offline = chave.size() >= 35 && chave[34] == '9';
    const std::string vNF = Valor2(NFe.Total.ICMSTot.vNF);
    const std::string uf = pcnConversao::CUFtoUF(cUF);
    const int idNum = IdCSCNumero(Configuracoes().Geral().IdCSC());

    if (qr == veqr200) {
        const std::string base = LerURLDeParams("NFCe", uf, 2.00, "URL-QRCode", NFe.Ide.tpAmb);
        std::string entrada = chave + "|2|" + amb + "|";
        // Online notes have no such fields: key|2|environment|id|hash. Offline ones add day, total
        // and digest before the id, each closed by its own bar.
        if (offline) entrada += Dia2(NFe.Ide.dEmi) + "|" + vNF + "|" + Hexa(NFe.signature.DigestValue, minusc) + "|";
        const std::string id = IntToStr(idNum);
        // The code enters the hash but not the address; only its id is shown. The receiver has to
        // rebuild the same text, so the order and the bars are part of the hash.
        const std::string hash =
            Sha1Hexa(Utf8ToAnsi(entrada + id + CSCEfetivo(chave, Configuracoes().Geral().IdCSC())));
        // The configured address may already end in "?p=", in which case it isn't added twice.
        return base + (base.find("?p=") == std::string::npos ? "?p=" : "") + entrada + id + "|" + hash;
    }
    if (qr == veqr300) {
        const std::string base = LerURLDeParams("NFCe", uf, 3.00, "URL-QRCode", NFe.Ide.tpAmb);
        // An online version 3 address is complete with key|3|environment and needs neither code
        // nor hash.
        std::string entrada = chave + "|3|" + amb;
        if (offline) {
            const std::string doc = Trim(Digitos(NFe.Dest.CNPJCPF));
            // Kind of recipient: 14 digits give "1", 11 digits "2" and a foreign document "3".
            // Without a recipient both the kind and the document stay empty, but their bars
            // remain, so the number of fields doesn't change.
            std::string tipo;
            if (!NFe.Dest.idEstrangeiro.empty()) tipo = "3";
            if (doc.size() == 11) tipo = "2";
            if (doc.size() == 14) tipo = "1";
            const std::string dest = !NFe.Dest.idEstrangeiro.empty() ? Trim(NFe.Dest.idEstrangeiro) : doc;
            entrada += "|" + Dia2(NFe.Ide.dEmi) + "|" + vNF + "|" + tipo + "|" + dest;
            // The right side is evaluated before the append, so the signature covers the text up
            // to the recipient and not the bar in front of the signature. It's an RSA signature
            // and therefore needs the company certificate available.
            entrada += "|" + SSL().CalcHash(entrada, dgstSHA1, outBase64, true);
        }
        return base + (base.find("?p=") == std::string::npos ? "?p=" : "") + entrada;
    }

    // Version 1.
    const std::string dest =
        !NFe.Dest.idEstrangeiro.empty() ? Trim(NFe.Dest.idEstrangeiro) : Trim(Digitos(NFe.Dest.CNPJCPF));
    return GetURLQRCode(cUF, NFe.Ide.tpAmb, chave, dest, NFe.Ide.dEmi, NFe.Total.ICMSTot.vNF, NFe.Total.ICMSTot.vICMS,
                        NFe.signature.DigestValue, versaoXML);
}

// Works from separate values, so no loaded note is needed. The version 1 form uses named
// parameters, the later ones fields divided by bars.
std::string TZUZuNFe::GetURLQRCode(int CUF, TZUZuTipoAmbiente TipoAmbiente, const std::string& AChaveNFe,
                                   const std::string& Destinatario, TDateTime DataHoraEmissao, Currency ValorTotalNF,
                                   Currency ValorTotalICMS, const std::string& DigestValue, TpcnVersaoDF Versao)
{
    const TpcnVersaoQrCode qr = AjustarVersaoQRCode(Configuracoes().Geral().VersaoQRCode, Versao);
    const bool minusc = HexaMinusculo(CUF);
    const std::string chave = Digitos(AChaveNFe);
    const std::string amb = pcnConversao::TpAmbToStr(TipoAmbiente);
    const std::string uf = pcnConversao::CUFtoUF(CUF);
    const std::string idCSC = Configuracoes().Geral().IdCSC();
    const int idNum = IdCSCNumero(idCSC);
    const std::string csc = CSCEfetivo(chave, idCSC);

    if (qr < veqr200) {
        const std::string base = LerURLDeParams("NFCe", uf, 1.00, "URL-QRCode", TipoAmbiente);
        char id[16];
        // Version 1 writes the id with six digits, 1 as "000001"; the later versions write the
        // plain number.
        std::snprintf(id, sizeof id, "%06d", idNum);
        const std::string dest = Trim(Destinatario);
        // Local date and time followed by the state's offset from UTC on that date. The whole text
        // is then written in hexadecimal, which also keeps ":" and "+" out of the address.
        const std::string dhEmi =
            FormatDateTime("yyyy-mm-dd\"T\"hh:nn:ss", DataHoraEmissao) + GetUTCUF(uf, DataHoraEmissao);
        std::string entrada = "chNFe=" + chave + "&nVersao=100&tpAmb=" + amb;
        // Without a recipient the parameter is left out altogether, from the hashed text as well
        // as from the address, since both use the same string.
        if (!dest.empty()) entrada += "&cDest=" + dest;
        entrada += "&dhEmi=" + Hexa(dhEmi, minusc) + "&vNF=" + Valor2(ValorTotalNF) +
                   "&vICMS=" + Valor2(ValorTotalICMS) + "&digVal=" + Hexa(DigestValue, minusc) + "&cIdToken=";
        const std::string hash = Sha1Hexa(Utf8ToAnsi(entrada + id + csc));
        // The first parameter needs "?", or "&" when the configured address already has a query.
        // The hash covers neither the base address nor this separator.
        return base + (base.find('?') == std::string::npos ? "?" : "&") + entrada + id + "&cHashQRCode=" + hash;
    }

    const std::string numero = qr == veqr300 ? "3" : "2";
    const std::string base = LerURLDeParams("NFCe", uf, qr == veqr300 ? 3.00 : 2.00, "URL-QRCode", TipoAmbiente);
    std::string entrada = chave + "|" + numero + "|" + amb + "|";
    if (chave.size() >= 35 && chave[34] == '9')
        entrada += Dia2(DataHoraEmissao) + "|" + Valor2(ValorTotalNF) + "|" + Hexa(DigestValue, minusc) + "|";
    const std::string id = IntToStr(idNum);
    const std::string hash = Sha1Hexa(Utf8ToAnsi(entrada + id + csc));
    return base + (base.find("?p=") == std::string::npos ? "?p=" : "") + entrada + id + "|" + hash;
}

// The address depends on the QR code version that belongs to the note's version, so it goes
// through the same adjustment as the QR code itself.
std::string TZUZuNFe::GetURLConsultaNFCe(int CUF, TZUZuTipoAmbiente TipoAmbiente, double Versao)
{
    TpcnVersaoDF versaoXML;
    VersaoDFDoDouble(Versao, versaoXML);
    const TpcnVersaoQrCode qr = AjustarVersaoQRCode(Configuracoes().Geral().VersaoQRCode, versaoXML);
    return LerURLDeParams("NFCe", pcnConversao::CUFtoUF(CUF), VersaoQrCodeToDbl(qr), "URL-ConsultaNFCe", TipoAmbiente);
}

// ---------------------------------------------------------- contingency key

std::string TZUZuNFe::GerarChaveContingencia(const TNFe& FNFe)
{
    const bool exterior = FNFe.Dest.EnderDest.UF == "EX";
    std::string uf;
    if (exterior) uf = "99";
    else {
        // The first two digits of the seven-digit municipality code name the state: 3550308 gives
        // "35". Outgoing notes use the recipient's municipality, the others the issuer's.
        const int cMun = FNFe.Ide.tpNF == tnSaida ? FNFe.Dest.EnderDest.cMun : FNFe.Emit.EnderEmit.cMun;
        char t[16];
        std::snprintf(t, sizeof t, "%07d", cMun);
        uf = std::string(t).substr(0, 2);
    }
    std::string tpEmis = "0";
    switch (FNFe.Ide.tpEmis) {
    case teContingencia:
    case teFSDA:
    case teSVCAN:
    case teSVCRS: tpEmis = pcnConversao::TpEmisToStr(FNFe.Ide.tpEmis); break;
    default: break;
    }
    std::string dest = exterior ? std::string(14, '0') : Digitos(FNFe.Dest.CNPJCPF);
    if (dest.size() < 14) dest = std::string(14 - dest.size(), '0') + dest;
    // Rounds to whole cents as Valor2 does for positive amounts: 1234.56 becomes "00000000123456".
    int64_t centavos = FNFe.Total.ICMSTot.vNF.Raw() / 100;
    if (FNFe.Total.ICMSTot.vNF.Raw() % 100 >= 50) ++centavos;
    char total[32];
    std::snprintf(total, sizeof total, "%014lld", (long long)centavos);
    // "1" says that the note has this tax, "2" that it hasn't; the amount itself isn't part of the
    // key.
    const std::string icms = FNFe.Total.ICMSTot.vICMS.Raw() != 0 ? "1" : "2";
    const std::string st = FNFe.Total.ICMSTot.vST.Raw() != 0 ? "1" : "2";
    const std::string chave = uf + tpEmis + dest + total + icms + st + Dia2(FNFe.Ide.dEmi);

    int digito = 0;
    bool numerica = chave.size() == 35;
    int soma = 0;
    int peso = 2;
    // Modulo 11 from the right, with weights 2 to 9 starting over at 2.
    for (int i = int(chave.size()) - 1; i >= 0; --i) {
        const char c = chave[size_t(i)];
        if (c < '0' || c > '9') {
            numerica = false;
            break;
        }
        soma += (c - '0') * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    if (numerica) {
        const int resto = soma % 11;
        // A sum of 40 leaves 7, so the digit is 4. Remainders 0 and 1 would give 11 and 10, which
        // aren't single digits, and become 0. A text that isn't 35 digits long, or holds another
        // character, also ends in 0.
        digito = resto <= 1 ? 0 : 11 - resto;
    }
    return chave + char('0' + digito);
}

// ------------------------------------------------------------ state's time

TDateTime DataHoraTimeZoneModoDeteccao(TZUZuDFe& AComponente)
{
    const TDateTime agora = Now();
    const TWebServicesConf& ws = AComponente.Configuracoes().WebServices();
    if (ws.TimeZoneConf.ModoDeteccao == tzSistema) return agora;
    const int local = UTCOffsetMinutosSistema(agora);
    const TDateTime utc = IncMinute(agora, -local);
    return IncMinute(utc, UTCOffsetMinutosUF(ws.UF(), agora));
}

// ------------------------------------------------------------ sending

bool TZUZuNFe::Enviar(long long ALote, bool Imprimir, bool Sincrono, bool Zipado)
{
    return Enviar(std::to_string(ALote), Imprimir, Sincrono, Zipado);
}

// Sends one batch of 1 to 50 notes. The earlier replies are cleared before anything can fail, so
// an error here doesn't leave the previous batch's result in view.
bool TZUZuNFe::Enviar(const std::string& ALote, bool Imprimir, bool Sincrono, bool Zipado)
{
    FWebServices->Enviar().Clear();
    FWebServices->Retorno().Clear();
    const int n = FNotasFiscais->Count();
    if (n <= 0) GerarException("ERRO: Nenhuma NF-e adicionada ao Lote");
    if (n > 50)
        GerarException("ERRO: Conjunto de NF-e transmitidas (máximo de 50 NF-e) excedido. Quantidade atual: " +
                       std::to_string(n));
    // Signing comes before validation, so the schema check sees the notes with their signatures.
    FNotasFiscais->Assinar();
    FNotasFiscais->Validar();
    const bool resultado = FWebServices->Envia(ALote, Sincrono, Zipado);
    // Prints the confirmed notes only, and silently nothing when no report is linked.
    if (Imprimir && FDANFE)
        for (int i = 0; i < FNotasFiscais->Count(); ++i)
            if ((*FNotasFiscais)[i].Confirmada()) (*FNotasFiscais)[i].Imprimir();
    return resultado;
}

// With a key given, the loaded notes are dropped and just that key is queried, so a caller that
// still needs them must save them first. Without one, each loaded note is queried in turn through
// the same service object, which afterwards holds the reply for the last.
bool TZUZuNFe::Consultar(const std::string& AChave, bool AExtrairEventos)
{
    if (FNotasFiscais->Count() == 0 && AChave.empty())
        GerarException("ERRO: Nenhuma Nota Fiscal Eletrônica ou Chave Informada!");
    TNFeConsulta& consulta = FWebServices->Consulta();
    if (!AChave.empty()) {
        FNotasFiscais->Clear();
        consulta.SetNFeChave("NFe" + AChave);
        consulta.ExtrairEventos = AExtrairEventos;
        consulta.Executar();
    } else {
        for (int i = 0; i < FNotasFiscais->Count(); ++i) {
            consulta.SetNFeChave("NFe" + (*FNotasFiscais)[i].NumID());
            consulta.ExtrairEventos = AExtrairEventos;
            consulta.Executar();
        }
    }
    return true;
}

bool TZUZuNFe::Inutilizar(const std::string& ACNPJ, const std::string& AJustificativa, int AAno, int ASerie,
                          int ANumInicial, int ANumFinal)
{
    // The service takes the model as its number: 65 for moNFCe, 55 for the rest.
    const int modelo = Configuracoes().Geral().ModeloDF() == moNFCe ? 65 : 55;
    WebServices().Inutiliza(ACNPJ, AJustificativa, AAno, modelo, ASerie, ANumInicial, ANumFinal);
    return true;
}

// Sends 1 to 20 events as one batch after filling in what the caller left out. The events in the
// shared list are changed in place. With notes loaded, every event must belong to one of them or
// the whole batch is refused; with none loaded, the events go out as given apart from the sequence
// number and the environment.
bool TZUZuNFe::EnviarEvento(int64_t idLote)
{
    TInfEventoCollection& eventos = EventoNFe().Evento;
    if (eventos.Count() == 0) GerarException("ERRO: Nenhum Evento adicionado ao Lote");
    if (eventos.Count() > 20)
        GerarException("ERRO: Conjunto de Eventos transmitidos (máximo de 20) excedido. Quantidade atual: " +
                       std::to_string(eventos.Count()));
    TNFeEnvEvento& servico = WebServices().EnvEvento();
    servico.idLote = idLote;
    for (int i = 0; i < eventos.Count(); ++i) {
        TInfEvento& e = eventos[i]->InfEvento;
        if (e.nSeqEvento == 0) e.nSeqEvento = 1;
        // Overwrites the caller's value, so all events of the batch go to the configured
        // environment.
        e.tpAmb = Configuracoes().WebServices().Ambiente();
        if (NotasFiscais().Count() == 0) continue;
        std::string digitos;
        for (char c : e.chNFe)
            if (c >= '0' && c <= '9') digitos += c;
        NotaFiscal* nota = nullptr;
        // An event without a key takes the first loaded note; otherwise the digits of its key must
        // equal a note's number exactly.
        if (digitos.empty()) nota = &NotasFiscais()[0];
        else
            for (int n = 0; n < NotasFiscais().Count() && !nota; ++n)
                if (NotasFiscais()[n].NumID() == digitos) nota = &NotasFiscais()[n];
        if (!nota) GerarException("Não existe NFe com a chave [" + digitos + "] carregada");
        if (Trim(e.CNPJ).empty()) e.CNPJ = nota->NFe().Emit.CNPJCPF;
        // Filled before the protocol lookup, which builds its query from this key.
        if (digitos.empty()) e.chNFe = nota->NumID();
        // A cancellation has to name the protocol that authorised the note. It's taken from the
        // event, then from the loaded note, and only then queried.
        if (e.tpEvento == teCancelamento && Trim(e.detEvento.nProt).empty()) {
            e.detEvento.nProt = nota->NFe().procNFe.nProt;
            // A note loaded without its protocol: the authority knows it.
            if (Trim(e.detEvento.nProt).empty()) {
                TNFeConsulta& consulta = WebServices().Consulta();
                consulta.SetNFeChave("NFe" + e.chNFe);
                if (!consulta.Executar()) GerarException(consulta.Msg);
                e.detEvento.nProt = consulta.Protocolo;
            }
        }
    }
    if (!servico.Executar()) GerarException(servico.Msg);
    return true;
}

// Cancels each loaded note in a batch of its own, all with the same batch number. The shared event
// list is cleared for every note, so events waiting there are lost. The first failure stops the
// loop with an exception, and notes handled before it stay cancelled.
bool TZUZuNFe::Cancelamento(const std::string& AJustificativa, int64_t ALote)
{
    if (NotasFiscais().Count() == 0) GerarException("ERRO: Nenhuma Nota Fiscal Eletrônica Informada!");
    for (int i = 0; i < NotasFiscais().Count(); ++i) {
        TNFeConsulta& consulta = WebServices().Consulta();
        // The query comes first because key and protocol for the event are taken from its reply.
        consulta.SetNFeChave("NFe" + NotasFiscais()[i].NumID());
        if (!consulta.Executar()) GerarException(consulta.Msg);
        const std::string chave = consulta.NFeChave();
        EventoNFe().Evento.Clear();
        TInfEvento& e = EventoNFe().Evento.New()->InfEvento;
        e.CNPJ = NotasFiscais()[i].NFe().Emit.CNPJCPF;
        // The first two digits of the key are the state's code, used here as the receiving
        // authority.
        e.cOrgao = StrToIntDef(chave.substr(0, 2), 0);
        e.dhEvento = Now();
        e.tpEvento = teCancelamento;
        e.chNFe = chave;
        e.detEvento.nProt = consulta.Protocolo;
        e.detEvento.xJust = AJustificativa;
        try {
            EnviarEvento(ALote);
        } catch (const std::exception& erro) {
            // The authority's reason stands for the failure; a failure before
            // any reply (a refused signature or schema) keeps its own text.
            const std::string motivo = WebServices().EnvEvento().EventoRetorno().xMotivo;
            GerarException(motivo.empty() ? std::string(erro.what()) : motivo);
        }
    }
    return true;
}

// Replaces the shared event list with copies of the letters and sends it. What EnviarEvento fills
// in therefore lands in the copies, and the letters stay as the caller wrote them. A new event
// field must be added to this list of assignments, or it won't be sent.
bool TZUZuNFe::EnviarCartaCorrecao(int64_t idLote)
{
    TInfEventoCollection& eventos = EventoNFe().Evento;
    eventos.Clear();
    TInfEventoCollection& cartas = CartaCorrecao().CCe().Evento;
    for (int i = 0; i < cartas.Count(); ++i) {
        const TInfEvento& de = cartas[i]->InfEvento;
        TInfEvento& para = eventos.New()->InfEvento;
        para.id = de.id;
        para.cOrgao = de.cOrgao;
        para.tpAmb = de.tpAmb;
        para.CNPJ = de.CNPJ;
        para.chNFe = de.chNFe;
        para.dhEvento = de.dhEvento;
        // Set here and not copied, so the event is sent as a correction letter whatever type the
        // entry carries.
        para.tpEvento = teCCe;
        para.nSeqEvento = de.nSeqEvento;
        para.versaoEvento = de.versaoEvento;
        para.detEvento.versao = de.detEvento.versao;
        para.detEvento.descEvento = de.detEvento.descEvento;
        para.detEvento.setxCondUso(de.detEvento.xCondUso);
        para.detEvento.xCorrecao = de.detEvento.xCorrecao;
    }
    return EnviarEvento(idLote);
}

// Generates the XML only if none is there yet, and prints the PDF before mailing, so a linked
// report is required. The attachment is named after the digits of the first event's id: "ID1101"
// gives "1101-procEventoNFe.xml".
void TZUZuNFe::EnviarEmailEvento(const std::string& sPara, const std::string& sAssunto,
                                 const std::vector<std::string>& sMensagem)
{
    TEventoNFe& lote = EventoNFe();
    if (lote.XmlEnvio.empty()) lote.GerarXml();
    ImprimirEventoPDF();
    std::string nome;
    if (lote.Evento.Count() > 0)
        for (char c : lote.Evento[0]->InfEvento.id)
            if (c >= '0' && c <= '9') nome += c;
    EnviarEmail(sPara, sAssunto, sMensagem, nome + "-procEventoNFe.xml");
}

// All five fields are set on every call, the unused ones to empty, because the service object is
// reused and would otherwise keep the previous search. A failed run raises the service's message,
// so the method returns true or not at all.
bool TZUZuNFe::DistribuicaoDFe(int AcUFAutor, const std::string& ACNPJCPF, const std::string& AultNSU,
                               const std::string& ANSU, const std::string& AchNFe)
{
    TDistribuicaoDFe& s = WebServices().DistribuicaoDFe();
    s.cUFAutor = AcUFAutor;
    s.CNPJCPF = ACNPJCPF;
    s.ultNSU = AultNSU;
    s.NSU = ANSU;
    s.chNFe = AchNFe;
    if (!s.Executar()) GerarException(s.Msg);
    return true;
}

// This and the two methods below each fill one of the three search fields and leave the other two
// empty.
bool TZUZuNFe::DistribuicaoDFePorChaveNFe(int AcUFAutor, const std::string& ACNPJCPF, const std::string& AchNFe)
{
    return DistribuicaoDFe(AcUFAutor, ACNPJCPF, {}, {}, AchNFe);
}

bool TZUZuNFe::DistribuicaoDFePorUltNSU(int AcUFAutor, const std::string& ACNPJCPF, const std::string& AultNSU)
{
    return DistribuicaoDFe(AcUFAutor, ACNPJCPF, AultNSU, {}, {});
}

bool TZUZuNFe::DistribuicaoDFePorNSU(int AcUFAutor, const std::string& ACNPJCPF, const std::string& ANSU)
{
    return DistribuicaoDFe(AcUFAutor, ACNPJCPF, {}, ANSU, {});
}
