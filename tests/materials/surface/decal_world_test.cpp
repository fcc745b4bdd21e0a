// Decals in a world's life, through the game core's decal links: a hit's decal lands on the struck
// object, the world's reset deletes the time-limited decals and keeps the lasting ones, and the
// world's end deletes every decal.
#include <gtest/gtest.h>

#include <memory>

#include "core/DecalLinks.h"
#include "core/RenderSceneLinks.h"
#include "materials/DecalInterface.h"
#include "objects/HitSeam.h"
#include "files/UChunkFile.h"
#include "support/DecalFixture.h"
#include "support/FileRoots.h"
#include "support/LevelFixture.h"
#include "world/World.h"

namespace tvk::test {
namespace {

// Runs a World with the decal and render scene links installed, so that hits, resets and the
// world's end reach DecalInterface. The links go in before the world is made and come out after it
// is gone, because the world deletes its decals through them.
class DecalWorld : public ::testing::Test {
protected:
    DecalWorld()
    {
        DecalInterface::Reset();
        InstallDecalLinks();
        InstallRenderSceneLinks();
        world = std::make_unique<World>(true);
    }
    ~DecalWorld() override
    {
        // Done by hand because the member would otherwise be destroyed after this body, with the
        // links already removed. It does nothing if a test has ended the world itself.
        world.reset();
        RemoveRenderSceneLinks();
        RemoveDecalLinks();
        DecalInterface::Reset();
    }

    static HitDecal Hit(float x, float lifetime)
    {
        HitDecal hit;
        hit.centre = VECTOR3(x, 0.0f, 0.0f);
        hit.projection = VECTOR3(0.0f, 0.25f, 0.0f);
        hit.axis_a = VECTOR3(0.3f, 0.0f, 0.0f);
        hit.axis_b = VECTOR3(0.0f, 0.0f, 0.3f);
        hit.lifetime = lifetime;
        return hit;
    }

    // Declared before the world, so it is destroyed after it.
    ObjectStatics statics;
    std::unique_ptr<World> world;
};

TEST_F(DecalWorld, AHitsDecalLandsOnTheObjectAndTheResetDeletesIt)
{
    DecalTarget ground(8, 8.0f);
    InsertHitDecal(&ground, Hit(0.0f, 345600.0f));
    // The negative lifetime makes this the lasting decal. It lies 2 away from the first, and with
    // half widths of 0.3 the two do not touch.
    InsertHitDecal(&ground, Hit(2.0f, -1.0f));
    ASSERT_EQ(DecalInterface::GetDecalCount(), 2);
    DecalInterface::ProcessDelayedDecals();
    ASSERT_NE(ground.drawn.GetDecalGeometrySet(), nullptr);
    EXPECT_EQ(ground.drawn.GetDecalInfo().offsets.size(), 2u);

    world->Reset();
    ASSERT_EQ(DecalInterface::GetDecalCount(), 1) << "the time-limited decal goes with the reset";
    EXPECT_EQ(DecalInterface::GetDecalAt(0)->lifetime, -1.0f);
    EXPECT_EQ(ground.drawn.GetDecalInfo().offsets.size(), 1u);

    // This destroys the world, unlike world->Reset() above, and takes the lasting decal too.
    world.reset();
    EXPECT_EQ(DecalInterface::GetDecalCount(), 0) << "the world's end deletes every decal";
    EXPECT_EQ(DecalInterface::GetPendingCount(), 0);
}

TEST_F(DecalWorld, ADecalOnAnObjectWithoutAnIdIsSavedAndFoundAgainByTheObjectsName)
{
    FileRoots roots;
    DecalTarget ground(8, 8.0f);
    // Without an id, only the name set below can lead the loaded decal back to this object.
    ground.SetID(BaseObject::NO_ID);  // as level objects are in the game
    ground.SetName("ground");
    InsertHitDecal(&ground, Hit(1.0f, 20.0f));
    DecalInterface::ProcessDelayedDecals();
    {
        UChunkFile file("decals.chk", CFM_WRITE);
        ASSERT_TRUE(DecalInterface::SaveDecals(&file, 0, nullptr));
        ASSERT_TRUE(file.CloseChunkFile());
    }
    // Empties the registry, so the decal found below can only come from the file.
    ground.drawn.RemoveDecals();
    {
        UChunkFile file("decals.chk", CFM_READ);
        ASSERT_TRUE(DecalInterface::LoadDecals(&file, 0, nullptr));
    }
    DecalInterface::AdoptLoadedDecals();
    ASSERT_EQ(DecalInterface::GetDecalCount(), 1);
    ASSERT_EQ(DecalInterface::GetDecalAt(0)->instances.size(), 1u);
    EXPECT_EQ(DecalInterface::GetDecalAt(0)->instances[0]->object, &ground.drawn);
}

TEST_F(DecalWorld, AHitOnNoObjectStillRegistersADecalThatBuildsNothing)
{
    InsertHitDecal(nullptr, Hit(0.0f, 10.0f));
    ASSERT_EQ(DecalInterface::GetDecalCount(), 1);
    DecalInterface::ProcessDelayedDecals();
    // With no object there is no instance, so the pass has nothing to cut from.
    EXPECT_TRUE(DecalInterface::GetDecalAt(0)->instances.empty());
    EXPECT_EQ(DecalInterface::GetDecalAt(0)->triangle_total, 0);
}

}  // namespace
}  // namespace tvk::test
