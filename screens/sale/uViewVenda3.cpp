// This source is compiled on its own, not in a batch of its library: its file-scope helpers share their names with
// those of its neighbours.
#include "screens/sale/uViewVenda3.h"

#include "platform/uDateUtils.h"
#include "platform/uFiles.h"
#include "platform/uSysUtils.h"

#include "shell/uAvisoTarefas.h"
#include "shell/uBuscaRapida.h"
#include "shell/uDMPesquisas.h"
#include "shell/uFuncoesUteis.h"
#include "shell/uParametro.h"
#include "shell/uTeclado.h"
#include "shell/uVariaveisGlobais.h"

#include "sale/uModelCadEmp.h"
#include "sale/uModelPagamento.h"
#include "sale/uModelUsuario.h"
#include "sale/uModelVenda.h"
#include "sale/uModelVendaItem.h"

#include "devices/printing/uImpressoraProxy.h"

#include "screens/sale/uControllerVenda.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

namespace {

// The program's strings are read as UTF-8 on their way to the widgets.
QString q(const std::string& s) { return QString::fromStdString(s); }

std::string PadEsq(const std::string& s, int n) { return Formatar(s, n, false, ' ', true); }
std::string PadDir(const std::string& s, int n) { return Formatar(s, n, true, ' ', true); }
// An amount padded to its column but never cut: a total of 999.999,99 in a
// column of nine would read 99.999,99. A longer amount pushes the line on
// (the coupon wraps it) instead.
std::string ValorEsq(const std::string& s, int n) { return PadEsq(s, std::max(n, int(s.size()))); }
// The width grows with the text: with n = 9, "1.234,50" has 8 characters and gets one blank, while
// "999.999,99" has 10 and raises the width to 10.
std::string ValorDir(const std::string& s, int n) { return PadDir(s, std::max(n, int(s.size()))); }

// A read-only value box. It takes no focus, so clicking it does not draw the typing away from
// edtComando.
QLineEdit* Visor(QWidget* pai, const char* nome)
{
    auto* e = new QLineEdit(pai);
    e->setObjectName(nome);
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    e->setAlignment(Qt::AlignRight);
    QFont f = e->font();
    f.setPixelSize(24);
    f.setBold(true);
    e->setFont(f);
    return e;
}

// An amount box never narrower than the largest amount the terminal sells
// ("999.999,99") in its own font: what shares its row gives way instead, so
// that no first digit is ever cut.
void LarguraDoMaiorValor(QLineEdit* e)
{
    const QFontMetrics fm(e->font());
    const QMargins t = e->textMargins(), c = e->contentsMargins();
    // The line edit's own inner margin and a cursor's width.
    const int texto =
        fm.horizontalAdvance(QStringLiteral("999.999,99")) + 2 * 2 + 2 + t.left() + t.right() + c.left() + c.right();
    // The style turns the size of the text into the outer size of the box, so that the frame,
    // whatever its width in the current style, does not eat into the room for the digits.
    QStyleOptionFrame opt;
    opt.initFrom(e);
    opt.lineWidth = e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e);
    const QSize s = e->style()->sizeFromContents(QStyle::CT_LineEdit, &opt, QSize(texto, fm.height()), e);
    e->setMinimumWidth(s.width());
}

QLabel* Rotulo(QWidget* pai, const char* texto)
{
    auto* l = new QLabel(texto, pai);
    QFont f = l->font();
    f.setPixelSize(14);
    f.setBold(true);
    l->setFont(f);
    l->setStyleSheet("color: #1f3b5a;");
    return l;
}

QPlainTextEdit* Memo(QWidget* pai, const char* nome, bool negrito)
{
    auto* m = new QPlainTextEdit(pai);
    m->setObjectName(nome);
    m->setReadOnly(true);
    m->setFocusPolicy(Qt::NoFocus);
    // A line never hides behind a scroll bar: the font fits the width (see
    // AjustarFonteCupom) and what still does not fit wraps.
    m->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The coupon's columns are lined up with blanks, which works only when all characters are
    // equally wide. The style hint asks for another fixed-width font where this one is not
    // installed.
    QFont f("DejaVu Sans Mono");
    f.setStyleHint(QFont::Monospace);
    f.setPixelSize(16);
    f.setBold(negrito);
    m->setFont(f);
    return m;
}

void Colorir(QPlainTextEdit* m, const QColor& fonte, const QColor& fundo)
{
    m->setEnabled(false);
    QPalette p = m->palette();
    // The same colours go to all three groups, or the coupon would change its look when the window
    // loses the focus or the memo is disabled.
    for (auto grupo : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(grupo, QPalette::Base, fundo);
        p.setColor(grupo, QPalette::Text, fonte);
    }
    m->setPalette(p);
    m->setEnabled(true);
}

// Turns Qt's modifiers into the bit set the key events use; Ctrl and Shift held together give
// ssShift | ssCtrl, and no modifier gives ssNenhum.
int ShiftVenda(Qt::KeyboardModifiers m)
{
    int s = ssNenhum;
    if (m & Qt::ShiftModifier) s |= ssShift;
    if (m & Qt::AltModifier) s |= ssAlt;
    if (m & Qt::ControlModifier) s |= ssCtrl;
    return s;
}

}  // namespace

