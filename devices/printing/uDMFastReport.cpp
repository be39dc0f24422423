/*
 * Fills in-memory tables and report templates to print fiscal extracts, cancellations, labels,
 * cash reports and queued receipt lines, and makes PDF copies of the fiscal documents. A template
 * operation fills its table, if it has one, loads the template, attaches a handler for the
 * template's named values and prints without a dialog. The handlers read state that the operation
 * stored in the module, often a borrowed pointer, so it must be set before printing and stay alive
 * until printing ends. NFC-e documents go instead through an NF-e component and its receipt
 * component, which are created at first use.
 */
#include "devices/printing/uDMFastReport.h"

#include "platform/uFiles.h"
#include "platform/uSysUtils.h"
#include "platform/ui/uReport.h"

#include "shell/uBuscaRapida.h"
#include "shell/uDMPesquisas.h"
#include "shell/uFuncoesUteis.h"
#include "shell/uVariaveisGlobais.h"

#include "sale/uDMTBs.h"
#include "sale/uModelCadEmp.h"
#include "sale/uModelCaixaControle.h"
#include "sale/uModelCaixaFechamento.h"
#include "sale/uModelCaixaMovimento.h"
#include "sale/uModelCaixaPDV.h"
#include "sale/uModelCliente.h"
#include "sale/uModelConfiguracao.h"
#include "sale/uModelUsuario.h"
#include "sale/uModelVenda.h"
#include "sale/uModelVendaItem.h"

#include "sat/uCFe.h"
#include "sat/uCFeCanc.h"
#include "sat/uISatNFCe.h"
#include "sat/uIZUZuNFe.h"

#include "devices/printing/uImpressoraProxy.h"

#include <cctype>
#include <cmath>
#include <map>
#include <strings.h>

namespace {

// Variable names as the templates write them, compared without regard to
// case.
struct TSemCaixa {
    // A map takes two keys as the same when neither sorts before the other, so "Total.vCFe" and
    // "TOTAL.VCFE" find one entry.
    bool operator()(const std::string& a, const std::string& b) const { return strcasecmp(a.c_str(), b.c_str()) < 0; }
};
using TValores = std::map<std::string, Variant, TSemCaixa>;

bool Responder(const TValores& valores, const std::string& nome, Variant& valor)
{
    auto it = valores.find(nome);
    if (it == valores.end()) return false;
    valor = it->second;
    return true;
}

// The name given here is the one Vincular binds the table under, so it must match the templates.
// The field definitions have to be complete before CreateDataSet builds the table from them; size
// 0 goes with the types that have no length.
void Definir(TClientDataSet& ds, const char* nome,
             const std::vector<std::pair<std::string, std::pair<TFieldType, int>>>& campos)
{
    ds.SetName(nome);
    ds.FieldDefs().Clear();
    for (const auto& [campo, tipo] : campos) ds.FieldDefs().Add(campo, tipo.first, tipo.second);
    ds.CreateDataSet();
}

// Empties a table before an operation fills it again.
void Esvaziar(TClientDataSet& ds)
{
    if (!ds.Active()) ds.CreateDataSet();
    ds.EmptyDataSet();
}

// These readers give an empty text, 0 or null when the global object is missing, so a cash report
// can still print without an issuer, terminal or session.
std::string NomeAbreviado() { return emitente ? emitente->NOMEABREVIADO : std::string(); }
int NrCaixa() { return caixaPDV ? caixaPDV->NrCaixa : 0; }
std::string Identificacao() { return caixaPDV ? caixaPDV->Identificacao : std::string(); }
const TCaixaControle* SessaoAberta() { return configuracao ? configuracao->CaixaControle() : nullptr; }

std::string Data(TDateTime d) { return FormatDateTime("dd/mm/yyyy", d); }
// Minutes are written nn, because mm stands for the month in these format strings.
std::string Hora(TDateTime d) { return FormatDateTime("hh:nn:ss", d); }

// The issuer as the extract and the cancellation print it.
template <class TEmitente>
void ValoresEmitente(TValores& v, const TEmitente& emit)
{
    v["Emitente.xNome"] = emit.xNome;
    v["Emitente.xFant"] = emit.xFant;
    std::string endereco;
    // Without an address block the text stays empty. The separators are fixed, so an empty xCpl
    // leaves one blank before the semicolon.
    if (emit.enderEmit) {
        const auto& e = *emit.enderEmit;
        endereco = e.xLgr + " " + e.nro + " " + e.xCpl + "; " + e.xBairro + " " + e.xMun + " CEP: " + e.CEP;
    }
    v["Emitente.Endereco"] = endereco;
    v["Emitente.CNPJ"] = formataCNPJ(emit.CNPJ);
    v["Emitente.IE"] = emit.IE;
    v["Emitente.IM"] = emit.IM;
}

std::string Formatado(const std::string& doc, bool cnpj)
{
    if (doc.empty()) return "";
    return cnpj ? formataCNPJ(doc) : formataCPF(doc);
}

// An Id of three letters and the 44 digits of the key; anything else (it
// comes from a device or tax-authority reply) would put a path into the
// file name.
bool IdValido(const std::string& id)
{
    if (id.size() != 47) return false;
    // The casts matter: isalpha and isdigit are undefined for negative char values, which bytes of
    // accented text can be.
    for (size_t i = 0; i < 3; ++i)
        if (!std::isalpha(static_cast<unsigned char>(id[i]))) return false;
    for (size_t i = 3; i < id.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(id[i]))) return false;
    return true;
}

