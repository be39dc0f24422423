// The writer's groups of the consumption-tax reform: the item's IBSCBS with
// its sub-groups, the item's DFeReferenciado and the note's IBSCBSTot. What
// switches them on is the data alone: an item with a CST and a
// classification code, and a note where such an item was written.

#include "platform/uSysUtils.h"

#include "nfe/xml/ZUZuDFeUtil.h"
#include "nfe/xml/ZUZuNFe.XmlWriter.Linhas.h"

using namespace nfe_xml;
namespace Conv = ZUZuDFe::Conversao;

namespace {

// Both government-purchase fields must be set; one alone counts as no government purchase. The
// answer belongs to the note, not the item, so it is the same for each item. It opens
// gTribCompraGov in Gerar_IBSCBS_gIBSCBS and forces gRed in GrupoTributo, so a change here alters
// both places.
bool CompraGovernamental(const TNFe& nfe)
{
    return nfe.Ide.gCompraGov.tpEnteGov != tcgNenhum && nfe.Ide.gCompraGov.tpOperGov != togNenhum;
}

// Turns a date into year and month, so 15 March 2026 gives "2026-03". That is exactly the seven
// characters the competApur rows demand as both minimum and maximum. The zero date stands for "not
// given" and yields empty text instead of a month computed from day zero.
std::string Competencia(TDateTime d) { return d == 0 ? std::string() : FormatDateTime("yyyy-mm", d); }

}  // namespace

// Builds the item's group in a fixed order: the head rows, the one sub-group its CST calls for,
// then the credit reversal and at most one presumed-credit group. The order of the AppendChild
// calls is the order of the elements in the output. GerarDetImposto calls this for each item it
// writes, whatever the purpose of the note.
TZUZuXmlNode TNFeXmlWriter::Gerar_IBSCBS(const TIBSCBS& IBSCBS)
{
    // Both the CST and the classification code are required; with either missing the empty node is
    // returned and nothing else happens, so the totals flag below stays as it was.
    if (IBSCBS.CST == cstNenhum || IBSCBS.cClassTrib.empty()) return {};
    // Gerar_IBSCBSTot reads this flag, so the items have to be generated before the totals. One
    // item that gets past the test above is enough to switch the totals on, and nothing in these
    // methods sets the flag back to false.
    FpGerarGrupoIBSCBSTot = true;
    // The table is static and built once, so a row may hold nothing that belongs to one call: each
    // value is read from the record handed over at writing time. The same holds for the other row
    // tables here. A row runs tag, ID, type, minimum, maximum, occurrence, value, description,
    // whereas AddNode takes the type first and the ID before the tag.
    static const TLinha<TIBSCBS> kIBSCBS[] = {
        {"CST", "UB12", tcStr, 3, 3, 1, V(Conv::CSTIBSCBSToStr(o.CST)), "Código da situação tributária"},
        {"cClassTrib", "UB13", tcStr, 6, 6, 1, V(o.cClassTrib), "Código de Classificação Tributária do IBS e CBS"},
        {"indDoacao", "#3", tcStr, 1, 1, 0, V(std::string(o.indDoacao == tieSim ? "1" : "")), "Informar quando doação"},
    };
    TZUZuXmlNode no = CreateElement("IBSCBS");
    EscreverLinhas(*this, no, IBSCBS, kIBSCBS);

    // The local flag means model 55. Some sub-groups below are limited to that model; with another
    // model the item keeps its head rows and simply lacks the sub-group.
    const bool nfe = NFe.Ide.modelo == 55;
    // At most one of the CST-dependent sub-groups is written. For example, cst000 gives gIBSCBS in
    // any model, cst550 gives it in model 55 only, and cst620 gives gIBSCBSMono. A CST without a
    // case here leaves the item with the head rows, plus whatever the conditions after the switch
    // add.
    switch (IBSCBS.CST) {
    case cst000:
    case cst200:
    case cst220:
    case cst510: no.AppendChild(Gerar_IBSCBS_gIBSCBS(IBSCBS.gIBSCBS)); break;
    case cst515:
    case cst550:
    case cst830:
        if (nfe) no.AppendChild(Gerar_IBSCBS_gIBSCBS(IBSCBS.gIBSCBS));
        break;
    case cst620: no.AppendChild(Gerar_IBSCBS_gIBSCBSMono(IBSCBS.gIBSCBSMono)); break;
    case cst800:
        if (nfe) no.AppendChild(Gerar_IBSCBS_gTransfCred(IBSCBS.gTransfCred));
        break;
    case cst811:
        if (nfe) no.AppendChild(Gerar_IBSCBS_gAjusteCompet(IBSCBS.gAjusteCompet));
        break;
    default: break;
    }
    // The reversal depends on its amounts and not on the CST. The second condition forces the
    // group on a model 55 debit note of type tdPerdaEmEstoque even when both amounts are zero;
    // both rows are then still marked as required.
    if (IBSCBS.gEstornoCred.vIBSEstCred > 0 || IBSCBS.gEstornoCred.vCBSEstCred > 0 ||
        (nfe && NFe.Ide.tpNFDebito == tdPerdaEmEstoque))
        no.AppendChild(Gerar_IBSCBS_gEstornoCred(IBSCBS.gEstornoCred));
    // The two presumed credits exclude each other. If an item has both a cCredPres and a
    // tpCredPresIBSZFM, only gCredPresOper is written and the other is left out without an alert.
    if (IBSCBS.gCredPresOper.cCredPres != cpNenhum) no.AppendChild(Gerar_IBSCBS_gCredPresOper(IBSCBS.gCredPresOper));
    else if (IBSCBS.gCredPresIBSZFM.tpCredPresIBSZFM != tcpNenhum)
        no.AppendChild(Gerar_IBSCBS_gCredPresIBSZFM(IBSCBS.gCredPresIBSZFM));
    return no;
}

