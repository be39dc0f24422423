// A terminal updated to this version keeps its local database: the start-up
// gives it the tables, columns and indexes the current DDL declares, keeps
// its rows, and does nothing on a database that has them all.

#include "platform/db/uSqlScript.h"

#include "sale/uEstruturaBancoLocal.h"

#include "tests/support/core/uTestDatabases.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Every user column (type, length, nullability), index (columns, order,
// uniqueness) and constraint of a database, in a stable order: what a
// database made from the DDL and one brought up to date must share.
std::string Estrutura(TDBConnection& conn)
{
    return TTestDatabases::Linhas(
               conn, "select trim(f.RDB$RELATION_NAME), trim(f.RDB$FIELD_NAME), t.RDB$FIELD_TYPE, t.RDB$FIELD_LENGTH,"
                     " Coalesce(f.RDB$NULL_FLAG, 0)"
                     " from RDB$RELATION_FIELDS f join RDB$FIELDS t on t.RDB$FIELD_NAME = f.RDB$FIELD_SOURCE"
                     " join RDB$RELATIONS r on r.RDB$RELATION_NAME = f.RDB$RELATION_NAME"
                     " where Coalesce(r.RDB$SYSTEM_FLAG, 0) = 0 order by 1, 2") +
           "\n" +
           TTestDatabases::Linhas(
               conn,
               "select trim(i.RDB$RELATION_NAME), trim(i.RDB$INDEX_NAME), trim(s.RDB$FIELD_NAME), s.RDB$FIELD_POSITION,"
               " Coalesce(i.RDB$INDEX_TYPE, 0), Coalesce(i.RDB$UNIQUE_FLAG, 0)"
               " from RDB$INDICES i join RDB$INDEX_SEGMENTS s on s.RDB$INDEX_NAME = i.RDB$INDEX_NAME"
               " where Coalesce(i.RDB$SYSTEM_FLAG, 0) = 0 order by 1, 2, 4") +
           "\n" +
           TTestDatabases::Linhas(
               conn, "select trim(RDB$RELATION_NAME), trim(RDB$CONSTRAINT_TYPE), trim(RDB$INDEX_NAME)"
                     " from RDB$RELATION_CONSTRAINTS where RDB$CONSTRAINT_TYPE <> 'NOT NULL' order by 1, 2, 3");
}

TEST(EstruturaBancoLocal, EveryStatementOfTheScriptsIsOneTheStartUpCanFindInADatabase)
{
    ASSERT_FALSE(ScriptsBancoLocal().empty());
    int comandos = 0;
    for (const TScriptBancoLocal& s : ScriptsBancoLocal()) {
        for (const std::string& c : SplitSqlScript(s.Texto)) {
            ++comandos;
            SCOPED_TRACE(std::string(s.Nome) + ": " + c.substr(0, 80));
            const TObjetoBancoLocal o = ObjetoDoComando(c);
            EXPECT_NE(o.Tipo, TObjetoBancoLocal::TTipo::Outro);
            EXPECT_FALSE(o.Tabela.empty());
        }
    }
    EXPECT_GT(comandos, 20);

    struct {
        const char* comando;
        TObjetoBancoLocal::TTipo tipo;
        const char* tabela;
        const char* nome;
    } const casos[] = {
        {"CREATE TABLE vend_x (A INTEGER)", TObjetoBancoLocal::TTipo::Tabela, "VEND_X", ""},
        {"alter table VEND add C2_NOVA integer", TObjetoBancoLocal::TTipo::Coluna, "VEND", "C2_NOVA"},
        {"CREATE INDEX IX_A ON VEND (NVENDA)", TObjetoBancoLocal::TTipo::Indice, "VEND", "IX_A"},
        {"CREATE DESCENDING INDEX IX_B ON VENTP (NVENDA)", TObjetoBancoLocal::TTipo::Indice, "VENTP", "IX_B"},
        {"CREATE UNIQUE ASC INDEX IX_C ON VENTEF (W1_ID)", TObjetoBancoLocal::TTipo::Indice, "VENTEF", "IX_C"},
        {"GRANT ALL ON VEND TO PUBLIC", TObjetoBancoLocal::TTipo::Outro, "", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.comando);
        const TObjetoBancoLocal o = ObjetoDoComando(c.comando);
        EXPECT_EQ(o.Tipo, c.tipo);
        EXPECT_EQ(o.Tabela, c.tabela);
        EXPECT_EQ(o.Nome, c.nome);
    }
}

