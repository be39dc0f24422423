// The note tree: construction defaults, deep copies, list-valued fields and
// the value kinds of its fields.

#include "nfe/model/pcnConversaoNFe.h"
#include "nfe/model/pcnNFe.h"

#include "tests/nfe/model/NFeTreeWalk.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <string>
#include <type_traits>

using namespace nfetest;

namespace {

// Checks the note tree as a whole by flattening it into a map from field path to text and
// comparing such maps. That makes new trees, copies and self-assigned trees comparable field by
// field, with the helpers here spelling and judging the values. The copying tests also compare
// object addresses, because two trees with equal text could still share an item. The later tests
// cover list access and ownership of items, the types of chosen fields and one text lookup.
std::string Ord(int ordinal) { return "ord " + std::to_string(ordinal); }

// Zero has one spelling for each kind of value in the flattened tree: quoted empty text, a plain
// number, the raw integer of a Currency and the ordinal of an enumeration. A new kind of value in
// the flattening needs its spelling added here.
bool IsZero(const std::string& value)
{
    return value == "\"\"" || value == "0" || value == "raw 0" || value == "ord 0";
}

// Reports the first differences by path instead of two dumps of a whole tree.
void ExpectSameTree(const Flat& want, const Flat& got)
{
    // Both loops share this counter, so one broken group can't flood the log: at most 20
    // differences are printed.
    int reported = 0;
    for (const auto& [path, value] : want) {
        auto it = got.find(path);
        if (it == got.end()) {
            ADD_FAILURE() << path << " missing, expected " << value;
        } else if (it->second != value) {
            ADD_FAILURE() << path << " is " << it->second << ", expected " << value;
        } else {
            // Equal values skip the counter below, so only real differences use up the limit.
            continue;
        }
        if (++reported == 20) return;
    }
    // The first loop sees only paths that are expected. This one finds the extra ones, such as
    // items left over in a target whose list was longer than the source's.
    for (const auto& [path, value] : got)
        if (!want.count(path) && ++reported <= 20) ADD_FAILURE() << path << " unexpected, " << value;
}

}  // namespace

TEST(TNFeTree, EveryGroupListsAllOfItsFields)
{
    TNFe nfe;
    FieldListChecker checker;
    checker.Walk(nfe);
    // The whole tree, not just the root: well over a hundred group classes.
    EXPECT_GT(checker.Seen.size(), 100u);
}

TEST(TNFeTree, NewTreeIsZeroExceptTheConstructorDefaults)
{
    auto nfe = std::make_unique<TNFe>();
    // The lists must be checked while the tree is untouched, because the walk below puts an item
    // into them.
    EXPECT_EQ(nfe->Det.Count(), 0);
    EXPECT_EQ(nfe->pag.Count(), 0);

    // One new item in every list, so that item defaults show up too.
    OneItemEverywhere{}.Walk(*nfe);
    const Flat flat = Flatten(*nfe);

    // Holds the fields whose starting value is worth stating, including a few zeros. Emit and Dest
    // addresses start with country 1058 and "BRASIL", but Retirada and Entrega start empty. The
    // value 255 for tBand is the largest that fits its single byte, and it is the ordinal of
    // bcNenhuma.
    const std::map<std::string, std::string> defaults = {
        {"infNFe.Versao", "0"},
        {"Emit.EnderEmit.cPais", "1058"},
        {"Emit.EnderEmit.xPais", "\"BRASIL\""},
        {"Dest.EnderDest.cPais", "1058"},
        {"Dest.EnderDest.xPais", "\"BRASIL\""},
        {"Emit.CRT", Ord(crtRegimeNormal)},
        {"Det[0].Prod.indEscala", Ord(ieNenhum)},
        {"Det[0].Prod.IndTot", Ord(itSomaTotalNFe)},
        {"Det[0].Imposto.ICMS.indDeduzDeson", Ord(tieNenhum)},
        {"pag[0].indPag", Ord(ipNenhum)},
        {"pag[0].tBand", "ord 255"},
        {"pag.vTroco", "raw 0"},
        {"agropecuario.guiaTransito.tpGuia", Ord(tpgNenhum)},
        {"Retirada.cPais", "0"},
        {"Entrega.xPais", "\"\""},
    };
    for (const auto& [path, value] : defaults) {
        auto it = flat.find(path);
        // Stops the test on a missing path, because the next line would otherwise dereference the
        // end iterator.
        ASSERT_NE(it, flat.end()) << path;
        EXPECT_EQ(it->second, value) << path;
    }
    int lists = 0;
    for (const auto& [path, value] : flat) {
        // ".Count" has six characters, so "Det.Count" is compared from position 3. The size check
        // comes first because size() - 6 would wrap around to a huge number for a shorter path and
        // make compare throw.
        if (path.size() > 6 && path.compare(path.size() - 6, 6, ".Count") == 0) {
            EXPECT_EQ(value, "1") << path;
            ++lists;
        } else if (!defaults.count(path)) {
            // Anything that is neither a count nor listed above must be zero, so a newly added
            // field with another default fails here until it is put in the list.
            EXPECT_TRUE(IsZero(value)) << path << " starts at " << value;
        }
    }
    EXPECT_EQ(lists, 24);  // every repeatable group of the layout

    // The first members that the layout's codes make easy to get wrong.
    EXPECT_EQ(nfe->Total.ISSQNtot.cRegTrib, RTISSMicroempresaMunicipal);
    // These enumeration fields passed the zero check above, so the members named here must remain
    // first in their enumerations. Being first doesn't mean having code "0":
    // RTISSMicroempresaMunicipal is written as "1".
    EXPECT_EQ(nfe->pag[0]->tPag, fpDinheiro);
    EXPECT_EQ(nfe->Det[0]->Imposto.PIS.CST, pis01);
    EXPECT_EQ(nfe->Det[0]->Imposto.COFINS.CST, cof01);
    EXPECT_EQ(nfe->Det[0]->Imposto.ISSQN.indISSRet, iirSim);
    EXPECT_EQ(nfe->Dest.indIEDest, inContribuinte);
    EXPECT_EQ(nfe->Det[0]->Imposto.IBSCBS.CST, cstNenhum);
}

