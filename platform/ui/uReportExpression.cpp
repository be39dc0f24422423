/*
 * Turns the bracketed values and the band conditions of report templates into parsed structures,
 * then expands or evaluates them against an IReportValueSource. A text becomes a run of literal
 * and term parts; a condition is cut into tokens by TConditionParser and built into a tree of
 * constant nodes. Both go through parseTerm, so a term is written the same way in either. Syntax
 * faults raise EReportSyntax while parsing; Expand and Evaluate then only resolve terms and format
 * or compare what comes back. No resolved value is kept between calls.
 */
#include "platform/ui/uReportExpression.h"

#include "platform/uDateUtils.h"

#include <charconv>
#include <cmath>

namespace {

// The dot belongs to names because a field carries its table in front, as in "cdsItens.vProd". The
// ASCII ranges are spelled out, so accented letters are refused whatever the locale. The condition
// parser uses the same test to find where a word ends.
bool isNameChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
}

// Checks name; written is the whole inside of the brackets and serves the message alone. A blank,
// quote or parenthesis left in a name fails here, so an unknown function such as "[TOTAL(a.b)]" is
// refused at its "(".
void checkName(const std::string& name, const std::string& written)
{
    if (name.empty()) throw EReportSyntax("valor vazio entre colchetes");
    for (char c : name)
        if (!isNameChar(c)) throw EReportSyntax("nome de valor inválido: [" + written + "]");
}

// The inside of one pair of brackets.
TReportTerm parseTerm(const std::string& inside)
{
    // Tries the two format functions first, then SUM, and takes whatever is left as a plain name.
    // The format branch calls parseTerm again for its second argument, so "FormatFloat('0.00',
    // SUM(t.v))" gives a tkSum term named "t.v" with NumberFormat "0.00".
    TReportTerm term;
    std::string text = Trim(inside);
    bool isFloat = StartsText("FormatFloat(", text);
    if (isFloat || StartsText("FormatDateTime(", text)) {
        // FormatFloat('mask', term) / FormatDateTime('mask', term)
        size_t at = text.find('(') + 1;
        while (at < text.size() && text[at] == ' ') ++at;
        // Requiring ")" as the last character here lets the code below cut it off without testing
        // again.
        if (at >= text.size() || text[at] != '\'' || text.back() != ')')
            throw EReportSyntax("formato inválido em [" + inside + "]: use " +
                                (isFloat ? "FormatFloat" : "FormatDateTime") + "('máscara', valor)");
        std::string mask;
        // i starts after the opening quote and stops on the closing one. A doubled quote stands
        // for one: 'a''b' gives the mask a'b.
        size_t i = at + 1;
        for (;; ++i) {
            if (i >= text.size()) throw EReportSyntax("máscara sem aspa final em [" + inside + "]");
            if (text[i] == '\'') {
                if (i + 1 < text.size() && text[i + 1] == '\'') {
                    mask += '\'';
                    ++i;
                    continue;
                }
                break;
            }
            mask += text[i];
        }
        size_t comma = text.find_first_not_of(' ', i + 1);
        if (comma == std::string::npos || text[comma] != ',')
            throw EReportSyntax("falta ',' depois da máscara em [" + inside + "]");
        // The argument runs from after the comma up to the final ")". In "FormatFloat('0', t.v)"
        // the comma is at 15 and the size is 21, so 4 characters are taken from 16: " t.v". The
        // mask is set after the inner call returns, so with two nested FormatFloat calls the outer
        // mask replaces the inner one.
        term = parseTerm(text.substr(comma + 1, text.size() - comma - 2));
        (isFloat ? term.NumberFormat : term.DateFormat) = mask;
        return term;
    }
    if (StartsText("SUM(", text)) {
        if (text.back() != ')') throw EReportSyntax("falta ')' em [" + inside + "]");
        term.Kind = TReportTerm::tkSum;
        // Leaves out the four characters of "SUM(" and the closing ")": "SUM(t.v)" has 8
        // characters, so 3 are kept from index 4.
        term.Name = Trim(text.substr(4, text.size() - 5));
        checkName(term.Name, inside);
        // A sum runs over the rows of a table, so a name without a table part cannot be summed.
        if (term.Name.find('.') == std::string::npos)
            throw EReportSyntax("SUM precisa de tabela.campo: [" + inside + "]");
        return term;
    }
    term.Name = text;
    checkName(term.Name, inside);
    return term;
}

