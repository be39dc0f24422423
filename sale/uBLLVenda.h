#pragma once
// The sale business class: every rule that changes a sale passes through
// here, from its opening with the first item through items, totals,
// discounts and payments to its finishing. The object holds no sale of its
// own; it works on the sale it is given. Adding an item does not save the
// sale (the sale screen does after each successful addition); the discount,
// payment and status operations save it themselves.

#include "persistence/uBLL.h"

#include "sale/uModelVenda.h"
#include "sale/uModelVendaArquivo.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TBLLProduto;
class TBLLVendaArquivo;
class TUsuario;
class TVendaAbort;

// Direction of a stock movement: a cancelled sale puts its stock back
// (cbCredito), a finished one takes it out (cbDebito).
enum TCredDeb { cbCredito, cbDebito };

// The fiscal device's cancellation of a sale, as the fiscal layer offers it
// to the sale logic: cancels the sale's document and saves the sale, or
// raises.
class ICancelamentoFiscal {
public:
    virtual ~ICancelamentoFiscal() = default;
    virtual void CancelarVenda(TVenda* pVenda) = 0;
};

// Kind of an item discount: a percentage of the item or an amount.
enum TTipoDescoto { tdPercentual, tdValor };

class TBLLVenda : public TBaseBLL {
public:
    TBLLVenda(TDBConnection* pConnectionLocalSat, TDBConnection* pConnectionZIRADodu);
    ~TBLLVenda() override;

    // ---- opening, items and totals
    // A new sale at status 10, already saved; the caller owns it.
    std::unique_ptr<TVenda> NovaVenda(int pCliCod);
    // Once the item is added it owns pProduto; when this raises, the product
    // stays the caller's and the sale is as it was.
    void AdicionaItem(std::unique_ptr<TProduto>& pProduto, double pQTD, double pValorDesconto, TVenda* pVenda,
                      double pValorUnitario, const std::string& entrega_ou_retira);
    void TotalizaItem(TVendaItem* pItem);
    void Totalizar(TVenda* pVenda);
    void CalculaImpostoDoItem(TVendaItem* pItem, int pCodCli);
    void RecalcularImpostos(TVenda* pVenda);
    void Calcula_Retrocompatibilidade(TVenda* pVenda);
    void ValidarItem(TVendaItem* pItem);
    bool PrevalidarItens(const TModelList<TVendaItem>& pItens, int pCodCli);
    TVendaItem* ProcuraItem(int pSeq, TVenda* pVenda);
    // The sale with items, payments and customer; nullptr for an unknown key.
    std::unique_ptr<TBaseData> Load(int64_t AKeyID) override;
    std::unique_ptr<TVenda> LoadVenda(int64_t AKeyID);
    TValidacao& Validar(const TBaseData& ABaseData) override;
    void MudarStatus(TVenda* pVenda, int pSTCOD);
    // Sets the customer of a sale that has no items yet (not saved here).
    void TrocarCliente(int pCliCod, TVenda* pVenda);

    // ---- discounts
    void DescontoNoItem(int pSeq, double pDesconto, TTipoDescoto pTipoDesconto, TVenda* pVenda);
    void DescontoNoFechamentoDaVenda(TVenda* pVenda, double pValor, bool byPass);
    void ValidaDescontoNoFechamentoDaVenda(TVenda* pVenda, double pValor);
    void Teste_DescontoNoFechamentoDaVenda(TVenda* pVenda, double pValor);
    TVendaItem* GetItemDeMaiorValor(TVenda* pVenda);

    // ---- payments and finishing
    // The new payment (owned by the sale), or nullptr when nothing was left
    // to receive.
    TPagamento* AdicionaPagamento(TVenda* pVenda, int pCarCod, double pValor);
    void RemovePagamento(TVenda* pVenda, TPagamento* pPagamento);
    void RemovePagamentoID(TVenda* pVenda, int pVenTp_Id);
    void CancelarPagamentos(TVenda* pVenda);
    void SaqueParaTroco(TVenda* pVenda);
    void TrocoParaSaque(TVenda* pVenda);
    bool TemComprovantesTEF(TVenda* pVenda);
    // Writes inside the caller's local transaction, with the steps the
    // issued sale then owes (its documents, its store-credit debits;
    // uConclusaoVenda.h). pCarteiraCredito: the credit wallet as the payment
    // screen knew it when it took the payments; unset, it is read now, and a
    // read that fails raises (nothing is written) rather than leave a credit
    // payment without its debit.
    void FinalizarVenda(TVenda* pVenda, std::optional<int> pCarteiraCredito = std::nullopt);
    // The total within the maximum sale value (parameter 106), with the
    // finishing's refusal; checked before the fiscal document is issued.
    static void ValidarValorMaximoVenda(const TVenda* pVenda);

