// This source is batched with the sources that reach the NF-e model: it reaches the NF-e's issue types, whose
// enumerators are named as the terminal configuration's stock kinds are.
#include "nfce/uBLLNFCe.h"

#include "platform/uPontosDeParada.h"
#include "platform/uSysUtils.h"

#include "persistence/uDBCommand.h"
#include "persistence/uDBConnection.h"
#include "persistence/uFactorySQL.h"

#include "shell/uVariaveisGlobais.h"

#include "sale/uBLLVenda.h"
#include "sale/uBLLVendaArquivo.h"
#include "sale/uModelCadEmp.h"
#include "sale/uModelCaixaPDV.h"
#include "sale/uModelVenda.h"
#include "sale/uModelVendaNfce.h"

#include "nfce/uTransacaoNFCe.h"

#include "nfe/webservices/ZUZuNFe.h"

namespace {

// Hands out the terminal's note numbers and the company's batch numbers, switches offline
// contingency on and off, and logs the outcome of each send. Numbers, batches and the switch are
// written to the back-office database; reservations, the send log and skipped numbers go to the
// local one. A note's path starts at ProximoNumero, which leaves a reservation, and ends at
// EnviouComSucesso, EnviouEmContingenica or ErroAoEnviar, which write the log row and drop that
// reservation in one local commit. The terminal methods share the global caixaPDV, which must be
// loaded before they are called. One lazily made instance carries both connections.
std::unique_ptr<TBLLNFCe> GInstancia;

const char* const kCR = "\r";

// Turns a missing connection into a readable exception at the point of use, since the constructor
// accepts null pointers.
TDBConnection& Exigir(TDBConnection* c)
{
    if (!c) throw Exception("Conexão do objeto de negócio da NFC-e não informada");
    return *c;
}

// Runs a write on a table no writer keeps account of (the reserved
// numbers): the account the sale's writer keeps of its own rows stays, so
// that saving the sale next does not read and write them all again.
void EscreverForaDasContas(TDBConnection& conn, ICommand& cmd)
{
    TSQLConnection* c = conn.getConnection();
    if (!c) {
        cmd.ExecuteCommand();
        return;
    }
    // The guard has to be alive while the command runs, so it is declared before the execution and
    // lasts to the end of the function.
    TSQLConnection::TEscritaRastreada rastreada(*c);
    cmd.ExecuteCommand();
}

}  // namespace

TBLLNFCe& TBLLNFCe::GetInstance(TDBConnection* pConnectionZIRADodu, TDBConnection* pConnectionLocalSat)
{
    // The connections are taken only when the object is made. To work on other databases,
    // LiberarInstancia must run first.
    if (!GInstancia) GInstancia.reset(new TBLLNFCe(pConnectionZIRADodu, pConnectionLocalSat));
    return *GInstancia;
}

void TBLLNFCe::LiberarInstancia()
{
    // The contingency hook is cleared only when it points at this very object: left in place it
    // would dangle after the reset, while a hook registered by some other object is kept.
    if (GInstancia && ContingenciaNFCe() == GInstancia.get()) SetContingenciaNFCe(nullptr);
    GInstancia.reset();
}

bool TBLLNFCe::Existe() { return GInstancia != nullptr; }

// Stores the pointers unchecked; a null one raises only when a method that needs it calls Exigir.
TBLLNFCe::TBLLNFCe(TDBConnection* pConnectionZIRADodu, TDBConnection* pConnectionLocalSat)
    : FConnectionZIRADodu(pConnectionZIRADodu), FConnectionLocalSat(pConnectionLocalSat)
{
}

// Defined here because the header only forward-declares the types held by the unique_ptr members,
// and destroying them needs the complete types.
TBLLNFCe::~TBLLNFCe() = default;

TBLLVenda& TBLLNFCe::BLLVenda()
{
    // The sale objects take the local connection first and the back-office one second, the reverse
    // of this class's own constructor.
    if (!FBLLVenda) FBLLVenda = std::make_unique<TBLLVenda>(FConnectionLocalSat, FConnectionZIRADodu);
    return *FBLLVenda;
}

TBLLVendaArquivo& TBLLNFCe::BLLVendaArquivo()
{
    if (!FBLLVendaArquivo)
        FBLLVendaArquivo = std::make_unique<TBLLVendaArquivo>(FConnectionLocalSat, FConnectionZIRADodu);
    return *FBLLVendaArquivo;
}

