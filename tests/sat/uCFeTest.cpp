// This source is batched with the sources that reach the NF-e model: it fills a CF-e from an NF-e, whose issue types
// name their enumerators as the terminal configuration's stock kinds do. The CF-e sale document: the groups a new tree
// holds, the payment method texts, the filling from an NFC-e and the XML the tree writes and reads.

#include "platform/uDateUtils.h"
#include "platform/uSysUtils.h"
#include "platform/uXmlParse.h"

#include "sat/uCFe.h"
#include "sat/uXMLUtils.h"

#include "nfe/model/pcnNFe.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <libxml/c14n.h>
#include <string>
#include <vector>

// A group made by the constructor can be filled straight away, and the tests below dereference
// ide, emit, dest, total, pgto and infAdic with no null check. The groups that start null are the
// optional ones: a null group writes no element, as the text of a new tree shows further down.
// Moving a group from one set to the other therefore changes both what fillers may assume and what
// the XML holds.
TEST(TCFeTree, NewTreeHoldsTheGroupsFillersRelyOn)
{
    TCFe cfe;
    // ASSERT rather than EXPECT, because the next line dereferences the pointer and the test has
    // to stop here if it is null.
    ASSERT_NE(cfe.infCFe, nullptr);
    const CFe::TInfCFE& inf = *cfe.infCFe;
    EXPECT_NE(inf.ide, nullptr);
    EXPECT_NE(inf.emit, nullptr);
    EXPECT_NE(inf.dest, nullptr);
    EXPECT_NE(inf.total, nullptr);
    EXPECT_NE(inf.pgto, nullptr);
    EXPECT_NE(inf.infAdic, nullptr);
    EXPECT_EQ(inf.entrega, nullptr);
    EXPECT_TRUE(inf.det.IsEmpty());
    EXPECT_TRUE(inf.pgto->MP.IsEmpty());
    EXPECT_EQ(inf.emit->enderEmit, nullptr);
    EXPECT_EQ(inf.total->ICMSTot, nullptr);
    EXPECT_EQ(inf.total->DescAcrEntr, nullptr);
    EXPECT_TRUE(cfe.xml.empty());

    // A new item follows the same pattern one level down. PIS and COFINS exist from the start, so
    // they appear as empty elements until a variant is chosen, while a null ICMS or ISSQN leaves
    // no trace in the text.
    CFe::TDet det;
    ASSERT_NE(det.prod, nullptr);
    ASSERT_NE(det.imposto, nullptr);
    EXPECT_TRUE(det.prod->obsFiscoDet.IsEmpty());
    const CFe::TImposto& imp = *det.imposto;
    ASSERT_NE(imp.PIS, nullptr);
    ASSERT_NE(imp.COFINS, nullptr);
    EXPECT_EQ(imp.ICMS, nullptr);
    EXPECT_EQ(imp.PISST, nullptr);
    EXPECT_EQ(imp.COFINSST, nullptr);
    EXPECT_EQ(imp.ISSQN, nullptr);
    // The choice groups start with no variant: a filler picks exactly one.
    EXPECT_EQ(imp.PIS->PISAliq, nullptr);
    EXPECT_EQ(imp.PIS->PISNT, nullptr);
    EXPECT_EQ(imp.COFINS->COFINSAliq, nullptr);
    EXPECT_EQ(imp.COFINS->COFINSOutr, nullptr);
}

// Copy has to be deep. The infCFe pointers and the item pointers must differ while the values
// agree, otherwise a change made through one tree would show in the other.
TEST(TCFeTree, CopyOwnsItsOwnGroups)
{
    TCFe cfe;
    cfe.infCFe->ide->numeroCaixa = "001";
    cfe.infCFe->det.Add()->prod->xProd = "ARROZ";
    std::unique_ptr<TBaseData> copy = cfe.Copy();
    // Copy returns the base type, so the cast also proves that the copy kept its concrete type.
    // The raw pointer is borrowed; the unique_ptr above still owns the tree.
    auto* c = dynamic_cast<TCFe*>(copy.get());
    ASSERT_NE(c, nullptr);
    ASSERT_NE(c->infCFe.get(), cfe.infCFe.get());
    EXPECT_EQ(c->infCFe->ide->numeroCaixa, "001");
    ASSERT_EQ(c->infCFe->det.Count(), 1);
    // The addresses of the items are compared, not their contents: a list copied pointer by
    // pointer would pass the count check and fail here.
    EXPECT_NE(c->infCFe->det[0], cfe.infCFe->det[0]);
    EXPECT_EQ(c->infCFe->det[0]->prod->xProd, "ARROZ");
}

