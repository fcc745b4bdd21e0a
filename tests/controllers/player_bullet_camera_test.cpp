// The player's bullet camera: which shots start it, its flight through the states with the world's
// time scale, the script switch and the time limit, and the last bullet the weapon reports.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "controllers/PlayerBulletLink.h"
#include "controllers/PlayerControllerFixture.h"
#include "objects/PrefabPosition.h"
#include "objects/TransformObject.h"
#include "scene/Camera.h"
#include "scene/Mesh.h"

namespace tvk::test {
namespace {

// Bullets are plain transform objects of the world; their flight values are the test's.
class FakeBullets : public PlayerBulletLink {
public:
    FakeBullets() { Install(this); }
    ~FakeBullets() override { Install(nullptr); }
    bool Describe(BaseObject& object, PlayerBulletInfo& out) override
    {
        const auto found = bullets.find(object.GetID());
        if (found == bullets.end()) return false;
        out = found->second;
        return true;
    }
    void StartBulletCamera(BaseObject& object, float fov) override
    {
        started.push_back(object.GetID());
        started_fov = fov;
    }
    std::map<uint32_t, PlayerBulletInfo> bullets;
    std::vector<uint32_t> started;
    float started_fov = 0.0f;
};

// A player whose bullet-camera path meets what the test says.
class PathPlayer : public ScriptedPlayer {
public:
    bool CastBulletCameraPath(const VECTOR3& from, const VECTOR3& to, CollidableObject*& object, VECTOR3& point) override
    {
        cast_from = from;
        cast_to = to;
        if (!path_hit) return false;
        object = path_hit;
        point = path_point;
        return true;
    }
    CollidableObject* path_hit = nullptr;
    VECTOR3 path_point{0.0f, 0.0f, 0.0f};
    VECTOR3 cast_from{0.0f, 0.0f, 0.0f};
    VECTOR3 cast_to{0.0f, 0.0f, 0.0f};
};

ActorController* MakePathPlayer(BaseActor&, int32_t) { return new PathPlayer(); }

constexpr uint32_t kBulletId = 70;
constexpr float kSavedScale = 0.75f;

class PlayerBulletCameraTest : public ::testing::Test {
protected:
    PlayerBulletCameraTest()
    {
        ActorController::SetFactory(&MakePathPlayer);
        fixture.AddPlayer();
        fixture.player_actor->Initialize();  // its camera, which the bullet camera moves
        player = static_cast<PathPlayer*>(&fixture.Player());
        player->Initialize(*fixture.player_actor);
        fixture.Step(2);
        bullet = new TransformObject();
        bullet->SetID(kBulletId);
        bullet->SetPosition(VECTOR3(0.0f, 1.5f, 1.0f));
        fixture.scene.world.AddObjectToWorld(bullet, true);
        info.camera_allowed = true;
        info.alive = true;
        info.speed = 100.0f;
        info.effective_range = 500.0f;
        bullets.bullets[kBulletId] = info;
        prefab.SetName("btt_target");
        other_prefab.SetName("crate");
        target.SetID(80);
        target.SetOwner(&prefab);
        plain.SetID(81);
        plain.SetOwner(&other_prefab);
        player->SetBulletCameraEnabled(true);
        player->SetLastBullet(bullet);
        fixture.scene.world.SetTimeScale(kSavedScale);
    }
    ~PlayerBulletCameraTest() override
    {
        target.SetOwner(nullptr);
        plain.SetOwner(nullptr);
    }
    // One frame of the world at `dt` of world time, then the player's after-pass.
    void Frame(float dt)
    {
        fixture.scene.world.GetClock().SetTimeDelta(dt);
        player->RealAfterAdvanceTime();
    }
    // The bullet flies on along +z and has travelled `travelled` of the way.
    void MoveBullet(float travelled)
    {
        bullet->SetPosition(VECTOR3(0.0f, 1.5f, 1.0f + travelled));
        bullets.bullets[kBulletId].travelled = travelled;
    }
    float TimeScale() { return fixture.scene.world.GetTimeScale(); }
    // Starts the camera on the marked target 20 ahead (speed 100: slow factor 20 / 100 / 3).
    void StartOnTarget()
    {
        player->path_hit = &target;
        player->path_point = VECTOR3(0.0f, 1.5f, 21.0f);
        ASSERT_TRUE(player->StartBulletCamera());
    }

