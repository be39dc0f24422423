#pragma once
// The municipality table: the IBGE codes, names and states of the Brazilian
// municipalities, read from a text file of ours.
//
// File format (UTF-8), one municipality per line:
//     <7-digit IBGE code>;<state letters>;<name>
// Blank lines and lines starting with "#" are skipped. The file is read on
// the first look-up and again whenever CacheArquivo names another file or
// the file changed on disk.

#include <ctime>
#include <string>
#include <vector>

struct TZUZuIBGECidade {
    int CodMunicipio = 0;
    std::string Municipio;
    std::string UF;
};

class TZUZuIBGE {
public:
    // Path of the table file.
    std::string CacheArquivo;

    // Municipalities of that code (none or one); raises EZUZuDFeException
    // when the file cannot be read.
    std::vector<TZUZuIBGECidade> BuscarPorCodigo(int ACodigo);
    // Municipalities of the state whose name is AMunicipio, letter case,
    // accents and runs of blanks ignored; unless AExata, also those whose
    // name contains it (after the equal ones), in file order.
    std::vector<TZUZuIBGECidade> BuscarPorNome(const std::string& AMunicipio, const std::string& AUF,
                                               bool AExata = false);

private:
    void Carregar();
    std::string FCarregado;
    std::time_t FModificado = 0;
    std::vector<TZUZuIBGECidade> FCidades;
    std::vector<std::string> FNomesNormais;
};

// The program's one table, created on first use.
TZUZuIBGE& GetZUZuIBGE();

// The file name the table uses when it has none of its own.
inline constexpr const char* kArquivoMunicipiosPadrao = "ZUZuIBGE.txt";
