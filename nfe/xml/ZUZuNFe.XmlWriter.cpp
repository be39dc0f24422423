// The writer's frame (document, key, infNFe, infNFeSupl, Signature,
// nfeProc), identification, parties and the agricultural group. Items and
// products, taxes, IBS/CBS and the totals and closing groups have source
// files of their own.

#include "nfe/xml/ZUZuNFe.XmlWriter.h"

#include "platform/uSysUtils.h"
#include "platform/uTimeZones.h"

#include "nfe/xml/ZUZuDFeUtil.h"
#include "nfe/xml/ZUZuNFe.XmlWriter.Linhas.h"

#include <libxml/tree.h>

using namespace nfe_xml;
namespace Conv = ZUZuDFe::Conversao;

namespace nfe_xml {

// Keeps only the characters 0 to 9, so "12.345-6" becomes "123456" and a text without digits
// becomes empty. The plain range comparison does not depend on the locale, and the bytes of
// accented letters fall outside it and are dropped.
std::string SoDigitos(const std::string& s)
{
    std::string out;
    for (char c : s)
        if (c >= '0' && c <= '9') out += c;
    return out;
}

// Registrations are sent as digits, except for the word that marks an exempt party. Blanks around
// it are ignored, but case counts: " ISENTO " gives "ISENTO", while "isento" has no digits and
// gives an empty text.
std::string DigitosOuIsento(const std::string& ie)
{
    return Trim(ie) == "ISENTO" ? std::string("ISENTO") : SoDigitos(ie);
}

std::string VersaoTexto(double versao)
{
    // Format settings of its own fix the decimal point, since a system set to a decimal comma
    // could otherwise put 4,00 into the versao attribute. Two decimals are kept, so 4 is written
    // as 4.00 and 3.1 as 3.10.
    TFormatSettings fs;
    fs.DecimalSeparator = '.';
    return FloatToStrFixed(versao, 2, fs);
}

}  // namespace nfe_xml

namespace {

// A date-time with the UTC offset of the process-wide setting; the empty
// text for the empty date (a required field then reports it missing).
std::string ComFuso(TDateTime dt, int cUF)
{
    // Zero is caught before formatting, or it would come out looking like a real day. A filled
    // date takes 10 characters for the date, one for the T, 8 for the time and 6 for the offset,
    // the 25 that GerarIde asks for in dhEmi.
    if (dt == 0) return {};
    return DataHoraComUTC(dt, pcnConversao::CUFtoUF(cUF));
}

// The written values of an address, whichever group it belongs to.
struct TEndereco {
    // The address tables for issuer, recipient, pick-up and delivery are written against this one
    // type, although their sources are separate objects. CNPJCPF, xNome, Email and IE stay empty
    // unless GerarEnderecoLocal fills them.
    std::string CNPJCPF, xNome, xLgr, nro, xCpl, xBairro;
    int cMun = 0;
    std::string xMun, UF;
    int CEP = 0;
    int cPais = 0;
    std::string xPais, fone, Email, IE;
};

// The values every address writes: municipality adjusted for the country,
// the number adjusted, the phone's digits.
template <class E>
TEndereco CopiarEndereco(TNFeXmlWriter& w, const E& e, int cPais)
{
    // The country is a parameter and not read from e, which lets GerarEnderEmit impose 1058.
    // Municipality name, code and state come through AjustarMunicipioUF, so for a foreign country
    // the values in e are replaced; copying them directly here would undo that.
    TEndereco end;
    w.AjustarMunicipioUF(end.UF, end.xMun, end.cMun, cPais, e.UF, e.xMun, e.cMun);
    end.xLgr = e.xLgr;
    end.nro = ExecutarAjusteTagNro(w.Opcoes().AjustarTagNro, e.nro);
    end.xCpl = e.xCpl;
    end.xBairro = e.xBairro;
    end.CEP = e.CEP;
    end.cPais = cPais;
    end.xPais = e.xPais;
    end.fone = SoDigitos(e.fone);
    return end;
}

}  // namespace

TNFeXmlWriter::TNFeXmlWriter(TNFe& AOwner) : NFe(AOwner) { Opcoes(); }

// Hands over a new options object of this writer's own type; the unique_ptr makes the caller its
// owner.
std::unique_ptr<TZUZuXmlWriterOptions> TNFeXmlWriter::CreateOptions()
{
    return std::make_unique<TNFeXmlWriterOptions>();
}

// Appends in list order. An empty list adds nothing, which is how the methods that return a vector
// leave their group out.
void TNFeXmlWriter::AppendAll(TZUZuXmlNode pai, const std::vector<TZUZuXmlNode>& filhos)
{
    for (const TZUZuXmlNode& f : filhos) pai.AppendChild(f);
}

// Reports an excess and nothing more: no element is removed. The limit itself is allowed, so with
// maximo at 10, ten entries are silent and eleven give one alert that quotes 10.
void TNFeXmlWriter::AlertaSeExcede(size_t count, size_t maximo, const std::string& ID, const std::string& TAG,
                                   const std::string& Descricao)
{
    if (count > maximo) wAlerta(ID, TAG, Descricao, AlertaOcorrencias(int(maximo)));
}

// --------------------------------------------------------------- the frame

