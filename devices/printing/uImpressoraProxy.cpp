/*
 * Runs the receipt printer in jobs that claim the device, write to it and release it, flags sales
 * as printed in the database, and builds the text pieces the receipt layouts share. Preparar
 * claims the printer and reads its status; ComLiberar then runs the job and ends in Liberar, which
 * reads the status again, so Preparar must have succeeded first. Both ends store the status in
 * FStatus and tell the observers, and GetStatus answers from that stored value without asking the
 * device. Driver looks up the global printer, and the static helpers write to the printer they are
 * handed.
 */
#include "devices/printing/uImpressoraProxy.h"

#include "platform/uClasses.h"
#include "platform/uSysUtils.h"

#include "persistence/uDBCommand.h"
#include "persistence/uDMConexao.h"

#include "shell/uFuncoesUteis.h"
#include "shell/uVariaveisGlobais.h"
#include "shell/ui/uKivoSatUtils.h"

#include "devices/printing/uIDMFastReport.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

TImpressoraProxyPadrao::TPausa& Pausa()
{
    static TImpressoraProxyPadrao::TPausa pausa;
    return pausa;
}

void Dormir(int milissegundos)
{
    // An empty std::function tests false, which is the state until SetPausa installs one; calling
    // it while empty would throw std::bad_function_call.
    if (Pausa()) Pausa()(milissegundos);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milissegundos));
}

// Runs one printed-flag statement on the local database.
void MarcarImpressa(const std::string& pWhere, const std::function<void(TParams&)>& pParametros)
{
    if (!DMConexao) throw Exception("Conexão com o banco de dados não criada");
    ICommandPtr cmd = DMConexao->GetLocalSatConnection()->CreateCommand();
    // pWhere becomes part of the SQL text, so it must be a fixed condition with a placeholder, as
    // both callers pass. The value travels through pParametros, which has to bind the same name
    // the condition uses.
    cmd->SetCommandText("update VEND set C2_IMPRESSO = 'S' where " + pWhere);
    pParametros(cmd->Params());
    cmd->ExecuteCommand();
}

}  // namespace

std::string TextoStatusImpressora(TStatusImpressora status)
{
    switch (status) {
    case siOnline: return "On-line";
    case siOffLine: return "Off-line";
    case siPoucoPapel: return "Pouco Papel";
    case siSemPapel: return "Sem Papel";
    case siTampaAberta: return "Tampa Aberta";
    default: return "";
    }
}

// Changes the pause of every proxy at once, since it is not kept in the instance.
void TImpressoraProxyPadrao::SetPausa(TPausa pausa) { Pausa() = std::move(pausa); }

TImpressoraProxyPadrao::TImpressoraProxyPadrao()
{
    // Stays outside ComLiberar because Preparar releases the printer itself when the status
    // reading fails; inside, that failure would release it twice. The empty job leaves just the
    // closing status reading and the release.
    Preparar();
    ComLiberar([] {});
}

// The reference is good only while the global keeps the same printer, so methods fetch it per job
// or per call and do not store it.
IImpressora& TImpressoraProxyPadrao::Driver()
{
    if (!impressora) throw Exception("Impressora não inicializada");
    return *impressora;
}

// ------------------------------------------------------------ printer jobs

void TImpressoraProxyPadrao::Preparar()
{
    IImpressora& imp = Driver();
    imp.Preparar();
    try {
        // FStatus is written before the observers are told, because GetStatus answers from it.
        FStatus = imp.Status();
    } catch (...) {
        // The caller's job never starts, so nobody else would release the
        // printer just claimed.
        try {
            imp.Liberar();
        } catch (...) {
        }
        // Delivers the error of the status reading; one raised by the release above has already
        // been swallowed.
        throw;
    }
    notityObserves();
}

void TImpressoraProxyPadrao::Liberar()
{
    IImpressora& imp = Driver();
    // The status is read while the printer is still claimed; the printer is
    // released even when reading it fails.
    try {
        FStatus = imp.Status();
        notityObserves();
    } catch (...) {
        // Reached also when an observer raises, so a failing status bar cannot keep the printer
        // claimed.
        imp.Liberar();
        throw;
    }
    imp.Liberar();
}

std::string TImpressoraProxyPadrao::GetModelo() { return Driver().GetModelo(); }

std::string TImpressoraProxyPadrao::GetStatus() { return TextoStatusImpressora(FStatus); }

void TImpressoraProxyPadrao::AbrirGaveta()
{
    Preparar();
    ComLiberar([] { Driver().AbrirGaveta(); });
}

