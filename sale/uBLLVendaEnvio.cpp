// Posting finished and cancelled sales to the back office: the sale row, its
// items, the batch rows of its items, its payments, stock and receivables all
// reach the destination database in one transaction there; the fiscal files
// go to the monthly archive database on its own connection.

#include "platform/uPontosDeParada.h"
#include "platform/uSysUtils.h"

#include "persistence/uDBCommand.h"
#include "persistence/uDBConnection.h"
#include "persistence/uFactorySQL.h"

#include "shell/uAvisoTarefas.h"
#include "shell/uFuncoesUteis.h"

#include "sale/uBLLVenda.h"
#include "sale/uBLLVendaArquivo.h"
#include "sale/uCaixaDaInstalacao.h"
#include "sale/uDMZiraDodu.h"
#include "sale/uModelVendaArquivo.h"

#include <chrono>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// The installation whose rows the posting writes.
std::string IdentidadeDoEnvio(const TBLLVenda& pBLL)
{
    return pBLL.InstalacaoDoEnvio.empty() ? IdentidadeDaInstalacao() : pBLL.InstalacaoDoEnvio;
}

// The back office holds another installation's sale under this sale's
// numbers (two installations given one terminal number): it is left as it
// is, and this sale stays pending on the terminal.
void RecusarSeForDeOutraInstalacao(const TVendaNaRetaguarda& pNoDestino, const TVenda& pVenda,
                                   const std::string& pInstalacao)
{
    if (MesmaVenda(pNoDestino, pVenda.CHAVE_ACESSO, pInstalacao)) return;
    const std::string msg = MensagemVendaDeOutraInstalacao(pVenda.NVENDA, pVenda.NCAIXA, pNoDestino, pInstalacao);
    GravaLogTXT(msg);
    throw Exception(msg);
}

// The sale's key as parameters: the statements of every posting share one
// text each, which the connection keeps prepared.
constexpr const char* kChaveDaVendaParametros = " where NVENDA = :NVENDA and NCAIXA = :NCAIXA";

void AtribuirChaveDaVenda(TParams& pParams, const TVenda& pVenda)
{
    pParams.ParamByName("NVENDA").SetAsInteger(pVenda.NVENDA);
    pParams.ParamByName("NCAIXA").SetAsInteger(pVenda.NCAIXA);
}

void ApagarNoDestino(TDBConnection* pConn, const std::string& pTabela, const TVenda& pVenda)
{
    ICommandPtr cmd = pConn->CreateCommand();
    cmd->SetCommandText("delete from " + pTabela + kChaveDaVendaParametros);
    AtribuirChaveDaVenda(cmd->Params(), pVenda);
    cmd->ExecuteCommand();
}

// Opens the chain on the sale's rows of a destination table.
void AbrirDaVenda(TDMZiraDodu& pDM, const std::string& pTabela, const TVenda& pVenda)
{
    TClientDataSet& cds = *pDM.cdsZiraDodu;
    if (cds.Active()) cds.Close();
    cds.SetCommandText("select * from " + pTabela + kChaveDaVendaParametros);
    AtribuirChaveDaVenda(cds.Params(), pVenda);
    pDM.Abrir();
}

// The destination's sale read outside the posting's transaction, in a
// read-only one of its own: the engine writes nothing for it.
TVendaNaRetaguarda LerVendaNaRetaguardaSoLeitura(TDBConnection* pConn, const TVenda& pVenda)
{
    TLeituraAgrupada leitura(pConn);
    return LerVendaNaRetaguarda(pConn, pVenda.NVENDA, pVenda.NCAIXA);
}

}  // namespace

