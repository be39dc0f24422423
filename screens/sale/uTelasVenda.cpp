// The screens the sale screen opens in the program.

#include "platform/uSysUtils.h"
#include "platform/ui/uDialogosPadrao.h"

#include "shell/uBuscaRapida.h"
#include "shell/ui/uSmartEdit.h"

#include "sale/uModelUsuario.h"

#include "screens/orders/uControllerBuscaPedido.h"
#include "screens/orders/uControllerBuscaPedidoV2.h"
#include "screens/orders/uControllerBuscaVendaRapida.h"
#include "screens/orders/uControllerEntrega.h"
#include "screens/sale/uAbrirCancelamentoVenda.h"
#include "screens/sale/uControllerCancelarItem.h"
#include "screens/sale/uControllerConsultaPreco.h"
#include "screens/sale/uControllerPagamento.h"
#include "screens/sale/uControllerPendente.h"
#include "screens/sale/uControllerVendaEfetuada.h"
#include "screens/sale/uDescontoNoItem.h"
#include "screens/sale/uITelasVenda.h"
#include "screens/sale/uTelaNomeCpf.h"
#include "screens/uControllerChamaSupervisor.h"

#include <QApplication>

namespace {

// Keeps no state: each method builds its dialog or controller as a local and lets it go on return.
// Where a controller is only declared, its constructor and destructor do all the work, so such a
// line is the whole visit to the screen and not an unused variable.
class TTelasVendaPrograma : public ITelasVenda {
public:
    void CancelarItem(TVenda* pVenda) override { TControllerCancelarItem cancelar(pVenda); }
    void DescontoNoItem(TVenda* pVenda, TBLLVenda* pBLLVenda) override
    {
        TfDescontoNoItem desconto(pVenda, pBLLVenda);
        desconto.ShowModal();
    }
    bool IdentificarConsumidor(std::string& pCPF, std::string& pNome) override
    {
        // The boxes are filled before the modal loop and read after it, while the form still
        // exists. When OK is false the caller's strings stay untouched.
        TfTelaNomeCpf tela;
        tela.edtCLICGC->SetText(pCPF);
        tela.edtCLINOME->SetText(pNome);
        tela.ShowModal();
        if (!tela.OK) return false;
        pCPF = tela.edtCLICGC->Text();
        pNome = tela.edtCLINOME->Text();
        return true;
    }
    void EnderecoEntrega(TVenda* pVenda) override { TControllerEntrega entrega(pVenda); }
    void ConsultaPreco() override { TControllerConsultaPreco consulta; }
    int Pesquisar(TBuscaRapida& pBusca) override
    {
        if (!pBusca.showFormBusca()) return 0;
        const Variant chave = pBusca.ValorChave();
        try {
            // A null key and one that does not convert to a number both end as 0, the same answer
            // as a search given up, so callers have a single "nothing chosen" value to test.
            return chave.IsNull() ? 0 : int(chave.AsInt64());
        } catch (const EConvertError&) {
            return 0;
        }
    }
    std::unique_ptr<TUsuario> Supervisor() override
    {
        TControllerChamaSupervisor supervisor;
        // The user is moved out to the caller before the controller is destroyed at the end of the
        // scope.
        return supervisor.ExtrairUsuario();
    }
    bool InputQuery(const std::string& pTitulo, const std::string& pPrompt, std::string& pValor) override
    {
        // Edited as a copy, so pValor changes only after a confirmation.
        QString texto = QString::fromStdString(pValor);
        // The leading :: is needed: inside this class the plain name finds the method itself,
        // which hides the global function. The active window as parent ties the box to the screen
        // in use.
        if (!::InputQuery(QApplication::activeWindow(), QString::fromStdString(pTitulo),
                          QString::fromStdString(pPrompt), texto))
            return false;
        pValor = texto.toStdString();
        return true;
    }
    void Pagamento(TVenda* pVenda, TSatProxy* pSatProxy, TBLLVendaArquivo* pBLLVendaArquivos, TBLLVenda* pBLLVenda,
                   char pKey) override
    {
        TControllerPagamento pagamento(pVenda, pSatProxy, pBLLVendaArquivos, pBLLVenda, pKey);
    }
    bool ImportarVendaRapida(std::unique_ptr<TVenda>& pVenda, int pNumero, TBLLVenda* pBLLVenda) override
    {
        // pVenda goes in by reference, so a sale built by the controller reaches the caller.
        // pBLLVenda is dereferenced here and must not be null. The answer is read while the
        // controller still lives.
        TControllerBuscaVendaRapida busca(pVenda, pNumero, *pBLLVenda);
        return busca.UsuarioConfirmou();
    }
    void ImportarPedido(std::unique_ptr<TVenda>& pVenda) override { TControllerBuscaPedido busca(pVenda); }
    void CancelamentoVenda(int pNVenda, bool pPedirSenha, TSatProxy* pSatProxy) override
    {
        AbrirCancelamentoVenda(pNVenda, pPedirSenha, pSatProxy);
    }
    void ImportarPedidos(std::unique_ptr<TVenda>& pVenda, TBLLVenda* pBLLVenda) override
    {
        TControllerBuscaPedidoV2 busca(pVenda, *pBLLVenda);
    }
    void VendasPendentes(IControllerVenda& pController) override { TControllerPendente pendentes(pController); }
    void VendasEfetuadas() override
    {
        // The list gets cancellation as a callback, so it opens the same screen as a direct call
        // of CancelamentoVenda. Capturing this is enough because the controller ends within this
        // call.
        TControllerVendaEfetuada efetuadas([this](int pNVenda, bool pPedirSenha, TSatProxy* pSatProxy) {
            CancelamentoVenda(pNVenda, pPedirSenha, pSatProxy);
        });
    }
    // The screens below are not part of the program yet: their keys open
    // nothing and the sale stays as it was.
};

}  // namespace

// The caller owns the result; each call makes a new object.
std::unique_ptr<ITelasVenda> CriarTelasVendaPadrao() { return std::make_unique<TTelasVendaPrograma>(); }
