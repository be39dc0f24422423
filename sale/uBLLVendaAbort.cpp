// Abandoned sales: the copy kept in VEND_ABORT / VENPR_ABORT when the
// operator gives up a sale being typed, and its posting to the back office.

#include "platform/uSysUtils.h"

#include "persistence/uDBCommand.h"
#include "persistence/uFactorySQL.h"

#include "shell/uAvisoTarefas.h"
#include "shell/uFuncoesUteis.h"
#include "shell/uVariaveisGlobais.h"

#include "sale/uBLLVenda.h"
#include "sale/uDMZiraDodu.h"
#include "sale/uIJornalFiscal.h"
#include "sale/uModelCaixaPDV.h"
#include "sale/uModelUsuario.h"
#include "sale/uModelVendaAbort.h"

#include <memory>
#include <string>

namespace {

// Gives an empty string both when the id has no row and when its V2_MOTIVO is null, so the caller
// has a single case to handle.
std::string MotivoDaDesistencia(TDBConnection* pConn, int pMotivo)
{
    ICommandPtr cmd = pConn->CreateCommand();
    cmd->SetCommandText("select V2_MOTIVO from MOTIVO_DESISTENCIA where V2_ID = " + std::to_string(pMotivo));
    const TDataPacket rows = cmd->ExecuteReader();
    if (rows.Rows.empty() || rows.Rows[0][0].IsNull()) return "";
    return rows.Rows[0][0].AsString();
}

}  // namespace

// Copies the sale and its items into the abort tables and then deletes the sale, all in one local
// transaction, so a failure at any step leaves the sale where it was. The checks run before the
// transaction opens and throw with nothing changed.
void TBLLVenda::AbortarVenda(TVenda* pVenda, int pMotivo)
{
    if (!pVenda) throw Exception("Venda não informada");
    if (pVenda->STCOD != StatusVenda::Digitando)
        throw Exception("Não é possível abortar esta venda, situação é diferente de 10 - \"Em digitação\"");
    if (pMotivo < 1) throw Exception("Escolha o motivo da desistência da venda");
    // A sale the device already signed (CF-e or NFC-e) must be restored, never
    // removed. Without the journal there is no way to tell, so nothing is
    // removed either.
    IJornalFiscal* jornal = JornalFiscal();
    if (!jornal) throw Exception("Diário do dispositivo fiscal não disponível para conferir a venda");
    if (jornal->ExisteVendaTransmitida(pVenda->NVENDA, pVenda->NCAIXA))
        throw Exception("Venda já enviada para o sat fiscal, não pode ser excluída, tente restaura-la");

    // The rollback covers only the database, so the text in memory is kept here and put back by
    // the catch block.
    const std::string obsAnterior = pVenda->OBS;
    TDBConnection* local = FConnectionLocalSat;
    TDMZiraDodu dm(local);
    TClientDataSet& cds = *dm.cdsZiraDodu;
    const int idTransacao = local->StarTransaction();
    try {
        dm.Abrir("select * from VEND_ABORT where NVENDA = " + std::to_string(pVenda->NVENDA));
        // A row already stored under this number is overwritten, so aborting the same number twice
        // still leaves one header.
        if (cds.IsEmpty()) cds.Append();
        else
            cds.Edit();
        // The sale's properties go in first; the abort fields set below then have the last word on
        // their columns.
        PropertyToCDS(cds, *pVenda);
        cds.FieldByName("C2_V2_ID").SetAsInteger(pMotivo);

        // The reason is read through another connection, but an error there still lands in this
        // catch and undoes the local work.
        const std::string motivo = MotivoDaDesistencia(FConnectionZIRADodu, pMotivo);
        if (motivo.empty()) cds.FieldByName("C2_V2_MOTIVO").Clear();
        else
            cds.FieldByName("C2_V2_MOTIVO").SetAsString(motivo);
        pVenda->OBS = pVenda->OBS + " Motivo da exclusão: " + motivo;

        const std::string usuOpId = usuarioLogado ? usuarioLogado->USUOPID : "";
        if (usuOpId.empty()) cds.FieldByName("C2_ABORT_USUOPID").Clear();
        else
            cds.FieldByName("C2_ABORT_USUOPID").SetAsString(usuOpId);
        cds.FieldByName("C2_ABORT_DATA").SetAsDateTime(Date());
        cds.FieldByName("C2_ABORT_HORA").SetAsDateTime(Time());
        // Zero puts the row in the queue read by EnviarVendasAbortadasPendentes, even if an
        // earlier copy had already been sent.
        cds.FieldByName("STATUS_ENVIADO").SetAsInteger(0);
        cds.Post();
        dm.ApplyUpdates();

        {
            ICommandPtr cmd = local->CreateCommand();
            // Items of an earlier copy are dropped first; if it had three and the sale now has
            // two, the third would otherwise stay behind.
            cmd->SetCommandText("delete from VENPR_ABORT where NVENDA = " + std::to_string(pVenda->NVENDA));
            cmd->ExecuteCommand();
        }
        // The same dataset now serves the items, so the header must have been applied before this
        // point.
        dm.Abrir("select * from VENPR_ABORT where NVENDA = " + std::to_string(pVenda->NVENDA));
        for (TVendaItem* item : pVenda->Itens) {
            cds.Append();
            PropertyToCDS(cds, *item);
            cds.Post();
        }
        dm.ApplyUpdates();
        cds.Close();

        // Runs inside the transaction opened above, so the removal and the copy are committed
        // together.
        DeleteNoTransaction(pVenda->NVENDA);
        local->Commit(idTransacao);
    } catch (const std::exception& e) {
        if (local->HasTransaction(idTransacao)) local->Rollback(idTransacao);
        pVenda->OBS = obsAnterior;
        throw Exception(e.what());
    }
}

