// The printer proxy around its layouts: status reads and observers, the
// drawer, the cut and its pause, the choice between the line layouts and the
// report module, the printed flags on a real local database, the sale
// extract's retry question, and the formatting it shares with the report
// module.

#include "platform/uDateUtils.h"
#include "platform/uSysUtils.h"

#include "shell/uVariaveisGlobais.h"
#include "shell/ui/uViewSplash.h"

#include "sale/uIDispositivos.h"
#include "sale/uModelCaixaFechamento.h"
#include "sale/uModelUsuario.h"
#include "sale/uModelVenda.h"

#include "devices/printer/uImpressoraNula.h"

#include "tests/devices/uImpressoraProxyTestFixture.h"
#include "tests/support/uTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Counts its notices and, when given a proxy, reads the status from inside the notice. Vistos
// therefore shows what an observer sees at that moment, which proves the new status is stored
// before observers are told.
class TObservador : public IObserverImpressora {
public:
    explicit TObservador(TImpressoraProxy* proxy = nullptr) : FProxy(proxy) {}
    void UpdateImpressora() override
    {
        ++Avisos;
        if (FProxy) Vistos.push_back(FProxy->GetStatus());
    }
    int Avisos = 0;
    std::vector<std::string> Vistos;

private:
    TImpressoraProxy* FProxy;
};

bool Contem(const std::vector<std::string>& chamadas, const std::string& prefixo)
{
    // rfind with position 0 can match only at the start, so this tests for a prefix and not for
    // text anywhere in the call.
    for (const std::string& c : chamadas)
        if (c.rfind(prefixo, 0) == 0) return true;
    return false;
}

}  // namespace

// ------------------------------------------------------------ status

TEST(TextoStatusImpressora, NamesEveryStateAndNothingElse)
{
    // The last two values lie outside the named states on either side; they must give an empty
    // text and not a neighbour's name.
    const std::vector<std::pair<int, std::string>> casos = {
        {siOnline, "On-line"},
        {siOffLine, "Off-line"},
        {siPoucoPapel, "Pouco Papel"},
        {siSemPapel, "Sem Papel"},
        {siTampaAberta, "Tampa Aberta"},
        {5, ""},
        {-1, ""},
    };
    for (const auto& [estado, texto] : casos)
        EXPECT_EQ(TextoStatusImpressora(TStatusImpressora(estado)), texto) << estado;
}

TEST_F(TImpressoraProxyTest, CreationReadsTheStatusOnceAndStatusFollowsEveryJob)
{
    // Set before the proxy is built because the constructor already reads the status.
    imp->StatusAtual = siPoucoPapel;
    TImpressoraProxyPadrao proxy;
    EXPECT_EQ(imp->Chamadas, (std::vector<std::string>{"Preparar", "Status", "Status", "Liberar"}));
    EXPECT_EQ(proxy.GetStatus(), "Pouco Papel");

    // GetStatus never asks the printer.
    imp->Chamadas.clear();
    imp->StatusAtual = siSemPapel;
    EXPECT_EQ(proxy.GetStatus(), "Pouco Papel");
    EXPECT_TRUE(imp->Chamadas.empty());

    TObservador obs(&proxy);
    proxy.RegisterObserver(&obs);
    proxy.AbrirGaveta();
    EXPECT_EQ(imp->Chamadas, (std::vector<std::string>{"Preparar", "Status", "AbrirGaveta", "Status", "Liberar"}));
    // The first entry comes from registration, which reads nothing and so still passes on the old
    // "Pouco Papel". The other two come from the status reads at the opening and at the release of
    // the drawer job.
    EXPECT_EQ(obs.Vistos, (std::vector<std::string>{"Pouco Papel", "Sem Papel", "Sem Papel"}));
    EXPECT_EQ(proxy.GetStatus(), "Sem Papel");
    // obs is declared after proxy and so destroyed first; it is unregistered while both still
    // exist.
    proxy.RemoveObserver(&obs);
}

TEST_F(TImpressoraProxyTest, TheNullPrinterAnswersOnLineAndItsModel)
{
    // Replaced before the proxy is built, so that the creation's status read already goes to the
    // null printer.
    impressora = std::make_shared<TImpressoraNula>();
    TImpressoraProxyPadrao proxy;
    EXPECT_EQ(proxy.GetStatus(), "On-line");
    EXPECT_EQ(proxy.GetModelo(), "Sem impressora");
    EXPECT_TRUE(proxy.StatusDaGaveta());
}

