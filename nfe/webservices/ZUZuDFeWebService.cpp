/*
 * Runs one SOAP call from Executar, whose steps hand data on through the public string members.
 * DefinirDadosMsg fills DadosMsg, DefinirEnvelopeSoap wraps it into EnvelopeSoap, Enviar1Vez
 * stores the raw reply in RetornoWS, and TratarResposta interprets it. InicializarServico has to
 * come first, because the envelope uses Servico as its namespace and the transport needs URL and
 * SoapAction. Configuration, logging, file saving and transport belong to the owner, which is held
 * by reference and must outlive the service.
 */
#include "nfe/webservices/ZUZuDFeWebService.h"

#include "platform/uSysUtils.h"

#include "nfe/xml/ZUZuDFeException.h"

namespace {

// Tells whether a tag name ends at this character, so a search for "ret" accepts "<ret>" and
// "<ret/>" but not "<retorno>".
bool NomeTermina(char c) { return c == ' ' || c == '>' || c == '\t' || c == '\r' || c == '\n' || c == '/'; }

}  // namespace

TDFeWebService::TDFeWebService(TZUZuDFe& AOwner) : FPDFeOwner(AOwner), FPConfiguracoes(AOwner.Configuracoes())
{
    SoapEnvelopeAtributtes =
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
        "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"";
    // The derived part does not exist yet, so only this class's Clear can run here; an override of
    // Clear first takes effect when InicializarServico calls it.
    TDFeWebService::Clear();
}

// Drops what the previous call left behind. URL, Servico, SoapAction and EnvelopeSoap are not
// touched, because later steps set them again.
void TDFeWebService::Clear()
{
    DadosMsg.clear();
    RetornoWS.clear();
    RetWS.clear();
    Msg.clear();
    HttpResultCode = 0;
}

void TDFeWebService::FazerLog(const std::string& AMsg, bool Exibir)
{
    // The default GerarMsgLog returns an empty text, so a service that does not override it adds
    // no log entry here.
    if (AMsg.empty()) return;
    const bool tratado = FPDFeOwner.FazerLog(AMsg);
    // Showing the summary belongs to the screens; this layer only logs.
    (void)tratado;
    (void)Exibir;
}

void TDFeWebService::GerarException(const std::string& AMsg, const std::exception* E)
{
    FPDFeOwner.GerarException(AMsg, E);
}

void TDFeWebService::InicializarServico()
{
    Clear();
    DefinirURL();
    if (URL.empty()) GerarException("URL não definida para: " + ClassName());
    // The documents, the certificate's exchange and the authority's replies
    // travel only over TLS: an address of the table that is not HTTPS is
    // refused before anything is sent.
    if (LowerCase(Trim(URL)).rfind("https://", 0) != 0)
        GerarException("O endereço do serviço " + ClassName() + " não usa HTTPS e foi recusado: " + URL);
    DefinirServicoEAction();
    if (Servico.empty()) GerarException("Servico não definido para: " + ClassName());
    if (SoapAction.empty()) GerarException("SoapAction não definido para: " + ClassName());
    // "*" is how a service states that it has no action: it passes the empty check above and is
    // then sent as an empty SoapAction, while a forgotten action is still reported.
    if (SoapAction == "*") SoapAction.clear();
}

void TDFeWebService::DefinirServicoEAction()
{
    Servico.clear();
    SoapAction.clear();
    GerarException("DefinirServicoEAction não implementado para: " + ClassName());
}

void TDFeWebService::DefinirURL() { GerarException("DefinirURL não implementado para: " + ClassName()); }

void TDFeWebService::DefinirDadosMsg()
{
    DadosMsg.clear();
    GerarException("DefinirDadosMsg não implementado para: " + ClassName());
}

bool TDFeWebService::TratarResposta()
{
    GerarException("TratarResposta não implementado para: " + ClassName());
    return false;
}

