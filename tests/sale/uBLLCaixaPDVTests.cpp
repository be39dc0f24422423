// The terminal row on a real back-office database: loading every kind of
// column, the quick-search field handed on, the start-up messages for a
// missing or unreadable row, the change-fund rule when saving, and the
// observers of the emission type.

#include "platform/uDateUtils.h"

#include "persistence/uDBCommand.h"

#include "shell/uVariaveisGlobais.h"

#include "sale/uBLLCaixaPDV.h"
#include "sale/uModelUsuario.h"

#include "tests/support/core/uGlobaisFixture.h"
#include "tests/support/core/uTestDatabases.h"
#include "tests/support/uTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Checks the terminal row in both directions against a real back-office table, and its observer
// list without any database. The fixture catches the quick-search callback in a vector, so a test
// can tell whether a load passed a field on, and it clears that callback before it dies. Loads
// compare the returned object with the inserted values. Saves are also checked by a direct select,
// so that an error made alike in writing and reading back cannot cancel itself out. The start-up
// tests provoke the failures and compare the message the operator would see.
std::string ScalarText(TDBConnection& conn, const std::string& sql)
{
    ICommandPtr cmd = conn.CreateCommand();
    cmd->SetCommandText(sql);
    TDataPacket p = cmd->ExecuteReader();
    // No row and a null column give the same text, so "<null>" alone does not prove that the row
    // exists; callers need another check for that.
    if (p.Rows.empty() || p.Rows[0][0].IsNull()) return "<null>";
    return p.Rows[0][0].AsString();
}

class TObservadorContador : public IObserverCaixaPDV {
public:
    int Chamadas = 0;
    TCaixaPDV* RemoverDe = nullptr;  // removes itself when told
    void UpdateCaixaPDV() override
    {
        // Counted before the removal, so the call in which the observer leaves still shows up in
        // Chamadas.
        ++Chamadas;
        if (RemoverDe) RemoverDe->RemoveObserver(this);
    }
};

class CaixaPDVTest : public ::testing::Test {
protected:
    TTestDatabases db;
    TGlobaisFixture globais;
    std::vector<std::string> camposPesquisa;

    void SetUp() override
    {
        // The lambda keeps this fixture's pointer, so it must not stay registered longer than the
        // fixture lives.
        SetDefineCampoPesquisaProduto([this](const std::string& c) { camposPesquisa.push_back(c); });
    }
    // Without this reset, a load in a later test could push into a vector that has already been
    // destroyed.
    void TearDown() override { SetDefineCampoPesquisaProduto(nullptr); }

    TBLLCaixaPDV NewBLL() { return TBLLCaixaPDV(&db.Local(), &db.BackOffice()); }

    // Gives nearly every column a value that differs from an empty object's, so a column the load
    // skips shows up as a failed check. PORTACOM carries a leading space to exercise the trimming.
    // H4_TEF_CONFIRMA_IMPRESSAO and H4_ETIQUETA_ALTURA are left out to show what an unset column
    // loads as.
    void InsertFullRow()
    {
        TTestDatabases::Exec(
            db.BackOffice(),
            "INSERT INTO CAIXAPDV (NRCAIXA, IDENTIFICACAO, CONTROLAFTROCO, FTROCOVALFIXO, IMPRESSORA, PORTACOM,"
            " CODIGO_ATIVACAO_SAT, MODELO_SAT, CNPJ_SOFTWAREHOUSE, ASSINATURA_SAT, TRANSMITIR_VENDA, SITREG,"
            " DTHORAMOVIM, NRPERADORCX, H4_CAMPO_PESQUISA_PRODUTO, H4_V4_ID, H4_IMPRIME_NO_FIM, H4_V9_ID,"
            " H4_GAVETA, H4_TEXTO_FIM_NAOFISCAL, H4_COR_FONTE, H4_VALOR_PROXIMO, H4_CACHE_PESQUISA,"
            " H4_NFCE_AMBIENTE, H4_NFCE_NNF, H4_NFCE_SERIE, H4_NFCE_CERTIFICADO_SENHA, H4_NFCE_TPEMIS,"
            " H4_NFCE_DH_CONTINGENCIA, H4_TABELA_PADRAO, H4_IMPRIMIR_ETIQUETA, H4_ETIQUETA_LARGURA)"
            " VALUES (3, 'Caixa Três', 'S', 150.5, 12, ' COM1', '123456789', 11, '11222333000181', 'ASSIN',"
            " 'S', 'A', '2026-03-04 10:20:30', 7, 'PRONOME', 2, 'N', 3, 'S',"
            " 'Obrigado pela preferência', 'clRed', 80.25, 'S', 2, 41, 5, 'segredo', 9,"
            " '2026-03-04 09:00:00', 5, 'S', 40);");
    }
};

