/*
 * Prints by accumulation: the text, barcode and QR code methods only append to sImprimir, and
 * CortaPapel adds the ending and sends it all. The constructor's order matters: look for the
 * configuration file, load, adjust and reload if the file is new, bind the entries, then ask for
 * the cutter. What that last step finds, FTemGuilhotina, decides how every printout ends. Text to
 * be printed passes through SemMarcacao before the driver's own tags are put around it. The drawer
 * is the exception, acting at once through its own entry.
 */
#include "devices/printer/uImpressoraDarumaFramewordDLL.h"

#include "platform/uClasses.h"
#include "platform/uEncoding.h"
#include "platform/uFiles.h"
#include "platform/uSysUtils.h"
#include "platform/uXmlParse.h"

#include "shell/uFuncoesUteis.h"

#include <cstring>
#include <libxml/tree.h>

namespace {

const char* const kNaoLocalizada = "DLL DarumaFramework.dll não localizada";
const char* const kNaoPronta = "Impressora não está pronta";

std::string CaminhoConfiguracao() { return ProgramFolder() + TImpressoraDarumaFramewordDLL::ArquivoConfiguracao; }

// Plain ASCII ranges rather than the C character functions, whose result depends on the locale and
// which are undefined for negative values, such as accented Windows-1252 bytes where char is
// signed.
bool Marcador(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// The child element of that name, made when the file lacks it.
xmlNodePtr Filho(xmlNodePtr pai, const char* nome)
{
    // Only elements are compared, because the blanks and line breaks between them are nodes too.
    // The first match wins; a missing element is added at the end.
    for (xmlNodePtr n = pai->children; n; n = n->next)
        if (n->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(n->name), nome) == 0) return n;
    return xmlNewChild(pai, nullptr, BAD_CAST nome, nullptr);
}

void DefinirTexto(xmlNodePtr pai, const char* nome, const char* texto)
{
    // Replaces whatever the element held, so running it over a file that already has the value
    // changes nothing.
    xmlNodeSetContent(Filho(pai, nome), BAD_CAST texto);
}

}  // namespace

TImpressoraDarumaFramewordDLL::TImpressoraDarumaFramewordDLL()
    : TImpressoraDarumaFramewordDLL("TImpressoraDarumaFramewordDLL")
{
}

// Runs while the members are still being initialised, so it is static and touches none of them.
bool TImpressoraDarumaFramewordDLL::Iniciar()
{
    DebugTXT("Inicio TImpressoraDarumaDR700.Preparar");
    return FileExists(CaminhoConfiguracao());
}

// The configuration file is looked for before the library is loaded (a
// member made before it): the library writes the file when it is first
// loaded.
TImpressoraDarumaFramewordDLL::TImpressoraDarumaFramewordDLL(const std::string& classe)
    : FConfiguracaoExistia(Iniciar()), Dll_Hwd(classe, NomeDll, ArquivoPadrao, kNaoLocalizada)
{
    sImprimir.clear();
    // True only when the file was absent before the load and present after it. A file found at the
    // start is left alone, which keeps settings made by hand.
    if (!FConfiguracaoExistia && FileExists(CaminhoConfiguracao())) {
        ConfigurarParaDual();
        // The library reads its configuration when it is loaded.
        Dll_Hwd.Descarregar();
        // The reload comes before any Ligar: pointers bound to the first load would be stale once
        // it was unloaded.
        Dll_Hwd.Recarregar();
    }
    Dll_Hwd.Ligar(FiImprimirTexto, "iImprimirTexto_DUAL_DarumaFramework");
    Dll_Hwd.Ligar(FregEnterFinal, "regEnterFinal_DUAL_DarumaFramework");
    Dll_Hwd.Ligar(FregTermica, "regTermica_DUAL_DarumaFramework");
    Dll_Hwd.Ligar(FiAcionarGaveta, "iAcionarGaveta_DUAL_DarumaFramework");
    Dll_Hwd.Ligar(FrStatusGuilhotina, "rStatusGuilhotina_DUAL_DarumaFramework");
    Dll_Hwd.Ligar(FiConfigurarGuilhotina, "iConfigurarGuilhotina_DUAL_DarumaFramework");
    FregEnterFinal("0");
    FregTermica("1");
    // Needs the two cutter entries bound above. It never raises, so a printer that does not answer
    // still gives a working driver.
    DetectarGuilhotina();
    DebugTXT("Final TImpressoraDarumaDR700.Preparar");
}

void TImpressoraDarumaFramewordDLL::ConfigurarParaDual() const
{
    const std::string caminho = CaminhoConfiguracao();
    xmlDocPtr doc = nullptr;
    try {
        doc = ParseXmlFile(caminho);
    } catch (const std::exception& e) {
        // The parser's error is raised again with the file's name in front, so the operator can
        // tell which file to look at.
        throw Exception(std::string("Erro ao configurar o arquivo ") + ArquivoConfiguracao + ": " + e.what());
    }
    // Frees the document on every way out, including the exceptions for an empty document and for
    // a failed save.
    struct TLibera {
        xmlDocPtr doc;
        ~TLibera() { xmlFreeDoc(doc); }
    } libera{doc};
    xmlNodePtr raiz = xmlDocGetRootElement(doc);
    if (!raiz) throw Exception(std::string("Erro ao configurar o arquivo ") + ArquivoConfiguracao);
    // Filho creates what is missing, so a file without START or DUAL ends up with both sections
    // instead of failing.
    DefinirTexto(Filho(raiz, "START"), "Produto", "DUAL");
    xmlNodePtr dual = Filho(raiz, "DUAL");
    DefinirTexto(dual, "ControleAutomatico", "1");
    DefinirTexto(dual, "EncontrarDUAL", "2");
    if (xmlSaveFile(caminho.c_str(), doc) < 0)
        throw Exception(std::string("Erro ao gravar o arquivo ") + ArquivoConfiguracao);
}

