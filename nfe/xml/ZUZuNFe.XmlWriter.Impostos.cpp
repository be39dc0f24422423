// The writer's item taxes: the imposto frame, the ICMS group with its CST,
// CSOSN and single-phase variants, and the other item groups (IPI, II, PIS,
// PISST, COFINS, COFINSST, ISSQN, ICMSUFDest, impostoDevol, obsItem, gCred).

#include "platform/uSysUtils.h"

#include "nfe/xml/ZUZuDFeUtil.h"
#include "nfe/xml/ZUZuNFe.XmlWriter.Linhas.h"

using namespace nfe_xml;
namespace Conv = ZUZuDFe::Conversao;

namespace {

const Currency kZero(0);
// Strictly greater than zero: zero and negative amounts both count as "not given" in the
// conditions built on it. The few places that compare with kZero by != treat a negative amount as
// given instead.
bool Pos(Currency c) { return c > kZero; }

// ---------------------------------------------------------------- ICMS
// Each tag of the ICMS group has one standard row; a variant names the tags
// it writes in order and only what differs from the standard row.

const TLinha<TICMS> kICMS[] = {
    {"orig", "N11", tcStr, 1, 1, 1, V(Conv::OrigToStr(o.orig)), "Origem da mercadoria"},
    {"CST", "N12", tcStr, 2, 2, 1, V(Conv::CSTICMSToStr(o.CST)), "Código da situação tributária "},
    {"CSOSN", "N12a", tcStr, 3, 3, 1, V(Conv::CSOSNIcmsToStr(o.CSOSN)),
     "Código de Situação da Operação – Simples Nacional"},
    {"modBC", "N13", tcStr, 1, 1, 1, V(modBCToStr(o.modBC)), "Modalidade de determinação da BC do ICMS"},
    {"pRedBC", "N14", tcTaxa, 1, kMaxTaxa, 1, V(o.pRedBC), "Percentual da Redução de BC"},
    {"cBenefRBC", "N14a", tcStr, 8, 10, 0, V(o.cBenefRBC),
     "Código de Benefício Fiscal na UF aplicado ao item quando houver RBC."},
    {"vBC", "N15", tcDe2, 1, 15, 1, V(o.vBC), "Valor da BC do ICMS"},
    {"pICMS", "N16", tcTaxa, 1, kMaxTaxa, 1, V(o.pICMS), "Alíquota do imposto"},
    {"vICMSOp", "N16a", tcDe2, 1, 15, 1, V(o.vICMSOp), "Valor do ICMS"},
    {"pDif", "N16b", tcTaxa, 1, kMaxTaxa, 1, V(o.pDif), "Percentual do diferimento"},
    {"vICMSDif", "N16c", tcDe2, 1, 15, 1, V(o.vICMSDif), "Valor do ICMS"},
    {"vICMS", "N17", tcDe2, 1, 15, 1, V(o.vICMS), "Valor do ICMS"},
    {"vBCFCP", "N17a", tcDe2, 1, 15, 1, V(o.vBCFCP), "Valor da Base de Cálculo do FCP"},
    {"pFCP", "N17b", tcTaxa, 1, kMaxTaxa, 1, V(o.pFCP),
     "Percentual do ICMS relativo ao Fundo de Combate à Pobreza (FCP)"},
    {"vFCP", "N17c", tcDe2, 1, 15, 1, V(o.vFCP), "Valor do ICMS relativo ao Fundo de Combate à Pobreza (FCP)"},
    {"pFCPDif", "N17d", tcTaxa, 1, kMaxTaxa, 1, V(o.pFCPDif),
     "Percentual do diferimento do ICMS relativo ao Fundo de Combate à Pobreza (FCP)"},
    {"vFCPDif", "N17e", tcDe2, 1, 15, 1, V(o.vFCPDif),
     "Valor do ICMS relativo ao Fundo de Combate à Pobreza (FCP) diferido"},
    {"vFCPEfet", "N17f", tcDe2, 1, 15, 0, V(o.vFCPEfet),
     "Valor efetivo do ICMS relativo ao Fundo de Combate à Pobreza (FCP)"},
    {"modBCST", "N18", tcStr, 1, 1, 1, V(modBCSTToStr(o.modBCST)), "Modalidade de determinação da BC do ICMS ST"},
    {"pMVAST", "N19", tcTaxa, 1, kMaxTaxa, 0, V(o.pMVAST), "Percentual da margem de valor Adicionado do ICMS ST"},
    {"pRedBCST", "N20", tcTaxa, 1, kMaxTaxa, 0, V(o.pRedBCST), "Percentual da Redução de BC do ICMS ST"},
    {"vBCST", "N21", tcDe2, 1, 15, 1, V(o.vBCST), "Valor da BC do ICMS ST"},
    {"pICMSST", "N22", tcTaxa, 1, kMaxTaxa, 1, V(o.pICMSST), "Alíquota do imposto do ICMS ST"},
    {"vICMSST", "N23", tcDe2, 1, 15, 1, V(o.vICMSST), "Valor do ICMS Substituição Tributaria"},
    {"vBCFCPST", "N23a", tcDe2, 1, 15, 1, V(o.vBCFCPST), "Valor da Base de Cálculo do FCP por Substituição Tributária"},
    {"pFCPST", "N23b", tcTaxa, 1, kMaxTaxa, 1, V(o.pFCPST), "Percentual do FCP retido por Substituição Tributária"},
    {"vFCPST", "N23d", tcDe2, 1, 15, 1, V(o.vFCPST), "Valor do FCP retido por Substituição Tributária"},
    {"UFST", "N24", tcStr, 2, 2, 1, V(o.UFST), "UF para qual é devido o ICMS ST"},
    {"pBCOp", "N25", tcTaxa, 1, kMaxTaxa, 1, V(o.pBCOp), "Percentual da BC operação própria"},
    {"vBCSTRet", "N26", tcDe2, 1, 15, 1, V(o.vBCSTRet), "Valor da BC do ICMS ST Retido"},
    {"pST", "N26.1", tcTaxa, 1, kMaxTaxa, 1, V(o.pST), "Alíquota suportada pelo Consumidor Final"},
    {"vICMSSubstituto", "N26b", tcDe2, 1, 15, 0, V(o.vICMSSubstituto), "Valor do ICMS Substituto"},
    {"vICMSSTRet", "N27", tcDe2, 1, 15, 1, V(o.vICMSSTRet), "Valor do ICMS Substituição Tributaria Retido"},
    {"vBCFCPSTRet", "N27a", tcDe2, 1, 15, 1, V(o.vBCFCPSTRet),
     "Valor da Base de Cálculo do FCP por Substituição Tributária"},
    {"pFCPSTRet", "N27b", tcTaxa, 1, kMaxTaxa, 1, V(o.pFCPSTRet),
     "Percentual do FCP retido anteriormente por Substituição Tributária"},
    {"vFCPSTRet", "N27d", tcDe2, 1, 15, 1, V(o.vFCPSTRet), "Valor do FCP retido por Substituição Tributária"},
    {"vICMSDeson", "N27a", tcDe2, 1, 15, 1, V(o.vICMSDeson), "Valor do ICMS Desoneração"},
    {"motDesICMS", "N28", tcStr, 1, 2, 1, V(motDesICMSToStr(o.motDesICMS)), "Motivo da desoneração do ICMS"},
    {"indDeduzDeson", "N28b", tcStr, 1, 1, 0, V(Conv::TIndicadorExToStr(o.indDeduzDeson)), ""},
    {"pCredSN", "N29", tcTaxa, 1, kMaxTaxa, 1, V(o.pCredSN),
     "Alíquota aplicável de cálculo do crédito (Simples Nacional)."},
    {"vCredICMSSN", "N30", tcDe2, 1, 15, 1, V(o.vCredICMSSN),
     "Valor crédito do ICMS que pode ser aproveitado nos termos do art. 23 da LC 123 (Simples Nacional)"},
    {"vBCSTDest", "N31", tcDe2, 1, 15, 1, V(o.vBCSTDest), "BC do ICMS ST da UF de destino"},
    {"vICMSSTDest", "N32", tcDe2, 1, 15, 1, V(o.vICMSSTDest), "Valor do ICMS Substituição Tributaria da UF de Destino"},
    {"vICMSSTDeson", "N33a", tcDe2, 1, 15, 1, V(o.vICMSSTDeson), "Valor do ICMS- ST desonerado"},
    {"motDesICMSST", "N33b", tcStr, 1, 2, 1, V(motDesICMSToStr(o.motDesICMSST)), "Motivo da desoneração do ICMS- ST"},
    {"pRedBCEfet", "N34", tcTaxa, 1, kMaxTaxa, 1, V(o.pRedBCEfet), "Percentual de redução da base de cálculo efetiva"},
    {"vBCEfet", "N35", tcDe2, 1, 15, 1, V(o.vBCEfet), "Valor da base de cálculo efetiva"},
    {"pICMSEfet", "N36", tcTaxa, 1, kMaxTaxa, 1, V(o.pICMSEfet), "Alíquota do ICMS efetiva"},
    {"vICMSEfet", "N37", tcDe2, 1, 15, 1, V(o.vICMSEfet), "Valor do ICMS efetivo"},
    // The single-phase (ad rem) fields.
    {"qBCMono", "N15", tcDe4, 1, 15, 1, V(o.qBCMono), "Quantidade tributada"},
    {"adRemICMS", "N15", tcDe4, 1, 5, 1, V(o.adRemICMS), "Alíquota ad rem do imposto"},
    {"vICMSMono", "N17", tcDe2, 1, 15, 1, V(o.vICMSMono), "Valor do ICMS próprio"},
    {"qBCMonoReten", "N15", tcDe4, 1, 15, 1, V(o.qBCMonoReten), "Quantidade tributada sujeita a retenção"},
    {"adRemICMSReten", "N15", tcDe4, 1, 5, 1, V(o.adRemICMSReten), "Alíquota ad rem do imposto com retenção "},
    {"vICMSMonoReten", "N17", tcDe2, 1, 15, 1, V(o.vICMSMonoReten), "Valor do ICMS com retenção"},
    {"pRedAdRem", "N15", tcDe2, 1, 5, 1, V(o.pRedAdRem), "Percentual de redução do valor da alíquota adrem do ICMS"},
    {"motRedAdRem", "N33b", tcStr, 1, 1, 1, V(motRedAdRemToStr(o.motRedAdRem)), "Motivo da redução do adrem"},
    {"vICMSMonoOp", "N15", tcDe2, 1, 15, 1, V(o.vICMSMonoOp), "Valor do ICMS da operação"},
    {"vICMSMonoDif", "N43", tcDe2, 1, 15, 1, V(o.vICMSMonoDif), "Valor do ICMS diferido"},
    {"qBCMonoRet", "N15", tcDe4, 1, 15, 1, V(o.qBCMonoRet), "Quantidade tributada retida anteriormente"},
    {"adRemICMSRet", "N15", tcDe4, 1, 5, 1, V(o.adRemICMSRet), "Alíquota ad rem do imposto retido anteriormente"},
    {"vICMSMonoRet", "N17", tcDe2, 1, 15, 1, V(o.vICMSMonoRet), "Valor do ICMS retido anteriormente"},
};

// Marks "no change" in TAjuste. It has to be a value no row would use, and it cannot be 0, because
// an occurrence of 0 is itself a frequent adjustment, the one that makes a row optional.
constexpr short kPadrao = -32000;
constexpr TZUZuTipoCampo kTipoPadrao = static_cast<TZUZuTipoCampo>(255);

// What a variant changes in a standard row.
struct TAjuste {
    // Call sites fill these with designated initializers, and C++ requires those to follow the
    // order of declaration: {.Max = 1, .Ocorrencias = 0} compiles, the reverse does not.
    // Reordering the fields breaks the calls. A field left out keeps its marker or null, which
    // means the standard row's value.
    TZUZuTipoCampo Tipo = kTipoPadrao;
    short Max = kPadrao;
    short Ocorrencias = kPadrao;
    const char* ID = nullptr;
    const char* Descricao = nullptr;
};

// Searches the table from the top and returns the first row with this tag, so a second row with
// the same tag would never be found. A tag that is not in the table throws instead of being
// skipped. Since tags are plain text, a misspelt one is noticed only when a note of that variant
// is generated.
const TLinha<TICMS>& LinhaICMS(std::string_view tag)
{
    for (const TLinha<TICMS>& l : kICMS)
        if (tag == l.TAG) return l;
    throw Exception("Campo de ICMS desconhecido: " + std::string(tag));
}

// Writes rows of the catalogue into one ICMS child.
class TEscritaICMS {
public:
    // Keeps references to the writer and the item's record, so the object must not outlive either.
    // The element is kept by value, and the rows reach the document only because the copy refers
    // to the same element that hangs under ICMS.
    TEscritaICMS(TNFeXmlWriter& w, const TICMS& icms, TZUZuXmlNode grupo) : W(w), Icms(icms), Grupo(grupo) {}

