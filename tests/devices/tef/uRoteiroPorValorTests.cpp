// The card-program simulator as the demo runs it: the amount typed for a
// card payment asks for approval, a decline (cents ,51) or no answer at all
// (cents ,52), and what became of each transaction is told line by line.

#include "platform/uFiles.h"

#include "tools/tefsim/uRoteiroPorValor.h"
#include "tools/tefsim/uSimuladorTEF.h"

#include "tests/support/uTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

TEST(RoteiroPorValor, TheCentsOfTheAmountAskForTheOutcome)
{
    const struct {
        const char* valor;
        TDesfechoTEF desfecho;
    } casos[] = {
        {"42,88", TDesfechoTEF::Aprovada},   {"10,51", TDesfechoTEF::Recusada},
        {"1051", TDesfechoTEF::Recusada},  // PayGo writes whole cents
        {"0,52", TDesfechoTEF::SemResposta}, {"151,00", TDesfechoTEF::Aprovada},
        {"5,15", TDesfechoTEF::Aprovada},    {"", TDesfechoTEF::Aprovada},
    };
    for (const auto& c : casos) EXPECT_EQ(DesfechoPeloValor(c.valor), c.desfecho) << c.valor;
}

class TSimuladorPorValor : public ::testing::Test {
protected:
    TTempFolder pasta;
    std::string req = pasta.Path() + "req/", resp = pasta.Path() + "resp/";
    TSimuladorTEF sim{req, resp};
    TRelatoTEF relato;

    void SetUp() override
    {
        ForceDirectories(req);
        ForceDirectories(resp);
        sim.Escolha([](const TRequisicaoTEF& r) { return std::optional<TRoteiroTEF>(RoteiroPorValor(r)); });
    }
    // A request as the SiTef client writes it, and the simulator's time
    // moved on; the reply the terminal would take ("" when none came).
    std::string Pedir(const std::vector<std::string>& linhas)
    {
        std::string texto;
        for (const std::string& l : linhas) texto += l + "\r\n";
        WriteFileBytes(req + "IntPos.001", texto + "999-999 = 0\r\n");
        sim.Avancar(100);
        sim.Avancar(100);
        const bool status = FileExists(resp + "IntPos.Sts");
        DeleteFile(resp + "IntPos.Sts");
        std::string r = FileExists(resp + "IntPos.001") ? ReadFileBytes(resp + "IntPos.001") : "";
        DeleteFile(resp + "IntPos.001");
        return status ? r : "sem status";
    }
    static std::string Campo(const std::string& resposta, const std::string& chave)
    {
        const size_t i = resposta.find(chave + " = ");
        if (i == std::string::npos) return "";
        const size_t ini = i + chave.size() + 3;
        return resposta.substr(ini, resposta.find('\r', ini) - ini);
    }
};

TEST_F(TSimuladorPorValor, ApprovesDeclinesOrStaysSilentByTheAmountAndTellsWhatHappened)
{
    const std::string aprovada = Pedir({"000-000 = CRT", "001-000 = 7", "003-000 = 42,88", "004-000 = 0"});
    EXPECT_EQ(Campo(aprovada, "009-000"), "0") << aprovada;
    EXPECT_EQ(Campo(aprovada, "028-000"), "4");
    EXPECT_EQ(Campo(aprovada, "029-002"), "\"COMPROVANTE DE VENDA\"");
    EXPECT_EQ(Campo(aprovada, "029-003"), "\"VALOR: R$ 42,88\"");

    const std::string recusada = Pedir({"000-000 = CRT", "001-000 = 8", "003-000 = 10,51", "004-000 = 0"});
    EXPECT_EQ(Campo(recusada, "009-000"), "5") << recusada;
    EXPECT_EQ(Campo(recusada, "030-000"), "TRANSACAO NEGADA");

    // Taken and never answered: the terminal's attempts run out.
    EXPECT_EQ(Pedir({"000-000 = CRT", "001-000 = 9", "003-000 = 10,52", "004-000 = 0"}), "sem status");
    EXPECT_FALSE(FileExists(req + "IntPos.001"));

    // The approved one is confirmed, then a cancellation of 0,51 is still
    // answered: the rule is for sales only.
    EXPECT_EQ(Pedir({"000-000 = CNF", "001-000 = 7", "027-000 = " + Campo(aprovada, "027-000")}), "");
    const std::string cancelada =
        Pedir({"000-000 = CNC", "001-000 = 300", "003-000 = 0,51", "012-000 = " + Campo(aprovada, "012-000")});
    EXPECT_EQ(Campo(cancelada, "009-000"), "0");
    EXPECT_EQ(Campo(cancelada, "029-002"), "\"COMPROVANTE DE CANCELAMENTO\"");

    const std::string nsu = Campo(aprovada, "012-000");
    EXPECT_EQ(relato.Novidades(sim.Requisicoes(), sim.Livro()),
              (std::vector<std::string>{"CRT 7 R$ 42,88: aprovada", "CRT 8 R$ 10,51: recusada",
                                        "CRT 9 R$ 10,52: sem resposta", "CNF 7: recebida", "CNC 300 R$ 0,51: recebida",
                                        "CRT 7 NSU " + nsu + ": confirmada", "CRT 7 NSU " + nsu + ": cancelada"}));
    // Told once.
    EXPECT_TRUE(relato.Novidades(sim.Requisicoes(), sim.Livro()).empty());

    // An undo that matches nothing is told as a failure.
    Pedir({"000-000 = NCN", "001-000 = 8", "027-000 = NADA"});
    const std::vector<std::string> falha = relato.Novidades(sim.Requisicoes(), sim.Livro());
    ASSERT_EQ(falha.size(), 2u);
    EXPECT_EQ(falha[0], "NCN 8: recebida");
    EXPECT_EQ(falha[1].rfind("FALHA NCN 001-000 = 8", 0), 0u) << falha[1];
}

}  // namespace
