// The level records of the placed navigation objects: their properties reach the objects, and the
// fuzz corpus holds them.
#include <gtest/gtest.h>

#include <memory>

#include "ai/navigation/NavRecordSeeds.h"

namespace tvk::test {
namespace {

TEST(NavRecords, EditorPropertiesReachThePlacedObjects)
{
    ObjectStatics statics;
    const std::vector<NamedInput> seeds = NavRecordSeeds();
    for (const NamedInput& seed : seeds) {
        EXPECT_EQ(SyncSeedFile("nav_record", seed.name, seed.bytes), seed.bytes) << seed.name;
        std::unique_ptr<BaseObject> object(NewNavRecordObject(seed.bytes[0]));
        ASSERT_EQ(LoadPlacedRecordFile(*object, seed.bytes.data() + 1, seed.bytes.size() - 1), 0) << seed.name;
        EXPECT_EQ(object->GetType(), kNavRecordTypes[seed.bytes[0]]) << seed.name;
    }
    std::unique_ptr<BaseObject> object(NewNavRecordObject(seeds[0].bytes[0]));
    ASSERT_EQ(LoadPlacedRecordFile(*object, seeds[0].bytes.data() + 1, seeds[0].bytes.size() - 1), 0);
    auto& log = static_cast<AILocalObstacle&>(*object);
    EXPECT_FALSE(log.getEnabled());
    EXPECT_EQ(log.getClassMask(), 5u);
    EXPECT_STREQ(log.getTemplate(), "ai\\obstacles\\log.xml");

    object.reset(NewNavRecordObject(seeds[1].bytes[0]));
    ASSERT_EQ(LoadPlacedRecordFile(*object, seeds[1].bytes.data() + 1, seeds[1].bytes.size() - 1), 0);
    auto& meadow = static_cast<AIZone&>(*object);
    meadow.Initialize();
    EXPECT_EQ(meadow.GetShape(), int32_t(AIZS_CYLINDER));
    EXPECT_EQ(meadow.GetBoundingRadius2D(), 12.0f);
    EXPECT_TRUE(meadow.PointInZone(VECTOR3(4.0f + 11.0f, 2.0f, 6.0f)));
    EXPECT_EQ(meadow.getType(), 1);

    object.reset(NewNavRecordObject(seeds[2].bytes[0]));
    ASSERT_EQ(LoadPlacedRecordFile(*object, seeds[2].bytes.data() + 1, seeds[2].bytes.size() - 1), 0);
    auto& gate = static_cast<AISwitchableObstacle&>(*object);
    EXPECT_FALSE(gate.IsActive());
    EXPECT_EQ(gate.GetHalfExtentX(), 2.0f);
    EXPECT_EQ(gate.GetHalfExtentZ(), 0.5f);

    object.reset(NewNavRecordObject(seeds[3].bytes[0]));
    ASSERT_EQ(LoadPlacedRecordFile(*object, seeds[3].bytes.data() + 1, seeds[3].bytes.size() - 1), 0);
    auto& player_zone = static_cast<AIPlayerZone&>(*object);
    EXPECT_EQ(player_zone.GetDamageMultiplier(), 4.0f);
    EXPECT_EQ(player_zone.GetPriority(), 200);
    EXPECT_FALSE(player_zone.IsCover());
}

}  // namespace
}  // namespace tvk::test
