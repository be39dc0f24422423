#pragma once
// Makes the tax-authority simulator's built-in table of status codes from
// the authorities' public table (cstat.json: a list of {"cod", "msg", ...}).

#include <map>
#include <string>

// The codes and texts of a cstat.json text; raises on a text that is not
// such a list, naming what is wrong.
std::map<int, std::string> LerTabelaCStat(const std::string& AJson);
// The C++ unit holding the table (tools/sefazsim/uTabelaCStat.cpp).
std::string TabelaCStatComoFonte(const std::map<int, std::string>& ATabela);
