// This source is compiled on its own, not in a batch of its library: its file-scope helpers share their names with
// those of its neighbours.
// What the NFC-e issuer writes into the NF-e document of a sale: the
// identification, issuer, customer, payments, items with their taxes,
// totals and complementary information, and the GTIN rules of the items'
// barcodes.

#include "platform/uDateUtils.h"
#include "platform/uEncoding.h"
#include "platform/uSysUtils.h"

#include "shell/uFuncoesUteis.h"
#include "shell/uVariaveisGlobais.h"

#include "sale/uModelCadEmp.h"
#include "sale/uModelCaixaPDV.h"
#include "sale/uModelVenda.h"
#include "sale/uModelVendaItem.h"

#include "sat/uCFe.h"
#include "sat/uXMLUtils.h"

#include "nfce/uBLLNFCe.h"
#include "nfce/uSatNFCe.h"

#include "nfe/model/ZUZuDFe.Conversao.h"
#include "nfe/webservices/ZUZuNFe.h"
#include "nfe/xml/ZUZuDFeUtil.h"

#include <cstdio>
#include <exception>

namespace {

// Runs f and puts prefixo in front of the message of a standard exception it raises. Nested calls
// build a path from the outside in: a failure in the PIS step of item 123 reads "Referencia [123]
// -> PIS -> ...". What leaves is an Exception, so the original exception type is lost to the
// callers.
template <class F>
void Bloco(const std::string& prefixo, F&& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        throw Exception(prefixo + e.what());
    }
}

std::string Limpa60(const std::string& s) { return Limpa(s, 60, true, true, true); }

double FM2(double v) { return FM(v, 2); }

// Amounts of the approximate-tax line. With "." as the decimal point the
// thousands are grouped with ",": the process's own "." would make 1234.50
// read "1.234.50".
std::string ValorTexto(double v)
{
    // A copy of the process settings, so changing the separators here leaves the rest of the
    // program as it was. 1234.5 comes out as "1,234.50" and 0.5 as "0.50".
    TFormatSettings fs = FormatSettings();
    fs.DecimalSeparator = '.';
    fs.ThousandSeparator = ',';
    return FormatFloat("###,##0.00", v, fs);
}

// Pads with zeros to at least six digits: 123 gives "000123". A longer number is not cut.
// fncCodBarraNFe compares the result with digit positions inside a barcode.
std::string Seis(int n)
{
    char b[32];
    std::snprintf(b, sizeof b, "%06d", n);
    return b;
}

}  // namespace

// ------------------------------------------------------------ helpers

std::string TSatNFCe::RemoverPontos(const std::string& Texto) { return StringReplace(Texto, ".", "", rfReplaceAll); }

// Reduces the code to a number and back to two digits, so that "1", "01" and " 01 " name the same
// payment form. PreencherNota calls it for each payment of the input, and the exception raised
// here stops the filling of the note.
TpcnFormaPagamento TSatNFCe::converterMeioPagamento(const std::string& cMP)
{
    const int codigo = StrToInt(Trim(cMP));
    char b[16];
    std::snprintf(b, sizeof b, "%02d", codigo);
    bool ok = false;
    const TpcnFormaPagamento forma = StrToFormaPagamento(ok, b);
    // A code the layout does not know would be declared as something it is
    // not: the sale is refused before a number is drawn.
    if (!ok || codigo < 0) throw Exception("Meio de pagamento inválido para NFC-e: " + Trim(cMP));
    return forma;
}

// Sums the first twelve digits with weights 1, 3, 1, 3... and answers what is missing to the next
// multiple of ten. For 123456789012 the sum is 26 + 3 * 22 = 92, so the digit is '8'. A thirteenth
// digit is ignored, so a complete code may be passed; the characters must be digits.
char TSatNFCe::Calcula_ean13(const std::string& codigo)
{
    int soma = 0;
    for (int i = 0; i < 12 && i < int(codigo.size()); ++i) {
        const int d = codigo[size_t(i)] - '0';
        soma += (i % 2 == 0) ? d : 3 * d;
    }
    // The outer % 10 turns the 10 of a sum that is already a multiple of ten into 0.
    return char('0' + (10 - soma % 10) % 10);
}

