#pragma once
// The expressions of report templates: texts with "[Name]" values in them,
// and the conditions that decide whether a band prints.
//
// A value in brackets is a variable the report's value callback answers
// ("[Emitente.xNome]"), a field of a bound table ("[cdsItens.vProd]", read
// from the current row), the sum of a field over all rows
// ("[SUM(cdsExtratoCaixa.Valor)]"), or the current date or time ("[Date]",
// "[Time]"). Any of them may carry its own display format, in place of the
// memo's: "[FormatFloat('###,##0.00', cdsItens.vUnCom)]",
// "[FormatDateTime('hh:nn', Time)]" (masks without "]"). Values put into a
// text are never read again as expressions.
//
// A condition compares values with = <> < > <= >= (numbers as numbers,
// texts as texts), combines comparisons with and/or/not and parentheses, and
// takes a bare value as true when it is a true boolean, a number other than
// zero or a text that is not empty:
//     [dest.CNPJ] <> '' or [dest.CPF] <> ''
//     [cdsItens.vDesc] > 0
//     not [Divergencia]
// Texts are written in single quotes ('' for a quote), numbers with a "."
// as the decimal separator. Keywords are read without regard to case.
//
// Parsing raises EReportSyntax with a message that says what is wrong; the
// template reader adds the template's name and line.

#include "platform/uSysUtils.h"
#include "platform/uVariant.h"

#include <memory>
#include <string>
#include <vector>

class EReportSyntax : public Exception {
    using Exception::Exception;
};

// One value in brackets.
struct TReportTerm {
    enum TKind { tkName, tkSum };
    TKind Kind = tkName;
    std::string Name;  // as written: "Emitente.xNome", "cdsItens.vProd"
    // The term's own display format; empty: the memo's.
    std::string NumberFormat, DateFormat;
};

// A value as the report resolved it. A date-time carries the mask it shows
// with when the memo names none ("[Time]" shows as a time).
struct TReportValue {
    Variant Value;
    std::string DefaultDateFormat;
};

// Answers the terms of an expression while the report prints.
class IReportValueSource {
public:
    virtual ~IReportValueSource() = default;
    virtual TReportValue Resolve(const TReportTerm& term) = 0;
};

// A text with values in it: literal pieces and terms, in order.
class TReportText {
public:
    TReportText() = default;
    static TReportText Parse(const std::string& text);

    bool Empty() const { return FParts.empty(); }
    bool HasTerms() const;
    // The text with each term replaced by its value: numbers shown with
    // numberFormat (general format when empty), dates with dateFormat (else
    // the value's own default, else dd/mm/yyyy hh:nn:ss), nulls as nothing.
    std::string Expand(IReportValueSource& values, const std::string& numberFormat = "",
                       const std::string& dateFormat = "") const;
    // Each term, in order (for checks made when the template is read).
    std::vector<TReportTerm> Terms() const;

private:
    struct TPart {
        bool IsTerm = false;
        std::string Literal;
        TReportTerm Term;
    };
    std::vector<TPart> FParts;
};

// The text form of one value, as TReportText::Expand writes it.
std::string FormatReportValue(const TReportValue& value, const std::string& numberFormat,
                              const std::string& dateFormat);

class TReportCondition {
public:
    TReportCondition() = default;
    static TReportCondition Parse(const std::string& text);

    // A default-constructed condition is always true.
    bool Empty() const { return !FRoot; }
    bool Evaluate(IReportValueSource& values) const;
    std::vector<TReportTerm> Terms() const;

    struct TNode;

private:
    std::shared_ptr<const TNode> FRoot;
};
