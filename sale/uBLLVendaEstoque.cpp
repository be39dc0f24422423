// Stock of a posted sale in the back office: the product's quantity out
// (CADPRO.PROSAI) and, when the company and the terminal work with batches,
// the portions taken from the product's batches (ProLote) and recorded per
// item (VENPRLOTE). Everything runs on the destination connection inside the
// posting's transaction, so any failure undoes the whole posting.

#include "platform/uDateUtils.h"
#include "platform/uSysUtils.h"

#include "persistence/uDBCommand.h"
#include "persistence/uDBConnection.h"

#include "shell/uFuncoesUteis.h"
#include "shell/uVariaveisGlobais.h"

#include "sale/uBLLVenda.h"
#include "sale/uDMTBs.h"
#include "sale/uDMZiraDodu.h"
#include "sale/uModelCadEmp.h"
#include "sale/uModelConfiguracao.h"

#include <cmath>
#include <map>
#include <memory>

namespace {

// Moves stock for each line of a sale, out on a debit and back on a credit. Control enters at
// prcBaixaEstoque, which first completes missing product records, then totals quantities per
// product, then updates CADPRO once per product and hands each line to the batch step. A debit
// picks ProLote rows by validity and writes what it took to VENPRLOTE; a credit reads those
// VENPRLOTE rows to know what to give back, so the two must agree on H6_LOTE and H6_QTD. When
// configuracao forces it, a shortage is first covered by raising a batch named PDV. The stock mode
// comes from the global configuracao and falls back to teNormal, which touches no batches.
TTipoEstoque TipoEstoque() { return configuracao ? configuracao->TipoEstoque : teNormal; }
bool ForcarLoteEstoque() { return configuracao && configuracao->ForcarLoteEstoque; }

// The product's batches that can be sold from, oldest validity first; at
// the point of sale only those with a quantity placed there.
std::string SqlLotesUtilizaveis(int pProCod, bool pNoPDV)
{
    // A null LOTEBLOQ counts as not blocked. The forcing pass and the taking pass of prcBaixaLote
    // both use this text, so what is counted as available is what can then be taken.
    return "select * from ProLote where PROCOD = " + std::to_string(pProCod) +
           " and QTDE > 0 and coalesce(LOTEBLOQ, 'N') <> 'S'" + (pNoPDV ? " and H7_QLOCALPDV > 0" : "") +
           " order by DTVALID";
}

double Saldo(const TClientDataSet& cds, bool pNoPDV)
{
    return pNoPDV ? FM(cds.FieldByName("H7_QLOCALPDV").AsFloat(), 4) : cds.FieldByName("QTDE").AsFloat();
}

}  // namespace