    // Writes one row, taking each property from the adjustment if it is set there and from the
    // table otherwise. With {.Max = 5, .Ocorrencias = 0}, for instance, type, ID and description
    // stay standard. Minimum, tag and value cannot be adjusted; they come from the table in every
    // case.
    void operator()(std::string_view tag, const TAjuste& a = {})
    {
        const TLinha<TICMS>& l = LinhaICMS(tag);
        const TZUZuTipoCampo tipo = a.Tipo != kTipoPadrao ? a.Tipo : l.Tipo;
        const short max = a.Max != kPadrao ? a.Max : l.Max;
        const short occ = a.Ocorrencias != kPadrao ? a.Ocorrencias : l.Ocorrencias;
        // TipoReal and MaxReal are applied after the choice, so an adjusted type or maximum passes
        // through them just as a standard one does.
        Grupo.AppendChild(W.AddNode(TipoReal(W, tipo), a.ID ? a.ID : l.ID, l.TAG, l.Min, MaxReal(W, max), occ,
                                    l.Valor(Icms), a.Descricao ? a.Descricao : l.Descricao));
    }
    // Shorthand for rows written without any adjustment; they appear in the order listed.
    void Linhas(std::initializer_list<std::string_view> tags)
    {
        for (std::string_view t : tags) (*this)(t);
    }

private:
    TNFeXmlWriter& W;
    const TICMS& Icms;
    TZUZuXmlNode Grupo;
};

// Tells whether an option applies in the current environment: in both, in production only, or in
// homologation only. Any other option value gives false.
bool Forcar(TForcarGeracaoTag opcao, TZUZuTipoAmbiente tpAmb)
{
    return opcao == fgtSempre || (opcao == fgtSomenteProducao && tpAmb == taProducao) ||
           (opcao == fgtSomenteHomologacao && tpAmb == taHomologacao);
}

// Gives the ending of the element name, which is not the same as the CST: 40, 41 and 50 share
// ICMS40, and both cstPart10 and cstPart90 go to ICMSPart. The CST row inside the group is still
// taken from the item's own code. cstRep60 depends on the version, with "ST" from 4.0 and "60"
// before.
std::string BuscaTag(TCSTIcms cst, bool v400)
{
    switch (cst) {
    case cst00: return "00";
    case cst10: return "10";
    case cst20: return "20";
    case cst30: return "30";
    case cst40:
    case cst41:
    case cst50: return "40";
    case cst51: return "51";
    case cst60: return "60";
    case cst70: return "70";
    case cst80: return "80";
    case cst81: return "81";
    case cst90: return "90";
    case cstPart10:
    case cstPart90: return "Part";
    case cstRep41: return "ST";
    case cstRep60: return v400 ? "ST" : "60";
    case cst02: return "02";
    case cst15: return "15";
    case cst53: return "53";
    case cst61: return "61";
    default: return "";
    }
}

}  // namespace

// ------------------------------------------------------------------ imposto

