// This source is compiled on its own, not in a batch of its library: its file-scope helpers share their names with
// those of devices/printing/uDMFastReport.cpp.
// The non-fiscal printouts: the sale receipt of a terminal without fiscal
// device, the credit vouchers, the deleted sale, the goods separation and
// the cash receipts.

#include "platform/uClasses.h"
#include "platform/uSysUtils.h"

#include "persistence/uDBCommand.h"
#include "persistence/uDMConexao.h"
#include "persistence/uFactorySQL.h"

#include "shell/uBuscaRapida.h"
#include "shell/uDMPesquisas.h"
#include "shell/uFuncoesUteis.h"
#include "shell/uParametro.h"
#include "shell/uVariaveisGlobais.h"

#include "sale/uDMTBs.h"
#include "sale/uModelCadEmp.h"
#include "sale/uModelCaixaControle.h"
#include "sale/uModelCaixaFechamento.h"
#include "sale/uModelCaixaMovimento.h"
#include "sale/uModelCaixaPDV.h"
#include "sale/uModelCarteira.h"
#include "sale/uModelConfiguracao.h"
#include "sale/uModelPagamento.h"
#include "sale/uModelUsuario.h"
#include "sale/uModelVenda.h"
#include "sale/uModelVendaItem.h"

#include "devices/printing/uIDMFastReport.h"
#include "devices/printing/uImpressoraProxy.h"

#include <algorithm>

namespace {

// The small helpers from here to IdSessao read program-wide objects that may not be set. They then
// give an empty text, 0 or null, so a cash receipt still prints, with a blank or 000 in that
// place.
std::string NomeAbreviado() { return emitente ? emitente->NOMEABREVIADO : std::string(); }
int NrCaixa() { return caixaPDV ? caixaPDV->NrCaixa : 0; }
std::string Identificacao() { return caixaPDV ? caixaPDV->Identificacao : std::string(); }
TCaixaControle* SessaoAberta() { return configuracao ? configuracao->CaixaControle() : nullptr; }
int IdSessao() { return SessaoAberta() ? SessaoAberta()->S1_ID : 0; }

// The name a quick search gives the code. A code the search lacks ends the
// printout with an error naming it.
std::string NomeDe(TBuscaRapida* TDMPesquisas::*busca, const char* oque, int codigo)
{
    Variant nome;
    // The search comes in as a pointer to a member of TDMPesquisas, so one body can serve several
    // searches; NomeCidade passes brCidade. Both the module and the chosen search are tested
    // before use.
    if (DMPesquisas && DMPesquisas->*busca) nome = (DMPesquisas->*busca)->ExisteValorLista(Variant(codigo));
    if (nome.IsNull())
        throw Exception(std::string("Não foi possível localizar a ") + oque + " de código " + IntToStr(codigo));
    return nome.AsString();
}

// Every wallet a movement names is in the wallet table, also those the
// wallet search leaves out (debit wallets, wallets without a fiscal code).
std::string NomeCarteira(int codigo)
{
    try {
        return NomeCarteiraCadastrada(codigo);
    } catch (const std::exception& e) {
        // The inner message is kept after the code, behind a carriage return, so the reader learns
        // both which wallet failed and why.
        throw Exception("Não foi possível localizar a carteira de código " + IntToStr(codigo) + "\r" + e.what());
    }
}
std::string NomeCidade(int codigo) { return NomeDe(&TDMPesquisas::brCidade, "cidade", codigo); }

// A terminal text split into its lines, for ImprimirTexto.
TStringList Linhas(const std::string& texto)
{
    TStringList l;
    l.SetText(texto);
    return l;
}

std::string ValorCaixa(double v) { return FormatFloat("###,###,##0.00", v); }

void Ln(IImpressora& imp, const std::string& texto, TTipoFonte fonte = tfNormal, bool negrito = false)
{
    imp.ImprimirLn(texto, fonte, negrito, false, false);
}

// The sale's date, and its time right-aligned to the width.
std::string DataHoraVenda(const TVenda& pVenda, int largura)
{
    // In these format strings nn stands for minutes, because mm is already the month.
    return TImpressoraProxyPadrao::Direita("Data: " + FormatDateTime("dd/mm/yyyy", pVenda.DTVENDA),
                                           "Hora: " + FormatDateTime("hh:nn:ss", pVenda.HRVENDA), largura);
}

// The cash receipts' date line: the date, the blanks, the time.
std::string LinhaDataHora(TDateTime agora, int brancos)
{
    // The date part takes 16 columns and the time part 11. With 21 blanks the line is 48 columns
    // wide (16 + 21 + 11), and with 15 it is 42, so brancos has to follow the width of the paper.
    return "Data: " + FormatDateTime("dd/mm/yyyy", agora) + std::string(size_t(brancos), ' ') +
           "Hora: " + FormatDateTime("hh:nn", agora);
}

}  // namespace