// cbDebito raises PROSAI and any other value lowers it. Lines cancelled with "*" are neither
// looked up nor moved.
void TBLLVenda::prcBaixaEstoque(TVenda* pVenda, TCredDeb pCredDeb)
{
    // A sale loaded from the local database holds no product records: their
    // lookups share one transaction of the back office, and a product that
    // several lines of the sale carry is looked up once, its other lines
    // taking a copy of that record.
    bool consulta = false;
    for (TVendaItem* item : pVenda->Itens) consulta = consulta || (item->SITREG != "*" && !item->Produto);
    // Opened only when at least one live line lacks its product; otherwise it gets a null
    // connection.
    TLeituraAgrupada lote(consulta && DMTBs ? FConnectionZIRADodu : nullptr);
    std::map<int, const TProduto*> consultados;
    for (TVendaItem* item : pVenda->Itens) {
        if (item->SITREG == "*" || item->Produto || !DMTBs) continue;
        auto achado = consultados.find(item->CODPROD);
        if (achado != consultados.end()) {
            // Each line owns its product record, so the copy's ownership passes to this line;
            // sharing the first line's pointer would free it twice.
            item->Produto.reset(static_cast<TProduto*>(achado->second->Copy().release()));
        } else {
            item->Produto = DMTBs->GetProduto(item->CODPROD);
            // The map holds a plain pointer to a record the line owns, valid while that line keeps
            // its Produto. A product that was not found is not remembered, so its next line asks
            // again.
            if (item->Produto) consultados[item->CODPROD] = item->Produto.get();
        }
    }
    lote.Encerrar();

    // What the sale moves of each product, in one relative update of the
    // product when its first line comes (each line's quantity counted to
    // four decimals, as written into the statement before).
    auto movimenta = [](const TVendaItem* item) {
        // Stricter than the lookup above: SITREG must be empty, not merely different from "*". A
        // line whose product could not be loaded moves nothing, without an error.
        return item->SITREG.empty() && item->Produto && item->Produto->PROCONTRESTOQUE == "S";
    };
    std::map<int, double> quantidades;
    // The running sum is cut back to four decimals at every step, so lines of 0.1 and 0.2 total
    // 0.3 and not 0.30000000000000004.
    for (TVendaItem* item : pVenda->Itens)
        if (movimenta(item)) quantidades[item->CODPROD] = FM(quantidades[item->CODPROD] + FM(item->QTDE, 4), 4);

    for (TVendaItem* item : pVenda->Itens) {
        if (!movimenta(item)) continue;

        // The entry is erased once used, so later lines of the same product skip the update but
        // still go on to the batches. Lines of 2 and 3 of one product give a single update of 5
        // and two separate batch steps.
        auto quantidade = quantidades.find(item->CODPROD);
        if (quantidade != quantidades.end()) {
            try {
                ICommandPtr cmd = FConnectionZIRADoduDestino->CreateCommand();
                cmd->SetCommandText(std::string("update CADPRO set PROSAI = coalesce(PROSAI, 0) ") +
                                    (pCredDeb == cbDebito ? "+" : "-") + " :QTDE where ProCod = :PROCOD");
                cmd->Params().ParamByName("QTDE").SetAsFloat(quantidade->second);
                cmd->Params().ParamByName("PROCOD").SetAsInteger(item->CODPROD);
                cmd->ExecuteCommand();
            } catch (const std::exception& e) {
                throw Exception(std::string("DMRECEBVD.CDSCADPRO.Edit - ") + e.what());
            }
            quantidades.erase(quantidade);
        }

        // Reached only by lines that passed movimenta, so a product without stock control never
        // touches its batches.
        if (!emitente || !emitente->CONTR_LOTE) continue;
        const TTipoEstoque tipo = TipoEstoque();
        if (tipo == teLoteMaisVelho || tipo == teLoteNoPdv) prcBaixaEstoqueLote(item, pCredDeb);
    }
}

void TBLLVenda::prcBaixaEstoqueLote(TVendaItem* pItem, TCredDeb pCredDeb)
{
    // A credit leaves before the mode is looked at, since the rows in VENPRLOTE already say which
    // batches to restore.
    if (pCredDeb == cbCredito) {
        prcEstornaEstoqueLote(pItem);
        return;
    }
    if (!pItem->SITREG.empty()) return;
    const TTipoEstoque tipo = TipoEstoque();
    if (tipo == teLoteMaisVelho) prcBaixaLoteMaisVelho(pItem);
    else if (tipo == teLoteNoPdv)
        prcBaixaLoteNoPDV(pItem);
}

void TBLLVenda::prcBaixaLoteMaisVelho(TVendaItem* pItem) { prcBaixaLote(pItem, false); }

void TBLLVenda::prcBaixaLoteNoPDV(TVendaItem* pItem) { prcBaixaLote(pItem, true); }

