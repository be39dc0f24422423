#include "tests/devices/printer/uImpressoraSimFixture.h"

#include "platform/uClasses.h"
#include "platform/uFiles.h"
#include "platform/uIniFiles.h"
#include "platform/uSysUtils.h"

#include "shell/uVariaveisGlobais.h"

#include "sale/uModelCaixaPDV.h"

#include "tests/support/uTestSupport.h"

#include <cstdint>
#include <cstdlib>

std::string Standin(const std::string& arquivo) { return TestPath("IMPRESSORASIM_DIR") + "/" + arquivo; }

std::string Variante(const std::string& arquivo) { return TestPath("IMPRESSORASIM_VARIANTES") + "/" + arquivo; }

TStringList Lista(std::initializer_list<const char*> linhas)
{
    TStringList l;
    for (const char* s : linhas) l.Add(s);
    return l;
}

namespace {

// Writes the low byte first, as BMP files need: 54 becomes 36 00 in hexadecimal. Bits above the
// sixteenth are dropped.
void Le16(std::string& b, int v)
{
    b += char(v & 0xFF);
    b += char((v >> 8) & 0xFF);
}

void Le32(std::string& b, int v)
{
    Le16(b, v & 0xFFFF);
    Le16(b, (v >> 16) & 0xFFFF);
}

}  // namespace

// Builds an uncompressed 24-bit picture in memory from a function that tells which dots are dark,
// with y = 0 as the top row.
std::string Bmp24(int largura, int altura, const std::function<bool(int x, int y)>& escuro)
{
    // A BMP row must fill a multiple of four bytes: 12 dots take 36, while 5 dots take 15 and are
    // rounded up to 16.
    const int linha = (largura * 3 + 3) / 4 * 4;
    std::string b = "BM";
    // The two headers take 14 + 40 = 54 bytes, so a picture of 12 by 5 has 54 + 36 * 5 = 234.
    Le32(b, 54 + linha * altura);
    Le32(b, 0);
    Le32(b, 54);
    Le32(b, 40);
    Le32(b, largura);
    Le32(b, altura);
    Le16(b, 1);
    Le16(b, 24);
    Le32(b, 0);
    Le32(b, linha * altura);
    Le32(b, 2835);
    Le32(b, 2835);
    Le32(b, 0);
    Le32(b, 0);
    // A positive height in the header means that the bottom row is stored first.
    for (int y = altura - 1; y >= 0; --y) {
        std::string r;
        // Three equal bytes give a grey, near black or near white, so the driver has to decide by
        // brightness and not by exact colour.
        for (int x = 0; x < largura; ++x) r += std::string(3, escuro(x, y) ? '\x10' : '\xF0');
        r.resize(size_t(linha), '\0');
        b += r;
    }
    return b;
}

std::string LinhaRaster(const std::string& pontos, int bytesPorLinha, int y, int largura)
{
    std::string r;
    // The highest bit of a byte is the leftmost dot. With two bytes per row, dot 9 of row 2 is in
    // byte 2 * 2 + 1 = 5, under mask 40 hexadecimal.
    for (int x = 0; x < largura; ++x)
        r += (uint8_t(pontos[size_t(y * bytesPorLinha + x / 8)]) & (0x80 >> (x % 8))) ? '#' : '.';
    return r;
}

void TStandins::Iniciar(TDMConexaoFixture& pasta)
{
    // Only the address is kept, so the folder has to outlive the use of this object.
    FPasta = &pasta;
    FConfig.clear();
    Bibliotecas();
    FConfig["IMPRESSORA"]["Log"] = pasta.File("chamadas.log");
    FConfig["DARUMA"]["Pasta"] = pasta.Path();
    // The log and folder entries above were only put in memory; Porta writes the file and so saves
    // them too.
    Porta("COM1", pasta.File("com1.prn"));
    Porta("COM2", pasta.File("com2.prn"));
    Porta("USB", pasta.File("usb.prn"));
    setenv("IMPRESSORA_SIM_CONFIG", pasta.File("ImpressoraSim.ini").c_str(), 1);
}

void TStandins::Terminar()
{
    impressora.reset();
    unsetenv("IMPRESSORA_SIM_CONFIG");
}

void TImpressoraSimTeste::SetUp()
{
    caixaPDV = std::make_shared<TCaixaPDV>();
    caixaPDV->SetPORTACOM("COM1");
    Iniciar(pasta);
}

void TImpressoraSimTeste::TearDown() { Terminar(); }