// ------------------------------------------------------------ sale blocks

void TImpressoraProxyPadrao::CorpoVenda(IImpressora& imp, const TVenda& pVenda, int N, int C)
{
    ImprimirCabecalhoItens(imp, N);
    bool subtotal = false;
    for (const TVendaItem* item : pVenda.Itens) {
        // An item marked "*" is left out of the list, so the printed sequence numbers may have
        // gaps. ImprimirSeparacao reads the same mark on a sale as cancelled.
        if (item->SITREG == "*") continue;
        Ln(imp, FormatFloat("000", item->SEQ) + " " + item->C3_PROREF + " " + item->DESCR, tfComprimida);
        // The format 0.### drops trailing zeros: a quantity of 2 prints without decimals and 1.250
        // prints with two.
        std::string rotulo = FormatFloat("0.###", item->QTDE) + " " + item->UNVENDA + " X " + Dinheiro(item->VALORUNI);
        if (item->C3_VDESC > 0) rotulo += " (-" + Dinheiro(item->C3_VDESC) + ") ";
        if (item->C3_VRATDESC > 0) rotulo += " (-" + Dinheiro(item->C3_VRATDESC) + ") ";
        // One printed item with either discount is enough to set the flag, and it stays set for
        // the rest of the loop. Skipped items do not count, because they leave the loop body
        // earlier.
        subtotal = subtotal || item->C3_VDESC > 0 || item->C3_VRATDESC > 0;
        // The total is aligned to C because the line is printed in the condensed font; with N it
        // would end short of the right edge on paper where the two widths differ.
        Ln(imp, Direita(rotulo, Dinheiro(item->TOTALITEM), C), tfComprimida);
    }
    Ln(imp, "");
    // The totals are the ones stored in the sale, not sums of the lines printed above.
    ImprimirTotais(imp, subtotal, pVenda.VALTOTMERC, pVenda.VALDESCT, pVenda.VALDESCTRATEIO, pVenda.VALTOTAL, N, C);
}

void TImpressoraProxyPadrao::BlocoEntrega(IImpressora& imp, const TVenda& pVenda, int N, int C)
{
    // Without a street nothing of the block is printed and the city is not looked up, so a sale
    // with no address needs no valid city code.
    if (pVenda.ENTREGA_LOGRADOURO.empty()) return;
    Ln(imp, StringOfChar('-', N), tfNormal, true);
    Ln(imp, "DADOS PARA ENTREGA");
    ImprimirRuaEntrega(imp, pVenda.ENTREGA_LOGRADOURO + ", " + pVenda.ENTREGA_NUMERO, C);
    if (!pVenda.ENTREGA_COMPLEMENTO.empty()) Ln(imp, pVenda.ENTREGA_COMPLEMENTO, tfComprimida);
    // An unknown city code throws here, when the lines above have already gone to the driver.
    Ln(imp, pVenda.ENTREGA_BAIRRO + " - " + NomeCidade(pVenda.ENTREGA_CIDCOD) + "/" + pVenda.ENTREGA_UF, tfComprimida);
}

void TImpressoraProxyPadrao::BlocoObservacoes(IImpressora& imp, const std::string& pObs)
{
    // The heading depends on the text: a sale without remarks gets neither the heading nor the
    // blank line that closes the block.
    if (pObs.empty()) return;
    Ln(imp, "OBSERVAÇÕES DO CONTRIBUINTE");
    ImprimirObservacoes(imp, pObs);
    Ln(imp, "");
}

// ------------------------------------------------------------ sale receipt