// Turns a configured colour into one Qt can paint with. Text that is no colour, a system colour
// without a counterpart below and a special value all give padrao, so the caller gets a usable
// colour as long as its default is one.
QColor CorDaConfiguracao(const std::string& valor, const QColor& padrao)
{
    TColor cor = 0;
    if (!TryStringToColor(valor, cor)) return padrao;
    const uint32_t v = uint32_t(cor);
    // A top byte of FF marks a system colour whose number is in the low byte: 0xFF00000F gives the
    // palette's button colour. This test must come before the range test below, which would turn
    // these values away too.
    if ((v & 0xFF000000u) == 0xFF000000u) {
        // A system colour: the palette's one where the screen has it.
        const QPalette pal = QApplication::palette();
        switch (v & 0xFFu) {
        case 0x05: return pal.color(QPalette::Base);
        case 0x08: return pal.color(QPalette::WindowText);
        case 0x0F: return pal.color(QPalette::Button);
        case 0x17: return pal.color(QPalette::ToolTipText);
        case 0x18: return pal.color(QPalette::ToolTipBase);
        default: return padrao;
        }
    }
    if (v > 0xFFFFFFu) return padrao;  // clNone, clDefault
    // Red is in the lowest byte and blue in the third, the reverse of the usual RRGGBB: 0x00FF8000
    // gives red 0, green 128, blue 255.
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

std::unique_ptr<IViewVenda> CriarViewVendaPadrao(IControllerVenda& controller)
{
    return std::make_unique<TfViewVenda3>(controller);
}

// Builds the widgets first, then registers as observer and calls FormCreate last, because the
// update methods and FormCreate write to labels, panels and memos that must exist by then. The
// controller is held by reference and must outlive the form.
TfViewVenda3::TfViewVenda3(IControllerVenda& pController, QWidget* parent) : TForm(parent), FController(pController)
{
    setObjectName("fViewVenda3");
    setWindowTitle("Tela de Venda");
    setWindowFlags(Qt::Dialog);
    SetTelaCheia(true);
    // Lets the form see the keys before the focused control does; the key methods at the end
    // depend on it, since the focus is normally in edtComando.
    SetKeyPreview(true);
    setStyleSheet("TfViewVenda3 { background: #dfe8f1; }"
                  "QLineEdit#edtComando { font-family: 'DejaVu Sans'; font-size: 36px; padding: 4px; }");

    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(12, 12, 12, 0);
    auto* corpo = new QHBoxLayout();
    raiz->addLayout(corpo, 1);

    // Left and centre: display, command, item values, total.
    auto* esquerda = new QVBoxLayout();
    corpo->addLayout(esquerda, 1);
    lblDisplayPrincipal = new QLabel(this);
    lblDisplayPrincipal->setObjectName("lblDisplayPrincipal");
    {
        QFont f = lblDisplayPrincipal->font();
        f.setPixelSize(27);
        f.setBold(true);
        lblDisplayPrincipal->setFont(f);
    }
    lblDisplayPrincipal->setAlignment(Qt::AlignCenter);
    lblDisplayPrincipal->setMinimumHeight(70);
    // A long product name wraps inside the display: its width is the
    // column's, never the text's.
    lblDisplayPrincipal->setWordWrap(true);
    lblDisplayPrincipal->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    lblDisplayPrincipal->setStyleSheet("color: white; background: #1f3b5a; border-radius: 6px;");
    esquerda->addWidget(lblDisplayPrincipal);

    PageControl1 = new QStackedWidget(this);
    tsImage = new QLabel(this);
    tsImage->setObjectName("tsImage");
    static_cast<QLabel*>(tsImage)->setAlignment(Qt::AlignCenter);
    static_cast<QLabel*>(tsImage)->setText("KIVO PDV");
    static_cast<QLabel*>(tsImage)->setStyleSheet("color: #9fb3c8; font-size: 48px; font-weight: bold;");
    tsOpcoes = new QWidget(this);
    auto* lo = new QVBoxLayout(tsOpcoes);
    lo->setContentsMargins(0, 0, 0, 0);
    TreeView1 = new QTreeWidget(tsOpcoes);
    TreeView1->setObjectName("TreeView1");
    TreeView1->setHeaderHidden(true);
    {
        // Read from the cashier's distance, as the rest of the screen.
        QFont f = TreeView1->font();
        f.setPixelSize(18);
        TreeView1->setFont(f);
    }
    lo->addWidget(TreeView1);
    // The first page added becomes the current one, so the screen starts on the image and
    // AjudaVisivel starts out false.
    PageControl1->addWidget(tsImage);
    PageControl1->addWidget(tsOpcoes);
    esquerda->addWidget(PageControl1, 1);

    auto* grade = new QGridLayout();
    esquerda->addLayout(grade);
    grade->addWidget(Rotulo(this, "Quantidade"), 0, 0);
    grade->addWidget(Rotulo(this, "Valor unitário"), 0, 2);
    grade->addWidget(Rotulo(this, "Total do Item"), 0, 3);
    edtQTD = Visor(this, "edtQTD");
    lblUnidade = Rotulo(this, "");
    lblUnidade->setObjectName("lblUnidade");
    edtVLUnitarioItem = Visor(this, "edtVLUnitarioItem");
    edtValorTotalItem = Visor(this, "edtValorTotalItem");
    LarguraDoMaiorValor(edtVLUnitarioItem);
    LarguraDoMaiorValor(edtValorTotalItem);
    grade->addWidget(edtQTD, 1, 0);
    grade->addWidget(lblUnidade, 1, 1);
    grade->addWidget(edtVLUnitarioItem, 1, 2);
    grade->addWidget(edtValorTotalItem, 1, 3);

    edtComando = new QLineEdit(this);
    edtComando->setObjectName("edtComando");
    esquerda->addWidget(edtComando);
    lblDicaComando = new QLabel(this);
    lblDicaComando->setObjectName("lblDicaComando");
    esquerda->addWidget(lblDicaComando);

    // The consumer's document on a row of its own, above the total's: on a
    // narrow screen both stay whole.
    auto* linhaCpf = new QHBoxLayout();
    esquerda->addLayout(linhaCpf);
    auto* linhaTotal = new QHBoxLayout();
    esquerda->addLayout(linhaTotal);
    logoNfPaulista = new QLabel("CPF/CNPJ na nota", this);
    logoNfPaulista->setObjectName("logoNfPaulista");
    logoNfPaulista->setStyleSheet("color: white; background: #2d7d46; padding: 4px; font-weight: bold;");
    logoNfPaulista->setVisible(false);
    lbCpfTitulo = Rotulo(this, "CPF/CNPJ");
    lbCpfTitulo->setObjectName("lbCpfTitulo");
    lbcpf = Rotulo(this, "");
    lbcpf->setObjectName("lbcpf");
    linhaCpf->addWidget(logoNfPaulista);
    linhaCpf->addWidget(lbCpfTitulo);
    linhaCpf->addWidget(lbcpf);
    linhaCpf->addStretch(1);
    linhaTotal->addStretch(1);
    linhaTotal->addWidget(Rotulo(this, "Total da venda"));
    edtTotalVenda = Visor(this, "edtTotalVenda");
    {
        QFont f = edtTotalVenda->font();
        f.setPixelSize(36);
        edtTotalVenda->setFont(f);
    }
    // Must follow the change of font: measured at the 24 px that Visor sets, the box would be too
    // narrow for the same digits at 36 px.
    LarguraDoMaiorValor(edtTotalVenda);
    linhaTotal->addWidget(edtTotalVenda);

    // Right: the coupon.
    auto* direita = new QVBoxLayout();
    corpo->addLayout(direita, 1);
    lblContingencia = new QLabel("* Em modo de contingência", this);
    lblHomologacao = new QLabel("* Em modo de Homologação", this);
    for (QLabel* l : {lblContingencia, lblHomologacao}) {
        l->setStyleSheet("color: red; font-weight: bold;");
        l->setVisible(false);
        direita->addWidget(l);
    }
    lblContingencia->setObjectName("lblContingencia");
    lblHomologacao->setObjectName("lblHomologacao");
    memCabecalho = Memo(this, "memCabecalho", false);
    memCabecalho->setMaximumHeight(40);
    memCupom = Memo(this, "memCupom", true);
    memRodaPe = Memo(this, "memRodaPe", false);
    memRodaPe->setMaximumHeight(90);
    direita->addWidget(memCabecalho);
    direita->addWidget(memCupom, 1);
    direita->addWidget(memRodaPe);

    // What failed in the background, as the main menu shows it: the screen
    // stays open all day.
    lblAvisoTarefas = new QLabel(this);
    lblAvisoTarefas->setObjectName("lblAvisoTarefas");
    lblAvisoTarefas->setStyleSheet("color: #8b0000; font: bold 10pt 'Verdana';");
    lblAvisoTarefas->setWordWrap(true);
    lblAvisoTarefas->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    lblAvisoTarefas->hide();
    raiz->addWidget(lblAvisoTarefas);

    // The panels share the width in the proportions of their design widths
    // and shrink with a narrow screen instead of widening the window.
    auto* barra = new QHBoxLayout();
    barra->setContentsMargins(0, 4, 0, 4);
    raiz->addLayout(barra);
    // The numbers are stretch factors out of 1130 in all, so the first panel gets 300/1130, about
    // 27% of the width. The order matters too, as the panels are addressed by index: 0 operator, 1
    // till, 2 clock, 3 help hint, 4 printer, 5 keyboard.
    for (int largura : {300, 130, 200, 100, 200, 200}) {
        auto* p = new QLabel(this);
        p->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        p->setFrameShape(QFrame::StyledPanel);
        barra->addWidget(p, largura);
        StatusBar1.push_back(p);
    }
    StatusBar1[3]->setText("F1 - Opções");

    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, [this] { Relogio(); });
    Timer1->start();

    // The position of an action in FAcoes is its identity: MontarArvore stores it in the tree row
    // and ExecutarAcao takes it back. Acoes lists the captions in the same order.
    auto acao = [this](const char* caption, std::function<void()> f) {
        FAcoes.push_back({QString::fromUtf8(caption), std::move(f)});
    };
    // Capturing c by reference binds the actions to the controller itself and not to this local
    // name, so they can still run after the constructor has returned.
    IControllerVenda& c = FController;
    acao("F1 Ajuda", [this] { AlternarAjuda(); });
    acao("F2 Reimprimir última venda", [&c] { c.ReimprimirUltimoCupom(); });
    acao("F3 Pré Venda", [&c] { c.BuscarVendaRapida(); });
    acao("F4 Pedido", [&c] { c.BuscarPedido(); });
    acao("F5 Produtos", [&c] { c.PesquisarProduto(); });
    acao("F6 Clientes", [&c] { c.PesquisarCliente(); });
    acao("F7 Vendedores", [&c] { c.PesquisarVendedor(); });
    acao("F8 Desconto", [&c] { c.DescontoNoItem(); });
    acao("F9 CPF/CNPJ", [&c] { c.nfPaulista(); });
    acao("F10 Entrega", [&c] { c.EnderecoEntrega(); });
    acao("F11 Colocar em Pendencia", [&c] { c.ColocarEmPendencia(); });
    acao("F12 Vendas Pendentes", [&c] { c.ListarPendentes(); });
    acao("Ctrl+F2 Vendas efetuadas", [&c] { c.ExibirVendasEfetuadas(); });
    acao("Pagamento", [&c] { c.ChamarTelaPagamentos('J'); });
    acao("G Cancelar Venda ou Item", [&c] { c.CancelaVendaOuItem(); });
    acao("Ctrl+F3 Funções Administrativas TEF", [&c] { c.TEF_FuncoesADM(); });
    acao("U Restaura Comanda (Pré Venda)", [&c] { c.Restaurar_BuscaVendaRapida(); });
    acao("V Venda Rápida", [&c] { c.GerarVendaRapida(false); });

    // The keyboard object is optional. Each registration made here has its removal in the
    // destructor.
    if (Teclado) Teclado->RegisterObserver(this);
    AvisoTarefas().RegisterObserver(this);
    // Shows a warning that was already there before the form registered, without waiting for the
    // next notification.
    UpdateAvisoTarefas();
    // The viewport is watched and not the memo, because its width is what the coupon's text has to
    // fit, without the frame and the scroll bar.
    memCupom->viewport()->installEventFilter(this);
    lblDisplayPrincipal->installEventFilter(this);
    FormCreate();
    edtComando->setFocus();
}

