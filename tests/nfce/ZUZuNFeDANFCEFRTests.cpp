// The NFC-e receipt as the consumer gets it: PDFs read back with pdftotext,
// the QR code decoded from the rendered page, the print jobs recorded with
// their copies, the report module's NFC-e paths on the real component, and
// the messages of every bad setting.

#include "platform/uFiles.h"
#include "platform/uProcess.h"
#include "platform/ui/uReport.h"
#include "platform/ui/uReportPrintTarget.h"

#include "shell/uVariaveisGlobais.h"

#include "sat/uISatNFCe.h"
#include "sat/uZUZuNFeAdaptador.h"

#include "nfe/webservices/ZUZuNFeEventoLote.h"

#include "devices/printing/uDMFastReport.h"

#include "tests/devices/uCFeExemplo.h"
#include "tests/nfce/uDANFCEFixture.h"
#include "tests/support/nfe/uNFeCorpus.h"
#include "tests/support/uTestSupport.h"
#include "tests/support/ui/uPdfTestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Strips the letter prefix of an ID such as "NFe" or "ID", which leaves the digits that the keys
// and file names are built from.
std::string OnlyDigits(const std::string& s)
{
    std::string d;
    for (char c : s)
        if (c >= '0' && c <= '9') d += c;
    return d;
}

bool Contem(const std::string& texto, const std::string& parte)
{
    // Both sides pass through Junto, so the expected text and the extracted text are compared in
    // the same form.
    return Junto(texto).find(Junto(parte)) != std::string::npos;
}

// Long addresses wrap inside the roll's width.
bool ContemSemQuebras(const std::string& texto, const std::string& parte)
{
    // Removing the blanks from both sides makes a wrapped address match again. Form feeds go too,
    // since pdftotext puts them between pages. The price is that "A B" and "AB" count as equal, so
    // this suits addresses better than sentences.
    auto semBrancos = [](const std::string& s) {
        std::string o;
        for (char c : s)
            if (c != ' ' && c != '\n' && c != '\r' && c != '\f') o += c;
        return o;
    };
    return semBrancos(texto).find(semBrancos(parte)) != std::string::npos;
}

// A receipt component at the base's defaults (no document name), with the
// program's templates.
std::unique_ptr<TZUZuNFeDANFCEFR> ComponentePadrao(TZUZuNFe& nfe)
{
    auto d = std::make_unique<TZUZuNFeDANFCEFR>();
    // With the preview on, printing opens a modal window and records no job, so an unattended test
    // would wait on it.
    d->MostraPreview = false;
    d->FastFile() = "DANFeNFCe5_00.fr3";
    d->FastFileEvento() = "EventosNFCe.fr3";
    d->FastFileInutilizacao() = "INUTILIZACAONFCE.fr3";
    d->SetZUZuNFe(&nfe);
    return d;
}

std::string QRCodes(const std::string& pdf)
{
    // Reads the first page and keeps just the results marked "QR-Code:", cutting that
    // eight-character prefix. Several codes would be run together, so comparing with one expected
    // value also fails when a code is printed twice. No code gives an empty text.
    std::string s;
    for (const std::string& b : PdfBarcodes(pdf, 1, 300))
        if (b.rfind("QR-Code:", 0) == 0) s += b.substr(8);
    return s;
}

// The fiscal driver of an NFC-e terminal, as far as the report module asks.
class TSatNFCeTeste : public ISatNFCe {
public:
    // The model name is what makes this driver stand for an NFC-e terminal. The sales, query and
    // maintenance calls return empty texts because the tests here use the driver to generate a
    // PDF, not to talk to a device.
    std::string GetModelo() override { return "NFC-e"; }
    std::string GetVersaoLayoutEntrada() override { return "00.06"; }
    std::string EnviarDadosVenda(const std::string&, int, const std::string&) override { return ""; }
    std::string EnviarDadosVendaV2(const std::string&, int, const std::string&, TVenda&) override { return ""; }
    std::string ConsultarStatusOperacional(int, const std::string&) override { return ""; }
    std::string CancelarUltimaVenda(int, const std::string&, const std::string&, const std::string&) override
    {
        return "";
    }
    std::string ConsultarSAT(int) override { return ""; }
    std::string ConsultarNumeroSessao(int, const std::string&, int) override { return ""; }
    std::string TesteFimAFim(int, const std::string&, const std::string&) override { return ""; }
    std::string ExtrairLogs(int, const std::string&) override { return ""; }
    std::string AtualizarSoftwareSAT(const std::string&) override { return ""; }
};

}  // namespace

