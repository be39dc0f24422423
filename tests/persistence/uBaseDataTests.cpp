// Descriptors of the mapped records, record copies and the JSON and file
// forms of a record.

#include "platform/uDateUtils.h"
#include "platform/uFiles.h"

#include "persistence/uBaseData.h"
#include "persistence/uJsonUtil.h"

#include "tests/persistence/uBaseDataSample.h"
#include "tests/support/uTestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

// Checks the descriptors that tell a record class's properties, table and columns, and then what
// is built on them: values read and written as variants, record copies, and the JSON and file
// forms. A descriptor comes from ClassInfo on the class or ClassType on a record, and FindProperty
// gives one property of it. A property holds no value itself, so GetValue, SetValue and the list
// and object calls take the record to work on. FilledOrder builds the order that the copy and JSON
// tests start from, while Names flattens a descriptor into a list whose order can be compared.
std::vector<std::string> Names(const TModelClass& c)
{
    std::vector<std::string> names;
    for (const TModelProperty& p : c.Properties()) names.push_back(p.Name());
    return names;
}

// Builds a new order on each call, so a test may change or free the result without touching
// another. NRCOMANDA and ValorDesconto are left unset, and the JSON test expects both as "0".
// QtdItens is not set either; with the two items added below it is expected as "2".
std::unique_ptr<TPedidoAmostra> FilledOrder()
{
    auto p = std::make_unique<TPedidoAmostra>();
    p->NPEDIDO = 7;
    // Too large for 32 bits, so a step that narrowed the number on its way through a copy or JSON
    // would show.
    p->PROTOCOLO = 135260000012345;
    p->NOMCLIE = "José";
    // The same moment is stored as a date, a time and both together, so the JSON test can tell the
    // three text forms apart: 2026-03-03, 10:20:30 and 03/03/2026 10:20:30.
    p->DTPEDIDO = EncodeDate(2026, 3, 3);
    p->HRPEDIDO = EncodeTime(10, 20, 30, 0);
    p->DHENVIO = EncodeDateTime(2026, 3, 3, 10, 20, 30, 0);
    p->VALTOTAL = 12.5;
    p->ALIQUOTA = 18;
    p->IMPRESSO = true;
    p->SITUACAO = spFechado;
    // The length must be given: the text is 5 characters, a zero byte and 6 more, 12 in all. Built
    // from the literal alone, the string would end at the zero byte and keep 5.
    p->XML = std::string("<CFe>\0</CFe>", 12);
    p->Cliente->CODCLIE = 55;
    p->Cliente->NOME = "Maria";
    for (int i = 1; i <= 2; ++i) {
        // Add returns a pointer to a record the list goes on owning, so nothing is freed here. The
        // quantities come out as 1.5 and 3.
        TItemAmostra* it = p->Itens.Add();
        it->ITEM_ID = i;
        it->NPEDIDO = 7;
        it->DESCRICAO = "Item " + std::to_string(i);
        it->QTDE = i * 1.5;
    }
    return p;
}

}  // namespace

// ------------------------------------------------------------- descriptors