    PlayerControllerFixture fixture;
    FakeBullets bullets;
    PathPlayer* player = nullptr;
    TransformObject* bullet = nullptr;
    PlayerBulletInfo info;
    PrefabPosition prefab;
    PrefabPosition other_prefab;
    Mesh target;
    Mesh plain;
};

TEST(PlayerBulletCameraMath, SlowFactorRealTimeAndTimeScales)
{
    float factor = -1.0f;
    EXPECT_TRUE(csControllerActorPlayer::BulletCameraSlowFactor(30.0f, 100.0f, factor));
    EXPECT_FLOAT_EQ(factor, 0.1f);
    factor = -1.0f;
    EXPECT_FALSE(csControllerActorPlayer::BulletCameraSlowFactor(30.0f, 0.0f, factor)) << "a bullet with no speed";
    EXPECT_FALSE(csControllerActorPlayer::BulletCameraSlowFactor(30.0f, -5.0f, factor));

    struct Case {
        float frame, scale, real;
    };
    const Case times[] = {{0.01f, 0.1f, 0.1f}, {0.5f, 1.0f, 0.5f}, {0.02f, 0.0f, 0.02f}, {0.02f, -1.0f, 0.02f}};
    for (const Case& c : times) {
        const float real = csControllerActorPlayer::BulletCameraRealTime(c.frame, c.scale);
        EXPECT_TRUE(std::isfinite(real)) << c.scale;
        EXPECT_FLOAT_EQ(real, c.real) << c.scale;
    }

    using P = csControllerActorPlayer;
    struct Scale {
        int32_t state;
        float t, expected;
    };
    const Scale scales[] = {
        {P::BCS_FLIGHT, 0.0f, 0.2f},  {P::BCS_FLIGHT, 1.0f, 0.2f},   {P::BCS_APPROACH, 0.0f, 0.1f},
        {P::BCS_APPROACH, 0.5f, 0.2f}, {P::BCS_APPROACH, 1.0f, 0.3f}, {P::BCS_IMPACT, 0.0f, 0.2f},
        {P::BCS_IMPACT, 0.5f, 0.6f},   {P::BCS_IMPACT, 2.0f, 1.0f},
    };
    for (const Scale& s : scales)
        EXPECT_FLOAT_EQ(P::BulletCameraTimeScale(s.state, s.t, 0.2f), s.expected) << s.state << " " << s.t;
}

// Only a shot whose path meets a "btt_" prefab's mesh at least 10 away, with a bullet that allows
// it and moves, starts the camera; the others leave the world's time scale as it was.
TEST_F(PlayerBulletCameraTest, WhichShotsStartTheCamera)
{
    ASSERT_TRUE(fixture.ready);
    struct Case {
        const char* name;
        bool marked;      // the path meets the "btt_" mesh (else the plain one)
        float distance;   // of the hit from the bullet; 0: the path meets nothing
        bool allowed;     // the bullet's own permission
        float speed;
        bool switched_on;
        bool starts;
        bool keeps_last;  // the last bullet stays remembered when the camera does not start
    };
    const Case cases[] = {
        {"a marked mesh 20 away", true, 20.0f, true, 100.0f, true, true, true},
        {"a marked mesh 8 away", true, 8.0f, true, 100.0f, true, false, false},
        {"another prefab's mesh", false, 20.0f, true, 100.0f, true, false, false},
        {"nothing on the path", true, 0.0f, true, 100.0f, true, false, false},
        {"a bullet without permission", true, 20.0f, false, 100.0f, true, false, true},
        {"a bullet with no speed", true, 20.0f, true, 0.0f, true, false, false},
        {"the switch off", true, 20.0f, true, 100.0f, false, false, true},
    };
    for (const Case& c : cases) {
        bullets.bullets[kBulletId].camera_allowed = c.allowed;
        bullets.bullets[kBulletId].speed = c.speed;
        player->SetBulletCameraEnabled(c.switched_on);
        player->SetLastBullet(bullet);
        player->path_hit = c.distance > 0.0f ? (c.marked ? &target : &plain) : nullptr;
        player->path_point = VECTOR3(0.0f, 1.5f, 1.0f + c.distance);
        fixture.scene.world.SetTimeScale(kSavedScale);
        EXPECT_EQ(player->StartBulletCamera(), c.starts) << c.name;
        EXPECT_EQ(player->IsBulletCamera(), c.starts) << c.name;
        if (c.starts) {
            EXPECT_FLOAT_EQ(TimeScale(), 20.0f / 100.0f / 3.0f) << c.name;
            EXPECT_EQ(player->GetBulletCameraHitObjectId(), target.GetID()) << c.name;
            EXPECT_FLOAT_EQ(player->GetSavedTimeScale(), kSavedScale) << c.name;
            ASSERT_EQ(bullets.started.size(), 1u) << c.name;
            EXPECT_FLOAT_EQ(bullets.started_fov, csControllerActorPlayer::kBulletCameraFov);
            EXPECT_TRUE(player->GetMaskInput()) << c.name;
            player->DisableBulletCamera();
            EXPECT_FALSE(player->GetMaskInput()) << c.name;
        } else {
            EXPECT_FLOAT_EQ(TimeScale(), kSavedScale) << c.name << ": the time scale is left as it was";
        }
        EXPECT_EQ(player->GetLastBullet() != nullptr, c.keeps_last) << c.name;
    }
}

// The path is cast along the bullet over its effective range, a ballistic bullet's no further than
// 1.1 x its ballistic distance.
TEST_F(PlayerBulletCameraTest, PathReachFollowsTheBullet)
{
    ASSERT_TRUE(fixture.ready);
    player->StartBulletCamera();
    EXPECT_NEAR(player->cast_to.z - player->cast_from.z, 500.0f, 1e-3f);
    bullets.bullets[kBulletId].ballistic = true;
    bullets.bullets[kBulletId].ballistic_distance = 100.0f;
    player->SetLastBullet(bullet);
    player->StartBulletCamera();
    EXPECT_NEAR(player->cast_to.z - player->cast_from.z, 110.0f, 1e-3f);
}

// The camera runs through its states as the bullet flies: two frames to take the start, the flight
// at the slow factor until 0.9 of the way, the approach speeding up, then the impact bringing the
// world back to speed; at its end the saved time scale returns.
TEST_F(PlayerBulletCameraTest, FlightRunsThroughItsStates)
{
    ASSERT_TRUE(fixture.ready);
    StartOnTarget();
    const float slow = 20.0f / 100.0f / 3.0f;
    Frame(0.001f);
    EXPECT_EQ(player->GetBulletCameraState(), csControllerActorPlayer::BCS_FIRST_FRAME);
    Frame(0.001f);
    EXPECT_EQ(player->GetBulletCameraState(), csControllerActorPlayer::BCS_FLIGHT);
    EXPECT_FLOAT_EQ(player->GetBulletCameraBulletStartPos().z, 1.0f);

    MoveBullet(10.0f);
    Frame(0.001f);
    EXPECT_EQ(player->GetBulletCameraState(), csControllerActorPlayer::BCS_FLIGHT);
    EXPECT_FLOAT_EQ(TimeScale(), slow);
    Camera* camera = player->GetControlledCamera();
    ASSERT_NE(camera, nullptr);
    EXPECT_NEAR(camera->GetPosition().z, 11.0f, 1e-4f) << "without a camera animation the camera rides on the bullet";

    MoveBullet(18.5f);
    Frame(0.001f);
    EXPECT_EQ(player->GetBulletCameraState(), csControllerActorPlayer::BCS_APPROACH);

    // The approach ends when the bullet is all but there.
    MoveBullet(19.9f);
    Frame(0.001f);
    EXPECT_EQ(player->GetBulletCameraState(), csControllerActorPlayer::BCS_IMPACT);

    // The impact lasts 3 real seconds.
    bullets.bullets[kBulletId].alive = false;
    for (int i = 0; i < 200 && player->IsBulletCamera(); ++i) Frame(0.05f * TimeScale());
    EXPECT_FALSE(player->IsBulletCamera());
    EXPECT_FLOAT_EQ(TimeScale(), kSavedScale);
    EXPECT_EQ(player->GetLastBullet(), nullptr) << "a bullet that ended is no longer the last bullet";
}

// Switching the camera off mid-flight ends it at the next update with the saved time scale.
TEST_F(PlayerBulletCameraTest, SwitchOffMidFlightRestoresTheTimeScale)
{
    ASSERT_TRUE(fixture.ready);
    StartOnTarget();
    Frame(0.001f);
    Frame(0.001f);
    MoveBullet(5.0f);
    Frame(0.001f);
    ASSERT_TRUE(player->IsBulletCamera());
    player->SetBulletCameraEnabled(false);
    Frame(0.001f);
    EXPECT_FALSE(player->IsBulletCamera());
    EXPECT_FLOAT_EQ(TimeScale(), kSavedScale);
    EXPECT_FALSE(player->GetMaskInput());
}

// A bullet that never gets there ends the camera after 10 real seconds; a stopped world clock
// counts frames as real time rather than as endless.
TEST_F(PlayerBulletCameraTest, EndsAfterTenRealSecondsEvenWithTheClockStopped)
{
    ASSERT_TRUE(fixture.ready);
    StartOnTarget();
    Frame(0.001f);
    Frame(0.001f);
    fixture.scene.world.SetTimeScale(0.0f);
    Frame(0.5f);
    EXPECT_TRUE(player->IsBulletCamera()) << "half a second is not the limit";
    EXPECT_TRUE(std::isfinite(player->GetBulletCameraTotalTimer()));
    EXPECT_NEAR(player->GetBulletCameraTotalTimer(), 0.5f + 0.002f / (20.0f / 100.0f / 3.0f), 1e-3f);
    for (int i = 0; i < 40 && player->IsBulletCamera(); ++i) {
        fixture.scene.world.SetTimeScale(0.0f);
        Frame(0.5f);
    }
    EXPECT_FALSE(player->IsBulletCamera());
    EXPECT_GT(player->GetBulletCameraTotalTimer(), 10.0f);
}

// While the camera follows a bullet, later bullets do not replace it; null always forgets.
TEST_F(PlayerBulletCameraTest, LastBulletIsKeptWhileTheCameraRuns)
{
    ASSERT_TRUE(fixture.ready);
    auto* second = new TransformObject();
    second->SetID(71);
    fixture.scene.world.AddObjectToWorld(second, true);
    StartOnTarget();
    player->SetLastBullet(second);
    EXPECT_EQ(player->GetLastBullet(), bullet);
    player->SetLastBullet(nullptr);
    EXPECT_EQ(player->GetLastBullet(), nullptr);
    player->SetLastBullet(second);
    EXPECT_EQ(player->GetLastBullet(), second) << "no last bullet to keep";
}

// A bullet fresh from the pool has no id: the camera still finds it (its id is made when it is
// reported), so a shot of it can start the camera.
TEST_F(PlayerBulletCameraTest, ABulletWithoutAnIdIsStillTheLastBullet)
{
    ASSERT_TRUE(fixture.ready);
    auto* pooled = new TransformObject();
    fixture.scene.world.AddObjectToWorld(pooled, true);
    ASSERT_EQ(pooled->GetID(), BaseObject::NO_ID);
    player->SetLastBullet(pooled);
    EXPECT_EQ(player->GetLastBullet(), pooled);
    ASSERT_NE(pooled->GetID(), BaseObject::NO_ID);
    bullets.bullets[pooled->GetID()] = info;
    pooled->SetPosition(VECTOR3(0.0f, 1.5f, 1.0f));
    StartOnTarget();
    EXPECT_TRUE(player->IsBulletCamera());
}

}  // namespace
}  // namespace tvk::test