// ------------------------------------------------------------ receipts

TEST_F(DANFCETest, ReceiptPdfsCarryTheNoteAndTheQrCodeOfEachKindOfNote)
{
    struct TCaso {
        const char* cenario;
        const char* artefato;
        std::vector<std::string> textos;
    };
    // Each kind of note brings its own texts: the authorised one its protocol, the contingency one
    // its pending notices, the one from the test environment its warning of no fiscal value.
    const std::vector<TCaso> casos = {
        {"nfce-autorizada",
         "danfce-normal",
         {"KIVO COMERCIO DE ALIMENTOS LTDA", "Documento Auxiliar da Nota Fiscal de Consumidor Eletrônica",
          "REFRIGERANTE COLA LATA 350ML", "Qtde. total de itens 5", "Valor a Pagar R$", "Dinheiro", "Troco R$",
          "Consulte pela Chave de Acesso em", "CONSUMIDOR CPF:", "MARIA DA SILVA", "Via Estabelecimento",
          "Protocolo de autorização: 135250001234567", "PROTOCOLO DE AUTORIZAÇÃO DE USO 135250001234567", "KIVO-SAT",
          "www.kivosat.com.br"}},
        {"nfce-contingencia-pix",
         "danfce-contingencia",
         {"EMITIDA EM CONTINGÊNCIA", "Pendente de autorização", "Pendente de Autorização",
          "CONSUMIDOR CNPJ:", "PADARIA BOM PAO LTDA", "PIX - Dinâmico", "Sem Autorização de Uso da SEFAZ"}},
        {"nfce-homologacao-ibscbs",
         "danfce-homologacao",
         {"SEM VALOR FISCAL", "EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL", "Cartão de Crédito"}},
    };
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.cenario);
        // Loading appends to the list. Without the clearing, Nota() would still be the first
        // scenario's note and the PDF would carry more than one receipt.
        nfe->NotasFiscais().Clear();
        Carregar(c.cenario);
        const std::string pdf = PDF(std::string(c.artefato) + ".pdf");
        ASSERT_EQ(pdf, programa.File(std::string(c.artefato) + ".pdf"));
        const std::string texto = PdfText(pdf, true);
        for (const std::string& t : c.textos) EXPECT_TRUE(Contem(texto, t)) << t << "\n" << texto;
        EXPECT_TRUE(Contem(texto, FormatarChaveAcesso(OnlyDigits(Nota().infNFe.ID)))) << texto;
        EXPECT_TRUE(ContemSemQuebras(texto, Nota().infNFeSupl.urlChave)) << texto;
        // Equality, not a search: the code decoded from the rendered page must be the note's QR
        // text and nothing else.
        EXPECT_EQ(QRCodes(pdf), Nota().infNFeSupl.qrCode);
        // One roll page, 80 mm wide.
        const auto paginas = PdfPageSizes(pdf);
        // An assertion that stops the test, because the next line reads the first element.
        ASSERT_EQ(paginas.size(), 1u);
        EXPECT_NEAR(paginas[0].WidthMm, 80, 0.5);
        // Copies of the PDF and a picture of its page are kept in the artefact folder so that the
        // layout can be looked at by eye.
        const std::string pasta = ArtifactDir() + "nfce/";
        ForceDirectories(pasta);
        WriteFileBytes(pasta + c.artefato + ".pdf", ReadFileBytes(pdf));
        RenderPdfPage(pdf, 1, 150, pasta + c.artefato + ".png");
    }
}

