// Where a shot starts and which way it flies: a player's screen aim and the object it caught, the
// spread of an inaccurate shot, the spiral of a shotgun's pellets, the up offset, and shots that
// have no aim.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "controllers/ControllerActorPlayer.h"
#include "controllers/PlayerCameraScreenAim.h"
#include "foundation/RndGen.h"
#include "foundation/SessionManager.h"
#include "scene/Camera.h"
#include "weapons/BulletFixture.h"

namespace tvk::test {
namespace {

// Fires bullets for a local player whose AimController can be set field by field. A test sets the
// aim first and then calls UpdateEmitMatrix, which reads the aim at that moment; changing the
// controller afterwards has no effect until the next call.
class BulletEmitTest : public BulletFixture {
protected:
    BulletEmitTest()
    {
        player = AddShooter(1, INPUT_LOCAL_PLAYER, controller);
        bullets = Template("emit", "speed=\"100\"");
    }
    // Where the shot's line is 32 units from its aim start, along the shot.
    static VECTOR3 AimPoint(const MATRIX4& shot)
    {
        // The bullet's matrix sits kEmitBackOffset behind the aim start, so the offset is added
        // back along the shot before the aim distance is measured. Without it each point would
        // fall a quarter unit short.
        const VECTOR3 start = shot.GetTranslation() + shot.GetZVector() * wsBullet::kEmitBackOffset;
        return start + shot.GetZVector() * wsBullet::kAimPointDistance;
    }