// Dates count as numbers, so they are compared by their numeric value and not by their text.
// Booleans are left out because compare deals with them before it asks this.
bool isNumberKind(const Variant& v)
{
    switch (v.kind()) {
    case Variant::vkInteger:
    case Variant::vkFloat:
    case Variant::vkCurrency:
    case Variant::vkDateTime: return true;
    default: return false;
    }
}

// A value read as a number for a comparison with a number: an empty text is
// zero, a text is read with the process's decimal separator or with ".".
bool toNumber(const Variant& v, double& out)
{
    // A null field therefore equals 0 when it is compared with a number.
    if (v.IsNull()) {
        out = 0;
        return true;
    }
    if (isNumberKind(v)) {
        out = v.AsDouble();
        return true;
    }
    // Other kinds have no numeric reading here; false sends compare on to its text comparison.
    if (v.kind() != Variant::vkString) return false;
    std::string s = Trim(v.AsString());
    if (s.empty()) {
        out = 0;
        return true;
    }
    // The process's own separators go first and win when both readings are possible; the fixed
    // format is tried only after they fail.
    if (TryStrToFloat(s, out)) return true;
    TFormatSettings dot;
    dot.DecimalSeparator = '.';
    dot.ThousandSeparator = ',';
    return TryStrToFloat(s, out, dot);
}

bool truthOf(const Variant& v)
{
    // A text is true as soon as it has one character, so "0", "false" and a single blank are all
    // true. Numbers and dates are true when they are not zero.
    switch (v.kind()) {
    case Variant::vkNull: return false;
    case Variant::vkBoolean: return v.AsBoolean();
    case Variant::vkString: return !v.AsString().empty();
    default: return v.AsDouble() != 0;
    }
}

}  // namespace

// ------------------------------------------------------------------ texts

TReportText TReportText::Parse(const std::string& text)
{
    TReportText result;
    std::string literal;
    size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c != '[') {
            literal += c;
            ++i;
            continue;
        }
        // The term ends at the first "]", which is why a mask cannot hold one. A "[" before it
        // means the earlier bracket was never closed: in "[A [B]" nested is 3 and close is 5, so
        // the text is refused. A "]" outside brackets is plain text.
        size_t close = text.find(']', i + 1);
        size_t nested = text.find('[', i + 1);
        if (close == std::string::npos || (nested != std::string::npos && nested < close))
            throw EReportSyntax("'[' sem ']' correspondente em \"" + text + "\"");
        // The text gathered so far must go in before the term, or the parts would change places.
        // Leaving out empty literals keeps "[A][B]" at two parts.
        if (!literal.empty()) {
            result.FParts.push_back({false, literal, {}});
            literal.clear();
        }
        result.FParts.push_back({true, {}, parseTerm(text.substr(i + 1, close - i - 1))});
        i = close + 1;
    }
    if (!literal.empty()) result.FParts.push_back({false, literal, {}});
    return result;
}

bool TReportText::HasTerms() const
{
    for (const auto& p : FParts)
        if (p.IsTerm) return true;
    return false;
}

std::vector<TReportTerm> TReportText::Terms() const
{
    std::vector<TReportTerm> terms;
    for (const auto& p : FParts)
        if (p.IsTerm) terms.push_back(p.Term);
    return terms;
}

std::string FormatReportValue(const TReportValue& value, const std::string& numberFormat, const std::string& dateFormat)
{
    // The kind of the value picks the mask: numbers use numberFormat, dates use dateFormat, and
    // texts and booleans ignore both. A memo can therefore carry both masks at once.
    const Variant& v = value.Value;
    switch (v.kind()) {
    case Variant::vkNull: return "";
    case Variant::vkString: return v.AsString();
    case Variant::vkBoolean: return v.AsString();
    case Variant::vkInteger: return numberFormat.empty() ? v.AsString() : FormatFloat(numberFormat, v.AsDouble());
    case Variant::vkFloat:
    case Variant::vkCurrency:
        return numberFormat.empty() ? FloatToStr(v.AsDouble()) : FormatFloat(numberFormat, v.AsDouble());
    case Variant::vkDateTime: {
        TDateTime d = v.AsDateTime();
        // Tested before any mask is applied, so an empty date prints as nothing and not as a
        // formatted day.
        if (IsEmptyDate(d)) return "";
        // The mask passed in comes first, then the value's own default; with neither, the
        // Variant's text is used.
        const std::string& mask = !dateFormat.empty() ? dateFormat : value.DefaultDateFormat;
        return mask.empty() ? v.AsString() : FormatDateTime(mask, d);
    }
    }
    return "";
}