// An item built without being told counts in the note's total ("1");
// only an item told otherwise stays out of it.
TEST(TNFeTree, AnItemCountsInTheNotesTotalUnlessToldOtherwise)
{
    // The value comes from a function so that each case builds its own object when it is checked.
    struct TCaso {
        const char* como;
        std::function<TpcnIndicadorTotal()> indTot;
        const char* codigo;
    };
    const TCaso casos[] = {
        {"new product", [] { return TProd().IndTot; }, "1"},
        {"new item of a note",
         [] {
             TNFe nfe;
             // The note owns the new item and destroys it on return; that is fine here because the
             // flag is returned by value.
             return nfe.Det.New()->Prod.IndTot;
         },
         "1"},
        {"told to stay out",
         [] {
             TProd p;
             p.IndTot = itNaoSomaTotalNFe;
             return p.IndTot;
         },
         "0"},
    };
    for (const TCaso& c : casos) EXPECT_EQ(indTotToStr(c.indTot()), c.codigo) << c.como;
}

TEST(TNFeTree, AssignMakesAnIndependentDeepCopy)
{
    auto source = std::make_unique<TNFe>();
    Filler(1).Fill(*source);
    // The snapshot is plain text, independent of the tree, so it stays valid after the source is
    // changed or freed.
    const Flat original = Flatten(*source);

    // The target starts with other content and longer lists: all of it must go.
    TNFe target;
    Filler(500000, 3).Fill(target);
    target.Assign(*source);
    ExpectSameTree(original, Flatten(target));
    EXPECT_EQ(target.Det.Count(), 2);
    EXPECT_EQ(target.Det[1]->Prod.DI[1]->adi.Count(), 2);

    // set_intersection needs both ranges sorted in the same order. A single common address means
    // the copy took over an object instead of duplicating it.
    const auto mine = Objects(target);
    const auto theirs = Objects(*source);
    std::vector<const void*> shared;
    std::set_intersection(mine.begin(), mine.end(), theirs.begin(), theirs.end(), std::back_inserter(shared));
    EXPECT_TRUE(shared.empty()) << shared.size() << " objects shared with the source";

    // Changing the copy leaves the source alone, and the other way round.
    target.Det[0]->Prod.cProd = "changed";
    target.Transp.Vol[0]->Lacres[0]->nLacre = "changed";
    EXPECT_EQ(Flatten(*source), original);

    // Freeing the source before reading the copy again exposes a pointer into the old tree that
    // the address comparison might have missed.
    source.reset();
    Flat afterFree = Flatten(target);
    // The two fields edited above are put back in the flattened map, so that the rest can be
    // compared with the original in one go.
    afterFree["Det[0].Prod.cProd"] = original.at("Det[0].Prod.cProd");
    afterFree["Transp.Vol[0].Lacres[0].nLacre"] = original.at("Transp.Vol[0].Lacres[0].nLacre");
    ExpectSameTree(original, afterFree);
}

