// The game core's links to the inventories: an actor's inventory made, given the actor's own
// weapon and destroyed through the actors' link, and the answers the weapon, its input controller,
// actor weapon loading and the actor controller get from it.
#include <gtest/gtest.h>

#include "actors/ActorWeaponLink.h"
#include "actors/hud/HudWeaponStatus.h"
#include "controllers/ControllerWeapon.h"
#include "core/BulletLinks.h"
#include "core/InventoryLinks.h"
#include "controllers/PlayerAbilityLink.h"
#include "weapons/ActorInventorySeam.h"
#include "weapons/InventoryFixture.h"
#include "weapons/WeaponInputSeam.h"
#include "weapons/WeaponPlayerHost.h"
#include "weapons/wsModeCreator.h"
#include "weapons/wsModeDefense.h"

namespace tvk::test {
namespace {

class InventoryLinksTest : public ::testing::Test, public InventoryFixture {
protected:
    InventoryLinksTest()
    {
        InstallBulletLinks();
        InstallInventoryLinks();
        made = ActorWeaponLink::Get().CreateInventory(&owner);
        owner.AttachInventory(made);
        // The owner is a local player: the hands come before any item.
        if (made) made->SetHandsMesh("models\\box.msh");
    }
    ~InventoryLinksTest() override
    {
        ActorWeaponLink::Get().DestroyInventory(made);
        owner.AttachInventory(nullptr);
        RemoveInventoryLinks();
        RemoveBulletLinks();
    }

    wsInventory* made = nullptr;
};

TEST_F(InventoryLinksTest, TheActorsOwnWeaponIsActiveAndEveryLayerSeesIt)
{
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetActorOwner(), &owner);
    ActorWeaponLink::Get().InitializeInventory(made);
    ActorWeaponLink::Get().AddActorWeapon(made, kHeldRifle, 1000);
    wsWeapon* rifle = made->GetActiveWeapon();
    ASSERT_NE(rifle, nullptr);

    EXPECT_EQ(ControllerInventoryLink::Get().GetWeapon(owner), rifle);
    EXPECT_EQ(WeaponPlayerHost::Get().GetActiveItem(&owner), rifle);
    EXPECT_TRUE(WeaponPlayerHost::Get().HasWeaponEntry(&owner, 0));
    EXPECT_FALSE(WeaponPlayerHost::Get().HasWeaponEntry(&owner, 1));
    EXPECT_EQ(WeaponInputSeam::Get().GetActiveItemIndex(owner), 0);
    EXPECT_TRUE(WeaponInputSeam::Get().HasWeaponInSlot(owner, 0));
    EXPECT_EQ(ActorWeaponLink::Get().GetCurrentWeaponIndex(&owner), 0);

    wsItem* pistol = ActorInventorySeam::Get().AddWeaponEx(&owner, kHeldPistol, 10, 0, true, 0);
    ASSERT_NE(pistol, nullptr);
    EXPECT_EQ(made->GetItemByIndex(1), pistol);
    WeaponPlayerHost::Get().SwitchWeapon(&owner, 1);
    EXPECT_EQ(ControllerInventoryLink::Get().GetWeapon(owner), dynamic_cast<wsWeapon*>(pistol));
    EXPECT_EQ(WeaponInputSeam::Get().GetActiveItemIndex(owner), 1);
    WeaponPlayerHost::Get().SwitchToItem(&owner, true);
    EXPECT_EQ(made->GetActiveItem(), rifle);

