// This source is compiled on its own, not in a batch of its library: its file-scope helpers share their names with
// those of its neighbours.
#include "screens/nfce/uViewNFCeContingencia.h"

#include "platform/db/uClientDataSet.h"
#include "platform/ui/uApplicationErrors.h"
#include "platform/ui/uDBGrid.h"

#include "persistence/uDMConexao.h"

#include "shell/uVariaveisGlobais.h"

#include "screens/nfce/uCarregarDataSet.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// MENSAGEM is the sale's most recent message: of rows with ID 4 and 7 in VEND_NFCE, the one with 7
// is taken, and a sale without rows gets null. Each sale arrives marked 'N'; MostrarMarcas writes
// the real marks after the load. Emission type 9 is the offline contingency.
const char* const SqlVendas =
    "SELECT 'N' AS Selecionado, v.NVENDA, v.NRCUPFISCAL, v.DTVENDA, v.HRVENDA, v.NOMCLIE, v.VALTOTAL, (SELECT FIRST 1 "
    "MENSAGEM FROM VEND_NFCE vn WHERE vn.NVENDA = v.NVENDA  ORDER BY ID DESC) AS MENSAGEM\n"
    "FROM VEND v  \n"
    "WHERE v.C2_NFCE_TRANSMITIDO = 'N' AND v.C2_NFCE_TPEMIS = 9  ORDER BY NRCUPFISCAL;";

// AbrirItens supplies NVENDA, with 0 when the list of sales is empty.
const char* const SqlItens =
    "SELECT v.NVENDA, V.SEQ, V.C3_PROREF, V.DESCR, V.UNVENDA, v.QTDVENDA, v.VALORUNI, v.TOTALITEM  \n"
    "FROM VENPR v \n"
    "WHERE v.NVENDA = :NVENDA\n"
    "ORDER BY V.SEQ";

QPushButton* Botao(QWidget* pai, const char* nome, const char* texto, const char* dica, QStyle::StandardPixmap icone)
{
    auto* b = new QPushButton(pai->style()->standardIcon(icone), QString::fromUtf8(texto), pai);
    b->setObjectName(nome);
    b->setToolTip(QString::fromUtf8(dica));
    b->setAutoDefault(false);
    b->setMinimumHeight(36);
    return b;
}

}  // namespace

// The view keeps the controller by reference and calls it from its buttons, so the controller has
// to outlive the view returned here.
std::unique_ptr<IViewNFCeContingencia> CriarViewNFCeContingenciaPadrao(IControllerNFCeContingencia& controller)
{
    return std::make_unique<TfViewNFCeContingencia>(controller);
}