TEST(TModelClassTest, OwnPropertiesComeFirstThenInheritedEndingWithIDCopia)
{
    // The derived class adds ENDERECO, which comes first; the order's own properties follow in
    // their order and IDCopia from the base record closes the list. Code that walks Properties
    // depends on this order, as the JSON text does.
    EXPECT_EQ(Names(TPedidoEntregaAmostra::ClassInfo()),
              (std::vector<std::string>{"ENDERECO", "NPEDIDO", "NRCOMANDA", "PROTOCOLO", "NOMCLIE", "DTPEDIDO",
                                        "HRPEDIDO", "DHENVIO", "VALTOTAL", "ValorDesconto", "ALIQUOTA", "IMPRESSO",
                                        "SITUACAO", "XML", "Itens", "Cliente", "QtdItens", "IDCopia"}));
    // Descriptors are compared by address, so a class must have a single one that ClassInfo
    // returns again and again.
    EXPECT_EQ(TPedidoEntregaAmostra::ClassInfo().Parent(), &TPedidoAmostra::ClassInfo());
    const TModelClass& balcao = TPedidoBalcaoAmostra::ClassInfo();
    EXPECT_EQ(balcao.Parent(), &TPedidoAmostra::ClassInfo());
    EXPECT_EQ(balcao.Properties().front().Name(), "BALCAO");
    // One more than the parent: BALCAO is added, and the inherited properties, IDCopia among them,
    // are not listed twice.
    EXPECT_EQ(balcao.Properties().size(), TPedidoAmostra::ClassInfo().Properties().size() + 1);
    EXPECT_TRUE(TPedidoEntregaAmostra::ClassInfo().InheritsFrom(&TBaseData::ClassInfo()));
    EXPECT_FALSE(TPedidoAmostra::ClassInfo().InheritsFrom(&TPedidoEntregaAmostra::ClassInfo()));
    // The record answers its own class's descriptor through a base reference.
    TPedidoEntregaAmostra e;
    // The reference has the base type on purpose: ClassType and ClassName have to answer for the
    // object behind it, not for the declared type.
    const TBaseData& base = e;
    EXPECT_EQ(&base.ClassType(), &TPedidoEntregaAmostra::ClassInfo());
    EXPECT_EQ(base.ClassName(), "TPedidoEntregaAmostra");
}

TEST(TModelClassTest, LooksUpPropertiesByNameAndByColumnWithoutRegardToCase)
{
    const TModelClass& c = TPedidoAmostra::ClassInfo();
    // One lookup and the property it must give; a null found means that the lookup must fail.
    // ValorDesconto serves for most cases because its column, C2_Desconto, has another name, so a
    // mix-up of the two lookups shows.
    struct Case {
        const char* lookup;
        bool byColumn;
        const char* found;
    };
    const Case cases[] = {
        {"valordesconto", false, "ValorDesconto"},
        {"c2_desconto", true, "ValorDesconto"},
        {"C2_DESCONTO", false, nullptr},   // a column name is not a property name
        {"ValorDesconto", true, nullptr},  // and the other way round
        {"npedido", true, "NPEDIDO"},
        {"Cliente", true, nullptr},  // no column: invisible to the dataset walkers
        {"Cliente", false, "Cliente"},
        {"idcopia", false, "IDCopia"},
        {"NADA", false, nullptr},
    };
    for (const Case& k : cases) {
        const TModelProperty* p = k.byColumn ? c.FindPropertyByColumn(k.lookup) : c.FindProperty(k.lookup);
        if (k.found) {
            // ASSERT rather than EXPECT, since the next line dereferences the pointer.
            ASSERT_NE(p, nullptr) << k.lookup;
            EXPECT_EQ(p->Name(), k.found) << k.lookup;
        } else {
            EXPECT_EQ(p, nullptr) << k.lookup;
        }
    }
}