void TStandins::Bibliotecas(const std::map<std::string, std::string>& outras)
{
    std::map<std::string, std::string> classes = {
        {"TImpressoraBematechMP2032dll", Standin("MP2032.so")},
        {"TImpressoraBematechMP4200TH", Standin("MP2032.so")},
        {"TImpressoraBematechMP4000TH", Standin("MP2032.so")},
        {"TImpressoraBematechMP100STH", Standin("MP2032.so")},
        {"TImpressoraBematechMP2000TH", Standin("MP2032.so")},
        {"TImpressoraBematechMP2500TH", Standin("MP2032.so")},
        {"TImpressoraDarumaFramewordDLL", Standin("DarumaFramework.so")},
        {"TImpressoraDarumaDR700", Standin("DarumaFramework.so")},
        {"TImpressoraDarumaDR800", Standin("DarumaFramework.so")},
        {"TImpressora_E1", Standin("E1_Impressora01.so")},
        {"TImpressoraElgin_i7", Standin("HprtPrinter.so")},
        {"TImpressoraElgin_i7_Estatica", Standin("HprtPrinter.so")},
        {"TImpressoraEpsonTM_T20", Standin("InterfaceEpsonNF.so")},
    };
    // An entry given by the caller replaces the default for that class or adds a new one.
    for (const auto& [classe, caminho] : outras) classes[classe] = caminho;
    TMemIniFile ini(FPasta->File("KIVOSat.ini"));
    // Clears the whole section first, so classes from an earlier call do not linger.
    ini.EraseSection("BIBLIOTECAS_IMPRESSORA");
    for (const auto& [classe, caminho] : classes) ini.WriteString("BIBLIOTECAS_IMPRESSORA", classe, caminho);
    ini.UpdateFile();
}

void TStandins::Gravar() const
{
    std::string texto;
    for (const auto& [secao, chaves] : FConfig) {
        texto += "[" + secao + "]\n";
        for (const auto& [chave, valor] : chaves) texto += chave + "=" + valor + "\n";
    }
    WriteFileBytes(FPasta->File("ImpressoraSim.ini"), texto);
}

// The forced answer lasts until Esquecer and replaces an earlier one for the same function.
void TStandins::Responder(const std::string& funcao, int resposta)
{
    FConfig["RESPOSTAS"][funcao] = std::to_string(resposta);
    Gravar();
}

// Drops only the forced answers; ports and values set by Definir stay.
void TStandins::Esquecer()
{
    FConfig.erase("RESPOSTAS");
    Gravar();
}

void TStandins::Porta(const std::string& nome, const std::string& caminho)
{
    FConfig["PORTAS"][nome] = caminho;
    Gravar();
}

void TStandins::Definir(const std::string& secao, const std::string& chave, const std::string& valor)
{
    FConfig[secao][chave] = valor;
    Gravar();
}

std::vector<std::string> TStandins::Chamadas()
{
    const std::string log = FPasta->File("chamadas.log");
    std::vector<std::string> linhas;
    // No log file means that nothing was called since the last reading.
    if (!FileExists(log)) return linhas;
    for (const std::string& l : SplitString(ReadFileBytes(log), '\n'))
        if (!l.empty()) linhas.push_back(l);
    // Deleting the log makes each reading start from nothing.
    DeleteFile(log);
    return linhas;
}

std::string TStandins::CaminhoDispositivo(const std::string& porta) const
{
    auto secao = FConfig.find("PORTAS");
    if (secao == FConfig.end()) return std::string();
    auto it = secao->second.find(porta);
    return it == secao->second.end() ? std::string() : it->second;
}

std::string TStandins::Dispositivo(const std::string& porta) const
{
    const std::string caminho = CaminhoDispositivo(porta);
    // A device not yet written to reads the same as an empty one.
    return FileExists(caminho) ? ReadFileBytes(caminho) : std::string();
}

void TStandins::EsperaErro(const std::function<void()>& op, const std::string& mensagem)
{
    try {
        op();
        // Reached only when the operation did not throw, which counts as a failure.
        ADD_FAILURE() << "expected \"" << mensagem << "\"";
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()), mensagem);
    }
}

void TImpressoraSimTeste::VerificarChamadas(const std::function<std::shared_ptr<IImpressora>()>& criar,
                                            const std::vector<TCasoChamadas>& casos)
{
    for (const TCasoChamadas& c : casos) {
        std::shared_ptr<IImpressora> imp = criar();
        imp->Preparar();
        // Drops the calls of creation and Preparar, and those of the previous case's Liberar.
        Chamadas();
        c.operacao(*imp);
        EXPECT_EQ(Chamadas(), c.chamadas) << c.nome;
        imp->Liberar();
    }
    Chamadas();
}

void TImpressoraSimTeste::VerificarFalhas(const std::function<std::shared_ptr<IImpressora>()>& criar,
                                          const std::vector<TCasoFalha>& casos)
{
    for (const TCasoFalha& c : casos) {
        SCOPED_TRACE(std::string(c.funcao) + " = " + std::to_string(c.resposta));
        // Created before the answer is forced, so that the failure hits the operation and not the
        // constructor. Preparar is not called; cases that need it call it themselves.
        std::shared_ptr<IImpressora> imp = criar();
        Responder(c.funcao, c.resposta);
        EsperaErro([&] { c.operacao(*imp); }, c.mensagem);
        // Must come before the next case creates its driver.
        Esquecer();
    }
    Chamadas();
}