// Writes the base, the state and municipal shares of the IBS, the IBS amount, and then the CBS.
// The amounts are taken as they stand in the record: vIBS is not added up here from vIBSUF and
// vIBSMun, so whoever fills the record has to keep them consistent.
TZUZuXmlNode TNFeXmlWriter::Gerar_IBSCBS_gIBSCBS(const TgIBSCBS& g)
{
    TZUZuXmlNode no = CreateElement("gIBSCBS");
    no.AppendChild(AddNode(tcDe2, "UB16", "vBC", 1, 15, 1, g.vBC, "Valor da BC do ICMS"));
    no.AppendChild(Gerar_IBSCBS_gIBSCBS_gIBSUF(g.gIBSUF));
    no.AppendChild(Gerar_IBSCBS_gIBSCBS_gIBSMun(g.gIBSMun));
    no.AppendChild(AddNode(tcDe2, "UB35", "vIBS", 1, 15, 1, g.vIBS, "Valor da IBS"));
    no.AppendChild(Gerar_IBSCBS_gIBSCBS_gCBS(g.gCBS));
    // CSTReg alone decides whether the regular-taxation group appears; rates or amounts filled in
    // without it are not written.
    if (g.gTribRegular.CSTReg != cstNenhum) no.AppendChild(Gerar_IBSCBS_gIBSCBS_gTribRegular(g.gTribRegular));
    // Here the condition comes from the note's header, so in a government purchase each item that
    // reaches this method gets the group, even when its own values are zero.
    if (CompraGovernamental(NFe)) no.AppendChild(Gerar_IBSCBS_gIBSCBS_gTribCompraGov(g.gTribCompraGov));
    return no;
}

namespace {

// gIBSUF, gIBSMun and gCBS share one shape: the rate, the sub-groups each
// when due, the amount.
template <class G>
TZUZuXmlNode GrupoTributo(TNFeXmlWriter& w, const G& g, const char* nome, const char* tagAliq, const char* idAliq,
                          const char* descAliq, double aliq, const char* tagValor, const char* idValor,
                          const char* descValor, double valor)
{
    // A template is used because the three records are separate types that share only the member
    // names gDif, gDevTrib and gRed. The rate and the amount have different names in each record,
    // so the callers pass them as plain numbers along with their tags, IDs and descriptions.
    TZUZuXmlNode no = w.CreateElement(nome);
    no.AppendChild(w.AddNode(tcDe4, idAliq, tagAliq, 1, 7, 1, aliq, descAliq));
    // The deferral is opened by its percentage alone. With pDif at 0 and vDif at 50, nothing of
    // the deferral is written.
    if (g.gDif.pDif > 0) no.AppendChild(w.Gerar_IBSCBS_gIBSCBS_gDif(g.gDif));
    if (g.gDevTrib.vDevTrib > 0) no.AppendChild(w.Gerar_IBSCBS_gIBSCBS_gDevTrib(g.gDevTrib));
    // Either of the two reduction figures opens the group. A government purchase opens it as well,
    // even with both at zero, for each of the three taxes.
    if (g.gRed.pRedAliq > 0 || g.gRed.pAliqEfet > 0 || CompraGovernamental(w.NFe))
        no.AppendChild(w.Gerar_IBSCBS_gIBSCBS_gRed(g.gRed));
    no.AppendChild(w.AddNode(tcDe2, idValor, tagValor, 1, 15, 1, valor, descValor));
    return no;
}

}  // namespace