TZUZuXmlNode TNFeXmlWriter::GerarDetImposto(int i)
{
    // The parts are appended in the order they must have in the output. Their methods return an
    // empty node when they have nothing to write, so the calls here need no tests of their own,
    // with the exception of ICMSUFDest.
    const TDetCollectionItem& det = *NFe.Det.Items(i);
    const TImposto& imposto = det.Imposto;
    TZUZuXmlNode no = CreateElement("imposto");
    no.AppendChild(AddNode(tcDe2, "M02", "vTotTrib", 1, 15, 0, imposto.vTotTrib, "Valor Aproximado Total de Tributos"));
    const TpcnFinalidadeNFe fin = NFe.Ide.finNFe;
    // Credit and debit notes skip the taxes in this block, except when the credit type is
    // tcRetorno. Such a note still gets vTotTrib and the IBSCBS group, which stands outside the
    // condition.
    if ((fin != fnCredito && fin != fnDebito) || NFe.Ide.tpNFCredito == tcRetorno) {
        // An item is taxed either by ISSQN or by ICMS with II, never both. A filled cSitTrib marks
        // a service in any version; above version 3.0 a service code is enough. The small margin
        // keeps a version stored as 3.0 from counting as higher through rounding, while 3.1
        // passes.
        if (imposto.ISSQN.cSitTrib != ISSQNcSitTribVazio ||
            (NFe.infNFe.Versao > 3.0 + 1e-9 && !imposto.ISSQN.cListServ.empty())) {
            // For a service the IPI is added only under this version condition, and it comes
            // before the ISSQN. For goods it is called in any version, between ICMS and II.
            if (Versao(3.0)) no.AppendChild(GerarDetImpostoIPI(i));
            no.AppendChild(GerarDetImpostoISSQN(i));
        } else {
            no.AppendChild(GerarDetImpostoICMS(i));
            no.AppendChild(GerarDetImpostoIPI(i));
            no.AppendChild(GerarDetImpostoII(i));
        }
        no.AppendChild(GerarDetImpostoPIS(i));
        no.AppendChild(GerarDetImpostoPISST(i));
        no.AppendChild(GerarDetImpostoCOFINS(i));
        no.AppendChild(GerarDetImpostoCOFINSST(i));
        // The sharing percentage is the only switch for this group; bases and amounts filled in
        // without it are not written. The test has to be made here, because
        // GerarDetImpostoICMSUFDest makes none.
        if (Pos(imposto.ICMSUFDest.pICMSInterPart)) no.AppendChild(GerarDetImpostoICMSUFDest(i));
    }
    // Besides writing the group, this call may set the flag that Gerar_IBSCBSTot reads later, so
    // it must run for each item before the totals are generated.
    no.AppendChild(Gerar_IBSCBS(imposto.IBSCBS));
    return no;
}

