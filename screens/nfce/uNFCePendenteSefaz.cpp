/*
 * Shows the sales in status 35 and acts on the row under the cursor. The query's rows are copied
 * into the in-memory FPendentes, which feeds the grid and from which the commands read the key,
 * the number and the series. A button's handler goes through Clique to a private method that calls
 * the NFC-e business object. Consulting and voiding then load the list again, since either may
 * change which sales belong in it.
 */
#include "screens/nfce/uNFCePendenteSefaz.h"

#include "platform/db/uClientDataSet.h"
#include "platform/uDialogs.h"
#include "platform/uSysUtils.h"
#include "platform/ui/uApplicationErrors.h"
#include "platform/ui/uDBGrid.h"

#include "persistence/uDMConexao.h"

#include "shell/ui/uKivoSatUtils.h"

#include "sale/uModelUsuario.h"

#include "nfce/uBLLNFCe.h"

#include "screens/nfce/uCarregarDataSet.h"
#include "screens/uAutorizacaoSupervisor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The nine columns have the same names and order as the field definitions in the constructor; keep
// the two in step. The oldest sale comes first, and NVENDA settles the order of sales with the
// same date and time.
const char* const SqlPendentes =
    "SELECT v.DTVENDA, v.HRVENDA, v.NVENDA , v.NRCUPFISCAL, v.C2_NFCE_SERIE, v.C2_NFCE_AMBIENTE, v.VALTOTAL, "
    "v.NOMCLIE, v.CHAVE_ACESSO\n"
    "FROM VEND v WHERE v.STCOD = 35 order by v.DTVENDA, v.HRVENDA, v.NVENDA";

// The wait window of one consultation, closed on every path.
class TEsperaSefaz {
public:
    TEsperaSefaz() { TKIVOSatUtils::MostraSplash("Consultando SEFAZ..."); }
    ~TEsperaSefaz() { TKIVOSatUtils::FecharSplash(); }
    // Not copyable: the destructor of a copy would close the wait window a second time, or while
    // the consultation is still running.
    TEsperaSefaz(const TEsperaSefaz&) = delete;
    TEsperaSefaz& operator=(const TEsperaSefaz&) = delete;
};

// Disables the button for the length of the handler, enables it on every
// path; the failure goes to the application's handler.
template <class F>
void Clique(QPushButton* botao, F&& f)
{
    botao->setEnabled(false);
    Protegido(f);
    botao->setEnabled(true);
}

}  // namespace

// FBLLNFCe only points at the object that GetInstance returns and is not freed here, while
// FPendentes is owned. DMConexao must already exist, as both connections are taken from it before
// the body runs.
TfNFCePendenteSefaz::TfNFCePendenteSefaz(QWidget* parent, TCriadorViewLogin criarLogin)
    : TForm(parent),
      FBLLNFCe(&TBLLNFCe::GetInstance(DMConexao->GetZIRADoduConnection(), DMConexao->GetLocalSatConnection())),
      FCriarLogin(std::move(criarLogin)),
      FPendentes(std::make_unique<TClientDataSet>())
{
    setObjectName("fNFCePendenteSefaz");
    setWindowTitle("NFCe");
    SetKeyPreview(true);

    FPendentes->FieldDefs().Add("DTVENDA", ftDate);
    FPendentes->FieldDefs().Add("HRVENDA", ftTime);
    FPendentes->FieldDefs().Add("NVENDA", ftInteger);
    FPendentes->FieldDefs().Add("NRCUPFISCAL", ftInteger);
    FPendentes->FieldDefs().Add("C2_NFCE_SERIE", ftInteger);
    FPendentes->FieldDefs().Add("C2_NFCE_AMBIENTE", ftInteger);
    FPendentes->FieldDefs().Add("VALTOTAL", ftFloat);
    FPendentes->FieldDefs().Add("NOMCLIE", ftString, 120);
    // An access key has 44 digits.
    FPendentes->FieldDefs().Add("CHAVE_ACESSO", ftString, 44);
    // The fields have to be defined before this call, which creates the dataset from them.
    FPendentes->CreateDataSet();

    Label1 = new QLabel(QString::fromUtf8("* Notas com situação pendente de retorno da sefaz."), this);
    Label1->setObjectName("Label1");
    QFont negrito = Label1->font();
    negrito.setBold(true);
    Label1->setFont(negrito);
    Label1->setStyleSheet("color: #d00000;");

    DBGrid1 = new TDBGrid(this);
    DBGrid1->setObjectName("DBGrid1");
    DBGrid1->SetColumns({Coluna("DTVENDA", "Data", 80), Coluna("HRVENDA", "Hora", 70, "hh:nn:ss"),
                         Coluna("NVENDA", QString::fromUtf8("Número da Venda").toStdString(), 125),
                         Coluna("NRCUPFISCAL", QString::fromUtf8("Número do Cupom").toStdString(), 125),
                         Coluna("C2_NFCE_SERIE", QString::fromUtf8("Série").toStdString(), 45),
                         Coluna("NOMCLIE", "Cliente", 230), Coluna("CHAVE_ACESSO", "Chave de Acesso", 375),
                         Coluna("VALTOTAL", "Valor", 100, "R$ ###,###,##0.00")});
    DBGrid1->SetDataSet(FPendentes.get());

    btnConsultar = new QPushButton("Consultar", this);
    btnConsultar->setObjectName("btnConsultar");
    btnInutilizar = new QPushButton("Inutilizar", this);
    btnInutilizar->setObjectName("btnInutilizar");
    btnBaixarXML = new QPushButton("Baixar XML", this);
    btnBaixarXML->setObjectName("btnBaixarXML");
    btnBaixarXML->setVisible(false);
    for (QPushButton* b : {btnConsultar, btnInutilizar, btnBaixarXML}) {
        b->setAutoDefault(false);
        b->setMinimumHeight(34);
    }

    auto* raiz = new QVBoxLayout(this);
    raiz->addWidget(Label1);
    raiz->addWidget(DBGrid1, 1);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch(1);
    botoes->addWidget(btnBaixarXML);
    botoes->addWidget(btnConsultar);
    botoes->addWidget(btnInutilizar);
    raiz->addLayout(botoes);
    resize(1220, 420);
    TeclaDoBotao(btnConsultar, Qt::Key_F2);
    TeclaDoBotao(btnInutilizar, Qt::Key_F3);
    TeclaDoBotao(btnBaixarXML, Qt::Key_F4);

    connect(btnConsultar, &QPushButton::clicked, this, [this] { btnConsultarClick(); });
    connect(btnInutilizar, &QPushButton::clicked, this, [this] { btnInutilizarClick(); });
    connect(btnBaixarXML, &QPushButton::clicked, this, [this] { btnBaixarXMLClick(); });
    // Loaded last, when the grid is already attached to the dataset, so the form opens filled.
    AtualizarLista();
}

