/*
 * Loads a file into Arquivo with uniform line ends and hands the typed reads of an element to the
 * shared tag functions; nothing here parses the text.
 */
#include "nfe/xml/ZUZuXmlReader.h"

#include "platform/uFiles.h"
#include "platform/uSysUtils.h"

#include "nfe/xml/ZUZuXml.h"

bool TZUZuXmlReader::CarregarArquivo(const std::string& CaminhoArquivo)
{
    std::string texto = ReadFileBytes(CaminhoArquivo);
    // Lines joined by line feeds: a CR LF file reads like an LF one.
    std::string s;
    s.reserve(texto.size());
    for (size_t i = 0; i < texto.size(); ++i) {
        if (texto[i] == '\r') {
            s += '\n';
            if (i + 1 < texto.size() && texto[i + 1] == '\n') ++i;
        } else {
            s += texto[i];
        }
    }
    // One final line feed goes: "a\r\nb\r\n" ends up as "a\nb", and further blank lines stay.
    if (!s.empty() && s.back() == '\n') s.pop_back();
    Arquivo = std::move(s);
    return true;
}

Variant TZUZuXmlReader::ObterConteudo(TZUZuXmlNode ANode, TZUZuTipoCampo Tipo) const
{
    return ObterConteudoTag(ANode, Tipo);
}

std::string TZUZuXmlReader::ObterCNPJCPF(TZUZuXmlNode ANode) const { return ObterConteudoTagCNPJCPF(ANode); }
