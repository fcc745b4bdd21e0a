// The defence against an attacker and the fall: the view, the hold and its release, the failed
// defence, and a defence whose attacker vanishes or that is ended from outside.
#include <gtest/gtest.h>

#include <cmath>

#include "ActionRecorder.h"
#include "ClipClock.h"
#include "WeaponFixture.h"
#include "weapons/InventoryFixture.h"
#include "weapons/wsModeCreator.h"
#include "weapons/wsModeDefense.h"

namespace tvk::test {
namespace {

// The defence mode is stepped frame by frame on a clock of named clips with fixed lengths, while a
// recorder stands in for the game and logs what the mode does to the attacker, the bots, the view
// and the input. StartDefense requests the mode and ProcessModeChange enters it; it then passes
// through entering, turning, active and leaving until the weapon has no active mode. The tests
// stop it in one of these states, often disturb it there, and check that whatever the hold took is
// given back. The mode keeps static state, so the rig resets it both before and after use.
constexpr uint32_t kAttackerId = 500;
constexpr int32_t kSpecial = 9;

// A weapon whose only configured mode is the defence, with an attacker and two more bots around
// it. Clip lengths are in seconds and a frame lasts 0.05 s, so the one-second hold takes about 20
// frames.
struct DefendingWeapon {
    DefendingWeapon()
        : clock({{"defense_down", 0.5f},
                 {"defense", 1.0f},
                 {"defense_failed", 0.8f},
                 {"defense_up", 0.5f},
                 {"fall_down", 1.5f}}),
          world(clock)
    {
        // Must come before Make, which builds the mode from its XML element; the creator has to
        // know the name by then.
        wsModeCreator::RegisterDefaults();
        wsModeDefense::ResetStatics();
        weapon = fixture.Make("", INPUT_LOCAL_PLAYER, "<wsModeDefense/>");
        defense = dynamic_cast<wsModeDefense*>(weapon->GetMode(WS_WM_DEFENSE));
        attacker.SetID(kAttackerId);
        // The recorder keeps only a pointer to the rig's own attacker. Erasing this entry is how a
        // test makes the attacker vanish.
        world.objects[kAttackerId] = &attacker;
        // The flag tells whether a bot is frozen. The attacker is listed as a bot too, so that a
        // test can see it being left out of the freeze.
        world.bots = {{kAttackerId, false}, {600, false}, {601, false}};
        // Marks this weapon as having the paired hold clip. Without the entry the hold is released
        // on the frame it begins.
        world.paired.insert(weapon.get());
        // Not level, so that the levelling during the turn has something to change.
        world.pitch = 0.6f;
    }
    // Runs before the members are destroyed, so the static state is cleared while the weapon and
    // the recorder still exist.
    ~DefendingWeapon() { wsModeDefense::ResetStatics(); }

    void Start(bool fall = false)
    {
        defense->StartDefense(&attacker, VECTOR3(1.0f, 0.0f, 2.0f), kSpecial, fall);
        // StartDefense alone leaves the mode waiting; this call makes it the active one, so
        // RunUntil can find it.
        weapon->ProcessModeChange();
    }
    // Frames until the mode is in `state` (at most `limit`); false when it never was.
    bool RunUntil(wsModeBase::ModeState state, int limit = 100)
    {
        for (int i = 0; i < limit; ++i) {
            // The state is tested before a frame is run, so a state already reached costs no
            // frame. The active mode is tested too, as the state means nothing once the weapon has
            // dropped the mode.
            if (weapon->GetActiveMode() == defense && defense->GetState() == state) return true;
            clock.Frame(*weapon);
        }
        return false;
    }
    // Looks up both bots with at(), which throws for a missing id, so it cannot be used after a
    // test has erased one of them.
    bool BotsFrozen() const { return world.bots.at(600) || world.bots.at(601); }