    ProbedActor* player = nullptr;
    // Filled in by AddShooter through its last argument, so it is null until the constructor body
    // has run.
    AimController* controller = nullptr;
    wsBulletTemplate* bullets = nullptr;
};

TEST_F(BulletEmitTest, APlayerShotWithFullAccuracyFliesExactlyAlongTheScreenAim)
{
    // An origin off every axis and a direction with three different components, so that a swapped
    // axis or a lost sign shows up in the distances below.
    controller->aim_origin = VECTOR3(2.0f, 1.5f, -3.0f);
    controller->aim_direction = Normalize(VECTOR3(1.0f, 0.2f, 0.5f));
    // The bullet is made along +z, which is not the aim. The direction checked below can therefore
    // only come from UpdateEmitMatrix.
    wsBullet* bullet = Fire(bullets, VECTOR3(0.0f, 0.0f, 1.0f), player);
    bullet->UpdateEmitMatrix(1.0f, nullptr, nullptr, 0, 1);
    const MATRIX4& m = bullet->GetCurrentMatrix();
    EXPECT_NEAR(mtDistance(m.GetZVector(), controller->aim_direction), 0.0f, 1e-5f);
    EXPECT_NEAR(mtDistance(m.GetTranslation(), controller->aim_origin - controller->aim_direction * 0.25f), 0.0f, 1e-5f)
        << "a quarter unit behind the aim start";
    EXPECT_NEAR(mtDistance(bullet->GetEmitPosition(), m.GetTranslation()), 0.0f, 1e-6f);
    // The tolerance is a hundred times that of the direction because the speed of 100 scales the
    // same rounding error.
    EXPECT_NEAR(mtDistance(bullet->GetVelocity(), controller->aim_direction * 100.0f), 0.0f, 1e-3f);
    EXPECT_NEAR(mtDot(m.GetXVector(), m.GetZVector()), 0.0f, 1e-5f);
    EXPECT_NEAR(mtDot(m.GetYVector(), m.GetZVector()), 0.0f, 1e-5f);
    // A side axis without a y part is level, which is what rules out a roll about the line of the
    // shot.
    EXPECT_NEAR(m.GetXVector().y, 0.0f, 1e-5f) << "no roll";
}

// The spread is measured at 32 units from the aim start and shrinks linearly with accuracy: 5
// units at accuracy 0, 4 at 0.2, none at 1. AimPoint goes 32 units along the shot itself, so an
// offset of 4 square to the aim reads as about 3.98 and stays within the limit.
TEST_F(BulletEmitTest, AnInaccurateSingleShotLandsWithinItsSpreadOfTheAimPoint)
{
    const VECTOR3 aim_point = controller->aim_origin + controller->aim_direction * 32.0f;
    float widest = 0.0f;
    for (int shot = 0; shot < 200; ++shot) {
        wsBullet* bullet = Fire(bullets, VECTOR3(0.0f, 0.0f, 1.0f), player);
        bullet->UpdateEmitMatrix(0.2f, nullptr, nullptr, 0, 1);
        widest = std::max(widest, mtDistance(AimPoint(bullet->GetCurrentMatrix()), aim_point));
        // Ends the bullet and frees its pool slot before the next shot: the first step outlasts
        // the life time of 0.001, and the second passes the after-hit time of 0. The pool then
        // need not grow with the 200 shots.
        bullet->SetLifeTime(0.001f);
        bullet->AdvanceTime(0.01f);
        bullet->AdvanceTime(0.01f);
    }
    EXPECT_LE(widest, 4.0f + 1e-3f) << "5 x (1 - 0.2)";
    // Shots with no spread at all would also meet the upper limit, so a lower one is needed.
    EXPECT_GT(widest, 2.0f) << "and it does spread";
}

// Predicts each pellet exactly by replaying the random numbers with a second generator of the same
// seed. This holds only while a shot draws two numbers from g_global_rnd, sideways first and then
// up; one more draw anywhere in the loop would shift all later pellets.
TEST_F(BulletEmitTest, EightPelletsLieOnASpiralOfFourTurnsWithTheirJitter)
{
    constexpr int kPellets = 8;
    constexpr uint32_t kSeed = 1234;
    g_global_rnd.Seed(kSeed);
    RndGenMersenne replay(kSeed);
    const VECTOR3 aim_point = controller->aim_origin + controller->aim_direction * 32.0f;
    const VECTOR3 right(0.0f, 0.0f, -1.0f);  // the shot's side axis when it looks along +x
    const VECTOR3 up(0.0f, 1.0f, 0.0f);
    for (int i = 0; i < kPellets; ++i) {
        wsBullet* bullet = Fire(bullets, VECTOR3(0.0f, 0.0f, 1.0f), player);
        bullet->UpdateEmitMatrix(0.0f, nullptr, nullptr, i, kPellets);
        // Divided by the pellet count less one, so k runs from 0 to 1: pellet 0 sits on the aim
        // point and pellet 7 on the full radius of 5. Pellet 1 has k = 1/7, which puts it 0.71
        // units out at an angle of 8π/7, about 206 degrees.
        const float k = float(i) / float(kPellets - 1);
        const float angle = k * 2.0f * std::numbers::pi_v<float> * 4.0f;
        // The jitter is up to 1.75 units either way on each axis, 0.35 of the radius, and does not
        // grow with k, so even the central pellet strays.
        const float a = replay.FloatRand(-0.35f * 5.0f, 0.35f * 5.0f);
        const float b = replay.FloatRand(-0.35f * 5.0f, 0.35f * 5.0f);
        const VECTOR3 on_spiral = aim_point + right * (std::cos(angle) * k * 5.0f) + up * (std::sin(angle) * k * 5.0f);
        const VECTOR3 expected = on_spiral + right * a + up * b;
        const VECTOR3 direction = Normalize(expected - controller->aim_origin);
        EXPECT_NEAR(mtDistance(bullet->GetCurrentMatrix().GetZVector(), direction), 0.0f, 1e-5f) << "pellet " << i;
        const float from_aim_line = mtDistance(on_spiral, aim_point);
        EXPECT_NEAR(from_aim_line, 5.0f * k, 1e-4f) << "pellet " << i << " at i/7 of the radius";
    }
}

// A caught point equal to the start gives a direction of zero length, which cannot be normalised.
// The shot must then fall back to the screen aim instead of spreading NaN through its matrix.
TEST_F(BulletEmitTest, AnAimedPointAtTheShootPositionKeepsTheScreenAimsDirection)
{
    controller->has_aimed = true;
    controller->aimed = controller->aim_origin;  // the caught object's point is the shoot position
    controller->aimed_auto = true;
    wsBullet* bullet = Fire(bullets, VECTOR3(0.0f, 0.0f, 1.0f), player);
    bullet->UpdateEmitMatrix(1.0f, nullptr, nullptr, 0, 1);
    const MATRIX4& m = bullet->GetCurrentMatrix();
    EXPECT_FALSE(std::isnan(m.GetZVector().x) || std::isnan(m.GetTranslation().x));
    EXPECT_NEAR(mtDistance(m.GetZVector(), controller->aim_direction), 0.0f, 1e-5f);
    EXPECT_TRUE(bullet->GetShootedFromAutoAim());

    // Elsewhere, the caught object's point decides the direction.
    controller->aimed = controller->aim_origin + VECTOR3(0.0f, 0.0f, 10.0f);
    // The same bullet may be aimed again. The first update turned it away from the +z it was made
    // with, so finding +z here shows that the caught point was used.
    bullet->UpdateEmitMatrix(1.0f, nullptr, nullptr, 0, 1);
    EXPECT_NEAR(mtDistance(bullet->GetCurrentMatrix().GetZVector(), VECTOR3(0.0f, 0.0f, 1.0f)), 0.0f, 1e-5f);
}

TEST_F(BulletEmitTest, TheUpOffsetLiftsTheShotAndAStraightUpShotHasAFrame)
{
    wsBullet* lifted = Fire(Template("lob", "up_offset=\"0.5\""), VECTOR3(0.0f, 0.0f, 1.0f), player);
    lifted->UpdateEmitMatrix(1.0f, nullptr, nullptr, 0, 1);
    EXPECT_NEAR(mtDistance(lifted->GetCurrentMatrix().GetZVector(), Normalize(VECTOR3(1.0f, 0.5f, 0.0f))), 0.0f, 1e-5f);

    // Straight up is parallel to the world's up, so a side axis taken from their cross product
    // would be zero. The lengths below check that the matrix still has proper side axes.
    controller->aim_direction = VECTOR3(0.0f, 1.0f, 0.0f);
    wsBullet* upwards = Fire(bullets, VECTOR3(0.0f, 0.0f, 1.0f), player);
    upwards->UpdateEmitMatrix(1.0f, nullptr, nullptr, 0, 1);
    const MATRIX4& m = upwards->GetCurrentMatrix();
    EXPECT_NEAR(mtDistance(m.GetZVector(), VECTOR3(0.0f, 1.0f, 0.0f)), 0.0f, 1e-5f);
    EXPECT_NEAR(mtLength(m.GetXVector()), 1.0f, 1e-5f);
    EXPECT_NEAR(mtLength(m.GetYVector()), 1.0f, 1e-5f);
}

// GetEmitMatrix returns false when there is nothing to aim with, and UpdateEmitMatrix must then
// leave the bullet as CreateBullet placed it.
TEST_F(BulletEmitTest, ShotsWithoutAnAimKeepTheMatrixTheyWereMadeWith)
{
    const MATRIX4 start = Aimed(VECTOR3(3.0f, 1.0f, 0.0f), VECTOR3(0.0f, 0.0f, 1.0f));
    struct Case {
        const char* what;
        BaseObject* shooter;
        bool screen_aim;
    };
    FakeWeapon mounted;
    // The first two rows leave the screen aim on, so only the shooter can be the reason for the
    // refusal; in the last row the shooter is a valid player and only the aim is off.
    const Case cases[] = {{"no actor", nullptr, true}, {"a mounted weapon", &mounted, true},
                          {"a player without a screen aim", player, false}};
    for (const Case& c : cases) {
        controller->has_screen_aim = c.screen_aim;
        wsBullet* bullet = bullets->CreateBullet(c.shooter, start, -1.0f);
        MATRIX4 out = MATRIX4::IdentityMatrix;
        EXPECT_FALSE(bullet->GetEmitMatrix(out, 1.0f, false, nullptr, nullptr, 0, 1)) << c.what;
        bullet->UpdateEmitMatrix(1.0f, nullptr, nullptr, 0, 1);
        EXPECT_NEAR(mtDistance(bullet->GetCurrentMatrix().GetZVector(), start.GetZVector()), 0.0f, 1e-6f) << c.what;
    }
}

// The player's own controller, not a stand-in: a shot from the hip after the player has turned
// leaves along the new view (it once kept the +z of the matrix the bullet was made with, and only
// its start turned with the player).
class PlayerTurnedShotTest : public BulletFixture {
protected:
    PlayerTurnedShotTest()
    {
        actor = AddProbedActor(world, 1, INPUT_LOCAL_PLAYER);
        player = new csControllerActorPlayer();
        // Actor and controller are linked both ways: the actor is given its controller, and
        // Initialize then hands the actor to the controller.
        actor->SetControllerActor(player);
        player->Initialize(actor);
        bullets = Template("turned", "speed=\"100\"");
    }

