// Whole notes of sales, written as the issuer writes them: each one validates
// against the national schema (the authorised one as nfeProc), matches its
// golden file byte for byte, and writing it again gives the same bytes.
// KIVO_UPDATE_GOLDEN=1 rewrites the golden files.

#include "platform/uFiles.h"

#include "tests/support/nfe/uNFeCorpus.h"
#include "tests/support/uTestSupport.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <libxml/xmlsave.h>

namespace {

std::string Golden(const std::string& nome) { return SourceDir() + "tests/nfe/xml/golden/" + nome + ".xml"; }

class NFeCorpusTest : public ::testing::TestWithParam<TCenarioNFCe> {
protected:
    TTerminalSaoPaulo FFuso;
};

// The document as libxml2's own save writes it with the writer's two options.
std::string TextoDaLibxml2(const TZUZuXmlDocument& doc)
{
    xmlBufferPtr buffer = xmlBufferCreate();
    xmlSaveCtxtPtr ctxt = xmlSaveToBuffer(buffer, "UTF-8", XML_SAVE_NO_DECL | XML_SAVE_NO_EMPTY);
    xmlSaveDoc(ctxt, doc.Handle());
    xmlSaveClose(ctxt);
    std::string texto(reinterpret_cast<const char*>(xmlBufferContent(buffer)), size_t(xmlBufferLength(buffer)));
    xmlBufferFree(buffer);
    if (!texto.empty() && texto.back() == '\n') texto.pop_back();
    return texto;
}

std::string Juntar(const std::vector<std::string>& linhas)
{
    std::string s;
    for (const auto& l : linhas) s += l + "\n";
    return s;
}

TEST_P(NFeCorpusTest, ValidatesMatchesItsGoldenFileAndIsStable)
{
    REQUIRE_OFFICIAL_DATA();
    const TCenarioNFCe& cenario = GetParam();
    TNFe nfe;
    auto writer = CriarWriterNFCe(nfe);
    const std::string xml = GerarNFCeAssinada(nfe, *writer, cenario);

    const std::string xsd = ArquivoXsdNFe(cenario.Autorizada ? "procNFe_v4.00.xsd" : "nfe_v4.00.xsd");
    EXPECT_EQ(Juntar(ErrosXsd(xml, xsd)), "") << xml;
    EXPECT_EQ(writer->ListaDeAlertas.Text(), "");

    if (std::getenv("KIVO_UPDATE_GOLDEN")) WriteFileBytes(Golden(cenario.Nome), xml);
    ASSERT_TRUE(FileExists(Golden(cenario.Nome))) << Golden(cenario.Nome);
    EXPECT_EQ(xml, ReadFileBytes(Golden(cenario.Nome)));

    writer->GerarXml();
    EXPECT_EQ(writer->Document().Xml(), xml);
    EXPECT_EQ(TextoDaLibxml2(writer->Document()), xml);

    if (cenario.Nome == "nfce-normal" || cenario.Nome == "nfce-autorizada") {
        const std::string pasta = ArtifactDir() + "nfe/";
        ForceDirectories(pasta);
        WriteFileBytes(pasta + cenario.Nome + ".xml", xml);
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, NFeCorpusTest, ::testing::ValuesIn(CenariosCorpus()),
                         [](const ::testing::TestParamInfo<TCenarioNFCe>& info) {
                             std::string n = info.param.Nome;
                             for (char& c : n)
                                 if (c == '-') c = '_';
                             return n;
                         });

// A 100-item note (the benchmark's) is as valid as the small ones.
TEST(NFeCorpus, AHundredItemNoteValidates)
{
    REQUIRE_OFFICIAL_DATA();
    TTerminalSaoPaulo fuso;
    TCenarioNFCe cenario = CenarioCorpus("nfce-normal");
    cenario.Itens = 100;
    cenario.Pagamentos.clear();
    TNFe nfe;
    auto writer = CriarWriterNFCe(nfe);
    const std::string xml = GerarNFCeAssinada(nfe, *writer, cenario);
    EXPECT_EQ(Juntar(ErrosXsd(xml, ArquivoXsdNFe("nfe_v4.00.xsd"))), "");
    EXPECT_EQ(nfe.Det.Count(), 100);
}

// The schema check itself sees a broken note (a guard for the tests above).
TEST(NFeCorpus, TheSchemaCheckRejectsABrokenNote)
{
    REQUIRE_OFFICIAL_DATA();
    TTerminalSaoPaulo fuso;
    TNFe nfe;
    auto writer = CriarWriterNFCe(nfe);
    std::string xml = GerarNFCeAssinada(nfe, *writer, CenarioCorpus("nfce-normal"));
    xml.replace(xml.find("<mod>65</mod>"), 13, "<mod>66</mod>");
    EXPECT_NE(Juntar(ErrosXsd(xml, ArquivoXsdNFe("nfe_v4.00.xsd"))), "");
}

}  // namespace
