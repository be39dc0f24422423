#pragma once
// What the screen benchmarks put around the real sale screen: every
// question answered Yes, no other screen opened (a benchmark that needs one
// overrides it), and the sale view running the measurement instead of its
// modal loop.

#include "platform/uDialogs.h"

#include "screens/sale/uITelasVenda.h"
#include "screens/sale/uViewVenda3.h"

#include "tests/support/ui/uQtTestSupport.h"

#include <functional>
#include <memory>
#include <string>

class TSimParaTudo : public IOperatorDialogs {
public:
    TModalResult MessageBox(const std::string&, const std::string&, TMsgDlgType, TMsgDlgButtons, TMsgDlgBtn) override
    {
        return mrYes;
    }
};

class TTelasNenhuma : public ITelasVenda {
public:
    void CancelarItem(TVenda*) override {}
    void DescontoNoItem(TVenda*, TBLLVenda*) override {}
    bool IdentificarConsumidor(std::string&, std::string&) override { return false; }
    void EnderecoEntrega(TVenda*) override {}
    void ConsultaPreco() override {}
    int Pesquisar(TBuscaRapida&) override { return 0; }
    std::unique_ptr<TUsuario> Supervisor() override { return nullptr; }
    bool InputQuery(const std::string&, const std::string&, std::string&) override { return false; }
    void Pagamento(TVenda*, TSatProxy*, TBLLVendaArquivo*, TBLLVenda*, char) override {}
    void VendasPendentes(IControllerVenda&) override {}
    void VendasEfetuadas() override {}
    void CancelamentoVenda(int, bool, TSatProxy*) override {}
    bool ImportarVendaRapida(std::unique_ptr<TVenda>&, int, TBLLVenda*) override { return false; }
    void ImportarPedido(std::unique_ptr<TVenda>&) override {}
    void ImportarPedidos(std::unique_ptr<TVenda>&, TBLLVenda*) override {}
};

class TViewMedida : public TfViewVenda3 {
public:
    TViewMedida(IControllerVenda& c, std::function<void(TfViewVenda3&)> medir) : TfViewVenda3(c), FMedir(medir) {}
    void MostrarModal() override
    {
        resize(1280, 720);
        show();
        ProcessEvents();
        FMedir(*this);
        hide();
    }

private:
    std::function<void(TfViewVenda3&)> FMedir;
};