bool TSatNFCe::Valida_GTIN(const std::string& codigo)
{
    if (codigo.size() != 8 && codigo.size() != 13) return false;
    for (char c : codigo)
        if (c < '0' || c > '9') return false;
    // Zeros in front let one check serve both lengths: the first digit of an EAN-8 lands on index
    // 5 and so gets weight 3, as the EAN-8 rule asks. 12345670 sums to 60 without its last digit,
    // which gives check digit 0.
    const std::string c13 = Formatar(codigo, 13, false, '0');
    return c13[12] == Calcula_ean13(c13.substr(0, 12));
}

// Filters the barcode in steps: equal to the reference, built from the product code, wrong check
// digit. Whatever fails gives the empty text, which PreencherNota writes as "SEM GTIN". Lengths
// other than 8 and 13 digits give the empty text too.
std::string TSatNFCe::fncCodBarraNFe(int pProCod, const std::string& pProRef, const std::string& pProOri)
{
    // The digits alone are what is tested and returned. The reference is compared with both the
    // raw text and the digits, as punctuation could hide a match.
    const std::string x = Trim(SomenteNumero(pProOri));
    if (pProOri == pProRef) return {};
    if (x == pProRef) return {};
    if (x.size() == 13) {
        const std::string cod6 = Seis(pProCod);
        if (x.compare(0, 3, "000") == 0) return {};
        // A code starting with 9 that carries the six-digit product code right after it is an
        // internal one: product 123 with "9000123..." has no GTIN.
        if (x[0] == '9') {
            if (x.substr(1, 6) == cod6) return {};
        } else if (x.compare(0, 4, "7890") == 0) {
            // After 7890 the product code is looked for in full at positions 5 to 10, or by its
            // last three digits at positions 8 to 10. For product 123 both "7890000123..." and
            // "7890555123..." are refused.
            if (x.substr(4, 6) == cod6 || x.substr(7, 3) == cod6.substr(3, 3)) return {};
        }
        // Rebuilds the code with the computed check digit; a difference means that the last digit
        // is wrong.
        if (x.substr(0, 12) + Calcula_ean13(x) != x) return {};
        return x;
    }
    if (x.size() == 8) return Valida_GTIN(x) ? x : std::string();
    return {};
}

// ------------------------------------------------------------ mapping

