#pragma once
// The sale a fresh demo installation must take through the business layer,
// run inside the program (its connections, terminal, operator and fiscal
// device as the start-up left them), and the same sale opened again after
// a restart. Kept apart from the Qt tests: the CF-e headers cannot follow
// Qt's, whose "emit" macro they would meet.

// Opens the cash session with a change fund, sells three products by
// barcode (one weighed), pays with the credit card and cash with change,
// issues the coupon on the demo's fiscal device, finishes, archives and
// posts the sale. Returns the sale number (0 after a failed assertion).
int VenderNaDemo();

// Opens the demo terminal's cash session with a change fund, as the cash
// screen does.
void AbrirCaixaDemo();

// Opens the sale again and checks it, its posted copy and its coupon read
// back from the archive.
void ConferirVendaDemo(int pNVenda);

// Totals of the demo sale.
inline constexpr double TotalVendaDemo = 76.41;
inline constexpr double TrocoVendaDemo = 3.59;
