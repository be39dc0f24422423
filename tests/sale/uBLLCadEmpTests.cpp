// The issuing company loaded from a real back-office database with its city,
// its state's internal ICMS rate and its state registration as digits, and
// the existence query over it.

#include "platform/uFiles.h"

#include "shell/uVariaveisGlobais.h"

#include "sale/uBLLCadEmp.h"
#include "sale/uBLLFindPush.h"
#include "sale/uModelUsuario.h"

#include "tests/support/core/uGlobaisFixture.h"
#include "tests/support/core/uTestDatabases.h"
#include "tests/support/uTestSupport.h"

#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>

namespace {

// Loads companies from a test back-office database through TBLLCadEmp and checks what is added to
// the stored row: the city, the state's rate and the registration reduced to digits. Each test
// writes only the rows it needs, through AddEmpresa or direct SQL, then builds the business object
// over the local and back-office connections. Rows missing in the state and city tables leave
// empty values rather than failing the load, while an empty company table is an error. The
// logged-in user and the program folder and name are global state, so tests set them before the
// load.
class CadEmpTest : public ::testing::Test {
protected:
    // Only the code, state, registration and city vary; the other columns are fixed and the
    // assertions rely on them. The texts go straight between SQL quotes, so an argument must not
    // contain an apostrophe.
    void AddEmpresa(int cod, const std::string& uf, const std::string& ie, int cidcod)
    {
        TTestDatabases::Exec(
            db.BackOffice(),
            "INSERT INTO CADEMP (EMPCOD, EMPNOME, NOMEABREVIADO, EMPCGC, EMPIE, EMPUF, EMPCEP, EMPEND, EMPENDNR,"
            " EMPBAIRRO, CIDCOD, E4_CRT, CONTR_LOTE, POPIS, POCOFINS, DEFAULT_CLICOD,"
            " E4_NFCE_HOMOLOGACAO_COD_SEG, E4_NFCE_PRODUCAO_COD_SEG, E4_NFCE_PRODUCAO_ID_TOKEN,"
            " E4_NFCE_HOMOLOGACAO_ID_TOKEN) VALUES (" +
                std::to_string(cod) + ", 'Mercado São João Ltda', 'Mercado SJ', '11222333000181', '" + ie + "', '" +
                uf + "', '01001000', 'Rua Direita', 120, 'Centro', " + std::to_string(cidcod) +
                ", 1, 'S', 0.65, 3, 77, 'CSC-HOM', 'CSC-PROD', 2, 1)");
    }

