// The contingency copy of an NFC-e sale in the pending-sales list: it holds
// the payments and card transactions of a first note that may be
// authorised, so the list refuses to delete it before it is issued, and the
// marked first row is not listed.

#include <QLabel>
#include <gtest/gtest.h>

#include "uBuscaRapidaForm.h"
#include "uControllerPagamento.h"
#include "uControllerPendente.h"
#include "uDBGrid.h"
#include "uVendasListasFixture.h"
#include "uViewPendente.h"

namespace {

class VendasPendentesCopia : public TVendasListasTest {
protected:
    bool Abrir(std::function<void(TfViewPendente*)> roteiro)
    {
        bool aberta = false;
        WhenModal([&](QWidget* modal) {
            auto* v = qobject_cast<TfViewPendente*>(modal);
            ASSERT_NE(v, nullptr) << modal->windowTitle().toStdString();
            aberta = true;
            ShowAndActivate(v);
            roteiro(v);
        });
        TControllerPendente controller(venda, &db.Local(), &db.BackOffice());
        CancelModalScripts();
        return aberta;
    }
    TControllerVendaGravado venda;
};

TEST_F(VendasPendentesCopia, TheCopyIsNotDeletedAndTheMarkedFirstRowIsNotListed)
{
    auto primeira = VendaNoStatus({1}, 35);
    auto copia = VendaNoStatus({1}, 20);
    const std::string p = std::to_string(primeira->NVENDA), c = std::to_string(copia->NVENDA);
    TTestDatabases::Exec(db.Local(),
                         "UPDATE VEND SET C2_NVENDA_COPIA_CONTINGENCIA = " + c + " WHERE NVENDA = " + p + ";");
    std::string lista;
    ASSERT_TRUE(Abrir([&](TfViewPendente* v) {
        for (int r = 0; r < v->DBGrid1->model()->rowCount(); ++r) lista += v->DBGrid1->Texto(r, 0).toStdString() + ";";
        v->cdsPendentes().Locate("NVENDA", Variant(copia->NVENDA));
        Autorizar("029999");
        SendKey(v->DBGrid1, Qt::Key_Delete);
        SendKey(v->DBGrid1, Qt::Key_Escape);
    }));
    EXPECT_EQ(lista, c + ";");
    EXPECT_EQ(Erros(), std::vector<std::string>{MensagemCopiaContingencia(copia->NVENDA, primeira->NVENDA)});
    EXPECT_EQ(Linhas(db.Local(), "select STCOD from VEND where NVENDA = " + c), "20;|");
    EXPECT_EQ(Linhas(db.Local(), "select count(*) from VEND_ABORT"), "0;|");
}

}  // namespace
