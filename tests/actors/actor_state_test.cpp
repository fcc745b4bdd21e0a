// The actor's visibility, respawn and save state.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>

#include "actors/ActorSaveSeeds.h"
#include "actors/ActorServiceDoubles.h"
#include "actors/ActorStateSeeds.h"
#include "actors/ActorAiHost.h"
#include "actors/ActorGameHost.h"
#include "anim/MeshContainer.h"
#include "anim/asPhysicalAnimableObject.h"
#include "render/Renderer.h"
#include "foundation/CRC32.h"
#include "foundation/math/Angles.h"
#include "scene/Camera.h"
#include "support/CheckpointFixture.h"
#include "support/SavedPart.h"
#include "support/SkinFixture.h"

using namespace tvk::test;

namespace {

// A mixer that counts the bodies it builds.
class CountingMixer : public asActorAnimationMixer {
public:
    // Counts the call first and then builds as usual, so the actor under test gets a real body.
    void CreateAnimableObject() override
    {
        ++built;
        asActorAnimationMixer::CreateAnimableObject();
    }
    // Runs over the mixer's whole life, the first body included; the tests therefore compare it
    // with a value taken just before the step they check.
    int built = 0;
};

// The actor gets a counting mixer over the figure, with its body built.
CountingMixer* GiveCountingMixer(Actor& actor, AnimFixture& figures)
{
    // The mixer is handed to the actor, and no test here deletes it. It gets its container once it
    // belongs to the actor, and the body is there when this returns.
    auto* mixer = new CountingMixer();
    actor.SetAnimationMixer(mixer);
    mixer->SetMeshContainer(figures.Figure());
    return mixer;
}

// A soldier with a controller double and a counting mixer with its body, in a world of its own.
struct BodiedSoldier {
    BodiedSoldier()
    {
        actor = AddProbedActor(fixture, 1, INPUT_AI);
        controller = GiveControllerDouble(*actor);
        mixer = GiveCountingMixer(*actor, figures);
    }
    // Declared before the world so that it is destroyed after it: the actor's mixer uses a mesh
    // container that comes from these figures.
    AnimFixture figures;
    ActorTestWorld fixture;
    // These three point at objects of the fixture's world and are valid only as long as this
    // struct.
    ProbedActor* actor = nullptr;
    PlayerControllerDouble* controller = nullptr;
    CountingMixer* mixer = nullptr;
};

MATRIX4 Placed(const VECTOR3& position, float yaw)
{
    MATRIX4 place = MATRIX4::IdentityMatrix;
    place.SetRotationY(yaw);
    place.SetTranslation(position);
    return place;
}

}  // namespace

// ---- Hiding and showing --------------------------------------------------------------------------

TEST(ActorVisibility, HidingADeadActorDropsItsBodyAndALivingOneOnlySuspendsCollision)
{
    // The two rows are opposites. A living actor keeps its body, has its collision suspended and
    // can be unfrozen; a dead one loses its body, needs no suspension and stays hidden.
    struct Case {
        bool dead;
        bool body_after_hide;
        bool suspended_after_hide;
        bool shown_by_unfreeze;
    } cases[] = {{false, true, true, true}, {true, false, false, false}};
    for (const Case& c : cases) {
        BodiedSoldier soldier;
        ProbedActor* actor = soldier.actor;
        PlayerControllerDouble* controller = soldier.controller;
        CountingMixer* mixer = soldier.mixer;
        actor->SetHidden(false);
        actor->Unfreeze();  // a shown actor: nothing
        EXPECT_TRUE(controller->calls.empty());
        // The dead flag has to be set before Hide, which chooses by it between dropping the body
        // and suspending collision.
        actor->SetDestroyed(c.dead);
        // Both timers get running values so that the reset to -1, meaning not running, can be
        // seen.
        actor->m_die_timer = 2.0f;
        actor->SetDeadBodyTimer(1.0f);
        actor->Hide();
        EXPECT_TRUE(actor->GetHidden()) << c.dead;
        EXPECT_EQ(actor->m_die_timer, -1.0f);
        EXPECT_EQ(actor->GetDeadBodyTimer(), -1.0f);
        EXPECT_EQ(mixer->GetAnimableObject() != nullptr, c.body_after_hide) << c.dead;
        EXPECT_EQ(actor->IsCollisionSuspended(), c.suspended_after_hide) << c.dead;
        // The capsule is taken out once for living and dead actors alike, and hiding a second time
        // must not take it out again.
        EXPECT_EQ(controller->calls, (std::vector<std::string>{"RemoveCapsule"})) << c.dead;
        actor->Hide();  // already hidden: nothing more
        EXPECT_EQ(controller->calls.size(), 1u);

        const int built = mixer->built;
        actor->Unfreeze();
        // Unfreeze brings back only the living actor. For the dead one it does nothing: the actor
        // stays hidden and dead, with its capsule out.
        EXPECT_EQ(actor->GetHidden(), !c.shown_by_unfreeze) << c.dead;
        if (c.shown_by_unfreeze) {
            EXPECT_FALSE(actor->IsCollisionSuspended());
            EXPECT_EQ(mixer->built, built) << "a living actor kept its body";
            EXPECT_TRUE(controller->capsule_in);
        } else {
            EXPECT_TRUE(actor->IsDead());
            EXPECT_FALSE(controller->capsule_in);
        }
    }
}

// ---- Respawn -------------------------------------------------------------------------------------

