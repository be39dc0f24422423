/*
 * Gives connection-module tests a clean process state, a temporary program folder and recorded
 * message boxes. The constructor resets first and only then installs the folder and the dialogs,
 * and the destructor resets before taking them away. The INI file has to be written between making
 * the fixture and creating the module.
 */
#include "tests/support/core/uDMConexaoFixture.h"

#include "platform/uFiles.h"

#include "persistence/uAppTerminate.h"
#include "persistence/uCipherSettings.h"
#include "persistence/uDMConexao.h"

namespace {
// The module goes first, while the settings it works with are still in place.
void ResetAll()
{
    FreeDMConexao();
    ResetCipherSettings();
    ResetConexaoSettings();
    ResetApplicationTerminated();
    SetApplicationTerminateHandler(nullptr);
}
}  // namespace

TModalResult TDMConexaoFixture::TDialogs::MessageBox(const std::string& text, const std::string& caption,
                                                     TMsgDlgType type, TMsgDlgButtons buttons, TMsgDlgBtn)
{
    Boxes.push_back({text, caption, type, buttons});
    return mrOk;
}

TDMConexaoFixture::TDMConexaoFixture() : FDialogs(std::make_shared<TDialogs>())
{
    ResetAll();
    SetProgramFolder(FFolder.Path());
    SetOperatorDialogs(FDialogs);
}

TDMConexaoFixture::~TDMConexaoFixture()
{
    ResetAll();
    SetOperatorDialogs(nullptr);
    SetProgramFolder("");
}

void TDMConexaoFixture::WriteIni(const std::string& text) const { WriteFileBytes(FFolder.File("KIVOSat.ini"), text); }

void TDMConexaoFixture::WriteIniFor(const TTestDatabases& db, bool withDestination) const
{
    // Credentials are scrambled with the start key in force now, so a test that changes the cipher
    // settings must do so before this call.
    const uint16_t key = CipherSettings().IniStartKey;
    const std::string credentials = "USUARIO=" + EncryptIni(TTestDatabases::User(), key) + "\n" +
                                    "SENHA=" + EncryptIni(TTestDatabases::Password(), key) + "\n" + "SERVIDOR=\n";
    // The destination section is always written; without a destination only its DATABASE value
    // stays empty.
    WriteIni("[LOCALDB]\n" + credentials + "DATABASE=" + db.Path(TTestDatabases::dbLocal) + "\n" + "[ZIRADODU]\n" +
             credentials + "DATABASE=" + db.Path(TTestDatabases::dbBackOffice) + "\n" + "[ZIRADODU_DESTINO]\n" +
             credentials + "DATABASE=" + (withDestination ? db.Path(TTestDatabases::dbDestination) : std::string()) +
             "\n");
}
