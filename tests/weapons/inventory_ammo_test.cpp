// The inventory's ammunition: records per bullet type with their caps, the grenades among them
// and the grenade selection, and the magazines of held weapons taking from and giving back to it.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "foundation/CRC32.h"
#include "weapons/InventoryFixture.h"
#include "weapons/wsBullet.h"
#include "weapons/wsBulletAmmoInfo.h"

namespace tvk::test {
namespace {

// Bullet files: rounds capped at 40 (by the template), rounds without cap, two grenade types.
constexpr const char* kRounds = "b\\rounds.xml";
// Its cap depends on the test: left unknown, where nothing is cut, or set to -1, which makes the
// type unlimited.
constexpr const char* kEndless = "b\\endless.xml";
constexpr const char* kFrag = "b\\frag.xml";
constexpr const char* kSmoke = "b\\smoke.xml";
// A rifle that loads 5 rounds of kRounds a magazine, carrying up to 40.
constexpr const char* kGun = "w\\gun.xml";

constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();

// Each test gets its own object, hence an empty inventory and freshly written files. The bullet
// files name no cap; it comes from Cap or from a weapon.
class InventoryAmmoTest : public ::testing::Test, public InventoryFixture {
protected:
    InventoryAmmoTest()
    {
        files.write("b/rounds.xml", ItemXml("bullet", "speed=\"800\" text_name=\"Ammo_Rounds\" hud_texture_ix=\"7\""));
        files.write("b/endless.xml", ItemXml("bullet", "speed=\"800\""));
        // The explosive bullet_type is what puts this type and the smoke among the grenades.
        files.write("b/frag.xml", ItemXml("bullet", "bullet_type=\"explosive\""));
        files.write("b/smoke.xml", ItemXml("bullet", "bullet_type=\"explosive\""));
        const std::string mesh = "<mesh><resource path=\"models\\box.msh\"/></mesh>";
        files.write("w/gun.xml", ItemXml("weapon",
                                         "type=\"rifle\" magazine_capacity=\"5\" max_bullets_count=\"40\" "
                                         "bullet=\"b\\rounds.xml\"",
                                         mesh));
    }
    // The template's own cap, as the first weapon naming the bullet sets it.
    void Cap(const char* bullet, int32_t max)
    {
        // Asking for a template by name gives the same one that the inventory's records use, so a
        // cap set here reaches the bullets added under that name.
        wsBulletTemplate* bullet_template = wsBulletTemplate::CreateTemplate(bullet);
        ASSERT_NE(bullet_template, nullptr);
        bullet_template->SetMaxCount(max);
    }
};

TEST_F(InventoryAmmoTest, AddingCountsUpToTheTypesCapUnlessTheLimitIsIgnored)
{
    ASSERT_TRUE(inv().AddBullet(kEndless, 500));
    EXPECT_EQ(inv().GetBulletCount(kEndless), 500) << "a cap no weapon has told yet cuts nothing";
    Cap(kRounds, 40);
    struct Step {
        const char* name;
        int32_t count;
        bool ignore_limit;
        bool result;
        int32_t after;  // the kRounds count afterwards
    };
    // The rows build on each other, so their order matters: 10 + 15 = 25; 25 + 50 = 75, cut to 40;
    // 40 + 30 = 70 with the limit ignored; then -1 adds one, 71, and the cap brings it down to 40.
    // A later add can therefore lower the count.
    const Step steps[] = {
        {kRounds, 10, false, true, 10},
        {"B/ROUNDS.XML", 15, false, true, 25},  // the same record, whatever the spelling
        {kRounds, 50, false, true, 40},          // cut to the cap
        {kRounds, 30, true, true, 70},           // the limit ignored
        {kRounds, -1, false, true, 40},          // -1 counts as one, then the cap applies
        {nullptr, 5, false, false, 40},
        {"", 5, false, false, 40},
        {"b\\missing.xml", 5, false, false, 40},  // no template: no record
    };
    for (const Step& step : steps) {
        EXPECT_EQ(inv().AddBullet(step.name, step.count, step.ignore_limit), step.result)
            << (step.name ? step.name : "(null)") << " +" << step.count;
        EXPECT_EQ(inv().GetBulletCount(kRounds), step.after) << (step.name ? step.name : "(null)") << " +" << step.count;
    }
    // These are kEndless and kRounds. Neither the other spelling nor the failed adds made a
    // record.
    EXPECT_EQ(inv().GetBulletInfoList().GetCount(), 2);
    EXPECT_EQ(inv().GetBulletCount(nullptr), 0);
    EXPECT_EQ(inv().GetBulletCount("b\\missing.xml"), 0);
}

TEST_F(InventoryAmmoTest, CountsNeverWrapPastTheInt32Maximum)
{
    // The unlimited supply of cut-scene weapons is a million at a time; enough of them reach the
    // top of the range.
    Cap(kEndless, -1);
    // No cap cuts an unlimited type, so the sum itself has to be guarded: this add stops ten below
    // the maximum, and the million after it must end at the maximum instead of turning negative.
    ASSERT_TRUE(inv().AddBullet(kEndless, kIntMax - 10));
    EXPECT_TRUE(inv().AddBullet(kEndless, 1000000));
    EXPECT_EQ(inv().GetBulletCount(kEndless), kIntMax);
    // Ignoring the limit lifts the cap, not the top of the range.
    EXPECT_TRUE(inv().AddBullet(kEndless, kIntMax, true));
    EXPECT_EQ(inv().GetBulletCount(kEndless), kIntMax);
}

TEST_F(InventoryAmmoTest, ANegativeCountOtherThanMinusOneAddsNothing)
{
    ASSERT_TRUE(inv().AddBullet(kRounds, 12));
    // If it were simply added, -12 would take the 12 carried down to none, and the smallest int32
    // has no positive counterpart to turn into. The special case is -1, which stands for one.
    for (int32_t count : {-2, -12, -1000, std::numeric_limits<int32_t>::min()}) {
        EXPECT_FALSE(inv().AddBullet(kRounds, count)) << count;
        EXPECT_EQ(inv().GetBulletCount(kRounds), 12) << count;
        EXPECT_FALSE(inv().AddBullet(kEndless, count)) << "no record is made either: " << count;
    }
    EXPECT_EQ(inv().GetBulletsInfo(kEndless), nullptr);
}

TEST_F(InventoryAmmoTest, RemovingTakesWhatIsCarriedAndNeverFromAnUnlimitedType)
{
    Cap(kRounds, 40);
    Cap(kEndless, -1);
    ASSERT_TRUE(inv().AddBullet(kRounds, 10));
    ASSERT_TRUE(inv().AddBullet(kEndless, 10));
    wsBulletAmmoInfo* rounds = inv().GetBulletsInfo(kRounds);
    ASSERT_NE(rounds, nullptr);
    const char* name = rounds->GetName();

    inv().RemoveBullet(name, 4);
    EXPECT_EQ(inv().GetBulletCount(kRounds), 6);
    inv().RemoveBullet(name, 0);
    inv().RemoveBullet(name, -3);
    EXPECT_EQ(inv().GetBulletCount(kRounds), 6) << "nothing for counts of 0 or less";
    inv().RemoveBullet(name, 25);
    EXPECT_EQ(inv().GetBulletCount(kRounds), 0) << "more than carried leaves none";
    inv().RemoveBullet(inv().GetBulletsInfo(kEndless)->GetName(), 1000);
    EXPECT_EQ(inv().GetBulletCount(kEndless), 10) << "an unlimited type never loses bullets";
    inv().RemoveBullet("b\\missing.xml", 1);
}

TEST_F(InventoryAmmoTest, ARecordAnswersItsTemplatesNameCapTextAndIcon)
{
    // Added in mixed case with a forward slash, the record answers to the lower-case name with a
    // backslash, and its CRC is taken from that form. A lookup by CRC has to use the same
    // spelling.
    ASSERT_TRUE(inv().AddBullet("B/Rounds.XML", 3));
    wsBulletAmmoInfo* info = inv().GetBulletsInfo(kRounds);
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->GetName(), "b\\rounds.xml");
    EXPECT_EQ(info->GetNameCRC(), CalcStringCRC32("b\\rounds.xml"));
    EXPECT_EQ(inv().GetBulletsInfo(CalcStringCRC32("b\\rounds.xml")), info);
    // A CRC of 0 and an empty name find nothing, even though a record exists.
    EXPECT_EQ(inv().GetBulletsInfo(0u), nullptr);
    EXPECT_EQ(inv().GetBulletsInfo(""), nullptr);
    EXPECT_EQ(info->GetInventory(), &inv());
    EXPECT_EQ(info->GetHudTextureIndex(), 7);
    EXPECT_EQ(info->GetTextId(), int32_t(info->GetTemplate()->GetTemplateBullet()->GetTextID()));

