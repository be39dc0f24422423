/*
 * Prepares the terminal the list tests run on and takes it down again. SetUp adds company data,
 * reasons, products and parameters to what the base fixture built, then points the program's
 * global printer, report and fiscal hooks at test objects; TearDown releases those hooks before
 * the base goes. Sales are created through the sale logic and then forced to a status by SQL. The
 * recording controller and printer turn what happened into text that tests compare.
 */
#include "tests/screens/uVendasListasFixture.h"

#include "platform/uClasses.h"

#include "shell/uVariaveisGlobais.h"

#include "sale/uModelCadEmp.h"
#include "sale/uModelCaixaControle.h"
#include "sale/uModelCaixaPDV.h"
#include "sale/uModelConfiguracao.h"
#include "sale/uModelVenda.h"

#include "devices/printing/uIDMFastReport.h"
#include "devices/printing/uImpressoraProxy.h"

#include "tests/screens/uVendasListasRoteiro.h"

// Ownership arrives with the call and the sale is destroyed on return, so its number and status
// are kept as text, for example "7:10". A null sale is recorded as "nada".
void TControllerVendaGravado::RecuperarVenda(std::unique_ptr<TVenda> pVenda)
{
    Recuperadas.push_back(pVenda ? std::to_string(pVenda->NVENDA) + ":" + std::to_string(pVenda->STCOD) : "nada");
}

void TVendasListasTest::SetUp()
{
    TTelaVendaTest::SetUp();
    // GoogleTest still calls TearDown after a skip, so everything released there must tolerate
    // never having been set.
    if (IsSkipped()) return;
    emitente->EMPCGC = "61099008000141";
    emitente->EMPIE = "111111111111";
    emitente->EMPNOME = "EMPRESA DE TESTE LTDA";
    caixaPDV->CNPJ_SOFTWAREHOUSE = "16716114000172";
    caixaPDV->ASSINATURA_SAT = "SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT";
    caixaPDV->TRANSMITIR_VENDA = true;
    MenssagensDoSistema = std::make_shared<TStringList>();
    // Tests type these codes into the reason search; code 2, for instance, must end up as FALTA DE
    // DINHEIRO on the deleted sale.
    TTestDatabases::Exec(db.BackOffice(),
                         "INSERT INTO MOTIVO_DESISTENCIA (V2_ID, V2_MOTIVO) VALUES (1, 'CLIENTE DESISTIU');"
                         "INSERT INTO MOTIVO_DESISTENCIA (V2_ID, V2_MOTIVO) VALUES (2, 'FALTA DE DINHEIRO');");
    TTestDatabases::Exec(db.Destination(),
                         "INSERT INTO CAIXAPDV (NRCAIXA, IDENTIFICACAO, CONTROLAFTROCO, SITREG) "
                         "VALUES (3, 'CAIXA 3', 'N', 'F');"
                         "INSERT INTO CADPRO (PROCOD, PRONOME, PROREF, PROSAI) VALUES (1, 'ARROZ', 'ARR5', 10);"
                         "INSERT INTO CADPRO (PROCOD, PRONOME, PROREF, PROSAI) VALUES (8, 'CHICLETE', 'CHI', 0);");
    // What cancelling a sale reads (the customer-credit wallet, the fee mode) and
    // the non-fiscal receipt's barcode switch.
    TTestDatabases::Exec(db.BackOffice(),
                         "INSERT INTO PARAMETRO (M6_ID, M6_DESCRICAO, M6_TIPO, M6_VALOR, M6_EXPLICACAO, M6_M5_ID)"
                         " VALUES (307, 'Carteira credito', 1, '9', 'x', 1);"
                         "INSERT INTO PARAMETRO (M6_ID, M6_DESCRICAO, M6_TIPO, M6_VALOR, M6_EXPLICACAO, M6_M5_ID)"
                         " VALUES (320, 'Taxa adm', 1, '0', 'x', 1);"
                         "INSERT INTO PARAMETRO (M6_ID, M6_DESCRICAO, M6_TIPO, M6_VALOR, M6_EXPLICACAO, M6_M5_ID)"
                         " VALUES (210, 'Total no codigo de barras', 1, 'N', 'x', 1);"
                         "INSERT INTO CADCAR (D6_DISPONIVEL_PDVSIST, CARCOD, CARTIPO, CARDEBCRE, ACEITATROCO, TPVENDA,"
                         " D6_S9_CMP, D6_ACIONA_TEF) VALUES ('S', 9, 'CREDITO CLIENTE', 'C', 'N', '05', '05', 'N');");
    InstalarLeitorFiscal(true);
    InstalarJornalFiscal(true);
    // The global shares the fixture's own recorder, so calls made through the proxy can be read
    // back from imp.
    impressora = imp;
    // An empty pause keeps the real proxy from waiting between its attempts on the printer.
    TImpressoraProxyPadrao::SetPausa([](int) {});
    impressoraProxy = std::make_shared<TImpressoraProxyPadrao>();
    DMFastReport = relatorios;
    // Drops whatever was recorded during set-up, so a test that prints nothing sees an empty
    // Impresso.
    imp->Chamadas.clear();
}

void TVendasListasTest::TearDown()
{
    DMFastReport.reset();
    impressoraProxy.reset();
    impressora.reset();
    TImpressoraProxyPadrao::SetPausa({});
    // The journal was built on the connection module's connections, so it is removed before the
    // base fixture is torn down.
    InstalarJornalFiscal(false);
    InstalarLeitorFiscal(false);
    MenssagensDoSistema.reset();
    TTelaVendaTest::TearDown();
}

std::unique_ptr<TVenda> TVendasListasTest::VendaNoStatus(const std::vector<int>& produtos, int stcod,
                                                         const std::string& sitreg, const std::string& obs)
{
    std::unique_ptr<TVenda> v = Venda(produtos);
    // The direct update skips the status steps of the sale logic, which lets a test place a sale
    // at 35 or 60 without living through them.
    TTestDatabases::Exec(db.Local(), "UPDATE VEND SET STCOD = " + std::to_string(stcod) + ", SITREG = '" + sitreg +
                                         "', C2_OBS = '" + obs + "' WHERE NVENDA = " + std::to_string(v->NVENDA) + ";");
    // The object in v still has the values from before the update, so the sale is read again and
    // that copy is returned.
    return bll->LoadVenda(v->NVENDA);
}

int TVendasListasTest::Sessao() const
{
    // Gives 0 when there is no configuration or no open cash control.
    return configuracao && configuracao->CaixaControle() ? configuracao->CaixaControle()->S1_ID : 0;
}

std::string TVendasListasTest::Impresso() const
{
    // Status reads of the screens that watch the printer are not printouts.
    std::string s;
    for (const std::string& c : imp->Chamadas)
        if (c != "Preparar" && c != "Status" && c != "Liberar") s += c + "\n";
    return s;
}