void TImpressoraDarumaFramewordDLL::DetectarGuilhotina()
{
    try {
        iRetorno = FrStatusGuilhotina();
        // An answer of 0 gets one attempt at enabling the cutter and a second question. Thus 0
        // then 1 gives a cutter, 0 then 0 gives none, and a first answer that is neither 0 nor 1
        // gives none without an attempt.
        if (iRetorno == 0) {
            FiConfigurarGuilhotina(1, 5);
            iRetorno = FrStatusGuilhotina();
        }
        FTemGuilhotina = iRetorno == 1;
    } catch (...) {
        // Any exception counts as no cutter, and CortaPapel then ends with blank lines.
        FTemGuilhotina = false;
    }
}

// Copies byte by byte and looks ahead after each "<" for an optional "/", a name and ">". So "<b>"
// becomes "< b>" and "</gui>" becomes "< /gui>", while "a<b" and "<>" stay as they are. The
// look-ahead does not move i, so in "<<b>" the second "<" is still examined and broken.
std::string TImpressoraDarumaFramewordDLL::SemMarcacao(const std::string& pTexto)
{
    std::string saida;
    saida.reserve(pTexto.size());
    for (size_t i = 0; i < pTexto.size(); ++i) {
        saida += pTexto[i];
        if (pTexto[i] != '<') continue;
        size_t j = i + 1;
        if (j < pTexto.size() && pTexto[j] == '/') ++j;
        const size_t inicioNome = j;
        while (j < pTexto.size() && Marcador(pTexto[j])) ++j;
        // "<name>" and "</name>" are what the library reads as tags.
        if (j > inicioNome && j < pTexto.size() && pTexto[j] == '>') saida += ' ';
    }
    return saida;
}

void TImpressoraDarumaFramewordDLL::Acrescentar(const std::string& pTextoAnsi, TTipoFonte fonte, bool negrito)
{
    std::string t = pTextoAnsi;
    // Bold goes innermost and the font outside it, so the tags nest properly: a bold elite "X"
    // becomes "<e><b>X</b></e>". The normal font gets no tag. The text must already have been
    // through SemMarcacao, since here it can no longer be told from the tags.
    if (negrito) t = "<b>" + t + "</b>";
    if (fonte == tfComprimida) t = "<c>" + t + "</c>";
    else if (fonte == tfElite)
        t = "<e>" + t + "</e>";
    sImprimir += t;
}

void TImpressoraDarumaFramewordDLL::Imprimir(const std::string& pLinha, TTipoFonte fonte, bool negrito, bool, bool)
{
    // The underline and expanded flags are ignored, unlike bold and font.
    Acrescentar(SemMarcacao(Utf8ToAnsi(pLinha)), fonte, negrito);
}

void TImpressoraDarumaFramewordDLL::ImprimirLn(const std::string& pLinha, TTipoFonte fonte, bool negrito, bool, bool)
{
    Acrescentar(SemMarcacao(Utf8ToAnsi(pLinha)) + "\n", fonte, negrito);
}

void TImpressoraDarumaFramewordDLL::ImprimirTexto(const TStringList& pTexto)
{
    // Lines go in without font or bold tags, each with its own line break.
    for (int i = 0; i < pTexto.Count(); ++i) sImprimir += SemMarcacao(Utf8ToAnsi(pTexto[i])) + "\n";
}

void TImpressoraDarumaFramewordDLL::ImprimirCodigoBarras(const std::string& pDados, TCodigoBarras tipoCodigo)
{
    // Every type other than tcCode39 uses the code128 tag.
    if (tipoCodigo == tcCode39) sImprimir += "<ce><code39>" + pDados + "</code39></ce>\n";
    else
        sImprimir += "<ce><code128>" + pDados + "</code128></ce>\n";
}

void TImpressoraDarumaFramewordDLL::ImprimirQRCode(const std::string& pDados)
{
    sImprimir += " \n<ce><qrcode>" + pDados + "<correcao>M</correcao></qrcode></ce> \n";
}

void TImpressoraDarumaFramewordDLL::CortaPapel()
{
    if (FTemGuilhotina) sImprimir += "<gui></gui>\n";
    else
        sImprimir += " \n \n \n \n \n";
    if (!Dll_Hwd.Carregada()) throw Exception(kNaoPronta);
    // Whatever the answer, this printout is done with: a retry prints it
    // again from the start, and the next printout must not carry it.
    const std::string texto = std::move(sImprimir);
    // A moved-from string has an unspecified value, so only this clear guarantees that the next
    // printout starts empty.
    sImprimir.clear();
    iRetorno = FiImprimirTexto(texto.c_str(), 0);
    if (iRetorno != 1) throw Exception(kNaoPronta);
}

void TImpressoraDarumaFramewordDLL::AbrirGaveta()
{
    // Does not go through sImprimir, so the drawer opens even while a printout is still being
    // collected and leaves that text untouched.
    iRetorno = FiAcionarGaveta();
    if (iRetorno != 1) throw Exception(kNaoPronta);
}