int TBLLNFCe::NumeroDoCaixa()
{
    // Callers run this before they touch caixaPDV, so a terminal row that was never loaded raises
    // here instead of being dereferenced as null.
    if (!caixaPDV) throw Exception("Configuração do caixa (CAIXAPDV) não carregada");
    return caixaPDV->NrCaixa;
}

// ------------------------------------------------------------ counters

int TBLLNFCe::ProximoNumero(int pNVenda)
{
    TDBConnection& conn = Exigir(FConnectionZIRADodu);
    TDBConnection& local = Exigir(FConnectionLocalSat);
    const int caixa = NumeroDoCaixa();
    // The next number comes from the in-memory counter, not from a fresh read of the row: with
    // H4_NFCE_NNF at 41, number 42 is reserved, written to CAIXAPDV and returned.
    const int numero = caixaPDV->H4_NFCE_NNF + 1;
    const int serie = caixaPDV->H4_NFCE_SERIE;
    // The number is reserved here before the back office's counter moves,
    // in a commit of its own (whatever the caller holds open): from the
    // counter's commit until the sale's row holds the number, a stop leaves
    // this row, and the next start tells from the counter whether the
    // number was taken (then skipped, to be voided) or is still free.
    {
        TTransacaoNFCe t(local);
        ICommandPtr cmd = local.CreateCommand();
        // MATCHING makes a repeated reservation of the same terminal, series and number overwrite
        // its row, so drawing again after a failed counter update does not collide with the
        // earlier reservation.
        cmd->SetCommandText(
            "UPDATE OR INSERT INTO NFCE_NUMERO_RESERVADO (NCAIXA, SERIE, NUMERO, NVENDA, DATA, HORA) VALUES (:NCAIXA, "
            ":SERIE, :NUMERO, :NVENDA, CURRENT_DATE, CURRENT_TIME) MATCHING (NCAIXA, SERIE, NUMERO)");
        cmd->Params().ParamByName("NCAIXA").SetAsInteger(caixa);
        cmd->Params().ParamByName("SERIE").SetAsInteger(serie);
        cmd->Params().ParamByName("NUMERO").SetAsInteger(numero);
        cmd->Params().ParamByName("NVENDA").SetAsInteger(pNVenda);
        EscreverForaDasContas(local, *cmd);
        t.Commit();
    }
    PontoDeParada("nfce.numero.reservado");
    {
        TTransacaoNFCe t(conn);
        ICommandPtr cmd = conn.CreateCommand();
        cmd->SetCommandText("UPDATE CAIXAPDV SET H4_NFCE_NNF = :NNF WHERE NRCAIXA = :NRCAIXA");
        cmd->Params().ParamByName("NNF").SetAsInteger(numero);
        cmd->Params().ParamByName("NRCAIXA").SetAsInteger(caixa);
        cmd->ExecuteCommand();
        t.Commit();
    }
    PontoDeParada("nfce.numero.sorteado");
    // Memory moves only after both commits. If either step raises, the counter in memory stays put
    // and the next call draws the same number again.
    caixaPDV->H4_NFCE_NNF = numero;
    return numero;
}

void TBLLNFCe::LiberarReserva(int numero, int serie)
{
    // A failure before numbering arrives with number 0, for which there is no reservation to
    // delete.
    if (numero <= 0) return;
    TDBConnection& local = Exigir(FConnectionLocalSat);
    ICommandPtr cmd = local.CreateCommand();
    cmd->SetCommandText("DELETE FROM NFCE_NUMERO_RESERVADO WHERE SERIE = :SERIE AND NUMERO = :NUMERO");
    cmd->Params().ParamByName("SERIE").SetAsInteger(serie);
    cmd->Params().ParamByName("NUMERO").SetAsInteger(numero);
    EscreverForaDasContas(local, *cmd);
}

