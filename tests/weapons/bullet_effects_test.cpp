// What bullets do besides flying: the whiz of a bot's bullet past the camera, the fire spots of an
// incendiary bullet, the blinding flash, and a grenade held in the hand and thrown.
#include <gtest/gtest.h>

#include <memory>

#include "foundation/CRC32.h"
#include "foundation/RndGen.h"
#include "objects/ObjectFactory.h"
#include "particles/ParticleWorld.h"
#include "scene/Camera.h"
#include "sound/Sound.h"
#include "support/ParticleFixture.h"
#include "weapons/BulletFixture.h"

namespace tvk::test {
namespace {

using BulletEffectsTest = BulletFixture;

// A camera placed as a test asks, current in the world while it lives.
class CurrentCamera {
public:
    // The previous camera is saved in the initializer list, before the body replaces it.
    CurrentCamera(World& world, const VECTOR3& at) : m_world(world), m_previous(world.GetCurrentCamera())
    {
        m_camera.reset(static_cast<Camera*>(Camera::createNew()));
        m_camera->SetCurrentMatrix(Aimed(at, VECTOR3(0.0f, 0.0f, 1.0f)));
        world.SetCurrentCamera(m_camera.get());
    }
    // Runs before the camera member is destroyed, so the world does not keep a pointer to a dead
    // camera.
    ~CurrentCamera() { m_world.SetCurrentCamera(m_previous); }

private:
    World& m_world;
    ClipObject* m_previous;
    std::unique_ptr<Camera> m_camera;
};

TEST_F(BulletEffectsTest, OnlyBotsBulletsWhizAndTwoWhizzesArePausedApart)
{
    // At speed 100 a step of 0.2 s covers 20 units, so a shot along x passes the camera at x = 10
    // within one step.
    wsBulletTemplate* bullets = Template("whizzing", "speed=\"100\"");
    Sound whiz(2);
    bullets->GetSounds(BULLET_SOUND_WHIZ).AddSound(&whiz);
    AimController* bot_controller = nullptr;
    ProbedActor* bot = AddShooter(1, INPUT_AI, bot_controller);
    AimController* player_controller = nullptr;
    ProbedActor* player = AddShooter(2, INPUT_LOCAL_PLAYER, player_controller);
    CurrentCamera camera(world.world, VECTOR3(10.0f, 2.0f, 0.0f));  // 1 unit beside the line

    wsBullet* players_shot = Fire(bullets, VECTOR3(1.0f, 0.0f, 0.0f), player);
    players_shot->AdvanceTime(0.2f);
    EXPECT_EQ(wsBullet::s_whiz_sound_time, 0.0f) << "a player's bullet never whizzes";

    constexpr uint32_t kSeed = 77;
    g_global_rnd.Seed(kSeed);
    // A second generator with the same seed foretells the pause. This works only while the pause
    // is the first number drawn from the global generator after seeding; another draw before it
    // would shift the sequence.
    RndGenMersenne replay(kSeed);
    wsBullet* first = Fire(bullets, VECTOR3(1.0f, 0.0f, 0.0f), bot);
    first->AdvanceTime(0.2f);
    const float pause = replay.FloatRand(0.3f, 0.6f);
    EXPECT_FLOAT_EQ(wsBullet::s_whiz_sound_time, pause) << "the seeded pause";
    EXPECT_GE(pause, 0.3f);

    wsBullet* second = Fire(bullets, VECTOR3(1.0f, 0.0f, 0.0f), bot);
    // The pause is at least 0.3 s, so taking off 0.25 leaves some of it. The second bullet passes
    // within it and must leave the shared timer as it was.
    wsBullet::AdvanceWhizTime(0.25f);
    second->AdvanceTime(0.2f);
    EXPECT_FLOAT_EQ(wsBullet::s_whiz_sound_time, pause - 0.25f) << "no second whiz within the pause";

    // Taking off the whole pause again is more than what is left, so the timer has run out before
    // the third shot.
    wsBullet::AdvanceWhizTime(pause);
    wsBullet* third = Fire(bullets, VECTOR3(1.0f, 0.0f, 0.0f), bot);
    third->AdvanceTime(0.2f);
    EXPECT_GE(wsBullet::s_whiz_sound_time, 0.3f) << "after the pause the next one whizzes";

    wsBullet* far = Fire(bullets, VECTOR3(1.0f, 0.0f, 0.0f), bot, VECTOR3(0.0f, 1.0f, 5.0f));
    // Cleared by hand, so that distance alone, and not a running pause, can keep this bullet
    // silent.
    wsBullet::s_whiz_sound_time = 0.0f;
    far->AdvanceTime(0.2f);
    EXPECT_EQ(wsBullet::s_whiz_sound_time, 0.0f) << "5 units away is too far to whiz";
    // The template holds the address of a local sound, so its list is emptied before that sound
    // goes out of scope.
    bullets->GetSounds(BULLET_SOUND_WHIZ).Reset();
}

TEST_F(BulletEffectsTest, AnIncendiaryBulletLeavesAtMostSixteenFireSpots)
{
    // A closed room of crates around the bullet: every fire ray strikes one.
    AddCrate(VECTOR3(0.0f, -1.0f, 0.0f), VECTOR3(8.0f, 0.5f, 8.0f));
    AddCrate(VECTOR3(0.0f, 3.5f, 0.0f), VECTOR3(8.0f, 0.5f, 8.0f));
    for (float side : {-2.5f, 2.5f}) {
        AddCrate(VECTOR3(side, -1.0f, 0.0f), VECTOR3(0.5f, 5.0f, 8.0f));
        AddCrate(VECTOR3(0.0f, -1.0f, side), VECTOR3(8.0f, 5.0f, 0.5f));
    }
    // The bullet's life ends in the first step of 0.02 s, and the 3 s after the hit outlast the 1
    // s effect timer, so the fire can run its full course.
    wsBulletTemplate* bullets = Template("phosphorus",
                                         "speed=\"1\" life_time=\"0.01\" after_hit_life_time=\"3\" "
                                         "bullet_flags=\"effect_fire\"",
                                         "<effect_fire_particle><resource path=\"fx\\fire.ptd\"/></effect_fire_particle>");
    ASSERT_STREQ(bullets->GetEffectFireParticleName(), "fx\\fire.ptd");
    wsBullet* bullet = Fire(bullets);
    bullet->AdvanceTime(0.02f);
    ASSERT_FALSE(bullet->IsAlive());
    EXPECT_EQ(bullet->GetEffectTimer(), 1.0f);
    for (int frame = 0; frame < 10; ++frame) bullet->AdvanceTime(0.01f);
    EXPECT_EQ(bullet->GetFireSpotCount(), 10) << "one a frame";
    // These 90 frames and the 10 before them make up the full second. One spot a frame would give
    // 100, but the count stops at 16. The timer must end at exactly zero, with no rounding
    // remainder from the many small steps.
    for (int frame = 0; frame < 90; ++frame) bullet->AdvanceTime(0.01f);
    EXPECT_EQ(bullet->GetFireSpotCount(), 16);
    EXPECT_EQ(bullet->GetEffectTimer(), 0.0f);
}

TEST_F(BulletEffectsTest, AFlashBlindsThePlayerByViewDistanceAndCover)
{
    AimController* controller = nullptr;
    ProbedActor* player = AddShooter(1, INPUT_LOCAL_PLAYER, controller);
    ASSERT_NE(player->GetCamera(), nullptr);
    wsBulletTemplate* bullets = Template("flash", "speed=\"1\" bullet_flags=\"effect_flash\"");
    const VECTOR3 eye(0.0f, 1.0f, 0.0f);
    const VECTOR3 grenade(15.0f, 1.0f, 0.0f);
    struct Case {
        const char* what;
        VECTOR3 looking;
        bool covered;
        float expected;
    };
    const VECTOR3 raised = grenade + VECTOR3(0.0f, 0.75f, 0.0f);
    // For the covered case the distance is measured from a point 0.75 above the grenade: about
    // 15.02 units, so the expected value is 0.0225 * 0.4994 * 0.75, or about 0.0084.
    const float covered = 0.15f * 0.15f * (1.0f - mtDistance(raised, eye) / 30.0f) * 0.75f;
    // The grenade is 15 units away, half of the 30 unit range, which gives 0.5 when looking
    // straight at it. Looking away scales that by 0.36 to 0.18.
    const Case cases[] = {
        {"straight ahead", VECTOR3(1.0f, 0.0f, 0.0f), false, 0.5f},
        {"looking away", VECTOR3(-1.0f, 0.0f, 0.0f), false, 0.5f * 0.36f},
        {"behind cover", VECTOR3(1.0f, 0.0f, 0.0f), true, covered},
    };
    for (const Case& c : cases) {
        Crate* cover = c.covered ? AddCrate(VECTOR3(7.0f, -1.0f, 0.0f), VECTOR3(0.2f, 10.0f, 4.0f)) : nullptr;
        player->GetCamera()->SetCurrentMatrix(Aimed(eye, c.looking));
        // Cleared for each case, so a strong flash from the case before cannot hide a weaker one.
        player->m_flash_effect = 0.0f;
        wsBullet* bullet = bullets->CreateBullet(nullptr, Aimed(grenade, VECTOR3(0.0f, 0.0f, 1.0f)), -1.0f);
        // The event is sent by hand, so the bullet need not fly or explode and the geometry stays
        // exactly as placed.
        bullet->OnEvent("OnExplosionHit", player);
        // Undoes the scale of the stored effect, which is 1 + 20 * strength: 0.5 is stored as 11
        // and 0.18 as 4.6.
        EXPECT_NEAR((player->GetFlashEffect() - 1.0f) / 20.0f, c.expected, 1e-4f) << c.what;
        // Taken out of the physics world so that it cannot shade the shot that follows.
        if (cover) cover->GetPhySystem()->RemoveFromWorld();
    }
    player->m_flash_effect = 0.0f;
    wsBullet* far = bullets->CreateBullet(nullptr, Aimed(VECTOR3(31.0f, 1.0f, 0.0f), VECTOR3(0.0f, 0.0f, 1.0f)), -1.0f);
    far->OnEvent("onexplosionhit", player);
    EXPECT_EQ(player->GetFlashEffect(), 0.0f) << "beyond 30 units";
}

TEST_F(BulletEffectsTest, AGrenadeThrownLookingStraightDownLeavesWithATenthOfItsSpeed)
{
    AimController* controller = nullptr;
    ProbedActor* player = AddShooter(1, INPUT_LOCAL_PLAYER, controller);
    wsBulletTemplate* grenades = Template("grenade", "speed=\"20\" up_offset=\"0.4\" bullet_flags=\"jumping\"",
                                          "<mesh><resource path=\"models\\weapons\\grenade.msh\"/></mesh>");
    struct Case {
        const char* what;
        VECTOR3 looking;
        float speed;
    };
    // The speed falls with the downward part of the look: level keeps 20, and half down loses
    // 0.707 of it and keeps about 5.86. Straight down would leave nothing, but a tenth is kept,
    // which gives 2.
    const Case cases[] = {
        {"straight down", VECTOR3(0.0f, -1.0f, 0.0f), 2.0f},
        {"level", VECTOR3(1.0f, 0.0f, 0.0f), 20.0f},
        {"half down", Normalize(VECTOR3(1.0f, -1.0f, 0.0f)), 20.0f * (1.0f - std::sqrt(0.5f))},
    };
    for (const Case& c : cases) {
        player->GetCamera()->SetCurrentMatrix(Aimed(VECTOR3(0.0f, 1.7f, 0.0f), c.looking));
        wsBullet* grenade = grenades->CreateBullet(player, Aimed(VECTOR3(0.3f, 1.4f, 0.2f), c.looking), -1.0f);
        ASSERT_NE(grenade->GetAnimationMixer(), nullptr);
        grenade->SetBindTime(0.1f);
        grenade->BindTo(CalcStringCRC32("pin_hand"));
        EXPECT_EQ(grenade->GetBindNode(), CalcStringCRC32("pin_hand"));
        // The step of 0.2 s is longer than the bind time of 0.1 s, so the grenade is let go within
        // this one call.
        grenade->AdvanceTime(0.2f);
        EXPECT_EQ(grenade->GetBindNode(), 0u) << "thrown when the bind time ran out " << c.what;
        EXPECT_NEAR(grenade->GetSpeed(), c.speed, 1e-3f) << c.what;
        // The upward offset shrinks in the same proportion as the speed: 0.4 becomes 0.04 for a
        // throw straight down and about 0.117 for half down.
        EXPECT_NEAR(grenade->GetUpOffset(), 0.4f * c.speed / 20.0f, 1e-4f) << c.what;
        EXPECT_NEAR(mtLength(grenade->GetVelocity()), c.speed, 1e-3f) << c.what;
    }
}

// The particle system, for bullets that carry emitters.
class Particles {
public:
    Particles()
    {
        // The object types are registered before the particle world is installed.
        ObjectFactory::getInstance().registerObjects();
        ParticleWorld::Install();
    }
    // The body runs before the statics member is destroyed, so the world is removed while the
    // statics still exist. Copying is disabled because a copy would remove the world a second
    // time.
    ~Particles() { ParticleWorld::Remove(); }
    Particles(const Particles&) = delete;
    Particles& operator=(const Particles&) = delete;

private:
    ParticleStatics statics;
};

TEST_F(BulletEffectsTest, HalfOfTheBotsBulletsDrawATraceAndNoneOfThePlayers)
{
    // Comes before the template, whose pool bullets already carry their trace emitters, as the
    // next check shows.
    Particles particles;
    wsBulletTemplate* bullets = Template("traced", "speed=\"100\"",
                                         "<trace_particle><resource path=\"fx\\tracer.ptd\"/></trace_particle>");
    ASSERT_NE(bullets->GetPoolBullet(0)->GetTraceEmitter(), nullptr);
    AimController* bot_controller = nullptr;
    ProbedActor* bot = AddShooter(1, INPUT_AI, bot_controller);
    AimController* player_controller = nullptr;
    ProbedActor* player = AddShooter(2, INPUT_LOCAL_PLAYER, player_controller);

    constexpr uint32_t kSeed = 4242;
    g_global_rnd.Seed(kSeed);
    RndGenMersenne replay(kSeed);
    int traced = 0;
    for (int shot = 0; shot < 16; ++shot) {
        // One draw is replayed for each shot, so the two generators stay in step only if firing
        // takes exactly one number from the global one.
        const bool expected = replay.IntRand(0, 2) == 0;
        wsBullet* bullet = Fire(bullets, VECTOR3(1.0f, 0.0f, 0.0f), bot);
        EXPECT_EQ((bullet->GetBulletFlags() & BULLET_FLAG_TRACE) != 0, expected) << shot;
        EXPECT_GE(bullet->GetAfterHitLifeTime(), expected ? 3.0f : 0.0f) << "a trace plays out for 3 s";
        traced += expected;
        // Uses the bullet up before the next shot: the first step outlasts its life of 0.001 s and
        // the second finds no time left after the hit. Without this a traced bullet would linger
        // for its 3 s.
        bullet->SetLifeTime(0.001f);
        bullet->SetAfterHitLifeTime(0.0f);
        bullet->AdvanceTime(0.01f);
        bullet->AdvanceTime(0.01f);
    }
    // Makes sure the seed gave both outcomes; otherwise the comparisons in the loop would have
    // tested only one of them.
    EXPECT_GT(traced, 0);
    EXPECT_LT(traced, 16);
    for (int shot = 0; shot < 8; ++shot) {
        wsBullet* bullet = Fire(bullets, VECTOR3(1.0f, 0.0f, 0.0f), player);
        EXPECT_EQ(bullet->GetBulletFlags() & BULLET_FLAG_TRACE, 0u) << "the player's own bullets draw none";
    }
    wsBulletTemplate::DestroyAll();  // the bullets' emitters go before the particle system
}

}  // namespace
}  // namespace tvk::test