    WeaponFixture fixture;
    ClipClock clock;
    // Built from the clock, so it has to be declared after it.
    ActionRecorder world;
    std::unique_ptr<TestWeapon> weapon;
    wsModeDefense* defense = nullptr;
    ControllableObject attacker;
};

TEST(DefenseMode, TheHoldTakesTheAttackerAndTheBotsAndTheReleaseGivesThemBack)
{
    DefendingWeapon rig;
    ASSERT_NE(rig.defense, nullptr);
    rig.Start();
    EXPECT_EQ(rig.weapon->GetActiveModeType(), uint32_t(WS_WM_DEFENSE));
    EXPECT_EQ(rig.defense->GetAttackerTemplate(), "wolf");
    ASSERT_TRUE(rig.RunUntil(wsModeDefense::WS_MS_TURNING));
    EXPECT_EQ(rig.clock.hands_log.back(), "defense_down");
    // The input is masked from the turn onwards, before the hold takes anything else.
    EXPECT_TRUE(rig.world.input_masked);
    EXPECT_TRUE(rig.world.Logged("hit move 4"));
    EXPECT_FLOAT_EQ(rig.world.master_blend, 0.001f);

    ASSERT_TRUE(rig.RunUntil(wsModeBase::WS_MS_ACTIVE));
    EXPECT_EQ(rig.world.pitch, 0.0f);
    EXPECT_TRUE(rig.world.attacker_held);
    EXPECT_TRUE(rig.world.bots.at(600) && rig.world.bots.at(601));
    EXPECT_FALSE(rig.world.bots.at(kAttackerId)) << "the attacker is not frozen";
    // Two of the three bots: the attacker has to stay free to play its part of the pair.
    EXPECT_EQ(wsModeDefense::GetFrozenBots().size(), 2u);
    EXPECT_FALSE(rig.world.ai_running);
    EXPECT_FALSE(rig.world.impulses);
    // One third of pi, a view angle of 60 degrees.
    EXPECT_NEAR(rig.world.fov, 1.0471976f, 1e-6f);
    EXPECT_FALSE(rig.world.zbias);
    EXPECT_TRUE(rig.world.Logged("pair defense"));
    // The count is taken before one more frame, so the check proves that following goes on during
    // the hold and is not done just once at its start.
    const int follows = rig.world.follows;
    rig.clock.Frame(*rig.weapon);
    EXPECT_GT(rig.world.follows, follows) << "the attacker moves with the hands";

    ASSERT_TRUE(rig.RunUntil(wsModeBase::WS_MS_LEAVING));
    EXPECT_EQ(rig.clock.hands_log.back(), "defense_up");
    EXPECT_FALSE(rig.world.attacker_held);
    // The number given to StartDefense comes back at the release.
    EXPECT_TRUE(rig.world.Logged("release attacker " + std::to_string(kSpecial)));
    EXPECT_EQ(rig.world.released_yaw, 1.5f);
    EXPECT_FALSE(rig.BotsFrozen());
    EXPECT_TRUE(rig.world.ai_running);
    EXPECT_TRUE(rig.world.impulses);
    EXPECT_TRUE(rig.world.zbias);
    // The release undoes the hold but not the mask, which covers the raising clip as well. Code
    // that waits for the input has to wait for the end of the mode.
    EXPECT_TRUE(rig.world.input_masked) << "the input stays masked until the mode ends";

    rig.clock.FramesUntilIdle(*rig.weapon);
    EXPECT_EQ(rig.weapon->GetActiveMode(), nullptr);
    EXPECT_FALSE(rig.world.input_masked);
    EXPECT_TRUE(rig.world.damage_taken.empty());
}

// The player's view keeps its pitch within one turn above 0: a look up (2 pi - 0.2) levels by the
// short way, kept the same way, where a blend of the stored number turned the view a full circle.
TEST(DefenseMode, TheViewLevelsFromItsPitchInAFifthOfASecond)
{
    constexpr float kTurn = 6.2831853f;
    // The blend runs from the starting pitch, not from the last value, so the steps are equal: 0.6
    // falls by 0.15 a frame. From 0.2 below a full turn the pitch rises by 0.05 a frame, and the
    // fourth step is stored as 0, not as a full turn.
    const struct {
        float start;
        float steps[4];
    } cases[] = {
        {0.6f, {0.45f, 0.30f, 0.15f, 0.0f}},
        {kTurn - 0.2f, {kTurn - 0.15f, kTurn - 0.10f, kTurn - 0.05f, 0.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        DefendingWeapon rig;
        rig.world.pitch = c.start;
        rig.Start();
        // On reaching this state the pitch is still the starting one; the first blend step comes
        // with the next frame.
        ASSERT_TRUE(rig.RunUntil(wsModeDefense::WS_MS_TURNING));
        // Blend steps of 5 x 0.05 = a quarter of the way.
        for (float expected : c.steps) {
            rig.clock.Frame(*rig.weapon);
            EXPECT_NEAR(rig.world.pitch, expected, 1e-5f);
        }
    }
}

TEST(DefenseMode, AFailedDefenseDamagesOnceAndGivesEverythingBack)
{
    DefendingWeapon rig;
    rig.Start();
    ASSERT_TRUE(rig.RunUntil(wsModeBase::WS_MS_ACTIVE));
    ASSERT_TRUE(rig.BotsFrozen());
    // The event switches to the failed pair at once, but the damage waits until that clip has run
    // out.
    EXPECT_TRUE(rig.defense->OnEvent("OnDefenseFailed", nullptr));
    EXPECT_TRUE(rig.defense->IsFailed());
    EXPECT_TRUE(rig.world.Logged("pair defense_failed"));
    EXPECT_TRUE(rig.world.Logged("stat raptor_qte_failed"));
    // The failed clip runs out; then the damage, once, and the release.
    for (int i = 0; i < 60; ++i) rig.clock.Frame(*rig.weapon);
    // The loop ran 60 frames, 3 s in all, far beyond the 0.8 s clip, so damage applied on each
    // later frame would show as more entries.
    ASSERT_EQ(rig.world.damage_taken.size(), 1u);
    EXPECT_EQ(rig.world.damage_taken[0], 1000.0f);
    EXPECT_TRUE(rig.world.Logged("hide attacker"));
    EXPECT_EQ(rig.world.Count("death screen"), 1);
    EXPECT_FALSE(rig.BotsFrozen());
    EXPECT_TRUE(rig.world.ai_running);
    EXPECT_TRUE(rig.world.impulses);
    EXPECT_TRUE(rig.world.zbias);
    EXPECT_FALSE(rig.world.attacker_held);
    EXPECT_FALSE(rig.world.input_masked);
    EXPECT_EQ(rig.weapon->GetActiveMode(), nullptr);
}

TEST(DefenseMode, AHoldEndedFromOutsideGivesEverythingBack)
{
    DefendingWeapon rig;
    rig.Start();
    ASSERT_TRUE(rig.RunUntil(wsModeBase::WS_MS_ACTIVE));
    ASSERT_TRUE(rig.world.attacker_held);
    // The reset skips the leaving state, so the hold must be undone by the way the mode ends and
    // not only by its normal release.
    rig.weapon->ResetWeapon(false, false, false);
    EXPECT_FALSE(rig.defense->IsHolding());
    EXPECT_FALSE(rig.BotsFrozen());
    EXPECT_TRUE(rig.world.ai_running);
    EXPECT_TRUE(rig.world.impulses);
    EXPECT_TRUE(rig.world.zbias);
    EXPECT_FALSE(rig.world.attacker_held);
    EXPECT_FALSE(rig.world.input_masked);
    // The attacker is forgotten as well, so nothing later can refer to it through this mode.
    EXPECT_EQ(rig.defense->GetAttackerId(), wsModeDefense::kNoObject);
}

// An attacker can be lost in two ways, and both must end alike: its id no longer finds an object,
// or the object is still found but counts as destroyed.
TEST(DefenseMode, AnAttackerThatVanishesEndsTheDefenseAsADestroyedOneDoes)
{
    struct Case {
        const char* what;
        wsModeBase::ModeState when;
        bool destroyed;  // destroyed rather than vanished
    };
    const Case cases[] = {
        {"vanished before the entry", wsModeBase::WS_MS_ENTERING, false},
        {"destroyed before the entry", wsModeBase::WS_MS_ENTERING, true},
        {"vanished while the view levels", wsModeDefense::WS_MS_TURNING, false},
        {"destroyed while the view levels", wsModeDefense::WS_MS_TURNING, true},
    };
    for (const Case& c : cases) {
        DefendingWeapon rig;
        rig.Start();
        // Entering already holds right after Start, so those cases lose the attacker before the
        // first frame is run.
        ASSERT_TRUE(rig.RunUntil(c.when)) << c.what;
        if (c.destroyed) rig.world.destroyed.insert(&rig.attacker);
        else rig.world.objects.erase(kAttackerId);
        rig.clock.FramesUntilIdle(*rig.weapon);
        EXPECT_EQ(rig.weapon->GetActiveMode(), nullptr) << c.what;
        EXPECT_FALSE(rig.world.Logged("hold attacker")) << c.what;
        EXPECT_FALSE(rig.BotsFrozen()) << c.what;
        EXPECT_FALSE(rig.world.input_masked) << c.what;
        // Once the turn has begun, "defense_down" has lowered the hands and "defense_up" must
        // bring them back. Before the entry no clip was started, so none may be played.
        if (c.when == wsModeDefense::WS_MS_TURNING) EXPECT_EQ(rig.clock.hands_log.back(), "defense_up") << c.what;
        else EXPECT_EQ(rig.clock.hands_log.size(), 0u) << c.what;
    }
}

TEST(DefenseMode, AnAttackerOrABotThatVanishesDuringTheHoldIsSkippedAtTheRelease)
{
    DefendingWeapon rig;
    rig.Start();
    ASSERT_TRUE(rig.RunUntil(wsModeBase::WS_MS_ACTIVE));
    rig.world.objects.erase(kAttackerId);
    // This bot was frozen by the hold, so the release comes upon an id that no longer exists. It
    // must pass over it and still free bot 600.
    rig.world.bots.erase(601);
    rig.clock.Frame(*rig.weapon);
    EXPECT_EQ(rig.defense->GetState(), wsModeBase::WS_MS_LEAVING) << "no attacker, no hold";
    // Asks for bot 600 directly, because BotsFrozen would throw on the erased 601.
    EXPECT_FALSE(rig.world.bots.at(600));
    EXPECT_TRUE(rig.world.ai_running);
    EXPECT_FALSE(rig.world.Logged("release attacker " + std::to_string(kSpecial)));
    rig.clock.FramesUntilIdle(*rig.weapon);
    EXPECT_EQ(rig.weapon->GetActiveMode(), nullptr);
    EXPECT_FALSE(rig.world.input_masked);
}

TEST(DefenseMode, WithoutAHoldClipTheReleaseRunsOnTheFrameTheHoldBegins)
{
    DefendingWeapon rig;
    // No weapon has the hold clip now, so there is nothing to time the hold by.
    rig.world.paired.clear();
    rig.Start();
    ASSERT_TRUE(rig.RunUntil(wsModeDefense::WS_MS_TURNING));
    while (rig.defense->GetState() == wsModeDefense::WS_MS_TURNING) rig.clock.Frame(*rig.weapon);
    // The loop stopped on the first frame after the turn, and the mode is already leaving: the
    // active state is never seen between two frames.
    EXPECT_EQ(rig.defense->GetState(), wsModeBase::WS_MS_LEAVING);
    // The hold did begin, and was undone within the same frame; the next checks show that nothing
    // of it is left.
    EXPECT_TRUE(rig.world.Logged("hold attacker"));
    EXPECT_FALSE(rig.world.attacker_held);
    EXPECT_FALSE(rig.BotsFrozen());
    EXPECT_EQ(rig.clock.hands_log.back(), "defense_up");
}

TEST(DefenseMode, TheFallOnlyThrowsTheViewDownAndBackUp)
{
    DefendingWeapon rig;
    rig.Start(true);
    EXPECT_TRUE(rig.defense->IsFall());
    // Start passed kSpecial here too, but a fall has no attacker to release and drops the number.
    EXPECT_EQ(rig.defense->GetSpecialAnimation(), -1);
    ASSERT_TRUE(rig.RunUntil(wsModeDefense::WS_MS_TURNING));
    EXPECT_EQ(rig.clock.hands_log.back(), "fall_down");
    EXPECT_TRUE(rig.world.Logged("hit move 6"));
    EXPECT_TRUE(rig.world.input_masked);
    int frames = 0;
    // The limit of 40 frames keeps a turn that never ends from hanging the test.
    while (rig.defense->GetState() == wsModeDefense::WS_MS_TURNING && frames < 40) {
        rig.clock.Frame(*rig.weapon);
        ++frames;
    }
    // Twice the four frames that the view takes to level in a defence.
    EXPECT_EQ(frames, 8) << "0.4 s of 0.05-s frames";
    EXPECT_EQ(rig.world.pitch, 0.0f);
    rig.clock.FramesUntilIdle(*rig.weapon);
    EXPECT_EQ(rig.weapon->GetActiveMode(), nullptr);
    EXPECT_FALSE(rig.world.input_masked);
    EXPECT_FALSE(rig.world.Logged("hold attacker"));
    EXPECT_FALSE(rig.BotsFrozen());
    EXPECT_TRUE(rig.world.ai_running);
}

TEST(DefenseMode, TheEventsOfTheOutcome)
{
    {
        DefendingWeapon rig;
        rig.Start();
        ASSERT_TRUE(rig.RunUntil(wsModeBase::WS_MS_ACTIVE));
        EXPECT_TRUE(rig.defense->OnEvent("OnDefenseSuccess", nullptr));
        EXPECT_TRUE(rig.world.Logged("stat predator_survive"));
        EXPECT_FALSE(rig.defense->IsFailed());
        // The beginning of a known event name is not enough to match.
        EXPECT_FALSE(rig.defense->OnEvent("OnDefense", nullptr));
        EXPECT_FALSE(rig.defense->OnEvent("ondefensefailed", nullptr)) << "names compare exactly";
    }
    {
        DefendingWeapon rig;
        // Immunity is set before the defence starts; the failure event is then not handled and the
        // defence goes on as if it had not come.
        rig.world.immune = true;
        rig.Start();
        ASSERT_TRUE(rig.RunUntil(wsModeBase::WS_MS_ACTIVE));
        EXPECT_FALSE(rig.defense->OnEvent("OnDefenseFailed", nullptr));
        EXPECT_FALSE(rig.defense->IsFailed());
    }
    {
        DefendingWeapon rig;
        // The statistic depends on the kind of animal, the failure does not: the event is still
        // handled but the raptor entry is not made.
        rig.world.animal_type = 2;
        rig.Start();
        ASSERT_TRUE(rig.RunUntil(wsModeBase::WS_MS_ACTIVE));
        EXPECT_TRUE(rig.defense->OnEvent("OnDefenseFailed", nullptr));
        EXPECT_FALSE(rig.world.Logged("stat raptor_qte_failed"));
    }
}

TEST(DefenseMode, AWeaponWithoutTheHoldClipLendsTheHoldToTheFirstWeaponThatHasIt)
{
    InventoryFixture fixture;
    ClipClock clock({{"defense_down", 0.5f}, {"defense", 1.0f}, {"defense_up", 0.5f}});
    ActionRecorder world(clock);
    wsModeCreator::RegisterDefaults();
    wsWeapon* rifle = fixture.inv().AddWeapon(kHeldRifle, 5, 0, true);
    // The pistol is not the active weapon and gets no defence mode of its own; it only has the
    // clip.
    wsWeapon* pistol = fixture.inv().AddWeapon(kHeldPistol, 5, 0, false);
    ASSERT_TRUE(rifle && pistol);
    auto* defense = dynamic_cast<wsModeDefense*>(rifle->AddMode("wsModeDefense"));
    ASSERT_NE(defense, nullptr);
    ASSERT_EQ(fixture.inv().GetActiveItem(), rifle);
    world.paired.insert(pistol);
    ControllableObject attacker;
    attacker.SetID(kAttackerId);
    world.objects[kAttackerId] = &attacker;

    defense->StartDefense(&attacker, VECTOR3(0.0f, 0.0f, 2.0f), kSpecial, false);
    rifle->ProcessModeChange();
    // Frames are run on the rifle alone, although the pistol plays the hold, since the rifle is
    // the weapon that was asked to defend.
    for (int i = 0; i < 40 && defense->GetState() != wsModeBase::WS_MS_ACTIVE; ++i) clock.Frame(*rifle);
    ASSERT_EQ(defense->GetState(), wsModeBase::WS_MS_ACTIVE);
    EXPECT_EQ(defense->GetDefenseWeapon(), pistol);
    // Lending makes the rifle's mode object active on the pistol too, so for the length of the
    // hold two weapons point at one mode.
    EXPECT_EQ(pistol->GetActiveMode(), defense);
    ASSERT_FALSE(world.constructed.empty());
    EXPECT_EQ(world.constructed.back(), pistol);
    EXPECT_TRUE(world.Logged("pair defense"));

    for (int i = 0; i < 40 && defense->GetState() == wsModeBase::WS_MS_ACTIVE; ++i) clock.Frame(*rifle);
    EXPECT_EQ(defense->GetState(), wsModeBase::WS_MS_LEAVING);
    EXPECT_EQ(defense->GetDefenseWeapon(), nullptr);
    // The pistol must let go of the borrowed mode at the release, while the rifle keeps it to play
    // its raising clip.
    EXPECT_EQ(pistol->GetActiveMode(), nullptr);
    EXPECT_EQ(world.constructed.back(), rifle) << "the weapon's own hands are built again";
    clock.FramesUntilIdle(*rifle);
    EXPECT_EQ(rifle->GetActiveMode(), nullptr);
}

}  // namespace
}  // namespace tvk::test
