#pragma once
// Sales taken through the fiscal proxy on the terminal's device for the
// pending and finished lists: issued and archived, cancelled, or sent with
// the reply lost. Kept apart from the Qt tests: the CF-e headers cannot
// follow Qt's, whose "emit" macro they would meet.

#include <memory>
#include <string>

class TBLLVenda;
class TVenda;

// The archive reads its stored XML through the fiscal library's reader, as
// the program installs it at start-up; nullptr-safe removal with false.
void InstalarLeitorFiscal(bool pInstalar);

// The fiscal journal the sale logic asks before deleting a sale, on the
// connection module's connections, as the program installs it.
void InstalarJornalFiscal(bool pInstalar);

// Pays the sale in cash (wallet 1), issues it on the device, finishes it
// (status 50 when pImpressa, else 40) and archives its XML. Returns the XML.
std::string EmitirVenda(TBLLVenda& pBLL, TVenda& pVenda, bool pImpressa = true);

// Cancels an issued sale on the device and archives the cancellation.
void CancelarVendaEmitida(TBLLVenda& pBLL, std::unique_ptr<TVenda>& pVenda);

// The fiscal journal the sale logic asks before deleting a sale, on the
// connection module's connections, as the program installs it.
void InstalarJornalFiscal(bool pInstalar);

// Pays the sale in cash, sends it to the device and journals only the
// request, as when the program stopped before the reply was read; the sale
// is then back at status 10. Returns the CF-e the device signed (UTF-8),
// or "" when pAlcancaDispositivo is false (the request never reached it).
std::string EnviarSemResposta(TBLLVenda& pBLL, TVenda& pVenda, bool pAlcancaDispositivo = true);

// Whether the journal holds a readable issued reply for the sale.
bool JornalTemEmissao(const TVenda& pVenda);
