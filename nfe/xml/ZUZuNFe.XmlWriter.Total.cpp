// This source is compiled on its own, not in a batch of its library: its file-scope helpers and constants share their
// names with those of its neighbours.
// The writer's groups after the items: totals, billing, transport, payment,
// the closing groups (intermediary, additional information, export, public
// purchase, sugar cane, technical responsible), the two reform groups at the
// end of ide and the authorisation protocol.

#include "platform/uSysUtils.h"
#include "platform/uTimeZones.h"

#include "nfe/xml/ZUZuDFeUtil.h"
#include "nfe/xml/ZUZuNFe.XmlWriter.Linhas.h"

using namespace nfe_xml;
namespace Conv = ZUZuDFe::Conversao;

namespace {

const Currency kZero(0);
// Decides whether an amount counts as filled in. The test is strict, so zero and negative amounts
// both answer false: 0.01 opens a group, 0 and -5 do not.
bool Pos(Currency c) { return c > kZero; }

}  // namespace

// ------------------------------------------------------------------ totals

TZUZuXmlNode TNFeXmlWriter::GerarTotal()
{
    // Builds total from parts that decide for themselves whether they exist. GerarTotalISSQNtot
    // and GerarTotalretTrib hand back an empty node when they have no positive amount to show, and
    // that result goes into AppendChild without a test here. The append order is the element
    // order, so a new part has to be inserted at its place in the layout.
    TZUZuXmlNode no = CreateElement("total");
    no.AppendChild(GerarTotalICMSTotal());
    no.AppendChild(GerarTotalISSQNtot());
    no.AppendChild(GerarTotalretTrib());
    no.AppendChild(Gerar_IBSCBSTot(NFe.Total.IBSCBSTot));
    // vNFTot is a child of total itself, not of ICMSTot where vNF stands, and it is optional,
    // unlike vNF.
    no.AppendChild(AddNode(tcDe2, "W60", "vNFTot", 1, 15, 0, NFe.Total.vNFTot,
                           "Valor Total da NF considerando os impostos por fora IBS, CBS e IS"));
    return no;
}

// ICMSTot has no presence test: the element is created even when every total is zero. The rows
// read the totals object through o, so the static table holds no document's values and can serve
// one call after another.
TZUZuXmlNode TNFeXmlWriter::GerarTotalICMSTotal()
{
    // Each row gives name, identifier, format, smallest and largest length, occurrence, value and
    // description, then an optional check and version. Occurrence 1 marks a required total such as
    // vBC, 0 an optional one such as vFCPUFDest. A row that needs a version but no check must pass
    // nullptr first, as vFCP does with 4.0, since the version comes last.
    static const TLinha<TICMSTot> kICMSTot[] = {
        {"vBC", "W03", tcDe2, 1, 15, 1, V(o.vBC), "Valor da BC do ICMS"},
        {"vICMS", "W04", tcDe2, 1, 15, 1, V(o.vICMS), "Valor do ICMS"},
        {"vICMSDeson", "W04a", tcDe2, 1, 15, 1, V(o.vICMSDeson), "Valor do ICMS Desoneração", nullptr, 3.1},
        {"vFCPUFDest", "W04c", tcDe2, 1, 15, 0, V(o.vFCPUFDest), "Valor do ICMS", nullptr, 3.1},
        {"vICMSUFDest", "W04e", tcDe2, 1, 15, 0, V(o.vICMSUFDest), "Valor do ICMS", nullptr, 3.1},
        {"vICMSUFRemet", "W04g", tcDe2, 1, 15, 0, V(o.vICMSUFRemet), "Valor do ICMS", nullptr, 3.1},
        {"vFCP", "W04h", tcDe2, 1, 15, 1, V(o.vFCP), "Valor do ICMS relativo ao Fundo de Combate à Pobreza (FCP)",
         nullptr, 4.0},
        {"vBCST", "W05", tcDe2, 1, 15, 1, V(o.vBCST), "Valor da BC do ICMS ST"},
        {"vST", "W06", tcDe2, 1, 15, 1, V(o.vST), "Valor TOTAL Icms substituição Tributária"},
        {"vFCPST", "W06a", tcDe2, 1, 15, 1, V(o.vFCPST), "Valor do FCP retido por Substituição Tributária", nullptr,
         4.0},
        {"vFCPSTRet", "W06b", tcDe2, 1, 15, 1, V(o.vFCPSTRet), "Valor do FCP retido por Substituição Tributária",
         nullptr, 4.0},
        {"qBCMono", "W06b1", tcDe2, 1, 15, 0, V(o.qBCMono), "Quantidade tributada", nullptr, 4.0},
        {"vICMSMono", "W06c", tcDe2, 1, 15, 0, V(o.vICMSMono), "Valor do ICMS próprio", nullptr, 4.0},
        {"qBCMonoReten", "W06c1", tcDe2, 1, 15, 0, V(o.qBCMonoReten), "Quantidade tributada sujeita a retenção",
         nullptr, 4.0},
        {"vICMSMonoReten", "W06d", tcDe2, 1, 15, 0, V(o.vICMSMonoReten), "Valor do ICMS com retenção", nullptr, 4.0},
        {"qBCMonoRet", "W06d1", tcDe2, 1, 15, 0, V(o.qBCMonoRet), "Quantidade tributada retida anteriormente", nullptr,
         4.0},
        {"vICMSMonoRet", "W06e", tcDe2, 1, 15, 0, V(o.vICMSMonoRet), "Valor do ICMS retido anteriormente", nullptr,
         4.0},
        {"vProd", "W07", tcDe2, 1, 15, 1, V(o.vProd), "Valor Total Bruto dos Produtos ou Serviços"},
        {"vFrete", "W08", tcDe2, 1, 15, 1, V(o.vFrete), "Valor Total do Frete"},
        {"vSeg", "W09", tcDe2, 1, 15, 1, V(o.vSeg), "Valor Total do Seguro"},
        {"vDesc", "W10", tcDe2, 1, 15, 1, V(o.vDesc), "Valor do desconto"},
        {"vII", "W11", tcDe2, 1, 15, 1, V(o.vII), "Valor do Imposto de Importação"},
        {"vIPI", "W12", tcDe2, 1, 15, 1, V(o.vIPI), "Valor do Imposto sobre Produtos Industrializados"},
        {"vIPIDevol", "W12a", tcDe2, 1, 15, 1, V(o.vIPIDevol), "Valor do IPI Devolvido", nullptr, 4.0},
        {"vPIS", "W13", tcDe2, 1, 15, 1, V(o.vPIS), "Valor do PIS"},
        {"vCOFINS", "W14", tcDe2, 1, 15, 1, V(o.vCOFINS), "Valor do COFINS"},
        {"vOutro", "W15", tcDe2, 1, 15, 1, V(o.vOutro), "Outras Despesas Acessórias"},
        {"vNF", "W16", tcDe2, 1, 15, 1, V(o.vNF), "Valor Total do DF-e"},
        {"vTotTrib", "W16a", tcDe2, 1, 15, 0, V(o.vTotTrib), "Valor Aproximado Total de Tributos"},
    };
    TZUZuXmlNode no = CreateElement("ICMSTot");
    EscreverLinhas(*this, no, NFe.Total.ICMSTot, kICMSTot);
    return no;
}

