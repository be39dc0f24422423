// This source is batched with the sources that reach the NF-e model: it reaches the NF-e's issue types, whose
// enumerators share their names with the terminal configuration's stock kinds. The stored fiscal XML of a sale read
// back into document trees (a CF-e, a CF-e filled from an NFC-e through the NF-e component, a cancellation CF-e), and
// the folders of the files on an NFC-e terminal.

#include "platform/uDateUtils.h"
#include "platform/uFiles.h"

#include "shell/uVariaveisGlobais.h"

#include "sale/uModelCaixaPDV.h"
#include "sale/uModelVenda.h"

#include "sat/uBLLVendaArquivoCFe.h"
#include "sat/uCFe.h"
#include "sat/uCFeCanc.h"
#include "sat/uIZUZuNFe.h"
#include "sat/uSatNulo.h"

#include "nfe/model/pcnNFe.h"

#include "tests/support/core/uDMConexaoFixture.h"
#include "tests/support/core/uGlobaisFixture.h"
#include "tests/support/core/uTestDatabases.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

// Stores the fiscal XML of a sale and reads it back as document trees. GuardarArquivo saves the
// text under a kind; GetCFeNormal then parses it directly for model 59 or passes it through the
// NF-e component for model 65, while GetCFeCanc reads the cancellation kind. The fixture installs
// the reader and a factory for a simulated component, and both sides share one TNFeSimulado: the
// test sets its behaviour before the call and reads what was recorded after. The decimal separator
// must be "," again after each read, failed ones included. The folder tests reuse the same
// fixture.
const std::string kChave = "35250361099008000141590000123450001234567890";

// The Id repeats kChave written out, so the two must change together. The zeros of nCFe and the
// four decimals of qCom are there to be lost in conversion: 000042 is read as 42 and 1.2500 as
// 1.25.
const char* const kCFe = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                         "<CFe><infCFe Id=\"CFe35250361099008000141590000123450001234567890\" versao=\"0.08\">"
                         "<ide><cUF>35</cUF><mod>59</mod><nCFe>000042</nCFe><dEmi>20250305</dEmi><hEmi>093015</hEmi>"
                         "<numeroCaixa>003</numeroCaixa></ide>"
                         "<emit><CNPJ>61099008000141</CNPJ><xNome>PADARIA SÃO JOÃO</xNome></emit>"
                         "<det nItem=\"1\"><prod><cProd>1001</cProd><xProd>PÃO FRANCÊS</xProd><CFOP>5102</CFOP>"
                         "<qCom>1.2500</qCom><vUnCom>19.90</vUnCom><vProd>24.88</vProd></prod></det>"
                         "<total><vCFe>24.88</vCFe></total></infCFe></CFe>";

// The document has a key of its own, ending in 891, and names the cancelled sale, ending in 890,
// in chCanc. A reader that mixed up the two attributes would fail the comparison.
const char* const kCFeCanc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                             "<CFeCanc><infCFe Id=\"CFe35250361099008000141590000123450001234567891\" versao=\"0.08\" "
                             "chCanc=\"CFe35250361099008000141590000123450001234567890\">"
                             "<ide><nCFe>000043</nCFe></ide><total><vCFe>24.88</vCFe></total></infCFe></CFeCanc>";

// Stands in for the NF-e component: hands out one note filled by the test
// and records how it was loaded.
struct TNFeSimulado {
    std::string texto;
    // Starts as true, so the false seen by the test can only have been written by the call.
    bool gerar = true;
    int limpezas = 0;
    // Taken during the load, because the separator is put back before the test can look at it.
    char separador = 0;
    bool falhar = false;
    bool vazio = false;
};