TZUZuXmlNode TNFeXmlWriter::Gerar_IBSCBS_gIBSCBS_gIBSUF(const TgIBSUF& g)
{
    return GrupoTributo(*this, g, "gIBSUF", "pIBSUF", "UB18", "Alíquota do IBS de competência das UF", g.pIBSUF,
                        "vIBSUF", "UB35", "Valor do IBS de competência da UF", g.vIBSUF);
}

TZUZuXmlNode TNFeXmlWriter::Gerar_IBSCBS_gIBSCBS_gIBSMun(const TgIBSMun& g)
{
    return GrupoTributo(*this, g, "gIBSMun", "pIBSMun", "UB18", "Alíquota do IBS de competência do Município",
                        g.pIBSMun, "vIBSMun", "UB35", "Valor do IBS de competência do Município", g.vIBSMun);
}

// Like the two methods above, this only binds names to GrupoTributo, so the sub-group conditions
// and their order are changed there, for all three taxes at once.
TZUZuXmlNode TNFeXmlWriter::Gerar_IBSCBS_gIBSCBS_gCBS(const TgCBS& g)
{
    return GrupoTributo(*this, g, "gCBS", "pCBS", "UB61", "Alíquota da CBS", g.pCBS, "vCBS", "UB83", "Valor da CBS",
                        g.vCBS);
}

// Makes no test of its own: GrupoTributo calls it once pDif is above zero. Any other caller has to
// make that check first, since both rows are marked as required.
TZUZuXmlNode TNFeXmlWriter::Gerar_IBSCBS_gIBSCBS_gDif(const TgDif& g)
{
    static const TLinha<TgDif> kDif[] = {
        {"pDif", "UB22", tcDe4, 1, 7, 1, V(o.pDif), "Percentual do diferimento"},
        {"vDif", "UB23", tcDe2, 1, 15, 1, V(o.vDif), "Valor do Diferimento"},
    };
    TZUZuXmlNode no = CreateElement("gDif");
    EscreverLinhas(*this, no, g, kDif);
    return no;
}

TZUZuXmlNode TNFeXmlWriter::Gerar_IBSCBS_gIBSCBS_gDevTrib(const TgDevTrib& g)
{
    TZUZuXmlNode no = CreateElement("gDevTrib");
    no.AppendChild(AddNode(tcDe2, "UB25", "vDevTrib", 1, 15, 1, g.vDevTrib, "Valor do tributo devolvido"));
    return no;
}

// Both rows are required, so a group opened by one figure also carries the other. For instance,
// pRedAliq 60 with pAliqEfet 0 still yields both elements.
TZUZuXmlNode TNFeXmlWriter::Gerar_IBSCBS_gIBSCBS_gRed(const TgRed& g)
{
    static const TLinha<TgRed> kRed[] = {
        {"pRedAliq", "UB27", tcDe4, 1, 7, 1, V(o.pRedAliq), "Percentual da redução de alíquota"},
        {"pAliqEfet", "UB28", tcDe4, 1, 7, 1, V(o.pAliqEfet),
         "Aliquota Efetiva do IBS de competência das UF que será aplicada a Base de Cálculo"},
    };
    TZUZuXmlNode no = CreateElement("gRed");
    EscreverLinhas(*this, no, g, kRed);
    return no;
}

// The rows come in pairs of rate and amount, for the state, the municipality and the CBS in turn.
// Rates use the four-decimal type and amounts the two-decimal one, so a new pair should keep that
// split.
TZUZuXmlNode TNFeXmlWriter::Gerar_IBSCBS_gIBSCBS_gTribRegular(const TgTribRegular& g)
{
    static const TLinha<TgTribRegular> kRegular[] = {
        {"CSTReg", "#56", tcStr, 3, 3, 1, V(Conv::CSTIBSCBSToStr(o.CSTReg)), "Código da situação tributária"},
        {"cClassTribReg", "#57", tcStr, 6, 6, 1, V(o.cClassTribReg), "Código de Classificação Tributária do IBS e CBS"},
        {"pAliqEfetRegIBSUF", "#58", tcDe4, 1, 7, 1, V(o.pAliqEfetRegIBSUF), "Valor da alíquota"},
        {"vTribRegIBSUF", "#59", tcDe2, 1, 15, 1, V(o.vTribRegIBSUF), "Valor do Tributo"},
        {"pAliqEfetRegIBSMun", "#60", tcDe4, 1, 7, 1, V(o.pAliqEfetRegIBSMun), "Valor da alíquota"},
        {"vTribRegIBSMun", "#61", tcDe2, 1, 15, 1, V(o.vTribRegIBSMun), "Valor do Tributo"},
        {"pAliqEfetRegCBS", "#62", tcDe4, 1, 7, 1, V(o.pAliqEfetRegCBS), "Valor da alíquota"},
        {"vTribRegCBS", "#63", tcDe2, 1, 15, 1, V(o.vTribRegCBS), "Valor do Tributo"},
    };
    TZUZuXmlNode no = CreateElement("gTribRegular");
    EscreverLinhas(*this, no, g, kRegular);
    return no;
}

