// The small members of the weapon classes: what each stores or answers, the flag bits they share a
// word with, the program-wide switches and records, and the offsets other code drives by
// reference.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/MemberRows.h"
#include "weapons/BulletFixture.h"
#include "weapons/wsActorWeapons.h"
#include "weapons/wsBullet.h"
#include "weapons/wsGSInventory.h"
#include "weapons/wsInventory.h"
#include "weapons/wsItem.h"
#include "weapons/wsItemsList.h"
#include "weapons/wsModeChangeWeapon.h"
#include "weapons/wsRechargeStation.h"
#include "weapons/wsWeapon.h"
#include "weapons/wsWeaponInputController.h"
#include "weapons/wsWeaponsCollector.h"

namespace {

using tvk::test::RunMemberRows;

// Builds a record whose catalogue id is the only thing setting it apart from another, so the map
// and transfer test can tell which of the two it is reading.
wsGSInventory OneItemRecord(uint32_t catalogue_id)
{
    wsGSInventory record;
    wsGSItem item;
    item.catalogue_id = catalogue_id;
    record.Items().push_back(item);
    record.SetSelected(0);
    return record;
}

// Each row names a member and runs a check on a bullet. Floats are compared exactly, because the
// literal that goes in comes back without arithmetic in the test. Rows that call no setter pin
// starting values.
TEST(WeaponMembers, BulletValuesAreStoredAndAnswered)
{
    RunMemberRows<wsBullet>({
        {"Speed", [](wsBullet& b) { b.SetSpeed(320.0f); EXPECT_EQ(b.GetSpeed(), 320.0f); }},
        {"EffectiveRange", [](wsBullet& b) { b.SetEffectiveRange(75.0f); EXPECT_EQ(b.GetEffectiveRange(), 75.0f); }},
        {"Damage", [](wsBullet& b) { b.SetDamage(42.0f); EXPECT_EQ(b.GetDamage(), 42.0f); }},
        {"ExplosionDamage", [](wsBullet& b) { b.SetExplosionDamage(90.0f); EXPECT_EQ(b.GetExplosionDamage(), 90.0f); }},
        {"BotDamage", [](wsBullet& b) { b.SetBotDamage(7.5f); EXPECT_EQ(b.GetBotDamage(), 7.5f); }},
        {"Mass", [](wsBullet& b) { b.SetMass(0.25f); EXPECT_EQ(b.GetMass(), 0.25f); }},
        {"LifeTime", [](wsBullet& b) { b.SetLifeTime(3.5f); EXPECT_EQ(b.GetLifeTime(), 3.5f); }},
        {"UpOffset", [](wsBullet& b) { b.SetUpOffset(0.125f); EXPECT_EQ(b.GetUpOffset(), 0.125f); }},
        {"BindTime", [](wsBullet& b) { b.SetBindTime(1.5f); EXPECT_EQ(b.GetBindTime(), 1.5f); }},
        {"Acceleration", [](wsBullet& b) { b.SetAcceleration(12.0f); EXPECT_EQ(b.GetAcceleration(), 12.0f); }},
        {"AccelerationTime", [](wsBullet& b) { b.SetAccelerationTime(0.5f); EXPECT_EQ(b.GetAccelerationTime(), 0.5f); }},
        {"TraceSpeed", [](wsBullet& b) { b.SetTraceSpeed(60.0f); EXPECT_EQ(b.GetTraceSpeed(), 60.0f); }},
        {"BallisticDistFP", [](wsBullet& b) { b.SetBallisticDistFP(150.0f); EXPECT_EQ(b.GetBallisticDistFP(), 150.0f); }},
        {"TravelledDist", [](wsBullet& b) { EXPECT_EQ(b.GetTravelledDist(), 0.0f) << "nothing flown yet"; }},
        {"ESRDistance", [](wsBullet& b) { EXPECT_EQ(b.GetESRDistance(), 0.0f); }},
        {"BulletType", [](wsBullet& b) { b.SetBulletType(3); EXPECT_EQ(b.GetBulletType(), 3u); }},
        {"EffectCategory", [](wsBullet& b) { b.SetEffectCategory(5); EXPECT_EQ(b.GetEffectCategory(), 5u); }},
        {"TextID", [](wsBullet& b) { b.SetTextID(171002); EXPECT_EQ(b.GetTextID(), 171002u); }},
        {"ShotID", [](wsBullet& b) { b.SetShotID(99); EXPECT_EQ(b.GetShotID(), 99u); }},
        {"BulletCameraEnabled", [](wsBullet& b) { EXPECT_FALSE(b.GetBulletCameraEnabled()); }},
        {"ShootedFromAutoAim",
         [](wsBullet& b) { b.SetShootedFromAutoAim(true); EXPECT_TRUE(b.GetShootedFromAutoAim()); }},
        {"EmitPosition", [](wsBullet& b) { EXPECT_EQ(b.GetEmitPosition().y, 0.0f); }},
        {"CategoryNames without a template",
         [](wsBullet& b) {
             // Both names are looked up through the bullet's template, so a bullet made on its own
             // answers null and a caller has to be ready for that.
             EXPECT_EQ(b.GetCategoryName(), nullptr);
             EXPECT_EQ(b.GetBulletCameraCategoryName(), nullptr);
         }},
    });
}

// Checks each getter both ways: with only its own bit set it must say yes, and with every bit but
// its own it must say no. A getter that reads a neighbour's bit fails at least one of the two.
TEST(WeaponMembers, BulletFlagBitsAnswerTheirOwnBitAndHideShowTouchOnlyBitZero)
{
    struct Case {
        uint32_t bit;
        bool (wsBullet::*get)() const;
    };
    const Case cases[] = {
        {1u << 2, &wsBullet::GetJumping},
        {1u << 3, &wsBullet::GetRotate},
        {1u << 4, &wsBullet::GetEffectFire},
        {1u << 5, &wsBullet::GetEffectFlash},
        {1u << 6, &wsBullet::IsBallistic},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bit);
        wsBullet bullet;
        bullet.SetBulletFlags(c.bit);
        EXPECT_TRUE((bullet.*c.get)());
        // For GetJumping the bit is 4, so the word becomes 0xFFFFFFFB. A getter that tests a wider
        // mask than its own bit still answers true here and is caught.
        bullet.SetBulletFlags(~c.bit);
        EXPECT_FALSE((bullet.*c.get)()) << "every other bit set";
    }

