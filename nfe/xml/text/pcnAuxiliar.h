#pragma once
// Text utilities of the text-based XML tools (TGerador, TLeitor): the filter
// that prepares a text to stand between tags, the document-number checks
// and the positional searches.
//
// This FiltrarTextoXML escapes the XML characters itself, because the text
// generator writes its document as text; the DOM writer's filter of the same
// name (ZUZuXml.h) leaves the escaping to the document.

#include <string>

namespace pcnAuxiliar {

// In this order: with RetirarAcentos, accented letters become plain ones and
// every character other than a backspace, a line feed, a carriage return or
// printable ASCII becomes a blank; the text is passed through Windows-1252
// (characters it lacks are lost) and "&", "<", ">", '"' and "'" are escaped;
// with RetirarEspacos two blanks become one; with SubstituirQuebrasLinha and
// a text that is not blank every line break becomes QuebraLinha; leading and
// trailing blanks and control characters are removed.
std::string FiltrarTextoXML(bool RetirarEspacos, const std::string& aTexto, bool RetirarAcentos = true,
                            bool SubstituirQuebrasLinha = true, const std::string& QuebraLinha = ";");

// 14 letters or digits, not all zeros, with both modulo-11 check digits.
bool ValidarCNPJ(const std::string& numero);
// 11 digits, not one digit repeated, with both modulo-11 check digits.
bool ValidarCPF(const std::string& numero);
// Not empty and made of the digits 0 to 9 only.
bool ValidarNumeros(const std::string& s);
// The first 1-based position at or after offset where SubStr occurs in S;
// 0 when none.
int RetornarPosEx(const std::string& SubStr, const std::string& S, int offset = 1);

}  // namespace pcnAuxiliar
