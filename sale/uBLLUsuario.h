#pragma once
// Identification of an operator from one typed text: the operator's two-digit
// number followed by the password.

#include "persistence/uBLL.h"

#include "sale/uModelUsuario.h"

#include <memory>
#include <string>

class TBLLUsuario : public TBaseBLL {
public:
    TBLLUsuario(TDBConnection* AConnLocal, TDBConnection* AConnRetaguarda);

    // True with the identified operator in AUsuario (the former one freed);
    // every failure raises its message and leaves AUsuario untouched.
    bool Login(const std::string& ATexto, std::unique_ptr<TUsuario>& AUsuario);
    // The same for a shared variable, as the global usuarioLogado is.
    bool Login(const std::string& ATexto, std::shared_ptr<TUsuario>& AUsuario);
    // The same for a variable holding a plain owning pointer.
    bool Login(const std::string& ATexto, TUsuario*& AUsuario);

    // The enciphered form a password is stored with in USUSENHA (UTF-8 text
    // of the Windows-1252 bytes, at most 10 characters).
    static std::string SenhaCifrada(const std::string& ASenha);

    TDBConnection* ConnLocal() const { return FConnLocal; }
    TDBConnection* ConnRetaguarda() const { return FConnRetaguarda; }

private:
    std::unique_ptr<TUsuario> Identificar(const std::string& ATexto);

    TDBConnection* FConnLocal;
    TDBConnection* FConnRetaguarda;
};