// Writes the service totals only when one of five amounts is positive. The date, deductions,
// discounts and retention lower in the table do not open the group: with vServ, vBC, vISS, vPIS
// and vCOFINS at 0 and vDeducao at 50, the result is an empty node and the deduction is not
// written.
TZUZuXmlNode TNFeXmlWriter::GerarTotalISSQNtot()
{
    const TISSQNtot& t = NFe.Total.ISSQNtot;
    if (!(Pos(t.vServ) || Pos(t.vBC) || Pos(t.vISS) || Pos(t.vPIS) || Pos(t.vCOFINS))) return {};
    static const TLinha<TISSQNtot> kISSQNtot[] = {
        {"vServ", "W18", tcDe2, 1, 15, 0, V(o.vServ),
         "Valor total dos Serviços sob não incidência ou não Tributados pelo ICMS  / Valor do Serviço"},
        {"vBC", "W19", tcDe2, 1, 15, 0, V(o.vBC), "Valor da BC do ICMS"},
        {"vISS", "W20", tcDe2, 1, 15, 0, V(o.vISS), "Valor do Imposto sobre Serviço"},
        {"vPIS", "W21", tcDe2, 1, 15, 0, V(o.vPIS), "Valor do PIS"},
        {"vCOFINS", "W22", tcDe2, 1, 15, 0, V(o.vCOFINS), "Valor do COFINS"},
        {"dCompet", "W22a", tcDat, 10, 10, 1, V(o.dCompet), "Data da Prestação do Serviço", nullptr, 3.1},
        {"vDeducao", "W22b", tcDe2, 1, 15, 0, V(o.vDeducao), "Valor da Dedução", nullptr, 3.1},
        {"vOutro", "W22c", tcDe2, 1, 15, 0, V(o.vOutro), "Valor Outras Deduções", nullptr, 3.1},
        {"vDescIncond", "W22d", tcDe2, 1, 15, 0, V(o.vDescIncond), "Valor Desconto Incondicionado", nullptr, 3.1},
        {"vDescCond", "W22e", tcDe2, 1, 15, 0, V(o.vDescCond), "Valor Desconto Condicionado", nullptr, 3.1},
        {"vISSRet", "W22f", tcDe2, 1, 15, 0, V(o.vISSRet), "Valor Retenção ISS", nullptr, 3.1},
    };
    TZUZuXmlNode no = CreateElement("ISSQNtot");
    EscreverLinhas(*this, no, t, kISSQNtot);
    // cRegTrib stays out of the table because it depends on two conditions, the version that the
    // 3.1 rows also carry and a regime other than RTISSNenhum. It is appended after the rows,
    // which keeps it last in the group.
    if (Versao(3.1) && t.cRegTrib != RTISSNenhum)
        no.AppendChild(AddNode(tcStr, "W22g", "cRegTrib", 1, 1, 0, Conv::RegTribISSQNToStr(t.cRegTrib),
                               "Código do Regime Especial de Tributação"));
    return no;
}

// The seven amounts tested here are the same seven the table writes, so a new withheld amount
// belongs in both places. Added to the table alone, it would be lost whenever the others are all
// zero. One positive amount is enough to open retTrib, for example vRetPrev of 10 with the rest at
// 0.
TZUZuXmlNode TNFeXmlWriter::GerarTotalretTrib()
{
    const TretTrib& t = NFe.Total.retTrib;
    if (!(Pos(t.vRetPIS) || Pos(t.vRetCOFINS) || Pos(t.vRetCSLL) || Pos(t.vBCIRRF) || Pos(t.vIRRF) ||
          Pos(t.vBCRetPrev) || Pos(t.vRetPrev)))
        return {};
    static const TLinha<TretTrib> kretTrib[] = {
        {"vRetPIS", "W24", tcDe2, 1, 15, 0, V(o.vRetPIS), "Valor Retido do PIS"},
        {"vRetCOFINS", "W25", tcDe2, 1, 15, 0, V(o.vRetCOFINS), "Valor Retido do COFINS"},
        {"vRetCSLL", "W26", tcDe2, 1, 15, 0, V(o.vRetCSLL),
         "Valor Retido da CONTRIBUIÇÃO SOCIAL SOBRE O LUCRO LÍQUIDO"},
        {"vBCIRRF", "W27", tcDe2, 1, 15, 0, V(o.vBCIRRF), "Base de Cálculo do IRRF"},
        {"vIRRF", "W28", tcDe2, 1, 15, 0, V(o.vIRRF), "Valor do Imposto de Renda Retido na Fonte"},
        {"vBCRetPrev", "W29", tcDe2, 1, 15, 0, V(o.vBCRetPrev), "Base de Cálculo da Retenção da Previdência Social"},
        {"vRetPrev", "W30", tcDe2, 1, 15, 0, V(o.vRetPrev), "Valor da Retenção da Previdência Social"},
    };
    TZUZuXmlNode no = CreateElement("retTrib");
    EscreverLinhas(*this, no, t, kretTrib);
    return no;
}

