/*
 * Opens and closes a terminal's cash session and passes the results to the back office. Opening
 * and closing run their checks first, write the session and its movements in one local
 * transaction, and touch the shared configuracao only after the commit; printing and sending come
 * last. The local database holds sessions, movements and closing lines, while the destination
 * holds CAIXAPDV and the sent copies. Rows whose sent mark is 'N' form a queue worked through
 * after an opening or a closing, so whatever did not go out is tried again next time.
 */
#include "sale/uBLLCaixaControle.h"

#include "platform/uSysUtils.h"

#include "persistence/uDBCommand.h"
#include "persistence/uFactorySQL.h"

#include "shell/uFuncoesUteis.h"
#include "shell/uParametro.h"
#include "shell/uVariaveisGlobais.h"

#include "sale/uBLLCaixaMovimento.h"
#include "sale/uDMZiraDodu.h"
#include "sale/uIImpressoraProxy.h"
#include "sale/uModelCaixaPDV.h"
#include "sale/uModelConfiguracao.h"

#include <vector>

namespace {

// Code of the cash wallet.
int CarteiraDinheiro() { return parametros ? parametros->GetInteger(55) : 0; }

// Callers use this inside a catch block and throw after it returns, so it must not throw itself.
// It asks for the transaction first, because the failure may have come after that transaction
// ended.
void SafeRollback(TDBConnection* pConn, int pID)
{
    try {
        if (pConn->HasTransaction(pID)) pConn->Rollback(pID);
    } catch (...) {
        // The original failure is the one the operator must see.
    }
}

// The session's mapped values into another record of the same class.
void CopiarSessao(const TCaixaControle& pDe, TCaixaControle& pPara)
{
    // Properties without a column, read-only ones, objects and lists are skipped, so the target
    // keeps its own values for those.
    for (const TModelProperty& p : TCaixaControle::ClassInfo().Properties())
        if (p.FieldInfo() && p.IsWritable() && !p.IsObject() && !p.IsList()) p.SetValue(pPara, p.GetValue(pDe));
}

// A SQL sum over no rows is null; here it counts as 0.
double Valor(const Variant& v) { return v.IsNull() ? 0.0 : v.AsDouble(); }

}  // namespace

// The connections are kept as plain pointers and not freed here, so they must outlive this object.
// The base class gets the local one, so the session itself is loaded and saved in the terminal's
// database.
TBLLCaixaControle::TBLLCaixaControle(TDBConnection* ALocalConn, TDBConnection* AZiraDoduConn,
                                     TDBConnection* AZiraDoduDestinoConn)
    : TBaseBLL(&TCaixaControle::ClassInfo(), ALocalConn, ""),
      FConnLocal(ALocalConn),
      FConnZiraDodu(AZiraDoduConn),
      // Without a destination database the postings go to the back office.
      FConnZiraDoduDestino(AZiraDoduDestinoConn ? AZiraDoduDestinoConn : AZiraDoduConn),
      FVendasPendentes(std::make_unique<TVendasPendentesLocal>(ALocalConn))
{
}

TBLLCaixaControle::~TBLLCaixaControle() = default;

void TBLLCaixaControle::SetVendasPendentes(std::unique_ptr<IVendasPendentes> AVendasPendentes)
{
    // Passing null puts the local check back, which lets FecharCaixa call FVendasPendentes without
    // a null test.
    FVendasPendentes =
        AVendasPendentes ? std::move(AVendasPendentes) : std::make_unique<TVendasPendentesLocal>(FConnLocal);
}

void TBLLCaixaControle::validacaoBasica() const
{
    if (!usuarioLogado) throw Exception("Usuário não está logado");
    // A terminal number of 0 or less counts as not configured. After this check the callers use
    // configuracao and usuarioLogado's presence as given.
    if (!configuracao || !(configuracao->NRCaixa > 0)) throw Exception("Não existe um caixa configurado");
}