bool TImpressoraProxyPadrao::StatusDaGaveta()
{
    // Filled in by the job through the reference capture. If the job or the release raises, the
    // exception leaves the method and this initial false is not returned as an answer.
    bool aberta = false;
    Preparar();
    ComLiberar([&] { aberta = Driver().StatusDaGaveta(); });
    return aberta;
}

// Neither claims nor releases the printer, so it belongs inside a job that has already done
// Preparar.
void TImpressoraProxyPadrao::CortaPapel()
{
    IImpressora& imp = Driver();
    imp.CortaPapel();
    if (imp.TemGuilhotina()) return;
    TKIVOSatUtils::MostraSplash("Destaque o papel...");
    try {
        // A pause installed through SetPausa may raise; the splash is closed on that path too, or
        // it would stay on the screen.
        Dormir(3000);
    } catch (...) {
        TKIVOSatUtils::FecharSplash();
        throw;
    }
    TKIVOSatUtils::FecharSplash();
}

// ---------------------------------------------------------- printed flags

void TImpressoraProxyPadrao::MarcaQueJaImprimiu(const std::string& pChave)
{
    std::string chave = pChave;
    // The prefix is compared without regard to case. "CFe" plus 44 digits is 47 characters, and
    // Copy from position 4 leaves the bare 44; a key without prefix is used as it came.
    const std::string prefixo = UpperCase(Copy(chave, 1, 3));
    if (prefixo == "CFE" || prefixo == "NFE") chave = Copy(chave, 4, 44);
    // The column holds 44 characters: a longer key names no sale, and the
    // server would refuse it as a parameter, reporting a printed receipt as
    // failed.
    if (chave.size() > 44) return;
    MarcarImpressa("CHAVE_ACESSO = :CHAVE_ACESSO",
                   [&](TParams& p) { p.ParamByName("CHAVE_ACESSO").SetAsString(chave); });
}

void TImpressoraProxyPadrao::MarcaQueJaImprimiuNaoFiscal(int pNVenda)
{
    MarcarImpressa("NVENDA = :NVENDA", [&](TParams& p) { p.ParamByName("NVENDA").SetAsInteger(pNVenda); });
}

// ---------------------------------------------------- report-module paths

void TImpressoraProxyPadrao::ImprimirNFCe(const std::string& xml) { ModuloRelatorios().ImprimirDanfeNFCe(xml); }

void TImpressoraProxyPadrao::ImprimirEtiqueta(const TVenda& pVenda) { ModuloRelatorios().ImprimirEtiqueta(pVenda); }

// ------------------------------------------------------------- formatting

void TImpressoraProxyPadrao::LinhaPontilhada()
{
    IImpressora& imp = Driver();
    imp.ImprimirLn(StringOfChar('-', imp.getColunas_Por_Linha(tfNormal)), tfNormal, false, false, false);
}

std::string TImpressoraProxyPadrao::AlinharDireita(const std::string& texto, int espaco)
{
    const int falta = espaco - Length(texto);
    // The test also guards the cast: a negative falta turned into size_t would ask for a huge
    // string. A text of 3 characters in a field of 8 gets 5 blanks.
    return falta > 0 ? std::string(size_t(falta), ' ') + texto : texto;
}

std::string TImpressoraProxyPadrao::AlinharEsquerda(const std::string& texto, int espaco)
{
    const int falta = espaco - Length(texto);
    return falta > 0 ? texto + std::string(size_t(falta), ' ') : texto;
}

std::string TImpressoraProxyPadrao::FormataChaveCFe(const std::string& pChave)
{
    std::string out;
    const int n = Length(pChave);
    // A length that is not a multiple of four gives a short last group. For 44 digits the loop
    // makes 11 groups, and Trim takes off the final blank, leaving 54 characters.
    for (int i = 1; i <= n; i += 4) out += Copy(pChave, i, 4) + " ";
    return Trim(out);
}

std::string TImpressoraProxyPadrao::FormataNumeroSerieSAT(const std::string& pnserieSAT)
{
    const int numero = StrToInt(pnserieSAT);
    std::string digitos = std::to_string(numero);
    if (digitos.size() < 9) digitos.insert(0, 9 - digitos.size(), '0');
    std::string out;
    for (size_t i = 0; i < digitos.size(); ++i) {
        out += digitos[i];
        // The second condition keeps a dot from ending the text: with nine digits, dots follow the
        // third and the sixth only.
        if ((i + 1) % 3 == 0 && i + 1 < digitos.size()) out += '.';
    }
    return out;
}