TEST_F(TImpressoraProxyTest, ObserversAreToldOnRegistrationAndOncePerRegistrationAtEachRead)
{
    TObservador a, b;
    Proxy().RegisterObserver(&a);
    EXPECT_EQ(a.Avisos, 1) << "told at once";
    Proxy().RegisterObserver(&a);
    Proxy().RegisterObserver(&b);
    // Registering tells only the newcomer: the second registration of a adds one notice, not two,
    // and that of b adds none to a.
    EXPECT_EQ(a.Avisos, 2);

    Proxy().Preparar();
    Proxy().Liberar();
    // Preparar and Liberar read the status once each. With two registrations a gets 2 notices per
    // read, so 2 + 4 = 6, while b goes from 1 to 3.
    EXPECT_EQ(a.Avisos, 2 + 2 * 2) << "twice registered, told twice per read";
    EXPECT_EQ(b.Avisos, 1 + 2);

    // Only the first registration goes; removing one never registered does
    // nothing.
    Proxy().RemoveObserver(&a);
    TObservador nunca;
    Proxy().RemoveObserver(&nunca);
    Proxy().notityObserves();
    // One registration of a is left, so this notice takes it from 6 to 7 and b from 3 to 4. After
    // the second removal a stays at 7 and b reaches 5.
    EXPECT_EQ(a.Avisos, 7);
    Proxy().RemoveObserver(&a);
    Proxy().notityObserves();
    EXPECT_EQ(a.Avisos, 7);
    EXPECT_EQ(b.Avisos, 5);
    Proxy().RemoveObserver(&b);
}

TEST_F(TImpressoraProxyTest, DrawerJobsAreBracketedAndReleasedOnFailure)
{
    imp->GavetaAberta = false;
    // The first Proxy() call drops the creation's calls from the record, so the list below holds
    // this job alone.
    EXPECT_FALSE(Proxy().StatusDaGaveta());
    EXPECT_EQ(imp->Chamadas, (std::vector<std::string>{"Preparar", "Status", "StatusDaGaveta", "Status", "Liberar"}));

    imp->Chamadas.clear();
    imp->FalharEm = "AbrirGaveta";
    EXPECT_EQ(MessageOf([&] { Proxy().AbrirGaveta(); }), "Impressora sem papel");
    // The error reaches the caller, yet the printer must still be released as the last step;
    // otherwise it would stay open for the next job.
    EXPECT_EQ(imp->Chamadas.back(), "Liberar");
}

TEST_F(TImpressoraProxyTest, AFailingStatusReadStillReleasesThePrinter)
{
    // The proxy has to exist before the failure is set: its creation reads the status too and
    // would raise here instead of in the call under test.
    Proxy();
    imp->FalharEm = "Status";
    EXPECT_EQ(MessageOf([&] { Proxy().Preparar(); }), "Impressora sem papel");
    EXPECT_EQ(imp->Chamadas, (std::vector<std::string>{"Preparar", "Status", "Liberar"}));
    imp->Chamadas.clear();
    EXPECT_EQ(MessageOf([&] { Proxy().Liberar(); }), "Impressora sem papel");
    // Liberar reads the status first and releases afterwards, so a failed read must not skip the
    // release.
    EXPECT_EQ(imp->Chamadas, (std::vector<std::string>{"Status", "Liberar"}));
}

TEST_F(TImpressoraProxyTest, WithoutAPrinterEveryJobRaises)
{
    impressora.reset();
    // The error already comes from the constructor, since creation opens the printer to read its
    // status.
    EXPECT_EQ(MessageOf([] { TImpressoraProxyPadrao proxy; }), "Impressora não inicializada");
}

// ------------------------------------------------------------ the cut

TEST_F(TImpressoraProxyTest, TheCutPausesWithTheWaitWindowOnlyWithoutACutter)
{
    Proxy().CortaPapel();
    EXPECT_EQ(imp->Chamadas, std::vector<std::string>{"Corta"});
    EXPECT_TRUE(pausas.empty());

    imp->Guilhotina = false;
    Proxy().CortaPapel();
    // Only this second cut asks for a pause, 3000 milliseconds, which the fixture records without
    // waiting.
    EXPECT_EQ(pausas, std::vector<int>{3000});
    EXPECT_EQ(janelaDuranteAPausa, std::vector<bool>{true}) << "\"Destaque o papel...\" shown during the pause";
    ASSERT_NE(fViewSplash, nullptr);
    EXPECT_FALSE(fViewSplash->isVisible()) << "closed after the pause";
}

