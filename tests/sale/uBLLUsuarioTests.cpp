// Operator login on a real back-office database: the typed text split into
// number and password, the 8-bit comparison of the enciphered password, the
// order of the checks and what the variable holds after each outcome.

#include "platform/uEncoding.h"

#include "persistence/uCipherSettings.h"
#include "persistence/uDBCommand.h"

#include "shell/Criptograph.h"
#include "shell/uVariaveisGlobais.h"

#include "sale/uBLLUsuario.h"

#include "tests/support/core/uGlobaisFixture.h"
#include "tests/support/core/uTestDatabases.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

// What the back office stores: the first 10 cipher bytes, as 8-bit text.
std::string StoredBytes(const std::string& senha)
{
    // Uses the key from the current cipher settings, so the settings must be the same here and
    // when the login enciphers the typed text.
    std::string b = Encrypt(senha, CipherSettings().PasswordKey);
    // A cipher text of ten bytes or fewer is kept whole; only longer ones are cut.
    if (b.size() > 10) b.resize(10);
    return b;
}

bool HasHighByte(const std::string& bytes)
{
    // Read as unsigned char on purpose: where plain char is signed, bytes above 127 are negative
    // and the test below would never be true.
    for (unsigned char c : bytes)
        if (c > 127) return true;
    return false;
}

// Seeds one operator for each outcome: two plain ones, a supervisor, an inactive one, one with
// OPERACX 0 and one whose password is longer than ten characters. The login tests refer to them by
// number, so a change here changes what they prove.
class LoginTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must come before the first AddUser, which enciphers with these settings. It also drops
        // whatever an earlier test may have set.
        ResetCipherSettings();
        AddUser(5, "CAIXA5", "Maria Caixa", false, "abc123", 1, false);
        // Number 51 with password "23" exists for the test that types "5123".
        AddUser(51, "OP51", "Operador 51", false, "23", 1, false);
        AddUser(6, "SUPER", "José Supervisor", true, "chefe", 1, false);
        AddUser(7, "INATIVO", "Inativo", false, "senha", 1, true);
        AddUser(8, "SEMCX", "Sem Caixa", false, "senha", 0, false);
        AddUser(9, "LONGA", "Senha Longa", false, "senhamuitolonga", 1, false);
    }
    void TearDown() override { ResetCipherSettings(); }

    // Written through the connection as the back office does: bound values,
    // the password's bytes converted at the 8-bit boundary.
    void AddUser(int nro, const std::string& opid, const std::string& nome, bool sup, const std::string& senha,
                 int operacx, bool inativo)
    {
        ICommandPtr cmd = db.BackOffice().CreateCommand();
        cmd->SetCommandText(
            "INSERT INTO CADUSU (USUNRO, USUOPID, USUNAME, SUPPDV, USUSENHA, VND_COD, OPERACX, USUINATIVO)"
            " VALUES (:NRO, :OPID, :NOME, :SUP, :SENHA, :VND, :OPERACX, :INATIVO)");
        cmd->Params().ParamByName("NRO").SetAsInteger(nro);
        cmd->Params().ParamByName("OPID").SetAsString(opid);
        cmd->Params().ParamByName("NOME").SetAsString(nome);
        cmd->Params().ParamByName("SUP").SetAsString(sup ? "S" : "N");
        // A raw cipher byte above 127 is not valid UTF-8 text by itself, so the bytes are
        // converted before they are bound as a string.
        cmd->Params().ParamByName("SENHA").SetAsString(AnsiToUtf8(StoredBytes(senha)));
        // Derived from the operator number, so operator 5 is expected to come back with 105.
        cmd->Params().ParamByName("VND").SetAsInteger(100 + nro);
        cmd->Params().ParamByName("OPERACX").SetAsInteger(operacx);
        cmd->Params().ParamByName("INATIVO").SetAsString(inativo ? "S" : "N");
        cmd->ExecuteCommand();
    }

    TGlobaisFixture globais;
    TTestDatabases db;
};