std::string TDFeWebService::GerarVersaoDadosSoap()
{
    GerarException("GerarVersaoDadosSoap não implementado para: " + ClassName());
    return {};
}

std::string TDFeWebService::GerarCabecalhoSoap() { return GerarUFSoap() + GerarVersaoDadosSoap(); }

std::string TDFeWebService::GerarUFSoap()
{
    return "<cUF>" + std::to_string(FPConfiguracoes.WebServices().UFCodigo()) + "</cUF>";
}

// The stamp has a resolution of one second and is taken separately for request and reply, so the
// two files of one call can carry different prefixes.
std::string TDFeWebService::GerarPrefixoArquivo() { return FormatDateTime("yyyymmddhhnnss", Now()); }

std::string TDFeWebService::GetUrlWsd() { return FPDFeOwner.GetNameSpaceURI() + "/wsdl/"; }

// DadosMsg is inserted as raw markup, so it must already be well-formed XML. With the default
// names the body becomes <soap12:Body><nfeDadosMsg
// xmlns="...">DadosMsg</nfeDadosMsg></soap12:Body>. An empty HeaderElement leaves the whole header
// out, and GerarCabecalhoSoap is then not called.
void TDFeWebService::DefinirEnvelopeSoap()
{
    std::string t = "<" + SoapVersion + ":Envelope " + SoapEnvelopeAtributtes + ">";
    if (!HeaderElement.empty())
        t += "<" + SoapVersion + ":Header><" + HeaderElement + " xmlns=\"" + Servico + "\">" + GerarCabecalhoSoap() +
             "</" + HeaderElement + "></" + SoapVersion + ":Header>";
    t += "<" + SoapVersion + ":Body><" + BodyElement + " xmlns=\"" + Servico + "\">" + DadosMsg + "</" + BodyElement +
         "></" + SoapVersion + ":Body></" + SoapVersion + ":Envelope>";
    EnvelopeSoap = t;
}

// Two independent switches: the general one saves the bare message, the web service one the
// envelope. This runs before EnviarDados, so the saved envelope does not yet show the XML
// declaration that may be added there.
void TDFeWebService::SalvarEnvio()
{
    if (ArqEnv.empty()) return;
    const std::string prefixo = GerarPrefixoArquivo();
    if (FPConfiguracoes.Geral().Salvar) FPDFeOwner.Gravar(prefixo + "-" + ArqEnv + ".xml", DadosMsg);
    if (FPConfiguracoes.WebServices().Salvar) FPDFeOwner.Gravar(prefixo + "-" + ArqEnv + "-soap.xml", EnvelopeSoap);
}

void TDFeWebService::SalvarResposta()
{
    if (ArqResp.empty()) return;
    const std::string prefixo = GerarPrefixoArquivo();
    if (FPConfiguracoes.Geral().Salvar) FPDFeOwner.Gravar(prefixo + "-" + ArqResp + ".xml", RetWS);
    if (FPConfiguracoes.WebServices().Salvar) FPDFeOwner.Gravar(prefixo + "-" + ArqResp + "-soap.xml", RetornoWS);
}

void TDFeWebService::Enviar1Vez()
{
    TDFeSSL& ssl = FPDFeOwner.SSL();
    // A registered OnTransmit handler replaces the built-in transport entirely. It reports failure
    // through a non-zero internal code, which is turned into the exception type that EnviarDados
    // catches.
    if (FPDFeOwner.OnTransmit) {
        int codigo = 0, interno = 0;
        std::string resposta;
        FPDFeOwner.OnTransmit(EnvelopeSoap, URL, SoapAction, MimeType, resposta, codigo, interno);
        RetornoWS = resposta;
        HttpResultCode = codigo;
        if (interno != 0) throw EZUZuDFeException("Erro ao Transmitir");
        return;
    }
    try {
        RetornoWS = ssl.Enviar(EnvelopeSoap, URL, SoapAction, MimeType, AuthorizationHeader, ValidateReturnCode);
        HttpResultCode = ssl.HTTPResultCode();
    } catch (...) {
        // Keeps the HTTP status on failure too, because the OnTransmitError handler receives it.
        HttpResultCode = ssl.HTTPResultCode();
        throw;
    }
}