// Removes the copy's file however the copy ends.
struct TArquivoTemporario {
    std::string Arquivo;
    // Runs on return and when an exception passes through, so neither a failed export nor an
    // unreadable file leaves the PDF behind. The existence test covers a copy that failed before
    // writing.
    ~TArquivoTemporario()
    {
        if (FileExists(Arquivo)) DeleteFile(Arquivo);
    }
};

}  // namespace

// ------------------------------------------------------------ module

TDMFastReport::TDMFastReport(const std::string& pastaModelos) : FPastaModelos(pastaModelos)
{
    // The string sizes here and the Copy limits where the rows are filled go together, as with 100
    // for cProd, 120 for xProd and 3 for uCom. Change both at once.
    Definir(FItens, "cdsItens",
            {{"nItem", {ftInteger, 0}},
             {"cProd", {ftString, 100}},
             {"xProd", {ftString, 120}},
             {"qCom", {ftFloat, 0}},
             {"vUnCom", {ftFloat, 0}},
             {"vItem12741", {ftFloat, 0}},
             {"vProd", {ftFloat, 0}},
             {"vDesc", {ftFloat, 0}},
             {"vRatDesc", {ftFloat, 0}},
             {"vRatAcr", {ftFloat, 0}},
             {"uCom", {ftString, 3}}});
    Definir(FPagamentos, "cdsPagamentos", {{"Descricao", {ftString, 100}}, {"Valor", {ftFloat, 0}}});
    Definir(FExtratoCaixa, "cdsExtratoCaixa",
            {{"Codigo", {ftInteger, 0}}, {"Descricao", {ftString, 100}}, {"Valor", {ftFloat, 0}}});
    Definir(FRelFechamento, "cdsRelFechamento",
            {{"Descricao", {ftString, 100}},
             {"Entradas", {ftFloat, 0}},
             {"Saidas", {ftFloat, 0}},
             {"Informado", {ftFloat, 0}},
             {"Disponivel", {ftFloat, 0}}});
    // ImprimirLinhaALinha defines a second table with this name and these fields; the two must
    // stay alike for the rows to be copied across.
    Definir(FLinhaALinha, "cdsLInhaALinha",
            {{"Seq", {ftInteger, 0}}, {"Text", {ftString, 1000}}, {"Tipo", {ftString, 30}}});
    Definir(FEtiqueta, "cdsEtiqueta",
            {{"numero", {ftInteger, 0}},
             {"descricao", {ftString, 250}},
             {"data", {ftDateTime, 0}},
             {"cliente", {ftString, 100}}});
}

// The members are destroyed after this body, so the borrowed pointer is cleared while both
// components still exist.
TDMFastReport::~TDMFastReport()
{
    // The NF-e component borrows the receipt component.
    if (FZUZuNFe1) FZUZuNFe1->SetDANFE(nullptr);
}

TDMFastReport* DMFastReportModulo() { return dynamic_cast<TDMFastReport*>(DMFastReport.get()); }

// A folder given to the constructor is the only one searched; with none, the program's own folders
// are.
std::string TDMFastReport::ArquivoModelo(const std::string& nome) const
{
    return FindReportTemplateFile(
        FPastaModelos.empty() ? ProgramFileFolders() : std::vector<std::string>{FPastaModelos}, nome);
}

// The report is the caller's, but it is bound to the module's tables and must not be used after
// the module is gone. The caller still has to attach the handler for named values before printing.
std::unique_ptr<TReport> TDMFastReport::Carregar(const std::string& nome)
{
    auto report = std::make_unique<TReport>();
    report->LoadFromFile(ArquivoModelo(nome));
    Vincular(*report);
    return report;
}

void TDMFastReport::Vincular(TReport& report)
{
    for (TClientDataSet* ds : {&FItens, &FPagamentos, &FExtratoCaixa, &FRelFechamento, &FLinhaALinha, &FEtiqueta})
        report.SetDataSet(ds->Name(), ds);
}

std::string TDMFastReport::ImpressoraDoTerminal() { return caixaPDV ? caixaPDV->H4_NOME_IMPRESSORA : std::string(); }

void TDMFastReport::ImprimirSemDialogo(TReport& report, const std::string& impressora) { report.Print(impressora, 1); }

void TDMFastReport::SetComponentesNFCe(std::unique_ptr<IZUZuNFe> pNFe, std::unique_ptr<IZUZuNFeDANFCEFR> pDANFE)
{
    // The old NF-e component lets go of the old receipt component first, since the next assignment
    // destroys it. The new pair is joined only once both are owned here.
    if (FZUZuNFe1) FZUZuNFe1->SetDANFE(nullptr);
    FDANFE = std::move(pDANFE);
    FZUZuNFe1 = std::move(pNFe);
    if (FZUZuNFe1) FZUZuNFe1->SetDANFE(FDANFE.get());
}