TEST(ActorRespawn, WithoutAPlaceTheActorGoesToItsBaseAndStartsAfresh)
{
    // A respawn builds the body anew, even for an actor that is shown and alive. The one exception
    // is an actor hidden alive: Hide left its body in place, so it only has to be shown, and 0 is
    // expected.
    struct Case {
        int32_t kind;
        bool hidden;
        bool dead;
        int bodies_built;  // by the respawn
    } cases[] = {
        {INPUT_AI, false, false, 1},
        {INPUT_AI, true, true, 1},
        {INPUT_AI, true, false, 0},  // hidden alive: the body is still there, only shown
        {INPUT_LOCAL_PLAYER, false, true, 1},
        {INPUT_LOCAL_PLAYER, true, true, 1},
    };
    for (const Case& c : cases) {
        AnimFixture figures;
        ActorTestWorld fixture;
        const float base_yaw = 0.75f;
        ProbedActor* actor = AddProbedActor(fixture, 1, c.kind, Placed(VECTOR3(3.0f, 0.5f, -4.0f), base_yaw));
        PlayerControllerDouble* controller = GiveControllerDouble(*actor);
        CountingMixer* mixer = GiveCountingMixer(*actor, figures);
        actor->SetHidden(false);
        actor->SetDestroyed(c.dead);
        // Hide comes after the dead flag, so a dead actor enters the respawn without a body and a
        // living one with it.
        if (c.hidden) actor->Hide();
        // Set after Hide, which would put the die timer back to -1 by itself and so hide whether
        // the respawn does it.
        actor->m_die_timer = 1.5f;
        actor->m_hit_count = 4;
        actor->m_flash_effect = 0.5f;
        // Clears what the setup placed and reported, so that the checks below see the respawn
        // alone.
        controller->placed.clear();
        actor->events.clear();
        const int built = mixer->built;

        actor->Respawn(nullptr, nullptr);
        EXPECT_FALSE(actor->GetHidden());
        EXPECT_FALSE(actor->IsDead());
        EXPECT_EQ(mixer->built - built, c.bodies_built) << c.kind << " " << c.hidden << " " << c.dead;
        EXPECT_EQ(actor->m_die_timer, -1.0f);
        EXPECT_EQ(actor->m_hit_count, 0);
        // The flash belongs to the local player's screen; for an AI actor the respawn must leave
        // the value as it was.
        EXPECT_EQ(actor->m_flash_effect, c.kind == INPUT_LOCAL_PLAYER ? 0.0f : 0.5f);
        EXPECT_EQ(std::count(actor->events.begin(), actor->events.end(), "OnRespawn"), 1);
        ASSERT_FALSE(controller->placed.empty());
        // The respawn may place the controller more than once; the last placement is where the
        // actor ends up.
        const PlayerControllerDouble::Placement& last = controller->placed.back();
        EXPECT_EQ(Coords(last.position), Coords(VECTOR3(3.0f, 0.5f, -4.0f)));
        // The expected yaw is worked out from the base matrix's Z axis and not taken from
        // base_yaw, since the matrix is what the actor keeps. The way through the matrix costs
        // precision, hence the tolerance.
        EXPECT_NEAR(last.yaw, mtGetYawFromDirVector(actor->GetBaseMatrix().GetZVector()), 1e-6f);
        EXPECT_TRUE(controller->capsule_in);
        if (c.kind == INPUT_LOCAL_PLAYER) {
            // A local player's camera has to turn with the actor, or it would go on looking the
            // way it did before the respawn.
            EXPECT_NEAR(controller->camera_rotation.y, last.yaw, 1e-6f);
        }
    }
}

TEST(ActorRespawn, AGivenPlaceAndYawReplaceTheBase)
{
    ActorTestWorld fixture;
    ProbedActor* actor = AddProbedActor(fixture, 1, INPUT_AI, Placed(VECTOR3(1.0f, 0.0f, 1.0f), 0.2f));
    PlayerControllerDouble* controller = GiveControllerDouble(*actor);
    VECTOR3 position(9.0f, 1.0f, 9.0f);
    float yaw = -1.25f;
    // Position and yaw are passed as pointers because null has a meaning of its own: go to the
    // base, as in the test above.
    actor->Respawn(&position, &yaw);
    ASSERT_FALSE(controller->placed.empty());
    EXPECT_EQ(Coords(controller->placed.back().position), Coords(position));
    // Compared exactly, because a given yaw is passed on as it is and not worked out from a
    // matrix.
    EXPECT_EQ(controller->placed.back().yaw, yaw);
}

// A local player's respawn gives the picture back: no fade, the level's own light adaptation
// started afresh, no flash, and the weapons' screen effects back to the level's; the weapon it
// holds is switched to again. Other actors leave the picture alone.
TEST(ActorRespawn, ALocalPlayersRespawnClearsTheScreenEffectsAndTakesItsWeaponAgain)
{
    for (int32_t kind : {INPUT_LOCAL_PLAYER, INPUT_AI}) {
        ActorTestWorld fixture;
        WeaponLinkDouble weapons;
        weapons.active_is_weapon = true;
        Renderer renderer;
        // The level's own values, 1 to 5, differ from the current ones, all 9. Reading 1 and 5
        // back afterwards proves that the originals were restored and not some fixed default.
        renderer.SetOrigHDRParam(1.0f, 2.0f, 3.0f, 4.0f, 5.0f, false);
        renderer.SetHDRParam(9.0f, 9.0f, 9.0f, 9.0f, 9.0f, false);
        renderer.SetFadeFilterParam(0.7f);
        ProbedActor* actor = AddProbedActor(fixture, 1, kind);
        actor->m_flash_effect = 0.5f;
        // Adding the actor may already have called the weapons; only the respawn's calls count.
        weapons.calls.clear();
        actor->Respawn(nullptr, nullptr);
        const bool local = kind == INPUT_LOCAL_PLAYER;
        float hdr[5];
        renderer.GetHDRParam(hdr[0], hdr[1], hdr[2], hdr[3], hdr[4]);
        EXPECT_EQ(renderer.GetFadeFilterParam(), local ? 0.0f : 0.7f) << kind;
        EXPECT_EQ(hdr[0], local ? 1.0f : 9.0f) << kind;
        EXPECT_EQ(hdr[4], local ? 5.0f : 9.0f) << kind;
        EXPECT_EQ(actor->m_flash_effect, local ? 0.0f : 0.5f) << kind;
        // The order matters here: the effects are reset first and the weapon is taken after that.
        const std::vector<std::string> expected =
            local ? std::vector<std::string>{"ResetWeaponEffects", "SwitchToCurrentWeapon"} : std::vector<std::string>{};
        EXPECT_EQ(weapons.calls, expected) << kind;
    }
}