TEST_F(LoginTest, IdentifiesTheOperatorAndKeepsTheTypedPassword)
{
    // If the cipher bytes were all 127 or below, the 8-bit conversion would change nothing and
    // this test would prove nothing about it.
    ASSERT_TRUE(HasHighByte(StoredBytes("abc123"))) << "the fixture must exercise cipher bytes above 127";
    TBLLUsuario bll(&db.Local(), &db.BackOffice());
    std::unique_ptr<TUsuario> usuario;
    // The first two characters are the number, 05, and the rest is the password.
    EXPECT_TRUE(bll.Login("05abc123", usuario));
    ASSERT_TRUE(usuario);
    EXPECT_EQ(usuario->USUNRO, 5);
    EXPECT_EQ(usuario->USUOPID, "CAIXA5");
    EXPECT_EQ(usuario->USUNAME, "Maria Caixa");
    EXPECT_EQ(usuario->VND_COD, 105);
    EXPECT_FALSE(usuario->SUPPDV);
    // Two forms are kept side by side: Senha holds the text as typed and USUSENHA the stored
    // cipher, which matches the original bytes once converted back to 8 bits.
    EXPECT_EQ(usuario->Senha, "abc123");
    EXPECT_EQ(Utf8ToAnsi(usuario->USUSENHA), StoredBytes("abc123"));

    std::unique_ptr<TUsuario> supervisor;
    EXPECT_TRUE(bll.Login("06chefe", supervisor));
    EXPECT_TRUE(supervisor->SUPPDV);
}

TEST_F(LoginTest, ComparesOnlyTheFirstTenCipherCharacters)
{
    TBLLUsuario bll(&db.Local(), &db.BackOffice());
    std::unique_ptr<TUsuario> usuario;
    EXPECT_TRUE(bll.Login("09senhamuitolonga", usuario));
    EXPECT_EQ(usuario->Senha, "senhamuitolonga");
    // Same ten first characters, different tail: the stored form cannot tell.
    EXPECT_TRUE(bll.Login("09senhamuitoXXXXX", usuario));
    // "senhamuit" has nine characters, one short of the ten that count, so its cipher differs from
    // the stored one.
    EXPECT_THROW(bll.Login("09senhamuit", usuario), Exception);
}

TEST_F(LoginTest, OperatorSavedWithTheStoredFormLogsIn)
{
    // The way a back-office or installation tool writes an operator.
    TBaseBLL usuarios(&TUsuario::ClassInfo(), &db.BackOffice(), "");
    TUsuario novo;
    novo.USUNRO = 12;
    novo.USUOPID = "NOVO";
    novo.USUNAME = "Operador Novo";
    // SenhaCifrada gives the form that Login compares with. Storing the plain text here would
    // leave an operator who cannot log in.
    novo.USUSENHA = TBLLUsuario::SenhaCifrada("abc123");
    novo.OPERACX = 1;
    // Saved through the generic base class with TUsuario's class information, not through the
    // login class.
    ASSERT_TRUE(usuarios.Save(&novo));

    TBLLUsuario bll(&db.Local(), &db.BackOffice());
    std::unique_ptr<TUsuario> usuario;
    EXPECT_TRUE(bll.Login("12abc123", usuario));
    EXPECT_EQ(usuario->USUOPID, "NOVO");
    // Below ten characters the whole password counts: leaving out the last one is enough to be
    // refused.
    EXPECT_THROW(bll.Login("12abc12", usuario), Exception);
}

TEST_F(LoginTest, StartUpLoginFillsTheLoggedOperatorGlobal)
{
    TBLLUsuario bll(&db.Local(), &db.BackOffice());
    // The variable passed is the global itself. A refused login must leave it null, since other
    // code takes its value as the logged operator.
    EXPECT_THROW(bll.Login("05errada", usuarioLogado), Exception);
    EXPECT_EQ(usuarioLogado, nullptr);
    EXPECT_TRUE(bll.Login("05abc123", usuarioLogado));
    ASSERT_NE(usuarioLogado, nullptr);
    EXPECT_EQ(usuarioLogado->USUOPID, "CAIXA5");
}