TEST(TModelClassTest, CarriesTheAttributesAsDeclared)
{
    const TModelClass& c = TPedidoAmostra::ClassInfo();
    ASSERT_NE(c.Table(), nullptr);
    EXPECT_EQ(c.Table()->Name(), "PEDIDO");  // written in lower case
    EXPECT_EQ(c.Table()->DisplayUser(), "Pedido");
    // A class without a table answers null, as does KeyProperty on the base record, so callers
    // have to test both before using them.
    EXPECT_EQ(TSemConstrutorAmostra::ClassInfo().Table(), nullptr);
    EXPECT_EQ(TBaseData::ClassInfo().KeyProperty(), nullptr);

    ASSERT_NE(c.KeyProperty(), nullptr);
    EXPECT_EQ(c.KeyProperty()->Name(), "NPEDIDO");
    // Unlike the table name, which is turned to upper case, the column name keeps its spelling;
    // the lookup by column still finds it because it ignores case.
    EXPECT_EQ(c.FindProperty("ValorDesconto")->FieldInfo()->Name(), "C2_Desconto");  // case kept

    const DBFieldInfo* nome = c.FindProperty("NOMCLIE")->FieldInfo();
    EXPECT_EQ(nome->DisplayUser(), "Nome do cliente");
    EXPECT_EQ(nome->FieldType(), ftString);
    EXPECT_EQ(nome->Size(), 40);
    EXPECT_FALSE(nome->Required());
    EXPECT_TRUE(nome->GridVisible());
    // The default is kept as text even though QTDE is a numeric property.
    EXPECT_EQ(TItemAmostra::ClassInfo().FindProperty("QTDE")->FieldInfo()->DefaultValue(), "1");

    // The three flags are independent of one another: NPEDIDO is a key yet not read-only, and XML
    // shows that the null-if-zero flag is not limited to numbers.
    struct Flags {
        const char* name;
        bool key, readOnly, nullIfZero;
    };
    const Flags flags[] = {
        {"NPEDIDO", true, false, false},
        {"NRCOMANDA", false, false, true},
        {"VALTOTAL", false, false, false},
        {"XML", false, false, true},
    };
    for (const Flags& f : flags) {
        const TModelProperty* p = c.FindProperty(f.name);
        EXPECT_EQ(p->IsKeyField(), f.key) << f.name;
        EXPECT_EQ(p->IsReadOnly(), f.readOnly) << f.name;
        EXPECT_EQ(p->IsNullIfZero(), f.nullIfZero) << f.name;
    }
    EXPECT_TRUE(TItemAmostra::ClassInfo().FindProperty("TOTAL")->IsReadOnly());

    // The relation leads to the item class's descriptor, the very object ClassInfo returns.
    // Generic code can therefore create items from it without naming their type, as the list test
    // further down does.
    const DBRelationInfo* rel = c.FindProperty("Itens")->RelationInfo();
    ASSERT_NE(rel, nullptr);
    EXPECT_EQ(rel->RelationType(), tr1N);
    EXPECT_EQ(rel->T(), &TItemAmostra::ClassInfo());
    EXPECT_EQ(rel->RelationTableName(), "PEDITEM");
    EXPECT_EQ(rel->RelationFieldName(), "NPEDIDO");
    // Cliente carries neither a relation nor a column, so both calls return null. That is also why
    // a lookup by column does not find it.
    EXPECT_EQ(c.FindProperty("Cliente")->RelationInfo(), nullptr);
    EXPECT_EQ(c.FindProperty("Cliente")->FieldInfo(), nullptr);
}

TEST(TModelClassTest, TellsTheTypeOfEachProperty)
{
    const TModelClass& c = TPedidoAmostra::ClassInfo();
    // Kind alone does not separate the types: dates, times and plain numbers are all tkFloat, and
    // booleans share tkEnumeration with SITUACAO. TypeName or IsBoolean settles it. QtdItens is
    // the one entry here that cannot be written.
    struct Case {
        const char* name;
        TTypeKind kind;
        const char* type;
        bool writable;
    };
    const Case cases[] = {
        {"NPEDIDO", tkInteger, "Integer", true},
        {"PROTOCOLO", tkInt64, "Int64", true},
        {"NOMCLIE", tkString, "string", true},
        {"DTPEDIDO", tkFloat, "TDate", true},
        {"HRPEDIDO", tkFloat, "TTime", true},
        {"DHENVIO", tkFloat, "TDateTime", true},
        {"VALTOTAL", tkFloat, "Double", true},
        {"IMPRESSO", tkEnumeration, "Boolean", true},
        {"SITUACAO", tkEnumeration, "TSituacaoPedido", true},
        {"XML", tkClass, "TStringStream", true},
        {"Itens", tkClass, "TObjectList<TItemAmostra>", true},
        {"Cliente", tkClass, "TClienteAmostra", true},
        {"QtdItens", tkInteger, "Integer", false},
        {"IDCopia", tkInteger, "Integer", true},
    };
    for (const Case& k : cases) {
        const TModelProperty* p = c.FindProperty(k.name);
        ASSERT_NE(p, nullptr) << k.name;
        EXPECT_EQ(p->Kind(), k.kind) << k.name;
        EXPECT_EQ(p->TypeName(), k.type) << k.name;
        EXPECT_EQ(p->IsWritable(), k.writable) << k.name;
    }
    EXPECT_TRUE(c.FindProperty("IMPRESSO")->IsBoolean());
    EXPECT_FALSE(c.FindProperty("SITUACAO")->IsBoolean());
    // Names and ordinals convert both ways: 2 gives spCancelado, and SPFECHADO gives 1 because
    // case is ignored. An unknown name gives -1 instead of raising, so the caller must check for
    // it.
    EXPECT_EQ(c.FindProperty("SITUACAO")->EnumName(2), "spCancelado");
    EXPECT_EQ(c.FindProperty("SITUACAO")->EnumValue("SPFECHADO"), 1);
    EXPECT_EQ(c.FindProperty("SITUACAO")->EnumValue("spOutro"), -1);
}