TEST(TNFeTree, CopiesAndSelfAssignment)
{
    TNFe source;
    Filler(7).Fill(source);
    const Flat original = Flatten(source);

    TNFe constructed(source);
    ExpectSameTree(original, Flatten(constructed));

    // Copying usually clears the target first, which would wipe the data when source and target
    // are the same object. The check is repeated for a list, the payment list and a single item,
    // as they are assigned separately.
    source.Assign(source);
    source.Det.Assign(source.Det);
    source.pag.Assign(source.pag);
    source.Det[0]->Assign(*source.Det[0]);
    ExpectSameTree(original, Flatten(source));

    // One group of a list from another item of a different note.
    TNFe other;
    Filler(900).Fill(other);
    source.Det[0]->Assign(*other.Det[1]);
    ExpectSameTree(Flatten(*other.Det[1]), Flatten(*source.Det[0]));
    EXPECT_NE(&source.Det[0]->Prod.DI, &other.Det[1]->Prod.DI);
}

TEST(TNFeTree, WritingAListFieldCopiesTheGivenList)
{
    TNFe nfe;
    nfe.Det.New()->Prod.cProd = "old";

    TDetCollection given;
    given.New()->Prod.cProd = "A";
    given.New()->Prod.rastro.New()->nLote = "L1";
    // Remembers the address of the first item, to show later that the note got a different object
    // and that the given list kept its own.
    const TDetCollectionItem* givenFirst = given[0];

    nfe.Det = given;
    ASSERT_EQ(nfe.Det.Count(), 2);
    EXPECT_EQ(nfe.Det[0]->Prod.cProd, "A");
    EXPECT_EQ(nfe.Det[1]->Prod.rastro[0]->nLote, "L1");
    EXPECT_NE(nfe.Det[0], givenFirst);

    // The given list stays its owner's, whole and usable.
    nfe.Det[1]->Prod.rastro[0]->nLote = "L2";
    ASSERT_EQ(given.Count(), 2);
    EXPECT_EQ(given[0], givenFirst);
    EXPECT_EQ(given[1]->Prod.rastro[0]->nLote, "L1");
    given.New();
    EXPECT_EQ(nfe.Det.Count(), 2);
}

TEST(TNFeTree, PaymentsCopyTheChange)
{
    // vTroco belongs to the list itself and not to an item, so copying the items alone would lose
    // it.
    TpagCollection source;
    source.vTroco = Currency(5.5);
    auto* first = source.New();
    first->tPag = fpCartaoCredito;
    first->vPag = Currency(10.25);
    first->tBand = bcElo;
    source.New()->vPag = Currency(3);

    TNFe nfe;
    // This item must disappear in the assignment; the count below would be 3 if the source's items
    // were appended.
    nfe.pag.New();
    nfe.pag.Assign(source);
    EXPECT_EQ(nfe.pag.vTroco, Currency(5.5));
    ASSERT_EQ(nfe.pag.Count(), 2);
    EXPECT_NE(nfe.pag[0], source[0]);
    EXPECT_EQ(Flatten(*nfe.pag[0]), Flatten(*source[0]));
    EXPECT_EQ(Flatten(*nfe.pag[1]), Flatten(*source[1]));
    // The second payment never set tBand, so the copy must carry the default over too.
    EXPECT_EQ(nfe.pag[1]->tBand, bcNenhuma);

    // The same through plain assignment of the field.
    TNFe other;
    other.pag = source;
    EXPECT_EQ(other.pag.vTroco, Currency(5.5));
    EXPECT_EQ(other.pag.Count(), 2);
}