// The grid is a child widget and is deleted by the base class after FPendentes is gone, so it has
// to let go of the dataset here.
TfNFCePendenteSefaz::~TfNFCePendenteSefaz() { DBGrid1->SetDataSet(nullptr); }

void TfNFCePendenteSefaz::AtualizarLista()
{
    CarregarDataSet(*FPendentes, DMConexao->GetLocalSatConnection(), SqlPendentes);
}

void TfNFCePendenteSefaz::btnConsultarClick()
{
    // With no row there is no key to consult. The other two commands make this test inside their
    // own methods.
    if (FPendentes->IsEmpty()) return;
    Clique(btnConsultar, [this] { Consultar(); });
}

void TfNFCePendenteSefaz::btnInutilizarClick()
{
    Clique(btnInutilizar, [this] { Inutilizar(); });
}

void TfNFCePendenteSefaz::btnBaixarXMLClick()
{
    Clique(btnBaixarXML, [this] { BaixarXML(); });
}

void TfNFCePendenteSefaz::Consultar()
{
    // Copied before the call, because the message below still needs the key and the reload
    // replaces the row.
    const std::string chave = FPendentes->FieldByName("CHAVE_ACESSO").AsString();
    int status = 0;
    {
        // The inner block ends the wait window before the message box opens; otherwise the window
        // would still be up while the operator has to answer.
        TEsperaSefaz espera;
        status = FBLLNFCe->Consultar(chave);
    }
    ShowMessageBox("A Chave '" + chave + "' está com a situação " + IntToStr(status) + " na sefaz", "ATENÇÃO",
                   mtInformation, mbOK, mbOK);
    // An authorised note was recorded by the consultation and leaves the list.
    AtualizarLista();
}

void TfNFCePendenteSefaz::Inutilizar()
{
    // Tested before the authorisation, so nobody has to log in for an empty list.
    if (FPendentes->IsEmpty()) return;
    // Voiding reaches the tax authority: supervisors only, as in the menu.
    ExigirAutorizacao(rsSomenteSupervisor, "Operação somente para usuários supervisor", FCriarLogin);
    const int numero = FPendentes->FieldByName("NRCUPFISCAL").AsInteger();
    const int serie = FPendentes->FieldByName("C2_NFCE_SERIE").AsInteger();
    // "No" is the preselected answer, and anything but an explicit yes leaves without voiding.
    if (ShowMessageBox("Tem certeza que deseja inutilizar o número " + IntToStr(numero) + " ?", "ATENÇÃO", mtWarning,
                       mbYesNo, mbNo) != mrYes)
        return;
    const std::string proposta = "ERRO DE EMISSÃO";
    // Goes in as the text proposed to the operator and comes back as the text typed. A
    // justification of blanks only, such as three spaces, trims to empty and is replaced by the
    // proposal below.
    std::string justificativa = proposta;
    // Giving the justification up abandons the voiding.
    if (!OperatorDialogs().AskText("Informe a Justificativa:", "ATENÇÃO", "Justificativa:", justificativa)) return;
    if (Trim(justificativa).empty()) justificativa = proposta;
    // First and last number are the same, which makes a range of one: for row number 152 the call
    // voids 152 to 152.
    FBLLNFCe->InutilizarNumero(serie, numero, numero, justificativa);
    AtualizarLista();
}

void TfNFCePendenteSefaz::BaixarXML()
{
    if (FPendentes->IsEmpty()) return;
    const std::string chave = FPendentes->FieldByName("CHAVE_ACESSO").AsString();
    const int nvenda = FPendentes->FieldByName("NVENDA").AsInteger();
    // Declared at method level, so the window stays up through the download as well as the
    // consultation.
    TEsperaSefaz espera;
    const int status = FBLLNFCe->Consultar(chave);
    // Status 100 is the authority's code for an authorised note. With 217, for instance, nothing
    // is downloaded and the message shows 217.
    if (status == 100) FBLLNFCe->BaixarXML(nvenda, chave);
    else
        ShowMessageBox(
            "O situação da NFCe é " + IntToStr(status) + " só é possível baixar o xml se a situação for igual a 100",
            "ATENÇÃO", mtInformation, mbOK, mbOK);
}

void TfNFCePendenteSefaz::FormKeyUp(int& key, Qt::KeyboardModifiers shift)
{
    // There is no close button on this form to carry the Escape key, so it is handled here.
    // Zeroing key marks it as used, and the base class does not see it.
    if (key == Qt::Key_Escape) {
        key = 0;
        SetModalResult(mrCancel);
        return;
    }
    TForm::FormKeyUp(key, shift);
}