struct FormatCase {
    TFieldType type;
    int decimals;
    const char* format;
};
class DBFieldInfoFormat : public testing::TestWithParam<FormatCase> {};

// The mask is "0." followed by one zero per decimal, so 4 decimals give "0.0000" and 0 decimals
// leave "0." with its point. Other types give an empty mask even with 2 decimals: the type
// decides, not the decimals.
TEST_P(DBFieldInfoFormat, MaskOnlyForBcdColumns)
{
    const FormatCase& k = GetParam();
    DBFieldInfo f("VALOR", "Valor", k.type, false, 0, k.decimals, "", true);
    EXPECT_EQ(f.getFormat(), k.format);
}

INSTANTIATE_TEST_SUITE_P(Formats, DBFieldInfoFormat,
                         testing::Values(FormatCase{ftFMTBcd, 2, "0.00"}, FormatCase{ftFMTBcd, 0, "0."},
                                         FormatCase{ftFMTBcd, 4, "0.0000"}, FormatCase{ftFloat, 2, ""},
                                         FormatCase{ftBCD, 2, ""}, FormatCase{ftInteger, 0, ""}),
                         [](const testing::TestParamInfo<FormatCase>& info) {
                             // Test names must be unique within the suite. ftFMTBcd occurs three
                             // times, so the type number alone would clash and the decimals are
                             // added.
                             return "type" + std::to_string(int(info.param.type)) + "_decimals" +
                                    std::to_string(info.param.decimals);
                         });

// ------------------------------------------------------- values by descriptor

TEST(TModelPropertyTest, ReadsAndWritesValuesThroughVariants)
{
    TPedidoAmostra p;
    const TModelClass& c = p.ClassType();
    struct Case {
        const char* name;
        Variant in;
        Variant out;
    };
    // What goes in need not have the property's type: "42" becomes 42, "2,5" is read with a
    // decimal comma, "S" means true and an enumeration name turns into its ordinal. Null becomes 0
    // in an integer property, and the zero byte inside the XML value must survive.
    const Case cases[] = {
        {"NPEDIDO", Variant("42"), Variant(42)},
        {"PROTOCOLO", Variant(int64_t(9000000000LL)), Variant(int64_t(9000000000LL))},
        {"NOMCLIE", Variant("Ação"), Variant("Ação")},
        {"VALTOTAL", Variant("2,5"), Variant(2.5)},
        {"IMPRESSO", Variant("S"), Variant(true)},
        {"SITUACAO", Variant("spCancelado"), Variant(2)},
        {"SITUACAO", Variant(1), Variant(1)},
        {"DTPEDIDO", Variant::FromDateTime(46084), Variant::FromDateTime(46084)},
        {"XML", Variant(std::string("a\0b", 3)), Variant(std::string("a\0b", 3))},
        {"NRCOMANDA", Variant::Null(), Variant(0)},
    };
    for (const Case& k : cases) {
        const TModelProperty* prop = c.FindProperty(k.name);
        // The cases share one record and run in order. SITUACAO is written twice, first by name
        // and then as 1, so the check after the loop finds spFechado.
        prop->SetValue(p, k.in);
        EXPECT_EQ(prop->GetValue(p), k.out) << k.name;
    }
    EXPECT_EQ(p.SITUACAO, spFechado);
    EXPECT_EQ(p.XML.size(), 3u);
    // Reading a list as a value gives null, whereas writing one raises, as the next test shows.
    EXPECT_TRUE(c.FindProperty("Itens")->GetValue(p).IsNull());
}