int TBLLNFCe::ProximoLote()
{
    TDBConnection& conn = Exigir(FConnectionZIRADodu);
    // Without a loaded issuer the counter of company 0 is used.
    const int empresa = emitente ? emitente->EMPCOD : 0;
    // The read and the increment share one transaction. With NFCE_LOTE at 7, the select yields 8,
    // the update stores 8 and 8 is returned; a company without a row gets 1.
    TTransacaoNFCe t(conn);
    try {
        ICommandPtr sel = conn.CreateCommand();
        sel->SetCommandText("Select NFCE_LOTE + 1 as LOTE FROM CADEMP_CONTADOR WHERE EMPCOD = :EMPCOD");
        sel->Params().ParamByName("EMPCOD").SetAsInteger(empresa);
        const OleVariant dados = sel->ExecuteReader();
        int lote = 1;
        if (dados.Rows.empty() || dados.Rows[0][0].IsNull()) {
            // A company that never sent a batch has no counter row yet: its
            // first batch starts the counter instead of failing every send.
            ICommandPtr ins = conn.CreateCommand();
            ins->SetCommandText("INSERT INTO CADEMP_CONTADOR (EMPCOD, NFCE_LOTE) VALUES (:EMPCOD, 1)");
            ins->Params().ParamByName("EMPCOD").SetAsInteger(empresa);
            ins->ExecuteCommand();
        } else {
            lote = dados.Rows[0][0].AsInteger();
            ICommandPtr up = conn.CreateCommand();
            up->SetCommandText("UPDATE CADEMP_CONTADOR SET NFCE_LOTE = NFCE_LOTE + 1 WHERE EMPCOD = :EMPCOD");
            up->Params().ParamByName("EMPCOD").SetAsInteger(empresa);
            up->ExecuteCommand();
        }
        t.Commit();
        return lote;
    } catch (const std::exception& e) {
        // A rollback that fails too is swallowed, so that the error reported below is the one that
        // stopped the counter.
        try {
            t.Rollback();
        } catch (...) {
        }
        // The cause is raised again as a plain Exception, its text on a new line after the
        // heading.
        throw Exception(std::string("Erro ao criar tabela de controle de códigos: ") + kCR + e.what());
    }
}

// ------------------------------------------------------------ terminal switch

void TBLLNFCe::LigarContingencia()
{
    const int caixa = NumeroDoCaixa();
    // Emission type 9 means contingency is already on. Leaving here keeps the start time of the
    // running contingency; AtualizarDataHoraContingencia is the method that moves it.
    if (caixaPDV->H4_NFCE_TPEMIS() == 9) return;
    TDBConnection& conn = Exigir(FConnectionZIRADodu);
    caixaPDV->SetH4_NFCE_TPEMIS(9);
    // Date and time of day add up to one timestamp. The row gets its own from CURRENT_TIMESTAMP, a
    // separate reading, so the two may differ slightly.
    caixaPDV->H4_NFCE_DH_CONTINGENCIA = conn.getCurrentDate() + conn.GetCurrentTime();
    ICommandPtr cmd = conn.CreateCommand();
    cmd->SetCommandText(
        "Update CAIXAPDV set H4_NFCE_TPEMIS = 9, H4_NFCE_DH_CONTINGENCIA = CURRENT_TIMESTAMP where NRCAIXA = :NRCAIXA");
    cmd->Params().ParamByName("NRCAIXA").SetAsInteger(caixa);
    cmd->ExecuteCommand();
}

void TBLLNFCe::DesligarContingencia()
{
    const int caixa = NumeroDoCaixa();
    // Type 1 is normal emission, so there is nothing to write. Switching off changes only the
    // emission type; the contingency start stays in memory and in the row.
    if (caixaPDV->H4_NFCE_TPEMIS() == 1) return;
    TDBConnection& conn = Exigir(FConnectionZIRADodu);
    caixaPDV->SetH4_NFCE_TPEMIS(1);
    ICommandPtr cmd = conn.CreateCommand();
    cmd->SetCommandText("Update CAIXAPDV set H4_NFCE_TPEMIS = 1 where NRCAIXA = :NRCAIXA");
    cmd->Params().ParamByName("NRCAIXA").SetAsInteger(caixa);
    cmd->ExecuteCommand();
}