IZUZuNFe& TDMFastReport::ZUZuNFe1()
{
    // Created on first use and then kept, so settings made for one document, such as copies or
    // printer, can carry over to the next.
    if (!FZUZuNFe1) SetComponentesNFCe(CreateZUZuNFe(), CreateZUZuNFeDANFCEFR());
    return *FZUZuNFe1;
}

std::string TDMFastReport::FormataChaveCFe(const std::string& pChave)
{
    return TImpressoraProxyPadrao::FormataChaveCFe(pChave);
}

std::string TDMFastReport::FormataNumeroSerieSAT(const std::string& pnserieSAT)
{
    return TImpressoraProxyPadrao::FormataNumeroSerieSAT(pnserieSAT);
}

std::string TDMFastReport::GetAmbiente(int tpAmb) { return tpAmb == 1 ? "1" : "2"; }

// The code is the position in the list, counted from 0: 2 gives "Cartão de Crédito" and 16 gives
// "Outros", while -1 or 17 gives an empty text. A text inserted in the middle would shift every
// one after it.
std::string TDMFastReport::GetDescricaoPagamento(int pPag)
{
    static const char* const kTextos[] = {"Dinheiro",
                                          "Cheque",
                                          "Cartão de Crédito",
                                          "Cartão de Débito",
                                          "Crédito Loja",
                                          "Vale alimentação",
                                          "Vale refeição",
                                          "Vale Presente",
                                          "Vale Combustível",
                                          "Duplicata Mercantil",
                                          "Boleto Bancário",
                                          "Depósito Bancário",
                                          "Pagamento Instantaneo",
                                          "Transferencia bancária",
                                          "Programa Fidelidade",
                                          "Regime Especial",
                                          "Outros"};
    if (pPag < 0 || pPag >= int(std::size(kTextos))) return "";
    return kTextos[pPag];
}

// ------------------------------------------------------------ CF-e extract

void TDMFastReport::PreparaExtratoSat(const TCFe& pCFe, TReport& report)
{
    // Only the address is kept. ValorExtrato reads the document while the report prints or
    // exports, so pCFe must live until then.
    FCFe = &pCFe;
    const CFe::TInfCFE& inf = *pCFe.infCFe;
    Esvaziar(FItens);
    Esvaziar(FPagamentos);
    // Gathers the extra page height for lines that not every extract has: 3 for each discount,
    // addition, payment, change or customer line and 15 for a delivery block.
    double extra = 0;
    for (const CFe::TDet* det : inf.det) {
        const CFe::TProd& prod = *det->prod;
        FItens.Append();
        FItens.FieldByName("nItem").SetAsInteger(det->nItem);
        FItens.FieldByName("cProd").SetAsString(Copy(prod.cProd, 1, 100));
        FItens.FieldByName("xProd").SetAsString(Copy(prod.xProd, 1, 120));
        FItens.FieldByName("qCom").SetAsFloat(prod.qCom);
        FItens.FieldByName("vUnCom").SetAsFloat(prod.vUnCom);
        FItens.FieldByName("vItem12741").SetAsFloat(det->imposto ? det->imposto->vItem12741 : 0);
        FItens.FieldByName("vProd").SetAsFloat(prod.vProd);
        FItens.FieldByName("vDesc").SetAsFloat(prod.vDesc);
        FItens.FieldByName("vRatDesc").SetAsFloat(prod.vRatDesc);
        FItens.FieldByName("vRatAcr").SetAsFloat(prod.vRatAcr);
        // The table keeps three characters of the unit, as it always has.
        FItens.FieldByName("uCom").SetAsString(Copy(prod.uCom, 1, 3));
        FItens.Post();
        if (prod.vRatDesc > 0) extra += 3;
        if (prod.vDesc > 0) extra += 3;
        if (prod.vRatAcr > 0) extra += 3;
    }
    for (const CFe::TMP* mp : inf.pgto->MP) {
        FPagamentos.Append();
        FPagamentos.FieldByName("Descricao").SetAsString(Copy(mp->GetDescricao(), 1, 100));
        FPagamentos.FieldByName("Valor").SetAsFloat(mp->vMP);
        FPagamentos.Post();
        extra += 3;
    }
    if (inf.pgto->vTroco > 0) extra += 3;
    if (inf.entrega) extra += 15;
    if (!inf.dest->CNPJ.empty() || !inf.dest->CPF.empty()) extra += 3;
    if (!inf.dest->xNome.empty()) extra += 3;
    FItens.First();
    FPagamentos.First();

    // Two items without discounts or additions, one payment and a CPF with no name give extra 6,
    // so the height is 6 x 2 + 140 + 6 = 158 on a width of 80.
    report.Page().SetSize(80, 6.0 * inf.det.Count() + 140 + extra);
    report.SetOnGetValue([this](const std::string& nome, Variant& valor) { return ValorExtrato(nome, valor); });
}

