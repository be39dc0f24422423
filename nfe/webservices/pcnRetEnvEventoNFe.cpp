// This source is compiled on its own, not in a batch of its library: its file-scope helpers share their names with
// those of its neighbours.
#include "nfe/webservices/pcnRetEnvEventoNFe.h"

#include "platform/uSysUtils.h"

#include "nfe/model/pcnConversao.h"
#include "nfe/xml/ZUZuXml.h"
#include "nfe/xml/ZUZuXmlDocument.h"

namespace {

std::string Txt(TZUZuXmlNode pai, const char* nome) { return ObterConteudoTag(pai.FindAnyNs(nome), tcStr).AsString(); }
int Int(TZUZuXmlNode pai, const char* nome) { return ObterConteudoTag(pai.FindAnyNs(nome), tcInt).AsInteger(); }
// The caller picks the field kind: below, tcDe2 goes with money, tcDe4 with quantities and
// percentages, and tcDe6 with the coordinates.
double Dec(TZUZuXmlNode pai, const char* nome, TZUZuTipoCampo k)
{
    return ObterConteudoTag(pai.FindAnyNs(nome), k).AsDouble();
}
// Elements that hold a day without a time, such as dPag and dPrevEntrega, pass tcDat in place of
// the default.
TDateTime DataHora(TZUZuXmlNode pai, const char* nome, TZUZuTipoCampo k = tcDatHor)
{
    return ObterConteudoTag(pai.FindAnyNs(nome), k).AsDateTime();
}
// CNPJ, or CPF when CNPJ is absent or empty.
std::string Documento(TZUZuXmlNode pai, const char* cnpj, const char* cpf)
{
    std::string s = Txt(pai, cnpj);
    return s.empty() ? Txt(pai, cpf) : s;
}

// The ok flag is dropped, so unknown text yields whatever StrToTpAmb returns for it. LerLote tests
// for empty text before calling, to keep the former value in that case.
TZUZuTipoAmbiente Ambiente(const std::string& s)
{
    bool ok = false;
    return pcnConversao::StrToTpAmb(ok, s);
}

// A code the table does not know becomes teNaoMapeado rather than an error, so LerDetalhe still
// reads the common fields and skips the groups that depend on the type.
TZUZuTipoEvento TipoEvento(const std::string& s)
{
    bool ok = false;
    const TZUZuTipoEvento t = StrToTpEventoNFe(ok, s);
    return ok ? t : teNaoMapeado;
}

// Keeps the digits wherever they stand in the text, so "7" and " 7 " both give 7. Text without
// digits gives 0.
int InteiroDosDigitos(const std::string& s)
{
    std::string d;
    for (char c : s)
        if (c >= '0' && c <= '9') d += c;
    return StrToIntDef(d, 0);
}

// The presumed-credit code read as a number: the ordinal of its member.
TcCredPres CredPres(const std::string& s) { return static_cast<TcCredPres>(StrToInt(s)); }

// gIBS and gCBS are both optional in the caller's group, and an absent one leaves alvo untouched.
void LerCredPresGrupo(TZUZuXmlNode g, TgIBSgCBS& alvo)
{
    if (!g) return;
    alvo.cCredPres = CredPres(Txt(g, "cCredPres"));
    alvo.pCredPres = Dec(g, "pCredPres", tcDe4);
    alvo.vCredPres = Dec(g, "vCredPres", tcDe2);
}

// Each group element appends one entry numbered by its position.
template <class L, class F>
void LerItens(TZUZuXmlNode det, const char* nome, L& lista, F ler)
{
    // The number comes from the order in the document and not from an element or attribute of the
    // group: the second group gets nItem 2 whatever it contains.
    int n = 0;
    for (TZUZuXmlNode g : det.FindAllAnyNs(nome)) {
        auto* item = lista.New();
        item->nItem = ++n;
        // The caller's function fills the fields that belong to the group's own type. It runs
        // after nItem is set and must not assign it again.
        ler(*item, g);
    }
}

// Works for each item type that has vIBS and vCBS members. Groups that name their values
// differently, such as gCredito, read them on their own.
template <class I>
void ValoresIBSCBS(I& item, TZUZuXmlNode g)
{
    item.vIBS = Dec(g, "vIBS", tcDe2);
    item.vCBS = Dec(g, "vCBS", tcDe2);
}

// Works in two passes: first the fields that are read whatever the event is, then the groups that
// tipo selects. An element the event lacks simply comes out empty or zero, so tipo must be decoded
// before the call but the first pass does not depend on it.
void LerDetalhe(TDetEvento& d, TZUZuXmlNode det, TZUZuTipoEvento tipo)
{
    if (!det) return;
    d.descEvento = Txt(det, "descEvento");
    d.xCorrecao = Txt(det, "xCorrecao");
    d.setxCondUso(Txt(det, "xCondUso"));
    d.nProt = Txt(det, "nProt");
    d.xJust = Txt(det, "xJust");
    d.cOrgaoAutor = Int(det, "cOrgaoAutor");
    // Shared by the conversions below and not looked at afterwards: a code that cannot be
    // converted does not stop the reading.
    bool ok = false;
    // The code is converted just when it is present, so a missing element leaves the member at its
    // earlier value instead of one derived from empty text. The same test guards tpNF,
    // tpAutorizacao, tPag and tBand.
    if (const std::string s = Txt(det, "tpAutor"); !s.empty()) d.tpAutor = StrToTipoAutor(ok, s);
    d.verAplic = Txt(det, "verAplic");
    d.dhEmi = DataHora(det, "dhEmi");
    if (const std::string s = Txt(det, "tpNF"); !s.empty()) d.tpNF = pcnConversao::StrToTpNF(ok, s);
    d.IE = Txt(det, "IE");
    d.dhEntrega = DataHora(det, "dhEntrega");
    d.nDoc = Txt(det, "nDoc");
    d.xNome = Txt(det, "xNome");
    d.latGPS = Dec(det, "latGPS", tcDe6);
    d.longGPS = Dec(det, "longGPS", tcDe6);
    d.hashComprovante = Txt(det, "hashComprovante");
    d.dhHashComprovante = DataHora(det, "dhHashComprovante");
    d.nProtEvento = Txt(det, "nProtEvento");
    d.idPedidoCancelado = Txt(det, "idPedidoCancelado");
    if (const std::string s = Txt(det, "tpAutorizacao"); !s.empty()) d.tpAutorizacao = StrToAutorizacao(ok, s);
    d.dhTentativaEntrega = DataHora(det, "dhTentativaEntrega");
    d.nTentativa = Int(det, "nTentativa");
    d.tpMotivo = StrTotpMotivo(ok, Txt(det, "tpMotivo"));
    d.xJustMotivo = Txt(det, "xJustMotivo");
    d.hashTentativaEntrega = Txt(det, "hashTentativaEntrega");
    d.dhHashTentativaEntrega = DataHora(det, "dhHashTentativaEntrega");

    if (TZUZuXmlNode dest = det.FindAnyNs("dest")) {
        d.dest.UF = Txt(dest, "UF");
        d.dest.CNPJCPF = Documento(dest, "CNPJ", "CPF");
        d.dest.idEstrangeiro = Txt(dest, "idEstrangeiro");
        d.dest.IE = Txt(dest, "IE");
        // The three totals stand inside dest in the document but are kept on the detail itself, so
        // they stay unchanged when dest is missing.
        d.vNF = Currency(Dec(dest, "vNF", tcDe2));
        d.vICMS = Currency(Dec(dest, "vICMS", tcDe2));
        d.vST = Currency(Dec(dest, "vST", tcDe2));
    }
    if (TZUZuXmlNode aut = det.FindAnyNs("autXML")) d.autXML.New()->CNPJCPF = Documento(aut, "CNPJ", "CPF");
    for (TZUZuXmlNode it : det.FindAllAnyNs("itemPedido")) {
        TitemPedidoCollectionItem& item = *d.itemPedido.New();
        // The item number is an element of the request; our own event
        // writer puts it as an attribute, which is read when the element
        // is missing.
        TZUZuXmlNode num = it.FindAnyNs("numItem");
        item.numItem = num ? ObterConteudoTag(num, tcInt).AsInteger()
                           : InteiroDosDigitos(ObterConteudoTag(it, std::string("numItem")));
        item.qtdeItem = Currency(Dec(it, "qtdeItem", tcDe4));
    }
    // One payment is appended for each detPag, in document order. New hands back the stored entry,
    // so the assignments below write straight into the list.
    for (TZUZuXmlNode p : det.FindAllAnyNs("detPag")) {
        TdetPagCollectionItem& pag = *d.detPag.New();
        pag.indPag = StrToIndpagEX(Txt(p, "indPag"));
        if (const std::string s = Txt(p, "tPag"); !s.empty()) pag.tPag = StrToFormaPagamento(ok, s);
        pag.xPag = Txt(p, "xPag");
        pag.vPag = Currency(Dec(p, "vPag", tcDe2));
        pag.dPag = DataHora(p, "dPag", tcDat);
        pag.CNPJPag = Txt(p, "CNPJPag");
        pag.UFPag = Txt(p, "UFPag");
        pag.CNPJIF = Txt(p, "CNPJIF");
        if (const std::string s = Txt(p, "tBand"); !s.empty()) pag.tBand = StrToBandeiraCartao(ok, s);
        pag.cAut = Txt(p, "cAut");
        pag.CNPJReceb = Txt(p, "CNPJReceb");
        pag.UFReceb = Txt(p, "UFReceb");
    }

    // The type has to choose the target because one group name serves several events: gConsumo
    // fills gConsumoZFM for teImporALCZFM but gConsumo for teDestItemConsPessoal, and gPerecimento
    // fills a supplier list or an acquirer list. Searching for the names without the type would
    // mix these layouts.
    switch (tipo) {
    case teCancGenerico:
        d.tpEventoAut = Txt(det, "tpEventoAut");
        d.nProtEvento = Txt(det, "nProtEvento");
        break;
    case teImporALCZFM:
        LerItens(det, "gConsumo", d.gConsumoZFM, [](TgConsumoZFMCollectionItem& i, TZUZuXmlNode g) {
            ValoresIBSCBS(i, g);
            // The stock control group is optional; without it the new entry keeps its initial
            // quantity and unit. The other cases treat it in the same way.
            if (TZUZuXmlNode e = g.FindAnyNs("gControleEstoque")) {
                i.gControleEstoque.qtde = Dec(e, "qtde", tcDe4);
                i.gControleEstoque.unidade = Txt(e, "unidade");
            }
        });
        break;
    case tePerecPerdaRouboFurtoTranspContratFornec:
        LerItens(det, "gPerecimento", d.gPerecimentoForn, [](TgPerecimentoFornCollectionItem& i, TZUZuXmlNode g) {
            ValoresIBSCBS(i, g);
            if (TZUZuXmlNode e = g.FindAnyNs("gControleEstoque")) {
                i.gControleEstoque.qPerecimento = Dec(e, "qPerecimento", tcDe4);
                i.gControleEstoque.uPerecimento = Txt(e, "uPerecimento");
                // The supplier form repeats vIBS and vCBS inside the stock control group. They are
                // kept apart from the values of the item, which ValoresIBSCBS has already read;
                // the acquirer form further down has no such pair.
                i.gControleEstoque.vIBS = Dec(e, "vIBS", tcDe2);
                i.gControleEstoque.vCBS = Dec(e, "vCBS", tcDe2);
            }
        });
        break;
    case teFornecNaoRealizPagAntec:
        LerItens(det, "gItemNaoFornecido", d.gItemNaoFornecido,
                 [](TgItemNaoFornecidoCollectionItem& i, TZUZuXmlNode g) {
                     ValoresIBSCBS(i, g);
                     if (TZUZuXmlNode e = g.FindAnyNs("gControleEstoque")) {
                         i.gControleEstoque.qNaoFornecida = Dec(e, "qNaoFornecida", tcDe4);
                         i.gControleEstoque.uNaoFornecida = Txt(e, "uNaoFornecida");
                     }
                 });
        break;
    // This group has a base value and two credit blocks of the same shape, one for each tax, so
    // ValoresIBSCBS does not apply and LerCredPresGrupo is used twice.
    case teSolicApropCredPres:
        LerItens(det, "gCredPres", d.gCredPres, [](TgCredPresCollectionItem& i, TZUZuXmlNode g) {
            i.vBC = Dec(g, "vBC", tcDe2);
            LerCredPresGrupo(g.FindAnyNs("gIBS"), i.gIBS);
            LerCredPresGrupo(g.FindAnyNs("gCBS"), i.gCBS);
        });
        break;
    case teDestItemConsPessoal:
        LerItens(det, "gConsumo", d.gConsumo, [](TgConsumoCollectionItem& i, TZUZuXmlNode g) {
            ValoresIBSCBS(i, g);
            if (TZUZuXmlNode e = g.FindAnyNs("gControleEstoque")) {
                i.gControleEstoque.qConsumo = Dec(e, "qConsumo", tcDe4);
                i.gControleEstoque.uConsumo = Txt(e, "uConsumo");
            }
            if (TZUZuXmlNode r = g.FindAnyNs("DFeReferenciado")) {
                // This is the item number within the referenced document. It is separate from the
                // nItem of the entry, which LerItens derives from the position.
                i.DFeReferenciado.nItem = Int(r, "nItem");
                i.DFeReferenciado.chaveAcesso = Txt(r, "chaveAcesso");
            }
        });
        break;
    case tePerecPerdaRouboFurtoTranspContratAqu:
        LerItens(det, "gPerecimento", d.gPerecimento, [](TgPerecimentoCollectionItem& i, TZUZuXmlNode g) {
            ValoresIBSCBS(i, g);
            if (TZUZuXmlNode e = g.FindAnyNs("gControleEstoque")) {
                i.gControleEstoque.qPerecimento = Dec(e, "qPerecimento", tcDe4);
                i.gControleEstoque.uPerecimento = Txt(e, "uPerecimento");
            }
        });
        break;
    // These three events differ in meaning but carry the same single answer, so they share one
    // reading.
    case teAceiteDebitoApuracaoNotaCredito:
    case teManifPedTransfCredIBSSucessao:
    case teManifPedTransfCredCBSSucessao:
        d.indAceitacao = ZUZuDFe::Conversao::StrToIndAceitacao(Txt(det, "indAceitacao"));
        break;
    case teImobilizacaoItem:
        LerItens(det, "gImobilizacao", d.gImobilizacao, [](TgImobilizacaoCollectionItem& i, TZUZuXmlNode g) {
            ValoresIBSCBS(i, g);
            if (TZUZuXmlNode e = g.FindAnyNs("gControleEstoque")) {
                i.gControleEstoque.qImobilizado = Dec(e, "qImobilizado", tcDe4);
                i.gControleEstoque.uImobilizado = Txt(e, "uImobilizado");
            }
        });
        break;
    case teSolicApropCredCombustivel:
        LerItens(det, "gConsumoComb", d.gConsumoComb, [](TgConsumoCombCollectionItem& i, TZUZuXmlNode g) {
            ValoresIBSCBS(i, g);
            if (TZUZuXmlNode e = g.FindAnyNs("gControleEstoque")) {
                i.gControleEstoque.qComb = Dec(e, "qComb", tcDe4);
                i.gControleEstoque.uComb = Txt(e, "uComb");
            }
        });
        break;
    case teSolicApropCredBensServicos:
        LerItens(det, "gCredito", d.gCredito, [](TgCreditoCollectionItem& i, TZUZuXmlNode g) {
            i.vCredIBS = Dec(g, "vCredIBS", tcDe2);
            i.vCredCBS = Dec(g, "vCredCBS", tcDe2);
        });
        break;
    case teAtualizacaoDataPrevisaoEntrega: d.dPrevEntrega = DataHora(det, "dPrevEntrega", tcDat); break;
    default: break;
    }
}

// Used for a request and for a processed event alike. A null inf leaves e as it was, which lets
// LerXml pass on a search result without a test.
void LerEvento(TInfEvento& e, TZUZuXmlNode inf)
{
    if (!inf) return;
    e.id = ObterConteudoTag(inf, std::string("Id"));
    e.cOrgao = Int(inf, "cOrgao");
    e.tpAmb = Ambiente(Txt(inf, "tpAmb"));
    e.CNPJ = Trim(inf.FindAnyNs("CNPJ").Content());
    // The member CNPJ therefore holds either document: when the CNPJ is missing or blank, the
    // author's CPF takes its place.
    if (e.CNPJ.empty()) e.CNPJ = Trim(inf.FindAnyNs("CPF").Content());
    e.chNFe = Txt(inf, "chNFe");
    e.dhEvento = DataHora(inf, "dhEvento");
    e.tpEvento = TipoEvento(Txt(inf, "tpEvento"));
    e.nSeqEvento = Int(inf, "nSeqEvento");
    e.versaoEvento = Txt(inf, "verEvento");
    // Must come after tpEvento is set, since that value selects the groups to read from the
    // detail.
    LerDetalhe(e.detEvento, inf.FindAnyNs("detEvento"), e.tpEvento);
}

// Each infEvento adds one registration to those already in retEvento, so a second LerXml on the
// same object adds to the earlier entries. A retEvento without infEvento adds nothing.
void LerRegistro(TRetEventoNFe& r, TZUZuXmlNode inf)
{
    if (!inf) return;
    TRetInfEvento& reg = r.retEvento.New()->RetInfEvento;
    // The registration keeps its own markup, so it can be stored or shown without going back to
    // the full reply.
    reg.XML = inf.OuterXml();
    reg.Id = ObterConteudoTag(inf, std::string("Id"));
    reg.tpAmb = Ambiente(Txt(inf, "tpAmb"));
    reg.verAplic = Txt(inf, "verAplic");
    reg.cOrgao = Int(inf, "cOrgao");
    reg.cStat = Int(inf, "cStat");
    reg.xMotivo = Txt(inf, "xMotivo");
    reg.chNFe = Txt(inf, "chNFe");
    reg.tpEvento = TipoEvento(Txt(inf, "tpEvento"));
    reg.xEvento = Txt(inf, "xEvento");
    reg.nSeqEvento = Int(inf, "nSeqEvento");
    reg.CNPJDest = Documento(inf, "CNPJDest", "CPFDest");
    reg.emailDest = Txt(inf, "emailDest");
    reg.cOrgaoAutor = Int(inf, "cOrgaoAutor");
    reg.dhRegEvento = DataHora(inf, "dhRegEvento");
    reg.nProt = Txt(inf, "nProt");
    for (TZUZuXmlNode p : inf.FindAllAnyNs("chNFePend")) reg.chNFePend.New()->ChavePend = p.Content();
}

// Reads the fields of a batch answer from whichever element LerXml passes. For a root that has no
// such fields of its own they come out empty or zero.
void LerLote(TRetEventoNFe& r, TZUZuXmlNode no)
{
    r.versao = ObterConteudoTag(no, std::string("versao"));
    r.idLote = ObterConteudoTag(no.FindAnyNs("idLote"), tcInt64).AsInt64();
    // Guarded so that a document without tpAmb keeps the environment already in r.
    if (const std::string s = Txt(no, "tpAmb"); !s.empty()) r.tpAmb = Ambiente(s);
    r.verAplic = Txt(no, "verAplic");
    r.cOrgao = Int(no, "cOrgao");
    r.cStat = Int(no, "cStat");
    r.xMotivo = Txt(no, "xMotivo");
    for (TZUZuXmlNode ret : no.FindAllAnyNs("retEvento")) LerRegistro(r, ret.FindAnyNs("infEvento"));
}

// Turns a missing element into an exception, which LerXml catches and answers with false. It
// serves for the elements without which the document makes no sense, while optional ones are
// searched for directly.
TZUZuXmlNode Exigir(TZUZuXmlNode no, const char* nome)
{
    TZUZuXmlNode filho = no.FindAnyNs(nome);
    if (!filho) throw EZUZuException(std::string("Elemento ") + nome + " não encontrado.");
    return filho;
}

}  // namespace