// ----------------------------------------------------------------- billing

TZUZuXmlNode TNFeXmlWriter::GerarCobr()
{
    const TFat& fat = NFe.Cobr.Fat;
    // The same test as in GerarCobrFat, and the two have to stay alike. If this one were looser,
    // cobr could be opened while GerarCobrFat returned nothing, leaving an element with no
    // content. An invoice number made of blanks counts as absent because it is trimmed first.
    const bool temFatura = !Trim(fat.nFat).empty() || Pos(fat.vOrig) || Pos(fat.vDesc) || Pos(fat.vLiq);
    // Instalments alone are enough: with no invoice data but two entries in Dup, cobr is written
    // holding two dup elements and no fat.
    if (!temFatura && NFe.Cobr.Dup.Count() == 0) return {};
    TZUZuXmlNode no = CreateElement("cobr");
    no.AppendChild(GerarCobrFat());
    AppendAll(no, GerarCobrDup());
    return no;
}

TZUZuXmlNode TNFeXmlWriter::GerarCobrFat()
{
    const TFat& fat = NFe.Cobr.Fat;
    if (!(!Trim(fat.nFat).empty() || Pos(fat.vOrig) || Pos(fat.vDesc) || Pos(fat.vLiq))) return {};
    // The conditional covers the whole conjunction: occ is 1 only when the option is on and
    // Versao(4.0) holds, otherwise 0. With 1, all four fields are required as soon as one of them
    // has opened the group, so an invoice with just vLiq set still asks for nFat.
    const short occ = Opcoes().CamposFatObrigatorios && Versao(4.0) ? 1 : 0;
    TZUZuXmlNode no = CreateElement("fat");
    no.AppendChild(AddNode(tcStr, "Y03", "nFat", 1, 60, occ, fat.nFat, "Número da fatura"));
    no.AppendChild(AddNode(tcDe2, "Y04", "vOrig", 1, 15, occ, fat.vOrig, "Valor Original da Fatura"));
    no.AppendChild(AddNode(tcDe2, "Y05", "vDesc", 1, 15, occ, fat.vDesc, "Valor do desconto"));
    no.AppendChild(AddNode(tcDe2, "Y06", "vLiq", 1, 15, occ, fat.vLiq, "Valor Líquido da Fatura"));
    return no;
}

std::vector<TZUZuXmlNode> TNFeXmlWriter::GerarCobrDup()
{
    // Number and due date share this occurrence, required under Versao(4.0) and optional
    // otherwise; vDup is required in both cases.
    const short occ = Versao(4.0) ? 1 : 0;
    std::vector<TZUZuXmlNode> result;
    const TDupCollection& lista = NFe.Cobr.Dup;
    for (int k = 0; k < lista.Count(); ++k) {
        const TDupCollectionItem& dup = *lista.Items(k);
        TZUZuXmlNode no = CreateElement("dup");
        no.AppendChild(AddNode(tcStr, "Y08", "nDup", 1, 60, occ, dup.nDup, "Número da duplicata"));
        no.AppendChild(
            AddNode(tcDat, "Y09", "dVenc", 10, 10, occ, Variant::FromDateTime(dup.dVenc), "Data de vencimento"));
        no.AppendChild(AddNode(tcDe2, "Y10", "vDup", 1, 15, 1, dup.vDup, "Valor da duplicata"));
        result.push_back(no);
    }
    // The count is checked after the elements are built and does no more than raise an alert. With
    // 121 entries all 121 dup elements are returned, and the alert quotes the limit of 120.
    AlertaSeExcede(size_t(lista.Count()), 120, "Y07", "dup", "Duplicatas");
    return result;
}

// --------------------------------------------------------------- transport

TZUZuXmlNode TNFeXmlWriter::GerarTransp()
{
    // transp is written for every document because modFrete is required; the groups under it come
    // back as an empty node or an empty list when they have no data. The calls follow the order of
    // the layout, with the trailers between veicTransp and vagao and the volumes last.
    TZUZuXmlNode no = CreateElement("transp");
    no.AppendChild(
        AddNode(tcStr, "X02", "modFrete", 1, 1, 1, modFreteToStr(NFe.Transp.modFrete), "Modalidade do Frete"));
    no.AppendChild(GerarTranspTransporta());
    no.AppendChild(GerarTranspRetTransp());
    no.AppendChild(GerarTranspVeicTransp());
    AppendAll(no, GerarTranspReboque());
    no.AppendChild(AddNode(tcStr, "X25a", "vagao", 1, 20, 0, NFe.Transp.vagao, "Identificação do vagão"));
    no.AppendChild(AddNode(tcStr, "X25b", "balsa", 1, 20, 0, NFe.Transp.balsa, "Identificação da balsa"));
    AppendAll(no, GerarTranspVol());
    return no;
}

// A carrier exists when at least one of its six texts has something other than blanks. The fields
// inside are then handled one by one, so a carrier known by name alone still gets its transporta
// element.
TZUZuXmlNode TNFeXmlWriter::GerarTranspTransporta()
{
    const TTransporta& t = NFe.Transp.Transporta;
    if (Trim(t.CNPJCPF).empty() && Trim(t.xNome).empty() && Trim(t.IE).empty() && Trim(t.xEnder).empty() &&
        Trim(t.xMun).empty() && Trim(t.UF).empty())
        return {};
    TZUZuXmlNode no = CreateElement("transporta");
    // The number is not demanded from a carrier, so AddNodeCNPJCPF, which has X04 and X05 to
    // choose from, is called only when there is something to judge.
    if (!Trim(t.CNPJCPF).empty()) no.AppendChild(AddNodeCNPJCPF("X04", "X05", t.CNPJCPF, true, true));
    // The registration is reduced once, and the result serves both the IE element and the test at
    // the end: the word ISENTO is kept, and a text without digits becomes empty.
    const std::string ie = DigitosOuIsento(t.IE);
    no.AppendChild(AddNode(tcStr, "X06", "xNome", 1, 60, 0, t.xNome, "Razão social ou Nome"));
    no.AppendChild(AddNode(tcStr, "X07", "IE", 2, 14, 0, ie, "Inscrição Estadual"));
    no.AppendChild(AddNode(tcStr, "X08", "xEnder", 1, 60, 0, t.xEnder, "Endereço Completo"));
    no.AppendChild(AddNode(tcStr, "X09", "xMun", 1, 60, 0, t.xMun, "Nome do município"));
    if (!Trim(t.UF).empty()) {
        no.AppendChild(AddNode(tcStr, "X10", "UF", 1, 2, 0, t.UF, "Sigla da UF"));
        // The state is validated only when given. An invalid one is reported beside its element,
        // which has been written all the same.
        if (!ValidarUF(t.UF)) wAlerta("X10", "UF", "Sigla da UF", ERR_MSG_INVALIDO);
    }
    // ValidarIE gets the registration as held, together with the carrier's state, while the
    // reduced text decides whether to call it at all. ISENTO is exempt, and "ABC", reduced to
    // nothing, is treated as no registration and raises no alert.
    if (ie != "ISENTO" && Opcoes().ValidarInscricoes && !ie.empty() && !ValidarIE(t.IE, t.UF))
        wAlerta("X07", "IE", "Inscrição Estadual", ERR_MSG_INVALIDO);
    return no;
}

