#pragma once
// The process-wide NFC-e business object: the terminal's next note number,
// the company's batch counter, the terminal's offline-contingency switch and
// the local send log (VEND_NFCE) with the numbers drawn for a note that no
// sale keeps (NFCE_NUMERO_PULADO).
//
// Counters and the switch work on the back-office connection (CAIXAPDV,
// CADEMP_CONTADOR), the log on the local one. The in-memory terminal row
// (caixaPDV) is kept in step with the back-office row.

#include <memory>
#include <string>

#include "uIContingenciaNFCe.h"

class TDBConnection;
class TVenda;

class TBLLNFCe : public IContingenciaNFCe {
public:
    // The singleton, made on the first call with the back-office connection
    // first and the local connection second; later calls ignore their
    // arguments.
    static TBLLNFCe& GetInstance(TDBConnection* pConnectionZIRADodu, TDBConnection* pConnectionLocalSat);
    // Frees the singleton (the program's end, and tests between databases).
    static void LiberarInstancia();
    // Whether the singleton exists.
    static bool Existe();

    TBLLNFCe(const TBLLNFCe&) = delete;
    TBLLNFCe& operator=(const TBLLNFCe&) = delete;
    ~TBLLNFCe() override;

    // The terminal's next note number, written to CAIXAPDV.H4_NFCE_NNF.
    int ProximoNumero();
    // The company's next batch number (CADEMP_CONTADOR.NFCE_LOTE).
    int ProximoLote();

    void LigarContingencia() override;
    void DesligarContingencia() override;
    // Stamps the contingency start now (and writes emission type 9 to the
    // back office; the in-memory emission type stays).
    void AtualizarDataHoraContingencia();
    // Environment, last number and series again from the back office.
    void AtualizarParametrosNFCe_CaixaPDV();

    void EnviouComSucesso(const TVenda& pVenda, int lote, int numero, int serie);
    void EnviouEmContingenica(const TVenda& pVenda, int lote, int numero, int serie);
    // Logs the failure; a number that no local sale holds is recorded as
    // skipped.
    void ErroAoEnviar(const TVenda& pVenda, int lote, int numero, int serie, const std::string& mensagem);
    // Batch of the newest successful send of the sale; 0 when there is none.
    int GetLoteEnvioComSucesso(int nvenda, int ncaixa);

    TDBConnection* ConexaoRetaguarda() const { return FConnectionZIRADodu; }
    TDBConnection* ConexaoLocal() const { return FConnectionLocalSat; }

private:
    TBLLNFCe(TDBConnection* pConnectionZIRADodu, TDBConnection* pConnectionLocalSat);
    void GravarLog(const TVenda& pVenda, int lote, int numero, int serie, const std::string& status,
                   const std::string& mensagem);
    static int NumeroDoCaixa();

    TDBConnection* FConnectionZIRADodu;
    TDBConnection* FConnectionLocalSat;
};
