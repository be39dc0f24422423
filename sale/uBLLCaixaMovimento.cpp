/*
 * Writes supplies, withdrawals and other cash entries of the open session to the local database
 * and copies them to the destination connection. Entry points that need the open session get it
 * from SessaoAberta, NovoMovimento fills the row, and the row is saved before any receipt is
 * printed. Copying is a separate pass driven by S2_ENVIADO, which turns true only after the
 * destination has committed. The session, the terminal record and the printer come from
 * program-wide globals.
 */
#include "sale/uBLLCaixaMovimento.h"

#include "platform/uSysUtils.h"

#include "persistence/uFactorySQL.h"

#include "shell/uAvisoTarefas.h"
#include "shell/uFuncoesUteis.h"
#include "shell/uVariaveisGlobais.h"

#include "sale/uBLLCaixaControle.h"
#include "sale/uDMZiraDodu.h"
#include "sale/uIImpressoraProxy.h"
#include "sale/uModelCaixaFechamento.h"
#include "sale/uModelCaixaPDV.h"
#include "sale/uModelConfiguracao.h"

#include <vector>

namespace {

// Empty when nobody is logged in. The constructor passes the id to the base class once, so an
// object built before a login keeps the old value.
std::string UsuarioLogadoID() { return usuarioLogado ? usuarioLogado->USUOPID : std::string(); }

// The session pointer is tested as well as the flag because SessaoAberta dereferences it.
bool CaixaAberto() { return configuracao && configuracao->CaixaAberto && configuracao->CaixaControle(); }

}  // namespace

TBLLCaixaMovimento::TBLLCaixaMovimento(TDBConnection* ALocalConn, TDBConnection* AZiraDoduConn,
                                       TDBConnection* AZiraDoduDestinoConn)
    : TBaseBLL(&TCaixaMovimento::ClassInfo(), ALocalConn, UsuarioLogadoID()),
      FConnLocal(ALocalConn),
      FConnZiraDodu(AZiraDoduConn),
      FConnZiraDoduDestino(AZiraDoduDestinoConn ? AZiraDoduDestinoConn : AZiraDoduConn)
{
}

// The reference points into configuracao, so use it only while that session object stays in place.
const TCaixaControle& TBLLCaixaMovimento::SessaoAberta() const
{
    if (!CaixaAberto()) throw Exception("O caixa está fechado");
    return *configuracao->CaixaControle();
}

// Fills the object in memory only; the callers decide whether it is saved in their own transaction
// or in the caller's.
std::unique_ptr<TCaixaMovimento> TBLLCaixaMovimento::NovoMovimento(const TCaixaControle& pSessao, double pValor,
                                                                   const std::string& pEntSai, int pCarCod,
                                                                   TUsuario& pUsuario, const std::string& pDescricao,
                                                                   const std::string& pObs,
                                                                   const std::string& pTipoOperacao)
{
    auto mov = std::make_unique<TCaixaMovimento>();
    mov->S2_VALOR = pValor;
    mov->S2_ENTSAI = pEntSai;
    mov->S2_CARCOD = pCarCod;
    mov->S2_DESCRICAO = pDescricao;
    mov->S2_OBS = pObs;
    mov->S2_TIPO_OPERACAO = pTipoOperacao;
    // Starts unsent so that EnviarMovimentosPendentes picks the row up.
    mov->S2_ENVIADO = false;
    // The loaded terminal record takes precedence over the session's number, which serves only
    // when caixaPDV is null. The number is also part of the key used for the copy.
    mov->S2_NRCAIXA = caixaPDV ? caixaPDV->NrCaixa : pSessao.S1_NRCAIXA;
    mov->S2_S1_ID = pSessao.S1_ID;
    mov->S2_Data = FConnLocal->getCurrentDate();
    mov->S2_Hora = FConnLocal->GetCurrentTime();
    mov->S2_USUOPID = pUsuario.USUOPID;
    return mov;
}

