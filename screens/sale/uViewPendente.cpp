/*
 * Lists pending sales in a grid over an in-memory data set and passes clicks and keys to the
 * controller. SetListaPendentes fills the set, the grid moves its current row, and
 * getNVendaSelecionado reads the sale number from that row. RemoverNVendaDaLista takes a row out
 * of this set. The set is the state these methods share, so the ones that change its rows end with
 * MostraQuantidade to keep the count right. MostrarModal runs the form until Fechar sets its modal
 * result.
 */
#include "screens/sale/uViewPendente.h"

#include "platform/db/uClientDataSet.h"
#include "platform/uVariant.h"
#include "platform/ui/uApplicationErrors.h"
#include "platform/ui/uDBGrid.h"
#include "platform/ui/uDialogosPadrao.h"

#include "screens/sale/uControllerPendente.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

std::unique_ptr<IViewPendente> CriarViewPendentePadrao(IControllerPendente& controller)
{
    return std::make_unique<TfViewPendente>(controller);
}

// Keeps only a reference to the controller, so the controller must outlive the form. The data set
// exists before the body runs because the grid is bound to it here.
TfViewPendente::TfViewPendente(IControllerPendente& controller, QWidget* parent)
    : TForm(parent), FController(controller), FPendentes(std::make_unique<TClientDataSet>())
{
    setObjectName("fViewPendente");
    setWindowTitle("Vendas Pendentes");
    SetKeyPreview(true);

    FPendentes->FieldDefs().Add("NVENDA", ftInteger);
    FPendentes->FieldDefs().Add("CLINOME", ftString, 120);
    FPendentes->FieldDefs().Add("OBS", ftString, 250);
    FPendentes->FieldDefs().Add("VALOR", ftFloat);
    FPendentes->FieldDefs().Add("QTDITENS", ftLargeint);
    FPendentes->FieldDefs().Add("STCOD", ftInteger);
    FPendentes->CreateDataSet();

    DBGrid1 = new TDBGrid(this);
    DBGrid1->setObjectName("DBGrid1");
    DBGrid1->SetColumns({Coluna("NVENDA", "Número", 70), Coluna("STCOD", "Situação", 65),
                         Coluna("CLINOME", "Cliente", 260), Coluna("OBS", "OBS", 260),
                         Coluna("VALOR", "Valor", 90, "###,###,##0.00"), Coluna("QTDITENS", "QTD Itens", 75)});
    DBGrid1->SetDataSet(FPendentes.get());

    lblAviso = new QLabel("* Não é possível fechar o caixa com vendas pendentes", this);
    lblAviso->setObjectName("lblAviso");
    QFont negrito = lblAviso->font();
    negrito.setBold(true);
    lblAviso->setFont(negrito);
    lblAviso->setStyleSheet("color: #b00000;");

    btnRecuperar = new QPushButton("(F2) Recuperar", this);
    btnRecuperar->setObjectName("btnRecuperar");
    btnExcluir = new QPushButton("(Del) Excluir", this);
    btnExcluir->setObjectName("btnExcluir");
    btnFechar = new QPushButton("(ESC) Fechar", this);
    btnFechar->setObjectName("btnFechar");
    btnImportarXML = new QPushButton("(F3) Importar XML", this);
    btnImportarXML->setObjectName("btnImportarXML");
    for (QPushButton* b : {btnRecuperar, btnExcluir, btnFechar, btnImportarXML}) {
        // Without a focus policy a clicked button leaves the focus in the grid, so the arrows and
        // Delete keep working on the list afterwards.
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
        b->setMinimumHeight(34);
    }
    StatusBar1 = new QLabel(this);
    StatusBar1->setObjectName("StatusBar1");
    StatusBar1->setFrameShape(QFrame::StyledPanel);

    auto* raiz = new QVBoxLayout(this);
    raiz->addWidget(DBGrid1, 1);
    auto* botoes = new QHBoxLayout;
    botoes->addWidget(lblAviso);
    botoes->addStretch(1);
    botoes->addWidget(btnImportarXML);
    botoes->addWidget(btnRecuperar);
    botoes->addWidget(btnExcluir);
    botoes->addWidget(btnFechar);
    raiz->addLayout(botoes);
    raiz->addWidget(StatusBar1);
    resize(1000, 460);
    // F3 is tied to its button here because FormKeyUp translates only F2 and Delete.
    TeclaDoBotao(btnImportarXML, Qt::Key_F3);

    connect(btnRecuperar, &QPushButton::clicked, this, [this] { Protegido([&] { FController.Recuperar(); }); });
    connect(btnExcluir, &QPushButton::clicked, this, [this] { Protegido([&] { FController.Excluir(); }); });
    connect(btnFechar, &QPushButton::clicked, this, [this] { Protegido([&] { FController.Fechar(); }); });
    connect(btnImportarXML, &QPushButton::clicked, this, [this] { Protegido([&] { FController.ImportarXML(); }); });
    // Writes the count for the still empty set, so the status line is not blank before a list
    // arrives.
    MostraQuantidade();
}

