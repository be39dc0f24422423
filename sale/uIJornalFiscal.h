#pragma once
// What the sale logic asks of the fiscal-device journal, which lives with the
// fiscal layer: whether the device already signed a sale (a successful sale
// reply is kept for it, CF-e or NFC-e alike). The fiscal layer installs its
// journal at start-up; the sale logic never reaches the fiscal layer itself.

#include <memory>

class IJornalFiscal {
public:
    virtual ~IJornalFiscal() = default;
    virtual bool ExisteVendaTransmitida(int pNVenda, int pNCaixa) = 0;
};

// nullptr until the fiscal layer installed one.
IJornalFiscal* JornalFiscal();
// nullptr removes it.
void SetJornalFiscal(std::shared_ptr<IJornalFiscal> pJornal);
