/*
 * Identifies an operator from one typed text and hands the loaded TUsuario to the caller's
 * variable. The Login variants differ only in the kind of pointer they fill; all go through
 * Identificar, which splits the text, loads the operator, checks that he may work the till and
 * compares the password. Failures leave as exceptions, so a return value of true is the only one
 * there is.
 */
#include "sale/uBLLUsuario.h"

#include "platform/uEncoding.h"
#include "platform/uSysUtils.h"

#include "persistence/uCipherSettings.h"

#include "shell/Criptograph.h"

namespace {
const char* const SenhaInvalida = "Usuário ou senha inválidos";

// The back office keeps the first 10 bytes of the 8-bit cipher output.
std::string CifraOitoBits(const std::string& ASenha)
{
    std::string cifra = Encrypt(ASenha, CipherSettings().PasswordKey);
    if (cifra.size() > 10) cifra.resize(10);
    return cifra;
}
}  // namespace

TBLLUsuario::TBLLUsuario(TDBConnection* AConnLocal, TDBConnection* AConnRetaguarda)
    : TBaseBLL(&TUsuario::ClassInfo(), AConnRetaguarda, ""), FConnLocal(AConnLocal), FConnRetaguarda(AConnRetaguarda)
{
}

std::string TBLLUsuario::SenhaCifrada(const std::string& ASenha) { return AnsiToUtf8(CifraOitoBits(ASenha)); }

std::unique_ptr<TUsuario> TBLLUsuario::Identificar(const std::string& ATexto)
{
    if (ATexto.empty()) throw Exception("Informe sua identificação");

    // The number is exactly the first two characters; "5123" is operator 51.
    const std::string numero = ::Copy(ATexto, 1, 2);
    int nro = 0;
    // A single digit also passes: "5" is operator 5 with an empty password.
    bool numerico = !numero.empty();
    for (char c : numero)
        if (c < '0' || c > '9') numerico = false;
    if (!numerico) throw Exception("Os dois primeiro digitos deve ser numérico");
    nro = StrToInt(numero);
    const std::string senha = Length(ATexto) > 2 ? ::Copy(ATexto, 3, Length(ATexto)) : std::string();

    std::unique_ptr<TUsuario> usuario;
    // "00" is never looked up and ends in the same message as an unknown operator.
    if (nro > 0) {
        std::unique_ptr<TBaseData> dado = Load(nro);
        if (dado) usuario.reset(static_cast<TUsuario*>(dado.release()));
    }
    if (!usuario) throw Exception(SenhaInvalida);
    if (usuario->USUINATIVO) throw Exception("Usuário inativo");
    if (usuario->OPERACX == 0) throw Exception("Este usuário não pode operar o caixa");

    // Compared byte for byte in the 8-bit form the back office stores.
    if (CifraOitoBits(senha) != Utf8ToAnsi(usuario->USUSENHA)) throw Exception(SenhaInvalida);

    usuario->Senha = senha;
    return usuario;
}

bool TBLLUsuario::Login(const std::string& ATexto, std::unique_ptr<TUsuario>& AUsuario)
{
    AUsuario = Identificar(ATexto);
    return true;
}

bool TBLLUsuario::Login(const std::string& ATexto, std::shared_ptr<TUsuario>& AUsuario)
{
    AUsuario = Identificar(ATexto);
    return true;
}

bool TBLLUsuario::Login(const std::string& ATexto, TUsuario*& AUsuario)
{
    std::unique_ptr<TUsuario> usuario = Identificar(ATexto);
    // The former operator is freed only once the new one is identified, so an exception above
    // leaves the caller's pointer valid.
    delete AUsuario;
    AUsuario = usuario.release();
    return true;
}
