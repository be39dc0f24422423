// The writer's items: det, prod and the product's special groups (import
// declarations, exports, lots, vehicles, medicines, weapons, fuels).

#include "platform/uDocumentValidators.h"
#include "platform/uSysUtils.h"

#include "nfe/xml/ZUZuDFeUtil.h"
#include "nfe/xml/ZUZuNFe.XmlWriter.Linhas.h"

using namespace nfe_xml;

namespace {

// Serves as both the filler and the marker: GerarDetProd stores it in a blank barcode field and
// then compares against it, so the literal itself never goes through GTINError.
const char* const kSemGtin = "SEM GTIN";
// Replaces the description of the first item in GerarDetProd when a model 65 note is issued in the
// homologation environment.
const char* const kHomologacaoProduto = "NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL";

}  // namespace

// Builds one det node per item, in list order. The children follow the order the NF-e schema fixes
// for det, since its groups are XML sequences: prod, imposto, the returned share, the additional
// information, the observations, the item total and the referenced document. Moving a call here
// moves the element in the document.
std::vector<TZUZuXmlNode> TNFeXmlWriter::GerarDet()
{
    std::vector<TZUZuXmlNode> result;
    // The index i is the zero-based position in NFe.Det. It is passed on to the group writers,
    // which fetch the item again from the tree by that position.
    for (int i = 0; i < NFe.Det.Count(); ++i) {
        const TDetCollectionItem& det = *NFe.Det.Items(i);
        TZUZuXmlNode no = CreateElement("det");
        // The number comes from the item's own nItem, not from the loop position, so it must be
        // filled in before the writer runs. An item at position 0 with nItem 5 is written as
        // nItem="5".
        no.SetAttribute("nItem", IntToStr(det.Prod.nItem));
        no.AppendChild(GerarDetProd(i));
        no.AppendChild(GerarDetImposto(i));
        // The devolution group exists only for a positive pDevol; at zero or below GerarDetDevol
        // is not called.
        if (det.pDevol > Currency(0)) no.AppendChild(GerarDetDevol(i));
        no.AppendChild(
            AddNode(tcStr, "V01", "infAdProd", 1, 500, 0, det.infAdProd, "Informações adicionais do Produto"));
        no.AppendChild(GerarDetObsItem(i));
        no.AppendChild(AddNode(tcDe2, "V01", "vItem", 1, 15, 0, det.vItem, "Valor total do Item"));
        no.AppendChild(Gerar_Det_DFeReferenciado(det.DFeReferenciado));
        result.push_back(no);
    }
    // The count is checked after the loop, so a list above 990 is still written whole and the
    // excess is only reported.
    AlertaSeExcede(size_t(NFe.Det.Count()), 990, "H02", "nItem", "Numero do item");
    return result;
}