    ProbedActor* actor = nullptr;
    csControllerActorPlayer* player = nullptr;
    wsBulletTemplate* bullets = nullptr;
};

TEST_F(PlayerTurnedShotTest, AHipShotLeavesAlongTheTurnedView)
{
    constexpr float kDeg = std::numbers::pi_v<float> / 180.0f;
    struct Case {
        float yaw, pitch;  // degrees
    };
    // The last row has both angles beyond half a turn: a yaw of 225 degrees is the same as -135,
    // and a pitch of 340 the same as -20.
    const Case cases[] = {{0.0f, 0.0f}, {90.0f, 0.0f}, {90.0f, 20.0f}, {225.0f, 340.0f}};
    for (const Case& c : cases) {
        player->SetYaw(c.yaw * kDeg, false);
        player->SetPitch(c.pitch * kDeg, false);
        // No frame is advanced here, so the shoot matrix is refreshed by hand. It has to follow
        // both angles, since the camera direction read next is the reference for the shot.
        player->GetCameraScreenAim()->UpdateShootMatrix();
        const Camera* camera = actor->GetCamera();
        ASSERT_NE(camera, nullptr);
        // atan2 ignores the y part and answers between -π and π, so the expected yaw is folded
        // into that range too: 225 degrees becomes -135.
        const VECTOR3 view = camera->GetDirection();
        // The view heads the way of the yaw, whatever the pitch.
        EXPECT_NEAR(std::atan2(view.x, view.z), std::remainder(c.yaw * kDeg, 2.0f * std::numbers::pi_v<float>), 1e-4f)
            << c.yaw << ", " << c.pitch;

        wsBullet* bullet = Fire(bullets, VECTOR3(0.0f, 0.0f, 1.0f), actor);
        bullet->UpdateEmitMatrix(1.0f, nullptr, nullptr, 0, 1);
        const MATRIX4& m = bullet->GetCurrentMatrix();
        EXPECT_NEAR(mtDistance(m.GetZVector(), view), 0.0f, 1e-4f) << c.yaw << ", " << c.pitch;
        EXPECT_NEAR(mtDistance(bullet->GetVelocity(), view * 100.0f), 0.0f, 1e-2f) << c.yaw << ", " << c.pitch;
        EXPECT_NEAR(mtDistance(m.GetTranslation(), camera->GetPosition() - view * 0.25f), 0.0f, 1e-4f)
            << "a quarter unit behind the eye: " << c.yaw << ", " << c.pitch;
    }
}

// On a server the start comes from the position and direction passed in, or else from the actor's
// camera, and not from the controller's screen aim.
TEST_F(BulletEmitTest, InMultiplayerAShotStartsAtTheGivenShotOrTheActorsCamera)
{
    SessionManager::SetSessionType(SessionManager::SESSION_SERVER);
    ASSERT_NE(player->GetCamera(), nullptr);
    player->GetCamera()->SetCurrentMatrix(Aimed(VECTOR3(5.0f, 2.0f, 5.0f), VECTOR3(0.0f, 0.0f, -1.0f)));
    const VECTOR3 position(1.0f, 2.0f, 3.0f);
    const VECTOR3 direction = Normalize(VECTOR3(0.0f, 1.0f, 1.0f));
    struct Case {
        const char* what;
        const VECTOR3* position;
        const VECTOR3* direction;
        VECTOR3 start;
        VECTOR3 forward;
    };
    // Position and direction count only as a pair. In the last row the given position is ignored
    // as well, so a shot never mixes a given start with the camera's direction.
    const Case cases[] = {
        {"the network's shot", &position, &direction, position, direction},
        {"the camera without one", nullptr, nullptr, VECTOR3(5.0f, 2.0f, 5.0f), VECTOR3(0.0f, 0.0f, -1.0f)},
        {"the camera with half of one", &position, nullptr, VECTOR3(5.0f, 2.0f, 5.0f), VECTOR3(0.0f, 0.0f, -1.0f)},
    };
    for (const Case& c : cases) {
        // Made along +x, which is also the controller's default aim and matches none of the
        // expected directions, so either of them leaking through would fail.
        wsBullet* bullet = Fire(bullets, VECTOR3(1.0f, 0.0f, 0.0f), player);
        bullet->UpdateEmitMatrix(1.0f, c.position, c.direction, 0, 1);
        const MATRIX4& m = bullet->GetCurrentMatrix();
        EXPECT_NEAR(mtDistance(m.GetZVector(), c.forward), 0.0f, 1e-5f) << c.what;
        // For the camera at (5, 2, 5) looking along -z the bullet starts at (5, 2, 5.25).
        EXPECT_NEAR(mtDistance(m.GetTranslation(), c.start - c.forward * 0.25f), 0.0f, 1e-5f) << c.what;
    }
}

}  // namespace
}  // namespace tvk::test