// Takes the form off the list of each object it observes, since those objects can live longer and
// would go on notifying a form that is gone. The printer and the till are asked only if Registrar
// had registered with them and they still exist.
TfViewVenda3::~TfViewVenda3()
{
    Timer1->stop();
    if (FVenda) FVenda->RemoveObserver(this);
    FVenda = nullptr;
    if (FRegistradoImpressora && impressoraProxy) impressoraProxy->RemoveObserver(this);
    if (FRegistradoCaixa && caixaPDV) caixaPDV->RemoveObserver(this);
    if (Teclado) Teclado->RemoveObserver(this);
    AvisoTarefas().RemoveObserver(this);
}

void TfViewVenda3::UpdateAvisoTarefas()
{
    const QString texto = q(AvisoTarefas().Texto());
    lblAvisoTarefas->setText(texto);
    // Hidden when there is nothing to tell, so that the empty label takes no height from the rest
    // of the screen.
    lblAvisoTarefas->setVisible(!texto.isEmpty());
}

// Refits what depends on a width once that width changes. The event still goes on to the base
// class, so the widgets handle their own resize as usual.
bool TfViewVenda3::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == memCupom->viewport() && event->type() == QEvent::Resize) AjustarFonteCupom();
    if (watched == lblDisplayPrincipal && event->type() == QEvent::Resize) MostrarDisplay();
    return TForm::eventFilter(watched, event);
}