TfViewPendente::~TfViewPendente()
{
    // The grid goes with the form's children, after the list.
    DBGrid1->SetDataSet(nullptr);
}

void TfViewPendente::SetListaPendentes(const OleVariant& cdsData)
{
    TClientDataSet& cds = *FPendentes;
    // The grid stays detached from the changes while the rows are replaced; EnableControls below
    // must follow, or it would go on showing the old list.
    cds.DisableControls();
    cds.EmptyDataSet();
    for (const auto& linha : cdsData.Rows) {
        cds.Append();
        for (int i = 0; i < cds.FieldCount(); ++i) {
            TField& campo = cds.Fields(i);
            // Columns are matched by name, so their order in cdsData does not matter. A column
            // that is absent, or a null value, leaves the field of the new row unset.
            const int coluna = cdsData.ColumnIndex(campo.FieldName());
            if (coluna >= 0 && !linha[size_t(coluna)].IsNull()) campo.SetValue(linha[size_t(coluna)]);
        }
        cds.Post();
    }
    // Appending leaves the last row current; going back to the first makes it the selected sale.
    cds.First();
    cds.EnableControls();
    MostraQuantidade();
}

int TfViewPendente::getNVendaSelecionado()
{
    // 0 stands for no selection, so callers must test for it before using the number.
    if (!FPendentes->Active() || FPendentes->IsEmpty()) return 0;
    return FPendentes->FieldByName("NVENDA").AsInteger();
}

void TfViewPendente::RemoverNVendaDaLista(int pNVenda)
{
    // Delete works on the current row, so it may run only when Locate has moved there. A number
    // that is not in the list changes nothing.
    if (FPendentes->Locate("NVENDA", Variant(pNVenda))) FPendentes->Delete();
    MostraQuantidade();
}

bool TfViewPendente::EscolherArquivoXML(std::string& pFileName)
{
    QFileDialog dialogo(this);
    dialogo.setObjectName("OpenDialog1");
    dialogo.setWindowTitle("Importar XML");
    dialogo.setFileMode(QFileDialog::ExistingFile);
    dialogo.setAcceptMode(QFileDialog::AcceptOpen);
    dialogo.setNameFilter("Arquivo XML (*.xml)");
    TraduzirDialogoArquivo(dialogo);
    // A cancelled dialog returns false and leaves pFileName as the caller had it.
    if (dialogo.exec() != QDialog::Accepted || dialogo.selectedFiles().isEmpty()) return false;
    pFileName = dialogo.selectedFiles().first().toStdString();
    return !pFileName.empty();
}

void TfViewPendente::MostrarModal() { ShowModal(); }

void TfViewPendente::Fechar() { SetModalResult(mrOk); }

void TfViewPendente::showEvent(QShowEvent* e)
{
    TForm::showEvent(e);
    DBGrid1->setFocus();
}

void TfViewPendente::FormKeyUp(int& key, Qt::KeyboardModifiers shift)
{
    int tecla = 0;
    if (key == Qt::Key_F2) tecla = tpF2;
    else if (key == Qt::Key_Delete)
        tecla = tpDelete;
    if (tecla) {
        // The controller takes the key by reference and sets it to 0 once it has used it. Only
        // then is the form's key cleared; otherwise the base class still gets it.
        FController.FormKeyUp(tecla);
        if (tecla == 0) {
            key = 0;
            return;
        }
    }
    TForm::FormKeyUp(key, shift);
}

void TfViewPendente::FormKeyPress(QChar& key)
{
    // Only Enter and Escape go to the controller, and both fit a char. As in FormKeyUp, a 0 on
    // return means the key was used.
    if (key == '\r' || key == QChar(0x1b)) {
        char c = char(key.unicode());
        FController.FormKeyPress(c);
        if (c == 0) {
            key = QChar();
            return;
        }
    }
    TForm::FormKeyPress(key);
}

void TfViewPendente::MostraQuantidade()
{
    StatusBar1->setText(QString::number(FPendentes->RecordCount()) + " Vendas pendentes");
}
