// The fiscal file archive of a sale: local rows of VEND_ARQUIVOS, the copies
// in dated folders under the program's folder, the stored XML read back, and
// the monthly archive databases beside the back-office database.

#include "platform/uDateUtils.h"
#include "platform/uFiles.h"

#include "persistence/uDBCommand.h"
#include "persistence/uFactorySQL.h"

#include "sale/uBLLVendaArquivo.h"
#include "sale/uLiquidacaoVendas.h"
#include "sale/uModelVenda.h"
#include "sale/uModelVendaNfce.h"

#include "tests/support/core/uDMConexaoFixture.h"
#include "tests/support/core/uGlobaisFixture.h"
#include "tests/support/core/uTestDatabases.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const std::string kChave = "35250361099008000141590000123450001234567890";

std::string Scalar(TDBConnection& conn, const std::string& sql)
{
    ICommandPtr cmd = conn.CreateCommand();
    cmd->SetCommandText(sql);
    OleVariant r = cmd->ExecuteReader();
    if (r.Rows.empty()) return "<none>";
    return r.Rows.front()[0].IsNull() ? "<null>" : r.Rows.front()[0].AsString();
}

TModelList<TModelVendaArquivo> Linhas(TDBConnection& conn)
{
    return TFactorySQL::LoadList<TModelVendaArquivo>({}, &conn, nullptr, "SELECT * FROM VEND_ARQUIVOS ORDER BY ID");
}

class VendaArquivoTest : public ::testing::Test {
protected:
    VendaArquivoTest()
    {
        dm.WriteIniFor(db);
        // The program log is written only when its file exists.
        WriteFileBytes(LogFile(), "");
        venda.NVENDA = 12;
        venda.NCAIXA = 3;
        venda.DTVENDA = EncodeDate(2025, 3, 5);
        venda.CHAVE_ACESSO = kChave;
        venda.MODELO_DOC = "59";
    }

    std::string LogFile() const { return dm.File(ProgramName() + ".Log"); }
    std::string Log() const { return ReadFileBytes(LogFile()); }

    TTestDatabases db;
    TDMConexaoFixture dm;
    TGlobaisFixture globais;
    TVenda venda;
    TBLLVendaArquivo bll{&db.Local(), &db.BackOffice()};
};

// ------------------------------------------------------------ GuardarArquivo

struct TCasoTipo {
    TTipoArquivo tipo;
    int tipcod;
    const char* arquivo;  // relative to the program folder
};

class GuardarPorTipoTest : public VendaArquivoTest, public ::testing::WithParamInterface<TCasoTipo> {};