bool TNFeXmlWriter::GerarXml()
{
    // Builds the whole document. The key comes first because ide, the Id attribute, the technical
    // group and the signature reference use it; infNFe follows, then the groups that CompletarXml
    // can renew, and last the protocol. FpNoNFe is emptied at the start, so if infNFe cannot be
    // finished, CompletarXml refuses to work on the half-built document.
    ++FGeracao;
    FpNoNFe = TZUZuXmlNode();
    FpGerarGrupoIBSCBSTot = false;
    ListaDeAlertas.Clear();
    // The number formats are settled once for the run, before any group is written: tcDe4 instead
    // of tcDe2 under Versao(3.1), and tcDe10 instead of tcDe4 under Versao(2.0).
    FpUsar_tcDe4 = Versao(3.1);
    FormatoValor4ou2 = FpUsar_tcDe4 ? tcDe4 : tcDe2;
    FormatoValor10ou4 = Versao(2.0) ? tcDe10 : tcDe4;

    TIde& ide = NFe.Ide;
    // When Avulsa has a CNPJ, it takes the issuer's place in the key; otherwise the key is built
    // on the CNPJ or CPF in Emit.
    const std::string emitente = !NFe.Avulsa.CNPJ.empty() ? NFe.Avulsa.CNPJ : NFe.Emit.CNPJCPF;
    const int tpEmis = StrToIntDef(pcnConversao::TpEmisToStr(ide.tpEmis), 0);
    FpChaveNFe = GerarChaveAcesso(ide.cUF, emitente, ide.serie, -1, ide.modelo, ide.cNF, tpEmis, ide.nNF, ide.dEmi);
    NFe.infNFe.ID = "NFe" + FpChaveNFe;
    // Check digit and code are read back from the finished key into NFe, because GerarIde writes
    // both. Taking them from the key makes sure that cDV and cNF in ide agree with the Id of
    // infNFe.
    ide.cDV = ExtrairDigitoChaveAcesso(FpChaveNFe);
    ide.cNF = ExtrairCodigoChaveAcesso(FpChaveNFe);

    // The previous tree is cleared before the first element is created, so no node of an earlier
    // run stays in the document.
    Document().Clear();
    TZUZuXmlNode nfe = CreateElement("NFe", NAME_SPACE_NFE);
    TZUZuXmlNode raiz = nfe;
    // A protocol number changes the root: it becomes nfeProc, with NFe as its first child and
    // protNFe as its second. Without one, NFe itself is the root, the only form that CompletarXml
    // accepts.
    const bool autorizada = !NFe.procNFe.nProt.empty();
    if (autorizada) {
        raiz = CreateElement("nfeProc", NAME_SPACE_NFE);
        raiz.SetAttribute("versao", VersaoTexto(NFe.infNFe.Versao));
        raiz.AppendChild(nfe);
    }
    Document().SetDocumentElement(raiz);

    nfe.AppendChild(GerarInfNFe());

    // The alerts recorded up to here belong to infNFe. CompletarXml cuts the list back to this
    // length, so the mark must be taken after GerarInfNFe and before GerarGruposFinais.
    FpAlertasInfNFe = ListaDeAlertas.Count();
    FpNoNFe = nfe;
    GerarGruposFinais(nfe);

    if (autorizada) raiz.AppendChild(GerarProtNFe());
    return true;
}

// infNFeSupl and Signature, after infNFe.
void TNFeXmlWriter::GerarGruposFinais(TZUZuXmlNode nfe)
{
    // The QR-code text alone decides on infNFeSupl; a urlChave without it is not written.
    if (!NFe.infNFeSupl.qrCode.empty()) {
        TZUZuXmlNode supl = CreateElement("infNFeSupl");
        // Works on a copy, because CompletarXml runs this method again over the same data, and
        // wrapping the field itself would nest one CDATA section in another. The marks add 12
        // characters, 9 in front and 3 behind, to the text handed over with the range of 60 to
        // 1000.
        std::string qrCode = NFe.infNFeSupl.qrCode;
        // The older QR-code texts carry characters that are kept verbatim.
        if (qrCode.find("?p=") == std::string::npos) qrCode = "<![CDATA[" + qrCode + "]]>";
        supl.AppendChild(AddNode(tcStr, "ZX02", "qrCode", 60, 1000, 1, qrCode,
                                 "Texto com o QR-Code impresso no DANFE NFC-e.", false));
        if (Versao(4.0))
            supl.AppendChild(AddNode(tcStr, "ZX03", "urlChave", 21, 85, 1, NFe.infNFeSupl.urlChave,
                                     "URL de consulta por chave de acesso a ser impressa no DANFE NFC-e", false));
        nfe.AppendChild(supl);
    }

    const TSignature& sig = NFe.signature;
    // The two flags are not opposites. A signature with a digest but no certificate is neither
    // full nor empty, so taSomenteSeAssinada and taSomenteParaNaoAssinada both leave it out, and
    // only taSempre writes it.
    const bool cheia = !sig.DigestValue.empty() && !sig.SignatureValue.empty() && !sig.X509Certificate.empty();
    const bool vazia = sig.DigestValue.empty() && sig.SignatureValue.empty() && sig.X509Certificate.empty();
    bool assinar = false;
    switch (Opcoes().GerarTagAssinatura) {
    case taSempre: assinar = true; break;
    case taNunca: assinar = false; break;
    case taSomenteSeAssinada: assinar = cheia; break;
    case taSomenteParaNaoAssinada: assinar = vazia; break;
    }
    if (assinar) {
        // The reference has to name the Id of infNFe, which GerarXml formed as NFe plus the key,
        // hence the same text with # in front. It is stored in NFe before the element is built
        // from it.
        NFe.signature.URI = "#NFe" + FpChaveNFe;
        nfe.AppendChild(GerarSignature(NFe.signature));
    }
}

// Renews what follows infNFe without building infNFe again, for instance after the QR code or the
// signature was set. Changes to other data are not picked up: key and infNFe stay those of the
// last GerarXml. False means that nothing was touched and a full GerarXml is needed.
bool TNFeXmlWriter::CompletarXml()
{
    const xmlNodePtr raiz = Document().DocumentElement().Handle();
    // The order of the tests matters: the empty node of an unfinished run is rejected first, and
    // children is read only once the root is known to be the remembered NFe. A root of nfeProc
    // fails the comparison, so an authorised document is not changed here.
    if (!FpNoNFe || raiz != FpNoNFe.Handle() || !raiz->children) return false;
    // infNFe is the first child; whatever follows it is written again.
    while (raiz->children->next) FpNoNFe.RemoveChild(TZUZuXmlNode(raiz->children->next));
    while (ListaDeAlertas.Count() > FpAlertasInfNFe) ListaDeAlertas.Delete(ListaDeAlertas.Count() - 1);
    GerarGruposFinais(FpNoNFe);
    // Advances only after a successful renewal, whereas GerarXml counts as soon as it starts.
    ++FGeracao;
    return true;
}

