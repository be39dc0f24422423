/*
 * Shows one device status reply as rows of a grid, with the index and description of the current
 * row in labels below it. The rows built from the reply are kept in FResposta, and grid row i
 * stands for FResposta[i]; the labels are filled from that vector, not from the grid. Button
 * clicks go out to the controller, and the controller answers through the view methods: model and
 * status in, then a modal show and a close.
 */
#include "screens/sat/uViewConsultaStatusOperacional.h"

#include "platform/ui/uApplicationErrors.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTableWidget>
#include <QVBoxLayout>

// The form keeps the address of the controller and does not own it, so the controller must outlive
// the returned view.
std::unique_ptr<IViewConsultaStatusOperacional> CriarViewConsultaStatusOperacionalPadrao(
    IControllerConsultaStatusOperacional& controller)
{
    return std::make_unique<TfViewConsultaStatusOperacional>(controller);
}

TfViewConsultaStatusOperacional::TfViewConsultaStatusOperacional(IControllerConsultaStatusOperacional& controller,
                                                                 QWidget* parent)
    : TForm(parent), FController(&controller)
{
    setObjectName("fViewConsultaStatusOperacional");
    setWindowTitle("Consulta Status Sat");
    // CustomizeWindowHint drops the default title bar buttons, so the bar shows a title without a
    // close button. The way out offered here is "Fechar" or Escape, both of which pass through the
    // controller.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    SetKeyPreview(true);

    auto* label1 = new QLabel("Sat Fiscal Modelo:", this);
    QFont f = label1->font();
    f.setPointSize(12);
    f.setBold(true);
    label1->setFont(f);
    lbModeloSat = new QLabel(this);
    lbModeloSat->setObjectName("lbModeloSat");
    lbModeloSat->setFont(f);

    DBGrid1 = new QTableWidget(0, 2, this);
    DBGrid1->setObjectName("DBGrid1");
    DBGrid1->setHorizontalHeaderLabels({"Campo", "Valor"});
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->verticalHeader()->setVisible(false);
    DBGrid1->verticalHeader()->setDefaultSectionSize(22);
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    DBGrid1->setColumnWidth(0, 320);

    auto* label2 = new QLabel("Indice:", this);
    lbIndice = new QLabel(this);
    lbIndice->setObjectName("lbIndice");
    auto* label3 = new QLabel(QString::fromUtf8("Descrição:"), this);
    lbDescricao = new QLabel(this);
    lbDescricao->setObjectName("lbDescricao");
    lbDescricao->setWordWrap(true);

    BitBtn1 = new QPushButton("Fechar", this);
    BitBtn1->setObjectName("BitBtn1");
    // Push buttons in a Qt dialog react to Enter by default; switching that off keeps Enter in the
    // grid from pressing one.
    BitBtn1->setAutoDefault(false);
    BitBtn2 = new QPushButton("Nova Consultar", this);
    BitBtn2->setObjectName("BitBtn2");
    BitBtn2->setAutoDefault(false);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName("StatusBar1");
    StatusBar1->setSizeGripEnabled(false);

    auto* topo = new QHBoxLayout;
    topo->addWidget(label1);
    topo->addWidget(lbModeloSat, 1);
    auto* indice = new QHBoxLayout;
    indice->addWidget(label2);
    indice->addWidget(lbIndice, 1);
    auto* descricao = new QHBoxLayout;
    descricao->addWidget(label3, 0, Qt::AlignTop);
    descricao->addWidget(lbDescricao, 1);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch(1);
    botoes->addWidget(BitBtn2);
    botoes->addWidget(BitBtn1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(topo);
    layout->addWidget(DBGrid1, 1);
    layout->addLayout(indice);
    layout->addLayout(descricao);
    layout->addLayout(botoes);
    layout->addWidget(StatusBar1);
    resize(977, 682);

    TeclaDoBotao(BitBtn1, Qt::Key_Escape);
    TeclaDoBotao(BitBtn2, Qt::Key_F2);

    connect(BitBtn1, &QPushButton::clicked, this, [this] { Protegido([&] { FController->Fechar(); }); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { Protegido([&] { FController->Consultar(); }); });
    // Covers moves by mouse, by arrow key and by code alike, so the labels follow the row however
    // it changes.
    connect(DBGrid1, &QTableWidget::currentCellChanged, this, [this] { MostrarLinhaAtual(); });
}

TfViewConsultaStatusOperacional::~TfViewConsultaStatusOperacional() = default;

void TfViewConsultaStatusOperacional::SetStatusSat(const TStatusSat& pStatus)
{
    // The vector is replaced before the grid is resized, because resizing can move the current
    // cell and so run MostrarLinhaAtual in the middle of this method.
    FResposta = LinhasStatusSat(pStatus);
    DBGrid1->clearContents();
    DBGrid1->setRowCount(static_cast<int>(FResposta.size()));
    for (int i = 0; i < static_cast<int>(FResposta.size()); ++i) {
        DBGrid1->setItem(i, 0, new QTableWidgetItem(QString::fromStdString(FResposta[i].Campo)));
        DBGrid1->setItem(i, 1, new QTableWidgetItem(QString::fromStdString(FResposta[i].Valor)));
    }
    // The dataset stands on its last appended record.
    if (!FResposta.empty()) DBGrid1->setCurrentCell(static_cast<int>(FResposta.size()) - 1, 0);
    // Qt signals only a change of current cell. A second reply with as many rows leaves the same
    // cell current and sends no signal, so the labels are refreshed here explicitly.
    MostrarLinhaAtual();
}

void TfViewConsultaStatusOperacional::MostrarLinhaAtual()
{
    const int linha = DBGrid1->currentRow();
    // An empty grid reports row -1, and while it shrinks the row may lie past the new data. With 2
    // rows, 0 and 1 pass and 2 clears both labels instead of reading outside the vector.
    if (linha < 0 || linha >= static_cast<int>(FResposta.size())) {
        lbIndice->clear();
        lbDescricao->clear();
        return;
    }
    lbIndice->setText(QString::number(FResposta[linha].Indice));
    lbDescricao->setText(QString::fromStdString(FResposta[linha].Descricao));
}

void TfViewConsultaStatusOperacional::SetModeloSat(const std::string& pModeloSat)
{
    lbModeloSat->setText(QString::fromStdString(pModeloSat));
}

void TfViewConsultaStatusOperacional::MostrarForm() { ShowModal(); }

// Leaves the modal state through its result; the button and Escape reach the controller first and
// do not call this directly.
void TfViewConsultaStatusOperacional::Fechar() { SetModalResult(mrOk); }

void TfViewConsultaStatusOperacional::FormKeyDown(int& key, Qt::KeyboardModifiers shift)
{
    // Escape is consumed here: the key is zeroed and the base handler skipped, so one press asks
    // the controller to close once from this handler.
    if (key == Qt::Key_Escape) {
        key = 0;
        Protegido([&] { FController->Fechar(); });
        return;
    }
    TForm::FormKeyDown(key, shift);
}

// Opens centred on the screen.
void TfViewConsultaStatusOperacional::showEvent(QShowEvent* e)
{
    TForm::showEvent(e);
    // Uses the area left free by task bars. On a free area of 1920x1040 at the origin, a 977x682
    // form lands at (959-488, 519-340), that is (471, 179).
    if (QScreen* tela = screen() ? screen() : QGuiApplication::primaryScreen())
        move(tela->availableGeometry().center() - rect().center());
}