TEST_F(TImpressoraProxyTest, OnlyTheProxyCutPauses)
{
    imp->Guilhotina = false;
    // The sale extract ends with the driver's cut; the cancellation with the
    // proxy's.
    Proxy().ImprimirExtratoSAT(*CFeExemplo());
    // Empty even though the printer has no cutter: the extract's cut does not go through
    // CortaPapel. The single pause after the next job thus belongs to the cancellation.
    EXPECT_TRUE(pausas.empty());
    Proxy().ImprimirCancelamento(*CFeCancExemplo());
    EXPECT_EQ(pausas, std::vector<int>{3000});
}

// ------------------------------------------------------------ routing

TEST_F(TImpressoraProxyTest, FiscalJobsGoToTheLineLayoutsOrToTheReportModule)
{
    struct TCaso {
        const char* entrada;
        std::string cMod;
        std::string modelo;
        std::string relatorio;  // expected report call; empty: line layout
    };
    const std::string venda = std::string("CFe") + kChaveVenda;
    const std::string canc = std::string("CFe") + kChaveCancelamento;
    // Model 65 sends the extract and the cancellation to the reports whatever the printer, but has
    // no such effect on the summarised extract. For 59 the printer name decides, compared with
    // case, so "windows" gets the line layout. "Windows Bobina" has its own report for the
    // extract, uses the line layout for the summarised one and shares the cancellation report with
    // "Windows".
    const std::vector<TCaso> casos = {
        {"extrato", "65", "Windows", "ImprimirDanfeNFCe:<CFe>venda</CFe>"},
        {"extrato", "65", "Gravadora", "ImprimirDanfeNFCe:<CFe>venda</CFe>"},
        {"extrato", "59", "Windows", "ImprimirExtratoSat:" + venda},
        {"extrato", "59", "Windows Bobina", "ImprimirExtratoSat_8cm:" + venda},
        {"extrato", "59", "Gravadora", ""},
        {"extrato", "59", "windows", ""},
        {"resumido", "65", "Gravadora", ""},
        {"resumido", "59", "Windows", "ImprimirExtratoSat:" + venda},
        {"resumido", "59", "Windows Bobina", ""},
        {"cancelamento", "65", "Gravadora", "ImprimirCancelamento:" + canc},
        {"cancelamento", "59", "Windows", "ImprimirCancelamento:" + canc},
        {"cancelamento", "59", "Windows Bobina", "ImprimirCancelamento:" + canc},
        {"cancelamento", "59", "Gravadora", ""},
    };
    for (const TCaso& c : casos) {
        SCOPED_TRACE(std::string(c.entrada) + " " + c.cMod + " " + c.modelo);
        imp->Modelo = c.modelo;
        imp->Chamadas.clear();
        // Both records are emptied in each round; a call left from the previous case could satisfy
        // or break the checks of this one.
        relatorios->Chamadas.clear();
        auto cfe = CFeExemplo();
        cfe->infCFe->ide->cMod = c.cMod;
        auto cancelamento = CFeCancExemplo();
        cancelamento->infCFe->ide->cMod = c.cMod;
        if (std::string(c.entrada) == "extrato") Proxy().ImprimirExtratoSAT(*cfe);
        else if (std::string(c.entrada) == "resumido")
            Proxy().ImprimirExtratoSATResumido(*cfe);
        else
            Proxy().ImprimirCancelamento(*cancelamento);

        if (c.relatorio.empty()) {
            EXPECT_TRUE(relatorios->Chamadas.empty());
            // The cut is taken as the sign that the line layout ran to its end, without tying this
            // test to the printed lines.
            EXPECT_TRUE(Contem(imp->Chamadas, "Corta"));
        } else {
            EXPECT_EQ(relatorios->Chamadas, std::vector<std::string>{c.relatorio});
            EXPECT_TRUE(imp->Chamadas.empty()) << "the printer is not opened";
        }
    }

    // The closing goes to the report module on "Windows" only.
    imp->Modelo = "Windows";
    TUsuario operador;
    operador.USUNAME = "ANA";
    TModelList<TCaixaFechamento> linhas;
    // One empty row is enough: the recorded call below ends in 1, the number of rows passed on.
    linhas.Add();
    relatorios->Chamadas.clear();
    Proxy().ImprimirFechamento(operador, linhas);
    EXPECT_EQ(relatorios->Chamadas, std::vector<std::string>{"ImprimirFechamentoCaixa:ANA:1"});
}