TZUZuXmlNode TNFeXmlWriter::GerarTranspRetTransp()
{
    const TretTransp& r = NFe.Transp.retTransp;
    // Any one of these values opens the group, and from then on every row is required. A freight
    // value of 100 with no CFOP therefore still puts forward CFOP as a required field instead of
    // leaving it out.
    if (!(Pos(r.vServ) || Pos(r.vBCRet) || Pos(r.pICMSRet) || Pos(r.vICMSRet) || !Trim(r.CFOP).empty() || r.cMunFG > 0))
        return {};
    // CFOP is cut to its digits before the fixed length of four applies, so "5.353" is passed on
    // as "5353". cMunFG is an integer passed as text with a length of seven, while its check runs
    // on the number itself.
    static const TLinha<TretTransp> kRetTransp[] = {
        {"vServ", "X12", tcDe2, 1, 15, 1, V(o.vServ),
         "Valor total dos Serviços sob não incidência ou não Tributados pelo ICMS  / Valor do Serviço"},
        {"vBCRet", "X13", tcDe2, 1, 15, 1, V(o.vBCRet), "BC da Retenção do ICMS"},
        {"pICMSRet", "X14", tcDe2, 1, 5, 1, V(o.pICMSRet), "Alíquota da Retenção"},
        {"vICMSRet", "X15", tcDe2, 1, 15, 1, V(o.vICMSRet), "Valor do ICMS Retido"},
        {"CFOP", "X16", tcEsp, 4, 4, 1, V(SoDigitos(o.CFOP)), "CFOP"},
        {"cMunFG", "X17", tcStr, 7, 7, 1, V(IntToStr(o.cMunFG)), "Código do Município FG",
         C(ValidarMunicipio(o.cMunFG))},
    };
    TZUZuXmlNode no = CreateElement("retTransp");
    EscreverLinhas(*this, no, r, kRetTransp);
    return no;
}

namespace {

// veicTransp and each reboque carry the same three fields.
template <class T>
TZUZuXmlNode Veiculo(TNFeXmlWriter& w, const T& v, const char* grupo, const char* idPlaca, const char* idUF,
                     const char* idRNTC)
{
    // A template, because the vehicle and trailer types need nothing in common but placa, UF and
    // RNTC. As a free function it reaches the document and the alerts through w, and the
    // identifiers come from the caller so that an alert points to the right group.
    TZUZuXmlNode no = w.CreateElement(grupo);
    no.AppendChild(w.AddNode(tcStr, idPlaca, "placa", 6, 7, 1, v.placa, "Placa do Veículo"));
    no.AppendChild(w.AddNode(tcStr, idUF, "UF", 2, 2, 0, v.UF, "Sigla da UF"));
    // An empty UF is allowed and skipped; a filled one that fails the check is reported under the
    // caller's identifier.
    if (!v.UF.empty() && !ValidarUF(v.UF)) w.wAlerta(idUF, "UF", "Sigla da UF", ERR_MSG_INVALIDO);
    no.AppendChild(
        w.AddNode(tcStr, idRNTC, "RNTC", 1, 20, 0, v.RNTC, "Registro Nacional de Transportador de Carga (ANTT)"));
    return no;
}

}  // namespace

// The emptiness test sits here and not in Veiculo, where placa is required: without it, a document
// with no vehicle would get a veicTransp element lacking its plate. Trailers have no such test,
// since each list entry stands for one.
TZUZuXmlNode TNFeXmlWriter::GerarTranspVeicTransp()
{
    const TveicTransp& v = NFe.Transp.veicTransp;
    if (Trim(v.placa).empty() && Trim(v.UF).empty() && Trim(v.RNTC).empty()) return {};
    return Veiculo(*this, v, "veicTransp", "X19", "X20", "X21");
}

std::vector<TZUZuXmlNode> TNFeXmlWriter::GerarTranspReboque()
{
    const TReboqueCollection& lista = NFe.Transp.Reboque;
    // Five trailers pass and the sixth raises the alert; the loop below still writes every entry.
    AlertaSeExcede(size_t(lista.Count()), 5, "X22", "reboque", "Reboque");
    std::vector<TZUZuXmlNode> result;
    for (int k = 0; k < lista.Count(); ++k)
        result.push_back(Veiculo(*this, *lista.Items(k), "reboque", "X23", "X24", "X25"));
    return result;
}

