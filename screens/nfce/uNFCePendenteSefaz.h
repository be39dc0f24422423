#pragma once
// The sales whose NFC-e was signed but never confirmed by the tax authority
// (status 35). "Consultar" asks the authority for the current row's status
// (an authorised note is recorded by the business object and leaves the
// list); "Inutilizar" voids the row's number after a supervisor's
// authorisation, the operator's confirmation and the justification.
// Failures go to the application-wide handler with the button enabled
// again; the wait window and the keyboard are released on every path.

#include "platform/ui/uForms.h"

#include "screens/uControllerLogin.h"

#include <memory>

class QLabel;
class QPushButton;
class TBLLNFCe;
class TClientDataSet;
class TDBGrid;

class TfNFCePendenteSefaz : public TForm {
    Q_OBJECT
public:
    explicit TfNFCePendenteSefaz(QWidget* parent = nullptr, TCriadorViewLogin criarLogin = CriarViewLoginPadrao);
    ~TfNFCePendenteSefaz() override;

    // The button handlers.
    void btnConsultarClick();
    void btnInutilizarClick();
    void btnBaixarXMLClick();
    // The list again from the database.
    void AtualizarLista();

    TClientDataSet& cdsPendentes() { return *FPendentes; }

    QLabel* Label1;
    TDBGrid* DBGrid1;
    QPushButton* btnConsultar;
    QPushButton* btnInutilizar;
    QPushButton* btnBaixarXML;

protected:
    void FormKeyUp(int& key, Qt::KeyboardModifiers shift) override;

private:
    void Consultar();
    void Inutilizar();
    void BaixarXML();

    TBLLNFCe* FBLLNFCe;
    TCriadorViewLogin FCriarLogin;
    std::unique_ptr<TClientDataSet> FPendentes;
};