    // ---- cancelling, copying and finding sales (uBLLVendaCancelamento.cpp)
    // Cancels the item with that SEQ and saves the sale; answers the item.
    TVendaItem* CancelarItem(int pSeq, TVenda* pVenda);
    // Cancels the sale in memory and writes its cash movements inside the
    // caller's local transaction; the caller saves the sale. The store credit
    // given back and the release of the quick sale are recorded as owed
    // (VEND_ESTORNO) in that same transaction: ConcluirCancelamento applies
    // them once the caller has committed.
    void CancelarVenda(TVenda* pVenda);
    // After the caller's commit: gives back the store credit and releases the
    // quick sale owed by that sale, each exactly once (a credit already in
    // the back office is not written again). Nothing is applied when the
    // local row of the sale is not cancelled (a rolled-back cancellation):
    // what it owed is forgotten, as DescartarCancelamento does.
    void ConcluirCancelamento(TVenda* pVenda);
    void DescartarCancelamento(int pNVenda);
    // What cancellations and fetches left half-done in the back office (a
    // program stopped between its two databases), finished or undone: run
    // at start-up and before the pending sales are posted.
    // Each failure is logged and, with pFalhas, added there as the
    // operator's text.
    void ConcluirPendenciasDaRetaguarda(std::vector<std::string>* pFalhas = nullptr);
    // The whole cancellation of an issued sale: CancelarVenda and the fiscal
    // device's cancellation in one local transaction, then the completion.
    // When anything fails the transaction is rolled back, pVenda is reloaded
    // from the database and the failure is raised again.
    // pAntes, when given, runs first inside that same transaction (a sale the
    // device issued and then cancelled is finished there, so that the two
    // stand or fall together).
    void CancelarVendaNoDispositivo(std::unique_ptr<TVenda>& pVenda, ICancelamentoFiscal& pDispositivo,
                                    const std::function<void(TVenda&)>& pAntes = nullptr);
    // Turns the sale into a new one with new numbers, saved.
    void Duplicar(TVenda* pVenda);
    // Deletes the sale's item rows and header row inside the caller's
    // transaction (payments are not touched).
    void DestruirVenda(int pNVenda);
    std::unique_ptr<TVenda> GetVendaPorChave(const std::string& pChave);
    TModelList<TVenda> GetVendasPorSTCOD(int pSTCOD);
    TModelList<TVenda> GetVendasSTCOD_MenorOuIgual(int pSTCOD);
    int QuantasVendasPendentes();
    int NVenda_Pendente_Com_TEF();

    // ---- the pending condition (uBLLVendaPendente.cpp)
    // A sale still to be finished on this terminal: typed, in payment, paid
    // but not issued, held or interrupted (STCOD 30 or less), or an NFC-e
    // found authorised after a send whose answer was lost, which recovery
    // still finishes (STCOD 40 with SITREG still "P").
    static bool VendaPendente(int pSTCOD, const std::string& pSITREG);
    static bool VendaPendente(const TVenda& pVenda) { return VendaPendente(pVenda.STCOD, pVenda.SITREG); }
    // The same condition for a statement over VEND under the alias given
    // ("A" gives "(A.STCOD <= 30 OR (A.STCOD = 40 AND A.SITREG = 'P'))").
    static std::string CondicaoVendaPendente(const std::string& pAlias);
    // "Venda não localizada" when the open session has no valid sale.
    std::unique_ptr<TVenda> UltimaVendaValida(const std::string& pNSerieSat);
    // The finished-sales list of a cash session (NVENDA, NOMCLIE, SITREG,
    // NRCUPFISCAL, HRVENDA, VALTOTAL, TOTRECEBIDO, VALTROCO, QTDITENS,
    // STATUS_ENVIADO), newest fiscal number first; a customer or sale
    // number above 0 narrows it.
    TDataPacket VendasEfetuadasDaSessao(int pS1_ID, int pCodCli, int pNVenda);
    // Notes issued in offline contingency and not transmitted yet.
    int QuantasEmContingencia();
    bool ExisteCupNumDia(int pCupNumDia);
    TModelList<TModelVendaArquivo> GetArquivos(int pNVenda);

    // ---- stock and batches (uBLLVendaEstoque.cpp); on the destination
    // connection, inside the posting's transaction.
    void prcBaixaEstoque(TVenda* pVenda, TCredDeb pCredDeb);
    void prcBaixaEstoqueLote(TVendaItem* pItem, TCredDeb pCredDeb);
    void prcBaixaLoteMaisVelho(TVendaItem* pItem);
    void prcBaixaLoteNoPDV(TVendaItem* pItem);
    void prcEstornaEstoqueLote(TVendaItem* pItem);
    void prcCreditaProLote(int pProCod, const std::string& pLote, double pQtde);
    void prcForcaAcertoDeEstoque(int pProCod, double pQtde);