// Replaces the archive copy of the sale's fiscal files by the files the
// terminal holds for it. The archive database is not part of the posting's
// transaction: its copy stays when the posting fails later, and the next
// posting replaces it again. pJaEnviada: the back office holds this very
// sale, so every archive row under its numbers is this terminal's; before
// that only the rows of its own files are, since another installation with
// the same terminal number may have left its copy there.
void TBLLVenda::CopiarArquivosParaArquivoMensal(const TVenda& pVenda, bool pJaEnviada)
{
    TModelList<TModelVendaArquivo> arquivos = GetArquivos(pVenda.NVENDA);
    TBLLVendaArquivo& arquivo = BLLVendaArquivos();
    try {
        TDBConnection& conn = arquivo.ConexaoArquivosDoMes(pVenda.DTVENDA);
        // New keys of the archive database, drawn together.
        std::vector<TBaseData*> novos;
        for (TModelVendaArquivo* a : arquivos) {
            a->ID = 0;
            novos.push_back(a);
        }
        const int id = conn.StarTransaction();
        try {
            ICommandPtr cmd = conn.CreateCommand();
            if (pJaEnviada) {
                cmd->SetCommandText(std::string("delete from VEND_ARQUIVOS") + kChaveDaVendaParametros);
                AtribuirChaveDaVenda(cmd->Params(), pVenda);
                cmd->ExecuteCommand();
            } else if (arquivos.Count() > 0) {
                // One statement for all the files: the month's archive is
                // searched once, not once per file.
                std::string nomes;
                for (int i = 0; i < arquivos.Count(); ++i)
                    nomes += (i > 0 ? ", :FILENAME" : ":FILENAME") + std::to_string(i);
                cmd->SetCommandText(std::string("delete from VEND_ARQUIVOS") + kChaveDaVendaParametros +
                                    " and FILENAME in (" + nomes + ")");
                AtribuirChaveDaVenda(cmd->Params(), pVenda);
                for (int i = 0; i < arquivos.Count(); ++i)
                    cmd->Params().ParamByName("FILENAME" + std::to_string(i)).SetAsString(arquivos[i]->FILENAME);
                cmd->ExecuteCommand();
            }
            TFactorySQL::SaveNovos(novos, &conn);
            conn.Commit(id);
        } catch (...) {
            conn.RollbackSeAberta(id);
            throw;
        }
    } catch (...) {
        arquivo.FecharConexaoArquivos();
        throw;
    }
}

namespace {

// A write refused because another transaction holds or has just changed the
// row: the server's "update conflicts with concurrent update", "deadlock" or
// "lock time-out".
bool ConflitoNoDestino(const std::exception& e)
{
    const std::string msg = LowerCase(e.what());
    // Two terminals inserting the same sale row at once: the second meets
    // the first's row, which the next attempt reads and judges.
    return msg.find("update conflicts with concurrent update") != std::string::npos ||
           msg.find("deadlock") != std::string::npos || msg.find("lock time-out") != std::string::npos ||
           msg.find("lock conflict") != std::string::npos ||
           msg.find("violation of primary or unique key constraint \"pk_vend\"") != std::string::npos;
}

std::function<void(int)>& Pausa()
{
    static std::function<void(int)> pausa;
    return pausa;
}

}  // namespace

void TBLLVenda::SetPausaEntreTentativasEnvio(std::function<void(int)> pPausa) { Pausa() = std::move(pPausa); }

void TBLLVenda::PausaEntreTentativasEnvio(int pTentativa)
{
    if (Pausa()) {
        Pausa()(pTentativa);
        return;
    }
    // A short pause that grows and varies, so that two terminals that
    // collided do not collide again at once.
    thread_local std::mt19937 gen{std::random_device{}()};
    std::uniform_int_distribution<int> ms(5 * pTentativa, 25 * pTentativa);
    std::this_thread::sleep_for(std::chrono::milliseconds(ms(gen)));
}