std::unique_ptr<TCaixaMovimento> TBLLCaixaMovimento::CriarLancamentoNaSessao(
    const TCaixaControle& pSessao, double pValor, const std::string& pEntSai, int pCarCod, TUsuario& pUsuario,
    const std::string& pDescricao, const std::string& pObs, const std::string& pTipoOperacao)
{
    std::unique_ptr<TCaixaMovimento> mov =
        NovoMovimento(pSessao, pValor, pEntSai, pCarCod, pUsuario, pDescricao, pObs, pTipoOperacao);
    // Opens no transaction, so a rollback by the caller takes this row away with the rest of its
    // work.
    SaveNoTransaction(mov.get());
    return mov;
}

void TBLLCaixaMovimento::CriarLancamento(double pValor, const std::string& pEntSai, int pCarCod, TUsuario& pUsuario,
                                         const std::string& pDescricao, const std::string& pObs,
                                         const std::string& pTipoOperacao)
{
    const TCaixaControle& sessao = SessaoAberta();
    CriarLancamentoNaSessao(sessao, pValor, pEntSai, pCarCod, pUsuario, pDescricao, pObs, pTipoOperacao);
}

EComprovanteNaoImpresso::EComprovanteNaoImpresso(const std::string& pOque, const std::string& pCausa)
    : Exception(pOque + ", mas o comprovante não foi impresso:" + sLineBreak + pCausa)
{
}

void ImprimirComprovanteCaixa(const std::string& pOque, const std::function<void()>& pImprimir)
{
    try {
        pImprimir();
    } catch (const EAbort&) {
        // An abort passes through unchanged; the handler below would otherwise turn it into a
        // printing error.
        throw;
    } catch (const std::exception& e) {
        throw EComprovanteNaoImpresso(pOque, e.what());
    }
}

void TBLLCaixaMovimento::Suprimento(double pValor, int pCarCod, TUsuario& pUsuario, const std::string& pDescricao,
                                    const std::string& pObs)
{
    const TCaixaControle& sessao = SessaoAberta();
    std::unique_ptr<TCaixaMovimento> mov =
        NovoMovimento(sessao, pValor, "E", pCarCod, pUsuario, pDescricao, pObs, "SUPRIMENTO");
    // Without a successful save there is no receipt. Without a printer the movement still stands,
    // just with no slip.
    if (!Save(mov.get())) return;
    if (impressoraProxy)
        ImprimirComprovanteCaixa("O suprimento foi registrado", [&] { impressoraProxy->Suprimento(*mov); });
}

void TBLLCaixaMovimento::Retirada(double pValor, int pCarCod, TUsuario& pUsuario, const std::string& pDescricao,
                                  const std::string& pObs)
{
    const TCaixaControle& sessao = SessaoAberta();
    // Stays 0 when the wallet has no line in the session, so a withdrawal of even one cent is then
    // refused. With a balance of 150.00, a request for 150.00 passes and one for 150.01 throws.
    double disponivel = 0;
    {
        TBLLCaixaControle caixa(FConnLocal, FConnZiraDodu, FConnZiraDoduDestino);
        TModelList<TCaixaFechamento> linhas = caixa.GetPreFechamento(&sessao);
        for (TCaixaFechamento* l : linhas)
            if (l->S4_CARCOD == pCarCod) disponivel = l->S4_VALOR_SALDO;
    }
    // Both sides in cents: the balance was rounded to 2 decimals and a
    // withdrawal of exactly that amount must pass.
    if (Centavos(pValor) > Centavos(disponivel))
        throw Exception("Valor solicitado (" + FormatFloat("###,##0.00", pValor) + ") maior que o disponível (" +
                        FormatFloat("###,##0.00", disponivel) + ")");
    std::unique_ptr<TCaixaMovimento> mov =
        NovoMovimento(sessao, pValor, "S", pCarCod, pUsuario, pDescricao, pObs, "RETIRADA");
    if (!Save(mov.get())) return;
    if (impressoraProxy) ImprimirComprovanteCaixa("A retirada foi registrada", [&] { impressoraProxy->Sangria(*mov); });
}

