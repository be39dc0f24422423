// The IntPos file exchange against the card-program simulator: requests
// written whole and in ANSI, the acknowledgement wait (attempts, another
// identification, none at all), the reply wait of each flavour, file names
// in any case, the parsing of lines by position and the operator message.
// The simulator runs on the exchange's pause clock, so nothing sleeps;
// one check runs it on real time, as a terminal in another process sees it.

#include "platform/uEncoding.h"
#include "platform/uFiles.h"
#include "platform/uSysUtils.h"

#include "devices/tef/uTEF_Helpers.h"

#include "tools/tefsim/uSimuladorTEF.h"

#include "tests/devices/tef/uDialogosTEFRoteiro.h"
#include "tests/support/uTestSupport.h"

#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Gives a test its own request and reply folders and a simulator working on both. The pause hook
// ties the two sides together: when the exchange waits, the hook advances the simulator by the
// same milliseconds, so delays set in a TRoteiroTEF elapse exactly as fast as the exchange pauses.
class IntPosTest : public ::testing::Test {
protected:
    TTempFolder pasta;
    std::string req, resp;
    std::unique_ptr<TSimuladorTEF> sim;
    std::shared_ptr<TDialogosTEFRoteiro> dialogos = std::make_shared<TDialogosTEFRoteiro>();
    // Pauses in milliseconds, in the order the exchange asked for them; their number is how the
    // tests count attempts.
    std::vector<int> pausas;
    int pinturas = 0;

    void SetUp() override
    {
        req = pasta.Path() + "req/";
        resp = pasta.Path() + "resp/";
        ForceDirectories(req);
        ForceDirectories(resp);
        sim = std::make_unique<TSimuladorTEF>(req, resp);
        // The hook notes the pause before advancing the simulator, so a file due within that pause
        // is already written when the exchange looks again.
        TTEF_Helpers::SetPausa([this](int ms) {
            pausas.push_back(ms);
            sim->Avancar(ms);
        });
        TTEF_Helpers::SetProcessaMensagens([this] { ++pinturas; });
        SetOperatorDialogs(dialogos);
    }
    void TearDown() override
    {
        // The hooks hold a pointer to this fixture. Left installed, they would be called by a
        // later test after the fixture and its simulator are destroyed.
        TTEF_Helpers::SetPausa(nullptr);
        TTEF_Helpers::SetProcessaMensagens(nullptr);
        SetOperatorDialogs(nullptr);
    }

    // Puts the operation and the identification first, then the extra fields in the order given.
    // The closing 999-999 line is not passed here: EnviaRequisicao adds it.
    void Envia(const std::string& operacao, const std::string& id, std::vector<std::string> extra = {})
    {
        std::vector<std::string> linhas = {TTEF_Helpers::Linha("000-000", operacao),
                                           TTEF_Helpers::Linha("001-000", id)};
        linhas.insert(linhas.end(), extra.begin(), extra.end());
        TTEF_Helpers::EnviaRequisicao(linhas, req);
    }
    // Counts the pauses of exactly this length, which tells the polling interval apart from the
    // half second granted for the end of the writing.
    int Contagem(int ms) const
    {
        int n = 0;
        for (int p : pausas) n += p == ms;
        return n;
    }
};

TEST_F(IntPosTest, RequestIsWrittenWholeInAnsiWithItsEndLine)
{
    // A stopped simulator does not take the request, so the file is still there to be compared
    // byte by byte.
    sim->Parar(true);
    Envia("CRT", "15", {TTEF_Helpers::Linha("003-000", "12,50"), TTEF_Helpers::Linha("010-000", "CRÉDITO")});
    // The literal is split after \xC9 because a hex escape swallows the hex digits that follow it,
    // and the D of DITO is one. C9 is É in the ANSI code page, where UTF-8 would take two bytes.
    EXPECT_EQ(ReadFileBytes(req + "IntPos.001"), "000-000 = CRT\r\n001-000 = 15\r\n003-000 = 12,50\r\n010-000 = CR\xC9"
                                                 "DITO\r\n999-999 = 0\r\n");
    EXPECT_FALSE(FileExists(req + "IntPos.tmp"));
}

