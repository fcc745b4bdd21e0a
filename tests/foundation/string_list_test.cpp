/*
 * Exercises a list of strings addressed by index, whose two constructor flags allow duplicates and
 * keep the list sorted. Adding returns the position of the string, which depends on both flags,
 * and searching ignores case. The tests also cover refused indices, the cost of growth, and the
 * static hash and compare functions.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/StringListClass.h"
#include "support/CountingAllocator.h"

namespace {

// Reads through GetString, so each index below the count must give a non-null string; a null would
// break the std::string.
std::vector<std::string> Contents(const StringListClass& list)
{
    std::vector<std::string> out;
    for (int32_t i = 0; i < list.GetNumStrings(); ++i) out.push_back(list.GetString(i));
    return out;
}

}  // namespace

TEST(StringList, WithoutDuplicityAnEqualStringIsFoundInsteadOfAdded)
{
    StringListClass list(false, false);
    EXPECT_EQ(list.AddString("Mesh"), 0);
    EXPECT_EQ(list.AddString("Texture"), 1);
    // Matches without regard to case and returns the index of the stored string, whose first
    // spelling stays.
    EXPECT_EQ(list.AddString("MESH"), 0);
    EXPECT_EQ(list.GetNumStrings(), 2);

    list.SetStringsDuplicity(true);
    EXPECT_EQ(list.AddString("MESH"), 2);
    EXPECT_EQ(Contents(list), (std::vector<std::string>{"Mesh", "Texture", "MESH"}));
    EXPECT_EQ(list.FindString("mesh"), 0);  // the first equal string
    EXPECT_EQ(list.FindString("sound"), -1);
    EXPECT_EQ(list.AddString(nullptr), -1);
}

TEST(StringList, SortingKeepsCaseInsensitiveOrderAndReportsNewPositions)
{
    StringListClass list(true, true);
    EXPECT_EQ(list.AddString("delta"), 0);
    // Sorts before "delta" and so takes index 0; "charlie" then lands between the two at 1.
    EXPECT_EQ(list.AddString("Bravo"), 0);
    EXPECT_EQ(list.AddString("charlie"), 1);
    EXPECT_EQ(list.AddString("alpha"), 0);
    EXPECT_EQ(Contents(list), (std::vector<std::string>{"alpha", "Bravo", "charlie", "delta"}));
    EXPECT_EQ(list.FindString("CHARLIE"), 2);

    // The sorted search gives up at the first string after the sought one, so an entry changed out
    // of order is not found any more.
    list.ChangeString(3, "aaa");
    EXPECT_EQ(list.GetString(3), std::string("aaa"));
    // The search meets "alpha" at index 0, which already sorts after "aaa", and stops before
    // reaching index 3.
    EXPECT_EQ(list.FindString("aaa"), -1);

    StringListClass unsorted(true, false);
    for (const char* s : {"b", "C", "a"}) unsorted.AddString(s);
    // Turning sorting on reorders the strings already present. By plain byte values "C" would come
    // first; without case it comes last.
    unsorted.SetListSorting(true);
    EXPECT_EQ(Contents(unsorted), (std::vector<std::string>{"a", "b", "C"}));
}

TEST(StringList, OutOfRangeIndicesAreRefused)
{
    StringListClass list(true, false);
    list.AddString("one");
    // The initial text shows whether a refused read writes to the buffer.
    char buffer[16] = "untouched";
    EXPECT_EQ(list.GetString(1), nullptr);
    EXPECT_EQ(list.GetString(-1), nullptr);
    EXPECT_EQ(list.GetString(1, buffer), -1);
    EXPECT_STREQ(buffer, "untouched");
    EXPECT_EQ(list.GetString(0, buffer), 1);
    EXPECT_STREQ(buffer, "one");
    EXPECT_EQ(list.GetStringLength(0), 3);
    EXPECT_EQ(list.GetStringLength(5), -1);

    list.ChangeString(3, "ignored");  // beyond the count
    list.ChangeString(-1, "ignored");
    list.ChangeString(1, "two");  // at the count: added
    list.ChangeString(0, "uno");
    EXPECT_EQ(Contents(list), (std::vector<std::string>{"uno", "two"}));

    list.RemoveString(2);
    list.RemoveString(-1);
    list.RemoveString(0);
    EXPECT_EQ(Contents(list), (std::vector<std::string>{"two"}));
    list.RemoveString(0);
    EXPECT_EQ(list.GetNumStrings(), 0);
    EXPECT_EQ(list.GetString(0), nullptr);

    list.AddString("again");
    list.ResetList();
    EXPECT_EQ(list.GetNumStrings(), 0);
}

TEST(StringList, ALongListGrowsItsArrayGeometrically)
{
    // A definition file's section of 100,000 lines: each line is one copy of its text; the array
    // of lines is reallocated only now and then, never once a line (which copied it every time).
    constexpr int32_t kLines = 100000;
    StringListClass list(true, false);
    const uint64_t before = tvk::test::AllocationCount();
    for (int32_t i = 0; i < kLines; ++i) list.AddString("x");
    // One allocation for each line's text is expected, and 64 more leave room for regrowing the
    // array. Doubling from a single slot would take 17 steps to hold 100,000 entries.
    EXPECT_LE(tvk::test::AllocationCount() - before, uint64_t(kLines) + 64);
    ASSERT_EQ(list.GetNumStrings(), kLines);

    // Growing, removing and growing again keep every string in its place.
    StringListClass numbers(true, false);
    for (int32_t i = 0; i < 1000; ++i) numbers.AddString(std::to_string(i).c_str());
    // Removes the odd numbers from the back, so the indices still to be visited do not shift. The
    // 500 even numbers remain with 2 * i at index i, and the numbers added next start with 1000 at
    // index 500.
    for (int32_t i = 999; i >= 0; i -= 2) numbers.RemoveString(i);
    for (int32_t i = 1000; i < 1500; ++i) numbers.AddString(std::to_string(i).c_str());
    ASSERT_EQ(numbers.GetNumStrings(), 1000);
    for (int32_t i = 0; i < 500; ++i) ASSERT_STREQ(numbers.GetString(i), std::to_string(2 * i).c_str());
    for (int32_t i = 500; i < 1000; ++i) ASSERT_STREQ(numbers.GetString(i), std::to_string(i + 500).c_str());
    EXPECT_EQ(numbers.GetString(1000), nullptr);
}

TEST(StringList, HashValueFoldsCaseAndReadsAtMostTenCharacters)
{
    EXPECT_EQ(StringListClass::HashValue(nullptr), 0u);
    EXPECT_EQ(StringListClass::HashValue(""), 0u);
    // 520 is 65 shifted left by 3, and 65 ^ 520 is 585, so adding 66 gives 651.
    EXPECT_EQ(StringListClass::HashValue("ab"), 651u);  // 'A' = 65, then 66 + (65 ^ 520)
    EXPECT_EQ(StringListClass::HashValue("AB"), 651u);
    // The texts differ beyond case only in the eleventh character, which is not read. The next
    // check changes the tenth, which still counts.
    EXPECT_EQ(StringListClass::HashValue("abcdefghijX"), StringListClass::HashValue("ABCDEFGHIJY"));
    EXPECT_NE(StringListClass::HashValue("abcdefghiX"), StringListClass::HashValue("abcdefghiY"));
}

TEST(StringList, CompareFunctionOrdersWithoutCase)
{
    const char* apple = "apple";
    const char* banana = "Banana";
    const char* upper_apple = "APPLE";
    // The arguments are pointers to string pointers, the form in which qsort passes the elements
    // of an array of strings.
    EXPECT_LT(StringListClass::slCompareFunction(&apple, &banana), 0);
    EXPECT_GT(StringListClass::slCompareFunction(&banana, &apple), 0);
    EXPECT_EQ(StringListClass::slCompareFunction(&apple, &upper_apple), 0);
}