TEST(TModelPropertyTest, RefusesValuesThatDoNotFit)
{
    TPedidoAmostra p;
    const TModelClass& c = p.ClassType();
    // Values that cannot be converted raise EConvertError. The ordinal 3 fails because it lies
    // just past spCancelado, which is 2.
    EXPECT_THROW(c.FindProperty("NPEDIDO")->SetValue(p, Variant("doze")), EConvertError);
    EXPECT_THROW(c.FindProperty("SITUACAO")->SetValue(p, Variant("spPerdido")), EConvertError);
    EXPECT_THROW(c.FindProperty("SITUACAO")->SetValue(p, Variant(3)), EConvertError);
    // Here the property is at fault, not the value: QtdItens cannot be written, and a list takes
    // no plain value. 3 would fit an integer otherwise.
    EXPECT_THROW(c.FindProperty("QtdItens")->SetValue(p, Variant(3)), Exception);
    EXPECT_THROW(c.FindProperty("Itens")->SetValue(p, Variant(3)), Exception);

    // A descriptor used on a record of another class is refused, not misread.
    TClienteAmostra outro;
    EXPECT_THROW(c.FindProperty("NOMCLIE")->SetValue(outro, Variant("x")), Exception);
    EXPECT_THROW(c.FindProperty("NOMCLIE")->GetValue(outro), Exception);
    EXPECT_THROW(c.FindProperty("Itens")->ListAppend(p, std::make_unique<TClienteAmostra>()), Exception);
    // The refused append must leave the list as it was; the record handed over did not get in.
    EXPECT_EQ(p.Itens.Count(), 0);
}

TEST(TModelPropertyTest, ListsAndRelatedRecordsAreReachedGenerically)
{
    TPedidoAmostra p;
    const TModelProperty* itens = p.ClassType().FindProperty("Itens");
    // From here on the items are made and filled through the descriptor alone, the way code that
    // knows no concrete record class has to work.
    const TModelClass* itemClass = itens->RelationInfo()->T();
    for (int i = 0; i < 3; ++i) {
        std::unique_ptr<TBaseData> item = TBaseData::NewInstance(itemClass);
        itemClass->FindProperty("ITEM_ID")->SetValue(*item, Variant(10 + i));
        // The list takes ownership with the move, so item must not be used afterwards. The ids are
        // 10, 11 and 12, hence 12 at index 2.
        itens->ListAppend(p, std::move(item));
    }
    ASSERT_EQ(itens->ListCount(p), 3);
    EXPECT_EQ(p.Itens[2]->ITEM_ID, 12);
    // ListItem gives the stored record itself, not a copy. With three items the valid indexes are
    // 0 to 2, so 3 raises.
    EXPECT_EQ(itens->ListItem(p, 1), p.Itens[1]);
    EXPECT_THROW(itens->ListItem(p, 3), Exception);
    itens->ListClear(p);
    EXPECT_EQ(p.Itens.Count(), 0);

    const TModelProperty* cliente = p.ClassType().FindProperty("Cliente");
    // GetObject lends the pointer; the order still owns the record. SetObject takes ownership of
    // what it is given, accepts null to leave the property empty, and refuses a record of another
    // class.
    EXPECT_EQ(cliente->GetObject(p), p.Cliente.get());
    cliente->SetObject(p, nullptr);
    EXPECT_EQ(p.Cliente, nullptr);
    cliente->SetObject(p, std::make_unique<TClienteAmostra>());
    EXPECT_NE(p.Cliente, nullptr);
    EXPECT_THROW(cliente->SetObject(p, std::make_unique<TItemAmostra>()), Exception);
}

