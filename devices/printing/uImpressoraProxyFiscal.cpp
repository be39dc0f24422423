// The fiscal receipts written line by line: the CF-e sale extract (with the
// operator's retry), its summarised form and the CF-e cancellation; and the
// choice between them and the report module.

#include "platform/uDialogs.h"
#include "platform/uEncoding.h"
#include "platform/uFiles.h"
#include "platform/uSysUtils.h"

#include "shell/uFuncoesUteis.h"

#include "sat/uCFe.h"
#include "sat/uCFeCanc.h"

#include "devices/printing/uIDMFastReport.h"
#include "devices/printing/uImpressoraProxy.h"

namespace {

// Compared exactly, case included, with what GetModelo returns; any other spelling takes the
// line-by-line path.
const char* const kModeloWindows = "Windows";
const char* const kModeloWindowsBobina = "Windows Bobina";

std::string MensagemDe(const std::exception& e)
{
    // The pointer form of dynamic_cast gives null for other exception types instead of throwing,
    // and those fall back to what().
    if (auto* ex = dynamic_cast<const Exception*>(&e)) return ex->Message();
    return e.what();
}

// Where the logo is looked for: beside the program.
std::string ArquivoLogo() { return ProgramFolder() + "logo.bmp"; }

// The issuer as the sale and the cancellation print it. The address is taken
// through the 8-bit code page, as the device libraries print it.
struct TCabecalhoEmitente {
    std::string xFant, xNome, xLgr, nro, xCpl, xBairro, xMun, CEP, CNPJ, IE, IM;

    std::string Endereco() const
    {
        // The round trip leaves only what the 8-bit page can hold, and the result is UTF-8 again
        // like the other texts sent to the driver. With xCpl empty the semicolon is still written.
        return AnsiToUtf8(Utf8ToAnsi(xLgr + " " + nro + " " + xCpl + "; " + xBairro + " " + xMun + " CEP: " + CEP));
    }
};

// A template, so that the sale's issuer and the cancellation's can both be passed as long as the
// field names match.
template <class TEmitente>
TCabecalhoEmitente CabecalhoDe(const TEmitente& emit)
{
    TCabecalhoEmitente c;
    c.xFant = emit.xFant;
    c.xNome = emit.xNome;
    // An issuer without address leaves these fields empty, and Endereco then returns only its
    // separators and the "CEP:" label.
    if (emit.enderEmit) {
        c.xLgr = emit.enderEmit->xLgr;
        c.nro = emit.enderEmit->nro;
        c.xCpl = emit.enderEmit->xCpl;
        c.xBairro = emit.enderEmit->xBairro;
        c.xMun = emit.enderEmit->xMun;
        c.CEP = emit.enderEmit->CEP;
    }
    c.CNPJ = emit.CNPJ;
    c.IE = emit.IE;
    c.IM = emit.IM;
    return c;
}

// The logo, the issuer's names and its address in two compressed lines of
// 50 characters.
void ImprimirEmitente(IImpressora& imp, const TCabecalhoEmitente& c, int N, int C, bool negritoNomes)
{
    const std::string logo = ArquivoLogo();
    // A missing logo is an ordinary case: the receipt simply starts with the names.
    if (FileExists(logo)) imp.ImprimirImagem(logo);
    imp.ImprimirLn(Centralizar(c.xFant, N), tfNormal, negritoNomes, false, false);
    imp.ImprimirLn(Centralizar(c.xNome, N), tfNormal, negritoNomes, false, false);
    const std::string endereco = c.Endereco();
    // The two lines take characters 1 to 50 and 51 to 100. An address of 70 characters puts 20 on
    // the second line; one of 50 or fewer still sends that line, without text.
    imp.ImprimirLn(Centralizar(Copy(endereco, 1, 50), C), tfComprimida, false, false, false);
    imp.ImprimirLn(Centralizar(Copy(endereco, 51, 50), C), tfComprimida, false, false, false);
}

// The key in groups of four, compressed bold: on one line when the line
// holds it, else digits 1-24 and 25-44 on two.
void ImprimirLinhasChave(IImpressora& imp, const std::string& pChave, int C)
{
    // Expects the key with its three-character prefix, which is dropped here.
    const std::string digitos = Copy(pChave, 4, 44);
    // The 44 digits and the 10 blanks between their groups take 54 characters, so they fit with
    // room to spare on the 64 columns or more this branch asks for.
    if (C > 63) {
        imp.ImprimirLn(Centralizar(TImpressoraProxyPadrao::FormataChaveCFe(digitos), C), tfComprimida, true, false,
                       false);
        return;
    }
    // The cut after digit 24 falls between groups: six groups here (29 characters with blanks) and
    // five on the next line (24), so no group is split.
    imp.ImprimirLn(Centralizar(TImpressoraProxyPadrao::FormataChaveCFe(Copy(digitos, 1, 24)), C), tfComprimida, true,
                   false, false);
    imp.ImprimirLn(Centralizar(TImpressoraProxyPadrao::FormataChaveCFe(Copy(digitos, 25, 20)), C), tfComprimida, true,
                   false, false);
}

std::string DataHora(TDateTime data, TDateTime hora)
{
    return FormatDateTime("dd/mm/yyyy", data) + " " + FormatDateTime("hh:nn:ss", hora);
}

}  // namespace