    // ---- receivables (uBLLVendaReceber.cpp); on the destination connection,
    // inside the posting's transaction.
    void prcGeraFinanceiro(TVenda* pVenda);
    void Apagar_DupRec_Da_Venda(int pNVenda);

    // ---- commission (uBLLVendaComissao.cpp)
    void GerarComissao(int pNVenda, int pNCaixa);
    void GerarComicoesPendentes();
    // Bound of the wait for the commission tool, in milliseconds; a run
    // stopped at it is a failed commission.
    int TempoLimiteComissaoMs = 120000;

    // ---- posting to the back office (uBLLVendaEnvio.cpp)
    // Posts a finished or cancelled sale to the destination database in one
    // transaction there; the sale then carries STCOD 90 and STATUS_ENVIADO 1.
    // On failure nothing of it stays on the destination and the local sale
    // keeps its status, so a later run posts it again.
    void EnviaVendaZIRADodu(TVenda* pVenda);
    // Replaces the month's archive copy of the sale's fiscal files by the
    // files the terminal holds for it (on the archive's own connection).
    void CopiarArquivosParaArquivoMensal(const TVenda& pVenda, bool pJaEnviada = true);
    // Posts every issued sale not posted yet; a failing sale is only logged.
    void EnviarVendasPendentes();
    // Attempts of one posting when the destination refuses a write because
    // another terminal changed the row meanwhile.
    static constexpr int MaxTentativasEnvio = 8;
    // The pause between those attempts (the attempt number given); nullptr
    // puts the program's back (tests count the attempts without waiting).
    static void SetPausaEntreTentativasEnvio(std::function<void(int)> pPausa);
    // The installation whose identity the postings write with each sale and
    // whose sales alone they replace; empty: this program's installation
    // (uInstalacao.h).
    std::string InstalacaoDoEnvio;

    // ---- abandoned sales (uBLLVendaAbort.cpp)
    // Keeps a copy of the sale being typed with the reason, and removes the
    // sale from the local sales tables. pVenda's OBS then carries the reason.
    void AbortarVenda(TVenda* pVenda, int pMotivo);
    void EnviaVendaAbortada(TVendaAbort* pVendaAbort);
    void EnviarVendasAbortadasPendentes();

    // ---- orders and quick sales of the back office (uBLLVendaPedido.cpp)
    // Each fetch brings its items into pVenda (opened here when empty) and
    // marks the order or quick sale as used; when it fails, only what it
    // added is undone (a sale opened by it is destroyed and pVenda emptied).
    void BuscaDePedido(int pPedNum, std::unique_ptr<TVenda>& pVenda);
    void BuscarVendaRapida(int pNumero, std::unique_ptr<TVenda>& pVenda);
    // Writes the sale as a new pending quick sale of today; its daily number.
    int GerarVendaRapida(TVenda* pVenda);
    int Validar_RestaurarComanda(int pNrComanda);
    void RestaurarComanda(int pNrComanda);

    TDBConnection* ConnectionLocalSat() const { return FConnectionLocalSat; }
    TDBConnection* ConnectionZIRADodu() const { return FConnectionZIRADodu; }
    TDBConnection* ConnectionZIRADoduDestino() const { return FConnectionZIRADoduDestino; }
    const std::string& RUVIdir() const { return FRUVIdir; }
    const std::string& Parametro73() const { return parametro73; }
    TBLLProduto& BLLProduto() const { return *FBLLProduto; }
    TBLLVendaArquivo& BLLVendaArquivos() const { return *FBLLVendaArquivos; }

    // Bound of the passes that share a sale discount over the items; a
    // sharing that does not settle within it is refused.
    static constexpr int MaxPassesRateio = 10000;

private:
    // The destination's part of a posting, in one transaction there.
    void GravarVendaNoDestino(TDBConnection* pDestino, TVenda* pVenda);
    static void PausaEntreTentativasEnvio(int pTentativa);
    double LimiteDescontoVendedor(const TVenda& pVenda, const char* sql);

    void ConcluirEstornos(int pNVenda);
    void ConcluirEstornosPendentes(std::vector<std::string>* pFalhas = nullptr);
    // pVendaEmMaos: a sale whose marks are left alone (0: none).
    void ConcluirBuscasPendentes(int pVendaEmMaos, std::vector<std::string>* pFalhas = nullptr);
    void prcBaixaLote(TVendaItem* pItem, bool pNoPDV);

    TDBConnection* FConnectionZIRADodu;
    TDBConnection* FConnectionZIRADoduDestino;
    TDBConnection* FConnectionLocalSat;
    std::string FRUVIdir;
    std::string parametro73;
    std::unique_ptr<TBLLProduto> FBLLProduto;
    std::unique_ptr<TBLLVendaArquivo> FBLLVendaArquivos;
};