// One object plays both the list and its single note, so Items hands out the object itself.
class TNotasSimuladas : public INotasFiscais, public INotaFiscal {
public:
    explicit TNotasSimuladas(TNFeSimulado& s) : FS(s) {}
    void Clear() override
    {
        ++FS.limpezas;
        FCount = 0;
    }
    bool LoadFromString(const std::string& AXMLString, bool AGerarNFe) override
    {
        FS.texto = AXMLString;
        FS.gerar = AGerarNFe;
        FS.separador = FormatSettings().DecimalSeparator;
        if (FS.falhar) throw Exception("Arquivo não é NF-e");
        // Leaves the count at zero, so a caller that goes on to ask for note 0 gets the index
        // error the "no note" row expects.
        if (FS.vazio) return false;
        // The note is the same whatever XML came in. What the test finds in the CF-e was therefore
        // copied from this tree and not parsed from the stored text.
        FNFe.infNFe.ID = "NFe" + kChave;
        FNFe.Ide.modelo = 65;
        FNFe.Ide.nNF = 1234;
        FNFe.Emit.CNPJCPF = "61099008000141";
        FNFe.Emit.xNome = "PADARIA SÃO JOÃO";
        TDetCollectionItem* item = FNFe.Det.New();
        item->Prod.cProd = "1001";
        item->Prod.xProd = "PÃO FRANCÊS";
        item->Prod.CFOP = "5102";
        FCount = 1;
        return true;
    }
    int Count() const override { return FCount; }
    INotaFiscal& Items(int index) override
    {
        if (index < 0 || index >= FCount) throw Exception("List index out of bounds (" + IntToStr(index) + ")");
        return *this;
    }
    TNFe& NFe() override { return FNFe; }

private:
    // A reference to the fixture's record, which has to outlive the component built by the
    // factory.
    TNFeSimulado& FS;
    TNFe FNFe;
    int FCount = 0;
};

class TZUZuNFeSimulado : public IZUZuNFe {
public:
    explicit TZUZuNFeSimulado(TNFeSimulado& s) : FNotas(s) {}
    INotasFiscais& NotasFiscais() override { return FNotas; }

private:
    TNotasSimuladas FNotas;
};

class VendaArquivoCFeTest : public ::testing::Test {
protected:
    VendaArquivoCFeTest()
    {
        dm.WriteIniFor(db);
        venda.NVENDA = 12;
        venda.NCAIXA = 3;
        venda.DTVENDA = EncodeDate(2025, 3, 5);
        venda.CHAVE_ACESSO = kChave;
        venda.MODELO_DOC = "59";
        // The factory makes a new component per call, but all of them write to the same record, so
        // limpezas adds up over a whole test.
        SetZUZuNFeFactory([this] { return std::make_unique<TZUZuNFeSimulado>(simulado); });
        // As the program installs it at start-up.
        SetLeitorArquivoFiscal(std::make_shared<TLeitorArquivoFiscalCFe>());
    }
    // The factory captured this fixture's address, so it is removed while the members still exist;
    // left installed, it would point to a destroyed object.
    ~VendaArquivoCFeTest() override
    {
        SetLeitorArquivoFiscal(nullptr);
        SetZUZuNFeFactory(nullptr);
    }

    TTestDatabases db;
    TDMConexaoFixture dm;
    TGlobaisFixture globais;
    TVenda venda;
    TNFeSimulado simulado;
    // Declared after db because members are built in order of declaration and this one takes the
    // addresses of its connections.
    TBLLVendaArquivo bll{&db.Local(), &db.BackOffice()};
};

TEST_F(VendaArquivoCFeTest, ACFeIsReadFromTheStoredXMLAndKeepsItsText)
{
    bll.GuardarArquivo(venda, kCFe, XML_Cfe_Normal);
    std::unique_ptr<TCFe> cfe = bll.GetCFeNormal(venda);

    ASSERT_TRUE(cfe);
    EXPECT_EQ(cfe->infCFe->Id, "CFe" + kChave);
    EXPECT_EQ(cfe->infCFe->ide->nCFe, 42);
    EXPECT_EQ(cfe->infCFe->emit->xNome, "PADARIA SÃO JOÃO");
    ASSERT_EQ(cfe->infCFe->det.Count(), 1);
    // Numbers of the document are read with "." whatever the program uses.
    EXPECT_DOUBLE_EQ(cfe->infCFe->det[0]->prod->qCom, 1.25);
    EXPECT_DOUBLE_EQ(cfe->infCFe->total->vCFe, 24.88);
    // The tree also carries the stored text unchanged, byte for byte, next to the parsed values.
    EXPECT_EQ(cfe->xml, kCFe);
    EXPECT_EQ(FormatSettings().DecimalSeparator, ',');
    EXPECT_EQ(simulado.limpezas, 0);  // a CF-e never goes through the NF-e component
}