// ---- The item in the hand ---------------------------------------------------------------------

namespace {

// A mixer that notes, for each body it builds, whether the animation layer held the physics
// binding back.
class BindingWatchMixer : public asActorAnimationMixer {
public:
    // The flag is read before the base class builds, since it has to be up during the build to
    // have an effect.
    void CreateAnimableObject() override
    {
        held_back.push_back(asPhysicalAnimableObject::IsBindingSuppressed());
        asActorAnimationMixer::CreateAnimableObject();
    }
    // One entry for each body built, in order; the first belongs to the body the skin made.
    std::vector<bool> held_back;
};

// Whether the container holds the mesh under the key.
bool HoldsUnder(const MeshContainer* container, const MeshFile* mesh, uint32_t key)
{
    // A container that is missing or has no list of keys holds nothing under any key.
    const MeshContainer::BindList* keys = container ? container->GetBindCrcList() : nullptr;
    if (!keys) return false;
    const MeshContainer::MeshList& meshes = container->GetMeshList();
    // The two lists run in parallel, key i belonging to mesh i. Stopping at the shorter one keeps
    // a mesh without a key from being read past the end.
    for (int32_t i = 0; i < meshes.GetCount() && i < keys->GetCount(); ++i)
        if (meshes[i] == mesh && (*keys)[i] == key) return true;
    return false;
}

}  // namespace

// The body built again around the item the actor holds: the skin goes on with the physics binding
// held back, the item's model goes into the right hand, then the physics bodies into the world.
TEST(ActorHeldItem, ShowingAndRespawningPutTheHeldItemInTheRightHandAfterTheSkin)
{
    struct Case {
        const char* what;
        bool holding;
        bool respawn;  // else: shown after dying hidden
    } cases[] = {
        {"shown holding", true, false},
        {"shown empty-handed", false, false},
        {"respawned holding", true, true},
    };
    // Keys are CRCs of pin names; this is the one under which the held item's mesh has to appear.
    const uint32_t hand = CalcStringCRC32("pin_R_hand");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SkinFixture skins;
        skins.WriteTestSkin();
        skins.WriteMesh("models/weapons/held.msh", {"gun"}, "materials\\actors\\uniform.mtl");
        // Loaded before the actor is given the skin, because the test waits for no further
        // loading: the body has to be built within the show or the respawn itself.
        ASSERT_NE(skins.LoadedSkin(kTestSkin), nullptr);
        MeshFile* held = skins.meshes.Load("models\\weapons\\held.msh");
        ASSERT_NE(held, nullptr);
        WeaponLinkDouble weapons;
        // A null mesh stands for an empty hand.
        weapons.active_mesh = c.holding ? held : nullptr;
        ActorTestWorld fixture;
        ProbedActor* actor = AddProbedActor(fixture, 1, INPUT_AI);
        actor->setActorSkin("tester");
        auto* mixer = new BindingWatchMixer();
        actor->SetAnimationMixer(mixer);
        actor->SetHidden(false);
        // Taken out so that being in the world at the end can only come from the step under test.
        actor->GetPhySystem()->RemoveFromWorld();
        ASSERT_FALSE(actor->GetPhySystem()->IsInWorld());
        if (c.respawn) {
            actor->Respawn(nullptr, nullptr);
        } else {
            // Dying and then hiding drops the body, so that Show has to build a new one.
            actor->SetDestroyed(true);
            actor->Hide();
            actor->Show(true);
        }
        ASSERT_FALSE(mixer->held_back.empty()) << "the skin built a body";
        // The binding is held back only when there is an item to wait for. With an empty hand the
        // first body binds as usual.
        EXPECT_EQ(mixer->held_back.front(), c.holding);
        EXPECT_FALSE(asPhysicalAnimableObject::IsBindingSuppressed()) << "lowered once the skin is on";
        EXPECT_EQ(HoldsUnder(mixer->GetMeshContainer(), held, hand), c.holding);
        // The actor adds the physics bodies itself only after binding an item. In the empty-handed
        // case no binding was held back, so nothing here puts the removed system back.
        EXPECT_EQ(actor->GetPhySystem()->IsInWorld(), c.holding) << "the actor adds them after binding its item";
    }
}

// ---- Save state ----------------------------------------------------------------------------------

namespace {

constexpr const char* kCameraAnimation = "anims\\special_cam.ani";

// A local player playing the special camera (the hands mixer plays kCameraAnimation).
struct CameraPlayer {
    // Puts the actor in the state in which its record carries the camera's name: shown, with the
    // special camera running and the hands playing the animation. A hidden or dead actor would
    // save no name.
    explicit CameraPlayer(ActorTestWorld& fixture)
    {
        actor = AddProbedActor(fixture, 1, INPUT_LOCAL_PLAYER);
        controller = GiveControllerDouble(*actor);
        actor->SetHidden(false);
        controller->special_camera = true;
        weapons.hands_animation = kCameraAnimation;
    }
    WeaponLinkDouble weapons;
    ProbedActor* actor = nullptr;
    PlayerControllerDouble* controller = nullptr;
};

// The record, saved after `filler` strings already in the stream's table.
SavedPart SaveAfterStrings(Actor& actor, uint32_t filler)
{
    // The stream borrows its strings' texts.
    std::deque<std::string> texts;
    // A deque leaves its elements in place when it grows at the end. In a vector, growing would
    // move the strings, and the text pointers of short ones would no longer hold.
    for (uint32_t i = 0; i < filler; ++i) texts.push_back("filler" + std::to_string(i));
    return SavePart([&](scStream& stream) {
        for (const std::string& text : texts) stream.AddString(text.c_str(), false);
        return actor.SaveState(stream);
    });
}

}  // namespace