TValidacao& TBLLCaixaMovimento::Validar(const TBaseData& ABaseData)
{
    TValidacao& v = TBaseBLL::Validar(ABaseData);
    const auto& mov = static_cast<const TCaixaMovimento&>(ABaseData);
    // Amounts are positive in both directions, and S2_ENTSAI alone tells money in from money out.
    // The test is in cents, so 0.004 is refused like zero. Both checks run, so one call can report
    // two errors.
    if (!(Centavos(mov.S2_VALOR) > 0)) v.AddErro("Valor inválido para o movimento");
    if (mov.S2_ENTSAI != "S" && mov.S2_ENTSAI != "E") v.AddErro("Valor inválido no campo S2_ENTSAI");
    return v;
}

void TBLLCaixaMovimento::EnviarMovimentosPendentes()
{
    // The whole list is loaded before the first copy, because each successful copy changes the
    // S2_ENVIADO column this query filters on.
    TModelList<TCaixaMovimento> pendentes = TFactorySQL::LoadList<TCaixaMovimento>(
        {}, FConnLocal, nullptr, "Select * From CAIXA_MOVIMENTO where S2_ENVIADO = 'N'");
    TExecucaoTarefa execucao(ttMovimentosCaixa);
    for (TCaixaMovimento* mov : pendentes) EnviaCaixaMovimento(*mov);
}

void TBLLCaixaMovimento::EnviaCaixaMovimento(TCaixaMovimento& pMovimento)
{
    // With transmission off the movement keeps its unsent mark and goes out in a later run once
    // TRANSMITIR_VENDA is on.
    if (!caixaPDV || !caixaPDV->TRANSMITIR_VENDA) return;
    int id = FConnZiraDoduDestino->StarTransaction();
    try {
        TDMZiraDodu dm(FConnZiraDoduDestino);
        // The terminal number belongs to the key because S2_ID comes from a local database:
        // terminals 1 and 2 may each have a movement 57.
        dm.GravarRegistro(pMovimento, {"S2_NRCAIXA", "S2_ID"});
        FConnZiraDoduDestino->Commit(id);
    } catch (const std::exception& e) {
        // The movement stays unsent and is offered again by the next run.
        GravaLogTXT(std::string("erro -> ") + e.what());
        AvisoTarefas().Falhou(ttMovimentosCaixa, "movimento " + std::to_string(pMovimento.S2_ID), e.what());
        // The transaction may already be gone when the failure came from the commit, hence the
        // check before rolling back.
        if (FConnZiraDoduDestino->HasTransaction(id)) FConnZiraDoduDestino->Rollback(id);
        return;
    }
    // Marked only after the destination commit. Marking earlier could lose a movement whose copy
    // failed; if this local save fails instead, the row is still pending and is offered again
    // under the same key.
    pMovimento.S2_ENVIADO = true;
    Save(&pMovimento);
}

TModelList<TCaixaMovimento> TBLLCaixaMovimento::ExtratoCaixa(int pS1_ID)
{
    ICommandPtr cmd = FConnLocal->CreateCommand();
    // S2_ID keeps movements of the same second in the order they were written.
    cmd->SetCommandText("select S2_ID from CAIXA_MOVIMENTO where S2_S1_ID = " + std::to_string(pS1_ID) +
                        " order by S2_DATA, S2_HORA, S2_ID");
    // Only the ids are read here, in statement order; the loop then loads each movement in full. A
    // session without movements gives an empty list.
    OleVariant rows = cmd->ExecuteReader();
    TModelList<TCaixaMovimento> lista;
    for (const auto& row : rows.Rows) {
        std::unique_ptr<TCaixaMovimento> mov = TFactorySQL::Load<TCaixaMovimento>(row[0].AsInt64(), FConnLocal);
        if (mov) lista.Add(std::move(mov));
    }
    return lista;
}
