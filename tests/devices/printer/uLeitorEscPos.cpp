/*
 * Replays a byte stream as a printer would, turning it into a list of printed items and a list of
 * errors. LerEscPos runs a TLeitor, whose Passo looks at the byte at FPos and hands it to Esc, Gs
 * or Texto, or ends the line itself. The handlers share the current modes, the text not yet ended
 * and the page lines, and each moves FPos past what it consumed. Symbols, cuts and drawer pulses
 * pass through Item, which ends pending text first so that the items stay in print order.
 */
#include "tests/devices/printer/uLeitorEscPos.h"

#include <cstdio>
#include <iconv.h>
#include <map>
#include <memory>

namespace {

// The system's converter for an ESC t table.
const char* PaginaDaTabela(int tabela)
{
    switch (tabela) {
    case 0: return "IBM437";
    case 2: return "IBM850";
    case 3: return "IBM860";
    case 4: return "IBM863";
    case 5: return "IBM865";
    case 16: return "WINDOWS-1252";
    default: return nullptr;
    }
}

// Converts one byte at a time, which works because each table listed is a single-byte one. ASCII
// skips the converter; a higher byte goes through iconv, so 0x87 in table 2 gives the two UTF-8
// bytes of "ç". An unlisted table, a converter the system lacks or a byte the table leaves
// undefined gives "?".
std::string Decodificar(int tabela, unsigned char c)
{
    if (c < 0x80) return std::string(1, char(c));
    const char* pagina = PaginaDaTabela(tabela);
    if (!pagina) return "?";
    iconv_t cd = iconv_open("UTF-8", pagina);
    if (cd == (iconv_t)-1) return "?";
    char in = char(c);
    char out[8];
    char* pin = &in;
    char* pout = out;
    size_t nin = 1, nout = sizeof out;
    const size_t r = iconv(cd, &pin, &nin, &pout, &nout);
    iconv_close(cd);
    if (r == (size_t)-1) return "?";
    return std::string(out, size_t(pout - out));
}

class TLeitor {
public:
    explicit TLeitor(const std::string& b) : FB(b) {}

    // Runs once per reader, since the result is moved out at the end. The loop ends only because
    // each path through Passo moves FPos forward. An unended line joins FPagina, from where
    // Retidas() hands it out.
    TImpressoEscPos Ler()
    {
        while (FPos < FB.size()) Passo();
        // Text never ended by a line feed stays in the printer's buffer.
        if (FTemTexto) FPagina.push_back(FLinha);
        return std::move(FSaida);
    }

private:
    struct TModos {
        bool Negrito = false, Sublinhado = false, FonteB = false, Expandido = false;
        int Alinhamento = 0;
    };

    // Counts from the command's first byte, so Tem(3) is what makes At(2) valid.
    bool Tem(size_t n) const { return FPos + n <= FB.size(); }
    // Unsigned, so that bytes from 0x80 up do not turn negative when compared, shifted or joined
    // into lengths.
    unsigned char At(size_t i) const { return (unsigned char)FB[FPos + i]; }

    // Reports the position FPos holds now, so callers must call it before they move past the
    // command.
    void Erro(const std::string& o)
    {
        char buf[64];
        std::snprintf(buf, sizeof buf, " at byte %zu", FPos);
        FSaida.Erros.push_back(o + buf);
    }

    void Texto(unsigned char c)
    {
        if (!FTemTexto) {
            FInicio = FModos;
            FTemTexto = true;
        }
        FLinha += Decodificar(FTabela, c);
    }

    // Ends the line in the buffer (an empty one is a blank line).
    void Fechar()
    {
        // With text pending, the line takes the modes saved at its first character; a blank line
        // has no such character and takes the current ones.
        TLinhaEscPos l;
        l.Texto = FLinha;
        const TModos& m = FTemTexto ? FInicio : FModos;
        l.Negrito = m.Negrito;
        l.Sublinhado = m.Sublinhado;
        l.FonteB = m.FonteB;
        l.Expandido = m.Expandido;
        l.Alinhamento = FTemTexto ? FInicio.Alinhamento : FModos.Alinhamento;
        // In page mode only the text is kept, without its modes, until a form feed prints it.
        if (FModoPagina) {
            FPagina.push_back(l.Texto);
        } else {
            TItemEscPos item;
            item.Tipo = TItemEscPos::tiLinha;
            item.Linha = l;
            FSaida.Itens.push_back(item);
        }
        FLinha.clear();
        FTemTexto = false;
    }

