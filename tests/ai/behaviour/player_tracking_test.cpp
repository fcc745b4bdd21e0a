// Player tracking: the ring of samples of the world's local player and its speed measure, the
// attackers, the script switches and third-person combat, the close-combat timer and the player's
// defence, the snapshot test, and the save block.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "actors/BaseActor.h"
#include "ai/behaviour/AIPlayerTracking.h"
#include "controllers/ControllerActorPlayer.h"
#include "controllers/PlayerGameplayModes.h"
#include "foundation/math/Matrix4.h"
#include "foundation/scStream.h"
#include "support/DefenceWeapon.h"
#include "support/LevelFixture.h"
#include "support/SavedPart.h"
#include "support/TestSupport.h"
#include "world/World.h"

namespace tvk::test {
namespace {

// Exercises `AIPlayerTracking` against a real `World` with one local player and checks what it
// measures, allows and saves. The fixture builds the player, its controller and its gameplay
// modes, then initializes the tracker; a test changes the player with `Place`, the weapon's mode
// or the combat flag, and `AdvanceTime` lets the tracker take that in. The tracker is handed no
// player: it finds the one in the world, so the player must be registered there before the first
// step.
class PlayerActor : public BaseActor {
public:
    const char* getObjTypeName() override { return "BaseActor"; }
    const char* GetTemplateRootPath() override { return "models\\actors\\"; }
};

class CombatModes : public PlayerGameplayModes {
public:
    void Initialize(BaseActor&) override {}
    void Reset() override {}
    void AdvanceTime(float) override {}
    bool IsActive() override { return third_person_combat; }
    bool IsThirdPersonCombatActive() override { return third_person_combat; }
    bool IsRailActive() override { return false; }
    bool third_person_combat = false;
};

// `GetActiveWeapon` hands out the address of a member, so the pointer holds as long as the
// controller does, and a test puts the player into defence by writing `weapon.mode_type`.
class HeldPlayer : public csControllerActorPlayer {
public:
    ControllerWeapon* GetActiveWeapon() override { return &weapon; }
    DefenceWeapon weapon;
};

// The world's local player, placed and turned by the test.
class PlayerTrackingTest : public ::testing::Test {
protected:
    PlayerTrackingTest()
    {
        player = new PlayerActor();
        player->SetID(1);
        player->setInputType(ControllableObject::kFirstLocalPlayer);
        world.AddObjectToWorld(player, true);
        world.AddPlayer(player);
        controller = new HeldPlayer();
        player->SetControllerActor(controller);
        auto owned = std::make_unique<CombatModes>();
        // The raw pointer has to be taken before the move, which leaves `owned` null; the
        // controller then owns the modes.
        modes = owned.get();
        controller->SetGP(std::move(owned));
        tracking.Initialize();
    }

    // Builds the matrix anew from the identity, so no earlier turn carries over: a call without
    // `yaw` faces the player to 0 again.
    void Place(const VECTOR3& at, float yaw = 0.0f)
    {
        MATRIX4 place = MATRIX4::IdentityMatrix;
        place.SetRotationY(yaw);
        place.SetTranslation(at);
        player->SetCurrentMatrix(place);
    }

    // One step long enough for one sample.
    static constexpr float kStep = 0.25f;

