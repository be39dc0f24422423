#pragma once
// The main form: a borderless, maximised window with a background picture,
// the row of large buttons bound to the menu's actions, the status bar
// (operator, terminal, cash state, printer, fiscal device), the line of the
// background jobs' failures and the two warning labels of NFC-e terminals. Creating it runs the start-up sequence.
// It also flashes the "done" notice before every first-level screen.

#include "platform/ui/uForms.h"

#include "screens/uControllerMenu.h"
#include "screens/uIViewMenu.h"

#include <QObject>

#include <array>
#include <memory>

class QAction;
class QLabel;
class QStatusBar;
class QTimer;
class QToolButton;

class TfMenu : public TForm, public IViewMenu {
    Q_OBJECT
public:
    // Runs the start-up sequence (TControllerMenu::FormCreate); see there for
    // what it raises.
    explicit TfMenu(QWidget* parent = nullptr);
    ~TfMenu() override;

    void SetVersao(const std::string& texto) override;
    void SetPainel(int indice, const std::string& texto) override;
    void SetControleVisivel(TControleMenu controle, bool visivel) override;
    void SetAcaoHabilitada(TAcaoMenu acao, bool habilitada) override;
    void SetAvisoTarefas(const std::string& texto) override;
    void ProcessarMensagens() override;
    void Fechar() override;

    TControllerMenu& Controller() { return *FController; }
    std::string Painel(int indice) const;
    QAction* Acao(TAcaoMenu acao) const { return FAcoes[acao]; }
    // Whether a control would show (while the form itself is shown).
    bool ControleVisivel(TControleMenu controle) const;
    // How many times the "done" notice flashed.
    int AvisosModais() const { return FAvisosModais; }

    QLabel* ImageTampao;
    QToolButton* btnCaixaOP;
    QToolButton* PngSpeedButton1;
    QToolButton* btnConfigure;
    QToolButton* btnNFCes;
    QToolButton* btnConsultaStatus;
    QToolButton* btnTEF;
    QLabel* lblContingencia;
    QLabel* lblHomologacao;
    QLabel* lblOnLine;
    QLabel* imgLed;
    QLabel* lbVersao;
    // Above the status bar: what failed in the background, shown until the
    // job runs clean again.
    QLabel* lblAvisoTarefas;
    QStatusBar* StatusBar1;
    QTimer* Timer1;

    // Caption and text of the notice flashed before a first-level screen.
    static constexpr const char* TituloAvisoModal = "..: KIVO SAT :...";
    static constexpr const char* TextoAvisoModal = "Processamento concluído com sucesso!";

protected:
    void FormKeyDown(int& key, Qt::KeyboardModifiers shift) override;
    void FormKeyPress(QChar& key) override;
    bool CanClose() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ApplicationEvents1ModalBegin(QWidget* janela);
    QToolButton* Botao(const char* nome, TAcaoMenu acao, int left);
    QWidget* ControleDe(TControleMenu controle) const;

    std::array<QAction*, QuantidadeAcoesMenu> FAcoes{};
    std::array<QLabel*, 5> FPaineis{};
    std::array<bool, 6> FVisivel{};
    bool FAvisando = false;
    int FAvisosModais = 0;
    std::unique_ptr<TControllerMenu> FController;
};

// The main form of the run (nullptr outside it).
extern TfMenu* fMenu;