    wsBullet bullet;
    // Every bit but bit 0 starts at 1, so the bullet is visible and any bit lost on the way shows.
    // Hide has to give 0xFFFFFFFF and Show has to return to 0xFFFFFFFE; assigning the whole word
    // instead of changing one bit would fail.
    const uint32_t others = 0xFFFFFFFEu;
    bullet.SetBulletFlags(others);
    bullet.Hide();
    EXPECT_TRUE(bullet.IsHidden());
    EXPECT_EQ(bullet.GetBulletFlags(), 0xFFFFFFFFu);
    bullet.Show();
    EXPECT_FALSE(bullet.IsHidden());
    EXPECT_EQ(bullet.GetBulletFlags(), others) << "hide and show changed another bit";
}

using WeaponMembersBulletTemplate = tvk::test::BulletFixture;

// The fixture builds templates from attribute text, and each template owns a bullet that looks its
// names up through it. An attribute left out of the definition reads as null rather than as an
// empty string.
TEST_F(WeaponMembersBulletTemplate, ABulletReadsItsCategoryNamesThroughItsTemplate)
{
    wsBulletTemplate* named = Template("named", "category_name=\"Rifle\" bullet_camera_category_name=\"Slow\"");
    wsBulletTemplate* unnamed = Template("unnamed", "speed=\"10\"");
    // ASSERT rather than EXPECT, because both templates are dereferenced below and a null one must
    // end the test here.
    ASSERT_NE(named, nullptr);
    ASSERT_NE(unnamed, nullptr);
    EXPECT_STREQ(named->GetTemplateBullet()->GetCategoryName(), "Rifle");
    EXPECT_STREQ(named->GetTemplateBullet()->GetBulletCameraCategoryName(), "Slow");
    EXPECT_EQ(unnamed->GetTemplateBullet()->GetCategoryName(), nullptr);
    EXPECT_EQ(unnamed->GetTemplateBullet()->GetBulletCameraCategoryName(), nullptr);
}