// ------------------------------------------------------------- sale extract

void TImpressoraProxyPadrao::ImprimirExtratoSAT(const TCFe& pCFe)
{
    // The document must arrive with infCFe and ide filled in, as both are followed without a test.
    const CFe::TInfCFE& inf = *pCFe.infCFe;
    const std::string modelo = GetModelo();
    // Tested before the printer model, so an NFC-e goes to the report module whatever printer is
    // installed.
    if (inf.ide->cMod == "65") {
        ImprimirNFCe(pCFe.xml);
    } else if (modelo == kModeloWindows) {
        ModuloRelatorios().ImprimirExtratoSat(pCFe);
    } else if (modelo == kModeloWindowsBobina) {
        ModuloRelatorios().ImprimirExtratoSat_8cm(pCFe);
    } else {
        // Each turn is a whole job with its own Preparar and Liberar, so a retry prints the
        // receipt again from its first line. The loop ends on success or on any answer but Yes.
        for (;;) {
            try {
                ExtratoSATTexto(pCFe, false);
                break;
            } catch (const std::exception& e) {
                // By now the failed job has already gone through its release, so the printer is
                // not kept claimed on purpose while the dialog waits for the operator.
                const std::string texto =
                    "Impressora não responde.\rErro: " + MensagemDe(e) + "\r\rDeseja tentar novamente?";
                if (ShowMessageBox(texto, "ERRO", mtError, mbYesNo, mbYes) != mrYes) break;
            }
        }
    }
    // Also when the operator gave the retries up: the sale's receipt went
    // to the printer, and reprinting it is the operator's choice.
    MarcaQueJaImprimiu(inf.Id);
}

void TImpressoraProxyPadrao::ImprimirExtratoSATResumido(const TCFe& pCFe)
{
    if (GetModelo() == kModeloWindows) {
        ModuloRelatorios().ImprimirExtratoSat(pCFe);
        // Leaves without flagging the sale; in this method only the text printout sets the flag.
        return;
    }
    // An error goes straight to the caller, without the retry dialog of ImprimirExtratoSAT, so the
    // flag below is reached only after both the printout and the release have succeeded.
    ExtratoSATTexto(pCFe, true);
    MarcaQueJaImprimiu(pCFe.infCFe->Id);
}

