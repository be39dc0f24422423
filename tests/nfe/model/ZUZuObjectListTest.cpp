// The owning list: every item it holds is freed exactly once, by the list.

#include "nfe/model/ZUZuObjectList.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

// Counts live instances, so a leak or an early free shows as a wrong number.
struct Counted {
    // Shared by all instances, and therefore by all tests in this program that use the type; the
    // fixture resets it before each one.
    static int Live;
    int Value = 0;
    Counted() { ++Live; }
    // Copies must be counted too, because the destructor counts down for them as well; otherwise
    // copying a list would drive Live below zero.
    Counted(const Counted& o) : Value(o.Value) { ++Live; }
    Counted& operator=(const Counted&) = default;
    ~Counted() { --Live; }
};
int Counted::Live = 0;

using TCountedList = TZUZuObjectList<Counted>;

// TearDown runs after the locals of the test body are destroyed, so each list has already freed
// its items. A count above zero then means a leak, and one below zero means an item was destroyed
// more than once.
class ZUZuObjectListTest : public ::testing::Test {
protected:
    void SetUp() override { Counted::Live = 0; }
    void TearDown() override { EXPECT_EQ(Counted::Live, 0) << "items left alive"; }

    // Appends to whatever the list already holds. New returns a plain pointer, and the list
    // remains the owner.
    static void Fill(TCountedList& list, std::initializer_list<int> values)
    {
        for (int v : values) list.New()->Value = v;
    }
};

TEST_F(ZUZuObjectListTest, NewAndAddAppendDistinctItems)
{
    TCountedList list;
    Counted* a = list.New();
    Counted* b = list.Add();
    Counted* c = list.AddObject(std::make_unique<Counted>());
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Items(0), a);
    EXPECT_EQ(list[1], b);
    EXPECT_EQ(list.GetItem(2), c);
    EXPECT_EQ(Counted::Live, 3);
}

TEST_F(ZUZuObjectListTest, AnIndexOutsideTheListRaisesAndChangesNothing)
{
    TCountedList list;
    Fill(list, {10, 20});
    Counted* first = list[0];
    Counted* second = list[1];

    // Each operation takes the list and an index, so that the same checks run on all of them; the
    // results of the reading ones are dropped.
    const std::function<void(TCountedList&, int)> operations[] = {
        [](TCountedList& l, int i) { l.Items(i); },
        [](TCountedList& l, int i) { l.GetItem(i); },
        [](TCountedList& l, int i) { l[i]; },
        [](TCountedList& l, int i) { l.SetItem(i, std::make_unique<Counted>()); },
        [](TCountedList& l, int i) { l.Delete(i); },
    };
    // With two items, 2 is the first index past the end and -1 the last one before the start.
    for (int index : {-1, 2, 1000}) {
        for (size_t op = 0; op < std::size(operations); ++op) {
            SCOPED_TRACE("index " + std::to_string(index) + ", operation " + std::to_string(op));
            try {
                operations[op](list, index);
                ADD_FAILURE() << "no error";
            } catch (const EListError& e) {
                EXPECT_EQ(std::string(e.what()), "List index out of bounds (" + std::to_string(index) + ")");
            }
            // A wrong count ends the test here, before the reads below use indexes that may no
            // longer exist.
            ASSERT_EQ(list.Count(), 2);
            EXPECT_EQ(list[0], first);
            EXPECT_EQ(list[1], second);
            EXPECT_EQ(Counted::Live, 2);  // a refused new item is not leaked
        }
    }
}

TEST_F(ZUZuObjectListTest, SetItemFreesTheItemThatStoodThere)
{
    TCountedList list;
    Fill(list, {1, 2, 3});
    auto replacement = std::make_unique<Counted>();
    replacement->Value = 9;
    // Kept for the comparisons below, as the smart pointer is empty after the move.
    Counted* raw = replacement.get();

    list.SetItem(1, std::move(replacement));
    // Four objects exist before the call, three in the list and the replacement; freeing the old
    // item brings the count back to three.
    EXPECT_EQ(Counted::Live, 3);
    EXPECT_EQ(list[1], raw);
    EXPECT_EQ(list[1]->Value, 9);

    // The same object back in its own place stays alive.
    list.SetItem(1, std::unique_ptr<Counted>(raw));
    EXPECT_EQ(Counted::Live, 3);
    EXPECT_EQ(list[1]->Value, 9);

    // An object the list holds at another place is refused, not freed twice.
    EXPECT_THROW(list.SetItem(0, std::unique_ptr<Counted>(list[2])), EListError);
    // The temporary pointer must give up the object when the call is refused. If it freed it, Live
    // would drop to 2 and list[2] would dangle.
    EXPECT_THROW(list.AddObject(std::unique_ptr<Counted>(list[2])), EListError);
    EXPECT_EQ(Counted::Live, 3);
    EXPECT_EQ(list[0]->Value, 1);
    EXPECT_EQ(list[2]->Value, 3);

    // Null is refused before the slot is touched, so the old item survives.
    EXPECT_THROW(list.SetItem(0, nullptr), EListError);
    EXPECT_EQ(list[0]->Value, 1);
}

TEST_F(ZUZuObjectListTest, DeleteClearAndDestructionFreeTheItems)
{
    {
        TCountedList list;
        Fill(list, {1, 2, 3, 4});
        list.Delete(1);
        EXPECT_EQ(Counted::Live, 3);
        ASSERT_EQ(list.Count(), 3);
        // Later items move down: after value 2 is removed, value 3 stands at index 1.
        EXPECT_EQ(list[1]->Value, 3);
        list.Clear();
        EXPECT_EQ(Counted::Live, 0);
        EXPECT_EQ(list.Count(), 0);
        // Shows that a cleared list can be filled again, and leaves two items for the destructor
        // to free at the end of the block.
        Fill(list, {5, 6});
    }
    EXPECT_EQ(Counted::Live, 0);
}

TEST_F(ZUZuObjectListTest, AssignAndCopiesShareNoItem)
{
    TCountedList source;
    Fill(source, {1, 2});
    TCountedList target;
    Fill(target, {7, 8, 9});

    target.Assign(source);
    ASSERT_EQ(target.Count(), 2);
    EXPECT_EQ(Counted::Live, 4);  // the three old items are gone
    for (int i = 0; i < 2; ++i) {
        EXPECT_NE(target[i], source[i]);
        EXPECT_EQ(target[i]->Value, source[i]->Value);
    }

    TCountedList constructed(source);
    // Changing the source after copying shows that the copies hold their own items and not
    // pointers to these.
    source[0]->Value = 100;
    EXPECT_EQ(target[0]->Value, 1);
    EXPECT_EQ(constructed[0]->Value, 1);

    // Assigning a list to itself must keep its items; clearing the target before copying would
    // lose them.
    target.Assign(target);
    ASSERT_EQ(target.Count(), 2);
    EXPECT_EQ(target[1]->Value, 2);

    // Moving hands the items over without copying or freeing any.
    TCountedList moved(std::move(constructed));
    // Two items each in source, target and moved make six; a copying move would give eight while
    // the emptied-from list still lives.
    EXPECT_EQ(Counted::Live, 6);
    EXPECT_EQ(moved.Count(), 2);
}

}  // namespace
