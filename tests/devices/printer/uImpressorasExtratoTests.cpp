// A whole CF-e extract through each make, from the device manager's driver
// to the printer's device file: read back as ESC/POS, the lines are the
// layout's lines in the make's code page (and E1's capitals), the barcode
// carries the access key, the QR code its text, and the printout ends with
// the cut, or with the blank lines to tear it off where there is no cutter.
// Also: a Daruma send that fails and is retried prints the extract once.

#include "platform/uDialogs.h"
#include "platform/uEncoding.h"
#include "platform/uFiles.h"
#include "platform/uSysUtils.h"

#include "shell/uFuncoesUteis.h"
#include "shell/uVariaveisGlobais.h"

#include "sale/uModelCaixaPDV.h"

#include "devices/uGerenciadorDeHardware.h"

#include "tests/devices/printer/uImpressoraSimFixture.h"
#include "tests/devices/uCFeExemplo.h"
#include "tests/devices/uImpressoraProxyTestFixture.h"

namespace {

// What the layout printed, as lines, read from the recording printer.
struct TEsperado {
    std::vector<std::string> linhas;  // with more than blanks
    std::vector<std::string> codigos, qrcodes;
    int cortes = 0, imagens = 0;
    std::string total;           // the bold total line
    std::string cabecalhoItens;  // the compressed item header
};

TEsperado DoRegistro(const std::vector<std::string>& chamadas)
{
    TEsperado e;
    std::string linha;
    auto fechar = [&](const std::string& resto, const std::string& estilo) {
        linha += resto;
        if (linha.find_first_not_of(' ') != std::string::npos) {
            e.linhas.push_back(linha);
            if (linha.rfind("TOTAL R$", 0) == 0 && estilo.find('b') != std::string::npos) e.total = linha;
            if (linha.rfind("#|COD", 0) == 0 && estilo[0] == 'C') e.cabecalhoItens = linha;
        }
        linha.clear();
    };
    for (const std::string& c : chamadas) {
        if (c.rfind("128C:", 0) == 0) e.codigos.push_back(c.substr(5));
        else if (c.rfind("QR:", 0) == 0)
            e.qrcodes.push_back(c.substr(3));
        else if (c.rfind("Imagem:", 0) == 0)
            ++e.imagens;
        else if (c == "Corta")
            ++e.cortes;
        else if (const size_t p = c.rfind('|'); p != std::string::npos) {
            const std::string estilo = c.substr(p + 1);
            if (estilo == "T") fechar(c.substr(0, p), "N");
            else if (!estilo.empty() && estilo.back() == '+')
                linha += c.substr(0, p);
            else
                fechar(c.substr(0, p), estilo);
        }
    }
    return e;
}

struct TMakeExtrato {
    const char* nome;
    int modelo;
    const char* porta;                         // the terminal's port
    const char* dispositivo;                   // the device the text reaches
    std::string (*texto)(const std::string&);  // a layout line as the make prints it
    bool corta;
    bool duasMetades;  // the key as two codes of 22
    bool logo;
};

std::string Igual(const std::string& s) { return s; }
std::string Maiusculas(const std::string& s) { return Limpa(s, 0, true, false); }
std::string Pagina860(const std::string& s) { return CP860ToUtf8(Utf8ToCP860(s)); }

const TMakeExtrato kMakes[] = {
    {"Bematech_MP4200TH", 1, "COM1", "COM1", Igual, true, false, false},
    {"Bematech_MP2500TH", 7, "COM1", "COM1", Igual, true, true, false},
    {"Daruma_DR700", 3, "COM1", "USB", Igual, true, false, false},
    {"Elgin_i7", 9, "COM1", "USB", Pagina860, false, false, false},
    {"Elgin_i7_Estatica", 10, "COM2", "USB", Pagina860, false, false, false},
    {"Epson_TM_T20", 12, "COM2", "COM2", Igual, true, false, true},
    {"E1", 13, "USB", "USB", Maiusculas, true, false, false},
};

class TExtratoTeste : public TImpressoraProxyTest, public TStandins {
protected:
    void SetUp() override
    {
        TImpressoraProxyTest::SetUp();
        Iniciar(dm);
        caixaPDV = std::make_shared<TCaixaPDV>();
        TGerenciadorDeHardware::RestaurarTabelas();
    }
    void TearDown() override
    {
        Terminar();
        TImpressoraProxyTest::TearDown();
    }

