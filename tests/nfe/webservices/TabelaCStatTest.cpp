// The tax-authority simulator's built-in status codes and the tool that
// makes them from the authorities' public table.

#include "platform/uFiles.h"

#include "tools/sefazsim/uTabelaCStat.h"
#include "tools/tabelacstat/uGeradorTabelaCStat.h"

#include "tests/support/uTabelasPublicas.h"
#include "tests/support/uTestSupport.h"

#include <gtest/gtest.h>

// Keeps the simulator's status codes in step with the public table they are made from. The JSON is
// read into a map from code to text, the map is rendered as C++ source, and that source must equal
// the checked-in file exactly. The compiled array is then held against the same map, its size
// first and then each entry. The other tests feed the reader literal texts.
TEST(TabelaCStat, TheBuiltInTableIsTheOneTheToolMakesFromTheAuthoritiesTable)
{
    REQUIRE_PUBLIC_TABLES();
    const auto tabela = LerTabelaCStat(ReadFileBytes(SharedDir() + "data/sefaz/cstat.json"));
    EXPECT_EQ(TabelaCStatComoFonte(tabela), ReadFileBytes(SourceDir() + "tools/sefazsim/uTabelaCStat.cpp"))
        << "run kivo-tabela-cstat <cstat.json> tools/sefazsim/uTabelaCStat.cpp";
    ASSERT_EQ(kTamanhoTabelaCStat, tabela.size());
    for (std::size_t i = 0; i < kTamanhoTabelaCStat; ++i)
        EXPECT_EQ(tabela.at(kTabelaCStat[i].CStat), kTabelaCStat[i].Motivo) << kTabelaCStat[i].CStat;
}

TEST(TabelaCStat, TheToolReadsCodesAndEscapesTexts)
{
    // Five entries go in and three come out: a code may be a string or a number, but the empty one
    // and "9a" are dropped without an error.
    const auto tabela = LerTabelaCStat(R"([{"cod": "217", "msg": "Rejeição: NF-e não consta"},
                                           {"cod": 100, "msg": "Autorizado"},
                                           {"cod": "", "msg": "sem código"},
                                           {"cod": "9a", "msg": "código inválido"},
                                           {"cod": "539", "msg": "Duplicidade \"chave\" \\ diferente"}])");
    ASSERT_EQ(tabela.size(), 3u);
    EXPECT_EQ(tabela.at(217), "Rejeição: NF-e não consta");
    const std::string fonte = TabelaCStatComoFonte(tabela);
    // 217 came before 100 in the input, so this also pins the ascending order of the output.
    EXPECT_NE(fonte.find("{100, \"Autorizado\"},\n    {217,"), std::string::npos) << fonte;
    EXPECT_NE(fonte.find(R"({539, "Duplicidade \"chave\" \\ diferente"})"), std::string::npos) << fonte;
}

TEST(TabelaCStat, TextsThatAreNotACodeTableAreRefused)
{
    // The last text is well-formed, yet its only code is unusable, so it is refused just as "[]"
    // is.
    for (const char* texto : {"", "não é json", "{}", "[]", R"([{"cod": "x", "msg": "y"}])"}) {
        std::string erro = "<no exception>";
        try {
            LerTabelaCStat(texto);
        } catch (const std::exception& e) {
            erro = e.what();
        }
        EXPECT_NE(erro.find("tabela de códigos inválida"), std::string::npos) << texto << ": " << erro;
    }
}