TfViewNFCeContingencia::TfViewNFCeContingencia(IControllerNFCeContingencia& controller, QWidget* parent)
    : TForm(parent),
      FController(controller),
      FVendas(std::make_unique<TClientDataSet>()),
      FItens(std::make_unique<TClientDataSet>())
{
    setObjectName("fViewNFCeContingencia");
    setWindowTitle(QString::fromUtf8("NFCe's em Contingência não transmitidas"));
    SetKeyPreview(true);

    FVendas->FieldDefs().Add("SELECIONADO", ftString, 1);
    FVendas->FieldDefs().Add("NVENDA", ftInteger);
    FVendas->FieldDefs().Add("NRCUPFISCAL", ftInteger);
    FVendas->FieldDefs().Add("DTVENDA", ftDate);
    FVendas->FieldDefs().Add("HRVENDA", ftTime);
    FVendas->FieldDefs().Add("NOMCLIE", ftString, 120);
    FVendas->FieldDefs().Add("VALTOTAL", ftFloat);
    FVendas->FieldDefs().Add("MENSAGEM", ftString, 1000);
    // The marks are written into this in-memory dataset only; the selection itself is kept in
    // FMarcados.
    FVendas->CreateDataSet();
    FItens->FieldDefs().Add("NVENDA", ftInteger);
    FItens->FieldDefs().Add("SEQ", ftInteger);
    FItens->FieldDefs().Add("C3_PROREF", ftString, 60);
    FItens->FieldDefs().Add("DESCR", ftString, 120);
    FItens->FieldDefs().Add("UNVENDA", ftString, 10);
    FItens->FieldDefs().Add("QTDVENDA", ftFloat);
    FItens->FieldDefs().Add("VALORUNI", ftFloat);
    FItens->FieldDefs().Add("TOTALITEM", ftFloat);
    FItens->CreateDataSet();

    Label1 = new QLabel(QString::fromUtf8("NFCe's emitidas em modo de contingência que não foram enviadas."), this);
    Label1->setObjectName("Label1");
    QFont negrito = Label1->font();
    negrito.setBold(true);
    Label1->setFont(negrito);

    DBGrid1 = new TDBGrid(this);
    DBGrid1->setObjectName("DBGrid1");
    TColumn marca = Coluna("SELECIONADO", " ", 30);
    marca.Marca = true;
    DBGrid1->SetColumns({marca, Coluna("NVENDA", "Nr. Venda", 70), Coluna("NRCUPFISCAL", "Nr. NFCe", 70),
                         Coluna("DTVENDA", "Data", 80), Coluna("HRVENDA", "Hora", 50, "HH:MM"),
                         Coluna("NOMCLIE", "Cliente", 200), Coluna("VALTOTAL", "Valor", 90, "###,###,##0.00"),
                         Coluna("MENSAGEM", "Mensagem", 360)});
    DBGrid1->SetDataSet(FVendas.get());
    cbxTodos = new QCheckBox(QString::fromUtf8("Todos"), this);
    cbxTodos->setObjectName("cbxTodos");

    Label2 = new QLabel("Itens", this);
    Label2->setObjectName("Label2");
    DBGrid2 = new TDBGrid(this);
    DBGrid2->setObjectName("DBGrid2");
    DBGrid2->SetColumns({Coluna("SEQ", "Item", 40), Coluna("C3_PROREF", "Ref.", 80), Coluna("DESCR", "Produto", 260),
                         Coluna("UNVENDA", "UN", 40), Coluna("QTDVENDA", "QTD.", 60),
                         Coluna("VALORUNI", QString::fromUtf8("Vl. Unitário").toStdString(), 90, "###,##0.00"),
                         Coluna("TOTALITEM", "Vl. Total", 90, "###,##0.00")});
    DBGrid2->SetDataSet(FItens.get());

    btnEnviarSefaz =
        Botao(this, "btnEnviarSefaz", "Enviar", "Transmite as notas selecionadas para SEFAZ", QStyle::SP_ArrowForward);
    pngRefazerXML = Botao(this, "pngRefazerXML", "Refazer XML", "Reconstroi o XML, utíl para correção de erros",
                          QStyle::SP_BrowserReload);
    btnRefazerXMLNovoNumero = Botao(this, "btnRefazerXMLNovoNumero", "Novo XML",
                                    "Reconstroi o XML com novo número, data e hora", QStyle::SP_FileIcon);

    rgTipoEmissao = new QGroupBox(QString::fromUtf8("Tipo de Emissão"), this);
    rgTipoEmissao->setObjectName("rgTipoEmissao");
    rgTipoEmissao->setToolTip(QString::fromUtf8("Alterna o modo de emissão"));
    rbNormal = new QRadioButton("Normal", rgTipoEmissao);
    rbContingencia = new QRadioButton(QString::fromUtf8("Contingência"), rgTipoEmissao);
    // The group reports clicks on either button through one signal. The ids 0 and 1 are not read:
    // TipoEmissaoClicado looks at which button is checked.
    auto* grupo = new QButtonGroup(rgTipoEmissao);
    grupo->addButton(rbNormal, 0);
    grupo->addButton(rbContingencia, 1);
    btnFechar = Botao(this, "btnFechar", "Fechar", "", QStyle::SP_DialogCloseButton);
    auto* lr = new QHBoxLayout(rgTipoEmissao);
    lr->addWidget(rbNormal);
    lr->addWidget(rbContingencia);

    auto* raiz = new QVBoxLayout(this);
    raiz->addWidget(Label1);
    raiz->addWidget(cbxTodos);
    raiz->addWidget(DBGrid1, 2);
    raiz->addWidget(Label2);
    raiz->addWidget(DBGrid2, 1);
    auto* baixo = new QHBoxLayout;
    baixo->addWidget(rgTipoEmissao);
    baixo->addStretch(1);
    baixo->addWidget(btnEnviarSefaz);
    baixo->addWidget(pngRefazerXML);
    baixo->addWidget(btnRefazerXMLNovoNumero);
    baixo->addWidget(btnFechar);
    raiz->addLayout(baixo);
    resize(1050, 560);
    TeclaDoBotao(btnEnviarSefaz, Qt::Key_F2);
    TeclaDoBotao(pngRefazerXML, Qt::Key_F3);
    TeclaDoBotao(btnRefazerXMLNovoNumero, Qt::Key_F4);
    // The emission type by keys too; a key on the type already chosen acts
    // as a click on it would.
    TeclaDoBotao(rbNormal, Qt::Key_F5);
    TeclaDoBotao(rbContingencia, Qt::Key_F6);
    // Escape is taken by the form first (below); the caption shows it.
    btnFechar->setText(btnFechar->text() + " (Esc)");
    connect(btnFechar, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });

    // Only the mark column changes the selection. A click on another column just moves to that
    // sale, whose items then open through FSeguir.
    DBGrid1->OnCellClick = [this](const TColumn& c) {
        if (c.FieldName == "SELECIONADO") Protegido([&] { AlternarSelecao(); });
    };
    DBGrid1->OnKeyDown = [this](int& key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Escape) {
            key = 0;
            SetModalResult(mrCancel);
        }
    };
    connect(cbxTodos, &QCheckBox::toggled, this, [this] { Protegido([&] { TodosClicado(); }); });
    connect(btnEnviarSefaz, &QPushButton::clicked, this,
            [this] { Comando(btnEnviarSefaz, &IControllerNFCeContingencia::Enviar); });
    connect(pngRefazerXML, &QPushButton::clicked, this,
            [this] { Comando(pngRefazerXML, &IControllerNFCeContingencia::RefazerXML); });
    connect(btnRefazerXMLNovoNumero, &QPushButton::clicked, this,
            [this] { Comando(btnRefazerXMLNovoNumero, &IControllerNFCeContingencia::NovoXML); });
    connect(grupo, &QButtonGroup::idClicked, this, [this] { Protegido([&] { TipoEmissaoClicado(); }); });
    // Linked before the first load, whose notifications SeguirVenda ignores because FMarcando is
    // set; AtualizarVendas opens the first items itself.
    FSeguir = std::make_unique<TSeguirVenda>(*this);
    FVendas->AddLink(FSeguir.get());

    AtualizarVendas();
    // Called once by hand to show the present emission type; after the registration below the
    // terminal row calls it on changes.
    UpdateCaixaPDV();
    if (caixaPDV) caixaPDV->RegisterObserver(this);
}

