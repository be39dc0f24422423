/*
 * Links a receipt report to its NF-e component and turns note data into the texts and amounts that
 * get printed. SetZUZuNFe, Notification and the destructor keep the two pointers in step, so a
 * derived report can test FZUZuNFe before using settings or notes. The print methods here throw,
 * apart from the cancelled one, which raises a flag and calls the normal print. The text helpers
 * work on the note they are given, steered by the public switches, and take the line-break text
 * from the linked component. The item description is built from smaller helpers that return either
 * an empty string or a text starting with its own separator.
 */
#include "nfe/webservices/ZUZuNFeDANFEClass.h"

#include "platform/uDateUtils.h"
#include "platform/uSysUtils.h"

#include "nfe/model/pcnConversaoNFe.h"
#include "nfe/webservices/ZUZuNFe.h"
#include "nfe/xml/ZUZuDFeException.h"

using namespace pcnConversao;

namespace {

double D(Currency c) { return c.ToDouble(); }

// An empty ending counts as not found, so ManterInfAdFisco may then append an empty separator,
// which changes nothing.
bool TerminaCom(const std::string& s, const std::string& fim)
{
    return !fim.empty() && s.size() >= fim.size() && s.compare(s.size() - fim.size(), fim.size(), fim) == 0;
}

// Every occurrence of de, compared without regard to case, becomes para.
std::string TrocarSemCaixa(const std::string& s, const std::string& de, const std::string& para)
{
    // An empty search text would match at every position without moving i forward, and the loop
    // below would not end.
    if (de.empty()) return s;
    // Matches are looked up in the upper-cased copy while the output is copied from s, so an index
    // must mean the same character in both strings.
    const std::string su = UpperCase(s), du = UpperCase(de);
    std::string out;
    size_t i = 0;
    while (i < s.size()) {
        if (su.compare(i, du.size(), du) == 0) {
            out += para;
            i += du.size();
        } else {
            out += s[i++];
        }
    }
    return out;
}

}  // namespace

// The length alone decides the mask; the characters are not checked. "12345678000195" becomes
// "12.345.678/0001-95" and "12345678909" becomes "123.456.789-09".
std::string FormatarCNPJouCPF(const std::string& d)
{
    if (d.size() == 14)
        return d.substr(0, 2) + "." + d.substr(2, 3) + "." + d.substr(5, 3) + "/" + d.substr(8, 4) + "-" +
               d.substr(12, 2);
    if (d.size() == 11) return d.substr(0, 3) + "." + d.substr(3, 3) + "." + d.substr(6, 3) + "-" + d.substr(9, 2);
    return d;
}

TZUZuDFeDANFeReport::~TZUZuDFeDANFeReport()
{
    if (FZUZuNFe) {
        TZUZuNFe* c = FZUZuNFe;
        // The member is emptied before the component is told, so a call coming back from it finds
        // no link left to undo.
        FZUZuNFe = nullptr;
        c->Notification(this);
    }
}

void TZUZuDFeDANFeReport::SetZUZuNFe(TZUZuDFe* AComponente)
{
    if (!AComponente && !FZUZuNFe) return;
    // The cast gives null both for no component and for one of another kind. The next test tells
    // them apart and throws before any pointer changes.
    auto* AValue = dynamic_cast<TZUZuNFe*>(AComponente);
    if (AComponente && !AValue) throw EZUZuNFeException("ZUZuDANFE.NFE deve ser do tipo TZUZuNFe");
    // Stops the mutual linking: FZUZuNFe is assigned before SetDANFE is called below, so a call
    // back with the same component ends here.
    if (AValue == FZUZuNFe) return;
    TZUZuNFe* antigo = FZUZuNFe;
    FZUZuNFe = AValue;
    if (antigo && antigo->DANFE()) antigo->SetDANFE(nullptr);
    if (AValue) AValue->SetDANFE(this);
}

