/*
 * Fills a TNFe from the XML of an electronic invoice by walking tables of rows. A row names a tag,
 * a version gate and a function that writes a member; LerTabela runs the rows in order, and Sub
 * and Lista descend into nested tables. LerXml drives it: it loads the document, reads the
 * protocol of a wrapped note, takes Id and version, then walks TabelaInfNFe. The TLeitura passed
 * down carries the version and the note itself, so the version must be known first, and ide must
 * be read before the items, whose IPI rule looks at the note's direction.
 */
#include "nfe/xml/ZUZuNFe.XmlReader.h"

#include "platform/uSysUtils.h"
#include "platform/uTimeZones.h"

#include "nfe/model/pcnConversao.h"
#include "nfe/model/pcnConversaoNFe.h"
#include "nfe/xml/ZUZuDFeException.h"
#include "nfe/xml/ZUZuXml.h"

#include <functional>
#include <vector>

namespace {

namespace cv = pcnConversao;
namespace estrito = ZUZuDFe::Conversao;

// ------------------------------------------------------------ the rows

// The version from which (or below which) a row is read.
enum TPorta { pSempre, pV3, pV4, pAbaixoV3 };

// Context handed unchanged to each row of a walk. Versao decides which rows open; NFe lets a row
// deep in an item look at fields of the note read earlier, as the IPI rule does with Ide.tpNF. The
// defaults, version 0 and no note, suit a table with ungated rows that leave NFe alone, such as
// the protocol's.
struct TLeitura {
    double Versao = 0;
    const TNFe* NFe = nullptr;