TEST_F(CaixaPDVTest, LoadsEveryKindOfColumnAndHandsOnTheSearchField)
{
    InsertFullRow();
    TBLLCaixaPDV bll = NewBLL();
    std::unique_ptr<TCaixaPDV> c = bll.LoadCaixa(3);
    // ASSERT rather than EXPECT: the lines below dereference the pointer, so the test has to stop
    // here on null.
    ASSERT_TRUE(c);
    EXPECT_EQ(c->NrCaixa, 3);
    EXPECT_EQ(c->Identificacao, "Caixa Três");
    EXPECT_TRUE(c->CONTROLAFTROCO);
    EXPECT_DOUBLE_EQ(c->FTROCOVALFIXO, 150.5);
    EXPECT_EQ(c->Impressora, 12);
    // The table holds ' COM1'; the accessor answers without the space.
    EXPECT_EQ(c->PORTACOM(), "COM1");
    EXPECT_EQ(c->CODIGO_ATIVACAO_SAT, "123456789");
    EXPECT_EQ(c->MODELO_SAT, 11);
    EXPECT_EQ(c->CNPJ_SOFTWAREHOUSE, "11222333000181");
    EXPECT_TRUE(c->TRANSMITIR_VENDA);
    EXPECT_EQ(c->SITREG, "A");
    // Compared as formatted text down to the second, which avoids depending on the exact stored
    // value of the date.
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn:ss", c->DTHORAMOVIM), "04/03/2026 10:20:30");
    EXPECT_EQ(c->NRPERADORCX, 7);
    EXPECT_EQ(c->H4_V4_ID, 2);
    EXPECT_FALSE(c->H4_IMPRIME_NO_FIM);
    EXPECT_EQ(c->H4_V9_ID, 3);
    EXPECT_TRUE(c->H4_GAVETA);
    EXPECT_FALSE(c->H4_TEF_CONFIRMA_IMPRESSAO);  // null column
    EXPECT_EQ(c->H4_TEXTO_FIM_NAOFISCAL, "Obrigado pela preferência");
    EXPECT_EQ(c->H4_COR_FONTE, "clRed");
    EXPECT_DOUBLE_EQ(c->H4_VALOR_PROXIMO, 80.25);
    EXPECT_TRUE(c->H4_CACHE_PESQUISA);
    EXPECT_EQ(c->H4_NFCE_AMBIENTE, 2);
    EXPECT_EQ(c->H4_NFCE_NNF, 41);
    EXPECT_EQ(c->H4_NFCE_SERIE, 5);
    EXPECT_EQ(c->H4_NFCE_CERTIFICADO_SENHA, "segredo");
    EXPECT_EQ(c->H4_NFCE_TPEMIS(), 9);
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn", c->H4_NFCE_DH_CONTINGENCIA), "04/03/2026 09:00");
    EXPECT_EQ(c->H4_TABELA_PADRAO, 5);
    EXPECT_TRUE(c->H4_IMPRIMIR_ETIQUETA);
    EXPECT_EQ(c->H4_ETIQUETA_LARGURA, 40);
    // This column is not in the insert; an unset number loads as 0.
    EXPECT_EQ(c->H4_ETIQUETA_ALTURA, 0);
    // Exactly one entry: the load hands the field on once, with the text stored in
    // H4_CAMPO_PESQUISA_PRODUTO.
    EXPECT_EQ(camposPesquisa, std::vector<std::string>{"PRONOME"});
}