double TBLLCaixaControle::ValorFundoDeTroco_ProximoOperador() const
{
    // The amount left at the last closing, or 0 when the terminal's row is not loaded. AbrirCaixa
    // stores it as S1_VALOR_ANTERIOR beside the float really received, so the two may differ.
    return caixaPDV ? caixaPDV->H4_VALOR_PROXIMO : 0.0;
}

void TBLLCaixaControle::ImprimirAbertura(double pFundoDeTroco)
{
    // Without a printer proxy the slip is skipped without an error, and the opening still counts.
    if (impressoraProxy) impressoraProxy->ImprimirAbertura(pFundoDeTroco);
}

void TBLLCaixaControle::ImprimirFechamento(TUsuario& pUsuario, const TModelList<TCaixaFechamento>& pLista)
{
    if (impressoraProxy) impressoraProxy->ImprimirFechamento(pUsuario, pLista);
}

// ---------------------------------------------------------------- opening

void TBLLCaixaControle::AbrirCaixa(TUsuario& pUsuario, double pFundoDeTroco)
{
    DebugTXT("Inicio TBLLCaixaControle.AbrirCaixa()");
    validacaoBasica();
    const int nrCaixa = configuracao->NRCaixa;
    {
        // The database is asked, not the CaixaAberto flag in memory, so a session left open by an
        // earlier run of the program is found too.
        ICommandPtr cmd = FConnLocal->CreateCommand();
        std::string sql = "select count(1) from CAIXA_CONTROLE where S1_NRCAIXA = " + std::to_string(nrCaixa) +
                          " and S1_SITUACAO = 'A'";
        cmd->SetCommandText(sql);
        DebugTXT("Antes de executar: " + sql);
        OleVariant rows = cmd->ExecuteReader();
        DebugTXT("Depois de executar: " + sql);
        int64_t abertos = rows.Rows.empty() || rows.Rows[0][0].IsNull() ? 0 : rows.Rows[0][0].AsInt64();
        if (abertos > 0) throw Exception("O Caixa já está aberto");
    }

    // Kept apart from configuracao until the commit: if a step below throws, this object is
    // dropped and the terminal's state in memory has not changed.
    auto sessao = std::make_unique<TCaixaControle>();
    int id = FConnLocal->StarTransaction();
    try {
        sessao->S1_SITUACAO = "A";
        sessao->S1_ENVIADO = false;
        sessao->S1_DATA_ABERTURA = FConnLocal->getCurrentDate();
        sessao->S1_HORA_ABERTURA = FConnLocal->GetCurrentTime();
        sessao->S1_USUOPID_ABERTURA = pUsuario.USUOPID;
        sessao->S1_NRCAIXA = nrCaixa;
        sessao->S1_VALOR_EFETIVO = pFundoDeTroco;
        sessao->S1_VALOR_ANTERIOR = ValorFundoDeTroco_ProximoOperador();
        // Must come before the movement below: the save gives the session its key, and the
        // movement points to the session through S2_S1_ID.
        SaveNoTransaction(sessao.get());
        // With no float the session opens without a movement, and parameter 55 is then not
        // required.
        if (Centavos(pFundoDeTroco) > 0) {
            int carteira = CarteiraDinheiro();
            // Thrown inside the transaction, so the session row saved just above is rolled back
            // with it.
            if (!(carteira > 0)) throw Exception("Configure o parametro 55 no KIVO Corp");
            TBLLCaixaMovimento movimento(FConnLocal, FConnZiraDodu, FConnZiraDoduDestino);
            movimento.CriarLancamentoNaSessao(*sessao, pFundoDeTroco, "E", carteira, pUsuario, "FUNDO DE TROCO",
                                              "Movimento gerado automático no processo de abertura do caixa",
                                              "ABERTURA");
        }
        FConnLocal->Commit(id);
    } catch (...) {
        SafeRollback(FConnLocal, id);
        throw;
    }

    // Only a committed session makes the terminal open.
    configuracao->CaixaAberto = true;
    // Ownership passes to configuracao here; sessao is empty afterwards and must not be used.
    configuracao->SetCaixaControle(std::move(sessao));
    configuracao->notityObserves();

    // The back office is another database with its own transaction. An error there reaches the
    // caller but does not undo the opening already committed locally.
    MarcarCaixaPDVAberto(pUsuario);

    ImprimirAbertura(pFundoDeTroco);
    DebugTXT("Fim TBLLCaixaControle.AbrirCaixa()");
    // Sessions go before closing lines, because each line refers to its session through S4_S1_ID.
    // Rows left over from earlier failed sends go out here too.
    EnviarControlesPendentes();
    EnviarFechamentosPendentes();
}

