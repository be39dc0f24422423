// Items and products: det, prod with its codes, barcodes and values, the
// product's special groups and the agricultural group.

#include "tests/nfe/xml/NFeXmlWriterFixture.h"

#include <gtest/gtest.h>

namespace {

// A reference into the note's item, so changes made through it are seen by the next
// GerarDetProd(0), and values that the writer stores back can be read the same way.
TProd& Prod(TNotaTeste& n) { return n.Item().Prod; }

// Reading one child's text lets a test pin a single value without spelling out the rest of prod.
// Absence is tested on the result of Find itself, which converts to false when there is no such
// child.
std::string Texto(TZUZuXmlNode no, const char* tag) { return no.Find(tag).Content(); }

TEST(Prod, AWeighedItemAndItsValues)
{
    TNotaTeste n;
    TProd& p = Prod(n);
    p.qCom = p.qTrib = 0.750;
    p.vUnCom = p.vUnTrib = 19.9;
    // The product value is supplied, not worked out by the writer: 0.75 × 19.9 is 14.925, and the
    // rounding to 14.93 was done before. Setting it to 0 further down gives 0.00 although quantity
    // and price are unchanged, which also shows that the row is written at zero, unlike vFrete or
    // vDesc.
    p.vProd = 14.93;
    TZUZuXmlNode prod = n.w->GerarDetProd(0);
    EXPECT_EQ(Texto(prod, "qCom"), "0.7500");
    EXPECT_EQ(Texto(prod, "vUnCom"), "19.9000000000");
    EXPECT_EQ(Texto(prod, "vProd"), "14.93");
    EXPECT_EQ(Texto(prod, "qTrib"), "0.7500");
    EXPECT_EQ(Texto(prod, "vUnTrib"), "19.9000000000");
    for (const char* opcional : {"vFrete", "vSeg", "vDesc", "vOutro", "CEST", "cBenef"})
        EXPECT_FALSE(prod.Find(opcional)) << opcional;
    p.vProd = 0;
    EXPECT_EQ(Texto(n.w->GerarDetProd(0), "vProd"), "0.00");
}

TEST(Prod, WithoutBarcodeAfterDecember2018ItIsSemGtin)
{
    TNotaTeste n;
    n.Item();
    TZUZuXmlNode prod = n.w->GerarDetProd(0);
    EXPECT_EQ(Texto(prod, "cEAN"), "SEM GTIN");
    EXPECT_EQ(Texto(prod, "cEANTrib"), "SEM GTIN");
    // The replacement is stored in the item as well as written to the XML, so whoever uses the
    // note after the writer finds SEM GTIN there. It must not raise the I03 barcode alert either.
    EXPECT_EQ(Prod(n).cEAN, "SEM GTIN");
    EXPECT_EQ(n.Alertas().find("I03"), std::string::npos);

    TNotaTeste antes;
    antes.Item();
    // One minute before the end of 1 December 2018 still falls under the older rule: cEAN is
    // written empty and the item is left as it was.
    antes.nfe.Ide.dEmi = EncodeDateTime(2018, 12, 1, 23, 59, 0, 0);
    EXPECT_EQ(Xml(antes.w->GerarDetProd(0).Find("cEAN")), "<cEAN></cEAN>");
    EXPECT_EQ(Prod(antes).cEAN, "");
}

TEST(Prod, BarcodesAreChecked)
{
    TNotaTeste n;
    // Has the right length but the wrong check digit. The weights 1 and 3 over the first twelve
    // digits add up to 73, so the last digit would have to be 7, not 8. The cEANTrib below has
    // eleven digits and fails on its length, which gives the longer message.
    Prod(n).cEAN = "7894900011518";
    Prod(n).cEANTrib = "78949000115";
    n.w->GerarDetProd(0);
    EXPECT_NE(n.Alertas().find("I03 cEAN Código GTIN inválido."), std::string::npos) << n.Alertas();
    EXPECT_NE(n.Alertas().find("I12 cEANTrib Código GTIN inválido, o código GTIN deve ter 8, 12, 13 ou 14 caracteres."),
              std::string::npos);
}

// Two items are needed to show that the replacement stops after the first one. The fixed text is
// also written back into the note, so the real description of that item is gone once GerarDet has
// run. An NF-e in the same environment keeps its own description.
TEST(Prod, HomologationDescriptionOnlyForTheFirstItemOfAnNFCe)
{
    TNotaTeste n;
    n.nfe.Ide.tpAmb = taHomologacao;
    for (int i = 1; i <= 2; ++i) {
        TDetCollectionItem& det = *n.nfe.Det.New();
        det.Prod.nItem = i;
        det.Prod.xProd = "PRODUTO " + std::to_string(i);
    }
    const std::vector<TZUZuXmlNode> det = n.w->GerarDet();
    ASSERT_EQ(det.size(), 2u);
    EXPECT_EQ(det[0].GetAttribute("nItem"), "1");
    EXPECT_EQ(Texto(det[0].Find("prod"), "xProd"), "NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL");
    EXPECT_EQ(Texto(det[1].Find("prod"), "xProd"), "PRODUTO 2");
    EXPECT_EQ(n.nfe.Det.Items(0)->Prod.xProd, "NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL");

    TNotaTeste nfe(55);
    nfe.nfe.Ide.tpAmb = taHomologacao;
    Prod(nfe).xProd = "PRODUTO";
    EXPECT_EQ(Texto(nfe.w->GerarDetProd(0), "xProd"), "PRODUTO");
}

TEST(Prod, CestAndCfopAsDigits)
{
    TNotaTeste n;
    // Both codes are reduced to their digits: 03.007.00 gives 0300700 and 5.102 gives 5102.
    // indEscala stays out until it is set, even though the CEST is present.
    Prod(n).CEST = "03.007.00";
    Prod(n).CFOP = "5.102";
    TZUZuXmlNode prod = n.w->GerarDetProd(0);
    EXPECT_EQ(Texto(prod, "CEST"), "0300700");
    EXPECT_FALSE(prod.Find("indEscala"));
    EXPECT_EQ(Texto(prod, "CFOP"), "5102");
    Prod(n).indEscala = ieRelevante;
    // CFOP is a required row, so an empty one still produces its element. It raises two alerts,
    // first for the content and then for the missing value, and the test expects them next to each
    // other in that order.
    Prod(n).CFOP = "";
    n.w->ListaDeAlertas.Clear();
    prod = n.w->GerarDetProd(0);
    EXPECT_EQ(Texto(prod, "indEscala"), "S");
    EXPECT_EQ(Xml(prod.Find("CFOP")), "<CFOP></CFOP>");
    EXPECT_NE(n.Alertas().find("I08 CFOP Conteúdo inválido / I08 CFOP Nenhum valor informado"), std::string::npos)
        << n.Alertas();
}

TEST(Det, ItemGroupsInOrderAndTheItemCount)
{
    TNotaTeste n;
    TDetCollectionItem& det = n.Item();
    det.pDevol = 10;
    det.infAdProd = "lote 7";
    det.obsFisco.xCampo = "c";
    det.obsFisco.xTexto = "t";
    det.vItem = 5;
    det.DFeReferenciado.chaveAcesso = "35250311222333000181650010000047221400111435";
    std::string filhos;
    // Collects the names of the children in document order, so one comparison checks both which
    // groups are present and their sequence. The fields above are filled just enough to open the
    // optional groups.
    for (const TZUZuXmlNode& f : n.w->GerarDet()[0].Childrens()) filhos += f.LocalName() + ",";
    EXPECT_EQ(filhos, "prod,imposto,impostoDevol,infAdProd,obsItem,vItem,DFeReferenciado,");

    TNotaTeste muitos;
    // One item more than the 990 that an NF-e may carry. All 991 are still written.
    for (int i = 1; i <= 991; ++i) muitos.nfe.Det.New()->Prod.nItem = i;
    EXPECT_EQ(muitos.w->GerarDet().size(), 991u);
    size_t contagens = 0;
    for (const std::string& a : muitos.w->ListaDeAlertas)
        if (a.rfind("H02 nItem", 0) == 0) ++contagens;
    EXPECT_EQ(contagens, 1u);
}

// ------------------------------------------------------ special groups

TEST(GruposEspeciais, ImportDeclarationFreightByMode)
{
    TNotaTeste n(55);
    TDICollectionItem& di = *Prod(n).DI.New();
    di.nDi = "123";
    di.UFDesemb = "SP";
    // Sea transport is the mode that carries vAFRMM, written even at zero. Switching the same
    // declaration to road transport below removes the row altogether.
    di.tpViaTransp = tvMaritima;
    di.adi.New()->nSeqAdi = 1;
    const std::string maritima = Xml(n.w->GerarDetProdDI(0));
    EXPECT_NE(maritima.find("<tpViaTransp>1</tpViaTransp><vAFRMM>0.00</vAFRMM><tpIntermedio>1</tpIntermedio>"),
              std::string::npos)
        << maritima;
    EXPECT_NE(maritima.find("<adi><nSeqAdic>1</nSeqAdic><cFabricante></cFabricante></adi>"), std::string::npos);
    di.tpViaTransp = tvRodoviaria;
    EXPECT_EQ(Xml(n.w->GerarDetProdDI(0)).find("vAFRMM"), std::string::npos);
}

TEST(GruposEspeciais, ExportDetail)
{
    TNotaTeste n(55);
    TdetExportCollectionItem& e = *Prod(n).detExport.New();
    e.nDraw = "";
    EXPECT_EQ(Xml(n.w->GerarDetProddetExport(0)), "<detExport></detExport>");
    // Twelve zeros count as filled because the field is text and not a number. That is enough to
    // open exportInd, and the group then brings chNFe and qExport along, empty and zero.
    e.nRE = "000000000000";
    EXPECT_EQ(Xml(n.w->GerarDetProddetExport(0)),
              "<detExport><exportInd><nRE>000000000000</nRE><chNFe></chNFe><qExport>0.0000</qExport></exportInd>"
              "</detExport>");
    EXPECT_EQ(n.Alertas(),
              "I54 chNFe Conteúdo inválido / I54 chNFe Nenhum valor informado / I54 chNFe Conteúdo inválido");
}

TEST(GruposEspeciais, Fuels)
{
    TNotaTeste n;
    TComb& c = Prod(n).comb;
    // A percentage and a description do not open the group while cProdANP is zero. Once the
    // product code is set, pGNn and pGNi are written too, although they are still zero.
    c.pGLP = 100;
    c.descANP = "GLP";
    EXPECT_EQ(Xml(n.w->GerarDetProdComb(0)), "(nada)");
    c.cProdANP = 210203001;
    c.UFcons = "SP";
    EXPECT_EQ(Xml(n.w->GerarDetProdComb(0)),
              "<comb><cProdANP>210203001</cProdANP><descANP>GLP</descANP><pGLP>100.00</pGLP><pGNn>0.0000</pGNn>"
              "<pGNi>0.0000</pGNi><UFCons>SP</UFCons></comb>");
    c.encerrante.nBico = 3;
    // CIDE must come straight after UFCons, which the search below fixes by spanning both tags.
    // Its qBCProd and the pump's nTanque appear at zero, because a row inside an opened group is
    // not dropped for being zero.
    c.CIDE.vCIDE = 1;
    const std::string xml = Xml(n.w->GerarDetProdComb(0));
    EXPECT_NE(xml.find("<UFCons>SP</UFCons><CIDE><qBCProd>0.0000</qBCProd>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<encerrante><nBico>3</nBico><nTanque>0</nTanque><vEncIni>0.000</vEncIni>"), std::string::npos);
}

TEST(GruposEspeciais, MedicinesVehiclesWeaponsAndLots)
{
    TNotaTeste n;
    Prod(n).med.New()->cProdANVISA = "1234567";
    Prod(n).med.New()->cProdANVISA = "7654321";
    EXPECT_EQ(n.w->GerarDetProdMed(0).size(), 2u);
    EXPECT_EQ(n.Alertas(), "K01 med Número de ocorrências maior que o máximo permitido - Máximo 1");
    // Written again after the alerts were compared, because each call with two medicines reports
    // the excess once more. The entry over the maximum of 1 is kept, so the size above is 2.
    EXPECT_EQ(Xml(n.w->GerarDetProdMed(0)[0]), "<med><cProdANVISA>1234567</cProdANVISA><vPMC>0.00</vPMC></med>");

    EXPECT_EQ(Xml(n.w->GerarDetProdVeicProd(0)), "(nada)");
    Prod(n).veicProd.chassi = "9BWZZZ377VT004251";
    EXPECT_NE(Xml(n.w->GerarDetProdVeicProd(0)).find("<chassi>9BWZZZ377VT004251</chassi>"), std::string::npos);

    TArmaCollectionItem& a = *Prod(n).arma.New();
    a.nSerie = "S1";
    EXPECT_EQ(Xml(n.w->GerarDetProdArma(0)),
              "<arma><tpArma>0</tpArma><nSerie>S1</nSerie><nCano></nCano><descr></descr></arma>");

    TRastroCollectionItem& r = *Prod(n).rastro.New();
    r.nLote = "L1";
    r.qLote = 2;
    r.dFab = EncodeDate(2025, 1, 2);
    r.dVal = EncodeDate(2026, 1, 2);
    EXPECT_EQ(Xml(n.w->GerarDetProdRastro(0)),
              "<rastro><nLote>L1</nLote><qLote>2.000</qLote><dFab>2025-01-02</dFab><dVal>2026-01-02</dVal></rastro>");
}

TEST(Agropecuario, PrescriptionsOrTransitGuide)
{
    TNotaTeste n;
    EXPECT_EQ(Xml(n.w->GerarAgropecuario()), "(nada)");
    n.nfe.agropecuario.guiaTransito.tpGuia = tpgGTA;
    n.nfe.agropecuario.guiaTransito.UFGuia = "SP";
    n.nfe.agropecuario.guiaTransito.nGuia = "123";
    EXPECT_EQ(Xml(n.w->GerarAgropecuario()),
              "<agropecuario><guiaTransito><tpGuia>1</tpGuia><UFGuia>SP</UFGuia><nGuia>123</nGuia></guiaTransito>"
              "</agropecuario>");
    // The transit guide stays filled from the step above, so both kinds are present. The
    // prescriptions take precedence and guiaTransito disappears. The 21 entries are one over the
    // maximum and raise ZF02.
    for (int i = 0; i < 21; ++i) {
        TdefensivoCollectionItem& d = *n.nfe.agropecuario.defensivo.New();
        d.nReceituario = "R" + std::to_string(i);
        d.CPFRespTec = "52998224725";
    }
    const std::string xml = Xml(n.w->GerarAgropecuario());
    EXPECT_EQ(
        xml.rfind("<agropecuario><defensivo><nReceituario>R0</nReceituario><CPFRespTec>52998224725</CPFRespTec>", 0),
        0u);
    EXPECT_EQ(xml.find("guiaTransito"), std::string::npos);
    EXPECT_EQ(n.Alertas(), "ZF02 defensivo Número de ocorrências maior que o máximo permitido - Máximo 20");
}

}  // namespace