    EXPECT_EQ(info->GetMaxCount(), 0) << "unknown until a weapon names the bullet";
    // The record asks the template while its own cap is 0 and keeps the first answer: 0 becomes
    // 25, and the later 99 goes unseen. Changing a template's cap does not reach a record that has
    // already read it.
    info->GetTemplate()->SetMaxCount(25);
    EXPECT_EQ(info->GetMaxCount(), 25) << "taken from the template once known";
    info->GetTemplate()->SetMaxCount(99);
    EXPECT_EQ(info->GetMaxCount(), 25) << "and kept";
}

TEST_F(InventoryAmmoTest, GrenadesAreCappedAtFiveAndTheFirstTypeIsSelected)
{
    ASSERT_TRUE(inv().AddBullet(kRounds, 8));
    // No cap has been set on either template, so the same 8 shows the difference: 5 is a limit on
    // grenades as such, while the rounds stay at 8.
    ASSERT_TRUE(inv().AddBullet(kFrag, 8));
    EXPECT_EQ(inv().GetBulletCount(kFrag), 5);
    ASSERT_TRUE(inv().AddBullet(kFrag, 3));
    EXPECT_EQ(inv().GetBulletCount(kFrag), 5);
    EXPECT_EQ(inv().GetBulletCount(kRounds), 8) << "other bullets are not grenades";
    ASSERT_TRUE(inv().AddBullet(kSmoke, 2));

    ASSERT_EQ(inv().GetGrenadeList().GetCount(), 2);
    EXPECT_EQ(inv().GetGrenadeBulletInfo(), inv().GetBulletsInfo(kFrag));
    EXPECT_STREQ(inv().GetGrenadeBulletName(), "b\\frag.xml");
    EXPECT_EQ(inv().GetGrenadeBulletTemplate(), wsBulletTemplate::CreateTemplate(kFrag));
}

TEST_F(InventoryAmmoTest, SwitchingGrenadesGoesRoundTheList)
{
    ASSERT_TRUE(inv().AddBullet(kFrag, 1));
    ASSERT_TRUE(inv().AddBullet(kSmoke, 1));
    wsBulletAmmoInfo* frag = inv().GetBulletsInfo(kFrag);
    wsBulletAmmoInfo* smoke = inv().GetBulletsInfo(kSmoke);
    struct Step {
        const char* select;  // selected first (null: cleared)
        bool forward;
        wsBulletAmmoInfo* expected;
    };
    // The list is frag, then smoke, in the order they were added. Forward from smoke wraps to
    // frag, and backward from frag wraps to smoke. Each row sets its own selection, so the rows do
    // not depend on each other.
    const Step steps[] = {
        {kFrag, true, smoke},   {kSmoke, true, frag},   // past the last: the first
        {kFrag, false, smoke},  {kSmoke, false, frag},  // before the first: the last
        {nullptr, true, frag},  {nullptr, false, frag},  // none selected: the first
        {kRounds, true, frag},                           // a selection outside the list: the first
    };
    // The last row needs a record for the rounds: a selection that exists but is no grenade. The
    // missing name further down is different, since it clears the selection.
    ASSERT_TRUE(inv().AddBullet(kRounds, 1));
    for (const Step& step : steps) {
        inv().SetGrenadeBulletInfo(step.select);
        inv().SwitchGrenade(step.forward);
        EXPECT_EQ(inv().GetGrenadeBulletInfo(), step.expected)
            << (step.select ? step.select : "(none)") << (step.forward ? " forward" : " backward");
    }
    inv().SetGrenadeBulletInfo("b\\missing.xml");
    EXPECT_EQ(inv().GetGrenadeBulletInfo(), nullptr);
    EXPECT_EQ(inv().GetGrenadeBulletName(), nullptr);
    EXPECT_EQ(inv().GetGrenadeBulletTemplate(), nullptr);
}

TEST_F(InventoryAmmoTest, RemovingAGrenadeTypeForgetsItEverywhere)
{
    ASSERT_TRUE(inv().AddBullet(kFrag, 2));
    ASSERT_TRUE(inv().AddBullet(kSmoke, 2));
    inv().RemoveBulletTemplate("B/FRAG.XML");
    EXPECT_EQ(inv().GetBulletsInfo(kFrag), nullptr);
    EXPECT_EQ(inv().GetGrenadeList().GetCount(), 1);
    // The selection is not handed on to the smoke by itself; it stays null until SwitchGrenade
    // picks the next type.
    EXPECT_EQ(inv().GetGrenadeBulletInfo(), nullptr) << "the selected type went";
    inv().SwitchGrenade(true);
    EXPECT_EQ(inv().GetGrenadeBulletInfo(), inv().GetBulletsInfo(kSmoke));
    inv().RemoveBulletTemplate("b\\missing.xml");

    inv().EmptyInventory();
    EXPECT_EQ(inv().GetBulletInfoList().GetCount(), 0);
    EXPECT_EQ(inv().GetGrenadeList().GetCount(), 0);
    EXPECT_EQ(inv().GetGrenadeBulletInfo(), nullptr);
    inv().SwitchGrenade(true);
    EXPECT_EQ(inv().GetGrenadeBulletInfo(), nullptr) << "nothing to switch to";
}

TEST_F(InventoryAmmoTest, AWeaponsMagazineTakesFromTheInventoryAndGivesBackWhatItUnloads)
{
    wsWeapon* gun = inv().AddWeapon(kGun, 20, 0, true);
    ASSERT_NE(gun, nullptr);
    EXPECT_EQ(gun->GetRemainingBullets(0), 5);
    EXPECT_EQ(inv().GetBulletCount(kRounds), 15) << "the first magazine came out of the 20";
    EXPECT_EQ(gun->GetSpareBullets(false), 15);
    // The 40 is the gun's max_bullets_count, which reached the bullet's template when the weapon
    // was added.
    EXPECT_EQ(inv().GetBulletsInfo(kRounds)->GetMaxCount(), 40) << "the weapon told the template its cap";

    // SetRemainingBullets changes the magazine alone and the inventory stays at 15. Filling up
    // from 2 to 5 then takes 3, which leaves 12.
    gun->SetRemainingBullets(0, 2);
    gun->TakeMagazine(false);
    EXPECT_EQ(gun->GetRemainingBullets(0), 5);
    EXPECT_EQ(inv().GetBulletCount(kRounds), 12);

    gun->ReloadBullets(-3, false, false);
    EXPECT_EQ(gun->GetRemainingBullets(0), 5) << "a full magazine does not unload";
    EXPECT_EQ(inv().GetBulletCount(kRounds), 12);

    gun->SetRemainingBullets(0, 4);
    // A negative count moves rounds back: 3 of the 4 leave, so the magazine holds 1 and the
    // inventory goes from 12 to 15. The magazine was set to 4 first because at 5 the same call
    // does nothing.
    gun->ReloadBullets(-3, false, false);
    EXPECT_EQ(gun->GetRemainingBullets(0), 1);
    EXPECT_EQ(inv().GetBulletCount(kRounds), 15);
    // Ten are asked for but one is there, so 15 grows to 16. Giving back the full ten would make
    // rounds out of nothing.
    gun->ReloadBullets(-10, false, false);
    EXPECT_EQ(gun->GetRemainingBullets(0), 0);
    EXPECT_EQ(inv().GetBulletCount(kRounds), 16) << "only the round that left the magazine came back";

    gun->ReloadBullets(4, false, false);
    EXPECT_EQ(gun->GetRemainingBullets(0), 4);
    EXPECT_EQ(inv().GetBulletCount(kRounds), 12);

    // Both sides are emptied by hand, the last 12 rounds out of the inventory and the magazine set
    // to 0, so TakeMagazine has nothing to draw from.
    inv().RemoveBullet(inv().GetBulletsInfo(kRounds)->GetName(), 12);
    gun->SetRemainingBullets(0, 0);
    gun->TakeMagazine(false);
    EXPECT_EQ(gun->GetRemainingBullets(0), 0) << "nothing left to load";
}

}  // namespace
}  // namespace tvk::test
