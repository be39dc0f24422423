#pragma once
// What the main menu's controller asks of its view: the status-bar panels,
// the controls that depend on the terminal, the actions, the version text,
// and closing. The Qt form implements it; tests use a scripted one.

#include <string>

enum TAcaoMenu {
    acTodasOperacoesCX,
    acTelaVenda,
    acNFCes,
    acTEF,
    acTestarSat,
    acConsultaPreco,
    acConsultaStatusOperacional,
    acParametrosSistema
};
inline constexpr int QuantidadeAcoesMenu = 8;

enum TControleMenu { cmLblContingencia, cmLblHomologacao, cmBtnConsultaStatus, cmBtnNFCes, cmBtnConfigure, cmBtnTEF };

// The keys the menu reacts to, as the view recognises them.
enum TTeclaMenu { tmNenhuma, tmF2, tmF4, tmF5, tmF10, tmF11, tmF12, tmCtrlA, tmLetraM, tmCtrlP };

class IViewMenu {
public:
    virtual ~IViewMenu() = default;
    virtual void SetVersao(const std::string& texto) = 0;
    // Panels counted from 0: operator, terminal, cash state, printer, fiscal device.
    virtual void SetPainel(int indice, const std::string& texto) = 0;
    virtual void SetControleVisivel(TControleMenu controle, bool visivel) = 0;
    virtual void SetAcaoHabilitada(TAcaoMenu acao, bool habilitada) = 0;
    // The status line of the jobs that failed in the background (posting
    // pending sales, sending cash movements, commissions); "" hides it.
    virtual void SetAvisoTarefas(const std::string& texto) { (void)texto; }
    // Lets pending paint events run so the status bar shows at once.
    virtual void ProcessarMensagens() = 0;
    // Closes the form (which ends the program) when it may close.
    virtual void Fechar() = 0;
};