void TBLLNFCe::AtualizarDataHoraContingencia()
{
    // Unlike LigarContingencia there is no test of the current emission type, so each call stamps
    // a new start.
    const int caixa = NumeroDoCaixa();
    TDBConnection& conn = Exigir(FConnectionZIRADodu);
    caixaPDV->H4_NFCE_DH_CONTINGENCIA = conn.getCurrentDate() + conn.GetCurrentTime();
    ICommandPtr cmd = conn.CreateCommand();
    cmd->SetCommandText(
        "Update CAIXAPDV set H4_NFCE_TPEMIS = 9, H4_NFCE_DH_CONTINGENCIA = CURRENT_TIMESTAMP where NRCAIXA = :NRCAIXA");
    cmd->Params().ParamByName("NRCAIXA").SetAsInteger(caixa);
    cmd->ExecuteCommand();
}

void TBLLNFCe::AtualizarParametrosNFCe_CaixaPDV()
{
    const int caixa = NumeroDoCaixa();
    TDBConnection& conn = Exigir(FConnectionZIRADodu);
    ICommandPtr cmd = conn.CreateCommand();
    cmd->SetCommandText("Select H4_NFCE_AMBIENTE, H4_NFCE_NNF, H4_NFCE_SERIE From CAIXAPDV WHERE NRCAIXA = :NRCAIXA");
    cmd->Params().ParamByName("NRCAIXA").SetAsInteger(caixa);
    const OleVariant dados = cmd->ExecuteReader();
    // A terminal without a row keeps its values in memory, whereas a NULL column becomes 0: a NULL
    // H4_NFCE_NNF makes the next number drawn 1.
    if (dados.Rows.empty()) return;
    // Fields are read by position, so the order in the Select and the indexes below must change
    // together.
    const auto& r = dados.Rows[0];
    caixaPDV->H4_NFCE_AMBIENTE = r[0].IsNull() ? 0 : r[0].AsInteger();
    caixaPDV->H4_NFCE_NNF = r[1].IsNull() ? 0 : r[1].AsInteger();
    caixaPDV->H4_NFCE_SERIE = r[2].IsNull() ? 0 : r[2].AsInteger();
}

// ------------------------------------------------------------ send log

void TBLLNFCe::GravarLog(const TVenda& pVenda, int lote, int numero, int serie, const std::string& status,
                         const std::string& mensagem)
{
    TVendaNfce log;
    log.NVENDA = pVenda.NVENDA;
    log.NCAIXA = pVenda.NCAIXA;
    // GetLoteEnvioComSucesso filters on this literal and on the status "SUCESSO"; changing either
    // text here would hide the rows from it.
    log.EVENTO = "ENVIO";
    log.LOTE = lote;
    log.NUMERO = numero;
    log.SERIE = serie;
    log.STATUS = status;
    // The column holds 1000 characters; a longer message keeps its start.
    log.MENSAGEM = mensagem.size() > 1000 ? mensagem.substr(0, 1000) : mensagem;
    TFactorySQL::Save(&log, FConnectionLocalSat);
}

void TBLLNFCe::GravarChave(const TVenda& pVenda)
{
    // An access key has exactly 44 characters. With any other length, an empty key included, the
    // key already in the row is left alone.
    if (pVenda.CHAVE_ACESSO.size() != 44) return;
    TDBConnection& conn = Exigir(FConnectionLocalSat);
    ICommandPtr cmd = conn.CreateCommand();
    cmd->SetCommandText("Update Vend Set CHAVE_ACESSO = :CHAVE Where NVENDA = :NVENDA");
    cmd->Params().ParamByName("CHAVE").SetAsString(pVenda.CHAVE_ACESSO);
    cmd->Params().ParamByName("NVENDA").SetAsInteger(pVenda.NVENDA);
    // One column of sale rows: the rows of items and payments the sale's
    // writer keeps account of stay as it wrote them, so that saving the sale
    // next does not write them all again; only what it knows of sale rows
    // is forgotten.
    TSQLConnection* c = conn.getConnection();
    if (!c) {
        cmd->ExecuteCommand();
        return;
    }
    {
        TSQLConnection::TEscritaRastreada rastreada(*c);
        cmd->ExecuteCommand();
    }
    c->EsquecerCarimbos("VEND");
}

void TBLLNFCe::EnviouComSucesso(const TVenda& pVenda, int lote, int numero, int serie)
{
    // Key, log row and release of the reservation belong to one commit: a reservation released
    // without its log row would leave the number with no trace of its outcome.
    TTransacaoNFCe t(Exigir(FConnectionLocalSat));
    GravarChave(pVenda);
    GravarLog(pVenda, lote, numero, serie, "SUCESSO", "");
    LiberarReserva(numero, serie);
    t.Commit();
}