// Vector rows read back a single component whose value differs from the other two, so swapped
// components are noticed: (1, 2, 3) must give 2 for y.
TEST(WeaponMembers, ItemValuesAreStoredAndAnswered)
{
    RunMemberRows<wsItem>({
        {"TextID", [](wsItem& i) { i.SetTextID(171010); EXPECT_EQ(i.GetTextID(), 171010u); }},
        {"Velocity", [](wsItem& i) { i.SetVelocity(VECTOR3(1.0f, 2.0f, 3.0f)); EXPECT_EQ(i.GetVelocity().y, 2.0f); }},
        {"AttachmentType", [](wsItem& i) { i.SetAttachmentType(4); EXPECT_EQ(i.GetAttachmentType(), 4u); }},
        {"ItemType", [](wsItem& i) { i.SetItemType(wsItemType(6)); EXPECT_EQ(i.GetItemType(), wsItemType(6)); }},
        {"PickupScore", [](wsItem& i) { i.SetPickupScore(25); EXPECT_EQ(i.GetPickupScore(), 25); }},
        {"Scale", [](wsItem& i) { i.setScale(1.5f); EXPECT_EQ(i.getScale(), 1.5f); }},
        {"HSGlowType", [](wsItem& i) { i.setHSGlowType(2); EXPECT_EQ(i.getHSGlowType(), 2u); }},
        {"PosOffset", [](wsItem& i) { i.SetPosOffset(0.0f, 0.5f, 0.0f); EXPECT_EQ(i.GetPosOffset().y, 0.5f); }},
        {"RotOffset", [](wsItem& i) { i.SetRotOffset(0.0f, 0.0f, 0.25f); EXPECT_EQ(i.GetRotOffset().z, 0.25f); }},
        {"ResetItemInventory", [](wsItem& i) { i.ResetItemInventory(); EXPECT_EQ(i.GetItemInventory(), nullptr); }},
        {"No template", [](wsItem& i) {
             // An item made without a template has no name, spawner, owner or mesh either, and
             // each of these getters reports that as null.
             EXPECT_EQ(i.GetItemTemplate(), nullptr);
             EXPECT_EQ(i.GetItemName(), nullptr);
             EXPECT_EQ(i.GetItemSpawner(), nullptr);
             EXPECT_EQ(i.GetOwnerActor(), nullptr);
             EXPECT_EQ(i.GetMesh(), nullptr);
         }},
    });
}