TEST(TModelListTest, OwnsItsRecords)
{
    TModelList<TItemAmostra> list;
    TItemAmostra* a = list.Add();
    TItemAmostra* b = list.Add();
    // Inserting at 0 moves the others up, so the list is now c, a, b. Removing a therefore returns
    // index 1 and leaves c, b.
    TItemAmostra* c = list.Insert(0, std::make_unique<TItemAmostra>());
    EXPECT_EQ(list.IndexOf(c), 0);
    EXPECT_EQ(list.Remove(a), 1);
    EXPECT_EQ(list.Count(), 2);
    // Extract hands the record over without freeing it, so taken now owns b. Delete would be the
    // call that drops it.
    std::unique_ptr<TItemAmostra> taken = list.Extract(1);
    EXPECT_EQ(taken.get(), b);
    EXPECT_EQ(list.Count(), 1);
    // One record is left, so index 1 is already past the end. Insert is refused at 3, well beyond
    // the position after the last record.
    EXPECT_THROW(list.Delete(1), Exception);
    EXPECT_THROW(list.Insert(3, std::make_unique<TItemAmostra>()), Exception);
    int n = 0;
    for (TItemAmostra* it : list) n += it == c;
    EXPECT_EQ(n, 1);
}

// ------------------------------------------------------------ instances, copies

TEST(TBaseDataTest, NewInstanceMakesTheClassGivenAndRefusesOneWithoutPlainConstructor)
{
    std::unique_ptr<TBaseData> item = TBaseData::NewInstance(&TItemAmostra::ClassInfo());
    // The result is typed as the base record, so the cast is what proves which class was really
    // made.
    EXPECT_NE(dynamic_cast<TItemAmostra*>(item.get()), nullptr);
    std::unique_ptr<TBaseData> pedido = TBaseData::NewInstance(&TPedidoEntregaAmostra::ClassInfo());
    auto* e = dynamic_cast<TPedidoEntregaAmostra*>(pedido.get());
    ASSERT_NE(e, nullptr);
    EXPECT_NE(e->Cliente, nullptr);  // the constructor made its owned record
    EXPECT_THROW(TBaseData::NewInstance(&TSemConstrutorAmostra::ClassInfo()), Exception);
    EXPECT_THROW(TBaseData::NewInstance(nullptr), Exception);
}

TEST(TBaseDataTest, CopyIsOfTheSameClassAndOwnsItsChildren)
{
    std::unique_ptr<TPedidoAmostra> source = FilledOrder();
    // IDCopia is among the properties, so the copy is expected to carry the 3 too.
    source->setIDCopia(3);
    std::unique_ptr<TBaseData> copied = source->Copy();
    // A borrowed pointer for typed access; copied keeps the ownership and must outlive it.
    auto* copy = dynamic_cast<TPedidoAmostra*>(copied.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->NPEDIDO, 7);
    EXPECT_EQ(copy->NOMCLIE, "José");
    EXPECT_EQ(copy->DTPEDIDO, source->DTPEDIDO);
    EXPECT_TRUE(copy->IMPRESSO);
    EXPECT_EQ(copy->SITUACAO, spFechado);
    EXPECT_EQ(copy->XML, source->XML);
    EXPECT_EQ(copy->IDCopia(), 3);
    EXPECT_EQ(copy->Rascunho, "");  // not a property: not copied
    ASSERT_EQ(copy->Itens.Count(), 2);
    EXPECT_EQ(copy->Itens[1]->DESCRICAO, "Item 2");
    // Different addresses with equal contents show that the children were copied, not shared.
    EXPECT_NE(copy->Itens[0], source->Itens[0]);
    ASSERT_NE(copy->Cliente, nullptr);
    EXPECT_NE(copy->Cliente.get(), source->Cliente.get());
    EXPECT_EQ(copy->Cliente->NOME, "Maria");

    // Changing or freeing the source leaves the copy whole (a shared child
    // would be freed twice here).
    source->Itens[0]->DESCRICAO = "mudou";
    source.reset();
    EXPECT_EQ(copy->Itens[0]->DESCRICAO, "Item 1");
    EXPECT_EQ(copy->Cliente->CODCLIE, 55);
}