TEST_F(TImpressoraProxyTest, NFCeAndLabelsOnlyForwardToTheReportModule)
{
    auto venda = std::make_unique<TVenda>();
    venda->NVENDA = 17;
    Proxy().ImprimirNFCe("<nfeProc/>");
    Proxy().ImprimirEtiqueta(*venda);
    EXPECT_EQ(relatorios->Chamadas, (std::vector<std::string>{"ImprimirDanfeNFCe:<nfeProc/>", "ImprimirEtiqueta:17"}));
    EXPECT_TRUE(imp->Chamadas.empty());

    // Without the module the job fails instead of passing as printed.
    DMFastReport.reset();
    EXPECT_EQ(MessageOf([&] { Proxy().ImprimirNFCe("<nfeProc/>"); }), "Módulo de relatórios não disponível");
}

TEST_F(TImpressoraProxyTest, ACancellationWithoutDeviceSerialPrintsNothing)
{
    for (const char* serie : {"", "0"}) {
        auto canc = CFeCancExemplo();
        canc->infCFe->ide->nserieSAT = serie;
        // Both models are tried because they take different routes: 65 would go to the report
        // module and 59 on this printer to the line layout. Neither record may show a call, so the
        // serial check holds for both.
        canc->infCFe->ide->cMod = "65";
        Proxy().ImprimirCancelamento(*canc);
        canc->infCFe->ide->cMod = "59";
        Proxy().ImprimirCancelamento(*canc);
    }
    EXPECT_TRUE(imp->Chamadas.empty());
    EXPECT_TRUE(relatorios->Chamadas.empty());
}

// ------------------------------------------------------------ printed flags

TEST_F(TImpressoraProxyTest, PrintedFlagsFindTheSaleByKeyOrNumber)
{
    // These are 43 digits; the one added to each makes the 44 of a full access key.
    const std::string k = "3516086109900800014159900004019003412123456";
    // Five sales whose keys differ in the last digit, and one without a key.
    for (int i = 1; i <= 5; ++i) InserirVenda(i, k + IntToStr(i));
    InserirVenda(6, "");
    InserirVenda(7, k + "7");

    Proxy().MarcaQueJaImprimiu("CFe" + k + "1");
    // The prefix is recognised in lower case too, and the calls around it show "NFe" and a bare
    // key working as well.
    Proxy().MarcaQueJaImprimiu("cfe" + k + "2");
    Proxy().MarcaQueJaImprimiu("NFe" + k + "3");
    Proxy().MarcaQueJaImprimiu(k + "4");
    // Sale 6 has a null key, so only its number can find it.
    Proxy().MarcaQueJaImprimiuNaoFiscal(6);
    // A key written with a prefix the flag does not know finds nothing.
    Proxy().MarcaQueJaImprimiu("XYZ" + k + "7");

    // Sale 5 was never asked for and stays null, which shows that each update touches its own row
    // and not all keys with the same first 43 digits.
    EXPECT_EQ(TTestDatabases::Linhas(FDB->Local(), "SELECT NVENDA, C2_IMPRESSO FROM VEND ORDER BY NVENDA"),
              "1;S;|2;S;|3;S;|4;S;|5;null;|6;S;|7;null;|");
}

TEST_F(TImpressoraProxyTest, AFailingFlagRaisesAfterTheWholePrintout)
{
    InserirVenda(1, kChaveVenda);
    // The trigger refuses any update of VEND, so the print succeeds and only the flag fails. SET
    // TERM changes the terminator because the trigger's body contains semicolons itself.
    TTestDatabases::Exec(FDB->Local(),
                         "CREATE EXCEPTION E_RECUSADO 'Recusado pelo servidor';\n"
                         "SET TERM ^ ;\n"
                         "CREATE TRIGGER TR_RECUSA FOR VEND BEFORE UPDATE AS BEGIN EXCEPTION E_RECUSADO; END^\n"
                         "SET TERM ; ^\n");
    const std::string erro = MessageOf([&] { Proxy().ImprimirExtratoSAT(*CFeExemplo()); });
    // Dropped before the checks, since a failing ASSERT leaves the test at once and the database
    // is shared with the rest of the suite, where every later flag would be refused.
    TTestDatabases::Exec(FDB->Local(), "DROP TRIGGER TR_RECUSA; DROP EXCEPTION E_RECUSADO;");
    EXPECT_NE(erro.find("Recusado pelo servidor"), std::string::npos) << erro;
    ASSERT_GE(imp->Chamadas.size(), 2u);
    // Releasing records a Status and a Liberar, so the cut stands third from the end: the paper
    // was complete when the flag failed.
    EXPECT_EQ(imp->Chamadas[imp->Chamadas.size() - 3], "Corta");
    EXPECT_EQ(imp->Chamadas.back(), "Liberar");
    EXPECT_TRUE(perguntas->Feitas.empty()) << "a database error is no printer question";
}

