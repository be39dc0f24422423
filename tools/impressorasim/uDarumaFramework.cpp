// Stand-in for the Daruma library "DarumaFramework": the DUAL functions the
// Daruma drivers call. Text comes with the library's markup tags and prints
// as ESC/POS on the device of the port named in the library's configuration
// file "DarumaFramework.xml" (DUAL/PortaComunicacao), which the library
// writes, the first time it is loaded, in the program's folder. It prints
// only when that file names the DUAL printers (START/Produto "DUAL").
// Answers: 1 done, -1 the printer did not take it, -2 the configuration
// names no DUAL printer. See README.md.

#include "platform/uFiles.h"
#include "platform/uSysUtils.h"
#include "platform/uXmlParse.h"

#include "tools/impressorasim/uEscPos.h"
#include "tools/impressorasim/uImpressoraSim.h"

#include <cstring>
#include <libxml/tree.h>
#include <string>
#include <unistd.h>

using namespace impressorasim;

namespace {

// Each exported function hands its work to Chamar as a lambda. The text and drawer calls both end
// in Imprimir, which checks the loaded configuration, opens the device for that one job and puts a
// fresh printer setup in front of the bytes; text first passes through Traduzir. The configuration
// is read once, by a static object built at load time, so an edit to the XML file counts only
// after the library is loaded again. The starting text below names "MFD", so printing answers -2
// until Produto is changed to "DUAL". The cutter calls share gGuilhotina and never touch the
// device.
const char* const kConfiguracaoInicial = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                         "<DARUMAFRAMEWORK>\n"
                                         "  <START>\n"
                                         "    <Produto>MFD</Produto>\n"
                                         "    <LocalArquivos>.</LocalArquivos>\n"
                                         "  </START>\n"
                                         "  <DUAL>\n"
                                         "    <PortaComunicacao>USB</PortaComunicacao>\n"
                                         "    <Velocidade>9600</Velocidade>\n"
                                         "    <ControleAutomatico>0</ControleAutomatico>\n"
                                         "    <EncontrarDUAL>0</EncontrarDUAL>\n"
                                         "    <Termica>0</Termica>\n"
                                         "    <EnterFinal>1</EnterFinal>\n"
                                         "  </DUAL>\n"
                                         "</DARUMAFRAMEWORK>\n";

// Produto starts empty, which Imprimir refuses just like a wrong product, while Porta has a usable
// default.
struct TConfiguracao {
    std::string Produto;
    std::string Porta = "USB";
};

TConfiguracao gConfiguracao;
// The cutter: -1 as the settings say, otherwise as last configured.
int gGuilhotina = -1;

// [DARUMA] Pasta, otherwise the folder of the program that loaded us.
std::string PastaConfiguracao()
{
    const TMemIniFile ini(ArquivoConfiguracao());
    const std::string pasta = Trim(ini.ReadString("DARUMA", "Pasta", ""));
    if (!pasta.empty()) return IncludeTrailingPathDelimiter(pasta);
    char exe[4096];
    // readlink adds no terminating zero, so the string is built from the returned length; a
    // failure gives -1 and falls back to the current folder.
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    return n > 0 ? ExtractFilePath(std::string(exe, size_t(n))) : std::string("./");
}

// Looks only at direct children and takes the first element of that name. A null parent, a missing
// element and an empty one all give an empty string.
std::string TextoDe(xmlNodePtr pai, const char* nome)
{
    if (!pai) return std::string();
    for (xmlNodePtr n = pai->children; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE || std::strcmp(reinterpret_cast<const char*>(n->name), nome) != 0) continue;
        // libxml2 returns an allocated copy here, so the text is copied into the string before
        // xmlFree releases it.
        xmlChar* conteudo = xmlNodeGetContent(n);
        std::string texto = conteudo ? reinterpret_cast<const char*>(conteudo) : "";
        xmlFree(conteudo);
        return Trim(texto);
    }
    return std::string();
}

