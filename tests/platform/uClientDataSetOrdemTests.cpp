// In-memory datasets as the screens' lists use them: an index on a field
// (descending too) that keeps posted records in place, a filter that hides
// records from the cursor, the count and the sums but not from the data
// packet nor the change log, and the links a grid hears changes through.

#include "platform/db/uClientDataSet.h"
#include "platform/db/uDisplayText.h"
#include "platform/uSysUtils.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Items of a sale as the item-cancellation list keeps them.
class ListaItens : public ::testing::Test {
protected:
    void SetUp() override
    {
        cds.FieldDefs().Add("seq", ftInteger);
        cds.FieldDefs().Add("Descricao", ftString, 40);
        cds.FieldDefs().Add("VL_TOTAL", ftFloat);
        cds.FieldDefs().Add("STATUS_ENVIADO", ftInteger);
        cds.CreateDataSet();
        for (auto [seq, descr, total, enviado] : std::vector<std::tuple<int, const char*, double, int>>{
                 {2, "feijao", 8.49, 1}, {1, "Arroz", 25.90, 0}, {3, "Sal", 17.98, -1}})
            Adiciona(seq, descr, total, enviado);
    }
    void Adiciona(int seq, const char* descr, double total, int enviado)
    {
        cds.Append();
        cds.FieldByName("seq").SetAsInteger(seq);
        cds.FieldByName("Descricao").SetAsString(descr);
        cds.FieldByName("VL_TOTAL").SetAsFloat(total);
        if (enviado >= 0) cds.FieldByName("STATUS_ENVIADO").SetAsInteger(enviado);
        cds.Post();
    }
    // The visible records' sequences in cursor order.
    std::string Ordem()
    {
        std::string s;
        const int recno = cds.RecNo();
        for (cds.First(); !cds.Eof(); cds.Next()) s += std::to_string(cds.FieldByName("seq").AsInteger());
        if (recno > 0) cds.SetRecNo(recno);
        return s;
    }

    TClientDataSet cds;
};

TEST_F(ListaItens, AnIndexOrdersTheRecordsAndPostedRecordsTakeTheirPlace)
{
    EXPECT_EQ(Ordem(), "213") << "arrival order without an index";

    cds.AddIndex("idxSeq", "seq", ixDescending);
    cds.SetIndexName("idxSeq");
    EXPECT_EQ(Ordem(), "321");

    // A new item goes to its place and the cursor goes with it.
    Adiciona(5, "leite", 4.79, 0);
    EXPECT_EQ(cds.FieldByName("seq").AsInteger(), 5);
    EXPECT_EQ(cds.RecNo(), 1);
    Adiciona(4, "oleo", 7.99, 0);
    EXPECT_EQ(cds.RecNo(), 2);
    EXPECT_EQ(Ordem(), "54321");

    // An edited key moves the record, with the cursor.
    ASSERT_TRUE(cds.Locate("seq", Variant(1)));
    cds.Edit();
    cds.FieldByName("seq").SetAsInteger(9);
    cds.Post();
    EXPECT_EQ(cds.RecNo(), 1);
    EXPECT_EQ(Ordem(), "95432");

    // Case matters unless the index says otherwise; ties keep arrival order.
    cds.SetIndexFieldNames("Descricao");
    EXPECT_EQ(Ordem(), "93254") << "capitals sort before the small letters";
    cds.AddIndex("idxNome", "Descricao", ixCaseInsensitive);
    cds.SetIndexName("idxNome");
    EXPECT_EQ(Ordem(), "92543");

    cds.SetIndexName("");
    EXPECT_EQ(Ordem(), "29354") << "back to arrival order";
    EXPECT_THROW(cds.SetIndexName("idxNenhum"), EDatabaseError);

    // The index survives a reload of the data.
    cds.SetIndexName("idxSeq");
    const TDataPacket dados = cds.Data();
    EXPECT_EQ(dados.Rows[0][0].AsInteger(), 2) << "the packet keeps arrival order";
    cds.SetData(dados);
    EXPECT_EQ(Ordem(), "95432");
}

