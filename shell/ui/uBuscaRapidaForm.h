#pragma once
// The quick-search dialog: a search field over one column of a back-office
// table, the matching rows in a grid the operator sorts by clicking a title,
// and the chosen row's key and description handed back to the component.

#include "platform/uVariant.h"
#include "platform/ui/uForms.h"

#include "shell/uIBuscaRapida.h"

#include <QString>

#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QTableWidget;
class QToolButton;

// Opens the quick-search dialog for the component; true when the operator
// chose a row (ValorChave and ValorLista then hold it). It is the quick
// search's dialog (SetDialogoBuscaRapida) in every program that links it.
bool showFormBusca(IBuscaRapida& busca);

class TfBuscaRapidaForm : public TForm {
    Q_OBJECT
public:
    TfBuscaRapidaForm(IBuscaRapida& busca, const TColunasGrid& colunas);
    ~TfBuscaRapidaForm() override;

    Variant wValorChaveEscolhido;
    std::string campoBusca;

    // Runs the search with the typed text.
    void AplicarFiltro();
    // The sort order in force ("idxNorma" or "idxDesc" + field name, or "").
    const std::string& IndiceAtivo() const { return FIndiceAtivo; }
    int LinhaAtual() const;
    int Linhas() const { return static_cast<int>(FLinhas.size()); }
    QString Celula(int linha, const std::string& campo) const;
    void OrdenaPelaColuna(int coluna);

    QLabel* lbCampo;
    QLineEdit* edtBusca;
    QCheckBox* chkMaiusculas;
    QToolButton* btnBuscar;
    QLabel* lbDica;
    QTableWidget* Grid;
    QLabel* StatusBar1;

protected:
    void FormKeyDown(int& key, Qt::KeyboardModifiers shift) override;
    void done(int result) override;

private:
    struct TLinha {
        std::vector<Variant> valores;  // one per grid column
        Variant chave, lista;
    };
    void MostraLinhas();
    void TextoMudou(const QString& texto);
    void LimpaBusca();
    void Confirma();
    void Cancela();
    void Posiciona(const Variant& chave);
    int ColunaDoCampo(const std::string& campo) const;

    IBuscaRapida& FBusca;
    TColunasGrid FColunas;
    std::vector<TLinha> FLinhas;
    std::string FIndiceAtivo;
    bool FEscrevendo = false;
};