// Has the same three pairs of rate and amount as gTribRegular but no situation or classification
// code, because the switch for this group is the note's header and not a code of the item.
TZUZuXmlNode TNFeXmlWriter::Gerar_IBSCBS_gIBSCBS_gTribCompraGov(const TgTribCompraGov& g)
{
    static const TLinha<TgTribCompraGov> kCompraGov[] = {
        {"pAliqIBSUF", "#1", tcDe4, 1, 7, 1, V(o.pAliqIBSUF), "Aliquota do IBS UF"},
        {"vTribIBSUF", "#1", tcDe2, 1, 15, 1, V(o.vTribIBSUF), "Valor da Tributação do IBS UF"},
        {"pAliqIBSMun", "#1", tcDe4, 1, 7, 1, V(o.pAliqIBSMun), "Aliquota do IBS Municipal"},
        {"vTribIBSMun", "#1", tcDe2, 1, 15, 1, V(o.vTribIBSMun), "Valor da Tributação do IBS Municipal"},
        {"pAliqCBS", "#1", tcDe4, 1, 7, 1, V(o.pAliqCBS), "Aliquota do CBS"},
        {"vTribCBS", "#1", tcDe2, 1, 15, 1, V(o.vTribCBS), "Valor da Tributação do CBS"},
    };
    TZUZuXmlNode no = CreateElement("gTribCompraGov");
    EscreverLinhas(*this, no, g, kCompraGov);
    return no;
}

// Each of the four sub-groups is opened by any positive rate, percentage or amount among its own
// fields. The taxed quantity takes no part in these tests, so a quantity alone opens nothing. The
// two item totals at the end are written in every case, even when none of the sub-groups was.
TZUZuXmlNode TNFeXmlWriter::Gerar_IBSCBS_gIBSCBSMono(const TgIBSCBSMono& g)
{
    TZUZuXmlNode no = CreateElement("gIBSCBSMono");
    const TgMonoPadrao& p = g.gMonoPadrao;
    if (p.adRemIBS > 0 || p.adRemCBS > 0 || p.vIBSMono > 0 || p.vCBSMono > 0) no.AppendChild(Gerar_gMonoPadrao(p));
    const TgMonoReten& rt = g.gMonoReten;
    if (rt.adRemIBSReten > 0 || rt.vIBSMonoReten > 0 || rt.adRemCBSReten > 0 || rt.vCBSMonoReten > 0)
        no.AppendChild(Gerar_gMonoReten(rt));
    const TgMonoRet& r = g.gMonoRet;
    if (r.adRemIBSRet > 0 || r.vIBSMonoRet > 0 || r.adRemCBSRet > 0 || r.vCBSMonoRet > 0)
        no.AppendChild(Gerar_gMonoRet(r));
    const TgMonoDif& d = g.gMonoDif;
    if (d.pDifIBS > 0 || d.vIBSMonoDif > 0 || d.pDifCBS > 0 || d.vCBSMonoDif > 0) no.AppendChild(Gerar_gMonoDif(d));
    no.AppendChild(AddNode(tcDe2, "UB104", "vTotIBSMonoItem", 1, 15, 1, g.vTotIBSMonoItem, "Total de IBS Monofásico."));
    no.AppendChild(AddNode(tcDe2, "UB105", "vTotCBSMonoItem", 1, 15, 1, g.vTotCBSMonoItem, "Total da CBS Monofásica"));
    return no;
}

// The quantity is the only optional row. Here both rates come before both amounts, while the two
// retention groups below go tax by tax, rate then amount. The table order is the output order, so
// the tables should not be brought into line with one another.
TZUZuXmlNode TNFeXmlWriter::Gerar_gMonoPadrao(const TgMonoPadrao& g)
{
    static const TLinha<TgMonoPadrao> kPadrao[] = {
        {"qBCMono", "UB85", tcDe4, 1, 15, 0, V(o.qBCMono), "Quantidade tributada"},
        {"adRemIBS", "UB86", tcDe4, 1, 7, 1, V(o.adRemIBS), "Alíquota ad rem do IBS"},
        {"adRemCBS", "UB87", tcDe4, 1, 7, 1, V(o.adRemCBS), "Alíqutoa ad rem da CBS"},
        {"vIBSMono", "UB88", tcDe2, 1, 15, 1, V(o.vIBSMono), "Valor do IBS monofásico"},
        {"vCBSMono", "UB89", tcDe2, 1, 15, 1, V(o.vCBSMono), "Valor da CBS monofásica"},
    };
    TZUZuXmlNode no = CreateElement("gMonoPadrao");
    EscreverLinhas(*this, no, g, kPadrao);
    return no;
}