// An index of 1 to 254 is one byte. Above that comes the byte 255 and then the index in two bytes,
// low byte first. With 253 fillers the index is 254 and fits one byte; with 254 it is 255 and is
// stored as 255, 255, 0; with 1000 it is 1001, stored as 255, 233, 3.
TEST(ActorState, TheSpecialCamerasNameTakesOneByteUpTo254AndThreeAbove)
{
    struct Case {
        uint32_t filler;    // the name's index is one more
        size_t index_bytes;
    } cases[] = {{0, 1}, {253, 1}, {254, 3}, {1000, 3}};
    size_t one_byte_size = 0;
    for (const Case& c : cases) {
        ActorTestWorld fixture;
        CameraPlayer player(fixture);
        const SavedPart part = SaveAfterStrings(*player.actor, c.filler);
        ASSERT_FALSE(part.data.empty()) << c.filler;
        ASSERT_EQ(part.strings.size(), c.filler + 1);
        EXPECT_EQ(part.strings.back(), kCameraAnimation);
        // The first case sets the size the others are compared with, so the case without fillers
        // must stay first. A three-byte index makes the record exactly two bytes longer.
        if (c.filler == 0) one_byte_size = part.data.size();
        EXPECT_EQ(part.data.size(), one_byte_size + c.index_bytes - 1) << c.filler;
        // The index sits before the data-set count (four zero bytes) that ends the record.
        const size_t at = part.data.size() - 4 - c.index_bytes;
        const uint32_t index = c.filler + 1;
        if (c.index_bytes == 1) {
            EXPECT_EQ(part.data[at], index);
        } else {
            EXPECT_EQ(part.data[at], 255);
            EXPECT_EQ(part.data[at + 1] | (part.data[at + 2] << 8), index);
        }

        ActorTestWorld loaded;
        CameraPlayer other(loaded);
        ASSERT_TRUE(LoadPart(part, [&](scStream& stream) { return other.actor->LoadState(stream); })) << c.filler;
        // Loading only notes the name. The camera is not played here; that waits for the
        // resources.
        EXPECT_STREQ(other.actor->GetPendingSpecialCamera().c_str(), kCameraAnimation);
    }
}

// Two bytes hold an index of at most 65535. With 65536 strings already in the table, the camera's
// name would get 65537, and saving must report failure instead of writing a shortened index that
// names another string.
TEST(ActorState, AnIndexAboveTheStringFormatCannotBeSaved)
{
    ActorTestWorld fixture;
    CameraPlayer player(fixture);
    bool ok = true;
    SavePart(
        [&](scStream& stream) {
            for (uint32_t i = 0; i < 0x10000; ++i) stream.AddString("filler", false);
            return player.actor->SaveState(stream);
        },
        &ok);
    EXPECT_FALSE(ok);
}

TEST(ActorState, TheSpecialCamerasNameMustBeAStringOfTheStream)
{
    ActorTestWorld fixture;
    CameraPlayer player(fixture);
    // Three fillers put the name at index 4, the last entry of the table.
    const SavedPart saved = SaveAfterStrings(*player.actor, 3);
    struct Case {
        const char* name;
        size_t strings;  // the table keeps its first entries
        bool loads;
    } cases[] = {{"whole table", 4, true}, {"name left out", 3, false}, {"empty table", 0, false}};
    for (const Case& c : cases) {
        SavedPart part = saved;
        // Cuts the table only; the record still holds index 4. With three strings left, that index
        // points behind the end.
        part.strings.resize(c.strings);
        ActorTestWorld loaded;
        CameraPlayer other(loaded);
        EXPECT_EQ(LoadPart(part, [&](scStream& stream) { return other.actor->LoadState(stream); }), c.loads) << c.name;
    }
    // Index 0 is no string either.
    SavedPart zero = saved;
    // The one-byte index sits just before the four bytes of the final count. The check for 4 makes
    // sure that this is the byte about to be changed.
    const size_t at = zero.data.size() - 4 - 1;
    ASSERT_EQ(zero.data[at], 4);
    // Indices start at 1, so 0 must be refused and not turned into the entry before the first.
    zero.data[at] = 0;
    ActorTestWorld loaded;
    CameraPlayer other(loaded);
    EXPECT_FALSE(LoadPart(zero, [&](scStream& stream) { return other.actor->LoadState(stream); }));
}

TEST(ActorState, ADeadActorIsSavedHiddenWithoutItsSpecialAnimationOrCamera)
{
    struct Case {
        bool dead;
        bool hidden;
    } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const Case& c : cases) {
        ActorTestWorld fixture;
        CameraPlayer player(fixture);
        // The playing state refers to the animation by its index, so the entry with index 3 has to
        // be there for the actor to have an animation to save.
        player.controller->specials["anims\\wave.ani"] = {3, 1.0f};
        player.controller->playing = std::make_unique<ActorController::SpecialAnimState>();
        player.controller->playing->index = 3;
        player.actor->SetDestroyed(c.dead);
        player.actor->SetHidden(c.hidden);
        const SavedPart part = SavePart([&](scStream& stream) { return player.actor->SaveState(stream); });
        // The record has one state for both: a dead actor is written as hidden even when it is
        // still shown, as in the second case.
        const bool saved_hidden = c.dead || c.hidden;
        // The camera's name goes through the string table, so an empty table shows that it was
        // left out.
        EXPECT_EQ(part.strings.empty(), saved_hidden) << c.dead << c.hidden;

        ActorTestWorld loaded;
        CameraPlayer other(loaded);
        ASSERT_TRUE(LoadPart(part, [&](scStream& stream) { return other.actor->LoadState(stream); }));
        EXPECT_EQ(other.actor->GetHidden(), saved_hidden) << c.dead << c.hidden;
        EXPECT_EQ(other.actor->IsSpecialAnimPending(), !saved_hidden);
        EXPECT_EQ(other.actor->GetPendingSpecialCamera().empty(), saved_hidden);
    }
}

