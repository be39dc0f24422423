// Stand-in for the Elgin library "E1_Impressora01": the functions the E1
// driver calls, printing ESC/POS on the device of the connection that
// AbreConexaoImpressora names ("USB" by USB, "COMn" by serial line). Answers
// 0 done and a negative code on failure (-1 no connection, -2 an invalid
// argument, -3 the port does not open, -4 the printer did not take it),
// except ImpressaoTexto, which answers 1 printed and 0 not. See README.md.

#include "tools/impressorasim/uEscPos.h"
#include "tools/impressorasim/uImpressoraSim.h"

using namespace impressorasim;

namespace {

TDispositivo gPorta;
bool gModoPagina = false;

int Enviar(const std::string& bytes)
{
    if (!gPorta.Aberto()) return -1;
    return gPorta.Escrever(bytes) ? 0 : -4;
}

std::string Windows1252() { return escpos::TabelaDeCaracteres(escpos::TabelaDaPagina(1252)); }

}  // namespace

IMPRESSORA_API int AbreConexaoImpressora(int tipo, const char* modelo, const char* conexao, int parametro)
{
    return Chamar("AbreConexaoImpressora", {Numero(tipo), Texto(modelo), Texto(conexao), Numero(parametro)}, -3,
                  [&](const TMemIniFile& ini) {
                      const std::string porta = conexao ? conexao : "";
                      if ((tipo != 1 && tipo != 2) || !modelo || !*modelo) return -2;
                      if (tipo == 1 && porta != "USB") return -2;
                      if (tipo == 2 && porta.compare(0, 3, "COM") != 0) return -2;
                      if (!gPorta.Abrir(ini, porta, tipo == 2 ? parametro : 9600)) return -3;
                      gModoPagina = false;
                      return gPorta.Escrever(escpos::Inicializar() + Windows1252()) ? 0 : -4;
                  });
}

IMPRESSORA_API int FechaConexaoImpressora()
{
    return Chamar("FechaConexaoImpressora", {}, -1, [](const TMemIniFile&) {
        gPorta.Fechar();
        return 0;
    });
}

IMPRESSORA_API int ModoPagina()
{
    return Chamar("ModoPagina", {}, -1, [](const TMemIniFile&) {
        const int r = Enviar(escpos::ModoPagina());
        if (r == 0) gModoPagina = true;
        return r;
    });
}

IMPRESSORA_API int InicializaImpressora()
{
    // Back to standard mode, the page held so far dropped.
    return Chamar("InicializaImpressora", {}, -1, [](const TMemIniFile&) {
        const int r = Enviar(escpos::Inicializar() + Windows1252());
        if (r == 0) gModoPagina = false;
        return r;
    });
}

IMPRESSORA_API int ImpressaoTexto(const char* dados, int posicao, int stilo, int tamanho)
{
    return Chamar(
        "ImpressaoTexto", {Texto(dados), Numero(posicao), Numero(stilo), Numero(tamanho)}, 0, [&](const TMemIniFile&) {
            if (!dados || posicao < 0 || posicao > 2 || stilo < 0 || stilo > 15 || tamanho < 0) return 0;
            // Style: 1 font B, 2 underline, 8 bold; size: double width from 16 on.
            const std::string bytes = escpos::Alinhamento(posicao) + escpos::FonteB(stilo & 1) +
                                      escpos::Sublinhado(stilo & 2) + escpos::Negrito(stilo & 8) +
                                      escpos::Expandido(tamanho >= 16) + dados + escpos::Expandido(false) +
                                      escpos::Negrito(false) + escpos::Sublinhado(false) + escpos::FonteB(false);
            return Enviar(bytes) == 0 ? 1 : 0;
        });
}

IMPRESSORA_API int AvancaPapel(int linhas)
{
    return Chamar("AvancaPapel", {Numero(linhas)}, -1, [&](const TMemIniFile&) {
        return linhas < 0 || linhas > 255 ? -2 : Enviar(escpos::Avancar(linhas));
    });
}

IMPRESSORA_API int Corte(int avanco)
{
    return Chamar("Corte", {Numero(avanco)}, -1, [&](const TMemIniFile&) {
        return avanco < 0 || avanco > 255 ? -2 : Enviar(escpos::AvancarECortar(avanco));
    });
}

IMPRESSORA_API int AbreGaveta(int pino, int ti, int tf)
{
    return Chamar("AbreGaveta", {Numero(pino), Numero(ti), Numero(tf)}, -1,
                  [&](const TMemIniFile&) { return pino < 0 || pino > 1 ? -2 : Enviar(escpos::Gaveta(pino, ti, tf)); });
}

IMPRESSORA_API int StatusImpressora(int param)
{
    // 1: the drawer, which answers 1 (closed) while connected.
    return Chamar("StatusImpressora", {Numero(param)}, -1, [&](const TMemIniFile&) {
        if (!gPorta.Aberto()) return -1;
        return param == 1 ? 1 : -2;
    });
}

IMPRESSORA_API int ImpressaoCodigoBarras(int tipo, const char* dados, int altura, int largura, int HRI)
{
    return Chamar("ImpressaoCodigoBarras", {Numero(tipo), Texto(dados), Numero(altura), Numero(largura), Numero(HRI)},
                  -1, [&](const TMemIniFile&) {
                      // Types 4 Code 39 and 8 Code 128; text 1 none, 2 above, 3 below, 4 both.
                      if (HRI < 1 || HRI > 4 || altura < 1 || altura > 255 || largura < 1 || largura > 6) return -2;
                      const escpos::TConfiguracaoCodigo c{altura, largura < 2 ? 2 : largura, HRI - 1, 0, 0};
                      const std::string d = dados ? dados : "";
                      const std::string simbolo = tipo == 8   ? escpos::Code128(d, c)
                                                  : tipo == 4 ? escpos::Code39(d, c)
                                                              : std::string();
                      if (simbolo.empty()) return -2;
                      return Enviar(escpos::Alinhamento(1) + simbolo + escpos::Alinhamento(0));
                  });
}

IMPRESSORA_API int ImpressaoQRCode(const char* dados, int tamanho, int nivelCorrecao)
{
    return Chamar("ImpressaoQRCode", {Texto(dados), Numero(tamanho), Numero(nivelCorrecao)}, -1,
                  [&](const TMemIniFile&) {
                      // Levels 1 to 4: L, M, Q, H.
                      if (nivelCorrecao < 1 || nivelCorrecao > 4) return -2;
                      const std::string qr = escpos::QRCode(dados ? dados : "", tamanho, "LMQH"[nivelCorrecao - 1]);
                      if (qr.empty()) return -2;
                      return Enviar(escpos::Alinhamento(1) + qr + escpos::Alinhamento(0));
                  });
}
