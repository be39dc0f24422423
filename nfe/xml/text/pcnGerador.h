#pragma once
// The text XML generator: builds a document as a growing text, group by
// group and field by field in the order of the calls, formats each field by
// its kind, checks its size and records every problem as an alert line
// instead of failing. It writes the small fixed pieces (the signature block,
// the authorised-note wrapper, short requests); whole notes are written by
// the DOM writer. It can fill a positional TXT layout alongside, when its
// owner loads one.
//
// The generator never empties ArquivoFormatoXML or ListaDeAlertas itself:
// its owner does before building a new document.

#include "platform/uClasses.h"
#include "platform/uVariant.h"

#include "nfe/model/ZUZuDFe.Conversao.h"

#include <string>

class TGeradorOpcoes {
public:
    bool SomenteValidar = false;
    bool RetirarEspacos = true;
    bool RetirarAcentos = true;
    bool IdentarXML = false;
    int TamanhoIdentacao = 3;
    bool SuprimirDecimais = false;
    bool TagVaziaNoFormatoResumido = true;
    std::string FormatoAlerta = "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.";
    char DecimalChar = '.';
    std::string QuebraLinha;

    int NivelIdentacao() const { return FNivelIdentacao; }

private:
    friend class TGerador;
    int FNivelIdentacao = 0;
};

enum TpcnFormatoGravacao { fgXML, fgTXT };

class TGerador {
public:
    std::string ArquivoFormatoXML;
    std::string ArquivoFormatoTXT;
    TStringList LayoutArquivoTXT;
    TStringList ListaDeAlertas;
    std::string IDNivel;
    TGeradorOpcoes Opcoes;
    std::string Prefixo;
    // Items enclosed and separated by "|": a tag beginning with one of them
    // leaves the tag level alone / is written one indentation level less.
    std::string TagsIgnoradasNivel;
    std::string TagsIgnoradasIdentacao;

    // The path of open groups ("<a><b>"), used by the alert template.
    const std::string& TagNivel() const { return FTagNivel; }

    // One tag: "/x" closes, "x/" is self-closing, attributes are written
    // inside the text.
    void wGrupo(const std::string& TAG, const std::string& ID = {}, bool Identar = true);
    void wCampo(TZUZuTipoCampo Tipo, const std::string& ID, const std::string& TAG, short min, short max,
                short ocorrencias, const Variant& valor, const std::string& Descricao = {}, bool ParseTextoXML = true,
                const std::string& Atributo = {});
    void wTexto(const std::string& Texto) { ArquivoFormatoXML += Texto; }
    void wAlerta(const std::string& ID, const std::string& TAG, const std::string& Descricao,
                 const std::string& Alerta);

    void wCampoCNPJCPF(const std::string& ID1, const std::string& ID2, const std::string& CNPJCPF,
                       bool obrigatorio = true, bool PreencheZeros = true);
    void wCampoCNPJ(const std::string& ID, const std::string& CNPJ, int cPais, bool obrigatorio);
    void wCampoCPF(const std::string& ID, const std::string& CPF, int cPais, bool obrigatorio);

    // The TXT layout.
    void gtNivel(const std::string& ID);
    void gtCampo(const std::string& Tag, const std::string& ConteudoProcessado);
    void gtAjustarRegistros(const std::string& ID);

    // The XML or TXT output and a line break, in Windows-1252, replacing
    // the file.
    bool SalvarArquivo(const std::string& CaminhoArquivo, TpcnFormatoGravacao FormatoGravacao = fgXML);

private:
    std::string Identacao(int nivel) const;
    std::string FTagNivel;
};

// The fixed texts of the field alerts.
inline constexpr const char* ERR_MSG_GERADOR_VAZIO = "Nenhum valor informado";
inline constexpr const char* ERR_MSG_GERADOR_MENOR = "Tamanho menor que o mínimo permitido";
inline constexpr const char* ERR_MSG_GERADOR_MAIOR = "Tamanho maior que o máximo permitido";
inline constexpr const char* ERR_MSG_GERADOR_INVALIDO = "Conteúdo inválido";