std::string TReportText::Expand(IReportValueSource& values, const std::string& numberFormat,
                                const std::string& dateFormat) const
{
    // A term's own mask wins over the memo's separately for numbers and dates, so a term with just
    // a number mask still takes its date mask from the memo.
    std::string out;
    for (const auto& p : FParts)
        out += p.IsTerm ? FormatReportValue(values.Resolve(p.Term),
                                            p.Term.NumberFormat.empty() ? numberFormat : p.Term.NumberFormat,
                                            p.Term.DateFormat.empty() ? dateFormat : p.Term.DateFormat)
                        : p.Literal;
    return out;
}

// ------------------------------------------------------------- conditions

struct TReportCondition::TNode {
    // opOr, opAnd and opCompare fill Left and Right, opNot fills Left alone, and opValue is a
    // leaf. Cmp has a meaning for opCompare only. The children are held as shared constant nodes,
    // so copies of a condition can use one tree.
    enum TOp { opOr, opAnd, opNot, opCompare, opValue };
    enum TCmp { cmpEq, cmpNe, cmpLt, cmpGt, cmpLe, cmpGe };
    TOp Op = opValue;
    TCmp Cmp = cmpEq;
    std::shared_ptr<const TNode> Left, Right;
    // opValue: a term, or a literal when IsTerm is false.
    bool IsTerm = false;
    TReportTerm Term;
    Variant Literal;
};

namespace {

using TNode = TReportCondition::TNode;
using TNodePtr = std::shared_ptr<const TNode>;

// Text leaves the delimiters out: it is the inside of the brackets for tTerm, and the text with
// its doubled quotes already reduced for tString.
struct TToken {
    enum TKind { tEnd, tTerm, tString, tNumber, tWord, tOp, tOpen, tClose };
    TKind Kind = tEnd;
    std::string Text;
};

// A recursive descent parser with one token of lookahead in FToken. Its Parse methods expect
// FToken on their first token and leave it on the first one they did not use. From loosest to
// tightest the levels are or, and, not, comparison and operand, so "[A] or [B] and [C]" groups as
// "[A] or ([B] and [C])".
class TConditionParser {
public:
    // The Parse methods need a token already loaded, so the first one is read here; that alone can
    // raise EReportSyntax.
    explicit TConditionParser(const std::string& text) : FText(text) { Advance(); }

    TNodePtr ParseAll()
    {
        TNodePtr node = ParseOr();
        // A token left over means the grammar stopped early. "[A] < [B] < [C]" fails here on the
        // second "<", since a comparison takes one operator.
        if (FToken.Kind != TToken::tEnd) Fail("'" + FToken.Text + "' inesperado");
        return node;
    }

private:
    [[noreturn]] void Fail(const std::string& what) const
    {
        throw EReportSyntax("condição inválida \"" + FText + "\": " + what);
    }

    // The kind is tested as well, so the quoted text 'and' is not taken for the keyword.
    bool IsWord(const char* word) const { return FToken.Kind == TToken::tWord && SameText(FToken.Text, word); }

