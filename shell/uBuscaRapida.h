#pragma once
// Quick search over one back-office table through an in-memory dataset:
// finds a row by its key, counts the rows the fixed filter lets through, and
// opens the search dialog. Table, column names and the fixed filter are the
// component's configuration and go into the statement text; every value
// looked up travels as a parameter.

#include "platform/db/uComponent.h"
#include "platform/uVariant.h"

#include "shell/uIBuscaRapida.h"

#include <functional>
#include <string>

// A grid column as the component keeps it: the dialog is shown only the
// visible ones.
struct TColunaBusca : TColunaGrid {
    bool Visivel = true;
};

class TBuscaRapida : public TComponent, public IBuscaRapida {
public:
    explicit TBuscaRapida(TComponent* AOwner = nullptr) : TComponent(AOwner) {}

    // ---- configuration
    std::string NomeTabela() const override { return FNomeTabela; }
    void SetNomeTabela(const std::string& v) { FNomeTabela = v; }
    std::string CampoChave() const override { return FCampoChave; }
    void SetCampoChave(const std::string& v) { FCampoChave = v; }
    std::string CampoLista() const override { return FCampoLista; }
    void SetCampoLista(const std::string& v) { FCampoLista = v; }
    TClientDataSet* ClientDataSet() const override { return FClientDataSet; }
    void SetClientDataSet(TClientDataSet* v) { FClientDataSet = v; }
    std::string MascaraChave() const { return FMascaraChave; }
    void SetMascaraChave(const std::string& v) { FMascaraChave = v; }
    std::string FiltroDefault() const override { return FFiltroDefault; }
    void SetFiltroDefault(const std::string& filtro) override { FFiltroDefault = filtro; }
    // The visible columns, in order.
    const TColunasGrid& ColunasGrid() const override { return FVisiveis; }
    // Every column, hidden ones included.
    const std::vector<TColunaBusca>& Colunas() const { return FColunas; }
    void SetColunas(std::vector<TColunaBusca> colunas);
    void SetColunaVisivel(int index, bool visivel);
    int FormWidth() const override { return FFormWidth; }
    void SetFormWidth(int v) { FFormWidth = v; }
    int FormHeight() const override { return FFormHeight; }
    void SetFormHeight(int v) { FFormHeight = v; }
    TEditCharCase CharCase() const override { return FCharCase; }
    void SetCharCase(TEditCharCase v) { FCharCase = v; }
    std::string CampoDefaultParaPesquisa() const override { return FCampoDefaultParaPesquisa; }
    void SetCampoDefaultParaPesquisa(const std::string& v) { FCampoDefaultParaPesquisa = v; }
    bool Cache() const override { return FCache; }
    void SetCache(bool v) { FCache = v; }
    std::function<void(TBuscaRapida&)> onAfterOpen;

    // ---- values found
    Variant ValorChave() const override { return FValorChave; }
    Variant ValorLista() const override { return FValorLista; }
    void SetValorChave(const Variant& v) override { FValorChave = v; }
    void SetValorLista(const Variant& v) override { FValorLista = v; }

    void DoAfterOpen() override
    {
        if (onAfterOpen) onAfterOpen(*this);
    }

    bool Cacheado() const override { return FCacheado; }
    std::string CacheTexto() const override { return FCacheTexto; }
    Variant CacheChave() const override { return FCacheChave; }
    void SetCacheBusca(bool cacheado, const std::string& texto, const Variant& chave) override
    {
        FCacheado = cacheado;
        FCacheTexto = texto;
        FCacheChave = chave;
    }

    // ---- operations
    bool ExisteValorChave(const std::string& pValor) override;
    // The description of the row whose key is pValor (Null when none).
    Variant ExisteValorLista(const Variant& pValor);
    int QuantasOpcoesExistem();
    // Key of the first row the server returns (Null when none).
    Variant ValorChavePrimeiraOpcao();
    void Limpar();
    // Opens the search dialog; true when the operator chose a row.
    bool showFormBusca();

private:
    bool BuscaChave(const Variant& valor);
    TClientDataSet& DataSet() const;

    std::string FNomeTabela, FCampoChave, FCampoLista, FMascaraChave, FFiltroDefault;
    TClientDataSet* FClientDataSet = nullptr;
    std::vector<TColunaBusca> FColunas;
    TColunasGrid FVisiveis;
    int FFormWidth = 600;
    int FFormHeight = 410;
    TEditCharCase FCharCase = ecNormal;
    std::string FCampoDefaultParaPesquisa;
    bool FCache = false;
    Variant FValorChave, FValorLista;
    bool FCacheado = false;
    std::string FCacheTexto;
    Variant FCacheChave;
};
