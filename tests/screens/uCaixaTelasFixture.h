#pragma once
// The cash-control screens opened as the main menu opens them, on the
// offscreen platform, over fresh embedded local, back-office and
// destination databases reached through the connection module: terminal 3
// ("CAIXA 3") with operator ANA (code 01, password 1234) logged in,
// supervisor JOAO (02, 9999), operator PEDRO (03, 1111), parameter 55
// naming wallet 1 as the cash wallet, the wallets DINHEIRO (1, "AV"),
// CARTAO (2, "AP"), CHEQUE (3, no kind) and INTERNA (9, which the wallet
// search does not offer), the real printer proxy on the recording printer
// (cut pause skipped), the report module recording, the keyboard lock and
// message boxes recorded and answered with their default button.

#include "shell/uDMPesquisas.h"

#include "sale/uModelUsuario.h"

#include "tests/devices/uDMFastReportStub.h"
#include "tests/screens/uProgramaDemoFixture.h"
#include "tests/support/core/uDMConexaoFixture.h"
#include "tests/support/core/uGlobaisFixture.h"
#include "tests/support/core/uImpressoraGravadora.h"
#include "tests/support/core/uTestDatabases.h"
#include "tests/support/ui/uQtTestSupport.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TfMenuControleCaixa;

class TCaixaTelasTest : public TQtTest {
protected:
    void SetUp() override;
    void TearDown() override;

public:
    static constexpr int kCaixa = 3;

    // Opens the session through the business object (with the fund) and
    // forgets what that printed.
    void AbrirSessao(double fundo);
    // A movement of the open session through the business object.
    void Suprir(int carcod, double valor);
    void Retirar(int carcod, double valor);
    // An entry of the open session written straight into the local
    // database (for a wallet whose slip could not print), not yet sent.
    void Entrada(int id, int carcod, double valor);
    // Runs the script on the next modal screen (past the supervisor prompt
    // when codSenha is given: it is answered first).
    void NaTela(std::function<void(QWidget*)> script);
    void Autorizar(const std::string& codSenha, std::function<void(QWidget*)> depois = nullptr);
    // Opens the cash-control menu as the main menu's F2 does (errors go to
    // the application-wide handler), authorised by codSenha; the script runs
    // on the menu and must close it.
    void NoMenu(const std::string& codSenha, std::function<void(TfMenuControleCaixa*)> script);

    // The texts of the message boxes shown, "caption: text", and forgets them.
    std::vector<std::string> Caixas();
    static int64_t Contar(TDBConnection& conn, const std::string& sql);
    static std::string Linhas(TDBConnection& conn, const std::string& sql) { return TTestDatabases::Linhas(conn, sql); }
    // Whether the recording printer printed a line containing the text.
    bool Imprimiu(const std::string& texto) const;
    // How many times the drawer was opened.
    int Gavetas() const;

    TTestDatabases db{true};
    TDMConexaoFixture dm;
    TGlobaisFixture globais;
    std::unique_ptr<TDMPesquisas> pesquisas;
    std::shared_ptr<TImpressoraGravadora> imp = std::make_shared<TImpressoraGravadora>();
    std::shared_ptr<TDMFastReportStub> relatorios = std::make_shared<TDMFastReportStub>();
    std::shared_ptr<TCaixasRoteiro> caixas = std::make_shared<TCaixasRoteiro>();
    TUsuario ana;
};

// Runs the script on the next modal window that is not up yet (unlike
// WhenModal, a window under the one up now does not count once that closes).
void NaNovaTela(std::function<void(QWidget*)> script);
// Types text into the focused control and presses Enter.
void DigitarEnter(const char* texto);
