#pragma once
// The sale screen and its controller, without Qt: what the controller asks
// of the screen, what the screen's help list runs through the controller,
// and the keys as the controller reads them.

#include <functional>
#include <memory>
#include <string>

class TVenda;

// Virtual key codes of the function keys, as the key-up handler gets them.
enum TTeclaVenda : int {
    tvNenhuma = 0,
    tvF1 = 0x70,
    tvF2,
    tvF3,
    tvF4,
    tvF5,
    tvF6,
    tvF7,
    tvF8,
    tvF9,
    tvF10,
    tvF11,
    tvF12
};
// Modifier keys held with a key.
enum TShiftVenda : int { ssNenhum = 0, ssShift = 1, ssAlt = 2, ssCtrl = 4 };

class IControllerVenda {
public:
    virtual ~IControllerVenda() = default;
    virtual void PesquisarCliente() = 0;
    virtual void PesquisarVendedor() = 0;
    virtual void DescontoNoItem() = 0;
    virtual void AbrirVenda(int pCliCod, const std::string& pCPF, const std::string& pNome) = 0;
    virtual void VenderItem(const std::string& pCodigoBarras) = 0;
    virtual void PesquisarProduto() = 0;
    virtual void AlterarQTD(double pQTD) = 0;
    virtual void ChamarTelaPagamentos(char pKey) = 0;
    virtual void FecharTela() = 0;
    virtual void BuscarVendaRapida() = 0;
    virtual void EnderecoEntrega() = 0;
    virtual void CancelaVendaOuItem() = 0;
    virtual void BuscarPedido() = 0;
    virtual void ColocarEmPendencia() = 0;
    virtual void ListarPendentes() = 0;
    // Takes a held sale over (the pending-sales screen hands it in).
    virtual void RecuperarVenda(std::unique_ptr<TVenda> pVenda) = 0;
    virtual void ReimprimirUltimoCupom() = 0;
    virtual void ExibirVendasEfetuadas() = 0;
    virtual void TEF_FuncoesADM() = 0;
    virtual void GerarVendaRapida(bool cancelar) = 0;
    // The help entries that have no operation of their own in the list run
    // what their keys run.
    virtual void nfPaulista() = 0;
    virtual void Restaurar_BuscaVendaRapida() = 0;
};

// The form's events as the controller hooks them. A key handler consumes
// the key by setting it to 0 (tvNenhuma).
struct TEventosViewVenda {
    std::function<void(char& key)> KeyPress;
    std::function<void(int& key, int shift)> KeyUp;
    // False keeps the form open.
    std::function<bool()> CloseQuery;
    std::function<void()> Activate;
};

class IViewVenda {
public:
    virtual ~IViewVenda() = default;
    virtual void LimparTela() = 0;
    virtual void SetQTD(double pQTD) = 0;
    virtual void SetUnidade(const std::string& pUnidade) = 0;
    virtual void setValorUnitario(double pValor) = 0;
    virtual void SetValorTotalItem(double pValor) = 0;
    virtual void setDisplayPrincipal(const std::string& pValor) = 0;
    virtual void SetDicaComando(const std::string& pDica) = 0;
    // Shows the sale and observes it until another one (or none) is handed
    // in; nullptr stops observing.
    virtual void SetVenda(TVenda* pVenda) = 0;
    virtual std::string getComando() = 0;
    virtual void LimpaComando() = 0;

    // Hooks the form's events.
    virtual void SetEventos(TEventosViewVenda pEventos) = 0;
    // Registers the view with the printer proxy and the terminal row, and
    // shows the marks once.
    virtual void Registrar() = 0;
    // Unregisters from the terminal row.
    virtual void RemoverRegistroCaixaPDV() = 0;
    // Shows the form modally; returns when it has closed.
    virtual void MostrarModal() = 0;
    // Closes the form (asking CloseQuery).
    virtual void Fechar() = 0;
    // Lets pending window messages run.
    virtual void ProcessarMensagens() {}
};