// Writes the prod group in layout order, which is why tables of rows alternate with single nodes
// and calls to the special groups. It is not a pure reader of the tree: blank barcodes and, in one
// case, the description are overwritten in the item itself, hence the non-const reference.
TZUZuXmlNode TNFeXmlWriter::GerarDetProd(int i)
{
    TProd& prod = NFe.Det.Items(i)->Prod;
    TZUZuXmlNode no = CreateElement("prod");

    // An item without barcode is declared "SEM GTIN" for notes issued after
    // 1 December 2018; the tree keeps the declaration.
    const bool semGtin = Versao(4.0) && NFe.Ide.dEmi >= EncodeDate(2018, 12, 2);
    // Shared by cEAN and cEANTrib. The field is taken by reference so that the replacement reaches
    // the tree. The node is appended before the check, so a code that GTINError rejects still
    // appears in the document next to its alert. A field that stays empty, as in a note dated
    // before the cut, is not checked.
    auto gtin = [&](std::string& cEAN, const char* id, const char* tag, const char* descricao) {
        if (semGtin && Trim(cEAN).empty()) cEAN = kSemGtin;
        no.AppendChild(AddNode(tcStr, id, tag, 0, 14, 1, cEAN, descricao));
        if (!cEAN.empty() && cEAN != kSemGtin)
            if (const std::string erro = GTINError(cEAN); !erro.empty()) wAlerta(id, tag, descricao, erro);
    };

    no.AppendChild(AddNode(tcStr, "I02", "cProd", 1, 60, 1, prod.cProd, "Código do produto ou serviço"));
    gtin(prod.cEAN, "I03", "cEAN", "Código de Barra do Item");
    no.AppendChild(AddNode(tcStr, "I03a", "cBarra", 3, 30, 0, prod.cBarra, "Código de Barras próprio ou de terceiros"));
    // The test is on nItem, not on the list position, so only an item numbered 1 gets the fixed
    // text. The assignment must come before the xProd node below, and the original description is
    // lost from the tree.
    if (prod.nItem == 1 && NFe.Ide.tpAmb == taHomologacao && NFe.Ide.modelo == 65) prod.xProd = kHomologacaoProduto;
    no.AppendChild(AddNode(tcStr, "I04", "xProd", 1, 120, 1, prod.xProd, "Descrição do Produto ou Serviço"));
    // The second-to-last number before the value sets whether the field is required: NCM is 1 when
    // Versao(2.0) holds and 0 otherwise.
    no.AppendChild(AddNode(tcStr, "I05", "NCM", 2, 8, Versao(2.0) ? 1 : 0, prod.NCM, "Código NCM"));

    const char* nveDescricao = "Nomenclatura de Valor Aduaneiro e Estatística";
    // NVE repeats as sibling elements directly under prod, without a wrapper. Each entry is
    // appended first and validated afterwards, so an invalid one is reported but kept.
    for (int k = 0; k < prod.NVE.Count(); ++k) {
        const std::string& nve = prod.NVE.Items(k)->NVE;
        no.AppendChild(AddNode(tcStr, "I05a", "NVE", 6, 6, 0, nve, nveDescricao));
        if (!ValidaNVE(nve)) wAlerta("I05a", "NVE", nveDescricao, ERR_MSG_INVALIDO);
    }
    AlertaSeExcede(size_t(prod.NVE.Count()), 8, "I05a", "NVE", "Numero do item");

    // Punctuation is dropped before the length rule of exactly 7 applies: "28.038.00" becomes
    // "2803800", while the raw text would have 9 characters.
    const std::string cest = SoDigitos(prod.CEST);
    const char* cestDescricao = "Código Identificador da Substitução Tributária";
    if (Versao(4.0)) {
        // In layout 4.0 the CEST governs its two companions: without any digit in it, indEscala
        // and CNPJFab are left out too, even if they are filled in the tree. cBenef and gCred
        // below do not depend on it.
        if (!cest.empty()) {
            no.AppendChild(AddNode(tcStr, "I05c", "CEST", 7, 7, 1, cest, cestDescricao));
            no.AppendChild(AddNode(tcStr, "I05d", "indEscala", 1, 1, 0, IndEscalaToStr(prod.indEscala),
                                   "Indicador de Escala de Produção"));
            no.AppendChild(
                AddNode(tcStr, "I05e", "CNPJFab", 14, 14, 0, prod.CNPJFab, "CNPJ do Fabricante da Mercadoria"));
        }
        no.AppendChild(AddNode(tcStr, "I05f", "cBenef", 8, 10, 0, prod.cBenef,
                               "Código de Benefício Fiscal na UF aplicado ao item"));
        // GerarDetProdgCred hands its nodes back through the second argument instead of returning
        // them, so the vector has to exist before the call.
        std::vector<TZUZuXmlNode> gCred;
        GerarDetProdgCred(i, gCred);
        AppendAll(no, gCred);
    } else {
        no.AppendChild(AddNode(tcStr, "I05w", "CEST", 7, 7, 0, cest, cestDescricao));
    }

    no.AppendChild(AddNode(tcStr, "I06", "tpCredPresIBSZFM", 1, 1, 0, TpCredPresIBSZFMToStr(prod.tpCredPresIBSZFM),
                           "Classificação de acordo com o art. 450, § 1º, da LC 214/25 para o cálculo do "
                           "crédito presumido na ZFM"));
    // The table is static and shared by all items, so it holds no values: each row reads its field
    // from the object given to EscreverLinhas, which is called o inside the row. Rows are written
    // top to bottom, so their order is the order of the elements.
    static const TLinha<TProd> kValores[] = {
        {"EXTIPI", "I06", tcStr, 2, 3, 0, V(o.EXTIPI), "EX_TIPI"},
        {"CFOP", "I08", tcEsp, 4, 4, 1, V(SoDigitos(o.CFOP)), "CFOP"},
        {"uCom", "I09", tcStr, 1, 6, 1, V(o.uCom), "Unidade Comercial"},
        {"qCom", "I10", tcDe4, 0, 15, 1, V(o.qCom), "Quantidade Comercial"},
        {"vUnCom", "I10a", tcUnitario, 0, 21, 1, V(o.vUnCom), "Valor Unitário de Comercialização"},
        {"vProd", "I11", tcDe2, 0, 15, 1, V(o.vProd), "Valor Total Bruto dos Produtos ou Serviços"},
    };
    EscreverLinhas(*this, no, prod, kValores);
    // The product rows are split into two tables because cEANTrib belongs between vProd and
    // cBarraTrib and needs the barcode handling of the lambda, which a table row cannot give it.
    gtin(prod.cEANTrib, "I12", "cEANTrib", "Código de Barra do Item Tributação");
    static const TLinha<TProd> kTributavel[] = {
        {"cBarraTrib", "I12a", tcStr, 3, 30, 0, V(o.cBarraTrib),
         "Código de Barras próprio ou de terceiros (Tributação)"},
        {"uTrib", "I13", tcStr, 1, 6, 1, V(o.uTrib), "Unidade Tributável"},
        {"qTrib", "I14", tcDe4, 0, 15, 1, V(o.qTrib), "Quantidade Tributável"},
        {"vUnTrib", "I14a", tcUnitario, 0, 21, 1, V(o.vUnTrib), "Valor unitário de Tributação"},
        {"vFrete", "I15", tcDe2, 0, 15, 0, V(o.vFrete), "Valor Total do Frete"},
        {"vSeg", "I16", tcDe2, 0, 15, 0, V(o.vSeg), "Valor Total do Seguro"},
        {"vDesc", "I17", tcDe2, 0, 15, 0, V(o.vDesc), "Valor do desconto"},
        {"vOutro", "I17a", tcDe2, 0, 15, 0, V(o.vOutro), "Outras Despesas Acessórias"},
        {"indTot", "I17b", tcStr, 1, 1, 1, V(indTotToStr(o.IndTot)), "Indicador de soma no total da NFe", nullptr, 2.0},
    };
    EscreverLinhas(*this, no, prod, kTributavel);
    // Only a "yes" is declared. Any other value leaves the element out instead of writing a "no".
    if (Versao(4.0) && prod.indBemMovelUsado == tieSim)
        no.AppendChild(AddNode(tcStr, "I17c", "indBemMovelUsado", 1, 1, 1,
                               ZUZuDFe::Conversao::TIndicadorExToStr(prod.indBemMovelUsado),
                               "Indicador de fornecimento de bem móvel usado"));

    // The order of the calls from here to the end is the layout's order: import declarations and
    // exports, then the order data, then lots, vehicle, medicines, weapons and fuel. Each writer
    // decides from the item's data whether it has anything to return.
    AppendAll(no, GerarDetProdDI(i));
    AppendAll(no, GerarDetProddetExport(i));
    static const TLinha<TProd> kPedido[] = {
        {"xPed", "I30", tcStr, 1, 15, 0, V(o.xPed), "Pedido"},
        {"nItemPed", "I31", tcStr, 1, 6, 0, V(SoDigitos(o.nItemPed)), "Item do Pedido de Compra da DI – adição"},
        {"nFCI", "I70", tcStr, 36, 36, 0, V(o.nFCI), "Número de Controle da FCI"},
    };
    EscreverLinhas(*this, no, prod, kPedido);
    // Lots have their own group only in layout 4.0. Before it, GerarDetProdMed writes the same lot
    // fields inside med.
    if (Versao(4.0)) AppendAll(no, GerarDetProdRastro(i));
    no.AppendChild(GerarDetProdVeicProd(i));
    AppendAll(no, GerarDetProdMed(i));
    AppendAll(no, GerarDetProdArma(i));
    no.AppendChild(GerarDetProdComb(i));
    no.AppendChild(AddNode(tcStr, "L109", "nRECOPI", 20, 20, 0, prod.nRECOPI, "Número do RECOPI"));
    // A value made only of spaces counts as not filled and raises no alert; anything else must
    // pass ValidaRECOPI, but it has already been appended either way.
    if (!Trim(prod.nRECOPI).empty() && !ValidaRECOPI(prod.nRECOPI))
        wAlerta("L109", "nRECOPI", "Número do RECOPI", ERR_MSG_INVALIDO);
    return no;
}

