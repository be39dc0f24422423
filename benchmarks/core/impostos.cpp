// The tax engine on a 100-item sale, as the sale screen runs it: one engine
// per item on an embedded back-office database with the code-table caches
// loaded, the IBS/CBS classification read for every item and the CEST by NCM
// for every fourth one (a substitution code on a product without a CEST).
// "por_item" is the time per item calculation. The first run has no
// back-office transaction open, so each live query runs in one of its own.
// The back-office database runs with forced writes on, as a terminal's
// does: what a transaction's end writes waits for the disk.

#include "shell/uVariaveisGlobais.h"

#include "sale/uCI_Impostos.h"
#include "sale/uDMTBs.h"
#include "sale/uModelCadEmp.h"
#include "sale/uModelProduto.h"

#include "tests/support/core/uTestDatabases.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kItens = 100;

const char* kSeed = R"(
INSERT INTO TB005 (I5_COD_CST, I5_TRIBUTADO, I5_CST_ATIVO, I5_GRAVA_CEST_NFE) VALUES ('00', 'S', 'S', 'N');
INSERT INTO TB005 (I5_COD_CST, I5_TRIBUTADO, I5_CST_ATIVO, I5_GRAVA_CEST_NFE) VALUES ('20', 'S', 'S', 'N');
INSERT INTO TB005 (I5_COD_CST, I5_TRIBUTADO, I5_CST_ATIVO, I5_GRAVA_CEST_NFE) VALUES ('40', 'N', 'S', 'N');
INSERT INTO TB005 (I5_COD_CST, I5_TRIBUTADO, I5_CST_ATIVO, I5_GRAVA_CEST_NFE, I5_CFOP_PDV)
    VALUES ('60', 'N', 'S', 'S', '5405');
INSERT INTO TB003 (I3_COD_CST, I3_CST_ATIVO, I3_TIPO_CFOP, I3_TRIBUTADO) VALUES ('01', 'S', 'S', 'S');
INSERT INTO TB003 (I3_COD_CST, I3_CST_ATIVO, I3_TIPO_CFOP, I3_TRIBUTADO) VALUES ('06', 'S', 'S', 'S');
INSERT INTO NATOPE (NATCOD, C4_CONAPELIDO, C4_CONAPELIDO_PIS, C4_CONAPELIDO_COFINS) VALUES (5102, 'VND', 'VP', 'VC');
INSERT INTO NATOPE (NATCOD, C4_CONAPELIDO) VALUES (5405, '');
INSERT INTO CADCON (CONAPELIDO, CONNOME) VALUES ('VND', 'Vendas de mercadorias');
INSERT INTO CADCON (CONAPELIDO, CONNOME) VALUES ('PRD', 'Vendas de produtos');
INSERT INTO TB009 (FN_CST_IBS_CBS) VALUES ('000');
INSERT INTO TB009 (FN_CST_IBS_CBS) VALUES ('200');
INSERT INTO TB030 (FM_ID, FM_CST_IBS_CBS, FM_CCLASSTRIB, FM_P_RED_IBS, FM_P_RED_CBS, FM_IND_GTRIBREGULAR)
    VALUES (1, '000', '000001', 0, 0, 0);
INSERT INTO TB030 (FM_ID, FM_CST_IBS_CBS, FM_CCLASSTRIB, FM_P_RED_IBS, FM_P_RED_CBS, FM_IND_GTRIBREGULAR)
    VALUES (2, '200', '200034', 60, 60, 0);
INSERT INTO TABNCM_CEST (Q8_NCM, Q8_CEST) VALUES ('2202', '0300100');
INSERT INTO TABNCM_CEST (Q8_NCM, Q8_CEST) VALUES ('220210', '0300200');
INSERT INTO TABNCM_CEST (Q8_NCM, Q8_CEST) VALUES ('1905', '1700100');
)";

// emTransacao: the items calculated inside one open back-office transaction
// (as a caller that recalculates a whole sale may run them), so that the live
// queries do not each start and commit one of their own.
void Venda100Itens(benchmark::State& state, bool emTransacao)
{
    TTestDatabases db{false, TTestDatabases::wrForced};
    TTestDatabases::Exec(db.BackOffice(), kSeed);
    TDMTBs tbs(&db.BackOffice());
    tbs.DataModuleCreate();
    DMTBs = &tbs;
    emitente = std::make_shared<TCadEmp>();
    emitente->E4_CRT = 3;
    emitente->AliquotaInterna = 18;
    emitente->POPIS = 1.65;
    emitente->POCOFINS = 7.6;
    Excluir_Icms_BC_PISCofins = true;

    std::vector<TProduto> produtos(kItens);
    for (int i = 0; i < kItens; ++i) {
        TProduto& p = produtos[size_t(i)];
        p.ProCod = i + 1;
        p.B8_J3_COD_ORIGEM = "0";
        p.B8_I5_COD_CST_ICMS = i % 4 == 3 ? "60" : (i % 4 == 2 ? "20" : "00");
        p.PROREDUZICMS = i % 4 == 2 ? 33.33 : 0;
        p.CST_PISCOFINS = i % 2 ? "06" : "01";
        p.PROCLASS = i % 4 == 3 ? "2202.10.00" : "1905.90.90";
        p.B8_CONAPELIDO = "PRD";
        p.AliqLei12741_Municipal = 0.5;
        p.AliqLei12741_Estadual = 17;
        p.AliqLei12741_Federal = 7.5;
    }

    for (auto _ : state) {
        const int tr = emTransacao ? db.BackOffice().StarTransaction() : 0;
        for (int i = 0; i < kItens; ++i) {
            TCI_Impostos e(&db.BackOffice());
            e.Produto = &produtos[size_t(i)];
            e.Solicitacao.ProCod = i + 1;
            e.Solicitacao.QTD = 1 + i % 3;
            e.Solicitacao.Vl_Unitario = 9.99 + i;
            e.Solicitacao.Vl_Desconto = i % 5 == 0 ? 0.5 : 0;
            e.Solicitacao.CST_IBSCBS = i % 2 ? "200" : "000";
            e.Solicitacao.CCLASSTRIB_IBSCBS = i % 2 ? "200034" : "000001";
            e.Calcular();
            benchmark::DoNotOptimize(e.VCBS);
        }
        if (emTransacao) db.BackOffice().Commit(tr);
    }
    state.SetItemsProcessed(state.iterations() * kItens);
    state.counters["por_item"] = benchmark::Counter(double(state.iterations()) * kItens,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);

    DMTBs = nullptr;
    emitente.reset();
    Excluir_Icms_BC_PISCofins = false;
}

}  // namespace

void BM_ImpostosVenda100Itens(benchmark::State& state) { Venda100Itens(state, false); }
void BM_ImpostosVenda100ItensEmTransacao(benchmark::State& state) { Venda100Itens(state, true); }

BENCHMARK(BM_ImpostosVenda100Itens)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImpostosVenda100ItensEmTransacao)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
