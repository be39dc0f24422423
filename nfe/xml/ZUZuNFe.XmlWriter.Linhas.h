#pragma once
// The group tables of the NF-e writer: one row per AddNode call, in layout
// order, and the routine that writes a table. Shared by the writer's source
// files only.

#include "nfe/model/pcnConversao.h"
#include "nfe/xml/ZUZuNFe.XmlWriter.h"

#include <cstddef>
#include <initializer_list>
#include <vector>

namespace nfe_xml {

// Kinds a row names by the writer's state: tcTaxa is FormatoValor4ou2 (the
// tax rates), tcUnitario FormatoValor10ou4 (the unit values).
inline constexpr TZUZuTipoCampo tcTaxa = static_cast<TZUZuTipoCampo>(250);
inline constexpr TZUZuTipoCampo tcUnitario = static_cast<TZUZuTipoCampo>(251);
// Maximum of a rate: 7 from layout 3.10 (four decimals), else 5.
inline constexpr short kMaxTaxa = -100;

template <class T>
struct TLinha {
    const char* TAG;
    const char* ID;
    TZUZuTipoCampo Tipo;
    short Min;
    short Max;
    short Ocorrencias;
    Variant (*Valor)(const T&);
    const char* Descricao;
    // The row's "Conteúdo inválido" check, made after the element is written.
    bool (*Valido)(const T&) = nullptr;
    double DesdeVersao = 0;  // written only from this layout version on
};

// A row's value: V(o.field) or V(SomeCodeToStr(o.field)).
#define V(expr) [](const auto& o) -> Variant { return Variant(expr); }
// A row's check: C(ValidarUF(o.UF)).
#define C(expr) [](const auto& o) -> bool { return expr; }

inline TZUZuTipoCampo TipoReal(const TNFeXmlWriter& w, TZUZuTipoCampo t)
{
    if (t == tcTaxa) return w.FormatoValor4ou2;
    if (t == tcUnitario) return w.FormatoValor10ou4;
    return t;
}

inline short MaxReal(const TNFeXmlWriter& w, short max) { return max == kMaxTaxa ? (w.FpUsar_tcDe4 ? 7 : 5) : max; }

// Writes one row (nothing below its layout version).
template <class T>
TZUZuXmlNode Escrever(TNFeXmlWriter& w, const TLinha<T>& l, const T& o)
{
    if (l.DesdeVersao > 0 && w.NFe.infNFe.Versao < l.DesdeVersao - 1e-9) return {};
    const char* descricao = l.Descricao ? l.Descricao : "";
    TZUZuXmlNode no =
        w.AddNode(TipoReal(w, l.Tipo), l.ID, l.TAG, l.Min, MaxReal(w, l.Max), l.Ocorrencias, l.Valor(o), descricao);
    if (l.Valido && !l.Valido(o)) w.wAlerta(l.ID, l.TAG, descricao, ERR_MSG_INVALIDO);
    return no;
}

// Writes every row of a table under pai, in order.
template <class T, std::size_t N>
void EscreverLinhas(TNFeXmlWriter& w, TZUZuXmlNode pai, const T& o, const TLinha<T> (&linhas)[N])
{
    for (const TLinha<T>& l : linhas) pai.AppendChild(Escrever(w, l, o));
}

// One element per item of a list, each with the rows of the table.
template <class L, class T, std::size_t N>
std::vector<TZUZuXmlNode> EscreverLista(TNFeXmlWriter& w, const L& lista, const char* grupo,
                                        const TLinha<T> (&linhas)[N])
{
    std::vector<TZUZuXmlNode> result;
    result.reserve(std::size_t(lista.Count()));
    for (int k = 0; k < lista.Count(); ++k) {
        TZUZuXmlNode no = w.CreateElement(grupo);
        EscreverLinhas(w, no, *lista.Items(k), linhas);
        result.push_back(no);
    }
    return result;
}

// The digits of a text.
std::string SoDigitos(const std::string& s);
// The text "ISENTO" (trimmed) unchanged, any other the digits.
std::string DigitosOuIsento(const std::string& ie);
// A number with two decimals and "." (the layout version attribute).
std::string VersaoTexto(double versao);

}  // namespace nfe_xml