void TZUZuDFeDANFeReport::Notification(TZUZuNFe* AComponent)
{
    // A notice from a component other than the linked one is ignored, so a late notice from the
    // previous component cannot break a newer link.
    if (AComponent && AComponent == FZUZuNFe) FZUZuNFe = nullptr;
}

void TZUZuDFeDANFeReport::NaoImplementado(const std::string& AOperacao) const
{
    throw EZUZuNFeException(AOperacao + " não implementado em: " + ClassName());
}

void TZUZuDFeDANFeReport::ImprimirDANFE(TNFe*) { NaoImplementado("ImprimirDANFE"); }

// Cancelada is up just while ImprimirDANFE runs, which lets an overriding report read it. Both
// exits lower it, because a flag left up after an exception would mark the next note as cancelled.
void TZUZuDFeDANFeReport::ImprimirDANFECancelado(TNFe* NFE)
{
    Cancelada = true;
    try {
        ImprimirDANFE(NFE);
    } catch (...) {
        Cancelada = false;
        throw;
    }
    Cancelada = false;
}

void TZUZuDFeDANFeReport::ImprimirDANFEResumido(TNFe*) { NaoImplementado("ImprimirDANFEResumido"); }
void TZUZuDFeDANFeReport::ImprimirDANFEPDF(TNFe*) { NaoImplementado("ImprimirDANFEPDF"); }
void TZUZuDFeDANFeReport::ImprimirDANFEPDF(std::stringstream&, TNFe*) { NaoImplementado("ImprimirDANFEPDF"); }
void TZUZuDFeDANFeReport::ImprimirDANFEResumidoPDF(TNFe*) { NaoImplementado("ImprimirDANFEResumidoPDF"); }
void TZUZuDFeDANFeReport::ImprimirDANFEResumidoPDF(std::stringstream&, TNFe*)
{
    NaoImplementado("ImprimirDANFEResumidoPDF");
}
void TZUZuDFeDANFeReport::ImprimirEVENTO(TNFe*) { NaoImplementado("ImprimirEVENTO"); }
void TZUZuDFeDANFeReport::ImprimirEVENTOPDF(TNFe*) { NaoImplementado("ImprimirEVENTOPDF"); }
void TZUZuDFeDANFeReport::ImprimirEVENTOPDF(std::stringstream&, TNFe*) { NaoImplementado("ImprimirEVENTOPDF"); }
void TZUZuDFeDANFeReport::ImprimirINUTILIZACAO(TNFe*) { NaoImplementado("ImprimirINUTILIZACAO"); }
void TZUZuDFeDANFeReport::ImprimirINUTILIZACAOPDF(TNFe*) { NaoImplementado("ImprimirINUTILIZACAOPDF"); }
void TZUZuDFeDANFeReport::ImprimirINUTILIZACAOPDF(std::stringstream&, TNFe*)
{
    NaoImplementado("ImprimirINUTILIZACAOPDF");
}
void TZUZuDFeDANFeReport::ImprimirCupomVerde(const std::string&, const std::string&)
{
    NaoImplementado("ImprimirCupomVerde");
}