// Accepts a null parent and may return null, so a lookup through a missing section ends as empty
// text in TextoDe.
xmlNodePtr Filho(xmlNodePtr pai, const char* nome)
{
    for (xmlNodePtr n = pai ? pai->children : nullptr; n; n = n->next)
        if (n->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(n->name), nome) == 0) return n;
    return nullptr;
}

// Runs inside a static constructor, where an escaping exception would end the host program; any
// failure therefore goes back to the defaults, and printing then answers -2.
void Carregar()
{
    try {
        const std::string arquivo = PastaConfiguracao() + "DarumaFramework.xml";
        // Written only when absent, so settings edited by hand survive later loads.
        if (!FileExists(arquivo)) WriteFileBytes(arquivo, kConfiguracaoInicial);
        xmlDocPtr doc = ParseXmlFile(arquivo);
        xmlNodePtr raiz = xmlDocGetRootElement(doc);
        gConfiguracao.Produto = TextoDe(Filho(raiz, "START"), "Produto");
        const std::string porta = TextoDe(Filho(raiz, "DUAL"), "PortaComunicacao");
        // A missing or blank port keeps the default "USB".
        if (!porta.empty()) gConfiguracao.Porta = porta;
        xmlFreeDoc(doc);
    } catch (...) {
        gConfiguracao = TConfiguracao();
    }
}

// The library writes its configuration when it is first loaded, and reads
// it on every load: made after the globals above, so it finds them ready.
const struct TCarga {
    TCarga() { Carregar(); }
} gCarga;

// compare throws when i is past the end of s, so callers keep i within the text; a remainder
// shorter than the mark simply does not match.
bool Comeca(const std::string& s, size_t i, const char* marca) { return s.compare(i, std::strlen(marca), marca) == 0; }

// The ESC/POS of a tagged text. Tags the library does not know print as
// they are.
std::string Traduzir(const std::string& texto)
{
    struct TMarca {
        const char* tag;
        std::string comando;
    };
    // Every tag ends in ">", so none is the start of another and their order is free. The cut
    // matches only as the whole pair "<gui></gui>"; "</e>" is swallowed without output.
    const TMarca simples[] = {
        {"<b>", escpos::Negrito(true)},
        {"</b>", escpos::Negrito(false)},
        {"<c>", escpos::FonteB(true)},
        {"</c>", escpos::FonteB(false)},
        {"<e>", escpos::FonteB(false)},
        {"</e>", ""},
        {"<ce>", escpos::Alinhamento(1)},
        {"</ce>", escpos::Alinhamento(0)},
        {"<gui></gui>", escpos::Avancar(3) + escpos::Cortar(false)},
    };
    const escpos::TConfiguracaoCodigo codigo{50, 2, 0, 0, 0};
    std::string saida;
    size_t i = 0;
    while (i < texto.size()) {
        if (texto[i] != '<') {
            saida += texto[i++];
            continue;
        }
        bool achou = false;
        for (const TMarca& m : simples) {
            if (Comeca(texto, i, m.tag)) {
                saida += m.comando;
                i += std::strlen(m.tag);
                achou = true;
                break;
            }
        }
        if (achou) continue;
        // For "<code39>123</code39>" at i = 0 the data starts at 8, fim is 11, dados is "123" and
        // i moves on to 20.
        for (const char* simbolo : {"code128", "code39", "qrcode"}) {
            const std::string abre = std::string("<") + simbolo + ">";
            const std::string fecha = std::string("</") + simbolo + ">";
            if (!Comeca(texto, i, abre.c_str())) continue;
            const size_t fim = texto.find(fecha, i + abre.size());
            // Without a closing tag the symbol is not drawn: achou stays false and the opening tag
            // prints as plain text.
            if (fim == std::string::npos) break;
            std::string dados = texto.substr(i + abre.size(), fim - i - abre.size());
            if (std::strcmp(simbolo, "qrcode") == 0) {
                char correcao = 'M';
                const size_t c = dados.find("<correcao>");
                if (c != std::string::npos) {
                    const size_t f = dados.find("</correcao>", c);
                    // The 10 is the length of "<correcao>". In "abc<correcao>H</correcao>" c is 3
                    // and f is 14, so one character is read at 13: "H". Without a closing tag one
                    // character is taken as well, and a level of another length leaves 'M'.
                    const std::string nivel = dados.substr(c + 10, f == std::string::npos ? 1 : f - c - 10);
                    if (nivel.size() == 1) correcao = nivel[0];
                    // Erases from the tag to the end, so the data to encode must come before it.
                    dados.erase(c);
                }
                saida += escpos::QRCode(dados, 4, correcao);
            } else if (std::strcmp(simbolo, "code128") == 0) {
                saida += escpos::Code128(dados, codigo);
            } else {
                saida += escpos::Code39(dados, codigo);
            }
            i = fim + fecha.size();
            achou = true;
            break;
        }
        // Emits only the "<" and moves one character on, so a known tag right after it is still
        // recognised.
        if (!achou) saida += texto[i++];
    }
    return saida;
}