std::vector<TZUZuXmlNode> TNFeXmlWriter::GerarTranspVol()
{
    // qVol is the one required row, so each volume entry puts forward a quantity even when the
    // other fields are blank. The weights are formatted with tcDe3, not with the tcDe2 of the
    // money amounts.
    static const TLinha<TVolCollectionItem> kVol[] = {
        {"qVol", "X27", tcInt, 1, 15, 1, V(o.qVol), "Quantidade de volumes transportados"},
        {"esp", "X28", tcStr, 1, 60, 0, V(o.esp), "Espécie dos volumes transportados"},
        {"marca", "X29", tcStr, 1, 60, 0, V(o.marca), "Marca dos volumes transportados"},
        {"nVol", "X30", tcStr, 1, 60, 0, V(o.nVol), "Numeração dos volumes transportados"},
        {"pesoL", "X31", tcDe3, 1, 15, 0, V(o.pesoL), "Peso Líquido (em kg)"},
        {"pesoB", "X32", tcDe3, 1, 15, 0, V(o.pesoB), "Peso Bruto (em kg)"},
    };
    std::vector<TZUZuXmlNode> result;
    for (int k = 0; k < NFe.Transp.Vol.Count(); ++k) {
        TZUZuXmlNode no = CreateElement("vol");
        EscreverLinhas(*this, no, *NFe.Transp.Vol.Items(k), kVol);
        // The seals follow the volume's own rows inside the same vol. The index is passed, not the
        // item, because GerarTranspVolLacres looks the volume up again, so k has to stay the
        // position in Vol.
        AppendAll(no, GerarTranspVolLacres(k));
        result.push_back(no);
    }
    return result;
}

// i must be a valid position in NFe.Transp.Vol, as the loop in GerarTranspVol supplies it. A
// volume without seals gives an empty list, from which AppendAll adds nothing.
std::vector<TZUZuXmlNode> TNFeXmlWriter::GerarTranspVolLacres(int i)
{
    std::vector<TZUZuXmlNode> result;
    const TLacresCollection& lista = NFe.Transp.Vol.Items(i)->Lacres;
    for (int k = 0; k < lista.Count(); ++k) {
        TZUZuXmlNode no = CreateElement("lacres");
        no.AppendChild(AddNode(tcStr, "X34", "nLacre", 1, 60, 1, lista.Items(k)->nLacre, "Número dos Lacres"));
        result.push_back(no);
    }
    return result;
}

// ----------------------------------------------------------------- payment

std::vector<TZUZuXmlNode> TNFeXmlWriter::Gerarpag()
{
    // One payment is spread over three tables because its parts have different conditions: the
    // general rows are passed on for each payment, the transactional pair when one of its fields
    // is filled, and the card rows go into an element of their own. indPag carries 4.0 here, since
    // GerarIde writes an indPag for the document when Versao(4.0) does not hold.
    static const TLinha<TpagCollectionItem> kPagamento[] = {
        {"indPag", "YA01b", tcStr, 1, 1, 0, V(IndpagToStrEX(o.indPag)), "Indicador da forma de pagamento", nullptr,
         4.0},
        {"tPag", "YA02", tcStr, 2, 2, 1, V(FormaPagamentoToStr(o.tPag)), "Forma de Pagamento"},
        {"xPag", "YA02a", tcStr, 2, 60, 0, V(o.xPag), "Descrição da forma de Pagamento"},
        {"vPag", "YA03", tcDe2, 1, 15, 1, V(o.vPag), "Valor do Pagamento"},
        {"dPag", "YA03a", tcDat, 10, 10, 0, V(o.dPag), "Data de pagamento do Documento de Arrecadação"},
    };
    static const TLinha<TpagCollectionItem> kTransacional[] = {
        {"CNPJPag", "YA03c", tcStr, 14, 14, 1, V(o.CNPJPag), "CNPJ Transacional do Pagamento"},
        {"UFPag", "YA03d", tcStr, 2, 2, 1, V(o.UFPag),
         "UF do CNPJ do estabelecimento onde o pagamento foi processado/transacionado/recebido"},
    };
    static const TLinha<TpagCollectionItem> kCartao[] = {
        {"tpIntegra", "YA04a", tcStr, 1, 1, 1, V(Conv::tpIntegraToStr(o.tpIntegra)),
         "Tipo de Integração para pagamento"},
        {"CNPJ", "YA05", tcStr, 14, 14, 0, V(o.CNPJ), "CNPJ(MF)"},
        {"tBand", "YA06", tcStr, 2, 2, 0, V(BandeiraCartaoToStr(o.tBand)), "Bandeira da Operadora de Cartão"},
        {"cAut", "YA07", tcStr, 1, 128, 0, V(o.cAut), "Número da Autorização"},
        {"CNPJReceb", "YA07a", tcStr, 14, 14, 0, V(o.CNPJReceb), "CNPJ do beneficiário do pagamento"},
        {"idTermPag", "YA07b", tcStr, 0, 40, 0, V(o.idTermPag), "Identificador do terminal de pagamento"},
    };
    // Fills the element it is given. The node is taken by value, yet the caller's det or pag
    // receives the rows, because copies of a TZUZuXmlNode refer to the same element.
    auto pagamento = [&](TZUZuXmlNode no, const TpagCollectionItem& p) {
        EscreverLinhas(*this, no, p, kPagamento);
        // Either field brings in both rows, and both are required, so a CNPJPag without UFPag
        // still puts the state forward as a required field.
        if (!p.CNPJPag.empty() || !p.UFPag.empty()) EscreverLinhas(*this, no, p, kTransacional);
        // tpIntegra alone decides on the card group. A payment with cAut filled but tpIntegra at
        // tiNaoInformado gets no card element, and its authorisation number is not written.
        if (p.tpIntegra != tiNaoInformado) {
            TZUZuXmlNode card = CreateElement("card");
            EscreverLinhas(*this, card, p, kCartao);
            no.AppendChild(card);
        }
    };

    std::vector<TZUZuXmlNode> result;
    const TpagCollection& lista = NFe.pag;
    // There are two layouts. Under Versao(4.0), three payments give one pag with three detPag and
    // the change, vTroco, at the end. Otherwise each payment is a pag of its own, three payments
    // giving three elements, and vTroco is not written.
    if (Versao(4.0)) {
        TZUZuXmlNode pag = CreateElement("pag");
        for (int k = 0; k < lista.Count(); ++k) {
            TZUZuXmlNode det = CreateElement("detPag");
            pagamento(det, *lista.Items(k));
            pag.AppendChild(det);
        }
        pag.AppendChild(AddNode(tcDe2, "YA09", "vTroco", 1, 15, 0, lista.vTroco, "Valor do troco"));
        // Pushed even when the list is empty, so under Versao(4.0) the result has exactly one
        // element, the one GerarInfNFe takes with front().
        result.push_back(pag);
    } else {
        for (int k = 0; k < lista.Count(); ++k) {
            TZUZuXmlNode pag = CreateElement("pag");
            pagamento(pag, *lista.Items(k));
            result.push_back(pag);
        }
    }
    AlertaSeExcede(size_t(lista.Count()), 100, "YA01", "pag", "");
    return result;
}