void TDFeWebService::EnviarDados()
{
    RetWS.clear();
    RetornoWS.clear();

    const TCertificadosConf& cert = FPConfiguracoes.Certificados();
    // Expiry is checked only when a certificate is configured by serial number, PFX data or PFX
    // path, and before anything is transmitted.
    if ((!cert.NumeroSerie().empty() || !cert.DadosPFX().empty() || !cert.ArquivoPFX().empty()) &&
        cert.VerificarValidade) {
        const TDateTime venc = FPDFeOwner.SSL().CertDataVenc();
        if (Now() > venc)
            GerarException("Data de Validade do Certificado já expirou: " + FormatDateTime("dd/mm/yyyy", venc));
    }

    const std::string tipo = LowerCase(MimeType);
    const std::string envLower = LowerCase(EnvelopeSoap);
    // Makes sure an XML envelope starts with a UTF-8 declaration. The usual <?xml version="1.0"
    // encoding="UTF-8"?> has 38 characters, so the first 50 are enough to find it; a declaration
    // with another encoding is cut out and replaced. An envelope that contains a signature element
    // is left byte for byte as it was built.
    if ((MimeType.empty() || tipo.find("xml") != std::string::npos) && !EnvelopeSoap.empty() &&
        envLower.find("<signature") == std::string::npos) {
        const std::string inicio = envLower.substr(0, 50);
        const size_t enc = inicio.find("encoding");
        if (enc == std::string::npos || inicio.find("utf-8", enc) == std::string::npos) {
            const size_t a = EnvelopeSoap.find("<?xml");
            if (a != std::string::npos) {
                const size_t b = EnvelopeSoap.find("?>", a);
                if (b != std::string::npos) EnvelopeSoap.erase(a, b + 2 - a);
            }
            EnvelopeSoap = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + EnvelopeSoap;
        }
    }

    // The loop sets no limit of its own on attempts: it repeats as long as the OnTransmitError
    // handler asks for a retry.
    while (true) {
        try {
            Enviar1Vez();
            return;
        } catch (const EZUZuDFeException& e) {
            TDFeSSL& ssl = FPDFeOwner.SSL();
            const int interno = ssl.InternalErrorCode();
            bool tratado = false, retentar = false;
            if (FPDFeOwner.OnTransmitError)
                FPDFeOwner.OnTransmitError(HttpResultCode, interno, URL, EnvelopeSoap, SoapAction, retentar, tratado);
            // 10060 is the Winsock code for a connection timeout. It is tested before the
            // handler's answers, so a timeout ends the call even if a retry was requested.
            if (interno == 10060) throw EZUZuDFeExceptionTimeOut("Connection Time Out");
            if (retentar) {
                RetWS.clear();
                RetornoWS.clear();
                continue;
            }
            if (tratado) return;
            throw;
        }
    }
}

// Tests the extracted result, not the raw reply: text that arrived without a usable result also
// counts as no answer, and is appended to the message for diagnosis.
void TDFeWebService::VerificarSemResposta()
{
    if (RetWS.empty()) {
        std::string m = "Erro ao obter resposta do webservice.";
        if (!RetornoWS.empty()) m += "\r\n" + RetornoWS;
        GerarException(m);
    }
}