TEST_F(DANFCETest, PdfMetadataNamesTheSystemAndTheDocument)
{
    Carregar("nfce-autorizada");
    const std::string pdf = PDF("meta.pdf");
    const std::string info = RunProcess({"pdfinfo", pdf}, "", std::chrono::seconds(60)).output;
    EXPECT_TRUE(Contem(info, "Title: Nota Fiscal Eletrônica")) << info;
    EXPECT_TRUE(Contem(info, "Creator: KIVO-SAT")) << info;
    // The first run reads the document's basic properties, while "-meta" prints the embedded XMP
    // packet. The same facts are stored in both places and have to be checked in both.
    const std::string xmp = RunProcess({"pdfinfo", "-meta", pdf}, "", std::chrono::seconds(60)).output;
    for (const char* t : {"<dc:creator><rdf:Seq><rdf:li>KIVO-SAT", "<pdf:Producer>KIVO-SAT",
                          "<pdf:Keywords>Nota Fiscal Eletrônica", "<dc:description>"})
        EXPECT_NE(xmp.find(t), std::string::npos) << t << "\n" << xmp;
}

TEST_F(DANFCETest, ThreeNotesPrintInOneJobInListOrderAndTheIndexPicksOne)
{
    Carregar("nfce-autorizada");
    Carregar("nfce-contingencia-pix");
    Carregar("nfce-homologacao-ibscbs");
    danfe->ImprimirDANFE();
    // After a print of the whole list the index is -1, meaning that no single note is picked.
    EXPECT_EQ(danfe->ImprimirIndiceNota(), -1);
    const auto jobs = ReportPrintJobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].Printer, "");
    EXPECT_EQ(jobs[0].Copies, 1);
    // One page for each note, all in the same job. Page numbers in the text extraction start at 1
    // and follow the order in which the notes were loaded.
    ASSERT_EQ(PdfPageSizes(jobs[0].File).size(), 3u);
    EXPECT_TRUE(Contem(PdfText(jobs[0].File, false, 1), "135250001234567"));
    EXPECT_TRUE(Contem(PdfText(jobs[0].File, false, 2), "PADARIA BOM PAO LTDA"));
    EXPECT_TRUE(Contem(PdfText(jobs[0].File, false, 3), "HOMOLOGAÇÃO"));

    // The single-note PDF of the list: the second note alone, under its key.
    danfe = ComponentePadrao(*nfe);
    nfe->NotasFiscais()[1].ImprimirPDF();
    const std::string esperado = danfe->GetPathPDF() + OnlyDigits(Nota(1).infNFe.ID) + "-nfe.pdf";
    ASSERT_EQ(danfe->ArquivoPDF(), esperado);
    EXPECT_EQ(PdfPageSizes(esperado).size(), 1u);
    EXPECT_TRUE(Contem(PdfText(esperado), "PADARIA BOM PAO LTDA"));
}

// The receipt PDF replaces an earlier one whole (a new file renamed over
// it), never written into it: a name linked to the earlier file keeps the
// earlier bytes, and nothing half-written is ever under the PDF's name.
TEST_F(DANFCETest, TheReceiptPdfReplacesAnEarlierOneWhole)
{
    Carregar("nfce-autorizada");
    danfe->ImprimirDANFEPDF();
    const std::string pdf = danfe->ArquivoPDF();
    ASSERT_TRUE(FileExists(pdf));
    // Known bytes take the place of the first PDF, so that it can be told afterwards which file a
    // name points to.
    WriteFileBytes(pdf, "PDF ANTERIOR");
    const std::string ligado = trabalhos.File("ligado.pdf");
    // A hard link gives the same file a second name. Writing into the file would change what both
    // names show, while a rename moves just the PDF's name to the new file. Hard links work within
    // one file system, so the work folder must share it with the PDF's folder.
    ASSERT_EQ(::link(pdf.c_str(), ligado.c_str()), 0);
    danfe->ImprimirDANFEPDF();
    ASSERT_EQ(danfe->ArquivoPDF(), pdf);
    EXPECT_EQ(ReadFileBytes(ligado), "PDF ANTERIOR");
    EXPECT_TRUE(Contem(PdfText(pdf), "135250001234567"));
    // The folder listing shows that no temporary file was left beside the finished PDF.
    for (const TFileEntry& e : ListFolder(ExtractFilePath(pdf)))
        EXPECT_EQ(e.name.find(".tmp"), std::string::npos) << e.name;
}

