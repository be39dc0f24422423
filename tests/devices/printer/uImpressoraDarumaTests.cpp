// The Daruma drivers on the stand-in of "DarumaFramework": the tagged text
// of every operation sent in one call at the cut, the cut or five blank
// lines by the cutter found at start-up, printed texts that cannot act as
// tags, a failing send that drops its printout, and the configuration file
// set up on the run that creates it only.

#include "platform/uFiles.h"
#include "platform/uSysUtils.h"
#include "platform/uXmlParse.h"

#include "devices/printer/uImpressoraDarumaDR700.h"
#include "devices/printer/uImpressoraDarumaDR800.h"

#include "tests/devices/printer/uImpressoraSimFixture.h"
#include "tests/devices/uCFeExemplo.h"

#include <libxml/xpath.h>

namespace {

class Daruma : public TImpressoraSimTeste {
protected:
    // A factory rather than an object, because VerificarChamadas builds a new driver for each case
    // and so carries no pending text from one case to the next.
    static std::shared_ptr<IImpressora> DR700() { return std::make_shared<TImpressoraDarumaDR700>(); }

    // Gives the raw bytes, so a test can show that a later creation left the whole file unchanged,
    // spacing included.
    std::string Configuracao() const { return ReadFileBytes(pasta.File("DarumaFramework.xml")); }
    // The text of the element at the path of the configuration file.
    std::string Valor(const std::string& caminho) const
    {
        // The parsed document belongs to this method and is freed last, after the context that
        // points into it.
        xmlDocPtr doc = ParseXmlFile(pasta.File("DarumaFramework.xml"));
        xmlXPathContextPtr ctx = xmlXPathNewContext(doc);
        // string() gives the text of the first matching node, or an empty string when nothing
        // matches, so a missing element fails the caller's comparison without a check of its own.
        xmlXPathObjectPtr r = xmlXPathEvalExpression(BAD_CAST("string(" + caminho + ")").c_str(), ctx);
        // The text is copied before xmlXPathFreeObject releases the string it comes from.
        const std::string v = r && r->stringval ? reinterpret_cast<const char*>(r->stringval) : "";
        xmlXPathFreeObject(r);
        xmlXPathFreeContext(ctx);
        xmlFreeDoc(doc);
        return v;
    }
    // Builds the log line of one successful send. The text must be given as the log writes it,
    // with a line feed as backslash and n and an accented letter as its escaped byte, hence the
    // doubled backslashes in the cases.
    static std::string Envio(const std::string& texto)
    {
        return "iImprimirTexto_DUAL_DarumaFramework(\"" + texto + "\", 0) = 1";
    }
};

const std::vector<std::string> kCriacao = {
    "regEnterFinal_DUAL_DarumaFramework(\"0\") = 1",
    "regTermica_DUAL_DarumaFramework(\"1\") = 1",
    "rStatusGuilhotina_DUAL_DarumaFramework() = 1",
};

TEST_F(Daruma, EachOperationAddsItsTagsAndTheCutSendsThemInOneCall)
{
    const std::string chave = kChaveVenda;
    VerificarChamadas(
        DR700, {
                   {"nothing reaches the library before the cut",
                    [](IImpressora& i) {
                        // With no cut in this case the driver only gathers the text, so the
                        // expected list of calls is empty.
                        i.Imprimir("Total", tfNormal, true, false, false);
                        i.ImprimirLn("12,00", tfNormal, false, true, true);
                    },
                    {}},
                   {"bold compressed line: bold inside, the line feed inside both",
                    [](IImpressora& i) {
                        // The accented letters leave as one byte each, ç as E7 and ú as FA. The
                        // compressed tag wraps the bold one, and the line feed sits inside the
                        // pair.
                        i.ImprimirLn("Açúcar", tfComprimida, true, false, false);
                        i.CortaPapel();
                    },
                    {Envio("<c><b>A\\xE7\\xFAcar\\n</b></c><gui></gui>\\n")}},
                   {"elite piece and empty line",
                    [](IImpressora& i) {
                        // The piece has no line feed of its own; the empty normal line adds just
                        // that, after the closing elite tag. Text in the normal font gets no tag.
                        i.Imprimir("e", tfElite, false, false, false);
                        i.ImprimirLn("", tfNormal, false, false, false);
                        i.CortaPapel();
                    },
                    {Envio("<e>e</e>\\n<gui></gui>\\n")}},
                   {"a list between two lines",
                    [](IImpressora& i) {
                        // The list joins the same pending text as the lines, each item with its
                        // own line feed, so the order of the calls is the order on paper.
                        i.ImprimirLn("antes", tfNormal, false, false, false);
                        i.ImprimirTexto(Lista({"um", "dois"}));
                        i.ImprimirLn("depois", tfNormal, false, false, false);
                        i.CortaPapel();
                    },
                    {Envio("antes\\num\\ndois\\ndepois\\n<gui></gui>\\n")}},
                   {"codes",
                    [chave](IImpressora& i) {
                        // Both bar codes are centred and end in a line feed. The QR code also has
                        // a line holding one blank before it and a blank with a line feed after
                        // it, and carries its correction level M inside the tag.
                        i.ImprimirCodigoBarras(chave, tc128C);
                        i.ImprimirCodigoBarras("ABC", tcCode39);
                        i.ImprimirQRCode("q|1");
                        i.CortaPapel();
                    },
                    {Envio("<ce><code128>" + chave +
                           "</code128></ce>\\n<ce><code39>ABC</code39></ce>\\n \\n<ce><qrcode>q|1"
                           "<correcao>M</correcao></qrcode></ce> \\n<gui></gui>\\n")}},
                   {"drawer", [](IImpressora& i) { i.AbrirGaveta(); }, {"iAcionarGaveta_DUAL_DarumaFramework() = 1"}},
                   {"nothing for the job, the drawer state and the logo",
                    [](IImpressora& i) {
                        // The states are answered without asking the library: the drawer reads as
                        // false and the printer as online. The empty expected list would show a
                        // call made by one of these five operations.
                        i.Preparar();
                        EXPECT_FALSE(i.StatusDaGaveta());
                        EXPECT_EQ(i.Status(), siOnline);
                        i.ImprimirImagem("logo.bmp");
                        i.Liberar();
                    },
                    {}},
               });
}

TEST_F(Daruma, PrintedTextsCannotActAsTags)
{
    auto imp = std::make_shared<TImpressoraDarumaDR700>();
    // A blank goes in after a "<" that is followed by a letter or a slash, so "<b>" becomes "< b>"
    // and "</b>" becomes "< /b>". The "<" in "3<5" and in "<>" stays as it is, since neither can
    // open a tag.
    imp->ImprimirLn("TV <gui></gui> CABO <b>1M</b> <sl>9</sl> 3<5 e 7 > 2 <>", tfNormal, false, false, false);
    imp->ImprimirTexto(Lista({"<qrcode>x</qrcode>"}));
    // Checked before the cut, while the text is still held by the driver: lines and lists both go
    // through the same change.
    EXPECT_EQ(imp->Pendente(), "TV < gui>< /gui> CABO < b>1M< /b> < sl>9< /sl> 3<5 e 7 > 2 <>\n< qrcode>x< /qrcode>\n");
    Chamadas();
    imp->CortaPapel();
    // The paper was cut once, at the end: the description's "<gui>" printed.
    const TImpressoEscPos impresso = Impressao("USB");
    EXPECT_TRUE(impresso.Erros.empty()) << impresso.Resumo();
    EXPECT_EQ(impresso.DoTipo(TItemEscPos::tiCorte).size(), 1u);
    EXPECT_TRUE(impresso.DoTipo(TItemEscPos::tiQRCode).empty());
    EXPECT_EQ(impresso.LinhasComTexto(),
              (std::vector<std::string>{"TV < gui>< /gui> CABO < b>1M< /b> < sl>9< /sl> 3<5 e 7 > 2 <>",
                                        "< qrcode>x< /qrcode>"}));
}

TEST_F(Daruma, TheCutterFoundAtStartUpChoosesCutOrFiveBlankLines)
{
    struct TCaso {
        const char* nome;
        int guilhotina;      // [DARUMA] Guilhotina of the stand-in
        int respostaStatus;  // answer set for rStatusGuilhotina, -9 none
        bool dr800;
        std::vector<std::string> criacao;
        // Two separate expectations, because the DR800 reports a cutter even where its cut is done
        // with blank lines.
        bool corta, temGuilhotina;
    };
    const std::string status = "rStatusGuilhotina_DUAL_DarumaFramework() = ";
    const std::string configura = "iConfigurarGuilhotina_DUAL_DarumaFramework(1, 5) = 1";
    // Status 1 ends the dialogue at once. Status 0 leads to one configuration call and a second
    // question, whose answer decides. Another answer, such as 2, is taken as no cutter without
    // trying to configure it.
    const TCaso casos[] = {
        {"working cutter", 1, -9, false, {status + "1"}, true, true},
        {"switched off, then configured", 0, -9, false, {status + "0", configura, status + "1"}, true, true},
        {"cutter that never answers", 1, 0, false, {status + "0", configura, status + "0"}, false, false},
        {"DR800 without answer: five lines, though it says it cuts",
         1,
         0,
         true,
         {status + "0", configura, status + "0"},
         false,
         true},
        {"any other answer", 1, 2, false, {status + "2"}, false, false},
    };
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.nome);
        Definir("DARUMA", "Guilhotina", std::to_string(c.guilhotina));
        if (c.respostaStatus != -9) Responder("rStatusGuilhotina_DUAL_DarumaFramework", c.respostaStatus);
        std::shared_ptr<IImpressora> imp;
        if (c.dr800) imp = std::make_shared<TImpressoraDarumaDR800>();
        else
            imp = std::make_shared<TImpressoraDarumaDR700>();
        std::vector<std::string> criacao = Chamadas();
        // Must stop the test here, as erasing two entries from a shorter list is undefined
        // behaviour.
        ASSERT_GE(criacao.size(), 2u);
        // The first two calls are left out of the comparison; what remains is the dialogue about
        // the cutter.
        criacao.erase(criacao.begin(), criacao.begin() + 2);
        EXPECT_EQ(criacao, c.criacao);
        EXPECT_EQ(imp->TemGuilhotina(), c.temGuilhotina);
        // The forced answers go before anything is printed, so the choice between cut and blank
        // lines must come from what the driver kept at creation. A second status question would
        // also show up in the log compared below.
        Esquecer();
        // All cases share one device file, so it is emptied to leave only this case's printout in
        // it.
        WriteFileBytes(CaminhoDispositivo("USB"), "");
        imp->ImprimirLn("fim", tfNormal, false, false, false);
        imp->CortaPapel();
        EXPECT_EQ(Chamadas(),
                  (std::vector<std::string>{Envio(c.corta ? "fim\\n<gui></gui>\\n" : "fim\\n \\n \\n \\n \\n \\n")}));
        const TImpressoEscPos impresso = Impressao("USB");
        EXPECT_EQ(impresso.DoTipo(TItemEscPos::tiCorte).size(), c.corta ? 1u : 0u) << impresso.Resumo();
        if (!c.corta) {
            EXPECT_EQ(impresso.Linhas(), (std::vector<std::string>{"fim", " ", " ", " ", " ", " "}));
        }
    }
}