TEST_F(CaixaPDVTest, MissingRowGivesNothingAndLeavesTheSearchAlone)
{
    // Row 3 exists while row 4 is asked for, so a load that ignored the key would be caught.
    InsertFullRow();
    usuarioLogado = std::make_shared<TUsuario>();
    usuarioLogado->USUOPID = "OPER1";
    TBLLCaixaPDV bll = NewBLL();
    // The user comes from the global usuarioLogado, which is set above before the object is built.
    EXPECT_EQ(bll.Usuario(), "OPER1");
    EXPECT_EQ(bll.Conn(), &db.BackOffice());
    // At this level a missing row is a null result, not an exception; CarregarCaixaPDVDoTerminal
    // is what turns it into a message.
    EXPECT_EQ(bll.LoadCaixa(4), nullptr);
    EXPECT_TRUE(camposPesquisa.empty());
}

TEST_F(CaixaPDVTest, StartUpMessagesForUnknownTerminalsAndUnreadableRows)
{
    InsertFullRow();
    // Zero and negative numbers get no message of their own: they fail as an unknown terminal
    // does, with the number printed as given, for example "-2".
    for (int nr : {0, -2, 99})
        EXPECT_EQ(MessageOf([&] { CarregarCaixaPDVDoTerminal(nr, &db.Local(), &db.BackOffice()); }),
                  "Caixa número " + std::to_string(nr) +
                      " não localizado no KIVO-Corp, por favor verifique o cadastro de caixas")
            << nr;
    EXPECT_EQ(CarregarCaixaPDVDoTerminal(3, &db.Local(), &db.BackOffice())->Identificacao, "Caixa Três");

    // Dropping the table makes the read itself fail, which reaches the second message. It has to
    // come last, since no row can be loaded afterwards.
    TTestDatabases::Exec(db.BackOffice(), "DROP TABLE CAIXAPDV;");
    std::string msg = MessageOf([&] { CarregarCaixaPDVDoTerminal(3, &db.Local(), &db.BackOffice()); });
    // rfind with position 0 matches only at the start, so a result of 0 means that the message
    // begins with this prefix.
    EXPECT_EQ(msg.rfind("Erro ao tentar carregar configuração da tabela CAIXAPDV -> ", 0), 0u) << msg;
    // Being longer than the prefix shows that some error detail was appended after the arrow.
    EXPECT_GT(msg.size(), std::string("Erro ao tentar carregar configuração da tabela CAIXAPDV -> ").size());
}

TEST_F(CaixaPDVTest, SavedRowWritesEmptyOptionalColumnsAsNullAndReadsBack)
{
    TCaixaPDV c;
    c.NrCaixa = 8;
    c.Identificacao = "Caixa 8";
    // Spaces on both ends here, so the saved "COM2" proves that both sides are trimmed.
    c.SetPORTACOM("  COM2  ");
    c.MODELO_SAT = 2;
    c.H4_TEXTO_INICIO_NAOFISCAL = "Linha 1\r\nLinha 2";
    TBLLCaixaPDV bll = NewBLL();
    ASSERT_TRUE(bll.Save(&c));

    EXPECT_EQ(ScalarText(db.BackOffice(), "select PORTACOM from CAIXAPDV where NRCAIXA = 8"), "COM2");
    // A false flag is written as "N", not as null, unlike the unset numbers, text and date checked
    // next. The PORTACOM check above has already shown that the row exists.
    EXPECT_EQ(ScalarText(db.BackOffice(), "select CONTROLAFTROCO from CAIXAPDV where NRCAIXA = 8"), "N");
    for (const char* col : {"IMPRESSORA", "FTROCOVALFIXO", "CODIGO_ATIVACAO_SAT", "H4_NFCE_TPEMIS", "DTHORAMOVIM"})
        EXPECT_EQ(ScalarText(db.BackOffice(), std::string("select ") + col + " from CAIXAPDV where NRCAIXA = 8"),
                  "<null>")
            << col;

    // The round trip closes here: Impressora goes out as 0, is stored as null and comes back as 0.
    std::unique_ptr<TCaixaPDV> back = bll.LoadCaixa(8);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->PORTACOM(), "COM2");
    EXPECT_EQ(back->MODELO_SAT, 2);
    EXPECT_EQ(back->H4_TEXTO_INICIO_NAOFISCAL, "Linha 1\r\nLinha 2");
    EXPECT_EQ(back->Impressora, 0);
}