TEST(ActorState, APlayerSavedCrouchingWithItsCapsuleInCrouchesAgain)
{
    // Crouching again takes four things: a player, local or remote, a capsule that was saved as
    // in, movement 3, and a second movement other than -1. Each false row breaks one of them.
    struct Case {
        int32_t kind;
        bool capsule;
        int32_t movement;
        int32_t second;
        bool crouches;
    } cases[] = {
        {INPUT_LOCAL_PLAYER, true, 3, 0, true},   {INPUT_LOCAL_PLAYER, true, 3, -1, false},
        {INPUT_LOCAL_PLAYER, true, 2, 0, false},  {INPUT_LOCAL_PLAYER, false, 3, 0, false},
        {INPUT_REMOTE_PLAYER, true, 3, 1, true},  {INPUT_AI, true, 3, 0, false},
    };
    for (const Case& c : cases) {
        ActorTestWorld fixture;
        ProbedActor* actor = AddProbedActor(fixture, 1, c.kind);
        PlayerControllerDouble* controller = GiveControllerDouble(*actor);
        controller->capsule_in = c.capsule;
        actor->SetHidden(false);
        const SavedPart part = SavePart([&](scStream& stream) { return actor->SaveState(stream); });

        ActorTestWorld loaded;
        ProbedActor* other = AddProbedActor(loaded, 1, c.kind);
        PlayerControllerDouble* other_controller = GiveControllerDouble(*other);
        // The movement is set on the loading side's double, because on the saving side this test
        // sets nothing but the capsule.
        other_controller->movement = c.movement;
        other_controller->second_movement = c.second;
        // Starts as the opposite of the saved value, so that the check fails if the load leaves
        // the capsule alone.
        other_controller->capsule_in = !c.capsule;
        ASSERT_TRUE(LoadPart(part, [&](scStream& stream) { return other->LoadState(stream); }));
        EXPECT_EQ(other_controller->capsule_in, c.capsule) << c.kind;
        const auto& calls = other_controller->calls;
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "Crouch"), c.crouches ? 1 : 0)
            << c.kind << " " << c.capsule << " " << c.movement << " " << c.second;
    }
}

TEST(ActorState, APlayersHurtStateAndCameraComeBack)
{
    ActorTestWorld fixture;
    ProbedActor* player = AddProbedActor(fixture, 1, INPUT_LOCAL_PLAYER);
    ASSERT_NE(player->GetCamera(), nullptr);
    player->SetHidden(false);
    // All values set here differ from one another, so a mix-up of two fields in the record would
    // show.
    player->m_hurt_timer = 0.75f;
    player->m_hurt_flash = 0.25f;
    player->SetTeamID(4);
    player->SetAccuracy(33.0f);
    player->SetInvincible(true);
    player->GetCamera()->SetCurrentMatrix(Placed(VECTOR3(1.0f, 2.0f, 3.0f), 0.5f));
    const SavedPart part = SavePart([&](scStream& stream) { return player->SaveState(stream); });

    ActorTestWorld loaded;
    ProbedActor* other = AddProbedActor(loaded, 1, INPUT_LOCAL_PLAYER);
    ASSERT_TRUE(LoadPart(part, [&](scStream& stream) { return other->LoadState(stream); }));
    // Compared exactly: the values are stored as they are and not worked out again.
    EXPECT_EQ(other->m_hurt_timer, 0.75f);
    EXPECT_EQ(other->m_hurt_flash, 0.25f);
    EXPECT_EQ(other->GetTeamID(), 4u);
    EXPECT_EQ(other->GetAccuracy(), 33.0f);
    EXPECT_TRUE(other->GetInvincible());
    EXPECT_EQ(Coords(other->GetCamera()->GetCurrentMatrix().GetTranslation()), Coords(VECTOR3(1.0f, 2.0f, 3.0f)));

    // Cut anywhere, the record fails to load.
    for (size_t length = 0; length < part.data.size(); ++length) {
        // A failed load may have changed part of the actor, so each length gets a new world and a
        // new actor.
        ActorTestWorld again;
        ProbedActor* cut = AddProbedActor(again, 1, INPUT_LOCAL_PLAYER);
        // Runs from nothing at all to one byte short of the whole. The string table stays
        // complete, so the missing bytes are the sole reason to fail.
        const std::vector<uint8_t> data(part.data.begin(), part.data.begin() + std::ptrdiff_t(length));
        EXPECT_FALSE(LoadPart(part, data, [&](scStream& stream) { return cut->LoadState(stream); })) << length;
    }
}

// ---- Third-person-combat sets in the save state --------------------------------------------------

namespace {

// Stands behind the opaque gpTPCData pointer, and as a description behind XMLElement. Both casts
// are sound only because the hooks turn the pointer back into this type before they read it.
struct StateTPCSet {
    std::string name;
    uint32_t template_crc = 0;
    // The set is loaded together with its template, so the save state need not list it.
    bool load_flag = false;
    // Whether the animations are in now; the load_animations hook writes it, and the test reads it
    // to see which sets a load touched.
    bool loaded = false;
};

const StateTPCSet& AsStateSet(const gpTPCData* set) { return *reinterpret_cast<const StateTPCSet*>(set); }
StateTPCSet& AsStateSet(gpTPCData* set) { return *reinterpret_cast<StateTPCSet*>(set); }

// Sets made from descriptions, with every hook the save state asks; installed after the fixture.
void InstallStateTPCHooks()
{
    tvk::TPCDataHooks hooks;
    hooks.create = [](XMLElement* element) -> gpTPCData* {
        // Copies the description, so the caller's object need not outlive the call.
        return reinterpret_cast<gpTPCData*>(new StateTPCSet(*reinterpret_cast<const StateTPCSet*>(element)));
    };
    hooks.destroy = [](gpTPCData* set) { delete &AsStateSet(set); };
    hooks.name = [](const gpTPCData* set) { return AsStateSet(set).name.c_str(); };
    hooks.load_animations = [](gpTPCData* set, bool load) { AsStateSet(set).loaded = load; };
    hooks.template_crc = [](const gpTPCData* set) { return AsStateSet(set).template_crc; };
    hooks.load_flag = [](const gpTPCData* set) { return AsStateSet(set).load_flag; };
    hooks.loaded = [](const gpTPCData* set) { return AsStateSet(set).loaded; };
    BaseActor::SetTPCDataHooks(hooks);
}

// The hooks must be installed first, since the pointer passed here is no real XML element and only
// the create hook can read it. The returned reference is to the copy, which is freed through the
// destroy hook.
StateTPCSet& MakeStateSet(StateTPCSet description)
{
    return AsStateSet(BaseActor::CreateTPCData(reinterpret_cast<XMLElement*>(&description)));
}

// from_end is the distance from the end of the data to the value's first byte, which is the low
// one. It must be at least 4 and no more than the size. With one set saved, 8 gives the count and
// 4 the set's CRC.
uint32_t LastDWord(const std::vector<uint8_t>& data, size_t from_end)
{
    const size_t at = data.size() - from_end;
    return uint32_t(data[at]) | uint32_t(data[at + 1]) << 8 | uint32_t(data[at + 2]) << 16 | uint32_t(data[at + 3]) << 24;
}

}  // namespace

