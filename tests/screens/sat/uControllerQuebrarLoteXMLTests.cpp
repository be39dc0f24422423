// The batch-split utility behind a scripted screen: a batch is cut into one
// file per CF-e named after its Id, the progress ends at n/n, names taken
// from the file never leave the chosen folder, and a file that yields no
// document is reported as a failure instead of a success.

#include "platform/uDialogs.h"
#include "platform/uFiles.h"
#include "platform/uSysUtils.h"

#include "screens/sat/uControllerQuebrarLoteXML.h"

#include "tests/support/uTestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Stands in for the message boxes: it notes what would be shown and answers OK at once, so no test
// waits for an operator. The "[info]" mark tells an information box from other kinds.
class TCaixas : public IOperatorDialogs {
public:
    std::vector<std::string> textos;
    TModalResult MessageBox(const std::string& text, const std::string& caption, TMsgDlgType type, TMsgDlgButtons,
                            TMsgDlgBtn) override
    {
        textos.push_back(caption + ": " + text + (type == mtInformation ? " [info]" : ""));
        return mrOk;
    }
};

class TProgresso : public IBarraProgressoLote, public IRotuloStatusLote {
public:
    // Starts at -1 so that a value never set differs from a real zero.
    int maximo = -1, posicao = -1;
    bool barraVisivel = false, rotuloVisivel = false;
    std::vector<std::string> textos;
    int repinturas = 0;
    void SetMaximo(int m) override { maximo = m; }
    void SetPosicao(int p) override { posicao = p; }
    int GetPosicao() override { return posicao; }
    void SetVisivel(bool v) override { barraVisivel = v; }
    void SetTexto(const std::string& t) override { textos.push_back(t); }
    void Repintar() override { ++repinturas; }
};
// Both interfaces have SetVisivel; the label's goes through this adapter.
class TRotulo : public IRotuloStatusLote {
public:
    explicit TRotulo(TProgresso& p) : FP(p) {}
    void SetTexto(const std::string& t) override { FP.SetTexto(t); }
    // Kept in a flag of its own; calling the shared SetVisivel would change the bar's flag and
    // hide a label left visible.
    void SetVisivel(bool v) override { FP.rotuloVisivel = v; }
    void Repintar() override { FP.Repintar(); }

private:
    TProgresso& FP;
};

// The screen: the file and folder the operator typed; showing it runs
// "Executar" once, as the operator pressing the button.
class TViewLote : public IViewQuebrarLoteXML {
public:
    // The operator's input is fixed at construction, because the controller shows the form, and so
    // runs the split, as soon as the factory returns the view.
    TViewLote(IControllerQuebrarLoteXML& c, std::string arquivo, std::string pasta, TProgresso& p)
        : FController(c), FArquivo(std::move(arquivo)), FPasta(std::move(pasta)), FP(p)
    {
    }
    std::string GetFileNameLoteXML() override { return FArquivo; }
    void SetQuantidadeDeCupons(int qtd) override { quantidade = qtd; }
    std::string GetPastaDestino() override { return FPasta; }
    void MostrarForm() override
    {
        // Exists only during Executar, so the controller must not keep the label after the call.
        TRotulo rotulo(FP);
        try {
            FController.Executar(FP, rotulo);
        } catch (const Exception& e) {
            // Kept instead of passed on, so that the controller's constructor finishes and the
            // test can read the view afterwards.
            erro = e.Message();
        }
    }
    int quantidade = -1;
    std::string erro;

private:
    IControllerQuebrarLoteXML& FController;
    std::string FArquivo, FPasta;
    TProgresso& FP;
};

// A minimal document. The id goes into the attribute as given, without escaping, so a test can put
// in path parts or a line break.
std::string CFe(const std::string& id, const std::string& nCFe)
{
    return "<CFe><infCFe Id=\"" + id + "\" versao=\"0.06\"><ide><nCFe>" + nCFe +
           "</nCFe></ide><infAdic><infCpl>FEIJÃO</infCpl></infAdic></infCFe></CFe>";
}