// Works in three steps: it finds the child element from the regime and the code, defines the row
// blocks that several variants share, and then writes the rows of the one variant. In each case
// the order of calls is the order of elements, so a block cannot be moved to tidy the code.
TZUZuXmlNode TNFeXmlWriter::GerarDetImpostoICMS(int i)
{
    const TICMS& icms = NFe.Det.Items(i)->Imposto.ICMS;
    const bool v400 = Versao(4.0), v310 = Versao(3.1), v300 = Versao(3.0), v200 = Versao(2.0);
    // The two options differ in effect. This one both opens the block for previously retained tax
    // and sets the occurrence of vICMSSubstituto, which is otherwise optional there.
    const int ocVICMSSubstituto = Forcar(Opcoes().ForcarGerarTagRejeicao938, NFe.Ide.tpAmb) ? 1 : 0;
    // This one only opens the block of effective values, and only for a final consumer. Without
    // it, the block still appears when one of its figures is above zero.
    const int ocICMSEfetivo =
        NFe.Ide.indFinal == cfConsumidorFinal && Forcar(Opcoes().ForcarGerarTagRejeicao906, NFe.Ide.tpAmb) ? 1 : 0;

    TZUZuXmlNode no = CreateElement("ICMS");
    const TCSTIcms cst = icms.CST;
    // The single-phase codes are tested before the tax regime. An issuer under Simples Nacional
    // with cst61 therefore gets ICMS61 with a CST, and not an ICMSSN group with a CSOSN.
    const bool monofasico = cst == cst02 || cst == cst15 || cst == cst53 || cst == cst61;
    const bool simples = !monofasico && (NFe.Emit.CRT == crtSimplesNacional || NFe.Emit.CRT == crtMEI);
    // The child is already attached to ICMS here, before it has any rows. The rows written later
    // through the writer object land in the attached element, so the method only has to return the
    // outer node.
    TZUZuXmlNode grupo = simples ? no.AddChild("ICMSSN" + Conv::CSOSNToStrTagPos(icms.CSOSN))
                                 : no.AddChild("ICMS" + BuscaTag(cst, v400));
    TEscritaICMS w(*this, icms, grupo);

    // The row blocks several variants share, each with its own condition.
    auto fcp = [&](const TAjuste& b = {}, const TAjuste& p = {}, const TAjuste& v = {}) {
        if (v400 && (Pos(icms.vBCFCP) || Pos(icms.pFCP) || Pos(icms.vFCP))) {
            w("vBCFCP", b);
            w("pFCP", p);
            w("vFCP", v);
        }
    };
    // Has no condition of its own, unlike the blocks around it. Variants where substitution is
    // mandatory call it directly; csosn900 and cst90 test the amounts first. The parameter reaches
    // only the pMVAST row.
    auto st = [&](const TAjuste& mva = {}) {
        w("modBCST");
        w("pMVAST", mva);
        w.Linhas({"pRedBCST", "vBCST", "pICMSST", "vICMSST"});
    };
    // Same rule as the FCP block above, but one adjustment serves all three rows, since no variant
    // needs to treat them differently.
    auto fcpST = [&](const TAjuste& a = {}) {
        if (v400 && (Pos(icms.vBCFCPST) || Pos(icms.pFCPST) || Pos(icms.vFCPST))) {
            w("vBCFCPST", a);
            w("pFCPST", a);
            w("vFCPST", a);
        }
    };
    // The version condition is passed in because it varies: cst20, cst30 and cst90 use 3.1, cst70
    // uses 3.0. The reason row depends on the amount, so a reason without a relieved amount is not
    // written.
    auto desoneracao = [&](bool versaoVale) {
        if (versaoVale && Pos(icms.vICMSDeson)) {
            w.Linhas({"vICMSDeson", "motDesICMS"});
            if (v400) w("indDeduzDeson");
        }
    };
    auto desoneracaoST = [&]() {
        if (v400 && Pos(icms.vICMSSTDeson)) w.Linhas({"vICMSSTDeson", "motDesICMSST"});
    };
    // The two sharing variants must state these rows, so they are written there even when empty.
    // For the other codes that call this, a state or a percentage in the record is the sign that
    // they are due.
    auto operacaoPropria = [&]() {
        if (!icms.UFST.empty() || icms.pBCOp != kZero || cst == cstPart10 || cst == cstPart90)
            w.Linhas({"pBCOp", "UFST"});
    };
    const TAjuste ocSubstituto{.Ocorrencias = short(ocVICMSSubstituto)};
    // One positive figure, or the forced option, writes the whole block. With all figures at zero
    // and the option active, version 4.0 gets vBCSTRet, pST, vICMSSubstituto and vICMSSTRet, with
    // vICMSSubstituto marked as required. Below 4.0 the two middle rows are left out.
    auto retidoST = [&]() {
        if (Pos(icms.vBCSTRet) || Pos(icms.pST) || Pos(icms.vICMSSubstituto) || Pos(icms.vICMSSTRet) ||
            ocVICMSSubstituto == 1) {
            w("vBCSTRet");
            if (v400) {
                w("pST");
                w("vICMSSubstituto", ocSubstituto);
            }
            w("vICMSSTRet");
        }
    };
    // Only the first row takes an adjustment, which cst60 uses to give vBCFCPSTRet another ID. The
    // version test is inside, so a caller that already checked for 4.0 merely repeats it.
    auto retidoFCP = [&](const TAjuste& b = {}) {
        if (v400 && (Pos(icms.vBCFCPSTRet) || Pos(icms.pFCPSTRet) || Pos(icms.vFCPSTRet))) {
            w("vBCFCPSTRet", b);
            w.Linhas({"pFCPSTRet", "vFCPSTRet"});
        }
    };
    // All four rows are written as soon as one is positive or the option applies. There is no
    // version test here; the callers that need one, csosn500 and cst60, make it themselves.
    auto efetivo = [&]() {
        if (Pos(icms.pRedBCEfet) || Pos(icms.vBCEfet) || Pos(icms.pICMSEfet) || Pos(icms.vICMSEfet) ||
            ocICMSEfetivo == 1)
            w.Linhas({"pRedBCEfet", "vBCEfet", "pICMSEfet", "vICMSEfet"});
    };
    auto creditoSN = [&]() { w.Linhas({"pCredSN", "vCredICMSSN"}); };

    if (simples) {
        const TCSOSNIcms csosn = icms.CSOSN;
        // For these codes the origin is an optional row; for the others, such as csosn101 or
        // csosn500, it is required. The CSOSN row follows in each case.
        const bool origOpcional =
            csosn == csosn102 || csosn == csosn103 || csosn == csosn300 || csosn == csosn400 || csosn == csosn900;
        w("orig", {.Ocorrencias = short(origOpcional ? 0 : 1)});
        w("CSOSN");
        // csosn102, 103, 300 and 400 have no case, because origin and code are all they carry. The
        // credit rows are unconditional for 101 and 201 but depend on pCredSN for 900.
        switch (csosn) {
        case csosn101: creditoSN(); break;
        case csosn201:
            st();
            fcpST();
            creditoSN();
            break;
        case csosn202:
        case csosn203:
            st();
            fcpST();
            break;
        case csosn500:
            retidoST();
            if (v400) {
                retidoFCP();
                efetivo();
            }
            break;
        case csosn900:
            // In csosn900 each part is optional as a block. A positive base or tax opens the
            // own-operation rows, and the same pair of the substitution opens st(). With vBC 100
            // and all else zero, only the first block appears, its pRedBC marked as optional.
            if (Pos(icms.vBC) || Pos(icms.vICMS)) {
                w.Linhas({"modBC", "vBC"});
                w("pRedBC", {.Ocorrencias = 0});
                w.Linhas({"pICMS", "vICMS"});
            }
            if (Pos(icms.vBCST) || Pos(icms.vICMSST)) st();
            fcpST();
            if (Pos(icms.pCredSN)) creditoSN();
            break;
        default: break;
        }
        // Leaves here so that a Simples item never reaches the CST switch below, which would add a
        // second set of head rows from the CST field.
        return no;
    }

    w.Linhas({"orig", "CST"});
    switch (cst) {
    case cst02: w.Linhas({"qBCMono", "adRemICMS", "vICMSMono"}); break;
    case cst15:
        w.Linhas({"qBCMono", "adRemICMS", "vICMSMono", "qBCMonoReten", "adRemICMSReten", "vICMSMonoReten"});
        // The reduction rows hang on the quantity of the first phase. With qBCMono at zero they
        // are left out, even if a reduction is filled in.
        if (icms.qBCMono != kZero) w.Linhas({"pRedAdRem", "motRedAdRem"});
        break;
    case cst53: {
        w("qBCMono");
        const TAjuste opcional{.Ocorrencias = 0};
        w("adRemICMS", opcional);
        w("vICMSMonoOp", opcional);
        // A full deferral is written with two decimals, any other with four.
        FormatoAliq4ou2 = icms.pDif == Currency(100) ? tcDe2 : tcDe4;
        // Type and maximum are given outright instead of using the standard row's tcTaxa and
        // kMaxTaxa, because the number of decimals here follows from the percentage itself.
        w("pDif", {.Tipo = FormatoAliq4ou2, .Max = 5, .Ocorrencias = 0, .ID = "N15"});
        w("vICMSMonoDif", opcional);
        w("vICMSMono", {.Ocorrencias = 0, .ID = "N39"});
        break;
    }
    case cst61: w.Linhas({"qBCMonoRet", "adRemICMSRet", "vICMSMonoRet"}); break;
    case cst00:
        w.Linhas({"modBC", "vBC", "pICMS", "vICMS"});
        // This variant has no FCP base row, so it cannot use the shared fcp() block. vBCFCP alone
        // does not open the rows either, since it would have nowhere to go.
        if (v400 && (Pos(icms.pFCP) || Pos(icms.vFCP))) w.Linhas({"pFCP", "vFCP"});
        break;
    case cst10:
    case cstPart10:
        w.Linhas({"modBC", "vBC"});
        // The reduction belongs to cst10 only when the record also speaks of another state's
        // share, and to cstPart10 in every case. This is the same sign that operacaoPropria() uses
        // further down, so the two conditions should be changed together.
        if (!icms.UFST.empty() || icms.pBCOp != kZero || cst == cstPart10)
            w("pRedBC", {.Tipo = tcDe2, .Max = 5, .Ocorrencias = 0});
        w.Linhas({"pICMS", "vICMS"});
        fcp();
        st();
        fcpST();
        operacaoPropria();
        desoneracaoST();
        break;
    case cst20:
        w.Linhas({"modBC", "pRedBC", "vBC", "pICMS", "vICMS"});
        fcp();
        desoneracao(v310);
        break;
    case cst30:
        st();
        fcpST();
        desoneracao(v310);
        break;
    case cst40:
    case cst41:
    case cst50:
        // Before 3.1 the relieved tax travels in vICMS, with a reason of one character, and only
        // if the amount is positive. From 3.1 on it has its own field, and vICMS is no longer
        // written for these codes.
        if (!v310) {
            w("vICMS", {.Ocorrencias = 0});
            if (Pos(icms.vICMS)) w("motDesICMS", {.Max = 1, .Ocorrencias = 0});
        } else if (Pos(icms.vICMSDeson)) {
            // The adjustments change only the IDs. That is why the rows are written out here and
            // not through desoneracao(), which uses the standard ones.
            w("vICMSDeson", {.ID = "N13a"});
            w("motDesICMS", {.ID = "N13b"});
            if (v400) w("indDeduzDeson", {.ID = "N13c"});
        }
        break;
    case cst51: {
        // The rows of a deferral are normally optional, but required when the issuer's state code
        // is 33 or 41. One adjustment, shared by nearly all rows of the case, carries that
        // decision.
        const TAjuste nr{.Ocorrencias = short(NFe.Ide.cUF == 33 || NFe.Ide.cUF == 41 ? 1 : 0)};
        // An unset modBC is left out even in the states where the rows are required, because there
        // is no valid code to write for it.
        if (icms.modBC != dbiNenhum) w("modBC", nr);
        w("pRedBC", nr);
        // Written without the shared adjustment: its standard row is optional, and it stays so for
        // states 33 and 41 as well.
        w("cBenefRBC");
        for (const char* tag : {"vBC", "pICMS", "vICMSOp", "pDif", "vICMSDif", "vICMS"}) w(tag, nr);
        fcp();
        // Three positive tests, one block: any deferred or effective FCP figure writes the rows
        // together. vFCPEfet alone is optional by its standard row, so it may still be missing
        // from the output.
        if (v400 && (Pos(icms.pFCPDif) || Pos(icms.vFCPDif) || Pos(icms.vFCPEfet)))
            w.Linhas({"pFCPDif", "vFCPDif", "vFCPEfet"});
        break;
    }
    case cst60:
        // Three stages by version: from 2.0 the retained amounts, from 4.0 also the retained FCP
        // and the effective values. Older layouts use the plain substitution fields vBCST and
        // vICMSST instead, without any condition.
        if (v200) {
            retidoST();
            if (v400) {
                retidoFCP({.ID = "N23a"});
                efetivo();
            }
        } else {
            w.Linhas({"vBCST", "vICMSST"});
        }
        break;
    case cst70:
        w.Linhas({"modBC", "pRedBC", "vBC", "pICMS", "vICMS"});
        // The tags and values are the standard ones; only the IDs differ for this code, which is
        // why the fcp() block takes one adjustment per row.
        fcp({.ID = "N23a"}, {.ID = "N23b"}, {.ID = "N23d"});
        st();
        fcpST();
        desoneracao(v300);
        desoneracaoST();
        break;
    case cst90:
    case cstPart90: {
        // The two codes share the own-operation and substitution rows. FCP and relief belong to
        // cst90 alone, so each such block is guarded by this flag and kept in its place in the
        // sequence.
        const bool c90 = cst == cst90;
        if (Pos(icms.vBC) || Pos(icms.vICMS)) {
            w.Linhas({"modBC", "vBC"});
            w("pRedBC", {.Ocorrencias = 0});
            w.Linhas({"pICMS", "vICMS"});
        }
        const TAjuste opcional{.Ocorrencias = 0};
        if (c90) fcp(opcional, opcional, opcional);
        // A positive rate is enough here, while csosn900 looks only at base and amount. The
        // adjustment gives pMVAST two decimals and a maximum of 5, leaving the other substitution
        // rows as they are.
        if (Pos(icms.vBCST) || Pos(icms.vICMSST) || Pos(icms.pICMSST)) st({.Tipo = tcDe2, .Max = 5});
        if (c90) {
            fcpST(opcional);
            desoneracao(v310);
        }
        // For cstPart90 this writes both rows unconditionally; for cst90 only when a state or a
        // percentage is given.
        operacaoPropria();
        if (c90) desoneracaoST();
        break;
    }
    case cstRep41:
    case cstRep60: {
        // The retained rows are unconditional for these two codes, so retidoST(), which looks for
        // a positive figure first, is not used. Only the occurrence of pST and vICMSSubstituto
        // follows the forced option.
        w("vBCSTRet", {.Descricao = "BC do ICMS ST retido"});
        if (v400) {
            w("pST", {.Ocorrencias = short(ocVICMSSubstituto), .ID = "N26a"});
            w("vICMSSubstituto", ocSubstituto);
        }
        w("vICMSSTRet");
        // Written out instead of calling retidoFCP(), since all three rows are optional here and
        // have their own descriptions, and the last one its own ID.
        if (Pos(icms.vBCFCPSTRet) || Pos(icms.pFCPSTRet) || Pos(icms.vFCPSTRet)) {
            w("vBCFCPSTRet", {.Ocorrencias = 0, .Descricao = "Valor da Base de Cálculo do FCP"});
            w("pFCPSTRet",
              {.Ocorrencias = 0, .Descricao = "Percentual do ICMS relativo ao Fundo de Combate à Pobreza (FCP)"});
            w("vFCPSTRet", {.Ocorrencias = 0,
                            .ID = "N27c",
                            .Descricao = "Valor do ICMS relativo ao Fundo de Combate à Pobreza (FCP)"});
        }
        // The destination state's amounts are what sets this group apart from the other retained
        // variants. Both rows are required, so zeros are possible; the effective values after them
        // keep their own condition.
        w.Linhas({"vBCSTDest", "vICMSSTDest"});
        efetivo();
        break;
    }
    default:
        // ICMS80, ICMS81 and the situations without a group of their own
        // carry the head rows only.
        break;
    }
    return no;
}

