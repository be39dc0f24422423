#pragma once
// The sales issued in the open cash session, for a supervisor or the
// operator logged on the terminal: reprint the receipt (supervisor), print
// the goods-separation slip or the labels, cancel the sale, post it to the
// back office, or copy it into a new quick sale. Everything runs inside the
// constructor.

#include "screens/sale/uIViewVendaEfetuada.h"
#include "screens/uControllerLogin.h"

#include <functional>
#include <memory>
#include <string>

class TBLLVenda;
class TBLLVendaArquivo;
class TDBConnection;
class TSatProxy;
class TUsuario;

using TCriadorViewVendaEfetuada = std::function<std::unique_ptr<IViewVendaEfetuada>(IControllerVendaEfetuada&)>;
std::unique_ptr<IViewVendaEfetuada> CriarViewVendaEfetuadaPadrao(IControllerVendaEfetuada& controller);

// Opens the sale-cancellation screen for the sale (authorisation asked when
// pPedirSenha; no fiscal proxy: the cancellation makes its own).
using TCancelamentoVenda = std::function<void(int pNVenda, bool pPedirSenha, TSatProxy* pSatProxy)>;

inline constexpr const char* MensagemVendaEfetuadaSupervisor = "Operações, somente para usuários supervisor";

class TControllerVendaEfetuada : public IControllerVendaEfetuada {
public:
    // The connections default to the connection module's. Without
    // pCancelamento, "Cancelar" opens nothing.
    explicit TControllerVendaEfetuada(TCancelamentoVenda pCancelamento = {},
                                      TDBConnection* pConnectionLocalSat = nullptr,
                                      TDBConnection* pConnectionZIRADodu = nullptr,
                                      const TCriadorViewVendaEfetuada& criarView = CriarViewVendaEfetuadaPadrao,
                                      const TCriadorViewLogin& criarLogin = CriarViewLoginPadrao);
    ~TControllerVendaEfetuada() override;
    TControllerVendaEfetuada(const TControllerVendaEfetuada&) = delete;
    TControllerVendaEfetuada& operator=(const TControllerVendaEfetuada&) = delete;

    void Reimprimir() override;
    void ImprimirSeparacao() override;
    void Pesquisar() override;
    void Fechar() override;
    void Cancelar() override;
    void TransmitirSelecionada() override;
    void GerarVendaRapida() override;
    void ImprimirEtiqueta() override;
    void FormKeyUp(int& key) override;
    void FormKeyPress(char& key) override;

    // The user of the last authorisation.
    TUsuario* Supervisor() const { return FSupervisor.get(); }

private:
    void ExigirSupervisor();

    TCancelamentoVenda FCancelamento;
    TDBConnection* FConnectionLocalSat;
    TDBConnection* FConnectionZIRADodu;
    TCriadorViewLogin FCriarLogin;
    std::unique_ptr<TUsuario> FSupervisor;
    std::unique_ptr<TBLLVenda> FBLLVenda;
    std::unique_ptr<TBLLVendaArquivo> FBLLVendaArquivos;
    std::unique_ptr<IViewVendaEfetuada> FTela;
};
