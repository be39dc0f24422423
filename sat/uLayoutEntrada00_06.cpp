/*
 * Turns a sale into CF-e input XML in two stages: Preencher builds a TCFe tree from the sale and
 * the program's globals, then TXMLUtils serialises it. Each item passes through PreencherItem,
 * which fills its ICMS and PIS/COFINS groups. The virtual methods for version, CEST, ICMS rate and
 * change let derived layouts vary those points without repeating the walk. Filling must come
 * before serialising, since it reads and formats numbers with the terminal's own separator. The
 * sale is also modified: its items receive their document numbers.
 */
#include "sat/uLayoutEntrada00_06.h"

#include "platform/uEncoding.h"
#include "platform/uSysUtils.h"

#include "shell/uDMPesquisas.h"
#include "shell/uFuncoesUteis.h"
#include "shell/uVariaveisGlobais.h"

#include "sale/uModelCadEmp.h"
#include "sale/uModelCaixaPDV.h"
#include "sale/uModelUsuario.h"
#include "sale/uModelVenda.h"

#include "sat/uXMLUtils.h"

namespace {

// The consumer text uses two kinds of break: a bare CR before the seller and each system message,
// and CR LF around the tax block.
const char kCR = '\r';
const char* const kCRLF = "\r\n";

// The description a quick search gives for a key; empty when the module is
// not there or the key is not found.
std::string DescricaoDaBusca(TBuscaRapida* busca, int codigo)
{
    if (!busca) return {};
    // A null Variant means the key was not found, so it is tested before the conversion to text.
    const Variant v = busca->ExisteValorLista(Variant(codigo));
    return v.IsNull() ? std::string() : v.AsString();
}

std::string NomeVendedor(int codigo)
{
    return DescricaoDaBusca(DMPesquisas ? DMPesquisas->brVendedor : nullptr, codigo);
}

std::string NomeCidade(int codigo) { return DescricaoDaBusca(DMPesquisas ? DMPesquisas->brCidade : nullptr, codigo); }

}  // namespace

// The returned reference is writable and the string is shared by all layouts: assigning to it
// changes the tag in every document built afterwards.
std::string& TLayoutEntrada00_06::TabelaIBPT()
{
    static std::string tabela = "5oi7eW";
    return tabela;
}

// Dividing by 100.0 rather than 100 keeps the fraction: "1850" gives 18.5, where integer division
// would give 18. Text that is not an integer raises the conversion error.
double TLayoutEntrada00_06::AliquotaICMS00(const std::string& aliq) const { return StrToInt(aliq) / 100.0; }

std::string TLayoutEntrada00_06::GetXMLEnviaDadosVenda(TVenda& pVenda)
{
    std::unique_ptr<TCFe> cfe = Preencher(pVenda);

    std::unique_ptr<TXMLDocument> xml;
    {
        // The braces end this object's life right after serialisation, so "." applies to the
        // numbers of the XML and not to the code that follows.
        TDecimalSeparatorScope ponto('.');
        TXMLUtils::Gerar(xml, *cfe, "1.0", "UTF-8");
    }
    // caixaPDV can be dereferenced here because Preencher has already thrown if it is null. The
    // copy on disk is optional and is saved before the text is converted to ANSI for the caller.
    if (!caixaPDV->H4_PATH_XML_TESTE.empty()) xml->SaveToFile(caixaPDV->H4_PATH_XML_TESTE);
    return Utf8ToAnsi(xml->XML());
}