TEST(ActorState, TheTemplatesSetsLoadedBeyondTheirLoadFlagComeBackAndACountBeyondTheRecordFails)
{
    ActorTestWorld fixture;
    ProbedActor* actor = AddProbedActor(fixture, 1, INPUT_AI);
    actor->setXMLTemplate("soldier");
    actor->SetHidden(false);
    InstallStateTPCHooks();
    const uint32_t own = actor->GetTemplateNameCRC();
    // Of the four sets only this one is of the actor's template, loaded, and without the load
    // flag. Each of the other three fails one of these conditions and must stay out of the record.
    StateTPCSet& wanted = MakeStateSet({"rifle_moves", own, false, true});
    StateTPCSet& with_template = MakeStateSet({"basic_moves", own, true, true});
    StateTPCSet& other_template = MakeStateSet({"deer_moves", own + 1, false, true});
    StateTPCSet& not_loaded = MakeStateSet({"pistol_moves", own, false, false});

    const SavedPart part = SavePart([&](scStream& stream) { return actor->SaveState(stream); });
    ASSERT_GE(part.data.size(), 8u);
    EXPECT_EQ(LastDWord(part.data, 8), 1u) << "only the set loaded beyond its flag";
    EXPECT_EQ(LastDWord(part.data, 4), CalcStringCRC32("rifle_moves"));

    // Clears every flag, so that a set that is loaded afterwards was loaded by LoadState.
    for (StateTPCSet* set : {&wanted, &with_template, &other_template, &not_loaded}) set->loaded = false;
    ASSERT_TRUE(LoadPart(part, [&](scStream& stream) { return actor->LoadState(stream); }));
    EXPECT_TRUE(wanted.loaded);
    EXPECT_FALSE(with_template.loaded);
    EXPECT_FALSE(other_template.loaded);
    EXPECT_FALSE(not_loaded.loaded);

    // A count the record's remaining bytes cannot hold fails before any set loads.
    struct Case {
        uint32_t count;
        bool loads;
    } cases[] = {{1, true}, {2, false}, {0x40000000u, false}, {0xFFFFFFFFu, false}};
    for (const Case& c : cases) {
        SavedPart damaged = part;
        const size_t at = damaged.data.size() - 8;
        // Overwrites the count's four bytes, low byte first as they were written.
        for (int i = 0; i < 4; ++i) damaged.data[at + size_t(i)] = uint8_t(c.count >> (8 * i));
        wanted.loaded = false;
        EXPECT_EQ(LoadPart(damaged, [&](scStream& stream) { return actor->LoadState(stream); }), c.loads) << c.count;
        // A failed load must leave even the first set alone, although its CRC is there to be read;
        // the count is therefore checked before the loop over the sets.
        EXPECT_EQ(wanted.loaded, c.loads) << c.count;
    }
}

// ---- Through the world's checkpoint ----------------------------------------------------------------

namespace {

// A player with a moved camera, its capsule in and its health lowered, and a dead soldier.
struct CheckpointActors {
    // Without the soldier the world holds just the player, who is added first in both cases. The
    // cut test uses this to measure the length of the player's record.
    explicit CheckpointActors(ActorTestWorld& fixture, bool with_soldier = true)
    {
        player = AddProbedActor(fixture, 1, INPUT_LOCAL_PLAYER);
        controller = GiveControllerDouble(*player);
        player->SetHidden(false);
        player->SetHealth(55.0f);
        player->GetCamera()->SetCurrentMatrix(Placed(VECTOR3(4.0f, 1.5f, 2.0f), 1.0f));
        controller->capsule_in = true;
        if (!with_soldier) return;
        soldier = AddProbedActor(fixture, 2, INPUT_AI);
        soldier->SetHidden(false);
        // Killed before it is hidden, so that Hide treats it as dead and drops its body.
        soldier->SetDestroyed(true);
        soldier->Hide();
    }
    ProbedActor* player = nullptr;
    PlayerControllerDouble* controller = nullptr;
    // Stays null when the struct is made without a soldier.
    ProbedActor* soldier = nullptr;
};

}  // namespace

TEST(ActorCheckpoint, HiddenAndDeadActorsThePlayersHealthCameraAndCapsuleComeBack)
{
    ActorTestWorld fixture;
    CheckpointActors actors(fixture);
    ProbedActor* hidden = AddProbedActor(fixture, 3, INPUT_AI);  // hidden from the start, alive
    ProbedActor* standing = AddProbedActor(fixture, 4, INPUT_AI);
    standing->SetHidden(false);
    ASSERT_NE(actors.player->GetActorProperties(), nullptr);
    const std::vector<uint8_t> image = SaveCheckpoint(fixture.world);
    ASSERT_FALSE(image.empty());

    // From here each saved value is turned into its opposite, so whatever the checkpoint fails to
    // restore shows up below.
    actors.player->SetHealth(100.0f);
    actors.player->GetCamera()->SetCurrentMatrix(MATRIX4::IdentityMatrix);
    actors.controller->capsule_in = false;
    // The respawn makes the soldier alive and shown; the load must undo both.
    actors.soldier->Respawn(nullptr, nullptr);
    hidden->Show(true);
    standing->Hide();
    ASSERT_TRUE(LoadCheckpoint(fixture.world, image));

    EXPECT_EQ(actors.player->GetHealth(), 55.0f);
    EXPECT_EQ(Coords(actors.player->GetCamera()->GetCurrentMatrix().GetTranslation()), Coords(VECTOR3(4.0f, 1.5f, 2.0f)));
    EXPECT_TRUE(actors.controller->capsule_in);
    EXPECT_FALSE(actors.player->GetHidden());
    EXPECT_TRUE(actors.soldier->GetHidden());
    EXPECT_TRUE(actors.soldier->IsDead());
    EXPECT_TRUE(hidden->GetHidden());
    // Hidden and dead are restored separately: this actor was hidden while alive and must not come
    // back dead.
    EXPECT_FALSE(hidden->IsDead());
    EXPECT_FALSE(standing->GetHidden());
}

