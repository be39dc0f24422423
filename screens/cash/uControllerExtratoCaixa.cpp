/*
 * Reads the open session's totals per wallet once, shows them in a modal view and prints them on
 * request. The constructor does the checks, loads FFechamentos and blocks in the view, which calls
 * back for printing and closing. Both print routes start from FFechamentos: the report module
 * receives the list itself, other printers the text that LinhasExtrato builds from it.
 */
#include "screens/cash/uControllerExtratoCaixa.h"

#include "platform/uDateUtils.h"
#include "platform/uSysUtils.h"

#include "shell/uFuncoesUteis.h"
#include "shell/uVariaveisGlobais.h"

#include "sale/uBLLCaixaControle.h"
#include "sale/uIDispositivos.h"
#include "sale/uModelCadEmp.h"
#include "sale/uModelCaixaPDV.h"
#include "sale/uModelConfiguracao.h"
#include "sale/uModelUsuario.h"

#include "devices/printing/uIDMFastReport.h"

#include "screens/cash/uConexoesCaixa.h"
#include "screens/cash/uTelaCaixa.h"
#include "screens/uAutorizacaoSupervisor.h"

namespace {
// Thousands are grouped, and at least one whole digit and two decimals are written, so a zero
// balance still prints as a number.
const char* const kValor = "###,###,##0.00";
}  // namespace

TControllerExtratoCaixa::TControllerExtratoCaixa(const TCriadorViewExtratoCaixa& criarView)
{
    if (!configuracao || !configuracao->CaixaAberto) throw Exception("Caixa está fechado");
    // Here the logged operator does not stand in for a supervisor.
    ExigirAutorizacao(rsSomenteSupervisor, "Operações de caixa, somente para usuários supervisor");
    const TConexoesCaixa c = ConexoesCaixa();
    // The flag works the other way round from its name: PodeFechar answers its negation, so true
    // here makes it answer false until Fechar clears the flag.
    FCanClose = true;
    FBLL = std::make_unique<TBLLCaixaControle>(c.Local, c.Retaguarda, c.Destino);
    FFechamentos = FBLL->GetPreFechamento(configuracao->CaixaControle());
    FViewExtratoCaixa = criarView(*this);
    FViewExtratoCaixa->SetExtrato(FFechamentos);
    FViewExtratoCaixa->MostrarForm();
}

TControllerExtratoCaixa::~TControllerExtratoCaixa() { FViewExtratoCaixa.reset(); }

// The flag is cleared before FecharForm, so that a view asking PodeFechar while it closes is
// answered true.
void TControllerExtratoCaixa::Fechar()
{
    FCanClose = false;
    if (FViewExtratoCaixa) FViewExtratoCaixa->FecharForm();
}

// Operator, terminal, company and session may each be missing: their places are then filled with
// empty text or 0 instead of failing. The texts are sized to fill 48 columns, for example 7 for
// "Caixa: ", 2 for the number, 1 space and 38 for the name.
std::vector<TControllerExtratoCaixa::TLinha> TControllerExtratoCaixa::LinhasExtrato() const
{
    const TCaixaControle* sessao = configuracao ? configuracao->CaixaControle() : nullptr;
    std::vector<TLinha> l;
    auto ln = [&l](std::string texto, bool negrito = false) { l.push_back({std::move(texto), negrito, false}); };
    const std::string traco = StringOfChar('-', 48);
    ln(Centralizar(emitente ? emitente->NOMEABREVIADO : std::string(), 48), true);
    ln(Centralizar("EXTRATO DE CAIXA", 48), true);
    ln(traco);
    ln("Emitido em: " + FormatDateTime("DD/MM/YYYY - hh:nn:ss", Now()));
    ln("");
    ln("Caixa: " + FormatFloat("00", configuracao ? configuracao->NRCaixa : 0) + " " +
       Formatar(caixaPDV ? caixaPDV->Identificacao : std::string(), 38));
    ln("Aberto Em: " + FormatDateTime("DD/MM/YYYY", sessao ? sessao->S1_DATA_ABERTURA : 0) + " - " +
       FormatDateTime("hh:nn:ss", sessao ? sessao->S1_HORA_ABERTURA : 0));
    ln("Aberto Pelo Operador: " + Formatar(AnsiUpperCase(sessao ? sessao->S1_USUOPID_ABERTURA : ""), 26));
    ln("");
    ln(Centralizar("MEIOS DE PAGAMENTOS", 48), true);
    ln("Nr Meio de Pagamento" + Formatar("Valor Acumulado (R$)", 28, false));
    double total = 0;
    for (const TCaixaFechamento* f : FFechamentos) {
        // The columns add up to 48: 2 for the code, 1 space, 30 for the name and 15 for the
        // amount.
        ln(FormatFloat("00", f->S4_CARCOD) + " " + Formatar(AnsiUpperCase(TelaCaixa::NomeCarteira(f->S4_CARCOD)), 30) +
           Formatar(FormatFloat(kValor, f->S4_VALOR_SALDO), 15, false));
        total += f->S4_VALOR_SALDO;
    }
    ln(traco);
    // Pushed directly because ln would end the line. The 7 columns of the label and the 41 of the
    // bold amount share one printed line of 48.
    l.push_back({"Total: ", false, true});
    ln(Formatar(FormatFloat(kValor, total), 41, false), true);
    ln("");
    ln("");
    return l;
}

void TControllerExtratoCaixa::ImprimirExtratoCaixa()
{
    if (!impressora) throw Exception("Impressora não instalada");
    IImpressora& imp = *impressora;
    // This model takes the list through the report module and returns before Preparar, so there is
    // nothing to release.
    if (imp.GetModelo() == "Windows") {
        ModuloRelatorios().ImprimirExtratoCaixa(FFechamentos);
        return;
    }
    // Preparar stands outside the try: Liberar follows it once it has returned, whether the lines
    // print or one of them throws, and the error is passed on.
    imp.Preparar();
    try {
        for (const TLinha& linha : LinhasExtrato()) {
            if (linha.semQuebra) imp.Imprimir(linha.texto, tfNormal, linha.negrito, false, false);
            else
                imp.ImprimirLn(linha.texto, tfNormal, linha.negrito, false, false);
        }
        imp.CortaPapel();
    } catch (...) {
        imp.Liberar();
        throw;
    }
    imp.Liberar();
}
