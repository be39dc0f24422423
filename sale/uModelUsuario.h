#pragma once
// An operator of the back office (CADUSU): the one who works the terminal and
// the supervisor who authorises restricted operations.

#include "persistence/uBaseData.h"

#include <string>

class TUsuario : public TBaseData {
    DECLARE_MODEL(TUsuario, TBaseData)
public:
    int USUNRO = 0;
    std::string USUOPID;
    std::string USUNAME;
    bool SUPPDV = false;
    // Enciphered with the operator-password cipher (see TBLLUsuario::Login).
    std::string USUSENHA;
    int VND_COD = 0;
    int OPERACX = 0;
    bool USUINATIVO = false;
    // The password as typed, after a successful login only; the commission
    // tool takes it on its command line. Never stored.
    std::string Senha;
};
