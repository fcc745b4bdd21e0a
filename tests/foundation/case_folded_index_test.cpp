// The case-folded name index: it must answer exactly what a case-insensitive scan of the names
// answers (first match, -1 for none), including after names are added or the index is rebuilt.
#include <gtest/gtest.h>

#include <strings.h>

#include <string>
#include <vector>

#include "foundation/CaseFoldedIndex.h"

namespace {

int32_t ScanFirst(const std::vector<std::string>& names, const char* name)
{
    if (!name) return -1;
    for (size_t i = 0; i < names.size(); ++i)
        if (strcasecmp(names[i].c_str(), name) == 0) return int32_t(i);
    return -1;
}

struct IndexedNames {
    void Add(const std::string& name)
    {
        names.push_back(name);
        index.Add(name.c_str());
    }
    int32_t Find(const char* name) const
    {
        return index.Find(name, [this](int32_t i) { return names[size_t(i)].c_str(); });
    }
    std::vector<std::string> names;
    tvk::CaseFoldedIndex index;
};

TEST(CaseFoldedIndex, AnswersAsTheScanDoesForDuplicatesCaseAndUnknownNames)
{
    IndexedNames list;
    for (const char* name : {"Walk", "run", "WALK", "", "walk_left", "w@lk", "RUN", "Fire1", "fire1"}) list.Add(name);
    for (const char* asked : {"walk", "WaLk", "Run", "", "WALK_LEFT", "W@LK", "fire1", "FIRE1", "swim", "walk ", "wal"})
        EXPECT_EQ(list.Find(asked), ScanFirst(list.names, asked)) << '"' << asked << '"';
    EXPECT_EQ(list.Find("walk"), 0) << "the first of the duplicates";
    EXPECT_EQ(list.Find(nullptr), -1);
}

TEST(CaseFoldedIndex, NamesAddedAfterALookupAreFoundAndAClearedIndexForgetsAll)
{
    IndexedNames list;
    list.Add("idle");
    EXPECT_EQ(list.Find("Crouch"), -1);
    list.Add("crouch");
    EXPECT_EQ(list.Find("Crouch"), 1) << "a lookup before the name came must not stick";
    // Many names, some only differing in case from earlier ones, against the scan.
    for (int i = 0; i < 300; ++i) list.Add((i % 3 ? "Action" : "ACTION") + std::to_string(i % 200));
    for (int i = 0; i < 220; ++i) {
        const std::string asked = "action" + std::to_string(i);
        EXPECT_EQ(list.Find(asked.c_str()), ScanFirst(list.names, asked.c_str())) << asked;
    }
    list.index.Clear();
    EXPECT_EQ(list.Find("idle"), -1);
    EXPECT_EQ(list.index.GetCount(), 0);
}

}  // namespace
