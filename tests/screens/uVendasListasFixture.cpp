#include "uVendasListasFixture.h"

#include "printing/uIDMFastReport.h"
#include "uClasses.h"
#include "printing/uImpressoraProxy.h"
#include "uModelCadEmp.h"
#include "uModelCaixaControle.h"
#include "uModelCaixaPDV.h"
#include "uModelConfiguracao.h"
#include "uModelVenda.h"
#include "uVariaveisGlobais.h"
#include "uVendasListasRoteiro.h"

void TControllerVendaGravado::RecuperarVenda(std::unique_ptr<TVenda> pVenda)
{
    Recuperadas.push_back(pVenda ? std::to_string(pVenda->NVENDA) + ":" + std::to_string(pVenda->STCOD) : "nada");
}

void TVendasListasTest::SetUp()
{
    TTelaVendaTest::SetUp();
    if (IsSkipped()) return;
    emitente->EMPCGC = "61099008000141";
    emitente->EMPIE = "111111111111";
    emitente->EMPNOME = "EMPRESA DE TESTE LTDA";
    caixaPDV->CNPJ_SOFTWAREHOUSE = "16716114000172";
    caixaPDV->ASSINATURA_SAT = "SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT";
    caixaPDV->TRANSMITIR_VENDA = true;
    MenssagensDoSistema = std::make_shared<TStringList>();
    TTestDatabases::Exec(db.BackOffice(),
                         "INSERT INTO MOTIVO_DESISTENCIA (V2_ID, V2_MOTIVO) VALUES (1, 'CLIENTE DESISTIU');"
                         "INSERT INTO MOTIVO_DESISTENCIA (V2_ID, V2_MOTIVO) VALUES (2, 'FALTA DE DINHEIRO');");
    TTestDatabases::Exec(db.Destination(),
                         "INSERT INTO CAIXAPDV (NRCAIXA, IDENTIFICACAO, CONTROLAFTROCO, SITREG) "
                         "VALUES (3, 'CAIXA 3', 'N', 'F');"
                         "INSERT INTO CADPRO (PROCOD, PRONOME, PROREF, PROSAI) VALUES (1, 'ARROZ', 'ARR5', 10);"
                         "INSERT INTO CADPRO (PROCOD, PRONOME, PROREF, PROSAI) VALUES (8, 'CHICLETE', 'CHI', 0);");
    InstalarLeitorFiscal(true);
    impressora = imp;
    TImpressoraProxyPadrao::SetPausa([](int) {});
    impressoraProxy = std::make_shared<TImpressoraProxyPadrao>();
    DMFastReport = relatorios;
}

void TVendasListasTest::TearDown()
{
    DMFastReport.reset();
    impressoraProxy.reset();
    impressora.reset();
    TImpressoraProxyPadrao::SetPausa({});
    InstalarLeitorFiscal(false);
    MenssagensDoSistema.reset();
    TTelaVendaTest::TearDown();
}

std::unique_ptr<TVenda> TVendasListasTest::VendaNoStatus(const std::vector<int>& produtos, int stcod,
                                                         const std::string& sitreg, const std::string& obs)
{
    std::unique_ptr<TVenda> v = Venda(produtos);
    TTestDatabases::Exec(db.Local(), "UPDATE VEND SET STCOD = " + std::to_string(stcod) + ", SITREG = '" + sitreg +
                                         "', C2_OBS = '" + obs + "' WHERE NVENDA = " + std::to_string(v->NVENDA) +
                                         ";");
    return bll->LoadVenda(v->NVENDA);
}

int TVendasListasTest::Sessao() const
{
    return configuracao && configuracao->CaixaControle() ? configuracao->CaixaControle()->S1_ID : 0;
}
