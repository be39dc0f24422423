// The item's other tax groups and item groups: the imposto frame by purpose
// and kind of item, IPI only on NF-e, II on imports, the PIS/COFINS skip
// rule, PISST/COFINSST forms, ISSQN, ICMSUFDest, impostoDevol, obsItem and
// the presumed credits.

#include "tests/nfe/xml/NFeXmlWriterFixture.h"

#include <gtest/gtest.h>

namespace {

// Returns a reference into the test note, so a test can fill tax data through it and then write
// the same item as index 0. Repeated calls reach the same item, which lets a test change one field
// between two writes.
TImposto& Imp(TNotaTeste& n) { return n.Item().Imposto; }

// ------------------------------------------------------------- imposto

TEST(Imposto, ACreditNoteCarriesOnlyTheApproximateTaxAndIBSCBS)
{
    TNotaTeste n;
    // The purpose alone strips the frame: with fnCredito the ICMS, PIS and COFINS groups go, and
    // vTotTrib and IBSCBS stay. Comparing the whole string proves that nothing else slipped in,
    // which a search for single tags could not.
    n.nfe.Ide.finNFe = fnCredito;
    Imp(n).vTotTrib = 1.5;
    Imp(n).IBSCBS.CST = cst410;
    Imp(n).IBSCBS.cClassTrib = "410001";
    EXPECT_EQ(Xml(n.w->GerarDetImposto(0)),
              "<imposto><vTotTrib>1.50</vTotTrib><IBSCBS><CST>410</CST><cClassTrib>410001</cClassTrib></IBSCBS>"
              "</imposto>");
    // The kind of credit note is looked at as well as the purpose. With tcRetorno the ICMS group
    // comes back although finNFe is still fnCredito.
    n.nfe.Ide.tpNFCredito = tcRetorno;
    EXPECT_NE(Xml(n.w->GerarDetImposto(0)).find("<ICMS>"), std::string::npos);
}

// Needs model 55, because the other model drops IPI and the order check would have nothing to
// compare. The groups are compared by their offsets in the text, so the test fixes the sequence
// IPI, ISSQN, PIS, COFINS, ICMSUFDest without depending on the values inside them.
TEST(Imposto, AServiceItemGetsIPIAndISSQNInsteadOfICMSAndII)
{
    TNotaTeste n(55);
    Imp(n).ISSQN.cSitTrib = ISSQNcSitTribNORMAL;
    Imp(n).ISSQN.cListServ = "14.01";
    Imp(n).IPI.CST = ipi53;
    Imp(n).ICMSUFDest.pICMSInterPart = 100;
    const std::string xml = Xml(n.w->GerarDetImposto(0));
    EXPECT_EQ(xml.find("<ICMS>"), std::string::npos);
    EXPECT_EQ(xml.find("<II>"), std::string::npos);
    const size_t ipi = xml.find("<IPI>"), iss = xml.find("<ISSQN>"), pis = xml.find("<PIS>"),
                 cofins = xml.find("<COFINS>"), dest = xml.find("<ICMSUFDest>");
    EXPECT_TRUE(ipi < iss && iss < pis && pis < cofins && cofins < dest) << xml;
}

// ----------------------------------------------------------------- IPI

TEST(IPI, OnlyOnNFeAndOnlyWhenThereIsSomethingToWrite)
{
    // The default note is an NFC-e. A rate of 10 would be enough to open the group on an NF-e, as
    // shown further down, so the model is what suppresses it here.
    TNotaTeste nfce;
    Imp(nfce).IPI.pIPI = 10;
    EXPECT_EQ(Xml(nfce.w->GerarDetImpostoIPI(0)), "(nada)");

    TNotaTeste n(55);
    n.Item();
    EXPECT_EQ(Xml(n.w->GerarDetImpostoIPI(0)), "(nada)");
    // Skipping the group must leave the item alone: the default for cEnq is filled in on the path
    // that writes, not on this one.
    EXPECT_EQ(Imp(n).IPI.cEnq, "");
    Imp(n).IPI.pIPI = 10;
    EXPECT_EQ(Xml(n.w->GerarDetImpostoIPI(0)),
              "<IPI><cEnq>999</cEnq><IPITrib><CST>00</CST><vBC>0.00</vBC><pIPI>10.0000</pIPI><vIPI>0.00</vIPI>"
              "</IPITrib></IPI>");
    // Writing changes the note as well as producing XML: the default 999 is stored back in the
    // item. Code that reads cEnq after the writer has run sees 999 instead of the empty value.
    EXPECT_EQ(Imp(n).IPI.cEnq, "999");
}

TEST(IPI, NotTaxedUnitFormAndTheConflictAlert)
{
    TNotaTeste n(55);
    Imp(n).IPI.CST = ipi53;
    EXPECT_EQ(Xml(n.w->GerarDetImpostoIPI(0)), "<IPI><cEnq>999</cEnq><IPINT><CST>53</CST></IPINT></IPI>");
    // This option concerns the IPINT form. With it off, CST 53 yields no group at all, while CST
    // 50 below still gets its IPITrib under the same setting.
    n.w->Opcoes().GerarTagIPIparaNaoTributado = false;
    EXPECT_EQ(Xml(n.w->GerarDetImpostoIPI(0)), "(nada)");

    Imp(n).IPI.CST = ipi50;
    Imp(n).IPI.qUnid = 2;
    Imp(n).IPI.vUnid = 1.5;
    // Base and quantity are now both filled. The quantity form wins: qUnid and vUnid are written,
    // vBC and pIPI are left out, and the conflict is reported as an alert instead of stopping the
    // write.
    Imp(n).IPI.vBC = 10;
    EXPECT_EQ(Xml(n.w->GerarDetImpostoIPI(0)),
              "<IPI><cEnq>999</cEnq><IPITrib><CST>50</CST><qUnid>2.0000</qUnid><vUnid>1.5000</vUnid>"
              "<vIPI>0.00</vIPI></IPITrib></IPI>");
    EXPECT_EQ(n.Alertas(),
              "O07 IPITrib As TAG <vBC> e <pIPI> não podem ser informadas em conjunto com as TAG <qUnid> e <vUnid>");
}

// Two independent triggers open the group: an import CFOP such as 3102, even with every amount at
// zero, or a non-zero amount under a domestic CFOP such as 5102. With neither there is no group.
TEST(II, ForImportCFOPsOrValues)
{
    TNotaTeste n;
    n.Item().Prod.CFOP = "5102";
    EXPECT_EQ(Xml(n.w->GerarDetImpostoII(0)), "(nada)");
    n.Item().Prod.CFOP = "3102";
    EXPECT_EQ(Xml(n.w->GerarDetImpostoII(0)),
              "<II><vBC>0.00</vBC><vDespAdu>0.00</vDespAdu><vII>0.00</vII><vIOF>0.00</vIOF></II>");
    n.Item().Prod.CFOP = "5102";
    Imp(n).II.vIOF = 1;
    EXPECT_NE(Xml(n.w->GerarDetImpostoII(0)), "(nada)");
}

// ------------------------------------------------------- PIS and COFINS

struct TCasoPIS {
    // Becomes the suffix of the generated test name, so it has to be unique in the table and made
    // of letters, digits or underscores, as GoogleTest requires.
    const char* nome;
    int modelo;
    TCSTPis cst;
    double vBC;
    // The expected PIS text. The COFINS expectation is derived from it, so a row is written once
    // and checks both taxes.
    const char* xml;
};

class PISTest : public ::testing::TestWithParam<TCasoPIS> {};

TEST_P(PISTest, SkipRuleAndChildByCST)
{
    const TCasoPIS& c = GetParam();
    TNotaTeste n(c.modelo);
    Imp(n).PIS.CST = c.cst;
    Imp(n).PIS.vBC = c.vBC;
    EXPECT_EQ(Xml(n.w->GerarDetImpostoPIS(0)), c.xml);
    // COFINS follows the same rule with its own names.
    Imp(n).COFINS.CST = static_cast<TCSTCofins>(c.cst);
    Imp(n).COFINS.vBC = c.vBC;
    std::string cofins = c.xml;
    // Turns the PIS text into the COFINS one: <PISAliq> becomes <COFINSAliq> and <pPIS> becomes
    // <pCOFINS>. The search resumes after the inserted word. "(nada)" contains no PIS and passes
    // through unchanged, so a row that expects no group expects it for both taxes.
    for (auto [de, para] : {std::pair<std::string, std::string>{"PIS", "COFINS"}})
        for (size_t p = cofins.find(de); p != std::string::npos; p = cofins.find(de, p + para.size()))
            cofins.replace(p, de.size(), para);
    EXPECT_EQ(Xml(n.w->GerarDetImpostoCOFINS(0)), cofins);
}

// The rows fix when zeros are dropped. On model 65 a group without values disappears for CST 01
// and 50, but stays for 07, 49 and 99. On model 55 CST 01 is written even with zeros. The CST also
// picks the child: 01 gives PISAliq, 03 PISQtde, 07 PISNT, 49 and 99 PISOutr.
const TCasoPIS kCasosPIS[] = {
    {"NFCeTaxedWithZerosIsLeftOut", 65, pis01, 0, "(nada)"},
    {"NFCeTaxedWithValues", 65, pis01, 10,
     "<PIS><PISAliq><CST>01</CST><vBC>10.00</vBC><pPIS>0.0000</pPIS><vPIS>0.00</vPIS></PISAliq></PIS>"},
    {"NFeAlwaysHasTheGroup", 55, pis01, 0,
     "<PIS><PISAliq><CST>01</CST><vBC>0.00</vBC><pPIS>0.0000</pPIS><vPIS>0.00</vPIS></PISAliq></PIS>"},
    {"NotTaxed07", 65, pis07, 0, "<PIS><PISNT><CST>07</CST></PISNT></PIS>"},
    {"Other99EvenWithZeros", 65, pis99, 0,
     "<PIS><PISOutr><CST>99</CST><vBC>0.00</vBC><pPIS>0.0000</pPIS><vPIS>0.00</vPIS></PISOutr></PIS>"},
    {"Other49", 65, pis49, 0,
     "<PIS><PISOutr><CST>49</CST><vBC>0.00</vBC><pPIS>0.0000</pPIS><vPIS>0.00</vPIS></PISOutr></PIS>"},
    {"Other50WithZerosIsLeftOut", 65, pis50, 0, "(nada)"},
    {"Quantity03", 55, pis03, 0,
     "<PIS><PISQtde><CST>03</CST><qBCProd>0.0000</qBCProd><vAliqProd>0.0000</vAliqProd><vPIS>0.00</vPIS>"
     "</PISQtde></PIS>"},
};

INSTANTIATE_TEST_SUITE_P(Casos, PISTest, ::testing::ValuesIn(kCasosPIS),
                         [](const ::testing::TestParamInfo<TCasoPIS>& i) { return std::string(i.param.nome); });

TEST(PIS, OtherWithBothFormsTakesTheQuantityAndAlerts)
{
    TNotaTeste n;
    Imp(n).PIS.CST = pis99;
    Imp(n).PIS.vBC = 10;
    // With vBC at 10 and qBCProd at 2 the quantity form is chosen, so vBC and pPIS vanish from the
    // XML. The alert is the one trace that the base was filled too.
    Imp(n).PIS.qBCProd = 2;
    EXPECT_EQ(Xml(n.w->GerarDetImpostoPIS(0)),
              "<PIS><PISOutr><CST>99</CST><qBCProd>2.0000</qBCProd><vAliqProd>0.0000</vAliqProd><vPIS>0.00</vPIS>"
              "</PISOutr></PIS>");
    EXPECT_EQ(
        n.Alertas(),
        "Q05 PISOutr As TAG <vBC> e <pPIS> não podem ser informadas em conjunto com as TAG <qBCProd> e <vAliqProd>");
}

TEST(PISST, FormsAndTheSumIndicator)
{
    TNotaTeste n;
    // The tax amount by itself does not open the group. A base does, as the next step shows, and
    // for COFINSST below a rate of 7.6 is enough.
    Imp(n).PISST.vPIS = 1;
    EXPECT_EQ(Xml(n.w->GerarDetImpostoPISST(0)), "(nada)");
    Imp(n).PISST.vBc = 10;
    Imp(n).PISST.indSomaPISST = ispPISSTCompoe;
    EXPECT_EQ(Xml(n.w->GerarDetImpostoPISST(0)),
              "<PISST><vBC>10.00</vBC><pPIS>0.0000</pPIS><vPIS>1.00</vPIS><indSomaPISST>1</indSomaPISST></PISST>");
    // vBc is still 10 from the step before, so both forms are filled. The quantity form replaces
    // the base form, while vPIS and the sum indicator are kept in either.
    Imp(n).PISST.qBCProd = 3;
    EXPECT_EQ(Xml(n.w->GerarDetImpostoPISST(0)),
              "<PISST><qBCProd>3.0000</qBCProd><vAliqProd>0.0000</vAliqProd><vPIS>1.00</vPIS>"
              "<indSomaPISST>1</indSomaPISST></PISST>");
    EXPECT_EQ(
        n.Alertas(),
        "R01 PISST As TAG <vBC> e <pPIS> não podem ser informadas em conjunto com as TAG <qBCProd> e <vAliqProd>");

    Imp(n).COFINSST.pCOFINS = 7.6;
    EXPECT_EQ(Xml(n.w->GerarDetImpostoCOFINSST(0)),
              "<COFINSST><vBC>0.00</vBC><pCOFINS>7.6000</pCOFINS><vCOFINS>0.00</vCOFINS></COFINSST>");
}

// --------------------------------------------------------------- ISSQN

TEST(ISSQN, ServiceCodeCheckedAsItsFourDigits)
{
    TNotaTeste n;
    Imp(n).ISSQN.cListServ = "14.01";
    Imp(n).ISSQN.cMunFG = 3550308;
    // Turns on the check of cListServ. The code is checked by its digits but written as it was
    // given, so 14.01 keeps its dot in the XML.
    n.w->Opcoes().ValidarListaServicos = true;
    EXPECT_EQ(Xml(n.w->GerarDetImpostoISSQN(0)),
              "<ISSQN><vBC>0.00</vBC><vAliq>0.0000</vAliq><vISSQN>0.00</vISSQN><cMunFG>3550308</cMunFG>"
              "<cListServ>14.01</cListServ><indISS>1</indISS><indIncentivo>1</indIncentivo></ISSQN>");
    EXPECT_EQ(n.Alertas(), "");
    Imp(n).ISSQN.cListServ = "14.14";
    // Differs from the valid 3550308 in the last digit alone, which is enough for the municipality
    // to be rejected. The XML is ignored here because the alerts are what this write is for. They
    // are joined in the order in which they were raised, U05 before U06.
    Imp(n).ISSQN.cMunFG = 3550307;
    n.w->GerarDetImpostoISSQN(0);
    EXPECT_EQ(n.Alertas(), "U05 cMunFG Conteúdo inválido / U06 cListServ Conteúdo inválido");

    TNotaTeste vazio;
    // The item has to exist before index 0 is written. It is left empty to show that an item
    // without service data gets no ISSQN group.
    vazio.Item();
    EXPECT_EQ(Xml(vazio.w->GerarDetImpostoISSQN(0)), "(nada)");
}

TEST(ICMSUFDest, AllRowsRequired)
{
    TNotaTeste n;
    // One filled field opens the group, and then all nine rows are written, zeros included. The
    // decimals differ by row: pICMSInter has two, while the other percentages have four.
    Imp(n).ICMSUFDest.pICMSInterPart = 100;
    EXPECT_EQ(Xml(n.w->GerarDetImpostoICMSUFDest(0)),
              "<ICMSUFDest><vBCUFDest>0.00</vBCUFDest><vBCFCPUFDest>0.00</vBCFCPUFDest><pFCPUFDest>0.0000</pFCPUFDest>"
              "<pICMSUFDest>0.0000</pICMSUFDest><pICMSInter>0.00</pICMSInter><pICMSInterPart>100.0000</pICMSInterPart>"
              "<vFCPUFDest>0.00</vFCPUFDest><vICMSUFDest>0.00</vICMSUFDest><vICMSUFRemet>0.00</vICMSUFRemet>"
              "</ICMSUFDest>");
}

// --------------------------------------------------------- item groups

TEST(ItemGroups, ReturnedGoodsObservationsAndCredits)
{
    TNotaTeste n;
    n.Item().pDevol = 50;
    n.Item().vIPIDevol = 2;
    EXPECT_EQ(Xml(n.w->GerarDetDevol(0)),
              "<impostoDevol><pDevol>50.00</pDevol><IPI><vIPIDevol>2.00</vIPIDevol></IPI></impostoDevol>");

    EXPECT_EQ(Xml(n.w->GerarDetObsItem(0)), "(nada)");
    // The name has 32 characters, counting the outer spaces. It is written whole, neither trimmed
    // nor cut, and the excess length is only reported. The obsFisco below has a text but no name,
    // so its xCampo attribute is written empty and raises VA06.
    n.Item().obsCont.xCampo = " Campo com mais de vinte letras ";
    n.Item().obsCont.xTexto = "texto";
    n.Item().obsFisco.xTexto = "fisco";
    EXPECT_EQ(Xml(n.w->GerarDetObsItem(0)),
              "<obsItem><obsCont xCampo=\" Campo com mais de vinte letras \"><xTexto>texto</xTexto></obsCont>"
              "<obsFisco xCampo=\"\"><xTexto>fisco</xTexto></obsFisco></obsItem>");
    EXPECT_EQ(n.Alertas(), "VA03 xCampo Tamanho maior que o máximo permitido / VA06 xCampo Nenhum valor informado");

    // Alerts pile up in the writer from one call to the next. Without clearing, the two xCampo
    // alerts would still be in front of the gCred one expected at the end.
    n.w->ListaDeAlertas.Clear();
    for (int i = 0; i < 5; ++i) {
        TCredPresumidoCollectionItem& c = *n.Item().Prod.CredPresumido.New();
        c.cCredPresumido = "SP000001";
        c.pCredPresumido = 1.5;
        c.vCredPresumido = 0.25;
    }
    // Starts with one empty node, which the writer fills instead of adding behind it: five credits
    // give a size of 5, not 6, and index 0 holds the first credit. Going past the maximum of 4
    // raises an alert but drops no entry.
    std::vector<TZUZuXmlNode> gCred{TZUZuXmlNode()};
    n.w->GerarDetProdgCred(0, gCred);
    ASSERT_EQ(gCred.size(), 5u);
    EXPECT_EQ(Xml(gCred[0]), "<gCred><cCredPresumido>SP000001</cCredPresumido><pCredPresumido>1.5000</pCredPresumido>"
                             "<vCredPresumido>0.25</vCredPresumido></gCred>");
    EXPECT_EQ(n.Alertas(), "I05g gCred Número de ocorrências maior que o máximo permitido - Máximo 4");
}

}  // namespace