TEST_F(DANFCETest, TemplatesAreFoundBesideTheProgramWhateverTheCurrentFolder)
{
    Carregar("nfce-autorizada");
    TTempFolder outra;
    const auto antes = std::filesystem::current_path();
    std::filesystem::current_path(outra.Path());
    // OutcomeOf turns an exception into text, so the current folder, which belongs to the whole
    // process, is restored before anything is checked. The variable therefore holds the outcome
    // and not a path.
    const std::string pdf = OutcomeOf([&] { PDF("outra.pdf"); });
    std::filesystem::current_path(antes);
    EXPECT_EQ(pdf, "<no exception>");
    EXPECT_TRUE(FileExists(programa.File("outra.pdf")));
}

TEST_F(DANFCETest, ATemplateGivenAsTextAndATemplateWithoutQrCodePrint)
{
    Carregar("nfce-autorizada");
    // The property takes the template's own text as well as a file name. Names in brackets, table
    // and field, are replaced by values from the data tables.
    danfe->FastFile() = "<report><page width=\"80\" height=\"auto\"/><band><memo>NOTA [Identificacao.NNF] "
                        "[Emitente.XMun]</memo></band></report>";
    const std::string pdf = PDF("texto.pdf");
    EXPECT_TRUE(Contem(PdfText(pdf), "NOTA " + std::to_string(Nota().Ide.nNF) + " SAO PAULO"));
    // This layout has no QR code element, so printing must succeed without one and the page must
    // show none.
    EXPECT_EQ(QRCodes(pdf), "");
}

// ------------------------------------------------------------ report module

