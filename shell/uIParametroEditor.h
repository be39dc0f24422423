#pragma once
// How the parameter service opens its screens without knowing the widget
// library: the program's start-up registers a factory that builds the typed
// editor of a value type (1 to 11) and the parameter list screen.

#include <memory>

class TParametro;
class TDMPesquisas;

// A modal screen: shown once, then freed by its opener.
class IParametroTela {
public:
    virtual ~IParametroTela() = default;
    virtual int ShowModal() = 0;
};

class IParametroEditorFactory {
public:
    virtual ~IParametroEditorFactory() = default;
    // The editor of value type pTipo (1 to 11) on a loaded parameter record;
    // the quick-search editor (type 11) also receives the search data module.
    // Answers nullptr for a type it has no editor for.
    virtual std::unique_ptr<IParametroTela> CriarEditor(int pTipo, TParametro& pParametro, TDMPesquisas* pDMCombo) = 0;
    // The parameter list screen working on the given service instance.
    virtual std::unique_ptr<IParametroTela> CriarViewParametro(TParametro& pParametros) = 0;
};

// The factory in use (borrowed; nullptr to remove it).
void SetParametroEditorFactory(IParametroEditorFactory* pFactory);
IParametroEditorFactory* GetParametroEditorFactory();
