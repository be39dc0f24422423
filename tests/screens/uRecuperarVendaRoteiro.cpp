/*
 * Leaves sales half-finished by letting the device act while the local database either forgets or
 * keeps the result. EmitirSemFinalizar comes first, since the other two take a sale it issued.
 */
#include "tests/screens/uRecuperarVendaRoteiro.h"

#include "persistence/uDBConnection.h"

#include "sale/uBLLVenda.h"
#include "sale/uConclusaoVenda.h"
#include "sale/uModelVenda.h"

#include "sat/uCFe.h"
#include "sat/uCFeCanc.h"
#include "sat/uEstradaFiscalSat.h"
#include "sat/uSatProxy.h"

#include <memory>

namespace {

// Rolls back whether f returns or throws, and passes the exception on.
template <class F>
void DesfeitoNoFim(TDBConnection* pLocal, F&& f)
{
    const int t = pLocal->StarTransaction();
    try {
        f();
    } catch (...) {
        pLocal->Rollback(t);
        throw;
    }
    pLocal->Rollback(t);
}

}  // namespace

void EmitirSemFinalizar(TBLLVenda& pBLL, TVenda& pVenda)
{
    pBLL.MudarStatus(&pVenda, StatusVenda::EmPagamento);
    pBLL.AdicionaPagamento(&pVenda, 1, pVenda.VALTOTAL);
    pVenda.STCOD = StatusVenda::Pago;
    // Saved before the transaction opens, so the rollback undoes the issue's writes but not the
    // payment.
    pBLL.Save(&pVenda);
    TSatProxy proxy(&pBLL);
    std::string xml;
    DesfeitoNoFim(pBLL.ConnectionLocalSat(), [&] { proxy.EnviarDadosVenda(pVenda, xml); });
}

void CancelarSemRegistrar(TBLLVenda& pBLL, TVenda& pVenda)
{
    TSatProxy proxy(&pBLL);
    std::string xml;
    DesfeitoNoFim(pBLL.ConnectionLocalSat(), [&] { proxy.CancelarVenda(pVenda, xml); });
}

void FinalizarSemConcluir(TBLLVenda& pBLL, TVenda& pVenda)
{
    TEstradaFiscalSat estrada(pBLL);
    TDBConnection* local = pBLL.ConnectionLocalSat();
    const int t = local->StarTransaction();
    try {
        // A false result becomes an exception so that it takes the rollback path too.
        if (!FinalizarEmitidaPelaEstrada(pBLL, estrada, pVenda)) throw Exception("venda não emitida");
    } catch (...) {
        local->Rollback(t);
        throw;
    }
    local->Commit(t);
}
