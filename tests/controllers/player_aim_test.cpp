// The player's aim: aim assistance's choice among candidates, the auto-framing's angles and group
// score, and the object under the crosshair in a world with an enemy in front.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "actors/hud/ActorHud.h"
#include "anim/asActorAnimationMixer.h"
#include "controllers/ArmedFixture.h"
#include "controllers/PlayerControllerFixture.h"
#include "controllers/PlayerGameplayModes.h"
#include "controllers/PlayerCameraScreenAim.h"
#include "foundation/math/Angles.h"
#include "gameplay/objects/HSCheckPoint.h"
#include "input/GuiHost.h"
#include "platform/InputInterface.h"
#include "support/InputRig.h"
#include "support/MeshFixture.h"

namespace tvk::test {
namespace {

constexpr float kAimDeg = 0.017453292f;
constexpr float kAimPi = 3.14159265f;

using Candidate = csControllerActorPlayer::AimAssistCandidate;

// Each candidate scores fov x (its miss of the aim line less its half height) / its distance; the
// smallest score not above the threshold wins. One at the shoot position has no direction and is
// passed over, however small its score would come out.
TEST(PlayerAimAssist, TheSmallestScoreWithinTheThresholdWins)
{
    struct Case {
        const char* name;
        std::vector<Candidate> candidates;
        int expected;
    };
    const VECTOR3 eye(0.0f, 1.5f, 0.0f);
    const Case cases[] = {
        {"on the aim line", {{{0.0f, 1.5f, 10.0f}, 0.9f}}, 0},
        {"missed by more than the threshold", {{{3.0f, 1.5f, 10.0f}, 0.9f}}, -1},
        {"the smaller miss wins", {{{1.0f, 1.5f, 10.0f}, 0.9f}, {{0.95f, 1.5f, 10.0f}, 0.9f}}, 1},
        {"the half height covers the miss", {{{0.0f, 3.0f, 10.0f}, 0.2f}, {{0.0f, 2.3f, 10.0f}, 0.9f}}, 1},
        {"beyond the maximum distance", {{{0.0f, 1.5f, 5000.0f}, 0.9f}}, -1},
        {"at the shoot position", {{{0.0f, 1.5f, 0.0f}, 0.9f}, {{1.0f, 1.5f, 10.0f}, 0.9f}}, 1},
        {"half a millimetre from the shoot position", {{{0.0005f, 1.5f, 0.0f}, 0.9f}, {{1.0f, 1.5f, 10.0f}, 0.9f}}, 1},
        {"nothing", {}, -1},
    };
    for (const Case& c : cases) {
        const int picked = csControllerActorPlayer::PickAimAssistCandidate(
            eye, VECTOR3(0.0f, 0.0f, 1.0f), c.candidates.data(), int32_t(c.candidates.size()), 4096.0f, kAimPi / 3.0f,
            0.05f);
        EXPECT_EQ(picked, c.expected) << c.name;
    }
}

// The horizontal angle of a way to a bot: the arc sine of dx / d, turned for a bot behind, in
// 0..2pi; none for a bot at the player, and a ratio rounded past 1 still gives a quarter turn.
TEST(PlayerAutoframe, AnglesOfTheWaysToBots)
{
    struct Case {
        float dx, dz, d;
        bool ok;
        float angle;  // degrees
    };
    const Case cases[] = {
        {0.0f, 1.0f, 1.0f, true, 0.0f},        {1.0f, 0.0f, 1.0f, true, 90.0f},
        {0.0f, -1.0f, 1.0f, true, 180.0f},     {-1.0f, 0.0f, 1.0f, true, 270.0f},
        {1.0f, 1.0f, 1.4142135f, true, 45.0f}, {1.0000001f, 0.0f, 1.0f, true, 90.0f},
        {-1.0000001f, 0.0f, 1.0f, true, 270.0f}, {0.0f, 0.0f, 0.0f, false, 0.0f},
        {0.0f, 0.0f, 0.0005f, false, 0.0f},
    };
    for (const Case& c : cases) {
        float angle = -1.0f;
        const bool ok = csControllerActorPlayer::AutoframeAngle(c.dx, c.dz, c.d, angle);
        EXPECT_EQ(ok, c.ok) << c.dx << ", " << c.dz << ", " << c.d;
        if (!c.ok) continue;
        EXPECT_TRUE(std::isfinite(angle)) << c.dx << ", " << c.dz << ", " << c.d;
        EXPECT_NEAR(angle, c.angle * kAimDeg, 1e-3f) << c.dx << ", " << c.dz << ", " << c.d;
    }
}

// Each angle scores the bots within one field of view after it (4 less the distance, at least 1);
// the best group's middle is the turn's target.
TEST(PlayerAutoframe, TheBestGroupWithinOneFieldOfView)
{
    struct Case {
        const char* name;
        std::vector<float> angles, distances;  // degrees, units
        float score, yaw;                      // yaw in degrees, modulo a turn
    };
    const Case cases[] = {
        {"two bots 2 and 5 away", {10.0f, 30.0f}, {2.0f, 5.0f}, 3.0f, 20.0f},
        {"a group across north", {10.0f, 350.0f}, {2.0f, 2.0f}, 4.0f, 0.0f},
        {"the nearer pair beats a far single", {40.0f, 200.0f, 220.0f}, {10.0f, 1.5f, 3.5f}, 3.5f, 210.0f},
        {"a lone bot", {90.0f}, {8.0f}, 1.0f, 90.0f},
        {"none", {}, {}, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        std::vector<float> angles;
        for (float a : c.angles) angles.push_back(a * kAimDeg);
        std::vector<size_t> order(angles.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return angles[a] < angles[b]; });
        std::vector<float> sorted, distances;
        for (size_t i : order) {
            sorted.push_back(angles[i]);
            distances.push_back(c.distances[i]);
        }
        float yaw = 0.0f;
        const float score = csControllerActorPlayer::PickAutoframeYaw(sorted.data(), distances.data(),
                                                                      int32_t(sorted.size()), 60.0f * kAimDeg, yaw);
        EXPECT_FLOAT_EQ(score, c.score) << c.name;
        if (c.score > 0.0f) {
            EXPECT_NEAR(std::remainder(yaw - c.yaw * kAimDeg, 2.0f * kAimPi), 0.0f, 1e-4f) << c.name;
        }
    }
}

class AimSettings : public GuiHost {
public:
    bool IsAutoAimEnabled() override { return auto_aim; }
    bool auto_aim = true;
};

// The fixture's player, set up with its camera (which the shoot ray starts from), and an enemy
// standing 8 ahead of it at eye height.
struct AimFixture : PlayerControllerFixture {
    AimFixture() { GuiHost::Install(&settings); }
    ~AimFixture() { GuiHost::Install(nullptr); }
    AimSettings settings;
    Actor* enemy_ahead = nullptr;
};

ScriptedPlayer& PlayerFacingAnEnemy(AimFixture& fixture)
{
    fixture.AddPlayer();
    fixture.player_actor->Initialize();  // its camera, which the shoot ray starts from
    ScriptedPlayer& player = fixture.Player();
    player.Initialize(*fixture.player_actor);
    auto* enemy = fixture.enemy_ahead = new Actor();
    enemy->SetID(9);
    enemy->setInputType(INPUT_AI);
    enemy->SetTeamID(TEAM_ENEMY_FORCE);
    enemy->SetHidden(false);
    MATRIX4 place = MATRIX4::IdentityMatrix;
    place.SetTranslation(VECTOR3(0.0f, 1.5f, 8.0f));
    enemy->SetCurrentMatrix(place);
    fixture.scene.world.AddObjectToWorld(enemy, true);
    fixture.Step(3);
    return player;
}

// An enemy near the crosshair's line is picked by aim assistance when the setting allows it (an
// enemy without a pose is taken as it is), and nothing is aimed with the setting off or when the
// view points well past it.
TEST(PlayerAimedObject, AssistancePicksTheEnemyNearTheLineOnlyWhenAllowed)
{
    AimFixture fixture;
    ASSERT_TRUE(fixture.ready);
    ScriptedPlayer& player = PlayerFacingAnEnemy(fixture);
    Actor* enemy = fixture.enemy_ahead;

    struct Case {
        const char* name;
        bool auto_aim;
        float yaw;  // degrees, of the view
        bool aimed;
    };
    const Case cases[] = {
        {"on the line", true, 0.0f, true},
        {"on the line, assistance off", false, 0.0f, false},
        {"20 degrees past", true, 20.0f, false},
        {"20 degrees past, assistance off", false, 20.0f, false},
    };
    for (const Case& c : cases) {
        fixture.settings.auto_aim = c.auto_aim;
        player.SetYaw(c.yaw * kAimDeg, false);  // the camera turns with the view
        player.GetCameraScreenAim()->UpdateShootMatrix();
        player.UpdateAimedActor(4096.0f, 9.0f * kAimDeg);
        EXPECT_EQ(player.GetAimedObjectId(), c.aimed ? enemy->GetID() : 0xFFFFFFFFu) << c.name;
        EXPECT_EQ(player.GetAimedWasLastAutoAim(), c.aimed) << c.name;
        EXPECT_EQ(player.GetAimedActor(), c.aimed ? enemy : nullptr) << c.name;
        // A shot asks the same through the actor's controller: where the caught object was hit.
        ActorController& shooter = player;
        VECTOR3 caught(-1.0f, -1.0f, -1.0f);
        bool auto_aim = false;
        EXPECT_EQ(shooter.GetAimedObjectPos(caught, auto_aim), c.aimed) << c.name;
        if (c.aimed) {
            EXPECT_NEAR(mtDistance(caught, player.GetAimedActorPos()), 0.0f, 1e-6f) << c.name;
            EXPECT_TRUE(auto_aim) << c.name;
        }
    }
    GuiHost::Install(nullptr);
}

// Assistance picks only actors hostile to the player's team as it stands at each update: a team
// changed on either side since the last update is noticed (also beyond the usual team numbers).
TEST(PlayerAimedObject, AssistanceFollowsTheTeamsAsTheyAreNow)
{
    AimFixture fixture;
    ASSERT_TRUE(fixture.ready);
    ScriptedPlayer& player = PlayerFacingAnEnemy(fixture);
    Actor* enemy = fixture.enemy_ahead;
    fixture.settings.auto_aim = true;
    player.SetYaw(0.0f, false);
    player.GetCameraScreenAim()->UpdateShootMatrix();

    struct Case {
        uint32_t own, other;
    };
    const Case cases[] = {
        {TEAM_PLAYER_FORCE, TEAM_ENEMY_FORCE}, {TEAM_ENEMY_FORCE, TEAM_ENEMY_FORCE},
        {TEAM_ENEMY_FORCE, TEAM_PLAYER_FORCE}, {TEAM_PLAYER_FORCE, TEAM_NEUTRAL},
        {TEAM_PLAYER_FORCE, TEAM_ENEMY_FORCE_2}, {TEAM_ENEMY_FORCE_2, TEAM_ENEMY_FORCE},
        {TEAM_PLAYER_FORCE, 40u}, {TEAM_ENEMY_FORCE, 40u},
        {TEAM_NEUTRAL_ENEMY, TEAM_ENEMY_FORCE}, {TEAM_PLAYER_FORCE, TEAM_ENEMY_FORCE},
    };
    for (const Case& c : cases) {
        fixture.player_actor->SetTeamID(c.own);
        enemy->SetTeamID(c.other);
        player.UpdateAimedActor(4096.0f, 9.0f * kAimDeg);
        const bool hostile = AreTeamsHostile(c.own, c.other);
        EXPECT_EQ(player.GetAimedObjectId(), hostile ? enemy->GetID() : 0xFFFFFFFFu) << c.own << " at " << c.other;
    }
    EXPECT_TRUE(AreTeamsHostile(TEAM_ENEMY_FORCE, 40u));  // the table above holds both answers
    GuiHost::Install(nullptr);
}

// Bullets fly along the player's screen aim: turned 20 degrees, the aim's direction is the view's
// (before, the controller answered no aim and a bullet kept an old matrix), and the point the aim
// ray (or the assistance) caught on an enemy is offered only while the aim has caught one.
TEST(PlayerAimedObject, BulletsTakeTheScreenAimAndTheCaughtPoint)
{
    AimFixture fixture;
    ASSERT_TRUE(fixture.ready);
    ScriptedPlayer& player = PlayerFacingAnEnemy(fixture);
    ActorController& controller = player;
    fixture.settings.auto_aim = true;  // the assistance catches the enemy near the line

    for (const float yaw : {0.0f, 20.0f}) {
        player.SetYaw(yaw * kAimDeg, false);
        player.GetCameraScreenAim()->UpdateShootMatrix();
        player.UpdateAimedActor(4096.0f, 9.0f * kAimDeg);
        VECTOR3 origin(0.0f), direction(0.0f);
        ASSERT_TRUE(controller.GetScreenAim(origin, direction)) << yaw;
        const VECTOR3 view = player.GetCameraScreenAim()->GetShootDirection();
        EXPECT_NEAR(mtLength(direction), 1.0f, 1e-5f) << yaw;
        EXPECT_NEAR(mtDot(direction, Normalize(view)), 1.0f, 1e-5f) << yaw;
        EXPECT_NEAR(mtLength(origin - player.GetCameraScreenAim()->GetShootPosition()), 0.0f, 1e-6f) << yaw;
        VECTOR3 caught(0.0f);
        bool auto_aim = false;
        const bool aimed = controller.GetAimedObjectPos(caught, auto_aim);
        EXPECT_EQ(aimed, yaw == 0.0f) << yaw << ": only the view straight at the enemy catches it";
        if (aimed) {
            EXPECT_NEAR(mtLength(caught - player.GetAimedActorPos()), 0.0f, 1e-6f);
            EXPECT_TRUE(auto_aim);
        }
    }
    GuiHost::Install(nullptr);
}

class ThirdPersonModes : public PlayerGameplayModes {
public:
    void Initialize(BaseActor&) override {}
    void Reset() override {}
    void AdvanceTime(float) override {}
    bool IsActive() override { return combat; }
    bool IsThirdPersonCombatActive() override { return combat; }
    bool IsRailActive() override { return false; }
    bool combat = false;
};

class HandsTheWeapon : public StanceEventRecorder {
public:
    ControllerWeapon* GetWeapon(Actor&) override { return weapon; }
    ControllerWeapon* weapon = nullptr;
};

// The player shoots whenever it holds a weapon (its body need not aim), except while third-person
// combat drives it; the body's aim point lies 32 ahead of the eye along the view.
TEST(PlayerShot, TheShotNeedsAWeaponAndNoThirdPersonCombat)
{
    struct Case {
        const char* name;
        bool weapon, combat;
        bool fired;
    };
    const Case cases[] = {
        {"armed", true, false, true},
        {"unarmed", false, false, false},
        {"armed in third-person combat", true, true, false},
    };
    PlayerControllerFixture fixture;
    ASSERT_TRUE(fixture.ready);
    WeaponDouble weapon;
    HandsTheWeapon hands;
    ControllerInventoryLink::Install(&hands);
    ScriptedPlayer& player = fixture.AddPlayer();
    auto modes = std::make_unique<ThirdPersonModes>();
    ThirdPersonModes& combat = *modes;
    player.SetGP(std::move(modes));
    fixture.Step(3);
    for (const Case& c : cases) {
        hands.weapon = c.weapon ? &weapon : nullptr;
        combat.combat = c.combat;
        weapon.calls.clear();
        EXPECT_EQ(player.CanShoot(), c.weapon) << c.name;
        EXPECT_EQ(player.Shoot(-1.0f, false, nullptr, -1, nullptr, nullptr), c.fired) << c.name;
        EXPECT_EQ(weapon.calls.size(), c.fired ? 1u : 0u) << c.name;
    }
    ControllerInventoryLink::Install(&fixture.recorder);
}

// The armed, aiming body aims 32 units ahead of the eye along the view, after each change of the
// view angles and when they stay as they were.
TEST(PlayerShot, TheBodyAimsThirtyTwoUnitsAheadAlongTheView)
{
    PlayerControllerFixture fixture;
    ASSERT_TRUE(fixture.ready);
    WeaponDouble weapon;
    HandsTheWeapon hands;
    hands.weapon = &weapon;
    ControllerInventoryLink::Install(&hands);
    ScriptedPlayer& player = fixture.AddStartedPlayer();
    fixture.player_actor->GetAnimationMixer()->SetOwner(fixture.player_actor);  // the aim limits' frame
    ASSERT_TRUE(player.SetAnimState(AAS_AIM_TYPE, AT_AIM));
    const VECTOR3 views[] = {
        {0.0f, 0.0f, 0.0f}, {0.2f, 0.3f, 0.0f}, {0.2f, 0.3f, 0.0f}, {6.1f, -0.3f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    for (const VECTOR3& view : views) {
        player.SetCameraRotation(view);
        player.UpdateAimTo();
        MATRIX4 rotation;
        rotation.SetRotation(view);
        const VECTOR3 expected = player.GetEyePosition() + rotation.GetRow(2) * 32.0f;
        VECTOR3 aimed;
        ASSERT_TRUE(player.GetDesiredAimTarget(aimed)) << view.x << " " << view.y;
        EXPECT_NEAR(mtLength(aimed - expected), 0.0f, 1e-5f) << view.x << " " << view.y;
    }
    ControllerInventoryLink::Install(&fixture.recorder);
}

// Whole frames of an armed player who crouches, looks around while aiming, stops aiming and aims
// again: the body's aim (its start, its point, its target, its weight) frame by frame, pinned by a
// digest taken while the view's turn still aimed on its own as well.
TEST(PlayerShot, TheBodysAimOverFramesOfTurningIsAsPinned)
{
    PlayerControllerFixture fixture;
    ASSERT_TRUE(fixture.ready);
    WeaponDouble weapon;
    HandsTheWeapon hands;
    hands.weapon = &weapon;
    ControllerInventoryLink::Install(&hands);
    ScriptedPlayer& player = fixture.AddStartedPlayer();
    asActorAnimationMixer* mixer = fixture.player_actor->GetAnimationMixer();
    mixer->SetOwner(fixture.player_actor);
    uint64_t digest = 1469598103934665603ull;
    const auto mix = [&digest](float value) {
        uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof(bits));
        for (int i = 0; i < 4; ++i) digest = (digest ^ ((bits >> (8 * i)) & 0xFFu)) * 1099511628211ull;
    };
    int aimed_frames = 0;
    for (int frame = 0; frame < 90; ++frame) {
        // Crouched just before the aim starts, the eye still eases down when it does.
        if (frame == 3) {
            ASSERT_TRUE(player.SetAnimState(AAS_STAGE, ST_CROUCH));
        }
        if (frame == 5 || frame == 60) {
            ASSERT_TRUE(player.SetAnimState(AAS_AIM_TYPE, AT_AIM));
        }
        if (frame == 40) {
            ASSERT_TRUE(player.SetAnimState(AAS_AIM_TYPE, AT_NOAIM));
        }
        player.axes["LookHorizontal"] = float(frame % 7 - 3) * 4.0f;
        player.axes["LookVertical"] = float(frame % 5 - 2) * 3.0f;
        fixture.Step(1);
        VECTOR3 start, point, target;
        const bool vectors = mixer->GetAimVectors(start, point);
        const bool desired = mixer->GetAimDesiredTarget(target);
        aimed_frames += desired;
        for (const VECTOR3& v : {start, point, target, player.GetCameraRotation()}) {
            mix(v.x);
            mix(v.y);
            mix(v.z);
        }
        mix(mixer->GetAimWeight());
        mix(float(vectors) + 2.0f * float(desired));
    }
    EXPECT_GT(aimed_frames, 40) << "the body aimed for most of the run";
    EXPECT_EQ(digest, 6417269256365504977ull);
    ControllerInventoryLink::Install(&fixture.recorder);
}

// The screen aim's crosshair reaches the local player's HUD, and the breathing sway reads the local
// player's properties.
TEST(PlayerShot, TheCrosshairMovesOnTheLocalPlayersHud)
{
    PlayerControllerFixture fixture;
    ASSERT_TRUE(fixture.ready);
    ScriptedPlayer& player = fixture.AddPlayer();
    ActorProperties* properties = fixture.player_actor->GetActorProperties();
    EXPECT_EQ(player.GetLocalPlayerProperties(), properties);
    ActorHud hud(properties);
    player.SetCrosshairPosition(VECTOR2(0.25f, -0.125f));
    EXPECT_EQ(hud.GetCrosshairHistory(0, 0).x, 0.25f);
    EXPECT_EQ(hud.GetCrosshairHistory(0, 0).y, -0.125f);
}

class LockingWeapon : public WeaponDouble {
public:
    bool IsInModeType(int32_t mode) override { return locking && mode == csControllerActorPlayer::kLockMode; }
    void ChangeLockedTarget(float x, float y) override { steps.push_back(x + 10.0f * y); }
    bool locking = true;
    std::vector<float> steps;
};

class KeyboardHost : public GuiHost {
public:
    explicit KeyboardHost(InputInterface* keyboard) : input(keyboard) { Install(this); }
    ~KeyboardHost() override { Install(nullptr); }
    InputInterface* GetInputInterface() override { return input; }
    InputInterface* input;
};

// While the lock mode runs, Ctrl with a strafe key steps the lock to the next target that way.
TEST(PlayerShot, CtrlWithAStrafeKeyStepsTheLockWhileItRuns)
{
    struct Case {
        const char* name;
        bool locking, ctrl;
        const char* strafe;
        std::vector<float> steps;
    };
    const Case cases[] = {
        {"Ctrl and right", true, true, "StrafeRight", {1.0f}},
        {"Ctrl and left", true, true, "StrafeLeft", {-1.0f}},
        {"Ctrl alone", true, true, nullptr, {0.0f}},
        {"right without Ctrl", true, false, "StrafeRight", {}},
        {"no lock mode", false, true, "StrafeRight", {}},
    };
    // The keyboard first: the rig makes a data root of its own, which the fixture's replaces.
    InputRig rig;
    KeyboardHost keyboard(rig.input.get());
    PlayerControllerFixture fixture;
    ASSERT_TRUE(fixture.ready);
    LockingWeapon weapon;
    HandsTheWeapon hands;
    hands.weapon = &weapon;
    ControllerInventoryLink::Install(&hands);
    ScriptedPlayer& player = fixture.AddPlayer();
    for (const Case& c : cases) {
        weapon.locking = c.locking;
        weapon.steps.clear();
        rig.Key(SDL_SCANCODE_LCTRL, c.ctrl);
        rig.Poll();
        player.held.clear();
        if (c.strafe) player.held.insert(c.strafe);
        fixture.Step(1);
        EXPECT_EQ(weapon.steps, c.steps) << c.name;
    }
    ControllerInventoryLink::Install(&fixture.recorder);
}

class RangedWeapon : public WeaponDouble {
public:
    float GetESRDistance() override { return range; }
    float GetLastShotTimer() override { return since_shot; }
    float range = 50.0f;
    float since_shot = -1.0f;
};

// A locked enemy beyond the weapon's effective range counts the warning's timer down, and the
// warning comes again 7 s on (or right after a shot); a nearer enemy, or a weapon without a range,
// leaves the timer alone. Each case locks the enemy again, which holds the next warning 3 s off.
TEST(PlayerLockedEnemy, TheLongRangeWarningRepeatsBeyondTheEffectiveRange)
{
    struct Case {
        const char* name;
        float enemy_z, range, since_shot, step, timer;
    };
    const Case cases[] = {
        {"beyond the range", 60.0f, 50.0f, -1.0f, 0.5f, 2.5f},
        {"beyond the range, the timer runs out", 60.0f, 50.0f, -1.0f, 3.25f, 7.0f},
        {"beyond the range, right after a shot", 60.0f, 50.0f, 0.1f, 0.5f, 7.0f},
        {"beyond the range, a shot long ago", 60.0f, 50.0f, 0.3f, 0.5f, 2.5f},
        {"within the range", 40.0f, 50.0f, 0.1f, 0.5f, 3.0f},
        {"a weapon without a range", 60.0f, 0.0f, 0.1f, 0.5f, 3.0f},
    };
    PlayerControllerFixture fixture;
    ASSERT_TRUE(fixture.ready);
    RangedWeapon weapon;
    HandsTheWeapon hands;
    hands.weapon = &weapon;
    ControllerInventoryLink::Install(&hands);
    ScriptedPlayer& player = fixture.AddPlayer();
    Actor* enemy = fixture.AddActor<Actor>(9, INPUT_AI, VECTOR3(0.0f, 0.0f, 60.0f));
    fixture.Step();
    player.SetLockedEnemyID(enemy->GetID());
    EXPECT_EQ(player.GetLockedActor(), enemy);
    for (const Case& c : cases) {
        MATRIX4 place = MATRIX4::IdentityMatrix;
        place.SetTranslation(VECTOR3(0.0f, 0.0f, c.enemy_z));
        enemy->SetCurrentMatrix(place);
        weapon.range = c.range;
        weapon.since_shot = c.since_shot;
        player.SetLockedEnemyID(enemy->GetID());
        ASSERT_FLOAT_EQ(player.GetESRSoundTimer(), 3.0f) << c.name;
        player.UpdateLockedEnemy(c.step);
        EXPECT_FLOAT_EQ(player.GetESRSoundTimer(), c.timer) << c.name;
    }
    player.SetLockedEnemyID(0xFFFFFFFFu);
    EXPECT_EQ(player.GetLockedEnemy(), nullptr);
    ControllerInventoryLink::Install(&fixture.recorder);
}


class SightedWeapon : public WeaponDouble {
public:
    bool IsAiming() override { return aiming; }
    bool IsScopeAiming() override { return scope; }
    float GetModelFov() override { return model_fov; }
    bool aiming = false, scope = false;
    float model_fov = 0.0f;
};

class RailModes : public PlayerGameplayModes {
public:
    void Initialize(BaseActor&) override {}
    void Reset() override {}
    void AdvanceTime(float) override {}
    bool IsActive() override { return rail; }
    bool IsThirdPersonCombatActive() override { return false; }
    bool IsRailActive() override { return rail; }
    bool IsRailShooting() override { return shooting; }
    bool rail = false, shooting = false;
};

// The screen aim hears from its player what the held weapon and the rail mode say: aiming through
// a scope keeps the shot on the camera's line, aiming over plain sights takes the movable reticule,
// drawn at the weapon's model field of view when it gives one; the auto-shot bonus needs a rail
// mode in its shooting state.
TEST(PlayerCameraHost, TheWeaponsScopeAndModelFieldOfViewReachTheScreenAim)
{
    struct Case {
        const char* name;
        bool weapon, aiming, scope;
        float model_fov;
        bool scope_answer, fov_answer;
        csPlayerCameraScreenAim::ShootMatrixSource source;
    };
    using Aim = csPlayerCameraScreenAim;
    const Case cases[] = {
        {"no weapon", false, false, false, 1.0f, false, false, Aim::SOURCE_CAMERA},
        {"from the hip", true, false, false, 1.0f, false, true, Aim::SOURCE_CAMERA},
        {"over the sights", true, true, false, 1.0f, false, true, Aim::SOURCE_MOVABLE_RETICULE},
        {"through the scope", true, true, true, 1.0f, true, true, Aim::SOURCE_CAMERA},
        {"a model without a field of view", true, true, false, 0.0f, false, false, Aim::SOURCE_MOVABLE_RETICULE},
    };
    AimFixture fixture;
    ASSERT_TRUE(fixture.ready);
    SightedWeapon weapon;
    HandsTheWeapon hands;
    ControllerInventoryLink::Install(&hands);
    ScriptedPlayer& player = PlayerFacingAnEnemy(fixture);
    tvk::PlayerCameraHost& host = player;
    for (const Case& c : cases) {
        hands.weapon = c.weapon ? &weapon : nullptr;
        weapon.aiming = c.aiming;
        weapon.scope = c.scope;
        weapon.model_fov = c.model_fov;
        EXPECT_EQ(host.IsScopeAiming(), c.scope_answer) << c.name;
        float fov = -1.0f;
        EXPECT_EQ(host.GetWeaponModelFov(fov), c.fov_answer) << c.name;
        EXPECT_FLOAT_EQ(fov, c.fov_answer ? c.model_fov : -1.0f) << c.name;
        float x = 0.0f, y = 0.0f;
        player.GetCameraScreenAim()->Update(1.0f / 30.0f, x, y);
        EXPECT_EQ(player.GetCameraScreenAim()->GetShootMatrixSource(), c.source) << c.name;
    }

    struct RailCase {
        bool modes, rail, shooting, answer;
    };
    const RailCase rails[] = {
        {false, false, false, false}, {true, false, true, false}, {true, true, false, false}, {true, true, true, true}};
    for (const RailCase& c : rails) {
        auto modes = std::make_unique<RailModes>();
        modes->rail = c.rail;
        modes->shooting = c.shooting;
        player.SetGP(c.modes ? std::move(modes) : nullptr);
        EXPECT_EQ(host.IsRailModeShooting(), c.answer) << c.modes << c.rail << c.shooting;
    }
    player.SetGP(nullptr);
    ControllerInventoryLink::Install(&fixture.recorder);
}


class GalleryInventory : public HandsTheWeapon {
public:
    void StopShootingGallery(Actor&) override { ++gallery_stops; }
    int gallery_stops = 0;
};

Actor* AddBotEnemy(AimFixture& fixture, uint32_t id, const VECTOR3& at)
{
    auto* enemy = new Actor();
    enemy->SetID(id);
    enemy->setInputType(INPUT_AI);
    enemy->SetTeamID(TEAM_ENEMY_FORCE);
    enemy->SetHidden(false);
    enemy->SetAIBotIndex(0);
    MATRIX4 place = MATRIX4::IdentityMatrix;
    place.SetTranslation(at);
    enemy->SetCurrentMatrix(place);
    fixture.scene.world.AddObjectToWorld(enemy, true);
    return enemy;
}

// The yaw a smooth turn toward the actor aims at.
float TurnTowards(const ScriptedPlayer& player, Actor& actor)
{
    const VECTOR3 way = actor.GetCenterPosition() - player.GetPosition();
    float angle = 0.0f;
    EXPECT_TRUE(csControllerActorPlayer::AutoframeAngle(way.x, way.z, mtLength(way), angle));
    return mtWrapAnglePI(angle);
}

// The animal lock turns the view toward the hostile bot nearest the aim and keeps it; asked to step
// sideways it takes the bot nearest the aim on that side, or stays where it is with none there; a
// shot that leaves its bot well off the aim makes it look again; with no bot left it ends and stops
// the shooting gallery. The bot is held through its actor's id: a deleted actor is no bot.
TEST(PlayerAnimalLock, ItFollowsTheBotNearestTheAimStepsSidewaysAndEndsWithNoneLeft)
{
    using Player = csControllerActorPlayer;
    AimFixture fixture;
    ASSERT_TRUE(fixture.ready);
    BotsDouble bots;
    GalleryInventory inventory;
    ControllerInventoryLink::Install(&inventory);
    ScriptedPlayer& player = PlayerFacingAnEnemy(fixture);
    Actor* ahead = fixture.enemy_ahead;
    ahead->SetAIBotIndex(0);
    Actor* right = AddBotEnemy(fixture, 10, VECTOR3(6.0f, 1.5f, 8.0f));
    Actor* left = AddBotEnemy(fixture, 11, VECTOR3(-6.0f, 1.5f, 8.0f));
    player.GetCameraScreenAim()->UpdateShootMatrix();

    struct Step {
        const char* name;
        int32_t mode;
        bool shot;
        Actor* locked;
    };
    const Step steps[] = {
        {"the bot nearest the aim", Player::kAnimalLockKeep, false, ahead},
        {"a step to the right", Player::kAnimalLockRight, false, right},
        {"nothing further right: it stays", Player::kAnimalLockRight, false, right},
        {"a step to the left takes the nearest to the aim there", Player::kAnimalLockLeft, false, ahead},
        {"and the next one", Player::kAnimalLockLeft, false, left},
        {"kept while nothing happens", Player::kAnimalLockKeep, false, left},
        {"after a shot, 37 degrees off the aim is too far", Player::kAnimalLockKeep, true, ahead},
    };
    for (const Step& step : steps) {
        player.StartAnimalLock(step.mode);
        if (step.shot) player.ShootDuringAnimalLock();
        player.LockAtAnimal();
        EXPECT_EQ(player.GetLockedAnimal(), step.locked) << step.name;
        EXPECT_EQ(player.GetAnimalLockMode(), Player::kAnimalLockKeep) << step.name;
        EXPECT_TRUE(player.IsAnimalLockActive()) << step.name;
        EXPECT_TRUE(player.IsInterpolatingYaw()) << step.name;
        EXPECT_NEAR(player.GetSmoothTurnTarget(), TurnTowards(player, *step.locked), 1e-5f) << step.name;
    }
    EXPECT_EQ(inventory.gallery_stops, 0);

    // The locked actor deleted, the others hidden: nothing is left, and the lock ends.
    fixture.scene.world.RemoveObjectFromWorld(ahead, true);
    ahead->Destructor();
    delete ahead;
    EXPECT_EQ(player.GetLockedAnimal(), nullptr);
    right->SetHidden(true);
    left->SetHidden(true);
    player.LockAtAnimal();
    EXPECT_FALSE(player.IsAnimalLockActive());
    EXPECT_EQ(inventory.gallery_stops, 1);

    // Ending it from outside stops a running turn, and the gallery only while the lock ran.
    right->SetHidden(false);
    player.StartAnimalLock(Player::kAnimalLockKeep);
    player.LockAtAnimal();
    ASSERT_EQ(player.GetLockedAnimal(), right);
    player.DisableAnimalLock();
    EXPECT_FALSE(player.IsAnimalLockActive());
    EXPECT_FALSE(player.IsInterpolatingYaw());
    EXPECT_EQ(player.GetLockedAnimal(), nullptr);
    EXPECT_EQ(inventory.gallery_stops, 2);
    player.DisableAnimalLock();
    EXPECT_EQ(inventory.gallery_stops, 2);
    ControllerInventoryLink::Install(&fixture.recorder);
}


HSCheckPoint* AddCheckPoint(AimFixture& fixture, uint32_t id, const VECTOR3& at)
{
    auto* point = new HSCheckPoint();
    point->SetID(id);
    MATRIX4 place = MATRIX4::IdentityMatrix;
    place.SetTranslation(at);
    point->SetCurrentMatrix(place);
    fixture.scene.world.AddObjectToWorld(point, true);
    return point;
}

// Without bots to frame, auto-framing turns the view (and levels it) toward the enabled hunter-sense
// check point nearest the player, or toward a later one on the path that leads to it when the way
// between the two passes the player more than 3 nearer; a path that comes round again ends.
TEST(PlayerAutoframe, WithoutBotsTheViewTurnsAlongTheHunterSensePath)
{
    struct Case {
        const char* name;
        VECTOR3 later;
        bool nearest_enabled, loop;
        int expected;  // 0 the nearest point, 1 the later one, 2 the third
    };
    const Case cases[] = {
        {"the later point's way passes near", {10.0f, 0.0f, 20.0f}, true, false, 1},
        {"the later point's way passes too far", {20.0f, 0.0f, 20.0f}, true, false, 0},
        {"the nearest point disabled", {20.0f, 0.0f, 20.0f}, false, false, 1},
        {"a path that comes round again", {10.0f, 0.0f, 20.0f}, true, true, 1},
    };
    uint32_t next_id = 100;
    for (const Case& c : cases) {
        AimFixture fixture;
        ASSERT_TRUE(fixture.ready);
        fixture.AddPlayer();
        fixture.player_actor->Initialize();
        ScriptedPlayer& player = fixture.Player();
        player.Initialize(*fixture.player_actor);
        fixture.Step(2);
        HSCheckPoint* nearest = AddCheckPoint(fixture, next_id++, VECTOR3(0.0f, 0.0f, -5.0f));
        HSCheckPoint* later = AddCheckPoint(fixture, next_id++, c.later);
        HSCheckPoint* third = AddCheckPoint(fixture, next_id++, VECTOR3(30.0f, 0.0f, 40.0f));
        later->CreateLink(nearest, BaseObject::CONST_LINK_DIR_OUT);
        third->CreateLink(later, BaseObject::CONST_LINK_DIR_OUT);
        if (c.loop) nearest->CreateLink(third, BaseObject::CONST_LINK_DIR_OUT);
        nearest->SetEnabled(c.nearest_enabled);
        HSCheckPoint* const points[] = {nearest, later, third};

        EXPECT_EQ(player.FindAutoframeCheckPoint(), points[c.expected]) << c.name;
        player.Autoframe(15.0f, 50.0f, true, false, true);
        ASSERT_TRUE(player.IsInterpolatingYaw()) << c.name;
        const VECTOR3 way = points[c.expected]->GetPosition() - player.GetPosition();
        float angle = 0.0f;
        ASSERT_TRUE(csControllerActorPlayer::AutoframeAngle(way.x, way.z, mtLength(way), angle));
        EXPECT_NEAR(std::remainder(player.GetSmoothTurnTarget() - angle, 2.0f * kAimPi), 0.0f, 1e-5f) << c.name;
    }
}

// A figure 8 ahead of the player's eye whose body is a box round its two sticky bones, the head
// (1.7 up) and the upper spine (1.1 up); a wall may stand between the eye and either bone.
struct StickyBonesFixture : PlayerControllerFixture {
    StickyBonesFixture()
    {
        MeshFileDescription mesh;
        mesh.bones = {Bone("Bip01", "", VECTOR3(0.0f, 0.9f, 0.0f)), Bone("Bip01 Spine1", "Bip01", kSpine),
                      Bone("Bip01 Head", "Bip01 Spine1", kHead)};
        figure = anim.Container("models/sticky.msh", mesh);
        ready = ready && figure;
    }
    ~StickyBonesFixture()
    {
        for (Actor* actor : figures) actor->GetPhySystem()->RemoveFromWorld();
    }
    // The figure, posed.
    Actor* AddFigure(uint32_t id, bool with_bones, const VECTOR3& at = kAt)
    {
        Actor* actor = AddActor<Actor>(id, INPUT_AI, at);
        actor->SetForceSimplifiedRaycast(true);  // its box stands for its drawn body
        actor->SetHidden(false);                  // rays pass hidden actors
        if (with_bones) actor->GetAnimationMixer()->SetMeshContainer(figure);
        anim.settle();
        Advance(*actor, 2);
        figures.push_back(actor);
        return actor;
    }
    // Each figure's box, once no more frames run (a frame places a figure's bodies by its bones,
    // and these skeletons have none for the box).
    void AddBodies()
    {
        for (Actor* actor : figures) {
            const int mesh = 200 + int(actor->GetID());
            if (!physics.Load(PhysicsScope::Mesh(mesh), {BoxBody("body", 0.0f, VECTOR3(0.6f, 1.2f, 0.4f))})) continue;
            PhySystem& body = *actor->GetPhySystem();
            body.RemoveFromWorld();
            body.GetBulletSystem().AddData(physics.world().GetPhySystemData(PhysicsScope::Mesh(mesh)));
            body.SetTransform(0, actor->GetPosition() + VECTOR3(0.0f, 0.8f, 0.0f), QUAT(0.0f, 0.0f, 0.0f, 1.0f), 0.0f,
                              true);
            body.AddToWorld();
        }
    }
    static constexpr VECTOR3 kAt{0.0f, 0.0f, 8.0f};
    static constexpr VECTOR3 kHead{0.0f, 1.7f, 0.0f};
    static constexpr VECTOR3 kSpine{0.0f, 1.1f, 0.0f};
    MeshContainer* figure = nullptr;
    std::vector<Actor*> figures;
};

// Of the two sticky bones the ray from the eye reaches, the one nearer the given point is taken;
// a wall hides a bone; with none in sight, or none in the skeleton, the figure's centre stands in
// and the answer is no.
TEST(PlayerStickyBones, TheVisibleStickyBoneNearerThePointIsTaken)
{
    StickyBonesFixture fixture;
    ASSERT_TRUE(fixture.ready);
    ScriptedPlayer& player = fixture.AddPlayer();
    Actor* target = fixture.AddFigure(9, true);
    Actor* boneless = fixture.AddFigure(10, false, VECTOR3(4.0f, 0.0f, 8.0f));
    fixture.AddBodies();
    const VECTOR3 eye(0.0f, 1.5f, 0.0f);
    const VECTOR3 head = StickyBonesFixture::kAt + StickyBonesFixture::kHead;
    const VECTOR3 spine = StickyBonesFixture::kAt + StickyBonesFixture::kSpine;
    VECTOR3 out;
    // The bones stand where the pose puts them.
    ASSERT_TRUE(player.FindClosestVisibleBone(target, eye, head, out));
    ASSERT_NEAR(mtDistance(out, head), 0.0f, 1e-4f);

    struct Case {
        const char* name;
        VECTOR3 near;
        bool wall_before_head, wall_before_spine;
        bool found;
        VECTOR3 expected;
    };
    const VECTOR3 centre = target->GetCenterPosition();
    const Case cases[] = {
        {"both seen, near the head", head + VECTOR3(0.0f, 0.5f, 0.0f), false, false, true, head},
        {"both seen, near the spine", spine - VECTOR3(0.0f, 0.5f, 0.0f), false, false, true, spine},
        {"the head behind a wall", head, true, false, true, spine},
        {"both behind walls", head, true, true, false, centre},
    };
    for (const Case& c : cases) {
        StickyBonesFixture& f = fixture;
        const size_t walls = f.boxes.size();
        // Thin walls halfway, across the line to one bone and clear of the other's.
        if (c.wall_before_head) f.AddBox(VECTOR3(-1.0f, 1.55f, 3.9f), VECTOR3(1.0f, 2.0f, 4.1f));
        if (c.wall_before_spine) f.AddBox(VECTOR3(-1.0f, 1.0f, 3.9f), VECTOR3(1.0f, 1.45f, 4.1f));
        out = VECTOR3(-1.0f, -1.0f, -1.0f);
        EXPECT_EQ(player.FindClosestVisibleBone(target, eye, c.near, out), c.found) << c.name;
        EXPECT_NEAR(mtDistance(out, c.expected), 0.0f, 1e-4f) << c.name;
        while (f.boxes.size() > walls) {
            f.boxes.back()->RemoveFromWorld();
            f.boxes.pop_back();
        }
    }

    out = VECTOR3(-1.0f, -1.0f, -1.0f);
    EXPECT_FALSE(player.FindClosestVisibleBone(boneless, eye, head, out)) << "no sticky bones in its skeleton";
    EXPECT_NEAR(mtDistance(out, boneless->GetCenterPosition()), 0.0f, 1e-5f);
    out = VECTOR3(-1.0f, -1.0f, -1.0f);
    EXPECT_FALSE(player.FindClosestVisibleBone(nullptr, eye, head, out));
    EXPECT_EQ(out.x, -1.0f) << "no actor, no answer";
}

}  // namespace
}  // namespace tvk::test