TZUZuXmlNode TNFeXmlWriter::Gerar_gMonoReten(const TgMonoReten& g)
{
    static const TLinha<TgMonoReten> kReten[] = {
        {"qBCMonoReten", "UB91", tcDe4, 1, 15, 0, V(o.qBCMonoReten), "Quantidade tributada sujeita a retenção"},
        {"adRemIBSReten", "UB92", tcDe4, 1, 7, 1, V(o.adRemIBSReten), "Alíquota ad rem do imposto sujeito a retenção"},
        {"vIBSMonoReten", "UB93", tcDe2, 1, 15, 1, V(o.vIBSMonoReten), "Valor do IBS monofásico sujeito a retenção"},
        {"adRemCBSReten", "UB92", tcDe4, 1, 7, 1, V(o.adRemCBSReten), "Alíquota ad rem do imposto sujeito a retenção"},
        {"vCBSMonoReten", "UB93", tcDe2, 1, 15, 1, V(o.vCBSMonoReten), "Valor da CBS monofásica sujeita a retenção"},
    };
    TZUZuXmlNode no = CreateElement("gMonoReten");
    EscreverLinhas(*this, no, g, kReten);
    return no;
}

TZUZuXmlNode TNFeXmlWriter::Gerar_gMonoRet(const TgMonoRet& g)
{
    static const TLinha<TgMonoRet> kRet[] = {
        {"qBCMonoRet", "UB91", tcDe4, 1, 15, 0, V(o.qBCMonoRet), "Quantidade tributada sujeita a retenção"},
        {"adRemIBSRet", "UB92", tcDe4, 1, 7, 1, V(o.adRemIBSRet), "Alíquota ad rem do imposto sujeito a retenção"},
        {"vIBSMonoRet", "UB93", tcDe2, 1, 15, 1, V(o.vIBSMonoRet), "Valor do IBS monofásico sujeito a retenção"},
        {"adRemCBSRet", "UB92", tcDe4, 1, 7, 1, V(o.adRemCBSRet), "Alíquota ad rem do imposto sujeito a retenção"},
        {"vCBSMonoRet", "UB93", tcDe2, 1, 15, 1, V(o.vCBSMonoRet), "Valor da CBS monofásica retida anteriormente"},
    };
    TZUZuXmlNode no = CreateElement("gMonoRet");
    EscreverLinhas(*this, no, g, kRet);
    return no;
}

// Deferral has no quantity row. It states a percentage and an amount for each tax, and all four
// rows are required once Gerar_IBSCBS_gIBSCBSMono has found one of them above zero.
TZUZuXmlNode TNFeXmlWriter::Gerar_gMonoDif(const TgMonoDif& g)
{
    static const TLinha<TgMonoDif> kDif[] = {
        {"pDifIBS", "UB100", tcDe4, 1, 7, 1, V(o.pDifIBS), "Percentual do diferimento do imposto monofásico"},
        {"vIBSMonoDif", "UB101", tcDe2, 1, 15, 1, V(o.vIBSMonoDif), "Valor do IBS mono diferido."},
        {"pDifCBS", "UB102", tcDe4, 1, 7, 1, V(o.pDifCBS), "Percentual do diferimento do imposto monofásico"},
        {"vCBSMonoDif", "UB103", tcDe2, 1, 15, 1, V(o.vCBSMonoDif), "Valor do CBS Mono diferido."},
    };
    TZUZuXmlNode no = CreateElement("gMonoDif");
    EscreverLinhas(*this, no, g, kDif);
    return no;
}

TZUZuXmlNode TNFeXmlWriter::Gerar_IBSCBS_gTransfCred(const TgTransfCred& g)
{
    static const TLinha<TgTransfCred> kTransf[] = {
        {"vIBS", "UB85", tcDe2, 1, 15, 1, V(o.vIBS), "Valor da IBS"},
        {"vCBS", "UB86", tcDe2, 1, 15, 1, V(o.vCBS), "Valor da CBS"},
    };
    TZUZuXmlNode no = CreateElement("gTransfCred");
    EscreverLinhas(*this, no, g, kTransf);
    return no;
}