std::string TZUZuDFeDANFeReport::GetSeparadorPathPDF(const std::string& aInitialPath)
{
    if (!FZUZuNFe || FZUZuNFe->NotasFiscais().Count() == 0) return aInitialPath;
    TNotasFiscais& notas = FZUZuNFe->NotasFiscais();
    int indice = ImprimirIndiceNota();
    const std::string classe = FZUZuNFe->DANFE() ? FZUZuNFe->DANFE()->ClassName() : std::string();
    // These two report classes count notes from 1, so 1 becomes 0. The max keeps a 0 from turning
    // into -1.
    if (classe == "TZUZuNFeDANFCEFR" || classe == "TZUZuNFeDANFEFR") indice = std::max(indice, 1) - 1;
    // An index out of range falls back to the first note, which exists because an empty list has
    // already returned above.
    if (indice < 0 || indice >= notas.Count()) indice = 0;
    const TNFe& nfe = notas[indice].NFe();
    TConfiguracoesNFe& conf = FZUZuNFe->Configuracoes();
    const TDateTime data = conf.Arquivos().EmissaoPathNFe ? nfe.Ide.dEmi : Now();
    std::string modelo;
    // A note without a model number takes the component's model name; a number other than 55, 65
    // or 0 leaves the name empty.
    if (nfe.Ide.modelo == 55) modelo = "NFe";
    else if (nfe.Ide.modelo == 65)
        modelo = "NFCe";
    else if (nfe.Ide.modelo == 0)
        modelo = FZUZuNFe->GetNomeModeloDFe();
    // Switching the literal off empties just this argument; GetPath still receives the model name
    // as its last one.
    const std::string literal = conf.Arquivos().AdicionarLiteral ? modelo : std::string();
    return conf.Arquivos().GetPath(aInitialPath, literal, nfe.Emit.CNPJCPF, nfe.Emit.IE, data, modelo);
}

std::string TZUZuDFeDANFeReport::CaractereQuebraDeLinha() const
{
    if (!FZUZuNFe) return "|";
    return FZUZuNFe->Configuracoes().WebServices().QuebradeLinha;
}

// Starts from vProd and applies the kinds asked for; an index outside the items gives 0. With all
// four kinds, vProd 100, vDesc 10, vOutro 5, vFrete 8 and vSeg 2 give 100 - 10 + 5 + 10 = 105.
double TZUZuDFeDANFeReport::CalcularValorLiquidoItem(const TNFe& ANFe, int AIndex, const TValoresLiquido& ATipos) const
{
    if (AIndex < 0 || AIndex >= ANFe.Det.Count()) return 0;
    const TDetCollectionItem& det = *ANFe.Det[AIndex];
    const TProd& p = det.Prod;
    long double v = D(p.vProd);
    if (ATipos.count(TVLDesconto)) {
        v -= D(p.vDesc);
        // The relieved ICMS is part of the discount, so it comes off just when the discount is
        // asked for and the switch is on. CalcularValorDescontoItem applies the same switch, which
        // keeps both figures consistent.
        if (ExibeICMSDesoneradoComoDesconto) v -= D(det.Imposto.ICMS.vICMSDeson);
    }
    if (ATipos.count(TVLOutros)) v += D(p.vOutro);
    if (ATipos.count(TVLFrete) || ATipos.count(TVLSeguros)) v += D(p.vFrete) + D(p.vSeg);
    return double(v);
}

double TZUZuDFeDANFeReport::CalcularValorLiquidoItem(const TNFe& ANFe, int AIndex) const
{
    return CalcularValorLiquidoItem(ANFe, AIndex, {TVLFrete, TVLDesconto, TVLOutros, TVLSeguros});
}

double TZUZuDFeDANFeReport::CalcularValorDescontoItem(const TNFe& ANFe, int AIndex) const
{
    if (AIndex < 0 || AIndex >= ANFe.Det.Count()) return 0;
    const TDetCollectionItem& det = *ANFe.Det[AIndex];
    double v = D(det.Prod.vDesc);
    if (ExibeICMSDesoneradoComoDesconto) v += D(det.Imposto.ICMS.vICMSDeson);
    return v;
}

// Reads the totals group of the note instead of adding up the items, so it shows what the note
// itself declares.
double TZUZuDFeDANFeReport::CalcularValorDescontoTotal(const TNFe& ANFe) const
{
    double v = D(ANFe.Total.ICMSTot.vDesc);
    if (ExibeICMSDesoneradoComoDesconto) v += D(ANFe.Total.ICMSTot.vICMSDeson);
    return v;
}

std::string TZUZuDFeDANFeReport::SeparadorDetalhamentos() const { return QuebraLinhaEmDetalhamentos ? "\r\n" : " - "; }