    // Ending the pending text counts as the first line fed: 3 with text pending gives that line
    // and two blank ones. With 0 the pending text is still ended, and nothing is added.
    void Avancar(int linhas)
    {
        if (FTemTexto) {
            Fechar();
            --linhas;
        }
        for (int i = 0; i < linhas; ++i) Fechar();
    }

    void Item(TItemEscPos item)
    {
        // Done before the page mode check, so pending text is kept even when the item itself is
        // refused.
        if (FTemTexto) Fechar();
        if (FModoPagina) {
            Erro("symbol in page mode");
            return;
        }
        FSaida.Itens.push_back(std::move(item));
    }

    void Codigo(int tipo, const std::string& d)
    {
        TItemEscPos item;
        item.Altura = FAlturaCodigo;
        item.Largura = FLarguraCodigo;
        item.Margem = FMargem;
        if (tipo == 73) {
            item.Tipo = TItemEscPos::tiCodigo128;
            // Zero until a "{A", "{B" or "{C" picks a code set; data bytes before that are
            // reported and dropped.
            char conjunto = 0;
            for (size_t i = 0; i < d.size(); ++i) {
                if (d[i] == '{' && i + 1 < d.size() && (d[i + 1] == 'A' || d[i + 1] == 'B' || d[i + 1] == 'C')) {
                    conjunto = d[++i];
                    continue;
                }
                if (conjunto == 'C') {
                    // In set C each byte is a number standing for two digits: bytes 12 and 5 add
                    // "1205". The barcode is still recorded when a value is over 99.
                    const int v = (unsigned char)d[i];
                    if (v > 99) Erro("code set C value over 99");
                    char par[4];
                    std::snprintf(par, sizeof par, "%02d", v);
                    item.Dados += par;
                } else if (conjunto) {
                    item.Dados += d[i];
                } else {
                    Erro("Code 128 without a code set");
                }
            }
        } else if (tipo == 69 || tipo == 4) {
            item.Tipo = TItemEscPos::tiCodigo39;
            item.Dados = d;
        } else {
            Erro("barcode type " + std::to_string(tipo));
            return;
        }
        Item(item);
    }

    void Esc()
    {
        // The comma runs Erro first, so the message has the position of the command and not the
        // end of the input. Jumping to the end stops the reading.
        if (!Tem(2)) return Erro("ESC cut short"), void(FPos = FB.size());
        const unsigned char c = At(1);
        auto n = [&](size_t k) { return At(k); };
        // Commands of two bytes are handled before a third is asked for, so that one of them may
        // be the last thing in the input.
        switch (c) {
        case '@':
            FModos = TModos();
            FTabela = 0;
            FPagina.clear();
            FModoPagina = false;
            FPos += 2;
            return;
        case 'L':
            FModoPagina = true;
            FPos += 2;
            return;
        // Unlike a form feed, this throws the page's lines away: they are neither printed nor kept
        // as held back.
        case 'S':
            FModoPagina = false;
            FPagina.clear();
            FPos += 2;
            return;
        default: break;
        }
        if (!Tem(3)) return Erro("ESC cut short"), void(FPos = FB.size());
        switch (c) {
        case 'E': FModos.Negrito = n(2) & 1; break;
        case '-': FModos.Sublinhado = n(2) != 0 && n(2) != '0'; break;
        case 'M': FModos.FonteB = n(2) == 1 || n(2) == '1'; break;
        // Takes the number or its ASCII digit: 1 and '1' (49) both give 1.
        case 'a': FModos.Alinhamento = n(2) % 48; break;
        case 't': FTabela = n(2); break;
        case 'd': Avancar(n(2)); break;
        // Sets four modes at once and leaves the alignment alone. 0x28 is 0x20 + 8: expanded and
        // bold on, font B and underline off.
        case '!':
            FModos.FonteB = n(2) & 1;
            FModos.Negrito = n(2) & 8;
            FModos.Expandido = n(2) & 0x20;
            FModos.Sublinhado = n(2) & 0x80;
            break;
        case 'p': {
            if (!Tem(5)) return Erro("ESC p cut short"), void(FPos = FB.size());
            TItemEscPos item;
            item.Tipo = TItemEscPos::tiGaveta;
            Item(item);
            FPos += 5;
            return;
        }
        default:
            Erro("unknown ESC " + std::to_string(c));
            // The length of an unknown command is not known, so only its two bytes are skipped and
            // whatever follows is read as ordinary input.
            FPos += 2;
            return;
        }
        FPos += 3;
    }