TEST_F(IntPosTest, AStandingRequestNeverStaysInPlaceOfTheNewOne)
{
    sim->Parar(true);
    // The old request differs in case from the new name. On a case-sensitive file system both
    // could stand side by side, so the folder is counted as well as the new file read.
    WriteFileBytes(req + "INTPOS.001", "000-000 = CRT\r\n001-000 = 1\r\n");
    Envia("CRT", "2");
    const auto arquivos = ListFolder(req);
    ASSERT_EQ(arquivos.size(), 1u);
    EXPECT_EQ(arquivos[0].name, "IntPos.001");
    EXPECT_NE(ReadFileBytes(req + "IntPos.001").find("001-000 = 2"), std::string::npos);

    // A name that cannot be freed (a folder holds it): the move fails.
    DeleteFile(req + "IntPos.001");
    // A folder under the final name blocks the move from the temporary file. The sender then
    // reports the program as inactive and must not leave IntPos.tmp behind.
    ForceDirectories(req + "IntPos.001");
    EXPECT_EQ(MessageOf([&] { Envia("CRT", "3"); }), "TEF Não está ativo");
    EXPECT_FALSE(FileExists(req + "IntPos.tmp"));
}

// The acknowledgement found on the n-th attempt of 7, one second apart.
class IntPosStatusTest : public IntPosTest, public ::testing::WithParamInterface<int> {};

TEST_P(IntPosStatusTest, AcknowledgementOnTheNthAttempt)
{
    const int n = GetParam();
    for (TVarianteIntPos variante : {TVarianteIntPos::Padrao, TVarianteIntPos::SiTef}) {
        pausas.clear();
        pinturas = 0;
        TRoteiroTEF r;
        // Places the acknowledgement midway between two attempts. For n = 4 it is due at 3500 ms:
        // after three pauses the clock stands at 3000 and nothing is found, after the fourth it
        // stands at 4000 and the file is there.
        r.AtrasoStatus = (n - 1) * 1000 + 500;
        // The SiTef program leaves the request: its client removes it.
        r.ApagaRequisicao = variante == TVarianteIntPos::Padrao;
        sim->Roteiro("CNF", r);
        Envia("CNF", "40");
        TTEF_Helpers::AguardaIntPosSTS("40", resp, req, variante);
        // The pause comes before the look, so even an acknowledgement found on the first attempt
        // costs one pause of a second.
        EXPECT_EQ(pausas, std::vector<int>(size_t(n), 1000));
        EXPECT_FALSE(FileExists(resp + "IntPos.Sts")) << "a matching acknowledgement is deleted";
        // In the SiTef round the simulator was told to leave the request, so its absence here
        // shows that the waiting side removed it.
        EXPECT_FALSE(FileExists(req + "IntPos.001"));
        EXPECT_EQ(pinturas, variante == TVarianteIntPos::Padrao ? n : 0)
            << "only the shared steps let the screen run between attempts";
    }
}

// Covers both ends of the range: for 7 the acknowledgement is due at 6500 ms, just inside the last
// attempt at 7000.
INSTANTIATE_TEST_SUITE_P(Tentativas, IntPosStatusTest, ::testing::Values(1, 2, 4, 7));

TEST_F(IntPosTest, NoAcknowledgementRaisesAfterSevenAttemptsAndRemovesTheRequest)
{
    // Two ways to get no acknowledgement: a program that is stopped, and one that runs but does
    // not answer. The caller must see the same error, the same seven pauses and a removed request.
    for (bool parado : {true, false}) {
        pausas.clear();
        sim->Parar(parado);
        TRoteiroTEF r;
        r.SemStatus = true;
        r.ApagaRequisicao = false;
        sim->Roteiro("CRT", r);
        Envia("CRT", "41");
        EXPECT_EQ(MessageOf([&] { TTEF_Helpers::AguardaIntPosSTS("41", resp, req); }), "TEF Não está ativo");
        EXPECT_EQ(pausas, std::vector<int>(7, 1000));
        EXPECT_FALSE(FileExists(req + "IntPos.001"))
            << "a card program started later must not charge a payment that was given up";
    }
    sim->Parar(false);
    // Covers both rounds: neither request that was given up may end as a transaction in the
    // ledger.
    EXPECT_TRUE(sim->Livro().Transacoes.empty());
}