// The indentation and line breaks between documents are text nodes that the split has to pass over
// without counting them. The optional antes goes before the root, for an XML declaration.
std::string Lote(const std::vector<std::string>& cfes, const std::string& antes = "")
{
    std::string s = antes + "<envCFe><LoteCFe>\n";
    for (const std::string& c : cfes) s += "  " + c + "\n";
    return s + "</LoteCFe></envCFe>";
}

// "CFe" followed by 44 digits, and in sorted order, so expected lists can be written as 1, 2, 3.
const std::string kId1 = "CFe35161261099008000141599000040190000011234561";
const std::string kId2 = "CFe35161261099008000141599000040190000021234562";
const std::string kId3 = "CFe35161261099008000141599000040190000031234563";

std::vector<std::string> Arquivos(const std::string& pasta)
{
    std::vector<std::string> nomes;
    for (const auto& e : fs::directory_iterator(pasta)) nomes.push_back(e.path().filename().string());
    // The directory iterator gives no fixed order, so names are sorted before they are compared.
    // Folders are listed as well as files.
    std::sort(nomes.begin(), nomes.end());
    return nomes;
}

class QuebrarLoteXML : public ::testing::Test {
protected:
    // The dialogs are shared by the whole program, so they are taken back in TearDown and no later
    // test writes to this fixture's list.
    void SetUp() override { SetOperatorDialogs(caixas); }
    void TearDown() override { SetOperatorDialogs(nullptr); }

    // Runs the utility on a batch written to a file; returns the screen.
    TViewLote* Executar(const std::string& conteudo)
    {
        WriteFileBytes(origem.File("lote.xml"), conteudo);
        return ExecutarArquivo(origem.File("lote.xml"), destino.Path());
    }
    TViewLote* ExecutarArquivo(const std::string& arquivo, const std::string& pasta)
    {
        // Building the controller shows the screen and runs the split. The controller owns the
        // view and is kept in the fixture, so the returned pointer is valid until the next run
        // replaces it.
        controller = std::make_unique<TControllerQuebrarLoteXML>([&](IControllerQuebrarLoteXML& c) {
            auto v = std::make_unique<TViewLote>(c, arquivo, pasta, progresso);
            view = v.get();
            return v;
        });
        return view;
    }

    std::shared_ptr<TCaixas> caixas = std::make_shared<TCaixas>();
    TTempFolder origem, destino;
    TProgresso progresso;
    std::unique_ptr<TControllerQuebrarLoteXML> controller;
    TViewLote* view = nullptr;
};

TEST_F(QuebrarLoteXML, WritesOneFilePerCFeNamedAfterItsId)
{
    // Three documents, enough to tell apart a first, a middle and a last one; the middle file is
    // examined in detail.
    TViewLote* v = Executar(Lote({CFe(kId1, "000001"), CFe(kId2, "000002"), CFe(kId3, "000003")}));

    EXPECT_EQ(v->erro, "");
    EXPECT_EQ(v->quantidade, 3);
    EXPECT_EQ(Arquivos(destino.Path()), (std::vector<std::string>{kId1 + ".xml", kId2 + ".xml", kId3 + ".xml"}));
    // Each file holds exactly its own document, accents kept in UTF-8.
    const std::string segundo = ReadFileBytes(destino.File(kId2 + ".xml"));
    EXPECT_EQ(segundo.find("<?xml"), std::string::npos);
    EXPECT_NE(segundo.find("<nCFe>000002</nCFe>"), std::string::npos);
    // Works as a check for text from the first document because "000001" does not occur within
    // kId2 either.
    EXPECT_EQ(segundo.find("000001"), std::string::npos);
    EXPECT_NE(segundo.find("FEIJÃO"), std::string::npos);
    // The document starts at once, without the indentation that stood before it in the batch.
    EXPECT_EQ(segundo.rfind("<CFe>", 0), 0u);

    // The text is set once before the first document and once after each, giving four texts for
    // three files, while the label is repainted three times.
    EXPECT_EQ(progresso.textos, (std::vector<std::string>{"0/3", "1/3", "2/3", "3/3"}));
    EXPECT_EQ(progresso.maximo, 3);
    EXPECT_EQ(progresso.posicao, 3);
    EXPECT_EQ(progresso.repinturas, 3);
    EXPECT_FALSE(progresso.barraVisivel);
    EXPECT_FALSE(progresso.rotuloVisivel);
    EXPECT_EQ(caixas->textos, (std::vector<std::string>{"ATENÇÃO: Processo concluído com sucesso! [info]"}));
}