// ------------------------------------------------------ other item groups

TZUZuXmlNode TNFeXmlWriter::GerarDetImpostoIPI(int i)
{
    // A reference without const on purpose of the default below: the method may change the note's
    // own record, not just read it.
    TIPI& ipi = NFe.Det.Items(i)->Imposto.IPI;
    if (NFe.Ide.modelo != 55) return {};
    // Compares the position in the enumeration and not the number of the code: what is declared
    // from ipi01 on counts as untaxed. A new enumerator must therefore be placed on the right side
    // of ipi01.
    const bool naoTributado = ipi.CST >= ipi01;
    // Untaxed codes get a group only if the option asks for it. This comes before the test for an
    // empty group, so without the option even an untaxed item with a cEnq is left out.
    if (!Opcoes().GerarTagIPIparaNaoTributado && naoTributado) return {};
    // ipi00 is treated as the unset state, so it counts as empty only together with a blank cEnq
    // and five zero values. An item with ipi00 and a cEnq gets its group, even with no amounts.
    if (ipi.cEnq.empty() && ipi.CST == ipi00 && ipi.vBC == kZero && ipi.qUnid == kZero && ipi.vUnid == kZero &&
        ipi.pIPI == kZero && ipi.vIPI == kZero)
        return {};

    // Must stay after the test above, which relies on an empty cEnq; set earlier, the default
    // would make that test fail and give each item an IPI group. The value is stored in the note,
    // so later readers of the record see "999" too.
    if (ipi.cEnq.empty()) ipi.cEnq = "999";
    static const TLinha<TIPI> kCabecalho[] = {
        {"CNPJProd", "O03", tcStr, 14, 14, 0, V(o.CNPJProd),
         "CNPJ do produtor da mercadoria, quando diferente do emitente"},
        {"cSelo", "O04", tcStr, 1, 60, 0, V(o.cSelo), "Código do selo"},
        {"qSelo", "O05", tcInt, 1, 12, 0, V(o.qSelo), "Quantidade de selo de controle"},
        {"cEnq", "O06", tcStr, 3, 3, 1, V(o.cEnq), "Código de Enquadramento Legal do IPI"},
    };
    TZUZuXmlNode no = CreateElement("IPI");
    // This row stands before the header rows and exists only below version 4.0, which is why it is
    // not part of the table.
    if (!Versao(4.0))
        no.AppendChild(AddNode(tcStr, "O02", "clEnq", 1, 5, 0, ipi.clEnq,
                               "Classe de enquadramento do IPI para Cigarros e Bebidas"));
    EscreverLinhas(*this, no, ipi, kCabecalho);

    static const TLinha<TIPI> kCST = {
        "CST", "O09", tcStr, 2, 2, 1, V(CSTIPIToStr(o.CST)), "Código da situação tributária "};
    // An untaxed item has the situation code as its only content inside IPINT, and any base, rate
    // or amount in the record is ignored.
    if (naoTributado) {
        TZUZuXmlNode nt = CreateElement("IPINT");
        nt.AppendChild(Escrever(*this, kCST, ipi));
        no.AppendChild(nt);
        return no;
    }
    // Adding the two fields is a short way to ask whether either is filled, assuming they are not
    // negative: a base of 100 and a rate of 0 give 100, so the rate form counts as used.
    const bool aliquota = ipi.vBC + ipi.pIPI > kZero;
    const bool unidade = ipi.qUnid + ipi.vUnid > kZero;
    // Giving both forms is reported but does not stop the writing. Below, the unit form wins: with
    // vBC 100 and qUnid 2, the alert is recorded and only qUnid and vUnid are written.
    if (aliquota && unidade)
        wAlerta("O07", "IPITrib", "IPI Tributável",
                "As TAG <vBC> e <pIPI> não podem ser informadas em conjunto com as TAG <qUnid> e <vUnid>");
    static const TLinha<TIPI> kUnidade[] = {
        {"qUnid", "O11", tcDe4, 1, 16, 1, V(o.qUnid),
         "Quantidade total na unidade padrão para tributação (somente para os produtos tributados por unidade)"},
        {"vUnid", "O12", tcDe4, 1, 15, 1, V(o.vUnid), "Valor por Unidade Tributável"},
    };
    static const TLinha<TIPI> kAliquota[] = {
        {"vBC", "O10", tcDe2, 1, 15, 1, V(o.vBC), "Valor da BC do ICMS"},
        {"pIPI", "O13", tcTaxa, 1, kMaxTaxa, 1, V(o.pIPI), "Alíquota do IPI"},
    };
    static const TLinha<TIPI> kValor = {"vIPI", "O14", tcDe2,     1,
                                        15,     1,     V(o.vIPI), "Valor do Imposto sobre Produtos Industrializados"};
    TZUZuXmlNode trib = CreateElement("IPITrib");
    trib.AppendChild(Escrever(*this, kCST, ipi));
    // With neither form filled, the else branch writes vBC and pIPI as zeros, so a taxed item
    // still has a complete group.
    if (unidade) EscreverLinhas(*this, trib, ipi, kUnidade);
    else
        EscreverLinhas(*this, trib, ipi, kAliquota);
    trib.AppendChild(Escrever(*this, kValor, ipi));
    no.AppendChild(trib);
    return no;
}

TZUZuXmlNode TNFeXmlWriter::GerarDetImpostoII(int i)
{
    const TDetCollectionItem& det = *NFe.Det.Items(i);
    const TII& ii = det.Imposto.II;
    // A CFOP that starts with 3, such as 3102, marks an entry from abroad. The group is then
    // written even with all four values at zero; otherwise one positive value is needed.
    if (!(Pos(ii.vBc) || Pos(ii.vDespAdu) || Pos(ii.vII) || Pos(ii.vIOF) || StartsStr("3", det.Prod.CFOP))) return {};
    static const TLinha<TII> kII[] = {
        {"vBC", "P02", tcDe2, 1, 15, 1, V(o.vBc), "Valor da BC do ICMS"},
        {"vDespAdu", "P03", tcDe2, 1, 15, 1, V(o.vDespAdu), "Valor das despesas aduaneiras"},
        {"vII", "P04", tcDe2, 1, 15, 1, V(o.vII), "Valor do Imposto de Importação"},
        {"vIOF", "P04", tcDe2, 1, 15, 1, V(o.vIOF), "Valor do Imposto sobre operações Financeiras"},
    };
    TZUZuXmlNode no = CreateElement("II");
    EscreverLinhas(*this, no, ii, kII);
    return no;
}