TEST_F(VendaArquivoCFeTest, AnNFCeIsLoadedIntoTheNFeComponentAndCopiedIntoACFe)
{
    venda.MODELO_DOC = "65";
    const std::string nfce = "<nfeProc><NFe><infNFe Id=\"NFe" + kChave + "\"/></NFe></nfeProc>";
    bll.GuardarArquivo(venda, nfce, XML_Cfe_Normal);
    std::unique_ptr<TCFe> cfe = bll.GetCFeNormal(venda);

    EXPECT_EQ(simulado.limpezas, 1);
    EXPECT_EQ(simulado.texto, nfce);
    EXPECT_FALSE(simulado.gerar);
    EXPECT_EQ(simulado.separador, '.');
    ASSERT_TRUE(cfe);
    // The key keeps its "NFe" prefix in the CF-e tree, so code that reads Id cannot count on "CFe"
    // there.
    EXPECT_EQ(cfe->infCFe->Id, "NFe" + kChave);
    EXPECT_EQ(cfe->infCFe->ide->nCFe, 1234);
    EXPECT_EQ(cfe->infCFe->emit->CNPJ, "61099008000141");
    ASSERT_EQ(cfe->infCFe->det.Count(), 1);
    EXPECT_EQ(cfe->infCFe->det[0]->prod->xProd, "PÃO FRANCÊS");
    // The text comes from the store, not from the component, which never hands any XML back.
    EXPECT_EQ(cfe->xml, nfce);
    EXPECT_EQ(FormatSettings().DecimalSeparator, ',');
}

TEST_F(VendaArquivoCFeTest, FailuresRaiseAndPutTheDecimalSeparatorBack)
{
    // falhar and vazio are passed to the simulated component and matter for the model 65 rows
    // alone; the model 59 rows fail in the parsing.
    struct TCaso {
        const char* nome;
        const char* modelo;
        std::string xml;
        bool falhar, vazio;
        const char* mensagem;  // nullptr: any message
    };
    const TCaso casos[] = {
        {"not well-formed", "59", "<CFe><infCFe>", false, false, nullptr},
        {"no CF-e in it", "59", "<CFeCanc/>", false, false, "O arquivo xml da venda 12 não contém um CF-e"},
        {"not an NF-e", "65", "<lixo/>", true, false, "Arquivo não é NF-e"},
        {"no note", "65", "<nfeProc/>", false, true, "List index out of bounds (0)"},
    };
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The rows share one sale number, so the XML of the row before is deleted first.
        TTestDatabases::Exec(db.Local(), "DELETE FROM VEND_ARQUIVOS");
        venda.MODELO_DOC = c.modelo;
        simulado.falhar = c.falhar;
        simulado.vazio = c.vazio;
        bll.GuardarArquivo(venda, c.xml, XML_Cfe_Normal);
        const std::string msg = MessageOf([&] { bll.GetCFeNormal(venda); });
        EXPECT_NE(msg, "<no exception>");
        // The parser words the error for broken XML, so that row just demands some exception.
        if (c.mensagem) {
            EXPECT_EQ(msg, c.mensagem);
        }
        EXPECT_EQ(FormatSettings().DecimalSeparator, ',');
    }
}

TEST_F(VendaArquivoCFeTest, WithoutAStoredXMLBothTreesRaiseTheMissingFileMessage)
{
    EXPECT_EQ(MessageOf([&] { bll.GetCFeNormal(venda); }), "A venda 12 está sem arquivo xml");
    // The sale's normal XML is no cancellation.
    bll.GuardarArquivo(venda, kCFe, XML_Cfe_Normal);
    // The two kinds are looked up apart: a stored sale does not satisfy a request for its
    // cancellation, and the message is the same as with nothing stored.
    EXPECT_EQ(MessageOf([&] { bll.GetCFeCanc(venda); }), "A venda 12 está sem arquivo xml");
}