int Imprimir(const TMemIniFile& ini, const std::string& escPos)
{
    // Checked before the device is opened, so a wrong product never touches the port.
    if (gConfiguracao.Produto != "DUAL") return -2;
    TDispositivo porta;
    if (!porta.Abrir(ini, gConfiguracao.Porta, 9600)) return -1;
    // Sent with every job, so bold, font or alignment left on by one text does not carry into the
    // next, and the 1252 character table is selected again after the reset.
    const std::string inicio = escpos::Inicializar() + escpos::TabelaDeCaracteres(escpos::TabelaDaPagina(1252));
    return porta.Escrever(inicio + escPos) ? 1 : -1;
}

}  // namespace

IMPRESSORA_API int iImprimirTexto_DUAL_DarumaFramework(const char* texto, int tamanho)
{
    return Chamar("iImprimirTexto_DUAL_DarumaFramework", {Texto(texto), Numero(tamanho)}, -1,
                  [&](const TMemIniFile& ini) { return Imprimir(ini, Traduzir(Bytes(texto, tamanho))); });
}

IMPRESSORA_API int regEnterFinal_DUAL_DarumaFramework(const char* valor)
{
    // The value is accepted without changing any state here.
    return Chamar("regEnterFinal_DUAL_DarumaFramework", {Texto(valor)}, -1, [](const TMemIniFile&) { return 1; });
}

IMPRESSORA_API int regTermica_DUAL_DarumaFramework(const char* valor)
{
    return Chamar("regTermica_DUAL_DarumaFramework", {Texto(valor)}, -1, [](const TMemIniFile&) { return 1; });
}

IMPRESSORA_API int iAcionarGaveta_DUAL_DarumaFramework()
{
    // The drawer pulse goes out through the printer, so it gives the same -1 and -2 answers as
    // printing text.
    return Chamar("iAcionarGaveta_DUAL_DarumaFramework", {}, -1,
                  [](const TMemIniFile& ini) { return Imprimir(ini, escpos::Gaveta(0, 50, 200)); });
}

IMPRESSORA_API int rStatusGuilhotina_DUAL_DarumaFramework()
{
    // [DARUMA] Guilhotina: 1 a working cutter (the default), 0 one that is
    // switched off until configured.
    return Chamar("rStatusGuilhotina_DUAL_DarumaFramework", {}, -1, [](const TMemIniFile& ini) {
        // A configured value, including 0, wins over the settings; before that, any setting other
        // than 1 reads as 0.
        return gGuilhotina >= 0 ? gGuilhotina : (ini.ReadInteger("DARUMA", "Guilhotina", 1) == 1 ? 1 : 0);
    });
}

IMPRESSORA_API int iConfigurarGuilhotina_DUAL_DarumaFramework(int habilitar, int linhas)
{
    return Chamar("iConfigurarGuilhotina_DUAL_DarumaFramework", {Numero(habilitar), Numero(linhas)}, -1,
                  [&](const TMemIniFile&) {
                      // Refused values leave the earlier cutter state as it was; 0 and 10 lines
                      // are both accepted.
                      if ((habilitar != 0 && habilitar != 1) || linhas < 0 || linhas > 10) return -2;
                      // Kept in memory only, so a new load starts again from the settings.
                      gGuilhotina = habilitar;
                      return 1;
                  });
}