TEST_F(TImpressoraProxyTest, EveryPathOfTheSaleExtractFlagsTheSale)
{
    for (const std::string modelo : {"Windows", "Windows Bobina", "Gravadora"}) {
        // A fresh row in each round; otherwise the "S" of the previous model would make the next
        // check pass by itself.
        TTestDatabases::Exec(FDB->Local(), "DELETE FROM VEND;");
        InserirVenda(1, kChaveVenda);
        imp->Modelo = modelo;
        Proxy().ImprimirExtratoSAT(*CFeExemplo());
        EXPECT_EQ(Impresso(1), "S") << modelo;
    }
    TTestDatabases::Exec(FDB->Local(), "DELETE FROM VEND;");
    InserirVenda(1, kChaveVenda);
    auto nfce = CFeExemplo();
    // The flag has to find the sale although the document's Id now starts with "NFe" and the
    // stored key has no prefix.
    nfce->infCFe->Id = std::string("NFe") + kChaveVenda;
    nfce->infCFe->ide->cMod = "65";
    Proxy().ImprimirExtratoSAT(*nfce);
    EXPECT_EQ(Impresso(1), "S") << "NFC-e";

    // The summarised extract on "Windows" leaves the flag alone.
    TTestDatabases::Exec(FDB->Local(), "DELETE FROM VEND;");
    InserirVenda(1, kChaveVenda);
    imp->Modelo = "Windows";
    Proxy().ImprimirExtratoSATResumido(*CFeExemplo());
    EXPECT_EQ(Impresso(1), "");
    // The same unflagged row serves again: on a line printer the summarised extract does set the
    // flag.
    imp->Modelo = "Gravadora";
    Proxy().ImprimirExtratoSATResumido(*CFeExemplo());
    EXPECT_EQ(Impresso(1), "S");
}

TEST_F(TImpressoraProxyTest, AReportFailureOfTheSaleExtractReachesTheCallerUnflagged)
{
    InserirVenda(1, kChaveVenda);
    imp->Modelo = "Windows";
    relatorios->Falha = "Impressora HP não encontrada";
    // An error from the report module goes straight to the caller. The retry question belongs to
    // the line layout, and the sale must stay unflagged because nothing was printed.
    EXPECT_EQ(MessageOf([&] { Proxy().ImprimirExtratoSAT(*CFeExemplo()); }), "Impressora HP não encontrada");
    EXPECT_EQ(Impresso(1), "");
    EXPECT_TRUE(perguntas->Feitas.empty());
}

// ------------------------------------------------------------ retry

TEST_F(TImpressoraProxyTest, YesPrintsTheWholeExtractAgainAndTheSaleIsFlagged)
{
    InserirVenda(1, kChaveVenda);
    imp->FalharEm = "QR:";
    // Limits the failure to one, so the first attempt stops at the QR code and the second, after
    // Yes, goes through.
    imp->Falhas = 1;
    perguntas->Respostas = {mrYes};
    Proxy().ImprimirExtratoSAT(*CFeExemplo());

    ASSERT_EQ(perguntas->Feitas.size(), 1u);
    const auto& p = perguntas->Feitas[0];
    EXPECT_EQ(p.texto, "Impressora não responde.\rErro: Impressora sem papel\r\rDeseja tentar novamente?");
    EXPECT_EQ(p.titulo, "ERRO");
    EXPECT_EQ(p.tipo, mtError);
    EXPECT_EQ(p.botoes, mbYesNo);

    // Two whole attempts, each opened and released.
    int preparos = 0, liberacoes = 0, cortes = 0;
    for (const std::string& c : imp->Chamadas) {
        // The comparison counts as 0 or 1, so each sum is the number of exact matches.
        preparos += c == "Preparar";
        liberacoes += c == "Liberar";
        cortes += c == "Corta";
    }
    EXPECT_EQ(preparos, 2);
    EXPECT_EQ(liberacoes, 2);
    // Only one cut for two attempts, because the first one failed at the QR code, before reaching
    // the cut.
    EXPECT_EQ(cortes, 1);
    EXPECT_EQ(Impresso(1), "S");
}