void TImpressoraProxyPadrao::ImprimirExtratoNaoFiscal(const TVenda& pVenda)
{
    Preparar();
    ComLiberar([&] {
        IImpressora& imp = Driver();
        // Two widths are needed because a condensed line holds a different number of characters
        // than a normal one. Text has to be aligned with the width of the font it is printed in: C
        // for tfComprimida, N for tfNormal.
        const int C = imp.getColunas_Por_Linha(tfComprimida);
        const int N = imp.getColunas_Por_Linha(tfNormal);
        if (caixaPDV && !caixaPDV->H4_TEXTO_INICIO_NAOFISCAL.empty())
            imp.ImprimirTexto(Linhas(caixaPDV->H4_TEXTO_INICIO_NAOFISCAL));
        Ln(imp, DataHoraVenda(pVenda, N), tfNormal, true);
        CorpoVenda(imp, pVenda, N, C);
        Ln(imp, "");
        for (const TPagamento* pag : pVenda.Pagamentos) Ln(imp, Direita(pag->DESCRICAO, Dinheiro(pag->VALOR), N));
        // The change line appears only for an amount above zero, so an exact payment shows just
        // the payments.
        if (pVenda.VALTROCO > 0) Ln(imp, Direita("Troco R$", Dinheiro(pVenda.VALTROCO), N));
        BlocoEntrega(imp, pVenda, N, C);
        Ln(imp, StringOfChar('-', N), tfNormal, true);
        BlocoObservacoes(imp, pVenda.OBS);
        Ln(imp, "OBSERVAÇÕES");
        Ln(imp, "Caixa " + FormatFloat("000", pVenda.NCAIXA) + " Venda " + IntToStr(pVenda.NVENDA));
        if (MenssagensNaoFiscal)
            for (const std::string& m : *MenssagensNaoFiscal) Ln(imp, m, tfComprimida);
        if (caixaPDV && !caixaPDV->H4_TEXTO_FIM_NAOFISCAL.empty())
            imp.ImprimirTexto(Linhas(caixaPDV->H4_TEXTO_FIM_NAOFISCAL));
        // Parameter 210 switches the QR code on. Its fields are company, terminal, sale number,
        // date as eight digits with the year first, and total, with a semicolon after each one,
        // the last included.
        if (parametros && parametros->GetBoolean(210)) {
            std::string total = FormatFloat("0.00", pVenda.VALTOTAL);
            // Dropping the comma turns the total into cents: 1234,50 becomes 123450. The format
            // 0.00 adds no thousands separator, so the decimal comma is the only one to remove;
            // this holds while the comma is the decimal separator.
            total.erase(std::remove(total.begin(), total.end(), ','), total.end());
            imp.ImprimirQRCode(IntToStr(emitente ? emitente->EMPCOD : 0) + ";" + IntToStr(pVenda.NCAIXA) + ";" +
                               IntToStr(pVenda.NVENDA) + ";" + FormatDateTime("yyyymmdd", pVenda.DTVENDA) + ";" +
                               total + ";");
        }
        CortaPapel();
    });
    // The mark comes after the print block and outside it, so an exception that leaves the block
    // skips it and the sale is not recorded as printed.
    MarcaQueJaImprimiuNaoFiscal(pVenda.NVENDA);
}

void TImpressoraProxyPadrao::ImprimirVendaExcluida(const TVenda& pVenda)
{
    IImpressora& imp = Driver();
    const int C = imp.getColunas_Por_Linha(tfComprimida);
    const int N = imp.getColunas_Por_Linha(tfNormal);
    Preparar();
    ComLiberar([&] {
        Ln(imp, Centralizar("VENDA " + IntToStr(pVenda.NVENDA) + " EXCLUÍDA", N), tfNormal, true);
        // Items, discounts and totals come from the same code as the sale receipt, so a change
        // there shows here too. Payments and change are not part of this printout.
        CorpoVenda(imp, pVenda, N, C);
        BlocoEntrega(imp, pVenda, N, C);
        Ln(imp, StringOfChar('-', N), tfNormal, true);
        BlocoObservacoes(imp, pVenda.OBS);
        Ln(imp, StringOfChar('-', N), tfNormal, true);
        // The blank lines leave room to sign above the rule.
        for (int i = 0; i < 4; ++i) Ln(imp, "");
        Ln(imp, StringOfChar('_', 30));
        Ln(imp, "Assinatura do responsável");
        Ln(imp, "");
        Ln(imp, "");
        CortaPapel();
    });
}