// Builds the complete tree or throws. On an exception the partial tree is released, but item
// numbers already written to the sale remain.
std::unique_ptr<TCFe> TLayoutEntrada00_06::Preencher(TVenda& pVenda) const
{
    // Both globals are dereferenced without further tests below and in the methods called from
    // here, so they are checked before any work.
    if (!caixaPDV) throw Exception("Terminal não configurado");
    if (!emitente) throw Exception("Emitente não configurado");

    auto cfe = std::make_unique<TCFe>();
    CFe::TInfCFE& inf = *cfe->infCFe;
    inf.versaoDadosEnt = VersaoDadosEnt();

    inf.ide->CNPJ = caixaPDV->CNPJ_SOFTWAREHOUSE;
    inf.ide->signAC = caixaPDV->ASSINATURA_SAT;
    // Padded to three digits: terminal 7 becomes "007".
    inf.ide->numeroCaixa = FormatFloat("000", caixaPDV->NrCaixa);

    inf.emit->CNPJ = emitente->EMPCGC;
    inf.emit->IE = emitente->EMPIE;
    inf.emit->IM = emitente->EMPIM;
    inf.emit->indRatISSQN = "S";

    const std::string& doc = pVenda.C2_CPF_CNPJ_PAULISTA;
    // The length alone decides: 14 characters go to CNPJ and 11 to CPF. Any other length,
    // including an empty document, assigns neither.
    if (doc.size() == 14) inf.dest->CNPJ = doc;
    else if (doc.size() == 11)
        inf.dest->CPF = doc;
    inf.dest->xNome = pVenda.NOMENFPAULISTA;

    inf.infAdic->infCpl = InformacoesComplementares(pVenda);

    // The street decides whether there is a delivery group at all; without it the other delivery
    // fields of the sale are ignored.
    if (!pVenda.ENTREGA_LOGRADOURO.empty()) {
        inf.entrega = std::make_unique<CFe::TEntrega>();
        inf.entrega->xLgr = pVenda.ENTREGA_LOGRADOURO;
        inf.entrega->nro = pVenda.ENTREGA_NUMERO;
        inf.entrega->xCpl = pVenda.ENTREGA_COMPLEMENTO;
        inf.entrega->xBairro = pVenda.ENTREGA_BAIRRO;
        inf.entrega->xMun = NomeCidade(pVenda.ENTREGA_CIDCOD);
        inf.entrega->UF = pVenda.ENTREGA_UF;
    }

    // Read once, so that all items follow the same CEST rule even if midnight passes during the
    // loop.
    const TDateTime hoje = Date();
    int nItem = 0;
    for (TVendaItem* item : pVenda.Itens) {
        // An item marked "*" is left out before the counter moves, so numbers have no gaps: of
        // three items with the second marked, the first gets 1 and the third gets 2.
        if (item->SITREG == "*") continue;
        ++nItem;
        // Written back to the sale so that its item and the det element share one number. This is
        // why the sale is not passed as const.
        item->C3_NITEM = nItem;
        CFe::TDet* det = inf.det.Add();
        det->nItem = nItem;
        PreencherItem(*det, *item, hoje);
    }

    // The subtotal discount group is created only for a positive amount; otherwise the pointer is
    // not assigned.
    if (pVenda.VALDESCTRATEIO > 0) {
        inf.total->DescAcrEntr = std::make_unique<CFe::TDescAcrEntr>();
        inf.total->DescAcrEntr->vDescSubtot = pVenda.VALDESCTRATEIO;
    }
    inf.total->vCFeLei12741 = pVenda.C2_VCFELEI12741;

    for (const TPagamento* pag : pVenda.Pagamentos) {
        CFe::TMP* mp = inf.pgto->MP.Add();
        mp->cMP = pag->S6_S9_CMP;
        mp->vMP = pag->VALOR;
        mp->cAdmC = pag->S6_T1_CODIGO;
    }
    // When the layout does not report change, vTroco keeps its initial value and the sale's amount
    // is ignored.
    if (InformaTroco()) inf.pgto->vTroco = pVenda.VALTROCO;
    return cfe;
}

void TLayoutEntrada00_06::PreencherItem(CFe::TDet& det, const TVendaItem& item, TDateTime hoje) const
{
    CFe::TProd& prod = *det.prod;
    prod.cProd = item.C3_PROREF;
    prod.xProd = item.DESCR;
    prod.NCM = SomenteNumero(item.C3_NCM);
    // Two conditions must hold: the layout accepts CEST on this date and the item has one.
    if (InformaCEST(hoje) && !item.C3_CEST.empty()) prod.CEST = item.C3_CEST;
    // StrToInt raises an error on empty text, so an item without a CFOP skips the conversion and
    // leaves the field as it was.
    if (!item.CFOP.empty()) prod.CFOP = StrToInt(item.CFOP);
    prod.uCom = item.UNVENDA;
    prod.qCom = item.QTDE;
    prod.vUnCom = item.VALORUNI;
    prod.indRegra = "A";
    prod.vDesc = item.C3_VDESC;

    CFe::TImposto& imposto = *det.imposto;
    imposto.vItem12741 = item.M_VTOTALTRIB;
    PreencherICMS(imposto, item);
    PreencherPISCOFINS(imposto, item);
}