void TSatNFCe::PreencherNota(NotaFiscal& nota, const TCFe& entrada, TVenda& pVenda, bool refazer, int tipoEmissao,
                             bool ibscbs)
{
    // Both globals are dereferenced just below, so they must be loaded before a note is filled.
    if (!caixaPDV || !emitente) throw Exception("Configuração do caixa ou emitente não carregados");
    TNFe& nfe = nota.NFe();
    const TCadEmp& emp = *emitente;
    const TCaixaPDV& cx = *caixaPDV;
    // Just the value 1 means production. An unset or unknown setting falls to homologation, where
    // the note has no fiscal value.
    const bool homologacao = cx.H4_NFCE_AMBIENTE != 1;
    // Regime 2 is not counted here: its items go through the CST branch of the ICMS block, not the
    // CSOSN one.
    const bool simples = emp.E4_CRT == 1;

    {
        TIde& ide = nfe.Ide;
        ide.tpAmb = homologacao ? taHomologacao : taProducao;
        ide.natOp = "VENDA";
        ide.indPag = ipVista;
        ide.modelo = 65;
        ide.serie = cx.H4_NFCE_SERIE;
        // Uses nNF as it stands on entry, since this method does not set the number. RefazerXML
        // writes the number afterwards and puts back the numeric code of the sale's key.
        ide.cNF = GerarCodigoDFe(ide.nNF);
        // The first two digits of the IBGE city code are the state: 3550308 gives 35.
        ide.cUF = StrToInt(IntToStr(emp.CIDIBGE).substr(0, 2));
        // A rebuild joins the whole days of DTVENDA with the day fraction of HRVENDA, so a date
        // part in HRVENDA is not added twice: 45292 and 45292.75 give 45292.75, 18:00 of that day.
        ide.dEmi =
            refazer ? double(int64_t(pVenda.DTVENDA)) + (pVenda.HRVENDA - double(int64_t(pVenda.HRVENDA))) : Now();
        ide.dSaiEnt = ide.dEmi;
        ide.hSaiEnt = ide.dEmi;
        ide.tpNF = tnSaida;
        ide.tpEmis = tipoEmissao == 9 ? teOffLine : teNormal;
        // An offline note has to state why and since when the contingency holds, hence xJust and
        // dhCont.
        if (ide.tpEmis == teOffLine) {
            ide.xJust = "Falha técnica de conexão";
            if (refazer) {
                // The rebuild takes the sale's own moment as the start of the contingency, as the
                // terminal's present contingency date may belong to another outage.
                ide.dhCont = ide.dEmi;
            } else {
                // A date up to 1900 stands for "not set". The business object is then asked to
                // update it before it is read.
                if (cx.H4_NFCE_DH_CONTINGENCIA <= EncodeDate(1900, 1, 1)) FBllNFce->AtualizarDataHoraContingencia();
                // Read again through the global pointer instead of cx, so that the value is the
                // one after the update even if the row object was replaced.
                ide.dhCont = caixaPDV->H4_NFCE_DH_CONTINGENCIA;
            }
        }
        ide.finNFe = fnNormal;
        ide.indFinal = cfConsumidorFinal;
        ide.indPres = pcPresencial;
        ide.indIntermed = iiSemOperacao;
        ide.cMunFG = emp.CIDIBGE;
        ide.tpImp = tiNFCe;

        TEmit& emit = nfe.Emit;
        emit.CNPJCPF = emp.EMPCGC;
        emit.IE = emp.EMPIE;
        emit.xNome = Limpa60(emp.EMPNOME);
        emit.xFant = Limpa60(emp.NOMEABREVIADO);
        emit.EnderEmit.fone = SomenteNumero(emp.EMPFONE);
        // A postcode without usable digits becomes 0 instead of raising.
        emit.EnderEmit.CEP = StrToIntDef(SomenteNumero(emp.EMPCEP), 0);
        emit.EnderEmit.xLgr = Limpa60(emp.EMPEND);
        emit.EnderEmit.nro = IntToStr(emp.EMPENDNR);
        emit.EnderEmit.xCpl = emp.EMPENDCOMPL;
        emit.EnderEmit.xBairro = emp.EMPBAIRRO;
        emit.EnderEmit.xMun = emp.CIDNOME;
        emit.EnderEmit.cMun = emp.CIDIBGE;
        emit.EnderEmit.UF = emp.EMPUF;
        emit.EnderEmit.cPais = 1058;
        emit.EnderEmit.xPais = "BRASIL";
        emit.IEST = "";
        // Values other than 1 and 2 are declared as the normal regime.
        emit.CRT =
            emp.E4_CRT == 1 ? crtSimplesNacional : (emp.E4_CRT == 2 ? crtSimplesExcessoReceita : crtRegimeNormal);

        const CFe::TInfCFE& inf = *entrada.infCFe;
        // The CPF wins when both documents are filled. With neither, the customer stays
        // unidentified.
        if (!Trim(inf.dest->CPF).empty()) nfe.Dest.CNPJCPF = Trim(inf.dest->CPF);
        else if (!Trim(inf.dest->CNPJ).empty())
            nfe.Dest.CNPJCPF = Trim(inf.dest->CNPJ);
        // In homologation the fixed text replaces the customer's name, whatever the input says.
        nfe.Dest.xNome = homologacao ? "NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL" : inf.dest->xNome;
        nfe.Dest.indIEDest = inNaoContribuinte;
        nfe.Transp.modFrete = mfSemFrete;
        nfe.pag.vTroco = Currency(inf.pgto->vTroco);
        for (const CFe::TMP* mp : inf.pgto->MP) {
            TpagCollectionItem& pag = *nfe.pag.New();
            pag.tPag = converterMeioPagamento(mp->cMP);
            pag.vPag = Currency(mp->vMP);
            // Card and instant payments must tell whether the payment is integrated with the till
            // system; the other forms leave tpIntegra at its default.
            if (pag.tPag == fpCartaoCredito || pag.tPag == fpCartaoDebito || pag.tPag == fpPagamentoInstantaneo)
                pag.tpIntegra = tiPagNaoIntegrado;
        }
    }

    // The totals start from zero and are summed item by item below. The reference is used up to
    // the last line of the method, where vNF is derived.
    TICMSTot& tot = nfe.Total.ICMSTot;
    tot.vTotTrib = Currency(0);
    tot.vBC = Currency(0);
    tot.vICMS = Currency(0);
    tot.vPIS = Currency(0);
    tot.vCOFINS = Currency(0);
    tot.vDesc = Currency(0);
    tot.vProd = Currency(0);

    int nItem = 0;
    for (const TVendaItem* item : pVenda.Itens) {
        // Rows marked "*" are left out before nItem is raised, so the numbering has no gaps: of
        // three rows with the second marked, the others become items 1 and 2.
        if (item->SITREG == "*") continue;
        const TVendaItem& it = *item;
        Bloco("Referencia [" + it.C3_PROREF + "] -> ", [&] {
            TDetCollectionItem& det = *nfe.Det.New();
            ++nItem;
            Bloco("Dados -> ", [&] {
                TProd& prod = det.Prod;
                prod.nItem = nItem;
                prod.cProd = it.C3_PROREF;
                const std::string gtin = fncCodBarraNFe(it.CODPROD, it.C3_PROREF, it.CODBARRA);
                // The layout wants this literal text where a product has no GTIN, not an empty
                // field.
                prod.cEAN = gtin.empty() ? "SEM GTIN" : gtin;
                prod.cEANTrib = prod.cEAN;
                prod.xProd = it.DESCR;
                // "2202.10.00" becomes "22021000".
                prod.NCM = RemoverPontos(it.C3_NCM);
                prod.EXTIPI = "";
                prod.setCFOP(it.GetCFOP());
                prod.uCom = it.UNVENDA;
                prod.uTrib = it.UNVENDA;
                prod.qCom = Currency(it.QTDE);
                prod.qTrib = Currency(it.QTDE);
                // The unit price does not go through Currency, which would cut it to four
                // decimals.
                prod.vUnCom = it.VALORUNI;
                prod.vUnTrib = it.VALORUNI;
                prod.vProd = Currency(it.TOTALITEM);
                // The same sum feeds vDesc of the totals below; change both together, or the items
                // no longer add up to the total.
                prod.vDesc = Currency(it.C3_VDESC + it.C3_VRATDESC);
                prod.CEST = it.C3_CEST;
                prod.IndTot = itSomaTotalNFe;
                det.Imposto.vTotTrib = Currency(it.M_VTOTALTRIB);
            });
            Bloco("PIS -> ", [&] {
                TPIS& pis = det.Imposto.PIS;
                pis.CST = ZUZuDFe::Conversao::StrToCSTPIS(it.CST_PISCOFINS);
                // These situations are taxed by percentage, 03 by an amount per unit. For the
                // others the situation code alone is written.
                if (it.CST_PISCOFINS == "01" || it.CST_PISCOFINS == "02" || it.CST_PISCOFINS == "05") {
                    pis.vBC = Currency(it.VL_BC_PIS);
                    pis.pPIS = Currency(it.ALIQ_PIS);
                    pis.vPIS = Currency(it.VL_PIS);
                } else if (it.CST_PISCOFINS == "03") {
                    // Floating-point division by zero would give infinity or NaN instead of an
                    // error, so it is refused by hand.
                    if (it.QTDE == 0) throw Exception("Divisão por zero");
                    pis.qBCProd = Currency(it.QTDE);
                    // The amount per unit is derived from the tax already computed: 1.50 over 3
                    // units gives 0.50.
                    pis.vAliqProd = Currency(it.VL_PIS / it.QTDE);
                    pis.vPIS = Currency(it.VL_PIS);
                }
            });
            // Mirrors the PIS block, with the same situation code and its own base, rate and
            // amount.
            Bloco("COFINS -> ", [&] {
                TCOFINS& cofins = det.Imposto.COFINS;
                cofins.CST = ZUZuDFe::Conversao::StrToCSTCOFINS(it.CST_PISCOFINS);
                if (it.CST_PISCOFINS == "01" || it.CST_PISCOFINS == "02" || it.CST_PISCOFINS == "05") {
                    cofins.vBC = Currency(it.VL_BC_COFINS);
                    cofins.pCOFINS = Currency(it.ALIQ_COFINS);
                    cofins.vCOFINS = Currency(it.VL_COFINS);
                } else if (it.CST_PISCOFINS == "03") {
                    if (it.QTDE == 0) throw Exception("Divisão por zero");
                    cofins.qBCProd = Currency(it.QTDE);
                    cofins.vAliqProd = Currency(it.VL_COFINS / it.QTDE);
                    cofins.vCOFINS = Currency(it.VL_COFINS);
                }
            });
            Bloco("ICMS -> ", [&] {
                TICMS& icms = det.Imposto.ICMS;
                icms.modBC = dbiValorOperacao;
                // CST_ICMS holds the origin in its first character and the situation in the rest:
                // "0102" is origin 0 with CSOSN 102, "060" is origin 0 with CST 60.
                icms.orig = ZUZuDFe::Conversao::StrToOrig(it.CST_ICMS.substr(0, 1));
                if (simples) {
                    // The length test keeps substr from raising on an empty field; the conversion
                    // then receives an empty text.
                    icms.CSOSN = ZUZuDFe::Conversao::StrToCSOSNIcms(it.CST_ICMS.size() > 1 ? it.CST_ICMS.substr(1, 3)
                                                                                           : std::string());
                    icms.pCredSN = Currency(StrToInt(it.ALIQ_ICMS) / 100.0);
                    icms.vCredICMSSN = Currency(it.VAL_ICMS);
                } else {
                    icms.CST = ZUZuDFe::Conversao::StrToCSTICMS(it.CST_ICMS.size() > 1 ? it.CST_ICMS.substr(1, 2)
                                                                                       : std::string());
                    icms.vBC = Currency(it.C3_VL_BC_ICMS);
                    // The rate is stored in hundredths of a percent: "1800" gives 18.
                    icms.pICMS = Currency(StrToFloat(it.ALIQ_ICMS) / 100.0);
                    icms.vICMS = Currency(it.VAL_ICMS);
                    icms.pRedBC = Currency(it.C3_REDUCAO_BC_ICMS);
                }
            });
            // The same condition guards the IBS/CBS totals below. Both must agree, or the note
            // would carry totals without item groups, or the reverse.
            if (ibscbs && !refazer) {
                TIBSCBS& g = det.Imposto.IBSCBS;
                g.CST = ZUZuDFe::Conversao::StrToCSTIBSCBS(it.C3_CST_IBSCBS);
                g.cClassTrib = it.C3_CCLASSTRIB_IBSCBS;
                g.gIBSCBS.vBC = FM2(it.C3_VBC_IBSCBS);
                g.gIBSCBS.gIBSUF.pIBSUF = FM2(it.C3_PIBSUF);
                g.gIBSCBS.gIBSUF.gRed.pRedAliq = FM2(it.C3_PIBSREDALIQUF);
                g.gIBSCBS.gIBSUF.gRed.pAliqEfet = FM2(it.C3_PIBSREDALIQEFETIVAUF);
                g.gIBSCBS.gIBSUF.vIBSUF = FM2(it.C3_VIBSUF);
                g.gIBSCBS.gIBSMun.pIBSMun = FM2(it.C3_PIBSMUN);
                g.gIBSCBS.gIBSMun.gRed.pRedAliq = FM2(it.C3_PIBSREDALIQMUN);
                g.gIBSCBS.gIBSMun.gRed.pAliqEfet = FM2(it.C3_PIBSREDALIQEFETIVAMUN);
                g.gIBSCBS.gIBSMun.vIBSMun = FM2(it.C3_VIBSMUN);
                g.gIBSCBS.vIBS = FM2(it.C3_VIBS);
                g.gIBSCBS.gCBS.pCBS = FM2(it.C3_PCBS);
                g.gIBSCBS.gCBS.gRed.pRedAliq = FM2(it.C3_PCBSREDALIQ);
                g.gIBSCBS.gCBS.gRed.pAliqEfet = FM2(it.C3_PCBSREDALIQEFETIVA);
                g.gIBSCBS.gCBS.vCBS = FM2(it.C3_VCBS);
            }
            // Adds amounts already converted item by item instead of converting a grand sum, so
            // that vProd and vDesc match the sum of the values written in the items.
            Bloco("TOTAL -> ", [&] {
                tot.vTotTrib += Currency(it.M_VTOTALTRIB);
                tot.vBC += Currency(it.C3_VL_BC_ICMS);
                tot.vICMS += Currency(it.VAL_ICMS);
                tot.vDesc += Currency(it.C3_VDESC + it.C3_VRATDESC);
                tot.vProd += Currency(it.TOTALITEM);
                tot.vPIS += Currency(it.VL_PIS);
                tot.vCOFINS += Currency(it.VL_COFINS);
                if (ibscbs && !refazer) {
                    TIBSCBSTot& t = nfe.Total.IBSCBSTot;
                    t.vBCIBSCBS += FM2(it.C3_VBC_IBSCBS);
                    t.gIBS.gIBSUFTot.vIBSUF += FM2(it.C3_VIBSUF);
                    t.gIBS.gIBSMunTot.vIBSMun += FM2(it.C3_VIBSMUN);
                    t.gIBS.vIBS += FM2(it.C3_VIBS);
                    t.gCBS.vCBS += FM2(it.C3_VCBS);
                }
            });
        });
    }

    Bloco("InfAdic -> ", [&] {
        std::string texto;
        // With 1.50 federal and 2.00 state the text is "Trib aprox R$: 1.50 Federal e 2.00
        // Estadual", then the source on a line of its own. The " e " appears when both amounts are
        // present.
        if (tot.vTotTrib > Currency(0)) {
            texto = "Trib aprox R$: ";
            if (pVenda.C2_VTOTALTRIB_FEDERAL > 0) {
                texto += ValorTexto(pVenda.C2_VTOTALTRIB_FEDERAL) + " Federal";
                if (pVenda.C2_VTOTALTRIB_ESTADUAL > 0) texto += " e ";
            }
            if (pVenda.C2_VTOTALTRIB_ESTADUAL > 0) texto += ValorTexto(pVenda.C2_VTOTALTRIB_ESTADUAL) + " Estadual";
            if (pVenda.C2_VTOTALTRIB_MUNICIPAL > 0)
                texto += "\r\n" + ValorTexto(pVenda.C2_VTOTALTRIB_MUNICIPAL) + " Municipal";
            texto += "\r\nFonte: IBPT " + TabelaIBPT();
        }
        if (!pVenda.C2_NFCE_INFO_ADICIONAL.empty()) texto += "\r\n" + pVenda.C2_NFCE_INFO_ADICIONAL;
        if (!texto.empty()) nfe.InfAdic.infCpl = texto;
    });

    // Needs the finished item loop: products of 100.00 with discounts of 5.50 give 94.50.
    tot.vNF = tot.vProd - tot.vDesc;
}