// ------------------------------------------------------------ vouchers

void TImpressoraProxyPadrao::ImprimirCupomVinculado(const TVenda& pVenda)
{
    Preparar();
    ComLiberar([&] {
        IImpressora& imp = Driver();
        const int W = imp.getColunas_Por_Linha(tfNormal);
        // One slip comes out for each payment whose wallet has CUPVINCULADO set, with its own
        // paper cut. A sale with two such payments gives two slips, and a sale with none gives no
        // slip.
        for (const TPagamento* pag : pVenda.Pagamentos) {
            // The connection is tested inside the loop, just before it is used, so a sale without
            // payments does not require one.
            if (!DMConexao) throw Exception("Conexão com o banco de dados não criada");
            std::unique_ptr<TCarteira> carteira =
                TFactorySQL::Load<TCarteira>(pag->CARCOD, DMConexao->GetZIRADoduConnection());
            // A wallet that does not load is passed over in the same way as one without the flag:
            // that payment gets no slip and no error is raised.
            if (!carteira || !carteira->CUPVINCULADO) continue;

            Ln(imp, DataHoraVenda(pVenda, W), tfNormal, true);
            LinhaPontilhada();
            Ln(imp, Direita("Operador CX: " + IntToStr(usuarioLogado ? usuarioLogado->USUNRO : 0) +
                                "  Nr.Venda: " + IntToStr(pVenda.NVENDA),
                            "Caixa: " + IntToStr(pVenda.NCAIXA), W));
            LinhaPontilhada();
            Ln(imp, "");
            Ln(imp, Centralizar(carteira->CARTIPO + " " + Dinheiro(pag->VALOR), W), tfNormal, true);
            Ln(imp, "");
            // The adjacent literals join into one sentence before the sale number is appended.
            // QuebraFrase receives the whole sentence with the width W, so the breaks follow the
            // paper and not the source lines.
            imp.ImprimirTexto(*TFuncoesUteis::QuebraFrase(
                "Reconheco ser devedor do valor expresso acima referente a compra de mercadorias constantes no "
                "cupom de venda nro. " +
                    IntToStr(pVenda.NVENDA),
                W));
            for (int i = 0; i < 3; ++i) Ln(imp, "");
            // The label takes 5 columns, so W - 5 underscores fill the rest of the line: 43 of
            // them on a 48-column printer.
            Ln(imp, "Ass.:" + StringOfChar('_', W - 5));
            Ln(imp, IntToStr(pVenda.CODCLIE) + " - " + pVenda.NOMCLIE);
            // The label depends on length alone. A CPF has 11 digits, so 11 characters give CPF
            // and any other length, zero included, gives CNPJ. The number must therefore come
            // without punctuation.
            Ln(imp, (Length(pVenda.CLICGC) == 11 ? "CPF: " : "CNPJ: ") + pVenda.CLICGC);
            // The address is printed only when there is a street, which also keeps NomeCidade from
            // being called with the city code of an empty address.
            if (!pVenda.ENTREGA_LOGRADOURO.empty()) {
                Ln(imp, "");
                Ln(imp, pVenda.ENTREGA_LOGRADOURO + ", " + pVenda.ENTREGA_NUMERO);
                Ln(imp, pVenda.ENTREGA_COMPLEMENTO);
                Ln(imp, pVenda.ENTREGA_BAIRRO + " - " + NomeCidade(pVenda.ENTREGA_CIDCOD) + "/" + pVenda.ENTREGA_UF);
                Ln(imp, "");
                Ln(imp, "");
            }
            CortaPapel();
        }
    });
}

// ------------------------------------------------------------ cash receipts

void TImpressoraProxyPadrao::PrepararComRastro()
{
    // The two trace lines enclose the call: a log that has the first without the second shows that
    // Preparar did not return normally.
    DebugTXT("Antes de impressora.Preparar");
    Preparar();
    DebugTXT("Depois de impressora.Preparar");
}