    // Loads the next token and moves FPos past it. The cast to unsigned char keeps bytes above 127
    // from turning negative and being skipped as blanks.
    void Advance()
    {
        while (FPos < FText.size() && static_cast<unsigned char>(FText[FPos]) <= ' ') ++FPos;
        // Resetting first means that running out of text leaves a tEnd token, however often this
        // is called.
        FToken = {};
        if (FPos >= FText.size()) return;
        char c = FText[FPos];
        if (c == '[') {
            size_t close = FText.find(']', FPos + 1);
            if (close == std::string::npos) Fail("'[' sem ']'");
            FToken = {TToken::tTerm, FText.substr(FPos + 1, close - FPos - 1)};
            FPos = close + 1;
        } else if (c == '\'') {
            std::string s;
            ++FPos;
            for (;;) {
                if (FPos >= FText.size()) Fail("texto sem aspa final");
                // A pair of quotes adds one quote and the scan goes on; a lone one ends the text.
                // 'It''s' gives It's.
                if (FText[FPos] == '\'') {
                    if (FPos + 1 < FText.size() && FText[FPos + 1] == '\'') {
                        s += '\'';
                        FPos += 2;
                        continue;
                    }
                    ++FPos;
                    break;
                }
                s += FText[FPos++];
            }
            FToken = {TToken::tString, s};
        } else if ((c >= '0' && c <= '9') || c == '-' || c == '.') {
            // Takes the first character as it is, then digits and dots. Shapes such as "-" or
            // "1.2.3" get through here and are refused by ParseOperand.
            size_t start = FPos++;
            while (FPos < FText.size() && ((FText[FPos] >= '0' && FText[FPos] <= '9') || FText[FPos] == '.')) ++FPos;
            FToken = {TToken::tNumber, FText.substr(start, FPos - start)};
        } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
            size_t start = FPos;
            while (FPos < FText.size() && isNameChar(FText[FPos])) ++FPos;
            FToken = {TToken::tWord, FText.substr(start, FPos - start)};
        } else if (c == '(' || c == ')') {
            FToken = {c == '(' ? TToken::tOpen : TToken::tClose, std::string(1, c)};
            ++FPos;
        } else if (c == '=' || c == '<' || c == '>') {
            std::string op(1, c);
            ++FPos;
            // Only "<" and ">" can take a second character. "==" becomes two "=" tokens, and the
            // second fails because it is no operand.
            if (FPos < FText.size() && c != '=' && (FText[FPos] == '=' || (c == '<' && FText[FPos] == '>')))
                op += FText[FPos++];
            FToken = {TToken::tOp, op};
        } else {
            Fail(std::string("caractere '") + c + "' inesperado");
        }
    }

    TNodePtr Binary(TNode::TOp op, TNodePtr left, TNodePtr right)
    {
        auto n = std::make_shared<TNode>();
        n->Op = op;
        n->Left = std::move(left);
        n->Right = std::move(right);
        return n;
    }

    TNodePtr ParseOr()
    {
        TNodePtr left = ParseAnd();
        while (IsWord("or")) {
            Advance();
            // The result so far becomes the new left side, so a chain groups from the left: ([A]
            // or [B]) or [C].
            left = Binary(TNode::opOr, left, ParseAnd());
        }
        return left;
    }

    TNodePtr ParseAnd()
    {
        TNodePtr left = ParseNot();
        while (IsWord("and")) {
            Advance();
            left = Binary(TNode::opAnd, left, ParseNot());
        }
        return left;
    }

    TNodePtr ParseNot()
    {
        if (IsWord("not")) {
            Advance();
            // Calling itself accepts "not not [A]". Since the chain ends in ParseCompare, "not [A]
            // = 1" negates the whole comparison.
            return Binary(TNode::opNot, ParseNot(), nullptr);
        }
        return ParseCompare();
    }

    TNodePtr ParseCompare()
    {
        TNodePtr left = ParseOperand();
        if (FToken.Kind != TToken::tOp) return left;
        static const std::pair<const char*, TNode::TCmp> ops[] = {{"=", TNode::cmpEq},  {"<>", TNode::cmpNe},
                                                                  {"<", TNode::cmpLt},  {">", TNode::cmpGt},
                                                                  {"<=", TNode::cmpLe}, {">=", TNode::cmpGe}};
        // Advance makes no operator outside this table, so the starting value is always replaced.
        TNode::TCmp cmp = TNode::cmpEq;
        for (const auto& [text, c] : ops)
            if (FToken.Text == text) cmp = c;
        Advance();
        auto n = std::make_shared<TNode>();
        n->Op = TNode::opCompare;
        n->Cmp = cmp;
        n->Left = left;
        n->Right = ParseOperand();
        return n;
    }