std::string TZUZuDFeDANFeReport::ManterCodigo(const std::string& scEAN, const std::string& scProd) const
{
    const std::string ean = Trim(scEAN);
    // "SEM GTIN" is the text a note carries for a product without a barcode, so it gives way to
    // the product code just as an empty value does.
    if (ImprimeCodigoEan && !ean.empty() && ean != "SEM GTIN") return ean;
    return Trim(scProd);
}

std::string TZUZuDFeDANFeReport::ManterNomeImpresso(const std::string& sXNome, const std::string& sXFant) const
{
    if (ImprimeNomeFantasia && !sXFant.empty()) return sXFant;
    return sXNome;
}

std::string TZUZuDFeDANFeReport::ManterUnidades(const std::string& sUCom, const std::string& sUTrib) const
{
    std::string r = Trim(sUCom);
    if (!Trim(sUTrib).empty()) r += "\r\n" + Trim(sUTrib);
    return r;
}

// The second quantity goes on a line of its own and is left out when it is zero or negative.
// ManterValoresUnitarios follows the same rule, so the two columns can line up.
std::string TZUZuDFeDANFeReport::ManterQuantidades(double dQCom, double dQTrib)
{
    std::string r = FormatarQuantidade(dQCom, true);
    if (dQTrib > 0) r += "\r\n" + FormatarQuantidade(dQTrib, true);
    return r;
}

std::string TZUZuDFeDANFeReport::ManterValoresUnitarios(double dVCom, double dVTrib)
{
    std::string r = FormatarValorUnitario(dVCom);
    if (dVTrib > 0) r += "\r\n" + FormatarValorUnitario(dVTrib);
    return r;
}

std::string TZUZuDFeDANFeReport::ManterInfAdFisco(const TNFe& ANFe) const
{
    std::string r = ANFe.InfAdic.infAdFisco;
    if (TerminaCom(r, "\r\n")) r.resize(r.size() - 2);
    const TInfAdic& ia = ANFe.InfAdic;
    // The break is wanted only if one of the other additional texts will follow; otherwise the
    // field would end in an empty line.
    const bool segue =
        !ia.infCpl.empty() || ia.obsFisco.Count() > 0 || ia.procRef.Count() > 0 || ia.obsCont.Count() > 0;
    const std::string q = CaractereQuebraDeLinha();
    // A text that already ends in the break does not get a second one. With "|" and a following
    // infCpl, "A\r\n" first loses its line end and then becomes "A|".
    if (!r.empty() && segue && !TerminaCom(r, q)) r += q;
    return r;
}

std::string TZUZuDFeDANFeReport::TrataDocumento(const std::string& sCNPJCPF) const
{
    if (sCNPJCPF.empty()) return "";
    return (sCNPJCPF.size() == 14 ? " CNPJ: " : " CPF: ") + FormatarCNPJouCPF(sCNPJCPF);
}

std::string TZUZuDFeDANFeReport::ManterinfAdProd(const TNFe& ANFe, int AIndex) const
{
    if (ExibeInforAdicProduto != infDescricao || AIndex < 0 || AIndex >= ANFe.Det.Count()) return "";
    // The break text inside the information becomes the detail separator, and one more goes in
    // front to part it from the description. With QuebraLinhaEmDetalhamentos off, "Lote 1|Cor 2"
    // becomes " - Lote 1 - Cor 2".
    std::string r =
        TrocarSemCaixa(Trim(ANFe.Det[AIndex]->infAdProd), CaractereQuebraDeLinha(), SeparadorDetalhamentos());
    if (!r.empty()) r = SeparadorDetalhamentos() + r;
    return r;
}