void TBLLCaixaControle::MarcarCaixaPDVAberto(TUsuario& pUsuario)
{
    int id = FConnZiraDoduDestino->StarTransaction();
    try {
        ICommandPtr cmd = FConnZiraDoduDestino->CreateCommand();
        cmd->SetCommandText(
            "update CAIXAPDV set SITREG = 'A', DTHORAMOVIM = current_timestamp, NRPERADORCX = :NRPERADORCX"
            " where NRCAIXA = " +
            std::to_string(configuracao->NRCaixa));
        cmd->Params().ParamByName("NRPERADORCX").SetAsInteger(pUsuario.USUNRO);
        // The number of rows changed is not looked at: where the destination has no row for this
        // terminal, nothing happens now and GravarCaixaPDVFechado creates it at the closing.
        cmd->ExecuteCommand();
        FConnZiraDoduDestino->Commit(id);
    } catch (...) {
        SafeRollback(FConnZiraDoduDestino, id);
        throw;
    }
}

// ---------------------------------------------------------------- closing

void TBLLCaixaControle::FecharCaixa(TUsuario& pUsuario, TModelList<TCaixaFechamento>& pLista, double pValorProximo)
{
    DebugTXT("Inicio TBLLCaixaControle.FecharCaixa");
    validacaoBasica();
    if (FVendasPendentes->ExisteVendaPendente())
        throw Exception("Existem vendas pendentes. Não é possível realizar o fechamento deste caixa");
    // Once its note proves authorised, such a sale's movements belong to
    // this session: it may not close before the note is consulted.
    if (const int nvenda = FVendasPendentes->VendaAguardandoConsultaNFCe())
        throw Exception("A venda " + std::to_string(nvenda) +
                        " aguarda a consulta da NFC-e. Não é possível realizar o fechamento deste caixa");
    if (!configuracao->CaixaAberto) throw Exception("Caixa já está fechado");

    if (TCaixaControle* aberta = configuracao->CaixaControle()) {
        // Every check runs before anything is written, here or in the back
        // office.
        const int carteira = CarteiraDinheiro();
        // Required at every closing that has a session, even with nothing left for the next
        // operator, unlike the opening, which needs it only when there is a float.
        if (carteira < 1) throw Exception("Configure o parametro 55 no KIVO Corp");
        bool temDinheiro = false;
        for (TCaixaFechamento* linha : pLista)
            if (linha->S4_CARCOD == carteira) temDinheiro = true;
        if (Centavos(pValorProximo) > 0 && !temDinheiro)
            throw Exception("Para informar um valor para o próximo operador, por favor digite o valor para a "
                            "carteira DINHEIRO");
        // The amount left behind must be covered by the cash counted. With 50.00 typed for the
        // cash wallet, leaving 50.00 passes and 50.01 is refused. If several lines carry that
        // wallet, each must cover the amount by itself.
        for (TCaixaFechamento* linha : pLista)
            if (linha->S4_CARCOD == carteira && Centavos(pValorProximo) > Centavos(linha->S4_VALOR_DIGITADO))
                throw Exception("Impossível deixar o valor de R$ " + FormatFloat("###,##0.00", pValorProximo) +
                                " para o próximo operador se você só tem R$ " +
                                FormatFloat("###,##0.00", linha->S4_VALOR_DIGITADO));

        // The session is closed on a copy: the terminal's own one changes only
        // after the commit.
        TCaixaControle sessao;
        CopiarSessao(*aberta, sessao);
        // The lines belong to the caller and are saved in place, so their keys are noted by
        // position to be put back if the transaction fails.
        std::vector<int> chavesAntes;
        for (TCaixaFechamento* linha : pLista) chavesAntes.push_back(linha->S4_ID);

        DebugTXT("Abriu transação para atualizar tabela Controle para Fechado");
        int id = FConnLocal->StarTransaction();
        try {
            sessao.S1_SITUACAO = "F";
            // The session may already have been sent in its open state. Clearing the mark queues
            // it again, so the destination also receives the closed state.
            sessao.S1_ENVIADO = false;
            sessao.S1_DATA_FECHAMENTO = FConnLocal->getCurrentDate();
            sessao.S1_HORA_FECHAMENTO = FConnLocal->GetCurrentTime();
            sessao.S1_USUOPID_FECHAMENTO = pUsuario.USUOPID;
            sessao.S1_VALOR_PROXIMO = pValorProximo;

            // Closing lines are of another class than the one this object maps, so they need a
            // base object of their own. It shares the local connection, which keeps its saves
            // inside the transaction opened above.
            TBaseBLL fechamento(&TCaixaFechamento::ClassInfo(), FConnLocal, pUsuario.USUOPID);
            TBLLCaixaMovimento movimento(FConnLocal, FConnZiraDodu, FConnZiraDoduDestino);
            for (TCaixaFechamento* linha : pLista) {
                fechamento.SaveNoTransaction(linha);
                // The counted amount leaves the session as an "S" movement. With entries of
                // 150.00, earlier exits of 30.00 and 120.00 typed, the wallet ends at zero. A
                // wallet typed as 0 keeps its closing line but gets no movement.
                if (Centavos(linha->S4_VALOR_DIGITADO) > 0)
                    movimento.CriarLancamentoNaSessao(sessao, linha->S4_VALOR_DIGITADO, "S", linha->S4_CARCOD, pUsuario,
                                                      "Lançamento para fechamento do caixa",
                                                      "Registro criado pela rotina de fechamento do caixa",
                                                      "FECHAMENTO DE CAIXA");
            }
            SaveNoTransaction(&sessao);

            // Placed after the other writes and before the local commit, so an error in the back
            // office undoes the whole local closing and the session stays open.
            GravarCaixaPDVFechado(pUsuario, pValorProximo);

            DebugTXT("Commit na transação para atualizar tabela Controle para Fechado");
            FConnLocal->Commit(id);
        } catch (...) {
            SafeRollback(FConnLocal, id);
            // Lines that got a key in the rolled-back transaction are new again.
            for (size_t i = 0; i < chavesAntes.size() && int(i) < pLista.Count(); ++i)
                pLista[int(i)]->S4_ID = chavesAntes[i];
            throw;
        }

        // The next AbrirCaixa reads this through ValorFundoDeTroco_ProximoOperador, without
        // loading the terminal's row again.
        if (caixaPDV) caixaPDV->H4_VALOR_PROXIMO = pValorProximo;
        // The values go into the object configuracao already holds, so pointers to the session
        // remain valid.
        CopiarSessao(sessao, *aberta);
        configuracao->CaixaAberto = false;
        configuracao->notityObserves();

        DebugTXT("Imprimindo Fechamento do caixa");
        try {
            ImprimirComprovanteCaixa("O fechamento do caixa foi registrado",
                                     [&] { ImprimirFechamento(pUsuario, pLista); });
        } catch (const EComprovanteNaoImpresso& e) {
            // The closing is committed: it is still sent, and the operator
            // then learns that only the slip is missing.
            DebugTXT("Fim TBLLCaixaControle.FecharCaixa");
            EnviarControlesPendentes();
            EnviarFechamentosPendentes();
            throw;
        }
        DebugTXT("Terminou de imprimir o fechamento do caixa");
    }
    DebugTXT("Fim TBLLCaixaControle.FecharCaixa");
    EnviarControlesPendentes();
    EnviarFechamentosPendentes();
}