TEST_F(IntPosTest, AcknowledgementOfAnotherIdentificationIsLeftInPlace)
{
    TRoteiroTEF outro;
    // The program acknowledges with 999 while 42 is awaited. The mismatch counts as no
    // acknowledgement, and the file is not deleted because it does not belong to this request.
    outro.IdentificacaoStatus = "999";
    sim->Roteiro("CRT", outro);
    Envia("CRT", "42");
    EXPECT_EQ(MessageOf([&] { TTEF_Helpers::AguardaIntPosSTS("42", resp, req); }), "TEF Não está ativo");
    ASSERT_TRUE(FileExists(resp + "IntPos.Sts"));
    EXPECT_NE(ReadFileBytes(resp + "IntPos.Sts").find("001-000 = 999"), std::string::npos);

    // The right one replaces it while the attempts go on.
    pausas.clear();
    // The script still answers 999 first and corrects itself at 2000 ms. The first attempt, at
    // 1000, sees the foreign file and goes on; the second, at 2000, finds 43, hence two pauses.
    outro.StatusCorretoApos = 2000;
    sim->Roteiro("CRT", outro);
    Envia("CRT", "43");
    TTEF_Helpers::AguardaIntPosSTS("43", resp, req);
    EXPECT_EQ(pausas.size(), 2u);
    EXPECT_FALSE(FileExists(resp + "IntPos.Sts"));
}

TEST_F(IntPosTest, ReplyIsKeptUnderItsIdentificationAndTheScreenPaintsMeanwhile)
{
    TRoteiroTEF r;
    r.AtrasoResposta = 3000;
    sim->Roteiro("CRT", r);
    Envia("CRT", "44", {TTEF_Helpers::Linha("003-000", "25,90")});
    TTEF_Helpers::AguardaIntPosSTS("44", resp, req);
    // Both counters restart after the acknowledgement, so what follows measures the reply wait
    // alone.
    pinturas = 0;
    pausas.clear();
    const TArquivoIntPos resposta = TTEF_Helpers::AguardaIntPos001(44, resp);
    EXPECT_EQ(TTEF_Helpers::LeCampo("009-000", resposta), "0");
    EXPECT_EQ(TTEF_Helpers::LeCampo("003-000", resposta), "25,90");
    EXPECT_EQ(TTEF_Helpers::LeCampo("012-000", resposta), "000001");
    EXPECT_EQ(Contagem(500), 1) << "half a second for the card program to finish writing";
    // Number of polls times their interval is the time spent polling. The bound is 2000 and not
    // the full 3000 of the delay, which leaves room for the second the acknowledgement wait may
    // have used up.
    EXPECT_GE(Contagem(TTEF_Helpers::IntervaloResposta) * TTEF_Helpers::IntervaloResposta, 2000);
    EXPECT_GE(pinturas, Contagem(TTEF_Helpers::IntervaloResposta)) << "the screen paints while the reply is awaited";
    EXPECT_FALSE(FileExists(resp + "IntPos.001"));
    // The reply is kept as IntPos plus its identification, and the kept file must load to the same
    // fields the caller received.
    EXPECT_EQ(TTEF_Helpers::CarregaArquivo(resp + "IntPos.44"), resposta);
}

TEST_F(IntPosTest, ReplyOfAnotherIdentificationPerFlavour)
{
    TRoteiroTEF r;
    // In the shared flavour a reply for 77 while 45 is awaited is an error. The wrong file is
    // deleted and nothing is kept under 45, so it cannot be taken for the answer of a later
    // request.
    r.IdentificacaoResposta = "77";
    sim->Roteiro("CRT", r);
    Envia("CRT", "45");
    TTEF_Helpers::AguardaIntPosSTS("45", resp, req);
    EXPECT_EQ(MessageOf([&] { TTEF_Helpers::AguardaIntPos001(45, resp); }),
              "Inconsistência no campo 001-000 do arquivo " + resp + "IntPos.001 gerado pelo TEFe");
    EXPECT_FALSE(FileExists(resp + "IntPos.001"));
    EXPECT_FALSE(FileExists(resp + "IntPos.45"));

    // The SiTef client throws it away and waits for its own.
    r.RespostaCorretaDepois = true;
    // The script still sends 77 first and the right reply after it, so this wait succeeds only by
    // discarding one file and polling on.
    sim->Roteiro("CRT", r);
    Envia("CRT", "46");
    TTEF_Helpers::AguardaIntPosSTS("46", resp, req, TVarianteIntPos::SiTef);
    const TArquivoIntPos resposta = TTEF_Helpers::AguardaIntPos001(46, resp, TVarianteIntPos::SiTef);
    EXPECT_EQ(TTEF_Helpers::LeCampo("001-000", resposta), "46");
    EXPECT_TRUE(FileExists(resp + "IntPos.46"));
    EXPECT_FALSE(FileExists(resp + "IntPos.001"));
}

