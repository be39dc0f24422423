// The tax-reform groups: the item's IBSCBS by CST and model, its sub-groups
// each when due, the referenced document, and the note's totals written
// only after an item wrote its group.

#include "tests/nfe/xml/NFeXmlWriterFixture.h"

#include <gtest/gtest.h>

namespace {

// The first call adds item 1 to the note through Item(); later calls return the same group, so a
// case can set its fields one by one.
TIBSCBS& G(TNotaTeste& n) { return n.Item().Imposto.IBSCBS; }

// The full group with nothing set: rates take four decimals and amounts two. Reduction, deferral
// and government purchase have no element here, since they appear only when due.
const char* const kGrupoZerado =
    "<gIBSCBS><vBC>0.00</vBC><gIBSUF><pIBSUF>0.0000</pIBSUF><vIBSUF>0.00</vIBSUF></gIBSUF><gIBSMun>"
    "<pIBSMun>0.0000</pIBSMun><vIBSMun>0.00</vIBSMun></gIBSMun><vIBS>0.00</vIBS><gCBS><pCBS>0.0000</pCBS>"
    "<vCBS>0.00</vCBS></gCBS></gIBSCBS>";

// Runs once per row of kCasosIBSCBS, each time on a fresh note.
class IBSCBSTest : public ::testing::TestWithParam<TCasoGrupo> {};

TEST_P(IBSCBSTest, WritesTheGroupOfTheCST)
{
    const TCasoGrupo& c = GetParam();
    TNotaTeste n;
    // Set before preparar so that a case can clear it again. Without a classification the writer
    // returns no group at all.
    G(n).cClassTrib = "000001";
    c.preparar(n);
    EXPECT_EQ(Xml(n.w->Gerar_IBSCBS(G(n))), c.xml);
    // Compared in full: a row that gives no alert text expects none, because TCasoGrupo defaults
    // it to empty.
    EXPECT_EQ(n.Alertas(), c.alertas);
}

// The table keeps bare pointers into this string and the next one, so both must be defined above
// it and stay unchanged for as long as the tests run.
const std::string k000 =
    std::string("<IBSCBS><CST>000</CST><cClassTrib>000001</cClassTrib>") + kGrupoZerado + "</IBSCBS>";
const std::string k550NFe =
    std::string("<IBSCBS><CST>550</CST><cClassTrib>000001</cClassTrib>") + kGrupoZerado + "</IBSCBS>";

// The first field becomes the test's name, so it must be unique and hold only letters, digits and
// underscores. The notes are model 65 unless a row changes that.
const TCasoGrupo kCasosIBSCBS[] = {
    {"CST000EveryRateAndAmountEvenZero", [](TNotaTeste& n) { G(n).CST = cst000; }, k000.c_str()},
    {"NoClassificationNoGroup",
     [](TNotaTeste& n) {
         G(n).CST = cst000;
         G(n).cClassTrib.clear();
     },
     "(nada)"},
    {"NoCSTNoGroup", [](TNotaTeste& n) {}, "(nada)"},
    {"CST550OnNFCeCarriesCodesOnly", [](TNotaTeste& n) { G(n).CST = cst550; },
     "<IBSCBS><CST>550</CST><cClassTrib>000001</cClassTrib></IBSCBS>"},
    {"CST550OnNFe",
     [](TNotaTeste& n) {
         // The model decides: the same CST on the fixture's model 65 stops after the two codes, as
         // the row before shows.
         n.nfe.Ide.modelo = 55;
         G(n).CST = cst550;
     },
     k550NFe.c_str()},
    {"CST410NoSubGroup", [](TNotaTeste& n) { G(n).CST = cst410; },
     "<IBSCBS><CST>410</CST><cClassTrib>000001</cClassTrib></IBSCBS>"},
    {"DonationWritesOne",
     [](TNotaTeste& n) {
         G(n).CST = cst010;
         G(n).indDoacao = tieSim;
     },
     "<IBSCBS><CST>010</CST><cClassTrib>000001</cClassTrib><indDoacao>1</indDoacao></IBSCBS>"},
    {"NoDonationWritesNothing",
     [](TNotaTeste& n) {
         G(n).CST = cst010;
         // "No" is expressed by leaving the element out, not by writing a 0.
         G(n).indDoacao = tieNao;
     },
     "<IBSCBS><CST>010</CST><cClassTrib>000001</cClassTrib></IBSCBS>"},
    {"CST620MonoOnlyItsDueSubGroups",
     [](TNotaTeste& n) {
         G(n).CST = cst620;
         // Amounts are copied and not worked out: 10 at 0.5 would make 5, yet vIBSMono and the
         // item's total stay 0.00 because the note holds no amount.
         G(n).gIBSCBSMono.gMonoPadrao.qBCMono = 10;
         G(n).gIBSCBSMono.gMonoPadrao.adRemIBS = 0.5;
         G(n).gIBSCBSMono.gMonoRet.qBCMonoRet = 10;  // a quantity alone brings nothing
     },
     "<IBSCBS><CST>620</CST><cClassTrib>000001</cClassTrib><gIBSCBSMono><gMonoPadrao><qBCMono>10.0000</qBCMono>"
     "<adRemIBS>0.5000</adRemIBS><adRemCBS>0.0000</adRemCBS><vIBSMono>0.00</vIBSMono><vCBSMono>0.00</vCBSMono>"
     "</gMonoPadrao><vTotIBSMonoItem>0.00</vTotIBSMonoItem><vTotCBSMonoItem>0.00</vTotCBSMonoItem></gIBSCBSMono>"
     "</IBSCBS>"},
    {"GovernmentPurchaseBringsReductionAndItsGroup",
     [](TNotaTeste& n) {
         // The purchase fields of the note reach into the item: gRed is written at zero under the
         // state, the municipality and the CBS, and gTribCompraGov closes the group. The deferral
         // is set for the CBS alone, so gDif appears only there, before gRed.
         n.nfe.Ide.gCompraGov.tpEnteGov = tcgUniao;
         n.nfe.Ide.gCompraGov.tpOperGov = togFornecimento;
         G(n).CST = cst200;
         G(n).gIBSCBS.gCBS.gDif.pDif = 10;
     },
     "<IBSCBS><CST>200</CST><cClassTrib>000001</cClassTrib><gIBSCBS><vBC>0.00</vBC><gIBSUF><pIBSUF>0.0000</pIBSUF>"
     "<gRed><pRedAliq>0.0000</pRedAliq><pAliqEfet>0.0000</pAliqEfet></gRed><vIBSUF>0.00</vIBSUF></gIBSUF><gIBSMun>"
     "<pIBSMun>0.0000</pIBSMun><gRed><pRedAliq>0.0000</pRedAliq><pAliqEfet>0.0000</pAliqEfet></gRed>"
     "<vIBSMun>0.00</vIBSMun></gIBSMun><vIBS>0.00</vIBS><gCBS><pCBS>0.0000</pCBS><gDif><pDif>10.0000</pDif>"
     "<vDif>0.00</vDif></gDif><gRed><pRedAliq>0.0000</pRedAliq><pAliqEfet>0.0000</pAliqEfet></gRed><vCBS>0.00</vCBS>"
     "</gCBS><gTribCompraGov><pAliqIBSUF>0.0000</pAliqIBSUF><vTribIBSUF>0.00</vTribIBSUF><pAliqIBSMun>0.0000"
     "</pAliqIBSMun><vTribIBSMun>0.00</vTribIBSMun><pAliqCBS>0.0000</pAliqCBS><vTribCBS>0.00</vTribCBS>"
     "</gTribCompraGov></gIBSCBS></IBSCBS>"},
    {"LossOfStockDebitNoteReversesEvenAtZero",
     [](TNotaTeste& n) {
         n.nfe.Ide.modelo = 55;
         // The kind of debit note forces gEstornoCred; other rows with CST 010 and no reversed
         // amounts have no such group.
         n.nfe.Ide.tpNFDebito = tdPerdaEmEstoque;
         G(n).CST = cst010;
     },
     "<IBSCBS><CST>010</CST><cClassTrib>000001</cClassTrib><gEstornoCred><vIBSEstCred>0.00</vIBSEstCred>"
     "<vCBSEstCred>0.00</vCBSEstCred></gEstornoCred></IBSCBS>"},
    {"ReversedIBSBeyondSevenCharacters",
     [](TNotaTeste& n) {
         G(n).CST = cst010;
         // Both fields get the same amount and both are written in full, but only the IBS one is
         // reported as too long. The alert shows the number without its decimals.
         G(n).gEstornoCred.vIBSEstCred = 100000;
         G(n).gEstornoCred.vCBSEstCred = 100000;
     },
     "<IBSCBS><CST>010</CST><cClassTrib>000001</cClassTrib><gEstornoCred><vIBSEstCred>100000.00</vIBSEstCred>"
     "<vCBSEstCred>100000.00</vCBSEstCred></gEstornoCred></IBSCBS>",
     "#1 vIBSEstCred Tamanho maior que o máximo permitido [100000]"},
    {"PresumedCreditOfTheOperationWinsOverZFM",
     [](TNotaTeste& n) {
         G(n).CST = cst010;
         G(n).gCredPresOper.cCredPres = cp01;
         G(n).gCredPresOper.gIBSCredPres.pCredPres = 1;
         // A credit under a suspensive condition takes the place of vCredPres on the IBS side; the
         // CBS side has none and writes vCredPres at zero.
         G(n).gCredPresOper.gIBSCredPres.vCredPresCondSus = 2;
         G(n).gCredPresOper.gCBSCredPres.pCredPres = 1;
         // Also set, to show that the two credits exclude each other: with the operation's credit
         // present this one is not written.
         G(n).gCredPresIBSZFM.tpCredPresIBSZFM = tcpBensCapital;
     },
     "<IBSCBS><CST>010</CST><cClassTrib>000001</cClassTrib><gCredPresOper><vBCCredPres>0.00</vBCCredPres>"
     "<cCredPres>01</cCredPres><gIBSCredPres><pCredPres>1.0000</pCredPres><vCredPresCondSus>2.00</vCredPresCondSus>"
     "</gIBSCredPres><gCBSCredPres><pCredPres>1.0000</pCredPres><vCredPres>0.00</vCredPres></gCBSCredPres>"
     "</gCredPresOper></IBSCBS>"},
    {"ZFMCredit",
     [](TNotaTeste& n) {
         G(n).CST = cst010;
         G(n).gCredPresIBSZFM.tpCredPresIBSZFM = tcpBensCapital;
         // Only year and month are written, 2026-02; the day is dropped.
         G(n).gCredPresIBSZFM.competApur = EncodeDate(2026, 2, 1);
     },
     "<IBSCBS><CST>010</CST><cClassTrib>000001</cClassTrib><gCredPresIBSZFM><competApur>2026-02</competApur>"
     "<tpCredPresIBSZFM>2</tpCredPresIBSZFM><vCredPresIBSZFM>0.00</vCredPresIBSZFM></gCredPresIBSZFM></IBSCBS>"},
};

INSTANTIATE_TEST_SUITE_P(Casos, IBSCBSTest, ::testing::ValuesIn(kCasosIBSCBS), NomeDoCaso);

TEST(IBSCBSTot, OnlyAfterAnItemWroteItsGroup)
{
    TNotaTeste n;
    TIBSCBSTot& t = n.nfe.Total.IBSCBSTot;
    // A total with a value is not enough. The writer keeps a flag, FpGerarGrupoIBSCBSTot, which
    // Gerar_IBSCBS raises when it writes an item's group, so the items must be written before the
    // totals.
    t.vBCIBSCBS = 100;
    t.gIBS.gIBSUFTot.vIBSUF = 0.1;  // the state and municipal amounts bring no gIBS
    EXPECT_EQ(Xml(n.w->Gerar_IBSCBSTot(t)), "(nada)");
    G(n).CST = cst000;
    EXPECT_EQ(Xml(n.w->Gerar_IBSCBS(G(n))), "(nada)");  // no classification: flag left alone
    EXPECT_FALSE(n.w->FpGerarGrupoIBSCBSTot);
    G(n).cClassTrib = "000001";
    n.w->Gerar_IBSCBS(G(n));
    EXPECT_EQ(Xml(n.w->Gerar_IBSCBSTot(t)), "<IBSCBSTot><vBCIBSCBS>100.00</vBCIBSCBS></IBSCBSTot>");
    // One nonzero total brings its whole sub-group with zeros for the rest: vIBS brings gIBS, vCBS
    // brings gCBS and vCBSMonoRet brings gMono. The state amount of 0.1, ignored until now, shows
    // up inside gIBS.
    t.gIBS.vIBS = 0.1;
    t.gCBS.vCBS = 0.9;
    t.gMono.vCBSMonoRet = 1;
    EXPECT_EQ(
        Xml(n.w->Gerar_IBSCBSTot(t)),
        "<IBSCBSTot><vBCIBSCBS>100.00</vBCIBSCBS><gIBS><gIBSUF><vDif>0.00</vDif><vDevTrib>0.00</vDevTrib>"
        "<vIBSUF>0.10</vIBSUF></gIBSUF><gIBSMun><vDif>0.00</vDif><vDevTrib>0.00</vDevTrib><vIBSMun>0.00</vIBSMun>"
        "</gIBSMun><vIBS>0.10</vIBS><vCredPres>0.00</vCredPres><vCredPresCondSus>0.00</vCredPresCondSus></gIBS>"
        "<gCBS><vDif>0.00</vDif><vDevTrib>0.00</vDevTrib><vCBS>0.90</vCBS><vCredPres>0.00</vCredPres>"
        "<vCredPresCondSus>0.00</vCredPresCondSus></gCBS><gMono><vIBSMono>0.00</vIBSMono><vCBSMono>0.00</vCBSMono>"
        "<vIBSMonoReten>0.00</vIBSMonoReten><vCBSMonoReten>0.00</vCBSMonoReten><vIBSMonoRet>0.00</vIBSMonoRet>"
        "<vCBSMonoRet>1.00</vCBSMonoRet></gMono></IBSCBSTot>");
}

TEST(DFeReferenciado, WrittenWithTheKeyEvenWhenItFailsItsCheck)
{
    TNotaTeste n;
    TDFeReferenciado ref;
    EXPECT_EQ(Xml(n.w->Gerar_Det_DFeReferenciado(ref)), "(nada)");
    // The last digit is the check digit; the right one is 5, as in the key used further down. The
    // faulty key is written unchanged and reported.
    ref.chaveAcesso = "35250311222333000181650010000047221400111436";
    EXPECT_EQ(Xml(n.w->Gerar_Det_DFeReferenciado(ref)),
              "<DFeReferenciado><chaveAcesso>35250311222333000181650010000047221400111436</chaveAcesso>"
              "</DFeReferenciado>");
    EXPECT_EQ(n.Alertas(), "VB02 chaveAcesso Conteúdo inválido");
    // Zero left nItem out of the text above; a set number is written.
    ref.nItem = 3;
    ref.chaveAcesso = "35250311222333000181650010000047221400111435";
    EXPECT_NE(Xml(n.w->Gerar_Det_DFeReferenciado(ref)).find("<nItem>3</nItem>"), std::string::npos);
}

}  // namespace