TEST_F(CaixaPDVTest, FixedChangeFundNeedsAValueAboveZero)
{
    struct TCaso {
        bool controla;
        double valor;
        bool aceito;
    };
    // The value matters only while the fund is controlled: 0 and -5 are refused, 0.01 is the small
    // value just above the limit, and 0 passes once the control is off.
    const TCaso casos[] = {{true, 0, false}, {true, -5, false}, {true, 0.01, true}, {false, 0, true}};
    int nr = 10;
    for (const TCaso& k : casos) {
        TCaixaPDV c;
        // The cases use terminals 11 to 14, so a row saved by one case cannot disturb the count of
        // another.
        c.NrCaixa = ++nr;
        c.Identificacao = "Caixa";
        c.CONTROLAFTROCO = k.controla;
        c.FTROCOVALFIXO = k.valor;
        TBLLCaixaPDV bll = NewBLL();
        // OutcomeOf yields the exception's message, or "<no exception>" when the save goes
        // through.
        std::string msg = OutcomeOf([&] { bll.Save(&c); });
        std::string count =
            ScalarText(db.BackOffice(), "select count(*) from CAIXAPDV where NRCAIXA = " + std::to_string(nr));
        if (k.aceito) {
            EXPECT_EQ(msg, "<no exception>") << k.valor;
            EXPECT_EQ(count, "1");
        } else {
            EXPECT_NE(msg.find("Informe o valor do fundo de troco"), std::string::npos) << msg;
            // The count proves that the refusal left no row behind, not just that a message was
            // raised.
            EXPECT_EQ(count, "0") << k.valor;
        }
    }
}

TEST(CaixaPDVObservers, OnlyTheEmissionTypeNotifiesAndRegistrationsCount)
{
    TCaixaPDV c;
    TObservadorContador a, b;
    c.RegisterObserver(&a);
    // Registering the same observer again adds a second entry, so each notification now reaches it
    // twice.
    c.RegisterObserver(&a);
    c.RegisterObserver(nullptr);  // empty entries are passed over
    c.RegisterObserver(&b);

    c.SetPORTACOM(" COM3 ");
    c.H4_NFCE_AMBIENTE = 2;
    c.H4_NFCE_DH_CONTINGENCIA = EncodeDate(2026, 1, 2);
    // None of the three changes above notifies, not even the contingency date or the environment.
    EXPECT_EQ(a.Chamadas, 0);

    c.SetH4_NFCE_TPEMIS(9);
    c.SetH4_NFCE_TPEMIS(9);  // the same value still notifies
    EXPECT_EQ(c.H4_NFCE_TPEMIS(), 9);
    // Two changes times two entries make 4 calls for the first observer; the second has one entry
    // and gets 2.
    EXPECT_EQ(a.Chamadas, 4);
    EXPECT_EQ(b.Chamadas, 2);

    // Takes out one entry only. The next change therefore brings the first observer from 4 to 5
    // and the second from 2 to 3.
    c.RemoveObserver(&a);
    c.SetH4_NFCE_TPEMIS(1);
    EXPECT_EQ(a.Chamadas, 5);
    c.RemoveObserver(&a);
    c.RemoveObserver(&a);  // no longer registered: nothing happens
    // With both entries gone, the first observer stays at 5 while the second reaches 4.
    c.notityObserves();
    EXPECT_EQ(a.Chamadas, 5);
    EXPECT_EQ(b.Chamadas, 4);
}

TEST(CaixaPDVObservers, AnObserverMayRemoveItselfWhileBeingTold)
{
    TCaixaPDV c;
    TObservadorContador a, b;
    a.RemoverDe = &c;
    c.RegisterObserver(&a);
    c.RegisterObserver(&b);
    // The first observer leaves the list in the middle of this round and the second must still be
    // told. An index walk over the live list would skip it, because the removal moves it into the
    // slot just visited.
    c.notityObserves();
    c.notityObserves();
    EXPECT_EQ(a.Chamadas, 1);
    EXPECT_EQ(b.Chamadas, 2);
    // Only the second observer is left, which matches its 2 calls against 1.
    EXPECT_EQ(c.ObserverCount(), 1);
}

}  // namespace