TEST_F(Daruma, AFailedSendDropsItsPrintoutSoTheNextPrintsAlone)
{
    // Created while the USB port still leads to an ordinary file, so the failure below comes from
    // the send alone.
    auto imp = std::make_shared<TImpressoraDarumaDR700>();
    // On Linux each write to /dev/full fails for lack of space, which makes the library's send
    // fail for real and not by a forced answer.
    Porta("USB", "/dev/full");
    imp->ImprimirLn("primeiro cupom", tfNormal, false, false, false);
    EsperaErro([&] { imp->CortaPapel(); }, "Impressora não está pronta");
    EXPECT_EQ(imp->Pendente(), "");
    // The port works again. Had the first receipt stayed pending, it would come out ahead of the
    // second one.
    Porta("USB", pasta.File("usb.prn"));
    imp->ImprimirLn("segundo cupom", tfNormal, false, false, false);
    imp->CortaPapel();
    EXPECT_EQ(Impressao("USB").LinhasComTexto(), (std::vector<std::string>{"segundo cupom"}));

    // The drawer and a library set up for another printer.
    Porta("USB", pasta.File("sem-pasta/usb.prn"));
    EsperaErro([&] { imp->AbrirGaveta(); }, "Impressora não está pronta");
    // A send answered with 0 and a drawer call answered with -50 raise the same message as a
    // device that cannot be written.
    Responder("iImprimirTexto_DUAL_DarumaFramework", 0);
    imp->ImprimirLn("x", tfNormal, false, false, false);
    EsperaErro([&] { imp->CortaPapel(); }, "Impressora não está pronta");
    Responder("iAcionarGaveta_DUAL_DarumaFramework", -50);
    EsperaErro([&] { imp->AbrirGaveta(); }, "Impressora não está pronta");
}

