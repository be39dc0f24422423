// The terminal configuration on real local and back-office databases: row 1
// completed with the open cash session and parameters 63 to 68, the missing
// row, and the observers told after a save.

#include "persistence/uDBCommand.h"

#include "shell/uParametro.h"
#include "shell/uVariaveisGlobais.h"

#include "sale/uBLLConfiguracao.h"
#include "sale/uModelUsuario.h"

#include "tests/support/core/uGlobaisFixture.h"
#include "tests/support/core/uTestDatabases.h"
#include "tests/support/uTestSupport.h"

#include <gtest/gtest.h>
#include <map>
#include <optional>

namespace {

// Loads and saves the terminal configuration on a local and a back-office database. A load takes
// row 1 and the cash sessions from the local side, and completes the object with parameters read
// through the global parametros, which the fixture points at the back office. Tests therefore seed
// the tables first and call Load afterwards; an absent row or parameter ends the load with a
// message, which some tests provoke on purpose. The save test works on an object built by hand and
// counts what its observers are told.
class TObservadorConfig : public IObserverConfig {
public:
    int Chamadas = 0;
    void UpdateConfig() override { ++Chamadas; }
};

class ConfiguracaoTest : public ::testing::Test {
protected:
    TTestDatabases db;
    TGlobaisFixture globais;

    void SetUp() override
    {
        // Rebuilt for every test, because the connection it is given belongs to this fixture's own
        // databases and ends with them.
        parametros = std::make_shared<TParametro>();
        parametros->SetConnection(&db.BackOffice());
    }

    void Parametro(int id, const std::string& valor)
    {
        TTestDatabases::Exec(
            db.BackOffice(),
            "INSERT INTO PARAMETRO (M6_ID, M6_DESCRICAO, M6_TIPO, M6_VALOR, M6_EXPLICACAO, M6_M5_ID) VALUES (" +
                std::to_string(id) + ", 'Parametro " + std::to_string(id) + "', 1, '" + valor + "', 'x', 1);");
    }
    void Parametros(const std::map<int, std::string>& valores)
    {
        for (const auto& [id, v] : valores) Parametro(id, v);
    }
    // Writes the row with key 1, the one Load asks for. The terminal number decides which cash
    // sessions belong to it.
    void Configuracao(int nrCaixa)
    {
        TTestDatabases::Exec(
            db.Local(), "INSERT INTO CONFIGURACAO (CONF_ID, NRCAIXA) VALUES (1, " + std::to_string(nrCaixa) + ");");
    }
    // Only situacao varies the state here: "A" counts as an open session on load, "F" does not.
    void Sessao(int id, int nrCaixa, const char* situacao)
    {
        TTestDatabases::Exec(db.Local(),
                             "INSERT INTO CAIXA_CONTROLE (S1_ID, S1_SITUACAO, S1_DATA_ABERTURA, S1_HORA_ABERTURA,"
                             " S1_USUOPID_ABERTURA, S1_NRCAIXA, S1_ENVIADO) VALUES (" +
                                 std::to_string(id) + ", '" + situacao + "', '2026-05-06', '08:15:00', 'ANA', " +
                                 std::to_string(nrCaixa) + ", 'N');");
    }
    // Builds a new object and reads the tables again on each call, so a test can add rows between
    // two loads and see the effect.
    std::unique_ptr<TConfiguracao> Load()
    {
        TBLLConfiguracao bll(&db.Local(), &db.BackOffice());
        return bll.LoadConfiguracao(1);
    }
};

struct TCasoParametros {
    // Becomes part of the test's name through the generator at the end of the list, so it must be
    // unique and made of letters, digits and underscores.
    const char* nome;
    std::map<int, std::string> valores;  // parameters 63.. present in the back office
    // From parameter 63: "2" and "3" choose the two lot modes, while "1", the unknown "4" and an
    // empty value all give teNormal.
    TTipoEstoque estoque;
    // From parameters 64, 65 and 66. Only a capital "S" switches a flag on: the lote_no_pdv case
    // stores "s" in 64 and expects false.
    bool forcarLote, parametro65, etiquetaDeBalanca;
    // From parameter 67, read only when 66 is on; otherwise it stays 0.
    int digitos;
    // From parameter 68: "2" gives etqPreco, while "1" and the unknown "3" give etqQTD, which is
    // also the value when 66 is off.
    TTipoEtiqueta etiqueta;
};

class ConfiguracaoParametrosTest : public ConfiguracaoTest, public ::testing::WithParamInterface<TCasoParametros> {};

TEST_P(ConfiguracaoParametrosTest, StockAndScaleLabelSettingsComeFromTheParameters)
{
    const TCasoParametros& k = GetParam();
    // The row and the parameters must both be in place before Load, or it raises instead of
    // returning an object.
    Configuracao(4);
    Parametros(k.valores);
    std::unique_ptr<TConfiguracao> c = Load();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->CONF_ID, 1);
    EXPECT_EQ(c->NRCaixa, 4);
    EXPECT_EQ(c->TipoEstoque, k.estoque);
    EXPECT_EQ(c->ForcarLoteEstoque, k.forcarLote);
    EXPECT_EQ(c->Parametro65, k.parametro65);
    EXPECT_EQ(c->EtiquetaDeBalanca, k.etiquetaDeBalanca);
    EXPECT_EQ(c->QTD_De_Digitos_Codigo, k.digitos);
    EXPECT_EQ(c->Etiqueta, k.etiqueta);
}