TEST_F(IntPosTest, FileNamesMatchWithoutRegardToCase)
{
    TRoteiroTEF r;
    // The simulator writes one name in capitals and the other in small letters. The kept file must
    // still end up as IntPos.47, with the spelling the client uses.
    r.NomeStatus = "INTPOS.STS";
    r.NomeResposta = "intpos.001";
    sim->Roteiro("ADM", r);
    WriteFileBytes(resp + "INTPOS.47", "001-000 = 47\r\n");  // kept from an earlier run
    Envia("ADM", "47");
    TTEF_Helpers::AguardaIntPosSTS("47", resp, req);
    EXPECT_EQ(TTEF_Helpers::LeCampo("009-000", TTEF_Helpers::AguardaIntPos001(47, resp)), "0");
    const auto arquivos = ListFolder(resp);
    ASSERT_EQ(arquivos.size(), 1u) << "the earlier kept reply is superseded";
    EXPECT_EQ(arquivos[0].name, "IntPos.47");
}

TEST_F(IntPosTest, ReplyThatCannotBeLoadedRaisesAndStaysForTheRecovery)
{
    TRoteiroTEF r;
    // Adds a second 009-000 to the reply. The parser refuses a repeated field instead of choosing
    // one of the two values, and the load then names the file.
    r.LinhasExtras = {"009-000 = 0"};
    sim->Roteiro("CRT", r);
    Envia("CRT", "48");
    TTEF_Helpers::AguardaIntPosSTS("48", resp, req);
    EXPECT_EQ(MessageOf([&] { TTEF_Helpers::AguardaIntPos001(48, resp); }),
              "Campo 009-000 repetido no arquivo " + resp + "IntPos.001");
    EXPECT_TRUE(FileExists(resp + "IntPos.001")) << "an approval that cannot be read is not thrown away";
}

// Parsing by position: key = characters 1 to 7, value = 11 onwards, trimmed.
struct TCasoLinha {
    const char* linha;
    const char* chave;
    const char* valor;
};

TEST(IntPosParsing, LinesAreReadByPosition)
{
    // The position decides, not the equals sign. In "003-000=12,50" the characters 8 to 10 are
    // "=12", so the value starts at the comma and reads ",50"; one space before the sign shifts
    // that to "2,50". A line that ends before position 11 gives an empty value.
    const TCasoLinha casos[] = {
        {"003-000 = 12,50", "003-000", "12,50"},
        {"003-000=12,50", "003-000", ",50"},
        {"003-000 =12,50", "003-000", "2,50"},
        {"030-000 =    APROVADA   ", "030-000", "APROVADA"},
        {"028-000", "028-000", ""},
        {"028-000 = ", "028-000", ""},
        {"12", "12", ""},
        {"029-001 = \"CRÉDITO À VISTA\"", "029-001", "\"CRÉDITO À VISTA\""},
    };
    for (const auto& c : casos) {
        TStringList l;
        l.Add(c.linha);
        const TArquivoIntPos a = TTEF_Helpers::TStringList_to_TDictionary(l);
        ASSERT_EQ(a.size(), 1u) << c.linha;
        EXPECT_EQ(a.begin()->first, c.chave) << c.linha;
        EXPECT_EQ(a.begin()->second, c.valor) << c.linha;
        EXPECT_EQ(TTEF_Helpers::LeCampo(c.chave, a), c.valor);
    }
    TStringList duas;
    duas.SetText("001-000 = 1\r\n\r\n\r\n009-000 = 0\r\n");
    EXPECT_EQ(TTEF_Helpers::TStringList_to_TDictionary(duas).size(), 2u) << "blank lines hold no field";
    // A missing field reads as empty, the same as a field present without a value, so LeCampo
    // cannot tell the two apart.
    EXPECT_EQ(TTEF_Helpers::LeCampo("030-000", TTEF_Helpers::TStringList_to_TDictionary(duas)), "");
    duas.SetText("001-000 = 1\r\n001-000 = 2\r\n");
    EXPECT_EQ(MessageOf([&] { TTEF_Helpers::TStringList_to_TDictionary(duas); }), "Campo 001-000 repetido");
}