TEST_F(LoginTest, SecondLoginReplacesTheOperatorInTheVariable)
{
    TBLLUsuario bll(&db.Local(), &db.BackOffice());
    // A plain pointer, besides the unique_ptr and the global's shared_ptr used in the other tests:
    // Login fills each of these kinds of variable.
    TUsuario* variavel = nullptr;
    EXPECT_TRUE(bll.Login("05abc123", variavel));
    ASSERT_NE(variavel, nullptr);
    EXPECT_EQ(variavel->USUNRO, 5);
    EXPECT_TRUE(bll.Login("06chefe", variavel));
    EXPECT_EQ(variavel->USUNRO, 6);
    EXPECT_EQ(variavel->Senha, "chefe");
    // A plain pointer frees nothing by itself, so the operator left in it after the second login
    // is deleted here.
    delete variavel;
}

struct LoginFailure {
    const char* texto;
    const char* mensagem;
};

class LoginFailureTest : public LoginTest, public ::testing::WithParamInterface<LoginFailure> {};

TEST_P(LoginFailureTest, RaisesTheMessageAndKeepsTheFormerOperator)
{
    TBLLUsuario bll(&db.Local(), &db.BackOffice());
    std::unique_ptr<TUsuario> usuario;
    // A successful login first, so that there is a former operator for the failed one to leave in
    // place.
    ASSERT_TRUE(bll.Login("06chefe", usuario));
    // Kept only to compare addresses: the same object must remain, not an equal copy loaded again.
    TUsuario* antes = usuario.get();
    try {
        bll.Login(GetParam().texto, usuario);
        FAIL() << "no error for \"" << GetParam().texto << "\"";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), GetParam().mensagem);
    }
    EXPECT_EQ(usuario.get(), antes);
    EXPECT_EQ(usuario->USUNRO, 6);
}

// The cases also fix the order of the checks: empty text, two leading digits, inactive, allowed to
// operate the till, and the password last. An unknown number such as 99 gets the same message as a
// wrong password, so the text does not reveal which numbers exist. "05" alone fails as an operator
// with an empty password.
INSTANTIATE_TEST_SUITE_P(Outcomes, LoginFailureTest,
                         ::testing::Values(LoginFailure{"", "Informe sua identificação"},
                                           LoginFailure{"ab123", "Os dois primeiro digitos deve ser numérico"},
                                           LoginFailure{"5xabc", "Os dois primeiro digitos deve ser numérico"},
                                           LoginFailure{"x", "Os dois primeiro digitos deve ser numérico"},
                                           // "5" then the password: its first digit joins the number (operator 51).
                                           LoginFailure{"5abc123", "Os dois primeiro digitos deve ser numérico"},
                                           LoginFailure{"05abc124", "Usuário ou senha inválidos"},
                                           LoginFailure{"05ABC123", "Usuário ou senha inválidos"},
                                           LoginFailure{"05", "Usuário ou senha inválidos"},
                                           LoginFailure{"00abc123", "Usuário ou senha inválidos"},
                                           LoginFailure{"99abc123", "Usuário ou senha inválidos"},
                                           // Checked before the password: the right one and a wrong one alike.
                                           LoginFailure{"07senha", "Usuário inativo"},
                                           LoginFailure{"07errada", "Usuário inativo"},
                                           LoginFailure{"08senha", "Este usuário não pode operar o caixa"},
                                           LoginFailure{"08errada", "Este usuário não pode operar o caixa"}));

TEST_F(LoginTest, OneDigitNumberTakesThePasswordsFirstDigit)
{
    // Operator 51's password is "23": typing 5 then 123 reaches operator 51.
    TBLLUsuario bll(&db.Local(), &db.BackOffice());
    std::unique_ptr<TUsuario> usuario;
    // The split takes two characters whenever both are digits, giving 51 and "23". Operator 5 is
    // not tried, so a one-digit number has to be typed with its leading zero, as in "05abc123".
    EXPECT_TRUE(bll.Login("5123", usuario));
    EXPECT_EQ(usuario->USUNRO, 51);
    EXPECT_EQ(usuario->Senha, "23");
}

}  // namespace