// Builds the whole set of values again at each request and answers from it, so a value added here
// needs only the same name in the template. Before any extract is prepared it answers nothing.
bool TDMFastReport::ValorExtrato(const std::string& nome, Variant& valor) const
{
    if (!FCFe) return false;
    const CFe::TInfCFE& inf = *FCFe->infCFe;
    TValores v;
    ValoresEmitente(v, *inf.emit);
    v["Extrato.Numero"] = FormatFloat("000000", inf.ide->nCFe);
    v["Sat.NSerie"] = inf.ide->nserieSAT.empty() ? std::string() : FormataNumeroSerieSAT(inf.ide->nserieSAT);
    v["dEmi"] = Data(inf.ide->dEmi);
    v["hEmi"] = Hora(inf.ide->hEmi);
    // Copy counts from 1, so this drops the three letters and takes the 44 digits. They are given
    // twice: formatted in ChaveDeAcesso and plain in ChaveDeAcessoBar.
    const std::string digitos = Copy(inf.Id, 4, 44);
    v["ChaveDeAcesso"] = FormataChaveCFe(digitos);
    v["ChaveDeAcessoBar"] = digitos;
    const CFe::TTotal& total = *inf.total;
    v["QRCode"] = TImpressoraProxyPadrao::QRCodeCFe(inf.Id, inf.ide->dEmi, inf.ide->hEmi, total.vCFe, inf.dest->CNPJ,
                                                    inf.dest->CPF, inf.ide->assinaturaQRCODE);
    v["Total.vCFe"] = total.vCFe;
    v["Total.ICMSTot.vDesc"] = total.ICMSTot ? total.ICMSTot->vDesc : 0.0;
    v["Total.ICMSTot.vProd"] = total.ICMSTot ? total.ICMSTot->vProd : 0.0;
    v["Total.DescAcrEntr.vDescSubtot"] = total.DescAcrEntr ? total.DescAcrEntr->vDescSubtot : 0.0;
    v["Total.vCFeLei12741"] = total.vCFeLei12741;
    v["dest.CNPJ"] = Formatado(inf.dest->CNPJ, true);
    v["dest.CPF"] = Formatado(inf.dest->CPF, false);
    v["dest.xNome"] = inf.dest->xNome;
    v["pgto.vTroco"] = inf.pgto->vTroco;
    // The delivery names are answered even without a delivery, as empty texts, so none of them is
    // an unknown name to the report.
    const CFe::TEntrega* e = inf.entrega.get();
    v["entrega.xLgr"] = e ? e->xLgr : std::string();
    v["entrega.nro"] = e ? e->nro : std::string();
    v["entrega.xCpl"] = e ? e->xCpl : std::string();
    v["entrega.xBairro"] = e ? e->xBairro : std::string();
    v["entrega.xMun"] = e ? e->xMun : std::string();
    v["entrega.UF"] = e ? e->UF : std::string();
    v["infAdic.infCpl"] = inf.infAdic ? inf.infAdic->infCpl : std::string();
    return Responder(v, nome, valor);
}

void TDMFastReport::ImprimirExtratoSat(const TCFe& pCFe)
{
    auto report = Carregar("frxRelExtratoSat");
    PreparaExtratoSat(pCFe, *report);
    TReportPage& page = report->Page();
    // SetA4 has to follow PreparaExtratoSat, which sets the roll size; called earlier, it would be
    // overwritten.
    page.SetA4();
    page.MarginTop = page.MarginBottom = page.MarginLeft = 0;
    ImprimirSemDialogo(*report);
}

void TDMFastReport::ImprimirExtratoSat_8cm(const TCFe& pCFe)
{
    auto report = Carregar("frxRelExtratoSat_Bobina");
    PreparaExtratoSat(pCFe, *report);
    // The roll keeps the size PreparaExtratoSat worked out from the contents; only three margins
    // are cleared, and the right one stays as the template has it.
    TReportPage& page = report->Page();
    page.MarginTop = page.MarginBottom = page.MarginLeft = 0;
    ImprimirSemDialogo(*report);
}

// ------------------------------------------------------------ cancellation

void TDMFastReport::PreencherCancelamento(TReport& report, const TCFeCanc& pCFeCanc)
{
    // Borrowed like the extract's document: it must live until the report has printed or exported.
    FCFeCanc = &pCFeCanc;
    report.SetOnGetValue([this](const std::string& nome, Variant& valor) { return ValorCancelamento(nome, valor); });
}