// The terminal row of the back office gets the closed state and the value
// left for the next operator, and nothing else: the back office may have
// changed the row's other columns since the terminal loaded it.
void TBLLCaixaControle::GravarCaixaPDVFechado(TUsuario& pUsuario, double pValorProximo)
{
    const int nrCaixa = configuracao->NRCaixa;
    DebugTXT("Abrindo uma transação no ziraDodu para atualizar a tabela CaixaPDV");
    int id = FConnZiraDoduDestino->StarTransaction();
    try {
        ICommandPtr cmd = FConnZiraDoduDestino->CreateCommand();
        std::string sql =
            "update CAIXAPDV set SITREG = 'F', DTHORAMOVIM = current_timestamp, NRPERADORCX = :NRPERADORCX,"
            " H4_VALOR_PROXIMO = :H4_VALOR_PROXIMO where NRCAIXA = " +
            std::to_string(nrCaixa);
        cmd->SetCommandText(sql);
        cmd->Params().ParamByName("NRPERADORCX").SetAsInteger(pUsuario.USUNRO);
        cmd->Params().ParamByName("H4_VALOR_PROXIMO").SetAsFloat(pValorProximo);
        DebugTXT("Executando o comando: [" + sql + "]");
        int linhas = cmd->ExecuteCommand();
        if (linhas == 0 && caixaPDV) {
            // A destination without the terminal's row gets the whole row
            // the terminal runs with, in its closed state. The terminal's own
            // values stay as they are until the local commit.
            const int nr = caixaPDV->NrCaixa;
            const std::string sitreg = caixaPDV->SITREG;
            const TDateTime dtHora = caixaPDV->DTHORAMOVIM;
            const int operador = caixaPDV->NRPERADORCX;
            const double proximo = caixaPDV->H4_VALOR_PROXIMO;
            // Runs after a good Save as well as after a failed one, since the object only serves
            // to carry the row into the destination.
            auto restaurar = [&] {
                caixaPDV->NrCaixa = nr;
                caixaPDV->SITREG = sitreg;
                caixaPDV->DTHORAMOVIM = dtHora;
                caixaPDV->NRPERADORCX = operador;
                caixaPDV->H4_VALOR_PROXIMO = proximo;
            };
            try {
                // The update above searched by configuracao's number; the new row must carry the
                // same one for later updates to find it.
                caixaPDV->NrCaixa = nrCaixa;
                caixaPDV->SITREG = "F";
                // Taken from the destination server's clock, as current_timestamp is in the update
                // above.
                caixaPDV->DTHORAMOVIM = FConnZiraDoduDestino->getCurrentDate() + FConnZiraDoduDestino->GetCurrentTime();
                caixaPDV->NRPERADORCX = pUsuario.USUNRO;
                caixaPDV->H4_VALOR_PROXIMO = pValorProximo;
                TFactorySQL::Save(caixaPDV.get(), FConnZiraDoduDestino);
            } catch (...) {
                restaurar();
                throw;
            }
            restaurar();
        }
        DebugTXT("Comando executado");
        DebugTXT("Commit na transação no ziraDodu para atualizar a tabela CaixaPDV");
        FConnZiraDoduDestino->Commit(id);
    } catch (const std::exception& e) {
        SafeRollback(FConnZiraDoduDestino, id);
        throw Exception(std::string("Erro ao atualizar a tabela CaixaPDV no ZIRADodu, Feche o Bosko.exe: ") + "\r" +
                        e.what());
    }
}

