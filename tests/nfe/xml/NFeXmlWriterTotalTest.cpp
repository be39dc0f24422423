// Totals, billing, transport, payment and the closing groups, with the
// authorisation protocol written in the state's time zone.

#include "platform/uTimeZones.h"

#include "tests/nfe/xml/NFeXmlWriterFixture.h"
#include "tests/support/nfe/uNFeCorpus.h"

#include <gtest/gtest.h>

namespace {

// On the default layout the zero totals are all written except the rows that came later, such as
// qBCMono and vNFTot, which need a value. When present they have fixed places: qBCMono between
// vFCPSTRet and vProd, vNFTot after ICMSTot closes.
TEST(Total, RequiredZerosAndLayoutGates)
{
    TNotaTeste n;
    EXPECT_EQ(Xml(n.w->GerarTotal()),
              "<total><ICMSTot><vBC>0.00</vBC><vICMS>0.00</vICMS><vICMSDeson>0.00</vICMSDeson><vFCP>0.00</vFCP>"
              "<vBCST>0.00</vBCST><vST>0.00</vST><vFCPST>0.00</vFCPST><vFCPSTRet>0.00</vFCPSTRet><vProd>0.00</vProd>"
              "<vFrete>0.00</vFrete><vSeg>0.00</vSeg><vDesc>0.00</vDesc><vII>0.00</vII><vIPI>0.00</vIPI>"
              "<vIPIDevol>0.00</vIPIDevol><vPIS>0.00</vPIS><vCOFINS>0.00</vCOFINS><vOutro>0.00</vOutro><vNF>0.00</vNF>"
              "</ICMSTot></total>");
    n.nfe.Total.ICMSTot.qBCMono = 1.5;
    n.nfe.Total.vNFTot = 10;
    const std::string xml = Xml(n.w->GerarTotal());
    EXPECT_NE(xml.find("<vFCPSTRet>0.00</vFCPSTRet><qBCMono>1.50</qBCMono><vProd>"), std::string::npos);
    EXPECT_NE(xml.find("</ICMSTot><vNFTot>10.00</vNFTot></total>"), std::string::npos);

    // Rows disappear step by step with older layouts. At 3.10 the FCP total and vIPIDevol are gone
    // but vICMSDeson remains, and at 3.00 vICMSDeson goes too.
    n.Versao(3.1);
    const std::string v310 = Xml(n.w->GerarTotalICMSTotal());
    EXPECT_NE(v310.find("<vICMSDeson>"), std::string::npos);
    EXPECT_EQ(v310.find("<vFCP>"), std::string::npos);
    EXPECT_EQ(v310.find("<vIPIDevol>"), std::string::npos);
    n.Versao(3.0);
    EXPECT_EQ(Xml(n.w->GerarTotalICMSTotal()).find("<vICMSDeson>"), std::string::npos);
}

TEST(Total, ServiceAndWithheldTotalsOnlyWithTheirValues)
{
    TNotaTeste n;
    n.nfe.Total.ISSQNtot.cRegTrib = RTISSNenhum;
    // A deduction and a date do not open the service totals. The service value set below does, and
    // then the deduction is written along with it.
    n.nfe.Total.ISSQNtot.vDeducao = 5;
    n.nfe.Total.ISSQNtot.dCompet = EncodeDate(2025, 3, 14);
    EXPECT_EQ(Xml(n.w->GerarTotalISSQNtot()), "(nada)");
    n.nfe.Total.ISSQNtot.vServ = 100;
    // Zero stands for no date. dCompet is required once the group is open, so it is written empty
    // with an alert instead of being left out. The absent cRegTrib raises none, as RTISSNenhum
    // simply omits the row.
    n.nfe.Total.ISSQNtot.dCompet = 0;
    EXPECT_EQ(Xml(n.w->GerarTotalISSQNtot()),
              "<ISSQNtot><vServ>100.00</vServ><dCompet></dCompet><vDeducao>5.00</vDeducao></ISSQNtot>");
    EXPECT_EQ(n.Alertas(), "W22a dCompet Nenhum valor informado");
    n.nfe.Total.ISSQNtot.cRegTrib = RTISSMEI;
    EXPECT_NE(Xml(n.w->GerarTotalISSQNtot()).find("<cRegTrib>5</cRegTrib>"), std::string::npos);

    // A negative amount does not open the group, so the check is for a value above zero and not
    // merely different from it.
    n.nfe.Total.retTrib.vIRRF = -1;
    EXPECT_EQ(Xml(n.w->GerarTotalretTrib()), "(nada)");
    n.nfe.Total.retTrib.vIRRF = 3;
    EXPECT_EQ(Xml(n.w->GerarTotalretTrib()), "<retTrib><vIRRF>3.00</vIRRF></retTrib>");
}

TEST(Cobranca, InvoiceAndInstalments)
{
    TNotaTeste n(55);
    EXPECT_EQ(Xml(n.w->GerarCobr()), "(nada)");
    TDupCollectionItem& d = *n.nfe.Cobr.Dup.New();
    // In the default layout an instalment with just an amount still gets empty nDup and dVenc
    // elements. After the change to 3.10 below, the same instalment is written with vDup alone.
    d.vDup = 10;
    EXPECT_EQ(Xml(n.w->GerarCobr()), "<cobr><dup><nDup></nDup><dVenc></dVenc><vDup>10.00</vDup></dup></cobr>");
    n.w->ListaDeAlertas.Clear();
    n.nfe.Cobr.Fat.vLiq = 10;
    EXPECT_EQ(Xml(n.w->GerarCobrFat()),
              "<fat><nFat></nFat><vOrig>0.00</vOrig><vDesc>0.00</vDesc><vLiq>10.00</vLiq></fat>");
    EXPECT_EQ(n.Alertas(), "Y03 nFat Nenhum valor informado");
    // With the option off, the empty number and the zero amounts are left out of fat, leaving the
    // one row that has a value.
    n.w->Opcoes().CamposFatObrigatorios = false;
    EXPECT_EQ(Xml(n.w->GerarCobrFat()), "<fat><vLiq>10.00</vLiq></fat>");

    n.Versao(3.1);
    EXPECT_EQ(Xml(n.w->GerarCobrDup()), "<dup><vDup>10.00</vDup></dup>");
    // Clears what the earlier writes reported, so the empty list below proves that 120 instalments
    // are within the limit. The one from the start of the test counts towards them. One more
    // raises Y07, yet all 121 are written.
    n.w->ListaDeAlertas.Clear();
    while (n.nfe.Cobr.Dup.Count() < 120) n.nfe.Cobr.Dup.New()->vDup = 1;
    n.w->GerarCobrDup();
    EXPECT_EQ(n.Alertas(), "");
    n.nfe.Cobr.Dup.New();
    EXPECT_EQ(n.w->GerarCobrDup().size(), 121u);
    EXPECT_EQ(n.Alertas(), "Y07 dup Número de ocorrências maior que o máximo permitido - Máximo 120");
}

TEST(Transporte, GroupsEachWhenDue)
{
    TNotaTeste n;
    n.nfe.Transp.modFrete = mfSemFrete;
    EXPECT_EQ(Xml(n.w->GerarTransp()), "<transp><modFrete>9</modFrete></transp>");
    n.nfe.Transp.Transporta.xNome = "Transportes Ltda";
    n.nfe.Transp.Transporta.IE = "ISENTO";
    // Not a valid state. It is written to the XML all the same and reported as X10, so a bad value
    // does not stop the group.
    n.nfe.Transp.Transporta.UF = "SX";
    EXPECT_EQ(Xml(n.w->GerarTranspTransporta()),
              "<transporta><xNome>Transportes Ltda</xNome><IE>ISENTO</IE><UF>SX</UF></transporta>");
    EXPECT_EQ(n.Alertas(), "X10 UF Conteúdo inválido");
    n.nfe.Transp.Transporta.IE = "110.042.490.114";
    EXPECT_NE(Xml(n.w->GerarTranspTransporta()).find("<IE>110042490114</IE>"), std::string::npos);

    // The municipality alone opens the withheld transport tax, and the amounts then follow at
    // zero, with an empty CFOP.
    n.nfe.Transp.retTransp.cMunFG = 3550308;
    EXPECT_EQ(Xml(n.w->GerarTranspRetTransp()),
              "<retTransp><vServ>0.00</vServ><vBCRet>0.00</vBCRet><pICMSRet>0.00</pICMSRet><vICMSRet>0.00</vICMSRet>"
              "<CFOP></CFOP><cMunFG>3550308</cMunFG></retTransp>");

    n.w->ListaDeAlertas.Clear();
    for (int i = 0; i < 6; ++i) n.nfe.Transp.Reboque.New()->placa = "ABC1D23";
    EXPECT_EQ(n.w->GerarTranspReboque().size(), 6u);
    EXPECT_EQ(n.Alertas(), "X22 reboque Número de ocorrências maior que o máximo permitido - Máximo 5");

    // Volume rows without a value are left out, so quantity, gross weight and the seal are what
    // remains. Weights have three decimals, giving 1.250.
    TVolCollectionItem& v = *n.nfe.Transp.Vol.New();
    v.qVol = 2;
    v.pesoB = 1.25;
    v.Lacres.New()->nLacre = "L1";
    EXPECT_EQ(Xml(n.w->GerarTranspVol()),
              "<vol><qVol>2</qVol><pesoB>1.250</pesoB><lacres><nLacre>L1</nLacre></lacres></vol>");
}

TEST(Pagamento, CashCardAndChange)
{
    TNotaTeste n;
    TpagCollectionItem& dinheiro = *n.nfe.pag.New();
    dinheiro.tPag = fpDinheiro;
    dinheiro.vPag = 50;
    // The result is a list because its shape depends on the layout. In 4.00 it holds a single pag
    // with a detPag per payment and the change at the end, and in 3.10, tested below, it holds one
    // pag per payment without detPag.
    auto pag = n.w->Gerarpag();
    ASSERT_EQ(pag.size(), 1u);
    EXPECT_EQ(Xml(pag[0]), "<pag><detPag><tPag>01</tPag><vPag>50.00</vPag></detPag></pag>");

    TpagCollectionItem& cartao = *n.nfe.pag.New();
    cartao.tPag = fpCartaoCredito;
    cartao.vPag = 30;
    cartao.tpIntegra = tiPagNaoIntegrado;
    // CNPJPag and UFPag go together: filling the state alone makes the writer add an empty CNPJPag
    // and raise YA03c.
    cartao.UFPag = "SP";
    n.nfe.pag.vTroco = 12.5;
    EXPECT_EQ(Xml(n.w->Gerarpag()),
              "<pag><detPag><tPag>01</tPag><vPag>50.00</vPag></detPag><detPag><tPag>03</tPag><vPag>30.00</vPag>"
              "<CNPJPag></CNPJPag><UFPag>SP</UFPag><card><tpIntegra>2</tpIntegra></card></detPag>"
              "<vTroco>12.50</vTroco></pag>");
    EXPECT_EQ(n.Alertas(), "YA03c CNPJPag Nenhum valor informado");
    cartao.tBand = bcVisa;
    // Cash payment is code 0 and is written before tPag once set. Until then the row is absent, as
    // in the expected text above, so zero must not be taken to mean unset.
    cartao.indPag = ipVista;
    const std::string comBandeira = Xml(n.w->Gerarpag());
    EXPECT_NE(comBandeira.find("<detPag><indPag>0</indPag><tPag>03</tPag>"), std::string::npos);
    EXPECT_NE(comBandeira.find("<card><tpIntegra>2</tpIntegra><tBand>01</tBand></card>"), std::string::npos);

    n.Versao(3.1);
    const auto antigos = n.w->Gerarpag();
    ASSERT_EQ(antigos.size(), 2u);
    EXPECT_EQ(Xml(antigos[0]), "<pag><tPag>01</tPag><vPag>50.00</vPag></pag>");
}

TEST(Fechamento, AdditionalInformationAndItsObservations)
{
    TNotaTeste n;
    EXPECT_EQ(Xml(n.w->GerarInfAdic()), "(nada)");
    TobsFiscoCollectionItem& o = *n.nfe.InfAdic.obsFisco.New();
    o.xCampo = " X ";
    o.xTexto = "texto";
    EXPECT_EQ(Xml(n.w->GerarInfAdic()),
              "<infAdic><obsFisco xCampo=\" X \"><xTexto>texto</xTexto></obsFisco></infAdic>");
    // An observation with text but no field name raises ZO5. The obsFisco above keeps the spaces
    // around its name, and having a name it adds nothing to the alerts.
    n.nfe.InfAdic.obsCont.New()->xTexto = "a";
    n.w->GerarInfAdic();
    EXPECT_EQ(n.Alertas(), "ZO5 xCampo Nenhum valor informado");
    n.nfe.InfAdic.infCpl = "linha 1\r\nlinha 2";
    // Replaces a line break in the free text. The pair \r\n counts as one break and yields a
    // single separator.
    n.w->Opcoes().QuebraLinha = "|";
    EXPECT_NE(Xml(n.w->GerarInfAdic()).find("<infCpl>linha 1|linha 2</infCpl>"), std::string::npos);
}

TEST(Fechamento, ExportPurchaseCaneAndTechnician)
{
    TNotaTeste n;
    n.nfe.exporta.xLocExporta = "Santos";
    EXPECT_EQ(Xml(n.w->GerarExporta()),
              "<exporta><UFSaidaPais></UFSaidaPais><xLocExporta>Santos</xLocExporta></exporta>");
    EXPECT_EQ(n.Alertas(), "ZA02 UFSaidaPais Nenhum valor informado / ZA02 UFSaidaPais Conteúdo inválido");
    n.nfe.compra.xPed = "P1";
    EXPECT_EQ(Xml(n.w->GerarCompra()), "<compra><xPed>P1</xPed></compra>");

    n.w->ListaDeAlertas.Clear();
    // Exactly the maximum of 31 days, which must raise no alert. The day is an attribute of forDia
    // and the quantity has ten decimals.
    for (int i = 1; i <= 31; ++i) {
        TForDiaCollectionItem& d = *n.nfe.cana.fordia.New();
        d.dia = i;
        d.qtde = 1;
    }
    const std::string cana = Xml(n.w->GerarCana());
    EXPECT_NE(cana.find("<forDia dia=\"1\"><qtde>1.0000000000</qtde></forDia>"), std::string::npos);
    EXPECT_EQ(n.Alertas(), "");
    // The 32nd entry exceeds the allowed number of entries. Its day of 32 raises no alert of its
    // own, since the one expected is about the count.
    n.nfe.cana.fordia.New()->dia = 32;
    n.w->GerarCana();
    EXPECT_EQ(n.Alertas(), "ZC04 forDia Número de ocorrências maior que o máximo permitido - Máximo 31");

    n.w->ListaDeAlertas.Clear();
    n.nfe.infRespTec.CNPJ = "11222333000181";
    n.nfe.infRespTec.xContato = "Suporte";
    n.nfe.infRespTec.email = "suporte@kivo.com.br";
    n.nfe.infRespTec.fone = "1133334444";
    EXPECT_EQ(Xml(n.w->GerarinfRespTec()),
              "<infRespTec><CNPJ>11222333000181</CNPJ><xContato>Suporte</xContato><email>suporte@kivo.com.br</email>"
              "<fone>1133334444</fone></infRespTec>");
    // The identifier and hash are left out until these three values are set on the writer itself
    // and not on the note. The identifier is padded to two digits, so 5 becomes 05.
    n.w->IdCSRT = 5;
    n.w->CSRT = "G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO";
    n.w->FpChaveNFe = "41180678393592000146558900000006041028190697";
    EXPECT_NE(Xml(n.w->GerarinfRespTec()).find("<idCSRT>05</idCSRT><hashCSRT>aWv6LeEM4X6u4+qBI2OYZ8grigw=</hashCSRT>"),
              std::string::npos);
}

TEST(Fechamento, ReformGroupsOfTheIdentification)
{
    TNotaTeste n;
    // The kind of public body does not open the group by itself. It takes the kind of operation
    // too, and pRedutor is then written between the two.
    n.nfe.Ide.gCompraGov.tpEnteGov = tcgEstados;
    EXPECT_EQ(Xml(n.w->Gerar_Ide_CompraGov()), "(nada)");
    n.nfe.Ide.gCompraGov.tpOperGov = togRecebimentoPag;
    n.nfe.Ide.gCompraGov.pRedutor = 12.5;
    EXPECT_EQ(Xml(n.w->Gerar_Ide_CompraGov()),
              "<gCompraGov><tpEnteGov>2</tpEnteGov><pRedutor>12.5000</pRedutor><tpOperGov>2</tpOperGov></gCompraGov>");

    EXPECT_EQ(Xml(n.w->Gerar_gPagAntecipado()), "(nada)");
    // One reference over the maximum of 99. Counting the tags in the text shows that the extra one
    // is reported but still written.
    for (int i = 0; i < 100; ++i)
        n.nfe.Ide.gPagAntecipado.New()->refNFe = "35250311222333000181650010000047221400111435";
    const std::string xml = Xml(n.w->Gerar_gPagAntecipado());
    size_t refs = 0;
    for (size_t p = xml.find("<refNFe>"); p != std::string::npos; p = xml.find("<refNFe>", p + 1)) ++refs;
    EXPECT_EQ(refs, 100u);
    EXPECT_EQ(n.Alertas(), "BB02 refNFe Número de ocorrências maior que o máximo permitido - Máximo 99");
}

TEST(Protocolo, EveryElementInTheStatesZone)
{
    TFusoDoSistema fuso("America/Sao_Paulo");
    // Keeps a copy of the configuration, because the calls to TimeZoneConfAtual() below change
    // shared state that other tests would see. It is put back at the end, and the EXPECT checks do
    // not return early, so a failed one does not skip that.
    TTimeZoneConf antes = TimeZoneConfAtual();
    TNotaTeste n;
    n.nfe.Ide.cUF = 13;  // Amazonas, an hour behind the terminal
    TProcNFe& p = n.nfe.procNFe;
    p.dhRecbto = EncodeDateTime(2025, 3, 14, 10, 30, 17, 0);
    p.nProt = "113250001234567";

    // In this mode the offset comes from the state. The receipt time of 10:30:17 in the terminal's
    // -03:00 is the same instant as 09:30:17 in -04:00, so the clock time must shift together with
    // the offset.
    TimeZoneConfAtual().ModoDeteccao = tzPCN;
    EXPECT_EQ(Xml(n.w->GerarProtNFe()),
              "<protNFe versao=\"4.00\"><infProt><tpAmb>1</tpAmb><verAplic></verAplic><chNFe></chNFe>"
              "<dhRecbto>2025-03-14T09:30:17-04:00</dhRecbto><nProt>113250001234567</nProt><digVal></digVal>"
              "<cStat>0</cStat><xMotivo></xMotivo></infProt></protNFe>");
    // In system mode the terminal's own zone is used, so the time stays at 10:30:17 with -03:00.
    // Layout 3.00 below writes the same clock time without an offset.
    TimeZoneConfAtual().ModoDeteccao = tzSistema;
    EXPECT_NE(Xml(n.w->GerarProtNFe()).find("<dhRecbto>2025-03-14T10:30:17-03:00</dhRecbto>"), std::string::npos);
    n.Versao(3.0);
    EXPECT_NE(Xml(n.w->GerarProtNFe()).find("<dhRecbto>2025-03-14T10:30:17</dhRecbto>"), std::string::npos);
    // The protocol was written with empty verAplic, chNFe, digVal and xMotivo, and none of them
    // may raise an alert.
    EXPECT_EQ(n.Alertas(), "");
    TimeZoneConfAtual() = antes;
}

}  // namespace