bool TDMFastReport::ValorCancelamento(const std::string& nome, Variant& valor) const
{
    if (!FCFeCanc) return false;
    const TinfCFeCanc& inf = *FCFeCanc->infCFe;
    TValores v;
    ValoresEmitente(v, *inf.emit);
    v["ide.nCFe"] = FormatFloat("000000", inf.ide->nCFe);
    v["dest.cpf"] = Formatado(inf.dest->CPF, false);
    v["dest.cnpj"] = Formatado(inf.dest->CNPJ, true);
    v["Total.vCFe"] = inf.total->vCFe;
    v["ide.nserieSAT"] = inf.ide->nserieSAT.empty() ? std::string() : FormataNumeroSerieSAT(inf.ide->nserieSAT);
    v["infCFe.dEmi"] = Data(inf.dEmi);
    v["infCFe.hEmi"] = Hora(inf.hEmi);
    // chCanc and Id are separate keys, each with its own date: chCanc goes with dEmi and hEmi of
    // infCFe, and Id with those of ide. The same pairing builds QRCode1 and QRCode2, so a change
    // to either must keep it.
    v["infCFe.chCanc"] = FormataChaveCFe(Copy(inf.chCanc, 4, 44));
    v["infCFe.chCancBar"] = Copy(inf.chCanc, 4, 44);
    // The cancellation carries one signature, which both codes use.
    v["QRCode1"] = TImpressoraProxyPadrao::QRCodeCFe(inf.chCanc, inf.dEmi, inf.hEmi, inf.total->vCFe, inf.dest->CNPJ,
                                                     inf.dest->CPF, inf.ide->assinaturaQRCODE);
    v["ide.dEmi"] = Data(inf.ide->dEmi);
    v["ide.hEmi"] = Hora(inf.ide->hEmi);
    v["infCFe.Id"] = FormataChaveCFe(Copy(inf.Id, 4, 44));
    v["infCFe.IdBar"] = Copy(inf.Id, 4, 44);
    v["QRCode2"] = TImpressoraProxyPadrao::QRCodeCFe(inf.Id, inf.ide->dEmi, inf.ide->hEmi, inf.total->vCFe,
                                                     inf.dest->CNPJ, inf.dest->CPF, inf.ide->assinaturaQRCODE);
    return Responder(v, nome, valor);
}

void TDMFastReport::ImprimirCancelamento(const TCFeCanc& pCFeCanc)
{
    FCFeCanc = &pCFeCanc;
    // Model 65 is the NFC-e, whose cancellation is an event printed by the NF-e component from its
    // XML. Other models print from the template.
    if (pCFeCanc.infCFe->ide->cMod == "65") {
        IZUZuNFe& nfe = ZUZuNFe1();
        nfe.LimparEventos();
        nfe.LerEventoFromString(pCFeCanc.xml);
        // Without a terminal printer the component keeps the printer it had.
        if (nfe.DANFE() && !ImpressoraDoTerminal().empty()) nfe.DANFE()->SetImpressora(ImpressoraDoTerminal());
        nfe.ImprimirEvento();
        return;
    }
    auto report = Carregar("frxRelCancelamento");
    PreencherCancelamento(*report, pCFeCanc);
    TReportPage& page = report->Page();
    page.SetA4();
    page.MarginTop = page.MarginBottom = page.MarginLeft = 0;
    ImprimirSemDialogo(*report);
}

// ------------------------------------------------------------ NFC-e

void TDMFastReport::ImprimirDanfeNFCe(const std::string& xml)
{
    IZUZuNFe& nfe = ZUZuNFe1();
    // Notes left from an earlier print or PDF are dropped, so only this one prints and Items(0) is
    // the note just loaded.
    nfe.NotasFiscais().Clear();
    nfe.NotasFiscais().LoadFromString(xml, false);
    if (IZUZuNFeDANFCEFR* danfe = nfe.DANFE()) {
        if (!ImpressoraDoTerminal().empty()) danfe->SetImpressora(ImpressoraDoTerminal());
        // A note issued offline is printed twice: one copy stays with the
        // store until the note is authorised.
        const bool offline =
            nfe.NotasFiscais().Count() > 0 && EmitidaEmContingenciaOffLine(nfe.NotasFiscais().Items(0));
        // Set in both cases because the component is reused: after an offline note the count of 2
        // would otherwise stay for the next one.
        danfe->SetNumCopias(offline ? 2 : 1);
    }
    nfe.ImprimirNotas();
}

// ------------------------------------------------------------ PDF copies

std::string TDMFastReport::ArquivoPDF(const std::string& pId)
{
    // The check comes before the id is joined to a path or any folder is made. An id of three
    // letters and 43 digits, or one with a slash in it, raises here.
    if (!IdValido(pId))
        throw Exception("Identificação do documento inválida para o PDF: \"" + pId +
                        "\" (esperadas três letras e os 44 dígitos da chave)");
    const std::string pasta = ProgramFolder();
    if (!DirectoryExists(pasta) && !ForceDirectories(pasta)) throw Exception("Não foi possível criar a pasta " + pasta);
    // No separator is added, so ProgramFolder must already end in one.
    return pasta + pId + ".pdf";
}

std::string TDMFastReport::LerERemoverPDF(const std::string& arquivo)
{
    // Only reads and checks; the file is removed by the TArquivoTemporario of GerarPDF and
    // GerarPDFCancelamento.
    std::string bytes;
    try {
        bytes = ReadFileBytes(arquivo);
    } catch (const std::exception& e) {
        throw Exception("Não foi possível ler o PDF " + arquivo + ": " + e.what());
    }
    if (bytes.compare(0, 5, "%PDF-") != 0) throw Exception("Não foi possível ler o PDF " + arquivo);
    return bytes;
}