// Fills a fresh note through PreencherNota in rebuild mode, then overwrites the identity with that
// of the sale, and at last generates and signs. The order matters: the number, series and numeric
// code must be in place before the XML is generated.
std::string TSatNFCe::RefazerXML(const std::string& dadosVenda, TVenda& pVenda, int tipoEmissao)
{
    try {
        FBllNFce->AtualizarParametrosNFCe_CaixaPDV();
        // Holds "." as the decimal separator until the method ends, because the conversions
        // between text and numbers below depend on it.
        TDecimalSeparatorScope ponto('.');
        std::unique_ptr<TCFe> entrada = TXMLUtils::Ler<TCFe>(dadosVenda);
        if (!entrada) throw Exception("Dados da venda sem o CF-e de entrada");
        TNotasFiscais& notas = ZUZuNFe().NotasFiscais();
        // GerarNFe and Assinar are called on the whole list, so a note left from an earlier
        // operation must go first.
        notas.Clear();
        NotaFiscal& nota = notas.Add();
        PreencherNota(nota, *entrada, pVenda, true, tipoEmissao, false);
        TIde& ide = nota.NFe().Ide;
        ide.nNF = pVenda.NRCUPFISCAL;
        // The rebuilt note is the sale's note again: its series, and the
        // numeric code of its key, so that the key stays the sale's.
        if (pVenda.C2_NFCE_SERIE > 0) ide.serie = pVenda.C2_NFCE_SERIE;
        const std::string& chave = pVenda.CHAVE_ACESSO;
        // In the 44-digit key the eight digits from index 35 are the numeric code, followed by the
        // check digit. The digit test keeps StrToInt from raising; with any other key the code set
        // by PreencherNota stays.
        if (chave.size() == 44 && chave.find_first_not_of("0123456789") == std::string::npos)
            ide.cNF = StrToInt(chave.substr(35, 8));
        Bloco("Gerar -> ", [&] { notas.GerarNFe(); });
        // The signature covers the generated XML, so signing comes after generating.
        Bloco("Assinar -> ", [&] { notas.Assinar(); });
        return nota.GerarXML();
    } catch (const std::exception& e) {
        // Failures of the whole rebuild leave with this code in front, for example "E001: Assinar
        // -> ...".
        throw Exception(std::string("E001: ") + e.what());
    }
}
