#pragma once
// The item-cancellation list of the sale screen and its controller, without
// Qt: the dialog lists the items still sold, the operator chooses one by its
// sequence and the controller cancels it.

class TVenda;

class IControllerCancelarItem {
public:
    virtual ~IControllerCancelarItem() = default;
    // Escape: closes without change.
    virtual void Voltar() = 0;
    // Enter: cancels the chosen item and closes; raises the sale logic's
    // refusal and keeps the dialog.
    virtual void ConfirmarCancelamento() = 0;
    // Asked by the dialog's close event: only the controller's own close
    // operations let it close.
    virtual bool PodeFechar() const = 0;
};

class IViewCancelarItem {
public:
    virtual ~IViewCancelarItem() = default;
    // Lists the items not cancelled, newest first.
    virtual void SetVenda(TVenda* pVenda) = 0;
    // The sequence of the chosen row; 0 when the list is empty.
    virtual int GetItemParaCancelar() = 0;
    // Shows the dialog modally; returns when it has closed.
    virtual void MostrarForm() = 0;
    virtual void FecharForm() = 0;
};