    TNodePtr ParseOperand()
    {
        auto n = std::make_shared<TNode>();
        switch (FToken.Kind) {
        // Parentheses start again at the loosest level. This case returns at once because it has
        // already moved past the ")"; the Advance at the end of the method would drop one more
        // token.
        case TToken::tOpen: {
            Advance();
            TNodePtr inner = ParseOr();
            if (FToken.Kind != TToken::tClose) Fail("falta ')'");
            Advance();
            return inner;
        }
        case TToken::tTerm:
            n->IsTerm = true;
            // parseTerm sees just the inside of the brackets; Fail adds the whole condition to its
            // message.
            try {
                n->Term = parseTerm(FToken.Text);
            } catch (const EReportSyntax& e) {
                Fail(e.Message());
            }
            break;
        case TToken::tString: n->Literal = Variant(FToken.Text); break;
        case TToken::tNumber: {
            double d = 0;
            const char* b = FToken.Text.data();
            const char* e = b + FToken.Text.size();
            // from_chars ignores the locale, so "." is the decimal separator on every machine.
            // Comparing end with e refuses a number read in part: "1.2.3" stops after "1.2".
            auto [end, ec] = std::from_chars(b, e, d);
            if (ec != std::errc() || end != e) Fail("número inválido '" + FToken.Text + "'");
            n->Literal = Variant(d);
            break;
        }
        case TToken::tWord:
            if (IsWord("true") || IsWord("false")) {
                n->Literal = Variant(IsWord("true"));
                break;
            }
            Fail("'" + FToken.Text + "' inesperado (valores vão entre colchetes)");
        case TToken::tEnd: Fail("a condição termina antes do esperado");
        default: Fail("'" + FToken.Text + "' inesperado");
        }
        Advance();
        return n;
    }

    std::string FText;
    size_t FPos = 0;
    TToken FToken;
};

Variant valueOf(const TNode& node, IReportValueSource& values)
{
    return node.IsTerm ? values.Resolve(node.Term).Value : node.Literal;
}

bool compare(TNode::TCmp cmp, const Variant& a, const Variant& b)
{
    // order is below, equal to or above zero as a is to b, and the operator is applied to it at
    // the end. A boolean on either side turns both into truth values before numbers or texts are
    // considered.
    int order;
    if (a.kind() == Variant::vkBoolean || b.kind() == Variant::vkBoolean) {
        order = int(truthOf(a)) - int(truthOf(b));
    } else {
        double x = 0, y = 0;
        // One number is enough to ask for a numeric comparison: the text "10" is above the number
        // 9. With two texts, or a text that cannot be read as a number, the characters decide, and
        // "10" comes before "9".
        if ((isNumberKind(a) || isNumberKind(b)) && toNumber(a, x) && toNumber(b, y)) {
            order = x < y ? -1 : (x > y ? 1 : 0);
        } else {
            int c = a.AsString().compare(b.AsString());
            order = c < 0 ? -1 : (c > 0 ? 1 : 0);
        }
    }
    switch (cmp) {
    case TNode::cmpEq: return order == 0;
    case TNode::cmpNe: return order != 0;
    case TNode::cmpLt: return order < 0;
    case TNode::cmpGt: return order > 0;
    case TNode::cmpLe: return order <= 0;
    case TNode::cmpGe: return order >= 0;
    }
    return false;
}

bool evaluate(const TNode& node, IReportValueSource& values)
{
    switch (node.Op) {
    // The right side is not evaluated when the left one decides, so its terms may not be resolved
    // at all. The same holds for opAnd.
    case TNode::opOr: return evaluate(*node.Left, values) || evaluate(*node.Right, values);
    case TNode::opAnd: return evaluate(*node.Left, values) && evaluate(*node.Right, values);
    case TNode::opNot: return !evaluate(*node.Left, values);
    case TNode::opCompare: return compare(node.Cmp, valueOf(*node.Left, values), valueOf(*node.Right, values));
    case TNode::opValue: return truthOf(valueOf(node, values));
    }
    return false;
}

void collectTerms(const TNode* node, std::vector<TReportTerm>& out)
{
    // Null is expected: opNot has no right child and an empty condition has no root.
    if (!node) return;
    if (node->Op == TNode::opValue) {
        if (node->IsTerm) out.push_back(node->Term);
        return;
    }
    // Left before right returns the terms in the order they were written.
    collectTerms(node->Left.get(), out);
    collectTerms(node->Right.get(), out);
}

}  // namespace

TReportCondition TReportCondition::Parse(const std::string& text)
{
    TReportCondition c;
    // Blank text leaves FRoot null, which Evaluate takes as true; the parser itself would refuse
    // it for want of an operand.
    if (!Trim(text).empty()) c.FRoot = TConditionParser(text).ParseAll();
    return c;
}

bool TReportCondition::Evaluate(IReportValueSource& values) const { return !FRoot || evaluate(*FRoot, values); }

std::vector<TReportTerm> TReportCondition::Terms() const
{
    std::vector<TReportTerm> terms;
    collectTerms(FRoot.get(), terms);
    return terms;
}