TEST(TNFeTree, ItemAccessOutsideTheListRaises)
{
    TNFe nfe;
    nfe.Det.New();
    nfe.Det.Add();
    EXPECT_NE(nfe.Det.GetItem(0), nfe.Det.GetItem(1));
    EXPECT_NE(&nfe.Det[0]->Prod, &nfe.Det[1]->Prod);
    EXPECT_NE(&nfe.Det[0]->DFeReferenciado, &nfe.Det[1]->DFeReferenciado);

    // With two items the valid indexes are 0 and 1, so 2 is the first one past the end. The pag
    // list is empty, which makes all three indexes invalid there.
    for (int index : {-1, 2, 100}) {
        SCOPED_TRACE(index);
        const std::string message = "List index out of bounds (" + std::to_string(index) + ")";
        try {
            nfe.Det.GetItem(index);
            ADD_FAILURE() << "no error";
        } catch (const EListError& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
        EXPECT_THROW(nfe.Det[index], EListError);
        EXPECT_THROW(nfe.pag.Items(index), EListError);
    }
    EXPECT_EQ(nfe.Det.Count(), 2);
}

TEST(TNFeTree, ReplacingAnItemFreesTheOldOne)
{
    // Run under AddressSanitizer/LeakSanitizer: the old item and its whole
    // subtree must be freed exactly once.
    TNFe nfe;
    Filler(3).Fill(nfe);
    auto replacement = std::make_unique<TDetCollectionItem>();
    replacement->Prod.cProd = "new";
    replacement->Prod.DI.New()->adi.New()->nDraw = "D";
    // The move below empties the smart pointer, so the address is kept here for the comparison.
    TDetCollectionItem* raw = replacement.get();
    nfe.Det.SetItem(1, std::move(replacement));
    EXPECT_EQ(nfe.Det[1], raw);
    EXPECT_EQ(nfe.Det[1]->Prod.DI[0]->adi[0]->nDraw, "D");

    // Putting an item back in its own place keeps it.
    std::unique_ptr<TDetCollectionItem> same(nfe.Det[0]);
    // The pointer wraps an item that the list still owns. SetItem has to recognise it and leave it
    // alive, since freeing the old item first would destroy the very item being stored.
    nfe.Det.SetItem(0, std::move(same));
    EXPECT_EQ(nfe.Det[0]->Prod.cProd.empty(), false);

    // An item that the list already holds elsewhere would be freed twice.
    std::unique_ptr<TDetCollectionItem> again(nfe.Det[0]);
    // The refused item still belongs to the list at index 0. It must be let go without being
    // freed, or Clear below would free it a second time.
    EXPECT_THROW(nfe.Det.SetItem(1, std::move(again)), EListError);
    EXPECT_EQ(nfe.Det[1], raw);

    nfe.Det.Clear();
    EXPECT_EQ(nfe.Det.Count(), 0);
}

TEST(TNFeTree, FieldsKeepTheirValueKind)
{
    // Fixed-point with four decimals, doubles and day counts as each field's
    // kind says; a change of kind changes what the XML writer rounds.
    static_assert(std::is_same_v<decltype(TProd::qCom), Currency>);
    static_assert(std::is_same_v<decltype(TProd::vProd), Currency>);
    static_assert(std::is_same_v<decltype(TProd::vUnCom), double>);
    static_assert(std::is_same_v<decltype(TProd::vUnTrib), double>);
    static_assert(std::is_same_v<decltype(TICMS::pICMS), Currency>);
    static_assert(std::is_same_v<decltype(TgIBSUF::pIBSUF), double>);
    static_assert(std::is_same_v<decltype(TICMSTot::vNF), Currency>);
    static_assert(std::is_same_v<decltype(TTotal::vNFTot), double>);
    static_assert(std::is_same_v<decltype(TinfNFe::Versao), double>);
    static_assert(std::is_same_v<decltype(Tcana::qTotMes), double>);
    static_assert(std::is_same_v<decltype(TForDiaCollectionItem::qtde), Currency>);
    static_assert(std::is_same_v<decltype(TCredPresumidoCollectionItem::pCredPresumido), double>);
    static_assert(std::is_same_v<decltype(TgCompraGov::pRedutor), double>);
    static_assert(std::is_same_v<decltype(TpagCollection::vTroco), Currency>);
    static_assert(std::is_same_v<decltype(TRefNFP::modelo), std::string>);
    static_assert(std::is_same_v<decltype(TveicProd::pesoL), std::string>);
    static_assert(sizeof(TpcnBandeiraCartao) == 1);

    TNFe nfe;
    auto* item = nfe.Det.New();
    // Currency stores the value times 10000 as an integer, so 1.2345 is held as 12345 and 18.25 as
    // 182500. The double on the next line keeps all eight decimals, which a Currency would round
    // to four.
    item->Prod.qCom = 1.2345;
    item->Prod.vUnCom = 1.23456789;
    item->Imposto.ICMS.pICMS = 18.25;
    nfe.Total.ICMSTot.vNF = 1234.5678;
    EXPECT_EQ(item->Prod.qCom.Raw(), 12345);
    EXPECT_EQ(item->Prod.vUnCom, 1.23456789);
    EXPECT_EQ(item->Imposto.ICMS.pICMS.Raw(), 182500);
    EXPECT_EQ(nfe.Total.ICMSTot.vNF.Raw(), 12345678);
}

TEST(TveicProd, CombDescricao)
{
    // The text is read as a number, so "2" finds the same entry as "02" and is shown with two
    // digits. Numbers outside the table, such as 0, 19 and -1, and text that isn't wholly numeric,
    // such as "2X", come back unchanged.
    const struct {
        const char* tpComb;
        const char* descricao;
    } cases[] = {
        {"01", "01 - ALCOOL"},
        {"02", "02 - GASOLINA"},
        {"2", "02 - GASOLINA"},
        {"11", "11 - VIDE/CAMPO/OBSERVACAO"},
        {"17", "17 - GASOLINA/ALCOOL/GAS NATURAL"},
        {"18", "18 - GASOLINA/ELETRICO"},
        {"19", "19"},
        {"0", "0"},
        {"-1", "-1"},
        {"", ""},
        {"X", "X"},
        {"2X", "2X"},
    };
    for (const auto& c : cases) {
        TveicProd veiculo;
        veiculo.tpComb = c.tpComb;
        EXPECT_EQ(veiculo.CombDescricao(), c.descricao) << "tpComb \"" << c.tpComb << "\"";
    }
}