    ActorWeaponLink::Get().HideWeapon(&owner);
    EXPECT_TRUE(ActorWeaponLink::Get().IsWeaponHidden(&owner));
    ActorWeaponLink::Get().ShowWeapon(&owner);
    EXPECT_FALSE(ActorWeaponLink::Get().IsWeaponHidden(&owner));
}

// The HUD's status bar reads the weapon's rounds, the inventory's spare ones and its grenades
// through the link.
TEST_F(InventoryLinksTest, TheHudReadsTheSpareRoundsAndGrenadesTheInventoryCarries)
{
    files.write("b/rounds.xml", ItemXml("bullet", "speed=\"800\""));
    files.write("b/frag.xml", ItemXml("bullet", "bullet_type=\"explosive\" hud_texture_ix=\"1\""));
    files.write("w/gun.xml", ItemXml("weapon",
                                     "type=\"rifle\" magazine_capacity=\"5\" max_bullets_count=\"40\" "
                                     "bullet=\"b\\rounds.xml\"",
                                     "<mesh><resource path=\"models\\box.msh\"/></mesh>"));
    ActorWeaponLink::Get().InitializeInventory(made);
    ActorWeaponLink::Get().AddActorWeapon(made, "w\\gun.xml", 20);
    wsWeapon* gun = made->GetActiveWeapon();
    ASSERT_NE(gun, nullptr);
    HudWeaponStatus status;
    ASSERT_TRUE(ActorWeaponLink::Get().GetHudWeaponStatus(&owner, status));
    EXPECT_TRUE(status.has_weapon);
    EXPECT_EQ(status.remaining[0], 5);
    EXPECT_EQ(status.spare[0], 15) << "the rounds beyond the first magazine";
    EXPECT_FALSE(status.has_grenades);
    EXPECT_FALSE(status.mounted);

    ASSERT_TRUE(made->AddBullet("b\\frag.xml", 3));
    ASSERT_TRUE(ActorWeaponLink::Get().GetHudWeaponStatus(&owner, status));
    EXPECT_TRUE(status.has_grenades);
    EXPECT_EQ(status.grenade_count, 3);
    EXPECT_EQ(status.grenade_icon_variant, 1) << "the grenade's own HUD picture";
}

// The actors' questions about the weapon they hold: its name and model, its aim, its shot's hit
// mark and offsets, its first bullet, a scripted shot, and the accuracy of a listed weapon.
TEST_F(InventoryLinksTest, TheActorsReadTheirActiveWeaponAndItsFirstBullet)
{
    constexpr const char* kNamed = "models\\weapons\\named\\named.xml";
    files.write("b/slug.xml", ItemXml("bullet", "speed=\"800\" effective_range=\"350\" trophy_integrity=\"0.6\" "
                                                 "bullet_flags=\"no_inner_zones\""));
    files.write("models/weapons/named/named.xml",
                ItemXml("weapon",
                        "type=\"rifle\" magazine_capacity=\"5\" max_bullets_count=\"40\" text_name=\"IDS_RIFLE\" "
                        "bullet=\"b\\slug.xml\" bot_accuracy=\"0.7\" bot_accuracy_effective_distance=\"35\"",
                        "<mesh><resource path=\"models\\box.msh\"/></mesh>"));
    ActorWeaponLink& link = ActorWeaponLink::Get();
    float range = 1000.0f;
    EXPECT_EQ(link.GetActiveWeapon(&owner), nullptr);
    EXPECT_EQ(link.GetActiveItemMesh(&owner), nullptr);
    EXPECT_FALSE(link.GetFirstBulletRange(&owner, range));
    EXPECT_EQ(link.GetBulletTrophyIntegrity(&owner), 1.0f) << "without a weapon";

    link.InitializeInventory(made);
    link.AddActorWeapon(made, kNamed, 20);
    wsWeapon* weapon = made->GetActiveWeapon();
    ASSERT_NE(weapon, nullptr);
    EXPECT_EQ(link.GetActiveWeapon(&owner), weapon);
    EXPECT_STREQ(link.GetTextName(weapon), "IDS_RIFLE");
    ASSERT_NE(weapon->GetMesh(), nullptr);
    EXPECT_EQ(link.GetActiveItemMesh(&owner), weapon->GetMesh());
    EXPECT_FALSE(link.IsAiming(weapon));
    EXPECT_FALSE(link.HasSpecialAttachment(weapon, 3));
    EXPECT_FALSE(link.GetShootHit(weapon));
    link.SetShootHit(weapon);
    EXPECT_TRUE(link.GetShootHit(weapon)) << "the shot counted once";
    EXPECT_EQ(link.GetHitOffset(weapon), &weapon->GetHitOffset());
    EXPECT_EQ(link.GetHitRotOffset(weapon), &weapon->GetHitRotOffset());
    EXPECT_EQ(link.GetHitOffset(&owner), nullptr) << "not a weapon";
    ASSERT_TRUE(link.GetFirstBulletRange(&owner, range));
    EXPECT_EQ(range, 350.0f);
    EXPECT_FLOAT_EQ(link.GetBulletTrophyIntegrity(&owner), 0.6f);
    EXPECT_TRUE(link.BulletIgnoresInnerZones(&owner));

    // A scripted shot goes off whatever the magazine holds, and takes no round.
    weapon->GetBarrel(false).remaining = 0;
    link.Shoot(&owner, -1.0f, false, true);
    EXPECT_EQ(weapon->GetBarrel(false).remaining, 0);
    EXPECT_EQ(weapon->GetLastShotTimer(), 0.0f) << "the shot was recorded";

    // The accuracy of the weapon list's entries, from the template of each entry's file.
    files.write("w/list.def", "#weapons\n{\nfile = models\\weapons\\named\\named.def\n}\n");
    Actor::DestroyNames();
    ASSERT_TRUE(Actor::LoadWeaponsDef("w\\list.def"));
    float accuracy = 0.0f;
    float distance = 0.0f;
    ASSERT_TRUE(link.GetWeaponTemplateAccuracy(0, accuracy, distance));
    EXPECT_FLOAT_EQ(accuracy, 0.7f);
    EXPECT_FLOAT_EQ(distance, 35.0f);
    EXPECT_FALSE(link.GetWeaponTemplateAccuracy(1, accuracy, distance)) << "past the list";
    EXPECT_FALSE(link.GetWeaponTemplateAccuracy(-1, accuracy, distance));
    Actor::DestroyNames();
}

// A wolf's strike asks the player's abilities for a defence: the active weapon's defence mode takes
// it (the attacker, the special animation, the fall). Without an inventory or an active weapon the
// strike goes unanswered: nothing is started or masked, then or later.
TEST_F(InventoryLinksTest, AStrikeStartsTheActiveWeaponsDefenceModeAndNothingWithoutAWeapon)
{
    constexpr uint32_t kWolfId = 77;
    wsModeCreator::RegisterDefaults();
    wsModeDefense::ResetStatics();
    Actor wolf;
    wolf.SetID(kWolfId);
    const VECTOR3 placement(1.0f, 0.0f, 2.0f);
    PlayerAbilityLink& abilities = PlayerAbilityLink::Get();

    Actor bare;
    abilities.StartDefense(bare, &wolf, placement, 3, false);
    ActorWeaponLink::Get().InitializeInventory(made);
    ASSERT_EQ(made->GetActiveWeapon(), nullptr);
    abilities.StartDefense(owner, &wolf, placement, 3, false);
    EXPECT_EQ(abilities.GetWeaponMaskInput(), 0u);
    ActorWeaponLink::Get().AddActorWeapon(made, kHeldRifle, 10);
    wsWeapon* rifle = made->GetActiveWeapon();
    ASSERT_NE(rifle, nullptr);
    rifle->ProcessModeChange();
    EXPECT_NE(rifle->GetActiveModeType(), uint32_t(WS_WM_DEFENSE)) << "no strike was kept for a later weapon";

    auto* defense = dynamic_cast<wsModeDefense*>(rifle->GetMode(WS_WM_DEFENSE));
    ASSERT_NE(defense, nullptr);
    abilities.StartDefense(owner, &wolf, placement, 3, false);
    EXPECT_EQ(defense->GetAttackerId(), kWolfId);
    EXPECT_EQ(defense->GetSpecialAnimation(), 3);
    EXPECT_FALSE(defense->IsFall());
    rifle->ProcessModeChange();
    EXPECT_EQ(rifle->GetActiveModeType(), uint32_t(WS_WM_DEFENSE));

    // The fall keeps no special animation for the attacker's release.
    rifle->ResetWeapon(false, false, false);
    abilities.StartDefense(owner, &wolf, placement, 3, true);
    EXPECT_TRUE(defense->IsFall());
    EXPECT_EQ(defense->GetSpecialAnimation(), -1);

    // With the pistol in hand its own defence mode takes the strike (the hold is lent to the rifle
    // later, when the pistol has no pair for the attacker), not the rifle's.
    rifle->ResetWeapon(false, false, false);
    auto* pistol = dynamic_cast<wsWeapon*>(ActorInventorySeam::Get().AddWeaponEx(&owner, kHeldPistol, 10, 0, true, 0));
    ASSERT_NE(pistol, nullptr);
    WeaponPlayerHost::Get().SwitchWeapon(&owner, 1);
    ASSERT_EQ(made->GetActiveWeapon(), pistol);
    auto* pistols = dynamic_cast<wsModeDefense*>(pistol->GetMode(WS_WM_DEFENSE));
    ASSERT_NE(pistols, nullptr);
    abilities.StartDefense(owner, &wolf, placement, 5, false);
    EXPECT_EQ(pistols->GetAttackerId(), kWolfId);
    EXPECT_EQ(pistols->GetSpecialAnimation(), 5);
    EXPECT_EQ(defense->GetSpecialAnimation(), -1) << "the rifle's mode kept the fall's";
    pistol->ProcessModeChange();
    EXPECT_EQ(pistol->GetActiveModeType(), uint32_t(WS_WM_DEFENSE));
    wsModeDefense::ResetStatics();
}

TEST_F(InventoryLinksTest, WithoutAnInventoryEveryLayerSeesNone)
{
    ActorWeaponLink::Get().DestroyInventory(made);
    made = nullptr;
    owner.AttachInventory(nullptr);
    EXPECT_EQ(ControllerInventoryLink::Get().GetWeapon(owner), nullptr);
    EXPECT_FALSE(WeaponPlayerHost::Get().HasInventory(&owner));
    EXPECT_EQ(WeaponInputSeam::Get().GetActiveItemIndex(owner), WeaponInputSeam::kNoActiveItem);
    EXPECT_FALSE(ActorInventorySeam::Get().HasInventory(&owner));
    EXPECT_EQ(ActorWeaponLink::Get().GetCurrentWeaponIndex(&owner), -1);
}

}  // namespace
}  // namespace tvk::test