// Compares the whole flag word after each switch, not just the getter's answer, so a setter that
// disturbs a neighbouring bit fails even when its own getter looks right.
TEST(WeaponMembers, ItemFlagSwitchesEachOwnTheirBit)
{
    struct Case {
        const char* member;
        uint32_t bit;
        // Lambdas without captures convert to these plain function pointers, which lets setters
        // and getters with different naming styles share one table.
        void (*set)(wsItem&, bool);
        bool (*get)(const wsItem&);
    };
    const Case cases[] = {
        {"AnimatedItem", 1u << 5, [](wsItem& i, bool on) { i.SetAnimatedItem(on); },
         [](const wsItem& i) { return i.IsAnimatedItem(); }},
        {"IsItem", 1u << 4, [](wsItem& i, bool on) { i.SetIsItem(on); }, [](const wsItem& i) { return i.IsItem(); }},
        {"IsFPItem", 1u << 6, [](wsItem& i, bool on) { i.SetIsFPItem(on); },
         [](const wsItem& i) { return i.GetIsFPItem(); }},
        {"CanBotItemDrop", 1u << 7, [](wsItem& i, bool on) { i.SetCanBotItemDrop(on); },
         [](const wsItem& i) { return i.GetCanBotItemDrop(); }},
        {"CutsceneItem", 1u << 9, [](wsItem& i, bool on) { i.SetCutsceneItem(on); },
         [](const wsItem& i) { return i.GetCutsceneItem(); }},
        {"CanFPItemDrop", 1u << 10, [](wsItem& i, bool on) { i.SetCanFPItemDrop(on); },
         [](const wsItem& i) { return i.GetCanFPItemDrop(); }},
        {"Autorotate", 1u << 1, [](wsItem& i, bool on) { i.setAutorotate(on); },
         [](const wsItem& i) { return i.getAutorotate(); }},
        {"ForcePickup", 1u << 16, [](wsItem& i, bool on) { i.setForcePickup(on); },
         [](const wsItem& i) { return i.getForcePickup(); }},
        {"ShowPickupMessage", 1u << 17, [](wsItem& i, bool on) { i.setShowPickupMessage(on); },
         [](const wsItem& i) { return i.getShowPickupMessage(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        wsItem item;
        // Taken from a fresh item, so the expected words hold whatever the defaults are.
        const uint32_t before = item.GetItemFlags();
        c.set(item, true);
        EXPECT_TRUE(c.get(item));
        EXPECT_EQ(item.GetItemFlags(), before | c.bit);
        c.set(item, false);
        EXPECT_FALSE(c.get(item));
        // Expects the starting word without the bit, not the starting word itself, because a flag
        // may be on by default. For AnimatedItem the bit is 0x20: switching on gives before |
        // 0x20, switching off gives before & ~0x20.
        EXPECT_EQ(item.GetItemFlags(), before & ~c.bit);
    }
}

// setFall and getFall are not a pair. The setter changes FLAG_FALL_ENABLED, while the getter
// answers a separate question and must not move when the setter is called. Code that wants to know
// whether falling is allowed has to look at the flag.
TEST(WeaponMembers, SetFallEnablesFallingAndDoesNotReportTheItemFalling)
{
    wsItem item;
    const bool falling = item.getFall();
    item.setFall(true);
    EXPECT_EQ(item.getFall(), falling);
    EXPECT_NE(item.GetItemFlags() & wsItem::FLAG_FALL_ENABLED, 0u);
    item.setFall(false);
    EXPECT_EQ(item.GetItemFlags() & wsItem::FLAG_FALL_ENABLED, 0u);
    EXPECT_EQ(item.getFall(), falling);
}

// A weapon has two firing sets. Members ending in 2 belong to the second, and the getters that
// take a bool pick the first with false and the second with true.
TEST(WeaponMembers, WeaponValuesAreStoredAndAnswered)
{
    RunMemberRows<wsWeapon>({
        {"BurstBulletCnt",
         [](wsWeapon& w) {
             // Both counts are written before either is read, so a setter that stored into the
             // other set's count would be seen.
             w.SetBurstBulletCnt(3);
             w.SetBurstBulletCnt2(5);
             EXPECT_EQ(w.GetBurstBulletCnt(), 3);
             EXPECT_EQ(w.GetBurstBulletCnt2(), 5);
         }},
        {"ShellObjectName and EmitNodeName",
         [](wsWeapon& w) {
             w.SetShellObjectName("shell");
             w.SetShellObjectName2("shell2");
             w.SetEmitNodeName("muzzle");
             w.SetEmitNodeName2("muzzle2");
             EXPECT_STREQ(w.GetShellObjectName(false), "shell");
             EXPECT_STREQ(w.GetShellObjectName(true), "shell2");
             EXPECT_STREQ(w.GetEmitNodeName(false), "muzzle");
             EXPECT_STREQ(w.GetEmitNodeName(true), "muzzle2");
         }},
        {"EmitBulletCount",
         [](wsWeapon& w) {
             // The setters report success through their result, and the stored count is then read
             // from the barrel of each set.
             EXPECT_TRUE(w.SetEmitBulletCount(6));
             EXPECT_TRUE(w.SetEmitBulletCount2(2));
             EXPECT_EQ(w.GetBarrel(false).emit_bullet_count, 6);
             EXPECT_EQ(w.GetBarrel(true).emit_bullet_count, 2);
         }},
        {"Barrel values before a definition",
         [](wsWeapon& w) {
             // Until a definition is loaded the bullet names are null. The numbers are compared
             // with the barrel's fields instead of literals, so the row checks that each getter
             // reads the right set and does not depend on the defaults.
             EXPECT_EQ(w.GetBulletName(), nullptr);
             EXPECT_EQ(w.GetBulletName2(), nullptr);
             EXPECT_EQ(w.GetMagazineCapacity(), w.GetBarrel(false).magazine_capacity);
             EXPECT_EQ(w.GetMagazineCapacity2(), w.GetBarrel(true).magazine_capacity);
             EXPECT_EQ(w.GetMaxBulletsCount(), w.GetBarrel(false).max_bullets_count);
             EXPECT_EQ(w.GetMaxBulletsCount2(), w.GetBarrel(true).max_bullets_count);
             EXPECT_EQ(w.GetRateOfFire(), w.GetBarrel(false).rate_of_fire);
             EXPECT_EQ(w.GetRateOfFire2(), w.GetBarrel(true).rate_of_fire);
         }},
        {"AutoReload",
         [](wsWeapon& w) {
             // Only the first set is switched off at this point, so the second must still read its
             // default of true. It is then switched off through its own setter.
             w.SetAutoReload(false);
             EXPECT_FALSE(w.GetAutoReload());
             EXPECT_TRUE(w.GetAutoReload2()) << "the second set keeps its own";
             w.SetAutoReload2(false);
             EXPECT_FALSE(w.GetAutoReload2());
         }},
        {"Accuracy", [](wsWeapon& w) { w.SetAccuracy(0.75f); EXPECT_EQ(w.GetAccuracy(), 0.75f); }},
        {"AimAccuracy", [](wsWeapon& w) { w.SetAimAccuracy(0.9f); EXPECT_EQ(w.GetAimAccuracy(), 0.9f); }},
        {"BotAccuracy",
         [](wsWeapon& w) {
             w.SetBotAccuracy(0.3f);
             w.SetBotAccuracyDecay(0.05f);
             w.SetBotAccuracyEffectiveDistance(35.0f);
             EXPECT_EQ(w.GetBotAccuracy(), 0.3f);
             EXPECT_EQ(w.GetBotAccuracyDecay(), 0.05f);
             EXPECT_EQ(w.GetBotAccuracyEffectiveDistance(), 35.0f);
         }},
        {"GrenadeBindTime", [](wsWeapon& w) { w.SetGrenadeBindTime(0.4f); EXPECT_EQ(w.GetGrenadeBindTime(), 0.4f); }},
        {"Mounted offsets",
         [](wsWeapon& w) {
             EXPECT_EQ(w.GetMountedCamOffset().z, 0.75f);
             EXPECT_EQ(w.GetMountedOffset().z, 0.0f);
         }},
        {"HitRotOffset",
         [](wsWeapon& w) {
             // The getter hands out a reference into the weapon, so assigning to it is how the
             // value is set. Returning a copy would make the next line fail.
             w.GetHitRotOffset() = VECTOR3(0.5f, -0.25f, 0.0f);
             EXPECT_EQ(w.GetHitRotOffset().y, -0.25f);
         }},
        {"Kick values", [](wsWeapon& w) {
             EXPECT_EQ(w.GetKickCamRot().x, 0.0f);
             EXPECT_EQ(w.GetKickCamOffset().x, 0.0f);
             EXPECT_EQ(w.GetKickFovAdd(), 0.0f);
         }},
        {"TwoHandsWeapon", [](wsWeapon& w) { w.SetTwoHandsWeapon(true); EXPECT_TRUE(w.IsTwoHandsWeapon()); }},
        {"MountedWeapon", [](wsWeapon& w) { w.SetMountedWeapon(true); EXPECT_TRUE(w.IsMountedWeapon()); }},
        {"HasBayonet", [](wsWeapon& w) { w.SetHasBayonet(true); EXPECT_TRUE(w.GetHasBayonet()); }},
        {"QuickReload", [](wsWeapon& w) { w.SetQuickReload(true); EXPECT_TRUE(w.GetQuickReload()); }},
        {"ShootHit", [](wsWeapon& w) { w.SetShootHit(true); EXPECT_TRUE(w.GetShootHit()); }},
        {"ShootCloseCombat", [](wsWeapon& w) { w.SetShootCloseCombat(true); EXPECT_TRUE(w.IsShootCloseCombat()); }},
        {"HiddenCursor", [](wsWeapon& w) { w.SetHiddenCursor(true); EXPECT_TRUE(w.GetHiddenCursor()); }},
        {"ItemLinkedAnim and HandGripMode",
         [](wsWeapon& w) {
             EXPECT_FALSE(w.IsItemLinkedAnim());
             w.SetHandGripMode(true);
             EXPECT_TRUE(w.IsHandGripMode());
         }},
        {"Shooting switch",
         [](wsWeapon& w) {
             // Disabling comes first so that enabling has something to undo; the other way round,
             // an EnableShooting that did nothing could pass on a weapon that starts enabled.
             w.DisableShooting();
             EXPECT_FALSE(w.IsShootingEnabled());
             w.EnableShooting();
             EXPECT_TRUE(w.IsShootingEnabled());
         }},
        {"Requests",
         [](wsWeapon& w) {
             // SetRequest adds bits to the word and does not replace it: 0x4 and then 0x10 give
             // 0x14. Anything that wants a fresh word has to call ClearRequests first.
             w.SetRequest(0x4);
             w.SetRequest(0x10);
             EXPECT_EQ(w.GetRequests(), 0x14u) << "requests gather";
             w.ClearRequests();
             EXPECT_EQ(w.GetRequests(), 0u);
         }},
        {"IsHitAnimation at exactly 0", [](wsWeapon& w) {
             // Pins the boundary. The ASSERT makes sure the time really is 0, and a time of
             // exactly 0 must count as no hit animation.
             ASSERT_EQ(w.GetHitAnimationTime(), 0.0f);
             EXPECT_FALSE(w.IsHitAnimation());
         }},
        {"Lists and modes", [](wsWeapon& w) {
             EXPECT_TRUE(w.GetBindedItems().empty());
             EXPECT_TRUE(w.GetLoadedBindedItems().empty());
             EXPECT_EQ(w.GetActiveMode(), nullptr);
         }},
        {"Definition values", [](wsWeapon& w) {
             // These are the values a weapon holds before a definition changes them, so altering a
             // default in the class means altering it here too.
             EXPECT_EQ(w.GetGripType(), WT_ASSAULTRIFLE);
             EXPECT_EQ(w.GetAutoAimDist(), 0.05f);
             EXPECT_EQ(w.GetRailModeKickFovAmplitude(), 0.0f);
             EXPECT_EQ(w.GetSkillshootTimeBetweenShots(), 0.2f);
             EXPECT_EQ(w.GetSkillshootReloadDuration(), 0.1f);
             EXPECT_EQ(w.GetSkillshootDamageMultiplyer(), 1.0f);
         }},
    });
}

// The two sets use the same bit positions in separate words. Each change is made through one set's
// setter, and the whole words are compared so that a write to the wrong set or the wrong bit
// shows.
TEST(WeaponMembers, EachFiringSetKeepsItsOwnModeBits)
{
    wsWeapon weapon;
    const uint32_t first = weapon.GetBarrel(false).mode_flags;
    const uint32_t second = weapon.GetBarrel(true).mode_flags;
    weapon.SetAutoMode(false);
    EXPECT_FALSE(weapon.GetAutoMode());
    EXPECT_EQ(weapon.GetBarrel(false).mode_flags, first & ~wsWeapon::MODE_AUTO);
    EXPECT_EQ(weapon.GetBarrel(true).mode_flags, second);
    weapon.SetBulletAlwaysVisible2(false);
    EXPECT_EQ(weapon.GetBarrel(true).mode_flags, second & ~wsWeapon::MODE_BULLET_ALWAYS_VISIBLE);
    // The second set has just lost its always-visible bit; its auto bit must have survived that.
    EXPECT_TRUE(weapon.GetAutoMode2());
    weapon.SetAutoMode2(false);
    EXPECT_FALSE(weapon.GetAutoMode2());
    weapon.SetBulletAlwaysVisible(false);
    weapon.SetAutoMode(true);
    // Auto was cleared on the first set at the start and is now back on, while always-visible is
    // off. Both are worked out from the starting word, so the other bits must be as they began.
    EXPECT_EQ(weapon.GetBarrel(false).mode_flags, (first | wsWeapon::MODE_AUTO) & ~wsWeapon::MODE_BULLET_ALWAYS_VISIBLE);

    EXPECT_FALSE(weapon.isMagazineCapacityUpgraded());
    weapon.setMagazineCapacityUpgraded(true);
    EXPECT_TRUE(weapon.isMagazineCapacityUpgraded());
}

// The getters return references that can be written through, even for an index that names no
// corner. Such a write must land somewhere harmless to the four corners and must not be readable
// afterwards.
TEST(WeaponMembers, CornerOffsetsHoldFourSlotsAndRefuseAnyOther)
{
    wsWeapon weapon;
    // Every corner gets its own non-zero values, so mixed-up slots are noticed: corner 2 holds x =
    // 3 as its offset and y = 12 as its rotation.
    for (int32_t i = 0; i < wsWeapon::kCornerCount; ++i) {
        weapon.GetCornerOffset(i) = VECTOR3(float(i + 1), 0.0f, 0.0f);
        weapon.GetCornerRotOffset(i) = VECTOR3(0.0f, float(i + 10), 0.0f);
    }
    // One below the range, the first index past it, and one far outside.
    for (int32_t outside : {-1, 4, 100}) {
        SCOPED_TRACE(outside);
        weapon.GetCornerOffset(outside) = VECTOR3(55.0f, 55.0f, 55.0f);
        weapon.GetCornerRotOffset(outside) = VECTOR3(66.0f, 66.0f, 66.0f);
        EXPECT_EQ(weapon.GetCornerOffset(outside).x, 0.0f) << "a slot outside the four reads zero";
    }
    // Runs after all the outside writes, so a clamped index would show up here: -1 taken as 0, for
    // instance, would leave 55 in corner 0 where 1 is expected.
    for (int32_t i = 0; i < wsWeapon::kCornerCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(weapon.GetCornerOffset(i).x, float(i + 1)) << "a write outside the four reached a corner";
        EXPECT_EQ(weapon.GetCornerRotOffset(i).y, float(i + 10));
    }
}

// The shared time is static and outlives any weapon. It is first set to something other than 0, so
// the reset has a visible effect, and a weapon's own time must then leave it alone.
TEST(WeaponMembers, TheLastShotTimeOfAllWeaponsStartsAgainAtZero)
{
    wsWeapon::s_last_shot_time = 12.5f;
    wsWeapon::InitLastShotTime();
    EXPECT_EQ(wsWeapon::s_last_shot_time, 0.0f);
    wsWeapon weapon;
    weapon.SetLastShootTime(2.0f);
    EXPECT_EQ(weapon.GetLastShootTime(), 2.0f);
    EXPECT_EQ(wsWeapon::s_last_shot_time, 0.0f) << "a weapon's own time is apart from the shared one";
}

TEST(WeaponMembers, InventoryValuesAndSwitches)
{
    RunMemberRows<wsInventory>({
        {"RenderWeapon", [](wsInventory& i) { i.SetRenderWeapon(false); EXPECT_FALSE(i.GetRenderWeapon()); }},
        {"MountedWeaponInRange",
         [](wsInventory& i) { i.SetMountedWeaponInRange(true); EXPECT_TRUE(i.IsMountedWeaponInRange()); }},
        {"CloseCombatItemVisible",
         [](wsInventory& i) { i.SetCloseCombatItemVisible(true); EXPECT_TRUE(i.IsCloseCombatItemVisible()); }},
        {"ActiveItem",
         [](wsInventory& i) {
             wsItem item;
             i.SetActiveItem(&item);
             EXPECT_EQ(i.GetActiveItem(), &item);
             // The item lives only as long as this row while the inventory is passed in from
             // outside, so the pointer is taken back before the item is destroyed.
             i.SetActiveItem(nullptr);
         }},
        {"Lists and flags of an empty inventory", [](wsInventory& i) {
             // An inventory with nothing in it has empty lists and answers kNoCrc for the saved
             // next item, which is how the absence of one is told.
             EXPECT_EQ(i.GetItemList().GetCount(), 0);
             EXPECT_EQ(i.GetHiddenItemList().GetCount(), 0);
             EXPECT_FALSE(i.IsWeaponHidden());
             EXPECT_EQ(i.GetSavedNextItemCrc(), wsInventory::kNoCrc);
         }},
    });
}

// The switches are static, so they are shared by the whole program. The reset at the start keeps
// values left by other tests out of the default checks, and the one at the end keeps the flipped
// values from reaching later tests.
TEST(WeaponMembers, InventorySwitchesReadTheirDefaultsAndAreSetThroughTheirReferences)
{
    wsInventory::ResetStatics();
    EXPECT_TRUE(wsInventory::UseResourceStreamer());
    EXPECT_TRUE(wsInventory::CollectingWeapons());
    EXPECT_FALSE(wsInventory::WeaponsLevelTransfer());
    EXPECT_FALSE(wsInventory::SelectionScreen());
    EXPECT_FALSE(wsInventory::HasPickupedWeaponsList());
    struct Case {
        const char* member;
        // Each getter returns a reference to the switch itself; assigning to the result of the
        // call changes it for every reader.
        bool& (*get)();
    };
    const Case cases[] = {{"UseResourceStreamer", &wsInventory::UseResourceStreamer},
                          {"CollectingWeapons", &wsInventory::CollectingWeapons},
                          {"WeaponsLevelTransfer", &wsInventory::WeaponsLevelTransfer},
                          {"SelectionScreen", &wsInventory::SelectionScreen},
                          {"HasPickupedWeaponsList", &wsInventory::HasPickupedWeaponsList}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        // Flips whatever the switch holds, so one loop serves those that default to on and those
        // that default to off.
        const bool before = c.get();
        c.get() = !before;
        EXPECT_EQ(c.get(), !before);
    }
    wsInventory::ResetStatics();
}

// The two states are static records of the same type. They are given different ids, 7 and 9, and
// each is read after the other has been set, so storage shared between them would show.
TEST(WeaponMembers, TheMapAndTransferStatesAreSetApart)
{
    wsInventory::ResetStatics();
    wsInventory::SetMapState(OneItemRecord(7));
    EXPECT_TRUE(wsInventory::GetMapState().IsValid());
    EXPECT_EQ(wsInventory::GetMapState().Items()[0].catalogue_id, 7u);
    EXPECT_FALSE(wsInventory::GetTransferState().IsValid()) << "setting the map state touched the transfer state";

    wsInventory::SetTransferState(OneItemRecord(9));
    EXPECT_EQ(wsInventory::GetTransferState().Items()[0].catalogue_id, 9u);
    EXPECT_EQ(wsInventory::GetMapState().Items()[0].catalogue_id, 7u) << "setting the transfer state touched the map";
    wsInventory::ResetStatics();
}

// Follows the switch through a map load: on beforehand, off after PreMapLoad, on again after
// PostMapLoad. The manual switch-off at the end shows that it can still be turned off once the
// load is over.
TEST(WeaponMembers, ItemsListSwitchesFollowTheMapLoad)
{
    wsItemsList::SetLoadMapWeapons(true);
    wsItemsList::PreMapLoad();
    EXPECT_FALSE(wsItemsList::s_load_map_weapons);
    wsItemsList::PostMapLoad();
    EXPECT_TRUE(wsItemsList::s_load_map_weapons);
    wsItemsList::SetLoadMapWeapons(false);
    EXPECT_FALSE(wsItemsList::s_load_map_weapons);
    EXPECT_FALSE(wsItemsList::IsDefLoading());
}

// The mask is static, so it is emptied first and again at the end; a bit left behind would block
// input in later tests. Setting adds bits, 0x5 and 0x30 giving 0x35, and clearing removes only
// those named, so taking 0x11 from 0x35 leaves 0x24.
TEST(WeaponMembers, TheWeaponInputMaskGathersAndClearsOnlyTheBitsAsked)
{
    wsWeaponInputController::ClearWeaponMaskInput(0xFFFFFFFFu);
    wsWeaponInputController::SetWeaponMaskInput(0x5);
    wsWeaponInputController::SetWeaponMaskInput(0x30);
    EXPECT_EQ(wsWeaponInputController::GetWeaponMaskInput(), 0x35u);
    wsWeaponInputController::ClearWeaponMaskInput(0);
    EXPECT_EQ(wsWeaponInputController::GetWeaponMaskInput(), 0x35u) << "a mask of 0 clears nothing";
    wsWeaponInputController::ClearWeaponMaskInput(0x11);
    EXPECT_EQ(wsWeaponInputController::GetWeaponMaskInput(), 0x24u);
    wsWeaponInputController::ClearWeaponMaskInput(0xFFFFFFFFu);
    EXPECT_EQ(wsWeaponInputController::GetWeaponMaskInput(), 0u);
}

TEST(WeaponMembers, SharedListsCollectorModesAndStationEntries)
{
    wsItem spawned;
    // The shared list keeps the address of a local item, so it has to be reset before the test
    // ends. The count of 1 also relies on the list being empty on entry.
    wsActorWeapons::GetSpawnedItemsList().Add(&spawned);
    ASSERT_EQ(wsActorWeapons::GetSpawnedItemsList().GetCount(), 1) << "one list for every caller";
    EXPECT_EQ(wsActorWeapons::GetSpawnedItemsList()[0], &spawned);
    wsActorWeapons::ResetSpawnedItems();

    // The collector has to be created before either accessor is used, and both must lead to the
    // same object. It is destroyed again so that none is left for later tests.
    wsWeaponsCollector::create();
    EXPECT_EQ(&wsWeaponsCollector::getInstance(), wsWeaponsCollector::instance());
    wsWeaponsCollector::destroy();

    wsModeChangeWeapon change;
    change.SetState(wsModeBase::WS_MS_ACTIVE);
    EXPECT_EQ(change.GetState(), wsModeBase::WS_MS_ACTIVE);
    change.SetWeaponSlot(2);
    EXPECT_EQ(change.GetWeaponSlot(), 2);

    wsRechargeStation::AmmoCategoryEntry named{"rifle", 5, 10, true};
    wsRechargeStation::AmmoCategoryEntry copy = named;
    // Changes the original after the copy was made. If the two shared the text, the copy would now
    // read "Rifle" and the comparison with "rifle" would fail.
    named.name[0] = 'R';
    EXPECT_EQ(copy, (wsRechargeStation::AmmoCategoryEntry{"rifle", 5, 10, true})) << "the copy owns its name";
    const wsRechargeStation::AmmoCategoryEntry unnamed{};
    // Copies an entry that was never given a name; the copy must come out with an empty name too.
    EXPECT_TRUE(wsRechargeStation::AmmoCategoryEntry(unnamed).name.empty());
}

}  // namespace