// Appends the groups in the fixed sequence of the layout. Each call builds its group and records
// its alerts at the same time, so moving one changes both the XML and the order of the alerts.
TZUZuXmlNode TNFeXmlWriter::GerarInfNFe()
{
    TZUZuXmlNode no = CreateElement("infNFe");
    no.SetAttribute("Id", NFe.infNFe.ID);
    no.SetAttribute("versao", VersaoTexto(NFe.infNFe.Versao));

    no.AppendChild(GerarIde());
    no.AppendChild(GerarEmit());
    if (!Trim(NFe.Avulsa.CNPJ).empty()) no.AppendChild(GerarAvulsa());
    // Under model 65 the recipient may be unknown, so dest is written only with a document number,
    // a foreign identification or the state EX. The last test makes the group unconditional for
    // other models, leaving it to GerarDest to deal with missing data.
    if (!NFe.Dest.CNPJCPF.empty() || !NFe.Dest.idEstrangeiro.empty() || NFe.Dest.EnderDest.UF == "EX" ||
        NFe.Ide.modelo != 65)
        no.AppendChild(GerarDest());
    // The street decides whether a pick-up or delivery place exists; an address with just a
    // municipality is not written.
    if (!Trim(NFe.Retirada.xLgr).empty()) no.AppendChild(GerarRetirada());
    if (!Trim(NFe.Entrega.xLgr).empty()) no.AppendChild(GerarEntrega());
    AppendAll(no, GerarautXML());
    AppendAll(no, GerarDet());
    no.AppendChild(GerarTotal());
    no.AppendChild(GerarTransp());
    no.AppendChild(GerarCobr());
    // Under Versao(4.0) Gerarpag returns a single pag holding all payments. When only Versao(3.0)
    // holds, it returns one pag for each payment, and they are written for models other than 55.
    // In the remaining cases no payment is written.
    if (Versao(4.0)) {
        const std::vector<TZUZuXmlNode> pag = Gerarpag();
        if (!pag.empty()) no.AppendChild(pag.front());
    } else if (Versao(3.0) && NFe.Ide.modelo != 55) {
        AppendAll(no, Gerarpag());
    }
    no.AppendChild(GerarInfIntermed());
    no.AppendChild(GerarInfAdic());
    no.AppendChild(GerarExporta());
    no.AppendChild(GerarCompra());
    no.AppendChild(GerarCana());
    if (Versao(4.0)) no.AppendChild(GerarinfRespTec());
    no.AppendChild(GerarAgropecuario());
    return no;
}

// Fills the three output values in two steps. Country 1058 takes the given values over unchanged;
// any other, 0 included, fixes them to 9999999, EXTERIOR and EX. After that, and only with
// NormatizarMunicipios on, a missing code or name is completed.
void TNFeXmlWriter::AjustarMunicipioUF(std::string& xUF, std::string& xMun, int& cMun, int cPais,
                                       const std::string& vxUF, const std::string& vxMun, int vcMun)
{
    if (cPais == 1058) {
        cMun = vcMun;
        xMun = vxMun;
        xUF = vxUF;
    } else {
        cMun = 9999999;
        xMun = "EXTERIOR";
        xUF = "EX";
    }
    if (!Opcoes().NormatizarMunicipios) return;
    // The code is looked up when it is 0, the name when the code is known but the name is empty.
    // The tests for EXTERIOR and 9999999 keep foreign places out of the municipality file. The
    // name lookup can also replace the state, but an empty answer leaves the given one.
    if (cMun == 0 && xMun != "EXTERIOR") {
        cMun = ObterCodigoMunicipio(xMun, xUF, Opcoes().PathArquivoMunicipios);
    } else if (xMun.empty() && cMun != 9999999) {
        std::string uf;
        xMun = ObterNomeMunicipio(cMun, uf, Opcoes().PathArquivoMunicipios);
        if (!uf.empty()) xUF = uf;
    }
}

TZUZuXmlNode TNFeXmlWriter::GerarAgropecuario()
{
    const Tagropecuario& agro = NFe.agropecuario;
    // Pesticide entries take precedence: with even one of them the transit guide is not looked at,
    // so agropecuario does not hold both.
    if (agro.defensivo.Count() > 0) {
        TZUZuXmlNode no = CreateElement("agropecuario");
        AppendAll(no, Gerardefensivo());
        return no;
    }
    // tpGuia is the marker for the guide; a number or series without it does not open the group.
    if (agro.guiaTransito.tpGuia == tpgNenhum) return {};
    static const TLinha<TguiaTransito> kGuia[] = {
        {"tpGuia", "ZF06", tcStr, 0, 1, 1, V(TtpGuiaToStr(o.tpGuia)), ""},
        {"UFGuia", "ZF05", tcStr, 0, 2, 1, V(o.UFGuia), ""},
        {"serieGuia", "ZF07", tcStr, 1, 9, 0, V(o.serieGuia), ""},
        {"nGuia", "ZF08", tcInt, 1, 9, 1, V(o.nGuia), ""},
    };
    TZUZuXmlNode no = CreateElement("agropecuario");
    TZUZuXmlNode guia = CreateElement("guiaTransito");
    EscreverLinhas(*this, guia, agro.guiaTransito, kGuia);
    no.AppendChild(guia);
    return no;
}

// EscreverLista makes the defensivo elements from the two rows, and a count above the limit of 20
// is reported without dropping entries.
std::vector<TZUZuXmlNode> TNFeXmlWriter::Gerardefensivo()
{
    static const TLinha<TdefensivoCollectionItem> kDefensivo[] = {
        {"nReceituario", "ZF03", tcStr, 1, 30, 1, V(o.nReceituario), ""},
        {"CPFRespTec", "ZF03a", tcStr, 1, 11, 1, V(o.CPFRespTec), ""},
    };
    const auto& lista = NFe.agropecuario.defensivo;
    std::vector<TZUZuXmlNode> result = EscreverLista(*this, lista, "defensivo", kDefensivo);
    AlertaSeExcede(size_t(lista.Count()), 20, "ZF02", "defensivo", "");
    return result;
}

// ---------------------------------------------------------- identification

