/*
 * Builds the data and objects that the sale dialogs are tested on and takes them down in reverse
 * order. The back-office rows, the terminal and the open cash session are seeded first, and then
 * the search module and the sale logic are created over the same connections. Venda makes and
 * saves its sale through that logic, so tests can compare it with what the database holds.
 * Autorizar only arms a script, so it must be called before the key press that opens the prompt.
 */
#include "tests/screens/uDialogosVendaFixture.h"

#include "platform/uDateUtils.h"
#include "platform/uDialogs.h"
#include "platform/ui/uApplicationErrors.h"

#include "sale/uBLLProduto.h"

#include "screens/uViewLogin.h"

#include "tests/sale/uBLLVendaTestTerminal.h"
#include "tests/support/core/uUsuarioTeste.h"

#include <QLineEdit>

namespace {
const char* const kExtras = R"(
INSERT INTO CADPRO (PROCOD, PRONOME, PROREF, PROORI, PROUNI, PROTAB1, PROCUSTO, PROCLASS, B8_J3_COD_ORIGEM, TP_REG, INATIVO, BLOQVEN, PROGRU, PROFAB, B8_I5_COD_CST_ICMS, CST_PISCOFINS, PROICMSDIF)
    VALUES (8, 'CHICLETE HORTELA', 'CHI', '7890000000088', 'UN', 2.50, 1.00, '17041000', '0', 0, 'N', 'N', 1, 10, '00', '01', 18);
INSERT INTO CADCID (CIDCOD, CIDNOME, CIDIBGE, UF) VALUES (1, 'SAO PAULO', 3550308, 'SP');
INSERT INTO CADCID (CIDCOD, CIDNOME, CIDIBGE, UF) VALUES (2, 'CAMPINAS', 3509502, 'SP');
INSERT INTO CADCID (CIDCOD, CIDNOME, CIDIBGE, UF) VALUES (3, 'RIO DE JANEIRO', 3304557, 'RJ');
)";
}  // namespace

void TDialogosVendaTest::SetUp()
{
    TQtTest::SetUp();
    TTestDatabases::Exec(db.BackOffice(), kExtras);
    InserirUsuarioTeste(db.BackOffice(), 2, "JOAO", "JOAO", true, "9999", 3);
    InserirUsuarioTeste(db.BackOffice(), 3, "PEDRO", "PEDRO", false, "1111", 3);
    tbs = SemearRetaguardaDeVenda(db);
    PrepararTerminalDeVenda();
    AbrirSessaoCaixaTeste(1, 3, Date());
    pesquisas = std::make_unique<TDMPesquisas>(&db.BackOffice());
    pesquisas->DataModuleCreate();
    // The global only borrows the module, so TearDown clears it before freeing the object.
    DMPesquisas = pesquisas.get();
    bll = std::make_unique<TBLLVenda>(&db.Local(), &db.BackOffice());
    SetOperatorDialogs(caixas);
}

void TDialogosVendaTest::TearDown()
{
    SetOperatorDialogs(nullptr);
    bll.reset();
    DMPesquisas = nullptr;
    pesquisas.reset();
    DMTBs = nullptr;
    tbs.reset();
    TQtTest::TearDown();
}

std::unique_ptr<TVenda> TDialogosVendaTest::Venda(const std::vector<int>& produtos, double qtd)
{
    std::unique_ptr<TVenda> v = bll->NovaVenda(0);
    for (int procod : produtos) {
        auto p = bll->BLLProduto().LoadProduto(procod);
        const double preco = p->ProTab1;
        bll->AdicionaItem(p, qtd, 0, v.get(), preco, "");
    }
    // Saving once after the last item means the returned sale already exists in the database.
    bll->Save(v.get());
    return v;
}

void TDialogosVendaTest::Autorizar(const std::string& codSenha, std::function<void(QWidget*)> depois)
{
    WhenModal([codSenha, depois](QWidget* modal) {
        auto* login = qobject_cast<TfViewLogin*>(modal);
        if (!login) {
            ADD_FAILURE() << "expected the supervisor prompt, got " << modal->windowTitle().toStdString();
            return;
        }
        // The follow-up is armed before Enter is sent, because that key press can open the next
        // screen before it returns.
        if (depois) WhenModal(depois);
        TypeText(login->edtCodSenha, QString::fromStdString(codSenha));
        SendKey(login->edtCodSenha, Qt::Key_Return);
    });
}

std::vector<std::string> TDialogosVendaTest::Caixas() const
{
    std::vector<std::string> r;
    for (const auto& c : caixas->Caixas) r.push_back(c.titulo + ": " + c.texto);
    return r;
}