TEST_F(TImpressoraProxyTest, FailuresAskAgainAndNoStillFlagsTheSale)
{
    struct TCaso {
        const char* nome;
        std::string falharEm;
        std::string serie;
        std::string erro;
    };
    // Failures at three stages: opening the printer, cutting, where the message gains a prefix,
    // and converting the serial number, where the printer itself does nothing wrong. All lead to
    // the same question.
    const std::vector<TCaso> casos = {
        {"preparar", "Preparar", "900004019", "Impressora sem papel"},
        {"corte", "Corta", "900004019", "Erro ao cortar papel -> Impressora sem papel"},
        {"serie", "", "90A", "'90A' is not a valid integer value"},
    };
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.nome);
        TTestDatabases::Exec(FDB->Local(), "DELETE FROM VEND;");
        InserirVenda(1, kChaveVenda);
        // Built before FalharEm is set; in the first case the creation would otherwise fail on
        // "Preparar" itself.
        Proxy();
        imp->Chamadas.clear();
        perguntas->Feitas.clear();
        imp->FalharEm = c.falharEm;
        auto cfe = CFeExemplo();
        cfe->infCFe->ide->nserieSAT = c.serie;
        // Yes brings a second attempt, which fails again and asks again; No then ends the job
        // without raising. That makes two questions, and the sale is flagged even so.
        perguntas->Respostas = {mrYes, mrNo};
        Proxy().ImprimirExtratoSAT(*cfe);
        ASSERT_EQ(perguntas->Feitas.size(), 2u);
        EXPECT_EQ(perguntas->Feitas[1].texto,
                  "Impressora não responde.\rErro: " + c.erro + "\r\rDeseja tentar novamente?");
        EXPECT_EQ(Impresso(1), "S");
        // The release is required of the jobs that got past the opening.
        if (c.falharEm != "Preparar") {
            EXPECT_EQ(imp->Chamadas.back(), "Liberar");
        }
    }
}

TEST_F(TImpressoraProxyTest, OtherLayoutsPassTheErrorAfterReleasing)
{
    // The sale is stored so that the last check reads a real row: its empty result means
    // unflagged, not missing.
    InserirVenda(1, kChaveVenda);
    imp->FalharEm = "128C:";
    EXPECT_EQ(MessageOf([&] { Proxy().ImprimirCancelamento(*CFeCancExemplo()); }), "Impressora sem papel");
    EXPECT_EQ(imp->Chamadas.back(), "Liberar");

    // The summarised extract does not rewrap the cut's error and flags
    // nothing after a failure.
    imp->Chamadas.clear();
    imp->FalharEm = "Corta";
    EXPECT_EQ(MessageOf([&] { Proxy().ImprimirExtratoSATResumido(*CFeExemplo()); }), "Impressora sem papel");
    EXPECT_EQ(imp->Chamadas.back(), "Liberar");
    EXPECT_TRUE(perguntas->Feitas.empty());
    EXPECT_EQ(Impresso(1), "");
}

// ------------------------------------------------------------ formatting