// ------------------------------------------------- product special groups

std::vector<TZUZuXmlNode> TNFeXmlWriter::GerarDetProdDI(int i)
{
    const TDICollection& lista = NFe.Det.Items(i)->Prod.DI;
    std::vector<TZUZuXmlNode> result;
    for (int k = 0; k < lista.Count(); ++k) {
        const TDICollectionItem& di = *lista.Items(k);
        TZUZuXmlNode no = CreateElement("DI");
        static const TLinha<TDICollectionItem> kDI[] = {
            {"nDI", "I19", tcStr, 1, 15, 1, V(o.nDi), "Numero do Documento de Importação DI/DSI/DA"},
            {"dDI", "I20", tcDat, 10, 10, 1, V(o.dDi), "Data de registro da DI/DSI/DA"},
            {"xLocDesemb", "I21", tcStr, 1, 60, 1, V(o.xLocDesemb), "Local de Desembaraço"},
            {"UFDesemb", "I22", tcStr, 2, 2, 1, V(o.UFDesemb), "Sigla da UF onde ocorreu o Desembaraço Aduaneiro",
             C(ValidarUF(o.UFDesemb))},
            {"dDesemb", "I23", tcDat, 10, 10, 1, V(o.dDesemb), "Data do Desembaraço Aduaneiro"},
            {"tpViaTransp", "I23a", tcStr, 2, 2, 1, V(TipoViaTranspToStr(o.tpViaTransp)),
             "Via de Transporte Internacional", nullptr, 3.0},
        };
        EscreverLinhas(*this, no, di, kDI);
        // These fields sit between tpViaTransp and cExportador, so the block cannot be moved after
        // the exporter code without changing the element order.
        if (Versao(3.0)) {
            // The freight surcharge is required only for sea transport: with tvMaritima the
            // argument is 1, with any other route it is 0 and the field is optional.
            no.AppendChild(AddNode(tcDe2, "I23b", "vAFRMM", 0, 15, di.tpViaTransp == tvMaritima ? 1 : 0, di.vAFRMM,
                                   "Valor da AFRMM"));
            no.AppendChild(AddNode(tcStr, "I23c", "tpIntermedio", 1, 1, 1, TipoIntermedioToStr(di.tpIntermedio),
                                   "Forma de Importação"));
            no.AppendChild(AddNodeCNPJCPF("I23d", "I23d1", di.CNPJ, false, true));
            no.AppendChild(AddNode(tcStr, "I23e", "UFTerceiro", 2, 2, 0, di.UFTerceiro, "Sigla da UF"));
            // UFTerceiro is optional, so an empty one is accepted without a check, unlike UFDesemb
            // above, whose row is tested whatever its content.
            if (!di.UFTerceiro.empty() && !ValidarUF(di.UFTerceiro))
                wAlerta("I23e", "UFTerceiro", "Sigla da UF", ERR_MSG_INVALIDO);
        }
        no.AppendChild(AddNode(tcStr, "I24", "cExportador", 1, 60, 1, di.cExportador, "Código do exportador"));
        // Both arguments are zero-based positions, the item and then the declaration within it,
        // and GerarDetProdDIadi uses them to find the same DI again.
        AppendAll(no, GerarDetProdDIadi(i, k));
        result.push_back(no);
    }
    AlertaSeExcede(size_t(lista.Count()), 100, "I18", "DI", "Numero do item");
    return result;
}