std::string TDMFastReport::GerarPDF(const TCFe& pCFe, const std::string& xml)
{
    const std::string id = pCFe.infCFe->Id;
    // Declared before anything is written, so its destructor covers a return as well as an
    // exception from any later step.
    TArquivoTemporario arquivo{ArquivoPDF(id)};
    // The device in use decides the route: one that implements ISatNFCe has its note printed to
    // PDF from the XML, and any other takes the extract template filled from pCFe.
    if (dynamic_cast<ISatNFCe*>(sat.get())) {
        IZUZuNFe& nfe = ZUZuNFe1();
        nfe.NotasFiscais().Clear();
        nfe.NotasFiscais().LoadFromString(xml, false);
        nfe.SetPathSalvar(ProgramFolder());
        if (IZUZuNFeDANFCEFR* danfe = nfe.DANFE()) {
            danfe->SetPathPDF(ProgramFolder());
            // Folder and name must add up to the path from ArquivoPDF, since that is where the
            // bytes are read and the file removed.
            danfe->SetNomeDocumento(id + ".pdf");
        }
        nfe.ImprimirNotasPDF();
    } else {
        auto report = Carregar("frxRelExtratoSat");
        PreparaExtratoSat(pCFe, *report);
        // SetA4 is not called on this route, so the PDF keeps the 80-wide page sized to the
        // contents.
        report->ExportPDF(arquivo.Arquivo);
    }
    // The bytes are in the returned string before the destructor of arquivo removes the file.
    return LerERemoverPDF(arquivo.Arquivo);
}

std::string TDMFastReport::GerarPDFCancelamento(const TCFeCanc& pCFeCanc)
{
    FCFeCanc = &pCFeCanc;
    const std::string id = pCFeCanc.infCFe->Id;
    TArquivoTemporario arquivo{ArquivoPDF(id)};
    // The document's model decides here, not the device in use as in GerarPDF.
    if (pCFeCanc.infCFe->ide->cMod != "65") {
        auto report = Carregar("frxRelCancelamento");
        PreencherCancelamento(*report, pCFeCanc);
        report->ExportPDF(arquivo.Arquivo);
    } else {
        IZUZuNFe& nfe = ZUZuNFe1();
        nfe.SetPathSalvar(ProgramFolder());
        if (IZUZuNFeDANFCEFR* danfe = nfe.DANFE()) {
            danfe->SetPathPDF(ProgramFolder());
            danfe->SetNomeDocumento(id + ".pdf");
        }
        nfe.LimparEventos();
        nfe.LerEventoFromString(pCFeCanc.xml);
        nfe.ImprimirEventoPDF();
    }
    return LerERemoverPDF(arquivo.Arquivo);
}

// ------------------------------------------------------------ labels

void TDMFastReport::ImprimirEtiqueta(const TVenda& pVenda)
{
    // Labels are optional per terminal: without a terminal row or with the option off, nothing is
    // built.
    if (!caixaPDV || !caixaPDV->H4_IMPRIMIR_ETIQUETA) return;
    Esvaziar(FEtiqueta);
    for (const TVendaItem* item : pVenda.Itens) {
        // One label per whole unit: 2.75 gives 2, 0.5 none.
        const int etiquetas = int(std::trunc(item->QTDE));
        for (int i = 0; i < etiquetas; ++i) {
            FEtiqueta.Append();
            FEtiqueta.FieldByName("numero").SetAsInteger(pVenda.NVENDA);
            FEtiqueta.FieldByName("descricao").SetAsString(Copy(item->DESCR, 1, 250));
            FEtiqueta.FieldByName("data").SetAsDateTime(pVenda.DTVENDA);
            if (pVenda.Cliente) FEtiqueta.FieldByName("cliente").SetAsString(Copy(pVenda.Cliente->CLINOME, 1, 100));
            FEtiqueta.Post();
        }
    }
    // Nothing to label: no blank page goes to the label printer.
    if (FEtiqueta.IsEmpty()) return;
    FEtiqueta.First();
    auto report = Carregar("frxRelEtiqueta");
    TReportPage& page = report->Page();
    // The label's size and margins come from the terminal row and replace the template's; only the
    // right margin is fixed, at 5.
    page.SetSize(caixaPDV->H4_ETIQUETA_LARGURA, caixaPDV->H4_ETIQUETA_ALTURA);
    page.MarginTop = page.MarginBottom = page.MarginLeft = caixaPDV->H4_ETIQUETA_MARGEM;
    page.MarginRight = 5;
    report->SetOnGetValue([](const std::string&, Variant&) { return false; });
    ImprimirSemDialogo(*report, caixaPDV->H4_NOME_IMPRESSORA_ETIQUETA);
}

// ------------------------------------------------------------ cash

std::string TDMFastReport::NomeCarteira(int codigo)
{
    // Any failure of the lookup is raised again with the wallet's code in front, so the message
    // shows which wallet stopped the report.
    try {
        // The wallet table names them all: the wallet search leaves out
        // debit wallets and those without a fiscal code.
        return NomeCarteiraCadastrada(codigo);
    } catch (const std::exception& e) {
        const auto* ex = dynamic_cast<const Exception*>(&e);
        throw Exception("Não foi possível localizar a carteira de código " + IntToStr(codigo) + "\r" +
                        (ex ? ex->Message() : std::string(e.what())));
    }
}

