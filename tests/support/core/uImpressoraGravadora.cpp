/*
 * Turns each printer call into one text and passes it to Gravar, the single place that stores
 * records and raises the failures a test asks for. Methods that return a state record first and
 * answer afterwards, so a requested failure reaches them too.
 */
#include "tests/support/core/uImpressoraGravadora.h"

#include "platform/uClasses.h"
#include "platform/uSysUtils.h"

namespace {
// Font letter first, then the flags in fixed order: normal, bold and expanded gives "Nbe".
std::string Estilo(TTipoFonte fonte, bool negrito, bool sublinhado, bool expandido)
{
    std::string s = fonte == tfComprimida ? "C" : fonte == tfElite ? "E" : "N";
    if (negrito) s += 'b';
    if (sublinhado) s += 's';
    if (expandido) s += 'e';
    return s;
}
}  // namespace

void TImpressoraGravadora::Gravar(std::string registro)
{
    // rfind from position 0 matches only a prefix. An empty FalharEm would match everything, so it
    // is ruled out first, and Falhas at 0 means the failures are used up. This is worked out
    // before the record is moved away.
    const bool falha = !FalharEm.empty() && registro.rfind(FalharEm, 0) == 0 && Falhas != 0;
    Chamadas.push_back(std::move(registro));
    if (!falha) return;
    // A negative count is left alone and so never ends. With Falhas at 2, two matching calls raise
    // and the third succeeds.
    if (Falhas > 0) --Falhas;
    throw Exception(MensagemFalha);
}

void TImpressoraGravadora::ImprimirTexto(const TStringList& pTexto)
{
    // Each line is its own record, so a failure in the middle leaves the lines up to the failing
    // one recorded and drops the rest.
    for (int i = 0; i < pTexto.Count(); ++i) Gravar(pTexto[i] + "|T");
}

void TImpressoraGravadora::Imprimir(const std::string& pLinha, TTipoFonte fonte, bool negrito, bool sublinhado,
                                    bool expandido)
{
    Gravar(pLinha + "|" + Estilo(fonte, negrito, sublinhado, expandido) + "+");
}

void TImpressoraGravadora::ImprimirLn(const std::string& pLinha, TTipoFonte fonte, bool negrito, bool sublinhado,
                                      bool expandido)
{
    Gravar(pLinha + "|" + Estilo(fonte, negrito, sublinhado, expandido));
}

void TImpressoraGravadora::CortaPapel() { Gravar("Corta"); }
void TImpressoraGravadora::AbrirGaveta() { Gravar("AbrirGaveta"); }

bool TImpressoraGravadora::StatusDaGaveta()
{
    Gravar("StatusDaGaveta");
    return GavetaAberta;
}

void TImpressoraGravadora::ImprimirCodigoBarras(const std::string& pDados, TCodigoBarras tipoCodigo)
{
    // Any type other than tc128C is recorded as "39:".
    Gravar(std::string(tipoCodigo == tc128C ? "128C:" : "39:") + pDados);
}

void TImpressoraGravadora::ImprimirQRCode(const std::string& pDados) { Gravar("QR:" + pDados); }

int TImpressoraGravadora::getColunas_Por_Linha(TTipoFonte pTipoFonte)
{
    return pTipoFonte == tfComprimida ? ColunasComprimida : pTipoFonte == tfElite ? ColunasElite : Colunas;
}

void TImpressoraGravadora::Preparar() { Gravar("Preparar"); }
void TImpressoraGravadora::Liberar() { Gravar("Liberar"); }

TStatusImpressora TImpressoraGravadora::Status()
{
    Gravar("Status");
    return StatusAtual;
}

void TImpressoraGravadora::ImprimirImagem(const std::string& pFileName) { Gravar("Imagem:" + pFileName); }

std::string TImpressoraGravadora::Texto() const
{
    std::string s;
    for (const std::string& c : Chamadas) s += c + "\n";
    return s;
}