// Writes the additions of declaration j of item i. Both positions must be valid, since they index
// the lists directly; GerarDetProdDI calls it from inside its own loop, which guarantees that.
std::vector<TZUZuXmlNode> TNFeXmlWriter::GerarDetProdDIadi(int i, int j)
{
    static const TLinha<TAdiCollectionItem> kAdi[] = {
        {"nAdicao", "I26", tcInt, 1, 3, 0, V(o.nAdicao), "Numero da Adição"},
        {"nSeqAdic", "I27", tcInt, 1, 3, 1, V(o.nSeqAdi), "Numero seqüencial do item dentro da adição"},
        {"cFabricante", "I28", tcStr, 1, 60, 1, V(o.cFabricante), "Fabricante"},
        {"vDescDI", "I29", tcDe2, 0, 15, 0, V(o.vDescDI), "Valor do desconto do item da DI – adição"},
        {"nDraw", "I29a", tcStr, 9, 20, 0, V(o.nDraw), "Número do Drawback",
         C(Trim(o.nDraw).empty() || ValidaDrawback(o.nDraw))},
    };
    const TAdiCollection& lista = NFe.Det.Items(i)->Prod.DI.Items(j)->adi;
    std::vector<TZUZuXmlNode> result = EscreverLista(*this, lista, "adi", kAdi);
    // The largest accepted count is 999: a list of 999 additions passes, one of 1000 raises the
    // alert that quotes 999.
    if (lista.Count() >= 1000) wAlerta("I25", "adi", "Numero do item", AlertaOcorrencias(999));
    return result;
}

// Writes one detExport per entry, with the drawback number directly under it and the indirect
// export data in a nested exportInd. Because of that optional nesting the loop is written out here
// instead of using EscreverLista.
std::vector<TZUZuXmlNode> TNFeXmlWriter::GerarDetProddetExport(int i)
{
    static const TLinha<TdetExportCollectionItem> kDraw[] = {
        {"nDraw", "I51", tcStr, 9, 20, 0, V(o.nDraw), "Número do Drawback",
         C(Trim(o.nDraw).empty() || ValidaDrawback(o.nDraw))},
    };
    static const TLinha<TdetExportCollectionItem> kExportInd[] = {
        {"nRE", "I53", tcStr, 12, 12, 1, V(o.nRE), "Número do Registro de Exportação", C(ValidaRE(o.nRE))},
        {"chNFe", "I54", tcEsp, 44, 44, 1, V(SoDigitos(o.chNFe)), "Chave de acesso das NF-e referenciadas",
         C(ValidarChave(o.chNFe))},
        {"qExport", "I55", tcDe4, 0, 15, 1, V(o.qExport), "Qtde Exportada"},
    };
    const TdetExportCollection& lista = NFe.Det.Items(i)->Prod.detExport;
    std::vector<TZUZuXmlNode> result;
    for (int k = 0; k < lista.Count(); ++k) {
        const TdetExportCollectionItem& item = *lista.Items(k);
        TZUZuXmlNode no = CreateElement("detExport");
        EscreverLinhas(*this, no, item, kDraw);
        // Either the export registration or the access key is enough to open the group, and then
        // all three rows are processed. A qExport filled on its own does not open it and is not
        // written.
        if (!item.nRE.empty() || !item.chNFe.empty()) {
            TZUZuXmlNode ind = CreateElement("exportInd");
            EscreverLinhas(*this, ind, item, kExportInd);
            no.AppendChild(ind);
        }
        result.push_back(no);
    }
    AlertaSeExcede(size_t(lista.Count()), 500, "I50", "detExport", "Numero do item");
    return result;
}