    bool Aberta(TPorta p) const
    {
        // pV3 and pAbaixoV3 exclude each other, so two rows with these gates can share one member:
        // version 2.0 opens dEmi, version 3.1 opens dhEmi, and both write TIde::dEmi. Version 4.0
        // opens the pV3 rows as well as the pV4 ones.
        switch (p) {
        case pSempre: return true;
        case pV3: return Versao >= 3.0;
        case pV4: return Versao >= 4.0;
        case pAbaixoV3: return Versao < 3.0;
        }
        return true;
    }
};

// One row of a table for the group type T. Ler receives the element found under the group, which
// is null when the tag is absent, so a row function must cope with a null node. With a null tag it
// receives the group, which suits attributes, repeated children and choices between tags.
template <class T>
struct TCampo {
    using TLer = std::function<void(T&, TZUZuXmlNode, const TLeitura&)>;
    // A null tag hands the row the group element itself.
    TCampo(const char* tag, TPorta porta, TLer ler)
        : Tag(tag ? tag : ""), DoGrupo(tag == nullptr), Porta(porta), Ler(std::move(ler))
    {
    }
    // Empty for a null tag; DoGrupo, not this text, tells LerTabela which node to pass.
    std::string Tag;  // the element under the group
    bool DoGrupo;
    TPorta Porta;
    TLer Ler;
};

// Rows run in vector order. Where a row reads what another wrote, as motRedAdRem does with
// pRedAdRem, or overwrites it, as IPITrib does with CST, moving the rows changes the result.
template <class T>
using TTabela = std::vector<TCampo<T>>;

// An absent element gives an empty string, so text rows need no test for it, and an absent tag and
// an empty one end up the same.
std::string Txt(TZUZuXmlNode n) { return n ? Trim(n.Content()) : std::string(); }
int Int(TZUZuXmlNode n) { return ObterConteudoTag(n, tcInt).AsInteger(); }
double Dec(TZUZuXmlNode n, TZUZuTipoCampo k) { return ObterConteudoTag(n, k).AsDouble(); }

// Builds a row that copies trimmed text into the member m points to. The assignment also runs when
// the tag is absent, so a value the member held before is replaced by an empty string; a row
// closed by its gate leaves the member as it was.
template <class T>
TCampo<T> Texto(const char* tag, std::string T::*m, TPorta p = pSempre)
{
    return {tag, p, [m](T& t, TZUZuXmlNode n, const TLeitura&) { t.*m = Txt(n); }};
}

template <class T>
TCampo<T> Inteiro(const char* tag, int T::*m, TPorta p = pSempre)
{
    return {tag, p, [m](T& t, TZUZuXmlNode n, const TLeitura&) { t.*m = Int(n); }};
}

// An integer held as its decimal text ("04" is held as "4").
template <class T>
TCampo<T> InteiroTexto(const char* tag, std::string T::*m)
{
    return {tag, pSempre, [m](T& t, TZUZuXmlNode n, const TLeitura&) { t.*m = std::to_string(Int(n)); }};
}

// For Currency members: the text becomes a double first, then Currency. k varies with the field:
// amounts such as vProd use tcDe2, quantities such as qCom use tcDe4.
template <class T>
TCampo<T> Decimal(const char* tag, Currency T::*m, TZUZuTipoCampo k, TPorta p = pSempre)
{
    return {tag, p, [m, k](T& t, TZUZuXmlNode n, const TLeitura&) { t.*m = Currency(Dec(n, k)); }};
}

// The counterpart of Decimal for members declared double, such as the unit prices vUnCom and
// vUnTrib read with tcDe10. The member's type picks the builder: its pointer would not match the
// other one.
template <class T>
TCampo<T> Real(const char* tag, double T::*m, TZUZuTipoCampo k, TPorta p = pSempre)
{
    return {tag, p, [m, k](T& t, TZUZuXmlNode n, const TLeitura&) { t.*m = Dec(n, k); }};
}

// tcDat, tcDatHor or tcHor.
template <class T>
TCampo<T> Data(const char* tag, TDateTime T::*m, TZUZuTipoCampo k = tcDat, TPorta p = pSempre)
{
    return {tag, p, [m, k](T& t, TZUZuXmlNode n, const TLeitura&) { t.*m = ObterConteudoTag(n, k).AsDateTime(); }};
}

// A time another party stamped (the authority's receipt): the instant the
// text denotes, as the terminal's wall-clock time.
template <class T>
TCampo<T> Instante(const char* tag, TDateTime T::*m)
{
    return {tag, pSempre, [m](T& t, TZUZuXmlNode n, const TLeitura&) {
                t.*m = InstanteNoSistema(ObterConteudoTag(n, tcDatHor).AsDateTime(), Txt(n));
            }};
}

// A code of an open table: unknown or absent gives the table's first value.
template <class T, class E>
TCampo<T> Codigo(const char* tag, E T::*m, E (*f)(bool&, std::string_view), TPorta p = pSempre)
{
    return {tag, p, [m, f](T& t, TZUZuXmlNode n, const TLeitura&) {
                bool ok = false;
                t.*m = f(ok, Txt(n));
            }};
}

// A code of a strict table: absent gives the empty code's value, an unknown
// code raises.
template <class T, class E>
TCampo<T> Estrito(const char* tag, E T::*m, E (*f)(std::string_view), TPorta p = pSempre)
{
    return {tag, p, [m, f](T& t, TZUZuXmlNode n, const TLeitura&) { t.*m = f(Txt(n)); }};
}

// A party is identified by either a CNPJ or a CPF element, so no single tag fits. The null tag
// makes LerTabela pass the group, and ObterConteudoTagCNPJCPF looks inside it.
template <class T>
TCampo<T> CNPJCPF(std::string T::*m)
{
    return {nullptr, pSempre,
            [m](T& t, TZUZuXmlNode grupo, const TLeitura&) { t.*m = ObterConteudoTagCNPJCPF(grupo); }};
}

// A sub-group read with its own table only when present.
template <class T, class S>
TCampo<T> Sub(const char* tag, S T::*m, const TTabela<S>& tabela, TPorta p = pSempre);

// A row of its own: given the element (Tag set) or the group (Tag null).
template <class T>
TCampo<T> Regra(const char* tag, std::function<void(T&, TZUZuXmlNode, const TLeitura&)> f, TPorta p = pSempre)
{
    return {tag, p, std::move(f)};
}

// Walks one group. A row closed by its gate is skipped and its member keeps its value; an open row
// runs even when its element is absent, and a text or number row then still assigns its member.
// That is why optional groups are tested before the walk, as Sub does: walking an absent group
// would overwrite what its members hold. Rows may call LerTabela again for groups inside this one.
template <class T>
void LerTabela(const TTabela<T>& tabela, T& alvo, TZUZuXmlNode grupo, const TLeitura& l)
{
    for (const TCampo<T>& c : tabela) {
        if (!l.Aberta(c.Porta)) continue;
        c.Ler(alvo, c.DoGrupo ? grupo : ObterFilho(grupo, c.Tag), l);
    }
}

// The row keeps a reference to tabela, not a copy, so the table must live as long as the row. The
// tables here are function-local statics for that reason; a temporary or automatic table would
// leave the row with a dangling reference. When the element is absent the member keeps what it
// held, defaults included.
template <class T, class S>
TCampo<T> Sub(const char* tag, S T::*m, const TTabela<S>& tabela, TPorta p)
{
    return {tag, p, [m, &tabela](T& t, TZUZuXmlNode n, const TLeitura& l) {
                if (n) LerTabela(tabela, t.*m, n, l);
            }};
}

// Each element of that name appends one item filled by the table.
template <class T, class L>
TCampo<T> Lista(const char* tag, L T::*m,
                const TTabela<std::remove_pointer_t<decltype(std::declval<L>().New())>>& tabela, bool esvaziar,
                TPorta p = pSempre)
{
    // The row takes the group because it must list the children named tag. tag is captured as a
    // bare pointer, so pass a string literal, and tabela by reference, so pass a static table. The
    // item type of the table is deduced from what the collection's New returns, which makes a
    // table of the wrong type fail to compile.
    return {nullptr, p, [tag, m, &tabela, esvaziar](T& t, TZUZuXmlNode grupo, const TLeitura& l) {
                // With esvaziar the items already in the collection go, even if the group has no
                // such element; without it new items are added after them.
                if (esvaziar) (t.*m).Clear();
                for (TZUZuXmlNode n : ObterFilhos(grupo, tag)) LerTabela(tabela, *(t.*m).New(), n, l);
            }};
}

// ------------------------------------------------------------ identification and parties

const TTabela<TRefNF>& TabelaRefNF()
{
    // Built on the first call and kept until the program ends, as with the other tables returned
    // by reference. Rows elsewhere hold on to that reference, so it must not become an automatic
    // variable.
    static const TTabela<TRefNF> t = {
        Inteiro("cUF", &TRefNF::cUF),    Texto("AAMM", &TRefNF::AAMM),     Texto("CNPJ", &TRefNF::CNPJ),
        Inteiro("mod", &TRefNF::modelo), Inteiro("serie", &TRefNF::serie), Inteiro("nNF", &TRefNF::nNF),
    };
    return t;
}

const TTabela<TRefNFP>& TabelaRefNFP()
{
    static const TTabela<TRefNFP> t = {
        Inteiro("cUF", &TRefNFP::cUF), Texto("AAMM", &TRefNFP::AAMM),         CNPJCPF(&TRefNFP::CNPJCPF),
        Texto("IE", &TRefNFP::IE),     InteiroTexto("mod", &TRefNFP::modelo), Inteiro("serie", &TRefNFP::serie),
        Inteiro("nNF", &TRefNFP::nNF),
    };
    return t;
}

const TTabela<TRefECF>& TabelaRefECF()
{
    static const TTabela<TRefECF> t = {
        Codigo("mod", &TRefECF::modelo, StrToECFModRef),
        Texto("nECF", &TRefECF::nECF),
        Texto("nCOO", &TRefECF::nCOO),
    };
    return t;
}

const TTabela<TNFrefCollectionItem>& TabelaNFref()
{
    using I = TNFrefCollectionItem;
    // One item stands for one NFref element. The text rows run for each item and give empty text
    // for the kinds of reference that are absent, while RefNF, RefNFP and RefECF are touched just
    // when their element is there.
    static const TTabela<I> t = {
        Texto("refNFe", &I::refNFe),
        Texto("refNFeSig", &I::refNFeSig),
        Sub("refNF", &I::RefNF, TabelaRefNF()),
        Sub("refNFP", &I::RefNFP, TabelaRefNFP()),
        Texto("refCTe", &I::refCTe),
        Sub("refECF", &I::RefECF, TabelaRefECF()),
    };
    return t;
}

const TTabela<TgCompraGov>& TabelaCompraGov()
{
    // Both codes are strict: nothing here catches the exception, so an unknown tpEnteGov or
    // tpOperGov ends the whole read rather than falling back to a default.
    static const TTabela<TgCompraGov> t = {
        Estrito("tpEnteGov", &TgCompraGov::tpEnteGov, estrito::StrTotpEnteGov),
        Real("pRedutor", &TgCompraGov::pRedutor, tcDe4),
        Estrito("tpOperGov", &TgCompraGov::tpOperGov, estrito::StrTotpOperGov),
    };
    return t;
}

const TTabela<TIde>& TabelaIde()
{
    // The issue and exit dates have two layouts. From version 3.0 dhEmi and dhSaiEnt carry date
    // and time; before it dEmi and dSaiEnt carry the date, and hSaiEnt the exit time in a member
    // of its own. The gates matter because both layouts write the same members: with version 4.0
    // an ungated dEmi row would run after dhEmi with a null node and overwrite the date just read.
    // tpNF, read here, is needed later by the IPI rule of the items.
    static const TTabela<TIde> t = {
        Inteiro("cUF", &TIde::cUF),
        Regra<TIde>("cNF",
                    [](TIde& i, TZUZuXmlNode n, const TLeitura&) {
                        // 0 is kept as -2: the key builder then writes a zero code
                        // instead of drawing a new one.
                        i.cNF = Int(n);
                        if (i.cNF == 0) i.cNF = -2;
                    }),
        Texto("natOp", &TIde::natOp),
        Estrito("indPag", &TIde::indPag, StrToIndpagEX),
        Inteiro("mod", &TIde::modelo),
        Inteiro("serie", &TIde::serie),
        Inteiro("nNF", &TIde::nNF),
        Data("dhEmi", &TIde::dEmi, tcDatHor, pV3),
        Data("dhSaiEnt", &TIde::dSaiEnt, tcDatHor, pV3),
        Data("dEmi", &TIde::dEmi, tcDat, pAbaixoV3),
        Data("dSaiEnt", &TIde::dSaiEnt, tcDat, pAbaixoV3),
        Data("hSaiEnt", &TIde::hSaiEnt, tcHor, pAbaixoV3),
        Data("dPrevEntrega", &TIde::dPrevEntrega),
        Codigo("tpNF", &TIde::tpNF, cv::StrToTpNF),
        Codigo("idDest", &TIde::idDest, StrToDestinoOperacao, pV3),
        Inteiro("cMunFG", &TIde::cMunFG),
        Inteiro("cMunFGIBS", &TIde::cMunFGIBS),
        Codigo("tpImp", &TIde::tpImp, cv::StrToTpImp),
        Codigo("tpEmis", &TIde::tpEmis, cv::StrToTpEmis),
        Inteiro("cDV", &TIde::cDV),
        Codigo("tpAmb", &TIde::tpAmb, cv::StrToTpAmb),
        Codigo("finNFe", &TIde::finNFe, StrToFinNFe),
        Estrito("tpNFDebito", &TIde::tpNFDebito, StrTotpNFDebito, pV4),
        Estrito("tpNFCredito", &TIde::tpNFCredito, StrTotpNFCredito, pV4),
        Codigo("indFinal", &TIde::indFinal, StrToConsumidorFinal, pV3),
        Codigo("indPres", &TIde::indPres, StrToPresencaComprador, pV3),
        Codigo("indIntermed", &TIde::indIntermed, StrToIndIntermed, pV4),
        Codigo("procEmi", &TIde::procEmi, cv::StrToprocEmi),
        Texto("verProc", &TIde::verProc),
        Data("dhCont", &TIde::dhCont, tcDatHor),
        Texto("xJust", &TIde::xJust),
        Lista("NFref", &TIde::NFref, TabelaNFref(), false),
        Sub("gCompraGov", &TIde::gCompraGov, TabelaCompraGov()),
        Regra<TIde>("gPagAntecipado",
                    [](TIde& i, TZUZuXmlNode n, const TLeitura&) {
                        // The key as it stands, untrimmed.
                        for (TZUZuXmlNode ref : ObterFilhos(n, "refNFe"))
                            i.gPagAntecipado.New()->refNFe = ref.Content();
                    }),
    };
    return t;
}

// The addresses of issuer and recipient: a country left out is Brazil.
template <class E>
const TTabela<E>& TabelaEndereco()
{
    // A template because issuer and recipient have address types of their own with the same member
    // names; TenderEmit and TEnderDest each get a separate static table.
    static const TTabela<E> t = {
        Texto("xLgr", &E::xLgr),
        Texto("nro", &E::nro),
        Texto("xCpl", &E::xCpl),
        Texto("xBairro", &E::xBairro),
        Inteiro("cMun", &E::cMun),
        Texto("xMun", &E::xMun),
        Texto("UF", &E::UF),
        Inteiro("CEP", &E::CEP),
        Regra<E>("cPais",
                 [](E& e, TZUZuXmlNode n, const TLeitura&) {
                     e.cPais = Int(n);
                     // The test is on the number, so a cPais written as 0 is replaced too, while a
                     // foreign code stays as read.
                     if (e.cPais == 0) e.cPais = 1058;
                 }),
        Regra<E>("xPais",
                 [](E& e, TZUZuXmlNode n, const TLeitura&) {
                     e.xPais = Txt(n);
                     // Tested apart from cPais: the name is filled in whenever its own text is
                     // empty or blank.
                     if (e.xPais.empty()) e.xPais = "BRASIL";
                 }),
        Texto("fone", &E::fone),
    };
    return t;
}

const TTabela<TEmit>& TabelaEmit()
{
    static const TTabela<TEmit> t = {
        CNPJCPF(&TEmit::CNPJCPF),
        Texto("xNome", &TEmit::xNome),
        Texto("xFant", &TEmit::xFant),
        Texto("IE", &TEmit::IE),
        Texto("IEST", &TEmit::IEST),
        Texto("IM", &TEmit::IM),
        Texto("CNAE", &TEmit::CNAE),
        Codigo("CRT", &TEmit::CRT, StrToCRT),
        Sub("enderEmit", &TEmit::EnderEmit, TabelaEndereco<TenderEmit>()),
    };
    return t;
}

const TTabela<TAvulsa>& TabelaAvulsa()
{
    static const TTabela<TAvulsa> t = {
        Texto("CNPJ", &TAvulsa::CNPJ),       Texto("xOrgao", &TAvulsa::xOrgao), Texto("matr", &TAvulsa::matr),
        Texto("xAgente", &TAvulsa::xAgente), Texto("fone", &TAvulsa::fone),     Texto("UF", &TAvulsa::UF),
        Texto("nDAR", &TAvulsa::nDAR),       Data("dEmi", &TAvulsa::dEmi),      Decimal("vDAR", &TAvulsa::vDAR, tcDe2),
        Texto("repEmi", &TAvulsa::repEmi),   Data("dPag", &TAvulsa::dPag),
    };
    return t;
}

const TTabela<TDest>& TabelaDest()
{
    // Runs just for a note that has a dest element; the rule in TabelaInfNFe deals with its
    // absence. Below version 3.0 the rows for idEstrangeiro, indIEDest and IM stay closed, and
    // those members keep the values the TDest had before the read.
    static const TTabela<TDest> t = {
        CNPJCPF(&TDest::CNPJCPF),
        Texto("idEstrangeiro", &TDest::idEstrangeiro, pV3),
        Texto("xNome", &TDest::xNome),
        Codigo("indIEDest", &TDest::indIEDest, cv::StrToindIEDest, pV3),
        Texto("IE", &TDest::IE),
        Texto("ISUF", &TDest::ISUF),
        Texto("IM", &TDest::IM, pV3),
        Texto("email", &TDest::Email),
        Sub("enderDest", &TDest::EnderDest, TabelaEndereco<TEnderDest>()),
    };
    return t;
}

// Pick-up and delivery places: no country default here.
template <class L>
const TTabela<L>& TabelaLocal()
{
    static const TTabela<L> t = {
        CNPJCPF(&L::CNPJCPF),    Texto("xNome", &L::xNome),     Texto("xLgr", &L::xLgr),     Texto("nro", &L::nro),
        Texto("xCpl", &L::xCpl), Texto("xBairro", &L::xBairro), Inteiro("cMun", &L::cMun),   Texto("xMun", &L::xMun),
        Texto("UF", &L::UF),     Inteiro("CEP", &L::CEP),       Inteiro("cPais", &L::cPais), Texto("xPais", &L::xPais),
        Texto("fone", &L::fone), Texto("email", &L::Email),     Texto("IE", &L::IE),
    };
    return t;
}

const TTabela<TautXMLCollectionItem>& TabelaAutXML()
{
    static const TTabela<TautXMLCollectionItem> t = {CNPJCPF(&TautXMLCollectionItem::CNPJCPF)};
    return t;
}

// ------------------------------------------------------------ products

const TTabela<TAdiCollectionItem>& TabelaAdi()
{
    using I = TAdiCollectionItem;
    static const TTabela<I> t = {
        Inteiro("nAdicao", &I::nAdicao),        Inteiro("nSeqAdic", &I::nSeqAdi), Texto("cFabricante", &I::cFabricante),
        Decimal("vDescDI", &I::vDescDI, tcDe2), Texto("nDraw", &I::nDraw),
    };
    return t;
}

const TTabela<TDICollectionItem>& TabelaDI()
{
    using I = TDICollectionItem;
    // The member CNPJ is filled by the CNPJCPF row, so the number may come from either kind of
    // element. The additions nest one level down: each DI item clears and fills its own adi
    // collection.
    static const TTabela<I> t = {
        Texto("nDI", &I::nDi),
        Data("dDI", &I::dDi),
        Texto("xLocDesemb", &I::xLocDesemb),
        Texto("UFDesemb", &I::UFDesemb),
        Data("dDesemb", &I::dDesemb),
        Regra<I>("tpViaTransp",
                 [](I& d, TZUZuXmlNode n, const TLeitura&) {
                     // The code passes through an integer before the lookup, so 01 and 1 both
                     // reach StrToTipoViaTransp as 1. ok is ignored: whatever the conversion
                     // returns for an unknown code is kept.
                     bool ok = false;
                     d.tpViaTransp = StrToTipoViaTransp(ok, std::to_string(Int(n)));
                 }),
        Decimal("vAFRMM", &I::vAFRMM, tcDe2),
        Regra<I>("tpIntermedio",
                 [](I& d, TZUZuXmlNode n, const TLeitura&) {
                     bool ok = false;
                     d.tpIntermedio = StrToTipoIntermedio(ok, std::to_string(Int(n)));
                 }),
        CNPJCPF(&I::CNPJ),
        Texto("UFTerceiro", &I::UFTerceiro),
        Texto("cExportador", &I::cExportador),
        Lista("adi", &I::adi, TabelaAdi(), true),
    };
    return t;
}

const TTabela<TdetExportCollectionItem>& TabelaDetExport()
{
    using I = TdetExportCollectionItem;
    // The children of exportInd belong to the same item as nDraw, so this table is typed on the
    // item and not on a type of its own. Being static, it can be named in the lambda below without
    // a capture.
    static const TTabela<I> ind = {
        Texto("nRE", &I::nRE),
        Texto("chNFe", &I::chNFe),
        Decimal("qExport", &I::qExport, tcDe4),
    };
    static const TTabela<I> t = {
        Texto("nDraw", &I::nDraw),
        Regra<I>("exportInd",
                 [](I& e, TZUZuXmlNode n, const TLeitura& l) {
                     if (n) LerTabela(ind, e, n, l);
                 }),
    };
    return t;
}

const TTabela<TRastroCollectionItem>& TabelaRastro()
{
    using I = TRastroCollectionItem;
    static const TTabela<I> t = {
        Texto("nLote", &I::nLote), Decimal("qLote", &I::qLote, tcDe3), Data("dFab", &I::dFab),
        Data("dVal", &I::dVal),    Texto("cAgreg", &I::cAgreg),
    };
    return t;
}

const TTabela<TveicProd>& TabelaVeicProd()
{
    using V = TveicProd;
    // pesoL, pesoB, pot and dist are kept as the text of the note, not as numbers; pesoL and pesoB
    // of the transport volumes, by contrast, are Currency. The tags tpOp and cilin go to members
    // spelled tpOP and Cilin.
    static const TTabela<V> t = {
        Codigo("tpOp", &V::tpOP, StrTotpOP),
        Texto("chassi", &V::chassi),
        Texto("cCor", &V::cCor),
        Texto("xCor", &V::xCor),
        Texto("pot", &V::pot),
        Texto("cilin", &V::Cilin),
        Texto("pesoL", &V::pesoL),
        Texto("pesoB", &V::pesoB),
        Texto("nSerie", &V::nSerie),
        Texto("tpComb", &V::tpComb),
        Texto("nMotor", &V::nMotor),
        Texto("CMT", &V::CMT),
        Texto("dist", &V::dist),
        Inteiro("anoMod", &V::anoMod),
        Inteiro("anoFab", &V::anoFab),
        Texto("tpPint", &V::tpPint),
        Inteiro("tpVeic", &V::tpVeic),
        Inteiro("espVeic", &V::espVeic),
        Texto("VIN", &V::VIN),
        Codigo("condVeic", &V::condVeic, StrTocondVeic),
        Texto("cMod", &V::cMod),
        Texto("cCorDENATRAN", &V::cCorDENATRAN),
        Inteiro("lota", &V::lota),
        Inteiro("tpRest", &V::tpRest),
    };
    return t;
}

const TTabela<TMedCollectionItem>& TabelaMed()
{
    using I = TMedCollectionItem;
    static const TTabela<I> t = {
        Texto("cProdANVISA", &I::cProdANVISA),
        Texto("xMotivoIsencao", &I::xMotivoIsencao),
        Texto("nLote", &I::nLote),
        Decimal("qLote", &I::qLote, tcDe3),
        Data("dFab", &I::dFab),
        Data("dVal", &I::dVal),
        Decimal("vPMC", &I::vPMC, tcDe2),
    };
    return t;
}

const TTabela<TArmaCollectionItem>& TabelaArma()
{
    using I = TArmaCollectionItem;
    static const TTabela<I> t = {
        Codigo("tpArma", &I::tpArma, StrTotpArma),
        Texto("nSerie", &I::nSerie),
        Texto("nCano", &I::nCano),
        Texto("descr", &I::descr),
    };
    return t;
}

const TTabela<TComb>& TabelaComb()
{
    // The tables from here down to cons describe the groups inside comb. They come before t
    // because its Sub and Lista rows name them, and they are static because those rows keep
    // references to them.
    static const TTabela<TCIDE> cide = {
        Decimal("qBCProd", &TCIDE::qBCProd, tcDe4),
        Decimal("vAliqProd", &TCIDE::vAliqProd, tcDe4),
        Decimal("vCIDE", &TCIDE::vCIDE, tcDe2),
    };
    static const TTabela<Tencerrante> encerrante = {
        Inteiro("nBico", &Tencerrante::nBico),
        Inteiro("nBomba", &Tencerrante::nBomba),
        Inteiro("nTanque", &Tencerrante::nTanque),
        Decimal("vEncIni", &Tencerrante::vEncIni, tcDe3),
        Decimal("vEncFin", &Tencerrante::vEncFin, tcDe3),
    };
    static const TTabela<TorigCombCollectionItem> orig = {
        Codigo("indImport", &TorigCombCollectionItem::indImport, StrToindImport),
        Inteiro("cUFOrig", &TorigCombCollectionItem::cUFOrig),
        Decimal("pOrig", &TorigCombCollectionItem::pOrig, tcDe4),
    };
    static const TTabela<TICMSComb> icms = {
        Decimal("vBCICMS", &TICMSComb::vBCICMS, tcDe2),
        Decimal("vICMS", &TICMSComb::vICMS, tcDe2),
        Decimal("vBCICMSST", &TICMSComb::vBCICMSST, tcDe2),
        Decimal("vICMSST", &TICMSComb::vICMSST, tcDe2),
    };
    static const TTabela<TICMSInter> inter = {
        Decimal("vBCICMSSTDest", &TICMSInter::vBCICMSSTDest, tcDe2),
        Decimal("vICMSSTDest", &TICMSInter::vICMSSTDest, tcDe2),
    };
    static const TTabela<TICMSCons> cons = {
        Decimal("vBCICMSSTCons", &TICMSCons::vBCICMSSTCons, tcDe2),
        Decimal("vICMSSTCons", &TICMSCons::vICMSSTCons, tcDe2),
        Texto("UFCons", &TICMSCons::UFcons),
    };
    static const TTabela<TComb> t = {
        Inteiro("cProdANP", &TComb::cProdANP),   Decimal("pMixGN", &TComb::pMixGN, tcDe4),
        Texto("descANP", &TComb::descANP),       Decimal("pGLP", &TComb::pGLP, tcDe4),
        Decimal("pGNn", &TComb::pGNn, tcDe4),    Decimal("pGNi", &TComb::pGNi, tcDe4),
        Decimal("vPart", &TComb::vPart, tcDe2),  Texto("CODIF", &TComb::CODIF),
        Decimal("qTemp", &TComb::qTemp, tcDe4),  Texto("UFCons", &TComb::UFcons),
        Sub("CIDE", &TComb::CIDE, cide),         Sub("encerrante", &TComb::encerrante, encerrante),
        Decimal("pBio", &TComb::pBio, tcDe4),    Lista("origComb", &TComb::origComb, orig, false),
        Sub("ICMSComb", &TComb::ICMS, icms),     Sub("ICMSInter", &TComb::ICMSInter, inter),
        Sub("ICMSCons", &TComb::ICMSCons, cons),
    };
    return t;
}

const TTabela<TCredPresumidoCollectionItem>& TabelaCredPresumido()
{
    using I = TCredPresumidoCollectionItem;
    static const TTabela<I> t = {
        Texto("cCredPresumido", &I::cCredPresumido),
        Real("pCredPresumido", &I::pCredPresumido, tcDe4),
        Real("vCredPresumido", &I::vCredPresumido, tcDe2),
    };
    return t;
}

const TTabela<TNVECollectionItem>& TabelaNVE()
{
    // An NVE element is read for its own text, so the row takes the element itself through a null
    // tag. With a tag, LerTabela would look for a child inside it and the code would come out
    // empty.
    static const TTabela<TNVECollectionItem> t = {
        Regra<TNVECollectionItem>(nullptr,
                                  [](TNVECollectionItem& i, TZUZuXmlNode n, const TLeitura&) { i.NVE = Txt(n); }),
    };
    return t;
}

const TTabela<TProd>& TabelaProd()
{
    // Fields that differ by layout are gated at version 4.0: indEscala, CNPJFab, cBenef and gCred.
    // CFOP goes through setCFOP instead of a pointer to member, so the class handles the
    // assignment. No row writes nItem: the det loop in TabelaInfNFe sets it before this table runs
    // and it must survive the walk. The lists gCred and NVE are added to what is there; the others
    // are emptied first.
    static const TTabela<TProd> t = {
        Texto("cProd", &TProd::cProd),
        Texto("cEAN", &TProd::cEAN),
        Texto("cBarra", &TProd::cBarra),
        Texto("xProd", &TProd::xProd),
        Texto("NCM", &TProd::NCM),
        Texto("CEST", &TProd::CEST),
        Codigo("indEscala", &TProd::indEscala, StrToIndEscala, pV4),
        Texto("CNPJFab", &TProd::CNPJFab, pV4),
        Texto("cBenef", &TProd::cBenef, pV4),
        Lista("gCred", &TProd::CredPresumido, TabelaCredPresumido(), false, pV4),
        Estrito("tpCredPresIBSZFM", &TProd::tpCredPresIBSZFM, StrToTpCredPresIBSZFM),
        Texto("EXTIPI", &TProd::EXTIPI),
        Regra<TProd>("CFOP", [](TProd& p, TZUZuXmlNode n, const TLeitura&) { p.setCFOP(Txt(n)); }),
        Texto("uCom", &TProd::uCom),
        Decimal("qCom", &TProd::qCom, tcDe4),
        Real("vUnCom", &TProd::vUnCom, tcDe10),
        Decimal("vProd", &TProd::vProd, tcDe2),
        Texto("cEANTrib", &TProd::cEANTrib),
        Texto("cBarraTrib", &TProd::cBarraTrib),
        Texto("uTrib", &TProd::uTrib),
        Decimal("qTrib", &TProd::qTrib, tcDe4),
        Real("vUnTrib", &TProd::vUnTrib, tcDe10),
        Decimal("vFrete", &TProd::vFrete, tcDe2),
        Decimal("vSeg", &TProd::vSeg, tcDe2),
        Decimal("vDesc", &TProd::vDesc, tcDe2),
        Decimal("vOutro", &TProd::vOutro, tcDe2),
        Codigo("indTot", &TProd::IndTot, StrToindTot),
        Texto("xPed", &TProd::xPed),
        Texto("nItemPed", &TProd::nItemPed),
        Texto("nRECOPI", &TProd::nRECOPI),
        Texto("nFCI", &TProd::nFCI),
        Codigo("indBemMovelUsado", &TProd::indBemMovelUsado, cv::StrToTIndicadorEx),
        Lista("NVE", &TProd::NVE, TabelaNVE(), false),
        Lista("DI", &TProd::DI, TabelaDI(), true),
        Lista("detExport", &TProd::detExport, TabelaDetExport(), true),
        Lista("rastro", &TProd::rastro, TabelaRastro(), true),
        Sub("veicProd", &TProd::veicProd, TabelaVeicProd()),
        Lista("med", &TProd::med, TabelaMed(), true),
        Lista("arma", &TProd::arma, TabelaArma(), true),
        Sub("comb", &TProd::comb, TabelaComb()),
    };
    return t;
}

// ------------------------------------------------------------ item taxes

const TTabela<TICMS>& TabelaICMS()
{
    using I = TICMS;
    // One flat table serves the groups in kGruposICMS, so TICMS is the union of their fields, and
    // rows whose tag is missing from the group at hand still run, with a null node. A
    // regular-regime group carries CST and a Simples Nacional group CSOSN; the other of the two is
    // then converted from empty text and says nothing about the note. motDesICMS and motDesICMSST
    // share one conversion.
    static const TTabela<I> t = {
        Codigo("orig", &I::orig, cv::StrToOrig),
        Codigo("CST", &I::CST, cv::StrToCSTICMS),
        Codigo("CSOSN", &I::CSOSN, cv::StrToCSOSNIcms),
        Codigo("modBC", &I::modBC, StrTomodBC),
        Decimal("pRedBC", &I::pRedBC, tcDe2),
        Decimal("vBC", &I::vBC, tcDe2),
        Decimal("pICMS", &I::pICMS, tcDe2),
        Decimal("vICMSOp", &I::vICMSOp, tcDe2),
        Decimal("pDif", &I::pDif, tcDe4),
        Decimal("vICMSDif", &I::vICMSDif, tcDe2),
        Decimal("vICMS", &I::vICMS, tcDe2),
        Decimal("vBCFCP", &I::vBCFCP, tcDe2),
        Decimal("pFCP", &I::pFCP, tcDe2),
        Decimal("vFCP", &I::vFCP, tcDe2),
        Codigo("modBCST", &I::modBCST, StrTomodBCST),
        Decimal("pMVAST", &I::pMVAST, tcDe2),
        Decimal("pRedBCST", &I::pRedBCST, tcDe2),
        Decimal("vBCST", &I::vBCST, tcDe2),
        Decimal("pICMSST", &I::pICMSST, tcDe2),
        Decimal("vICMSST", &I::vICMSST, tcDe2),
        Decimal("vBCFCPST", &I::vBCFCPST, tcDe2),
        Decimal("pFCPST", &I::pFCPST, tcDe2),
        Decimal("vFCPST", &I::vFCPST, tcDe2),
        Texto("UFST", &I::UFST),
        Decimal("pBCOp", &I::pBCOp, tcDe2),
        Decimal("vBCSTRet", &I::vBCSTRet, tcDe2),
        Decimal("vICMSSTRet", &I::vICMSSTRet, tcDe2),
        Decimal("vICMSDeson", &I::vICMSDeson, tcDe2),
        Decimal("vBCFCPSTRet", &I::vBCFCPSTRet, tcDe2),
        Decimal("pFCPSTRet", &I::pFCPSTRet, tcDe2),
        Decimal("vFCPSTRet", &I::vFCPSTRet, tcDe2),
        Decimal("pST", &I::pST, tcDe4),
        Codigo("motDesICMS", &I::motDesICMS, StrTomotDesICMS),
        Decimal("pCredSN", &I::pCredSN, tcDe2),
        Decimal("vCredICMSSN", &I::vCredICMSSN, tcDe2),
        Decimal("vBCSTDest", &I::vBCSTDest, tcDe2),
        Decimal("vICMSSTDest", &I::vICMSSTDest, tcDe2),
        Decimal("pRedBCEfet", &I::pRedBCEfet, tcDe2),
        Decimal("vBCEfet", &I::vBCEfet, tcDe2),
        Decimal("pICMSEfet", &I::pICMSEfet, tcDe2),
        Decimal("vICMSEfet", &I::vICMSEfet, tcDe2),
        Decimal("vICMSSubstituto", &I::vICMSSubstituto, tcDe2),
        Decimal("vICMSSTDeson", &I::vICMSSTDeson, tcDe2),
        Codigo("motDesICMSST", &I::motDesICMSST, StrTomotDesICMS),
        Decimal("pFCPDif", &I::pFCPDif, tcDe4),
        Decimal("vFCPDif", &I::vFCPDif, tcDe2),
        Decimal("vFCPEfet", &I::vFCPEfet, tcDe2),
        Decimal("adRemICMS", &I::adRemICMS, tcDe4),
        Decimal("vICMSMono", &I::vICMSMono, tcDe2),
        Decimal("adRemICMSReten", &I::adRemICMSReten, tcDe4),
        Decimal("vICMSMonoReten", &I::vICMSMonoReten, tcDe2),
        Decimal("vICMSMonoDif", &I::vICMSMonoDif, tcDe2),
        Decimal("adRemICMSRet", &I::adRemICMSRet, tcDe4),
        Decimal("vICMSMonoRet", &I::vICMSMonoRet, tcDe2),
        Decimal("qBCMono", &I::qBCMono, tcDe2),
        Decimal("qBCMonoReten", &I::qBCMonoReten, tcDe2),
        Decimal("pRedAdRem", &I::pRedAdRem, tcDe2),
        Regra<I>("motRedAdRem",
                 [](I& i, TZUZuXmlNode n, const TLeitura&) {
                     // Depends on the pRedAdRem row above having run. With a reduction of 0 the
                     // reason keeps its previous value, and the element is not looked at even if
                     // present.
                     if (double(i.pRedAdRem) == 0) return;
                     bool ok = false;
                     i.motRedAdRem = StrTomotRedAdRem(ok, Txt(n));
                 }),
        Decimal("qBCMonoRet", &I::qBCMonoRet, tcDe2),
        Decimal("vICMSMonoOp", &I::vICMSMonoOp, tcDe2),
        Regra<I>("indDeduzDeson",
                 [](I& i, TZUZuXmlNode n, const TLeitura&) {
                     const std::string s = Txt(n);
                     // Three outcomes: 1 is yes, 0 is no, and an absent tag or other text gives
                     // tieNenhum, which keeps "not stated" apart from an explicit 0.
                     i.indDeduzDeson = s == "1" ? tieSim : s == "0" ? tieNao : tieNenhum;
                 }),
        Texto("cBenefRBC", &I::cBenefRBC),
    };
    return t;
}

const TTabela<TICMSUFDest>& TabelaICMSUFDest()
{
    using I = TICMSUFDest;
    static const TTabela<I> t = {
        Decimal("vBCUFDest", &I::vBCUFDest, tcDe2),       Decimal("vBCFCPUFDest", &I::vBCFCPUFDest, tcDe2),
        Decimal("pFCPUFDest", &I::pFCPUFDest, tcDe2),     Decimal("pICMSUFDest", &I::pICMSUFDest, tcDe2),
        Decimal("pICMSInter", &I::pICMSInter, tcDe2),     Decimal("pICMSInterPart", &I::pICMSInterPart, tcDe2),
        Decimal("vFCPUFDest", &I::vFCPUFDest, tcDe2),     Decimal("vICMSUFDest", &I::vICMSUFDest, tcDe2),
        Decimal("vICMSUFRemet", &I::vICMSUFRemet, tcDe2),
    };
    return t;
}

const TTabela<TIPI>& TabelaIPI()
{
    using I = TIPI;
    static const TTabela<I> trib = {
        Codigo("CST", &I::CST, StrToCSTIPI), Decimal("vBC", &I::vBC, tcDe2),   Decimal("qUnid", &I::qUnid, tcDe4),
        Decimal("vUnid", &I::vUnid, tcDe4),  Decimal("pIPI", &I::pIPI, tcDe2), Decimal("vIPI", &I::vIPI, tcDe2),
    };
    static const TTabela<I> nt = {Codigo("CST", &I::CST, StrToCSTIPI)};
    // Order matters for CST. The null-tag rule writes a default from the note's direction, then
    // IPITrib or IPINT replaces it with the code in the XML. Placed below those rows, the rule
    // would overwrite the code read: an outgoing note with CST 50 would end as ipi03. The rule
    // also needs Ide.tpNF, which TabelaInfNFe has filled by the time it reaches the items.
    static const TTabela<I> t = {
        Texto("clEnq", &I::clEnq),
        Texto("CNPJProd", &I::CNPJProd),
        Texto("cSelo", &I::cSelo),
        Inteiro("qSelo", &I::qSelo),
        Texto("cEnq", &I::cEnq),
        Regra<I>(nullptr,
                 [](I& i, TZUZuXmlNode, const TLeitura& l) {
                     // Without its own CST the group takes the direction's one.
                     if (l.NFe->Ide.tpNF == tnEntrada) i.CST = ipi53;
                     if (l.NFe->Ide.tpNF == tnSaida) i.CST = ipi03;
                 }),
        Regra<I>("IPITrib",
                 [](I& i, TZUZuXmlNode n, const TLeitura& l) {
                     if (n) LerTabela(trib, i, n, l);
                 }),
        Regra<I>("IPINT",
                 [](I& i, TZUZuXmlNode n, const TLeitura& l) {
                     if (n) LerTabela(nt, i, n, l);
                 }),
    };
    return t;
}

const TTabela<TII>& TabelaII()
{
    static const TTabela<TII> t = {
        Decimal("vBC", &TII::vBc, tcDe2),
        Decimal("vDespAdu", &TII::vDespAdu, tcDe2),
        Decimal("vII", &TII::vII, tcDe2),
        Decimal("vIOF", &TII::vIOF, tcDe2),
    };
    return t;
}

const TTabela<TPIS>& TabelaPIS()
{
    using I = TPIS;
    // PIS comes in four alternative groups whose fields lie flat in one TPIS. This one is a
    // percentage on an amount; qtde, next, is a value per unit of quantity, and outr accepts
    // either form.
    static const TTabela<I> aliq = {
        Codigo("CST", &I::CST, cv::StrToCSTPIS),
        Decimal("vBC", &I::vBC, tcDe2),
        Decimal("pPIS", &I::pPIS, tcDe2),
        Decimal("vPIS", &I::vPIS, tcDe2),
    };
    static const TTabela<I> qtde = {
        Codigo("CST", &I::CST, cv::StrToCSTPIS),
        Decimal("qBCProd", &I::qBCProd, tcDe4),
        Decimal("vAliqProd", &I::vAliqProd, tcDe4),
        Decimal("vPIS", &I::vPIS, tcDe2),
    };
    static const TTabela<I> nt = {Codigo("CST", &I::CST, cv::StrToCSTPIS)};
    static const TTabela<I> outr = {
        Codigo("CST", &I::CST, cv::StrToCSTPIS),    Decimal("vBC", &I::vBC, tcDe2),
        Decimal("pPIS", &I::pPIS, tcDe2),           Decimal("qBCProd", &I::qBCProd, tcDe4),
        Decimal("vAliqProd", &I::vAliqProd, tcDe4), Decimal("vPIS", &I::vPIS, tcDe2),
    };
    // The test of n in each row is needed for the result. The four groups write the same CST, so
    // walking an absent one would convert empty text and replace the code read from the group that
    // is there: for a note with PISAliq, the PISQtde row would overwrite both its CST and its
    // vPIS.
    static const TTabela<I> t = {
        Regra<I>("PISAliq",
                 [](I& i, TZUZuXmlNode n, const TLeitura& l) {
                     if (n) LerTabela(aliq, i, n, l);
                 }),
        Regra<I>("PISQtde",
                 [](I& i, TZUZuXmlNode n, const TLeitura& l) {
                     if (n) LerTabela(qtde, i, n, l);
                 }),
        Regra<I>("PISNT",
                 [](I& i, TZUZuXmlNode n, const TLeitura& l) {
                     if (n) LerTabela(nt, i, n, l);
                 }),
        Regra<I>("PISOutr",
                 [](I& i, TZUZuXmlNode n, const TLeitura& l) {
                     if (n) LerTabela(outr, i, n, l);
                 }),
    };
    return t;
}

const TTabela<TPISST>& TabelaPISST()
{
    using I = TPISST;
    // Unlike PIS, the substitution group has no alternative sub-groups: percentage and quantity
    // fields sit side by side, and those absent are read from a null node. vBC and pPIS go to
    // members spelled vBc and pPis.
    static const TTabela<I> t = {
        Decimal("vBC", &I::vBc, tcDe2),         Decimal("pPIS", &I::pPis, tcDe2),
        Decimal("qBCProd", &I::qBCProd, tcDe4), Decimal("vAliqProd", &I::vAliqProd, tcDe4),
        Decimal("vPIS", &I::vPIS, tcDe2),       Codigo("indSomaPISST", &I::indSomaPISST, StrToindSomaPISST),
    };
    return t;
}

const TTabela<TCOFINS>& TabelaCOFINS()
{
    using I = TCOFINS;
    // Same four alternatives as TabelaPIS, typed on TCOFINS. The two sets of tables have the same
    // shape but no shared rows, so a change of layout that affects both has to be made twice.
    static const TTabela<I> aliq = {
        Codigo("CST", &I::CST, cv::StrToCSTCOFINS),
        Decimal("vBC", &I::vBC, tcDe2),
        Decimal("pCOFINS", &I::pCOFINS, tcDe2),
        Decimal("vCOFINS", &I::vCOFINS, tcDe2),
    };
    static const TTabela<I> qtde = {
        Codigo("CST", &I::CST, cv::StrToCSTCOFINS),
        Decimal("qBCProd", &I::qBCProd, tcDe4),
        Decimal("vAliqProd", &I::vAliqProd, tcDe4),
        Decimal("vCOFINS", &I::vCOFINS, tcDe2),
    };
    static const TTabela<I> nt = {Codigo("CST", &I::CST, cv::StrToCSTCOFINS)};
    static const TTabela<I> outr = {
        Codigo("CST", &I::CST, cv::StrToCSTCOFINS), Decimal("vBC", &I::vBC, tcDe2),
        Decimal("pCOFINS", &I::pCOFINS, tcDe2),     Decimal("qBCProd", &I::qBCProd, tcDe4),
        Decimal("vAliqProd", &I::vAliqProd, tcDe4), Decimal("vCOFINS", &I::vCOFINS, tcDe2),
    };
    // As for PIS, absent groups must be skipped, since the four write the same CST.
    static const TTabela<I> t = {
        Regra<I>("COFINSAliq",
                 [](I& i, TZUZuXmlNode n, const TLeitura& l) {
                     if (n) LerTabela(aliq, i, n, l);
                 }),
        Regra<I>("COFINSQtde",
                 [](I& i, TZUZuXmlNode n, const TLeitura& l) {
                     if (n) LerTabela(qtde, i, n, l);
                 }),
        Regra<I>("COFINSNT",
                 [](I& i, TZUZuXmlNode n, const TLeitura& l) {
                     if (n) LerTabela(nt, i, n, l);
                 }),
        Regra<I>("COFINSOutr",
                 [](I& i, TZUZuXmlNode n, const TLeitura& l) {
                     if (n) LerTabela(outr, i, n, l);
                 }),
    };
    return t;
}

const TTabela<TCOFINSST>& TabelaCOFINSST()
{
    using I = TCOFINSST;
    static const TTabela<I> t = {
        Decimal("vBC", &I::vBC, tcDe2),         Decimal("pCOFINS", &I::pCOFINS, tcDe2),
        Decimal("qBCProd", &I::qBCProd, tcDe4), Decimal("vAliqProd", &I::vAliqProd, tcDe4),
        Decimal("vCOFINS", &I::vCOFINS, tcDe2), Codigo("indSomaCOFINSST", &I::indSomaCOFINSST, StrToindSomaCOFINSST),
    };
    return t;
}

const TTabela<TISSQN>& TabelaISSQN()
{
    using I = TISSQN;
    static const TTabela<I> t = {
        Decimal("vBC", &I::vBC, tcDe2),
        Decimal("vAliq", &I::vAliq, tcDe2),
        Decimal("vISSQN", &I::vISSQN, tcDe2),
        Inteiro("cMunFG", &I::cMunFG),
        Texto("cListServ", &I::cListServ),
        Codigo("cSitTrib", &I::cSitTrib, StrToISSQNcSitTrib),
        Decimal("vDeducao", &I::vDeducao, tcDe2),
        Decimal("vOutro", &I::vOutro, tcDe2),
        Decimal("vDescIncond", &I::vDescIncond, tcDe2),
        Decimal("vDescCond", &I::vDescCond, tcDe2),
        Decimal("vISSRet", &I::vISSRet, tcDe2),
        Codigo("indISS", &I::indISS, StrToindISS),
        Texto("cServico", &I::cServico),
        Inteiro("cMun", &I::cMun),
        Inteiro("cPais", &I::cPais),
        Texto("nProcesso", &I::nProcesso),
        Codigo("indIncentivo", &I::indIncentivo, cv::StrToindIncentivo),
    };
    return t;
}

// ------------------------------------------------------------ selective tax and IBS/CBS

// The month of competence, "YYYY-MM": the first day of that month; a month
// that does not parse, an absent one included, raises.
TDateTime MesCompetencia(TZUZuXmlNode n)
{
    // Adding a day turns the month into a full date that can be checked as one: 2026-01 becomes
    // 2026-01-01. An absent element gives -01, three characters, and fails the length test below.
    const std::string texto = Txt(n) + "-01";
    int a = 0, m = 0, d = 0;
    TDateTime data = 0;
    // The length test comes first because the index and substr calls after it need ten characters.
    // 2026-1 gives nine and a full date 2026-01-15 gives thirteen, so both raise; 2026-13 has the
    // right shape and fails in TryEncodeDate.
    if (texto.size() != 10 || texto[4] != '-' || texto[7] != '-' || !TryStrToInt(texto.substr(0, 4), a) ||
        !TryStrToInt(texto.substr(5, 2), m) || !TryStrToInt(texto.substr(8, 2), d) || !TryEncodeDate(a, m, d, data))
        throw EConvertError("'" + texto + "' is not a valid date");
    return data;
}

const TTabela<TgIS>& TabelaIS()
{
    static const TTabela<TgIS> t = {
        Estrito("CSTIS", &TgIS::CSTIS, StrToCSTIS), Texto("cClassTribIS", &TgIS::cClassTribIS),
        Real("vBCIS", &TgIS::vBCIS, tcDe2),         Real("pIS", &TgIS::pIS, tcDe2),
        Real("pISEspec", &TgIS::pISEspec, tcDe2),   Texto("uTrib", &TgIS::uTrib),
        Real("qTrib", &TgIS::qTrib, tcDe4),         Real("vIS", &TgIS::vIS, tcDe2),
    };
    return t;
}

// The rate groups gIBSUF, gIBSMun and gCBS share one shape.
template <class G>
TTabela<G> TabelaAliquota(const char* pTag, double G::*p, const char* vTag, double G::*v)
{
    // These three are static even though the result is returned by value: the rows built below
    // keep references to them, and automatic tables would be gone when the function returns. Each
    // type G has its own copies.
    static const TTabela<TgDif> dif = {Real("pDif", &TgDif::pDif, tcDe4), Real("vDif", &TgDif::vDif, tcDe2)};
    static const TTabela<TgDevTrib> dev = {Real("vDevTrib", &TgDevTrib::vDevTrib, tcDe2)};
    static const TTabela<TgRed> red = {Real("pRedAliq", &TgRed::pRedAliq, tcDe4),
                                       Real("pAliqEfet", &TgRed::pAliqEfet, tcDe4)};
    // Returned by value because the tags and members depend on the arguments; a static here would
    // keep those of the first call. With pCBS and vCBS as tags, the rows read pCBS, gDif,
    // gDevTrib, gRed and vCBS.
    return {
        Real(pTag, p, tcDe4),       Sub("gDif", &G::gDif, dif), Sub("gDevTrib", &G::gDevTrib, dev),
        Sub("gRed", &G::gRed, red), Real(vTag, v, tcDe2),
    };
}

const TTabela<TgIBSCBS>& TabelaGIBSCBS()
{
    // uf, mun and cbs store the tables TabelaAliquota returns. They have to be static, because the
    // Sub rows of t refer to them after this function has ended.
    static const TTabela<TgIBSUF> uf = TabelaAliquota("pIBSUF", &TgIBSUF::pIBSUF, "vIBSUF", &TgIBSUF::vIBSUF);
    static const TTabela<TgIBSMun> mun = TabelaAliquota("pIBSMun", &TgIBSMun::pIBSMun, "vIBSMun", &TgIBSMun::vIBSMun);
    static const TTabela<TgCBS> cbs = TabelaAliquota("pCBS", &TgCBS::pCBS, "vCBS", &TgCBS::vCBS);
    using R = TgTribRegular;
    static const TTabela<R> regular = {
        Estrito("CSTReg", &R::CSTReg, estrito::StrToCSTIBSCBS),    Texto("cClassTribReg", &R::cClassTribReg),
        Real("pAliqEfetRegIBSUF", &R::pAliqEfetRegIBSUF, tcDe4),   Real("vTribRegIBSUF", &R::vTribRegIBSUF, tcDe2),
        Real("pAliqEfetRegIBSMun", &R::pAliqEfetRegIBSMun, tcDe4), Real("vTribRegIBSMun", &R::vTribRegIBSMun, tcDe2),
        Real("pAliqEfetRegCBS", &R::pAliqEfetRegCBS, tcDe4),       Real("vTribRegCBS", &R::vTribRegCBS, tcDe2),
    };
    using C = TgTribCompraGov;
    static const TTabela<C> compraGov = {
        Real("pAliqIBSUF", &C::pAliqIBSUF, tcDe4),   Real("vTribIBSUF", &C::vTribIBSUF, tcDe2),
        Real("pAliqIBSMun", &C::pAliqIBSMun, tcDe4), Real("vTribIBSMun", &C::vTribIBSMun, tcDe2),
        Real("pAliqCBS", &C::pAliqCBS, tcDe4),       Real("vTribCBS", &C::vTribCBS, tcDe2),
    };
    // vIBS is taken from the XML, not worked out from the state and municipal parts, and nothing
    // here compares them. Groups that are absent leave their objects at the values they held.
    static const TTabela<TgIBSCBS> t = {
        Real("vBC", &TgIBSCBS::vBC, tcDe4),
        Sub("gIBSUF", &TgIBSCBS::gIBSUF, uf),
        Sub("gIBSMun", &TgIBSCBS::gIBSMun, mun),
        Real("vIBS", &TgIBSCBS::vIBS, tcDe2),
        Sub("gCBS", &TgIBSCBS::gCBS, cbs),
        Sub("gTribRegular", &TgIBSCBS::gTribRegular, regular),
        Sub("gTribCompraGov", &TgIBSCBS::gTribCompraGov, compraGov),
    };
    return t;
}

const TTabela<TgIBSCBSMono>& TabelaMono()
{
    // The four single-phase tables have similar fields under different names and in different
    // types, so each needs its own rows. Quantities and rates use tcDe4, amounts tcDe2.
    static const TTabela<TgMonoPadrao> padrao = {
        Real("qBCMono", &TgMonoPadrao::qBCMono, tcDe4),   Real("adRemIBS", &TgMonoPadrao::adRemIBS, tcDe4),
        Real("adRemCBS", &TgMonoPadrao::adRemCBS, tcDe4), Real("vIBSMono", &TgMonoPadrao::vIBSMono, tcDe2),
        Real("vCBSMono", &TgMonoPadrao::vCBSMono, tcDe2),
    };
    static const TTabela<TgMonoReten> reten = {
        Real("qBCMonoReten", &TgMonoReten::qBCMonoReten, tcDe4),
        Real("adRemIBSReten", &TgMonoReten::adRemIBSReten, tcDe4),
        Real("vIBSMonoReten", &TgMonoReten::vIBSMonoReten, tcDe2),
        Real("adRemCBSReten", &TgMonoReten::adRemCBSReten, tcDe4),
        Real("vCBSMonoReten", &TgMonoReten::vCBSMonoReten, tcDe2),
    };
    static const TTabela<TgMonoRet> ret = {
        Real("qBCMonoRet", &TgMonoRet::qBCMonoRet, tcDe4),   Real("adRemIBSRet", &TgMonoRet::adRemIBSRet, tcDe4),
        Real("vIBSMonoRet", &TgMonoRet::vIBSMonoRet, tcDe2), Real("adRemCBSRet", &TgMonoRet::adRemCBSRet, tcDe4),
        Real("vCBSMonoRet", &TgMonoRet::vCBSMonoRet, tcDe2),
    };
    static const TTabela<TgMonoDif> dif = {
        Real("pDifIBS", &TgMonoDif::pDifIBS, tcDe4),
        Real("vIBSMonoDif", &TgMonoDif::vIBSMonoDif, tcDe2),
        Real("pDifCBS", &TgMonoDif::pDifCBS, tcDe4),
        Real("vCBSMonoDif", &TgMonoDif::vCBSMonoDif, tcDe2),
    };
    // The code does not treat the four groups as alternatives: each one present is read into its
    // own object. The two item totals come from their own tags and are not summed from the groups.
    static const TTabela<TgIBSCBSMono> t = {
        Sub("gMonoPadrao", &TgIBSCBSMono::gMonoPadrao, padrao),
        Sub("gMonoReten", &TgIBSCBSMono::gMonoReten, reten),
        Sub("gMonoRet", &TgIBSCBSMono::gMonoRet, ret),
        Sub("gMonoDif", &TgIBSCBSMono::gMonoDif, dif),
        Real("vTotIBSMonoItem", &TgIBSCBSMono::vTotIBSMonoItem, tcDe2),
        Real("vTotCBSMonoItem", &TgIBSCBSMono::vTotCBSMonoItem, tcDe2),
    };
    return t;
}

const TTabela<TIBSCBS>& TabelaIBSCBS()
{
    static const TTabela<TgTransfCred> transf = {Real("vIBS", &TgTransfCred::vIBS, tcDe2),
                                                 Real("vCBS", &TgTransfCred::vCBS, tcDe2)};
    // competApur is required once gAjusteCompet is present: its row runs even without the element,
    // and MesCompetencia then raises. If the whole group is absent, Sub skips the table and
    // nothing is raised.
    static const TTabela<TgAjusteCompet> ajuste = {
        Regra<TgAjusteCompet>(
            "competApur", [](TgAjusteCompet& a, TZUZuXmlNode n, const TLeitura&) { a.competApur = MesCompetencia(n); }),
        Real("vIBS", &TgAjusteCompet::vIBS, tcDe2),
        Real("vCBS", &TgAjusteCompet::vCBS, tcDe2),
    };
    static const TTabela<TgEstornoCred> estorno = {Real("vIBSEstCred", &TgEstornoCred::vIBSEstCred, tcDe2),
                                                   Real("vCBSEstCred", &TgEstornoCred::vCBSEstCred, tcDe2)};
    // Used twice by credPres, for the IBS and for the CBS credit, which works because both members
    // have the same type.
    static const TTabela<TgIBSCBSCredPres> credPresGrupo = {
        Real("pCredPres", &TgIBSCBSCredPres::pCredPres, tcDe4),
        Real("vCredPres", &TgIBSCBSCredPres::vCredPres, tcDe2),
        Real("vCredPresCondSus", &TgIBSCBSCredPres::vCredPresCondSus, tcDe2),
    };
    static const TTabela<TgCredPresOper> credPres = {
        Real("vBCCredPres", &TgCredPresOper::vBCCredPres, tcDe2),
        Estrito("cCredPres", &TgCredPresOper::cCredPres, estrito::StrTocCredPres),
        Sub("gIBSCredPres", &TgCredPresOper::gIBSCredPres, credPresGrupo),
        Sub("gCBSCredPres", &TgCredPresOper::gCBSCredPres, credPresGrupo),
    };
    // Handles competApur as ajuste does, so a gCredPresIBSZFM without a valid month fails the
    // read.
    static const TTabela<TCredPresIBSZFM> zfm = {
        Regra<TCredPresIBSZFM>("competApur", [](TCredPresIBSZFM& z, TZUZuXmlNode n,
                                                const TLeitura&) { z.competApur = MesCompetencia(n); }),
        Estrito("tpCredPresIBSZFM", &TCredPresIBSZFM::tpCredPresIBSZFM, StrToTpCredPresIBSZFM),
        Real("vCredPresIBSZFM", &TCredPresIBSZFM::vCredPresIBSZFM, tcDe2),
    };
    static const TTabela<TIBSCBS> t = {
        Estrito("CST", &TIBSCBS::CST, estrito::StrToCSTIBSCBS),
        Texto("cClassTrib", &TIBSCBS::cClassTrib),
        Codigo("indDoacao", &TIBSCBS::indDoacao, cv::StrToTIndicadorEx),
        Sub("gIBSCBS", &TIBSCBS::gIBSCBS, TabelaGIBSCBS()),
        Sub("gIBSCBSMono", &TIBSCBS::gIBSCBSMono, TabelaMono()),
        Sub("gTransfCred", &TIBSCBS::gTransfCred, transf),
        Sub("gAjusteCompet", &TIBSCBS::gAjusteCompet, ajuste),
        Sub("gEstornoCred", &TIBSCBS::gEstornoCred, estorno),
        Sub("gCredPresOper", &TIBSCBS::gCredPresOper, credPres),
        Sub("gCredPresIBSZFM", &TIBSCBS::gCredPresIBSZFM, zfm),
    };
    return t;
}

// The ICMS groups, in the order they are tried; a note holds one.
const char* const kGruposICMS[] = {
    "ICMS00",    "ICMS02",    "ICMS10",    "ICMS15",    "ICMS20",    "ICMS30",   "ICMS40",
    "ICMS51",    "ICMS53",    "ICMS60",    "ICMS61",    "ICMS70",    "ICMS90",   "ICMSSN101",
    "ICMSSN102", "ICMSSN201", "ICMSSN202", "ICMSSN500", "ICMSSN900", "ICMSPart", "ICMSST",
};

const TTabela<TImposto>& TabelaImposto()
{
    // The taxes of one item, one row per group. Sub covers those that map to one table directly;
    // ICMS needs a rule, because its fields lie one level deeper, in a group whose name varies
    // with the tax situation.
    static const TTabela<TImposto> t = {
        Decimal("vTotTrib", &TImposto::vTotTrib, tcDe2),
        Regra<TImposto>("ICMS",
                        [](TImposto& imp, TZUZuXmlNode icms, const TLeitura& l) {
                            // The later lookups need an ICMS element, and an item may have none,
                            // as when it is taxed by ISSQN.
                            if (!icms) return;
                            // The names are tried against the element's children and a match is
                            // read with TabelaICMS. That table assigns its members anew for each
                            // group it walks, so if two groups were present the one later in
                            // kGruposICMS would win.
                            for (const char* grupo : kGruposICMS)
                                if (TZUZuXmlNode g = ObterFilho(icms, grupo)) LerTabela(TabelaICMS(), imp.ICMS, g, l);
                            // The partition and the retained-tax groups carry the CSTs of
                            // other groups.
                            TCSTIcms& cst = imp.ICMS.CST;
                            // Runs after the loop, as it adjusts the CST the loop has just read.
                            // cst10 inside ICMSPart becomes cstPart10 and cst90 becomes cstPart90,
                            // so the group can be told from plain ICMS10 and ICMS90 without the
                            // XML. A CST other than these is left alone.
                            if (ObterFilho(icms, "ICMSPart")) {
                                if (cst == cst10) cst = cstPart10;
                                else if (cst == cst90)
                                    cst = cstPart90;
                            } else if (ObterFilho(icms, "ICMSST")) {
                                // For ICMSST, cst41 and cst60 become cstRep41 and cstRep60 in the
                                // same way.
                                if (cst == cst41) cst = cstRep41;
                                else if (cst == cst60)
                                    cst = cstRep60;
                            }
                        }),
        Sub("ICMSUFDest", &TImposto::ICMSUFDest, TabelaICMSUFDest()),
        Sub("IPI", &TImposto::IPI, TabelaIPI()),
        Sub("II", &TImposto::II, TabelaII()),
        Sub("PIS", &TImposto::PIS, TabelaPIS()),
        Sub("PISST", &TImposto::PISST, TabelaPISST()),
        Sub("COFINS", &TImposto::COFINS, TabelaCOFINS()),
        Sub("COFINSST", &TImposto::COFINSST, TabelaCOFINSST()),
        Sub("ISSQN", &TImposto::ISSQN, TabelaISSQN()),
        Sub("IS", &TImposto::ISel, TabelaIS()),
        Sub("IBSCBS", &TImposto::IBSCBS, TabelaIBSCBS()),
    };
    return t;
}

const TTabela<TDetCollectionItem>& TabelaDet()
{
    using D = TDetCollectionItem;
    // The field name is an attribute and the text a child, so the first row takes the element
    // through a null tag and the second looks up a child. Without the attribute xCampo keeps its
    // value.
    static const TTabela<TobsItem> obs = {
        Regra<TobsItem>(nullptr,
                        [](TobsItem& o, TZUZuXmlNode n, const TLeitura&) {
                            if (n.HasAttribute("xCampo")) o.xCampo = n.GetAttribute("xCampo");
                        }),
        Texto("xTexto", &TobsItem::xTexto),
    };
    // obsItem is a wrapper in the XML with no object behind it: its two children are members of
    // the item, so this table is typed on the item.
    static const TTabela<D> obsItem = {Sub("obsCont", &D::obsCont, obs), Sub("obsFisco", &D::obsFisco, obs)};
    static const TTabela<TDFeReferenciado> dfeRef = {Texto("chaveAcesso", &TDFeReferenciado::chaveAcesso),
                                                     Inteiro("nItem", &TDFeReferenciado::nItem)};
    static const TTabela<D> t = {
        Texto("infAdProd", &D::infAdProd),
        Sub("prod", &D::Prod, TabelaProd()),
        Sub("imposto", &D::Imposto, TabelaImposto()),
        Regra<D>("impostoDevol",
                 [](D& d, TZUZuXmlNode n, const TLeitura&) {
                     if (!n) return;
                     // The refund data are flattened onto the item: pDevol comes from
                     // impostoDevol, and vIPIDevol from the IPI element inside it. An item without
                     // that IPI element leaves vIPIDevol unchanged.
                     d.pDevol = Currency(Dec(ObterFilho(n, "pDevol"), tcDe2));
                     if (TZUZuXmlNode ipi = ObterFilho(n, "IPI"))
                         d.vIPIDevol = Currency(Dec(ObterFilho(ipi, "vIPIDevol"), tcDe2));
                 }),
        Regra<D>("obsItem",
                 [](D& d, TZUZuXmlNode n, const TLeitura& l) {
                     if (n) LerTabela(obsItem, d, n, l);
                 }),
        Decimal("vItem", &D::vItem, tcDe2),
        Sub("DFeReferenciado", &D::DFeReferenciado, dfeRef),
    };
    return t;
}

// ------------------------------------------------------------ totals

const TTabela<TTotal>& TabelaTotal()
{
    using I = TICMSTot;
    // The totals are taken from the note as written. They are not recomputed from the items, and
    // nothing in this reader compares the two.
    static const TTabela<I> icms = {
        Decimal("vBC", &I::vBC, tcDe2),
        Decimal("vICMS", &I::vICMS, tcDe2),
        Decimal("vICMSDeson", &I::vICMSDeson, tcDe2),
        Decimal("vFCPUFDest", &I::vFCPUFDest, tcDe2),
        Decimal("vICMSUFDest", &I::vICMSUFDest, tcDe2),
        Decimal("vICMSUFRemet", &I::vICMSUFRemet, tcDe2),
        Decimal("vFCP", &I::vFCP, tcDe2),
        Decimal("vBCST", &I::vBCST, tcDe2),
        Decimal("vST", &I::vST, tcDe2),
        Decimal("vFCPST", &I::vFCPST, tcDe2),
        Decimal("vFCPSTRet", &I::vFCPSTRet, tcDe2),
        Decimal("qBCMono", &I::qBCMono, tcDe2),
        Decimal("vICMSMono", &I::vICMSMono, tcDe2),
        Decimal("qBCMonoReten", &I::qBCMonoReten, tcDe2),
        Decimal("vICMSMonoReten", &I::vICMSMonoReten, tcDe2),
        Decimal("qBCMonoRet", &I::qBCMonoRet, tcDe2),
        Decimal("vICMSMonoRet", &I::vICMSMonoRet, tcDe2),
        Decimal("vProd", &I::vProd, tcDe2),
        Decimal("vFrete", &I::vFrete, tcDe2),
        Decimal("vSeg", &I::vSeg, tcDe2),
        Decimal("vDesc", &I::vDesc, tcDe2),
        Decimal("vII", &I::vII, tcDe2),
        Decimal("vIPI", &I::vIPI, tcDe2),
        Decimal("vIPIDevol", &I::vIPIDevol, tcDe2),
        Decimal("vPIS", &I::vPIS, tcDe2),
        Decimal("vCOFINS", &I::vCOFINS, tcDe2),
        Decimal("vOutro", &I::vOutro, tcDe2),
        Decimal("vNF", &I::vNF, tcDe2),
        Decimal("vTotTrib", &I::vTotTrib, tcDe2),
    };
    using S = TISSQNtot;
    // From dCompet on the rows are gated at version 3.0. On an older note these members keep the
    // values the object held, instead of being assigned from an absent element.
    static const TTabela<S> issqn = {
        Decimal("vServ", &S::vServ, tcDe2),
        Decimal("vBC", &S::vBC, tcDe2),
        Decimal("vISS", &S::vISS, tcDe2),
        Decimal("vPIS", &S::vPIS, tcDe2),
        Decimal("vCOFINS", &S::vCOFINS, tcDe2),
        Data("dCompet", &S::dCompet, tcDat, pV3),
        Decimal("vDeducao", &S::vDeducao, tcDe2, pV3),
        Decimal("vOutro", &S::vOutro, tcDe2, pV3),
        Decimal("vDescIncond", &S::vDescIncond, tcDe2, pV3),
        Decimal("vDescCond", &S::vDescCond, tcDe2, pV3),
        Decimal("vISSRet", &S::vISSRet, tcDe2, pV3),
        Regra<S>(
            "cRegTrib",
            [](S& s, TZUZuXmlNode n, const TLeitura&) {
                std::string codigo = Txt(n);
                // An absent or blank code is looked up as 0, so that the conversion sees a code
                // and not empty text.
                if (codigo.empty()) codigo = "0";
                bool ok = false;
                s.cRegTrib = cv::StrToRegTribISSQN(ok, codigo);
            },
            pV3),
    };
    using R = TretTrib;
    static const TTabela<R> ret = {
        Decimal("vRetPIS", &R::vRetPIS, tcDe2),   Decimal("vRetCOFINS", &R::vRetCOFINS, tcDe2),
        Decimal("vRetCSLL", &R::vRetCSLL, tcDe2), Decimal("vBCIRRF", &R::vBCIRRF, tcDe2),
        Decimal("vIRRF", &R::vIRRF, tcDe2),       Decimal("vBCRetPrev", &R::vBCRetPrev, tcDe2),
        Decimal("vRetPrev", &R::vRetPrev, tcDe2),
    };
    static const TTabela<TISTot> is = {Real("vIS", &TISTot::vIS, tcDe2)};
    // State and municipal totals differ in just one tag, but their types are separate, so the
    // member pointers force two tables. vDif and vDevTrib occur in both groups without clashing,
    // because a lookup starts from the group at hand.
    static const TTabela<TgIBSUFTot> ufTot = {Real("vDif", &TgIBSUFTot::vDif, tcDe2),
                                              Real("vDevTrib", &TgIBSUFTot::vDevTrib, tcDe2),
                                              Real("vIBSUF", &TgIBSUFTot::vIBSUF, tcDe2)};
    static const TTabela<TgIBSMunTot> munTot = {Real("vDif", &TgIBSMunTot::vDif, tcDe2),
                                                Real("vDevTrib", &TgIBSMunTot::vDevTrib, tcDe2),
                                                Real("vIBSMun", &TgIBSMunTot::vIBSMun, tcDe2)};
    static const TTabela<TgIBSTot> ibs = {
        Sub("gIBSUF", &TgIBSTot::gIBSUFTot, ufTot),
        Sub("gIBSMun", &TgIBSTot::gIBSMunTot, munTot),
        Real("vIBS", &TgIBSTot::vIBS, tcDe2),
        Real("vCredPres", &TgIBSTot::vCredPres, tcDe2),
        Real("vCredPresCondSus", &TgIBSTot::vCredPresCondSus, tcDe2),
    };
    static const TTabela<TgCBSTot> cbs = {
        Real("vDif", &TgCBSTot::vDif, tcDe2),
        Real("vDevTrib", &TgCBSTot::vDevTrib, tcDe2),
        Real("vCBS", &TgCBSTot::vCBS, tcDe2),
        Real("vCredPres", &TgCBSTot::vCredPres, tcDe2),
        Real("vCredPresCondSus", &TgCBSTot::vCredPresCondSus, tcDe2),
    };
    static const TTabela<TgMono> mono = {
        Real("vIBSMono", &TgMono::vIBSMono, tcDe2),           Real("vCBSMono", &TgMono::vCBSMono, tcDe2),
        Real("vIBSMonoReten", &TgMono::vIBSMonoReten, tcDe2), Real("vCBSMonoReten", &TgMono::vCBSMonoReten, tcDe2),
        Real("vIBSMonoRet", &TgMono::vIBSMonoRet, tcDe2),     Real("vCBSMonoRet", &TgMono::vCBSMonoRet, tcDe2),
    };
    static const TTabela<TgEstornoCred> estorno = {Real("vIBSEstCred", &TgEstornoCred::vIBSEstCred, tcDe2),
                                                   Real("vCBSEstCred", &TgEstornoCred::vCBSEstCred, tcDe2)};
    static const TTabela<TIBSCBSTot> ibscbs = {
        Real("vBCIBSCBS", &TIBSCBSTot::vBCIBSCBS, tcDe2),
        Sub("gIBS", &TIBSCBSTot::gIBS, ibs),
        Sub("gCBS", &TIBSCBSTot::gCBS, cbs),
        Sub("gMono", &TIBSCBSTot::gMono, mono),
        Sub("gEstornoCred", &TIBSCBSTot::gEstornoCred, estorno),
    };
    // vNFTot stands directly under total, outside the five groups. A group the note lacks is
    // skipped by Sub and its object left alone.
    static const TTabela<TTotal> t = {
        Sub("ICMSTot", &TTotal::ICMSTot, icms),       Sub("ISSQNtot", &TTotal::ISSQNtot, issqn),
        Sub("retTrib", &TTotal::retTrib, ret),        Sub("ISTot", &TTotal::ISTot, is),
        Sub("IBSCBSTot", &TTotal::IBSCBSTot, ibscbs), Real("vNFTot", &TTotal::vNFTot, tcDe2),
    };
    return t;
}

// ------------------------------------------------------------ transport, billing, payment

const TTabela<TTransp>& TabelaTransp()
{
    static const TTabela<TTransporta> transporta = {
        CNPJCPF(&TTransporta::CNPJCPF),        Texto("xNome", &TTransporta::xNome), Texto("IE", &TTransporta::IE),
        Texto("xEnder", &TTransporta::xEnder), Texto("xMun", &TTransporta::xMun),   Texto("UF", &TTransporta::UF),
    };
    static const TTabela<TretTransp> ret = {
        Decimal("vServ", &TretTransp::vServ, tcDe2),
        Decimal("vBCRet", &TretTransp::vBCRet, tcDe2),
        Decimal("pICMSRet", &TretTransp::pICMSRet, tcDe2),
        Decimal("vICMSRet", &TretTransp::vICMSRet, tcDe2),
        Texto("CFOP", &TretTransp::CFOP),
        Inteiro("cMunFG", &TretTransp::cMunFG),
    };
    static const TTabela<TveicTransp> veic = {Texto("placa", &TveicTransp::placa), Texto("UF", &TveicTransp::UF),
                                              Texto("RNTC", &TveicTransp::RNTC)};
    static const TTabela<TReboqueCollectionItem> reboque = {Texto("placa", &TReboqueCollectionItem::placa),
                                                            Texto("UF", &TReboqueCollectionItem::UF),
                                                            Texto("RNTC", &TReboqueCollectionItem::RNTC)};
    // lacres is itself the repeated element, with an nLacre inside, so each lacres element makes
    // one item.
    static const TTabela<TLacresCollectionItem> lacre = {Texto("nLacre", &TLacresCollectionItem::nLacre)};
    using V = TVolCollectionItem;
    // Emptying applies per volume: the lacres row clears the collection of the volume being
    // filled, not those of the volumes before it.
    static const TTabela<V> vol = {
        Inteiro("qVol", &V::qVol),
        Texto("esp", &V::esp),
        Texto("marca", &V::marca),
        Texto("nVol", &V::nVol),
        Decimal("pesoL", &V::pesoL, tcDe3),
        Decimal("pesoB", &V::pesoB, tcDe3),
        Lista("lacres", &V::Lacres, lacre, true),
    };
    static const TTabela<TTransp> t = {
        Codigo("modFrete", &TTransp::modFrete, StrTomodFrete),
        Texto("vagao", &TTransp::vagao),
        Texto("balsa", &TTransp::balsa),
        Sub("transporta", &TTransp::Transporta, transporta),
        Sub("retTransp", &TTransp::retTransp, ret),
        Sub("veicTransp", &TTransp::veicTransp, veic),
        Lista("reboque", &TTransp::Reboque, reboque, true),
        Lista("vol", &TTransp::Vol, vol, true),
    };
    return t;
}

const TTabela<TpagCollectionItem>& TabelaPag()
{
    using P = TpagCollectionItem;
    // The card data belong to the payment itself, so the rows write into the same item as tPag and
    // vPag. CNPJ here and CNPJPag outside the card are separate members.
    static const TTabela<P> card = {
        Codigo("tpIntegra", &P::tpIntegra, cv::StrTotpIntegra),
        Texto("CNPJ", &P::CNPJ),
        Codigo("tBand", &P::tBand, StrToBandeiraCartao),
        Texto("cAut", &P::cAut),
        Texto("CNPJReceb", &P::CNPJReceb),
        Texto("idTermPag", &P::idTermPag),
    };
    // Describes one payment, whichever element holds it: pag in version 3 and detPag in version 4,
    // as LerCobr chooses. indPag is strict, so an absent one gives the value for empty text and an
    // unknown one raises.
    static const TTabela<P> t = {
        Estrito("indPag", &P::indPag, StrToIndpagEX),
        Codigo("tPag", &P::tPag, StrToFormaPagamento),
        Texto("xPag", &P::xPag),
        Decimal("vPag", &P::vPag, tcDe2),
        Data("dPag", &P::dPag),
        Texto("CNPJPag", &P::CNPJPag),
        Texto("UFPag", &P::UFPag),
        Regra<P>("card",
                 [](P& p, TZUZuXmlNode n, const TLeitura& l) {
                     if (n) LerTabela(card, p, n, l);
                 }),
    };
    return t;
}

void LerCobr(TNFe& nfe, TZUZuXmlNode infNFe, const TLeitura& l)
{
    // Without cobr the billing data stay as they were. fat, dup and t are static inside this
    // block, so they are built on the first note that has cobr.
    if (TZUZuXmlNode cobr = ObterFilho(infNFe, "cobr")) {
        static const TTabela<TFat> fat = {Texto("nFat", &TFat::nFat), Decimal("vOrig", &TFat::vOrig, tcDe2),
                                          Decimal("vDesc", &TFat::vDesc, tcDe2), Decimal("vLiq", &TFat::vLiq, tcDe2)};
        static const TTabela<TDupCollectionItem> dup = {Texto("nDup", &TDupCollectionItem::nDup),
                                                        Data("dVenc", &TDupCollectionItem::dVenc),
                                                        Decimal("vDup", &TDupCollectionItem::vDup, tcDe2)};
        static const TTabela<TCobr> t = {Sub("fat", &TCobr::Fat, fat), Lista("dup", &TCobr::Dup, dup, true)};
        LerTabela(t, nfe.Cobr, cobr, l);
    }

    // Below version 3.0 the payments are not touched, not even cleared.
    if (l.Versao < 3.0) return;
    // Cleared before looking for pag, so a note from 3.0 on without payments ends with an empty
    // list.
    nfe.pag.Clear();
    std::vector<TZUZuXmlNode> entradas;
    if (l.Versao >= 4.0) {
        if (TZUZuXmlNode pag = ObterFilho(infNFe, "pag")) {
            // The change is given once for the note, beside the detPag entries, so it goes to the
            // collection and not to an item.
            nfe.pag.vTroco = Currency(Dec(ObterFilho(pag, "vTroco"), tcDe2));
            // Version 4.0 wraps the payments: three payments are one pag with three detPag, where
            // version 3.1 has three pag elements directly under infNFe.
            entradas = ObterFilhos(pag, "detPag");
        }
    } else {
        entradas = ObterFilhos(infNFe, "pag");
    }
    // Both layouts end here with a list of elements that TabelaPag can read, one new item for
    // each; an empty list adds nothing.
    for (TZUZuXmlNode e : entradas) LerTabela(TabelaPag(), *nfe.pag.New(), e, l);
}

// ------------------------------------------------------------ additional groups

template <class I>
const TTabela<I>& TabelaObs()
{
    // The same two rows as the obs table in TabelaDet, made a template because obsCont and
    // obsFisco of the note are collections with item types of their own.
    static const TTabela<I> t = {
        Regra<I>(nullptr,
                 [](I& o, TZUZuXmlNode n, const TLeitura&) {
                     if (n.HasAttribute("xCampo")) o.xCampo = n.GetAttribute("xCampo");
                 }),
        Texto("xTexto", &I::xTexto),
    };
    return t;
}

const TTabela<TInfAdic>& TabelaInfAdic()
{
    static const TTabela<TprocRefCollectionItem> procRef = {
        Texto("nProc", &TprocRefCollectionItem::nProc),
        Codigo("indProc", &TprocRefCollectionItem::indProc, StrToindProc),
        Codigo("tpAto", &TprocRefCollectionItem::tpAto, StrTotpAto),
    };
    static const TTabela<TInfAdic> t = {
        Texto("infAdFisco", &TInfAdic::infAdFisco),
        Texto("infCpl", &TInfAdic::infCpl),
        Lista("obsCont", &TInfAdic::obsCont, TabelaObs<TobsContCollectionItem>(), true),
        Lista("obsFisco", &TInfAdic::obsFisco, TabelaObs<TobsFiscoCollectionItem>(), true),
        Lista("procRef", &TInfAdic::procRef, procRef, true),
    };
    return t;
}

const TTabela<Tcana>& TabelaCana()
{
    // The day is an attribute of forDia and the quantity a child, so the first row takes the
    // element and the second looks inside it.
    static const TTabela<TForDiaCollectionItem> forDia = {
        Regra<TForDiaCollectionItem>(nullptr,
                                     [](TForDiaCollectionItem& f, TZUZuXmlNode n, const TLeitura&) {
                                         // The day is required: a missing or bad one fails the read.
                                         f.dia = StrToInt(n.GetAttribute("dia"));
                                     }),
        Decimal("qtde", &TForDiaCollectionItem::qtde, tcDe10),
    };
    static const TTabela<TDeducCollectionItem> deduc = {Texto("xDed", &TDeducCollectionItem::xDed),
                                                        Decimal("vDed", &TDeducCollectionItem::vDed, tcDe2)};
    // forDia fills a member spelled fordia. The monthly and overall quantities are read from their
    // own tags and are not added up from the daily entries.
    static const TTabela<Tcana> t = {
        Texto("safra", &Tcana::safra),
        Texto("ref", &Tcana::ref),
        Real("qTotMes", &Tcana::qTotMes, tcDe10),
        Real("qTotAnt", &Tcana::qTotAnt, tcDe10),
        Real("qTotGer", &Tcana::qTotGer, tcDe10),
        Decimal("vFor", &Tcana::vFor, tcDe2),
        Decimal("vTotDed", &Tcana::vTotDed, tcDe2),
        Decimal("vLiqFor", &Tcana::vLiqFor, tcDe2),
        Lista("forDia", &Tcana::fordia, forDia, true),
        Lista("deduc", &Tcana::deduc, deduc, true),
    };
    return t;
}

const TTabela<Tagropecuario>& TabelaAgropecuario()
{
    static const TTabela<TdefensivoCollectionItem> defensivo = {
        Texto("nReceituario", &TdefensivoCollectionItem::nReceituario),
        Texto("CPFRespTec", &TdefensivoCollectionItem::CPFRespTec),
    };
    // tpGuia is strict, so an unknown code raises. nGuia passes through an integer, so a number
    // written 0012 is held as 12.
    static const TTabela<TguiaTransito> guia = {
        Texto("UFGuia", &TguiaTransito::UFGuia),
        Estrito("tpGuia", &TguiaTransito::tpGuia, StrToTtpGuia),
        Texto("serieGuia", &TguiaTransito::serieGuia),
        InteiroTexto("nGuia", &TguiaTransito::nGuia),
    };
    static const TTabela<Tagropecuario> t = {
        Lista("defensivo", &Tagropecuario::defensivo, defensivo, false),
        Sub("guiaTransito", &Tagropecuario::guiaTransito, guia),
    };
    return t;
}

// ------------------------------------------------------------ infNFe and the frame

const TTabela<TNFe>& TabelaInfNFe()
{
    static const TTabela<TinfIntermed> intermed = {Texto("CNPJ", &TinfIntermed::CNPJ),
                                                   Texto("idCadIntTran", &TinfIntermed::idCadIntTran)};
    static const TTabela<TExporta> exporta = {
        Texto("UFEmbarq", &TExporta::UFembarq), Texto("xLocEmbarq", &TExporta::xLocEmbarq),
        Texto("UFSaidaPais", &TExporta::UFSaidaPais), Texto("xLocExporta", &TExporta::xLocExporta),
        Texto("xLocDespacho", &TExporta::xLocDespacho)};
    static const TTabela<TCompra> compra = {Texto("xNEmp", &TCompra::xNEmp), Texto("xPed", &TCompra::xPed),
                                            Texto("xCont", &TCompra::xCont)};
    static const TTabela<TinfRespTec> respTec = {
        Texto("CNPJ", &TinfRespTec::CNPJ),       Texto("xContato", &TinfRespTec::xContato),
        Texto("email", &TinfRespTec::email),     Texto("fone", &TinfRespTec::fone),
        Inteiro("idCSRT", &TinfRespTec::idCSRT), Texto("hashCSRT", &TinfRespTec::hashCSRT)};
    // ide must come before the items, since the IPI rule reads Ide.tpNF through TLeitura. Two
    // rules take infNFe itself through a null tag: the items, which are numbered as they are read,
    // and LerCobr, which needs several children. dest has a rule because its absence means
    // something: the recipient is then marked as a non-contributor. autXML is appended to what the
    // collection holds and not cleared.
    static const TTabela<TNFe> t = {
        Sub("ide", &TNFe::Ide, TabelaIde()),
        Sub("emit", &TNFe::Emit, TabelaEmit()),
        Sub("avulsa", &TNFe::Avulsa, TabelaAvulsa()),
        Regra<TNFe>("dest",
                    [](TNFe& nfe, TZUZuXmlNode n, const TLeitura& l) {
                        // A note without a recipient (an NFC-e to an unnamed consumer).
                        if (!n) nfe.Dest.indIEDest = inNaoContribuinte;
                        else
                            LerTabela(TabelaDest(), nfe.Dest, n, l);
                    }),
        Sub("retirada", &TNFe::Retirada, TabelaLocal<TRetirada>()),
        Sub("entrega", &TNFe::Entrega, TabelaLocal<TEntrega>()),
        Lista("autXML", &TNFe::autXML, TabelaAutXML(), false),
        Regra<TNFe>(nullptr,
                    [](TNFe& nfe, TZUZuXmlNode infNFe, const TLeitura& l) {
                        // Items are numbered in document order; the nItem attribute
                        // is not read.
                        for (TZUZuXmlNode det : ObterFilhos(infNFe, "det")) {
                            TDetCollectionItem& item = *nfe.Det.New();
                            // Taken after New, so the count includes the item: in a collection
                            // that was empty, the first det gets 1 and the third gets 3.
                            item.Prod.nItem = nfe.Det.Count();
                            LerTabela(TabelaDet(), item, det, l);
                        }
                    }),
        Sub("total", &TNFe::Total, TabelaTotal()),
        Sub("transp", &TNFe::Transp, TabelaTransp()),
        Regra<TNFe>(nullptr, [](TNFe& nfe, TZUZuXmlNode infNFe, const TLeitura& l) { LerCobr(nfe, infNFe, l); }),
        Sub("infIntermed", &TNFe::infIntermed, intermed),
        Sub("infAdic", &TNFe::InfAdic, TabelaInfAdic()),
        Sub("exporta", &TNFe::exporta, exporta),
        Sub("compra", &TNFe::compra, compra),
        Sub("cana", &TNFe::cana, TabelaCana()),
        Sub("infRespTec", &TNFe::infRespTec, respTec),
        Sub("agropecuario", &TNFe::agropecuario, TabelaAgropecuario()),
    };
    return t;
}

void LerProtNFe(TProcNFe& proc, TZUZuXmlNode protNFe)
{
    // The data lie in infProt, one level below protNFe. Without it the protocol members of the
    // note stay unchanged.
    const TZUZuXmlNode inf = ObterFilho(protNFe, "infProt");
    if (!inf) return;
    static const TTabela<TProcNFe> t = {
        Codigo("tpAmb", &TProcNFe::tpAmb, cv::StrToTpAmb),
        Texto("verAplic", &TProcNFe::verAplic),
        Texto("chNFe", &TProcNFe::chNFe),
        Instante("dhRecbto", &TProcNFe::dhRecbto),
        Texto("nProt", &TProcNFe::nProt),
        Texto("digVal", &TProcNFe::digVal),
        Inteiro("cStat", &TProcNFe::cStat),
        Texto("xMotivo", &TProcNFe::xMotivo),
        Inteiro("cMsg", &TProcNFe::cMsg),
        Texto("xMsg", &TProcNFe::xMsg),
    };
    // A default TLeitura will do because the rows above are ungated and none looks at the note.
    // Its version is 0, so a row gated at pV3 or pV4 added here would stay closed. The note's own
    // version has not been read yet when LerXml calls this.
    LerTabela(t, proc, inf, TLeitura{});
}

// "4.00", " 4,00 ", "1.234,5": blanks dropped, "." or "," as the decimal
// separator, all separators but the last one dropped.
double VersaoDoTexto(const std::string& texto)
{
    std::string s = Trim(texto);
    // Finds the separator that counts as the decimal point. In 1.234,5 it is the comma at index 5;
    // with no separator, as in 4, it is npos and no index matches it.
    const size_t ultimo = s.find_last_of(".,");
    std::string limpo;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '.' || s[i] == ',') {
            // Earlier separators are dropped and the last one becomes a point, whichever sign it
            // was: 1.234,5 gives 1234.5 and 4,00 gives 4.00.
            if (i == ultimo) limpo += '.';
        } else {
            limpo += s[i];
        }
    }
    // limpo has at most one point by now, so the separators are set here to match it and not taken
    // from elsewhere.
    TFormatSettings fs;
    fs.DecimalSeparator = '.';
    fs.ThousandSeparator = ',';
    return StrToFloat(limpo, fs);
}

}  // namespace

