#pragma once
// The printer proxy the program keeps in `impressoraProxy` (the contract is
// TImpressoraProxy, sale/uIImpressoraProxy.h). It drives the printer held in
// the global `impressora` of the moment, never a copy, since the device
// manager may have replaced it by the null printer.
//
// Each printout is one job: Preparar, the lines, the cut, Liberar (also on
// failure). The status is read at both ends of every job and the observers
// (the status bars) told. The receipts of the report-based printers
// ("Windows", "Windows Bobina") and every NFC-e go to the report module
// instead of being written line by line.

#include "platform/uDateUtils.h"

#include "sale/uIDispositivos.h"
#include "sale/uIImpressoraProxy.h"

#include <functional>
#include <string>
#include <vector>

class TCFe;

class TImpressoraProxyPadrao : public TImpressoraProxy {
public:
    // Opens and releases the printer once, so that the status is the
    // printer's from the start. A driver error reaches the caller.
    TImpressoraProxyPadrao();

    void Preparar() override;
    void Liberar() override;
    std::string GetModelo() override;
    std::string GetStatus() override;
    TStatusImpressora Status() const { return FStatus; }
    void AbrirGaveta() override;
    bool StatusDaGaveta() override;
    void CortaPapel() override;

    // Text extract with the operator's retry ("Impressora não responde.");
    // the sale is flagged printed after the last attempt, also when the
    // operator gave up.
    void ImprimirExtratoSAT(const TCFe& pCFe) override;
    // One attempt; flagged printed only after a complete text printout.
    void ImprimirExtratoSATResumido(const TCFe& pCFe) override;
    // Nothing at all for a device serial number that is empty or "0".
    void ImprimirCancelamento(const TCFeCanc& pCFeCanc) override;
    void ImprimirNFCe(const std::string& xml) override;

    void ImprimirExtratoNaoFiscal(const TVenda& pVenda) override;
    void ImprimirCupomVinculado(const TVenda& pVenda) override;
    void ImprimirEtiqueta(const TVenda& pVenda) override;
    void ImprimirSeparacao(const TVenda& pVenda) override;
    void ImprimirVendaExcluida(const TVenda& pVenda) override;

    void ImprimirAbertura(double pFundoDeTroco) override;
    void ImprimirFechamento(TUsuario& pUsuario, const TModelList<TCaixaFechamento>& pLista) override;
    void Suprimento(TCaixaMovimento& pMovimento) override;
    void Sangria(TCaixaMovimento& pMovimento) override;

    // On the local database, one statement each, the value bound.
    void MarcaQueJaImprimiu(const std::string& pChave) override;
    void MarcaQueJaImprimiuNaoFiscal(int pNVenda) override;

    // ---- formatting shared by the layouts and the report module

    // A line of "-" as wide as the printer's normal font.
    void LinhaPontilhada();
    // Blanks before (AlinharDireita) or after the text up to espaco
    // characters; a longer text comes back whole.
    static std::string AlinharDireita(const std::string& texto, int espaco);
    static std::string AlinharEsquerda(const std::string& texto, int espaco);
    // Groups of four characters separated by one blank.
    static std::string FormataChaveCFe(const std::string& pChave);
    // The serial as nine digits in groups of three ("4213" gives
    // "000.004.213"); a text that is not a whole number raises the
    // conversion error.
    static std::string FormataNumeroSerieSAT(const std::string& pnserieSAT);
    static std::string FormatarCGC(const std::string& valor) { return valor; }
    // Money as every receipt writes it ("###,##0.00").
    static std::string Dinheiro(double valor);
    // The label, then the value right-aligned so that it ends in column
    // largura (upper-cased, accents dropped).
    static std::string Direita(const std::string& rotulo, const std::string& valor, int largura);
    // QR-code text of a CF-e: the 44 digits of the key pId (its "CFe"
    // prefix dropped), date and time, the value with "." as decimal
    // separator, the consumer's CNPJ (else CPF) and the signature.
    static std::string QRCodeCFe(const std::string& pId, TDateTime pData, TDateTime pHora, double pValor,
                                 const std::string& pCNPJ, const std::string& pCPF, const std::string& pAssinatura);

    // The 3-second pause given to tear the paper off a printer without
    // cutter. Tests put their own in place; an empty one is the real sleep.
    using TPausa = std::function<void(int milissegundos)>;
    static void SetPausa(TPausa pausa);

private:
    // The extract's text layout, one attempt.
    void ExtratoSATTexto(const TCFe& pCFe, bool pResumido);
    void CancelamentoTexto(const TCFeCanc& pCFeCanc);

    // Runs the job between Preparar (already done) and Liberar, which also
    // runs when the job raises; the job's error is the one that reaches the
    // caller.
    template <class F>
    void ComLiberar(F&& job, bool pRastro = false);
    // Preparar and Liberar between the debug-log lines the cash opening,
    // the cash closing and the goods separation leave.
    void PrepararComRastro();
    void LiberarComRastro();

    // The driver of the moment; raises when there is none.
    static IImpressora& Driver();
    // The items' heading between two dash lines.
    static void ImprimirCabecalhoItens(IImpressora& imp, int N);
    // The totals after the items: gross total and discounts only when an
    // item carried an adjustment (pSubtotal), then "TOTAL R$".
    static void ImprimirTotais(IImpressora& imp, bool pSubtotal, double pBruto, double pDescontosItens,
                               double pDescontoSubtotal, double pTotal, int N, int C);
    // "Endereço: " and the delivery street, compressed.
    static void ImprimirRuaEntrega(IImpressora& imp, const std::string& rua, int colunasComprimida);
    // The consumer's notes, one compressed line per line of the text.
    static void ImprimirObservacoes(IImpressora& imp, const std::string& texto);

    // Blocks of the non-fiscal sale printouts: the items with the totals,
    // the delivery address and the notes.
    static void CorpoVenda(IImpressora& imp, const TVenda& pVenda, int N, int C);
    static void BlocoEntrega(IImpressora& imp, const TVenda& pVenda, int N, int C);
    static void BlocoObservacoes(IImpressora& imp, const std::string& pObs);
    // The withdrawal and supply receipts, alike but for the title and the
    // cut (the proxy's, with its pause, or the driver's).
    void ComprovanteMovimento(TCaixaMovimento& pMovimento, const std::string& pTitulo, bool pCorteDoProxy);

    TStatusImpressora FStatus = siOnline;
};

template <class F>
void TImpressoraProxyPadrao::ComLiberar(F&& job, bool pRastro)
{
    try {
        job();
    } catch (...) {
        try {
            pRastro ? LiberarComRastro() : Liberar();
        } catch (...) {
            // The job's error is the one the operator must see.
        }
        throw;
    }
    pRastro ? LiberarComRastro() : Liberar();
}

// The status bars' text of a printer state ("" for a value outside the
// enumeration).
std::string TextoStatusImpressora(TStatusImpressora status);
