#pragma once
// A program folder for tests of code that reaches its databases through the
// connection module: a temporary folder made the program's folder, a
// "KIVOSat.ini" in it, and message boxes recorded instead of shown. The
// process-wide module (DMConexao), the cipher and credential settings and
// the request to end the program are reset when the fixture is made and
// when it goes.
//
//   TTestDatabases db;
//   TDMConexaoFixture dm;          // declared after db: frees the module first
//   dm.WriteIniFor(db);
//   CreateDMConexao();             // start-up as the program does it

#include "platform/uDialogs.h"

#include "tests/support/core/uTestDatabases.h"
#include "tests/support/uTestSupport.h"

#include <memory>
#include <string>
#include <vector>

class TDMConexaoFixture {
public:
    struct TShownBox {
        std::string text, caption;
        TMsgDlgType type;
        TMsgDlgButtons buttons;
    };
    // Answers OK to every box and keeps what was shown.
    class TDialogs : public IOperatorDialogs {
    public:
        TModalResult MessageBox(const std::string& text, const std::string& caption, TMsgDlgType type,
                                TMsgDlgButtons buttons, TMsgDlgBtn defaultButton) override;
        std::vector<TShownBox> Boxes;
    };

    TDMConexaoFixture();
    ~TDMConexaoFixture();
    TDMConexaoFixture(const TDMConexaoFixture&) = delete;
    TDMConexaoFixture& operator=(const TDMConexaoFixture&) = delete;

    const std::string& Path() const { return FFolder.Path(); }
    std::string File(const std::string& name) const { return FFolder.File(name); }
    // Writes "KIVOSat.ini" with the given text.
    void WriteIni(const std::string& text) const;
    // Writes "KIVOSat.ini" pointing at the test databases, with scrambled
    // credentials; the destination section names a database only when the
    // fixture was made with one.
    void WriteIniFor(const TTestDatabases& db, bool withDestination = false) const;
    TDialogs& Dialogs() { return *FDialogs; }

private:
    TTempFolder FFolder;
    std::shared_ptr<TDialogs> FDialogs;
};
