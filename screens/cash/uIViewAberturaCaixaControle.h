#pragma once
// The cash opening screen and its controller, without Qt: the screen shows
// the operator and the terminal and takes the change fund; the controller
// opens the session.

class TUsuario;
class TCaixaPDV;

class IControllerAberturaCaixaControle {
public:
    virtual ~IControllerAberturaCaixaControle() = default;
    // Opens the session with the typed fund and closes the screen; a
    // refusal is raised and the screen stays as it was.
    virtual void confirmar() = 0;
    // Closes the screen; nothing is written.
    virtual void cancelar() = 0;
};

class IViewAberturaCaixaControle {
public:
    virtual ~IViewAberturaCaixaControle() = default;
    // Shows the screen modally; returns when it has closed.
    virtual void MostrarForm() = 0;
    virtual void Fechar() = 0;
    // The fund typed; raises the text + " Não é um valor decimal válido".
    virtual double getFundoTroco() = 0;
    virtual void setFundoTroco(double pValor) = 0;
    virtual TUsuario* getUsuarioAbriu() = 0;
    virtual void SetOperador(TUsuario* pOperador) = 0;
    virtual void SetCaixaPDV(TCaixaPDV* pCaixaPDV) = 0;
};