// Chooses exactly one ICMS variant from the company's regime and the item's code. CST_ICMS starts
// with the origin digit and the tax code follows it: "0102" splits into "0" and "102", "060" into
// "0" and "60".
void TLayoutEntrada00_06::PreencherICMS(CFe::TImposto& imposto, const TVendaItem& item) const
{
    if (emitente->E4_CRT == 0) throw Exception("Configura o Regime tributário do emitente");
    const std::string orig = Copy(item.CST_ICMS, 1, 1);
    // The ICMS group starts null in TImposto, so it is created before any variant can be attached.
    imposto.ICMS = std::make_unique<CFe::TICMS>();
    CFe::TICMS& icms = *imposto.ICMS;

    // Regime 1 reads three digits as a CSOSN; every other nonzero regime reads two digits as a CST
    // further down.
    if (emitente->E4_CRT == 1) {
        const std::string csosn = Copy(item.CST_ICMS, 2, 3);
        if (csosn == "102" || csosn == "300" || csosn == "400" || csosn == "500") {
            icms.ICMSSN102 = std::make_unique<CFe::TICMSSN102>();
            icms.ICMSSN102->Orig = orig;
            icms.ICMSSN102->CSOSN = csosn;
        } else if (csosn == "900") {
            icms.ICMSSN900 = std::make_unique<CFe::TICMSSN900>();
            icms.ICMSSN900->Orig = orig;
            icms.ICMSSN900->CSOSN = csosn;
            // A rate of "0000" leaves pICMS untouched. Otherwise the text is read in the
            // terminal's number format, so "1800" gives 18.
            if (item.ALIQ_ICMS != "0000") icms.ICMSSN900->pICMS = StrToFloat(item.ALIQ_ICMS) / 100;
        } else {
            throw Exception("A CSOSN " + csosn + " Não se enquadra em nenhum grupo de ICMS");
        }
        return;
    }

    const std::string cst = Copy(item.CST_ICMS, 2, 2);
    if (cst == "00" || cst == "20" || cst == "90") {
        icms.ICMS00 = std::make_unique<CFe::TICMS00>();
        icms.ICMS00->Orig = orig;
        icms.ICMS00->CST = cst;
        // The conversion is virtual because layouts read the same text differently: as an integer
        // here, as a decimal number from 0.07 on.
        icms.ICMS00->pICMS = AliquotaICMS00(item.ALIQ_ICMS);
    } else if (cst == "40" || cst == "41" || cst == "50" || cst == "60") {
        icms.ICMS40 = std::make_unique<CFe::TICMS40>();
        icms.ICMS40->Orig = orig;
        icms.ICMS40->CST = cst;
    } else {
        throw Exception("A CST " + cst + " Não se enquadra em nenhum grupo de ICMS");
    }
}