// ---------------------------------------------------------- closing groups

TZUZuXmlNode TNFeXmlWriter::Gerar_Ide_CompraGov()
{
    const TgCompraGov& g = NFe.Ide.gCompraGov;
    // Both markers have to be set; either one at its Nenhum value drops the group, whatever
    // pRedutor holds.
    if (g.tpEnteGov == tcgNenhum || g.tpOperGov == togNenhum) return {};
    static const TLinha<TgCompraGov> kCompraGov[] = {
        {"tpEnteGov", "B32", tcStr, 1, 1, 1, V(Conv::tpEnteGovToStr(o.tpEnteGov)), "Tipo de Ente governamental"},
        {"pRedutor", "B33", tcDe4, 1, 7, 1, V(o.pRedutor), "Percentual de redução de aliquota em compra governamental"},
        {"tpOperGov", "B34", tcStr, 1, 1, 1, V(Conv::tpOperGovToStr(o.tpOperGov)),
         "Tipo de Operação com o ente governamental"},
    };
    TZUZuXmlNode no = CreateElement("gCompraGov");
    EscreverLinhas(*this, no, g, kCompraGov);
    return no;
}

TZUZuXmlNode TNFeXmlWriter::Gerar_gPagAntecipado()
{
    const TgPagAntecipadoCollection& lista = NFe.Ide.gPagAntecipado;
    const char* descricao = "Chave de acesso das NF-e referenciadas";
    // A count of 100 or more is the same as more than the 99 reported. The alert does not shorten
    // the list: 100 keys give 100 refNFe elements in the one group.
    if (lista.Count() >= 100) wAlerta("BB02", "refNFe", descricao, AlertaOcorrencias(99));
    if (lista.Count() == 0) return {};
    TZUZuXmlNode no = CreateElement("gPagAntecipado");
    for (int k = 0; k < lista.Count(); ++k)
        no.AppendChild(AddNode(tcStr, "BB02", "refNFe", 44, 44, 1, lista.Items(k)->refNFe, descricao));
    return no;
}

TZUZuXmlNode TNFeXmlWriter::GerarInfIntermed()
{
    const TinfIntermed& g = NFe.infIntermed;
    // One filled field is enough to open the group, and then both are required, so a CNPJ given
    // without idCadIntTran is not dropped silently. When Versao(4.0) does not hold, the data is
    // ignored.
    if (!Versao(4.0) || (Trim(g.CNPJ).empty() && Trim(g.idCadIntTran).empty())) return {};
    TZUZuXmlNode no = CreateElement("infIntermed");
    no.AppendChild(AddNode(tcStr, "YB02", "CNPJ", 14, 14, 1, g.CNPJ, "CNPJ do Intermediador da Transação"));
    no.AppendChild(AddNode(tcStr, "YB03", "idCadIntTran", 2, 60, 1, g.idCadIntTran,
                           "Nome do usuário ou identificação do perfil do vendedor no site do intermediador"));
    return no;
}

TZUZuXmlNode TNFeXmlWriter::GerarInfAdic()
{
    const TInfAdic& g = NFe.InfAdic;
    // The three lists count as content just like the two texts: a document with one procRef and no
    // text still gets infAdic. The texts are trimmed for this test only; AddNode receives them as
    // held.
    if (Trim(g.infAdFisco).empty() && Trim(g.infCpl).empty() && g.obsCont.Count() == 0 && g.obsFisco.Count() == 0 &&
        g.procRef.Count() == 0)
        return {};
    TZUZuXmlNode no = CreateElement("infAdic");
    no.AppendChild(
        AddNode(tcStr, "Z02", "infAdFisco", 1, 2000, 0, g.infAdFisco, "Informações adicionais de interesse do Fisco"));
    no.AppendChild(AddNode(tcStr, "Z03", "infCpl", 1, 5000, 0, g.infCpl,
                           "Informações complementares de interesse do Contribuinte"));
    AppendAll(no, GerarInfAdicObsCont());
    AppendAll(no, GerarInfAdicObsFisco());
    AppendAll(no, GerarInfAdicProcRef());
    return no;
}

namespace {

// obsCont and obsFisco: the field name as an attribute exactly as held, the
// text as a child.
template <class L>
std::vector<TZUZuXmlNode> Observacoes(TNFeXmlWriter& w, const L& lista, const char* grupo, const char* idCampo,
                                      const char* idTexto, const char* idGrupo, const char* descricaoGrupo)
{
    // Both observation lists pass through here, differing in type, identifiers and wording. More
    // than 10 entries raise one alert under the group's identifier, and every entry is still
    // written.
    if (lista.Count() > 10) w.wAlerta(idGrupo, grupo, descricaoGrupo, AlertaOcorrencias(10));
    std::vector<TZUZuXmlNode> result;
    for (int k = 0; k < lista.Count(); ++k) {
        const auto& obs = *lista.Items(k);
        TZUZuXmlNode no = w.CreateElement(grupo);
        no.SetAttribute("xCampo", obs.xCampo);
        // The attribute does not pass through AddNode, so its length and presence are checked by
        // hand. The checks use a trimmed copy while the attribute keeps the original: a name of 20
        // letters and 2 trailing blanks raises no alert and is written with its blanks.
        const std::string campo = Trim(obs.xCampo);
        if (Length(campo) > 20) w.wAlerta(idCampo, "xCampo", "Identificação do Campo", ERR_MSG_MAIOR);
        else if (campo.empty())
            w.wAlerta(idCampo, "xCampo", "Identificação do Campo", ERR_MSG_VAZIO);
        no.AppendChild(w.AddNode(tcStr, idTexto, "xTexto", 1, 60, 1, obs.xTexto, "Conteúdo do Campo"));
        result.push_back(no);
    }
    return result;
}

}  // namespace

