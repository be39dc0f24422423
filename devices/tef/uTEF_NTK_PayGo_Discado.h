#pragma once
// The client of a terminal whose card payments go through the PayGo program
// over the IntPos file exchange (client 3).
//
// What sets it apart from the SiTef client: amounts travel in whole cents;
// every request carries the automation's identity (the installation's
// [TEF_PAYGO] section of KIVOSat.ini) and capabilities; a cancellation or
// an administrative transaction is confirmed or undone only when its reply
// asks for it (729-000 "2"); receipts come as customer and merchant copies
// chosen by 737-000; and a new card sale first confirms the sale's earlier
// transactions, since the program keeps only one unconfirmed at a time.
//
// An approved sale's reply stays in the reply folder as "IntPos." + payment
// id until the transaction is confirmed or undone: the sale prints its
// receipts first and confirms afterwards.
//
// At start-up the proxy settles the pending transactions; this client then
// settles the replies left behind, sending an undo only for those that ask
// for a confirmation.

#include "sale/uIDispositivos.h"

#include "devices/tef/uTEF_Helpers.h"

#include <memory>
#include <string>
#include <vector>

class TBLLVenTEf;
class TDBConnection;

// Who the automation is, as the PayGo program wants it in each request.
struct TAutomacaoPayGo {
    static constexpr const char* Secao = "TEF_PAYGO";
    std::string razaoSocial;           // key RAZAO_SOCIAL (716-000)
    std::string nomeAutomacao;         // key NOME_AUTOMACAO (735-000)
    std::string registroCertificacao;  // key REGISTRO_CERTIFICACAO (738-000)

    // The section of that INI file; keys not there stay empty.
    static TAutomacaoPayGo Ler(const std::string& pArquivoIni);
};

class TTEF_NTK_PayGo_Discado : public ITEF {
public:
    static constexpr const char* versaoInterface = "210";
    static constexpr const char* versaoAutomacao = "3.16";

    // The folders come from the terminal row (caixaPDV); the connections are
    // the connection module's when nullptr; the automation's identity is
    // read from pArquivoIni (the installation's KIVOSat.ini when empty).
    explicit TTEF_NTK_PayGo_Discado(TDBConnection* pConnLocal = nullptr, TDBConnection* pConnRetaguarda = nullptr,
                                    const std::string& pArquivoIni = "");
    ~TTEF_NTK_PayGo_Discado() override;

    std::unique_ptr<TVenTef> AdicionarPagamento(TVenda* pVenda, TPagamento* pPagamento) override;
    bool CancelarPagamento(TVenTef* pVenTef, TImpressoraProxy* pImpressoraProxy) override;
    void ConfirmaPagamento(TVenTef* pVenTef) override;
    void NaoConfirmaPagamento(TVenTef* pVenTef) override;
    void ImprimirComprovante(TVenTef* pVenTef, TImpressoraProxy* pImpressoraProxy) override;
    void FuncoesAdm(TImpressoraProxy* pImpressoraProxy) override;
    void TratarPendentes(TModelList<TVenTef>& pVenTefs) override;
    void DesfazerRespostaDoPagamento(int pVenTP_ID) override;

    // "15" when change is accepted, "14" otherwise.
    static std::string GetCapacidadeAutomacao(bool pAceitaTroco);
    // The amount in whole cents, rounded half up ("1050" for 10.50).
    static std::string Centavos(double pValor);
    // The record an approved reply gives for the payment (status 10, not
    // saved). A change (708-000) or discount (709-000) that is there and not
    // a whole number raises the conversion error.
    static std::unique_ptr<TVenTef> RegistroDaResposta(const TArquivoIntPos& pResposta, int pVenTP_ID);
    // The customer and merchant copies 737-000 asks for, each on its own.
    static void ImprimirIntPos(const TArquivoIntPos& pResposta, TImpressoraProxy* pImpressoraProxy);

    const std::string& PastaReq() const { return FPastaReq; }
    const std::string& PastaResp() const { return FPastaResp; }
    const TAutomacaoPayGo& Automacao() const { return FAutomacao; }

private:
    // 716-000 to 738-000, after the capabilities.
    void Identificacao(std::vector<std::string>& pLinhas) const;
    TArquivoIntPos Trocar(const std::vector<std::string>& pLinhas, int pIdentificacao);
    // "CNF" or "NCN" (CriaArquivoCNF / CriaArquivoNCN): acknowledged, no reply.
    void Liquidar(const char* pOperacao, const std::string& pIdentificacao, const std::string& pFinalizacao,
                  const std::string& pDocumento, const std::string& pRede);
    void LiquidarResposta(const char* pOperacao, const TArquivoIntPos& pResposta);
    void ApagaGuardada(const std::string& pIdentificacao);
    void ConfirmarAnteriores(TVenda* pVenda);
    // The earlier card's status saved with the sale's owed step in one local
    // transaction: recorded while its confirmation is under way, done once
    // it is confirmed.
    void GravarAnterior(TVenTef& pVenTef, const TVenda& pVenda, bool pConfirmada);
    void TrataRetornoADM(const TArquivoIntPos& pResposta, TImpressoraProxy* pImpressoraProxy);
    // Prints until it works or the operator gives up (false).
    bool ImprimirComRepeticao(const TArquivoIntPos& pResposta, TImpressoraProxy* pImpressoraProxy,
                              const char* pPergunta, const char* pTitulo);
    std::vector<std::string> RespostasDeixadas() const;

    std::string FPastaReq;
    std::string FPastaResp;
    TAutomacaoPayGo FAutomacao;
    TDBConnection* FConnLocal;
    std::unique_ptr<TBLLVenTEf> FBLLVenTef;
};
