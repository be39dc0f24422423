/*
 * Answers look-ups of Brazilian municipalities by code or by name from a text table held in
 * memory. Both look-ups first call Carregar, which parses the file again when its path or
 * modification time differs from the last load. FNomesNormais holds the normalised name of the
 * FCidades entry at the same index, so the two vectors must be rebuilt together and kept in the
 * same order.
 */
#include "nfe/xml/ZUZuIBGE.h"

#include "platform/uSysUtils.h"

#include "nfe/xml/ZUZuDFeException.h"
#include "nfe/xml/ZUZuXml.h"

#include <fstream>
#include <sys/stat.h>

namespace {

std::string Normal(const std::string& name) { return UpperCase(FiltrarTextoXML(true, name, true, false)); }

}  // namespace

void TZUZuIBGE::Carregar()
{
    struct stat st {};
    if (stat(CacheArquivo.c_str(), &st) != 0)
        throw EZUZuDFeException("Arquivo de municípios não encontrado: " + CacheArquivo);
    // Same path and same time: the table in memory still serves.
    if (FCarregado == CacheArquivo && FModificado == st.st_mtime) return;

    std::ifstream in(CacheArquivo);
    if (!in) throw EZUZuDFeException("Arquivo de municípios não encontrado: " + CacheArquivo);
    std::vector<TZUZuIBGECidade> cidades;
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        const std::string t = Trim(line);
        if (t.empty() || t[0] == '#') continue;
        const std::vector<std::string> parts = SplitString(t, ';');
        int code = 0;
        if (parts.size() < 3 || !TryStrToInt(Trim(parts[0]), code))
            throw EZUZuDFeException("Linha " + IntToStr(lineNo) + " inválida no arquivo de municípios " + CacheArquivo);
        // The file has code, state, name; the struct has code, name, state, hence parts[2] before
        // parts[1].
        cidades.push_back({code, Trim(parts[2]), UpperCase(Trim(parts[1]))});
    }
    // A bad line throws before this point, so the table loaded earlier stays whole.
    FCidades = std::move(cidades);
    FNomesNormais.clear();
    for (const auto& c : FCidades) FNomesNormais.push_back(Normal(c.Municipio));
    FCarregado = CacheArquivo;
    FModificado = st.st_mtime;
}

std::vector<TZUZuIBGECidade> TZUZuIBGE::BuscarPorCodigo(int ACodigo)
{
    Carregar();
    std::vector<TZUZuIBGECidade> result;
    for (const auto& c : FCidades)
        if (c.CodMunicipio == ACodigo) result.push_back(c);
    return result;
}

std::vector<TZUZuIBGECidade> TZUZuIBGE::BuscarPorNome(const std::string& AMunicipio, const std::string& AUF,
                                                      bool AExata)
{
    Carregar();
    const std::string wanted = Normal(AMunicipio);
    const std::string uf = UpperCase(Trim(AUF));
    std::vector<TZUZuIBGECidade> equal, containing;
    // An empty text would be found in each name, so an empty search ends here.
    if (wanted.empty()) return {};
    for (size_t i = 0; i < FCidades.size(); ++i) {
        if (!uf.empty() && FCidades[i].UF != uf) continue;
        if (FNomesNormais[i] == wanted) equal.push_back(FCidades[i]);
        else if (!AExata && FNomesNormais[i].find(wanted) != std::string::npos)
            containing.push_back(FCidades[i]);
    }
    equal.insert(equal.end(), containing.begin(), containing.end());
    return equal;
}

TZUZuIBGE& GetZUZuIBGE()
{
    static TZUZuIBGE table;
    return table;
}