std::string TImpressoraProxyPadrao::QRCodeCFe(const std::string& pId, TDateTime pData, TDateTime pHora, double pValor,
                                              const std::string& pCNPJ, const std::string& pCPF,
                                              const std::string& pAssinatura)
{
    // The value always carries "."; the operator's separator comes back
    // when the text is built, also when building it fails.
    TDecimalSeparatorScope ponto('.');
    // Date and time form one field of fourteen digits ("nn" is minutes, "mm" the month): 5 March
    // 2024, 14:07:09 gives 20240305140709. Without CNPJ and CPF the consumer field is empty but
    // keeps its bars, so the later fields hold their places.
    return Copy(pId, 4, 44) + "|" + FormatDateTime("yyyymmdd", pData) + FormatDateTime("hhnnss", pHora) + "|" +
           FormatFloat("0.00", pValor) + "|" + (pCNPJ.empty() ? pCPF : pCNPJ) + "|" + pAssinatura;
}

std::string TImpressoraProxyPadrao::Dinheiro(double valor) { return FormatFloat("###,##0.00", valor); }

std::string TImpressoraProxyPadrao::Direita(const std::string& rotulo, const std::string& valor, int largura)
{
    // The value gets the columns the label leaves: for largura 48 and "TOTAL R$", 8 characters,
    // the width is 40.
    return rotulo + Formatar(valor, largura - Length(rotulo), false, ' ', true);
}

void TImpressoraProxyPadrao::ImprimirCabecalhoItens(IImpressora& imp, int N)
{
    const std::string tracos = StringOfChar('-', N);
    imp.ImprimirLn(tracos, tfNormal, true, false, false);
    imp.ImprimirLn("#|COD |DESC |QTD  |UN  |VL UN R$ |(VL TR R$)* |VL ITEM R$", tfComprimida, false, false, false);
    imp.ImprimirLn(tracos, tfNormal, true, false, false);
}

void TImpressoraProxyPadrao::ImprimirTotais(IImpressora& imp, bool pSubtotal, double pBruto, double pDescontosItens,
                                            double pDescontoSubtotal, double pTotal, int N, int C)
{
    if (pSubtotal) {
        imp.ImprimirLn(Direita("Total bruto de itens", Dinheiro(pBruto), N), tfNormal, false, false, false);
        // Compressed lines are laid out over C columns and normal ones over N; exchanging them
        // would move the end of the value away from the right margin.
        if (pDescontosItens > 0)
            imp.ImprimirLn(Direita("Total de descontos/acréscimos sobre item", "-" + Dinheiro(pDescontosItens), C),
                           tfComprimida, false, false, false);
        if (pDescontoSubtotal > 0)
            imp.ImprimirLn(Direita("Desconto sobre subtotal", "-" + Dinheiro(pDescontoSubtotal), C), tfComprimida,
                           false, false, false);
    }
    imp.ImprimirLn(Direita("TOTAL R$", Dinheiro(pTotal), N), tfNormal, true, false, false);
}

void TImpressoraProxyPadrao::ImprimirRuaEntrega(IImpressora& imp, const std::string& rua, int colunasComprimida)
{
    const int tamanho = Length(rua);
    if (tamanho <= 57) {
        imp.ImprimirLn("Endereço: " + Formatar(rua, colunasComprimida, true, ' ', true), tfComprimida, false, false,
                       false);
        return;
    }
    // A longer street takes two lines: the first as many characters as the
    // one-line form holds (the line's width when it is narrower), the
    // second, in the normal font, the rest; no character is printed twice
    // or left out.
    const int corte = std::max(1, std::min(colunasComprimida, 57));
    imp.ImprimirLn("Endereço: " + Formatar(Copy(rua, 1, corte), colunasComprimida, true, ' ', true), tfComprimida,
                   false, false, false);
    const std::string resto = Copy(rua, corte + 1, tamanho);
    imp.ImprimirLn(Formatar(resto, Length(resto), true, ' ', true), tfNormal, false, false, false);
}

void TImpressoraProxyPadrao::ImprimirObservacoes(IImpressora& imp, const std::string& texto)
{
    std::string linha;
    // Prints and empties the line gathered so far. Lines that are empty or blank are dropped, so
    // the closing call prints nothing when the text is empty or ends in a break.
    auto imprimir = [&] {
        const std::string t = TrimLeft(linha);
        if (!t.empty()) imp.ImprimirLn(t, tfComprimida, false, false, false);
        linha.clear();
    };
    for (size_t i = 0; i < texto.size(); ++i) {
        const char c = texto[i];
        if (c == '\r' || c == '\n') {
            imprimir();
            // CR LF counts as one break, so the LF is stepped over; a lone CR or a lone LF ends a
            // line as well.
            if (c == '\r' && i + 1 < texto.size() && texto[i + 1] == '\n') ++i;
        } else {
            linha += c;
        }
    }
    imprimir();
}