TEST_F(DANFCETest, TheReportModulePrintsContingencyReceiptsTwiceAndKeepsNoPdfBehind)
{
    TDMFastReport modulo(TestPath("KIVO_PASTA_PROGRAMA"));
    // The module takes ownership of both components through the unique pointers.
    modulo.SetComponentesNFCe(std::make_unique<TZUZuNFeAdaptador>(), CriarZUZuNFeDANFCEFR());
    TNFe n;
    auto w = CriarWriterNFCe(n);
    // The signed XML is returned, while the note object stays filled. The test later compares the
    // printed results with that object's QR code, ID and number.
    const std::string contingencia = GerarNFCeAssinada(n, *w, CenarioCorpus("nfce-contingencia-pix"));
    TNFe a;
    auto wa = CriarWriterNFCe(a);
    const std::string autorizada = GerarNFCeAssinada(a, *wa, CenarioCorpus("nfce-autorizada"));

    modulo.ImprimirDanfeNFCe(contingencia);
    modulo.ImprimirDanfeNFCe(autorizada);
    const auto jobs = ReportPrintJobs();
    ASSERT_EQ(jobs.size(), 2u);
    // The module decides the copies from the receipt itself: two for one issued in contingency,
    // one for an authorised one. The order of the jobs follows the two calls above.
    EXPECT_EQ(jobs[0].Copies, 2);
    EXPECT_TRUE(Contem(PdfText(jobs[0].File), "EMITIDA EM CONTINGÊNCIA"));
    EXPECT_EQ(jobs[1].Copies, 1);
    EXPECT_EQ(QRCodes(jobs[1].File), a.infNFeSupl.qrCode);

    // The archive's PDF copy: read back, and the file gone.
    auto salvo = sat;
    sat = std::make_shared<TSatNFCeTeste>();
    auto cfe = CFeExemplo();
    // The document's ID gives the temporary PDF its name, which is how the test knows below which
    // file must be gone.
    cfe->infCFe->Id = a.infNFe.ID;
    const std::string bytes = modulo.GerarPDF(*cfe, autorizada);
    sat = salvo;
    // A PDF starts with these five bytes, so an empty result or an error text stops the test here.
    ASSERT_EQ(bytes.compare(0, 5, "%PDF-"), 0);
    EXPECT_FALSE(FileExists(programa.File(a.infNFe.ID + ".pdf")));
    WriteFileBytes(trabalhos.File("copia.pdf"), bytes);
    EXPECT_TRUE(Contem(PdfText(trabalhos.File("copia.pdf")), "135250001234567"));

    // The cancellation, from the joined event, from the batch result and
    // from the service's raw reply (the SOAP envelope the issuer keeps).
    const std::string chave = OnlyDigits(a.infNFe.ID);
    for (const std::string& xml :
         {ProcEventoCancelamento(chave), RetEnvEventoCancelamento(chave), RespostaSoapCancelamento(chave)}) {
        auto canc = CFeCancExemplo();
        // Model 65 is the NFC-e, and it sends the cancellation down that path instead of the CF-e
        // one.
        canc->infCFe->ide->cMod = "65";
        canc->infCFe->Id = "can" + chave;
        canc->xml = xml;
        const std::string pdf = modulo.GerarPDFCancelamento(*canc);
        ASSERT_EQ(pdf.compare(0, 5, "%PDF-"), 0);
        EXPECT_FALSE(FileExists(programa.File(canc->infCFe->Id + ".pdf")));
        WriteFileBytes(trabalhos.File("canc.pdf"), pdf);
        const std::string texto = PdfText(trabalhos.File("canc.pdf"));
        EXPECT_TRUE(Contem(texto, "CANCELAMENTO")) << texto;
        EXPECT_TRUE(Contem(texto, FormatarChaveAcesso(chave))) << texto;
        EXPECT_TRUE(Contem(texto, "Protocolo: 135250009876543")) << texto;
        EXPECT_TRUE(Contem(texto, "135 - Evento registrado e vinculado a NF-e")) << texto;
        // The number is printed with nine digits, so the expected text is padded: 1234 has four
        // digits and gets five zeros, "000001234". The subtraction is unsigned and relies on the
        // number having at most nine digits.
        EXPECT_TRUE(Contem(
            texto, "Número: " + std::string(9 - std::to_string(a.Ide.nNF).size(), '0') + std::to_string(a.Ide.nNF)))
            << texto;
    }
    // The joined event carries its justification.
    auto canc = CFeCancExemplo();
    canc->infCFe->ide->cMod = "65";
    canc->infCFe->Id = "can" + chave;
    canc->xml = ProcEventoCancelamento(chave);
    WriteFileBytes(trabalhos.File("j.pdf"), modulo.GerarPDFCancelamento(*canc));
    EXPECT_TRUE(Contem(PdfText(trabalhos.File("j.pdf")), "Cliente desistiu da compra no caixa"));
    const std::string artefatos = ArtifactDir() + "nfce/";
    ForceDirectories(artefatos);
    WriteFileBytes(artefatos + "danfce-cancelamento.pdf", ReadFileBytes(trabalhos.File("j.pdf")));

    // The two receipt jobs from the start of the test are still recorded, so they are cleared
    // before the cancellation is counted.
    ClearReportPrintJobs();
    modulo.ImprimirCancelamento(*canc);
    ASSERT_EQ(ReportPrintJobs().size(), 1u);
    EXPECT_TRUE(Contem(PdfText(ReportPrintJobs()[0].File), "Cliente desistiu da compra no caixa"));
}

// ------------------------------------------------------------ events, voiding

