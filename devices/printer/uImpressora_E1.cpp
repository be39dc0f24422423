// This source is compiled on its own, not in a batch of its library: its file-scope helpers share their names with
// those of its neighbours.
#include "devices/printer/uImpressora_E1.h"

#include "platform/uClasses.h"
#include "platform/uEncoding.h"
#include "platform/uSysUtils.h"

#include "shell/uFuncoesUteis.h"
#include "shell/uVariaveisGlobais.h"

#include "sale/uModelCaixaPDV.h"

namespace {

const char* const kErroComunicacao = "Erro de Comunicação";

// Gives an empty port without a terminal row, which Preparar then refuses as unavailable.
std::string Porta() { return caixaPDV ? caixaPDV->PORTACOM() : std::string(); }

}  // namespace

// Only binds the functions; no connection is opened until Preparar.
TImpressora_E1::TImpressora_E1()
    : Dll_Hwd("TImpressora_E1", NomeDll, ArquivoPadrao, "DLL  <<E1_Impressora01.dll>>  não localizada")
{
    Dll_Hwd.Ligar(FAbreConexaoImpressora, "AbreConexaoImpressora");
    Dll_Hwd.Ligar(FFechaConexaoImpressora, "FechaConexaoImpressora");
    Dll_Hwd.Ligar(FModoPagina, "ModoPagina");
    Dll_Hwd.Ligar(FInicializaImpressora, "InicializaImpressora");
    Dll_Hwd.Ligar(FImpressaoTexto, "ImpressaoTexto");
    Dll_Hwd.Ligar(FAvancaPapel, "AvancaPapel");
    Dll_Hwd.Ligar(FCorte, "Corte");
    Dll_Hwd.Ligar(FAbreGaveta, "AbreGaveta");
    Dll_Hwd.Ligar(FStatusImpressora, "StatusImpressora");
    Dll_Hwd.Ligar(FImpressaoCodigoBarras, "ImpressaoCodigoBarras");
    Dll_Hwd.Ligar(FImpressaoQRCode, "ImpressaoQRCode");
    iRetorno = 1;
}

void TImpressora_E1::Preparar()
{
    const std::string porta = Porta();
    int tipo = 0;
    // The match is exact and case-sensitive: "USB" gives 1, "COM3" gives 2, while "usb" or an
    // empty port raises before the library is called.
    if (porta == "USB") tipo = 1;
    else if (porta.compare(0, 3, "COM") == 0)
        tipo = 2;
    else
        throw Exception("Porta indisponível");
    try {
        // Whatever the call throws is replaced by one Exception with a text for the operator; a
        // non-zero answer is reported below with its code.
        iRetorno = FAbreConexaoImpressora(tipo, "MP-4200", porta.c_str(), 9600);
    } catch (...) {
        throw Exception("Erro ao tentar comunicação com a impressora");
    }
    if (iRetorno != 0)
        throw Exception("Erro ao iniciar a porta da impressora [" + porta + "] - Erro: " + IntToStr(iRetorno));
    // The printer is initialised only if ModoPagina answered 0. Either failure leads to the same
    // clean-up and message.
    iRetorno = FModoPagina();
    if (iRetorno == 0) iRetorno = FInicializaImpressora();
    if (iRetorno != 0) {
        // The job never starts, so nobody releases the printer: an open
        // connection would make every later job fail to open it.
        FFechaConexaoImpressora();
        throw Exception("Erro ao iniciar a impressora");
    }
}

// Closes the connection opened by Preparar, so each Preparar that succeeds needs one Liberar
// before the next job.
void TImpressora_E1::Liberar() { iRetorno = FFechaConexaoImpressora(); }

void TImpressora_E1::Imprimir(const std::string& pLinha, TTipoFonte fonte, bool negrito, bool sublinhado, bool)
{
    // Blanks are kept at both ends: the layouts centre and align with them.
    const std::string texto = Utf8ToAnsi(Limpa(pLinha, 0, true, false));
    // The style is a sum of bits: compressed 1, underline 2, bold 8. Compressed bold text gives 9
    // and a plain line gives 0. Elite text counts as normal, and the expanded style has no effect.
    const int estilo = (fonte == tfComprimida ? 1 : 0) + (sublinhado ? 2 : 0) + (negrito ? 8 : 0);
    iRetorno = FImpressaoTexto(texto.c_str(), 0, estilo, 0);
    if (iRetorno == 0) throw Exception(kErroComunicacao);
}

void TImpressora_E1::ImprimirLn(const std::string& pLinha, TTipoFonte fonte, bool negrito, bool sublinhado,
                                bool expandido)
{
    Imprimir(pLinha, fonte, negrito, sublinhado, expandido);
    // No line feed is added to the text, so advancing one line is what ends it. If Imprimir
    // raises, the paper does not move.
    iRetorno = FAvancaPapel(1);
}

void TImpressora_E1::ImprimirTexto(const TStringList& pTexto)
{
    for (int i = 0; i < pTexto.Count(); ++i) ImprimirLn(pTexto[i], tfNormal, false, false, false);
}

void TImpressora_E1::CortaPapel() { iRetorno = FCorte(2); }

void TImpressora_E1::AbrirGaveta() { iRetorno = FAbreGaveta(0, 10, 10); }

bool TImpressora_E1::StatusDaGaveta()
{
    iRetorno = FStatusImpressora(1);
    return iRetorno != 1;
}

void TImpressora_E1::ImprimirCodigoBarras(const std::string& pDados, TCodigoBarras tipoCodigo)
{
    // Empty data is passed over without a call, so an absent code does not fail the printout.
    if (pDados.empty()) return;
    // Height 100, width 2, text position 4.
    iRetorno = FImpressaoCodigoBarras(tipoCodigo == tcCode39 ? 4 : 8, pDados.c_str(), 100, 2, 4);
    if (iRetorno != 0) throw Exception(kErroComunicacao);
}

void TImpressora_E1::ImprimirQRCode(const std::string& pDados)
{
    if (pDados.empty()) return;
    // Size 3, correction level 3.
    iRetorno = FImpressaoQRCode(pDados.c_str(), 3, 3);
    if (iRetorno != 0) throw Exception(kErroComunicacao);
}
