#pragma once
// What the search edit and the quick-search dialog need of a quick-search
// component: the table it looks up, its columns, its dataset, the values it
// found and the cache of its last dialog search.

#include "platform/uVariant.h"

#include <functional>
#include <string>
#include <vector>

class TClientDataSet;

// A column of a search grid.
struct TColunaGrid {
    std::string FieldName;
    std::string Title;
    int Width = 64;
    // Calculated columns are shown but do not sort.
    bool Calculado = false;
    // Number mask of the column ("###,###,##0.00"); empty = the value as text.
    std::string DisplayFormat;
    bool AlinhadoDireita = false;
};

// Text of a grid cell, as the program's data grids show it (DisplayText):
// numbers of a column with a display format go through the mask with the
// process-wide format settings; null is empty.
std::string TextoDaCelula(const TColunaGrid& coluna, const class Variant& valor);
using TColunasGrid = std::vector<TColunaGrid>;

enum TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };

class IBuscaRapida {
public:
    virtual ~IBuscaRapida() = default;

    virtual std::string NomeTabela() const = 0;
    virtual std::string CampoChave() const = 0;
    virtual std::string CampoLista() const = 0;
    virtual TClientDataSet* ClientDataSet() const = 0;
    virtual std::string FiltroDefault() const = 0;
    virtual void SetFiltroDefault(const std::string& filtro) = 0;
    virtual const TColunasGrid& ColunasGrid() const = 0;
    virtual int FormWidth() const = 0;
    virtual int FormHeight() const = 0;
    virtual TEditCharCase CharCase() const = 0;
    virtual std::string CampoDefaultParaPesquisa() const = 0;
    virtual bool Cache() const = 0;

    // The last key and description found (Null when none).
    virtual Variant ValorChave() const = 0;
    virtual Variant ValorLista() const = 0;
    virtual void SetValorChave(const Variant& v) = 0;
    virtual void SetValorLista(const Variant& v) = 0;

    // Called after every search in the dialog.
    virtual void DoAfterOpen() = 0;

    // The cache of the last dialog search.
    virtual bool Cacheado() const = 0;
    virtual std::string CacheTexto() const = 0;
    virtual Variant CacheChave() const = 0;
    virtual void SetCacheBusca(bool cacheado, const std::string& texto, const Variant& chave) = 0;

    // Looks the key up and refreshes ValorChave/ValorLista.
    virtual bool ExisteValorChave(const std::string& pValor) = 0;
};

// The quick-search dialog lives with the screens, which install it at
// start-up (InstalaDialogosOperador): it opens for the component and answers
// true when the operator chose a row (ValorChave and ValorLista then hold
// it). Without one installed nothing is chosen.
using TDialogoBuscaRapida = bool (*)(IBuscaRapida& busca);
void SetDialogoBuscaRapida(TDialogoBuscaRapida dialogo);
bool AbrirDialogoBuscaRapida(IBuscaRapida& busca);