// ---------------------------------------------------------- pre-closing

TModelList<TCaixaFechamento> TBLLCaixaControle::GetPreFechamento(const TCaixaControle* pCaixaControle)
{
    // Works only on a session that is still open, and saves nothing: the result is one new line
    // per wallet, whose S4_VALOR_DIGITADO has yet to be filled in before FecharCaixa receives the
    // list.
    if (!pCaixaControle) throw Exception("Informe o controle de caixa");
    if (pCaixaControle->S1_SITUACAO == "F") throw Exception("O caixa já está fechado");
    const std::string sessao = std::to_string(pCaixaControle->S1_ID);

    ICommandPtr cmd = FConnLocal->CreateCommand();
    // Movements without a wallet are left out, and a session without movements gives an empty
    // list.
    cmd->SetCommandText("select distinct S2_CARCOD from CAIXA_MOVIMENTO where S2_S1_ID = " + sessao +
                        " and S2_CARCOD is not null");
    OleVariant carteiras = cmd->ExecuteReader();

    TModelList<TCaixaFechamento> lista;
    for (const auto& row : carteiras.Rows) {
        const int carcod = int(row[0].AsInt64());
        // Called once for entries ("E") and once for exits ("S"). A wallet moved in one direction
        // only gets 0 for both the sum and the count of the other.
        auto soma = [&](const char* entSai, double& valor, int& qtd) {
            ICommandPtr c = FConnLocal->CreateCommand();
            c->SetCommandText("select sum(S2_VALOR), count(1) from CAIXA_MOVIMENTO where S2_S1_ID = " + sessao +
                              " and S2_CARCOD = " + std::to_string(carcod) + " and S2_ENTSAI = '" + entSai + "'");
            OleVariant r = c->ExecuteReader();
            valor = r.Rows.empty() ? 0.0 : Valor(r.Rows[0][0]);
            qtd = r.Rows.empty() || r.Rows[0][1].IsNull() ? 0 : int(r.Rows[0][1].AsInt64());
        };
        double entradas = 0, saidas = 0;
        int qtdEntradas = 0, qtdSaidas = 0;
        soma("E", entradas, qtdEntradas);
        soma("S", saidas, qtdSaidas);

        TCaixaFechamento* linha = lista.Add();
        linha->S4_NRCAIXA = pCaixaControle->S1_NRCAIXA;
        linha->S4_ENVIADO = false;
        // The sums of the movements, rounded to the cent before the balance
        // is worked out and stored.
        linha->S4_VALOR_ENTRADAS = FM(entradas, 2);
        linha->S4_VALOR_SAIDAS = FM(saidas, 2);
        // Rounded again because subtracting two rounded doubles can still leave binary noise:
        // 150.00 less 29.90 must be stored as 120.10. Exits above the entries give a negative
        // balance.
        linha->S4_VALOR_SALDO = RoundTo(linha->S4_VALOR_ENTRADAS - linha->S4_VALOR_SAIDAS, 2);
        linha->S4_CARCOD = carcod;
        // Counts movements in both directions: three entries and one exit give 4.
        linha->QTD = qtdEntradas + qtdSaidas;
        linha->S4_S1_ID = pCaixaControle->S1_ID;

        // The wallet's type is read from the destination, not the local database. If the wallet is
        // missing there or its type is null, TPVenda keeps its initial value.
        ICommandPtr tp = FConnZiraDoduDestino->CreateCommand();
        tp->SetCommandText("select TPVENDA from CADCAR where CARCOD = " + std::to_string(carcod));
        OleVariant t = tp->ExecuteReader();
        if (!t.Rows.empty() && !t.Rows[0][0].IsNull()) linha->TPVenda = t.Rows[0][0].AsString();
    }
    return lista;
}