// Both ways of taking an item from the batches: oldest validity first, from
// the whole batch or from what is placed at the point of sale.
void TBLLVenda::prcBaixaLote(TVendaItem* pItem, bool pNoPDV)
{
    const char* const prefixo = pNoPDV ? "[prcBaixaLoteNoPDV]: " : "[prcBaixaLoteMaisVelho]: ";
    const char* const mascara = pNoPDV ? "0.####" : "0.###";
    const double necessario = FM(pItem->QTDE, 4);

    // Covers a shortage before anything is taken. With 10 to sell and batches of 4 and 3, soma
    // ends at 7 and the missing 3 go to the PDV batch. The count stops as soon as it reaches the
    // need.
    if (ForcarLoteEstoque()) {
        TDMZiraDodu dm(FConnectionZIRADoduDestino);
        dm.Abrir(SqlLotesUtilizaveis(pItem->CODPROD, pNoPDV));
        double soma = 0;
        for (dm.cdsZiraDodu->First(); !dm.cdsZiraDodu->Eof() && soma < necessario; dm.cdsZiraDodu->Next())
            soma = FM(soma + FM(pNoPDV ? dm.cdsZiraDodu->FieldByName("H7_QLOCALPDV").AsFloat()
                                       : dm.cdsZiraDodu->FieldByName("QTDE").AsFloat(),
                                4),
                      4);
        dm.cdsZiraDodu->Close();
        // Outside the try below, so a failure here carries only the prefix of
        // prcForcaAcertoDeEstoque.
        if (soma < necessario) prcForcaAcertoDeEstoque(pItem->CODPROD, FM(necessario - soma, 4));
    }

    try {
        TDMZiraDodu lotes(FConnectionZIRADoduDestino);
        TDMZiraDodu consumo(FConnectionZIRADoduDestino);
        // Queried afresh after the forcing step, so that a PDV batch just created or raised is
        // among the rows.
        lotes.Abrir(SqlLotesUtilizaveis(pItem->CODPROD, pNoPDV));
        consumo.Abrir("select * from VENPRLOTE where NVENDA = " + std::to_string(pItem->NVENDA) +
                      " and NCAIXA = " + std::to_string(pItem->NCAIXA) + " and SEQ = " + std::to_string(pItem->SEQ));
        TClientDataSet& cds = *lotes.cdsZiraDodu;
        double restante = necessario;
        for (cds.First(); !cds.Eof() && restante > 0; cds.Next()) {
            const double saldoLote = pNoPDV ? Saldo(cds, true) : FM(cds.FieldByName("QTDE").AsFloat(), 3);
            // Takes the smaller of need and balance. For 5 units and batches of 3 and 4, the first
            // gives 3 and the second 2, leaving 0 and 2 and two rows in VENPRLOTE.
            const double porcao = restante <= saldoLote ? restante : saldoLote;

            TClientDataSet& linha = *consumo.cdsZiraDodu;
            linha.Append();
            linha.FieldByName("NVENDA").SetAsInteger(pItem->NVENDA);
            linha.FieldByName("NCAIXA").SetAsInteger(pItem->NCAIXA);
            linha.FieldByName("SEQ").SetAsInteger(pItem->SEQ);
            linha.FieldByName("H6_LOTE").SetAsString(cds.FieldByName("LOTE").AsString());
            // This exact portion is what prcEstornaEstoqueLote later returns to the batch, so it
            // must equal what is subtracted below.
            linha.FieldByName("H6_QTD").SetAsFloat(porcao);
            linha.FieldByName("H6_DTValid").SetValue(cds.FieldByName("DTVALID").Value());
            linha.Post();
            consumo.ApplyUpdates();

            cds.Edit();
            // What is placed at the point of sale is part of the batch's QTDE, so that mode lowers
            // both fields by the same portion.
            cds.FieldByName("QTDE").SetAsFloat(FM(cds.FieldByName("QTDE").AsFloat() - porcao, 4));
            if (pNoPDV)
                cds.FieldByName("H7_QLOCALPDV").SetAsFloat(FM(cds.FieldByName("H7_QLOCALPDV").AsFloat() - porcao, 4));
            cds.Post();
            lotes.ApplyUpdates();
            // Kept to four decimals so that binary leftovers of the
            // subtraction never read as a missing quantity.
            restante = FM(restante - porcao, 4);
        }
        // The batches ran out. The portions already applied are not undone here; the exception has
        // to reach the caller's transaction.
        if (restante > 0)
            throw Exception("Saldo indisponível nos lotes do produto [Quantidade a completar: " +
                            FormatFloat(mascara, restante) + "]");
        // A portion never exceeds restante, so the loop cannot cause this; a negative quantity
        // does, as it skips the loop and arrives here unchanged.
        if (restante < 0)
            throw Exception("Quantidade baixada nos lotes esta superior a vendida  [Quantidade a mais: " +
                            FormatFloat(mascara, std::fabs(restante)) + "]");
    } catch (const std::exception& e) {
        throw Exception(prefixo + std::string(e.what()));
    }
}

