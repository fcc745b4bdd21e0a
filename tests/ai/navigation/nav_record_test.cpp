// The level records of the placed navigation objects: their properties reach the objects, and the
// fuzz corpus holds them.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "ai/navigation/NavRecordSeeds.h"
#include "objects/ObjectFactory.h"

namespace tvk::test {
namespace {

// Feeds byte seeds through the same path a placed object takes from a level. The first byte of a
// seed picks the object's kind through NewNavRecordObject, and the bytes after it go to
// LoadPlacedRecordFile as the property record. One pass checks every seed for its corpus bytes, a
// clean load and the right type; the blocks after it load seeds 0 to 4 again and read back
// properties particular to each kind. Those blocks index the seeds by position, so the order of
// NavRecordSeeds is part of what they rely on. The other two tests skip records and look at
// AIPathCollision alone, first as the factory makes it, then turned and handed on as a build
// volume.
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
    // The static_cast checks nothing at run time: it is right only while seed 0 is a local
    // obstacle. The same holds for each cast below and its seed.
    auto& log = static_cast<AILocalObstacle&>(*object);
    EXPECT_FALSE(log.getEnabled());
    EXPECT_EQ(log.getClassMask(), 5u);
    EXPECT_STREQ(log.getTemplate(), "ai\\obstacles\\log.xml");

    // The reset destroys the previous object, so the reference `log` dangles from here on; each
    // later block likewise ends the life of the one before.
    object.reset(NewNavRecordObject(seeds[1].bytes[0]));
    ASSERT_EQ(LoadPlacedRecordFile(*object, seeds[1].bytes.data() + 1, seeds[1].bytes.size() - 1), 0);
    auto& meadow = static_cast<AIZone&>(*object);
    meadow.Initialize();
    EXPECT_EQ(meadow.GetShape(), int32_t(AIZS_CYLINDER));
    EXPECT_EQ(meadow.GetBoundingRadius2D(), 12.0f);
    // The point lies 11 along x from a centre at x = 4, just within the radius of 12.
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

    object.reset(NewNavRecordObject(seeds[4].bytes[0]));
    ASSERT_EQ(LoadPlacedRecordFile(*object, seeds[4].bytes.data() + 1, seeds[4].bytes.size() - 1), 0);
    auto& clearing = static_cast<AIPathCollision&>(*object);
    EXPECT_EQ(clearing.GetMode(), AIPathCollision::AIPCM_DENSITY);
    EXPECT_EQ(clearing.GetDensity(), 4.0f);
    // The three extents differ, so a reader that swapped two axes would fail.
    VECTOR3 half;
    clearing.GetHalfExtent(half);
    EXPECT_EQ(half.x, 6.0f);
    EXPECT_EQ(half.y, 2.0f);
    EXPECT_EQ(half.z, 3.0f);
}

// The factory makes the volume from its type id, with the defaults an unset record keeps.
TEST(NavRecords, PathCollisionComesFromTheFactoryWithItsDefaults)
{
    ObjectStatics statics;
    ObjectFactory::getInstance().registerObjects();
    std::unique_ptr<BaseObject> object(BaseObject::CreateObjectFromType(OT_AI_PATH_COLLISION));
    // A null result must end the test here, since the lines below dereference the object.
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetType(), uint32_t(OT_AI_PATH_COLLISION));
    auto& volume = static_cast<AIPathCollision&>(*object);
    EXPECT_STREQ(volume.getObjTypeName(), "AIPathCollision");
    EXPECT_EQ(volume.GetMode(), AIPathCollision::AIPCM_EXCLUDE);
    EXPECT_EQ(volume.GetHalfExtentX(), 1.0f);
    EXPECT_EQ(volume.GetHalfExtentY(), 1.0f);
    EXPECT_EQ(volume.GetHalfExtentZ(), 1.0f);
}

// `Init` derives the radius and the world box of the turned box; the builder's volume carries them
// with the box's axes, and excludes what lies under it.
TEST(NavRecords, PathCollisionInitGivesTheTurnedBoxToTheBuilder)
{
    ObjectStatics statics;
    AIPathCollision volume;
    volume.SetHalfExtentX(2.0f);
    volume.SetHalfExtentY(1.0f);
    volume.SetHalfExtentZ(1.0f);
    MATRIX4 turned = MATRIX4::IdentityMatrix;
    // A quarter turn about the vertical: x along world z, z along world -x.
    turned.m[0][0] = 0.0f;
    turned.m[0][2] = 1.0f;
    turned.m[2][0] = -1.0f;
    turned.m[2][2] = 0.0f;
    turned.SetTranslation(VECTOR3(10.0f, 0.0f, 5.0f));
    // Extents and matrix both have to be in place before Init, which works from them.
    volume.SetBaseMatrix(turned);
    volume.Init();
    EXPECT_FLOAT_EQ(volume.GetBoundRadius(), std::sqrt(6.0f));
    VECTOR3 min, max;
    volume.GetBBox(min, max);
    // The half extents 2, 1, 1 become 1, 1, 2 along the world axes after the quarter turn. Around
    // the centre (10, 0, 5) that gives x 9 to 11, y -1 to 1 and z 3 to 7.
    const float expected[2][3] = {{9.0f, -1.0f, 3.0f}, {11.0f, 1.0f, 7.0f}};
    for (int k = 0; k < 3; ++k) {
        EXPECT_FLOAT_EQ(min[k], expected[0][k]) << k;
        EXPECT_FLOAT_EQ(max[k], expected[1][k]) << k;
    }
    // The inverse measures local x along world z, so the centre's z of 5 comes back as -5;
    // negating the translation without turning it would give -10.
    EXPECT_EQ(volume.GetInverseTransform().GetTranslation().x, -5.0f);

    const AIPathVolume built = volume.ToBuildVolume();
    EXPECT_EQ(built.mode, uint32_t(AIPathVolume::AIPCM_EXCLUDE));
    EXPECT_EQ(built.box_min.z, min.z);
    EXPECT_EQ(built.axis[0].z, 1.0f);
    const VECTOR3 half(0.1f, 0.75f, 0.1f);
    // The two probes tell the turned box from an unturned one. The first stands at z = 6.8, inside
    // the turned reach of 7 but past the unturned 6; the second starts at x = 11.4, past the
    // turned 11 but inside the unturned 12.
    EXPECT_TRUE(built.Overlaps(VECTOR3(10.0f, 0.5f, 6.8f), half, 0.8f));
    EXPECT_FALSE(built.Overlaps(VECTOR3(11.5f, 0.5f, 5.0f), half, 0.8f));
}

}  // namespace
}  // namespace tvk::test