    TGlobaisFixture globais;
    TTestDatabases db;
};

TEST_F(CadEmpTest, LoadAddsCityRateAndDigitsOnlyRegistration)
{
    // Two states are written with different rates, so the 18 expected below proves that the rate
    // is chosen by the company's state and not taken from just any row.
    TTestDatabases::Exec(db.BackOffice(),
                         "INSERT INTO CADUF (P4_UF, P4_ALIQUOTA_ICMS_INTERNA) VALUES ('SP', 18);"
                         "INSERT INTO CADUF (P4_UF, P4_ALIQUOTA_ICMS_INTERNA) VALUES ('RJ', 20);"
                         "INSERT INTO CADCID (CIDCOD, CIDNOME, CIDIBGE, UF) VALUES (10, 'São Paulo', 3550308, 'SP')");
    AddEmpresa(1, "SP", "110.042.490-114", 10);

    usuarioLogado = std::make_shared<TUsuario>();
    usuarioLogado->USUOPID = "CAIXA5";
    TBLLCadEmp bll(&db.Local(), &db.BackOffice());
    std::unique_ptr<TCadEmp> emp = bll.GetCadEmp();
    ASSERT_TRUE(emp);
    EXPECT_EQ(emp->EMPCOD, 1);
    EXPECT_EQ(emp->NOMEABREVIADO, "Mercado SJ");
    EXPECT_EQ(emp->EMPIE, "110042490114");
    EXPECT_EQ(emp->CIDNOME, "São Paulo");
    EXPECT_EQ(emp->CIDIBGE, 3550308);
    EXPECT_DOUBLE_EQ(emp->AliquotaInterna, 18);
    EXPECT_EQ(emp->E4_CRT, 1);
    EXPECT_TRUE(emp->CONTR_LOTE);
    EXPECT_DOUBLE_EQ(emp->POPIS, 0.65);
    EXPECT_EQ(emp->DEFAULT_CLICOD, 77);
    EXPECT_EQ(emp->E4_NFCE_PRODUCAO_COD_SEG, "CSC-PROD");
    EXPECT_EQ(emp->E4_NFCE_PRODUCAO_ID_TOKEN, 2);
    EXPECT_EQ(bll.Usuario(), "CAIXA5");
}

TEST_F(CadEmpTest, MissingStateAndCityRowsLeaveDerivedValuesEmpty)
{
    // The company is in MG with city 99, and neither has a row: only SP has a rate. The load must
    // still succeed with 0 and empty text.
    TTestDatabases::Exec(db.BackOffice(), "INSERT INTO CADUF (P4_UF, P4_ALIQUOTA_ICMS_INTERNA) VALUES ('SP', 18)");
    AddEmpresa(3, "MG", "ISENTO", 99);

    TBLLCadEmp bll(&db.Local(), &db.BackOffice());
    EXPECT_EQ(bll.Usuario(), "");
    std::unique_ptr<TBaseData> dado = bll.Load(3);
    // dado keeps ownership; emp is only a typed view of the same object and must not outlive it.
    auto* emp = dynamic_cast<TCadEmp*>(dado.get());
    ASSERT_NE(emp, nullptr);
    EXPECT_DOUBLE_EQ(emp->AliquotaInterna, 0);
    EXPECT_EQ(emp->CIDNOME, "");
    EXPECT_EQ(emp->CIDIBGE, 0);
    // "ISENTO" has no digits, so keeping digits only leaves an empty registration.
    EXPECT_EQ(emp->EMPIE, "");
    // A code without a company gives a null result, unlike GetCadEmp, which raises when the table
    // is empty.
    EXPECT_EQ(bll.Load(4), nullptr);
}

TEST_F(CadEmpTest, StateWithoutItsRowIsWarnedOnceInTheProgramLog)
{
    TTempFolder pasta;
    SetProgramFolder(pasta.Path());
    SetProgramName("KIVOSat");
    {
        // The temporary stream creates the file and closes it at once, so what is read back later
        // was written by the load.
        std::ofstream(pasta.File("KIVOSat.Log"));
    }
    AddEmpresa(3, "MG", "ISENTO", 99);
    TBLLCadEmp bll(&db.Local(), &db.BackOffice());
    ASSERT_TRUE(bll.Load(3));

    std::stringstream log;
    log << std::ifstream(pasta.File("KIVOSat.Log")).rdbuf();
    const std::string texto = log.str();
    EXPECT_NE(texto.find("UF MG"), std::string::npos) << texto;
    EXPECT_NE(texto.find("CADUF"), std::string::npos) << texto;
    // The first and last occurrence coincide, so the warning was written once. The check above is
    // needed as well, because two searches that find nothing would also be equal.
    EXPECT_EQ(texto.find("CADUF"), texto.rfind("CADUF")) << texto;
    // The folder and name are global and the folder is temporary, so both are cleared for the
    // tests that follow.
    SetProgramFolder("");
    SetProgramName("");
}

TEST_F(CadEmpTest, EmptyTableIsReported)
{
    TBLLCadEmp bll(&db.Local(), &db.BackOffice());
    try {
        bll.GetCadEmp();
        FAIL() << "no error on an empty CADEMP";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Tabela CADEMP Vazia");
    }
}

TEST_F(CadEmpTest, FindPushTellsWhetherAMatchingRowExists)
{
    AddEmpresa(1, "SP", "ISENTO", 0);
    TBLLFindPush bll(&TCadEmp::ClassInfo(), &db.BackOffice(), "");
    EXPECT_TRUE(bll.Find("CADEMP", {"EMPCOD", "EMPUF"}, {"1", "SP"}));
    // Columns pair with values by position and all must match in one row: the company exists with
    // code 1, but not in RJ.
    EXPECT_FALSE(bll.Find("CADEMP", {"EMPCOD", "EMPUF"}, {"1", "RJ"}));
    // A value is data, never part of the statement.
    EXPECT_FALSE(bll.Find("CADEMP", {"EMPNOME"}, {"x' OR '1'='1"}));
    EXPECT_TRUE(bll.Find("CADEMP", {"EMPNOME"}, {"Mercado São João Ltda"}));
}

}  // namespace
