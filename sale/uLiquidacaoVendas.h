#pragma once
// The start-up settlement: before the first sale, every sale the fiscal
// device (or the tax authority) signed is brought to the state the program
// would have reached had it not stopped, from the journal and the device.
// In this order, each part running whatever the earlier ones met:
//
//   1. the back office's leftovers (an order fetched, a cancellation's
//      refunds) finished or undone, and the scraps of a month's archive a
//      stop left half-made removed, as are the temporary files of a file
//      write it cut short beside the fiscal files;
//   2. the fiscal road's own pass (IEstradaFiscal::Apurar): sends and
//      cancellations left without a readable answer settled with the device
//      or the authority;
//   3. the card program's leftovers settled again by that outcome (a card
//      program that does not answer leaves them pending with its reason,
//      told once, and the rest goes on); a sale left with a charge the card
//      program already confirmed stays pending and the cashier is told;
//   4. pending sales the road shows issued are finished from the signed
//      document without a new send (one local transaction with their owed
//      steps), and when the road shows them cancelled as well, cancelled in
//      that same transaction;
//   5. valid sales the road shows cancelled get the cancellation applied
//      (state, reversing movements, refunds owed), once;
//   6. every owed step (uConclusaoVenda.h) runs: documents, the month's
//      archive, store-credit debits (written even when the customer spent
//      the balance since the payment screen checked it; a balance left
//      below zero is told), the card charges of cancelled sales;
//   7. the sales settled here are posted (the posting job tries again
//      later when the back office is out of reach).
//
// Nothing raises out of it: each sale's failure is logged with its number,
// the sale stays as it was (pending, or owing the step), and the next start
// tries again. What the cashier must know comes back as notices, shown once
// by the caller. Receipts are not printed here; the drawer is not opened.

#include "sale/uConclusaoVenda.h"

#include <memory>
#include <string>
#include <vector>

class TBLLVenda;
class TDBConnection;

class TLiquidacaoVendas {
public:
    // The connections are borrowed (the program's local and back-office
    // ones); the services as the steps use them. The fiscal road is made by
    // pEstrada on the settlement's own sale logic (empty, or answering
    // nullptr: parts 2, 4 and 5 are skipped and the documents wait); a road
    // already in pServicos is used as it is.
    TLiquidacaoVendas(TDBConnection* pLocal, TDBConnection* pRetaguarda, const TServicosConclusao& pServicos,
                      const TCriadorEstradaFiscal& pEstrada = nullptr);
    ~TLiquidacaoVendas();
    TLiquidacaoVendas(const TLiquidacaoVendas&) = delete;
    TLiquidacaoVendas& operator=(const TLiquidacaoVendas&) = delete;

    // The whole settlement. Raises nothing.
    void Executar();

    // What a part (or a fiscal road) reports about one sale: logged as
    // "Liquidação da venda <n>: <text>" and, with pAvisar, kept for the
    // cashier. pNVenda 0 reports about no sale in particular.
    void Registrar(int pNVenda, const std::string& pTexto, bool pAvisar);
    // The notices of the run, in order, each once.
    const std::vector<std::string>& Avisos() const { return FAvisos; }
    // The one text the caller shows ("" when there is nothing to show).
    std::string TextoAvisos() const;

    // For the roads' pass: the sale logic on the settlement's connections.
    TBLLVenda& BLLVenda() { return *FBLLVenda; }
    TDBConnection* Local() const { return FLocal; }
    TDBConnection* Retaguarda() const { return FRetaguarda; }
    // The local sales still pending (TBLLVenda::VendaPendente), oldest first.
    std::vector<int> VendasPendentes();

private:
    void ConcluirRetaguarda();
    void Apurar();
    void LiquidarCartoes();
    void FinalizarEmitidas();
    void AvisarCartoesPendentes();
    void AplicarCancelamentos();
    void CumprirEtapas();
    void CumprirEtapasDaVenda(int pNVenda);
    void Postar();
    // One step of the run for one sale; its failure is registered.
    template <class F>
    bool Tentar(int pNVenda, const char* pOQue, F&& pPasso);

    TDBConnection* FLocal;
    TDBConnection* FRetaguarda;
    TServicosConclusao FServicos;
    std::unique_ptr<TBLLVenda> FBLLVenda;
    std::unique_ptr<IEstradaFiscal> FEstrada;
    std::vector<std::string> FAvisos;
    // Sales this run settled, to post at its end.
    std::vector<int> FLiquidadas;
};