namespace {

// PIS and COFINS share their rule; only names and fields differ.
template <class T, class CST>
TZUZuXmlNode GerarPISCOFINS(TNFeXmlWriter& w, const T& g, CST cst, const char* grupo, const TLinha<T>& lCST,
                            const TLinha<T>& lBC, const TLinha<T>& lAliq, const TLinha<T>& lQBC,
                            const TLinha<T>& lVAliq, const TLinha<T>& lValor, const char* idAlerta, const char* alerta,
                            Currency vBC, Currency aliq, Currency valor, Currency qBCProd, Currency vAliqProd)
{
    // The branches below depend on this position and not on the code's number, so inserting an
    // enumerator shifts them without any compile error. Code 04 is position 3, for example, and 49
    // is position 9. The PIS and COFINS enumerations have to keep the same order.
    const int k = int(cst);  // ordinal: 01 02 03 04 05 06 07 08 09 49 ...
    const bool semValores = vBC == kZero && aliq == kZero && valor == kZero && qBCProd == kZero && vAliqProd == kZero;
    const bool naoTributadoComGrupo = (k >= 3 && k <= 8) || k == 9 || k == 32;  // 04-09, 49, 99
    // Model 55 writes the group in every case. In other models an item without values is left out:
    // code 01 with all zeros gives nothing, while 04 with all zeros still gets its group, because
    // it has no values to show anyway.
    if (w.NFe.Ide.modelo != 55 && semValores && !naoTributadoComGrupo) return {};
    const std::string nome = grupo;
    TZUZuXmlNode no = w.CreateElement(nome);
    // Creates the inner element, named after the group plus an ending such as PISAliq or COFINSNT,
    // and attaches it before it has content. The rows are then added through the returned node,
    // which must refer to the attached element.
    auto filho = [&](const std::string& sufixo) {
        TZUZuXmlNode f = w.CreateElement(nome + sufixo);
        no.AppendChild(f);
        return f;
    };
    // Positions 0 and 1 are codes 01 and 02, taxed by percentage; position 2 is 03, taxed by
    // quantity; 3 to 8 are 04 to 09, with the code alone; the rest share the "Outr" element, where
    // the values choose the form.
    if (k <= 1) {
        TZUZuXmlNode f = filho("Aliq");
        for (const TLinha<T>* l : {&lCST, &lBC, &lAliq, &lValor}) f.AppendChild(Escrever(w, *l, g));
    } else if (k == 2) {
        TZUZuXmlNode f = filho("Qtde");
        for (const TLinha<T>* l : {&lCST, &lQBC, &lVAliq, &lValor}) f.AppendChild(Escrever(w, *l, g));
    } else if (k <= 8) {
        filho("NT").AppendChild(Escrever(w, lCST, g));
    } else {
        // Both forms at once lead to an alert, and then the quantity form is written. With
        // neither, the percentage form is written with zeros, so the element is complete in any
        // case.
        const bool formaAliq = vBC + aliq > kZero, formaQtde = qBCProd + vAliqProd > kZero;
        if (formaAliq && formaQtde) w.wAlerta(idAlerta, nome + "Outr", "Grupo PIS outras operações", alerta);
        TZUZuXmlNode f = filho("Outr");
        if (formaQtde)
            for (const TLinha<T>* l : {&lCST, &lQBC, &lVAliq, &lValor}) f.AppendChild(Escrever(w, *l, g));
        else
            for (const TLinha<T>* l : {&lCST, &lBC, &lAliq, &lValor}) f.AppendChild(Escrever(w, *l, g));
    }
    return no;
}

// PISST and COFINSST share theirs.
template <class T>
TZUZuXmlNode GerarST(TNFeXmlWriter& w, const T& g, const char* grupo, const TLinha<T>& lBC, const TLinha<T>& lAliq,
                     const TLinha<T>& lQBC, const TLinha<T>& lVAliq, const TLinha<T>& lValor, const TLinha<T>& lSoma,
                     bool somaInformada, const char* idAlerta, const char* alerta, const char* descricaoAlerta,
                     Currency vBC, Currency aliq, Currency qBCProd, Currency vAliqProd, Currency valor)
{
    // Unlike the main PIS and COFINS groups, this one is optional in every model: with no positive
    // value, nothing is written.
    if (!(Pos(vBC) || Pos(aliq) || Pos(qBCProd) || Pos(vAliqProd) || Pos(valor))) return {};
    const bool formaAliq = vBC + aliq > kZero, formaQtde = qBCProd + vAliqProd > kZero;
    if (formaAliq && formaQtde) w.wAlerta(idAlerta, grupo, descricaoAlerta, alerta);
    // The indicator needs version 4.0 and a value in the record. The margin is subtracted here
    // because 4.0 itself must pass, even when stored a hair below.
    const bool soma = w.NFe.infNFe.Versao >= 4.0 - 1e-9 && somaInformada;
    // Builds one complete element: the two rows of the form, the amount, and the indicator when
    // due. The same amount row closes either form.
    auto forma = [&](const TLinha<T>& a, const TLinha<T>& b) {
        TZUZuXmlNode no = w.CreateElement(grupo);
        no.AppendChild(Escrever(w, a, g));
        no.AppendChild(Escrever(w, b, g));
        no.AppendChild(Escrever(w, lValor, g));
        if (soma) no.AppendChild(Escrever(w, lSoma, g));
        return no;
    };
    // Stays empty if only the amount is filled: valor 5 with base, rate and quantity fields at
    // zero passes the first test, but neither form is built and the group is left out.
    TZUZuXmlNode resultado;
    // Both forms are built when both are given (their alerts recorded); the
    // quantity form is the one that stays.
    if (formaAliq) resultado = forma(lBC, lAliq);
    if (formaQtde) resultado = forma(lQBC, lVAliq);
    return resultado;
}

}  // namespace

// Supplies the rows and, separately, the same fields as Currency. The rows do the writing and the
// numbers decide the form, so a field changed in one place must be changed in the other.
// GerarDetImpostoCOFINS is built the same way.
TZUZuXmlNode TNFeXmlWriter::GerarDetImpostoPIS(int i)
{
    const TPIS& pis = NFe.Det.Items(i)->Imposto.PIS;
    static const TLinha<TPIS> kCST = {
        "CST", "Q06", tcStr, 2, 2, 1, V(Conv::CSTPISToStr(o.CST)), "Código da situação tributária "};
    static const TLinha<TPIS> kBC = {"vBC", "Q07", tcDe2, 1, 15, 1, V(o.vBC), "Valor da BC do ICMS"};
    static const TLinha<TPIS> kAliq = {"pPIS",   "Q08", tcTaxa,    1,
                                       kMaxTaxa, 1,     V(o.pPIS), "Alíquota do PIS (em percentual)"};
    static const TLinha<TPIS> kQBC = {"qBCProd", "Q10", tcDe4, 1, 16, 1, V(o.qBCProd), "BC da CIDE"};
    static const TLinha<TPIS> kVAliq = {"vAliqProd", "Q11", tcDe4,          1,
                                        15,          1,     V(o.vAliqProd), "Valor da alíquota (em reais)"};
    static const TLinha<TPIS> kValor = {"vPIS", "Q09", tcDe2, 1, 15, 1, V(o.vPIS), "Valor do PIS"};
    return GerarPISCOFINS(
        *this, pis, pis.CST, "PIS", kCST, kBC, kAliq, kQBC, kVAliq, kValor, "Q05",
        "As TAG <vBC> e <pPIS> não podem ser informadas em conjunto com as TAG <qBCProd> e <vAliqProd>", pis.vBC,
        pis.pPIS, pis.vPIS, pis.qBCProd, pis.vAliqProd);
}