TEST(IntPosParsing, FilesAreReadFromTheAnsiCodePage)
{
    TTempFolder pasta;
    // The first literal is split for the same hex escape reason, while the o after \xE3 is no hex
    // digit and needs no split. The second line ends in a bare line feed, which must be accepted
    // too.
    WriteFileBytes(pasta.File("IntPos.001"), "010-000 = CR\xC9"
                                             "DITO\r\n030-000 = Cart\xE3o\n");
    const TArquivoIntPos a = TTEF_Helpers::CarregaArquivo(pasta.File("IntPos.001"));
    EXPECT_EQ(TTEF_Helpers::LeCampo("010-000", a), "CRÉDITO");
    EXPECT_EQ(TTEF_Helpers::LeCampo("030-000", a), "Cartão");
    // A file that is not there raises instead of loading as a reply without fields.
    EXPECT_THROW(TTEF_Helpers::CarregaArquivo(pasta.File("nenhum")), EInOutError);
}

TEST(IntPosParsing, FoldersTakeOneTrailingSeparator)
{
    // A missing separator is added, an existing one is not doubled and a trailing backslash
    // becomes a slash. An empty setting stays empty, since adding a separator would turn it into
    // the root folder.
    EXPECT_EQ(TTEF_Helpers::PastaTEF("/tef/req"), "/tef/req/");
    EXPECT_EQ(TTEF_Helpers::PastaTEF("/tef/req/"), "/tef/req/");
    EXPECT_EQ(TTEF_Helpers::PastaTEF("/tef/req\\"), "/tef/req/");
    EXPECT_EQ(TTEF_Helpers::PastaTEF(""), "");
    EXPECT_EQ(TTEF_Helpers::NomeRespostaGuardada("1234"), "IntPos.1234");
    // The identification is random, so the range 0 to 999998 is checked on fifty draws.
    for (int i = 0; i < 50; ++i) {
        const int id = TTEF_Helpers::IdentificacaoAleatoria();
        EXPECT_TRUE(id >= 0 && id <= 999998) << id;
    }
}

TEST_F(IntPosTest, OperatorMessageClosesItselfAfterFiveSecondsAndTheSiTefOneIsTraced)
{
    TTempFolder programa;
    SetProgramFolder(programa.Path());
    SetProgramName("KIVOSat");
    // The log is created empty so that it can be read back even when nothing has been traced.
    WriteFileBytes(programa.File("KIVOSat.Log"), "");

    TTEF_Helpers::MensagemIntPos({{"030-000", "   TRANSACAO APROVADA  "}});
    // Blank after trimming and absent altogether both mean no message, so the three calls open one
    // box.
    TTEF_Helpers::MensagemIntPos({{"030-000", "    "}});
    TTEF_Helpers::MensagemIntPos({{"009-000", "0"}});
    ASSERT_EQ(dialogos->Caixas.size(), 1u);
    EXPECT_EQ(dialogos->Caixas[0].Texto, "TRANSACAO APROVADA");
    EXPECT_EQ(dialogos->Caixas[0].Titulo, "ATENÇÃO");
    EXPECT_EQ(dialogos->Caixas[0].Tipo, mtInformation);
    EXPECT_EQ(dialogos->Caixas[0].Segundos, 5);
    EXPECT_EQ(ReadFileBytes(programa.File("KIVOSat.Log")), "") << "only the SiTef flavour traces";

    TTEF_Helpers::MensagemIntPos({{"030-000", "Retire o cartao"}}, TVarianteIntPos::SiTef);
    TTEF_Helpers::MensagemIntPos({{"030-000", ""}}, TVarianteIntPos::SiTef);
    TStringList log;
    log.SetText(ReadFileBytes(programa.File("KIVOSat.Log")));
    std::vector<std::string> passos;
    // Drops the part of a log line up to "]: " and compares just the step that was traced.
    for (const std::string& l : log) passos.push_back(l.substr(l.find("]: ") + 3));
    // The first message traces four steps. The empty one traces just its beginning and end,
    // because no box is opened between them.
    EXPECT_EQ(passos, (std::vector<std::string>{"MensagemIntPos inicio", "Antes do ShowModal", "Depois do ShowModal",
                                                "MensagemIntPos Fim", "MensagemIntPos inicio", "MensagemIntPos Fim"}));
    EXPECT_EQ(dialogos->Caixas.size(), 2u);
    // Folder and name are program-wide settings, cleared so that later tests do not point at this
    // temporary folder.
    SetProgramFolder("");
    SetProgramName("");
}