void TBLLVenda::prcEstornaEstoqueLote(TVendaItem* pItem)
{
    // Chosen by product: the first item of a product gives back what every
    // item of that product took in this sale; the later ones find nothing.
    TDMZiraDodu dm(FConnectionZIRADoduDestino);
    // The product is found through VENPR by sale, till and SEQ, and the batch rows are chosen from
    // there.
    dm.Abrir("select a.* from VENPRLOTE a where a.NVENDA = " + std::to_string(pItem->NVENDA) +
             " and a.NCAIXA = " + std::to_string(pItem->NCAIXA) +
             " and exists (select 1 from VENPR b where b.NVENDA = a.NVENDA and b.NCAIXA = a.NCAIXA"
             " and b.SEQ = a.SEQ and b.CODPROD = " +
             std::to_string(pItem->CODPROD) + ")");
    TClientDataSet& cds = *dm.cdsZiraDodu;
    cds.First();
    while (!cds.Eof()) {
        prcCreditaProLote(pItem->CODPROD, cds.FieldByName("H6_LOTE").AsString(), cds.FieldByName("H6_QTD").AsFloat());
        // Delete moves on to the following row, so there is no Next; adding one would skip rows.
        cds.Delete();
    }
    // The credits are already applied one by one; this writes the deletions, which keep a second
    // item of the product from crediting again.
    dm.ApplyUpdates();
}

void TBLLVenda::prcCreditaProLote(int pProCod, const std::string& pLote, double pQtde)
{
    try {
        TDMZiraDodu dm(FConnectionZIRADoduDestino);
        dm.cdsZiraDodu->SetCommandText("select * from ProLote where PROCOD = " + std::to_string(pProCod) +
                                       " and LOTE = :LOTE");
        // The batch name is free text, so it goes as a parameter, unlike the integer code.
        dm.cdsZiraDodu->Params().ParamByName("LOTE").SetAsString(pLote);
        dm.Abrir();
        TClientDataSet& cds = *dm.cdsZiraDodu;
        // A batch that no longer exists stops the reversal; it is not created again.
        if (cds.IsEmpty()) throw Exception("Lote não localizado");
        cds.Edit();
        cds.FieldByName("QTDE").SetAsFloat(FM(cds.FieldByName("QTDE").AsFloat() + pQtde, 4));
        if (TipoEstoque() == teLoteNoPdv)
            cds.FieldByName("H7_QLOCALPDV").SetAsFloat(FM(cds.FieldByName("H7_QLOCALPDV").AsFloat() + pQtde, 4));
        cds.Post();
        dm.ApplyUpdates();
    } catch (const std::exception& e) {
        throw Exception("[prcCreditaProLote - Lote: " + pLote + "]: " + e.what());
    }
}