bool TDMFastReport::ValorExtratoCaixa(const std::string& nome, Variant& valor) const
{
    TValores v;
    v["Emitente.xFant"] = NomeAbreviado();
    v["caixa.nrCaixa"] = FormatFloat("00", NrCaixa());
    v["caixa.Nome"] = Identificacao();
    const TCaixaControle* s = SessaoAberta();
    v["caixa.dAbertura"] = s ? Data(s->S1_DATA_ABERTURA) : std::string();
    v["caixa.hAbertura"] = s ? Hora(s->S1_HORA_ABERTURA) : std::string();
    v["caixa.OperadorAbertura"] = s ? s->S1_USUOPID_ABERTURA : std::string();
    return Responder(v, nome, valor);
}

void TDMFastReport::ImprimirExtratoCaixa(const TModelList<TCaixaFechamento>& pFechamentos)
{
    Esvaziar(FExtratoCaixa);
    for (const TCaixaFechamento* l : pFechamentos) {
        // Looked up before Append, so a wallet that cannot be found raises without leaving a
        // half-filled row, and nothing prints.
        const std::string carteira = NomeCarteira(l->S4_CARCOD);
        FExtratoCaixa.Append();
        FExtratoCaixa.FieldByName("Codigo").SetAsInteger(l->S4_CARCOD);
        FExtratoCaixa.FieldByName("Descricao").SetAsString(Copy(carteira, 1, 100));
        FExtratoCaixa.FieldByName("Valor").SetAsFloat(l->S4_VALOR_SALDO);
        FExtratoCaixa.Post();
    }
    FExtratoCaixa.First();
    auto report = Carregar("frxRelExtratoCaixa");
    report->SetOnGetValue([this](const std::string& nome, Variant& valor) { return ValorExtratoCaixa(nome, valor); });
    ImprimirSemDialogo(*report);
}

bool TDMFastReport::ValorFechamento(const std::string& nome, Variant& valor) const
{
    TValores v;
    // Taken at each request, so the date and time are those of printing.
    const TDateTime agora = Now();
    v["Emitente.xFant"] = NomeAbreviado();
    v["Divergencia"] = FDivergencia;
    v["Caixa.nrCaixa"] = NrCaixa();
    v["Caixa.Nome"] = Identificacao();
    v["Movimento.Dia"] = Data(agora);
    v["Movimento.Hora"] = Hora(agora);
    v["Operador"] = FOperador ? FOperador->USUNAME : std::string();
    v["seq"] = SessaoAberta() ? SessaoAberta()->S1_ID : 0;
    v["Caixa.ValorProximo"] = FormatFloat("###,##0.00", caixaPDV ? caixaPDV->H4_VALOR_PROXIMO : 0.0);
    return Responder(v, nome, valor);
}

void TDMFastReport::ImprimirFechamentoCaixa(TUsuario& pOperador, const TModelList<TCaixaFechamento>& pFechamentos)
{
    // The operator and, further down, the divergence are read by ValorFechamento during printing,
    // so both must be set before the report runs.
    FOperador = &pOperador;
    Esvaziar(FRelFechamento);
    double informado = 0, disponivel = 0;
    for (const TCaixaFechamento* l : pFechamentos) {
        const std::string carteira = NomeCarteira(l->S4_CARCOD);
        FRelFechamento.Append();
        FRelFechamento.FieldByName("Descricao").SetAsString(Copy(carteira, 1, 100));
        FRelFechamento.FieldByName("Entradas").SetAsFloat(l->S4_VALOR_ENTRADAS);
        FRelFechamento.FieldByName("Saidas").SetAsFloat(l->S4_VALOR_SAIDAS);
        FRelFechamento.FieldByName("Disponivel").SetAsFloat(l->S4_VALOR_SALDO);
        FRelFechamento.FieldByName("Informado").SetAsFloat(l->S4_VALOR_DIGITADO);
        FRelFechamento.Post();
        informado += l->S4_VALOR_DIGITADO;
        disponivel += l->S4_VALOR_SALDO;
    }
    // Only the totals are compared, at two places: 110 and 90 counted against 100 and 100 gives
    // 200 on both sides and no divergence. Comparing the raw sums could report one from binary
    // rounding alone.
    FDivergencia = FM(informado, 2) != FM(disponivel, 2);
    FRelFechamento.First();
    auto report = Carregar("frxRelFechamento");
    report->SetOnGetValue([this](const std::string& nome, Variant& valor) { return ValorFechamento(nome, valor); });
    ImprimirSemDialogo(*report);
}

bool TDMFastReport::ValorAbertura(const std::string& nome, Variant& valor) const
{
    TValores v;
    v["Emitente.xFant"] = NomeAbreviado();
    v["caixa.nrCaixa"] = FormatFloat("00", NrCaixa());
    v["caixa.Nome"] = Identificacao();
    v["Operador"] = usuarioLogado ? usuarioLogado->USUNAME : std::string();
    v["seq"] = SessaoAberta() ? SessaoAberta()->S1_ID : 0;
    v["FundoDeTroco"] = FFundoDeTroco;
    return Responder(v, nome, valor);
}

