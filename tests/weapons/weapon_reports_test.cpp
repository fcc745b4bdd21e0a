// Shot reports: pellets report to the weapon that fired them, a record goes to the game rules once
// all its pellets have reported, hit objects are kept by id, and the delayed reload's indicator
// belongs to local players.
#include <gtest/gtest.h>

#include "WeaponFixture.h"
#include "objects/DestroyableObject.h"
#include "weapons/wsBullet.h"

namespace tvk::test {
namespace {

TEST(WeaponReports, AShotOfSixPelletsIsReportedOnceInTheFrameAfterItsLastHit)
{
    WeaponFixture f;
    RecordingGameHost host;
    auto w = f.MakeFiring("emit_bullet_count=\"6\" magazine_capacity=\"-1\" rate_of_fire=\"2\"");
    WeaponFixture::Frame(*w, true);
    ASSERT_EQ(w->GetPendingShots().size(), 1u);
    const uint32_t shot = w->GetPendingShots()[0]->GetShotID();
    EXPECT_EQ(w->GetShotCounter(), shot + 1);
    for (int i = 0; i < 5; ++i) w->SetBulletHit(shot, BaseObject::NO_ID, VECTOR3(float(i), 0.0f, 0.0f), false);
    w->SetBulletHit(shot + 7, BaseObject::NO_ID, VECTOR3(0.0f, 0.0f, 0.0f), false);  // another shot's pellet
    WeaponFixture::Frame(*w, false);
    EXPECT_TRUE(host.reports.empty());
    w->SetBulletHit(shot, BaseObject::NO_ID, VECTOR3(5.0f, 0.0f, 0.0f), true);
    WeaponFixture::Frame(*w, false);
    ASSERT_EQ(host.reports.size(), 1u);
    EXPECT_EQ(host.reports[0].shot, shot);
    EXPECT_EQ(host.reports[0].pellets, 6);
    EXPECT_EQ(host.reports[0].hits, 6);
    EXPECT_TRUE(w->GetPendingShots().empty());
    WeaponFixture::Frame(*w, false);
    EXPECT_EQ(host.reports.size(), 1u);
}

TEST(WeaponReports, CompleteRecordsLeaveAndTheOthersKeepTheirOrder)
{
    WeaponFixture f;
    RecordingGameHost host;
    auto w = f.MakeFiring("magazine_capacity=\"-1\" rate_of_fire=\"30\"");
    for (int i = 0; i < 8 && w->GetPendingShots().size() < 3; ++i) WeaponFixture::Frame(*w, true);
    ASSERT_EQ(w->GetPendingShots().size(), 3u);
    const uint32_t first = w->GetPendingShots()[0]->GetShotID();
    w->SetBulletHit(first + 1, BaseObject::NO_ID, VECTOR3(0.0f, 0.0f, 0.0f), false);
    w->ReportShots();
    ASSERT_EQ(host.reports.size(), 1u);
    EXPECT_EQ(host.reports[0].shot, first + 1);
    ASSERT_EQ(w->GetPendingShots().size(), 2u);
    EXPECT_EQ(w->GetPendingShots()[0]->GetShotID(), first);
    EXPECT_EQ(w->GetPendingShots()[1]->GetShotID(), first + 2);
    w->ClearShots();
    EXPECT_TRUE(w->GetPendingShots().empty());
    EXPECT_EQ(w->GetShotCounter(), 0u);
}

// A pellet reports to the weapon that fired it (the bullet holds it by its liveness handle), not
// to whatever its shooter holds when the pellet ends.
TEST(WeaponReports, AnEndingPelletReportsToTheWeaponThatFiredIt)
{
    WeaponFixture f;
    auto w = f.MakeFiring("magazine_capacity=\"-1\" rate_of_fire=\"10\"");
    WeaponFixture::Frame(*w, true);
    ASSERT_EQ(w->GetPendingShots().size(), 1u);
    wsBulletTemplate* bullets = w->GetBulletTemplate(false);
    wsBullet* bullet = nullptr;
    for (int32_t i = 0; i < bullets->GetPoolCount(); ++i)
        if (bullets->IsBusy(i)) bullet = bullets->GetPoolBullet(i);
    ASSERT_NE(bullet, nullptr);
    // Its life time of 0.01 s ends the flight; the next advance ends the bullet and it reports.
    for (int i = 0; i < 3 && bullets->GetBusyCount() > 0; ++i) bullet->AdvanceTime(0.03f);
    EXPECT_EQ(bullets->GetBusyCount(), 0);
    ASSERT_EQ(w->GetPendingShots().size(), 1u);
    EXPECT_EQ(w->GetPendingShots()[0]->GetHitCount(), 1);
    EXPECT_TRUE(w->GetPendingShots()[0]->IsComplete());
}

// Hit objects are kept by id: a record read after the object was deleted finds nothing.
TEST(WeaponReports, HitObjectsAreResolvedByIdWhenRead)
{
    auto target = std::make_unique<DestroyableObject>();
    target->SetID(4242);
    ShootedBullet shot(3, 2, BaseObject::NO_ID);
    shot.AddHit({target->GetID(), VECTOR3(1.0f, 2.0f, 3.0f), false});
    shot.AddHit({BaseObject::NO_ID, VECTOR3(0.0f, 0.0f, 0.0f), false});
    EXPECT_EQ(shot.GetHitObject(0), target.get());
    EXPECT_EQ(shot.GetHitObject(1), nullptr);
    EXPECT_EQ(shot.GetHitObject(2), nullptr);
    target.reset();
    EXPECT_EQ(shot.GetHitObject(0), nullptr);
    EXPECT_TRUE(shot.IsComplete());
}

// The delayed reload's indicator is shown on a local player's own crosshair; a remote player has
// no HUD index (input type 1 would make index -2).
TEST(WeaponReports, TheReloadIndicatorIsForLocalPlayersOnly)
{
    struct Case {
        int32_t input;
        const char* expected;
    };
    const Case cases[] = {{ControllableObject::kFirstLocalPlayer + 1, "start 1"}, {INPUT_REMOTE_PLAYER, ""}};
    for (const Case& c : cases) {
        WeaponFixture f;
        RecordingGameHost host;
        host.delayed_reload = 1.0f;
        auto w = f.MakeFiring("magazine_capacity=\"5\" max_bullets_count=\"-1\"", c.input);
        w->GetBarrel(false).flags |= wsWeapon::BARREL_RELOAD_POSSIBLE;
        w->spare = 10;
        w->RunFiringSteps(0.03f);
        w->RunFiringSteps(0.03f);
        std::string seen;
        for (const std::string& line : host.indicator) seen += line.rfind("start", 0) == 0 ? line : "";
        EXPECT_EQ(seen, c.expected) << c.input;
        for (const std::string& line : host.indicator) EXPECT_EQ(line.find("-2"), std::string::npos) << line;
    }
}

}  // namespace
}  // namespace tvk::test