TEST_F(QuebrarLoteXML, ReplacesAnEarlierFileAndAcceptsAnXmlDeclaration)
{
    // A file of the same name is already there, and the split must overwrite it without asking or
    // failing.
    WriteFileBytes(destino.File(kId1 + ".xml"), "antigo");
    TViewLote* v = Executar(Lote({CFe(kId1, "000009")}, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"));
    EXPECT_EQ(v->erro, "");
    EXPECT_NE(ReadFileBytes(destino.File(kId1 + ".xml")).find("000009"), std::string::npos);
}

// Whatever held no batch writes nothing, and says so.
TEST_F(QuebrarLoteXML, FileWithoutDocumentsIsAFailure)
{
    const std::vector<std::string> casos = {
        CFe(kId1, "000001"),                                            // a single CF-e
        "<envCFe><outro>" + CFe(kId1, "000001") + "</outro></envCFe>",  // no LoteCFe
        "<envCFe><LoteCFe>  </LoteCFe></envCFe>",                       // empty batch
        "<lote><LoteCFe>" + CFe(kId1, "000001") + "</LoteCFe></lote>",  // another root
    };
    for (const std::string& c : casos) {
        SCOPED_TRACE(c);
        // The list is shared by all cases, so it is emptied to tie a stray message box to the case
        // that showed it.
        caixas->textos.clear();
        TViewLote* v = Executar(c);
        EXPECT_EQ(v->erro, "Nenhum CF-e encontrado no arquivo de lote; nenhum arquivo foi gravado");
        EXPECT_TRUE(Arquivos(destino.Path()).empty());
        // The failure reaches the caller as an exception only; no box, and above all no success
        // message, is shown.
        EXPECT_TRUE(caixas->textos.empty());
    }
}

// Ids are outside input: one that would leave the folder (or is not a plain
// file name) stops the split before anything is written.
TEST_F(QuebrarLoteXML, RefusesIdsThatLeaveTheFolder)
{
    // Covers parent folders, both kinds of slash, an absolute path, a drive prefix, an empty id
    // and blanks. XML turns a raw line break in an attribute into a space, so the last one reaches
    // the check as "CFe1 ".
    const std::vector<std::string> ids = {"../fora", "..",    "sub/CFe1", "..\\..\\fora", "/tmp/fora",
                                          "",        "CFe 1", "C:fora",   "CFe1\n"};
    for (const std::string& id : ids) {
        SCOPED_TRACE(id);
        TTempFolder raiz;
        // The destination lies one level below the temporary folder, so a file written through
        // "../" would land in raiz and show in its listing.
        const std::string pasta = raiz.Path() + "/destino";
        fs::create_directory(pasta);
        // Makes "sub/CFe1" a path that could be written, so its refusal comes from the id and not
        // from a missing folder.
        fs::create_directory(raiz.Path() + "/destino/sub");
        // The good document comes first. That it is not written either shows that all ids are
        // checked before the first file is created.
        WriteFileBytes(origem.File("lote.xml"), Lote({CFe(kId1, "000001"), CFe(id, "000002")}));
        TViewLote* v = ExecutarArquivo(origem.File("lote.xml"), pasta);
        EXPECT_NE(v->erro.find("Identificação de CF-e inválida no lote"), std::string::npos) << v->erro;
        EXPECT_EQ(Arquivos(raiz.Path()), (std::vector<std::string>{"destino"}));
        EXPECT_EQ(Arquivos(pasta), (std::vector<std::string>{"sub"}));
        EXPECT_TRUE(Arquivos(pasta + "/sub").empty());
    }
    EXPECT_TRUE(caixas->textos.empty());
}

TEST_F(QuebrarLoteXML, CFeWithoutIdIsRefused)
{
    // Without infCFe there is no Id to name the file after; the document is refused with the same
    // error as an invalid one.
    TViewLote* v = Executar("<envCFe><LoteCFe><CFe><semInf/></CFe></LoteCFe></envCFe>");
    EXPECT_NE(v->erro.find("Identificação de CF-e inválida no lote"), std::string::npos);
    EXPECT_TRUE(Arquivos(destino.Path()).empty());
}

TEST_F(QuebrarLoteXML, MissingFileFolderOrBrokenXml)
{
    EXPECT_EQ(ExecutarArquivo(origem.File("nao-existe.xml"), destino.Path())->erro, "Arquivo não localizado");
    EXPECT_EQ(ExecutarArquivo("", destino.Path())->erro, "Arquivo não localizado");
    // From here on the batch file is good, so only the folder can cause the error.
    WriteFileBytes(origem.File("lote.xml"), Lote({CFe(kId1, "1")}));
    EXPECT_EQ(ExecutarArquivo(origem.File("lote.xml"), "")->erro, "Pasta de destino não localizada");
    // A destination that does not exist is refused, not created.
    EXPECT_EQ(ExecutarArquivo(origem.File("lote.xml"), destino.File("nao-existe"))->erro,
              "Pasta de destino não localizada");
    // Here both paths are valid and the content is cut off. The message gives the file's name
    // without its folder.
    EXPECT_EQ(Executar("<envCFe><LoteCFe>")->erro, "O arquivo lote.xml não é um XML válido");
    EXPECT_TRUE(caixas->textos.empty());
}

// A file that cannot be written stops the split with the error, and the
// progress is hidden all the same.
TEST_F(QuebrarLoteXML, WriteFailureHidesTheProgress)
{
    // A folder with the second document's file name blocks that write, whatever rights the test
    // runs with.
    fs::create_directory(destino.File(kId2 + ".xml"));
    TViewLote* v = Executar(Lote({CFe(kId1, "000001"), CFe(kId2, "000002"), CFe(kId3, "000003")}));
    EXPECT_NE(v->erro.find("Não foi possível gravar o arquivo"), std::string::npos) << v->erro;
    // Unlike an invalid id, a write error appears halfway: the first file stays on disk, and the
    // third is not attempted.
    EXPECT_TRUE(FileExists(destino.File(kId1 + ".xml")));
    EXPECT_FALSE(FileExists(destino.File(kId3 + ".xml")));
    EXPECT_FALSE(progresso.barraVisivel);
    EXPECT_FALSE(progresso.rotuloVisivel);
    EXPECT_TRUE(caixas->textos.empty());
}

// An entity declared in the batch is not expanded into the written files
// and no external file is read.
TEST_F(QuebrarLoteXML, DoesNotExpandEntities)
{
    WriteFileBytes(origem.File("segredo.txt"), "SEGREDO");
    // The entity points at a real, readable file next to the batch, so an expansion would put the
    // known word into the output.
    TViewLote* v = Executar("<!DOCTYPE envCFe [<!ENTITY x SYSTEM \"file://" + origem.File("segredo.txt") +
                            "\">]><envCFe><LoteCFe><CFe><infCFe Id=\"" + kId1 +
                            "\"><infAdic><infCpl>&x;</infCpl></infAdic></infCFe></CFe></LoteCFe></envCFe>");
    // The batch is still split without an error; the declaration alone does not make it fail.
    EXPECT_EQ(v->erro, "");
    EXPECT_EQ(ReadFileBytes(destino.File(kId1 + ".xml")).find("SEGREDO"), std::string::npos);
}

}  // namespace