TEST_F(DANFCETest, AnEventFindsItsNoteAndAVoidingPrintsItsRange)
{
    // The note of the event is loaded second, so that finding it proves a search by key and not a
    // fall back to the first note.
    Carregar("nfce-contingencia-pix");
    Carregar("nfce-autorizada");
    const std::string chave = OnlyDigits(Nota(1).infNFe.ID);
    nfe->EventoNFe().LerXMLFromString(ProcEventoCancelamento(chave));
    danfe = ComponentePadrao(*nfe);
    danfe->ImprimirEVENTOPDF();
    // The event's note is second in the list and the index left behind is 2, not the -1 that a
    // print of the whole list leaves. The next receipt print relies on this value.
    EXPECT_EQ(danfe->ImprimirIndiceNota(), 2);
    // The name is made of the event type, the note's key and the two-digit sequence number, so
    // several events of one note do not overwrite each other.
    const std::string esperado = danfe->GetPathPDF() + "110111" + chave + "01-procEventoNFe.pdf";
    ASSERT_EQ(danfe->ArquivoPDF(), esperado);
    const std::string texto = PdfText(esperado);
    EXPECT_TRUE(Contem(texto, "KIVO COMERCIO DE ALIMENTOS LTDA")) << texto;  // PossuiNFe
    EXPECT_TRUE(Contem(texto, "MARIA DA SILVA")) << texto;
    // A later receipt PDF takes only that note.
    danfe->ImprimirDANFEPDF();
    EXPECT_EQ(PdfPageSizes(danfe->ArquivoPDF()).size(), 1u);
    EXPECT_TRUE(Contem(PdfText(danfe->ArquivoPDF()), "135250001234567"));

    // An event of a note that is not loaded prints without the issuer.
    nfe->EventoNFe().Evento.Clear();
    nfe->EventoNFe().LerXMLFromString(ProcEventoCancelamento("35250312345678000190650010000047991400000000"));
    std::stringstream stream;
    danfe->ImprimirEVENTOPDF(stream);
    WriteFileBytes(trabalhos.File("e.pdf"), stream.str());
    EXPECT_FALSE(Contem(PdfText(trabalhos.File("e.pdf")), "KIVO COMERCIO"));

    // The fields that the web service would fill from its reply are set by hand, so the voiding
    // can be printed without any connection.
    TNFeInutilizacao& inu = nfe->WebServices().Inutilizacao();
    inu.ID = "ID351234567800019065001000000100000000110";
    inu.CNPJ = "12345678000190";
    inu.Modelo = 65;
    inu.Serie = 1;
    inu.Ano = 25;
    inu.NumeroInicial = 100;
    inu.NumeroFinal = 110;
    inu.SetJustificativa("Falha no sistema ao numerar as notas");
    inu.cStat = 102;
    inu.xMotivo = "Inutilizacao de numero homologado";
    inu.Protocolo = "135250000000042";
    inu.cUF = 35;
    inu.TpAmb = taHomologacao;
    danfe->ImprimirINUTILIZACAOPDF();
    // The file name uses the digits of the ID, without its "ID" prefix.
    const std::string voiding = danfe->GetPathPDF() + OnlyDigits(inu.ID) + "-procInutNFe.pdf";
    ASSERT_EQ(danfe->ArquivoPDF(), voiding);
    const std::string tv = PdfText(voiding);
    // The raw values must arrive in readable form: the CNPJ with its mask, state code 35 as SP,
    // the two numbers as a range, and the status code joined to its reason.
    for (const char* t : {"INUTILIZAÇÃO DE NUMERAÇÃO", "HOMOLOGAÇÃO - SEM VALOR FISCAL", "12.345.678/0001-90", "UF: SP",
                          "de 100 a 110", "Falha no sistema ao numerar as notas",
                          "102 - Inutilizacao de numero homologado", "Protocolo: 135250000000042"})
        EXPECT_TRUE(Contem(tv, t)) << t << "\n" << tv;
}

// ------------------------------------------------------------ bad input