// Raises the PDV batch by the missing quantity, then records the same quantity as a new row in
// Acertos.
void TBLLVenda::prcForcaAcertoDeEstoque(int pProCod, double pQtde)
{
    const std::string lote = "PDV";
    const bool noPDV = TipoEstoque() == teLoteNoPdv;
    const TDateTime hoje = Date();
    try {
        TDMZiraDodu dm(FConnectionZIRADoduDestino);
        dm.Abrir("select * from ProLote where PROCOD = " + std::to_string(pProCod) + " and LOTE = 'PDV'");
        TClientDataSet& cds = *dm.cdsZiraDodu;
        // An existing batch keeps its dates and only gains quantity; a new one starts at zero so
        // that the addition below serves both. Missing 3, a new batch ends at 3 and one holding
        // 1.5 ends at 4.5.
        if (!cds.IsEmpty()) {
            cds.Edit();
        } else {
            cds.Append();
            cds.FieldByName("PROCOD").SetAsInteger(pProCod);
            cds.FieldByName("LOTE").SetAsString(lote);
            cds.FieldByName("DTVALID").SetAsDateTime(hoje);
            cds.FieldByName("DTFABRIC").SetAsDateTime(hoje);
            cds.FieldByName("LOTEBLOQ").SetAsString("N");
            cds.FieldByName("QTDE").SetAsFloat(0);
            if (noPDV) cds.FieldByName("H7_QLOCALPDV").SetAsFloat(0);
        }
        cds.FieldByName("QTDE").SetAsFloat(FM(cds.FieldByName("QTDE").AsFloat() + pQtde, 4));
        if (noPDV) cds.FieldByName("H7_QLOCALPDV").SetAsFloat(FM(cds.FieldByName("H7_QLOCALPDV").AsFloat() + pQtde, 4));
        cds.Post();
        try {
            dm.ApplyUpdates();
        } catch (const std::exception& e) {
            throw Exception(std::string("dmRecebVd.cdsProLote.ApplyUpdates(0) - ") + e.what());
        }
    } catch (const std::exception& e) {
        throw Exception("[prcForcaAcertoDeEstoque - Lote: " + lote + "]: " + e.what());
    }

    TDMZiraDodu dm(FConnectionZIRADoduDestino);
    try {
        // The rows read are left alone; the dataset is opened to append one more.
        dm.Abrir("select * from Acertos where PROCOD = " + std::to_string(pProCod) + " and LOTE = 'PDV'");
    } catch (const std::exception& e) {
        throw Exception(std::string("dmRecebVD.cdsAcertos.Open - ") + e.what());
    }
    ICommandPtr gen = FConnectionZIRADoduDestino->CreateCommand();
    gen->SetCommandText("select gen_id(GEN_ANUMERO, 1) from rdb$database");
    // A generator is not rolled back with the transaction, so a failed posting leaves a gap in
    // NUMERO but never a repeated number.
    const int64_t numero = gen->ExecuteReader().Rows.at(0).at(0).AsInt64();

    TClientDataSet& cds = *dm.cdsZiraDodu;
    cds.Append();
    cds.FieldByName("NUMERO").SetAsLargeInt(numero);
    cds.FieldByName("PROCOD").SetAsInteger(pProCod);
    cds.FieldByName("DATA").SetAsDateTime(hoje);
    cds.FieldByName("QTDE").SetAsFloat(pQtde);
    cds.FieldByName("QTDVOL").SetAsFloat(0);
    cds.FieldByName("DESCRICAO").SetAsString("VENDA NO PDV");
    cds.FieldByName("UNITARIO").SetAsFloat(0);
    cds.FieldByName("TIPO").SetAsString("E");
    cds.FieldByName("LOTE").SetAsString(lote);
    cds.FieldByName("DTVALID").SetAsDateTime(hoje);
    cds.FieldByName("DTFAB").SetAsDateTime(hoje);
    cds.FieldByName("USUARIO").SetAsString("PDV");
    cds.Post();
    try {
        dm.ApplyUpdates();
    } catch (const std::exception& e) {
        throw Exception(std::string("dmRecebVD.cdsAcertos.ApplyUpdates(0) - ") + e.what());
    }
}