TEST(TImpressoraProxyFormatacao, SerialNumbersKeysAndAlignment)
{
    // Short serials are filled with zeros to nine digits and split in threes, so 4213 becomes
    // 000004213 and then 000.004.213. Longer ones are not cut: a tenth digit forms a group of its
    // own.
    const std::vector<std::pair<std::string, std::string>> series = {
        {"4213", "000.004.213"},
        {"900004019", "900.004.019"},
        {"0", "000.000.000"},
        {"1234567890", "123.456.789.0"},
    };
    for (const auto& [serie, texto] : series) EXPECT_EQ(TImpressoraProxyPadrao::FormataNumeroSerieSAT(serie), texto);
    // The serial is converted to a number first, so empty text and "12.3" raise instead of being
    // padded.
    EXPECT_EQ(MessageOf([] { TImpressoraProxyPadrao::FormataNumeroSerieSAT(""); }), "'' is not a valid integer value");
    EXPECT_EQ(MessageOf([] { TImpressoraProxyPadrao::FormataNumeroSerieSAT("12.3"); }),
              "'12.3' is not a valid integer value");

    EXPECT_EQ(TImpressoraProxyPadrao::FormataChaveCFe(kChaveVenda),
              "3516 0861 0990 0800 0141 5990 0004 0190 0341 2123 4567");
    // Groups of four with a shorter last one, and no space after it.
    EXPECT_EQ(TImpressoraProxyPadrao::FormataChaveCFe("123456"), "1234 56");

    // Width is counted in characters: "ção" has 3 but takes 5 bytes in UTF-8, so counting bytes
    // would add no space at all. Text longer than the width comes back whole.
    EXPECT_EQ(TImpressoraProxyPadrao::AlinharDireita("ção", 5), "  ção");
    EXPECT_EQ(TImpressoraProxyPadrao::AlinharEsquerda("ção", 5), "ção  ");
    EXPECT_EQ(TImpressoraProxyPadrao::AlinharDireita("texto longo", 5), "texto longo");
    EXPECT_EQ(TImpressoraProxyPadrao::FormatarCGC("12345678909"), "12345678909");
}

TEST(TImpressoraProxyFormatacao, QRTextCarriesAPointWhateverTheSeparator)
{
    // This test has no fixture to restore the settings, so it sets the comma itself before
    // checking that it survives.
    ResetFormatSettings();
    const std::string qr =
        TImpressoraProxyPadrao::QRCodeCFe(std::string("CFe") + kChaveVenda, EncodeDate(2016, 8, 1),
                                          EncodeTime(9, 5, 3, 0), 12.34, "", "12345678909", "ASSINATURA");
    // The "CFe" prefix is dropped, date and time run together as 20160801090503, and the second
    // document is used because the first is empty. In the call further down both are given and the
    // first wins.
    EXPECT_EQ(qr, std::string(kChaveVenda) + "|20160801090503|12.34|12345678909|ASSINATURA");
    EXPECT_EQ(FormatSettings().DecimalSeparator, ',');
    // Date 0 is 30 December 1899 in the Delphi calendar, hence 18991230000000. The value gets two
    // decimals and no thousands separator: 1234.5 becomes 1234.50.
    EXPECT_EQ(TImpressoraProxyPadrao::QRCodeCFe(std::string("CFe") + kChaveVenda, 0, 0, 1234.5, "61099008000141",
                                                "12345678909", "A"),
              std::string(kChaveVenda) + "|18991230000000|1234.50|61099008000141|A");
}

TEST_F(TImpressoraProxyTest, TheSeparatorIsBackAfterAFailingJob)
{
    auto cfe = CFeExemplo();
    // A value with cents, so that the separator used in the QR text can be seen.
    cfe->infCFe->total->vCFe = 12.34;
    imp->FalharEm = "QR:";
    EXPECT_EQ(MessageOf([&] { Proxy().ImprimirExtratoSATResumido(*cfe); }), "Impressora sem papel");
    // The comma must be back even though the error left the job in the middle, or later amounts
    // would be written with a point.
    EXPECT_EQ(FormatSettings().DecimalSeparator, ',');
    // The failing QR call is recorded too; the Status and Liberar of the release follow it, which
    // puts it third from the end.
    EXPECT_NE(imp->Chamadas[imp->Chamadas.size() - 3].find("|12.34|"), std::string::npos)
        << imp->Chamadas[imp->Chamadas.size() - 3];
}

// ------------------------------------------------------------ null printer

TEST_F(TImpressoraProxyTest, WithTheNullPrinterEveryFiscalLayoutCompletes)
{
    InserirVenda(1, kChaveVenda);
    impressora = std::make_shared<TImpressoraNula>();
    TImpressoraProxyPadrao proxy;
    proxy.ImprimirExtratoSAT(*CFeExemplo());
    proxy.ImprimirExtratoSATResumido(*CFeExemplo());
    proxy.ImprimirCancelamento(*CFeCancExemplo());
    proxy.AbrirGaveta();
    proxy.CortaPapel();
    EXPECT_TRUE(perguntas->Feitas.empty());
    // CortaPapel asks for no pause here, so the null printer is treated like one with a cutter.
    EXPECT_TRUE(pausas.empty());
    EXPECT_EQ(Impresso(1), "S");
}