// Writes the lots of item i. GerarDetProd calls it only in layout 4.0, so the method itself makes
// no version test.
std::vector<TZUZuXmlNode> TNFeXmlWriter::GerarDetProdRastro(int i)
{
    static const TLinha<TRastroCollectionItem> kRastro[] = {
        {"nLote", "I81", tcStr, 1, 20, 1, V(o.nLote), "Número do Lote do medicamento"},
        {"qLote", "I82", tcDe3, 0, 11, 1, V(o.qLote), "Quantidade de produto no Lote do medicamento"},
        {"dFab", "I83", tcDat, 10, 10, 1, V(o.dFab), "Data de fabricação"},
        {"dVal", "I84", tcDat, 10, 10, 1, V(o.dVal), "Data de validade"},
        {"cAgreg", "I85", tcStr, 1, 20, 0, V(o.cAgreg), "Código de Agregação"},
    };
    const TRastroCollection& lista = NFe.Det.Items(i)->Prod.rastro;
    std::vector<TZUZuXmlNode> result = EscreverLista(*this, lista, "rastro", kRastro);
    AlertaSeExcede(size_t(lista.Count()), 500, "I80", "rastro", "Numero do item");
    return result;
}

// The chassis number decides whether the item is a vehicle: when it is blank, spaces included, an
// empty node is returned and the other vehicle fields are ignored, even if filled.
TZUZuXmlNode TNFeXmlWriter::GerarDetProdVeicProd(int i)
{
    const TveicProd& v = NFe.Det.Items(i)->Prod.veicProd;
    if (Trim(v.chassi).empty()) return {};
    const bool v2 = Versao(2.0);
    // The vehicle rows are cut into three tables because two elements between them change their
    // name with the layout, and a row holds one fixed name.
    static const TLinha<TveicProd> kVeiculo[] = {
        {"tpOp", "J02", tcStr, 1, 1, 1, V(tpOPToStr(o.tpOP)), "Tipo da operação"},
        {"chassi", "J03", tcStr, 17, 17, 1, V(o.chassi), "Número do chassi"},
        {"cCor", "J04", tcStr, 1, 4, 1, V(o.cCor), "Cor do Veículo"},
        {"xCor", "J05", tcStr, 1, 40, 1, V(o.xCor), "Descrição da Cor"},
        {"pot", "J06", tcStr, 1, 4, 1, V(o.pot), "Potência Motor"},
    };
    static const TLinha<TveicProd> kPesos[] = {
        {"pesoL", "J08", tcStr, 0, 9, 1, V(o.pesoL), "Peso Líquido (em kg)"},
        {"pesoB", "J09", tcStr, 0, 9, 1, V(o.pesoB), "Peso Bruto (em kg)"},
        {"nSerie", "J10", tcStr, 0, 9, 1, V(o.nSerie), "Número de série"},
        {"tpComb", "J11", tcStr, 1, 2, 1, V(o.tpComb), "Tipo de combustível"},
        {"nMotor", "J12", tcStr, 0, 21, 1, V(o.nMotor), "Número de Motor"},
    };
    static const TLinha<TveicProd> kModelo[] = {
        {"dist", "J14", tcStr, 0, 4, 1, V(o.dist), "Distância entre os eixos"},
        {"anoMod", "J16", tcInt, 0, 4, 1, V(o.anoMod), "Ano do Modelo de Fabricação"},
        {"anoFab", "J17", tcInt, 0, 4, 1, V(o.anoFab), "Ano de Fabricação"},
        {"tpPint", "J18", tcStr, 0, 1, 1, V(o.tpPint), "Tipo de Pintura"},
        {"tpVeic", "J19", tcInt, 0, 2, 1, V(o.tpVeic), "Tipo de Veículo"},
        {"espVeic", "J20", tcInt, 0, 1, 1, V(o.espVeic), "Espécie de veículo"},
        {"VIN", "J21", tcStr, 0, 1, 1, V(o.VIN), "Condição do VIN"},
        {"condVeic", "J22", tcStr, 0, 1, 1, V(condVeicToStr(o.condVeic)), "Condições do Veículo"},
        {"cMod", "J23", tcStr, 0, 6, 1, V(o.cMod), "Modelo do Veículo"},
        {"cCorDENATRAN", "J24", tcStr, 0, 2, 1, V(o.cCorDENATRAN), "Código da Cor DENATRAN", nullptr, 2.0},
        {"lota", "J25", tcInt, 1, 3, 1, V(o.lota), "Indicador de lotação", nullptr, 2.0},
        {"tpRest", "J26", tcInt, 1, 1, 1, V(o.tpRest), "Restrição", nullptr, 2.0},
    };
    TZUZuXmlNode no = CreateElement("veicProd");
    EscreverLinhas(*this, no, v, kVeiculo);
    // The same field goes out as cilin when Versao(2.0) holds and as CM3 before it. The maximum
    // traction further down works the same way, as CMT or CMKG.
    no.AppendChild(AddNode(tcStr, "J07", v2 ? "cilin" : "CM3", 4, 4, 1, v.Cilin, "Cilindradas"));
    EscreverLinhas(*this, no, v, kPesos);
    no.AppendChild(AddNode(tcStr, "J13", v2 ? "CMT" : "CMKG", 9, 9, 1, v.CMT, "Capacidade Máxima de Tração"));
    EscreverLinhas(*this, no, v, kModelo);
    return no;
}

