#pragma once
// The fiscal driver of an NFC-e terminal (fiscal-device model 11). The
// fiscal proxy hands it the CF-e input of layout 0.06 with the sale; the
// issuer maps both onto an NFC-e (model 65, layout 4.00), numbers it, signs
// it and sends it to the state's authorisation service, or keeps it signed
// in offline contingency, logs the outcome in the NFC-e send log and answers
// in the SAT reply form the proxy reads. The other operations answer fixed
// or locally computed SAT-form lines, so the proxy's checks, status and
// cancellation keep working.
//
// Replies and the XML inside them are ANSI text (the XML is plain ASCII).

#include "sat/uISatNFCe.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// The NF-e payment form (pcnConversaoNFe.h); declared here so that units of
// the terminal configuration, whose enumerators clash with the NF-e
// model's, can include this header.
enum TpcnFormaPagamento : std::uint8_t;

class TZUZuNFe;
class TBLLNFCe;
class TBLLVenda;
class TBLLVendaArquivo;
class TVenda;
class TCFe;
class NotaFiscal;

class TSatNFCe : public ISatNFCe {
public:
    // Makes its NF-e component, takes the NFC-e business object (back-office
    // connection first, local second) and the sale business logic on the
    // connection module's connections.
    TSatNFCe();
    ~TSatNFCe() override;
    TSatNFCe(const TSatNFCe&) = delete;
    TSatNFCe& operator=(const TSatNFCe&) = delete;

    std::string GetModelo() override { return "NFCe Sefaz"; }
    std::string GetVersaoLayoutEntrada() override { return "00.06"; }
    // The proxy sends through EnviarDadosVendaV2: nothing here.
    std::string EnviarDadosVenda(const std::string&, int, const std::string&) override { return {}; }
    std::string ConsultarStatusOperacional(int numeroSessao, const std::string& codigoDeAtivacao) override;
    std::string CancelarUltimaVenda(int numeroSessao, const std::string& codigoDeAtivacao, const std::string& chave,
                                    const std::string& dadosCancelamento) override;
    std::string ConsultarSAT(int numeroSessao) override;
    std::string ConsultarNumeroSessao(int, const std::string&, int) override { return {}; }
    std::string TesteFimAFim(int numeroSessao, const std::string& codigoDeAtivacao,
                             const std::string& dadosVenda) override;
    std::string ExtrairLogs(int, const std::string&) override { return {}; }
    std::string AtualizarSoftwareSAT(const std::string&) override { return {}; }

    std::string EnviarDadosVendaV2(const std::string& codigoDeAtivacao, int numeroSessao, const std::string& dadosVenda,
                                   TVenda& pVenda) override;

    // What the authority holds of the sale's note: "07000" with the
    // registered cancellation event, "07001" for an authorised note without
    // one; any other situation raises its reason.
    std::string ConsultarNFCe(int numeroSessao, TVenda& pVenda) override;

    // Rebuilds and signs the note of an already numbered sale and answers its
    // XML; nothing is numbered or sent. tipoEmissao 9 is offline contingency.
    std::string RefazerXML(const std::string& dadosVenda, TVenda& pVenda, int tipoEmissao);

    // A new NF-e component with the terminal's certificate, the company's
    // state and security code, the terminal's environment and the fixed
    // transport settings; owned by the caller.
    static std::unique_ptr<TZUZuNFe> GetZUZuNFe();

    // The authorities the tax authority's server certificate is checked
    // against: "[WEBSERVICES] ARQUIVO_CA" of KIVOSat.ini (a relative path is
    // taken from the program's folder), the system's CA bundle when unset.
    static std::string ArquivoCA();
    static constexpr const char* ArquivoCAPadrao = "/etc/ssl/certs/ca-certificates.crt";

    // The wait before the consultation after a communication failure: the
    // wait window counts down from segundos to 0, a second a step. The window
    // stays up for the caller to close.
    void AguardarSefaz(int segundos);

    // The CF-e payment code to the NF-e payment form; a code that is not a
    // payment form of the layout raises.
    static TpcnFormaPagamento converterMeioPagamento(const std::string& cMP);
    static std::string RemoverPontos(const std::string& Texto);

    // GTIN rules of an item's barcode.
    static char Calcula_ean13(const std::string& codigo);
    static bool Valida_GTIN(const std::string& codigo);
    // The item's GTIN, empty when the barcode is none (made in the store, or
    // not a valid EAN-8/EAN-13).
    static std::string fncCodBarraNFe(int pProCod, const std::string& pProRef, const std::string& pProOri);

    // The tag of the approximate-tax table after "Fonte: IBPT " (default
    // "1lm8yC").
    static std::string& TabelaIBPT();

    // Seams of the program and of tests: a last adjustment of every new NF-e
    // component (endpoint table, CA bundle, time-out), and the wait window.
    using TAjusteComponente = std::function<void(TZUZuNFe&)>;
    static void SetAjusteComponente(TAjusteComponente AAjuste);
    using TMostraEspera = std::function<void(const std::string&)>;
    static void SetMostraEspera(TMostraEspera AMostra);

    TZUZuNFe& ZUZuNFe() { return *FZUZuNFe; }

private:
    // Fills the one note of the list from the input, the sale, the company
    // and the terminal row (rebuild: dates from the sale, emission type
    // given, no IBS/CBS).
    void PreencherNota(NotaFiscal& nota, const TCFe& entrada, TVenda& pVenda, bool refazer, int tipoEmissao,
                       bool ibscbs);
    std::string RespostaEnvio(int numeroSessao, const std::string& codigo, const std::string& mensagem, int lote,
                              NotaFiscal& nota);
    // The settlement of a send answered 539: the reply names the key of a
    // note of this number already at the tax authority. That note when it is
    // this sale's and authorised (now the list's one note), else nullptr.
    NotaFiscal* ResolverDuplicidade(NotaFiscal& nota, const std::string& mensagem, TVenda& pVenda, int lote);

    // Asks the authority for the note: true with the registered
    // cancellation's retEvento (the consultation's reply when it carries
    // none), false for an authorised note; any other status raises.
    bool CancelamentoRegistrado(const std::string& chaveNFe, std::string& retEvento);
    // The copy's first row still at 35 whose note the authority holds
    // authorised: cancelled by an ordinary cancellation event and set to 60
    // "*" with the event as kind 3. A refusal raises its xMotivo.
    void CancelarPrimeiraDaCopia(const TVenda& pCopia);
    static std::string RespostaCancelamento(int numeroSessao, const std::string& retorno, double valor);

    std::unique_ptr<TZUZuNFe> FZUZuNFe;
    TBLLNFCe* FBllNFce;
    std::unique_ptr<TBLLVenda> FBLLVenda;
    std::unique_ptr<TBLLVendaArquivo> FBLLVendaArquivo;
};