TZUZuXmlNode TNFeXmlWriter::GerarDetImpostoCOFINS(int i)
{
    const TCOFINS& cofins = NFe.Det.Items(i)->Imposto.COFINS;
    static const TLinha<TCOFINS> kCST = {
        "CST", "S06", tcStr, 2, 2, 1, V(Conv::CSTCOFINSToStr(o.CST)), "Código da situação tributária "};
    static const TLinha<TCOFINS> kBC = {"vBC", "S07", tcDe2, 1, 15, 1, V(o.vBC), "Valor da BC do ICMS"};
    static const TLinha<TCOFINS> kAliq = {"pCOFINS", "S08", tcTaxa,       1,
                                          kMaxTaxa,  1,     V(o.pCOFINS), "Alíquota da COFINS (em percentual)"};
    static const TLinha<TCOFINS> kQBC = {"qBCProd", "S09", tcDe4, 1, 16, 1, V(o.qBCProd), "BC da CIDE"};
    static const TLinha<TCOFINS> kVAliq = {"vAliqProd", "S10", tcDe4,          1,
                                           15,          1,     V(o.vAliqProd), "Valor da alíquota (em reais)"};
    static const TLinha<TCOFINS> kValor = {"vCOFINS", "S11", tcDe2, 1, 15, 1, V(o.vCOFINS), "Valor do COFINS"};
    return GerarPISCOFINS(
        *this, cofins, cofins.CST, "COFINS", kCST, kBC, kAliq, kQBC, kVAliq, kValor, "S05",
        "As TAG <vBC> e <pCOFINS> não podem ser informadas em conjunto com as TAG <qBCProd> e <vAliqProd>", cofins.vBC,
        cofins.pCOFINS, cofins.vCOFINS, cofins.qBCProd, cofins.vAliqProd);
}

TZUZuXmlNode TNFeXmlWriter::GerarDetImpostoPISST(int i)
{
    const TPISST& st = NFe.Det.Items(i)->Imposto.PISST;
    static const TLinha<TPISST> kBC = {"vBC", "R02", tcDe2, 1, 15, 1, V(o.vBc), "Valor da BC do ICMS"};
    static const TLinha<TPISST> kAliq = {"pPIS",   "R03", tcTaxa,    1,
                                         kMaxTaxa, 1,     V(o.pPis), "Alíquota do PIS (em percentual)"};
    static const TLinha<TPISST> kQBC = {"qBCProd", "R04", tcDe4, 1, 16, 1, V(o.qBCProd), "BC da CIDE"};
    static const TLinha<TPISST> kVAliq = {"vAliqProd", "R05", tcDe4,          1,
                                          15,          1,     V(o.vAliqProd), "Valor da alíquota (em reais)"};
    static const TLinha<TPISST> kValor = {"vPIS", "R06", tcDe2, 1, 15, 1, V(o.vPIS), "Valor do PIS"};
    static const TLinha<TPISST> kSoma = {"indSomaPISST",
                                         "R07",
                                         tcStr,
                                         1,
                                         1,
                                         1,
                                         V(indSomaPISSTToStr(o.indSomaPISST)),
                                         "Indica se o valor do PIS ST compõe o valor total da NF-e"};
    // Any indicator other than ispNenhum counts as given; GerarST adds the version condition. The
    // base and rate fields are spelt vBc and pPis in this record, though the tags written are vBC
    // and pPIS.
    return GerarST(*this, st, "PISST", kBC, kAliq, kQBC, kVAliq, kValor, kSoma, st.indSomaPISST != ispNenhum, "R01",
                   "As TAG <vBC> e <pPIS> não podem ser informadas em conjunto com as TAG <qBCProd> e <vAliqProd>",
                   "Grupo PIS outras operações", st.vBc, st.pPis, st.qBCProd, st.vAliqProd, st.vPIS);
}

TZUZuXmlNode TNFeXmlWriter::GerarDetImpostoCOFINSST(int i)
{
    const TCOFINSST& st = NFe.Det.Items(i)->Imposto.COFINSST;
    static const TLinha<TCOFINSST> kBC = {"vBC", "T02", tcDe2, 1, 15, 1, V(o.vBC), "Valor da BC do ICMS"};
    static const TLinha<TCOFINSST> kAliq = {"pCOFINS", "T03", tcTaxa,       1,
                                            kMaxTaxa,  1,     V(o.pCOFINS), "Alíquota da COFINS (em percentual)"};
    static const TLinha<TCOFINSST> kQBC = {"qBCProd", "T04", tcDe4, 1, 16, 1, V(o.qBCProd), "BC da CIDE"};
    static const TLinha<TCOFINSST> kVAliq = {"vAliqProd", "T05", tcDe4,          1,
                                             15,          1,     V(o.vAliqProd), "Valor da alíquota (em reais)"};
    static const TLinha<TCOFINSST> kValor = {"vCOFINS", "T06", tcDe2, 1, 15, 1, V(o.vCOFINS), "Valor do COFINS"};
    static const TLinha<TCOFINSST> kSoma = {"indSomaCOFINSST",
                                            "T07",
                                            tcStr,
                                            1,
                                            1,
                                            1,
                                            V(indSomaCOFINSSTToStr(o.indSomaCOFINSST)),
                                            "Indica se o valor da COFINS ST compõe o valor total da NF-e"};
    // The order of the last five arguments matters: base, rate, quantity, rate in currency,
    // amount. All are Currency, so a swap would compile and quietly choose the wrong form.
    return GerarST(*this, st, "COFINSST", kBC, kAliq, kQBC, kVAliq, kValor, kSoma, st.indSomaCOFINSST != iscNenhum,
                   "T01",
                   "As TAG <vBC> e <pCOFINS> não podem ser informadas em conjunto com as TAG <qBCProd> e <vAliqProd>",
                   "Grupo de COFINS Substituição Tributária", st.vBC, st.pCOFINS, st.qBCProd, st.vAliqProd, st.vCOFINS);
}

TZUZuXmlNode TNFeXmlWriter::GerarDetImpostoISSQN(int i)
{
    const TISSQN& iss = NFe.Det.Items(i)->Imposto.ISSQN;
    // GerarDetImposto may call this on the strength of cSitTrib alone, but that field is not
    // looked at here. Such an item needs a value, a municipality or a service code as well, or it
    // gets no group.
    if (!(Pos(iss.vBC) || Pos(iss.vAliq) || Pos(iss.vISSQN) || iss.cMunFG >= 1 || !iss.cListServ.empty())) return {};
    static const TLinha<TISSQN> kInicio[] = {
        {"vBC", "U02", tcDe2, 1, 15, 1, V(o.vBC), "Valor da Base de Cálculo do ISSQN"},
        {"vAliq", "U03", tcTaxa, 1, kMaxTaxa, 1, V(o.vAliq), "Alíquota"},
        {"vISSQN", "U04", tcDe2, 1, 15, 1, V(o.vISSQN), "Valor do Imposto sobre Serviço de Qualquer Natureza"},
        {"cMunFG", "U05", tcInt, 7, 7, 1, V(o.cMunFG), "Código do Município FG", C(ValidarMunicipio(o.cMunFG))},
    };
    TZUZuXmlNode no = CreateElement("ISSQN");
    EscreverLinhas(*this, no, iss, kInicio);

    const bool v310 = Versao(3.1);
    // Reduces the code to digits for the list check only: from 3.1, "14.01" becomes "1401",
    // skipping the character at the separator's place. The size test matters, because substr
    // starting at 3 throws on text shorter than three characters.
    const std::string servico =
        v310 ? iss.cListServ.substr(0, 2) + (iss.cListServ.size() > 3 ? iss.cListServ.substr(3, 2) : std::string())
             : iss.cListServ;
    // The code is written as given, separator included, which explains the five characters from
    // 3.1 and the three to four before it.
    no.AppendChild(AddNode(tcStr, "U06", "cListServ", v310 ? 5 : 3, v310 ? 5 : 4, 1, iss.cListServ,
                           "Lista Prestação de Serviços"));
    // The check is optional and an empty code is not reported here. Text that is not a number
    // becomes 0 and is judged by ValidarCListServ as such. The alert does not keep the row from
    // being written.
    if (Opcoes().ValidarListaServicos && !iss.cListServ.empty() && !ValidarCListServ(StrToIntDef(servico, 0)))
        wAlerta("U06", "cListServ", "Lista Prestação de Serviços", ERR_MSG_INVALIDO);
    // cSitTrib exists only in layouts from 2.0 up to, but not including, 3.0. In others the field
    // still plays a part, as GerarDetImposto uses it to recognise a service.
    if (Versao(2.0) && !Versao(3.0))
        no.AppendChild(AddNode(tcStr, "U07", "cSitTrib", 1, 1, 1, ISSQNcSitTribToStr(iss.cSitTrib),
                               "Código de Tributação do ISSQN"));
    // The remaining rows belong to 3.1 and later, so older layouts end here. Among them only
    // indISS and indIncentivo are required.
    if (!v310) return no;
    static const TLinha<TISSQN> kFim[] = {
        {"vDeducao", "U07", tcDe2, 1, 15, 0, V(o.vDeducao), "Valor da Dedução"},
        {"vOutro", "U08", tcDe2, 1, 15, 0, V(o.vOutro), "Valor Outras Deduções"},
        {"vDescIncond", "U09", tcDe2, 1, 15, 0, V(o.vDescIncond), "Valor Desconto Incondicionado"},
        {"vDescCond", "U10", tcDe2, 1, 15, 0, V(o.vDescCond), "Valor Desconto Condicionado"},
        {"vISSRet", "U12", tcDe2, 1, 15, 0, V(o.vISSRet), "Valor Retenção ISS"},
        {"indISS", "U13", tcStr, 1, 1, 1, V(indISSToStr(o.indISS)), "Indicador da Exigibilidade do ISS"},
        {"cServico", "U14", tcStr, 1, 20, 0, V(o.cServico), "Código do Serviço"},
        {"cMun", "U15", tcInt, 1, 7, 0, V(o.cMun), "Código IBGE do município"},
        {"cPais", "U16", tcInt, 1, 4, 0, V(o.cPais), "Código do País"},
        {"nProcesso", "U17", tcStr, 1, 30, 0, V(o.nProcesso), "Número do Processo"},
        {"indIncentivo", "U18", tcStr, 1, 1, 1, V(Conv::indIncentivoToStr(o.indIncentivo)),
         "Indicador de Incentivo Fiscal"},
    };
    EscreverLinhas(*this, no, iss, kFim);
    return no;
}

