/*
 * Runs the real sale controller and view against test databases and the SAT simulator, with the
 * windows they would open replaced by scripted answers. Each TTelasRoteiro method first logs its
 * call in Chamadas and then answers from fields the test has set, so a test sets the answers,
 * sends keys and reads the log. SetUp puts the simulator, a null scale and the scripted message
 * boxes into the program's shared objects. Abrir then builds the controller and runs the test's
 * script inside the open screen, where Digitar, Erros and Sair are used.
 */
#include "tests/screens/uTelaVendaFixture.h"

#include "platform/uFiles.h"
#include "platform/ui/uApplicationErrors.h"

#include "persistence/uDMConexao.h"

#include "shell/uBuscaRapida.h"
#include "shell/uVariaveisGlobais.h"

#include "sale/uModelCaixaPDV.h"
#include "sale/uModelVenda.h"

#include "sat/uSatPadrao.h"

#include "devices/uBalancaNula.h"

#include "screens/sale/uControllerPagamento.h"

#include "tests/support/uTestSupport.h"

#include <QLineEdit>

#include <cstdlib>

// With CPF empty the consumer counts as not identified and both arguments keep their values, even
// if Nome is set.
bool TTelasRoteiro::IdentificarConsumidor(std::string& pCPF, std::string& pNome)
{
    Chamadas.push_back("IdentificarConsumidor");
    if (CPF.empty()) return false;
    pCPF = CPF;
    pNome = Nome;
    return true;
}

int TTelasRoteiro::Pesquisar(TBuscaRapida& pBusca)
{
    Chamadas.push_back("Pesquisar " + pBusca.NomeTabela());
    return ChavePesquisa;
}

// An empty Usuario gives null; otherwise each call builds a new user, which the caller owns.
std::unique_ptr<TUsuario> TTelasRoteiro::Supervisor()
{
    Chamadas.push_back("Supervisor");
    if (!Usuario) return nullptr;
    return Usuario->Usuario();
}

bool TTelasRoteiro::InputQuery(const std::string& pTitulo, const std::string& pPrompt, std::string& pValor)
{
    Chamadas.push_back("InputQuery " + pTitulo);
    // The value passed in is kept in brackets, even when the box is then cancelled: an empty one
    // gives "Peso em kg de PESADO: []".
    PromptVisto = pPrompt + " [" + pValor + "]";
    if (!Observacao) return false;
    pValor = *Observacao;
    return true;
}

void TTelasRoteiro::Pagamento(TVenda* pVenda, TSatProxy* pSatProxy, TBLLVendaArquivo* pBLLVendaArquivos,
                              TBLLVenda* pBLLVenda, char pKey)
{
    Chamadas.push_back(std::string("Pagamento ") + pKey);
    if (PagamentoReal) {
        TControllerPagamento pagamento(pVenda, pSatProxy, pBLLVendaArquivos, pBLLVenda, pKey);
        return;
    }
    if (AoPagar) AoPagar(*pVenda);
}

void TTelasRoteiro::CancelamentoVenda(int pNVenda, bool pPedirSenha, TSatProxy*)
{
    Chamadas.push_back("CancelamentoVenda " + std::to_string(pNVenda) + (pPedirSenha ? " senha" : " sem senha"));
    if (AoCancelarVenda) AoCancelarVenda(pNVenda);
}

bool TTelasRoteiro::ImportarVendaRapida(std::unique_ptr<TVenda>& pVenda, int pNumero, TBLLVenda* pBLLVenda)
{
    Chamadas.push_back("ImportarVendaRapida " + std::to_string(pNumero));
    return AoImportarVendaRapida ? AoImportarVendaRapida(pVenda, pNumero, pBLLVenda) : false;
}

TModalResult TCaixasVenda::MessageBox(const std::string& text, const std::string& caption, TMsgDlgType type,
                                      TMsgDlgButtons buttons, TMsgDlgBtn defaultButton)
{
    // The match is on the exact wording, spelling included; any other text goes to the general
    // script.
    if (text.find("Está ciente da menssage acima?") == std::string::npos)
        return TCaixasRoteiro::MessageBox(text, caption, type, buttons, defaultButton);
    Caixas.push_back({text, caption, type, buttons});
    ++Avisos;
    // With NaoAoAviso at 2 the answers are No, No, then Yes, and Avisos ends at 3.
    if (NaoAoAviso > 0) {
        --NaoAoAviso;
        return mrNo;
    }
    return mrYes;
}