TZUZuXmlNode TNFeXmlWriter::GerarIde()
{
    // ide is assembled from row tables with single fields between them, because some elements
    // depend on more than a version: on the model, on the purpose or on a date being set. The
    // sequence of the pieces is the sequence of the elements. cNF and cDV must already come from
    // the key, which GerarXml sees to.
    TIde& ide = NFe.Ide;
    TZUZuXmlNode no = CreateElement("ide");

    static const TLinha<TIde> kInicio[] = {
        {"cUF", "B02", tcInt, 2, 2, 1, V(o.cUF), "Código IBGE da UF", C(ValidarCodigoUF(o.cUF))},
        {"cNF", "B03", tcInt, 8, 8, 1, V(o.cNF), "Código do Documento Fiscal"},
        {"natOp", "B04", tcStr, 1, 60, 1, V(o.natOp), "Descrição da Natureza da Operação"},
    };
    EscreverLinhas(*this, no, ide, kInicio);
    // indPag stands here for the whole document only when Versao(4.0) does not hold; under 4.0 it
    // is a row of each payment in Gerarpag.
    if (!Versao(4.0))
        no.AppendChild(
            AddNode(tcStr, "B05", "indPag", 1, 1, 1, IndpagToStrEX(ide.indPag), "Indicador da forma de pagamento"));
    static const TLinha<TIde> kNumero[] = {
        {"mod", "B06", tcInt, 2, 2, 1, V(o.modelo), "Modelo do Documento Fiscal"},
        {"serie", "B07", tcInt, 1, 3, 1, V(o.serie), "Série do Documento Fiscal"},
        {"nNF", "B08", tcInt, 1, 9, 1, V(o.nNF), "Numero do Documento Fiscal"},
    };
    EscreverLinhas(*this, no, ide, kNumero);

    // Two notations of the same moments. Under Versao(3.0), issue and exit are one text each with
    // an offset, and the exit is given only for model 55. Otherwise dates stand alone, and the
    // hour of exit is written only when there is an exit date to go with it.
    if (Versao(3.0)) {
        no.AppendChild(AddNode(tcStr, "B09", "dhEmi", 25, 25, 1, ComFuso(ide.dEmi, ide.cUF), "Data de emissão"));
        if (ide.modelo == 55 && ide.dSaiEnt != 0)
            no.AppendChild(AddNode(tcStr, "B10", "dhSaiEnt", 25, 25, 0, ComFuso(ide.dSaiEnt, ide.cUF),
                                   "Data de saída ou entrada da mercadoria/produto"));
    } else {
        no.AppendChild(AddNode(tcDat, "B09", "dEmi", 10, 10, 1, Variant::FromDateTime(ide.dEmi), "Data de emissão"));
        no.AppendChild(AddNode(tcDat, "B10", "dSaiEnt", 10, 10, 0, Variant::FromDateTime(ide.dSaiEnt),
                               "Data de saída ou entrada da mercadoria/produto"));
        if (ide.dSaiEnt > 0)
            no.AppendChild(AddNode(tcHor, "B10a", "hSaiEnt", 8, 8, 0, Variant::FromDateTime(ide.hSaiEnt),
                                   "Hora de saída ou entrada da mercadoria/produto"));
    }

    static const TLinha<TIde> kTipo[] = {
        {"dPrevEntrega", "B09", tcDat, 10, 10, 0, V(o.dPrevEntrega), "Data de previsão de entrega"},
        {"tpNF", "B11", tcStr, 1, 1, 1, V(Conv::tpNFToStr(o.tpNF)), "Tipo do Documento Fiscal"},
        {"idDest", "B11a", tcStr, 1, 1, 1, V(DestinoOperacaoToStr(o.idDest)), "Destino da Operação", nullptr, 3.0},
        {"cMunFG", "B12", tcInt, 7, 7, 1, V(o.cMunFG), "Código do Município FG", C(ValidarMunicipio(o.cMunFG))},
    };
    EscreverLinhas(*this, no, ide, kTipo);
    // 0 means that no such municipality was given, so neither the element nor its check comes up.
    if (ide.cMunFGIBS > 0) {
        static const TLinha<TIde> kMunIBS = {"cMunFGIBS",
                                             "B12a",
                                             tcInt,
                                             7,
                                             7,
                                             0,
                                             V(o.cMunFGIBS),
                                             "Código do Município de consumo, fato gerador do IBS / CBS",
                                             C(ValidarMunicipio(o.cMunFGIBS))};
        no.AppendChild(Escrever(*this, kMunIBS, ide));
    }
    // The references have two possible places: here, after the municipality, when Versao(3.0) does
    // not hold, and after the contingency data when it does. The two tests exclude each other, so
    // GerarIdeNFref runs once and its alerts are not doubled.
    if (!Versao(3.0)) AppendAll(no, GerarIdeNFref());

    static const TLinha<TIde> kEmissao[] = {
        {"tpImp", "B21", tcStr, 1, 1, 1, V(Conv::TpImpToStr(o.tpImp)), "Formato de Impressão do Documento Auxiliar"},
        {"tpEmis", "B22", tcStr, 1, 1, 1, V(pcnConversao::TpEmisToStr(o.tpEmis)), "Tipo de Emissão"},
        {"cDV", "B23", tcInt, 1, 1, 1, V(o.cDV), "Digito Verificador"},
        {"tpAmb", "B24", tcStr, 1, 1, 1, V(pcnConversao::TpAmbToStr(o.tpAmb)), "Identificação do Ambiente"},
        {"finNFe", "B25", tcStr, 1, 1, 1, V(FinNFeToStr(o.finNFe)), "Finalidade de emissão da NFe"},
    };
    EscreverLinhas(*this, no, ide, kEmissao);
    // The type of debit or credit note is tied to the purpose in finNFe, so at most one of these
    // two elements appears, and neither for other purposes.
    if (Versao(4.0) && ide.finNFe == fnDebito)
        no.AppendChild(
            AddNode(tcStr, "B25a", "tpNFDebito", 2, 2, 0, tpNFDebitoToStr(ide.tpNFDebito), "Tipo de Nota de Débito"));
    if (Versao(4.0) && ide.finNFe == fnCredito)
        no.AppendChild(AddNode(tcStr, "B25b", "tpNFCredito", 2, 2, 0, tpNFCreditoToStr(ide.tpNFCredito),
                               "Tipo de Nota de Crédito"));
    static const TLinha<TIde> kConsumidor[] = {
        {"indFinal", "B25a", tcStr, 1, 1, 1, V(ConsumidorFinalToStr(o.indFinal)),
         "Indicador de Operação com Consumidor Final", nullptr, 3.0},
        {"indPres", "B25b", tcStr, 1, 1, 1, V(PresencaCompradorToStr(o.indPres)),
         "Indicador de Presença do Consumidor Final", nullptr, 3.0},
        {"indIntermed", "B25b", tcStr, 1, 1, 0, V(IndIntermedToStr(o.indIntermed)),
         "Indicador de Intermediador/marketplace", nullptr, 4.0},
        {"procEmi", "B26", tcStr, 1, 1, 1, V(Conv::procEmiToStr(o.procEmi)), "Processo de emissão do DF-e"},
        {"verProc", "B27", tcStr, 1, 20, 1, V(o.verProc), "Versão do processo de emissão"},
    };
    EscreverLinhas(*this, no, ide, kConsumidor);

    // A date or a reason is enough to declare contingency, and both elements are then required, so
    // half a declaration does not pass as complete. Without an offset the date takes 19
    // characters, 10 for the date, the T and 8 for the time, against 25 with it. A zero date is
    // passed as an empty text.
    if (ide.dhCont > 0 || !ide.xJust.empty()) {
        if (Versao(3.0))
            no.AppendChild(AddNode(tcStr, "B28", "dhCont", 25, 25, 1, ComFuso(ide.dhCont, ide.cUF),
                                   "Data e Hora da entrada em contingência"));
        else
            no.AppendChild(
                AddNode(tcStr, "B28", "dhCont", 19, 19, 1,
                        ide.dhCont == 0 ? std::string() : FormatDateTime("yyyy-mm-dd\"T\"hh:nn:ss", ide.dhCont),
                        "Data e Hora da entrada em contingência"));
        no.AppendChild(
            AddNode(tcStr, "B29", "xJust", 1, 256, 1, ide.xJust, "Justificativa da entrada em contingência"));
    }
    if (Versao(3.0)) AppendAll(no, GerarIdeNFref());
    no.AppendChild(Gerar_Ide_CompraGov());
    no.AppendChild(Gerar_gPagAntecipado());
    return no;
}