// Writes the group without looking at the values; the decision lies with GerarDetImposto, which
// tests pICMSInterPart. Called from elsewhere without that test, it would give an item a group
// full of zeros.
TZUZuXmlNode TNFeXmlWriter::GerarDetImpostoICMSUFDest(int i)
{
    static const TLinha<TICMSUFDest> kUFDest[] = {
        {"vBCUFDest", "NA03", tcDe2, 1, 15, 1, V(o.vBCUFDest), "Valor da BC do ICMS na UF do destinatário"},
        {"vBCFCPUFDest", "NA04", tcDe2, 1, 15, 1, V(o.vBCFCPUFDest), "Valor da BC do ICMS na UF do destinatário",
         nullptr, 4.0},
        {"pFCPUFDest", "NA05", tcTaxa, 1, kMaxTaxa, 1, V(o.pFCPUFDest),
         "Alíquota do ICMS realtivo ao Fundo de Combate à Pobreza"},
        {"pICMSUFDest", "NA07", tcTaxa, 1, kMaxTaxa, 1, V(o.pICMSUFDest), "Alíquota interna da UF do destinatário"},
        {"pICMSInter", "NA09", tcDe2, 1, 5, 1, V(o.pICMSInter), "Alíquota interestadual das UF envolvidas"},
        {"pICMSInterPart", "NA11", tcTaxa, 1, kMaxTaxa, 1, V(o.pICMSInterPart),
         "Percentual provisório de partilha entre os Estados"},
        {"vFCPUFDest", "NA13", tcDe2, 1, 15, 1, V(o.vFCPUFDest),
         "Valor do ICMS realtivo ao Fundo de Combate à Pobreza"},
        {"vICMSUFDest", "NA15", tcDe2, 1, 15, 1, V(o.vICMSUFDest),
         "Valor do ICMS de partilha para a UF do destinatário"},
        {"vICMSUFRemet", "NA17", tcDe2, 1, 15, 1, V(o.vICMSUFRemet),
         "Valor do ICMS de partilha para a UF do remetente"},
    };
    TZUZuXmlNode no = CreateElement("ICMSUFDest");
    EscreverLinhas(*this, no, NFe.Det.Items(i)->Imposto.ICMSUFDest, kUFDest);
    return no;
}

// Returns a group in every case, even with zero values, so the caller decides whether the item is
// a return. The inner IPI element has only its name in common with the tax group above: it holds
// just the returned amount.
TZUZuXmlNode TNFeXmlWriter::GerarDetDevol(int i)
{
    const TDetCollectionItem& det = *NFe.Det.Items(i);
    TZUZuXmlNode no = CreateElement("impostoDevol");
    no.AppendChild(AddNode(tcDe2, "U51", "pDevol", 1, 5, 1, det.pDevol, "Percentual da Mercadoria Devolvida"));
    TZUZuXmlNode ipi = CreateElement("IPI");
    ipi.AppendChild(AddNode(tcDe2, "U61", "vIPIDevol", 1, 15, 1, det.vIPIDevol, "Valor do IPI Devolvido"));
    no.AppendChild(ipi);
    return no;
}

TZUZuXmlNode TNFeXmlWriter::GerarDetObsItem(int i)
{
    const TDetCollectionItem& det = *NFe.Det.Items(i);
    // The text decides whether a note is written, not the field name. An xCampo filled in without
    // its text is dropped without an alert.
    if (det.obsCont.xTexto.empty() && det.obsFisco.xTexto.empty()) return {};
    auto obs = [&](const TobsItem& item, const char* grupo, const char* idCampo, const char* idTexto) {
        TZUZuXmlNode no = CreateElement(grupo);
        no.SetAttribute("xCampo", item.xCampo);
        // Trimming serves the two checks only; the attribute above keeps the text as given. A name
        // of blanks is thus reported as empty but still written, and one of 20 characters followed
        // by blanks is not reported as too long.
        const std::string campo = Trim(item.xCampo);
        if (Length(campo) > 20) wAlerta(idCampo, "xCampo", "Identificação do Campo", ERR_MSG_MAIOR);
        else if (campo.empty())
            wAlerta(idCampo, "xCampo", "Identificação do Campo", ERR_MSG_VAZIO);
        no.AppendChild(AddNode(tcStr, idTexto, "xTexto", 1, 60, 1, item.xTexto, "Conteúdo do Campo"));
        return no;
    };
    TZUZuXmlNode no = CreateElement("obsItem");
    if (!det.obsCont.xTexto.empty()) no.AppendChild(obs(det.obsCont, "obsCont", "VA03", "VA04"));
    if (!det.obsFisco.xTexto.empty()) no.AppendChild(obs(det.obsFisco, "obsFisco", "VA06", "VA07"));
    return no;
}

// Delivers its nodes through the gCred parameter, whose earlier content is replaced by the
// assignment, because an item may have several credits and they have no common parent element
// here.
void TNFeXmlWriter::GerarDetProdgCred(int i, std::vector<TZUZuXmlNode>& gCred)
{
    static const TLinha<TCredPresumidoCollectionItem> kCred[] = {
        {"cCredPresumido", "I05h", tcStr, 8, 10, 1, V(o.cCredPresumido),
         "Código de Benefício Fiscal de Crédito Presumido na UF aplicado ao item"},
        {"pCredPresumido", "I05i", tcTaxa, 1, kMaxTaxa, 1, V(o.pCredPresumido), "Percentual do Crédito Presumido"},
        {"vCredPresumido", "I05j", tcDe2, 1, 15, 1, V(o.vCredPresumido), "Valor do Crédito Presumido"},
    };
    const TCredPresumidoCollection& lista = NFe.Det.Items(i)->Prod.CredPresumido;
    gCred = EscreverLista(*this, lista, "gCred", kCred);
    // More than four entries raise an alert after the list has been built; the nodes are not cut
    // back to four here.
    if (lista.Count() > 4) wAlerta("I05g", "gCred", "Quantidade de Documento Fiscal", AlertaOcorrencias(4));
}