// The period goes through Competencia, so an unset date reaches this required seven-character row
// as empty text and not as a false month.
TZUZuXmlNode TNFeXmlWriter::Gerar_IBSCBS_gAjusteCompet(const TgAjusteCompet& g)
{
    static const TLinha<TgAjusteCompet> kAjuste[] = {
        {"competApur", "UB112", tcStr, 7, 7, 1, V(Competencia(o.competApur)), ""},
        {"vIBS", "UB113", tcDe2, 1, 15, 1, V(o.vIBS), "Valor da IBS"},
        {"vCBS", "UB114", tcDe2, 1, 15, 1, V(o.vCBS), "Valor da CBS"},
    };
    TZUZuXmlNode no = CreateElement("gAjusteCompet");
    EscreverLinhas(*this, no, g, kAjuste);
    return no;
}

// Serves the item and, through Gerar_IBSCBSTot_gEstornoCred, the totals as well. A change to these
// rows therefore shows up in both places. Whether the group is due is decided by the callers.
TZUZuXmlNode TNFeXmlWriter::Gerar_IBSCBS_gEstornoCred(const TgEstornoCred& g)
{
    static const TLinha<TgEstornoCred> kEstorno[] = {
        {"vIBSEstCred", "#1", tcDe2, 1, 7, 1, V(o.vIBSEstCred), "Valor do IBS a ser estornado"},
        {"vCBSEstCred", "#1", tcDe2, 1, 15, 1, V(o.vCBSEstCred), "Valor do CBS a ser estornado"},
    };
    TZUZuXmlNode no = CreateElement("gEstornoCred");
    EscreverLinhas(*this, no, g, kEstorno);
    return no;
}

TZUZuXmlNode TNFeXmlWriter::Gerar_IBSCBS_gCredPresOper(const TgCredPresOper& g)
{
    static const TLinha<TgCredPresOper> kOper[] = {
        {"vBCCredPres", "#1", tcDe2, 1, 15, 1, V(o.vBCCredPres),
         "Valor da Base de Cálculo do Crédito Presumido da Operação"},
        {"cCredPres", "#1", tcStr, 2, 2, 1, V(Conv::cCredPresToStr(o.cCredPres)),
         "Código de Classificação do Crédito Presumido"},
    };
    TZUZuXmlNode no = CreateElement("gCredPresOper");
    EscreverLinhas(*this, no, g, kOper);
    // The IBS and CBS credits share one record type and one method; only the element name differs.
    // Each is opened by its own percentage, so a credit with an amount but no percentage is left
    // out.
    if (g.gIBSCredPres.pCredPres > 0) no.AppendChild(Gerar_IBSCBS_gIBSCBSCredPres(g.gIBSCredPres, "gIBSCredPres"));
    if (g.gCBSCredPres.pCredPres > 0) no.AppendChild(Gerar_IBSCBS_gIBSCBSCredPres(g.gCBSCredPres, "gCBSCredPres"));
    return no;
}

// Grupo becomes the element name, which lets the same rows serve gIBSCredPres and gCBSCredPres.
// With vCredPresCondSus at 10 and vCredPres at 25, only the 10 is written; with the first at 0,
// the 25 is.
TZUZuXmlNode TNFeXmlWriter::Gerar_IBSCBS_gIBSCBSCredPres(const TgIBSCBSCredPres& g, const std::string& Grupo)
{
    TZUZuXmlNode no = CreateElement(Grupo);
    no.AppendChild(AddNode(tcDe4, "UB57", "pCredPres", 1, 7, 1, g.pCredPres, "Percentual do Crédito Presumido"));
    // Exactly one of the two amounts: the suspended one when there is one.
    if (g.vCredPresCondSus > 0)
        no.AppendChild(AddNode(tcDe2, "UB59", "vCredPresCondSus", 1, 15, 1, g.vCredPresCondSus,
                               "Valor do Crédito Presumido em condição suspensiva."));
    else
        no.AppendChild(AddNode(tcDe2, "UB58", "vCredPres", 1, 15, 1, g.vCredPres, "Valor do Crédito Presumido"));
    return no;
}

// Reached only when tpCredPresIBSZFM is set and no operation credit took precedence in
// Gerar_IBSCBS. As in gAjusteCompet, the period is text of seven characters made by Competencia.
TZUZuXmlNode TNFeXmlWriter::Gerar_IBSCBS_gCredPresIBSZFM(const TCredPresIBSZFM& g)
{
    static const TLinha<TCredPresIBSZFM> kZFM[] = {
        {"competApur", "UB132", tcStr, 7, 7, 1, V(Competencia(o.competApur)), ""},
        {"tpCredPresIBSZFM", "UB133", tcStr, 1, 15, 1, V(TpCredPresIBSZFMToStr(o.tpCredPresIBSZFM)),
         "Classificação de acordo com o art. 450, § 1º, da LC 214/25 para o cálculo do crédito presumido na ZFM"},
        {"vCredPresIBSZFM", "UB134", tcDe2, 1, 15, 1, V(o.vCredPresIBSZFM),
         "Valor do crédito presumido calculado sobre o saldo devedor apurado"},
    };
    TZUZuXmlNode no = CreateElement("gCredPresIBSZFM");
    EscreverLinhas(*this, no, g, kZFM);
    return no;
}