TEST(EstruturaBancoLocal, AnOlderDatabaseGetsWhatItLacksOnceAndKeepsItsSales)
{
    TTestDatabases novo;
    TTestDatabases antigo;
    TDBConnection& local = antigo.Local();
    // As an earlier version left it: without the owed steps and the NFC-e
    // numbers on their way, without the contingency copy's column and its
    // index, without an index of the sale.
    TTestDatabases::Exec(local, "DROP TABLE NFCE_NUMERO_RESERVADO;\n"
                                "DROP TABLE VEND_CONCLUSAO;\n"
                                "DROP INDEX IX_VEND_COPIA_CONTINGENCIA;\n"
                                "ALTER TABLE VEND DROP C2_NVENDA_COPIA_CONTINGENCIA;\n"
                                "DROP INDEX IX_VEND_CHAVE_ACESSO;\n"
                                "INSERT INTO VEND (NVENDA, NCAIXA, VALTOTAL, SITREG) VALUES (41, 3, 12, 'V');\n");
    ASSERT_NE(Estrutura(local), Estrutura(novo.Local()));

    const std::vector<std::string> criados = CriarEstruturaQueFalta(&local);
    EXPECT_EQ(criados, (std::vector<std::string>{"VEND.C2_NVENDA_COPIA_CONTINGENCIA", "IX_VEND_COPIA_CONTINGENCIA",
                                                 "NFCE_NUMERO_RESERVADO", "VEND_CONCLUSAO", "IX_VEND_CHAVE_ACESSO"}));
    EXPECT_EQ(Estrutura(local), Estrutura(novo.Local()));
    EXPECT_EQ(TTestDatabases::Linhas(local, "select NVENDA, NCAIXA, VALTOTAL from VEND"), "41;3;12;|");
    // The new tables take the sale roads' rows.
    EXPECT_NO_THROW(
        TTestDatabases::Exec(local, "INSERT INTO VEND_CONCLUSAO (NVENDA, ETAPA, NCAIXA) VALUES (41, 'CREDITO', 3);"));

    EXPECT_TRUE(CriarEstruturaQueFalta(&local).empty());
    EXPECT_TRUE(CriarEstruturaQueFalta(&novo.Local()).empty());
}

TEST(EstruturaBancoLocal, AFailureNamesWhatCouldNotBeMadeAndTheNextStartGoesOn)
{
    TTestDatabases antigo;
    TDBConnection& local = antigo.Local();
    // The owed steps' table cannot be made while another table holds the
    // name of its primary key.
    TTestDatabases::Exec(local,
                         "DROP TABLE NFCE_NUMERO_RESERVADO;\n"
                         "DROP TABLE VEND_CONCLUSAO;\n"
                         "DROP INDEX IX_VEND_CHAVE_ACESSO;\n"
                         "CREATE TABLE T_OUTRA (A INTEGER NOT NULL, CONSTRAINT PK_VEND_CONCLUSAO PRIMARY KEY (A));\n");
    try {
        CriarEstruturaQueFalta(&local);
        FAIL() << "no error";
    } catch (const std::exception& e) {
        EXPECT_NE(
            std::string(e.what()).find("Erro ao criar VEND_CONCLUSAO no banco local (local/531_vend_conclusao.sql)"),
            std::string::npos)
            << e.what();
    }
    // What came before it in the scripts stays made.
    EXPECT_EQ(TTestDatabases::Linhas(local, "select count(*) from RDB$RELATIONS where RDB$RELATION_NAME in"
                                            " ('NFCE_NUMERO_RESERVADO', 'VEND_CONCLUSAO')"),
              "1;|");

    TTestDatabases::Exec(local, "DROP TABLE T_OUTRA;");
    EXPECT_EQ(CriarEstruturaQueFalta(&local), (std::vector<std::string>{"VEND_CONCLUSAO", "IX_VEND_CHAVE_ACESSO"}));
}

}  // namespace