// With 66 off, 67 and 68 are absent: reading them would raise.
INSTANTIATE_TEST_SUITE_P(
    Casos, ConfiguracaoParametrosTest,
    ::testing::Values(
        TCasoParametros{"vazios", {{63, ""}, {64, ""}, {65, ""}, {66, ""}}, teNormal, false, false, false, 0, etqQTD},
        TCasoParametros{"lote_mais_velho",
                        {{63, "2"}, {64, "S"}, {65, "N"}, {66, "N"}},
                        teLoteMaisVelho,
                        true,
                        false,
                        false,
                        0,
                        etqQTD},
        TCasoParametros{
            "lote_no_pdv", {{63, "3"}, {64, "s"}, {65, "S"}, {66, "N"}}, teLoteNoPdv, false, true, false, 0, etqQTD},
        TCasoParametros{"estoque_desconhecido",
                        {{63, "4"}, {64, "N"}, {65, "N"}, {66, "N"}},
                        teNormal,
                        false,
                        false,
                        false,
                        0,
                        etqQTD},
        TCasoParametros{"etiqueta_preco",
                        {{63, "1"}, {64, "N"}, {65, "N"}, {66, "S"}, {67, "5"}, {68, "2"}},
                        teNormal,
                        false,
                        false,
                        true,
                        5,
                        etqPreco},
        TCasoParametros{"etiqueta_quantidade",
                        {{63, "1"}, {64, "N"}, {65, "N"}, {66, "S"}, {67, "6"}, {68, "1"}},
                        teNormal,
                        false,
                        false,
                        true,
                        6,
                        etqQTD},
        TCasoParametros{"etiqueta_desconhecida",
                        {{63, "1"}, {64, "N"}, {65, "N"}, {66, "S"}, {67, "4"}, {68, "3"}},
                        teNormal,
                        false,
                        false,
                        true,
                        4,
                        etqQTD}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST_F(ConfiguracaoTest, MissingParameterOrInvalidValueStopsTheLoad)
{
    Configuracao(4);
    // Two faults at once: 65 is absent and 67 is not a number. The message names 65, so the
    // parameters are checked in order and the first fault ends the load.
    Parametros({{63, "1"}, {64, "N"}, {66, "S"}, {67, "X"}});
    std::string msg = MessageOf([&] { Load(); });
    EXPECT_NE(msg.find("Parametro código 65 não localizado"), std::string::npos) << msg;

    // With 65 added, the same load gets as far as 67. Parameter 68 is absent too, but the invalid
    // 67 is reported before it is reached.
    Parametro(65, "N");
    msg = MessageOf([&] { Load(); });
    EXPECT_NE(msg.find("Parametro código 67 com conteúdo inválido --> X"), std::string::npos) << msg;
}

TEST_F(ConfiguracaoTest, MissingRowOneIsReportedByTableAndKey)
{
    // The parameters are complete, so the absent row is the only thing that can stop this load.
    Parametros({{63, "1"}, {64, "N"}, {65, "N"}, {66, "N"}});
    // The table is not empty: it holds row 2, which must not be taken in place of row 1.
    TTestDatabases::Exec(db.Local(), "INSERT INTO CONFIGURACAO (CONF_ID, NRCAIXA) VALUES (2, 4);");
    EXPECT_EQ(MessageOf([&] { Load(); }), "Registro 1 da tabela CONFIGURACAO não encontrado");
    // The failed load must not leave a transaction open on the local connection, where it would
    // affect whatever runs next.
    EXPECT_EQ(db.Local().TransactionCount(), 0);
}

TEST_F(ConfiguracaoTest, OpenCashSessionOfTheTerminalIsFoundOnLoad)
{
    Configuracao(4);
    Parametros({{63, "1"}, {64, "N"}, {65, "N"}, {66, "N"}});
    // Neither of these two sessions counts: the first is of terminal 4 but closed, the second is
    // open but of terminal 5.
    Sessao(1, 4, "F");
    Sessao(2, 5, "A");
    {
        std::unique_ptr<TConfiguracao> c = Load();
        EXPECT_FALSE(c->CaixaAberto);
        // Without an open session the pointer is null, so callers have to look at CaixaAberto or
        // the pointer before using it.
        EXPECT_EQ(c->CaixaControle(), nullptr);
    }
    Sessao(3, 4, "A");
    {
        std::unique_ptr<TConfiguracao> c = Load();
        EXPECT_TRUE(c->CaixaAberto);
        ASSERT_NE(c->CaixaControle(), nullptr);
        // Session 3 is the only one that matches on both terminal and state.
        EXPECT_EQ(c->CaixaControle()->S1_ID, 3);
    }
    // A second open session for the same terminal is an error; the load does not pick one of the
    // two.
    Sessao(4, 4, "A");
    // The message breaks its line with a lone carriage return, which has to match exactly.
    EXPECT_EQ(MessageOf([&] { Load(); }), "Erro fatal!\rExiste mais de uma abertura para o mesmo caixa!");
}

TEST_F(ConfiguracaoTest, SaveTellsTheObserversOnlyWhenItSucceeds)
{
    usuarioLogado = std::make_shared<TUsuario>();
    usuarioLogado->USUOPID = "OPER1";
    TBLLConfiguracao bll(&db.Local(), &db.BackOffice());
    EXPECT_EQ(bll.Usuario(), "OPER1");

    TConfiguracao c;
    TObservadorConfig a, b;
    c.RegisterObserver(&a);
    c.RegisterObserver(&a);
    c.RegisterObserver(nullptr);
    c.RegisterObserver(&b);
    c.CONF_ID = 1;
    c.NRCaixa = 0;  // required: the save is refused
    // Only the refusal is checked, not its wording: any text other than "<no exception>" passes.
    EXPECT_NE(MessageOf([&] { bll.Save(&c); }), "<no exception>");
    EXPECT_EQ(a.Chamadas, 0);

    c.NRCaixa = 6;
    c.CaixaAberto = true;  // setting a value tells nobody
    EXPECT_EQ(a.Chamadas, 0);
    ASSERT_TRUE(bll.Save(&c));
    // The observer registered twice is told twice by one save, the other once, and the null entry
    // is passed over.
    EXPECT_EQ(a.Chamadas, 2);
    EXPECT_EQ(b.Chamadas, 1);

    // Removes one of the two entries, so the direct notification below adds one call to each
    // observer.
    c.RemoveObserver(&a);
    c.notityObserves();
    EXPECT_EQ(a.Chamadas, 3);
    EXPECT_EQ(b.Chamadas, 2);

    // Reads the table directly: the 6 of the accepted save is there. The table was empty at the
    // start, so this save created the row.
    ICommandPtr cmd = db.Local().CreateCommand();
    cmd->SetCommandText("select NRCAIXA from CONFIGURACAO where CONF_ID = 1");
    EXPECT_EQ(cmd->ExecuteReader().Rows.at(0).at(0).AsInteger(), 6);
}

}  // namespace
