// Which sales are still pending on the terminal: the condition as a table
// of statuses and record states, and its statement form picking the same
// rows of VEND.

#include "sale/uBLLVenda.h"
#include "sale/uModelVenda.h"

#include "tests/support/core/uTestDatabases.h"

#include <gtest/gtest.h>
#include <string>

namespace {

struct TCasoPendente {
    int stcod;
    const char* sitreg;
    bool pendente;
};

// Typed, in payment, paid, finished but not issued: pending; an issued
// NFC-e still open (authorised after a lost answer): pending; any other
// issued, printed, voided, cancelled or posted sale: not.
const TCasoPendente kCasos[] = {
    {0, "P", true},   {10, "P", true},  {20, "P", true},  {25, "P", true},  {30, "V", true},  {30, "*", true},
    {35, "P", false}, {40, "P", true},  {40, "V", false}, {40, "", false},  {40, "p", false}, {50, "P", false},
    {55, "P", false}, {60, "*", false}, {90, "V", false}, {95, "V", false},
};

TEST(VendaPendente, StatusAndRecordStateDecide)
{
    for (const auto& c : kCasos) {
        EXPECT_EQ(TBLLVenda::VendaPendente(c.stcod, c.sitreg), c.pendente) << c.stcod << " '" << c.sitreg << "'";
        TVenda v;
        v.STCOD = c.stcod;
        v.SITREG = c.sitreg;
        EXPECT_EQ(TBLLVenda::VendaPendente(v), c.pendente) << c.stcod << " '" << c.sitreg << "'";
    }
}

TEST(VendaPendente, TheStatementPicksTheSameSales)
{
    TTestDatabases db;
    std::string esperado;
    int nvenda = 0;
    for (const auto& c : kCasos) {
        ++nvenda;
        TTestDatabases::Exec(db.Local(), "INSERT INTO VEND (NVENDA, NCAIXA, STCOD, SITREG) VALUES (" +
                                             std::to_string(nvenda) + ", 3, " + std::to_string(c.stcod) + ", '" +
                                             c.sitreg + "');");
        if (c.pendente) esperado += std::to_string(nvenda) + ";|";
    }
    // A sale without status is not taken for a pending one.
    TTestDatabases::Exec(db.Local(), "INSERT INTO VEND (NVENDA, NCAIXA, STCOD, SITREG) VALUES (99, 3, NULL, 'P');");
    EXPECT_EQ(TBLLVenda::CondicaoVendaPendente("A"), "(A.STCOD <= 30 OR (A.STCOD = 40 AND A.SITREG = 'P'))");
    EXPECT_EQ(TTestDatabases::Linhas(db.Local(), "SELECT A.NVENDA FROM VEND A WHERE " +
                                                     TBLLVenda::CondicaoVendaPendente("A") + " ORDER BY A.NVENDA"),
              esperado);
    EXPECT_EQ(TTestDatabases::Linhas(db.Local(), "SELECT NVENDA FROM VEND WHERE " +
                                                     TBLLVenda::CondicaoVendaPendente("") + " ORDER BY NVENDA"),
              esperado);
}

}  // namespace
