#pragma once
// The screens the sale screen opens, behind one interface: the program
// opens the real dialogs, tests script them. Each gets the sale by
// reference and never frees it.

#include <memory>
#include <string>

class IControllerVenda;
class TBLLVenda;
class TBLLVendaArquivo;
class TBuscaRapida;
class TSatProxy;
class TUsuario;
class TVenda;

class ITelasVenda {
public:
    virtual ~ITelasVenda() = default;
    // Item cancellation (asks for its own authorisation).
    virtual void CancelarItem(TVenda* pVenda) = 0;
    virtual void DescontoNoItem(TVenda* pVenda, TBLLVenda* pBLLVenda) = 0;
    // The consumer's document and name, filled with the current ones; true
    // when confirmed.
    virtual bool IdentificarConsumidor(std::string& pCPF, std::string& pNome) = 0;
    virtual void EnderecoEntrega(TVenda* pVenda) = 0;
    virtual void ConsultaPreco() = 0;
    // Opens a quick search; the chosen row's key (0 when none was chosen).
    virtual int Pesquisar(TBuscaRapida& pBusca) = 0;
    // The supervisor prompt; nullptr when it was given up.
    virtual std::unique_ptr<TUsuario> Supervisor() = 0;
    // The input box of a text; false when cancelled (the text is then kept).
    virtual bool InputQuery(const std::string& pTitulo, const std::string& pPrompt, std::string& pValor) = 0;
    // Payment screen with the wallet of that key preselected; returns when
    // it has closed.
    virtual void Pagamento(TVenda* pVenda, TSatProxy* pSatProxy, TBLLVendaArquivo* pBLLVendaArquivos,
                           TBLLVenda* pBLLVenda, char pKey) = 0;
    virtual void VendasPendentes(IControllerVenda& pController) = 0;
    virtual void VendasEfetuadas() = 0;
    virtual void CancelamentoVenda(int pNVenda, bool pPedirSenha, TSatProxy* pSatProxy) = 0;
    // Quick-sale import; true when the operator confirmed. The sale is built
    // there when none was open, and whatever was imported stays in it also
    // when the operator did not confirm.
    virtual bool ImportarVendaRapida(std::unique_ptr<TVenda>& pVenda, int pNumero, TBLLVenda* pBLLVenda) = 0;
    virtual void ImportarPedido(std::unique_ptr<TVenda>& pVenda) = 0;
    virtual void ImportarPedidos(std::unique_ptr<TVenda>& pVenda, TBLLVenda* pBLLVenda) = 0;
};

// The program's screens. The ones not part of the program yet open nothing.
std::unique_ptr<ITelasVenda> CriarTelasVendaPadrao();