// Layout 4.0 replaces the contents of med: the ANVISA code and the exemption reason come in, and
// the lot, quantity and dates leave for rastro. Only vPMC is in both tables.
std::vector<TZUZuXmlNode> TNFeXmlWriter::GerarDetProdMed(int i)
{
    static const TLinha<TMedCollectionItem> kMed400[] = {
        {"cProdANVISA", "K01a", tcStr, 6, 13, 1, V(o.cProdANVISA), "Código de Produto da ANVISA"},
        {"xMotivoIsencao", "K01b", tcStr, 1, 255, 0, V(o.xMotivoIsencao), "Código de Produto da ANVISA"},
        {"vPMC", "K06", tcDe2, 0, 15, 1, V(o.vPMC), "Preço Máximo ao Consumidor"},
    };
    static const TLinha<TMedCollectionItem> kMedAntigo[] = {
        {"nLote", "K02", tcStr, 1, 20, 1, V(o.nLote), "Número do Lote do medicamento"},
        {"qLote", "K03", tcDe3, 0, 11, 1, V(o.qLote), "Quantidade de produto no Lote do medicamento"},
        {"dFab", "K04", tcDat, 10, 10, 1, V(o.dFab), "Data de fabricação"},
        {"dVal", "K05", tcDat, 10, 10, 1, V(o.dVal), "Data de validade"},
        {"vPMC", "K06", tcDe2, 0, 15, 1, V(o.vPMC), "Preço Máximo ao Consumidor"},
    };
    const TMedCollection& lista = NFe.Det.Items(i)->Prod.med;
    std::vector<TZUZuXmlNode> result =
        Versao(4.0) ? EscreverLista(*this, lista, "med", kMed400) : EscreverLista(*this, lista, "med", kMedAntigo);
    // The limit follows the layout as well. Two med entries raise the alert in 4.0, while the
    // older form, with one entry per lot, allows 500.
    AlertaSeExcede(size_t(lista.Count()), Versao(4.0) ? 1 : 500, "K01", "med", "Numero do item");
    return result;
}

// Writes one arma node per weapon, so an item with several weapons lists each serial number
// separately, up to 500 before the alert.
std::vector<TZUZuXmlNode> TNFeXmlWriter::GerarDetProdArma(int i)
{
    static const TLinha<TArmaCollectionItem> kArma[] = {
        {"tpArma", "L02", tcStr, 1, 1, 1, V(tpArmaToStr(o.tpArma)), "Indicador do tipo de arma de fogo"},
        {"nSerie", "L03", tcStr, 1, 15, 1, V(o.nSerie), "Número de série"},
        {"nCano", "L04", tcStr, 1, 15, 1, V(o.nCano), "Numero de série do cano"},
        {"descr", "L05", tcStr, 1, 256, 1, V(o.descr), "Descrição completa"},
    };
    const TArmaCollection& lista = NFe.Det.Items(i)->Prod.arma;
    std::vector<TZUZuXmlNode> result = EscreverLista(*this, lista, "arma", kArma);
    AlertaSeExcede(size_t(lista.Count()), 500, "L01", "arma", "Numero do item");
    return result;
}

