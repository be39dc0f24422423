/*
 * Lets the operator pick a batch file and a destination folder and starts the split. The file name
 * is pushed to the controller as it changes, while the folder is held in its box until asked for
 * through GetPastaDestino. During a run the controller sees the progress bar and label only
 * through two small adapters, which keep Qt out of its interface. The run happens inside the click
 * handler, so the screen repaints when the controller calls Repintar.
 */
#include "screens/sat/uViewQuebrarLoteXML.h"

#include "platform/ui/uApplicationErrors.h"
#include "platform/ui/uDialogosPadrao.h"

#include "screens/sat/uControllerQuebrarLoteXML.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// Borrows the bar; the form remains its owner.
class TBarraProgresso : public IBarraProgressoLote {
public:
    explicit TBarraProgresso(QProgressBar* pb) : FPB(pb) {}
    void SetMaximo(int maximo) override { FPB->setMaximum(maximo); }
    // QProgressBar ignores a value outside its range, so the maximum has to be set before the
    // positions that depend on it.
    void SetPosicao(int posicao) override { FPB->setValue(posicao); }
    // A new QProgressBar reports -1 until a position is set, so a caller that counts up from this
    // value should set 0 first.
    int GetPosicao() override { return FPB->value(); }
    void SetVisivel(bool visivel) override { FPB->setVisible(visivel); }

private:
    QProgressBar* FPB;
};

class TRotuloStatus : public IRotuloStatusLote {
public:
    explicit TRotuloStatus(QLabel* label) : FLabel(label) {}
    void SetTexto(const std::string& texto) override { FLabel->setText(QString::fromStdString(texto)); }
    void SetVisivel(bool visivel) override { FLabel->setVisible(visivel); }
    // Handles all pending events, clicks and keys included, not just painting. This is why
    // btnExecutarClick disables its button before the run.
    void Repintar() override { QCoreApplication::processEvents(); }

private:
    QLabel* FLabel;
};

}  // namespace

// The form's constructor stores the controller's address and calls nothing on it. That matters
// because the controller creates its screen from its own constructor, when it may not be fully
// built.
std::unique_ptr<IViewQuebrarLoteXML> CriarViewQuebrarLoteXMLPadrao(IControllerQuebrarLoteXML& controller)
{
    return std::make_unique<TfViewQuebrarLoteXML>(controller);
}

TfViewQuebrarLoteXML::TfViewQuebrarLoteXML(IControllerQuebrarLoteXML& controller, QWidget* parent)
    : TForm(parent), FController(&controller)
{
    setObjectName("fViewQuebrarLoteXML");
    setWindowTitle("Utilitário de correção");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto* label1 = new QLabel("Arquivo xml com o lote de CFEs emitidos", this);
    FilenameEdit1 = new QLineEdit(this);
    FilenameEdit1->setObjectName("FilenameEdit1");
    btnFilenameEdit1 = new QPushButton("...", this);
    btnFilenameEdit1->setObjectName("btnFilenameEdit1");
    auto* label2 = new QLabel("Pasta onde serão salvo os arquivos xml de cada CFE contida no arquivo de lote", this);
    DirectoryEdit1 = new QLineEdit(this);
    DirectoryEdit1->setObjectName("DirectoryEdit1");
    btnDirectoryEdit1 = new QPushButton("...", this);
    btnDirectoryEdit1->setObjectName("btnDirectoryEdit1");
    Label3 = new QLabel("0/0", this);
    Label3->setObjectName("Label3");
    // The label and the bar start hidden and appear when the controller calls SetVisivel on their
    // adapters.
    Label3->setVisible(false);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setVisible(false);
    btnExecutar = new QPushButton("Executar", this);
    btnExecutar->setObjectName("btnExecutar");
    // The whole screen by keys: the file, the folder, then the run.
    TeclaDoBotao(btnFilenameEdit1, Qt::Key_F2);
    TeclaDoBotao(btnDirectoryEdit1, Qt::Key_F3);
    TeclaDoBotao(btnExecutar, Qt::Key_F5);

    auto* layout = new QGridLayout(this);
    layout->addWidget(label1, 0, 0, 1, 2);
    layout->addWidget(FilenameEdit1, 1, 0);
    layout->addWidget(btnFilenameEdit1, 1, 1);
    layout->addWidget(label2, 2, 0, 1, 2);
    layout->addWidget(DirectoryEdit1, 3, 0);
    layout->addWidget(btnDirectoryEdit1, 3, 1);
    auto* rodape = new QHBoxLayout;
    rodape->addWidget(Label3);
    rodape->addWidget(ProgressBar1, 1);
    rodape->addWidget(btnExecutar);
    layout->addLayout(rodape, 4, 0, 1, 2);
    resize(576, 226);

    // The chosen file reaches the controller on every change and when the
    // operator leaves the box.
    connect(FilenameEdit1, &QLineEdit::textChanged, this,
            [this](const QString& t) { FController->SetFileNameLote(t.toStdString()); });
    connect(FilenameEdit1, &QLineEdit::editingFinished, this,
            [this] { FController->SetFileNameLote(FilenameEdit1->text().toStdString()); });
    connect(btnFilenameEdit1, &QPushButton::clicked, this, [this] {
        const QString f = EscolherArquivo(this, QString(), FilenameEdit1->text(), "Arquivos XML (*.XML *.xml)");
        // Setting the text fires textChanged, which hands the name to the controller, so no
        // separate call is needed. An empty answer keeps the previous choice.
        if (!f.isEmpty()) FilenameEdit1->setText(f);
    });
    connect(btnDirectoryEdit1, &QPushButton::clicked, this, [this] {
        const QString d = EscolherPasta(this, QString(), DirectoryEdit1->text());
        // No signal passes the folder on; the controller interface has no setter for it and the
        // box is its only store.
        if (!d.isEmpty()) DirectoryEdit1->setText(d);
    });
    connect(btnExecutar, &QPushButton::clicked, this, [this] { btnExecutarClick(); });
}

TfViewQuebrarLoteXML::~TfViewQuebrarLoteXML() = default;

std::string TfViewQuebrarLoteXML::GetFileNameLoteXML() { return FilenameEdit1->text().toStdString(); }

void TfViewQuebrarLoteXML::SetQuantidadeDeCupons(int qtd) { FQuantidadeDeCupons = qtd; }

std::string TfViewQuebrarLoteXML::GetPastaDestino() { return DirectoryEdit1->text().toStdString(); }

void TfViewQuebrarLoteXML::MostrarForm() { ShowModal(); }

void TfViewQuebrarLoteXML::btnExecutarClick()
{
    btnExecutar->setEnabled(false);
    // Both adapters live on the stack of this call, so the controller may use them during Executar
    // but must not keep them afterwards.
    TBarraProgresso pb(ProgressBar1);
    TRotuloStatus rotulo(Label3);
    // Errors raised by the split are handled inside Protegido, and the button is then enabled
    // again for another try.
    Protegido([&] { FController->Executar(pb, rotulo); });
    btnExecutar->setEnabled(true);
}

// Opens centred on the screen.
void TfViewQuebrarLoteXML::showEvent(QShowEvent* e)
{
    TForm::showEvent(e);
    // On a free area of 1920x1040 at the origin, a 576x226 form goes to (959-287, 519-112), that
    // is (672, 407).
    if (QScreen* tela = screen() ? screen() : QGuiApplication::primaryScreen())
        move(tela->availableGeometry().center() - rect().center());
}
