// An item's life in the world: it becomes a pickup where its pin lands, falls under gravity onto
// a physics floor, stops on flat ground, keeps falling on steep slopes, turns to the ground, is
// removed below the level, pulled towards the player, spins while autorotating, expires in a
// multiplayer game when an actor dropped it, and a shot item with "fall_after_hit" drops.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "anim/asAbstractAnimableObject.h"
#include "anim/asAnimationMixer.h"
#include "core/BulletLinks.h"
#include "foundation/SessionManager.h"
#include "objects/DamageInfo.h"
#include "objects/ObjectTypes.h"
#include "foundation/math/QuatFunctions.h"
#include "physics/PhyWorld.h"
#include "support/ClipFixtures.h"
#include "support/MathExpect.h"
#include "support/MeshFixture.h"
#include "support/PhysicsFixture.h"
#include "weapons/InventoryFixture.h"
#include "weapons/ItemGround.h"
#include "weapons/PickUpFixture.h"
#include "weapons/wsBullet.h"
#include "weapons/wsHealthPack.h"
#include "world/Cell.h"
#include "world/World.h"

namespace tvk::test {
namespace {

constexpr float kFallStep = 1.0f / 30.0f;
constexpr VECTOR3 kStill(0.0f, 0.0f, 0.0f);
const QUAT kUpright(0.0f, 0.0f, 0.0f, 1.0f);
// Far from the player at the origin: nothing here is taken by touch or key.
constexpr float kAway = 20.0f;

// An item that counts the ground sounds it plays.
template <class Item>
class LandingItem : public Item {
public:
    void PlayGroundCollideSound(VECTOR3 at) override
    {
        ++ground_sounds;
        sound_at = at;
    }
    int ground_sounds = 0;
    VECTOR3 sound_at{0.0f, 0.0f, 0.0f};
};

class ItemFallTest : public ::testing::Test {
protected:
    static constexpr float kGroundHeight = 1.0f;

    ItemFallTest()
    {
        MeshFileDescription box;
        box.meshes = {QuadMesh("box", 0.25f)};
        files.Write("models/fall_box.msh", box);
        mesh_ready = files.Load("models\\fall_box.msh") != nullptr;
        ground_ready = physics.Load(PhysicsScope::Mesh(60), {BoxBody("ground", 0.0f, VECTOR3(60.0f, kGroundHeight, 60.0f))});
    }
    ~ItemFallTest() override { SessionManager::ResetSessionType(); }

    std::unique_ptr<ItemGround> Ground(float roll = 0.0f, uint32_t type = OT_MESH, float top = 0.0f)
    {
        return std::make_unique<ItemGround>(physics.world().GetPhySystemData(PhysicsScope::Mesh(60)), kGroundHeight,
                                            VECTOR3(kAway, top, 0.0f), roll, type);
    }

    // A new item with the box model, spawned at the height (the world owns it from then on).
    template <class Item = LandingItem<wsItem>>
    Item* Spawn(float height, const VECTOR3& angles = VECTOR3(0.0f, 0.0f, 0.0f), const VECTOR3& velocity = kStill)
    {
        MATRIX4 turn;
        turn.SetRotation(angles);
        QUAT rotation;
        mtMatrixToQuat(turn, rotation);
        auto* item = new Item();
        item->Initialize();
        item->SetMesh("models\\fall_box.msh");
        item->SwitchToItem(VECTOR3(kAway, height, 0.0f), rotation, velocity, nullptr);
        EXPECT_TRUE(item->IsInWorld());
        return item;
    }

    // Frames of the world's object pass over the item alone; the frames it took to stop falling
    // (-1 when it still falls).
    static int FramesToRest(wsItem* item, int limit)
    {
        for (int frame = 1; frame <= limit; ++frame) {
            item->AdvanceTime(kFallStep);
            if (!item->getFall()) return frame;
        }
        return -1;
    }

    static bool InResetBin(wsItem* item)
    {
        return World::GetWorld()->GetResetBin().Find(item) >= 0;
    }