void TfViewVenda3::AjustarFonteCupom()
{
    // The widest line of an item ("     quantity UN X price - discount =
    // total") and a margin: at the largest size up to the design's 16 px
    // that fits the coupon's width, every item's total shows on its line.
    const int colunas = 56;
    // The document keeps its margin on both sides of the text: with a viewport of 500 px and a
    // margin of 4, 492 px are left for the 56 columns.
    const int largura = memCupom->viewport()->width() - 2 * int(memCupom->document()->documentMargin());
    int tamanho = 16;
    // Sizes 16 down to 10 are measured and the first that fits wins. If none does, the loop ends
    // at 9, which is used without measuring; longer lines then wrap.
    for (; tamanho > 9; --tamanho) {
        QFont f = memCupom->font();
        f.setPixelSize(tamanho);
        if (QFontMetrics(f).horizontalAdvance(QString(colunas, QChar('0'))) <= largura) break;
    }
    for (QPlainTextEdit* m : {memCabecalho, memCupom, memRodaPe}) {
        QFont f = m->font();
        // A memo that already has the size is left alone, which spares a new layout at each resize
        // event.
        if (f.pixelSize() == tamanho) continue;
        f.setPixelSize(tamanho);
        m->setFont(f);
    }
}

// Fills in what depends on the session. Without a logged user the operator's name stays blank, and
// without a till the number reads 000; till 7 reads 007.
void TfViewVenda3::FormCreate()
{
    StatusBar1[0]->setText(q("Operador: " + (usuarioLogado ? usuarioLogado->USUNAME : std::string())));
    StatusBar1[1]->setText(q("Caixa Nr " + FormatFloat("000", caixaPDV ? caixaPDV->NrCaixa : 0)));
    Relogio();
    const std::string fundo = IncludeTrailingPathDelimiter(ProgramFolder()) + "FundoVenda.jpeg";
    // The picture is optional: without the file FFundo stays null and paintEvent leaves the plain
    // background.
    if (FileExists(fundo)) FFundo.load(q(fundo));
    const QPalette pal = QApplication::palette();
    corFonte = CorDaConfiguracao(caixaPDV ? caixaPDV->H4_COR_FONTE : "", pal.color(QPalette::WindowText));
    corFundo = CorDaConfiguracao(caixaPDV ? caixaPDV->H4_COR_FUNDO : "", pal.color(QPalette::ToolTipBase));
    for (QPlainTextEdit* m : {memCabecalho, memCupom, memRodaPe}) Colorir(m, corFonte, corFundo);
}

void TfViewVenda3::paintEvent(QPaintEvent* e)
{
    if (!FFundo.isNull()) {
        // The painter lives only inside this block. It must be finished before the base class
        // paints, as a widget can have only one active painter at a time. The picture is stretched
        // over the whole form, whatever its proportions.
        QPainter p(this);
        p.drawPixmap(rect(), FFundo);
    }
    TForm::paintEvent(e);
}