    void Gs()
    {
        if (!Tem(3)) return Erro("GS cut short"), void(FPos = FB.size());
        const unsigned char c = At(1);
        // Cases that succeed return; a break leads to the error after the switch, which gives up
        // the rest of the input.
        switch (c) {
        case '!':
            // Only the high four bits count: 0x10 sets the mode, 0x01 clears it.
            FModos.Expandido = (At(2) & 0xF0) != 0;
            FPos += 3;
            return;
        case 'h':
            FAlturaCodigo = At(2);
            FPos += 3;
            return;
        case 'w':
            FLarguraCodigo = At(2);
            FPos += 3;
            return;
        case 'H':
        case 'f': FPos += 3; return;
        case 'L':
            if (!Tem(4)) break;
            // Low byte first: 16 and 1 give 16 + 256 = 272.
            FMargem = At(2) | At(3) << 8;
            FPos += 4;
            return;
        case 'V': {
            const unsigned char m = At(2);
            int avanco = 0;
            size_t tam = 3;
            // These two forms carry a fourth byte, the feed before the cut; the others feed 0,
            // which still ends pending text. An unknown form is reported and recorded as a full
            // cut.
            if (m == 65 || m == 66) {
                if (!Tem(4)) break;
                avanco = At(3);
                tam = 4;
            } else if (m != 0 && m != 1 && m != 48 && m != 49) {
                Erro("GS V " + std::to_string(m));
            }
            Avancar(avanco);
            TItemEscPos item;
            item.Tipo = TItemEscPos::tiCorte;
            item.Parcial = m == 1 || m == 49 || m == 66;
            Item(item);
            FPos += tam;
            return;
        }
        case 'k': {
            const unsigned char m = At(2);
            // Types up to 6 end their data with a zero byte; the others give its length in the
            // byte before it.
            if (m <= 6) {
                const size_t fim = FB.find('\0', FPos + 3);
                if (fim == std::string::npos) break;
                Codigo(m, FB.substr(FPos + 3, fim - FPos - 3));
                FPos = fim + 1;
                return;
            }
            if (!Tem(4)) break;
            const size_t len = At(3);
            if (!Tem(4 + len)) break;
            Codigo(m, FB.substr(FPos + 4, len));
            FPos += 4 + len;
            return;
        }
        case '(': {
            if (!Tem(5) || At(2) != 'k') break;
            const size_t len = At(3) | At(4) << 8;
            // len counts from cn on, so it must be at least 2 for cn and fn to be there.
            if (!Tem(5 + len) || len < 2) break;
            const unsigned char cn = At(5), fn = At(6);
            if (cn != 49) {
                Erro("GS ( k cn " + std::to_string(cn));
            } else if (fn == 67 && len >= 3) {
                FModuloQR = At(7);
            } else if (fn == 69 && len >= 3) {
                // 48 to 51 pick L, M, Q and H; the mask keeps the index inside the string for
                // other values.
                FCorrecaoQR = "LMQH"[(At(7) - 48) & 3];
            } else if (fn == 80 && len >= 3) {
                // cn, fn and one more byte come before the data, so a len of 8 stores 5 bytes.
                // Nothing is printed until function 81, which uses the data, module and correction
                // stored by then.
                FDadosQR = FB.substr(FPos + 8, len - 3);
            } else if (fn == 81) {
                TItemEscPos item;
                item.Tipo = TItemEscPos::tiQRCode;
                item.Dados = FDadosQR;
                item.Largura = FModuloQR;
                item.Correcao = FCorrecaoQR;
                Item(item);
            } else if (fn != 65) {
                Erro("GS ( k fn " + std::to_string(fn));
            }
            FPos += 5 + len;
            return;
        }
        case 'v': {
            if (!Tem(8) || At(2) != '0') break;
            const int x = At(4) | At(5) << 8, y = At(6) | At(7) << 8;
            // Widened before multiplying, as two 16-bit values can overflow an int. 2 bytes per
            // row and 3 rows take 6 bytes of dots after the 8 of the header.
            const size_t tamanho = size_t(x) * size_t(y);
            if (!Tem(8 + tamanho)) break;
            TItemEscPos item;
            item.Tipo = TItemEscPos::tiImagem;
            item.Largura = x;
            item.Altura = y;
            item.Dados = FB.substr(FPos + 8, tamanho);
            Item(item);
            FPos += 8 + tamanho;
            return;
        }
        default:
            Erro("unknown GS " + std::to_string(c));
            FPos += 2;
            return;
        }
        Erro("GS command cut short");
        FPos = FB.size();
    }