// ------------------------------------------------------------ open session

std::unique_ptr<TCaixaControle> TBLLCaixaControle::GetControleAberto(int pNrCaixa)
{
    ICommandPtr cmd = FConnLocal->CreateCommand();
    cmd->SetCommandText("select S1_ID from CAIXA_CONTROLE where S1_NRCAIXA = " + std::to_string(pNrCaixa) +
                        " and S1_SITUACAO = 'A'");
    TDataPacket rows = cmd->ExecuteReader();
    // AbrirCaixa refuses a second open session for a terminal, so two rows mean inconsistent data.
    // Raising here avoids picking one of them at random.
    if (rows.Rows.size() > 1)
        throw Exception(std::string("Erro fatal!") + "\r" + "Existe mais de uma abertura para o mesmo caixa!");
    // Null is the normal answer for a closed terminal, so callers must test for it.
    if (rows.Rows.empty()) return nullptr;
    std::unique_ptr<TBaseData> obj = Load(rows.Rows[0][0].AsInt64());
    return std::unique_ptr<TCaixaControle>(static_cast<TCaixaControle*>(obj.release()));
}

// ---------------------------------------------------------------- sending

void TBLLCaixaControle::EnviaCaixaControle(TCaixaControle& pCaixaControle)
{
    // When sending is switched off the row keeps its 'N' mark and waits, to go out in a later
    // round once TRANSMITIR_VENDA is on.
    if (!caixaPDV || !caixaPDV->TRANSMITIR_VENDA) return;
    int id = FConnZiraDoduDestino->StarTransaction();
    try {
        TDMZiraDodu dm(FConnZiraDoduDestino);
        // S1_ID is issued by this terminal's own database, so the terminal number goes with it to
        // tell the row apart from another terminal's.
        dm.GravarRegistro(pCaixaControle, {"S1_NRCAIXA", "S1_ID"});
        FConnZiraDoduDestino->Commit(id);
    } catch (const std::exception& e) {
        SafeRollback(FConnZiraDoduDestino, id);
        throw Exception(e.what());
    }
    // Marked only once the destination has committed. If the local save then fails, the stored row
    // is still 'N' and is sent again under the same key columns.
    pCaixaControle.S1_ENVIADO = true;
    Save(&pCaixaControle);
}