std::vector<TZUZuXmlNode> TNFeXmlWriter::GerarIdeNFref()
{
    std::vector<TZUZuXmlNode> result;
    const auto& lista = NFe.Ide.NFref;
    const std::string descricao = "Chave de acesso das NF-e referenciadas";
    for (int i = 0; i < lista.Count(); ++i) {
        const TNFrefCollectionItem& ref = *lista.Items(i);
        TZUZuXmlNode no = CreateElement("NFref");
        // refNFeSig is used only when refNFe is empty, while the tests further down are
        // independent of this choice. For refNF and refNFP a document number above 0 is the sign
        // that the record is in use.
        if (!ref.refNFe.empty()) {
            no.AppendChild(AddNode(tcEsp, "B13", "refNFe", 44, 44, 1, SoDigitos(ref.refNFe), descricao));
            if (!ValidarChave(ref.refNFe)) wAlerta("B13", "refNFe", descricao, ERR_MSG_INVALIDO);
        } else if (!ref.refNFeSig.empty()) {
            no.AppendChild(AddNode(tcEsp, "B13", "refNFeSig", 44, 44, 1, SoDigitos(ref.refNFeSig), descricao));
        }
        if (ref.RefNF.nNF > 0) no.AppendChild(GerarRefNF(i));
        if (ref.RefNFP.nNF > 0) no.AppendChild(GerarRefNFP(i));
        if (!ref.refCTe.empty()) {
            const std::string d = "Chave de acesso do CT-e referenciado";
            no.AppendChild(AddNode(tcEsp, "B20i", "refCTe", 44, 44, 1, SoDigitos(ref.refCTe), d));
            if (!ValidarChave(ref.refCTe)) wAlerta("B20i", "refCTe", d, ERR_MSG_INVALIDO);
        }
        if (!ref.RefECF.nCOO.empty()) no.AppendChild(GerarRefECF(i));
        result.push_back(no);
    }
    // The first count reported is 1000, with 999 as the limit; the list is returned complete.
    if (lista.Count() >= 1000) wAlerta("B12a", "NFref", "Quantidade de Documento Fiscal", AlertaOcorrencias(999));
    return result;
}

// i is the position in NFref and has to be valid; GerarIdeNFref passes its loop index after seeing
// that nNF is above 0. Each check stands beside its element, so a wrong value is both written and
// reported.
TZUZuXmlNode TNFeXmlWriter::GerarRefNF(int i)
{
    const TRefNF& ref = NFe.Ide.NFref.Items(i)->RefNF;
    TZUZuXmlNode no = CreateElement("refNF");
    no.AppendChild(AddNode(tcInt, "B15", "cUF", 2, 2, 1, ref.cUF, "Código IBGE da UF"));
    if (!ValidarCodigoUF(ref.cUF)) wAlerta("B15", "cUF", "Código IBGE da UF", ERR_MSG_INVALIDO);
    no.AppendChild(AddNode(tcEsp, "B16", "AAMM", 4, 4, 1, ref.AAMM, "Ano e Mês"));
    if (!ValidarAAMM(ref.AAMM)) wAlerta("B16", "AAMM", "Ano e Mês", "Periodo inválido");
    no.AppendChild(AddNodeCNPJ("B17", ref.CNPJ, 1058, true));
    no.AppendChild(AddNode(tcInt, "B18", "mod", 2, 2, 1, ref.modelo, "Modelo do Documento Fiscal"));
    // Which models may be referenced depends on the layout, so the check takes the document's
    // version along with the model.
    if (!ValidarMod(ref.modelo, NFe.infNFe.Versao))
        wAlerta("B18", "mod", "Modelo do Documento Fiscal", "Modelo de documento inválido");
    no.AppendChild(AddNode(tcInt, "B19", "serie", 1, 3, 1, ref.serie, "Série do Documento Fiscal"));
    no.AppendChild(AddNode(tcInt, "B20", "nNF", 1, 9, 1, ref.nNF, "Numero do Documento Fiscal"));
    return no;
}

TZUZuXmlNode TNFeXmlWriter::GerarRefNFP(int i)
{
    const TRefNFP& ref = NFe.Ide.NFref.Items(i)->RefNFP;
    TZUZuXmlNode no = CreateElement("refNFP");
    no.AppendChild(AddNode(tcInt, "B20b", "cUF", 2, 2, 1, ref.cUF, "Código IBGE da UF"));
    if (!ValidarCodigoUF(ref.cUF)) wAlerta("B20b", "cUF", "Código IBGE da UF", ERR_MSG_INVALIDO);
    no.AppendChild(AddNode(tcEsp, "B20c", "AAMM", 4, 4, 1, ref.AAMM, "Ano e Mês"));
    if (!ValidarAAMM(ref.AAMM)) wAlerta("B20c", "AAMM", "Ano e Mês", "Periodo inválido");
    // The issuer of this kind of document may have a CNPJ or a CPF, so two identifiers are
    // offered, where GerarRefNF accepts a CNPJ only.
    no.AppendChild(AddNodeCNPJCPF("B20d", "B20e", ref.CNPJCPF, true, true));
    no.AppendChild(AddNode(tcStr, "B20f", "IE", 1, 14, 1, ref.IE, "Inscrição Estadual"));
    no.AppendChild(AddNode(tcInt, "B20f", "mod", 2, 2, 1, ref.modelo, "Modelo do Documento Fiscal"));
    no.AppendChild(AddNode(tcInt, "B20g", "serie", 1, 3, 1, ref.serie, "Série do Documento Fiscal"));
    no.AppendChild(AddNode(tcInt, "B20h", "nNF", 1, 9, 1, ref.nNF, "Numero do Documento Fiscal"));
    return no;
}