    MeshFixture files;
    PhysicsScope physics;
    PickUpFixture fixture;
    bool mesh_ready = false;
    bool ground_ready = false;
};

TEST_F(ItemFallTest, ASpawnedItemLiesWithItsPinAtThePlaceAndFallsOnlyWithAModel)
{
    ASSERT_TRUE(mesh_ready && ground_ready);
    auto ground = Ground();
    LandingItem<wsItem>* item = Spawn(2.0f);
    EXPECT_TRUE(item->IsItem());
    EXPECT_TRUE(item->getFall());
    EXPECT_EQ(item->GetSpawnHoldOff(), wsItem::kSpawnHoldOff);
    EXPECT_NE(item->GetID(), 0u);
    EXPECT_TRUE(World::GetWorld()->IsObjectInAdvanceTime(item));
    ASSERT_NE(item->GetAnimationMixer()->GetAnimableObject(), nullptr);
    EXPECT_FLOAT_EQ(item->GetY(), 2.0f) << "a model without a pin lands with its origin on the place";

    wsItem bare;
    bare.Initialize();
    bare.SwitchToItem(VECTOR3(kAway, 2.0f, 0.0f), kUpright, kStill, nullptr);
    EXPECT_FALSE(bare.IsItem()) << "without a model nothing happens";
    EXPECT_FALSE(bare.IsInWorld());
}

TEST_F(ItemFallTest, AFallingItemStopsOnAFlatMeshKeepingAQuarterOfItsReflectedSpeed)
{
    ASSERT_TRUE(mesh_ready && ground_ready);
    auto ground = Ground();
    struct Case {
        float height;
        bool keeps_speed;  // the bounce is above 2.0
    };
    const Case cases[] = {{1.0f, false}, {6.0f, true}};
    for (const Case& c : cases) {
        LandingItem<wsItem>* item = Spawn(c.height);
        // The speed it will hit the floor with: the steps of the fall up to the hit.
        int frames = FramesToRest(item, 200);
        ASSERT_GT(frames, 0) << c.height;
        EXPECT_NEAR(item->GetY(), 0.0f, 0.02f) << "rests on the floor " << c.height;
        EXPECT_FLOAT_EQ(item->GetX(), kAway);
        EXPECT_EQ(item->ground_sounds, 1) << c.height;
        EXPECT_NEAR(item->sound_at.y, 0.0f, 0.02f);
        const float impact = kFallStep * wsItem::kGravity * float(frames);
        const VECTOR3 v = item->GetVelocity();
        if (c.keeps_speed) {
            EXPECT_NEAR(v.y, impact * wsItem::kBounceKeep, 1e-3f) << "reflected upwards, a quarter kept";
        } else {
            EXPECT_EQ(v.y, 0.0f) << "a bounce of 2.0 or less is none";
        }
        // At rest: further frames change nothing.
        const VECTOR3 rest = item->GetPosition();
        for (int i = 0; i < 10; ++i) item->AdvanceTime(kFallStep);
        ExpectNear(item->GetPosition(), rest, 0.0f);
        EXPECT_EQ(item->ground_sounds, 1);
    }
}

// An item that counts the writes of its matrix and can write it in place, as a script's view of
// its position does.
class CountedItem : public LandingItem<wsItem> {
public:
    void SetCurrentMatrix(const MATRIX4& matrix) override
    {
        ++writes;
        LandingItem<wsItem>::SetCurrentMatrix(matrix);
    }
    void MoveInPlace(const VECTOR3& position)
    {
        MATRIX4 matrix = GetCurrentMatrix();
        matrix.SetTranslation(position);
        WriteCurrentMatrixInPlace(matrix);
    }
    void TurnInPlace(const VECTOR3& angles)
    {
        MATRIX4 matrix = GetCurrentMatrix();
        matrix.SetRotation(angles);
        matrix.SetTranslation(GetPosition());
        WriteCurrentMatrixInPlace(matrix);
    }
    int writes = 0;
};

TEST_F(ItemFallTest, ARestingItemIsNotPlacedAgainUntilSomethingMovesIt)
{
    ASSERT_TRUE(mesh_ready && ground_ready);
    auto ground = Ground();
    // Two cells of the level side by side: the item lands in the first (x up to 30).
    World& world = *World::GetWorld();
    auto* near_cell = new BoxMesh(90, VECTOR3(-10.0f, -5.0f, -30.0f), VECTOR3(30.0f, 10.0f, 30.0f), ClipObject::MESH_FLAG_CELL);
    auto* far_cell = new BoxMesh(91, VECTOR3(30.0f, -5.0f, -30.0f), VECTOR3(70.0f, 10.0f, 30.0f), ClipObject::MESH_FLAG_CELL);
    world.AddObjectToWorld(near_cell, true);
    world.AddObjectToWorld(far_cell, true);
    world.GetWorldClipper().SetActive(true);
    world.GetWorldClipper().DynamicInitialization(world.GetObjectList());
    const auto filed_in = [](wsItem* item) {
        std::vector<uint32_t> owners;
        for (Cell* cell : item->GetCellList()) owners.push_back(cell->GetOwnerID());
        return owners;
    };

    CountedItem* item = Spawn<CountedItem>(1.0f);
    ASSERT_GT(FramesToRest(item, 60), 0);
    // The frame after the landing files it by its box at the place it came to.
    item->AdvanceTime(kFallStep);
    ASSERT_EQ(filed_in(item), std::vector<uint32_t>{near_cell->GetID()});
    ASSERT_TRUE(item->HasMatrixBackup());
    const MATRIX4 rest = item->GetCurrentMatrix();
    const BOUNDING_VOLUME box = *item->GetBoundingVolume();
    item->writes = 0;
    for (int i = 0; i < 10; ++i) item->AdvanceTime(kFallStep);
    EXPECT_EQ(item->writes, 0) << "at rest nothing is written";
    ExpectNear(item->GetCurrentMatrix(), rest, 0.0f);
    ExpectNear(item->GetBoundingVolume()->min, box.min, 0.0f);
    EXPECT_EQ(filed_in(item), std::vector<uint32_t>{near_cell->GetID()});

    // The world's reset frees the backups: the next frame backs the place up again, once.
    TransformObject::ResetMatrixBackup();
    item->AdvanceTime(kFallStep);
    item->AdvanceTime(kFallStep);
    EXPECT_EQ(item->writes, 1);
    EXPECT_TRUE(item->HasMatrixBackup());

    // Moved in place (no placement), it is filed where it now lies by the next frames.
    item->MoveInPlace(VECTOR3(40.0f, 0.0f, 0.0f));
    item->writes = 0;
    for (int i = 0; i < 3; ++i) item->AdvanceTime(kFallStep);
    EXPECT_EQ(filed_in(item), std::vector<uint32_t>{far_cell->GetID()});
    EXPECT_FLOAT_EQ(item->GetX(), 40.0f);
    EXPECT_EQ(item->writes, 2) << "once at the new place, once more with the box counted there";
    item->writes = 0;
    for (int i = 0; i < 5; ++i) item->AdvanceTime(kFallStep);
    EXPECT_EQ(item->writes, 0);

    // Lifted and let go again (as a spawner or a drop does), it falls onto the ground once more.
    item->discard(false);
    item->SwitchToItem(VECTOR3(kAway, 3.0f, 0.0f), kUpright, kStill, nullptr);
    EXPECT_GT(FramesToRest(item, 90), 0);
    EXPECT_NEAR(item->GetY(), 0.0f, 0.02f);
    item->AdvanceTime(kFallStep);
    EXPECT_EQ(filed_in(item), std::vector<uint32_t>{near_cell->GetID()});
    item->discard(true);
}

// A resting item does not work its ground check out again while neither its turn nor its ground
// changed: the same upright turn over other ground, or a turn written in place, is turned again.
TEST_F(ItemFallTest, ATurnedItemTurnsToTheGroundAgainWhenItsGroundOrItsTurnChanges)
{
    ASSERT_TRUE(mesh_ready && ground_ready);
    auto ground = Ground();
    CountedItem* item = Spawn<CountedItem>(1.0f);
    ASSERT_GT(FramesToRest(item, 60), 0);
    for (int i = 0; i < 5; ++i) item->AdvanceTime(kFallStep);
    item->writes = 0;
    for (int i = 0; i < 5; ++i) item->AdvanceTime(kFallStep);
    EXPECT_EQ(item->writes, 0) << "upright on flat ground: nothing to turn";
    EXPECT_NEAR(item->GetUpVector().y, 1.0f, 1e-6f);

    // Let go upright again where it lay, over a slope now: only the ground differs.
    ground.reset();
    const float slope = 0.5f;
    auto sloped = Ground(slope);
    item->discard(false);
    item->SwitchToItem(item->GetPosition() + VECTOR3(0.0f, 0.5f, 0.0f), kUpright, kStill, nullptr);
    ASSERT_NEAR(item->GetGroundNormal().y, std::cos(slope), 1e-3f);
    for (int i = 0; i < 60; ++i) item->AdvanceTime(kFallStep);
    EXPECT_FALSE(item->getFall());
    ExpectNear(item->GetUpVector(), item->GetGroundNormal(), 1e-3f);

    // Stood upright by a write in place, it turns back to the slope.
    item->TurnInPlace(VECTOR3(0.0f, 0.0f, 0.0f));
    ASSERT_NEAR(item->GetUpVector().y, 1.0f, 1e-6f);
    for (int i = 0; i < 10; ++i) item->AdvanceTime(kFallStep);
    ExpectNear(item->GetUpVector(), item->GetGroundNormal(), 1e-3f);
    item->discard(true);
}

TEST_F(ItemFallTest, OnlyGroundFlatterThanTheLimitStopsTheFall)
{
    ASSERT_TRUE(mesh_ready && ground_ready);
    struct Case {
        const char* what;
        float roll;
        uint32_t type;
        bool stops;
    };
    const Case cases[] = {
        {"a slope of 50 degrees (up 0.64)", 0.8727f, OT_MESH, true},
        {"a slope of 60 degrees (up 0.50)", 1.0472f, OT_MESH, false},
        {"flat ground that is not a level mesh", 0.0f, OT_ITEM, false},
    };
    for (const Case& c : cases) {
        auto ground = Ground(c.roll, c.type);
        LandingItem<wsItem>* item = Spawn(3.0f);
        for (int i = 0; i < 60; ++i) item->AdvanceTime(kFallStep);
        EXPECT_EQ(item->getFall(), !c.stops) << c.what;
        EXPECT_NEAR(item->GetY(), 0.0f, 0.05f) << "never through the ground: " << c.what;
        EXPECT_EQ(item->ground_sounds, c.type == OT_MESH ? 1 : 0) << c.what;
        EXPECT_NEAR(item->GetGroundNormal().y, std::cos(c.roll), 1e-3f) << c.what;
        item->discard(true);
    }
}

TEST_F(ItemFallTest, AnItemBelowTheLevelGoesToTheResetBin)
{
    ASSERT_TRUE(mesh_ready);
    LandingItem<wsItem>* item = Spawn(wsItem::kLowestY + 0.5f);
    item->AdvanceTime(kFallStep);
    EXPECT_FALSE(InResetBin(item)) << "still above the limit";
    for (int i = 0; i < 10 && !InResetBin(item); ++i) item->AdvanceTime(kFallStep);
    EXPECT_TRUE(InResetBin(item));
    EXPECT_LT(item->GetY(), wsItem::kLowestY);
}

// The roll after each frame of an item lying on flat ground from `roll`.
std::vector<float> RollsOnFlatGround(LandingItem<wsItem>* item, int frames)
{
    std::vector<float> rolls;
    for (int i = 0; i < frames; ++i) {
        item->AdvanceTime(kFallStep);
        rolls.push_back(item->GetRoll());
    }
    return rolls;
}

TEST_F(ItemFallTest, TheItemTurnsToTheGroundAlwaysTowardsItsTarget)
{
    ASSERT_TRUE(mesh_ready && ground_ready);
    auto ground = Ground();
    const float z_step = wsItem::kTurnSpeedZ * kFallStep;
    const float x_step = wsItem::kTurnSpeedX * kFallStep;
    struct Case {
        const char* what;
        VECTOR3 rotation;
    };
    const Case cases[] = {
        {"roll of -1.0, far below the target 0", VECTOR3(0.0f, 0.0f, -1.0f)},
        {"roll of 0.7, above it", VECTOR3(0.0f, 0.0f, 0.7f)},
        {"pitch of 0.5 with a roll of -0.1", VECTOR3(0.5f, 0.3f, -0.1f)},
    };
    for (const Case& c : cases) {
        LandingItem<wsItem>* item = Spawn(0.01f, c.rotation);
        float roll = item->GetRoll();
        float pitch = item->GetPitch();
        for (int frame = 0; frame < 20; ++frame) {
            item->AdvanceTime(kFallStep);
            const float next_roll = item->GetRoll();
            const float next_pitch = item->GetPitch();
            EXPECT_LE(std::fabs(next_roll), std::fabs(roll) + 1e-4f) << c.what << " frame " << frame;
            EXPECT_LE(std::fabs(next_roll - roll), z_step + 1e-4f) << c.what << " frame " << frame;
            EXPECT_LE(std::fabs(next_pitch), std::fabs(pitch) + 1e-4f) << c.what << " frame " << frame;
            EXPECT_LE(std::fabs(next_pitch - pitch), x_step + 1e-4f) << c.what << " frame " << frame;
            roll = next_roll;
            pitch = next_pitch;
        }
        EXPECT_NEAR(roll, 0.0f, 1e-3f) << c.what;
        EXPECT_NEAR(pitch, 0.0f, 1e-3f) << c.what;
        EXPECT_NEAR(item->GetUpVector().y, 1.0f, 1e-3f) << c.what;
        EXPECT_NEAR(item->GetYaw(), c.rotation.y, 1e-3f) << "the yaw stays: " << c.what;
        item->discard(true);
    }
    // From a negative roll the item climbs a full step a frame towards the flat ground.
    LandingItem<wsItem>* item = Spawn(0.01f, VECTOR3(0.0f, 0.0f, -1.0f));
    const std::vector<float> rolls = RollsOnFlatGround(item, 4);
    const std::vector<float> expected = {-1.0f + z_step, -1.0f + 2 * z_step, -1.0f + 3 * z_step, 0.0f};
    for (size_t i = 0; i < rolls.size(); ++i) EXPECT_NEAR(rolls[i], expected[i], 1e-4f) << i;
}

TEST_F(ItemFallTest, ADroppedItemFallsWithAMixerOfItsOwnAndVanishesOnTheSurvivalMap)
{
    ASSERT_TRUE(mesh_ready && ground_ready);
    auto ground = Ground();
    auto* item = new LandingItem<wsItem>();
    item->Initialize();
    item->SetMesh("models\\fall_box.msh");
    item->EnableFalling(false);
    asAnimationMixer* hands = item->GetAnimationMixer();
    item->DropFPItem(VECTOR3(kAway, 1.0f, 0.0f), kUpright, kStill, fixture.player);
    EXPECT_NE(item->GetAnimationMixer(), hands);
    EXPECT_TRUE(item->GetIsFPItem());
    EXPECT_TRUE(item->IsReleaseFPResourcesPending());
    EXPECT_GT(FramesToRest(item, 60), 0) << "dropped items fall";
    EXPECT_NEAR(item->GetY(), 0.0f, 0.02f);

    World::GetWorld()->SetSceneFileName(wsItem::kDropVanishScene);
    auto* gone = new LandingItem<wsItem>();
    gone->Initialize();
    gone->SetMesh("models\\fall_box.msh");
    gone->DropFPItem(VECTOR3(kAway, 1.0f, 0.0f), kUpright, kStill, fixture.player);
    EXPECT_FALSE(gone->IsInWorld());
    EXPECT_TRUE(InResetBin(gone));
}

TEST_F(ItemFallTest, AnAutorotatingHealthPackSpinsTiltedAndFloatsAUnitHigher)
{
    ASSERT_TRUE(mesh_ready && ground_ready);
    auto ground = Ground();
    auto* pack = new wsHealthPack();
    pack->Initialize();
    pack->SetMesh("models\\fall_box.msh");
    pack->setAutorotate(true);
    pack->EnableFalling(false);
    pack->SwitchToItem(VECTOR3(kAway, 0.0f, 0.0f), kUpright, kStill, nullptr);
    for (int frame = 1; frame <= 3; ++frame) {
        pack->AdvanceTime(kFallStep);
        const VECTOR3 angles = pack->GetRotation();
        EXPECT_NEAR(angles.x, wsItem::kAutorotatePitch, 1e-4f);
        EXPECT_NEAR(pack->GetAutorotateYaw(), kFallStep * float(frame), 1e-5f);
        EXPECT_NEAR(angles.z, wsItem::kHealthPackRoll, 1e-4f);
        MATRIX4 root;
        pack->GetAnimationMixer()->GetRootMatrix(root);
        EXPECT_NEAR(root.GetTranslation().y, 1.0f, 1e-5f) << "drawn a unit above its place";
        EXPECT_FLOAT_EQ(pack->GetY(), 0.0f);
        const BOUNDING_VOLUME* box = pack->GetBoundingVolume();
        ExpectNear(box->min, pack->GetPosition() - VECTOR3(3.0f, 3.0f, 3.0f), 0.0f);
        ExpectNear(box->max, pack->GetPosition() + VECTOR3(3.0f, 3.0f, 3.0f), 0.0f);
    }
}

TEST_F(ItemFallTest, APullItemComesToThePlayerOnlyWhereTheTitleAllowsRangedPickUps)
{
    ASSERT_TRUE(mesh_ready && ground_ready);
    auto ground = Ground();
    class RangedHost : public RecordingPickupHost {
    public:
        bool IsRangedPickup(wsItem*) override { return ranged; }
        bool ranged = false;
    } host;
    host.pick_type = wsItem::kPickTypePull;
    ItemPickupHost::Install(&host);
    LandingItem<wsItem>* item = Spawn(0.0f);
    FramesToRest(item, 10);
    fixture.keys.Hold(true);
    for (int i = 0; i < 10; ++i) item->AdvanceTime(kFallStep);
    EXPECT_FLOAT_EQ(item->GetX(), kAway) << "the default interface never pulls";
    EXPECT_EQ(item->GetPullTimer(), 0.0f);

    host.ranged = true;
    int frames = 0;
    while (item->GetPullTimer() <= wsItem::kPullDelay && frames < 10) {
        EXPECT_FLOAT_EQ(item->GetX(), kAway) << "0.1 s pass before it moves";
        item->AdvanceTime(kFallStep);
        ++frames;
    }
    EXPECT_GE(frames, 3);
    EXPECT_NEAR(item->GetX(), kAway - wsItem::kPullSpeed * kFallStep, 0.05f) << "40 units a second";
    // Once under way it needs no key.
    fixture.keys.Hold(false);
    item->AdvanceTime(kFallStep);
    EXPECT_LT(item->GetX(), kAway - 1.5f * wsItem::kPullSpeed * kFallStep);
    ItemPickupHost::Install(&fixture.host);
}

TEST_F(ItemFallTest, OnAServerAnItemAnActorDroppedExpiresAfterSixtySeconds)
{
    ASSERT_TRUE(mesh_ready && ground_ready);
    auto ground = Ground();
    SessionManager::SetSessionType(SessionManager::SESSION_SERVER);
    LandingItem<wsItem>* dropped = Spawn(0.0f);
    LandingItem<wsItem>* spawned = Spawn(0.0f);
    dropped->discard(false);
    dropped->SwitchToItem(VECTOR3(kAway, 0.0f, 0.0f), kUpright, kStill, fixture.player);
    EXPECT_TRUE(dropped->GetIsFPItem());
    for (int i = 0; i < 61; ++i) {
        dropped->AdvanceTime(1.0f);
        spawned->AdvanceTime(1.0f);
        EXPECT_FALSE(InResetBin(dropped)) << i;
    }
    dropped->AdvanceTime(1.0f);
    EXPECT_TRUE(InResetBin(dropped));
    EXPECT_FALSE(InResetBin(spawned)) << "spawned items never expire";
}

TEST_F(ItemFallTest, AShotHealthPackWithFallAfterHitDropsToTheGround)
{
    ASSERT_TRUE(mesh_ready && ground_ready);
    auto ground = Ground();
    fixture.host.pick_type = wsItem::kPickTypeShot;
    auto* pack = new LandingItem<wsHealthPack>();
    pack->Initialize();
    pack->SetMesh("models\\fall_box.msh");
    PickUpFixture::Parse(pack, "health", "fall_after_hit=\"true\"");
    // It floats where its spawner holds it until it is shot.
    pack->EnableFalling(false);
    pack->SwitchToItem(VECTOR3(kAway, 3.0f, 0.0f), kUpright, kStill, nullptr);
    for (int i = 0; i < 5; ++i) pack->AdvanceTime(kFallStep);
    ASSERT_FLOAT_EQ(pack->GetY(), 3.0f);

    // A player at full health refuses a pack.
    fixture.player->GetActorProperties()->SetHealth(50.0f);
    wsBullet bullet;
    bullet.SetActorOwner(fixture.player);
    DamageInfo hit;
    hit.SetSource(&bullet);
    float stop = 0.0f;
    pack->PointHit(hit, &stop);
    ASSERT_FALSE(pack->IsItem()) << "taken by the shot";
    EXPECT_TRUE(fixture.Holds(fixture.player, pack));
    EXPECT_GT(FramesToRest(pack, 90), 0);
    EXPECT_NEAR(pack->GetY(), 0.0f, 0.02f) << "the remains lie on the ground";
    EXPECT_EQ(pack->ground_sounds, 1);
}

// The actor's drop of a slot's weapon (the inventory's hand-over of a picked-up weapon) lets it fall.
TEST(ItemFallDrop, APlayersDroppedSlotWeaponLeavesTheInventoryAndFalls)
{
    InventoryFixture held;
    ActorTestWorld actors;
    InstallBulletLinks();
    wsWeapon* rifle = held.inv().AddWeapon(kHeldRifle, 10, 0, true);
    ASSERT_NE(rifle, nullptr);
    ASSERT_EQ(held.inv().GetItemByIndex(0), rifle);
    held.owner.SetPosition(VECTOR3(3.0f, 5.0f, 0.0f));
    held.owner.DropWeaponFirstPerson(0);
    EXPECT_EQ(held.inv().GetItemByIndex(0), nullptr) << "out of the slot";
    EXPECT_EQ(rifle->GetOwnerActor(), nullptr);
    EXPECT_TRUE(rifle->IsItem());
    EXPECT_TRUE(rifle->IsInWorld());
    EXPECT_TRUE(rifle->GetIsFPItem());
    EXPECT_TRUE(rifle->getFall());
    EXPECT_TRUE(rifle->IsReleaseFPResourcesPending());
    const float start = rifle->GetY();
    EXPECT_GE(start, 5.0f) << "from the actor's centre";
    rifle->AdvanceTime(kFallStep);
    rifle->AdvanceTime(kFallStep);
    EXPECT_LT(rifle->GetY(), start) << "nothing below: it falls";
    RemoveBulletLinks();
}

}  // namespace
}  // namespace tvk::test