TEST_F(IntPosTest, LedgerFlagsSettlementsThatMatchNoApprovedTransaction)
{
    Envia("CRT", "50");
    TTEF_Helpers::AguardaIntPosSTS("50", resp, req);
    const TArquivoIntPos aprovada = TTEF_Helpers::AguardaIntPos001(50, resp);
    const std::string controle = TTEF_Helpers::LeCampo("027-000", aprovada);
    // The cut to thirty characters below is a real truncation only if the code is longer than
    // that.
    EXPECT_GT(controle.size(), 30u) << "control codes longer than thirty characters exist";

    // Sends a settlement and waits for its acknowledgement. The simulator acknowledges mismatched
    // settlements too, so the ledger is the place where they show.
    auto liquida = [&](const char* operacao, const std::string& id, const std::string& fin) {
        Envia(operacao, id, {TTEF_Helpers::Linha("027-000", fin)});
        TTEF_Helpers::AguardaIntPosSTS(id, resp, req);
    };
    // The order matters: the two mismatches must leave the transaction pending for the valid
    // confirmation, and the undo must come after it to be refused as already confirmed.
    liquida("CNF", "50", controle.substr(0, 30));  // cut short
    liquida("CNF", "51", controle);                // another identification
    liquida("CNF", "50", controle);
    liquida("NCN", "50", controle);  // the other way after a confirmation
    const TLivroTEF livro = sim->Livro();
    ASSERT_EQ(livro.Transacoes.size(), 1u);
    EXPECT_EQ(livro.Transacoes[0].Estado, TTransacaoSimulada::tsConfirmada);
    ASSERT_EQ(livro.Falhas.size(), 3u);
    EXPECT_EQ(livro.Falhas[0],
              "CNF 001-000 = 50, 027-000 = " + controle.substr(0, 30) + ": nenhuma transação aprovada");
    EXPECT_EQ(livro.Falhas[1], "CNF 001-000 = 51, 027-000 = " + controle + ": nenhuma transação aprovada");
    EXPECT_EQ(livro.Falhas[2], "NCN 001-000 = 50, 027-000 = " + controle + ": transação já confirmada");
}

// A terminal in another process, on a clock of its own, knows the simulator
// is done with a request when the request folder is empty again: by then
// the acknowledgement must be in place, however long its writing took.
TEST_F(IntPosTest, OnRealTimeTheRequestFolderEmptiesOnlyOnceTheAcknowledgementIsInPlace)
{
    // From here the simulator advances on real time. The loop below does not go through the
    // exchange's pauses, so the test clock plays no part.
    sim->Iniciar(1);
    for (int i = 1; i <= 10; ++i) {
        const std::string id = std::to_string(i);
        Envia("CNF", id);
        // The limit merely keeps a simulator that takes nothing from hanging the test. The loop
        // yields instead of sleeping, to look as soon as possible after the folder empties, when a
        // late acknowledgement would still be missing.
        const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!ListFolder(req).empty() && std::chrono::steady_clock::now() < limite) std::this_thread::yield();
        ASSERT_TRUE(ListFolder(req).empty()) << "request " << id << " never taken";
        const std::string status = TTEF_Helpers::LocalizaArquivo(resp, "IntPos.Sts");
        ASSERT_FALSE(status.empty()) << "request " << id << " gone before its acknowledgement";
        EXPECT_EQ(TTEF_Helpers::LeCampo("001-000", TTEF_Helpers::CarregaArquivo(status)), id);
        // Deleted so that the next round cannot find this acknowledgement and pass on it.
        DeleteFile(status);
    }
    sim->Finalizar();
    EXPECT_EQ(sim->Requisicoes().size(), 10u);
}

}  // namespace