// Whether the record is in use is judged in GerarIdeNFref by nCOO. Called for an unused record,
// this method would still build refECF, with its three fields required.
TZUZuXmlNode TNFeXmlWriter::GerarRefECF(int i)
{
    static const TLinha<TRefECF> kECF[] = {
        {"mod", "B20k", tcStr, 2, 2, 1, V(ECFModRefToStr(o.modelo)), "Modelo do Documento Fiscal"},
        {"nECF", "B20l", tcInt, 3, 3, 1, V(o.nECF), "Número de ordem seqüencial do ECF"},
        {"nCOO", "B20m", tcInt, 6, 6, 1, V(o.nCOO), "Número do Contador de Ordem de Operação - COO"},
    };
    TZUZuXmlNode no = CreateElement("refECF");
    EscreverLinhas(*this, no, NFe.Ide.NFref.Items(i)->RefECF, kECF);
    return no;
}

// ----------------------------------------------------------------- parties

TZUZuXmlNode TNFeXmlWriter::GerarEmit()
{
    const TEmit& emit = NFe.Emit;
    TZUZuXmlNode no = CreateElement("emit");
    no.AppendChild(AddNodeCNPJCPF("C02", "C02a", emit.CNPJCPF, true, true));
    no.AppendChild(AddNode(tcStr, "C03", "xNome", 2, 60, 1, emit.xNome, "Razão social ou Nome"));
    no.AppendChild(AddNode(tcStr, "C04", "xFant", 1, 60, 0, emit.xFant, "Nome fantasia"));
    no.AppendChild(GerarEnderEmit());
    no.AppendChild(AddNode(tcStr, "C17", "IE", 0, 14, 1, DigitosOuIsento(emit.IE), "Inscrição Estadual"));
    // The registration is checked against the state in ide.cUF, not the one in the address, and an
    // empty registration gets a message of its own. Documents with procEmi at peAvulsaFisco are
    // exempt from both tests.
    if (Opcoes().ValidarInscricoes && NFe.Ide.procEmi != peAvulsaFisco) {
        if (Trim(emit.IE).empty()) wAlerta("C17", "IE", "Inscrição Estadual", ERR_MSG_VAZIO);
        else if (!ValidarIE(emit.IE, pcnConversao::CUFtoUF(NFe.Ide.cUF)))
            wAlerta("C17", "IE", "Inscrição Estadual", ERR_MSG_INVALIDO);
    }
    no.AppendChild(AddNode(tcStr, "C18", "IEST", 2, 14, 0, emit.IEST, "Inscrição Estadual do Substituto tributário"));
    no.AppendChild(AddNode(tcStr, "C19", "IM", 1, 15, 0, emit.IM, "Inscrição Municipal"));
    // CNAE is offered only together with a municipal registration; without IM it is dropped even
    // when filled.
    if (!emit.IM.empty())
        no.AppendChild(
            AddNode(tcStr, "C20", "CNAE", 7, 7, 0, emit.CNAE, "Classificação Nacional de Atividades Econômicas"));
    if (Versao(2.0))
        no.AppendChild(AddNode(tcStr, "C21", "CRT", 1, 1, 1, CRTToStr(emit.CRT), "Código de Regime Tributário"));
    return no;
}

TZUZuXmlNode TNFeXmlWriter::GerarEnderEmit()
{
    // The issuer is always in Brazil.
    const TEndereco end = CopiarEndereco(*this, NFe.Emit.EnderEmit, 1058);
    // The rows read the prepared TEndereco and not NFe.Emit, so municipality and state are checked
    // in the form in which they are written, for example after a missing code was looked up.
    static const TLinha<TEndereco> kEnderEmit[] = {
        {"xLgr", "C06", tcStr, 2, 60, 1, V(o.xLgr), "Logradouro"},
        {"nro", "C07", tcStr, 1, 60, 1, V(o.nro), "Número do Logradouro"},
        {"xCpl", "C08", tcStr, 1, 60, 0, V(o.xCpl), "Complemento"},
        {"xBairro", "C09", tcStr, 2, 60, 1, V(o.xBairro), "Bairro"},
        {"cMun", "C10", tcInt, 1, 7, 1, V(o.cMun), "Código IBGE do município", C(ValidarMunicipio(o.cMun))},
        {"xMun", "C11", tcStr, 2, 60, 1, V(o.xMun), "Nome do município"},
        {"UF", "C12", tcStr, 2, 2, 1, V(o.UF), "Sigla da UF", C(ValidarUF(o.UF))},
        {"CEP", "C13", tcInt, 8, 8, 1, V(o.CEP), "CEP"},
        {"cPais", "C14", tcInt, 4, 4, 0, V(o.cPais), "Código do País"},
        {"xPais", "C15", tcStr, 1, 60, 0, V(o.xPais), "Nome do País"},
        {"fone", "C16", tcStr, 6, 14, 0, V(o.fone), "Telefone"},
    };
    TZUZuXmlNode no = CreateElement("enderEmit");
    EscreverLinhas(*this, no, end, kEnderEmit);
    return no;
}