    // The sample sale, with an item whose name holds letters code page 860
    // lacks.
    static std::unique_ptr<TCFe> Venda()
    {
        auto cfe = CFeExemplo();
        cfe->infCFe->det[0]->prod->xProd = "AÇÚCAR KÖLN 1KG";
        return cfe;
    }

    // The extract on a recording printer of the driver's columns and cutter.
    TEsperado Esperado(IImpressora& driver)
    {
        auto gravadora = std::make_shared<TImpressoraGravadora>();
        gravadora->Colunas = driver.getColunas_Por_Linha(tfNormal);
        gravadora->ColunasComprimida = driver.getColunas_Por_Linha(tfComprimida);
        gravadora->ColunasElite = driver.getColunas_Por_Linha(tfElite);
        gravadora->Guilhotina = driver.TemGuilhotina();
        impressora = gravadora;
        TImpressoraProxyPadrao proxy;
        proxy.ImprimirExtratoSAT(*Venda());
        pausas.clear();
        return DoRegistro(gravadora->Chamadas);
    }
};

class TExtratoPorMarca : public TExtratoTeste, public ::testing::WithParamInterface<TMakeExtrato> {};

TEST_P(TExtratoPorMarca, TheWholeExtractReachesThePrintersDevice)
{
    const TMakeExtrato& m = GetParam();
    if (m.logo) WriteFileBytes(dm.File("logo.bmp"), Bmp24(16, 4, [](int x, int y) { return (x + y) % 2 == 0; }));
    caixaPDV->Impressora = m.modelo;
    caixaPDV->SetPORTACOM(m.porta);
    TGerenciadorDeHardware::InicializarImpressora();
    std::shared_ptr<IImpressora> driver = impressora;
    ASSERT_NE(driver->GetModelo(), "Sem impressora");

    const TEsperado esperado = Esperado(*driver);
    ASSERT_FALSE(esperado.total.empty());
    ASSERT_FALSE(esperado.cabecalhoItens.empty());
    ASSERT_EQ(esperado.cortes, 1);

    impressora = driver;
    {
        TImpressoraProxyPadrao proxy;
        proxy.ImprimirExtratoSAT(*Venda());
    }
    EXPECT_TRUE(perguntas->Feitas.empty()) << perguntas->Feitas[0].texto;

    const TImpressoEscPos impresso = Impressao(m.dispositivo);
    ASSERT_TRUE(impresso.Erros.empty()) << impresso.Resumo();
    EXPECT_TRUE(impresso.Retidas.empty()) << impresso.Resumo();

    std::vector<std::string> linhas;
    for (const std::string& l : esperado.linhas) linhas.push_back(m.texto(l));
    EXPECT_EQ(impresso.LinhasComTexto(), linhas) << impresso.Resumo();

    // Bold and compressed where the layout asked for them.
    bool total = false, cabecalho = false;
    for (const TItemEscPos& i : impresso.DoTipo(TItemEscPos::tiLinha)) {
        if (i.Linha.Texto == m.texto(esperado.total)) total = i.Linha.Negrito;
        if (i.Linha.Texto == m.texto(esperado.cabecalhoItens)) cabecalho = i.Linha.FonteB;
    }
    EXPECT_TRUE(total) << "bold total line";
    EXPECT_TRUE(cabecalho) << "compressed item header";

    std::vector<std::string> codigos;
    for (const TItemEscPos& i : impresso.DoTipo(TItemEscPos::tiCodigo128)) codigos.push_back(i.Dados);
    const std::string chave = kChaveVenda;
    const std::vector<std::string> metades = {chave.substr(0, 22), chave.substr(22)};
    EXPECT_EQ(codigos, m.duasMetades ? metades : std::vector<std::string>(1, chave));
    std::vector<std::string> qrcodes;
    for (const TItemEscPos& i : impresso.DoTipo(TItemEscPos::tiQRCode)) qrcodes.push_back(i.Dados);
    EXPECT_EQ(qrcodes, esperado.qrcodes);
    EXPECT_EQ(impresso.DoTipo(TItemEscPos::tiImagem).size(), m.logo ? 1u : 0u);

    ASSERT_FALSE(impresso.Itens.empty());
    if (m.corta) {
        EXPECT_EQ(impresso.DoTipo(TItemEscPos::tiCorte).size(), 1u);
        // Nothing but blank lines after the cut.
        bool depois = false;
        for (const TItemEscPos& i : impresso.Itens) {
            if (depois) {
                EXPECT_TRUE(i.Tipo == TItemEscPos::tiLinha && i.Linha.Texto.find_first_not_of(' ') == std::string::npos)
                    << impresso.Resumo();
            }
            depois = depois || i.Tipo == TItemEscPos::tiCorte;
        }
        EXPECT_TRUE(driver->TemGuilhotina());
    } else {
        EXPECT_TRUE(impresso.DoTipo(TItemEscPos::tiCorte).empty());
        const std::vector<std::string> todas = impresso.Linhas();
        ASSERT_GE(todas.size(), 4u);
        EXPECT_EQ(std::vector<std::string>(todas.end() - 4, todas.end()), std::vector<std::string>(4, " "));
        EXPECT_FALSE(driver->TemGuilhotina()) << "the operator tears the paper off";
    }
}

INSTANTIATE_TEST_SUITE_P(Marcas, TExtratoPorMarca, ::testing::ValuesIn(kMakes),
                         [](const auto& info) { return std::string(info.param.nome); });

// The operator's retry after a Daruma send that failed prints the extract
// once: the failed printout was dropped with its send.
class TRetentativa : public IOperatorDialogs {
public:
    std::function<void()> AntesDeResponder;
    std::vector<std::string> Textos;
    TModalResult MessageBox(const std::string& text, const std::string&, TMsgDlgType, TMsgDlgButtons,
                            TMsgDlgBtn) override
    {
        Textos.push_back(text);
        AntesDeResponder();
        return mrYes;
    }
};

TEST_F(TExtratoTeste, ADarumaSendThatFailsAndIsRetriedPrintsTheExtractOnce)
{
    caixaPDV->Impressora = 3;
    TGerenciadorDeHardware::InicializarImpressora();
    std::shared_ptr<IImpressora> driver = impressora;
    const TEsperado esperado = Esperado(*driver);
    impressora = driver;

    auto retentativa = std::make_shared<TRetentativa>();
    retentativa->AntesDeResponder = [&] { Porta("USB", dm.File("usb.prn")); };
    SetOperatorDialogs(retentativa);
    Porta("USB", "/dev/full");
    {
        TImpressoraProxyPadrao proxy;
        proxy.ImprimirExtratoSAT(*Venda());
    }
    ASSERT_EQ(retentativa->Textos.size(), 1u);
    EXPECT_EQ(retentativa->Textos[0],
              "Impressora não responde.\rErro: Erro ao cortar papel -> Impressora não está pronta\r\r"
              "Deseja tentar novamente?");
    const TImpressoEscPos impresso = Impressao("USB");
    EXPECT_EQ(impresso.LinhasComTexto(), esperado.linhas);
    EXPECT_EQ(impresso.DoTipo(TItemEscPos::tiCorte).size(), 1u);
}

}  // namespace