TZUZuXmlNode TNFeXmlWriter::Gerar_Det_DFeReferenciado(const TDFeReferenciado& g)
{
    // A key made of blanks counts as missing, and the item number is then dropped along with it.
    // The trimmed text serves this test only: the row below takes the key as it was given, demands
    // 44 characters and adds the ValidarChave check.
    if (Trim(g.chaveAcesso).empty()) return {};
    static const TLinha<TDFeReferenciado> kRef[] = {
        {"chaveAcesso", "VB02", tcStr, 44, 44, 1, V(o.chaveAcesso), "Chave de acesso do DF-e referenciado",
         C(ValidarChave(o.chaveAcesso))},
        {"nItem", "VB03", tcInt, 1, 3, 0, V(o.nItem), "Numero do item"},
    };
    TZUZuXmlNode no = CreateElement("DFeReferenciado");
    EscreverLinhas(*this, no, g, kRef);
    return no;
}

// ------------------------------------------------------------------ totals

TZUZuXmlNode TNFeXmlWriter::Gerar_IBSCBSTot(const TIBSCBSTot& g)
{
    // The flag is set by Gerar_IBSCBS, so the answer depends on the items having been generated
    // first. Totals filled into the record of a note without such an item are not written.
    if (!FpGerarGrupoIBSCBSTot) return {};
    TZUZuXmlNode no = CreateElement("IBSCBSTot");
    no.AppendChild(AddNode(tcDe2, "W35", "vBCIBSCBS", 1, 15, 1, g.vBCIBSCBS, "Valor total da BC do IBS e da CBS"));
    const TgIBSTot& ibs = g.gIBS;
    // Beyond the base, each total is opened by its own figures. A note whose items are all
    // zero-rated therefore has an IBSCBSTot with vBCIBSCBS alone. For the IBS, the deferrals and
    // returned taxes of the state and municipal parts count too, so either of them can open gIBS
    // when vIBS is zero.
    if (ibs.vIBS > 0 || ibs.vCredPres > 0 || ibs.vCredPresCondSus > 0 || ibs.gIBSUFTot.vDif > 0 ||
        ibs.gIBSUFTot.vDevTrib > 0 || ibs.gIBSMunTot.vDif > 0 || ibs.gIBSMunTot.vDevTrib > 0)
        no.AppendChild(Gerar_IBSCBSTot_gIBS(ibs));
    const TgCBSTot& cbs = g.gCBS;
    if (cbs.vDif > 0 || cbs.vDevTrib > 0 || cbs.vCBS > 0 || cbs.vCredPres > 0 || cbs.vCredPresCondSus > 0)
        no.AppendChild(Gerar_IBSCBSTot_gCBS(cbs));
    const TgMono& mono = g.gMono;
    // Any of the six single-phase amounts opens gMono, and all six rows then follow, because the
    // table marks each of them as required.
    if (mono.vIBSMono > 0 || mono.vCBSMono > 0 || mono.vIBSMonoReten > 0 || mono.vCBSMonoReten > 0 ||
        mono.vIBSMonoRet > 0 || mono.vCBSMonoRet > 0)
        no.AppendChild(Gerar_IBSCBSTot_gMono(mono));
    // Unlike the item's reversal, the totals look at the amounts only. A tdPerdaEmEstoque note
    // with zero amounts has the group in its items but not here.
    if (g.gEstornoCred.vIBSEstCred > 0 || g.gEstornoCred.vCBSEstCred > 0)
        no.AppendChild(Gerar_IBSCBSTot_gEstornoCred(g.gEstornoCred));
    return no;
}

// The state and municipal parts are appended before the rows, since the overall IBS amounts follow
// their breakdown in the output. Both parts are written whenever gIBS is, even if one of them is
// all zeros.
TZUZuXmlNode TNFeXmlWriter::Gerar_IBSCBSTot_gIBS(const TgIBSTot& g)
{
    static const TLinha<TgIBSTot> kIBS[] = {
        {"vIBS", "W48", tcDe2, 1, 15, 1, V(o.vIBS), "Valor da IBS"},
        {"vCredPres", "W48", tcDe2, 1, 15, 1, V(o.vCredPres), "Valor do Crédito Presumido"},
        {"vCredPresCondSus", "W49", tcDe2, 1, 15, 1, V(o.vCredPresCondSus),
         "Valor do Crédito Presumido em condição suspensiva."},
    };
    TZUZuXmlNode no = CreateElement("gIBS");
    no.AppendChild(Gerar_IBSCBSTot_gIBS_gIBSUFTot(g.gIBSUFTot));
    no.AppendChild(Gerar_IBSCBSTot_gIBS_gIBSMunTot(g.gIBSMunTot));
    EscreverLinhas(*this, no, g, kIBS);
    return no;
}

