#pragma once
// What the fiscal proxy needs of the NFC-e issuer. The issuer itself lives
// above the fiscal layer; it implements this interface so that the proxy
// can hand it a sale without knowing its class.
//
// The issuer answers the sale in the sale reply layout of the contract:
// field 6 the NFC-e batch number, field 7 the NFC-e XML in Base64 (of its
// ANSI text), field 9 the access key. It updates the sale's NFC-e fields and
// status itself before sending.
//
// A cancellation (CancelarUltimaVenda) answers in the cancellation reply
// layout: field 2 "07000" when the cancellation event was registered, field
// 7 the event's reply XML in Base64 (of its ANSI text), holding the note's
// key in chNFe and the event's protocol in nProt.

#include "platform/uSysUtils.h"

#include "sat/uISat.h"

#include <string>

class TVenda;

class ISatNFCe : public ISat {
public:
    // dadosVenda: the CF-e input XML (layout 0.06) in UTF-8. A failure that
    // the tax authority did not answer raises an exception whose text begins
    // "E001: ".
    virtual std::string EnviarDadosVendaV2(const std::string& codigoDeAtivacao, int numeroSessao,
                                           const std::string& dadosVenda, TVenda& pVenda) = 0;

    // What the tax authority holds of the sale's note (by its CHAVE_ACESSO),
    // asked when a cancellation was requested and its reply never came. The
    // answer is a line in the cancellation reply layout, its field 1 the
    // session given: code "07000" when the note carries a registered
    // cancellation event, field 7 then that event's reply XML in Base64 (of
    // its ANSI text) with chNFe and nProt, as the cancellation itself would
    // have answered; any other code when the note has no cancellation event,
    // so that it may be cancelled now. Raises when the authority cannot tell
    // (no answer, a situation it does not report): the cancellation must not
    // be sent again then. The default cannot ask and raises.
    virtual std::string ConsultarNFCe(int numeroSessao, TVenda& pVenda)
    {
        (void)numeroSessao;
        (void)pVenda;
        throw Exception("Consulta da NFC-e não disponível neste emissor");
    }
};
