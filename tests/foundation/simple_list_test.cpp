#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/SimpleList.h"
#include "foundation/baseString.h"

namespace {

template <class List>
std::vector<int> ListItems(const List& list)
{
    return std::vector<int>(list.begin(), list.end());
}

// Counts live instances, so tests can see that every element is destroyed exactly once.
struct Tracked {
    static inline int s_live = 0;
    int value = 0;
    Tracked() { ++s_live; }
    Tracked(int v) : value(v) { ++s_live; }  // NOLINT: converting on purpose
    Tracked(const Tracked& o) : value(o.value) { ++s_live; }
    Tracked& operator=(const Tracked&) = default;
    ~Tracked() { --s_live; }
    bool operator==(const Tracked& o) const { return value == o.value; }
};

}  // namespace

TEST(SimpleListDynamic, NullListIsEmptyAndGrowsByOneStep)
{
    SimpleListDynamic<int, 4, 0> list;
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetCapacity(), 0);
    EXPECT_EQ(list.GetData(), nullptr);
    EXPECT_EQ(list.Find(1), -1);
    const int expected_capacity[] = {4, 4, 4, 4, 8, 8, 8, 8, 12};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(list.Add(i * 10), i);
        EXPECT_EQ(list.GetCapacity(), expected_capacity[i]) << "after add " << i + 1;
    }
    EXPECT_EQ(ListItems(list), (std::vector<int>{0, 10, 20, 30, 40, 50, 60, 70, 80}));
}

TEST(SimpleListDynamic, GrowthStepIsTheTemplateArgument)
{
    SimpleListDynamic<int, 1, 0> by_one;
    SimpleListDynamic<int, 32, 0> by_32;
    for (int i = 0; i < 3; ++i) {
        by_one.Add(i);
        by_32.Add(i);
    }
    EXPECT_EQ(by_one.GetCapacity(), 3);
    EXPECT_EQ(by_32.GetCapacity(), 32);
}

TEST(SimpleListDynamic, InsertAcceptsIndicesZeroToCount)
{
    SimpleListDynamic<int> list;
    list.Insert(1, 5);  // beyond the count of a null list: nothing
    EXPECT_EQ(list.GetCount(), 0);
    list.Insert(0, 2);
    list.Insert(0, 1);
    list.Insert(2, 4);  // at count: appends
    list.Insert(2, 3);
    list.Insert(5, 9);  // count + 1: nothing
    list.Insert(-1, 9);
    EXPECT_EQ(ListItems(list), (std::vector<int>{1, 2, 3, 4}));
    list.Insert(1, list[3]);  // a value that is one of the list's own elements, with growth
    EXPECT_EQ(ListItems(list), (std::vector<int>{1, 4, 2, 3, 4}));
}

// Adding one of the list's own elements copies it before the block moves, whether the list is full
// (the block grows and its elements move out) or has room.
TEST(SimpleListDynamic, AddOfAnOwnElementAppendsItsValueWithOrWithoutGrowth)
{
    struct Case {
        int count;  // elements before the add; the growth step is 4
        int source;
    };
    const Case cases[] = {{4, 0}, {4, 3}, {8, 5}, {3, 1}, {1, 0}};
    for (const Case& c : cases) {
        SimpleListDynamic<std::string> list;
        for (int i = 0; i < c.count; ++i) list.Add(std::string(40, char('a' + i)));  // held on the heap
        const std::string expected = list[c.source];
        EXPECT_EQ(list.Add(list[c.source]), c.count);
        ASSERT_EQ(list.GetCount(), c.count + 1);
        EXPECT_EQ(list[c.count], expected) << c.count << " elements, source " << c.source;
        EXPECT_EQ(list[c.source], expected);
    }
}

TEST(SimpleListDynamic, RemoveAndRemoveAtKeepOrderAndIgnoreWhatIsNotThere)
{
    SimpleListDynamic<int> list;
    for (int v : {1, 2, 3, 2, 5}) list.Add(v);
    list.Remove(2);
    EXPECT_EQ(ListItems(list), (std::vector<int>{1, 3, 2, 5}));
    list.Remove(7);
    list.RemoveAt(4);
    list.RemoveAt(-1);
    EXPECT_EQ(ListItems(list), (std::vector<int>{1, 3, 2, 5}));
    list.RemoveAt(0);
    EXPECT_EQ(ListItems(list), (std::vector<int>{3, 2, 5}));
    list.RemoveAtUnordered(0);
    EXPECT_EQ(ListItems(list), (std::vector<int>{5, 2}));
    list.RemoveAtUnordered(1);
    EXPECT_EQ(ListItems(list), (std::vector<int>{5}));
    EXPECT_EQ(list.GetCapacity(), 8);  // removals never shrink
}