namespace {

// One payment code and the text expected for it. An empty texto means the code has no description,
// which is a valid result and not an error.
struct DescricaoCase {
    const char* cMP;
    const char* texto;
};

class TMPDescricao : public ::testing::TestWithParam<DescricaoCase> {};

// GetDescricao goes by the numeric value of the code and not by its spelling, which is why "01"
// and "1" must give the same text.
TEST_P(TMPDescricao, CodeGivesTheMethodText)
{
    CFe::TMP mp;
    mp.cMP = GetParam().cMP;
    EXPECT_EQ(mp.GetDescricao(), GetParam().texto);
}

// Besides the known codes, the list holds numbers that fall in the gaps, 6 and 14, and an empty
// code. These give an empty text without raising, so a payment whose code is not filled in yet can
// still be described.
INSTANTIATE_TEST_SUITE_P(Codes, TMPDescricao,
                         ::testing::Values(DescricaoCase{"01", "Dinheiro"}, DescricaoCase{"1", "Dinheiro"},
                                           DescricaoCase{"02", "Cheque"}, DescricaoCase{"03", "Cartão de Crédito"},
                                           DescricaoCase{"04", "Cartão de Débito"}, DescricaoCase{"05", "Crédito Loja"},
                                           DescricaoCase{"10", "Vale Alimentação"},
                                           DescricaoCase{"11", "Vale Refeição"}, DescricaoCase{"12", "Vale Presente"},
                                           DescricaoCase{"13", "Vale Combustível"}, DescricaoCase{"99", "Outros"},
                                           DescricaoCase{"6", ""}, DescricaoCase{"14", ""}, DescricaoCase{"", ""}));

// Letters are not treated as one more unknown code: the conversion to a number fails and the
// exception reaches the caller. Code that shows descriptions for codes from outside has to expect
// it.
TEST(TMPDescricaoErro, NonNumericCodeRaisesTheConversionError)
{
    CFe::TMP mp;
    mp.cMP = "CC";
    EXPECT_THROW(mp.GetDescricao(), EConvertError);
}

// ------------------------------------------------------------ from an NFC-e

void AddItem(TNFe& nfe, int nItem, const std::string& cProd, const std::string& cfop)
{
    // New puts the item into the note's own list and hands back a pointer for filling it. The note
    // keeps the item, so nothing is released here.
    TDetCollectionItem* det = nfe.Det.New();
    det->Prod.nItem = nItem;
    det->Prod.cProd = cProd;
    det->Prod.cEAN = "7891000100103";
    det->Prod.xProd = "PRODUTO " + cProd;
    det->Prod.NCM = "19053100";
    det->Prod.uCom = "UN";
    det->Prod.qCom = Currency(1.5);
    det->Prod.vUnCom = 3.99;
    // Agrees with the quantity and price above: 1.5 x 3.99 = 5.985, which is 5.99 to two decimals.
    // It is set by hand, so changing either factor means changing this too.
    det->Prod.vProd = Currency(5.99);
    det->Prod.vDesc = Currency(0.5);
    det->Prod.vOutro = Currency(0.25);
    det->Prod.CFOP = cfop;
    // Filled on purpose although the CF-e does not take it over: the mapping test checks that CEST
    // stays empty there, which would prove nothing if the note had none.
    det->Prod.CEST = "1700700";
    det->infAdProd = "LOTE " + cProd;
}

// The note the filling tests start from. The digits of its ID agree with the fields set below: 35
// for cUF, 2612 for December 2026, the issuer's number, 65 for modelo and 421 for nNF. Keep them
// in step when changing one. It is returned by value, so a test may alter its own note freely.
TNFe NotaConsumidor()
{
    TNFe nfe;
    nfe.infNFe.ID = "NFe35261212345678000190650010000004211000004218";
    nfe.Ide.cUF = 35;
    nfe.Ide.cNF = 421;
    nfe.Ide.modelo = 65;
    nfe.Ide.nNF = 421;
    // A date-time is a number of days with the time as a fraction, so adding the two parts gives
    // one value. 09:30:15 is 34215 of 86400 seconds, about 0.396 of a day.
    nfe.Ide.dEmi = EncodeDate(2026, 12, 14) + EncodeTime(9, 30, 15, 0);
    nfe.Ide.tpAmb = taHomologacao;
    nfe.Emit.CNPJCPF = "12345678000190";
    nfe.Emit.xNome = "MERCADO EXEMPLO LTDA";
    nfe.Emit.xFant = "MERCADO EXEMPLO";
    nfe.Emit.IE = "111222333444";
    nfe.Emit.IM = "98765";
    nfe.Emit.EnderEmit.xLgr = "RUA DAS FLORES";
    nfe.Emit.EnderEmit.nro = "100";
    nfe.Emit.EnderEmit.xCpl = "LOJA 2";
    nfe.Emit.EnderEmit.xBairro = "CENTRO";
    nfe.Emit.EnderEmit.xMun = "SAO PAULO";
    nfe.Emit.EnderEmit.CEP = 1310100;  // 01310-100: the leading zero is lost in the number
    // Eleven digits, a CPF, in a field that serves both kinds of number. The filling test relies
    // on this to show what becomes of it on the CF-e side.
    nfe.Dest.CNPJCPF = "12345678909";
    nfe.Dest.xNome = "CONSUMIDOR TESTE";
    AddItem(nfe, 1, "1001", "5102");
    AddItem(nfe, 2, "1002", "5405");
    return nfe;
}

// Checks the mapping field by field, then the fields that must stay untouched. The values are
// carried over with little interpretation: the Id keeps its NFe prefix, numbers become text or the
// reverse where the two models differ in type, and no padding is added.
TEST(TCFePreencherComNFe, CopiesIdentificationIssuerConsumerAndItems)
{
    TNFe nfe = NotaConsumidor();
    TCFe cfe;
    cfe.PreencherComNFe(nfe);
    const CFe::TInfCFE& inf = *cfe.infCFe;

    EXPECT_EQ(inf.Id, "NFe35261212345678000190650010000004211000004218");
    const CFe::TIde& ide = *inf.ide;
    EXPECT_EQ(ide.cUF, 35);
    EXPECT_EQ(ide.cNF, 421);
    EXPECT_EQ(ide.cMod, "65");
    // The fixture holds no such value, so this text is supplied by PreencherComNFe itself. A
    // caller that needs another serial has to set it after the filling.
    EXPECT_EQ(ide.nserieSAT, "9999");
    EXPECT_EQ(ide.nCFe, 421);
    // taHomologacao becomes 2; the test after this one covers taProducao, which becomes 1.
    EXPECT_EQ(ide.tpAmb, 2);
    // One emission date-time serves the date and the time field.
    EXPECT_DOUBLE_EQ(ide.dEmi, nfe.Ide.dEmi);
    EXPECT_DOUBLE_EQ(ide.hEmi, nfe.Ide.dEmi);

    const CFe::TEmit& emit = *inf.emit;
    EXPECT_EQ(emit.CNPJ, "12345678000190");
    EXPECT_EQ(emit.xNome, "MERCADO EXEMPLO LTDA");
    EXPECT_EQ(emit.xFant, "MERCADO EXEMPLO");
    EXPECT_EQ(emit.IE, "111222333444");
    EXPECT_EQ(emit.IM, "98765");
    // A new tree has no enderEmit, so the filling must have created it. The assertion guards the
    // dereferences that follow.
    ASSERT_NE(emit.enderEmit, nullptr);
    EXPECT_EQ(emit.enderEmit->xLgr, "RUA DAS FLORES");
    EXPECT_EQ(emit.enderEmit->nro, "100");
    EXPECT_EQ(emit.enderEmit->xCpl, "LOJA 2");
    EXPECT_EQ(emit.enderEmit->xBairro, "CENTRO");
    EXPECT_EQ(emit.enderEmit->xMun, "SAO PAULO");
    // The number 1310100 is turned into text as it stands, giving seven digits. A CF-e read from
    // XML keeps 01310100, because there the field is text from the start.
    EXPECT_EQ(emit.enderEmit->CEP, "1310100");

    // The note has a single CNPJCPF field and the filling copies it into both CNPJ and CPF,
    // whatever its length. Both elements then reach the XML, as the round trip test at the end
    // confirms.
    EXPECT_EQ(inf.dest->CNPJ, "12345678909");
    EXPECT_EQ(inf.dest->CPF, "12345678909");
    EXPECT_EQ(inf.dest->xNome, "CONSUMIDOR TESTE");

    ASSERT_EQ(inf.det.Count(), 2);
    const CFe::TDet& d1 = *inf.det[0];
    EXPECT_EQ(d1.nItem, 1);
    EXPECT_EQ(d1.prod->cProd, "1001");
    EXPECT_EQ(d1.prod->cEAN, "7891000100103");
    EXPECT_EQ(d1.prod->xProd, "PRODUTO 1001");
    EXPECT_EQ(d1.prod->NCM, "19053100");
    EXPECT_EQ(d1.prod->uCom, "UN");
    EXPECT_DOUBLE_EQ(d1.prod->qCom, 1.5);
    EXPECT_DOUBLE_EQ(d1.prod->vUnCom, 3.99);
    EXPECT_DOUBLE_EQ(d1.prod->vProd, 5.99);
    EXPECT_DOUBLE_EQ(d1.prod->vDesc, 0.5);
    EXPECT_DOUBLE_EQ(d1.prod->vOutro, 0.25);
    // The code is text in the note and a number here. This is the conversion that can raise, as
    // the test with "5.405" shows.
    EXPECT_EQ(d1.prod->CFOP, 5102);
    EXPECT_EQ(d1.infAdProd, "LOTE 1001");
    EXPECT_EQ(inf.det[1]->nItem, 2);
    EXPECT_EQ(inf.det[1]->prod->CFOP, 5405);

    // What the note does not map stays as constructed.
    EXPECT_TRUE(d1.prod->CEST.empty());
    EXPECT_TRUE(d1.prod->indRegra.empty());
    EXPECT_EQ(d1.prod->vItem, 0);
    EXPECT_EQ(d1.imposto->ICMS, nullptr);
    // The filling gives no check digit, even though the note's key ends in one. With this flag
    // false the writer leaves cDV out.
    EXPECT_FALSE(ide.cDVInformado);
    EXPECT_TRUE(ide.assinaturaQRCODE.empty());
    EXPECT_TRUE(inf.versao.empty());
    EXPECT_TRUE(inf.versaoDadosEnt.empty());
    EXPECT_TRUE(inf.pgto->MP.IsEmpty());
    EXPECT_EQ(inf.total->ICMSTot, nullptr);
    EXPECT_EQ(inf.total->vCFe, 0);
    EXPECT_TRUE(inf.infAdic->infCpl.empty());
    EXPECT_TRUE(cfe.xml.empty());
}

// Changes nothing but the environment, so a filling that wrote a fixed 2 would pass the test above
// and fail here.
TEST(TCFePreencherComNFe, ProductionNoteGivesEnvironmentOne)
{
    TNFe nfe = NotaConsumidor();
    nfe.Ide.tpAmb = taProducao;
    TCFe cfe;
    cfe.PreencherComNFe(nfe);
    EXPECT_EQ(cfe.infCFe->ide->tpAmb, 1);
}

// The filling is not all or nothing. Identification and the first item are already in the tree
// when the second item's CFOP fails, and the failing item is not left in the list. A caller that
// catches the error holds a partly filled tree and should not go on to write it.
TEST(TCFePreencherComNFe, CfopThatIsNotAWholeNumberRaisesAndKeepsTheItemsBefore)
{
    TNFe nfe = NotaConsumidor();
    // Items counts from zero, so this is product 1002. The dot is not accepted as a thousands
    // separator.
    nfe.Det.Items(1)->Prod.CFOP = "5.405";
    TCFe cfe;
    EXPECT_THROW(cfe.PreencherComNFe(nfe), EConvertError);
    ASSERT_EQ(cfe.infCFe->det.Count(), 1);
    EXPECT_EQ(cfe.infCFe->det[0]->prod->cProd, "1001");
    EXPECT_EQ(cfe.infCFe->ide->cMod, "65");
}

// ------------------------------------------------------------ XML mapping

std::string GerarCFe(const TBaseData& obj)
{
    // The numbers must be written with a dot whatever separator is set at the time. The object has
    // to live until the text has been produced, hence a named local and not a temporary.
    TDecimalSeparatorScope dot('.');
    std::unique_ptr<TXMLDocument> doc;
    // Gerar creates the document and hands it over through the empty pointer passed in.
    TXMLUtils::Gerar(doc, obj, "1.0", "UTF-8");
    return doc->XML();
}

std::unique_ptr<TCFe> LerCFe(const std::string& xml)
{
    // The same setting is needed for reading, where 19.90 is converted back to a number. A wrong
    // root element gives a null result, so callers test the pointer before using it.
    TDecimalSeparatorScope dot('.');
    return TXMLUtils::Ler<TCFe>(xml);
}

// The document without its XML declaration and final line break.
std::string Corpo(const std::string& xml)
{
    // The text must hold a declaration, as GerarCFe's does. Without one, find gives npos, npos + 2
    // wraps round to 1 and the first character would be cut off.
    std::string s = xml.substr(xml.find("?>") + 2);
    while (!s.empty() && s.front() == '\n') s.erase(s.begin());
    while (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
}

// Whether an empty or zero field is written depends on how that field is marked. The whole text is
// compared first, so an element that begins to appear, or one that goes missing, breaks the test
// even if nobody thought to look for it.
TEST(TCFeXML, NewTreeWritesOnlyTheUnmarkedFields)
{
    EXPECT_EQ(Corpo(GerarCFe(TCFe())), "<CFe><infCFe versaoDadosEnt=\"\"><ide><CNPJ/><signAC/><numeroCaixa/></ide>"
                                       "<emit><CNPJ/><IE/><indRatISSQN/></emit><dest/>"
                                       "<total><vCFeLei12741>0.00</vCFeLei12741></total><pgto/>"
                                       "<infAdic><infCpl/></infAdic></infCFe></CFe>");

    // An item straight from Add can be written as it is. nItem and CFOP come out as 0 and the
    // marked amounts as 0.00, whereas vProd and vItem, also zero, are missing from the expected
    // text because they are written only when filled.
    TCFe cfe;
    cfe.infCFe->det.Add();
    const std::string corpo = Corpo(GerarCFe(cfe));
    // An optional element that a device refuses empty (the product's NCM)
    // is left out; the required ones are written even when empty.
    EXPECT_NE(corpo.find("<det nItem=\"0\"><prod><cProd/><xProd/><CFOP>0</CFOP><uCom/>"
                         "<qCom>0.0000</qCom><vUnCom>0.00</vUnCom><indRegra/><vDesc>0.00</vDesc>"
                         "<vOutro>0.00</vOutro></prod><imposto><vItem12741>0.00</vItem12741>"
                         "<PIS/><COFINS/></imposto></det>"),
              std::string::npos)
        << corpo;

    // A delivery without a complement: every other element of the group,
    // the complement only when there is one.
    TCFe entrega;
    // Creating the group is what makes the element appear; its own fields may all be empty.
    entrega.infCFe->entrega = std::make_unique<CFe::TEntrega>();
    EXPECT_NE(Corpo(GerarCFe(entrega)).find("<entrega><xLgr/><nro/><xBairro/><xMun/><UF/></entrega>"),
              std::string::npos);
    // Set after everything else and still written between nro and xBairro: the position comes from
    // the type's field order, not from the order in which values are assigned.
    entrega.infCFe->entrega->xCpl = "FUNDOS";
    EXPECT_NE(Corpo(GerarCFe(entrega)).find("<nro/><xCpl>FUNDOS</xCpl><xBairro/>"), std::string::npos);
}

// One writing rule: a function that sets a field, a piece of text, and whether that piece must be
// in the document or must be missing from it.
struct FormatoCase {
    // Becomes the name of the test, so it must be unique in the list and made of letters, digits
    // or underscores.
    const char* nome;
    std::function<void(TCFe&)> preencher;
    // For an absence case the piece should be short enough to catch the empty form too: "<hEmi"
    // would match both a filled and an empty element. "<vCFe>" needs its closing bracket, because
    // vCFeLei12741 is written even when zero and starts with the same letters.
    const char* trecho;  // text expected in the document
    bool presente;
};

class TCFeXMLFormato : public ::testing::TestWithParam<FormatoCase> {};

// The item is added before the case's function runs because Prod reaches into the first item.
// Cases that concern only the header simply carry an item they do not look at.
TEST_P(TCFeXMLFormato, FieldIsWrittenByItsMarkers)
{
    TCFe cfe;
    cfe.infCFe->det.Add();
    GetParam().preencher(cfe);
    const std::string corpo = Corpo(GerarCFe(cfe));
    EXPECT_EQ(corpo.find(GetParam().trecho) != std::string::npos, GetParam().presente) << corpo;
}

// Both helpers return a reference into the tree, good for as long as the tree is. Prod also needs
// at least one item.
CFe::TIde& Ide(TCFe& c) { return *c.infCFe->ide; }
CFe::TProd& Prod(TCFe& c) { return *c.infCFe->det[0]->prod; }

// The cases come in pairs that show the rule belongs to the field and not to its type. A "0" is
// dropped for cEAN and kept for numeroCaixa; 1.5 becomes 1.5000 as a quantity and 1.50 as a price,
// while vCFe writes 12.5 with no padding. An hEmi of zero is left out, so a time of exactly
// midnight cannot be told from one that was not set.
INSTANTIATE_TEST_SUITE_P(
    Campos, TCFeXMLFormato,
    ::testing::Values(
        FormatoCase{"QuantityFourDecimals", [](TCFe& c) { Prod(c).qCom = 1.5; }, "<qCom>1.5000</qCom>", true},
        FormatoCase{"PriceTwoDecimals", [](TCFe& c) { Prod(c).vUnCom = 1.5; }, "<vUnCom>1.50</vUnCom>", true},
        FormatoCase{"DateAsYYYYMMDD", [](TCFe& c) { Ide(c).dEmi = EncodeDate(2026, 12, 14); }, "<dEmi>20261214</dEmi>",
                    true},
        FormatoCase{"TimeAshhmmss", [](TCFe& c) { Ide(c).hEmi = EncodeTime(9, 5, 3, 0); }, "<hEmi>090503</hEmi>", true},
        FormatoCase{"DateTimeGivesItsTimePart",
                    [](TCFe& c) { Ide(c).hEmi = EncodeDate(2026, 12, 14) + EncodeTime(23, 59, 1, 0); },
                    "<hEmi>235901</hEmi>", true},
        FormatoCase{"MidnightIsLeftOut", [](TCFe& c) { Ide(c).dEmi = EncodeDate(2026, 12, 14); }, "<hEmi", false},
        FormatoCase{"ZeroTotalLeftOut", [](TCFe& c) { c.infCFe->total->vCFe = 0; }, "<vCFe>", false},
        FormatoCase{"TotalInPlainForm", [](TCFe& c) { c.infCFe->total->vCFe = 12.5; }, "<vCFe>12.5</vCFe>", true},
        FormatoCase{"BarcodeZeroLeftOut", [](TCFe& c) { Prod(c).cEAN = "0"; }, "<cEAN", false},
        FormatoCase{"TerminalZeroKept", [](TCFe& c) { Ide(c).numeroCaixa = "0"; }, "<numeroCaixa>0</numeroCaixa>",
                    true},
        FormatoCase{"ModelWrittenAscMod", [](TCFe& c) { Ide(c).cMod = "59"; }, "<cMod>59</cMod>", true},
        FormatoCase{"EmptyModelLeftOut", [](TCFe& c) { Ide(c).cMod = ""; }, "Mod", false},
        FormatoCase{"EmptyVersionLeftOut", [](TCFe& c) { c.infCFe->versao = ""; }, "versao=", false},
        FormatoCase{"XmlTextNeverWritten", [](TCFe& c) { c.xml = "<CFe/>"; }, "<xml", false},
        FormatoCase{"NoDeliveryNoElement", [](TCFe&) {}, "<entrega", false},
        FormatoCase{"PaymentsInOrder",
                    [](TCFe& c) {
                        // This payment gets no amount and no cAdmC: the amount is still written,
                        // as 0.00, and cAdmC is left out. The order in the text is the order of
                        // the Add calls.
                        c.infCFe->pgto->MP.Add()->cMP = "01";
                        CFe::TMP* mp = c.infCFe->pgto->MP.Add();
                        mp->cMP = "03";
                        mp->vMP = 10;
                        mp->cAdmC = "001";
                    },
                    "<pgto><MP><cMP>01</cMP><vMP>0.00</vMP></MP><MP><cMP>03</cMP><vMP>10.00</vMP>"
                    "<cAdmC>001</cAdmC></MP></pgto>",
                    true},
        FormatoCase{"OnlyTheChosenTaxVariant",
                    [](TCFe& c) {
                        auto& imp = *c.infCFe->det[0]->imposto;
                        // Filling a variant means creating it. The expected text has PISNT alone
                        // between the PIS tags, so a second variant written beside it would break
                        // the match.
                        imp.PIS->PISNT = std::make_unique<CFe::TPISNT>();
                        imp.PIS->PISNT->CST = "07";
                    },
                    "<PIS><PISNT><CST>07</CST></PISNT></PIS>", true}),
    [](const ::testing::TestParamInfo<FormatoCase>& i) { return std::string(i.param.nome); });

// A CF-e as the device returns it: attributes on infCFe, "mod" in ide, the
// environment, a signature and fields this tree does not know.
const char* const kCFeDispositivo =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<CFe><infCFe Id=\"CFe35261212345678000190590000123450000421234567\" versao=\"0.08\" "
    "versaoDadosEnt=\"0.08\" versaoSB=\"010000\">"
    "<ide><cUF>35</cUF><cNF>123456</cNF><mod>59</mod><nserieSAT>000123450</nserieSAT>"
    "<nCFe>000042</nCFe><dEmi>20261214</dEmi><hEmi>093015</hEmi><cDV>7</cDV><tpAmb>2</tpAmb>"
    "<CNPJ>16716114000172</CNPJ><signAC>SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT</signAC>"
    "<assinaturaQRCODE>Q1JDb2RlU2lnbmF0dXJl</assinaturaQRCODE><numeroCaixa>001</numeroCaixa></ide>"
    "<emit><CNPJ>12345678000190</CNPJ><xNome>MERCADO EXEMPLO LTDA</xNome>"
    "<enderEmit><xLgr>RUA DAS FLORES</xLgr><nro>100</nro><xBairro>CENTRO</xBairro>"
    "<xMun>SAO PAULO</xMun><CEP>01310100</CEP></enderEmit><IE>111222333444</IE>"
    "<cRegTrib>3</cRegTrib><indRatISSQN>N</indRatISSQN></emit>"
    "<dest><CPF>12345678909</CPF></dest>"
    "<det nItem=\"1\"><prod><cProd>1001</cProd><xProd>ARROZ 5KG</xProd><NCM>10063021</NCM>"
    "<CFOP>5102</CFOP><uCom>UN</uCom><qCom>2.0000</qCom><vUnCom>19.90</vUnCom><vProd>39.80</vProd>"
    "<indRegra>A</indRegra><vDesc>1.00</vDesc><vItem>38.80</vItem>"
    "<obsFiscoDet xCampoDet=\"Cod. Produto ANP\"><xTextoDet>x</xTextoDet></obsFiscoDet></prod>"
    "<imposto><vItem12741>5.43</vItem12741><ICMS><ICMS00><Orig>0</Orig><CST>00</CST>"
    "<pICMS>18.00</pICMS><vICMS>6.98</vICMS></ICMS00></ICMS>"
    "<PIS><PISAliq><CST>01</CST><vBC>38.80</vBC><pPIS>0.0165</pPIS><vPIS>0.64</vPIS></PISAliq></PIS>"
    "<COFINS><COFINSAliq><CST>01</CST><vBC>38.80</vBC><pCOFINS>0.0760</pCOFINS>"
    "<vCOFINS>2.95</vCOFINS></COFINSAliq></COFINS></imposto></det>"
    "<det nItem=\"2\"><prod><cProd>1002</cProd><xProd>FEIJAO</xProd><NCM>07133399</NCM>"
    "<CFOP>5405</CFOP><uCom>KG</uCom><qCom>1.2500</qCom><vUnCom>8.00</vUnCom><vProd>10.00</vProd>"
    "<indRegra>A</indRegra><vItem>10.00</vItem></prod>"
    "<imposto><ICMS><ICMS40><Orig>0</Orig><CST>60</CST></ICMS40></ICMS>"
    "<PIS><PISNT><CST>04</CST></PISNT></PIS><COFINS><COFINSNT><CST>04</CST></COFINSNT></COFINS>"
    "</imposto><infAdProd>VALIDADE 12/2027</infAdProd></det>"
    "<total><ICMSTot><vICMS>6.98</vICMS><vProd>49.80</vProd><vDesc>1.00</vDesc><vPIS>0.64</vPIS>"
    "<vCOFINS>2.95</vCOFINS><vPISST>0.00</vPISST><vCOFINSST>0.00</vCOFINSST><vOutro>0.00</vOutro>"
    "</ICMSTot><vCFe>48.80</vCFe><vCFeLei12741>5.43</vCFeLei12741></total>"
    "<pgto><MP><cMP>03</cMP><vMP>40.00</vMP><cAdmC>004</cAdmC></MP><MP><cMP>01</cMP>"
    "<vMP>10.00</vMP></MP><vTroco>1.20</vTroco></pgto>"
    "<infAdic><infCpl>Obrigado</infCpl><obsFisco xCampo=\"xCampo1\"><xTexto>xTexto1</xTexto></obsFisco>"
    "</infAdic></infCFe>"
    "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo/><SignatureValue>AAAA"
    "</SignatureValue></Signature></CFe>";

// Reads a document that differs in places from what this tree writes and checks that values still
// land in the right fields. Unknown elements, such as the signature, are passed over without an
// error.
TEST(TCFeXML, DeviceDocumentFillsTheTree)
{
    std::unique_ptr<TCFe> cfe = LerCFe(kCFeDispositivo);
    ASSERT_NE(cfe, nullptr);
    const CFe::TInfCFE& inf = *cfe->infCFe;
    EXPECT_EQ(inf.versao, "0.08");
    EXPECT_EQ(inf.versaoDadosEnt, "0.08");
    EXPECT_EQ(inf.versaoSB, "010000");
    EXPECT_EQ(inf.Id, "CFe35261212345678000190590000123450000421234567");

    const CFe::TIde& ide = *inf.ide;
    // The document names this element mod and the tree writes it as cMod, so the reader has to
    // accept the device's name as well.
    EXPECT_EQ(ide.cMod, "59");
    // The document has 000042. As a number it loses its zeros, and writing it again gives 42.
    EXPECT_EQ(ide.nCFe, 42);
    EXPECT_EQ(ide.tpAmb, 2);
    EXPECT_EQ(ide.cDV, 7);
    EXPECT_EQ(ide.numeroCaixa, "001");
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy", ide.dEmi), "14/12/2026");
    // In these formats nn stands for minutes, since mm is the month.
    EXPECT_EQ(FormatDateTime("hh:nn:ss", ide.hEmi), "09:30:15");

    ASSERT_NE(inf.emit->enderEmit, nullptr);
    EXPECT_EQ(inf.emit->enderEmit->CEP, "01310100");
    EXPECT_EQ(inf.emit->cRegTrib, 3);
    EXPECT_EQ(inf.dest->CPF, "12345678909");
    // Reading fills just the field whose element is present, unlike the filling from a note, which
    // sets both.
    EXPECT_TRUE(inf.dest->CNPJ.empty());
    EXPECT_EQ(inf.entrega, nullptr);

    ASSERT_EQ(inf.det.Count(), 2);
    const CFe::TDet& d1 = *inf.det[0];
    EXPECT_EQ(d1.nItem, 1);
    EXPECT_DOUBLE_EQ(d1.prod->qCom, 2);
    EXPECT_DOUBLE_EQ(d1.prod->vItem, 38.8);
    ASSERT_EQ(d1.prod->obsFiscoDet.Count(), 1);
    EXPECT_EQ(d1.prod->obsFiscoDet[0]->xTextoDet, "x");
    ASSERT_NE(d1.imposto->ICMS, nullptr);
    ASSERT_NE(d1.imposto->ICMS->ICMS00, nullptr);
    EXPECT_DOUBLE_EQ(d1.imposto->ICMS->ICMS00->pICMS, 18);
    // The reader creates the variant found in the document and leaves its siblings null, so a
    // non-null pointer tells which variant the item uses.
    EXPECT_EQ(d1.imposto->ICMS->ICMS40, nullptr);
    ASSERT_NE(d1.imposto->PIS->PISAliq, nullptr);
    EXPECT_DOUBLE_EQ(d1.imposto->PIS->PISAliq->pPIS, 0.0165);
    EXPECT_EQ(d1.imposto->PIS->PISNT, nullptr);
    const CFe::TDet& d2 = *inf.det[1];
    EXPECT_EQ(d2.nItem, 2);
    EXPECT_EQ(d2.infAdProd, "VALIDADE 12/2027");
    ASSERT_NE(d2.imposto->COFINS->COFINSNT, nullptr);
    EXPECT_EQ(d2.imposto->COFINS->COFINSNT->CST, "04");

    ASSERT_NE(inf.total->ICMSTot, nullptr);
    EXPECT_DOUBLE_EQ(inf.total->ICMSTot->vProd, 49.8);
    EXPECT_DOUBLE_EQ(inf.total->vCFe, 48.8);
    EXPECT_EQ(inf.total->DescAcrEntr, nullptr);
    ASSERT_EQ(inf.pgto->MP.Count(), 2);
    EXPECT_EQ(inf.pgto->MP[0]->GetDescricao(), "Cartão de Crédito");
    EXPECT_DOUBLE_EQ(inf.pgto->MP[0]->vMP, 40);
    EXPECT_EQ(inf.pgto->MP[1]->GetDescricao(), "Dinheiro");
    EXPECT_DOUBLE_EQ(inf.pgto->vTroco, 1.2);
    EXPECT_EQ(inf.infAdic->infCpl, "Obrigado");
    // The stored text is the caller's to keep.
    EXPECT_TRUE(cfe->xml.empty());
}

// Writing does not reproduce the device's text. The differences are expected: mod becomes cMod,
// 000042 becomes 42, 48.80 becomes 48.8, Id moves behind the version attributes, and whatever the
// tree has no field for disappears, the signature included. Code that needs the signed text has to
// keep the original string.
TEST(TCFeXML, DeviceDocumentWrittenAgainFollowsTheWriter)
{
    std::unique_ptr<TCFe> cfe = LerCFe(kCFeDispositivo);
    ASSERT_NE(cfe, nullptr);
    const std::string corpo = Corpo(GerarCFe(*cfe));
    EXPECT_NE(corpo.find("<ide><cUF>35</cUF><cNF>123456</cNF><cMod>59</cMod><nserieSAT>000123450</nserieSAT>"
                         "<nCFe>42</nCFe><dEmi>20261214</dEmi><hEmi>093015</hEmi><cDV>7</cDV><tpAmb>2</tpAmb>"),
              std::string::npos)
        << corpo;
    EXPECT_NE(corpo.find("<infCFe versao=\"0.08\" versaoDadosEnt=\"0.08\" versaoSB=\"010000\" "
                         "Id=\"CFe35261212345678000190590000123450000421234567\">"),
              std::string::npos)
        << corpo;
    EXPECT_EQ(corpo.find("<mod>"), std::string::npos);
    EXPECT_EQ(corpo.find("Signature"), std::string::npos);
    // The closing bracket matters: obsFisco> does not match obsFiscoDet>, which the tree does know
    // and writes for the first item.
    EXPECT_EQ(corpo.find("obsFisco>"), std::string::npos);
    EXPECT_NE(corpo.find("<vCFe>48.8</vCFe>"), std::string::npos) << corpo;
    EXPECT_NE(corpo.find("<vTroco>1.2</vTroco>"), std::string::npos) << corpo;
    // Read and written again, the tree gives the same text.
    std::unique_ptr<TCFe> deNovo = LerCFe(GerarCFe(*cfe));
    ASSERT_NE(deNovo, nullptr);
    EXPECT_EQ(Corpo(GerarCFe(*deNovo)), corpo);
}

// The canonical form (C14N 1.0) of a text.
std::string Canonico(const std::string& xml)
{
    // The parsed document belongs to this function until xmlFreeDoc below.
    xmlDocPtr doc = ParseXmlText(xml);
    xmlChar* saida = nullptr;
    // Canonical text has no declaration, sorts the attributes and writes empty elements in one
    // form, so two texts that differ only in these points compare equal. The order of elements and
    // the spelling of values still count: 1.50 and 1.5 remain different. The zero before the
    // output argument leaves comments out.
    const int n = xmlC14NDocDumpMemory(doc, nullptr, XML_C14N_1_0, nullptr, 0, &saida);
    // A negative length means failure and gives an empty text. Otherwise the returned length
    // decides how many bytes are taken.
    std::string texto = n < 0 ? std::string() : std::string(reinterpret_cast<const char*>(saida), size_t(n));
    // The buffer was allocated by libxml2 and is separate from the document, so each has its own
    // release call.
    xmlFree(saida);
    xmlFreeDoc(doc);
    return texto;
}

// The names of the child elements of each group of that name, in order.
std::vector<std::vector<std::string>> Filhos(const std::string& xml, const char* grupo)
{
    std::vector<std::vector<std::string>> grupos;
    xmlDocPtr doc = ParseXmlText(xml);
    // A std::function, because the lambda has to call itself by name. It walks the siblings and
    // goes down into each element, which gives the groups in document order: entry 0 for prod is
    // the first item's, entry 1 the second's.
    std::function<void(xmlNodePtr)> visitar = [&](xmlNodePtr n) {
        for (; n; n = n->next) {
            if (n->type != XML_ELEMENT_NODE) continue;
            if (xmlStrEqual(n->name, BAD_CAST grupo)) {
                // The entry is added before its children are looked at, so a group without
                // children still counts. The names are collected before the walk goes deeper,
                // which keeps back() pointing at this group.
                grupos.emplace_back();
                for (xmlNodePtr c = n->children; c; c = c->next)
                    if (c->type == XML_ELEMENT_NODE) grupos.back().emplace_back(reinterpret_cast<const char*>(c->name));
            }
            visitar(n->children);
        }
    };
    visitar(xmlDocGetRootElement(doc));
    // The names were copied into strings, so the result does not depend on the document any
    // longer.
    xmlFreeDoc(doc);
    return grupos;
}

// The names of a that b holds too, in a's order.
std::vector<std::string> Comuns(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    // Comparing the common names taken from either side tests their relative order and ignores
    // what just one side has. With a = CNPJ, xNome, IE and b = IE, CNPJ, one call gives CNPJ, IE
    // and the other IE, CNPJ, so the orders differ.
    std::vector<std::string> r;
    for (const std::string& n : a)
        if (std::find(b.begin(), b.end(), n) != b.end()) r.push_back(n);
    return r;
}

// A CF-e read from a device and written again keeps the device's order in
// the groups where the device adds fields of its own to the input.
TEST(TCFeXML, DeviceDocumentWrittenAgainKeepsTheDevicesOrder)
{
    std::unique_ptr<TCFe> cfe = LerCFe(kCFeDispositivo);
    ASSERT_NE(cfe, nullptr);
    const std::string escrito = GerarCFe(*cfe);
    for (const char* grupo : {"ide", "emit", "prod"}) {
        const auto dispositivo = Filhos(kCFeDispositivo, grupo);
        const auto nosso = Filhos(escrito, grupo);
        // The loop uses one index for both lists, so their sizes must agree first. With two items
        // in the document, prod gives two entries on each side.
        ASSERT_EQ(nosso.size(), dispositivo.size()) << grupo;
        for (size_t i = 0; i < nosso.size(); ++i) {
            std::vector<std::string> dele = dispositivo[i];
            // The tree writes cMod where the device has mod. Without the renaming, both names
            // would drop out as not shared and their position would go unchecked.
            std::replace(dele.begin(), dele.end(), std::string("mod"), std::string("cMod"));
            EXPECT_EQ(Comuns(nosso[i], dele), Comuns(dele, nosso[i])) << grupo << " " << i;
        }
    }
}

// A CF-e in the devices' order, its values in the forms this tree writes
// them, reads and writes again to the same canonical text.
TEST(TCFeXML, DocumentInTheDevicesOrderIsWrittenAgainAsItWasRead)
{
    // Each value is already in the form the writer gives it: nCFe has no leading zeros, vCFe is
    // 38.82 and not something like 48.80 that would lose its zero, vPISST is a plain 0, and vOutro
    // in the item is present because the writer puts it there even when zero. A value added in
    // another form would fail the comparison without any loss of data.
    const std::string xml =
        "<CFe><infCFe versao=\"0.08\" versaoDadosEnt=\"0.08\" versaoSB=\"010000\" "
        "Id=\"CFe35261212345678000190599000123451234561234567\">"
        "<ide><cUF>35</cUF><cNF>123456</cNF><nserieSAT>900012345</nserieSAT><nCFe>123456</nCFe>"
        "<dEmi>20261214</dEmi><hEmi>093015</hEmi><cDV>7</cDV><tpAmb>2</tpAmb><CNPJ>16716114000172</CNPJ>"
        "<signAC>SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT</signAC>"
        "<assinaturaQRCODE>Q1JDb2RlU2lnbmF0dXJl</assinaturaQRCODE><numeroCaixa>001</numeroCaixa></ide>"
        "<emit><CNPJ>12345678000190</CNPJ><xNome>MERCADO EXEMPLO LTDA</xNome><xFant>MERCADO</xFant>"
        "<enderEmit><xLgr>RUA DAS FLORES</xLgr><nro>100</nro><xCpl>LOJA 1</xCpl><xBairro>CENTRO</xBairro>"
        "<xMun>SAO PAULO</xMun><CEP>01310100</CEP></enderEmit><IE>111222333444</IE><IM>98765</IM>"
        "<cRegTrib>3</cRegTrib><cRegTribISSQN>1</cRegTribISSQN><indRatISSQN>N</indRatISSQN></emit>"
        "<dest><CPF>12345678909</CPF></dest>"
        "<det nItem=\"1\"><prod><cProd>1001</cProd><cEAN>7891000100103</cEAN><xProd>ARROZ 5KG</xProd>"
        "<NCM>10063021</NCM><CEST>1703600</CEST><CFOP>5102</CFOP><uCom>UN</uCom><qCom>2.0000</qCom>"
        "<vUnCom>19.97</vUnCom><vProd>39.94</vProd><indRegra>A</indRegra><vDesc>1.01</vDesc><vOutro>0.00</vOutro>"
        "<vItem>38.82</vItem><vRatDesc>0.11</vRatDesc><vRatAcr>0.03</vRatAcr>"
        "<obsFiscoDet><xCampoDet>Cod. Produto ANP</xCampoDet><xTextoDet>x</xTextoDet></obsFiscoDet></prod>"
        "<imposto><vItem12741>5.43</vItem12741><ICMS><ICMS00><Orig>0</Orig><CST>00</CST><pICMS>18.00</pICMS>"
        "</ICMS00></ICMS><PIS><PISAliq><CST>01</CST><vBC>38.82</vBC><pPIS>0.0165</pPIS></PISAliq></PIS>"
        "<COFINS><COFINSAliq><CST>01</CST><vBC>38.82</vBC><pCOFINS>0.0760</pCOFINS></COFINSAliq></COFINS>"
        "</imposto></det>"
        "<total><ICMSTot><vICMS>6.98</vICMS><vProd>39.94</vProd><vDesc>1.01</vDesc><vPIS>0.64</vPIS>"
        "<vCOFINS>2.95</vCOFINS><vPISST>0</vPISST><vCOFINSST>0</vCOFINSST><vOutro>0</vOutro></ICMSTot>"
        "<vCFe>38.82</vCFe><vCFeLei12741>5.43</vCFeLei12741></total>"
        "<pgto><MP><cMP>03</cMP><vMP>40.00</vMP><cAdmC>004</cAdmC></MP><vTroco>1.18</vTroco></pgto>"
        "<infAdic><infCpl>Obrigado</infCpl></infAdic></infCFe></CFe>";
    std::unique_ptr<TCFe> cfe = LerCFe(xml);
    ASSERT_NE(cfe, nullptr);
    EXPECT_EQ(Canonico(GerarCFe(*cfe)), Canonico(xml));
}

// The check digit is a digit like any other: a coupon whose key ends in 0
// keeps its <cDV>0</cDV> when read and written again (the device's keys
// end in 0 about twice in eleven), and only a tree that was never given one
// writes none.
TEST(TCFeXML, TheCheckDigitIsWrittenWheneverTheDocumentHasOne)
{
    // The key alone describes a case; the digit to expect is taken from its end.
    struct TCaso {
        const char* chave;  // the last digit is the modulus-11 digit of the others
    };
    // The first two keys both end in 0, reached from different remainders; the other two are
    // controls with digits 1 and 7. In the first, the 43 digits weighted 2 to 9 from the right add
    // up to 649, which is 59 x 11. The test does not compute this, so a new key must be given with
    // its right digit.
    const TCaso casos[] = {
        {"35260311222333000181599000040190000066543210"},  // remainder 0
        {"35260311222333000181599000040190000026543210"},  // remainder 1
        {"35260311222333000181599000040190000010007771"},
        {"35260311222333000181599000040190000016543217"},
    };
    for (const TCaso& c : casos) {
        const std::string chave = c.chave;
        const std::string digito(1, chave.back());
        std::string xml = kCFeDispositivo;
        // The lengths belong to the texts searched for: 47 is CFe plus 44 digits, and 12 is the
        // whole cDV element. If the sample document changes and a text is no longer found, replace
        // throws because its position is npos.
        xml.replace(xml.find("CFe35261212345678000190590000123450000421234567"), 47, "CFe" + chave);
        xml.replace(xml.find("<cDV>7</cDV>"), 12, "<cDV>" + digito + "</cDV>");
        std::unique_ptr<TCFe> cfe = LerCFe(xml);
        ASSERT_NE(cfe, nullptr) << chave;
        EXPECT_EQ(cfe->infCFe->ide->cDV, digito[0] - '0') << chave;
        // The number alone cannot tell a digit 0 that was read from a field that was not set. The
        // flag carries that difference, and the writer depends on it.
        EXPECT_TRUE(cfe->infCFe->ide->cDVInformado) << chave;
        const std::string corpo = Corpo(GerarCFe(*cfe));
        // The neighbours are part of the search, so the digit must also stand in its place between
        // the time and the environment.
        EXPECT_NE(corpo.find("<hEmi>093015</hEmi><cDV>" + digito + "</cDV><tpAmb>"), std::string::npos) << chave << "\n"
                                                                                                        << corpo;
        std::unique_ptr<TCFe> deNovo = LerCFe(GerarCFe(*cfe));
        ASSERT_NE(deNovo, nullptr);
        EXPECT_EQ(Corpo(GerarCFe(*deNovo)), corpo) << chave;
    }

    // Never given a digit, or given an empty one: no element.
    EXPECT_EQ(Corpo(GerarCFe(TCFe())).find("cDV"), std::string::npos);
    std::string vazio = kCFeDispositivo;
    // An element without content counts as not given: reading it raises no error and leaves the
    // flag false, so it is gone when the tree is written again.
    vazio.replace(vazio.find("<cDV>7</cDV>"), 12, "<cDV></cDV>");
    std::unique_ptr<TCFe> semDigito = LerCFe(vazio);
    ASSERT_NE(semDigito, nullptr);
    EXPECT_FALSE(semDigito->infCFe->ide->cDVInformado);
    EXPECT_EQ(Corpo(GerarCFe(*semDigito)).find("cDV"), std::string::npos);
}

// Takes the full path from note to tree to text and back, with groups added that the filling
// leaves out. It covers variants the device document lacks, such as ICMSSN102, PISOutr, ISSQN and
// DescAcrEntr.
TEST(TCFeXML, TreeFilledFromANoteSurvivesTheRoundTrip)
{
    TNFe nfe = NotaConsumidor();
    TCFe cfe;
    cfe.PreencherComNFe(nfe);
    cfe.infCFe->versaoDadosEnt = "0.08";
    auto entrega = std::make_unique<CFe::TEntrega>();
    entrega->xLgr = "AV. BRASIL";
    entrega->UF = "SP";
    // The setter takes the group over, so the local pointer is empty afterwards; the fields are
    // filled before this call for that reason.
    cfe.infCFe->Setentrega(std::move(entrega));
    CFe::TDet& det = *cfe.infCFe->det[0];
    // ICMS is null in a new item and has to be created before its variant. PIS below needs no such
    // step, since the constructor made it.
    det.imposto->ICMS = std::make_unique<CFe::TICMS>();
    det.imposto->ICMS->ICMSSN102 = std::make_unique<CFe::TICMSSN102>();
    det.imposto->ICMS->ICMSSN102->Orig = "0";
    det.imposto->ICMS->ICMSSN102->CSOSN = "102";
    det.imposto->PIS->PISOutr = std::make_unique<CFe::TPISOutr>();
    det.imposto->PIS->PISOutr->CST = "99";
    det.imposto->PIS->PISOutr->vBC = 5.49;
    // Four decimals are needed here: rounded to two, 0.0065 would become 0.01 and the text written
    // after reading could not reveal the original value.
    det.imposto->PIS->PISOutr->pPIS = 0.0065;
    det.imposto->ISSQN = std::make_unique<CFe::TISSQN>();
    det.imposto->ISSQN->cMunFG = 3550308;
    det.imposto->ISSQN->cListServ = "14.01";
    det.prod->obsFiscoDet.Add()->xCampoDet = "xCampoDet1";
    cfe.infCFe->total->DescAcrEntr = std::make_unique<CFe::TDescAcrEntr>();
    cfe.infCFe->total->DescAcrEntr->vDescSubtot = 0.3;
    CFe::TMP* mp = cfe.infCFe->pgto->MP.Add();
    mp->cMP = "04";
    mp->vMP = 20;
    // The & and the < have a meaning of their own in XML, so this text proves that they are
    // escaped on writing and restored on reading.
    cfe.infCFe->infAdic->infCpl = "Volte sempre & obrigado <3";

    const std::string xml = GerarCFe(cfe);
    // tpAmb follows hEmi directly, which shows that no cDV is written for a tree filled from a
    // note.
    EXPECT_NE(xml.find("<cMod>65</cMod><nserieSAT>9999</nserieSAT><nCFe>421</nCFe><dEmi>20261214</dEmi>"
                       "<hEmi>093015</hEmi><tpAmb>2</tpAmb>"),
              std::string::npos)
        << xml;
    EXPECT_NE(xml.find("<CEP>1310100</CEP>"), std::string::npos);
    EXPECT_NE(xml.find("<dest><CNPJ>12345678909</CNPJ><CPF>12345678909</CPF>"), std::string::npos);

    std::unique_ptr<TCFe> lido = LerCFe(xml);
    ASSERT_NE(lido, nullptr);
    // Equal texts show that nothing written was lost or changed by the reading. The checks below
    // then look at the values in the tree itself, where an escaped & would be visible.
    EXPECT_EQ(GerarCFe(*lido), xml);
    EXPECT_EQ(lido->infCFe->infAdic->infCpl, "Volte sempre & obrigado <3");
    EXPECT_EQ(lido->infCFe->det[0]->imposto->ISSQN->cListServ, "14.01");
    EXPECT_EQ(lido->infCFe->pgto->MP[0]->GetDescricao(), "Cartão de Débito");
}

// The root element decides. The inner infCFe has the name this tree uses, yet the result is a null
// pointer and no exception, so a caller must test for null as well as catch errors.
TEST(TCFeXML, OtherDocumentGivesNoTree)
{
    EXPECT_EQ(LerCFe("<?xml version=\"1.0\"?><CFeCanc><infCFe chCanc=\"\"/></CFeCanc>"), nullptr);
}

// A conversion error deep in the tree is reported with the path to it. Each level puts its own
// name in front of the message it receives, so the outermost property comes first and the parts
// are separated by a carriage return.
TEST(TCFeXML, BadNumberNamesThePropertiesOutermostFirst)
{
    try {
        LerCFe("<CFe><infCFe><ide><nCFe>12a</nCFe></ide></infCFe></CFe>");
        FAIL() << "no error";
    } catch (const Exception& e) {
        // rfind with position 0 can match only at the start, which makes this a prefix test. The
        // wording of the conversion error after the path is left open.
        EXPECT_EQ(std::string(e.what()).rfind("Property infCFe\rProperty ide\rProperty nCFe\r", 0), 0u) << e.what();
    }
}

}  // namespace