// Replaces the sale's rows at the destination in one transaction, then marks the local copy as
// sent. If that last save fails, the sale stays pending and is sent again, which the replacement
// makes repeatable.
void TBLLVenda::EnviaVendaAbortada(TVendaAbort* pVendaAbort)
{
    if (!pVendaAbort) throw Exception("Venda não informada");
    // Returns without an error and without marking the sale, which therefore stays pending.
    if (!caixaPDV || !caixaPDV->TRANSMITIR_VENDA) return;

    // The destination is addressed by number and NCAIXA together, so sale 57 of NCAIXA 1 does not
    // touch sale 57 of NCAIXA 2.
    const std::string chave = " where NVENDA = " + std::to_string(pVendaAbort->NVENDA) +
                              " and NCAIXA = " + std::to_string(pVendaAbort->NCAIXA);
    TDBConnection* destino = FConnectionZIRADoduDestino;
    {
        TDMZiraDodu dm(destino);
        TClientDataSet& cds = *dm.cdsZiraDodu;
        const int idTransacao = destino->StarTransaction();
        try {
            dm.GravarLinha("select * from VEND_ABORT" + chave, *pVendaAbort, "VEND_ABORT");

            ICommandPtr cmd = destino->CreateCommand();
            cmd->SetCommandText("delete from VENPR_ABORT" + chave);
            cmd->ExecuteCommand();
            dm.Abrir("select * from VENPR_ABORT" + chave);
            // Holds the SEQ of the last item queued, not of the row refused: with items 1, 2 and 3
            // the error text says 3, and with no items 0.
            int ultimoSeq = 0;
            for (TVendaItemAbort* item : pVendaAbort->Itens) {
                cds.Append();
                PropertyToCDS(cds, *item);
                cds.Post();
                ultimoSeq = item->SEQ;
            }
            try {
                cds.ApplyUpdates(0);
            } catch (const std::exception& e) {
                throw Exception("VENPR_ABORT.ApplyUpdates(0) -> SEQ " + std::to_string(ultimoSeq) + " -> " + e.what());
            }
            cds.Close();
            destino->Commit(idTransacao);
        } catch (const std::exception& e) {
            if (destino->HasTransaction(idTransacao)) destino->Rollback(idTransacao);
            throw Exception(e.what());
        }
    }

    // Reached only after the destination has committed, so a failed posting never marks the sale.
    pVendaAbort->STCOD = StatusVenda::Enviada;
    pVendaAbort->STATUS_ENVIADO = 1;
    TFactorySQL::Save(pVendaAbort, FConnectionLocalSat);
}

// Each sale has its own try block, so one failure is logged and reported while the following ones
// are still attempted; the failed one remains pending for the next call.
void TBLLVenda::EnviarVendasAbortadasPendentes()
{
    ICommandPtr cmd = FConnectionLocalSat->CreateCommand();
    // A null STATUS_ENVIADO counts as 0 and is picked up as pending.
    cmd->SetCommandText("select a.NVENDA from VEND_ABORT a where Coalesce(a.STATUS_ENVIADO, 0) <> 1 order by a.NVENDA");
    const TDataPacket rows = cmd->ExecuteReader();
    TExecucaoTarefa execucao(ttVendasAbortadas);
    for (const auto& row : rows.Rows) {
        const int nvenda = row[0].AsInteger();
        try {
            std::unique_ptr<TVendaAbort> venda = TFactorySQL::Load<TVendaAbort>(nvenda, FConnectionLocalSat);
            if (!venda) continue;
            EnviaVendaAbortada(venda.get());
        } catch (const std::exception& e) {
            GravaLogTXT("Erro ao enviar venda abortada Número " + std::to_string(nvenda) +
                        " para o KIVO-Corp: " + e.what());
            AvisoTarefas().Falhou(ttVendasAbortadas, "venda " + std::to_string(nvenda), e.what());
        }
    }
}