TEST_F(Daruma, TheConfigurationFileIsSetUpOnlyOnTheRunThatCreatesIt)
{
    ASSERT_FALSE(FileExists(pasta.File("DarumaFramework.xml")));
    WriteFileBytes(pasta.File("Debug.txt"), "");
    {
        // The file is checked straight after creation, before any print, so the three values must
        // have been set by the constructor.
        auto imp = std::make_shared<TImpressoraDarumaDR700>();
        EXPECT_EQ(Valor("/DARUMAFRAMEWORK/START/Produto"), "DUAL");
        EXPECT_EQ(Valor("/DARUMAFRAMEWORK/DUAL/ControleAutomatico"), "1");
        EXPECT_EQ(Valor("/DARUMAFRAMEWORK/DUAL/EncontrarDUAL"), "2");
        EXPECT_EQ(Valor("/DARUMAFRAMEWORK/DUAL/PortaComunicacao"), "USB") << "the rest is kept";
        // The library read the file again: it prints on the DUAL printer.
        imp->ImprimirLn("ok", tfNormal, false, false, false);
        imp->CortaPapel();
        EXPECT_EQ(Impressao("USB").LinhasComTexto(), (std::vector<std::string>{"ok"}));
    }
    const std::string debug = ReadFileBytes(pasta.File("Debug.txt"));
    // The test does not call Preparar itself, so these two trace lines come from the driver's own
    // work during creation.
    EXPECT_NE(debug.find("Inicio TImpressoraDarumaDR700.Preparar"), std::string::npos) << debug;
    EXPECT_NE(debug.find("Final TImpressoraDarumaDR700.Preparar"), std::string::npos) << debug;

    // A later run leaves the file as it finds it.
    std::string editado = Configuracao();
    // The searched text is 22 characters long, the same as its replacement. Were it absent,
    // replace would throw std::out_of_range and fail the test.
    editado.replace(editado.find("<ControleAutomatico>1<"), 22, "<ControleAutomatico>0<");
    WriteFileBytes(pasta.File("DarumaFramework.xml"), editado);
    {
        // Creating and destroying the driver is the whole later run; the edited 0 must survive it.
        TImpressoraDarumaDR700 imp;
    }
    EXPECT_EQ(Configuracao(), editado);

    // Produto other than "DUAL": the library refuses to print.
    editado.replace(editado.find(">DUAL<"), 6, ">MFD<");
    WriteFileBytes(pasta.File("DarumaFramework.xml"), editado);
    // The file exists, so this creation does not put the product back to DUAL and the refusal
    // appears at the cut.
    TImpressoraDarumaDR700 imp;
    imp.ImprimirLn("x", tfNormal, false, false, false);
    EsperaErro([&] { imp.CortaPapel(); }, "Impressora não está pronta");
}

TEST_F(Daruma, ModelTextsAndColumns)
{
    TImpressoraDarumaDR700 dr700;
    TImpressoraDarumaDR800 dr800;
    TImpressoraDarumaFramewordDLL base;
    EXPECT_EQ(dr700.GetModelo(), "Daruma DR700");
    EXPECT_EQ(dr800.GetModelo(), "DR800");
    EXPECT_EQ(base.GetModelo(), "Daruma FrameWork");
    // The casts give both models one common type, which the braced list needs.
    for (IImpressora* imp : {static_cast<IImpressora*>(&dr700), static_cast<IImpressora*>(&dr800)}) {
        EXPECT_EQ(imp->getColunas_Por_Linha(tfNormal), 48);
        EXPECT_EQ(imp->getColunas_Por_Linha(tfComprimida), 57);
    }
}

}  // namespace
