#pragma once
// The pending-sales list of the sale screen and its controller, without Qt:
// the local sales still to be finished, to take one up again, delete one
// with a reason, or attach a CF-e XML file to one before taking it up.

#include "platform/db/uDataPacket.h"

#include <string>

// Virtual key codes the list's key handlers get.
enum TTeclaPendente : int { tpDelete = 0x2E, tpF2 = 0x71 };

class IControllerPendente {
public:
    virtual ~IControllerPendente() = default;
    virtual void Recuperar() = 0;
    virtual void ImportarXML() = 0;
    virtual void Excluir() = 0;
    virtual void Fechar() = 0;
    // The form's keys, seen before the focused control; a handled key is set
    // to 0. Enter comes as '\r', Escape as '\x1b'.
    virtual void FormKeyUp(int& key) = 0;
    virtual void FormKeyPress(char& key) = 0;
};

class IViewPendente {
public:
    virtual ~IViewPendente() = default;
    // Loads the rows (NVENDA, CLINOME, STCOD, VALOR, QTDITENS, OBS) and sets
    // the status text.
    virtual void SetListaPendentes(const OleVariant& cdsData) = 0;
    // The current row's NVENDA; 0 when there is none.
    virtual int getNVendaSelecionado() = 0;
    // Deletes that number's row from the list, when listed.
    virtual void RemoverNVendaDaLista(int pNVenda) = 0;
    // The file dialog of the XML import; false when no file was chosen.
    virtual bool EscolherArquivoXML(std::string& pFileName) = 0;
    // Shows the list modally; returns when it has closed.
    virtual void MostrarModal() = 0;
    virtual void Fechar() = 0;
};
