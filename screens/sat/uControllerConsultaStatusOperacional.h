#pragma once
// The operational-status screen: the 28 fields of the device status in a
// grid, each with what it means.

#include "screens/sat/uIViewManutencaoSat.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class ISatProxyOperador;
class TBLLVenda;
class TSatProxy;

using TCriadorViewConsultaStatusOperacional =
    std::function<std::unique_ptr<IViewConsultaStatusOperacional>(IControllerConsultaStatusOperacional&)>;
std::unique_ptr<IViewConsultaStatusOperacional> CriarViewConsultaStatusOperacionalPadrao(
    IControllerConsultaStatusOperacional& controller);

class TControllerConsultaStatusOperacional : public IControllerConsultaStatusOperacional {
public:
    // Creates a fiscal proxy with a sale business object on the connection
    // module's local and back-office connections (the proxy reads the status
    // at once: a device that does not answer 10000 keeps the screen from
    // opening), then the screen; shows the model and the screen modally and
    // returns when it has closed. The grid stays empty until "Nova
    // Consultar".
    explicit TControllerConsultaStatusOperacional(
        const TCriadorViewConsultaStatusOperacional& criarView = CriarViewConsultaStatusOperacionalPadrao,
        ISatProxyOperador* pOperador = nullptr);
    ~TControllerConsultaStatusOperacional() override;

    void Consultar() override;
    void Fechar() override;

private:
    std::unique_ptr<TBLLVenda> FBLLVenda;
    std::unique_ptr<TSatProxy> FSatProxy;
    std::unique_ptr<IViewConsultaStatusOperacional> FTela;
};

// One row of the status grid (the screen's cdsResposta), texts in UTF-8.
struct TLinhaStatusSat {
    std::string Campo;
    std::string Valor;
    int Indice = 0;
    std::string Descricao;
};
// The 28 rows of a status in reply order; an empty date shows empty.
std::vector<TLinhaStatusSat> LinhasStatusSat(const TStatusSat& pStatus);

// The main menu's entry ("Status Operacional").
void AbrirConsultaStatusOperacional();