// The identifiers go in the order field name, text, group. All are plain strings, so the compiler
// would accept them swapped, and alerts would then be filed under the wrong field.
std::vector<TZUZuXmlNode> TNFeXmlWriter::GerarInfAdicObsCont()
{
    return Observacoes(*this, NFe.InfAdic.obsCont, "obsCont", "ZO5", "Z06", "Z04",
                       "Observações de interesse do Contribuite");
}

std::vector<TZUZuXmlNode> TNFeXmlWriter::GerarInfAdicObsFisco()
{
    return Observacoes(*this, NFe.InfAdic.obsFisco, "obsFisco", "ZO8", "Z09", "Z07",
                       "Observações de interesse do Fisco");
}

std::vector<TZUZuXmlNode> TNFeXmlWriter::GerarInfAdicProcRef()
{
    std::vector<TZUZuXmlNode> result;
    const TprocRefCollection& lista = NFe.InfAdic.procRef;
    for (int k = 0; k < lista.Count(); ++k) {
        const TprocRefCollectionItem& p = *lista.Items(k);
        TZUZuXmlNode no = CreateElement("procRef");
        no.AppendChild(
            AddNode(tcStr, "Z11", "nProc", 1, 60, 1, p.nProc, "Identificador do processo ou ato concessório"));
        no.AppendChild(
            AddNode(tcStr, "Z12", "indProc", 1, 1, 1, indProcToStr(p.indProc), "Indicador da origem do processo"));
        // taNenhum means that no act type was given, so the element is left out and the value is
        // not converted to text.
        if (p.tpAto != taNenhum)
            no.AppendChild(AddNode(tcStr, "Z13", "tpAto", 2, 2, 0, tpAtoToStr(p.tpAto), "Tipo do Ato Concessório"));
        result.push_back(no);
    }
    AlertaSeExcede(size_t(lista.Count()), 100, "Z10", "procRef", "Processo referenciado");
    return result;
}

TZUZuXmlNode TNFeXmlWriter::GerarExporta()
{
    const TExporta& e = NFe.exporta;
    // The version selects a whole set of sources and names: UFSaidaPais and xLocExporta under
    // Versao(3.1), UFembarq and xLocEmbarq otherwise. The emptiness test looks at the selected
    // pair only, so a 3.1 document with just UFembarq filled gets no exporta, and xLocDespacho
    // alone does not open it either.
    const bool v310 = Versao(3.1);
    const std::string& uf = v310 ? e.UFSaidaPais : e.UFembarq;
    const std::string& local = v310 ? e.xLocExporta : e.xLocEmbarq;
    if (Trim(uf).empty() && Trim(local).empty()) return {};
    const char* descricaoUF = "Sigla da UF onde ocorrerá o embarque dos produtos";
    const char* tagUF = v310 ? "UFSaidaPais" : "UFEmbarq";
    TZUZuXmlNode no = CreateElement("exporta");
    no.AppendChild(AddNode(tcStr, "ZA02", tagUF, 2, 2, 1, uf, descricaoUF));
    // Unlike the carrier's state, this one is checked without a test for emptiness, because it is
    // required once the group exists.
    if (!ValidarUF(uf)) wAlerta("ZA02", tagUF, descricaoUF, ERR_MSG_INVALIDO);
    no.AppendChild(AddNode(tcStr, "ZA03", v310 ? "xLocExporta" : "xLocEmbarq", 1, 60, 1, local,
                           "Local onde ocorrerá o embarque dos produtos"));
    if (v310) no.AppendChild(AddNode(tcStr, "ZA04", "xLocDespacho", 1, 60, 0, e.xLocDespacho, "Local de Despacho"));
    return no;
}

TZUZuXmlNode TNFeXmlWriter::GerarCompra()
{
    const TCompra& c = NFe.compra;
    // One non-blank text opens compra. The three rows are optional, so a purchase known by its
    // contract alone is complete.
    if (Trim(c.xNEmp).empty() && Trim(c.xPed).empty() && Trim(c.xCont).empty()) return {};
    static const TLinha<TCompra> kCompra[] = {
        {"xNEmp", "ZB02", tcStr, 1, 22, 0, V(o.xNEmp), "Nota de Empenho"},
        {"xPed", "ZB03", tcStr, 1, 60, 0, V(o.xPed), "Pedido"},
        {"xCont", "ZB04", tcStr, 1, 60, 0, V(o.xCont), "Contrato"},
    };
    TZUZuXmlNode no = CreateElement("compra");
    EscreverLinhas(*this, no, c, kCompra);
    return no;
}

TZUZuXmlNode TNFeXmlWriter::GerarCana()
{
    const Tcana& c = NFe.cana;
    // Totals and amounts are not looked at here: quantities without safra, ref, a day or a
    // deduction do not open the group. Once it is open, they are all required rows.
    if (Trim(c.safra).empty() && Trim(c.ref).empty() && c.fordia.Count() == 0 && c.deduc.Count() == 0) return {};
    // The fields are split into three tables because two lists stand between them: safra and ref,
    // the days, the quantities, the deductions, then the amounts. A single table would leave no
    // place for the list elements.
    static const TLinha<Tcana> kSafra[] = {
        {"safra", "ZC02", tcStr, 4, 9, 0, V(o.safra), "Identificação da safra"},
        {"ref", "ZC03", tcStr, 4, 9, 0, V(o.ref), "Mês e ano de referência"},
    };
    static const TLinha<Tcana> kTotais[] = {
        {"qTotMes", "ZC07", tcDe10, 1, 21, 1, V(o.qTotMes), "Quantidade Total do Mês"},
        {"qTotAnt", "ZC08", tcDe10, 1, 21, 1, V(o.qTotAnt), "Quantidade Total Anterior"},
        {"qTotGer", "ZC09", tcDe10, 1, 21, 1, V(o.qTotGer), "Quantidade Total Geral"},
    };
    static const TLinha<Tcana> kValores[] = {
        {"vFor", "ZC13", tcDe2, 1, 15, 1, V(o.vFor), "Valor dos Fornecimentos"},
        {"vTotDed", "ZC14", tcDe2, 1, 15, 1, V(o.vTotDed), "Valor Total da Dedução"},
        {"vLiqFor", "ZC15", tcDe2, 1, 15, 1, V(o.vLiqFor), "Valor Líquido dos Fornecimentos"},
    };
    TZUZuXmlNode no = CreateElement("cana");
    EscreverLinhas(*this, no, c, kSafra);
    AppendAll(no, GerarforDia());
    EscreverLinhas(*this, no, c, kTotais);
    AppendAll(no, GerarDeduc());
    EscreverLinhas(*this, no, c, kValores);
    return no;
}