// Writes the extract from top to bottom as a single job. The summarised form prints no item lines
// but still walks through the items, because their adjustments decide which totals appear.
void TImpressoraProxyPadrao::ExtratoSATTexto(const TCFe& pCFe, bool pResumido)
{
    const CFe::TInfCFE& inf = *pCFe.infCFe;
    Preparar();
    ComLiberar([&] {
        IImpressora& imp = Driver();
        // N and C are the widths in normal and compressed font. Each line has to be laid out with
        // the width of the font it is sent in, or centring and right alignment come out wrong.
        const int N = imp.getColunas_Por_Linha(tfNormal);
        const int C = imp.getColunas_Por_Linha(tfComprimida);
        const std::string tracos = StringOfChar('-', N);

        const TCabecalhoEmitente emit = CabecalhoDe(*inf.emit);
        ImprimirEmitente(imp, emit, N, C, !pResumido);
        std::string registro = "CNPJ " + formataCNPJ(emit.CNPJ) + " IE " + emit.IE;
        if (!emit.IM.empty()) registro += " IM " + emit.IM;
        imp.ImprimirLn(Centralizar(registro, C), tfComprimida, false, false, false);
        imp.ImprimirLn(tracos, tfNormal, true, false, false);

        imp.ImprimirLn(Centralizar("EXTRATO No. " + FormatFloat("000000", inf.ide->nCFe), N), tfNormal, true, false,
                       false);
        imp.ImprimirLn(Centralizar("CUPOM FISCAL ELETRÔNICO - SAT", N), tfNormal, true, false, false);

        const CFe::TDest& dest = *inf.dest;
        // The dash line belongs to the consumer block; a sale without name, CPF or CNPJ prints
        // neither.
        if (!dest.xNome.empty() || !dest.CPF.empty() || !dest.CNPJ.empty())
            imp.ImprimirLn(tracos, tfNormal, true, false, false);
        // CNPJ goes before CPF, the same choice QRCodeCFe makes, so the paper and the QR code show
        // the same document.
        const std::string documento =
            !dest.CNPJ.empty() ? formataCNPJ(dest.CNPJ) : (!dest.CPF.empty() ? formataCPF(dest.CPF) : "");
        if (!documento.empty()) imp.ImprimirLn("CPF/CNPJ do Consumidor: " + documento, tfNormal, true, false, false);
        if (!dest.xNome.empty()) imp.ImprimirLn("Razão Social/Nome: " + dest.xNome, tfNormal, false, false, false);

        if (!pResumido) ImprimirCabecalhoItens(imp, N);

        // Turns true with the first positive adjustment of any item and is handed to
        // ImprimirTotais as pSubtotal.
        bool subtotal = false;
        for (const CFe::TDet* det : inf.det) {
            const CFe::TProd& prod = *det->prod;
            const CFe::TImposto& imposto = *det->imposto;
            if (!pResumido) {
                imp.ImprimirLn(FormatFloat("000", det->nItem) + " " + prod.cProd + " " + prod.xProd, tfComprimida,
                               false, false, false);
                // "0.###" drops needless decimals, so a quantity of 2 prints as 2 and one and a
                // half with a single decimal. The "(*" points to the footnote about taxes further
                // down.
                const std::string rotulo = FormatFloat("0.###", prod.qCom) + " " + prod.uCom + " X " +
                                           Dinheiro(prod.vUnCom) + " (*" + Dinheiro(imposto.vItem12741) + ") ";
                imp.ImprimirLn(Direita(rotulo, Dinheiro(prod.vProd), C), tfComprimida, false, false, false);
            }
            struct TAjuste {
                double valor;
                const char* rotulo;
                const char* sinal;
            };
            // The sign is only text put before the amount. Every kind of adjustment gets a row
            // here, and the loop below skips those that are zero or negative.
            std::vector<TAjuste> ajustes = {
                {prod.vDesc, "desconto sobre o item", " - "},
                {prod.vOutro, "acréscimo sobre item", " + "},
                {prod.vRatDesc, "rateio de desconto sobre subtotal", " - "},
                {prod.vRatAcr, "rateio de acréscimo sobre subtotal", " + "},
            };
            // The service-tax group is optional; its two amounts count as adjustments too and can
            // switch the subtotal on.
            if (imposto.ISSQN) {
                ajustes.push_back({imposto.ISSQN->vDeducISSQN, "dedução para ISSQN", " + "});
                ajustes.push_back({imposto.ISSQN->vBC, "base de calculo ISSQN", " + "});
            }
            for (const TAjuste& a : ajustes) {
                if (a.valor <= 0) continue;
                // Set before the pResumido test, so that both forms of the extract print the same
                // totals.
                subtotal = true;
                if (!pResumido)
                    imp.ImprimirLn(Direita(a.rotulo, a.sinal + Dinheiro(a.valor), C), tfComprimida, false, false,
                                   false);
            }
        }
        imp.ImprimirLn("", tfNormal, false, false, false);

        const CFe::TTotal& total = *inf.total;
        // A missing group counts as 0, and ImprimirTotais leaves out discount lines that are not
        // positive. The final total is the document's own vCFe, not a sum made here.
        ImprimirTotais(imp, subtotal, total.ICMSTot ? total.ICMSTot->vProd : 0,
                       total.ICMSTot ? total.ICMSTot->vDesc : 0, total.DescAcrEntr ? total.DescAcrEntr->vDescSubtot : 0,
                       total.vCFe, N, C);
        imp.ImprimirLn("", tfNormal, false, false, false);

        for (const CFe::TMP* mp : inf.pgto->MP)
            imp.ImprimirLn(Direita(mp->GetDescricao(), Dinheiro(mp->vMP), N), tfNormal, false, false, false);
        if (inf.pgto->vTroco > 0)
            imp.ImprimirLn(Direita("Troco R$", Dinheiro(inf.pgto->vTroco), N), tfNormal, false, false, false);

        if (inf.entrega) {
            const CFe::TEntrega& e = *inf.entrega;
            imp.ImprimirLn(tracos, tfNormal, true, false, false);
            imp.ImprimirLn("DADOS PARA ENTREGA", tfNormal, false, false, false);
            // Street and number are joined before the call so that the length test in
            // ImprimirRuaEntrega covers both.
            ImprimirRuaEntrega(imp, e.xLgr + ", " + e.nro, C);
            if (!e.xCpl.empty()) imp.ImprimirLn(e.xCpl, tfComprimida, false, false, false);
            imp.ImprimirLn(e.xBairro + " - " + e.xMun + "/" + e.UF, tfComprimida, false, false, false);
        }
        imp.ImprimirLn(tracos, tfNormal, true, false, false);

        // Tested first, so that the heading is not printed with nothing under it.
        if (!inf.infAdic->infCpl.empty()) {
            imp.ImprimirLn("OBSERVAÇÕES DO CONTRIBUINTE", tfNormal, false, false, false);
            ImprimirObservacoes(imp, inf.infAdic->infCpl);
            imp.ImprimirLn("", tfNormal, false, false, false);
        }

        // Footnote for the "*" in the item lines of the full form. The receipt's total that
        // follows comes from vCFeLei12741 and is not added up from the items.
        imp.ImprimirLn("*Valor aproximado dos tributos do item", tfComprimida, false, false, false);
        imp.ImprimirLn("Valor aproximado dos tributos deste cupom R$" +
                           Formatar(FormatFloat("###,###,##0.00", total.vCFeLei12741), 13, false),
                       tfComprimida, false, false, false);
        imp.ImprimirLn("(conforme Lei Fed. 12741/2012)", tfComprimida, false, false, false);
        imp.ImprimirLn(tracos, tfNormal, true, false, false);

        if (pResumido) {
            // Written in two calls because bold applies to a whole call: the label is plain and
            // the number bold. The leading blanks are fixed, not worked out from N.
            imp.Imprimir("               SAT No. ", tfNormal, false, false, false);
            imp.ImprimirLn(FormataNumeroSerieSAT(inf.ide->nserieSAT), tfNormal, true, false, false);
        } else {
            imp.ImprimirLn(Centralizar("SAT No. " + FormataNumeroSerieSAT(inf.ide->nserieSAT), N), tfNormal, true,
                           false, false);
        }
        imp.ImprimirLn(Centralizar(DataHora(inf.ide->dEmi, inf.ide->hEmi), N), tfNormal, false, false, false);

        ImprimirLinhasChave(imp, inf.Id, C);
        // Code 128 set C packs digits in pairs, so it needs an even count of digits and nothing
        // else; the prefix is therefore cut off.
        imp.ImprimirCodigoBarras(Copy(inf.Id, 4, 44), tc128C);
        // Takes the key with its prefix, since QRCodeCFe drops it itself.
        imp.ImprimirQRCode(QRCodeCFe(inf.Id, inf.ide->dEmi, inf.ide->hEmi, total.vCFe, dest.CNPJ, dest.CPF,
                                     inf.ide->assinaturaQRCODE));

        if (pResumido) {
            imp.CortaPapel();
        } else {
            try {
                imp.CortaPapel();
            } catch (const std::exception& e) {
                // Names the step that failed. In the full extract's retry dialog this tells the
                // operator that the lines were already sent, and that Yes sends the whole receipt
                // again.
                throw Exception("Erro ao cortar papel -> " + MensagemDe(e));
            }
        }
    });
}

