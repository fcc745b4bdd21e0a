#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/StringListClass.h"

namespace {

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
    EXPECT_EQ(list.AddString("Bravo"), 0);
    EXPECT_EQ(list.AddString("charlie"), 1);
    EXPECT_EQ(list.AddString("alpha"), 0);
    EXPECT_EQ(Contents(list), (std::vector<std::string>{"alpha", "Bravo", "charlie", "delta"}));
    EXPECT_EQ(list.FindString("CHARLIE"), 2);

    // The sorted search gives up at the first string after the sought one, so an entry changed out
    // of order is not found any more.
    list.ChangeString(3, "aaa");
    EXPECT_EQ(list.GetString(3), std::string("aaa"));
    EXPECT_EQ(list.FindString("aaa"), -1);

    StringListClass unsorted(true, false);
    for (const char* s : {"b", "C", "a"}) unsorted.AddString(s);
    unsorted.SetListSorting(true);
    EXPECT_EQ(Contents(unsorted), (std::vector<std::string>{"a", "b", "C"}));
}

TEST(StringList, OutOfRangeIndicesAreRefused)
{
    StringListClass list(true, false);
    list.AddString("one");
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

TEST(StringList, HashValueFoldsCaseAndReadsAtMostTenCharacters)
{
    EXPECT_EQ(StringListClass::HashValue(nullptr), 0u);
    EXPECT_EQ(StringListClass::HashValue(""), 0u);
    EXPECT_EQ(StringListClass::HashValue("ab"), 651u);  // 'A' = 65, then 66 + (65 ^ 520)
    EXPECT_EQ(StringListClass::HashValue("AB"), 651u);
    EXPECT_EQ(StringListClass::HashValue("abcdefghijX"), StringListClass::HashValue("ABCDEFGHIJY"));
    EXPECT_NE(StringListClass::HashValue("abcdefghiX"), StringListClass::HashValue("abcdefghiY"));
}

TEST(StringList, CompareFunctionOrdersWithoutCase)
{
    const char* apple = "apple";
    const char* banana = "Banana";
    const char* upper_apple = "APPLE";
    EXPECT_LT(StringListClass::slCompareFunction(&apple, &banana), 0);
    EXPECT_GT(StringListClass::slCompareFunction(&banana, &apple), 0);
    EXPECT_EQ(StringListClass::slCompareFunction(&apple, &upper_apple), 0);
}
