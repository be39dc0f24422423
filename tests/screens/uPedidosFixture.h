#pragma once
// The order and quick-sale screens opened directly on fresh embedded local
// and back-office databases (see uDialogosVendaFixture.h), with the
// back-office orders and quick sales each case writes: customers MARIA DA
// SILVA (2, a CPF), MERCADO BOM PRECO (3, a CNPJ) and JOSE SEM DOCUMENTO
// (4, a document of 13 characters), parameters 215 and 291 off, 305 at 1.

#include "tests/screens/uDialogosVendaFixture.h"

#include <string>
#include <vector>

struct TLinhaPedido {
    int procod;
    double qtd;
    double preco;
};

struct TLinhaVendaRapida {
    int procod;
    double qtd;
    double preco;
    const char* status = nullptr;  // "*" cancelled; nullptr none
};

class TPedidosTest : public TDialogosVendaTest {
protected:
    void SetUp() override;

    // An order of the back office; PEDTOT is the sum of its lines, each line
    // carrying the product's reference and unit.
    void Pedido(int pednum, int clicod, const std::vector<TLinhaPedido>& linhas, const std::string& situacao = "P",
                const std::string& obs = "", const std::string& protocolo = "");
    // A pending quick sale dated today + dias, with its daily number and
    // order-pad number.
    void VendaRapida(int cupnum, int numeroDia, int nrComanda, int dias, const std::vector<TLinhaVendaRapida>& linhas,
                     int clicod = 2);
    void Parametro(int id, const std::string& valor);
    std::string Retaguarda(const std::string& sql) { return TTestDatabases::Linhas(db.BackOffice(), sql); }
    // The message boxes since the last call, "caption: text".
    std::vector<std::string> NovasCaixas();

private:
    size_t FVistas = 0;
};

// The products and quantities of a sale's live items, "procod x qtd;".
std::string ItensDaVenda(const TVenda* v);