void TBLLCaixaControle::EnviaCaixaFechamento(TCaixaFechamento& pCaixaFechamento)
{
    if (!caixaPDV || !caixaPDV->TRANSMITIR_VENDA) return;
    int id = FConnZiraDoduDestino->StarTransaction();
    try {
        TDMZiraDodu dm(FConnZiraDoduDestino);
        dm.GravarRegistro(pCaixaFechamento, {"S4_NRCAIXA", "S4_ID"});
        FConnZiraDoduDestino->Commit(id);
    } catch (const std::exception& e) {
        SafeRollback(FConnZiraDoduDestino, id);
        throw Exception(e.what());
    }
    pCaixaFechamento.S4_ENVIADO = true;
    // The inherited Save works for TCaixaControle, so a closing line is stored through
    // TFactorySQL, in a local transaction of its own.
    int local = FConnLocal->StarTransaction();
    try {
        TFactorySQL::Save(&pCaixaFechamento, FConnLocal);
        FConnLocal->Commit(local);
    } catch (...) {
        SafeRollback(FConnLocal, local);
        throw;
    }
}

void TBLLCaixaControle::EnviarControlesPendentes()
{
    ICommandPtr cmd = FConnLocal->CreateCommand();
    cmd->SetCommandText("select S1_ID from CAIXA_CONTROLE where S1_ENVIADO = 'N' order by S1_ID");
    OleVariant rows = cmd->ExecuteReader();
    // Oldest session first. A send that throws ends the loop, and the sessions not yet reached
    // keep their mark for the next round.
    for (const auto& row : rows.Rows) {
        std::unique_ptr<TCaixaControle> s = TFactorySQL::Load<TCaixaControle>(row[0].AsInt64(), FConnLocal);
        if (s) EnviaCaixaControle(*s);
    }
}

void TBLLCaixaControle::EnviarFechamentosPendentes()
{
    ICommandPtr cmd = FConnLocal->CreateCommand();
    cmd->SetCommandText("select S4_ID from CAIXA_FECHAMENTO where S4_ENVIADO = 'N' order by S4_ID");
    OleVariant rows = cmd->ExecuteReader();
    for (const auto& row : rows.Rows) {
        std::unique_ptr<TCaixaFechamento> f = TFactorySQL::Load<TCaixaFechamento>(row[0].AsInt64(), FConnLocal);
        // A row that can no longer be loaded is passed over. As with the sessions, an error stops
        // the round and leaves the remaining lines queued.
        if (f) EnviaCaixaFechamento(*f);
    }
}
