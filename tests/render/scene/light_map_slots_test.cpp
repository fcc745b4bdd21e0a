// Handing out light maps: objects in the order of their first record, all records of an object in
// its slot, and distribution stopping at the first record of an object past the last target.
#include <gtest/gtest.h>

#include <vector>

#include "render/scene/LightMapSlots.h"

namespace tvk::test {
namespace {

TEST(LightMapSlots, RecordsFollowTheirObjectsSlotUntilTheTargetsRunOut)
{
    char objects[9];
    const auto object = [&](int i) { return reinterpret_cast<RenderableObject*>(&objects[i]); };
    struct Case {
        const char* what;
        std::vector<int> records;  // object index per record
        uint32_t targets;
        uint32_t placed;
        std::vector<std::vector<int>> slots;  // record indices per slot
    };
    const Case cases[] = {
        {"two records of one object share its slot", {0, 1, 0}, 8, 3, {{0, 2}, {1}}},
        {"nine objects over eight targets stop at the ninth",
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 0},
         8,
         8,
         {{0}, {1}, {2}, {3}, {4}, {5}, {6}, {7}}},
        {"no targets: nothing", {0, 1}, 0, 0, {}},
    };
    for (const Case& c : cases) {
        std::vector<CasterRecord> records;
        for (int i : c.records) {
            CasterRecord record;
            record.object = object(i);
            record.distanceSquared = float(records.size());  // the record's own index
            records.push_back(record);
        }
        LightMapSlots slots;
        EXPECT_EQ(slots.Distribute(records, c.targets), c.placed) << c.what;
        ASSERT_EQ(slots.GetOwnerCount(), c.slots.size()) << c.what;
        for (uint32_t s = 0; s < c.slots.size(); ++s) {
            std::vector<int> got;
            for (const CasterRecord& record : slots.GetRecords(s)) got.push_back(int(record.distanceSquared));
            EXPECT_EQ(got, c.slots[s]) << c.what << ", slot " << s;
        }
        EXPECT_EQ(slots.FindSlot(object(8)), -1) << c.what;
    }
}

}  // namespace
}  // namespace tvk::test