std::unique_ptr<TUsuario> TQuemAutoriza::Usuario() const
{
    auto u = std::make_unique<TUsuario>();
    u->USUOPID = USUOPID;
    u->USUNAME = USUOPID;
    u->SUPPDV = SUPPDV;
    return u;
}

// Both choices identify a user, with or without SUPPDV. For a prompt that is given up, reset
// telas.Usuario instead.
TQuemAutoriza Supervisor(bool supervisor) { return {supervisor ? "JOAO" : "PEDRO", supervisor}; }

namespace {
const std::string kSimulador = TestPath("SATSIM_LIBRARY");
}  // namespace

void TTelaVendaTest::SetUp()
{
    TDialogosVendaTest::SetUp();
    // GTEST_SKIP returns from this function only, so a derived SetUp has to test IsSkipped before
    // it goes on.
    if (kSimulador.empty()) GTEST_SKIP() << "simulator library not built";
    dm.WriteIniFor(db, FComDestino);
    CreateDMConexao(false);
    // The simulator keeps its state in a folder of this test.
    WriteFileBytes(simulador.File("satsim.ini"), "PastaEstado=.\n");
    // Set before the SAT object is built on the library; the 1 replaces a value already there.
    setenv("SATSIM_CONFIG", simulador.File("satsim.ini").c_str(), 1);
    sat = std::make_shared<TSatPadrao>(kSimulador);
    balanca = std::make_shared<TBalancaNula>();
    usuarioLogado->USUNAME = "ANA";
    // The simulator's default activation code.
    caixaPDV->CODIGO_ATIVACAO_SAT = "12345678";
    telas.Usuario = Supervisor();
    // Both pointers share one object: the script's settings go in through caixasVenda, and the
    // boxes shown are read through caixas.
    caixas = caixasVenda;
    SetOperatorDialogs(caixas);
}

void TTelaVendaTest::TearDown()
{
    sat.reset();
    balanca.reset();
    unsetenv("SATSIM_CONFIG");
    TDialogosVendaTest::TearDown();
}

std::string TTelaVendaTest::Abrir(std::function<void(TfViewVenda3&, TControllerVenda&)> roteiro)
{
    TfViewVenda3* tela = nullptr;
    TControllerVenda* controller = nullptr;
    // Armed only once the screen exists: a refused opening leaves no script
    // behind for the next window.
    auto criar = [&](IControllerVenda& c) {
        // The screen is created and run while the controller's constructor is still at work, so
        // the script gets its controller from this argument and not from the local c below.
        controller = static_cast<TControllerVenda*>(&c);
        auto v = std::make_unique<TfViewVenda3>(c);
        tela = v.get();
        WhenModal([&](QWidget*) {
            ProcessEvents();
            if (roteiro) roteiro(*tela, *controller);
            // A failing ASSERT in the script returns to this point, so Escape is still sent.
            SendKey(tela->edtComando, Qt::Key_Escape);
        });
        return v;
    };
    try {
        TControllerVenda c(telas, criar, &db.Local(), &db.BackOffice());
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

void TTelaVendaTest::Digitar(TfViewVenda3& tela, const std::string& texto, int tecla)
{
    tela.edtComando->setFocus();
    TypeText(tela.edtComando, QString::fromStdString(texto));
    if (tecla == Qt::Key_Asterisk) SendKey(tela.edtComando, tecla, Qt::NoModifier, "*");
    else if (tecla == Qt::Key_X)
        SendKey(tela.edtComando, tecla, Qt::NoModifier, "X");
    else if (tecla)
        SendKey(tela.edtComando, tecla);
}

std::vector<std::string> TTelaVendaTest::Erros()
{
    std::vector<std::string> r;
    // Starts where the last call stopped. Boxes with another caption are passed over for good, and
    // a call whose result is dropped clears the slate before the step under test.
    for (size_t i = FErrosVistos; i < caixas->Caixas.size(); ++i)
        if (caixas->Caixas[i].titulo == ApplicationErrorCaption) r.push_back(caixas->Caixas[i].texto);
    FErrosVistos = caixas->Caixas.size();
    return r;
}

// Does nothing without a sale. Otherwise it overwrites the scripted supervisor and note, so call
// it last; the Escape that closes the screen comes from Abrir.
void TTelaVendaTest::Sair(TfViewVenda3& tela, TControllerVenda& c, TTelasRoteiro& telas)
{
    if (!c.Venda()) return;
    telas.Usuario = Supervisor();
    telas.Observacao.reset();
    SendKey(tela.edtComando, Qt::Key_F11);
}