// GerarInfNFe asks for this group only when its CNPJ is more than blanks. The telephone is reduced
// to digits in the row itself, because these values do not pass through CopiarEndereco.
TZUZuXmlNode TNFeXmlWriter::GerarAvulsa()
{
    static const TLinha<TAvulsa> kAvulsa[] = {
        {"CNPJ", "D02", tcStr, 14, 14, 1, V(o.CNPJ), "CNPJ(MF)"},
        {"xOrgao", "D03", tcStr, 1, 60, 1, V(o.xOrgao), "Orgão emitente"},
        {"matr", "D04", tcStr, 1, 60, 1, V(o.matr), "Matrícula do agente"},
        {"xAgente", "D05", tcStr, 1, 60, 1, V(o.xAgente), "Nome do agente"},
        {"fone", "D06", tcStr, 6, 14, 0, V(SoDigitos(o.fone)), "Telefone"},
        {"UF", "D07", tcStr, 2, 2, 1, V(o.UF), "Sigla da UF", C(ValidarUF(o.UF))},
        {"nDAR", "D08", tcStr, 1, 60, 0, V(o.nDAR), "Número do Documento Arrecadação de Receita"},
        {"dEmi", "D09", tcDat, 10, 10, 0, V(o.dEmi), "Data de emissão"},
        {"vDAR", "D10", tcDe2, 1, 15, 0, V(o.vDAR), "Valor total constante no Documento de arrecadação de Receita"},
        {"repEmi", "D11", tcStr, 1, 60, 1, V(o.repEmi), "Repartição Fiscal emitente"},
        {"dPag", "D12", tcDat, 10, 10, 0, V(o.dPag), "Data de pagamento do Documento de Arrecadação"},
    };
    TZUZuXmlNode no = CreateElement("avulsa");
    EscreverLinhas(*this, no, NFe.Avulsa, kAvulsa);
    return no;
}

// Besides building the element, this method changes NFe.Dest: the name in the test environment,
// and indIEDest when Versao(3.1) does not hold.
TZUZuXmlNode TNFeXmlWriter::GerarDest()
{
    TDest& dest = NFe.Dest;
    const bool nfe = NFe.Ide.modelo == 55;
    TZUZuXmlNode no = CreateElement("dest");
    const int cPais = dest.EnderDest.cPais;
    // Under Versao(3.0) a foreign recipient is recognised by an identification or by a country
    // other than 1058; a country of 0 counts as not given. For such a recipient the CNPJ or CPF is
    // not written, even if filled.
    if (Versao(3.0) && (!dest.idEstrangeiro.empty() || (cPais != 0 && cPais != 1058)))
        no.AppendChild(AddNode(tcStr, "E03a", "idEstrangeiro", 0, 20, 1, dest.idEstrangeiro,
                               "Documento de Identificação do Estrangeiro"));
    else
        no.AppendChild(AddNodeCNPJCPF("E02", "E03", dest.CNPJCPF, nfe, true));

    // The name is replaced in NFe itself, not just in the output, so the original is gone for any
    // later use of the object.
    if (NFe.Ide.tpAmb == taHomologacao) dest.xNome = "NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL";
    no.AppendChild(AddNode(tcStr, "E04", "xNome", 2, 60, nfe ? 1 : 0, dest.xNome, "Razão social ou Nome"));

    // Starts as the given state and is replaced by GerarEnderDest with the one written, EX for an
    // address abroad. ValidarIE below works with this value; when no address is written, the given
    // state stands.
    std::string ufEscrita = dest.EnderDest.UF;
    if (nfe || !dest.EnderDest.xLgr.empty()) no.AppendChild(GerarEnderDest(ufEscrita));

    // Without Versao(3.1) there is no such element, and the value is set to inContribuinte so that
    // a left-over inIsento cannot suppress IE in the test below.
    if (Versao(3.1))
        no.AppendChild(AddNode(tcStr, "E16a", "indIEDest", 1, 1, 1, Conv::indIEDestToStr(dest.indIEDest),
                               "Indicador da IE do Destinatário"));
    else
        dest.indIEDest = inContribuinte;

    // A recipient marked inIsento gets no IE. Under Versao(3.0) an empty registration is left out
    // as well, while earlier layouts put the field forward even when it is empty.
    if (dest.indIEDest != inIsento && (!Versao(3.0) || !dest.IE.empty())) {
        const std::string ie = DigitosOuIsento(dest.IE);
        const bool brancos = !dest.IE.empty() && Trim(dest.IE).empty();
        // A registration made of blanks is not empty, so it passes the test above and is then
        // reduced to an empty text. Model 65 leaves IE out in that case; other models hand the
        // empty text to AddNode.
        if (!(NFe.Ide.modelo == 65 && brancos))
            no.AppendChild(AddNode(tcStr, "E17", "IE", 0, 14, 1, ie, "Inscrição Estadual"));
        if (Opcoes().ValidarInscricoes && !Trim(dest.IE).empty() && ie != "ISENTO" && !ValidarIE(dest.IE, ufEscrita))
            wAlerta("E17", "IE", "Inscrição Estadual", ERR_MSG_INVALIDO);
    }
    no.AppendChild(AddNode(tcStr, "E18", "ISUF", 8, 9, 0, dest.ISUF, "Inscrição na SUFRAMA"));
    if (Opcoes().ValidarInscricoes && !dest.ISUF.empty() && !ValidarISUF(dest.ISUF))
        wAlerta("E18", "ISUF", "Inscrição na SUFRAMA", ERR_MSG_INVALIDO);
    no.AppendChild(AddNode(tcStr, "E18a", "IM", 1, 15, 0, dest.IM, "Inscrição Municipal"));
    no.AppendChild(AddNode(tcStr, "E19", "email", 1, 60, 0, dest.Email, "Endereço de E-mail"));
    return no;
}

namespace {

// The country check's answer 0 (a code outside the table whose check digit
// agrees) is the one reported; a wrong check digit records nothing.
bool PaisSemAlerta(int cPais) { return ValidarCodigoPais(cPais) != 0; }

}  // namespace

// UF is an output: it receives the state after the country adjustment, so any country other than
// 1058 gives EX, whatever the address held. GerarDest needs it to check the registration.
TZUZuXmlNode TNFeXmlWriter::GerarEnderDest(std::string& UF)
{
    const TEndereco end = CopiarEndereco(*this, NFe.Dest.EnderDest, NFe.Dest.EnderDest.cPais);
    UF = end.UF;
    static const TLinha<TEndereco> kEnderDest[] = {
        {"xLgr", "E06", tcStr, 2, 60, 1, V(o.xLgr), "Logradouro"},
        {"nro", "E07", tcStr, 1, 60, 1, V(o.nro), "Número do Logradouro"},
        {"xCpl", "E08", tcStr, 1, 60, 0, V(o.xCpl), "Complemento"},
        {"xBairro", "E09", tcStr, 1, 60, 1, V(o.xBairro), "Bairro"},
        {"cMun", "E10", tcInt, 1, 7, 1, V(o.cMun), "Código IBGE do município", C(ValidarMunicipio(o.cMun))},
        {"xMun", "E11", tcStr, 2, 60, 1, V(o.xMun), "Nome do município"},
        {"UF", "E12", tcStr, 2, 2, 1, V(o.UF), "Sigla da UF", C(ValidarUF(o.UF))},
        {"CEP", "E13", tcInt, 8, 8, 0, V(o.CEP), "CEP"},
        {"cPais", "E14", tcInt, 2, 4, 0, V(o.cPais), "Código do País", C(PaisSemAlerta(o.cPais))},
        {"xPais", "E15", tcStr, 2, 60, 0, V(o.xPais), "Nome do País"},
        {"fone", "E16", tcStr, 6, 14, 0, V(o.fone), "Telefone"},
    };
    TZUZuXmlNode no = CreateElement("enderDest");
    EscreverLinhas(*this, no, end, kEnderDest);
    return no;
}