TEST(TBaseDataTest, CopyKeepsTheDerivedClassAndCopyObjectChecksTheDestination)
{
    TPedidoEntregaAmostra e;
    e.NPEDIDO = 9;
    e.ENDERECO = "Rua A, 10";
    std::unique_ptr<TBaseData> c = e.Copy();
    auto* copy = dynamic_cast<TPedidoEntregaAmostra*>(c.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->ENDERECO, "Rua A, 10");
    EXPECT_EQ(copy->NPEDIDO, 9);

    // Into a record of a derived class: the source's properties are written.
    TPedidoAmostra base;
    base.NPEDIDO = 4;
    // A derived destination has the source's properties and is accepted, while the unrelated class
    // below is refused. ENDERECO does not exist in the source, so it keeps "fica".
    TPedidoEntregaAmostra dest;
    dest.ENDERECO = "fica";
    TBaseData::CopyObject(base, dest);
    EXPECT_EQ(dest.NPEDIDO, 4);
    EXPECT_EQ(dest.ENDERECO, "fica");

    TClienteAmostra other;
    EXPECT_THROW(TBaseData::CopyObject(base, other), Exception);
    TBaseData::CopyObject(base, base);  // onto itself: nothing lost
    EXPECT_EQ(base.NPEDIDO, 4);
}

// ---------------------------------------------------------------------- JSON

TEST(TBaseDataJsonTest, ToJSONWritesPlainPropertiesAsTextInOrder)
{
    std::unique_ptr<TPedidoAmostra> p = FilledOrder();
    // Every value is text, numbers included, with a decimal comma in 12,5. SITUACAO, XML, Itens
    // and Cliente are left out, so a record read back from this JSON does not get them from it.
    // Order follows the descriptor.
    EXPECT_EQ(p->ToJSON().dump(), "{\"NPEDIDO\":\"7\",\"NRCOMANDA\":\"0\",\"PROTOCOLO\":\"135260000012345\","
                                  "\"NOMCLIE\":\"José\",\"DTPEDIDO\":\"2026-03-03\",\"HRPEDIDO\":\"10:20:30\","
                                  "\"DHENVIO\":\"03/03/2026 10:20:30\",\"VALTOTAL\":\"12,5\",\"ValorDesconto\":\"0\","
                                  "\"ALIQUOTA\":\"18\",\"IMPRESSO\":\"true\",\"QtdItens\":\"2\",\"IDCopia\":\"0\"}");
    p->IMPRESSO = false;
    EXPECT_EQ(p->ToJSON()["IMPRESSO"], "false");
}

TEST(TBaseDataJsonTest, FromJSONReadsBackWhatToJSONWrote)
{
    std::unique_ptr<TPedidoAmostra> p = FilledOrder();
    p->setIDCopia(12);
    // Starts as a new order, so the values checked below can only have come from the JSON.
    TPedidoAmostra back;
    EXPECT_TRUE(back.FromJSON(p->ToJSON()));
    EXPECT_EQ(back.NPEDIDO, 7);
    EXPECT_EQ(back.PROTOCOLO, 135260000012345);
    EXPECT_EQ(back.NOMCLIE, "José");
    EXPECT_EQ(back.DTPEDIDO, p->DTPEDIDO);
    EXPECT_EQ(back.HRPEDIDO, p->HRPEDIDO);
    EXPECT_EQ(back.DHENVIO, p->DHENVIO);
    EXPECT_DOUBLE_EQ(back.VALTOTAL, 12.5);
    EXPECT_TRUE(back.IMPRESSO);
    EXPECT_EQ(back.IDCopia(), 12);
    EXPECT_EQ(back.Itens.Count(), 0);  // lists have no JSON form
}

