// JSON helpers: pair lookups, parsing, lists of records and datasets.

#include "platform/db/uClientDataSet.h"
#include "platform/uDateUtils.h"

#include "persistence/uJsonUtil.h"

#include "tests/persistence/uBaseDataSample.h"

#include <gtest/gtest.h>

TEST(TJsonUtilTest, FindsPairsWithoutRegardToCase)
{
    // NOME carries outer spaces, and TEXTO holds the word true as a string beside the real literal
    // in ATIVO, so that trimming and type checks show in the results.
    TJSONObject o = TJSONObject::parse(
        R"({"NOME": "  Ana  ", "VALOR": 2.5, "ATIVO": true, "TEXTO": "true", "SUB": {"A": 1}, "NADA": null})");
    EXPECT_TRUE(TJsonUtil::ExisteCampo(o, "nome"));
    EXPECT_FALSE(TJsonUtil::ExisteCampo(o, "nom"));

    struct Case {
        const char* name;
        bool objeto;
        const char* text;
    };
    // With objeto false the value comes as trimmed text; with true it comes as JSON, so a string
    // keeps its quotes and inner spaces. A null pair and an absent one both give empty text, and
    // only ExisteCampo could tell them apart.
    const Case cases[] = {
        {"nome", false, "Ana"},   {"nome", true, "\"  Ana  \""}, {"valor", false, "2.5"}, {"sub", true, "{\"A\":1}"},
        {"ativo", false, "true"}, {"nada", false, ""},           {"ausente", false, ""},
    };
    for (const Case& k : cases) EXPECT_EQ(TJsonUtil::LerCampo(o, k.name, k.objeto), k.text) << k.name;

    EXPECT_TRUE(TJsonUtil::LerCampoBoolean(o, "ativo", false));
    // The default passed is true, so the false shows that the default serves absent pairs and not
    // values of another type.
    EXPECT_FALSE(TJsonUtil::LerCampoBoolean(o, "texto", true));  // the text "true" is not the literal
    EXPECT_TRUE(TJsonUtil::LerCampoBoolean(o, "ausente", true));
    EXPECT_FALSE(TJsonUtil::LerCampoBoolean(o, "ausente", false));
}

TEST(TJsonUtilTest, ParsesObjectsAndArrays)
{
    // In the raw literal the value holds two backslashes and a quote, which strict JSON would read
    // as an escaped backslash followed by the end of the string. The sequence is removed before
    // parsing, leaving "xy".
    TJSONObject o = TJsonUtil::StringToJson(R"({"A": "x\\"y", "B": 1})");
    ASSERT_TRUE(o.is_object());
    EXPECT_EQ(o["A"], "xy");  // the twice-quoted \\" goes
    // Malformed text gives a null value without raising, while valid JSON of the wrong kind raises
    // EInvalidCast. Callers must handle both.
    EXPECT_TRUE(TJsonUtil::StringToJson("{nada").is_null());
    EXPECT_THROW(TJsonUtil::StringToJson("[1]"), EInvalidCast);

    // Empty text is not treated as malformed: it yields an empty array, not null.
    TJSONArray empty = TJsonUtil::StringToJSONArray("");
    EXPECT_TRUE(empty.is_array());
    EXPECT_TRUE(empty.empty());
    TJSONArray a = TJsonUtil::StringToJSONArray(R"([true, false, "ç"])");
    ASSERT_EQ(a.size(), 3u);
    EXPECT_TRUE(a[0].is_boolean());
    EXPECT_EQ(a[2], "ç");
    EXPECT_TRUE(TJsonUtil::StringToJSONArray("[1,").is_null());
    EXPECT_THROW(TJsonUtil::StringToJSONArray(R"({"A":1})"), EInvalidCast);
}

TEST(TJsonUtilTest, ListsOfRecordsBecomeArraysInOrder)
{
    TModelList<TItemAmostra> list;
    list.Add()->ITEM_ID = 5;
    list.Add()->ITEM_ID = 6;
    TJSONArray a = TJsonUtil::ListToJSONArray(list);
    ASSERT_EQ(a.size(), 2u);
    // Record properties come out as text, even integers, whereas the dataset conversion tested
    // below keeps ID as a number.
    EXPECT_EQ(a[0]["ITEM_ID"], "5");
    EXPECT_EQ(a[1]["ITEM_ID"], "6");
    EXPECT_TRUE(TJsonUtil::ObjectToJSON<TItemAmostra>(nullptr).is_null());
    EXPECT_TRUE(TJsonUtil::ListToJSONArray(TModelList<TItemAmostra>()).empty());
}

TEST(TJsonUtilTest, DatasetRecordsBecomeObjectsWithTypedValues)
{
    TClientDataSet cds;
    cds.FieldDefs().Add("ID", ftInteger);
    cds.FieldDefs().Add("NOME", ftString, 20);
    cds.FieldDefs().Add("VALOR", ftFloat);
    cds.FieldDefs().Add("DATA", ftDate);
    cds.CreateDataSet();
    EXPECT_TRUE(TJsonUtil::ClientDataSet_To_JSONArray(cds).empty());

    cds.Append();
    cds.FieldByName("ID").SetAsInteger(1);
    cds.FieldByName("NOME").SetAsString("Ana");
    cds.FieldByName("VALOR").SetAsFloat(2.5);
    cds.FieldByName("DATA").SetAsDateTime(EncodeDate(2026, 3, 3));
    cds.Post();
    // Only ID is set, so the other columns stay null and must not turn into empty text or 0.
    cds.Append();
    cds.FieldByName("ID").SetAsInteger(2);
    cds.Post();

    TJSONArray a = TJsonUtil::ClientDataSet_To_JSONArray(cds);
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[0]["ID"], 1);
    EXPECT_EQ(a[0]["NOME"], "Ana");
    EXPECT_EQ(a[0]["VALOR"], 2.5);
    EXPECT_EQ(a[0]["DATA"], "03/03/2026");
    EXPECT_TRUE(a[1]["NOME"].is_null());
    EXPECT_TRUE(a[1]["VALOR"].is_null());
    // The conversion moves the dataset's own cursor and leaves it at the end, so a caller must
    // reposition before reading the records again.
    EXPECT_TRUE(cds.Eof());
}