namespace {

// Pick-up (F) and delivery (G) places share their rows but for the letter of
// the identifiers.
struct TLinhasDoLocal {
    // The identifiers are put together at run time, so their texts need an owner: each ID in
    // linhas points into the string of the same index in ids. A copy of this structure would still
    // point into the original.
    std::string ids[14];
    TLinha<TEndereco> linhas[14];
};

// Returns a table that lives until the program ends; any letter but F gets the delivery table.
const TLinhasDoLocal& LinhasDoLocal(char letra)
{
    // These identifiers lack their letter: "03" becomes F03 for pick-up and G03 for delivery. The
    // size 14 is repeated in both arrays of TLinhasDoLocal and in the loop below, so a new row
    // means changing all of them.
    static const TLinha<TEndereco> kLocal[14] = {
        {"xNome", "02b", tcStr, 2, 60, 0, V(o.xNome), "Razão social ou Nome"},
        {"xLgr", "03", tcStr, 2, 60, 1, V(o.xLgr), "Logradouro"},
        {"nro", "04", tcStr, 1, 60, 1, V(o.nro), "Número do Logradouro"},
        {"xCpl", "05", tcStr, 1, 60, 0, V(o.xCpl), "Complemento"},
        {"xBairro", "06", tcStr, 1, 60, 1, V(o.xBairro), "Bairro"},
        {"cMun", "07", tcInt, 1, 7, 1, V(o.cMun), "Código IBGE do município", C(ValidarMunicipio(o.cMun))},
        {"xMun", "08", tcStr, 2, 60, 1, V(o.xMun), "Nome do município"},
        {"UF", "09", tcStr, 2, 2, 1, V(o.UF), "Sigla da UF", C(ValidarUF(o.UF))},
        {"CEP", "10", tcInt, 8, 8, 0, V(o.CEP), "CEP"},
        {"cPais", "11", tcInt, 2, 4, 0, V(o.cPais), "Código do País", C(PaisSemAlerta(o.cPais))},
        {"xPais", "12", tcStr, 2, 60, 0, V(o.xPais), "Nome do País"},
        {"fone", "13", tcStr, 6, 14, 0, V(o.fone), "Telefone"},
        {"email", "14", tcStr, 1, 60, 0, V(o.Email), "Endereço de E-mail"},
        {"IE", "15", tcStr, 2, 14, 0, V(o.IE), "Inscrição Estadual"},
    };
    // Each table's identifiers point into its own texts: the tables are
    // filled where they stay.
    static TLinhasDoLocal retirada, entrega;
    // The initialiser of a static local runs once, on the first call, and concurrent first callers
    // wait for it, so both tables are complete before either is returned.
    static const bool prontas = [] {
        for (auto [tabela, l] : {std::pair<TLinhasDoLocal*, char>{&retirada, 'F'}, {&entrega, 'G'}})
            for (int k = 0; k < 14; ++k) {
                tabela->ids[k] = std::string(1, l) + kLocal[k].ID;
                tabela->linhas[k] = kLocal[k];
                // The row copied from kLocal still carries the bare identifier. It is replaced
                // once ids[k] has its final text, because a later assignment to that string could
                // move its characters.
                tabela->linhas[k].ID = tabela->ids[k].c_str();
            }
        return true;
    }();
    (void)prontas;
    return letra == 'F' ? retirada : entrega;
}

}  // namespace

TZUZuXmlNode TNFeXmlWriter::GerarEnderecoLocal(const std::string& grupo, bool retirada)
{
    TEndereco end;
    // Generic, so that it accepts either place. CopiarEndereco replaces the whole of end, so the
    // four fields it does not fill are set afterwards. IE keeps digits only: ISENTO becomes empty
    // here, unlike in emit and dest.
    auto copiar = [&](const auto& e) {
        end = CopiarEndereco(*this, e, e.cPais);
        end.CNPJCPF = e.CNPJCPF;
        end.xNome = e.xNome;
        end.Email = e.Email;
        end.IE = SoDigitos(e.IE);
    };
    if (retirada) copiar(NFe.Retirada);
    else
        copiar(NFe.Entrega);

    const TLinhasDoLocal& tabela = LinhasDoLocal(retirada ? 'F' : 'G');
    TZUZuXmlNode no = CreateElement(grupo);
    // The number is optional here and skipped when empty. It stands outside the table because its
    // identifier depends on which kind of number it is, and it is appended before the rows to come
    // first.
    if (!end.CNPJCPF.empty())
        no.AppendChild(retirada ? AddNodeCNPJCPF("F02", "F02a", end.CNPJCPF, true, false)
                                : AddNodeCNPJCPF("G02", "G02a", end.CNPJCPF, true, false));
    EscreverLinhas(*this, no, end, tabela.linhas);
    return no;
}

TZUZuXmlNode TNFeXmlWriter::GerarRetirada() { return GerarEnderecoLocal("retirada", true); }

TZUZuXmlNode TNFeXmlWriter::GerarEntrega() { return GerarEnderecoLocal("entrega", false); }

// Gives one autXML for each entry; a count above 10 adds an alert and shortens nothing.
std::vector<TZUZuXmlNode> TNFeXmlWriter::GerarautXML()
{
    std::vector<TZUZuXmlNode> result;
    for (int i = 0; i < NFe.autXML.Count(); ++i) {
        TZUZuXmlNode no = CreateElement("autXML");
        no.AppendChild(AddNodeCNPJCPF("G51", "G52", NFe.autXML.Items(i)->CNPJCPF, true, true));
        result.push_back(no);
    }
    AlertaSeExcede(size_t(NFe.autXML.Count()), 10, "G50", "autXML", "");
    return result;
}