    // Members are built in this order and destroyed in reverse, so the tracker goes before the
    // world it reads the player from.
    ObjectStatics statics;
    World world{true};
    PlayerActor* player = nullptr;
    HeldPlayer* controller = nullptr;
    CombatModes* modes = nullptr;
    AIPlayerTracking tracking;
};

// Construction registers the object as the instance, and destruction clears it to null instead of
// bringing back the earlier one: after the inner scope `tracking` still lives but is no longer
// returned.
TEST_F(PlayerTrackingTest, TheInstanceLivesWithTheObject)
{
    EXPECT_EQ(AIPlayerTracking::GetInstance(), &tracking);
    {
        AIPlayerTracking other;
        EXPECT_EQ(AIPlayerTracking::GetInstance(), &other);
    }
    EXPECT_EQ(AIPlayerTracking::GetInstance(), nullptr);
}

// The last sample is also paired with the first, so six samples give six lengths, and their sum is
// divided by 6 * 0.2 s = 1.2 s. At 2 m a sample that is 5 * 2 m and a closing 10 m: 20 / 1.2,
// about 16.7, where the plain speed would be 10.
TEST_F(PlayerTrackingTest, SpeedMeasuresTheClosedRingOfSixSamples)
{
    struct Case {
        const char* name;
        float step_x;  // how far the player moves along x between samples
        float speed;
    } const cases[] = {
        {"standing still", 0.0f, 0.0f},
        // Five pairs of 1 m and the closing pair of 5 m.
        {"one metre a sample", 1.0f, 10.0f / 1.2f},
        {"two metres a sample", 2.0f, 20.0f / 1.2f},
    };
    for (const Case& c : cases) {
        tracking.Initialize();
        for (int i = 0; i < AIPlayerTracking::kSamples; ++i) {
            Place(VECTOR3(3.0f + c.step_x * float(i), 1.0f, -2.0f));
            tracking.AdvanceTime(kStep);
        }
        EXPECT_EQ(tracking.GetWriteIndex(), 0) << c.name;
        EXPECT_NEAR(tracking.GetPlayerSpeed(), c.speed, 1e-4f) << c.name;
        VECTOR3 mean;
        tracking.GetAvgPlayerPos(&mean);
        EXPECT_NEAR(mean.x, 3.0f + c.step_x * 2.5f, 1e-4f) << c.name;
        EXPECT_NEAR(mean.z, -2.0f, 1e-5f) << c.name;
    }
}

// A sample is taken once the countdown drops below 0, and the timer is then set to 0.2 without
// carrying the overshoot, as the first step of 0.1 shows. Two more steps bring it to 0, which
// takes no sample; the fourth passes below and does.
TEST_F(PlayerTrackingTest, SamplesComeFiveTimesASecond)
{
    Place(VECTOR3(1.0f, 0.0f, 0.0f));
    tracking.AdvanceTime(0.1f);
    EXPECT_EQ(tracking.GetWriteIndex(), 1) << "the first step samples at once";
    EXPECT_FLOAT_EQ(tracking.GetSampleTimer(), 0.2f);
    // Before the ring is full its old (zero) samples count: 1 m out and 1 m back.
    EXPECT_NEAR(tracking.GetPlayerSpeed(), 2.0f / 1.2f, 1e-5f);
    tracking.AdvanceTime(0.1f);
    tracking.AdvanceTime(0.1f);
    // The exact comparison holds because the float 0.2 is twice the float 0.1, so the two
    // subtractions leave no remainder.
    EXPECT_EQ(tracking.GetSampleTimer(), 0.0f);
    EXPECT_EQ(tracking.GetWriteIndex(), 1) << "exactly 0 is not yet below it";
    tracking.AdvanceTime(0.1f);
    EXPECT_EQ(tracking.GetWriteIndex(), 2);
}

TEST_F(PlayerTrackingTest, TheMeanDirectionIsNotNormalised)
{
    Place(VECTOR3(0.0f, 0.0f, 0.0f), 0.0f);
    // A step of 0.25 s outlasts the 0.2 s interval, so each one samples: three directions one way
    // and three the other fill the ring.
    for (int i = 0; i < 3; ++i) tracking.AdvanceTime(kStep);
    Place(VECTOR3(0.0f, 0.0f, 0.0f), float(M_PI));
    for (int i = 0; i < 3; ++i) tracking.AdvanceTime(kStep);
    VECTOR3 mean;
    tracking.GetAvgPlayerDir(&mean);
    EXPECT_NEAR(mtLength(mean), 0.0f, 1e-5f) << "facing one way and then back averages to nothing";
}

// The first decrement comes at 0 and must not be kept as a debt: from -1, two increments and a
// decrement would end at 0 instead of 1.
TEST_F(PlayerTrackingTest, AttackersNeverFallBelowZero)
{
    tracking.PlayerAttackers_Dec();
    EXPECT_EQ(tracking.GetPlayerAttackersCount(), 0);
    tracking.PlayerAttackers_Inc();
    tracking.PlayerAttackers_Inc();
    tracking.PlayerAttackers_Dec();
    EXPECT_EQ(tracking.GetPlayerAttackersCount(), 1);
    tracking.PlayerInitTracking();
    EXPECT_EQ(tracking.GetPlayerAttackersCount(), 0);
}

TEST_F(PlayerTrackingTest, TheSwitchesAndThirdPersonCombat)
{
    struct Case {
        bool allow_attack;
        bool combat;
        bool attack_allowed;
    } const cases[] = {
        {true, false, true},
        {false, false, false},
        {true, true, false},
        {false, true, false},
    };
    for (const Case& c : cases) {
        c.allow_attack ? tracking.AllowAttack() : tracking.DenyAttack();
        modes->third_person_combat = c.combat;
        EXPECT_EQ(tracking.IsAttackAllowed(), c.attack_allowed) << c.allow_attack << " " << c.combat;
    }
    // With combat off, `IsAttackAllowed` below depends on the attack switch alone.
    modes->third_person_combat = false;
    tracking.DenyAttackMove();
    tracking.DenyDefenseMode();
    EXPECT_FALSE(tracking.IsAttackMoveAllowed());
    EXPECT_FALSE(tracking.IsDefenseModeAllowed());
    tracking.AllowAttackMove();
    EXPECT_TRUE(tracking.IsAttackMoveAllowed());
    EXPECT_FALSE(tracking.IsDefenseModeAllowed());
    tracking.DenyAttack();
    tracking.Initialize();
    EXPECT_TRUE(tracking.IsAttackAllowed());
    EXPECT_TRUE(tracking.IsAttackMoveAllowed());
    EXPECT_TRUE(tracking.IsDefenseModeAllowed());
}

// From 0.5, one step leaves 0.25, two steps in defence take nothing, and one step after it reaches
// 0, where close combat is possible again.
TEST_F(PlayerTrackingTest, TheCloseCombatTimerStandsStillDuringTheDefence)
{
    EXPECT_TRUE(tracking.PlayerIsCloseCombatPossible());
    tracking.PlayerSetCloseCombatTime(0.5f);
    EXPECT_FALSE(tracking.PlayerIsCloseCombatPossible());
    tracking.AdvanceTime(kStep);
    EXPECT_FLOAT_EQ(tracking.PlayerGetCloseCombatTime(), 0.25f);
    controller->weapon.mode_type = csControllerActorPlayer::kDefenceMode;
    tracking.AdvanceTime(kStep);
    tracking.AdvanceTime(kStep);
    EXPECT_FLOAT_EQ(tracking.PlayerGetCloseCombatTime(), 0.25f);
    controller->weapon.mode_type = -1;
    tracking.AdvanceTime(kStep);
    EXPECT_EQ(tracking.PlayerGetCloseCombatTime(), 0.0f);
    EXPECT_TRUE(tracking.PlayerIsCloseCombatPossible());
    // The timer does not count on below 0: the next step, however short, replaces it with the idle
    // value.
    tracking.AdvanceTime(0.01f);
    EXPECT_EQ(tracking.PlayerGetCloseCombatTime(), AIPlayerTracking::kCloseCombatIdle);
}

// No `AdvanceTime` runs here, so the ring holds nothing of this place and both the snapshot and
// the test must read the live player. A case passes when the distance is at most 1 and the cosine
// between the two facings reaches 0.7; a quarter turn gives 0 and fails.
TEST_F(PlayerTrackingTest, TheSnapshotTestsDistanceAndFacing)
{
    Place(VECTOR3(2.0f, 0.0f, 2.0f));
    SPlayerTrackingInfo info;
    tracking.PlayerTrackingInfoInit(&info);
    EXPECT_EQ(info.position.x, 2.0f);
    struct Case {
        VECTOR3 at;
        float yaw;
        bool passes;
    } const cases[] = {
        {VECTOR3(2.0f, 0.0f, 2.0f), 0.0f, true},
        {VECTOR3(3.0f, 0.0f, 2.0f), 0.0f, true},  // exactly the allowed distance
        {VECTOR3(3.1f, 0.0f, 2.0f), 0.0f, false},
        {VECTOR3(2.0f, 0.0f, 2.0f), 0.5f, true},            // cos 0.5 ~ 0.88
        {VECTOR3(2.0f, 0.0f, 2.0f), float(M_PI) / 2, false},  // turned aside
    };
    for (const Case& c : cases) {
        Place(c.at, c.yaw);
        EXPECT_EQ(tracking.PlayerTrackingInfoTest(&info, 1.0f, 0.7f), c.passes) << c.at.x << " " << c.yaw;
    }
}

// ---- The save block

// The bytes the block must hold: six samples, the write index, timer and speed, the attackers and
// the reserved word; two flags.
constexpr size_t kBlockBytes = 6 * 6 * 4 + 3 * 4 + 2 * 4;

// A sample takes 24 bytes, position before direction, so sample 1 starts at 24 and the six end at
// 144. There the write index stands, then the timer at 148, the speed at 152, the attackers at 156
// and the reserved word at 160, which makes 164 bytes.
TEST_F(PlayerTrackingTest, TheSaveBlockRoundTripsWithTheAttackFlagTwiceAndWithoutAttackMove)
{
    for (int i = 0; i < 4; ++i) {
        Place(VECTOR3(float(i), 0.5f, 0.0f));
        tracking.AdvanceTime(kStep);
    }
    tracking.PlayerAttackers_Inc();
    tracking.DenyAttack();
    tracking.DenyAttackMove();
    tracking.PlayerSetCloseCombatTime(3.0f);
    bool saved = false;
    const SavedPart part = SavePart([&](scStream& s) { return tracking.SaveState(s); }, &saved);
    ASSERT_TRUE(saved);
    ASSERT_EQ(part.data.size(), kBlockBytes);
    ASSERT_EQ(part.flag_count, 2u);
    EXPECT_EQ(part.flags[0] & 3, 0) << "the attack switch, off, twice";
    float first_x = -1.0f;
    std::memcpy(&first_x, part.data.data() + 6 * 4, 4);
    EXPECT_EQ(first_x, 1.0f) << "position 0, direction 0, then position 1";
    int32_t index = -1;
    std::memcpy(&index, part.data.data() + 144, 4);
    EXPECT_EQ(index, 4);
    int32_t attackers = -1;
    std::memcpy(&attackers, part.data.data() + 156, 4);
    EXPECT_EQ(attackers, 1);

    AIPlayerTracking restored;
    restored.Initialize();
    // Both are set on the target itself, unlike a fresh tracker's values and, for the timer,
    // unlike the saved 3.0: a load that reset or overwrote them would show below.
    restored.DenyAttackMove();
    restored.PlayerSetCloseCombatTime(0.5f);
    ASSERT_TRUE(LoadPart(part, [&](scStream& s) { return restored.LoadState(s); }));
    EXPECT_EQ(restored.GetWriteIndex(), 4);
    EXPECT_FLOAT_EQ(restored.GetSampleTimer(), tracking.GetSampleTimer());
    EXPECT_FLOAT_EQ(restored.GetPlayerSpeed(), tracking.GetPlayerSpeed());
    EXPECT_EQ(restored.GetPlayerAttackersCount(), 1);
    EXPECT_EQ(restored.GetSamplePosition(3).x, 3.0f);
    modes->third_person_combat = false;
    EXPECT_FALSE(restored.IsAttackAllowed());
    EXPECT_FALSE(restored.IsAttackMoveAllowed()) << "the attack-move switch is not in the save";
    EXPECT_EQ(restored.PlayerGetCloseCombatTime(), 0.5f) << "nor is the close-combat timer";

    const std::vector<uint8_t> seed = EncodeSavedPart(part);
    EXPECT_EQ(SyncSeedFile("ai_player_tracking_state", "four_samples.bin", seed), seed);
}

// Both flags load into the same switch, one after the other, so the last one read decides.
TEST_F(PlayerTrackingTest, TheSecondAttackFlagIsTheOneThatStays)
{
    const SavedPart part = SavePart([&](scStream& s) { return tracking.SaveState(s); });
    SavedPart mixed = part;
    mixed.flags[0] = 0x1;  // written on, then off
    ASSERT_TRUE(LoadPart(mixed, [&](scStream& s) { return tracking.LoadState(s); }));
    EXPECT_FALSE(tracking.IsAttackAllowed());
}

TEST_F(PlayerTrackingTest, ASaveThatDoesNotFitFails)
{
    std::vector<uint8_t> buffer(kBlockBytes - 1);
    scStream stream;
    stream.Initialize(buffer.data(), int(buffer.size()), 0);
    EXPECT_FALSE(tracking.SaveState(stream));
}

// The saved block holds one attacker, so a target count of 1 would betray a value taken over
// before the whole block was read and the index checked against 0 to 5.
TEST_F(PlayerTrackingTest, ABlockCutShortOrWithAWriteIndexOutsideTheRingFailsAndChangesNothing)
{
    tracking.PlayerAttackers_Inc();
    const SavedPart part = SavePart([&](scStream& s) { return tracking.SaveState(s); });
    struct Case {
        const char* name;
        size_t bytes;
        uint32_t flags;
        int32_t write_index;
    } const cases[] = {
        {"empty", 0, 2, 0},
        {"inside the samples", 100, 2, 0},
        {"before the attackers", 152, 2, 0},
        {"one byte short", kBlockBytes - 1, 2, 0},
        {"no second flag", kBlockBytes, 1, 0},
        {"write index 6", kBlockBytes, 2, 6},
        {"write index -1", kBlockBytes, 2, -1},
    };
    for (const Case& c : cases) {
        AIPlayerTracking target;
        target.Initialize();
        SavedPart bad = part;
        bad.flag_count = c.flags;
        // The index is written while the data has its full size; after the resize, a case of 0 or
        // 100 bytes would have no room at offset 144.
        std::memcpy(bad.data.data() + 144, &c.write_index, 4);
        bad.data.resize(c.bytes);
        EXPECT_FALSE(LoadPart(bad, [&](scStream& s) { return target.LoadState(s); })) << c.name;
        EXPECT_EQ(target.GetPlayerAttackersCount(), 0) << c.name;
        EXPECT_EQ(target.GetWriteIndex(), 0) << c.name;
    }
}

}  // namespace
}  // namespace tvk::test
