#pragma once
// The finished-sales list of the open cash session and its controller,
// without Qt: reprint, separation slip, labels, cancellation, posting and a
// copy into a quick sale, each on the selected sale.

#include "platform/db/uDataPacket.h"

// Virtual key codes the list's key-up handler gets.
enum TTeclaVendaEfetuada : int { teF2 = 0x71, teG = 0x47, teNumPad7 = 0x67 };

class IControllerVendaEfetuada {
public:
    virtual ~IControllerVendaEfetuada() = default;
    virtual void Reimprimir() = 0;
    virtual void ImprimirSeparacao() = 0;
    virtual void Pesquisar() = 0;
    virtual void Fechar() = 0;
    virtual void Cancelar() = 0;
    virtual void TransmitirSelecionada() = 0;
    virtual void GerarVendaRapida() = 0;
    virtual void ImprimirEtiqueta() = 0;
    // The form's keys, seen before the focused control; a handled key is set
    // to 0. Escape comes as '\x1b'.
    virtual void FormKeyUp(int& key) = 0;
    virtual void FormKeyPress(char& key) = 0;
};

class IViewVendaEfetuada {
public:
    virtual ~IViewVendaEfetuada() = default;
    // Loads the rows, sets both status panels and goes back to the sale
    // selected before, when it is still listed.
    virtual void SetListaVenda(const OleVariant& cdsData) = 0;
    // No filter is offered: both answer 0.
    virtual int getClienteEscolhidoParaPesquisa() = 0;
    virtual int getNVendaEscolhidParaPesquisa() = 0;
    // The current row's NVENDA; 0 when the list is empty or not loaded.
    virtual int getNVendaSelecionado() = 0;
    virtual void MostrarEtiqueta(bool pVisivel) = 0;
    // Shows the list modally; returns when it has closed.
    virtual void MostrarModal() = 0;
    virtual void Fechar() = 0;
};