void TDMFastReport::ImprimirAberturaCaixa(double pFundoTroco)
{
    FFundoDeTroco = pFundoTroco;
    auto report = Carregar("frxRelAberturaCaixa");
    report->SetOnGetValue([this](const std::string& nome, Variant& valor) { return ValorAbertura(nome, valor); });
    ImprimirSemDialogo(*report);
}

bool TDMFastReport::ValorSuprimento(const std::string& nome, Variant& valor) const
{
    // Serves both withdrawals and supplies, which differ only in template. It answers nothing
    // until one of them has set the movement.
    if (!FCaixaMovimento) return false;
    const TCaixaMovimento& m = *FCaixaMovimento;
    TValores v;
    v["Emitente.xFant"] = NomeAbreviado();
    v["caixa.nrCaixa"] = FormatFloat("000", m.S2_NRCAIXA);
    v["caixa.Nome"] = Identificacao();
    v["movimento.Data"] = Data(m.S2_Data);
    v["movimento.Hora"] = Hora(m.S2_Hora);
    v["movimento.Operador"] = m.S2_USUOPID;
    v["movimento.Seq"] = FormatFloat("000", m.S2_S1_ID);
    v["movimento.Valor"] = m.S2_VALOR;
    // Looked up at each request, whichever name was asked for, so a wallet that cannot be found
    // raises during printing.
    v["movimento.Carteira"] = NomeCarteira(m.S2_CARCOD);
    v["movimento.Descricao"] = m.S2_DESCRICAO;
    v["movimento.OBS"] = m.S2_OBS;
    return Responder(v, nome, valor);
}

void TDMFastReport::ImprimirRetirada(TCaixaMovimento& pMovimento)
{
    FCaixaMovimento = &pMovimento;
    auto report = Carregar("frxRelRetiradaCaixa");
    report->SetOnGetValue([this](const std::string& nome, Variant& valor) { return ValorSuprimento(nome, valor); });
    ImprimirSemDialogo(*report);
}

void TDMFastReport::ImprimirSuprimento(TCaixaMovimento& pMovimento)
{
    FCaixaMovimento = &pMovimento;
    auto report = Carregar("frxRelSuprimentoCaixa");
    report->SetOnGetValue([this](const std::string& nome, Variant& valor) { return ValorSuprimento(nome, valor); });
    ImprimirSemDialogo(*report);
}

// ------------------------------------------------------------ line report

void TDMFastReport::RecriarLinhaALinha()
{
    FLinhaALinha.Close();
    Esvaziar(FLinhaALinha);
}

void TDMFastReport::ImprimirLinhaALinha(int primeiraLinha)
{
    // The rows after the ones already printed, in Seq order.
    TClientDataSet linhas;
    // The rows to print go to a table of their own, so the module's queue stays whole and the
    // driver's mark of the last printed row remains valid.
    Definir(linhas, "cdsLInhaALinha", {{"Seq", {ftInteger, 0}}, {"Text", {ftString, 1000}}, {"Tipo", {ftString, 30}}});
    if (FLinhaALinha.Active())
        for (FLinhaALinha.First(); !FLinhaALinha.Eof(); FLinhaALinha.Next()) {
            // primeiraLinha is the last Seq already printed, not the first to print: 3 starts at
            // row 4, and 0 prints them all.
            if (FLinhaALinha.FieldByName("Seq").AsInteger() <= primeiraLinha) continue;
            linhas.Append();
            linhas.FieldByName("Seq").SetAsInteger(FLinhaALinha.FieldByName("Seq").AsInteger());
            // The line feed that ends a written line ends the memo's last
            // line; it opens no empty line after it.
            std::string texto = FLinhaALinha.FieldByName("Text").AsString();
            // One line ending at most is removed, LF and then CR, so "A\r\n" becomes "A" while
            // "A\n\n" keeps one line feed.
            if (!texto.empty() && texto.back() == '\n') texto.pop_back();
            if (!texto.empty() && texto.back() == '\r') texto.pop_back();
            linhas.FieldByName("Text").SetAsString(texto);
            linhas.FieldByName("Tipo").SetAsString(FLinhaALinha.FieldByName("Tipo").AsString());
            linhas.Post();
        }
    // A cut with nothing queued since the last one prints no empty page.
    if (linhas.IsEmpty()) return;
    linhas.First();
    // Carregar is not used, because it would bind the whole queue under this name. The local table
    // is declared before the report, so it is still there when the report is destroyed.
    auto report = std::make_unique<TReport>();
    report->LoadFromFile(ArquivoModelo("frxRelLinhaALinha"));
    report->SetDataSet("cdsLInhaALinha", &linhas);
    report->SetOnGetValue([](const std::string&, Variant&) { return false; });
    TReportPage& page = report->Page();
    page.SetA4();
    page.MarginTop = page.MarginBottom = page.MarginLeft = 0;
    ImprimirSemDialogo(*report);
}
