#pragma once
// Routines shared by the fiscal XML writers and readers that work on the
// document of ZUZuXmlDocument.h: the text filter applied to written texts,
// the typed reads of element contents, and the reading of an XML-DSig
// Signature element into its four values.

#include "platform/uVariant.h"

#include "nfe/model/ZUZuDFe.Conversao.h"
#include "nfe/model/pcnSignature.h"
#include "nfe/xml/ZUZuXmlDocument.h"

#include <string>
#include <string_view>
#include <vector>

// The text as a fiscal document carries it, in this order: with
// RetirarAcentos, accented letters become plain ones (taken in Windows-1252,
// a character the code page lacks becomes "?") and every character that is
// not printable ASCII, a backspace, a line feed or a carriage return becomes
// a blank; with RetirarEspacos, runs of blanks become one; with
// SubstituirQuebrasLinha and a text that is not blank, CR LF and lone CR
// become LF and every LF becomes QuebraLinha (unless that is itself LF);
// then the text is trimmed. Nothing is escaped: the document does that when
// it writes the text.
std::string FiltrarTextoXML(bool RetirarEspacos, const std::string& aTexto, bool RetirarAcentos = true,
                            bool SubstituirQuebrasLinha = true, const std::string& QuebraLinha = ";");

// True when FiltrarTextoXML leaves the text as it is whatever its options:
// printable ASCII, no leading or trailing blank, no two blanks together.
bool TextoXMLSemFiltro(std::string_view aTexto);

// "True" when the text is "true" in any letter case, else "False".
std::string NormatizarBoolean(const std::string& AValue);

// The attribute's value, trimmed; the empty text when it (or the element)
// is absent.
std::string ObterConteudoTag(TZUZuXmlNode element, const std::string& atributo);

// The typed read of an element's whole text (trimmed; empty for an absent
// element): texts as they stand, integers from their digits (the sign is
// dropped), decimals with "." or "," as separator, date-times with the zone
// designator ignored (the time as written), times, Booleans. A date or time
// that cannot be read raises EConvertError.
Variant ObterConteudoTag(TZUZuXmlNode element, TZUZuTipoCampo Tipo);

// The first child element of that local name, whatever prefix it is written
// with (a note may name its namespace by any prefix, or by several). A child
// of that name in another namespace than its parent's is no field of the
// group: it raises EZUZuException naming it, rather than passing for the
// field or leaving it silently empty; so does a child of that name under a
// prefix never declared. An absent parent gives none.
TZUZuXmlNode ObterFilho(TZUZuXmlNode pai, const std::string& nome);
// Every child element of that local name, in document order, checked alike.
std::vector<TZUZuXmlNode> ObterFilhos(TZUZuXmlNode pai, const std::string& nome);

// The text of the child CNPJ, or of the child CPF when that is blank (both
// looked up as ObterFilho does).
std::string ObterConteudoTagCNPJCPF(TZUZuXmlNode element);

// Fills the four values from a Signature element (children looked up in any
// namespace); a missing part leaves its values empty; an absent element
// changes nothing.
void LerSignature(TZUZuXmlNode signatureNode, TSignature& Signature);
