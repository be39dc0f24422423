#pragma once
// The sale screen: a borderless, maximised window with the command box, the
// last item, the running coupon, the sale total, the consumer document, the
// contingency and homologation marks, a status bar and the F1 help list. It
// repaints itself from the sale, the terminal row, the printer proxy and the
// keyboard lock; its controller decides everything else.

#include "platform/ui/uForms.h"

#include "shell/uAvisoTarefas.h"
#include "shell/uIObserversPDV.h"
#include "shell/uITeclado.h"

#include "sale/uIDispositivos.h"
#include "sale/uModelCaixaPDV.h"

#include "screens/sale/uIViewVenda.h"

#include <QColor>
#include <QPixmap>
#include <QStringList>

#include <functional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QStackedWidget;
class QTimer;
class QTreeWidget;
class QWidget;
class TVendaItem;

class TfViewVenda3 : public TForm,
                     public IViewVenda,
                     public IObserverVenda,
                     public IObserverCaixaPDV,
                     public IObserverTeclado,
                     public IObserverImpressora,
                     public IObserverAvisoTarefas {
    Q_OBJECT
public:
    explicit TfViewVenda3(IControllerVenda& pController, QWidget* parent = nullptr);
    ~TfViewVenda3() override;

    void LimparTela() override;
    void SetQTD(double pQTD) override;
    void SetUnidade(const std::string& pUnidade) override;
    void setValorUnitario(double pValor) override;
    void SetValorTotalItem(double pValor) override;
    void setDisplayPrincipal(const std::string& pValor) override;
    void SetDicaComando(const std::string& pDica) override;
    void SetVenda(TVenda* pVenda) override;
    std::string getComando() override;
    void LimpaComando() override;
    void SetEventos(TEventosViewVenda pEventos) override;
    void Registrar() override;
    void RemoverRegistroCaixaPDV() override;
    void MostrarModal() override;
    void Fechar() override;
    void ProcessarMensagens() override;

    void UpdateVenda() override;
    void UpdateCaixaPDV() override;
    void UpdateTeclado() override;
    void UpdateImpressora() override;
    void UpdateAvisoTarefas() override;

    // The help list: captions in order, and running one of them.
    QStringList Acoes() const;
    void ExecutarAcao(int indice);
    // F1: the help list or the picture.
    void AlternarAjuda();
    bool AjudaVisivel() const;

    QLineEdit* edtComando;
    QLabel* lblDisplayPrincipal;
    QLabel* lblDicaComando;
    QLineEdit* edtQTD;
    QLabel* lblUnidade;
    QLineEdit* edtVLUnitarioItem;
    QLineEdit* edtValorTotalItem;
    QLineEdit* edtTotalVenda;
    QPlainTextEdit* memCabecalho;
    QPlainTextEdit* memCupom;
    QPlainTextEdit* memRodaPe;
    QLabel* logoNfPaulista;
    QLabel* lbCpfTitulo;
    QLabel* lbcpf;
    QLabel* lblContingencia;
    QLabel* lblHomologacao;
    // Above the status bar: what failed in the background.
    QLabel* lblAvisoTarefas;
    QStackedWidget* PageControl1;
    QWidget* tsImage;
    QWidget* tsOpcoes;
    QTreeWidget* TreeView1;
    std::vector<QLabel*> StatusBar1;
    QTimer* Timer1;

    QColor corFonte, corFundo;

protected:
    void FormKeyDown(int& key, Qt::KeyboardModifiers shift) override;
    void FormKeyPress(QChar& key) override;
    void FormKeyUp(int& key, Qt::KeyboardModifiers shift) override;
    void showEvent(QShowEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void MontarArvore();
    void Relogio();
    void AjustarFonteCupom();
    // The display's text wrapped at its width, or shortened with an ellipsis
    // when a word is wider than the display.
    void MostrarDisplay();
    QString FTextoDisplay;

    IControllerVenda& FController;
    TVenda* FVenda = nullptr;
    double FQTD = 0;
    double FValorUnitario = 0;
    QStringList memCupomTemp;
    // What the coupon body shows of each item, in item order, and how many
    // of its lines the items take: a refresh after a scan appends the new
    // items' lines instead of writing every item again.
    struct TItemNoCupom {
        int SEQ = 0;
        std::string CODBARRA, DESCR, UNVENDA;
        double QTDE = 0, VALORUNI = 0, C3_VDESC = 0, TOTALITEM = 0;
        bool Cancelado = false;
        bool Mostra(const TVendaItem& i) const;
    };
    std::vector<TItemNoCupom> FItensNoCupom;
    int FLinhasDosItens = 0;
    void EscreverCupom(const TVenda& v);
    TEventosViewVenda FEventos;
    struct TAcao {
        QString Caption;
        std::function<void()> Executar;
    };
    std::vector<TAcao> FAcoes;
    bool FRegistradoCaixa = false;
    bool FRegistradoImpressora = false;
    bool FAtivado = false;
    QPixmap FFundo;
};

// The colour a terminal setting names, or the fallback when it names none.
QColor CorDaConfiguracao(const std::string& valor, const QColor& padrao);