std::string TZUZuDFeDANFeReport::ManterXPedNItemPed(const TNFe& ANFe, int AIndex) const
{
    if (!ImprimeXPedNItemPed || AIndex < 0 || AIndex >= ANFe.Det.Count()) return "";
    const TProd& p = ANFe.Det[AIndex]->Prod;
    if (p.xPed.empty() && p.nItemPed.empty()) return "";
    // The leading ";" stands for the separator from the preceding text. With line breaks off,
    // order 123 and item 4 give " - N.Pedido = 123  N.Item = 4".
    return StringReplace(";N.Pedido = " + p.xPed + "  N.Item = " + p.nItemPed, ";", SeparadorDetalhamentos());
}

std::string TZUZuDFeDANFeReport::ManterXProd(const TNFe& ANFe, int AIndex) const
{
    if (AIndex < 0 || AIndex >= ANFe.Det.Count()) return "";
    return ANFe.Det[AIndex]->Prod.xProd + ManterinfAdProd(ANFe, AIndex) + ManterXPedNItemPed(ANFe, AIndex);
}

std::string TZUZuDFeDANFeReport::ManterInfCompl(const TNFe& ANFe) const { return ANFe.InfAdic.infCpl; }

namespace {
// Puts q between the entries and closes with q and a space, so the next text starts on a new line:
// "a" and "b" with "|" give "a|b| ". An empty list gives an empty string without a stray break.
template <class TLista, class F>
std::string Juntar(const TLista& lista, const std::string& q, F&& texto)
{
    if (lista.Count() == 0) return "";
    std::string r;
    for (int i = 0; i < lista.Count(); ++i) {
        if (i > 0) r += q;
        r += texto(*lista[i]);
    }
    return r + q + " ";
}
}  // namespace

std::string TZUZuDFeDANFeReport::ManterInfContr(const TNFe& ANFe) const
{
    if (!ImprimeInfContr) return "";
    return Juntar(ANFe.InfAdic.obsCont, CaractereQuebraDeLinha(),
                  [](const TobsContCollectionItem& o) { return o.xCampo + ": " + o.xTexto; });
}

std::string TZUZuDFeDANFeReport::ManterObsFisco(const TNFe& ANFe) const
{
    return Juntar(ANFe.InfAdic.obsFisco, CaractereQuebraDeLinha(),
                  [](const TobsFiscoCollectionItem& o) { return o.xCampo + ": " + o.xTexto; });
}

std::string TZUZuDFeDANFeReport::ManterProcreferenciado(const TNFe& ANFe) const
{
    return Juntar(ANFe.InfAdic.procRef, CaractereQuebraDeLinha(), [](const TprocRefCollectionItem& o) {
        return "PROCESSO OU ATO CONCESSÓRIO Nº: " + o.nProc + " - ORIGEM: " + indProcToDescrStr(o.indProc);
    });
}

std::string TZUZuDFeDANFeReport::ManterVprod(double dVProd, double dvDesc) const
{
    // With the switch on, a product value of 100 and a discount of 10 print as 90; otherwise the
    // discount is ignored.
    return FormatFloatBr(ImprimeTotalLiquido ? dVProd - dvDesc : dVProd);
}

// Simples Nacional and MEI issuers print the CSOSN, except when the CST is 02, 15, 53 or 61, which
// is printed for them too. Other issuers get the CST.
std::string TZUZuDFeDANFeReport::ManterCst(TpcnCRT dCRT, TCSOSNIcms dCSOSN, TCSTIcms dCST) const
{
    if ((dCRT != crtSimplesNacional && dCRT != crtMEI) || dCST == cst02 || dCST == cst15 || dCST == cst53 ||
        dCST == cst61)
        return CSTICMSToStr(dCST);
    return CSOSNIcmsToStr(dCSOSN);
}

std::string TZUZuDFeDANFeReport::ManterdvTotTrib(double dvTotTrib) const
{
    // With the switch off the text is a formatted zero, not an empty string.
    return FormatFloatBr(ExibeTotalTributosItem ? dvTotTrib : 0);
}
