#include <gtest/gtest.h>

#include <type_traits>
#include <vector>

#include "foundation/TArray.h"
#include "foundation/baseString.h"

namespace {

template <class A>
std::vector<int> TArrayItems(const A& a)
{
    return std::vector<int>(a.begin(), a.end());
}

std::vector<std::string> Texts(const TArray<baseString>& a)
{
    std::vector<std::string> texts;
    for (const baseString& s : a) texts.emplace_back(s.c_str());
    return texts;
}

}  // namespace

TEST(TArray, CapacityDoublesFromFourOrJumpsToWhatIsNeeded)
{
    struct Case {
        const char* name;
        int32_t start_count;  // single adds first
        int32_t insert_copies;  // then one insert of this many copies (0: none)
        int32_t capacity;
    };
    const Case cases[] = {
        {"one add", 1, 0, 4},       {"five adds", 5, 0, 8},        {"nine adds", 9, 0, 16},
        {"seventeen adds", 17, 0, 32}, {"ten copies into empty", 0, 10, 10}, {"three copies at 3", 3, 3, 8},
        {"twenty copies at 5", 5, 20, 25},
    };
    for (const Case& c : cases) {
        TArray<int> a;
        for (int i = 0; i < c.start_count; ++i) a.Add(i);
        if (c.insert_copies) a.Insert(a.GetCount(), c.insert_copies, -1);
        EXPECT_EQ(a.GetCapacity(), c.capacity) << c.name;
        EXPECT_EQ(a.GetCount(), c.start_count + c.insert_copies) << c.name;
    }
    TArray<int> a;
    a.Insert(0, 10, 7);
    EXPECT_EQ(TArrayItems(a), std::vector<int>(10, 7));
}

TEST(TArray, InsertPlacesCopiesAtTheIndexAndIgnoresBadArguments)
{
    TArray<int> a;
    for (int v : {1, 2, 3}) a.Add(v);
    a.Insert(1, 2, 9);  // grows: 3 + 2 > 4
    EXPECT_EQ(TArrayItems(a), (std::vector<int>{1, 9, 9, 2, 3}));
    a.Insert(5, 1, 4);  // at the count: appends, in place
    a.Insert(0, 1, 0);
    a.Insert(8, 1, 5);  // beyond the count
    a.Insert(-1, 1, 5);
    a.Insert(0, 0, 5);
    EXPECT_EQ(TArrayItems(a), (std::vector<int>{0, 1, 9, 9, 2, 3, 4}));
    a.Insert(0, 1, a[6]);  // a value that is one of the array's own elements
    EXPECT_EQ(a[0], 4);
}

TEST(TArray, RemoveTakesTheFirstEqualElementOrNothing)
{
    TArray<int> a;
    for (int v : {5, 6, 5, 7}) a.Add(v);
    a.Remove(5);
    EXPECT_EQ(TArrayItems(a), (std::vector<int>{6, 5, 7}));
    a.Remove(42);
    EXPECT_EQ(TArrayItems(a), (std::vector<int>{6, 5, 7}));
    EXPECT_EQ(a.GetCapacity(), 4);
}

TEST(TArray, AllocateReservesAndRefusesZero)
{
    TArray<int> a;
    EXPECT_TRUE(a.Allocate(16));
    EXPECT_EQ(a.GetCapacity(), 16);
    EXPECT_EQ(a.GetCount(), 0);
    EXPECT_NE(a.GetData(), nullptr);
    EXPECT_FALSE(a.Allocate(0));
    EXPECT_EQ(a.GetData(), nullptr);
    EXPECT_EQ(a.GetElementSize(), int32_t(sizeof(int)));
}

TEST(TArray, OwningElementsSurviveInsertsInPlaceAndWithGrowth)
{
    TArray<baseString> a;
    a.Add(baseString("a"));
    a.Add(baseString("b"));
    a.Add(baseString("c"));
    a.Insert(1, 1, baseString("x"));  // in place, the last element moves into a fresh slot
    EXPECT_EQ(Texts(a), (std::vector<std::string>{"a", "x", "b", "c"}));
    a.Insert(2, 3, a[0]);  // grows; the value is one of our own elements
    EXPECT_EQ(Texts(a), (std::vector<std::string>{"a", "x", "a", "a", "a", "b", "c"}));
    a.Remove(baseString("x"));
    TArray<baseString> copy(a);
    a.Clear();
    EXPECT_EQ(a.GetCapacity(), 0);
    EXPECT_EQ(Texts(copy), (std::vector<std::string>{"a", "a", "a", "a", "b", "c"}));
    TArray<baseString> moved(std::move(copy));
    EXPECT_EQ(copy.GetCount(), 0);  // NOLINT: moved-from state is specified
    EXPECT_EQ(moved.GetCount(), 6);

    TArray<baseString> b;
    b.Allocate(8);
    for (const char* s : {"p", "q", "r"}) b.Add(baseString(s));
    b.Insert(2, 3, baseString("z"));  // in place, the copies run past the old count
    EXPECT_EQ(b.GetCapacity(), 8);
    EXPECT_EQ(Texts(b), (std::vector<std::string>{"p", "q", "z", "z", "z", "r"}));
}

TEST(TArray, LocalArrayCollectsInTheCallerBufferWithoutHeapBlocks)
{
    int* buffer[LocalArrayAllocator::kStandardBufferElements];
    TArray<int*, LocalArrayAllocator> local(buffer, LocalArrayAllocator::kStandardBufferElements);
    static_assert(!std::is_copy_constructible_v<TArray<int*, LocalArrayAllocator>>);
    int value = 0;
    for (int i = 0; i < LocalArrayAllocator::kStandardBufferElements; ++i) local.Add(&value);
    EXPECT_EQ(local.GetData(), buffer);
    EXPECT_EQ(local.GetCapacity(), LocalArrayAllocator::kStandardBufferElements);
    local.ResetLocal();
    EXPECT_EQ(local.GetData(), nullptr);
    EXPECT_EQ(local.GetCount(), 0);
    local.Add(&value);
    EXPECT_EQ(local.GetData(), buffer);
    EXPECT_EQ(local.GetCapacity(), 4);
}

TEST(TArray, LocalArrayMovesToTheHeapInsteadOfWritingPastTheCallerBuffer)
{
    // Guard slots around the caller's buffer show any write past it.
    constexpr int32_t kBuffer = 6;
    int storage[kBuffer + 2];
    std::fill(std::begin(storage), std::end(storage), -7);
    TArray<int, LocalArrayAllocator> local(storage + 1, kBuffer);
    for (int i = 0; i < 5; ++i) local.Add(i);
    EXPECT_EQ(local.GetData(), storage + 1);
    EXPECT_EQ(local.GetCapacity(), 6);  // doubling is clipped to the buffer
    local.Insert(2, 3, 9);  // 8 elements do not fit: the array moves to a heap block
    EXPECT_NE(local.GetData(), storage + 1);
    EXPECT_EQ(local.GetCapacity(), 12);
    EXPECT_EQ(TArrayItems(local), (std::vector<int>{0, 1, 9, 9, 9, 2, 3, 4}));
    EXPECT_EQ(storage[0], -7);
    EXPECT_EQ(storage[kBuffer + 1], -7);
    local.ResetLocal();  // frees the heap block (the leak checker would say otherwise)
    local.Add(1);
    EXPECT_EQ(local.GetData(), storage + 1);

    TArray<int, LocalArrayAllocator> no_buffer(nullptr, 0);
    no_buffer.Add(3);
    EXPECT_EQ(TArrayItems(no_buffer), (std::vector<int>{3}));
}