void TBLLNFCe::EnviouEmContingenica(const TVenda& pVenda, int lote, int numero, int serie)
{
    TTransacaoNFCe t(Exigir(FConnectionLocalSat));
    GravarChave(pVenda);
    // Same steps as a successful send, but the status keeps the row out of GetLoteEnvioComSucesso,
    // which goes on answering 0 until a "SUCESSO" row exists.
    GravarLog(pVenda, lote, numero, serie, "CONTINGENCIA", "");
    LiberarReserva(numero, serie);
    t.Commit();
}

void TBLLNFCe::ErroAoEnviar(const TVenda& pVenda, int lote, int numero, int serie, const std::string& mensagem)
{
    // Opens the transaction and leaves the work to RegistrarErro, which callers already inside a
    // local transaction can use directly. The sale's key is not written on a failure.
    TTransacaoNFCe t(Exigir(FConnectionLocalSat));
    RegistrarErro(pVenda, lote, numero, serie, mensagem);
    t.Commit();
}

void TBLLNFCe::RegistrarErro(const TVenda& pVenda, int lote, int numero, int serie, const std::string& mensagem)
{
    TDBConnection& conn = Exigir(FConnectionLocalSat);
    ICommandPtr sel = conn.CreateCommand();
    // Decides whether the number is lost. If number 120 of series 1 is on a sale row, only the
    // error is logged; if no row has it, 120 is also listed in NFCE_NUMERO_PULADO. The sale row
    // must therefore carry its number before the failure is recorded.
    sel->SetCommandText("SELECT COUNT(*) FROM VEND v WHERE v.C2_NFCE_SERIE = :SERIE AND NRCUPFISCAL = :NUMERO");
    sel->Params().ParamByName("SERIE").SetAsInteger(serie);
    sel->Params().ParamByName("NUMERO").SetAsInteger(numero);
    const OleVariant dados = sel->ExecuteReader();
    const bool temVenda = !dados.Rows.empty() && !dados.Rows[0][0].IsNull() && dados.Rows[0][0].AsInteger() > 0;
    // Number 0 is never drawn: a failure before numbering skips nothing.
    if (!temVenda && numero > 0) {
        const int64_t id = TFactorySQL::GetID("NFCE_NUMERO_PULADO", "ID", &conn);
        ICommandPtr ins = conn.CreateCommand();
        ins->SetCommandText(
            "Insert Into NFCE_NUMERO_PULADO (ID, NUMERO, SERIE, DATA, HORA) Values (:ID, :NUMERO, :SERIE, "
            "CURRENT_DATE, CURRENT_TIME)");
        ins->Params().ParamByName("ID").SetAsLargeInt(id);
        ins->Params().ParamByName("NUMERO").SetAsInteger(numero);
        ins->Params().ParamByName("SERIE").SetAsInteger(serie);
        ins->ExecuteCommand();
    }
    GravarLog(pVenda, lote, numero, serie, "ERRO", mensagem);
    // Held by a sale or listed as skipped: accounted for either way.
    LiberarReserva(numero, serie);
}

int TBLLNFCe::GetLoteEnvioComSucesso(int nvenda, int ncaixa)
{
    TDBConnection& conn = Exigir(FConnectionLocalSat);
    ICommandPtr cmd = conn.CreateCommand();
    // Newest means highest ID. A sale sent more than once answers with the batch of its last
    // success, and later "ERRO" rows do not hide it.
    cmd->SetCommandText(
        "SELECT FIRST 1 a.LOTE FROM VEND_NFCE a WHERE a.EVENTO = 'ENVIO'   AND a.STATUS = 'SUCESSO'   AND "
        "a.NVENDA = :NVENDA AND a.NCAIXA = :NCAIXA ORDER BY a.ID DESC");
    cmd->Params().ParamByName("NVENDA").SetAsInteger(nvenda);
    cmd->Params().ParamByName("NCAIXA").SetAsInteger(ncaixa);
    const OleVariant dados = cmd->ExecuteReader();
    // No matching row and a NULL batch both answer 0.
    if (dados.Rows.empty() || dados.Rows[0][0].IsNull()) return 0;
    return dados.Rows[0][0].AsInteger();
}