void TBLLVenda::GravarVendaNoDestino(TDBConnection* destino, TVenda* pVenda)
{
    TDMZiraDodu dm(destino);
    TClientDataSet& cds = *dm.cdsZiraDodu;
    const int idTransacao = destino->StarTransaction();
    try {
        // What the destination held decides the stock step: a sale posted
        // again (a retry after a lost local save, or a re-send from the list
        // of finished sales) must not move its stock twice. And only this
        // terminal's own sale is ever replaced.
        const std::string instalacao = IdentidadeDoEnvio(*this);
        AbrirDaVenda(dm, "VEND", *pVenda);
        const TVendaNaRetaguarda anterior = VendaNaRetaguarda(cds.Data());
        RecusarSeForDeOutraInstalacao(anterior, *pVenda, instalacao);
        const std::string sitRegAnterior = anterior.SitReg;

        // The sale row as it was read: edited, or appended when missing.
        if (cds.IsEmpty()) cds.Append();
        else
            cds.Edit();
        PropertyToCDS(cds, *pVenda);
        if (anterior.ComInstalacao && anterior.Instalacao != instalacao)
            cds.FieldByName(kColunaInstalacaoDaVenda).SetAsString(instalacao);
        cds.Post();
        try {
            cds.ApplyUpdates(0);
        } catch (const std::exception& e) {
            throw Exception(std::string("VEND.ApplyUpdates(0) -> ") + e.what());
        }

        // The batch rows belong to the items being replaced: keep them aside
        // and put them back unchanged once the items are written again.
        AbrirDaVenda(dm, "VENPRLOTE", *pVenda);
        const TDataPacket lotes = cds.Data();
        cds.Close();
        if (!lotes.Rows.empty()) ApagarNoDestino(destino, "VENPRLOTE", *pVenda);
        ApagarNoDestino(destino, "VENPR", *pVenda);

        AbrirDaVenda(dm, "VENPR", *pVenda);
        int ultimoSeq = 0;
        for (TVendaItem* item : pVenda->Itens) {
            cds.Append();
            PropertyToCDS(cds, *item);
            cds.Post();
            ultimoSeq = item->SEQ;
        }
        try {
            cds.ApplyUpdates(0);
        } catch (const std::exception& e) {
            throw Exception("VENPR.ApplyUpdates(0) -> SEQ " + std::to_string(ultimoSeq) + " -> " + e.what());
        }

        // Without batch rows there is nothing to put back (the rows of the
        // sale were all deleted above, in this transaction).
        if (!lotes.Rows.empty()) {
            AbrirDaVenda(dm, "VENPRLOTE", *pVenda);
            while (!cds.IsEmpty()) cds.Delete();
            for (const auto& linha : lotes.Rows) {
                cds.Append();
                for (size_t c = 0; c < lotes.Columns.size(); ++c)
                    if (TField* f = cds.FindField(lotes.Columns[c].Name)) f->SetValue(linha[c]);
                cds.Post();
            }
            dm.ApplyUpdates();
        }

        AbrirDaVenda(dm, "VENTP", *pVenda);
        while (!cds.IsEmpty()) cds.Delete();
        for (TPagamento* pagamento : pVenda->Pagamentos) {
            cds.Append();
            PropertyToCDS(cds, *pagamento);
            cds.Post();
        }
        try {
            cds.ApplyUpdates(0);
        } catch (const std::exception& e) {
            throw Exception(std::string("VENTP.ApplyUpdates(0) -> ") + e.what());
        }
        cds.Close();

        const bool jaBaixada = sitRegAnterior == "V";
        if (pVenda->SITREG == "V" && !jaBaixada) prcBaixaEstoque(pVenda, cbDebito);
        else if (pVenda->SITREG == "*" && jaBaixada)
            prcBaixaEstoque(pVenda, cbCredito);

        // The receivables of a sale the destination already held as finished
        // were written by that posting (the back office may have settled
        // some since): they are kept, not written twice.
        if (!(pVenda->SITREG == "V" && jaBaixada)) prcGeraFinanceiro(pVenda);
        if (pVenda->SITREG == "*") Apagar_DupRec_Da_Venda(pVenda->NVENDA);

        PontoDeParada("envio.destino.gravado");
        destino->Commit(idTransacao);
    } catch (...) {
        if (destino->HasTransaction(idTransacao)) destino->Rollback(idTransacao);
        throw;
    }
}