TEST(ActorCheckpoint, ACheckpointCutAtEveryByteFailsCleanly)
{
    // A chunk cut after the player's record is a checkpoint of fewer objects. Every other cut fails:
    // inside a record, or before the player's, whose camera the world's own state names.
    size_t first_record = 0;
    {
        ActorTestWorld alone;
        CheckpointActors actors(alone, false);
        CheckpointChunks chunks = SplitCheckpoint(SaveCheckpoint(alone.world));
        // The player's record is the same in both worlds and comes first, so the length of this
        // chunk is the offset at which the soldier's record starts in the larger image.
        first_record = ChunkData(chunks, "Objects").size();
    }
    ActorTestWorld fixture;
    CheckpointActors actors(fixture);
    const std::vector<uint8_t> image = SaveCheckpoint(fixture.world);
    const CheckpointChunks chunks = SplitCheckpoint(image);
    for (const char* name : {"Objects", "Flags", "Strings"}) {
        // Each name starts from the whole chunks, so only one chunk at a time is cut.
        CheckpointChunks copy = chunks;
        const std::vector<uint8_t> whole = ChunkData(copy, name);
        // An empty chunk has nothing to cut.
        if (whole.empty()) continue;
        for (size_t length = 0; length < whole.size(); ++length) {
            const bool between_records = std::string(name) == "Objects" && length == first_record;
            ChunkData(copy, name).assign(whole.begin(), whole.begin() + std::ptrdiff_t(length));
            // All loads go into the same world on purpose: a failed one must not stop the next,
            // nor the load of the whole image at the end.
            EXPECT_EQ(LoadCheckpoint(fixture.world, JoinCheckpoint(copy)), between_records) << name << " cut at " << length;
        }
    }
    ASSERT_TRUE(LoadCheckpoint(fixture.world, image)) << "the whole image still loads";
    EXPECT_EQ(actors.player->GetHealth(), 55.0f);
}

// ---- The fuzz target's corpus --------------------------------------------------------------------

TEST(ActorState, TheFuzzCorpusHoldsTheSavedRecordsAndEachLoadsIntoItsKind)
{
    // Each seed carries its actor's kind beside the bytes, because the actor has to be made before
    // its record can be loaded.
    for (const ActorSaveSeed& seed : ActorSaveBlockSeeds()) {
        const NamedInput& input = seed.input;
        // Compares the stored corpus file with the bytes made from today's save code, so a change
        // of the record's format shows up here.
        EXPECT_EQ(SyncSeedFile("actor_state", input.name, input.bytes), input.bytes) << input.name;
        SavedPart part;
        ASSERT_TRUE(DecodeSavedPart(input.bytes.data(), input.bytes.size(), part)) << input.name;
        ActorTestWorld fixture;
        ProbedActor* actor = AddLoadingActor(fixture, seed.kind);
        ASSERT_TRUE(LoadPart(part, [&](scStream& stream) { return actor->LoadState(stream); })) << input.name;
        // The names matter: among the seeds, dead_soldier.bin is the one whose actor comes back
        // hidden.
        EXPECT_EQ(actor->GetHidden(), input.name == "dead_soldier.bin") << input.name;
        EXPECT_EQ(actor->GetPendingSpecialCamera().empty(), seed.kind != INPUT_LOCAL_PLAYER) << input.name;
        // The cast relies on AddLoadingActor giving the actor a controller double.
        const auto& calls = static_cast<PlayerControllerDouble*>(actor->GetControllerActor())->calls;
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "Crouch"), seed.kind == INPUT_LOCAL_PLAYER ? 1 : 0) << input.name;
    }
}

// ---- Resources -------------------------------------------------------------------------------------

TEST(ActorResources, ALoadedPlayersSpecialCameraPlaysOnceItsResourcesAreIn)
{
    ActorTestWorld fixture;
    CameraPlayer player(fixture);
    // Gives the camera's animation index 6, which is the 6 in the PlayEx call expected below.
    player.controller->specials[kCameraAnimation] = {6, 4.0f};
    player.actor->AdvanceTime(0.0f);  // the resources asked for by the initialisation (none) are in
    player.actor->SetLoadResources(false);  // so that loading the record asks for none
    const SavedPart part = SavePart([&](scStream& stream) { return player.actor->SaveState(stream); });
    // Turned off after saving, so that finding it on later proves that the pending camera was
    // played.
    player.controller->special_camera = false;
    ASSERT_TRUE(LoadPart(part, [&](scStream& stream) { return player.actor->LoadState(stream); }));
    player.controller->calls.clear();
    player.actor->AdvanceTime(0.0f);
    EXPECT_TRUE(player.controller->calls.empty()) << "nothing before the resources are in";
    ASSERT_FALSE(player.actor->GetPendingSpecialCamera().empty());

    // The arrival alone does not play the camera; the next AdvanceTime does, and then clears the
    // pending name.
    player.actor->ResourceLoaded(nullptr);
    player.actor->AdvanceTime(0.0f);
    const auto& calls = player.controller->calls;
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "PlayEx 1 6 1 1.000000 0.000000 0"), 1);
    EXPECT_TRUE(player.controller->special_camera);
    EXPECT_TRUE(player.actor->GetPendingSpecialCamera().empty());
    // A second arrival finds no pending name, so the count of calls stays at one.
    player.actor->ResourceLoaded(nullptr);
    player.actor->AdvanceTime(0.0f);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "PlayEx 1 6 1 1.000000 0.000000 0"), 1) << "once";
}