void TfViewVenda3::Relogio() { StatusBar1[2]->setText(q(FormatDateTime("DD/MM/YYYY - hh:mm:ss", Now()))); }

void TfViewVenda3::LimparTela()
{
    lbCpfTitulo->clear();
    lbcpf->clear();
    lblUnidade->clear();
    lblDicaComando->clear();
    logoNfPaulista->setVisible(false);
    FTextoDisplay = QString::fromUtf8("D I S P O N Í V E L");
    MostrarDisplay();
    lblDicaComando->setText("Selecione o produto ou informe a quantidade");
    edtQTD->clear();
    edtVLUnitarioItem->clear();
    edtValorTotalItem->clear();
    edtTotalVenda->clear();
    edtComando->clear();
    memCabecalho->clear();
    memCupom->clear();
    // The record of written items goes together with the text it describes. With both empty, the
    // next EscreverCupom writes the body from the first item.
    FItensNoCupom.clear();
    FLinhasDosItens = 0;
    memRodaPe->clear();
}

void TfViewVenda3::SetQTD(double pQTD)
{
    DebugTXT("Inicio TfViewVenda3.SetQTD(pQTD: Double);");
    FQTD = pQTD;
    // Up to four decimals are shown, and only those the quantity needs: 2 has none and 0.125 has
    // three.
    edtQTD->setText(q(FormatFloat("###,##0.####", pQTD)));
    DebugTXT("Fim TfViewVenda3.SetQTD(pQTD: Double);");
}

void TfViewVenda3::SetUnidade(const std::string& pUnidade) { lblUnidade->setText(q(pUnidade)); }

void TfViewVenda3::setValorUnitario(double pValor)
{
    FValorUnitario = pValor;
    edtVLUnitarioItem->setText(q(FormatFloat("###,##0.00", pValor)));
}

void TfViewVenda3::SetValorTotalItem(double pValor)
{
    edtValorTotalItem->setText(q(FormatFloat("###,###,##0.00", pValor)));
}

void TfViewVenda3::setDisplayPrincipal(const std::string& pValor)
{
    // The whole text is kept apart from what the label shows, so that a display that was cut can
    // show it in full again once it gets wider.
    FTextoDisplay = q(pValor);
    MostrarDisplay();
}

void TfViewVenda3::MostrarDisplay()
{
    QLabel* d = lblDisplayPrincipal;
    const int largura = d->contentsRect().width();
    const QFontMetrics fm(d->font());
    bool cabe = true;
    // The label wraps at blanks, so only a single word wider than the label cannot be shown whole.
    // With 400 px of room, a word of 450 px gets the text cut to one line with an ellipsis, while
    // several words of 300 px simply wrap.
    for (const QString& palavra : FTextoDisplay.split(' ', Qt::SkipEmptyParts))
        if (fm.horizontalAdvance(palavra) > largura) {
            cabe = false;
            break;
        }
    // Until the screen is up its width means nothing: the text stays whole.
    const QString texto =
        cabe || !d->isVisible() || largura <= 0 ? FTextoDisplay : fm.elidedText(FTextoDisplay, Qt::ElideRight, largura);
    // Setting the same text again would ask for a new layout, and this method itself runs from the
    // label's resize event.
    if (d->text() != texto) d->setText(texto);
}

void TfViewVenda3::SetDicaComando(const std::string& pDica) { lblDicaComando->setText(q(pDica)); }

void TfViewVenda3::SetVenda(TVenda* pVenda)
{
    // The same sale again must not register the form twice nor drop the record of the coupon.
    if (FVenda == pVenda) return;
    // The form does not own the sale, yet calls the old one here to unregister. A sale must
    // therefore be replaced, or set to null, before it is destroyed.
    if (FVenda) FVenda->RemoveObserver(this);
    FVenda = pVenda;
    // The items on the coupon belong to the former sale, so the next refresh must write the body
    // anew. The text itself stays until the new sale notifies or LimparTela is called.
    FItensNoCupom.clear();
    FLinhasDosItens = 0;
    if (FVenda) FVenda->RegisterObserver(this);
}

std::string TfViewVenda3::getComando() { return edtComando->text().toStdString(); }

void TfViewVenda3::LimpaComando() { edtComando->clear(); }

void TfViewVenda3::SetEventos(TEventosViewVenda pEventos)
{
    FEventos = std::move(pEventos);
    // The lambda looks at FEventos when the form is about to close, so it follows later changes of
    // the events. Without a CloseQuery event the form may close.
    OnCloseQuery = [this] { return FEventos.CloseQuery ? FEventos.CloseQuery() : true; };
}

// Can be called more than once: the flags keep the form from registering twice, and a printer or
// till that did not exist at an earlier call is picked up now.
void TfViewVenda3::Registrar()
{
    if (impressoraProxy && !FRegistradoImpressora) {
        impressoraProxy->RegisterObserver(this);
        FRegistradoImpressora = true;
    }
    if (caixaPDV && !FRegistradoCaixa) {
        caixaPDV->RegisterObserver(this);
        FRegistradoCaixa = true;
    }
    UpdateCaixaPDV();
}

void TfViewVenda3::RemoverRegistroCaixaPDV()
{
    if (FRegistradoCaixa && caixaPDV) caixaPDV->RemoveObserver(this);
    // Cleared even when the till is already gone, so that Registrar can attach the form to the
    // next one.
    FRegistradoCaixa = false;
}

void TfViewVenda3::MostrarModal() { ShowModal(); }

void TfViewVenda3::Fechar() { SetModalResult(mrOk); }