TEST_F(VendaArquivoCFeTest, TheCancellationIsReadFromItsOwnStoredXML)
{
    bll.GuardarArquivo(venda, kCFe, XML_Cfe_Normal);
    bll.GuardarArquivo(venda, kCFeCanc, XML_CFe_Cancelado);
    std::unique_ptr<TCFeCanc> canc = bll.GetCFeCanc(venda);

    ASSERT_TRUE(canc);
    EXPECT_EQ(canc->infCFe->chCanc, "CFe" + kChave);
    EXPECT_DOUBLE_EQ(canc->infCFe->total->vCFe, 24.88);
    EXPECT_EQ(FormatSettings().DecimalSeparator, ',');
}

TEST_F(VendaArquivoCFeTest, AStoredXMLCannotPullInAnExternalEntity)
{
    const std::string segredo = dm.File("segredo.txt");
    WriteFileBytes(segredo, "SENHA-DO-CERTIFICADO");
    // If the parser expanded the entity, the content of the file would end up in xNome, the field
    // checked below. The read must still succeed and give a tree.
    const std::string xml = "<?xml version=\"1.0\"?><!DOCTYPE CFe [<!ENTITY seg SYSTEM \"file://" + segredo +
                            "\">]>"
                            "<CFe><infCFe Id=\"CFe" +
                            kChave + "\"><emit><xNome>&seg;</xNome></emit></infCFe></CFe>";
    bll.GuardarArquivo(venda, xml, XML_Cfe_Normal);

    std::unique_ptr<TCFe> cfe = bll.GetCFeNormal(venda);
    ASSERT_TRUE(cfe);
    EXPECT_EQ(cfe->infCFe->emit->xNome.find("SENHA"), std::string::npos) << cfe->infCFe->emit->xNome;
}

// ------------------------------------------- folders on an NFC-e terminal

struct TCasoAmbiente {
    bool nfce;
    int ambiente;
    const char* pasta;  // relative to the program folder
};

class PastaNFCeTest : public VendaArquivoCFeTest, public ::testing::WithParamInterface<TCasoAmbiente> {};

TEST_P(PastaNFCeTest, TheEnvironmentFolderComesBeforeTheDate)
{
    const TCasoAmbiente& c = GetParam();
    if (c.nfce) {
        // The flag alone is not enough for an NFC-e terminal: a driver has to be installed too,
        // and the null driver fills that place.
        sat = std::make_shared<TSatNulo>();
        SetSatEhNFCe(true);
    }
    caixaPDV = std::make_shared<TCaixaPDV>();
    caixaPDV->H4_NFCE_AMBIENTE = c.ambiente;

    bll.GuardarArquivo(venda, kCFe, XML_Cfe_Normal);
    EXPECT_TRUE(FileExists(dm.Path() + c.pasta + "AD" + kChave + ".xml")) << c.pasta;
    // substr(10) cuts "XMLs/CFEs/", ten characters, so row 1 leaves "produção/2025/03/05/" to
    // follow "PDFs/Canc/". Each pasta must keep that beginning.
    EXPECT_EQ(TBLLVendaArquivo::PastaArquivo(venda, PDF_CFe_Cancelado),
              dm.Path() + "PDFs/Canc/" + (std::string(c.pasta).substr(10)));
}

// Environment 1 gives "produção" and 2 "homologação"; 0 adds no folder, and the date follows
// directly.
INSTANTIATE_TEST_SUITE_P(Ambientes, PastaNFCeTest,
                         ::testing::Values(TCasoAmbiente{true, 1, "XMLs/CFEs/produção/2025/03/05/"},
                                           TCasoAmbiente{true, 2, "XMLs/CFEs/homologação/2025/03/05/"},
                                           TCasoAmbiente{true, 0, "XMLs/CFEs/2025/03/05/"},
                                           // A SAT terminal ignores the NFC-e environment of its row.
                                           TCasoAmbiente{false, 2, "XMLs/CFEs/2025/03/05/"}));

}  // namespace