TEST_P(GuardarPorTipoTest, StoresTheRowAndTheFileInTheDatedFolderOfItsKind)
{
    const TCasoTipo& caso = GetParam();
    // Bytes as they come: UTF-8 text, a NUL and bytes that are no text at all.
    static const char kBytes[] = "<CFe>São Paulo</CFe>\0\xFF\xFE%PDF";
    const std::string bytes(kBytes, sizeof kBytes - 1);
    const TDateTime antes = Now();
    bll.GuardarArquivo(venda, bytes, caso.tipo);

    TModelList<TModelVendaArquivo> linhas = Linhas(db.Local());
    ASSERT_EQ(linhas.Count(), 1);
    const TModelVendaArquivo& a = *linhas[0];
    EXPECT_GT(a.ID, 0);
    EXPECT_EQ(a.TIPCOD, caso.tipcod);
    EXPECT_EQ(a.NVENDA, 12);
    EXPECT_EQ(a.NCAIXA, 3);
    EXPECT_EQ(a.ARQUIVO, bytes);
    EXPECT_EQ(a.FILENAME, ExtractFileName(caso.arquivo));
    EXPECT_EQ(a.DATA, DateOf(antes));  // terminal clock, not the sale date

    const std::string caminho = dm.Path() + caso.arquivo;
    ASSERT_TRUE(FileExists(caminho)) << caminho;
    EXPECT_EQ(ReadFileBytes(caminho), bytes);
    EXPECT_EQ(Log(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Tipos, GuardarPorTipoTest,
    ::testing::Values(
        TCasoTipo{XML_Cfe_Normal, 1, "XMLs/CFEs/2025/03/05/AD35250361099008000141590000123450001234567890.xml"},
        TCasoTipo{PDF_CFe_Normal, 2, "PDFs/CFEs/2025/03/05/AD35250361099008000141590000123450001234567890.pdf"},
        TCasoTipo{XML_CFe_Cancelado, 3, "XMLs/Canc/2025/03/05/ADC35250361099008000141590000123450001234567890.xml"},
        TCasoTipo{PDF_CFe_Cancelado, 4, "PDFs/Canc/2025/03/05/ADC35250361099008000141590000123450001234567890.pdf"}));

TEST_F(VendaArquivoTest, TheSameKindTwiceAddsASecondRowReplacesTheFileAndGetXMLAnswersTheFirst)
{
    bll.GuardarArquivo(venda, "<CFe>primeiro</CFe>", XML_Cfe_Normal);
    bll.GuardarArquivo(venda, "<CFe>segundo</CFe>", XML_Cfe_Normal);

    EXPECT_EQ(Linhas(db.Local()).Count(), 2);
    EXPECT_EQ(bll.GetXML(12), "<CFe>primeiro</CFe>");
    EXPECT_EQ(ReadFileBytes(dm.Path() + "XMLs/CFEs/2025/03/05/AD" + kChave + ".xml"), "<CFe>segundo</CFe>");
}

TEST_F(VendaArquivoTest, AManualFileIsStoredOnlyInTheDatabaseUnderTheGivenName)
{
    bll.GuardarArquivo(venda, "anexo", AdicionadoManual, "comprovante.txt");

    TModelList<TModelVendaArquivo> linhas = Linhas(db.Local());
    ASSERT_EQ(linhas.Count(), 1);
    EXPECT_EQ(linhas[0]->TIPCOD, 5);
    EXPECT_EQ(linhas[0]->FILENAME, "comprovante.txt");
    EXPECT_FALSE(DirectoryExists(dm.Path() + "XMLs"));
    EXPECT_FALSE(DirectoryExists(dm.Path() + "PDFs"));
    EXPECT_FALSE(FileExists(dm.Path() + "comprovante.txt"));
}

TEST_F(VendaArquivoTest, AKeyThatIsNotFortyFourDigitsWritesNoFileLogsItAndKeepsTheRow)
{
    const std::vector<std::string> chaves = {
        "",
        kChave.substr(1),
        "CFe" + kChave,
        // 44 characters that would climb out of the dated folder.
        "/../../../../../../../../tmp/kivo_arquivo_x",
    };
    int n = 0;
    for (const std::string& chave : chaves) {
        SCOPED_TRACE("chave \"" + chave + "\"");
        venda.CHAVE_ACESSO = chave;
        bll.GuardarArquivo(venda, "<CFe/>", XML_Cfe_Normal);
        ++n;
        EXPECT_EQ(Linhas(db.Local()).Count(), n);
        EXPECT_NE(Log().find("Erro ao salvar arquivo [" + dm.Path() + "XMLs/CFEs/2025/03/05/AD" + chave +
                             ".xml] referente a venda 12 -> "),
                  std::string::npos)
            << Log();
    }
    EXPECT_FALSE(DirectoryExists(dm.Path() + "XMLs"));
    EXPECT_FALSE(FileExists("/tmp/kivo_arquivo_x.xml"));
}

TEST_F(VendaArquivoTest, AFolderThatCannotBeMadeIsOnlyLogged)
{
    // A file where the folder should be.
    WriteFileBytes(dm.Path() + "XMLs", "");
    EXPECT_NO_THROW(bll.GuardarArquivo(venda, "<CFe/>", XML_Cfe_Normal));

    EXPECT_EQ(Linhas(db.Local()).Count(), 1);
    EXPECT_NE(Log().find("Erro ao salvar arquivo [" + dm.Path() + "XMLs/CFEs/2025/03/05/AD" + kChave +
                         ".xml] referente a venda 12 -> "),
              std::string::npos)
        << Log();
}

TEST_F(VendaArquivoTest, ARowThatCannotBeSavedStoresNothing)
{
    // The file is written only after its row went in.
    TTestDatabases::Exec(db.Local(), "ALTER TABLE VEND_ARQUIVOS ADD CONSTRAINT CK_VEND_ARQUIVOS_CAIXA"
                                     " CHECK (NCAIXA < 3)");
    EXPECT_ANY_THROW(bll.GuardarArquivo(venda, "<CFe/>", XML_Cfe_Normal));
    EXPECT_EQ(Linhas(db.Local()).Count(), 0);
    EXPECT_FALSE(DirectoryExists(dm.Path() + "XMLs"));
}

TEST_F(VendaArquivoTest, TheRowTakesPartInTheCallersTransaction)
{
    const int id = db.Local().StarTransaction();
    bll.GuardarArquivo(venda, "<CFe/>", XML_Cfe_Normal);
    EXPECT_EQ(db.Local().TransactionCount(), 1);
    db.Local().Rollback(id);
    EXPECT_EQ(Linhas(db.Local()).Count(), 0);
}

// -------------------------------------------------------------------- GetXML

TEST_F(VendaArquivoTest, GetXMLReadsOnlyTheSalesNormalXML)
{
    EXPECT_EQ(MessageOf([&] { bll.GetXML(12); }), "A venda 12 está sem arquivo xml");

    // Other kinds of the sale and the XML of another sale do not count.
    bll.GuardarArquivo(venda, "<pdf/>", PDF_CFe_Normal);
    bll.GuardarArquivo(venda, "<CFeCanc/>", XML_CFe_Cancelado);
    TVenda outra;
    outra.NVENDA = 13;
    outra.NCAIXA = 3;
    outra.DTVENDA = venda.DTVENDA;
    outra.CHAVE_ACESSO = kChave;
    bll.GuardarArquivo(outra, "<CFe>outra</CFe>", XML_Cfe_Normal);
    EXPECT_EQ(MessageOf([&] { bll.GetXML(12); }), "A venda 12 está sem arquivo xml");

    bll.GuardarArquivo(venda, "<CFe>São José</CFe>", XML_Cfe_Normal);
    EXPECT_EQ(bll.GetXML(12), "<CFe>São José</CFe>");
    EXPECT_EQ(bll.GetXML(13), "<CFe>outra</CFe>");
}

// The trees need the fiscal library's reader, which this program (linked
// with the sale library alone) does not have: asking for it is refused, not
// a link error. The stored texts stay readable.
TEST_F(VendaArquivoTest, WithoutTheFiscalLibraryTheTextsAreReadButNoTreeIsMade)
{
    bll.GuardarArquivo(venda, "<CFeCanc/>", XML_CFe_Cancelado);
    EXPECT_EQ(bll.GetXMLCancelamento(12), "<CFeCanc/>");
    EXPECT_EQ(MessageOf([] { LeitorArquivoFiscal(); }), "Leitura de documentos fiscais não disponível");
}

// ------------------------------------------------------- the NFC-e send log

TEST_F(VendaArquivoTest, TheSendLogRowIsSavedAndReadBack)
{
    TBaseBLL log(&TVendaNfce::ClassInfo(), &db.Local(), "");
    TVendaNfce envio;
    envio.NVENDA = 12;
    envio.NCAIXA = 3;
    envio.EVENTO = "ENVIO";
    envio.LOTE = 77;
    envio.NUMERO = 1234;
    envio.SERIE = 1;
    envio.STATUS = "ERRO";
    envio.MENSAGEM = "Rejeição: Duplicidade de NF-e";
    ASSERT_TRUE(log.Save(&envio));
    ASSERT_GT(envio.ID, 0);

    std::unique_ptr<TBaseData> lido = log.Load(envio.ID);
    ASSERT_TRUE(lido);
    auto& e = static_cast<TVendaNfce&>(*lido);
    EXPECT_EQ(e.NVENDA, 12);
    EXPECT_EQ(e.EVENTO, "ENVIO");
    EXPECT_EQ(e.LOTE, 77);
    EXPECT_EQ(e.NUMERO, 1234);
    EXPECT_EQ(e.STATUS, "ERRO");
    EXPECT_EQ(e.MENSAGEM, "Rejeição: Duplicidade de NF-e");

    // A successful send has no message: stored as NULL.
    TVendaNfce ok;
    ok.NVENDA = 12;
    ok.NCAIXA = 3;
    ok.EVENTO = "ENVIO";
    ok.LOTE = 78;
    ok.NUMERO = 1234;
    ok.SERIE = 1;
    ok.STATUS = "SUCESSO";
    ASSERT_TRUE(log.Save(&ok));
    EXPECT_EQ(Scalar(db.Local(), "SELECT MENSAGEM FROM VEND_NFCE WHERE ID = " + std::to_string(ok.ID)), "<null>");
}

// ------------------------------------------------ monthly archive databases

struct TCasoLocal {
    const char* servidor;
    const char* database;
    int ano, mes;
    const char* arquivo;
};

class LocalArquivoMensalTest : public ::testing::TestWithParam<TCasoLocal> {
protected:
    TDMConexaoFixture dm;
};

TEST_P(LocalArquivoMensalTest, TheArchiveSitsInDBArquivosBesideTheBackOfficeDatabase)
{
    const TCasoLocal& c = GetParam();
    dm.WriteIni(std::string("[ZIRADODU]\nSERVIDOR=") + c.servidor + "\nDATABASE=" + c.database + "\n");
    std::string servidor, arquivo;
    TBLLVendaArquivo::LocalArquivoMensal(EncodeDate(c.ano, c.mes, 28), servidor, arquivo);
    EXPECT_EQ(servidor, c.servidor);
    EXPECT_EQ(arquivo, c.arquivo);
}

INSTANTIATE_TEST_SUITE_P(
    Caminhos, LocalArquivoMensalTest,
    ::testing::Values(TCasoLocal{"servidor", "D:\\Dados\\BASE.FDB", 2025, 3, "D:\\Dados\\DBArquivos\\DB202503.FDB"},
                      TCasoLocal{"", "/srv/dados/BASE.FDB", 2026, 12, "/srv/dados/DBArquivos/DB202612.FDB"},
                      TCasoLocal{"10.0.0.5", "BASE.FDB", 2026, 1, "DBArquivos/DB202601.FDB"}));

class ArquivoMensalTest : public VendaArquivoTest {
protected:
    std::string Pasta() const { return ExtractFilePath(db.Path(TTestDatabases::dbBackOffice)) + "DBArquivos/"; }

    // Stores one document in the archive of the month as posting does.
    void Arquivar(TDateTime data, int nvenda)
    {
        std::unique_ptr<TDBConnection> conn = TBLLVendaArquivo::GetConnectionArquivos(data);
        TModelVendaArquivo a;
        a.TIPCOD = 1;
        a.DATA = data;
        a.HORA = EncodeTime(10, 0, 0, 0);
        a.ARQUIVO = "<CFe>" + std::to_string(nvenda) + "</CFe>";
        a.NVENDA = nvenda;
        a.NCAIXA = 3;
        a.FILENAME = "AD" + kChave + ".xml";
        ASSERT_TRUE(TFactorySQL::Save(&a, conn.get()));
        conn->Close();
    }
};

TEST_F(ArquivoMensalTest, TheMonthsDatabaseIsCreatedWhenMissingAndHoldsEveryDocumentOfTheMonth)
{
    ASSERT_FALSE(FileExists(Pasta() + "DB202503.FDB"));
    Arquivar(EncodeDate(2025, 3, 5), 12);
    ASSERT_TRUE(FileExists(Pasta() + "DB202503.FDB"));
    // The second document of the month goes into the same, now existing, file.
    Arquivar(EncodeDate(2025, 3, 31), 13);

    std::unique_ptr<TDBConnection> conn = TBLLVendaArquivo::GetConnectionArquivos(EncodeDate(2025, 3, 1));
    TModelList<TModelVendaArquivo> linhas = Linhas(*conn);
    ASSERT_EQ(linhas.Count(), 2);
    EXPECT_EQ(linhas[0]->NVENDA, 12);
    EXPECT_EQ(linhas[0]->ARQUIVO, "<CFe>12</CFe>");
    EXPECT_EQ(linhas[1]->NVENDA, 13);
    EXPECT_NE(linhas[0]->ID, linhas[1]->ID);
    EXPECT_EQ(linhas[1]->FILENAME, "AD" + kChave + ".xml");
    // Made as the program makes it: small pages, a small cache, forced
    // writes, its own key.
    EXPECT_EQ(Scalar(*conn, "SELECT MON$PAGE_SIZE FROM MON$DATABASE"), "4096");
    EXPECT_EQ(Scalar(*conn, "SELECT MON$PAGE_BUFFERS FROM MON$DATABASE"), "128");
    EXPECT_EQ(Scalar(*conn, "SELECT MON$FORCED_WRITES FROM MON$DATABASE"), "1");
    EXPECT_EQ(Scalar(*conn, "SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS"
                            " WHERE RDB$CONSTRAINT_NAME = 'PK_VEND_ARQUIVOS'"),
              "1");
}

// A program stopped while making a month's archive leaves its scrap; the
// next start removes it, but never the scrap of a program still running
// (which may be making the archive right now), nor the archives themselves.
TEST_F(ArquivoMensalTest, TheScrapsOfAStoppedCreationAreRemovedAtTheNextStart)
{
    Arquivar(EncodeDate(2026, 12, 1), 20);
    // A process id above the system's largest is no process.
    int maximo = 4194304;
    if (FileExists("/proc/sys/kernel/pid_max")) maximo = std::stoi(ReadFileBytes("/proc/sys/kernel/pid_max"));
    const std::string morto = "DB202612.FDB." + std::to_string(maximo + 1) + "-17.criando";
    const std::string vivo = "DB202612.FDB." + std::to_string(getppid()) + "-3.criando";
    const std::string meu = "DB202612.FDB." + std::to_string(getpid()) + "-5.criando";
    for (const std::string& n : {morto, vivo, meu}) WriteFileBytes(Pasta() + n, "meio arquivo");

    EXPECT_EQ(TBLLVendaArquivo::RemoverArquivosProvisorios(), std::vector<std::string>{morto});
    EXPECT_FALSE(FileExists(Pasta() + morto));
    EXPECT_TRUE(FileExists(Pasta() + vivo));
    EXPECT_TRUE(FileExists(Pasta() + meu));
    EXPECT_TRUE(FileExists(Pasta() + "DB202612.FDB"));
    EXPECT_EQ(TBLLVendaArquivo::RemoverArquivosProvisorios(), std::vector<std::string>{});
}

// A program killed while it wrote a fiscal file (its XML or PDF copy, the
// receipt's PDF, the NFC-e issuer's last notes) leaves the temporary file
// of that write beside it. The next start removes those, and only those:
// the files themselves stay, as do the temporary files of a program still
// running and whatever lies in folders that are not the fiscal files'.
TEST_F(VendaArquivoTest, TheTemporariesOfAKilledWriteGoAtTheNextStartAndNothingElse)
{
    bll.GuardarArquivo(venda, "<CFe>inteiro</CFe>", XML_Cfe_Normal);
    bll.GuardarArquivo(venda, "%PDF inteiro", PDF_CFe_Cancelado);
    int maximo = 4194304;
    if (FileExists("/proc/sys/kernel/pid_max")) maximo = std::stoi(ReadFileBytes("/proc/sys/kernel/pid_max"));
    const std::string morto = ".tmp" + std::to_string(maximo + 1) + "-";
    const std::string vivo = ".tmp" + std::to_string(getppid()) + "-";
    const std::string xml = "XMLs/CFEs/2025/03/05/AD" + kChave + ".xml";
    const std::string pdf = "PDFs/Canc/2025/03/05/ADC" + kChave + ".pdf";
    const std::vector<std::string> restos = {xml + morto + "0", pdf + morto + "1",
                                             "CFe" + kChave + ".pdf" + morto + "2",
                                             "Ultima_NFCe/" + kChave + "-nfe.xml" + morto + "3"};
    const std::vector<std::string> ficam = {xml + vivo + "4", "Ultima_NFCe/" + kChave + "-nfe.xml",
                                            "tef/requisicao/IntPos.001" + morto + "5", "Impressos/relatorio-1.pdf.tmp"};
    for (const std::string& f : restos) {
        ASSERT_TRUE(ForceDirectories(ExtractFilePath(dm.File(f))));
        WriteFileBytes(dm.File(f), "meio arquivo");
    }
    for (const std::string& f : ficam) {
        ASSERT_TRUE(ForceDirectories(ExtractFilePath(dm.File(f))));
        WriteFileBytes(dm.File(f), "inteiro");
    }

    TLiquidacaoVendas(&db.Local(), &db.BackOffice(), TServicosConclusao{}).Executar();

    for (const std::string& f : restos) {
        EXPECT_FALSE(FileExists(dm.File(f))) << f;
        EXPECT_NE(Log().find("arquivo temporário de uma gravação interrompida removido: " + f), std::string::npos)
            << Log();
    }
    for (const std::string& f : ficam) EXPECT_EQ(ReadFileBytes(dm.File(f)), "inteiro") << f;
    EXPECT_EQ(ReadFileBytes(dm.File(xml)), "<CFe>inteiro</CFe>");
    EXPECT_EQ(ReadFileBytes(dm.File(pdf)), "%PDF inteiro");
    EXPECT_TRUE(TBLLVendaArquivo::RemoverTemporariosDeGravacao().empty());
}

TEST_F(ArquivoMensalTest, ASaleOfThePreviousMonthGoesToThatMonthsDatabase)
{
    Arquivar(EncodeDate(2026, 12, 1), 20);
    Arquivar(EncodeDate(2026, 11, 30), 19);

    EXPECT_TRUE(FileExists(Pasta() + "DB202612.FDB"));
    EXPECT_TRUE(FileExists(Pasta() + "DB202611.FDB"));
    std::unique_ptr<TDBConnection> nov = TBLLVendaArquivo::GetConnectionArquivos(EncodeDate(2026, 11, 2));
    TModelList<TModelVendaArquivo> linhas = Linhas(*nov);
    ASSERT_EQ(linhas.Count(), 1);
    EXPECT_EQ(linhas[0]->NVENDA, 19);
}

TEST_F(ArquivoMensalTest, AnExistingArchiveIsOpenedAsItIs)
{
    ForceDirectories(Pasta());
    TTestDatabases::CreateDatabaseFile(Pasta() + "DB202502.FDB", "archive");
    {
        std::unique_ptr<TDBConnection> conn = TBLLVendaArquivo::GetConnectionArquivos(EncodeDate(2025, 2, 10));
        TTestDatabases::Exec(*conn, "INSERT INTO VEND_ARQUIVOS (ID, TIPCOD, DATA, HORA, ARQUIVO, NVENDA, NCAIXA)"
                                    " VALUES (500, 2, '2025-02-10', '10:00:00', 'x', 1, 3)");
    }
    Arquivar(EncodeDate(2025, 2, 11), 2);

    std::unique_ptr<TDBConnection> conn = TBLLVendaArquivo::GetConnectionArquivos(EncodeDate(2025, 2, 12));
    EXPECT_EQ(Scalar(*conn, "SELECT COUNT(*) FROM VEND_ARQUIVOS"), "2");
}

TEST_F(ArquivoMensalTest, ADatabaseThatCannotBeCreatedRaisesAndLeavesNoFile)
{
    // The back-office folder lies under a file: nothing can be created there.
    WriteFileBytes(dm.Path() + "bloqueio", "");
    dm.WriteIni("[ZIRADODU]\nSERVIDOR=\nDATABASE=" + dm.Path() + "bloqueio/BASE.FDB\n");
    EXPECT_ANY_THROW(TBLLVendaArquivo::GetConnectionArquivos(EncodeDate(2025, 3, 5)));
    EXPECT_FALSE(DirectoryExists(dm.Path() + "bloqueio/DBArquivos"));
}

TEST_F(ArquivoMensalTest, AFileInTheWayThatIsNoDatabaseRaisesAndIsLeftAlone)
{
    // Creation finds the file there and leaves it; opening it then fails.
    ForceDirectories(Pasta());
    WriteFileBytes(Pasta() + "DB202503.FDB", "não é um banco");
    const std::string msg = MessageOf([] { TBLLVendaArquivo::GetConnectionArquivos(EncodeDate(2025, 3, 5)); });
    EXPECT_NE(msg.find("Erro ao criar Conexao com banco de dados"), std::string::npos) << msg;
    EXPECT_EQ(ReadFileBytes(Pasta() + "DB202503.FDB"), "não é um banco");
}

TEST_F(ArquivoMensalTest, AnArchiveLeftWithoutItsTableGetsTheTable)
{
    // A program stopped between making the file and its table (or a file
    // another program made without it): the posting must not fail on it.
    ForceDirectories(Pasta());
    TTestDatabases::CreateDatabaseFile(Pasta() + "DB202504.FDB", "");
    Arquivar(EncodeDate(2025, 4, 2), 7);

    std::unique_ptr<TDBConnection> conn = TBLLVendaArquivo::GetConnectionArquivos(EncodeDate(2025, 4, 3));
    EXPECT_EQ(Scalar(*conn, "SELECT COUNT(*) FROM VEND_ARQUIVOS"), "1");
    EXPECT_EQ(Scalar(*conn, "SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS"
                            " WHERE RDB$CONSTRAINT_NAME = 'PK_VEND_ARQUIVOS'"),
              "1");
}

// The index that finds a sale's files: a new archive is made with it, one
// made before it gets it when the program opens it. While another terminal
// holds the archive's table in use the engine may refuse the index; the
// posting goes on without it and the next opening makes it.
TEST_F(ArquivoMensalTest, AnArchiveMadeBeforeTheSalesIndexGetsItAtItsOpeningAndNoneWaitsForIt)
{
    auto indices = [](TDBConnection& c) {
        return Scalar(c, "SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IX_VEND_ARQUIVOS_VENDA'"
                         " AND RDB$RELATION_NAME = 'VEND_ARQUIVOS'");
    };
    Arquivar(EncodeDate(2025, 6, 5), 1);
    {
        std::unique_ptr<TDBConnection> nova = TBLLVendaArquivo::GetConnectionArquivos(EncodeDate(2025, 6, 5));
        EXPECT_EQ(indices(*nova), "1") << "a new archive";
    }

    ForceDirectories(Pasta());
    const std::string antigo = Pasta() + "DB202501.FDB";
    TTestDatabases::CreateDatabaseFile(antigo, "archive");
    TSQLConnectionSettings s;
    s.Database = antigo;
    s.UserName = TTestDatabases::User();
    s.Password = TTestDatabases::Password();
    TSQLConnection outroTerminal(s);
    outroTerminal.Open();
    outroTerminal.Execute("DROP INDEX IX_VEND_ARQUIVOS_VENDA");
    // Another terminal is posting into it: its insert is not committed yet.
    TSQLTransaction* tr = outroTerminal.StartTransaction();
    outroTerminal.Execute("INSERT INTO VEND_ARQUIVOS (ID, TIPCOD, DATA, HORA, ARQUIVO, NVENDA, NCAIXA)"
                          " VALUES (900, 1, '2025-01-05', '10:00:00', 'x', 1, 3)",
                          {}, tr);
    Arquivar(EncodeDate(2025, 1, 5), 12);
    // Refused at once, not after the wait a posting gives a locked row,
    // and said in the log.
    EXPECT_NE(Log().find("IX_VEND_ARQUIVOS_VENDA do arquivo mensal não criado agora"), std::string::npos) << Log();
    EXPECT_NE(Log().find("no wait"), std::string::npos) << Log();
    outroTerminal.Commit(tr);
    outroTerminal.Close();

    Arquivar(EncodeDate(2025, 1, 6), 13);
    std::unique_ptr<TDBConnection> conn = TBLLVendaArquivo::GetConnectionArquivos(EncodeDate(2025, 1, 7));
    EXPECT_EQ(indices(*conn), "1");
    EXPECT_EQ(Scalar(*conn, "SELECT COUNT(*) FROM VEND_ARQUIVOS"), "3");
}

TEST_F(ArquivoMensalTest, ItIsMadeUnderAnotherNameAndOnlyAWholeArchiveTakesTheMonthsName)
{
    // A scrap left by a program stopped while making the archive is never
    // opened as the archive.
    ForceDirectories(Pasta());
    WriteFileBytes(Pasta() + "DB202505.FDB.4242-1.criando", "meio banco");
    Arquivar(EncodeDate(2025, 5, 2), 8);
    std::unique_ptr<TDBConnection> conn = TBLLVendaArquivo::GetConnectionArquivos(EncodeDate(2025, 5, 3));
    EXPECT_EQ(Scalar(*conn, "SELECT COUNT(*) FROM VEND_ARQUIVOS"), "1");
    EXPECT_EQ(Scalar(*conn, "SELECT MON$PAGE_SIZE FROM MON$DATABASE"), "4096");
    int criando = 0;
    for (const TFileEntry& e : ListFolder(Pasta(), "*.criando"))
        if (e.name != "DB202505.FDB.4242-1.criando") ++criando;
    EXPECT_EQ(criando, 0) << "our own scrap is never left behind";
}

TEST_F(ArquivoMensalTest, TwoProgramsMakingTheArchiveAtOnceBothEndOnTheSameGoodArchive)
{
    // Each thread holds attachments of its own, as two terminals do.
    constexpr int kProgramas = 4;
    std::vector<std::thread> programas;
    std::vector<std::string> erros(kProgramas);
    for (int i = 0; i < kProgramas; ++i)
        programas.emplace_back([&, i] {
            try {
                std::unique_ptr<TDBConnection> conn = TBLLVendaArquivo::GetConnectionArquivos(EncodeDate(2025, 6, 1));
                TTestDatabases::Exec(
                    *conn, "INSERT INTO VEND_ARQUIVOS (ID, TIPCOD, DATA, HORA, ARQUIVO, NVENDA, NCAIXA)"
                           " VALUES (" +
                               std::to_string(i + 1) + ", 1, '2025-06-01', '10:00:00', 'x', " + std::to_string(i + 1) +
                               ", 3)");
                conn->Close();
            } catch (const std::exception& e) {
                erros[size_t(i)] = e.what();
            }
        });
    for (std::thread& t : programas) t.join();
    for (const std::string& e : erros) EXPECT_EQ(e, "");
    std::unique_ptr<TDBConnection> conn = TBLLVendaArquivo::GetConnectionArquivos(EncodeDate(2025, 6, 2));
    EXPECT_EQ(Scalar(*conn, "SELECT COUNT(*) FROM VEND_ARQUIVOS"), std::to_string(kProgramas));
    EXPECT_TRUE(ListFolder(Pasta(), "*.criando").empty());
}

TEST_F(ArquivoMensalTest, ADamagedArchiveIsReportedAndNeverMadeAgain)
{
    // A file under the month's name that the engine cannot open is not taken
    // for a missing one: the posting fails with the engine's words and the
    // file stays for the administrator.
    ForceDirectories(Pasta());
    TTestDatabases::CreateDatabaseFile(Pasta() + "DB202507.FDB", "archive");
    std::string bytes = ReadFileBytes(Pasta() + "DB202507.FDB");
    bytes.resize(bytes.size() / 3);
    WriteFileBytes(Pasta() + "DB202507.FDB", bytes);
    const std::string msg = MessageOf([] { TBLLVendaArquivo::GetConnectionArquivos(EncodeDate(2025, 7, 5)); });
    EXPECT_NE(msg.find("Erro ao criar Conexao com banco de dados"), std::string::npos) << msg;
    EXPECT_EQ(ReadFileBytes(Pasta() + "DB202507.FDB").size(), bytes.size());
}

}  // namespace