TEST_F(DANFCETest, BadSettingsAndMissingDocumentsAreRefusedWithTheirMessages)
{
    Carregar("nfce-autorizada");
    struct TCaso {
        const char* caso;
        // Runs after the component is linked, so that a case can spoil one setting or remove the
        // link before the print is tried.
        std::function<void(TZUZuNFeDANFCEFR&)> preparar;
        std::function<void(TZUZuNFeDANFCEFR&)> imprimir;
        std::string mensagem;
    };
    auto nada = [](TZUZuNFeDANFCEFR&) {};
    // A missing template names the folders it was looked for in.
    std::string procurado;
    // The first folder is preceded by the introduction and the others by a comma, which gives "
    // Procurado em: a, b" for two folders. With no folders nothing is appended.
    for (const std::string& p : ProgramFileFolders()) procurado += (procurado.empty() ? " Procurado em: " : ", ") + p;
    const std::vector<TCaso> casos = {
        {"receipt template blank", [](auto& d) { d.FastFile() = "  "; }, [](auto& d) { d.ImprimirDANFE(); },
         "Caminho do arquivo de impressão do DANFE não assinalado."},
        {"receipt template missing", [](auto& d) { d.FastFile() = "Falta.FR3"; }, [](auto& d) { d.ImprimirDANFEPDF(); },
         "Caminho do arquivo de impressão do DANFE \"Falta.FR3\" inválido." + procurado},
        {"event template blank", [](auto& d) { d.FastFileEvento() = ""; }, [](auto& d) { d.ImprimirEVENTO(); },
         "Caminho do arquivo de impressão do EVENTO não assinalado."},
        {"event template missing", [](auto& d) { d.FastFileEvento() = "x.fr3"; }, [](auto& d) { d.ImprimirEVENTO(); },
         "Caminho do arquivo de impressão do EVENTO \"x.fr3\" inválido." + procurado},
        {"voiding template blank", [](auto& d) { d.FastFileInutilizacao() = ""; },
         [](auto& d) { d.ImprimirINUTILIZACAO(); }, "Caminho do arquivo de impressão de INUTILIZAÇÃO não assinalado."},
        {"voiding template missing", [](auto& d) { d.FastFileInutilizacao() = "y.fr3"; },
         [](auto& d) { d.ImprimirINUTILIZACAOPDF(); },
         "Caminho do arquivo de impressão de INUTILIZAÇÃO \"y.fr3\" inválido." + procurado},
        {"no event", nada, [](auto& d) { d.ImprimirEVENTOPDF(); }, "Evento não foi assinalado."},
        {"no voiding", nada, [](auto& d) { d.ImprimirINUTILIZACAO(); }, "INUTILIZAÇÃO não foi assinalada."},
        {"unlinked receipt", [](auto& d) { d.SetZUZuNFe(nullptr); }, [](auto& d) { d.ImprimirDANFE(); },
         "Propriedade ZUZuNFe não assinalada."},
        {"unlinked event", [](auto& d) { d.SetZUZuNFe(nullptr); }, [](auto& d) { d.ImprimirEVENTO(); },
         "Propriedade ZUZuNFe não assinalada."},
        {"unlinked voiding", [](auto& d) { d.SetZUZuNFe(nullptr); }, [](auto& d) { d.ImprimirINUTILIZACAO(); },
         "Propriedade ZUZuNFe não assinalada."},
        {"summary PDF", nada, [](auto& d) { d.ImprimirDANFEResumidoPDF(); },
         "ImprimirDANFEResumidoPDF não implementado em: TZUZuNFeDANFCEFR"},
        {"green receipt", nada, [](auto& d) { d.ImprimirCupomVerde("qr", "msg"); },
         "ImprimirCupomVerde não implementado em: TZUZuNFeDANFCEFR"},
    };
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.caso);
        // Each case gets a new component, so a template blanked in one does not affect the next.
        // Linking it to nfe takes the place of the fixture's component for that time.
        auto d = CriarZUZuNFeDANFCEFR();
        d->SetZUZuNFe(nfe.get());
        c.preparar(*d);
        EXPECT_EQ(MessageOf([&] { c.imprimir(*d); }), c.mensagem);
        // Destroyed explicitly, so that the component leaves nfe before the next one is linked.
        d.reset();
    }
    // A refusal has to come before anything is sent, so no case may leave a job behind.
    EXPECT_TRUE(ReportPrintJobs().empty());
    // The link came back to the fixture's component after each case.
    danfe->SetZUZuNFe(nfe.get());

    // The engine reads its settings from its owner, so the constructor refuses a null one.
    EXPECT_EQ(MessageOf([] { TZUZuNFeFRClass engine(nullptr); }), "AOwner deve ser do tipo TZUZuDFeDANFeReport");
    // A DF-e component of another kind is refused and the link stays.
    TZUZuDFe outro;
    EXPECT_EQ(MessageOf([&] { danfe->SetZUZuNFe(&outro); }), "ZUZuDANFE.NFE deve ser do tipo TZUZuNFe");
    // The link is held on both sides, and both are checked: the receipt still points to nfe and
    // nfe still points to the receipt.
    EXPECT_EQ(danfe->ZUZuNFe(), nfe.get());
    EXPECT_EQ(nfe->DANFE(), danfe.get());
}