// The element has the same name as the item's gIBSUF, but other content: totals of deferral,
// returned tax and amount, with no rate. The two must not be merged into one method.
TZUZuXmlNode TNFeXmlWriter::Gerar_IBSCBSTot_gIBS_gIBSUFTot(const TgIBSUFTot& g)
{
    static const TLinha<TgIBSUFTot> kUF[] = {
        {"vDif", "W38", tcDe2, 1, 15, 1, V(o.vDif), "Valor do Diferimento"},
        {"vDevTrib", "W39", tcDe2, 1, 15, 1, V(o.vDevTrib), "Valor do tributo devolvido"},
        {"vIBSUF", "W41", tcDe2, 1, 15, 1, V(o.vIBSUF), "Valor do IBS de competência da UF"},
    };
    TZUZuXmlNode no = CreateElement("gIBSUF");
    EscreverLinhas(*this, no, g, kUF);
    return no;
}

TZUZuXmlNode TNFeXmlWriter::Gerar_IBSCBSTot_gIBS_gIBSMunTot(const TgIBSMunTot& g)
{
    static const TLinha<TgIBSMunTot> kMun[] = {
        {"vDif", "W43", tcDe2, 1, 15, 1, V(o.vDif), "Valor do Diferimento"},
        {"vDevTrib", "W44", tcDe2, 1, 15, 1, V(o.vDevTrib), "Valor do tributo devolvido"},
        {"vIBSMun", "W46", tcDe2, 1, 15, 1, V(o.vIBSMun), "Valor do IBS de competência do Município"},
    };
    TZUZuXmlNode no = CreateElement("gIBSMun");
    EscreverLinhas(*this, no, g, kMun);
    return no;
}

// The CBS has no division by state and municipality, so deferral, returned tax, amount and
// presumed credits all sit as rows directly in the group.
TZUZuXmlNode TNFeXmlWriter::Gerar_IBSCBSTot_gCBS(const TgCBSTot& g)
{
    static const TLinha<TgCBSTot> kCBS[] = {
        {"vDif", "W53", tcDe2, 1, 15, 1, V(o.vDif), "Valor do Diferimento"},
        {"vDevTrib", "W54", tcDe2, 1, 15, 1, V(o.vDevTrib), "Valor do tributo devolvido"},
        {"vCBS", "W56", tcDe2, 1, 15, 1, V(o.vCBS), "Valor da CBS"},
        {"vCredPres", "W56a", tcDe2, 1, 15, 1, V(o.vCredPres), "Valor total do crédito presumido"},
        {"vCredPresCondSus", "W56b", tcDe2, 1, 15, 1, V(o.vCredPresCondSus),
         "Valor do Crédito Presumido em condição suspensiva."},
    };
    TZUZuXmlNode no = CreateElement("gCBS");
    EscreverLinhas(*this, no, g, kCBS);
    return no;
}

TZUZuXmlNode TNFeXmlWriter::Gerar_IBSCBSTot_gMono(const TgMono& g)
{
    static const TLinha<TgMono> kMono[] = {
        {"vIBSMono", "W58", tcDe2, 1, 15, 1, V(o.vIBSMono), "Valor do IBS monofásico"},
        {"vCBSMono", "W59", tcDe2, 1, 15, 1, V(o.vCBSMono), "Valor da CBS monofásica"},
        {"vIBSMonoReten", "W58", tcDe2, 1, 15, 1, V(o.vIBSMonoReten), "Valor do IBS monofásico sujeito a retenção"},
        {"vCBSMonoReten", "W59", tcDe2, 1, 15, 1, V(o.vCBSMonoReten),
         "Valor total da CBS monofásica sujeita a retenção"},
        {"vIBSMonoRet", "W58", tcDe2, 1, 15, 1, V(o.vIBSMonoRet), "Valor do IBS monofásico retido anteriormente"},
        {"vCBSMonoRet", "W59", tcDe2, 1, 15, 1, V(o.vCBSMonoRet), "Valor da CBS monofásica retida anteriormente"},
    };
    TZUZuXmlNode no = CreateElement("gMono");
    EscreverLinhas(*this, no, g, kMono);
    return no;
}

TZUZuXmlNode TNFeXmlWriter::Gerar_IBSCBSTot_gEstornoCred(const TgEstornoCred& g)
{
    // The note's reversal has the item's element and rows.
    return Gerar_IBSCBS_gEstornoCred(g);
}