// Returns true or raises; there is no false result. The steps build on one another: the checks,
// the load, the optional protocol, then infNFe with its attributes, whose version opens or closes
// the rows of the walk, and last the groups beside infNFe. A failure partway leaves NFe partly
// filled, because the rows write straight into it.
bool TNFeXmlReader::LerXml()
{
    if (!NFe) throw EZUZuException("Destino não informado, informe a classe [TNFe] de destino.");
    if (Arquivo.empty()) throw EZUZuException("Arquivo xml da Nfe não carregado.");

    Document().Clear();
    Document().LoadFromXml(Arquivo);
    const TZUZuXmlNode raiz = Document().DocumentElement();

    // Assumes a bare note, whose root is NFe, until the root's name says it is a wrapper. The
    // local name is compared, so a namespace prefix does not matter.
    TZUZuXmlNode nfeNo = raiz;
    const std::string nomeRaiz = raiz.LocalName();
    if (nomeRaiz == "nfeProc" || nomeRaiz == "procNFe") {
        if (TZUZuXmlNode prot = ObterFilho(raiz, "protNFe")) LerProtNFe(NFe->procNFe, prot);
        nfeNo = ObterFilho(raiz, "NFe");
    }
    // Reached with a null node when a wrapper has no NFe inside. The protocol, if there was one,
    // has been read by then, and the call counts as a success.
    if (!nfeNo) return true;

    const TZUZuXmlNode infNFe = ObterFilho(nfeNo, "infNFe");
    // A root that is neither a wrapper nor a note ends here as well, since its name is not
    // checked: what counts is an infNFe child.
    if (!infNFe) throw EZUZuException("Arquivo xml incorreto.");
    if (!infNFe.HasAttribute("Id")) throw EZUZuException("Não encontrei o atributo: Id");
    NFe->infNFe.ID = infNFe.GetAttribute("Id");
    if (!infNFe.HasAttribute("versao")) throw EZUZuException("Não encontrei o atributo: versao");
    // The version is kept as a number, which is what the gates compare: 3.10 gives 3.1 and 4,00
    // gives 4.0.
    NFe->infNFe.Versao = VersaoDoTexto(infNFe.GetAttribute("versao"));

    TLeitura l;
    l.Versao = NFe->infNFe.Versao;
    // Points at the note being filled, not at a copy, so rows further on see what earlier rows
    // have written.
    l.NFe = NFe;
    LerTabela(TabelaInfNFe(), *NFe, infNFe, l);

    // infNFeSupl lies beside infNFe, so it is looked up from the NFe element. It is optional;
    // without it qrCode and urlChave keep their values.
    if (TZUZuXmlNode supl = ObterFilho(nfeNo, "infNFeSupl")) {
        std::string qr = Txt(ObterFilho(supl, "qrCode"));
        // Takes out the CDATA markers when they came through as plain text. The opening one has 9
        // characters and the closing one 3, which are the lengths erased; text without them passes
        // unchanged.
        if (const size_t p = qr.find("<![CDATA["); p != std::string::npos) qr.erase(p, 9);
        if (const size_t p = qr.find("]]>"); p != std::string::npos) qr.erase(p, 3);
        NFe->infNFeSupl.qrCode = qr;
        NFe->infNFeSupl.urlChave = Txt(ObterFilho(supl, "urlChave"));
    }

    // The signature belongs to the XML-DSig namespace and not to that of the note, hence a search
    // across namespaces.
    LerSignature(nfeNo.FindAnyNs("Signature"), NFe->signature);
    return true;
}