// ------------------------------------------------------------ cancellation

void TImpressoraProxyPadrao::ImprimirCancelamento(const TCFeCanc& pCFeCanc)
{
    const TinfCFeCanc& inf = *pCFeCanc.infCFe;
    // A terminal without fiscal device has nothing to cancel on paper.
    if (inf.ide->nserieSAT.empty() || inf.ide->nserieSAT == "0") return;
    // Asked only after the serial test, because GetModelo raises when there is no printer; a
    // terminal without fiscal device returns quietly even then.
    const std::string modelo = GetModelo();
    if (inf.ide->cMod == "65" || modelo == kModeloWindows || modelo == kModeloWindowsBobina)
        ModuloRelatorios().ImprimirCancelamento(pCFeCanc);
    else
        CancelamentoTexto(pCFeCanc);
}

// One job with two blocks, first the cancelled sale and then the cancellation itself. There is no
// retry and no printed flag: an error reaches the caller.
void TImpressoraProxyPadrao::CancelamentoTexto(const TCFeCanc& pCFeCanc)
{
    const TinfCFeCanc& inf = *pCFeCanc.infCFe;
    Preparar();
    ComLiberar([&] {
        IImpressora& imp = Driver();
        const int N = imp.getColunas_Por_Linha(tfNormal);
        const int C = imp.getColunas_Por_Linha(tfComprimida);
        const std::string tracos = StringOfChar('-', N);

        const TCabecalhoEmitente emit = CabecalhoDe(*inf.emit);
        ImprimirEmitente(imp, emit, N, C, false);
        std::string registro = Centralizar("CNPJ " + formataCNPJ(emit.CNPJ) + " IE " + emit.IE, C);
        if (!emit.IM.empty()) registro += " IM " + emit.IM;
        imp.ImprimirLn(registro, tfComprimida, false, false, false);
        imp.ImprimirLn(tracos, tfNormal, false, false, false);

        imp.ImprimirLn(Centralizar("Extrato " + IntToStr(inf.ide->nCFe), N), tfNormal, true, false, false);
        imp.ImprimirLn(Centralizar("CUPOM FISCAL ELETRÔNICO - SAT", N), tfNormal, true, false, false);
        imp.ImprimirLn(Centralizar("CANCELAMENTO", N), tfNormal, true, false, false);

        imp.ImprimirLn(tracos, tfNormal, false, false, false);
        imp.ImprimirLn("DADOS DO CUPOM FISCAL ELETRÔNICO CANCELADO", tfNormal, true, false, false);
        imp.ImprimirLn("", tfNormal, false, false, false);
        const TDestCanc& dest = *inf.dest;
        if (!dest.CNPJ.empty())
            imp.ImprimirLn("CPF/CNPJ do Consumidor: " + formataCNPJ(dest.CNPJ), tfNormal, false, false, false);
        else if (!dest.CPF.empty())
            imp.ImprimirLn("CPF/CNPJ do Consumidor: " + formataCPF(dest.CPF), tfNormal, false, false, false);
        imp.ImprimirLn("TOTAL: " + FormatFloat("###,###,##0.00", inf.total->vCFe), tfNormal, true, false, false);
        imp.ImprimirLn("", tfNormal, false, false, false);

        // Prints the identification of one document. Key, date and time vary between the two
        // calls; serial number, value and consumer are the same in both.
        auto documento = [&](const std::string& chave, TDateTime data, TDateTime hora) {
            imp.Imprimir("              SAT No. ", tfNormal, false, false, false);
            imp.ImprimirLn(FormataNumeroSerieSAT(inf.ide->nserieSAT), tfNormal, true, false, false);
            // Always the 48 columns of the usual roll.
            imp.ImprimirLn(Centralizar(DataHora(data, hora), 48), tfNormal, false, false, false);
            // The key must still carry its prefix: the printed lines, the barcode and the QR code
            // each skip three characters, and bare digits would lose their first three.
            ImprimirLinhasChave(imp, chave, C);
            imp.ImprimirCodigoBarras(Copy(chave, 4, 44), tc128C);
            // The cancellation carries one signature, which both codes use.
            imp.ImprimirQRCode(
                QRCodeCFe(chave, data, hora, inf.total->vCFe, dest.CNPJ, dest.CPF, inf.ide->assinaturaQRCODE));
        };
        // chCanc with the date and time held directly in inf identifies the cancelled sale; the
        // later call uses inf.Id with those of ide for the cancellation. Exchanging them would put
        // each set of codes under the wrong heading.
        documento(inf.chCanc, inf.dEmi, inf.hEmi);

        imp.ImprimirLn("", tfNormal, false, false, false);
        imp.ImprimirLn(tracos, tfNormal, false, false, false);
        imp.ImprimirLn("DADOS DO CUPOM FISCAL ELETRÔNICO DE CANCELAMENTO", tfNormal, true, false, false);
        imp.ImprimirLn("", tfNormal, false, false, false);
        documento(inf.Id, inf.ide->dEmi, inf.ide->hEmi);

        // The proxy's cut, not the driver's: without a cutter it shows the tear-off notice and
        // waits three seconds. It runs inside the job, so the printer is released only afterwards.
        CortaPapel();
    });
}