void TImpressoraProxyPadrao::LiberarComRastro()
{
    // Same pattern as in PrepararComRastro, for the release of the printer.
    DebugTXT("Antes de impressora.Liberar");
    Liberar();
    DebugTXT("Depois de impressora.Liberar");
}

void TImpressoraProxyPadrao::ImprimirAbertura(double pFundoTroco)
{
    PrepararComRastro();
    ComLiberar(
        [&] {
            IImpressora& imp = Driver();
            // The clock is read once, so the date line and the "Inicio" line below show the same
            // minute even if it changes while printing.
            const TDateTime agora = Now();
            // Five blanks and a field of 37 end at column 42, inside the fixed 48-column layout.
            const std::string recuo(5, ' ');
            // This receipt uses 48 columns whatever the driver reports, unlike the sale receipts
            // and the closing, which ask the driver for its width.
            Ln(imp, Centralizar(NomeAbreviado(), 48), tfNormal, true);
            Ln(imp, Centralizar("ABERTURA DO CAIXA", 48), tfNormal, true);
            Ln(imp, StringOfChar('-', 48));
            Ln(imp, LinhaDataHora(agora, 21));
            Ln(imp, "");
            Ln(imp, recuo + Formatar("ABERTURA DO CAIXA " + FormatFloat("000", NrCaixa()) + " " + Identificacao(), 37));
            Ln(imp, "");
            Ln(imp, "");
            Ln(imp, recuo + Formatar("Movim. do Dia " + FormatDateTime("dd/mm/yy", agora) + "  Inicio " +
                                         FormatDateTime("hh:nn", agora),
                                     37));
            Ln(imp, "");
            // With no user logged in the operator's name stays blank and the receipt is still
            // printed.
            Ln(imp, recuo + Formatar("Operador: " + AnsiUpperCase(usuarioLogado ? usuarioLogado->USUNAME : ""), 37));
            Ln(imp, "");
            Ln(imp, recuo + Formatar("Controle de Sequencia: " + FormatFloat("000", IdSessao()), 37));
            Ln(imp, "");
            Ln(imp, "");
            // The opening amount is printed as the caller passed it; nothing here compares it with
            // the cash session.
            Ln(imp, recuo + Formatar("Fundo de Troco " + ValorCaixa(pFundoTroco), 37));
            Ln(imp, "");
            imp.CortaPapel();
        },
        true);
    DebugTXT("Fim TBLLCaixaControle.ImprimirAbertura");
}

// Sangria and Suprimento both print through here and differ only in the title and in who cuts the
// paper.
void TImpressoraProxyPadrao::ComprovanteMovimento(TCaixaMovimento& pMovimento, const std::string& pTitulo,
                                                  bool pCorteDoProxy)
{
    Preparar();
    ComLiberar([&] {
        IImpressora& imp = Driver();
        Ln(imp, Centralizar(NomeAbreviado(), 48), tfNormal, true);
        Ln(imp, Centralizar(pTitulo, 48), tfNormal, true);
        Ln(imp, StringOfChar('-', 48));
        Ln(imp, LinhaDataHora(Now(), 21));
        Ln(imp, "");
        Ln(imp, "CAIXA: " + Formatar(FormatFloat("000", NrCaixa()) + " " + Identificacao(), 37, true, ' ', true));
        Ln(imp, "");
        // These are the date and time stored in the movement, while the line under the title shows
        // the moment of printing. The two differ when a receipt is printed later.
        Ln(imp, "     Movim. do Dia " + FormatDateTime("dd/mm/yyyy", pMovimento.S2_Data) + "  Inicio " +
                    FormatDateTime("hh:nn", pMovimento.S2_Hora));
        Ln(imp, "     Operador..: " + Formatar(pMovimento.S2_USUOPID, 25));
        Ln(imp, "     Controle de Sequencia..: " + FormatFloat("000", pMovimento.S2_S1_ID));
        Ln(imp, "");
        // Imprimir leaves the line open, so a plain label and a bold value can share it. The label
        // has 22 columns and the value 26, which makes the 48 of the layout; the wallet line below
        // is built with the same figures.
        imp.Imprimir("     Valor Lançado..: ", tfNormal, false, false, false);
        Ln(imp, AlinharDireita(ValorCaixa(pMovimento.S2_VALOR), 26), tfNormal, true);
        imp.Imprimir("     Carteira.......: ", tfNormal, false, false, false);
        // The name is looked up while printing, so a wallet code that is not registered throws
        // after the heading and the amount have been sent.
        Ln(imp, AlinharDireita(NomeCarteira(pMovimento.S2_CARCOD), 26), tfNormal, true);
        Ln(imp, StringOfChar('-', 48));
        // Description and remarks are optional, and each brings its own bold label, so an empty
        // field leaves no label behind. The text is condensed to fit more on the line.
        if (!pMovimento.S2_DESCRICAO.empty()) {
            imp.Imprimir("Descrição: ", tfNormal, true, false, false);
            Ln(imp, pMovimento.S2_DESCRICAO, tfComprimida);
            Ln(imp, "");
        }
        if (!pMovimento.S2_OBS.empty()) {
            imp.Imprimir("OBS: ", tfNormal, true, false, false);
            Ln(imp, pMovimento.S2_OBS, tfComprimida);
        }
        // The flag chooses between this class's own CortaPapel and a direct call to the driver's.
        // Suprimento takes the first and Sangria the second.
        if (pCorteDoProxy) CortaPapel();
        else
            imp.CortaPapel();
    });
}