    void Passo()
    {
        const unsigned char c = At(0);
        if (c == 0x1B) return Esc();
        if (c == 0x1D) return Gs();
        ++FPos;
        if (c == '\n') return Fechar();
        // Ignored, so that CR LF ends one line and not two.
        if (c == '\r') return;
        if (c == 0x0C) {
            // Prints the page and leaves page mode.
            if (FTemTexto) Fechar();
            for (const std::string& l : FPagina) {
                TItemEscPos item;
                item.Linha.Texto = l;
                FSaida.Itens.push_back(item);
            }
            FPagina.clear();
            FModoPagina = false;
            return;
        }
        if (c < 0x20 && c != '\t') {
            // Steps back so that the error names this byte's own position, then forward again so
            // that the loop goes on.
            --FPos;
            Erro("control byte " + std::to_string(c));
            ++FPos;
            return;
        }
        Texto(c);
    }

    // A reference, not a copy: the string given must outlive the reader.
    const std::string& FB;
    size_t FPos = 0;
    TImpressoEscPos FSaida;
    // The modes in force now, and those in force at the pending line's first character.
    TModos FModos, FInicio;
    int FTabela = 0;
    std::string FLinha;
    bool FTemTexto = false;
    bool FModoPagina = false;
    std::vector<std::string> FPagina;
    int FAlturaCodigo = 162, FLarguraCodigo = 3, FMargem = 0;
    int FModuloQR = 3;
    char FCorrecaoQR = 'L';
    std::string FDadosQR;

public:
    // Complete only after Ler, which adds the unended line.
    std::vector<std::string> Retidas() const { return FPagina; }
};

}  // namespace

std::vector<std::string> TImpressoEscPos::Linhas() const
{
    std::vector<std::string> linhas;
    for (const TItemEscPos& i : Itens)
        if (i.Tipo == TItemEscPos::tiLinha) linhas.push_back(i.Linha.Texto);
    return linhas;
}

// Only spaces count as blank here; a line holding just a tab is returned.
std::vector<std::string> TImpressoEscPos::LinhasComTexto() const
{
    std::vector<std::string> linhas;
    for (const std::string& l : Linhas())
        if (l.find_first_not_of(' ') != std::string::npos) linhas.push_back(l);
    return linhas;
}

std::vector<TItemEscPos> TImpressoEscPos::DoTipo(TItemEscPos::TTipo tipo) const
{
    std::vector<TItemEscPos> itens;
    for (const TItemEscPos& i : Itens)
        if (i.Tipo == tipo) itens.push_back(i);
    return itens;
}

std::string TImpressoEscPos::Resumo() const
{
    std::string r;
    for (const TItemEscPos& i : Itens) {
        switch (i.Tipo) {
        case TItemEscPos::tiLinha: r += "L|" + i.Linha.Texto; break;
        case TItemEscPos::tiCodigo128: r += "128:" + i.Dados; break;
        case TItemEscPos::tiCodigo39: r += "39:" + i.Dados; break;
        case TItemEscPos::tiQRCode: r += "QR:" + i.Dados; break;
        // Largura is in bytes of 8 dots, so 48 bytes by 100 rows reads "IMG:384x100".
        case TItemEscPos::tiImagem: r += "IMG:" + std::to_string(i.Largura * 8) + "x" + std::to_string(i.Altura); break;
        case TItemEscPos::tiCorte: r += "CORTE"; break;
        case TItemEscPos::tiGaveta: r += "GAVETA"; break;
        }
        r += "\n";
    }
    // Errors come after all the items, wherever they arose; their byte positions tell where.
    for (const std::string& e : Erros) r += "ERRO " + e + "\n";
    return r;
}

TImpressoEscPos LerEscPos(const std::string& bytes)
{
    TLeitor leitor(bytes);
    TImpressoEscPos saida = leitor.Ler();
    saida.Retidas = leitor.Retidas();
    return saida;
}