TEST(TBaseDataJsonTest, FromJSONMatchesNamesWithoutCaseAndSkipsWhatItCannotWrite)
{
    TPedidoAmostra p;
    // Mixes what a sender may write: names in other cases, numbers as numbers or text, an
    // enumeration name and a date as a plain number. RefCount and Desconhecido match no property,
    // QtdItens cannot be written and NRCOMANDA is null.
    TJSONObject j = TJSONObject::parse(
        R"({"npedido": 31, "nomclie": "Ana", "VALTOTAL": 3.25, "impresso": "True",
            "SITUACAO": "spCancelado", "DTPEDIDO": 46084, "RefCount": "9", "QtdItens": "5",
            "Desconhecido": "x", "NRCOMANDA": null, "Cliente": {"codclie": "8", "NOME": "Rui"}})");
    // The answer is true although some entries were skipped, so it does not tell that everything
    // was used.
    EXPECT_TRUE(p.FromJSON(j));
    EXPECT_EQ(p.NPEDIDO, 31);
    EXPECT_EQ(p.NOMCLIE, "Ana");
    EXPECT_DOUBLE_EQ(p.VALTOTAL, 3.25);
    EXPECT_TRUE(p.IMPRESSO);
    EXPECT_EQ(p.SITUACAO, spCancelado);
    EXPECT_EQ(p.DTPEDIDO, 46084);
    // A nested object is read into the related record, again without regard to case: codclie sets
    // CODCLIE.
    EXPECT_EQ(p.Cliente->CODCLIE, 8);
    EXPECT_EQ(p.Cliente->NOME, "Rui");
}

TEST(TBaseDataJsonTest, FromJSONRaisesOnValuesThatAreNotNumbers)
{
    struct Case {
        const char* json;
    };
    const Case cases[] = {
        {R"({"NPEDIDO": "sete"})"},    {R"({"VALTOTAL": "muito"})"}, {R"({"NPEDIDO": true})"},
        {R"({"IMPRESSO": "talvez"})"}, {R"({"DTPEDIDO": "ontem"})"},
    };
    for (const Case& k : cases) {
        // A new order for each case, so that values set before a failure cannot reach the next
        // one. JSON true is refused for an integer, although a boolean property takes "True" as
        // text.
        TPedidoAmostra p;
        EXPECT_THROW(p.FromJSON(TJSONObject::parse(k.json)), EConvertError) << k.json;
    }
    TPedidoAmostra p;
    // The array is valid JSON but not an object, which is a different error from a value that
    // cannot be converted.
    EXPECT_THROW(p.FromJSON(TJSONObject::parse("[1,2]")), EInvalidCast);
}

TEST(TBaseDataJsonTest, FileFormIsOneLineOfJsonAndReadsBack)
{
    TTempFolder dir;
    const std::string path = dir.File("pedido.json");
    std::unique_ptr<TPedidoAmostra> p = FilledOrder();
    EXPECT_TRUE(p->ToFile(path));
    // Read as raw bytes so that the line ending is compared exactly: the file must end in CR LF.
    const std::string text = ReadFileBytes(path);
    EXPECT_EQ(text, p->ToJSON().dump() + "\r\n");

    TPedidoAmostra back;
    EXPECT_TRUE(back.FromFile(path));
    EXPECT_EQ(back.NOMCLIE, "José");
    EXPECT_EQ(back.DTPEDIDO, p->DTPEDIDO);

    // Three failures, three exceptions: a missing file raises EInOutError, valid JSON that is no
    // object EInvalidCast, and text that is no JSON EConvertError.
    EXPECT_THROW(back.FromFile(dir.File("nao-existe.json")), EInOutError);
    WriteFileBytes(dir.File("lista.json"), "[1]");
    EXPECT_THROW(back.FromFile(dir.File("lista.json")), EInvalidCast);
    WriteFileBytes(dir.File("lixo.json"), "{nada");
    EXPECT_THROW(back.FromFile(dir.File("lixo.json")), EConvertError);
    // ToFile does not create missing folders; it raises instead.
    EXPECT_THROW(p->ToFile(dir.File("sem/pasta/pedido.json")), EInOutError);
}