void TImpressoraProxyPadrao::Sangria(TCaixaMovimento& pMovimento)
{
    ComprovanteMovimento(pMovimento, "RETIRADA DE CAIXA", false);
}

void TImpressoraProxyPadrao::Suprimento(TCaixaMovimento& pMovimento)
{
    ComprovanteMovimento(pMovimento, "SUPRIMENTO DE CAIXA", true);
}

// ------------------------------------------------------------ closing

namespace {

// Sums compared at 4 decimals: the closing lines keep doubles, whose binary
// noise (0.10 + 0.20 against 0.30) would otherwise report a difference in
// amounts that agree.
bool Diferentes(double a, double b) { return RoundTo(a, 4) != RoundTo(b, 4); }

}  // namespace

void TImpressoraProxyPadrao::ImprimirFechamento(TUsuario& pUsuario, const TModelList<TCaixaFechamento>& pLista)
{
    DebugTXT("Inicio TBLLCaixaControle.ImprimirFechamento");
    // On the Windows model the report module prints the closing. The method returns before it asks
    // for the driver or prepares the printer.
    if (GetModelo() == "Windows") {
        ModuloRelatorios().ImprimirFechamentoCaixa(pUsuario, pLista);
        return;
    }
    const int W = Driver().getColunas_Por_Linha(tfNormal);
    PrepararComRastro();
    ComLiberar(
        [&] {
            IImpressora& imp = Driver();
            // There are just two layouts. Exactly 48 columns selects the wide one, and any other
            // width gets the narrow one, which is built for 42.
            const bool largo = W == 48;
            const std::string P(largo ? 6 : 3, ' ');
            // The indent and the field together fill the line: 6 + 42 = 48 in the wide layout and
            // 3 + 39 = 42 in the narrow one. Change P and D together.
            const int D = largo ? 42 : 39;
            // The wallet name is followed by four value columns of 9: 11 + 36 = 47 in the wide
            // layout and 5 + 36 = 41 in the narrow one, so a row stays one short of the full
            // width.
            const int colunaCarteira = largo ? 11 : 5;
            const TDateTime agora = Now();

            Ln(imp, Centralizar(NomeAbreviado(), W), tfNormal, true);
            Ln(imp, Centralizar("FECHAMENTO DO CAIXA", W), tfNormal, true);
            Ln(imp, StringOfChar('-', W));
            Ln(imp, LinhaDataHora(agora, largo ? 21 : 15));
            Ln(imp, "");
            Ln(imp,
               P + Formatar("CAIXA..: " + FormatFloat("000", NrCaixa()) + " " + Identificacao(), D, true, ' ', true));
            Ln(imp, P + Formatar("Movim. do Dia " + FormatDateTime("dd/mm/yyyy", agora) + "  Inicio " +
                                     FormatDateTime("hh:nn", agora),
                                 D));
            Ln(imp, P + Formatar("Operador..: " + pUsuario.USUNAME, D));
            Ln(imp, P + "Controle de Sequencia..:" + FormatFloat("000", IdSessao()));
            Ln(imp, "");
            // The headings end where the values end: at columns 20, 29, 38 and 47 in the wide
            // layout, and 14, 23, 32 and 41 in the narrow one. If colunaCarteira or the width of 9
            // changes, both heading lines have to be respaced.
            Ln(imp,
               largo ? "               Valor   VL. da    Dispo    Infor" : "         Valor   VL. da    Dispo    Infor");
            Ln(imp,
               largo ? "Descricao   Entradas   Saídas    nível     mado" : "Desc. Entradas   Saídas    nível     mado");

            // Nine columns hold amounts up to 99.999,99 in full, and at that size no blank is left
            // between neighbouring columns.
            auto valor = [](double v) { return AlinharDireita(FormatFloat("###,##0.00", v), 9); };
            double entradas = 0, saidas = 0, saldo = 0, digitado = 0;
            for (const TCaixaFechamento* l : pLista) {
                Ln(imp, Formatar(NomeCarteira(l->S4_CARCOD), colunaCarteira, true, ' ', true) +
                            valor(l->S4_VALOR_ENTRADAS) + valor(l->S4_VALOR_SAIDAS) + valor(l->S4_VALOR_SALDO) +
                            valor(l->S4_VALOR_DIGITADO));
                // The sums run over the stored amounts and not over the rounded texts, so the
                // total line does not gather rounding from the rows.
                entradas += l->S4_VALOR_ENTRADAS;
                saidas += l->S4_VALOR_SAIDAS;
                saldo += l->S4_VALOR_SALDO;
                digitado += l->S4_VALOR_DIGITADO;
            }
            Ln(imp, StringOfChar('-', W));
            Ln(imp, Formatar("Total", colunaCarteira, true, ' ', true) + valor(entradas) + valor(saidas) +
                        valor(saldo) + valor(digitado));

            const TCaixaControle* sessao = SessaoAberta();
            // The amount left for the next operator needs an open session and a value above zero;
            // otherwise the line is omitted.
            if (sessao && sessao->S1_VALOR_PROXIMO > 0) {
                Ln(imp, "");
                Ln(imp, "Valor deixado para o próximo operador: " + valor(sessao->S1_VALOR_PROXIMO));
            }
            // The totals are compared, not the single wallets: 10.00 too much in one and 10.00 too
            // little in another balance out and print no notice.
            if (Diferentes(saldo, digitado)) {
                Ln(imp, "");
                Ln(imp, "   TEM DIFERENÇA NOS VALORES");
                for (int i = 0; i < 3; ++i) {
                    Ln(imp, "   " + StringOfChar('-', 36));
                    Ln(imp, "");
                }
            }
            imp.CortaPapel();
        },
        true);
    DebugTXT("Fim TBLLCaixaControle.ImprimirFechamento");
}

