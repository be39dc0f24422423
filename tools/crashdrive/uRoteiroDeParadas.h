#pragma once
// The road the crash tests walk on a demo installation: a sale issued
// through the SAT simulator and posted, an order fetched into a second sale
// that is paid partly with store credit, issued, posted, cancelled and
// posted again. Every point where the program may be stopped between two
// writes is announced (the driver's own steps and the points inside the
// business code), and the program waits for a go-ahead on its standard
// input before it goes on; the test answers, or stops it there.
//
// Recovery is what a restarted terminal does: the start-up's settling of
// the back office, the recovery of the sale that was being issued or
// cancelled, and the posting of pending sales.

#include <string>
#include <vector>

namespace Roteiro {

// The back-office records the road needs besides the demo installation's.
inline constexpr int kPedido = 501;
inline constexpr int kClienteComCredito = 2;
inline constexpr double kCreditoInicial = 100.0;
inline constexpr int kCarteiraCredito = 4;
inline constexpr double kPagoComCredito = 10.0;

// The start-up settlement of the sales the device signed, as the program
// runs it before the first sale (printer proxy, report module and card
// proxy as the session made them); its notices are printed ("AVISO ...").
void LiquidarComoOPrograma();

// Creates the installation (demo set-up plus the road's records, the cash
// session opened) in an empty folder.
void Preparar(const std::string& pPasta);
// Walks the road, announcing its points.
void Percorrer(const std::string& pPasta);
// What the next start does.
void Recuperar(const std::string& pPasta);

// The technician's terminal set-up with the command's arguments
// (passwords from files), announcing its points; a number held by another
// installation is taken only with --assumir.
void Configurar(const std::vector<std::string>& pArgumentos);
// Starts as the program does (a warning of the start-up is printed as
// "AVISO <text>"), opens the cash when it is closed, then sells, issues and
// posts pVendas sales one after the other; each posting that fails is
// counted, and the count printed ("FALHAS n").
void Vender(const std::string& pPasta, int pVendas);
// Sells pVendas sales as Vender does, announcing the points between the
// steps of each sale (items, payment, issue, posting) where the test
// restarts the back office's server. A step that fails is told
// ("FALHA <step>: <message>") and done once more, as the cashier would; a
// posting that fails is left pending, and the pending sales are posted at
// the end.
void VenderComReinicios(const std::string& pPasta, int pVendas);

// The card road: a sale paid with the credit-card wallet through the
// card-payment proxy and the client pCliente (1 SiTef, 3 PayGo), issued
// through the SAT simulator and ended in the payment controller's order for
// that client (SiTef: confirmed, then its receipts; PayGo: receipts, then
// confirmed when they were accepted). The card program is the test's
// simulator on the installation's folders "tef/req" and "tef/resp".
inline constexpr int kCarteiraCartao = 3;
void PercorrerCartao(const std::string& pPasta, int pCliente);
// The restart of a card terminal: the start-up's card-payment proxy and the
// settlement it runs.
void RecuperarCartao(const std::string& pPasta, int pCliente);
// The clock of the card exchange's waits on a card terminal of the roads,
// whose card program is the test's simulator: a wait goes by at a
// twentieth of its time, the simulator answering at once. But it answers
// on real time, in the test's process, and on a loaded machine its
// answer (written and flushed to disk) may take longer than all seven
// shortened looks for the acknowledgement. So the clock stands still, a
// minute at most, while the request folder holds anything and the reply
// folder no acknowledgement: the simulator empties the request folder only
// once the acknowledgement due at once is written. With KIVO_TEF_PARADO
// set the card program is known to be stopped and the clock never stands
// still.
void UsarRelogioDoCartao(const std::string& pPastaReq, const std::string& pPastaResp);

// The payment road: a sale of the credit customer paid with store credit
// and the rest in cash (pCliente 0) or by card through the client pCliente
// (in one or two card payments), confirmed on the payment controller with
// its screen scripted: issued, finished, archived, drawer, printing, card
// step and credit debit.
void PercorrerPagamento(const std::string& pPasta, int pCliente, int pCartoes = 1);
// The cancellation road: a sale paid with store credit and cash (pCliente
// 0) or by card through the client pCliente, issued and posted, then
// cancelled on the cancellation screen (scripted): the device, the
// reversing movements and refunds, its documents, the card charge, the
// posting.
void PercorrerCancelamento(const std::string& pPasta, int pCliente = 0);
// pVendas sales one after the other, paid in cash, by card, with store
// credit and cash, and with two cards, in turn (cards through pCliente; 0:
// cash instead), each posted.
void VenderMisto(const std::string& pPasta, int pCliente, int pVendas);
// The restart after any of them: the start-up (the card proxy's settlement,
// then the settlement of the sales the device signed), the cashier taking
// up each pending sale on its payment screen, the posting. With pAnunciar
// its own points are announced, so that it can be stopped too.
void RecuperarPagamento(const std::string& pPasta, int pCliente, bool pAnunciar = false);

}  // namespace Roteiro
