#pragma once
// An operator of the back office for tests that log in or authorise: a
// CADUSU row, active and allowed to operate the cash, with the password
// stored as the back office stores it.

#include <string>

class TDBConnection;

void InserirUsuarioTeste(TDBConnection& retaguarda, int nro, const std::string& opid, const std::string& nome,
                         bool supervisor, const std::string& senha, int vndCod = 1);
