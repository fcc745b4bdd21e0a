// The game core's links to the bullets: a level's pooled bullets made at World::Initialize and
// released at its reset (both logged per template), the bullet's shooter for the object chain,
// what actors ask of the bullets that hit them, and clip events that name a bullet file.
#include <gtest/gtest.h>

#include "anim/AnimEventSeam.h"
#include "actors/ActorWeaponLink.h"
#include "core/ActorLinks.h"
#include "core/AnimationLinks.h"
#include "core/BulletLinks.h"
#include "objects/ActorSeam.h"
#include "support/LogCapture.h"
#include "weapons/BulletFixture.h"
#include "weapons/wsWeapon.h"
#include "world/WorldSeam.h"

namespace tvk::test {
namespace {

class BulletLinksTest : public BulletFixture {
protected:
    // In the game core's order: the clip-event seam of the animation goes under the actors'.
    BulletLinksTest()
    {
        InstallAnimationLinks();
        InstallActorLinks();
        InstallBulletLinks();
    }
    ~BulletLinksTest() override
    {
        RemoveBulletLinks();
        RemoveActorLinks();
        RemoveAnimationLinks();
    }
};

TEST_F(BulletLinksTest, ALevelMakesThePooledBulletsAndItsResetReleasesThem)
{
    wsBulletTemplate* rifle = Template("rifle", "speed=\"800\"");
    Template("pistol", "speed=\"350\"");
    wsBulletTemplate::DestroyBullets();
    EXPECT_EQ(rifle->GetPoolCount(), 0);
    {
        LogCapture log;
        WorldSeam::ForEach([&](WorldSeam& seam) { seam.OnObjectsPostInitialized(world.world, false, false); });
        EXPECT_EQ(rifle->GetPoolCount(), wsBulletTemplate::kPreparedBullets);
        EXPECT_TRUE(log.contains("PrepareBullets \"models\\weapons\\bullets\\rifle.xml\": 32 bullets"));
        EXPECT_TRUE(log.contains("PrepareBullets \"models\\weapons\\bullets\\pistol.xml\": 32 bullets"));
    }
    {
        LogCapture log;
        WorldSeam::ForEach([&](WorldSeam& seam) { seam.OnResetBegin(world.world, true); });
        EXPECT_EQ(wsBulletTemplate::GetCount(), 2) << "an internal reset keeps the templates";
        EXPECT_EQ(rifle->GetPoolCount(), 0) << "and releases their bullets";
        EXPECT_TRUE(log.contains("released the bullets of \"models\\weapons\\bullets\\rifle.xml\""));
    }
    {
        LogCapture log;
        WorldSeam::ForEach([&](WorldSeam& seam) { seam.OnResetBegin(world.world, false); });
        EXPECT_EQ(wsBulletTemplate::GetCount(), 0) << "a full reset releases the templates";
        EXPECT_TRUE(log.contains("released template \"models\\weapons\\bullets\\pistol.xml\""));
    }
}

TEST_F(BulletLinksTest, TheWhizPauseCountsDownWithTheWorldsFrame)
{
    wsBullet::s_whiz_sound_time = 0.5f;
    WorldSeam::ForEach([&](WorldSeam& seam) { seam.AdvanceEffects(0.2f); });
    EXPECT_FLOAT_EQ(wsBullet::s_whiz_sound_time, 0.3f);
}

TEST_F(BulletLinksTest, ActorsLearnABulletsShooterWeaponAndCategory)
{
    AimController* controller = nullptr;
    ProbedActor* soldier = AddShooter(1, INPUT_AI, controller);
    FakeWeapon rifle;
    rifle.SetType(OT_WEAPON);
    controller->weapon = &rifle;
    wsBulletTemplate* bullets = Template("categorised", "category_name=\"Rifle\" bot_damage=\"7\" ballistic=\"true\" "
                                                        "bullet_type=\"rocket\"");
    wsBullet* bullet = Fire(bullets, VECTOR3(1.0f, 0.0f, 0.0f), soldier);
    ActorWeaponLink& link = ActorWeaponLink::Get();
    EXPECT_EQ(link.GetBulletOwner(bullet), soldier);
    EXPECT_EQ(ActorSeam::Installed()->GetBulletOwner(bullet), soldier);
    EXPECT_EQ(link.GetBulletWeapon(bullet), &rifle);
    EXPECT_STREQ(link.GetBulletCategoryName(bullet), "Rifle");
    EXPECT_EQ(link.GetBotDamage(bullet), 7.0f);
    EXPECT_TRUE(link.IsBallistic(bullet));
    EXPECT_EQ(link.GetBulletType(bullet), int32_t(BULLET_TYPE_ROCKET));
    EXPECT_EQ(link.GetBulletOwner(soldier), nullptr) << "not a bullet";

    // A bullet whose shooter is not an actor names the shooter; none for a gone actor.
    FakeWeapon mounted;
    wsBullet* turret_shot = Fire(bullets, VECTOR3(1.0f, 0.0f, 0.0f), &mounted);
    EXPECT_EQ(link.GetBulletOwner(turret_shot), &mounted);
    EXPECT_EQ(ActorSeam::Installed()->GetBulletOwner(turret_shot), nullptr);
    soldier->ReleaseScriptHandle();
    EXPECT_EQ(ActorSeam::Installed()->GetBulletOwner(bullet), nullptr);
}

// The weapons list names the click a weapon makes when fired empty; the weapons load it from there.
TEST_F(BulletLinksTest, TheWeaponsListsEmptyMagazineClickReachesTheWeapons)
{
    const std::string before = wsWeapon::GetEmptyWeaponFireSoundPath();
    ActorWeaponLink::Get().SetEmptyWeaponFireSoundPath("sounds\\weapons\\empty_click.wav");
    EXPECT_EQ(wsWeapon::GetEmptyWeaponFireSoundPath(), "sounds\\weapons\\empty_click.wav");
    wsWeapon::SetEmptyWeaponFireSoundPath(before.c_str());
}

TEST_F(BulletLinksTest, AClipsBulletEventLoadsTheFileAsATemplate)
{
    WriteFile("models/weapons/bullets/arrow.xml", kXmlHeader + "<bullet damage=\"40\"/>");
    BulletTemplateDamage damage;
    wsBulletTemplate* arrows = AnimEventSeam::Get().CreateBulletTemplate("models\\weapons\\bullets\\arrow.xml", damage);
    ASSERT_NE(arrows, nullptr);
    EXPECT_EQ(damage.min, 40.0f);
    EXPECT_EQ(damage.max, 40.0f);
    EXPECT_EQ(damage.explosion_max, 40.0f);
    BulletTemplateDamage none;
    EXPECT_EQ(AnimEventSeam::Get().CreateBulletTemplate("models\\weapons\\bullets\\none.xml", none), nullptr);
    EXPECT_EQ(none.max, 0.0f);
}

}  // namespace
}  // namespace tvk::test