// The local name of the root selects the path, so a namespace prefix makes no difference.
// LerEvento fills InfEvento, LerLote fills the batch fields and the registrations, and the
// signature is read last for each kind of root.
bool TRetEventoNFe::LerXml()
{
    if (XmlRetorno.empty()) return false;
    try {
        TZUZuXmlDocument doc;
        doc.LoadFromXml(XmlRetorno);
        const TZUZuXmlNode raiz = doc.DocumentElement();
        const std::string nome = raiz.LocalName();
        // Both roots hold an evento, and its absence is a failure. An evento without infEvento is
        // accepted and leaves InfEvento as it was.
        if (nome == "procEventoNFe" || nome == "envEvento") {
            versao = ObterConteudoTag(raiz, std::string("versao"));
            LerEvento(InfEvento, Exigir(raiz, "evento").FindAnyNs("infEvento"));
            LerLote(*this, raiz);
        } else if (nome == "NFeDFe") {
            // In this wrapper one procEventoNFe stands inside another. Both must exist, and the
            // event is taken from the inner one.
            const TZUZuXmlNode externo = Exigir(raiz, "procEventoNFe");
            versao = ObterConteudoTag(externo, std::string("versao"));
            const TZUZuXmlNode interno = Exigir(externo, "procEventoNFe");
            LerEvento(InfEvento, interno.FindAnyNs("evento").FindAnyNs("infEvento"));
            LerLote(*this, raiz);
        } else if (nome == "retEnvEvento") {
            // A batch reply carries answers and no request, so InfEvento is not touched.
            LerLote(*this, raiz);
        } else if (nome == "evento") {
            LerEvento(InfEvento, raiz.FindAnyNs("infEvento"));
        }
        LerSignature(raiz.FindAnyNs("Signature"), signature);
        // A root that matches none of the names also arrives here, so true means that the text
        // could be parsed, not that an event was found.
        return true;
    } catch (...) {
        return false;
    }
}
