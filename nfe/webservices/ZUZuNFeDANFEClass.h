#pragma once
// The base of the fiscal receipt reports as the NF-e component sees it: the
// two-way link with the component (each side lets go of the other when it
// is destroyed), the print type a new note takes, the print slots, and the
// texts that parts of a note print as. A slot a report class does not fill
// raises its name followed by " não implementado em: " and the class name.

#include "nfe/model/pcnConversao.h"
#include "nfe/model/pcnNFe.h"
#include "nfe/webservices/ZUZuDFeReport.h"

#include <set>
#include <sstream>
#include <string>

class TZUZuNFe;
class TZUZuDFe;

// How the approximate taxes are shown.
enum TpcnTributos { trbNenhum, trbNormal, trbSeparadamente };
// Where an item's additional information goes.
enum TinfAdcProd { infNenhum, infDescricao, infSeparadamente };
// What an item's net value takes into account.
enum TValorLiquido { TVLFrete, TVLDesconto, TVLOutros, TVLSeguros };
using TValoresLiquido = std::set<TValorLiquido>;

class TZUZuDFeDANFeReport : public TZUZuDFeReport {
public:
    TZUZuDFeDANFeReport() = default;
    ~TZUZuDFeDANFeReport() override;

    std::string ClassName() const override { return "TZUZuDFeDANFeReport"; }

    // The linked NF-e component, or none. Setting it links both ways.
    TZUZuNFe* ZUZuNFe() const { return FZUZuNFe; }
    // A DF-e component of another kind is refused: "ZUZuDANFE.NFE deve ser
    // do tipo TZUZuNFe", the old link staying.
    void SetZUZuNFe(TZUZuDFe* AValue);

    TZUZuTipoImpressao TipoDANFE() const { return FTipoDANFE; }
    virtual void SetTipoDANFE(TZUZuTipoImpressao AValue) { FTipoDANFE = AValue; }

    bool ImprimeTotalLiquido = false;
    // Given by the caller: the number, " - ", then "dd/mm/yyyy hh:nn:ss".
    std::string Protocolo;
    bool Cancelada = false;
    bool ImprimeCodigoEan = false;
    bool ImprimeInfContr = true;
    bool ExibeICMSDesoneradoComoDesconto = false;
    Currency vTribFed, vTribEst, vTribMun;
    std::string FonteTributos;
    std::string ChaveTributos;
    TpcnTributos ImprimeTributos = trbNormal;
    bool QuebraLinhaEmDetalhamentos = true;
    bool ExibeTotalTributosItem = false;
    TinfAdcProd ExibeInforAdicProduto = infDescricao;
    bool ImprimeNomeFantasia = false;
    bool ImprimeXPedNItemPed = false;

    // Print slots; a note of none means every note of the linked component.
    virtual void ImprimirDANFE(TNFe* NFE = nullptr);
    virtual void ImprimirDANFECancelado(TNFe* NFE = nullptr);
    virtual void ImprimirDANFEResumido(TNFe* NFE = nullptr);
    virtual void ImprimirDANFEPDF(TNFe* NFE = nullptr);
    virtual void ImprimirDANFEPDF(std::stringstream& AStream, TNFe* NFE = nullptr);
    virtual void ImprimirDANFEResumidoPDF(TNFe* NFE = nullptr);
    virtual void ImprimirDANFEResumidoPDF(std::stringstream& AStream, TNFe* NFE = nullptr);
    virtual void ImprimirEVENTO(TNFe* NFE = nullptr);
    virtual void ImprimirEVENTOPDF(TNFe* NFE = nullptr);
    virtual void ImprimirEVENTOPDF(std::stringstream& AStream, TNFe* NFE = nullptr);
    virtual void ImprimirINUTILIZACAO(TNFe* NFE = nullptr);
    virtual void ImprimirINUTILIZACAOPDF(TNFe* NFE = nullptr);
    virtual void ImprimirINUTILIZACAOPDF(std::stringstream& AStream, TNFe* NFE = nullptr);
    virtual void ImprimirCupomVerde(const std::string& AQRCode, const std::string& AMensagemRodape);

    // The archive sub-folders of the linked component's file settings for
    // the note being printed.
    std::string GetSeparadorPathPDF(const std::string& aInitialPath) override;

    // ------------------------------------------------ texts of a note
    // "|" or the linked component's line-break setting.
    std::string CaractereQuebraDeLinha() const;
    double CalcularValorLiquidoItem(const TNFe& ANFe, int AIndex, const TValoresLiquido& ATipos) const;
    double CalcularValorLiquidoItem(const TNFe& ANFe, int AIndex) const;
    double CalcularValorDescontoItem(const TNFe& ANFe, int AIndex) const;
    double CalcularValorDescontoTotal(const TNFe& ANFe) const;

    virtual std::string SeparadorDetalhamentos() const;
    virtual std::string ManterCodigo(const std::string& scEAN, const std::string& scProd) const;
    virtual std::string ManterNomeImpresso(const std::string& sXNome, const std::string& sXFant) const;
    virtual std::string ManterUnidades(const std::string& sUCom, const std::string& sUTrib) const;
    virtual std::string ManterQuantidades(double dQCom, double dQTrib);
    virtual std::string ManterValoresUnitarios(double dVCom, double dVTrib);
    virtual std::string ManterInfAdFisco(const TNFe& ANFe) const;
    virtual std::string TrataDocumento(const std::string& sCNPJCPF) const;
    virtual std::string ManterinfAdProd(const TNFe& ANFe, int AIndex) const;
    virtual std::string ManterXPedNItemPed(const TNFe& ANFe, int AIndex) const;
    virtual std::string ManterInfCompl(const TNFe& ANFe) const;
    virtual std::string ManterInfContr(const TNFe& ANFe) const;
    virtual std::string ManterObsFisco(const TNFe& ANFe) const;
    virtual std::string ManterProcreferenciado(const TNFe& ANFe) const;
    virtual std::string ManterVprod(double dVProd, double dvDesc) const;
    virtual std::string ManterCst(TpcnCRT dCRT, TCSOSNIcms dCSOSN, TCSTIcms dCST) const;
    virtual std::string ManterdvTotTrib(double dvTotTrib) const;
    // Description, additional information and order reference of an item.
    std::string ManterXProd(const TNFe& ANFe, int AIndex) const;

protected:
    // The component is going away: drop the link without touching it.
    void Notification(TZUZuNFe* AComponent);
    [[noreturn]] void NaoImplementado(const std::string& AOperacao) const;

private:
    friend class TZUZuNFe;
    TZUZuNFe* FZUZuNFe = nullptr;
    TZUZuTipoImpressao FTipoDANFE = tiRetrato;
};

// 14 digits as a CNPJ, 11 as a CPF, anything else unchanged.
std::string FormatarCNPJouCPF(const std::string& ADocumento);