// One code selects the matching variant for both taxes, so PIS and COFINS never end up in
// different groups. Unlike ICMS, both parent objects already exist and only the variant is
// created.
void TLayoutEntrada00_06::PreencherPISCOFINS(CFe::TImposto& imposto, const TVendaItem& item) const
{
    const std::string& cst = item.CST_PISCOFINS;
    CFe::TPis& pis = *imposto.PIS;
    CFe::TCOFINS& cofins = *imposto.COFINS;

    if (cst == "01" || cst == "02" || cst == "05") {
        pis.PISAliq = std::make_unique<CFe::TPISAliq>();
        pis.PISAliq->CST = cst;
        pis.PISAliq->vBC = item.VL_BC_PIS;
        // The item holds a percentage and the XML field a fraction: 1.65 becomes 0.0165. The
        // COFINS rate and the branch for "99" are scaled the same way.
        pis.PISAliq->pPIS = item.ALIQ_PIS / 100;
        cofins.COFINSAliq = std::make_unique<CFe::TCOFINSAliq>();
        cofins.COFINSAliq->CST = cst;
        cofins.COFINSAliq->vBC = item.VL_BC_COFINS;
        cofins.COFINSAliq->pCOFINS = item.ALIQ_COFINS / 100;
    } else if (cst == "03") {
        pis.PISQtde = std::make_unique<CFe::TPISQtde>();
        pis.PISQtde->CST = cst;
        pis.PISQtde->qBCProd = item.QTDE;
        // The tax per unit is derived from the item's total: 3.00 of PIS on 4 units gives 0.75.
        pis.PISQtde->vAliqProd = item.VL_PIS / item.QTDE;
        cofins.COFINSQtde = std::make_unique<CFe::TCOFINSQtde>();
        cofins.COFINSQtde->CST = cst;
        cofins.COFINSQtde->qBCProd = item.QTDE;
        cofins.COFINSQtde->vAliqProd = item.VL_COFINS / item.QTDE;
    } else if (cst == "04" || cst == "06" || cst == "07" || cst == "08" || cst == "09") {
        pis.PISNT = std::make_unique<CFe::TPISNT>();
        pis.PISNT->CST = cst;
        cofins.COFINSNT = std::make_unique<CFe::TCOFINSNT>();
        cofins.COFINSNT->CST = cst;
    } else if (cst == "49") {
        pis.PISSN = std::make_unique<CFe::TPISSN>();
        pis.PISSN->CST = cst;
        cofins.COFINSSN = std::make_unique<CFe::TCOFINSSN>();
        cofins.COFINSSN->CST = cst;
    } else if (cst == "99") {
        pis.PISOutr = std::make_unique<CFe::TPISOutr>();
        pis.PISOutr->CST = cst;
        pis.PISOutr->vBC = item.VL_BC_PIS;
        pis.PISOutr->pPIS = item.ALIQ_PIS / 100;
        cofins.COFINSOutr = std::make_unique<CFe::TCOFINSOutr>();
        cofins.COFINSOutr->CST = cst;
        cofins.COFINSOutr->vBC = item.VL_BC_COFINS;
        cofins.COFINSOutr->pCOFINS = item.ALIQ_COFINS / 100;
    } else {
        throw Exception("A cst " + cst + " não se enquadra em nenhum grupo");
    }
}

std::string TLayoutEntrada00_06::InformacoesComplementares(const TVenda& pVenda) const
{
    // Without a logged operator the name is left blank and the rest of the line is still written.
    std::string s = "Caixa " + FormatFloat("000", pVenda.NCAIXA) + " " +
                    ", Operador: " + (usuarioLogado ? usuarioLogado->USUNAME : std::string()) + ", Venda " +
                    IntToStr(pVenda.NVENDA) + kCR + "Vendedor: " + FormatFloat("00", pVenda.VENDEDOR) + " " +
                    NomeVendedor(pVenda.VENDEDOR);

    if (MenssagensDoSistema)
        for (int i = 0; i < MenssagensDoSistema->Count(); ++i)
            s += kCR + Limpa((*MenssagensDoSistema)[i], 0, true, true, true);

    // Written with the terminal's own number format, before the document
    // switches to "." for the XML.
    if (pVenda.C2_VCFELEI12741 > 0) {
        const double federal = pVenda.C2_VTOTALTRIB_FEDERAL;
        const double estadual = pVenda.C2_VTOTALTRIB_ESTADUAL;
        const double municipal = pVenda.C2_VTOTALTRIB_MUNICIPAL;
        std::string trib = "Trib aprox R$: ";
        if (federal > 0) {
            trib += FormatFloat("###,##0.00", federal) + " Federal";
            // The joining " e " needs both amounts. Federal 1.00 and state 2.00 give "1,00 Federal
            // e 2,00 Estadual" on a terminal with a decimal comma; federal alone ends after
            // "Federal".
            if (estadual > 0) trib += " e ";
        }
        if (estadual > 0) trib += FormatFloat("###,##0.00", estadual) + " Estadual";
        if (municipal > 0) trib += kCRLF + FormatFloat("###,##0.00", municipal) + " Municipal";
        // The source line is added whenever the total is positive, even if none of the three
        // shares is.
        trib += kCRLF + std::string("Fonte: IBPT ") + TabelaIBPT();
        s += kCRLF + trib;
    }
    return s;
}
