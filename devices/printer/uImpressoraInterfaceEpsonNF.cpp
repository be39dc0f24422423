// This source is compiled on its own, not in a batch of its library: its file-scope helpers share their names with
// those of its neighbours.
#include "devices/printer/uImpressoraInterfaceEpsonNF.h"

#include "platform/uClasses.h"
#include "platform/uEncoding.h"
#include "platform/uSysUtils.h"

#include "shell/uVariaveisGlobais.h"

#include "sale/uModelCaixaPDV.h"

namespace {

int Flag(bool valor) { return valor ? 1 : 0; }

}  // namespace

// Binds the entry points first, then configures and opens the port. A failure at any step raises
// out of the constructor, so a driver that exists has all twelve functions bound and an open port.
TImpressoraInterfaceEpsonNF::TImpressoraInterfaceEpsonNF(const std::string& classe)
    : Dll_Hwd(classe, NomeDll, ArquivoPadrao, "DLL InterfaceEpsonNF.dll não localizada")
{
    Dll_Hwd.Ligar(FConfiguraTaxaSerial, "ConfiguraTaxaSerial");
    Dll_Hwd.Ligar(FIniciaPorta, "IniciaPorta");
    Dll_Hwd.Ligar(FConfiguraCodigoBarras, "ConfiguraCodigoBarras");
    Dll_Hwd.Ligar(FFormataTX, "FormataTX");
    Dll_Hwd.Ligar(FAcionaGuilhotina, "AcionaGuilhotina");
    Dll_Hwd.Ligar(FAcionaGaveta, "AcionaGaveta");
    Dll_Hwd.Ligar(FLe_Status_Gaveta, "Le_Status_Gaveta");
    Dll_Hwd.Ligar(FLe_Status, "Le_Status");
    Dll_Hwd.Ligar(FImprimeCodigoBarrasCODE128, "ImprimeCodigoBarrasCODE128");
    Dll_Hwd.Ligar(FImprimeCodigoBarrasCODE39, "ImprimeCodigoBarrasCODE39");
    Dll_Hwd.Ligar(FImprimeCodigoQRCODE, "ImprimeCodigoQRCODE");
    Dll_Hwd.Ligar(FImprimeBmpEspecial, "ImprimeBmpEspecial");

    // The speed is set before the port opens, because IniciaPorta receives only the port's name.
    iRetorno = FConfiguraTaxaSerial(115200);
    Verificar("Erro ao configurar a velociade da porta da impressora");
    // Without a terminal row the empty name still goes to the library, whose answer decides.
    const std::string porta = caixaPDV ? Trim(caixaPDV->PORTACOM()) : std::string();
    iRetorno = FIniciaPorta(porta.c_str());
    if (iRetorno == 0) throw Exception("Erro ao iniciar a porta da impressora " + porta);
    // Height 50, width 0, no text, font 1, no margin.
    iRetorno = FConfiguraCodigoBarras(50, 0, 0, 1, 0);
    Verificar("Erro ao configurar o código de barras");
}

// Reads the answer the last library call left in iRetorno, so it must run before another call
// replaces it.
void TImpressoraInterfaceEpsonNF::Verificar(const char* mensagem) const
{
    if (iRetorno == 0) throw Exception(mensagem);
}

void TImpressoraInterfaceEpsonNF::Imprimir(const std::string& pLinha, TTipoFonte fonte, bool negrito, bool sublinhado,
                                           bool expandido)
{
    // The text is passed as ANSI, and the flags run italic, underline, expanded, bold, while this
    // method receives bold first. Only tfComprimida selects letter type 1; the elite font prints
    // as type 2, like the normal one.
    iRetorno = FFormataTX(Utf8ToAnsi(pLinha).c_str(), fonte == tfComprimida ? 1 : 2, 0, Flag(sublinhado),
                          Flag(expandido), Flag(negrito));
    Verificar("Erro ao imprimir");
}

void TImpressoraInterfaceEpsonNF::ImprimirLn(const std::string& pLinha, TTipoFonte fonte, bool negrito, bool sublinhado,
                                             bool expandido)
{
    // The line feed travels inside the text, so it is sent and checked in the same call.
    Imprimir(pLinha + "\n", fonte, negrito, sublinhado, expandido);
}

void TImpressoraInterfaceEpsonNF::ImprimirTexto(const TStringList& pTexto)
{
    for (int i = 0; i < pTexto.Count(); ++i) ImprimirLn(pTexto[i], tfNormal, false, false, false);
}

void TImpressoraInterfaceEpsonNF::CortaPapel()
{
    iRetorno = FAcionaGuilhotina(1);
    Verificar("Error ao acionar a guilhotina da impressora");
}

void TImpressoraInterfaceEpsonNF::AbrirGaveta()
{
    iRetorno = FAcionaGaveta();
    Verificar("Erro ao acionar gaveta");
}

bool TImpressoraInterfaceEpsonNF::StatusDaGaveta()
{
    iRetorno = FLe_Status_Gaveta();
    // Here 0 is not the only failure: 1 gives false, 2 gives true, and an answer such as 3 raises
    // with the number in its message.
    switch (iRetorno) {
    case 0: throw Exception("Erro ao ler status da gaveta");
    case 1: return false;
    case 2: return true;
    default: throw Exception("Função Le_Status_Gaveta retornou um valor inesperado [" + IntToStr(iRetorno));
    }
}

TStatusImpressora TImpressoraInterfaceEpsonNF::Status()
{
    iRetorno = FLe_Status();
    // No answer raises here: 0, which the other calls treat as a failure, falls into siOffLine
    // with every unlisted number.
    switch (iRetorno) {
    case 24: return siOnline;
    case 5: return siPoucoPapel;
    case 32: return siSemPapel;
    case 9: return siTampaAberta;
    default: return siOffLine;
    }
}

void TImpressoraInterfaceEpsonNF::ImprimirCodigoBarras(const std::string& pDados, TCodigoBarras tipoCodigo)
{
    // Any type other than tcCode39 goes out as Code 128. Height, width and text placing come from
    // the set-up made in the constructor.
    iRetorno = tipoCodigo == tcCode39 ? FImprimeCodigoBarrasCODE39(pDados.c_str())
                                      : FImprimeCodigoBarrasCODE128(pDados.c_str());
    Verificar("Erro ao imprimir código de barras");
}

void TImpressoraInterfaceEpsonNF::ImprimirQRCode(const std::string& pDados)
{
    // Error correction 0, module size 5, code type 0, version 1, encoding 1.
    iRetorno = FImprimeCodigoQRCODE(0, 5, 0, 1, 1, pDados.c_str());
    Verificar("Erro ao imprimir o qrCode");
}

void TImpressoraInterfaceEpsonNF::ImprimirImagem(const std::string& pFileName)
{
    iRetorno = FImprimeBmpEspecial(pFileName.c_str(), 0, 0, 0);
    Verificar("Erro ao imprimir imagem");
}