TEST(SimpleListDynamic, AtGrowsByOneStepWithoutChangingTheCount)
{
    SimpleListDynamic<int> table;
    table.Resize(3);
    table.SetCount(3);
    *table.At(0) = 7;
    *table.At(2) = 9;
    int* slot = table.At(3);  // at the capacity: one step more
    ASSERT_NE(slot, nullptr);
    *slot = 11;
    EXPECT_EQ(table.GetCapacity(), 7);
    EXPECT_EQ(table.GetCount(), 3);
    EXPECT_EQ(*table.At(0), 7);
    EXPECT_EQ(*table.At(3), 11);
    EXPECT_EQ(*table.At(5), 0);  // a fresh slot reads zero
    *table.At(16) = 1;  // further than one step: still inside the block
    EXPECT_EQ(table.GetCapacity(), 19);
    EXPECT_EQ(*table.At(3), 11);  // growth keeps slots written beyond the count
    EXPECT_EQ(table.At(-1), nullptr);
}

TEST(SimpleListDynamic, ResizeKeepsTheFirstElementsAndZeroFreesTheBlock)
{
    SimpleListDynamic<int> list;
    for (int v : {1, 2, 3, 4, 5}) list.Add(v);
    list.Resize(3);
    EXPECT_EQ(list.GetCapacity(), 3);
    EXPECT_EQ(ListItems(list), (std::vector<int>{1, 2, 3}));
    list.Resize(6);
    EXPECT_EQ(list.GetCapacity(), 6);
    EXPECT_EQ(list.GetCount(), 3);
    list.Clear();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetCapacity(), 6);  // emptying keeps the block
    list.Resize(0);
    EXPECT_EQ(list.GetData(), nullptr);
}

TEST(SimpleListDynamic, DeleteAllDeletesOwnedElements)
{
    Tracked::s_live = 0;
    {
        SimpleListDynamic<Tracked*> owned;
        for (int i = 0; i < 5; ++i) owned.Add(new Tracked(i));
        EXPECT_EQ(Tracked::s_live, 5);
        owned.DeleteAll();
        EXPECT_EQ(Tracked::s_live, 0);
        EXPECT_EQ(owned.GetCount(), 0);
    }
}

TEST(SimpleListDynamic, OwningElementsAreCopiedAndDestroyedOnce)
{
    Tracked::s_live = 0;
    {
        SimpleListDynamic<Tracked> list;
        for (int i = 0; i < 6; ++i) list.Add(Tracked(i));
        list.RemoveAt(1);
        list.Insert(0, Tracked(42));
        SimpleListDynamic<Tracked> copy(list);
        SimpleListDynamic<Tracked> moved(std::move(list));
        EXPECT_EQ(moved.GetCount(), 6);
        EXPECT_EQ(copy.GetCount(), 6);
        EXPECT_EQ(copy[0].value, 42);
        EXPECT_EQ(copy[2].value, 2);
        copy = moved;
        const auto& self = copy;  // self-assignment, as it happens through references
        copy = self;
        EXPECT_EQ(copy[5].value, 5);
    }
    EXPECT_EQ(Tracked::s_live, 0);

    SimpleListDynamic<baseString> names;
    for (const char* n : {"alpha", "beta", "gamma", "delta", "epsilon"}) names.Add(baseString(n));
    names.Remove(baseString("beta"));
    EXPECT_EQ(names.Find(baseString("epsilon")), 3);
    EXPECT_STREQ(names[0].c_str(), "alpha");
}

TEST(SimpleListStatic, HoldsExactlyItsCountAndResizeKeepsTheFirstElements)
{
    SimpleListStatic<int> list;
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetData(), nullptr);
    for (int v : {1, 2, 3, 4}) list.Add(v);
    list.Insert(0, 0);
    list.Insert(6, 9);  // beyond the count: nothing
    EXPECT_EQ(ListItems(list), (std::vector<int>{0, 1, 2, 3, 4}));
    list.Resize(2);
    EXPECT_EQ(ListItems(list), (std::vector<int>{0, 1}));
    list.Resize(4);
    EXPECT_EQ(ListItems(list), (std::vector<int>{0, 1, 0, 0}));
    list.RemoveAt(0);
    EXPECT_EQ(ListItems(list), (std::vector<int>{1, 0, 0}));
    SimpleListStatic<int> copy(list);
    copy[0] = 5;
    EXPECT_EQ(list[0], 1);
    list.Resize(0);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(copy.GetCount(), 3);
}