// ------------------------------------------------------------ separation

void TImpressoraProxyPadrao::ImprimirSeparacao(const TVenda& pVenda)
{
    // Both refusals come before the database and the printer are touched, so a rejected sale
    // leaves no partial printout.
    if (pVenda.STATUS_ENVIADO != 1) throw Exception("Só é possível imprimir a separação após transmitir a venda");
    if (pVenda.SITREG == "*") throw Exception("Venda está cancelada, impressão não permitida");

    if (!DMConexao) throw Exception("Conexão com o banco de dados não criada");
    // The lots are read through the destination connection, not through the one
    // ImprimirCupomVinculado loads wallets from.
    ICommandPtr cmd = DMConexao->GetZIRADoduDestinoConnection()->CreateCommand();
    // Each row is one lot of one item. The weights are the product's unit weights times the
    // quantity of the lot: 0.5 net and a lot of 4 give 2. The print loop reads the columns by
    // position, 0 for SEQ up to 4 for gross weight, so their order here must not change alone.
    cmd->SetCommandText(
        "select b.SEQ, a.H6_LOTE, a.H6_QTD, c.PROPESO * a.H6_QTD as PESOLIQ, c.PROPESOBRU * a.H6_QTD as PESOBRUTO"
        " from VENPRLOTE a"
        " join VENPR b on b.NVENDA = a.NVENDA and b.NCAIXA = a.NCAIXA and b.SEQ = a.SEQ"
        " join CADPRO c on c.PROCOD = b.CODPROD"
        " where a.NVENDA = :NVENDA and a.NCAIXA = :NCAIXA"
        // The lot breaks the tie, so that a reprint lists the lots of an
        // item in the same order.
        " order by b.SEQ, a.H6_LOTE");
    // The sale number is paired with the terminal number in the filter, as it is in the join, so
    // equal sale numbers of different terminals stay apart.
    cmd->Params().ParamByName("NVENDA").SetAsInteger(pVenda.NVENDA);
    cmd->Params().ParamByName("NCAIXA").SetAsInteger(pVenda.NCAIXA);
    // The query runs before the printer is prepared, so a database error leaves the paper
    // untouched.
    const TDataPacket lotes = cmd->ExecuteReader();

    PrepararComRastro();
    ComLiberar(
        [&] {
            IImpressora& imp = Driver();
            const std::string tracos = StringOfChar('-', 40);
            Ln(imp, Centralizar(NomeAbreviado(), 40), tfNormal, true);
            Ln(imp, Centralizar("CONTROLE DE SEPARAÇÃO DE MERCADORIA", 40), tfNormal, true);
            Ln(imp, tracos);
            Ln(imp, "Nr. Pedido: " + IntToStr(pVenda.NVENDA) + "   Caixa: " + IntToStr(pVenda.NCAIXA));
            // A sale without a receipt number, stored as zero, gets no such line.
            if (pVenda.NRCUPFISCAL > 0) Ln(imp, "Nr. Cupom: " + IntToStr(pVenda.NRCUPFISCAL));
            Ln(imp, "Emissão: " + FormatDateTime("dd/mm/yyyy", pVenda.DTVENDA) + " - " +
                        FormatDateTime("hh:nn", pVenda.HRVENDA));
            Ln(imp, "Cliente: " + pVenda.NOMCLIE);
            Ln(imp, "Vendedor: " + FormatFloat("000", pVenda.VENDEDOR));
            Ln(imp, tracos);
            Ln(imp, "SEQ  Referencia          Quantidade  Und");
            Ln(imp, "Descrição");
            Ln(imp, tracos);

            double quantidade = 0, pesoLiquido = 0, pesoBruto = 0;
            for (const TVendaItem* item : pVenda.Itens) {
                if (item->SITREG == "*") continue;
                // The columns add up to 39 (3 + 2 + 16 + 2 + 12 + 1 + 3), within the 40 of this
                // layout.
                Ln(imp, FormatFloat("000", item->SEQ) + "  " + AlinharEsquerda(item->C3_PROREF, 16) + "  " +
                            AlinharDireita(FormatFloat("0.####", item->QTDE), 12) + " " +
                            AlinharDireita(item->UNVENDA, 3));
                // The description is cut at 40 characters so that it stays on one line.
                Ln(imp, Copy(item->DESCR, 1, 40));
                // The whole result is scanned for each item and the rows are picked by SEQ. Within
                // an item they keep the query's order, by lot.
                for (const auto& lote : lotes.Rows) {
                    // A lot named "N", in either case, is passed over, and its weights are not
                    // added to the totals.
                    if (lote[0].AsInteger() != item->SEQ || UpperCase(lote[1].AsString()) == "N") continue;
                    Ln(imp, "  LOTE: " + AlinharEsquerda(lote[1].AsString(), 20) + "  " +
                                AlinharDireita(FormatFloat("0.####", lote[2].AsDouble()), 10));
                    // Weights come only from the lots printed here. An item without such a lot
                    // adds to the quantity but nothing to either weight.
                    pesoLiquido += lote[3].AsDouble();
                    pesoBruto += lote[4].AsDouble();
                }
                Ln(imp, " ");
                quantidade += item->QTDE;
            }
            Ln(imp, "TOTAIS", tfNormal, true);
            Ln(imp, "Itens = " + FormatFloat("000", pVenda.Itens.Count()));
            Ln(imp, "Quantidade = " + FormatFloat("0.####", quantidade));
            Ln(imp, "Peso Liquido = " + FormatFloat("0.000", pesoLiquido));
            Ln(imp, "Peso Bruto = " + FormatFloat("0.000", pesoBruto));
            imp.CortaPapel();
        },
        true);
}