// Writes the fuel group, which exists only when cProdANP is positive; otherwise an empty node is
// returned. After the product data the method takes one of two paths, the current form or the old
// one with ICMS amounts inside comb, and the two differ in both content and order.
TZUZuXmlNode TNFeXmlWriter::GerarDetProdComb(int i)
{
    const TComb& comb = NFe.Det.Items(i)->Prod.comb;
    if (comb.cProdANP <= 0) return {};
    TZUZuXmlNode no = CreateElement("comb");
    no.AppendChild(AddNode(tcInt, "L102", "cProdANP", 9, 9, 1, comb.cProdANP, "Código do produto ANP"));
    if (Versao(4.0)) {
        no.AppendChild(AddNode(tcStr, "LA03", "descANP", 2, 95, 1, comb.descANP, "Descrição do produto conforme ANP"));
        // The three shares and the starting value are written for this one product code only; for
        // other codes they are skipped even if the tree has them.
        if (comb.cProdANP == 210203001) {
            // A share of exactly 100 is written with two decimals.
            auto parcela = [&](const char* id, const char* tag, Currency v, const char* descricao) {
                // The length limit is 7 characters. 99.9999 fits with four decimals, but 100.0000
                // would take 8, whereas 100.00 takes 6.
                const bool cem = v == Currency(100);
                no.AppendChild(AddNode(cem ? tcDe2 : tcDe4, id, tag, 1, 7, cem ? 0 : 1, v, descricao));
            };
            parcela("LA03a", "pGLP", comb.pGLP, "Percentual do GLP derivado do petróleo no produto GLP");
            parcela("LA03b", "pGNn", comb.pGNn, "Percentual de Gás Natural Nacional – GLGNn para o produto GLP");
            parcela("LA03c", "pGNi", comb.pGNi, "Percentual de Gás Natural Importado – GLGNi para o produto GLP");
            no.AppendChild(AddNode(tcDe2, "LA03d", "vPart", 1, 15, 0, comb.vPart, "Valor de partida"));
        }
    } else {
        no.AppendChild(AddNode(tcDe4, "L102a", "pMixGN", 0, 6, 0, comb.pMixGN, "Percentual de Gás Natural"));
    }
    if (!Trim(comb.CODIF).empty())
        no.AppendChild(
            AddNode(tcEsp, "L103", "CODIF", 0, 21, 1, comb.CODIF, "Código de autorização / registro do CODIF"));
    // The test is for difference from zero, not for a positive value, so a negative quantity would
    // be written too.
    if (comb.qTemp != Currency(0))
        no.AppendChild(AddNode(tcDe4, "L104", "qTemp", 1, 16, 1, comb.qTemp,
                               "Quantidade de combustível faturada à temperatura ambiente."));

    const Currency zero(0);
    // Kept as a lambda because both paths below need the same group at different places: after
    // UFCons in the current form, before ICMSComb in the old one. One positive amount opens the
    // group and then all three are written.
    auto cide = [&]() {
        static const TLinha<TCIDE> kCIDE[] = {
            {"qBCProd", "L106", tcDe4, 1, 16, 1, V(o.qBCProd), "BC da CIDE"},
            {"vAliqProd", "L107", tcDe4, 1, 15, 1, V(o.vAliqProd), "Valor da alíquota (em reais)"},
            {"vCIDE", "L108", tcDe2, 1, 15, 1, V(o.vCIDE), "Valor da CIDE"},
        };
        if (comb.CIDE.qBCProd > zero || comb.CIDE.vAliqProd > zero || comb.CIDE.vCIDE > zero) {
            TZUZuXmlNode g = CreateElement("CIDE");
            EscreverLinhas(*this, g, comb.CIDE, kCIDE);
            no.AppendChild(g);
        }
    };
    auto ufCons = [&](const std::string& uf) {
        const char* d = "Sigla da UF de consumo";
        no.AppendChild(AddNode(tcStr, "L120", "UFCons", 2, 2, 1, uf, d));
        if (!ValidarUF(uf)) wAlerta("L120", "UFcons", d, ERR_MSG_INVALIDO);
    };
    // True when none of the eight ICMS amounts of the old layout is filled. All of them must be
    // exactly zero: a single vICMS of 0.01 makes it false.
    const bool antigosZerados = comb.ICMS.vBCICMS == zero && comb.ICMS.vICMS == zero && comb.ICMS.vBCICMSST == zero &&
                                comb.ICMS.vICMSST == zero && comb.ICMSInter.vBCICMSSTDest == zero &&
                                comb.ICMSInter.vICMSSTDest == zero && comb.ICMSCons.vBCICMSSTCons == zero &&
                                comb.ICMSCons.vICMSSTCons == zero;
    // The current form is also used in a layout before 2.0 when there are no ICMS amounts to
    // carry. This condition and the one of the second block are exact opposites, so one and only
    // one of the two runs; a change to either must be mirrored in the other.
    if (Versao(2.0) || antigosZerados) {
        ufCons(comb.UFcons);
        cide();
        // The pump readings are written only when a nozzle number is given; readings with nBico at
        // 0 are left out.
        if (comb.encerrante.nBico > 0) {
            static const TLinha<Tencerrante> kEncerrante[] = {
                {"nBico", "LA12", tcInt, 1, 3, 1, V(o.nBico), "Número de identificação do bico"},
                {"nBomba", "LA13", tcInt, 1, 3, 0, V(o.nBomba), "Número de identificação da bomba"},
                {"nTanque", "LA14", tcInt, 1, 3, 1, V(o.nTanque), "Número de identificação do tanque"},
                {"vEncIni", "LA15", tcDe3, 1, 15, 1, V(o.vEncIni), "Valor do Encerrante no início do abastecimento"},
                {"vEncFin", "LA16", tcDe3, 1, 15, 1, V(o.vEncFin), "Valor do Encerrante no final do abastecimento"},
            };
            TZUZuXmlNode g = CreateElement("encerrante");
            EscreverLinhas(*this, g, comb.encerrante, kEncerrante);
            no.AppendChild(g);
        }
        no.AppendChild(
            AddNode(tcDe4, "LA17", "pBio", 1, 7, 0, comb.pBio, "Percentual do índice de mistura do Biodiesel"));
        AppendAll(no, GerarDetProdCombOrigComb(i));
    }
    // In this form the consumption state is taken from ICMSCons, not from comb.UFcons, and the
    // pump readings, pBio and the origins are not written.
    if (!Versao(2.0) && !antigosZerados) {
        cide();
        static const TLinha<TICMSComb> kICMSComb[] = {
            {"vBCICMS", "L110", tcDe2, 1, 15, 1, V(o.vBCICMS), "BC do ICMS"},
            {"vICMS", "L111", tcDe2, 1, 15, 1, V(o.vICMS), "Valor do ICMS"},
            {"vBCICMSST", "L112", tcDe2, 1, 15, 1, V(o.vBCICMSST), "BC do ICMS ST retido"},
            {"vICMSST", "L113", tcDe2, 1, 15, 1, V(o.vICMSST), "Valor do ICMS Substituição Tributaria"},
        };
        TZUZuXmlNode icms = CreateElement("ICMSComb");
        EscreverLinhas(*this, icms, comb.ICMS, kICMSComb);
        // ICMSComb is appended without a test of its own, so it appears with its four amounts even
        // when only the destination or consumption amounts brought the code here.
        no.AppendChild(icms);
        if (comb.ICMSInter.vBCICMSSTDest > zero || comb.ICMSInter.vICMSSTDest > zero) {
            static const TLinha<TICMSInter> kInter[] = {
                {"vBCICMSSTDest", "L115", tcDe2, 1, 15, 1, V(o.vBCICMSSTDest), "BC do ICMS ST da UF de destino"},
                {"vICMSSTDest", "L116", tcDe2, 1, 15, 1, V(o.vICMSSTDest),
                 "Valor do ICMS Substituição Tributaria da UF de Destino"},
            };
            TZUZuXmlNode g = CreateElement("ICMSInter");
            EscreverLinhas(*this, g, comb.ICMSInter, kInter);
            no.AppendChild(g);
        }
        // The state alone is enough to open this group, even with both amounts at zero, because
        // UFCons is written inside it.
        if (comb.ICMSCons.vBCICMSSTCons > zero || comb.ICMSCons.vICMSSTCons > zero ||
            !Trim(comb.ICMSCons.UFcons).empty()) {
            static const TLinha<TICMSCons> kCons[] = {
                {"vBCICMSSTCons", "L118", tcDe2, 1, 15, 1, V(o.vBCICMSSTCons), "Valor do ICMS ST da UF de consumo"},
                {"vICMSSTCons", "L119", tcDe2, 1, 15, 1, V(o.vICMSSTCons),
                 "Valor do ICMS Substituição Tributaria da UF de Consumo"},
            };
            TZUZuXmlNode g = CreateElement("ICMSCons");
            EscreverLinhas(*this, g, comb.ICMSCons, kCons);
            const char* d = "Sigla da UF de consumo";
            g.AppendChild(AddNode(tcStr, "L120", "UFCons", 2, 2, 1, comb.ICMSCons.UFcons, d));
            if (!ValidarUF(comb.ICMSCons.UFcons)) wAlerta("L120", "UFcons", d, ERR_MSG_INVALIDO);
            no.AppendChild(g);
        }
    }
    return no;
}

// Lists the origins of the fuel, one origComb node each. It is reached only through the current
// form of GerarDetProdComb, so it depends on the positive cProdANP tested there.
std::vector<TZUZuXmlNode> TNFeXmlWriter::GerarDetProdCombOrigComb(int i)
{
    static const TLinha<TorigCombCollectionItem> kOrig[] = {
        {"indImport", "LA19", tcStr, 1, 1, 1, V(indImportToStr(o.indImport)), ""},
        {"cUFOrig", "LA20", tcInt, 2, 2, 1, V(o.cUFOrig), ""},
        {"pOrig", "LA21", tcDe4, 1, 7, 1, V(o.pOrig), ""},
    };
    const TorigCombCollection& lista = NFe.Det.Items(i)->Prod.comb.origComb;
    std::vector<TZUZuXmlNode> result = EscreverLista(*this, lista, "origComb", kOrig);
    AlertaSeExcede(size_t(lista.Count()), 30, "LA18", "origComb", "");
    return result;
}
