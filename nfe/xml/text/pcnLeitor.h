#pragma once
// The text XML reader: reads values out of an XML text without parsing it.
// It cuts a group out of the text by its start and end tags (rExtrai), then
// finds fields and attributes inside that group by plain text search and
// converts each field by its kind. Used where the system holds an XML as
// text and needs a few values of it (the signature values after signing,
// the protocol of a receipt reply).

#include "platform/uVariant.h"

#include "nfe/model/ZUZuDFe.Conversao.h"

#include <functional>
#include <string>
#include <vector>

// A hook rCampo calls first; the system installs none.
using TLeitorLerValorCampo = std::function<void(TZUZuTipoCampo Tipo, const std::string& Tag,
                                                const std::string& ConteudoTag, bool& Processado, Variant& Result)>;
extern TLeitorLerValorCampo OnLeitorLerValorCampo;

class TLeitor {
public:
    TLeitor();

    std::string Arquivo;
    std::string Grupo;
    bool FloatIsIntString = false;

    // The file's lines (UTF-8 or UTF-16 by their signature bytes, else
    // Windows-1252) joined by CR LF, with one at the end.
    bool CarregarArquivo(const std::string& CaminhoArquivo);

    // The item-th group of that tag within level nivel - 1 (1 to 10); empty
    // when there is none.
    std::string rExtrai(int nivel, const std::string& TagInicio, std::string TagFim = {}, int item = 1);
    // A field of Grupo converted by its kind; raises for the kinds it cannot
    // read ("Tag <x> com conteúdo inválido. ...").
    Variant rCampo(TZUZuTipoCampo Tipo, const std::string& TAG, const std::string& TAGparada = {});
    std::string rCampoCNPJCPF(const std::string& TAGparada = {});
    // An attribute value out of Grupo, un-escaped.
    Variant rAtributo(const std::string& Atributo, const std::string& Tag = {});
    // 1-based position of the last SubStr in S; 0 when none.
    static int PosLast(const std::string& SubStr, const std::string& S);

    void GroupStore() { FPilha.push_back(Grupo); }
    void GroupRestore(bool ARemoveLast = true);

    const std::string& Nivel(int i) const { return FNiveis.at(size_t(i)); }

private:
    std::vector<std::string> FNiveis;
    std::vector<std::string> FPilha;
};