TEST(ActorResources, AHiddenActorsBodyGoesWhenItsResourcesArriveAndWhenTheyAreUnloaded)
{
    struct Case {
        const char* name;
        bool hidden;
        bool unload;  // else: the resources arrive
        bool body_after;
    } cases[] = {
        {"arrive hidden", true, false, false},
        {"arrive shown", false, false, true},
        {"unloaded", false, true, false},
    };
    for (const Case& c : cases) {
        BodiedSoldier soldier;
        ProbedActor* actor = soldier.actor;
        PlayerControllerDouble* controller = soldier.controller;
        CountingMixer* mixer = soldier.mixer;
        // Sets the flag without the work that Hide does, so the body is still there when the
        // resources arrive. That is the state the first case is about.
        actor->SetHidden(c.hidden);
        if (c.unload) {
            // Unloading takes away the mesh container and the body with it, and leaves even a
            // shown actor hidden, since there is nothing left to draw.
            EXPECT_TRUE(actor->executeUnloadResources()) << c.name;
            EXPECT_EQ(mixer->GetMeshContainer(), nullptr) << c.name;
            EXPECT_TRUE(actor->GetHidden()) << c.name;
        } else {
            actor->ResourceLoaded(nullptr);
            actor->postLoadUpdate();
        }
        EXPECT_EQ(mixer->GetAnimableObject() != nullptr, c.body_after) << c.name;
        EXPECT_FALSE(actor->IsDead()) << c.name << ": the dead flag was raised for the hide only";
        // The controller is told once in each case, so that it does not go on using descriptions
        // from the old body.
        EXPECT_EQ(std::count(controller->calls.begin(), controller->calls.end(), "OnAnimDescChanged"), 1) << c.name;
    }
}

namespace {

// The AI's side: the mixers it works attack positions out from.
class AttackPositions : public tvk::ActorAiHost {
public:
    // Installs itself as the one AI host for as long as it lives, and takes itself out again at
    // the end. A copy's destructor would remove the host while the first object is still in use,
    // so copying is ruled out.
    AttackPositions() { Install(this); }
    ~AttackPositions() override { Install(nullptr); }
    AttackPositions(const AttackPositions&) = delete;
    AttackPositions& operator=(const AttackPositions&) = delete;
    // Records the mixers and works nothing out, so the test can check both which mixer was passed
    // and how often.
    void CalcAttackPositions(asActorAnimationMixer* mixer) override { mixers.push_back(mixer); }
    std::vector<asActorAnimationMixer*> mixers;
};

class StreamWriting : public tvk::ActorGameHost {
public:
    // Installed and removed in the same way as the AI host above; the test sets what it answers
    // about stream writing.
    StreamWriting() { Install(this); }
    ~StreamWriting() override { Install(nullptr); }
    StreamWriting(const StreamWriting&) = delete;
    StreamWriting& operator=(const StreamWriting&) = delete;
    bool IsWritingStreamFile() override { return writing; }
    bool writing = false;
};

}  // namespace

// Once an AI actor's body is in, the AI works out its attack positions from it, unless a stream
// file is being written; players' bodies give none.
TEST(ActorResources, AnAIActorsBodyGivesTheAIItsAttackPositions)
{
    struct Case {
        int32_t kind;
        bool writing;
        bool worked_out;
    } cases[] = {{INPUT_AI, false, true}, {INPUT_AI, true, false}, {INPUT_LOCAL_PLAYER, false, false}};
    for (const Case& c : cases) {
        // Both hosts are made before the world and so are destroyed after it; they stay installed
        // while the actor is taken down.
        AttackPositions ai;
        StreamWriting host;
        host.writing = c.writing;
        AnimFixture figures;
        ActorTestWorld fixture;
        ProbedActor* actor = AddProbedActor(fixture, 1, c.kind);
        CountingMixer* mixer = GiveCountingMixer(*actor, figures);
        // The mixer must have finished loading, or a missing call could simply mean that there was
        // no body yet.
        figures.settle();
        ASSERT_EQ(mixer->state(), ResourceOwner::State::Loaded);
        actor->SetHidden(false);
        actor->ResourceLoaded(nullptr);
        actor->postLoadUpdate();
        // Exactly one call with this actor's mixer is expected, so working the positions out twice
        // would fail as well.
        const std::vector<asActorAnimationMixer*> expected =
            c.worked_out ? std::vector<asActorAnimationMixer*>{mixer} : std::vector<asActorAnimationMixer*>{};
        EXPECT_EQ(ai.mixers, expected) << c.kind << " " << c.writing;
    }
}

TEST(ActorState, AnAIsWeaponTheInventoryKeptHiddenIsHiddenAgainAfterALoad)
{
    struct Case {
        int32_t kind;
        bool weapon_hidden;
        bool hidden_again;
    } cases[] = {{INPUT_AI, true, true}, {INPUT_AI, false, false}, {INPUT_LOCAL_PLAYER, true, false}};
    for (const Case& c : cases) {
        WeaponLinkDouble weapons;
        ActorTestWorld fixture;
        ProbedActor* actor = AddProbedActor(fixture, 1, c.kind);
        const SavedPart part = SavePart([&](scStream& stream) { return actor->SaveState(stream); });
        // Set after saving, so it is the inventory's state at the time of the load that decides,
        // not something in the record.
        weapons.weapon_hidden = c.weapon_hidden;
        ASSERT_TRUE(LoadPart(part, [&](scStream& stream) { return actor->LoadState(stream); }));
        // Only the AI actor hides its weapon again. For a local player with the same hidden weapon
        // the load must leave it alone.
        EXPECT_EQ(std::count(weapons.calls.begin(), weapons.calls.end(), "HideWeapon"), c.hidden_again ? 1 : 0) << c.kind;
    }
}
