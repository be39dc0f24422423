// The item's ICMS group: the child by CST, CSOSN or single-phase CST, its
// rows and blocks by values and layout, and the two forcing options.

#include "tests/nfe/xml/NFeXmlWriterFixture.h"

#include <gtest/gtest.h>

namespace {

// Runs once per row of kCasosICMS, each time on a new note: layout 4.00, model 65, state 35,
// production and an issuer under the normal regime.
class ICMSTest : public ::testing::TestWithParam<TCasoGrupo> {};

TEST_P(ICMSTest, WritesTheChildAndItsRows)
{
    const TCasoGrupo& c = GetParam();
    TNotaTeste n;
    // Gives modBC the value written as 3 and, through Item(), creates the item that
    // GerarDetImpostoICMS(0) then finds at index 0. It comes before preparar so that a row can
    // override it.
    n.Item().Imposto.ICMS.modBC = dbiValorOperacao;
    c.preparar(n);
    EXPECT_EQ(Xml(n.w->GerarDetImpostoICMS(0)), c.xml);
    EXPECT_EQ(n.Alertas(), c.alertas);
}

// Returns the same group at each call, so the lines of a row build up one item.
TICMS& Icms(TNotaTeste& n) { return n.Item().Imposto.ICMS; }

// A row without alert text expects no alert. Required rows appear at zero, optional ones only when
// a value calls for them, and amounts are taken from the note, not computed.
const TCasoGrupo kCasosICMS[] = {
    {"CST00RatesWithFourDecimalsAndRequiredZero",
     [](TNotaTeste& n) {
         Icms(n).CST = cst00;
         // 18 percent of 100 would be 18, but vICMS is not set and comes out as 0.00.
         Icms(n).vBC = 100;
         Icms(n).pICMS = 18;
     },
     "<ICMS><ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC><vBC>100.00</vBC><pICMS>18.0000</pICMS>"
     "<vICMS>0.00</vICMS></ICMS00></ICMS>"},
    {"CST00WithOnlyTheFCPBaseWritesNoFCP",
     [](TNotaTeste& n) {
         Icms(n).CST = cst00;
         // The base alone does not bring the FCP rows; the rate and amount in the next row do, and
         // this child has no place for the base.
         Icms(n).vBCFCP = 10;
     },
     "<ICMS><ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC><vBC>0.00</vBC><pICMS>0.0000</pICMS>"
     "<vICMS>0.00</vICMS></ICMS00></ICMS>"},
    {"CST00WithFCP",
     [](TNotaTeste& n) {
         Icms(n).CST = cst00;
         Icms(n).pFCP = 2;
         Icms(n).vFCP = 1.5;
     },
     "<ICMS><ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC><vBC>0.00</vBC><pICMS>0.0000</pICMS>"
     "<vICMS>0.00</vICMS><pFCP>2.0000</pFCP><vFCP>1.50</vFCP></ICMS00></ICMS>"},
    {"CST10WithoutOwnShare",
     [](TNotaTeste& n) {
         Icms(n).CST = cst10;
         // This child leaves the reduction out without an alert, while ICMSPart in the next row
         // writes it.
         Icms(n).pRedBC = 10;
     },
     "<ICMS><ICMS10><orig>0</orig><CST>10</CST><modBC>3</modBC><vBC>0.00</vBC><pICMS>0.0000</pICMS>"
     "<vICMS>0.00</vICMS><modBCST>0</modBCST><vBCST>0.00</vBCST><pICMSST>0.0000</pICMSST>"
     "<vICMSST>0.00</vICMSST></ICMS10></ICMS>"},
    {"Part10WritesReductionAndOwnShare",
     [](TNotaTeste& n) {
         // Has its own child, ICMSPart, but the CST inside is still written as 10. The reduction
         // has two decimals and follows vBC; in ICMS20 it has four and comes before vBC. UFST is
         // required, so it is written empty and reported.
         Icms(n).CST = cstPart10;
         Icms(n).pRedBC = 10;
     },
     "<ICMS><ICMSPart><orig>0</orig><CST>10</CST><modBC>3</modBC><vBC>0.00</vBC><pRedBC>10.00</pRedBC>"
     "<pICMS>0.0000</pICMS><vICMS>0.00</vICMS><modBCST>0</modBCST><vBCST>0.00</vBCST><pICMSST>0.0000</pICMSST>"
     "<vICMSST>0.00</vICMSST><pBCOp>0.0000</pBCOp><UFST></UFST></ICMSPart></ICMS>",
     "N24 UFST Nenhum valor informado"},
    {"CST20WithRelief",
     [](TNotaTeste& n) {
         Icms(n).CST = cst20;
         Icms(n).pRedBC = 33.33;
         Icms(n).vICMSDeson = 4.5;
         Icms(n).motDesICMS = mdiOutros;
     },
     "<ICMS><ICMS20><orig>0</orig><CST>20</CST><modBC>3</modBC><pRedBC>33.3300</pRedBC><vBC>0.00</vBC>"
     "<pICMS>0.0000</pICMS><vICMS>0.00</vICMS><vICMSDeson>4.50</vICMSDeson><motDesICMS>9</motDesICMS>"
     "</ICMS20></ICMS>"},
    {"CST40WithRelief",
     [](TNotaTeste& n) {
         // Shares the child ICMS40; only the CST element tells that it is 41.
         Icms(n).CST = cst41;
         Icms(n).vICMSDeson = 3;
         Icms(n).motDesICMS = mdiOutros;
         Icms(n).indDeduzDeson = tieSim;
     },
     "<ICMS><ICMS40><orig>0</orig><CST>41</CST><vICMSDeson>3.00</vICMSDeson><motDesICMS>9</motDesICMS>"
     "<indDeduzDeson>1</indDeduzDeson></ICMS40></ICMS>"},
    {"CST51InState33WritesTheZeros",
     [](TNotaTeste& n) {
         // The issuer's state decides here: 33 writes the optional rows at zero, whereas the
         // fixture's 35 drops them and keeps just what has a value, as the next row shows.
         n.nfe.Ide.cUF = 33;
         Icms(n).CST = cst51;
         // Takes back the fixture's choice, so modBC is missing from the expected text.
         Icms(n).modBC = dbiNenhum;
     },
     "<ICMS><ICMS51><orig>0</orig><CST>51</CST><pRedBC>0.0000</pRedBC><vBC>0.00</vBC><pICMS>0.0000</pICMS>"
     "<vICMSOp>0.00</vICMSOp><pDif>0.0000</pDif><vICMSDif>0.00</vICMSDif><vICMS>0.00</vICMS></ICMS51></ICMS>"},
    {"CST51InState35LeavesTheZerosOut",
     [](TNotaTeste& n) {
         Icms(n).CST = cst51;
         Icms(n).pDif = 100;
     },
     "<ICMS><ICMS51><orig>0</orig><CST>51</CST><modBC>3</modBC><pDif>100.0000</pDif></ICMS51></ICMS>"},
    {"CST53FullDeferralWithTwoDecimals",
     [](TNotaTeste& n) {
         Icms(n).CST = cst53;
         Icms(n).qBCMono = 10;
         // Exactly 100 is written with two decimals, as 100.00. A partial deferral takes four, so
         // 33.3333 keeps its digits but is reported as too long, with a decimal comma in the
         // alert.
         Icms(n).pDif = 100;
     },
     "<ICMS><ICMS53><orig>0</orig><CST>53</CST><qBCMono>10.0000</qBCMono><pDif>100.00</pDif></ICMS53></ICMS>"},
    {"CST53PartialDeferralWithFour",
     [](TNotaTeste& n) {
         Icms(n).CST = cst53;
         Icms(n).qBCMono = 10;
         Icms(n).pDif = 33.3333;
     },
     "<ICMS><ICMS53><orig>0</orig><CST>53</CST><qBCMono>10.0000</qBCMono><pDif>33.3333</pDif></ICMS53></ICMS>",
     "N15 pDif Tamanho maior que o máximo permitido [33,3333]"},
    {"CST15WithReduction",
     [](TNotaTeste& n) {
         Icms(n).CST = cst15;
         Icms(n).qBCMono = 1;
         // The reason alone brings the pair: pRedAdRem is written before it at zero.
         Icms(n).motRedAdRem = motOutros;
     },
     "<ICMS><ICMS15><orig>0</orig><CST>15</CST><qBCMono>1.0000</qBCMono><adRemICMS>0.0000</adRemICMS>"
     "<vICMSMono>0.00</vICMSMono><qBCMonoReten>0.0000</qBCMonoReten><adRemICMSReten>0.0000</adRemICMSReten>"
     "<vICMSMonoReten>0.00</vICMSMonoReten><pRedAdRem>0.00</pRedAdRem><motRedAdRem>9</motRedAdRem>"
     "</ICMS15></ICMS>"},
    {"SinglePhaseUnderSimples",
     [](TNotaTeste& n) {
         // An issuer under Simples normally gets a child by CSOSN, but a single-phase CST takes
         // precedence and gives ICMS61.
         n.nfe.Emit.CRT = crtSimplesNacional;
         Icms(n).CST = cst61;
     },
     "<ICMS><ICMS61><orig>0</orig><CST>61</CST><qBCMonoRet>0.0000</qBCMonoRet><adRemICMSRet>0.0000</adRemICMSRet>"
     "<vICMSMonoRet>0.00</vICMSMonoRet></ICMS61></ICMS>"},
    {"CST60AllZeroNeverForced", [](TNotaTeste& n) { Icms(n).CST = cst60; },
     "<ICMS><ICMS60><orig>0</orig><CST>60</CST></ICMS60></ICMS>"},
    {"CST60Forced938",
     [](TNotaTeste& n) {
         Icms(n).CST = cst60;
         // Without the option a CST 60 whose values are zero writes just origin and CST, as the
         // row before shows. Forced, the four retained rows appear at zero.
         n.w->Opcoes().ForcarGerarTagRejeicao938 = fgtSempre;
     },
     "<ICMS><ICMS60><orig>0</orig><CST>60</CST><vBCSTRet>0.00</vBCSTRet><pST>0.0000</pST>"
     "<vICMSSubstituto>0.00</vICMSSubstituto><vICMSSTRet>0.00</vICMSSTRet></ICMS60></ICMS>"},
    {"CST60Forced938OnlyInHomologationWhileInProduction",
     [](TNotaTeste& n) {
         Icms(n).CST = cst60;
         // The fixture's note is in production, so this setting forces nothing.
         n.w->Opcoes().ForcarGerarTagRejeicao938 = fgtSomenteHomologacao;
     },
     "<ICMS><ICMS60><orig>0</orig><CST>60</CST></ICMS60></ICMS>"},
    {"CST60Forced906InHomologation",
     [](TNotaTeste& n) {
         Icms(n).CST = cst60;
         n.nfe.Ide.tpAmb = taHomologacao;
         // The effective rows are forced here with a final consumer in homologation; the next row
         // keeps the consumer but stays in production and gets none.
         n.nfe.Ide.indFinal = cfConsumidorFinal;
         n.w->Opcoes().ForcarGerarTagRejeicao906 = fgtSomenteHomologacao;
     },
     "<ICMS><ICMS60><orig>0</orig><CST>60</CST><pRedBCEfet>0.0000</pRedBCEfet><vBCEfet>0.00</vBCEfet>"
     "<pICMSEfet>0.0000</pICMSEfet><vICMSEfet>0.00</vICMSEfet></ICMS60></ICMS>"},
    {"CST60Forced906InProductionWritesNone",
     [](TNotaTeste& n) {
         Icms(n).CST = cst60;
         n.nfe.Ide.indFinal = cfConsumidorFinal;
         n.w->Opcoes().ForcarGerarTagRejeicao906 = fgtSomenteHomologacao;
     },
     "<ICMS><ICMS60><orig>0</orig><CST>60</CST></ICMS60></ICMS>"},
    {"CST60RetainedValues",
     [](TNotaTeste& n) {
         Icms(n).CST = cst60;
         // Any of the retained values brings base, rate and amount, but vICMSSubstituto stays out
         // at zero unless forced. The FCP amount likewise brings its base and rate.
         Icms(n).vBCSTRet = 10;
         Icms(n).vICMSSTRet = 1.8;
         Icms(n).vFCPSTRet = 0.2;
     },
     "<ICMS><ICMS60><orig>0</orig><CST>60</CST><vBCSTRet>10.00</vBCSTRet><pST>0.0000</pST>"
     "<vICMSSTRet>1.80</vICMSSTRet><vBCFCPSTRet>0.00</vBCFCPSTRet><pFCPSTRet>0.0000</pFCPSTRet>"
     "<vFCPSTRet>0.20</vFCPSTRet></ICMS60></ICMS>"},
    {"Rep60At400IsICMSST", [](TNotaTeste& n) { Icms(n).CST = cstRep60; },
     "<ICMS><ICMSST><orig>0</orig><CST>60</CST><vBCSTRet>0.00</vBCSTRet><vICMSSTRet>0.00</vICMSSTRet>"
     "<vBCSTDest>0.00</vBCSTDest><vICMSSTDest>0.00</vICMSSTDest></ICMSST></ICMS>"},
    {"Rep60At310IsICMS60",
     [](TNotaTeste& n) {
         // Versao also resets the number formats, which setting the note's field alone would not
         // do. Below layout 4.00 the same rows go into ICMS60 instead of ICMSST.
         n.Versao(3.1);
         Icms(n).CST = cstRep60;
     },
     "<ICMS><ICMS60><orig>0</orig><CST>60</CST><vBCSTRet>0.00</vBCSTRet><vICMSSTRet>0.00</vICMSSTRet>"
     "<vBCSTDest>0.00</vBCSTDest><vICMSSTDest>0.00</vICMSSTDest></ICMS60></ICMS>"},
    {"CST90WithSTValues",
     [](TNotaTeste& n) {
         Icms(n).CST = cst90;
         Icms(n).vBC = 50;
         Icms(n).pICMS = 12;
         Icms(n).vICMS = 6;
         // The substitution block is written because it has values; the margin shows as 40.00 with
         // two decimals, while the rates have four.
         Icms(n).vBCST = 60;
         Icms(n).pMVAST = 40;
     },
     "<ICMS><ICMS90><orig>0</orig><CST>90</CST><modBC>3</modBC><vBC>50.00</vBC><pICMS>12.0000</pICMS>"
     "<vICMS>6.00</vICMS><modBCST>0</modBCST><pMVAST>40.00</pMVAST><vBCST>60.00</vBCST><pICMSST>0.0000</pICMSST>"
     "<vICMSST>0.00</vICMSST></ICMS90></ICMS>"},
    {"CST45HasNoChildOfItsOwn", [](TNotaTeste& n) { Icms(n).CST = cst45; },
     "<ICMS><ICMS><orig>0</orig><CST>45</CST></ICMS></ICMS>"},
    {"EmptyCSTIsReported", [](TNotaTeste& n) { Icms(n).CST = cstVazio; },
     "<ICMS><ICMS><orig>0</orig><CST></CST></ICMS></ICMS>", "N12 CST Nenhum valor informado"},
    {"CSOSN102",
     [](TNotaTeste& n) {
         n.nfe.Emit.CRT = crtSimplesNacional;
         Icms(n).CSOSN = csosn102;
     },
     "<ICMS><ICMSSN102><orig>0</orig><CSOSN>102</CSOSN></ICMSSN102></ICMS>"},
    {"CSOSN400SharesTheChildOf102",
     [](TNotaTeste& n) {
         // A second regime that selects by CSOSN. 400 uses the child ICMSSN102, and only the CSOSN
         // element differs.
         n.nfe.Emit.CRT = crtMEI;
         Icms(n).CSOSN = csosn400;
     },
     "<ICMS><ICMSSN102><orig>0</orig><CSOSN>400</CSOSN></ICMSSN102></ICMS>"},
    {"CSOSN101WithCredit",
     [](TNotaTeste& n) {
         n.nfe.Emit.CRT = crtSimplesNacional;
         Icms(n).CSOSN = csosn101;
         Icms(n).pCredSN = 2.56;
         Icms(n).vCredICMSSN = 0.26;
     },
     "<ICMS><ICMSSN101><orig>0</orig><CSOSN>101</CSOSN><pCredSN>2.5600</pCredSN><vCredICMSSN>0.26</vCredICMSSN>"
     "</ICMSSN101></ICMS>"},
    {"CSOSN900OnlyWhatHasValues",
     [](TNotaTeste& n) {
         n.nfe.Emit.CRT = crtSimplesNacional;
         Icms(n).CSOSN = csosn900;
         // The base alone brings the whole block of the own tax; the substitution and credit
         // blocks have no values and are left out.
         Icms(n).vBC = 10;
     },
     "<ICMS><ICMSSN900><orig>0</orig><CSOSN>900</CSOSN><modBC>3</modBC><vBC>10.00</vBC><pICMS>0.0000</pICMS>"
     "<vICMS>0.00</vICMS></ICMSSN900></ICMS>"},
    {"CSOSN500RetainedST",
     [](TNotaTeste& n) {
         n.nfe.Emit.CRT = crtSimplesNacional;
         Icms(n).CSOSN = csosn500;
         // Origin is written from the note in this child too, here as 1 where the other rows have
         // 0.
         Icms(n).orig = oeEstrangeiraImportacaoDireta;
         Icms(n).vICMSSTRet = 1;
     },
     "<ICMS><ICMSSN500><orig>1</orig><CSOSN>500</CSOSN><vBCSTRet>0.00</vBCSTRet><pST>0.0000</pST>"
     "<vICMSSTRet>1.00</vICMSSTRet></ICMSSN500></ICMS>"},
    {"RatesBelowLayout310HaveTwoDecimals",
     [](TNotaTeste& n) {
         // The fixture turns four decimals on from 3.1 - 1e-9 upwards, a margin for the
         // floating-point comparison. 3.0 falls below it, so the rate is 18.00 and not 18.0000.
         n.Versao(3.0);
         Icms(n).CST = cst00;
         Icms(n).pICMS = 18;
     },
     "<ICMS><ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC><vBC>0.00</vBC><pICMS>18.00</pICMS>"
     "<vICMS>0.00</vICMS></ICMS00></ICMS>"},
};

// NomeDoCaso puts the row's name into the test's name, so a failing row can be found and run by
// itself.
INSTANTIATE_TEST_SUITE_P(Casos, ICMSTest, ::testing::ValuesIn(kCasosICMS), NomeDoCaso);

}  // namespace