TEST_F(ListaItens, AFilterHidesRecordsFromCursorCountAndSumsOnly)
{
    EXPECT_DOUBLE_EQ(cds.Sum("VL_TOTAL"), 8.49 + 25.90 + 17.98);
    cds.AddIndex("idxSeq", "seq", ixDescending);
    cds.SetIndexName("idxSeq");

    // The sales not transmitted: STATUS_ENVIADO 0 or empty.
    cds.OnFilterRecord = [](TClientDataSet& ds) {
        const TField& f = ds.FieldByName("STATUS_ENVIADO");
        return f.IsNull() || f.AsInteger() == 0;
    };
    cds.SetFiltered(true);
    EXPECT_EQ(cds.RecordCount(), 2);
    EXPECT_EQ(Ordem(), "31");
    EXPECT_DOUBLE_EQ(cds.Sum("VL_TOTAL"), 25.90 + 17.98);
    EXPECT_FALSE(cds.Locate("seq", Variant(2))) << "a hidden record is not found";
    EXPECT_EQ(cds.Data().Rows.size(), 3u) << "the packet holds every record";

    // A record edited out of the filter leaves the view; one added into it
    // joins at its place.
    ASSERT_TRUE(cds.Locate("seq", Variant(1)));
    cds.Edit();
    cds.FieldByName("STATUS_ENVIADO").SetAsInteger(1);
    cds.Post();
    EXPECT_EQ(Ordem(), "3");
    Adiciona(4, "oleo", 7.99, 0);
    Adiciona(0, "sal", 2.00, 1);
    EXPECT_EQ(Ordem(), "43");
    EXPECT_EQ(cds.ChangeCount(), 5) << "hidden records stay in the change log";

    // Deleting a visible record keeps the hidden ones.
    cds.First();
    cds.Delete();
    EXPECT_EQ(Ordem(), "3");

    cds.SetFiltered(false);
    EXPECT_EQ(Ordem(), "3210");
    EXPECT_EQ(cds.RecNo(), 1) << "switching the filter goes to the first record";
    EXPECT_DOUBLE_EQ(cds.Sum("VL_TOTAL"), 17.98 + 8.49 + 25.90 + 2.00);
    EXPECT_THROW(cds.Sum("NAO_EXISTE"), EDatabaseError);
}

class TLinkGravado : public IDataSetLink {
public:
    void DataSetChanged() override { eventos += "C"; }
    void RecordMoved() override { eventos += "M"; }
    void DataSetDestroyed() override { eventos += "D"; }
    std::string eventos;
};

TEST_F(ListaItens, LinksHearChangesAndMovesOnceABatchEnds)
{
    TLinkGravado link;
    cds.AddLink(&link);
    cds.First();
    cds.Next();
    cds.Next();
    cds.Next();  // at the end: no move
    EXPECT_EQ(link.eventos, "MMM");

    link.eventos.clear();
    Adiciona(7, "leite", 4.79, 0);
    cds.Delete();
    EXPECT_EQ(link.eventos, "CC");

    // A batch between DisableControls and EnableControls is told once.
    link.eventos.clear();
    cds.DisableControls();
    cds.DisableControls();
    for (cds.First(); !cds.Eof(); cds.Next()) {
        cds.Edit();
        cds.FieldByName("VL_TOTAL").SetAsFloat(1);
        cds.Post();
    }
    cds.EnableControls();
    EXPECT_EQ(link.eventos, "");
    cds.EnableControls();
    EXPECT_EQ(link.eventos, "CM");

    link.eventos.clear();
    cds.RemoveLink(&link);
    cds.First();
    EXPECT_EQ(link.eventos, "");

    TLinkGravado ultimo;
    {
        TClientDataSet outro;
        outro.AddLink(&ultimo);
    }
    EXPECT_EQ(ultimo.eventos, "D");
}

TEST(DisplayText, FollowsTheFieldTypeAndTheDisplayFormat)
{
    struct TCaso {
        Variant valor;
        TFieldType tipo;
        const char* formato;
        const char* esperado;
    };
    const TCaso casos[] = {
        {Variant(1234.5), ftFloat, "###,###,##0.00", "1.234,50"},
        {Variant(0.005), ftFloat, "###,##0.00", "0,01"},
        {Variant(2.5), ftFloat, "", "2,5"},
        {Variant(1.5), ftFloat, "###,##0.####", "1,5"},
        {Variant(), ftFloat, "###,##0.00", ""},
        {Variant(int64_t(7)), ftLargeint, "", "7"},
        {Variant::FromDateTime(EncodeDate(2026, 3, 3)), ftDate, "", "03/03/2026"},
        {Variant::FromDateTime(EncodeTime(14, 5, 9, 0)), ftTime, "hh:mm", "14:05"},
        {Variant::FromDateTime(EncodeTime(14, 5, 9, 0)), ftTime, "", "14:05:09"},
        {Variant("ARROZ"), ftString, "###,##0.00", "ARROZ"},
        {Variant("ARROZ"), ftUnknown, "###,##0.00", "ARROZ"},
    };
    for (const auto& c : casos) EXPECT_EQ(DisplayText(c.valor, c.tipo, c.formato), c.esperado) << c.esperado;
}

}  // namespace
