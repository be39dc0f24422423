#pragma once
// The endpoint table "ZUZuNFeServicos" made from the public tables of the
// tax authorities: the service addresses per state and environment of
// models 55 and 65 (wsnfe_4.00_mod55.xml, wsnfe_4.00_mod65.xml), the
// authoriser of each state (autorizadores.json) and the NFC-e consultation
// addresses (uri_consulta_nfce.json), completed by a supplement file for what
// those tables lack (namespace sections, keys of older layouts, addresses
// some states keep of their own). Raises Exception naming the section and
// the key when an NFC-e state cannot resolve a service the issuer calls.

#include <string>

std::string GerarTabelaServicos(const std::string& APastaDados, const std::string& AArquivoSuplemento);

// The table as the C++ unit that embeds it in the program.
std::string TabelaComoFonte(const std::string& ATabela);