// Positions are found in a lower-case copy and applied to the original text, which makes the
// search case-insensitive but relies on LowerCase keeping the byte length.
std::string TDFeWebService::SeparaDadosResultado(const std::string& AResposta, const std::string& ANome)
{
    const std::string texto = LowerCase(AResposta);
    const std::string nome = LowerCase(ANome);
    auto procurar = [&](const std::string& tag) -> std::string {
        size_t p = 0;
        while ((p = texto.find("<" + tag, p)) != std::string::npos) {
            const size_t depois = p + 1 + tag.size();
            if (depois < texto.size() && NomeTermina(texto[depois])) {
                const size_t fimTag = texto.find('>', depois);
                if (fimTag == std::string::npos) return {};
                if (texto[fimTag - 1] == '/') return {};  // an empty element
                // For "<r>ab</r>" the start tag ends at 2 and "/r>" is found at 6, so the content
                // is the 6 - 1 - 3 = 2 characters from position 3: "ab".
                const size_t fecho = texto.find("/" + tag + ">", fimTag + 1);
                if (fecho == std::string::npos || fecho == 0) return {};
                // The content ends before the "<" of the closing tag.
                return Trim(AResposta.substr(fimTag + 1, fecho - 1 - (fimTag + 1)));
            }
            p = depois;
        }
        return {};
    };
    std::string r = procurar(nome);
    if (r.empty()) {
        // Second attempt for prefixed names: in "<ns:r>" the text between "<" and ":r" gives the
        // prefix "ns", and the search runs again for "ns:r". If the first hit is a closing tag,
        // its slash is removed from the prefix.
        const size_t dp = texto.find(":" + nome);
        if (dp != std::string::npos) {
            const size_t lt = texto.rfind('<', dp);
            if (lt != std::string::npos) {
                std::string prefixo = texto.substr(lt + 1, dp - lt - 1);
                if (!prefixo.empty() && prefixo[0] == '/') prefixo.erase(0, 1);
                r = procurar(prefixo + ":" + nome);
            }
        }
    }
    return r;
}

std::string TDFeWebService::ExtrairResultado(std::initializer_list<const char*> ANomes) const
{
    for (const char* nome : ANomes) {
        std::string r = SeparaDadosResultado(RetornoWS, nome);
        if (!r.empty()) return r;
    }
    return {};
}

void TDFeWebService::AssinarXML(const std::string& AXML, const std::string& docElement, const std::string& infElement,
                                const std::string& MsgErro, const std::string& SignatureNode,
                                const std::string& SelectionNamespaces, const std::string& IdSignature)
{
    try {
        // DadosMsg is assigned only after signing succeeds, so a failure leaves the earlier
        // message in place.
        DadosMsg =
            FPDFeOwner.SSL().Assinar(AXML, docElement, infElement, SignatureNode, SelectionNamespaces, IdSignature);
    } catch (const std::exception& e) {
        GerarException(MsgErro.empty() ? std::string() : MsgErro, &e);
    }
}

bool TDFeWebService::Executar()
{
    bool resultado = false;
    FazerLog("Inicio " + ClassName(), false);
    // Stands outside the try block, so a failure during initialisation does not run
    // FinalizarServico.
    InicializarServico();
    try {
        DefinirDadosMsg();
        DefinirEnvelopeSoap();
        SalvarEnvio();
        try {
            EnviarDados();
            try {
                resultado = TratarResposta();
                if (FPDFeOwner.OnTransmitted) FPDFeOwner.OnTransmitted(EnvelopeSoap, HttpResultCode);
            } catch (...) {
                // The reply is logged and saved even when reading it fails, since that is when its
                // text is needed most.
                FazerLog(GerarMsgLog(), true);
                SalvarResposta();
                throw;
            }
            FazerLog(GerarMsgLog(), true);
            SalvarResposta();
        } catch (const EZUZuDFeException& e) {
            // If the owner's log reports the error as handled, the exception stops here and the
            // caller just gets false; otherwise it goes on to the caller.
            if (!FPDFeOwner.FazerLog("ERRO: " + e.Message())) throw;
            resultado = false;
        } catch (const std::exception& e) {
            resultado = false;
            GerarException(GerarMsgErro(e), &e);
        }
    } catch (...) {
        FinalizarServico();
        throw;
    }
    FinalizarServico();
    return resultado;
}
