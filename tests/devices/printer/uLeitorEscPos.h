#pragma once
// Reads back what a printer was sent as ESC/POS, as the printer would print
// it: the lines of text in the character table selected (decoded by the
// system's converter, not by ours), with the modes of their first character,
// the barcodes and QR codes with their data, raster pictures, feeds, the
// cut and the drawer pulse. Text sent in page mode and never printed is
// kept apart, and so is text never ended by a line feed; any byte the
// reader does not know is an error, so that a stand-in writing something a
// printer would not understand shows up.

#include <string>
#include <vector>

struct TLinhaEscPos {
    std::string Texto;  // UTF-8
    bool Negrito = false;
    bool Sublinhado = false;
    bool FonteB = false;
    bool Expandido = false;
    int Alinhamento = 0;  // 0 left, 1 centre, 2 right
};

struct TItemEscPos {
    enum TTipo { tiLinha, tiCodigo128, tiCodigo39, tiQRCode, tiImagem, tiCorte, tiGaveta };
    TTipo Tipo = tiLinha;
    TLinhaEscPos Linha;    // tiLinha
    std::string Dados;     // codes: the data; tiImagem: the dots, row after row
    int Largura = 0;       // tiImagem: bytes per row; codes: module width
    int Altura = 0;        // tiImagem: rows; barcodes: bar height
    int Margem = 0;        // barcodes: left margin in dots
    char Correcao = 0;     // tiQRCode
    bool Parcial = false;  // tiCorte
};

struct TImpressoEscPos {
    std::vector<TItemEscPos> Itens;
    std::vector<std::string> Retidas;  // lines left in page mode
    std::vector<std::string> Erros;

    // Texts of the printed lines, blank ones included.
    std::vector<std::string> Linhas() const;
    // Texts of the printed lines that hold more than blanks.
    std::vector<std::string> LinhasComTexto() const;
    // Items of the kind, in order.
    std::vector<TItemEscPos> DoTipo(TItemEscPos::TTipo tipo) const;
    // Every item on one line each ("L|text", "128:data", "QR:data",
    // "IMG:WxH", "CORTE", "GAVETA"), for messages.
    std::string Resumo() const;
};

TImpressoEscPos LerEscPos(const std::string& bytes);
