// A bullet's flight through a small physics world: speed x step a frame, the damage and impulse
// that fall off beyond the effective range, objects that let a bullet through, at most four
// segments a frame, the point hit on a crate (damage, the material's decal at the hit point, the
// push of |m v|), life time and explosions, ballistic fall, and the report of the first hit to
// the weapon that fired the bullet.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "foundation/CRC32.h"
#include "objects/TransformObject.h"
#include "support/LevelFixture.h"
#include "weapons/BulletFixture.h"

namespace tvk::test {
namespace {

using BulletFlightTest = BulletFixture;

TEST_F(BulletFlightTest, ABulletMovesSpeedTimesStepAFrame)
{
    wsBullet* bullet = Fire(Template("plain", "speed=\"500\""));
    ASSERT_NE(bullet, nullptr);
    EXPECT_TRUE(bullet->IsAlive());
    EXPECT_EQ(bullet->GetEmitPosition().x, 0.0f);
    // 500 x 0.02 is 10 units; the second step adds 500 x 0.03 = 15, so the position builds up over
    // frames of unequal length.
    bullet->AdvanceTime(0.02f);
    EXPECT_NEAR(bullet->GetPosition().x, 10.0f, 1e-4f);
    EXPECT_NEAR(bullet->GetTravelledDist(), 10.0f, 1e-4f);
    bullet->AdvanceTime(0.03f);
    EXPECT_NEAR(bullet->GetPosition().x, 25.0f, 1e-4f);
}

// Damage and impulse share one factor: 1 up to the range R, then falling in a straight line to 0
// at 1.05 R. With R = 500 the band is 25 units wide, so a wall at 512.5 gets (525 - 512.5) / 25 =
// 0.5, and one at 525 is not hit at all.
TEST_F(BulletFlightTest, DamageAndImpulseFallOffBeyondTheEffectiveRange)
{
    struct Case {
        const char* file;
        float wall;
        float damage_share;  // negative: nothing hit
    };
    const Case cases[] = {
        {"effective_range=\"500\"", 100.0f, 1.0f},
        {"effective_range=\"500\"", 500.0f, 1.0f},
        {"effective_range=\"500\"", 512.5f, 0.5f},
        {"effective_range=\"500\"", 525.0f, -1.0f},
        {"effective_range=\"500\"", 540.0f, -1.0f},
        // A file's 0 keeps the default range: without it the falloff would divide by zero.
        {"effective_range=\"0\"", 512.5f, 0.5f},
        {"effective_range=\"50\"", 51.25f, 0.5f},
        {"effective_range=\"50\"", 52.5f, -1.0f},
        // Ballistic bullets do not fall off (the wall is tall enough for their drop).
        {"effective_range=\"50\" ballistic=\"true\" speed=\"2000\"", 51.25f, 1.0f},
    };
    // Numbers the templates, because a template is loaded once for each name: a repeated name
    // would return the earlier row's settings.
    int n = 0;
    for (const Case& c : cases) {
        wsBulletTemplate* bullets = Template("falloff" + std::to_string(n++), c.file);
        // The centre lies half the thickness behind c.wall, which puts the front face exactly at
        // that distance. The y is the crate's underside, so the wall reaches from -20 to 20,
        // around the bullet's height of 1.
        Crate* wall = AddCrate(VECTOR3(c.wall + 0.1f, -20.0f, 0.0f), VECTOR3(0.2f, 40.0f, 4.0f));
        wsBullet* bullet = Fire(bullets);
        // Read before the flight, since passing through an object can lower the bullet's speed.
        const float full_damage = bullet->GetDamage();
        const float full_impulse = bullet->GetMass() * bullet->GetSpeed();
        // A step that puts no wall on a segment's end (a ray that starts in a surface misses it).
        FlyUntilItLands(*bullet, 0.013f);
        EXPECT_FALSE(bullet->IsAlive()) << c.file << " " << c.wall;
        if (c.damage_share < 0.0f) {
            EXPECT_EQ(wall->Hits(), 0) << c.file << " " << c.wall;
            // A hit beyond the range places the bullet at 1.05 x the range; a flight that meets
            // nothing ends in the frame that reaches it.
            const float end = 1.05f * bullet->GetEffectiveRange();
            const float travelled = mtDistance(bullet->GetPosition(), bullet->GetEmitPosition());
            EXPECT_GE(travelled, end - 1e-2f) << c.file << " " << c.wall;
            // A wall close to the end fixes the final distance exactly. Otherwise the bullet stops
            // at the end of a whole step, which is up to 500 x 0.013 = 6.5 units further: with R =
            // 500 it ends at 526.5, after 81 steps.
            EXPECT_LT(travelled, c.wall < end + 1.0f ? end + 1e-2f : end + 6.5f) << c.file << " " << c.wall;
        } else {
            ASSERT_EQ(wall->Hits(), 1) << c.file << " " << c.wall;
            EXPECT_NEAR(wall->damages[0], full_damage * c.damage_share, 1e-2f) << c.file << " " << c.wall;
            EXPECT_NEAR(wall->impulses[0], full_impulse * c.damage_share, 1e-2f) << c.file << " " << c.wall;
        }
        // All the walls stand on the same line of fire, so one left behind would stop the bullets
        // of later rows.
        wall->GetPhySystem()->RemoveFromWorld();
    }
}

TEST_F(BulletFlightTest, AHitOnACrateDamagesItMarksItAtTheHitPointAndPushesItByMV)
{
    wsBulletTemplate* bullets = Template("rifle", "speed=\"800\" damage=\"60\" mass=\"0.02\"");
    Crate* crate = AddCrate(VECTOR3(15.5f, 0.0f, 0.0f), VECTOR3(1.0f, 2.0f, 1.0f), 20.0f);
    wsBullet* bullet = Fire(bullets);
    // One step covers about 26.7 units, more than the 15 to the crate's face. The hit must
    // therefore be found along the segment, and the bullet moved back to it from the step's end.
    FlyUntilItLands(*bullet, 1.0f / 30.0f);
    ASSERT_EQ(crate->Hits(), 1);
    EXPECT_FLOAT_EQ(crate->damages[0], 60.0f);
    EXPECT_NEAR(crate->impulses[0], 0.02f * 800.0f, 1e-4f) << "|m v|";
    const VECTOR3 hit = crate->positions[0];
    EXPECT_NEAR(hit.x, 15.0f, 1e-3f);
    EXPECT_NEAR(hit.y, 1.0f, 1e-3f);
    ASSERT_EQ(hits.decals.size(), 1u) << "the struck material's decal";
    EXPECT_NEAR(mtDistance(hits.decals[0].centre, hit), 0.0f, 0.05f);
    EXPECT_GT(crate->Velocity().x, 0.5f) << "pushed along the shot";
    EXPECT_NEAR(mtDistance(bullet->GetPosition(), hit), 0.0f, 1e-3f) << "the bullet ends at the hit";
    EXPECT_EQ(bullet->GetFirstHitObjectID(), crate->GetID());
}

// What passes through is 1 - 0.4 = 0.6 of the speed and of the effective range, 500 becoming 300
// for both. The bullet goes on only if the new speed is above 30; a bullet that stops keeps its
// old range but already shows the lower speed.
TEST_F(BulletFlightTest, AnObjectThatStopsFourTenthsKeepsTheBulletFlyingAtSixtyPercent)
{
    hits.material.perforate = 0.6f;  // the crate sets stop to 0.4
    struct Case {
        const char* file;
        float speed_after;
        float range_after;
        bool flies_on;
    };
    const Case cases[] = {
        {"speed=\"500\"", 300.0f, 300.0f, true},
        {"speed=\"40\"", 24.0f, 500.0f, false},  // 24 is not above 30
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each row has its own lane, 10 units from the last, so the crate of the first row is out
        // of the second bullet's way.
        const float lane = 10.0f * float(n);
        Crate* crate = AddCrate(VECTOR3(5.1f, -1.0f, lane));
        wsBullet* bullet = Fire(Template("stop" + std::to_string(n++), c.file), VECTOR3(1.0f, 0.0f, 0.0f), nullptr,
                                VECTOR3(0.0f, 1.0f, lane));
        // Long enough for the slow bullet too: at 40 it covers 20 units in this step, well past
        // the crate at 5.
        bullet->AdvanceTime(0.5f);
        ASSERT_EQ(crate->Hits(), 1) << c.file;
        EXPECT_NEAR(bullet->GetSpeed(), c.speed_after, 1e-3f) << c.file;
        EXPECT_NEAR(bullet->GetEffectiveRange(), c.range_after, 1e-3f) << c.file;
        EXPECT_EQ(bullet->IsAlive(), c.flies_on) << c.file;
        // After a pass GetSpeed and GetVelocity disagree. The velocity vector keeps its first
        // length, so code that needs the lowered value must read the speed.
        EXPECT_NEAR(mtLength(bullet->GetVelocity()), c.flies_on ? 500.0f : 40.0f, 1e-2f)
            << "the velocity itself is not changed " << c.file;
    }
}

// One step of 50 units crosses all five crates, at x = 2 to 10, but a frame handles only four
// segments. The fifth crate is jumped over for good, since the next frame starts at x = 50 and not
// at the fourth hit.
TEST_F(BulletFlightTest, FourObjectsAFrameAtMostAndTheBulletFliesOnFromTheStepEnd)
{
    // Halving four times leaves 500 / 16 = 31.25, just above the 30 a bullet needs to fly on, so
    // it is the limit of four that ends the hits and not the bullet's death.
    hits.material.perforate = 0.5f;
    std::vector<Crate*> row;
    for (int i = 0; i < 5; ++i) row.push_back(AddCrate(VECTOR3(2.0f + 2.0f * float(i), -1.0f, 0.0f)));
    wsBullet* bullet = Fire(Template("piercing", "speed=\"500\""));
    bullet->AdvanceTime(0.1f);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(row[size_t(i)]->Hits(), 1) << i;
    EXPECT_EQ(row[4]->Hits(), 0) << "a fifth object in that frame is not hit";
    EXPECT_TRUE(bullet->IsAlive());
    EXPECT_NEAR(bullet->GetSpeed(), 500.0f / 16.0f, 1e-3f);
    EXPECT_NEAR(bullet->GetPosition().x, 50.0f, 1e-3f) << "from the step end";
    EXPECT_NEAR(row[1]->damages[0], 25.0f, 1e-4f) << "damage is not scaled by the lost speed";
}

TEST_F(BulletFlightTest, ALifeTimeEndsTheFlightWithAnExplosionWhenTheBulletHasARadius)
{
    // The player hears each explosion of its own bullets.
    AimController* controller = nullptr;
    ProbedActor* player = AddShooter(1, INPUT_LOCAL_PLAYER, controller);
    // The explosions are counted from this actor's events, so it has to be the world's local
    // player.
    ASSERT_EQ(world.world.GetLocalPlayer(), player);
    struct Case {
        const char* explosion;
        int explosions;
    };
    const Case cases[] = {{"<explosion damage=\"50\" radius=\"5\" impuls=\"10\"/>", 1}, {"", 0}};
    int n = 0;
    for (const Case& c : cases) {
        // The player is shared by the rows, and the explosion of the first must not be counted in
        // the second.
        player->events.clear();
        wsBullet* bullet = Fire(Template("timed" + std::to_string(n++), "speed=\"10\" life_time=\"2\"", c.explosion),
                                VECTOR3(1.0f, 0.0f, 0.0f), player);
        // Nineteen steps make 1.9 seconds, safely short of the life time of 2.
        for (int frame = 0; frame < 19; ++frame) bullet->AdvanceTime(0.1f);
        EXPECT_TRUE(bullet->IsAlive()) << c.explosion;
        // Two steps, because 0.1 has no exact float value and the twentieth sum may fall just
        // short of 2. The position below allows for either: the bullet ends near x = 19 to 20.
        bullet->AdvanceTime(0.1f);
        bullet->AdvanceTime(0.1f);
        EXPECT_FALSE(bullet->IsAlive()) << c.explosion;
        EXPECT_EQ(std::count(player->events.begin(), player->events.end(), "OnBulletExplosion"), c.explosions)
            << c.explosion;
        EXPECT_NEAR(bullet->GetLastHitPosition().x, 19.5f, 0.6f) << "in the air, where the time ran out";
    }
}

TEST_F(BulletFlightTest, ABallisticBulletFallsUnderGravityUnlessAPlayerHasStraightDistanceLeft)
{
    wsBulletTemplate* bullets = Template("arrow", "speed=\"100\" ballistic=\"true\" ballistic_dist_fp=\"150\"");
    wsBullet* bullet = Fire(bullets);
    // One step changes the velocity first and then moves the bullet with the new value. The drop
    // is therefore 9.81 x 0.5 x 0.5 = 2.45 units and not the 1.23 of the exact parabola, and it
    // depends on the length of the step.
    bullet->AdvanceTime(0.5f);
    EXPECT_NEAR(bullet->GetVelocity().y, -9.81f * 0.5f, 1e-4f) << "no player: gravity from the start";
    EXPECT_NEAR(bullet->GetPosition().y, 1.0f - 9.81f * 0.25f, 1e-3f);
    EXPECT_GT(bullet->GetDirection().x, 0.0f);
    EXPECT_LT(bullet->GetDirection().y, 0.0f) << "turned along its velocity";

    AimController* controller = nullptr;
    ProbedActor* player = AddShooter(1, INPUT_LOCAL_PLAYER, controller);
    wsBullet* straight = Fire(bullets, VECTOR3(1.0f, 0.0f, 0.0f), player);
    // Three steps of 50 units use up the 150. GetBallisticDistFP is the distance still left on
    // this bullet and counts down as it flies.
    for (int frame = 0; frame < 3; ++frame) straight->AdvanceTime(0.5f);
    EXPECT_EQ(straight->GetVelocity().y, 0.0f) << "a player's bullet flies straight for 150 units";
    EXPECT_NEAR(straight->GetBallisticDistFP(), 0.0f, 1e-3f);
    straight->AdvanceTime(0.5f);
    EXPECT_LT(straight->GetVelocity().y, 0.0f) << "then falls";
}

// A bullet takes its owner from the shooter's controller when it is made, and keeps it. The hit
// ends the flight, and the report follows when the after-hit time has run out.
TEST_F(BulletFlightTest, TheFirstHitIsReportedToTheWeaponThatFiredTheBulletByObjectId)
{
    Crate* crate = AddCrate(VECTOR3(10.1f, -1.0f, 0.0f));
    FakeWeapon rifle;
    FakeWeapon pistol;
    rifle.decay = 0.25f;
    AimController* controller = nullptr;
    ProbedActor* soldier = AddShooter(1, INPUT_AI, controller);
    // Has to be set before Fire, since the owner is settled there.
    controller->weapon = &rifle;
    wsBullet* bullet = Fire(Template("report", "after_hit_life_time=\"0.1\""), VECTOR3(1.0f, 0.0f, 0.0f), soldier);
    bullet->SetShotID(7);
    EXPECT_EQ(bullet->GetOwner(), &rifle);
    // The step is 50 units long and the crate's face is at 10, so this frame holds the hit. The
    // bullet is no longer alive but still holds its slot for the after-hit time of 0.1.
    bullet->AdvanceTime(0.1f);
    EXPECT_FALSE(bullet->IsAlive());
    // The soldier changes weapons before the bullet's effects end: the report still goes to the
    // rifle, whose shot 7 it is.
    controller->weapon = &pistol;
    bullet->AdvanceTime(0.2f);
    EXPECT_TRUE(pistol.reports.empty());
    ASSERT_EQ(rifle.reports.size(), 1u);
    EXPECT_EQ(rifle.reports[0].shot_id, 7u);
    EXPECT_EQ(rifle.reports[0].object_id, crate->GetID());
    EXPECT_NE(crate->GetID(), BaseObject::NO_ID);
    // The report carries an id and not a pointer, so the receiver looks the object up when it
    // needs it.
    EXPECT_EQ(BaseObject::GetObjectFromID(rifle.reports[0].object_id), crate);
    EXPECT_NEAR(rifle.reports[0].position.x, 10.0f, 1e-3f);
    EXPECT_FALSE(rifle.reports[0].dead);
}

// The weapon must be checked for liveness when the report is due, not when the bullet is fired.
// Only the report is lost: the bullet still finishes and gives its slot back.
TEST_F(BulletFlightTest, AReportToAWeaponThatIsGoneIsDropped)
{
    AddCrate(VECTOR3(10.1f, -1.0f, 0.0f));
    FakeWeapon rifle;
    AimController* controller = nullptr;
    ProbedActor* soldier = AddShooter(1, INPUT_AI, controller);
    controller->weapon = &rifle;
    wsBullet* bullet = Fire(Template("orphan", "after_hit_life_time=\"0.1\""), VECTOR3(1.0f, 0.0f, 0.0f), soldier);
    bullet->AdvanceTime(0.1f);
    // The weapon goes (its liveness ends) while the bullet plays out.
    rifle.ReleaseScriptHandle();
    bullet->AdvanceTime(0.2f);
    // The rifle is still a valid local object after its handle is released, so its list can be
    // read here.
    EXPECT_TRUE(rifle.reports.empty());
    EXPECT_FALSE(bullet->GetTemplate()->IsBusy(bullet->GetPoolIndex())) << "the slot is free all the same";
}

TEST_F(BulletFlightTest, AHitObjectDeletedBeforeTheReportResolvesToNothing)
{
    FakeWeapon rifle;
    AimController* controller = nullptr;
    ProbedActor* soldier = AddShooter(1, INPUT_AI, controller);
    controller->weapon = &rifle;
    Crate* crate = AddCrate(VECTOR3(10.1f, -1.0f, 0.0f));
    wsBullet* bullet = Fire(Template("gone", "after_hit_life_time=\"0.1\""), VECTOR3(1.0f, 0.0f, 0.0f), soldier);
    bullet->AdvanceTime(0.1f);
    // Copied now, because the crate pointer is dead once the list is cleared.
    const uint32_t id = crate->GetID();
    crate->GetPhySystem()->RemoveFromWorld();
    crates.clear();  // the crate is deleted between the hit and the report
    bullet->AdvanceTime(0.2f);
    // The report still arrives with the old id. A receiver must expect GetObjectFromID to return
    // null for it.
    ASSERT_EQ(rifle.reports.size(), 1u);
    EXPECT_EQ(rifle.reports[0].object_id, id);
    EXPECT_EQ(BaseObject::GetObjectFromID(id), nullptr);
}

// The bullet is created from inside another object's advance, while the world is going through its
// objects. It still has to be reached in that same pass, or each shot would start a frame late.
TEST_F(BulletFlightTest, ABulletMadeInTheObjectPassAdvancesInThatPass)
{
    wsBulletTemplate* bullets = Template("pass", "speed=\"500\"");
    auto* gun = new TestObject();
    wsBullet* fired = nullptr;
    gun->on_advance = [&](TestObject&) {
        // Only the first call fires, so the position checked below belongs to one known bullet.
        if (!fired) fired = Fire(bullets);
    };
    world.world.AddObjectToWorld(gun, true);
    world.world.RegisterObjectToAdvanceTime(gun);
    world.world.AdvanceTime();
    ASSERT_NE(fired, nullptr);
    const float step = world.world.GetTimeDelta();
    // With a step of zero the position check below would hold for a bullet that never moved.
    EXPECT_GT(step, 0.0f);
    EXPECT_NEAR(fired->GetPosition().x, 500.0f * step, 1e-3f) << "speed x step in the frame that made it";
}

// Mass and velocity change by opposite factors: 0.05 becomes 0.005 and the velocity 100 becomes
// 1000, so a step of 0.1 covers 100 units and the momentum stays 5. Changing one factor alone
// would change the push of a hit.
TEST_F(BulletFlightTest, TheBulletCameraMovesABulletTenTimesAsFarWithATenthOfItsMass)
{
    wsBullet* bullet = Fire(Template("camera", "speed=\"100\" mass=\"0.05\""));
    bullet->SetBulletCamera();
    EXPECT_TRUE(bullet->GetBulletFlags() & BULLET_FLAG_BULLET_CAMERA);
    EXPECT_NEAR(bullet->GetMass(), 0.005f, 1e-7f);
    bullet->AdvanceTime(0.1f);
    EXPECT_NEAR(bullet->GetPosition().x, 100.0f, 1e-3f);
    EXPECT_NEAR(bullet->GetMass() * mtLength(bullet->GetVelocity()), 0.05f * 100.0f, 1e-4f) << "the same momentum";
}

}  // namespace
}  // namespace tvk::test