std::vector<TZUZuXmlNode> TNFeXmlWriter::GerarforDia()
{
    const TForDiaCollection& lista = NFe.cana.fordia;
    // 32 is the first count that raises the alert and 31 the limit it reports; the extra days are
    // written as well.
    if (lista.Count() >= 32) wAlerta("ZC04", "forDia", "Grupo de Fornecimento diário de cana", AlertaOcorrencias(31));
    std::vector<TZUZuXmlNode> result;
    for (int k = 0; k < lista.Count(); ++k) {
        const TForDiaCollectionItem& d = *lista.Items(k);
        TZUZuXmlNode no = CreateElement("forDia");
        // The day goes in as an attribute, in plain digits without a leading zero: day 5 gives 5,
        // not 05.
        no.SetAttribute("dia", IntToStr(d.dia));
        no.AppendChild(AddNode(tcDe10, "ZC06", "qtde", 11, 21, 1, d.qtde, "Quantidade"));
        result.push_back(no);
    }
    return result;
}

std::vector<TZUZuXmlNode> TNFeXmlWriter::GerarDeduc()
{
    const TDeducCollection& lista = NFe.cana.deduc;
    // Checked before the loop, with the same effect as a check after it: an eleventh deduction is
    // reported and still written.
    AlertaSeExcede(size_t(lista.Count()), 10, "ZC10", "deduc", "Grupo de Deduções – Taxas e Contribuições");
    std::vector<TZUZuXmlNode> result;
    for (int k = 0; k < lista.Count(); ++k) {
        TZUZuXmlNode no = CreateElement("deduc");
        no.AppendChild(AddNode(tcStr, "ZC11", "xDed", 1, 60, 1, lista.Items(k)->xDed, "Descrição da Dedução"));
        no.AppendChild(AddNode(tcDe2, "ZC12", "vDed", 1, 15, 1, lista.Items(k)->vDed, "Valor da Dedução"));
        result.push_back(no);
    }
    return result;
}

TZUZuXmlNode TNFeXmlWriter::GerarinfRespTec()
{
    const TinfRespTec& r = NFe.infRespTec;
    // CNPJ is the marker for the whole group: without it, contact, email and phone are ignored.
    if (r.CNPJ.empty()) return {};
    TZUZuXmlNode no = CreateElement("infRespTec");
    no.AppendChild(AddNodeCNPJ("#82", r.CNPJ, 1058, true));
    no.AppendChild(AddNode(tcStr, "#083", "xContato", 2, 60, 1, r.xContato, "Nome da pessoa a ser contatada"));
    no.AppendChild(AddNode(tcStr, "#084", "email", 6, 60, 1, r.email, "Endereço de E-mail"));
    no.AppendChild(AddNode(tcStr, "#085", "fone", 7, 12, 1, r.fone, "Telefone"));
    // Identifier and hash are written as a pair or not at all. The hash takes the access key as
    // well as the code, so FpChaveNFe must already hold this document's key; GerarXml sets it
    // before calling GerarInfNFe, which leads here.
    if (IdCSRT != 0 && !CSRT.empty()) {
        no.AppendChild(AddNode(tcInt, "#086", "idCSRT", 2, 2, 1, IdCSRT,
                               "Identificador do código de segurança do responsável técnico"));
        no.AppendChild(AddNode(tcStr, "#087", "hashCSRT", 28, 28, 1, CalcularHashCSRT(CSRT, FpChaveNFe),
                               "Hash do token do código de segurança do responsável técnico"));
    }
    return no;
}

// Writes the protocol from the answer stored in procNFe. GerarXml calls it only when nProt is
// filled and places the result after NFe under nfeProc.
TZUZuXmlNode TNFeXmlWriter::GerarProtNFe()
{
    const TProcNFe& p = NFe.procNFe;
    const std::string uf = pcnConversao::CUFtoUF(NFe.Ide.cUF);
    std::string recebimento;
    // A zero date leaves recebimento empty, and dhRecbto is then written without content.
    if (p.dhRecbto != 0) {
        // The offset is asked for the adjusted time, so the two parts of the text agree. In the
        // format, nn stands for minutes because mm is the month, and the quoted T is a literal.
        // When Versao(3.1) does not hold, the text ends after the seconds.
        const TDateTime naUF = AjustarDataHoraParaUF(p.dhRecbto, uf);
        recebimento = FormatDateTime("yyyy-mm-dd\"T\"hh:nn:ss", naUF);
        if (Versao(3.1)) recebimento += GetUTCUF(uf, naUF);
    }
    // Plain elements: no alerts, no filter, every element written.
    TZUZuXmlNode no = CreateElement("protNFe");
    no.SetAttribute("versao", VersaoTexto(NFe.infNFe.Versao));
    // AddChild attaches the element at once and returns it, so infProt is already part of protNFe
    // while it is being filled.
    TZUZuXmlNode inf = no.AddChild("infProt");
    inf.AddChild("tpAmb").SetContent(pcnConversao::TpAmbToStr(p.tpAmb));
    inf.AddChild("verAplic").SetContent(p.verAplic);
    inf.AddChild("chNFe").SetContent(p.chNFe);
    inf.AddChild("dhRecbto").SetContent(recebimento);
    inf.AddChild("nProt").SetContent(p.nProt);
    inf.AddChild("digVal").SetContent(p.digVal);
    inf.AddChild("cStat").SetContent(IntToStr(p.cStat));
    inf.AddChild("xMotivo").SetContent(p.xMotivo);
    return no;
}