void TBLLVenda::EnviaVendaZIRADodu(TVenda* pVenda)
{
    if (!pVenda) throw Exception("Venda não informada");
    if (pVenda->C2_NFCE_AMBIENTE == 2) return;  // homologation documents never reach the back office
    if (pVenda->SITREG == "P") throw Exception("Não é possível enviar uma venda pendente para o KIVO-Corp");

    // The fiscal files go first, on the archive's own connection and
    // outside the destination's transaction: making the month's archive can
    // take a while, and no row another terminal posts to (the products'
    // stock above all) is held meanwhile. The copy is replaced on every
    // posting, so one left by a posting that fails later does no harm.
    // Another installation's sale under the same numbers stops the posting
    // before anything is written (and again inside the destination's
    // transaction, where it is decided).
    const TVendaNaRetaguarda noDestino = LerVendaNaRetaguardaSoLeitura(FConnectionZIRADoduDestino, *pVenda);
    RecusarSeForDeOutraInstalacao(noDestino, *pVenda, IdentidadeDoEnvio(*this));
    CopiarArquivosParaArquivoMensal(*pVenda, noDestino.Existe);
    PontoDeParada("envio.arquivos.copiados");

    TDBConnection* destino = FConnectionZIRADoduDestino;
    // Terminals post side by side: a row another terminal changed and
    // committed while this posting waited for it (a product's stock, a
    // batch) makes the server refuse the write. The whole posting is undone
    // and run again on the rows as they are now, a bounded number of times.
    for (int tentativa = 1;; ++tentativa) {
        try {
            GravarVendaNoDestino(destino, pVenda);
            break;
        } catch (const std::exception& e) {
            if (tentativa >= MaxTentativasEnvio || !ConflitoNoDestino(e)) throw Exception(e.what());
            PausaEntreTentativasEnvio(tentativa);
        }
    }

    PontoDeParada("envio.destino.confirmado");
    const int stcodAnterior = pVenda->STCOD;
    const int enviadoAnterior = pVenda->STATUS_ENVIADO;
    pVenda->STCOD = StatusVenda::Enviada;
    pVenda->STATUS_ENVIADO = 1;
    bool salva = false;
    try {
        salva = Save(pVenda);
    } catch (...) {
        // The back office holds the sale; the local row is still unmarked and
        // so is the object, and the next run posts it again safely.
        pVenda->STCOD = stcodAnterior;
        pVenda->STATUS_ENVIADO = enviadoAnterior;
        throw;
    }
    if (!salva) {
        // The operator declined the save: the sale stays pending, as above.
        pVenda->STCOD = stcodAnterior;
        pVenda->STATUS_ENVIADO = enviadoAnterior;
        return;
    }

    PontoDeParada("envio.local.gravado");
    GerarComissao(pVenda->NVENDA, pVenda->NCAIXA);
}

void TBLLVenda::EnviarVendasPendentes()
{
    // What an earlier run left half-done between the two databases comes
    // first: a stop between them must not wait for the operator.
    try {
        ConcluirPendenciasDaRetaguarda();
    } catch (const std::exception& e) {
        GravaLogTXT(std::string("Erro ao concluir as pendências da retaguarda: ") + e.what());
    }
    ICommandPtr cmd = FConnectionLocalSat->CreateCommand();
    // "Not sent" (null counting as 0) as three ranges of the index on
    // STATUS_ENVIADO, in a plan of its own: through the status the engine
    // would read every sale posted at 90 (all of them, where commissions
    // are off), and this runs at every opening and closing of the sale
    // screen.
    cmd->SetCommandText("select a.NVENDA from VEND a where (a.STATUS_ENVIADO is null or a.STATUS_ENVIADO < 1 or"
                        " a.STATUS_ENVIADO > 1) and a.STCOD >= 40 and a.STCOD < 95"
                        " and ((a.C2_NFCE_AMBIENTE is null) or (a.C2_NFCE_AMBIENTE = 1))"
                        " plan sort (a index (IX_VEND_STATUS_ENVIADO, IX_VEND_STATUS_ENVIADO, IX_VEND_STATUS_ENVIADO))"
                        " order by a.NVENDA");
    const TDataPacket rows = cmd->ExecuteReader();
    TExecucaoTarefa execucao(ttVendasPendentes);
    for (const auto& row : rows.Rows) {
        const int nvenda = row[0].AsInteger();
        try {
            std::unique_ptr<TVenda> venda = LoadVenda(nvenda);
            if (!venda) continue;
            EnviaVendaZIRADodu(venda.get());
        } catch (const std::exception& e) {
            GravaLogTXT("Erro ao enviar venda Número " + std::to_string(nvenda) + " para o KIVO-Corp: " + e.what());
            AvisoTarefas().Falhou(ttVendasPendentes, "venda " + std::to_string(nvenda), e.what());
        }
    }
}