TfViewNFCeContingencia::~TfViewNFCeContingencia()
{
    // The observer goes first, so the terminal row cannot call a half-destroyed view. FSeguir is
    // declared after FVendas and therefore dies before it, so the link must be removed while both
    // exist. The grids, deleted later by the base class, must not keep pointers to the datasets.
    if (caixaPDV) caixaPDV->RemoveObserver(this);
    FVendas->RemoveLink(FSeguir.get());
    DBGrid1->SetDataSet(nullptr);
    DBGrid2->SetDataSet(nullptr);
}

void TfViewNFCeContingencia::UpdateCaixaPDV()
{
    if (!caixaPDV) return;
    // Checking a button this way runs no click: the terminal is already in
    // the state shown.
    (caixaPDV->H4_NFCE_TPEMIS() == 9 ? rbContingencia : rbNormal)->setChecked(true);
}

void TfViewNFCeContingencia::TipoEmissaoClicado()
{
    // The click has already moved the check when this runs, so the checked button is the type
    // being asked for.
    if (rbContingencia->isChecked()) FController.LigarContingencia();
    else
        FController.DesligarContingencia();
}

// Loads the sales, puts the marks back from FMarcados and opens the current sale's items.
// FMarcando is set during the load so that cursor movements do not query items for sales merely
// passed over. AbrirItens is called without comparing sale numbers, because a command may have
// changed the items of the sale that is still current. FMarcados is not pruned here.
void TfViewNFCeContingencia::AtualizarVendas()
{
    FMarcando = true;
    CarregarDataSet(*FVendas, DMConexao->GetLocalSatConnection(), SqlVendas);
    FMarcando = false;
    MostrarMarcas();
    AbrirItens();
}

// Runs on dataset changes and cursor moves alike, so it queries only when the sale is a different
// one: with the items of 120 open, posting a mark on 120 does nothing, and moving to 121 loads its
// items.
void TfViewNFCeContingencia::SeguirVenda()
{
    if (FMarcando) return;
    const int nvenda = FVendas->IsEmpty() ? 0 : FVendas->FieldByName("NVENDA").AsInteger();
    if (nvenda != FItensDe) AbrirItens();
}

