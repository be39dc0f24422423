#pragma once
// The batch-split utility's form: the batch file, the destination folder,
// the progress and the "Executar" button.

#include "platform/ui/uForms.h"

#include "screens/sat/uIViewManutencaoSat.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

class TfViewQuebrarLoteXML : public TForm, public IViewQuebrarLoteXML {
    Q_OBJECT
public:
    explicit TfViewQuebrarLoteXML(IControllerQuebrarLoteXML& controller, QWidget* parent = nullptr);
    ~TfViewQuebrarLoteXML() override;

    std::string GetFileNameLoteXML() override;
    void SetQuantidadeDeCupons(int qtd) override;
    std::string GetPastaDestino() override;
    void MostrarForm() override;

    QLineEdit* FilenameEdit1;
    QPushButton* btnFilenameEdit1;
    QLineEdit* DirectoryEdit1;
    QPushButton* btnDirectoryEdit1;
    QLabel* Label3;
    QProgressBar* ProgressBar1;
    QPushButton* btnExecutar;

    // "Executar": the button stays disabled while the batch is split.
    void btnExecutarClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    IControllerQuebrarLoteXML* FController;
    int FQuantidadeDeCupons = 0;
};