// Lets the screen repaint in the middle of an operation while keys and clicks wait in the queue,
// so that no second operation can start from the keyboard inside the first.
void TfViewVenda3::ProcessarMensagens() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

void TfViewVenda3::showEvent(QShowEvent* e)
{
    TForm::showEvent(e);
    edtComando->setFocus();
    // The form may be shown several times, but the Activate event belongs to the first time only.
    if (FAtivado) return;
    FAtivado = true;
    // After the window is up, so that a screen it opens comes over it.
    QTimer::singleShot(0, this, [this] {
        if (FEventos.Activate) FEventos.Activate();
    });
}

namespace {

// Compares the bits, not the values: 0.0 and -0.0 count as different, and a NaN equals itself. A
// difference that does not matter costs only a rewrite of the coupon.
bool MesmoNumero(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The body lines of one item.
void LinhasDoItem(const TVendaItem& i, QStringList& linhas)
{
    linhas << q(FormatFloat("00", i.SEQ) + " " + i.CODBARRA + " [" + Copy(i.DESCR, 1, 29) + "]");
    // The last amount is the item's total less its discount: a total of 20,00 with a discount of
    // 1,00 ends in "= 19,00". With a two-letter unit and amounts within their columns the line has
    // 53 characters, inside the 56 that AjustarFonteCupom allows for.
    linhas << q("     " + ValorEsq(FormatFloat("#,##0.####", i.QTDE), 9) + " " + i.UNVENDA + " X " +
                ValorDir(FormatFloat("##,##0.00", i.VALORUNI), 9) + " - " +
                ValorDir(FormatFloat("##,##0.00", i.C3_VDESC), 9) + " = " +
                ValorEsq(FormatFloat("###,##0.00", i.TOTALITEM - i.C3_VDESC), 9));
    // A cancelled item takes four lines instead of two, which is why the coupon's position is kept
    // in lines and cannot be worked out from the number of items.
    if (i.SITREG == "*") {
        linhas << q(PadEsq("**ITEM CANCELADO R$ " + FormatFloat("###,##0.00", i.TOTALITEM) + "- ", 48));
        linhas << QString();
    }
}

}  // namespace

// Compares each field that LinhasDoItem prints. A field added there must also be added here and to
// the record EscreverCupom stores, or a change in it would leave the old line on the coupon.
bool TfViewVenda3::TItemNoCupom::Mostra(const TVendaItem& i) const
{
    return SEQ == i.SEQ && MesmoNumero(QTDE, i.QTDE) && MesmoNumero(VALORUNI, i.VALORUNI) &&
           MesmoNumero(C3_VDESC, i.C3_VDESC) && MesmoNumero(TOTALITEM, i.TOTALITEM) && Cancelado == (i.SITREG == "*") &&
           CODBARRA == i.CODBARRA && UNVENDA == i.UNVENDA && DESCR == i.DESCR;
}

// The body: the items' lines, then the payments and an empty line. When the
// items the body shows are still the first items of the sale, as they were,
// only the lines after them are written again (a scan appends its item);
// anything else writes the whole body anew.
void TfViewVenda3::EscreverCupom(const TVenda& v)
{
    const int itens = v.Itens.Count();
    // With three items shown and four in the sale, up to three can be kept. With five shown and
    // three in the sale, some were taken out, so nothing is kept.
    size_t mantidos = FItensNoCupom.size() <= size_t(itens) ? FItensNoCupom.size() : 0;
    // The body still holds the kept items' lines and what follows them.
    if (memCupom->document()->blockCount() <= FLinhasDosItens) mantidos = 0;
    // One changed item, such as one cancelled in the middle, gives up all of them: its number of
    // lines may differ, and those of the items before it are not recorded singly.
    for (size_t n = 0; n < mantidos; ++n)
        if (!FItensNoCupom[n].Mostra(*v.Itens[int(n)])) {
            mantidos = 0;
            break;
        }
    if (mantidos == 0) {
        FItensNoCupom.clear();
        FLinhasDosItens = 0;
    }

    // From here on the list holds only what has to be written: the lines of the items after the
    // kept ones, then the ending.
    memCupomTemp.clear();
    for (int n = int(mantidos); n < itens; ++n) {
        const TVendaItem& i = *v.Itens[n];
        LinhasDoItem(i, memCupomTemp);
        FItensNoCupom.push_back(
            {i.SEQ, i.CODBARRA, i.DESCR, i.UNVENDA, i.QTDE, i.VALORUNI, i.C3_VDESC, i.TOTALITEM, i.SITREG == "*"});
    }
    // Counted before the payments are added, because FLinhasDosItens must cover item lines only;
    // the payments are written again at each refresh.
    const int linhasNovas = int(memCupomTemp.size());
    if (v.STCOD >= StatusVenda::EmPagamento) {
        memCupomTemp << QString() << "FORMA DE PAGAMENTO";
        for (int n = 0; n < v.Pagamentos.Count(); ++n) {
            const TPagamento* pg = v.Pagamentos[n];
            memCupomTemp << q("    " + FormatFloat("00", pg->SEQ) + " " + pg->DESCRICAO + " = " +
                              FormatFloat("###,##0.00", pg->VALOR));
            if (pg->TROCO > 0) memCupomTemp << q("        Troco " + FormatFloat("###,##0.00", pg->TROCO));
        }
    }
    // This empty line closes the body even without payments and is the extra block that the check
    // on blockCount relies on.
    memCupomTemp << QString();

    if (mantidos == 0) {
        memCupom->setPlainText(memCupomTemp.join('\n'));
    } else {
        // From the end of the last kept item line to the end: the lines
        // that follow it are written again.
        QTextDocument* doc = memCupom->document();
        // Blocks are numbered from 0, so with four kept lines the last one is block 3.
        const QTextBlock ultima = doc->findBlockByNumber(FLinhasDosItens - 1);
        QTextCursor c(doc);
        // A block's length includes its separator. A line of 30 characters starting at 40 has
        // length 31, and 40 + 31 - 1 = 70 is the end of its text. The separator is replaced along
        // with the rest, hence the line break put in front of the new text.
        c.setPosition(ultima.position() + ultima.length() - 1);
        c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        // Inserting over a selection replaces it, so the old payments and closing line disappear
        // in the same step.
        c.insertText(QStringLiteral("\n") + memCupomTemp.join('\n'));
    }
    // Right on both paths: a full rewrite started from 0 above, and an append adds to the kept
    // lines, such as 4 + 2 = 6 for one more plain item.
    FLinhasDosItens += linhasNovas;
    // Keeps the latest item and the payments in view, even if the cashier had scrolled up.
    memCupom->verticalScrollBar()->setValue(memCupom->verticalScrollBar()->maximum());
}

void TfViewVenda3::UpdateVenda()
{
    // A call without a sale leaves the screen as it is.
    if (!FVenda) return;
    const TVenda& v = *FVenda;
    edtTotalVenda->setText(q(FormatFloat("###,###,##0.00", v.VALTOTAL)));

    if (!v.C2_CPF_CNPJ_PAULISTA.empty()) {
        logoNfPaulista->setVisible(true);
        // Eleven characters are taken for a CPF and any other length for a CNPJ, so the document
        // has to be stored without its punctuation.
        if (v.C2_CPF_CNPJ_PAULISTA.size() == 11) {
            lbCpfTitulo->setText("CPF");
            lbcpf->setText(q(formataCPF(v.C2_CPF_CNPJ_PAULISTA)));
        } else {
            lbCpfTitulo->setText("CNPJ");
            lbcpf->setText(q(formataCNPJ(v.C2_CPF_CNPJ_PAULISTA)));
        }
    } else {
        logoNfPaulista->setVisible(false);
        lbCpfTitulo->clear();
        lbcpf->clear();
    }

    // While the sale has no last item the boxes and the display keep what the setters put there.
    if (const TVendaItem* u = v.UltimoItem) {
        edtQTD->setText(q(FormatFloat("###,##0.####", u->QTDE)));
        lblUnidade->setText(q(u->UNVENDA));
        edtVLUnitarioItem->setText(q(FormatFloat("###,###,##0.00", u->VALORUNI)));
        edtValorTotalItem->setText(q(FormatFloat("###,###,##0.00", u->TOTALITEM)));
        // Cancellation is tested first, so a cancelled item that also had a discount is announced
        // as cancelled.
        if (u->SITREG == "*") setDisplayPrincipal("Item cancelado --> " + u->DESCR);
        else if (u->C3_VDESC > 0)
            setDisplayPrincipal("Item com desconto --> " + u->DESCR);
        else
            setDisplayPrincipal(u->DESCR);
    }

    memCabecalho->setPlainText(q("Venda Número: " + FormatFloat("000000", v.NVENDA)));

    EscreverCupom(v);

    std::string vendedor;
    if (DMPesquisas && DMPesquisas->brVendedor) {
        // The name is only an addition to the footer: if the look-up fails, the seller's code
        // still shows and the sale goes on.
        try {
            // A look-up that writes nothing, read-only: the refresh after
            // every scanned item costs the back office no transaction the
            // engine records.
            TLeituraAgrupada leitura(DMPesquisas->Conexao());
            const Variant nome = DMPesquisas->brVendedor->ExisteValorLista(Variant(int64_t(v.VENDEDOR)));
            if (!nome.IsNull()) vendedor = nome.AsString();
        } catch (const std::exception&) {
            vendedor.clear();
        }
    }
    QStringList rodape;
    rodape << q("VENDEDOR: " + FormatFloat("000", v.VENDEDOR) + " " + vendedor);
    // The default customer is not printed; without an issuer there is nothing to compare with, so
    // the customer is. The label takes 9 of the 48 characters, which leaves 39 for the name.
    if (!emitente || v.CODCLIE != emitente->DEFAULT_CLICOD) rodape << q(Trim(PadDir("CLIENTE: " + v.NOMCLIE, 48)));
    rodape << q(FormatFloat("000", v.QTITENS) + " Itens");
    memRodaPe->setPlainText(rodape.join('\n'));

    // The same test stands in UpdateCaixaPDV, so the mark follows a change of mode at the next
    // refresh of the sale as well. Keep the two alike.
    lblContingencia->setVisible(caixaPDV && caixaPDV->H4_NFCE_TPEMIS() == 9);
}

void TfViewVenda3::UpdateCaixaPDV()
{
    lblContingencia->setVisible(caixaPDV && caixaPDV->H4_NFCE_TPEMIS() == 9);
    lblHomologacao->setVisible(caixaPDV && caixaPDV->H4_NFCE_AMBIENTE == 2);
}

void TfViewVenda3::UpdateImpressora()
{
    StatusBar1[4]->setText(q("Impressora -> " + (impressoraProxy ? impressoraProxy->GetStatus() : std::string())));
    // The status may change while the caller is still busy; without this the panel would be
    // repainted only after it had finished.
    ProcessarMensagens();
}

void TfViewVenda3::UpdateTeclado()
{
    // Without a keyboard object the panel reads as unlocked.
    const bool travado = Teclado && Teclado->GetEstado() == teBloqueado;
    StatusBar1[5]->setText(travado ? "Teclado: Bloqueado" : "Teclado: Desbloqueado");
    ProcessarMensagens();
}

QStringList TfViewVenda3::Acoes() const
{
    QStringList r;
    for (const auto& a : FAcoes) r << a.Caption;
    return r;
}

void TfViewVenda3::ExecutarAcao(int indice)
{
    // This also turns away the -1 of the rows that only describe a key.
    if (indice < 0 || indice >= int(FAcoes.size())) return;
    // The focus goes back to the command before the action runs, so that after it the cashier
    // types there and not in the help tree.
    edtComando->setFocus();
    FAcoes[size_t(indice)].Executar();
}

bool TfViewVenda3::AjudaVisivel() const { return PageControl1->currentWidget() == tsOpcoes; }

void TfViewVenda3::AlternarAjuda()
{
    if (!AjudaVisivel()) {
        MontarArvore();
        PageControl1->setCurrentWidget(tsOpcoes);
        TreeView1->setFocus();
        // Selecting the first row lets the arrows and Enter work as soon as the help opens.
        if (TreeView1->topLevelItemCount() > 0) TreeView1->setCurrentItem(TreeView1->topLevelItem(0));
    } else {
        PageControl1->setCurrentWidget(tsImage);
        edtComando->setFocus();
    }
}

void TfViewVenda3::MontarArvore()
{
    TreeView1->clear();
    // None of the actions has a category: every one is a top node.
    for (int i = 0; i < int(FAcoes.size()); ++i) {
        auto* n = new QTreeWidgetItem(TreeView1, QStringList{FAcoes[size_t(i)].Caption});
        // The row carries the index of its action, which FormKeyPress reads back when Enter is
        // pressed.
        n->setData(0, Qt::UserRole, i);
    }
    // The keys that have no entry of their own, so that the list tells a
    // new cashier every key the screen takes; choosing them runs nothing.
    for (const char* tecla : {"A, C, D, J Pagamento na carteira da tecla", "* ou X Quantidade do próximo item",
                              "M Consulta de preço", "F ou G Cancelar venda ou item", "Esc Sair da tela de venda"}) {
        auto* n = new QTreeWidgetItem(TreeView1, QStringList{QString::fromUtf8(tecla)});
        n->setData(0, Qt::UserRole, -1);
    }
}

void TfViewVenda3::FormKeyDown(int& key, Qt::KeyboardModifiers shift)
{
    // Only while the command has the focus do these keys scroll the coupon; in the help tree they
    // must move the selection. Page Up and Page Down go to the two ends, not by a page. A key set
    // to 0 counts as used.
    if (edtComando->hasFocus()) {
        QScrollBar* sb = memCupom->verticalScrollBar();
        switch (key) {
        case Qt::Key_PageUp:
            sb->setValue(sb->minimum());
            key = 0;
            return;
        case Qt::Key_PageDown:
            sb->setValue(sb->maximum());
            key = 0;
            return;
        case Qt::Key_Up:
            sb->setValue(sb->value() - sb->singleStep());
            key = 0;
            return;
        case Qt::Key_Down:
            sb->setValue(sb->value() + sb->singleStep());
            key = 0;
            return;
        default: break;
        }
    }
    TForm::FormKeyDown(key, shift);
}

void TfViewVenda3::FormKeyPress(QChar& key)
{
    // With the focus in the help, Enter runs the selected row and Escape only closes the help.
    // Both stop here, as the sale's own handler would otherwise take them, and there Escape leaves
    // the screen. Other characters go on to that handler.
    if (TreeView1->hasFocus() && AjudaVisivel()) {
        if (key == '\r') {
            key = QChar();
            QTreeWidgetItem* n = TreeView1->currentItem();
            if (n) ExecutarAcao(n->data(0, Qt::UserRole).toInt());
            return;
        }
        if (key == QChar(0x1b)) {
            key = QChar();
            PageControl1->setCurrentWidget(tsImage);
            edtComando->setFocus();
            return;
        }
    }
    // Only plain ASCII goes to the event, which works with a char; an accented letter would be
    // damaged by the conversion and goes straight to the base class.
    if (FEventos.KeyPress && key.unicode() < 128 && key.unicode() != 0) {
        char c = char(key.unicode());
        FEventos.KeyPress(c);
        if (c == 0) {
            key = QChar();
            return;
        }
        // The handler may have put another character in place of the typed one, so its answer is
        // written back.
        key = QChar(c);
    }
    TForm::FormKeyPress(key);
}

void TfViewVenda3::FormKeyUp(int& key, Qt::KeyboardModifiers shift)
{
    // The screen answers F1 itself, with or without modifiers, and the KeyUp event does not see
    // it.
    if (key == Qt::Key_F1) {
        key = 0;
        AlternarAjuda();
        return;
    }
    if (key >= Qt::Key_F2 && key <= Qt::Key_F12 && FEventos.KeyUp) {
        // Moves the key from Qt's numbering to that of the event: F5 is three after F2 and gives
        // tvF2 + 3. This needs the tv codes to follow one another as Qt's do.
        int vk = tvF2 + (key - Qt::Key_F2);
        FEventos.KeyUp(vk, ShiftVenda(shift));
        // As with the characters, the handler sets the code to 0 when it has used the key; if not,
        // the base class gets the original key.
        if (vk == 0) {
            key = 0;
            return;
        }
    }
    TForm::FormKeyUp(key, shift);
}