void TfViewNFCeContingencia::AbrirItens()
{
    const int nvenda = FVendas->IsEmpty() ? 0 : FVendas->FieldByName("NVENDA").AsInteger();
    CarregarDataSet(*FItens, DMConexao->GetLocalSatConnection(), SqlItens, nvenda);
    // Recorded only after the load: if that throws, the old number stays and the next notification
    // tries again.
    FItensDe = nvenda;
}

// Rewrites the whole mark column from FMarcados, which is the authority. With 12 and 15 selected,
// the rows 11, 12 and 15 become N, S and S. The walk moves the cursor, so FMarcando holds
// SeguirVenda back and DisableControls keeps the grid still.
void TfViewNFCeContingencia::MostrarMarcas()
{
    if (FVendas->IsEmpty()) return;
    FMarcando = true;
    const int atual = FVendas->RecNo();
    FVendas->DisableControls();
    for (FVendas->First(); !FVendas->Eof(); FVendas->Next()) {
        const int nvenda = FVendas->FieldByName("NVENDA").AsInteger();
        const bool marcada = std::find(FMarcados.begin(), FMarcados.end(), nvenda) != FMarcados.end();
        FVendas->Edit();
        FVendas->FieldByName("SELECIONADO").SetAsString(marcada ? "S" : "N");
        FVendas->Post();
    }
    // The cursor returns to its row before FMarcando is cleared, so the open items still belong to
    // the current sale.
    FVendas->SetRecNo(atual);
    FVendas->EnableControls();
    FMarcando = false;
}

void TfViewNFCeContingencia::AlternarSelecao()
{
    if (FVendas->IsEmpty()) return;
    const bool antes = FclickCBXHabilitado;
    FclickCBXHabilitado = false;
    const int nvenda = FVendas->FieldByName("NVENDA").AsInteger();
    auto it = std::find(FMarcados.begin(), FMarcados.end(), nvenda);
    if (it != FMarcados.end()) {
        FMarcados.erase(it);
        cbxTodos->setChecked(false);
    } else {
        FMarcados.push_back(nvenda);
        // The box follows the count: with three sales listed, marking the third makes 3 equal to 3
        // and checks it.
        cbxTodos->setChecked(int(FMarcados.size()) == FVendas->RecordCount());
    }
    // Puts back the value found on entry, not a plain true, so a caller that had already switched
    // the flag off keeps it off.
    FclickCBXHabilitado = antes;
    MostrarMarcas();
}

void TfViewNFCeContingencia::TodosClicado()
{
    if (!FclickCBXHabilitado) return;
    // Cleared in both cases: unchecking the box ends with no sale selected, and checking it fills
    // the list from scratch, without duplicates and in the order shown.
    FMarcados.clear();
    if (cbxTodos->isChecked() && !FVendas->IsEmpty()) {
        FMarcando = true;
        const int atual = FVendas->RecNo();
        FVendas->DisableControls();
        for (FVendas->First(); !FVendas->Eof(); FVendas->Next())
            FMarcados.push_back(FVendas->FieldByName("NVENDA").AsInteger());
        FVendas->SetRecNo(atual);
        FVendas->EnableControls();
        FMarcando = false;
    }
    MostrarMarcas();
}

void TfViewNFCeContingencia::Comando(QPushButton* botao, void (IControllerNFCeContingencia::*comando)())
{
    botao->setEnabled(false);
    Protegido([&] {
        // Enables the button as the lambda is left, normally or by exception, and so before
        // Protegido handles a failure.
        struct TReabilita {
            QPushButton* b;
            ~TReabilita() { b->setEnabled(true); }
        } reabilita{botao};
        try {
            (FController.*comando)();
        } catch (...) {
            // The sales before the failing one may already have been sent or changed, so the list
            // is loaded again on failure too, and the same exception then goes on to Protegido.
            AtualizarVendas();
            throw;
        }
        AtualizarVendas();
    });
}

void TfViewNFCeContingencia::FormKeyDown(int& key, Qt::KeyboardModifiers shift)
{
    // Taken before the base class sees it, with key zeroed to mark it as used; the other keys
    // follow the normal path.
    if (key == Qt::Key_Escape) {
        key = 0;
        SetModalResult(mrCancel);
        return;
    }
    TForm::FormKeyDown(key, shift);
}
