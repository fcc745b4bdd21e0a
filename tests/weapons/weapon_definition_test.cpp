// The weapon definition: defaults, keys, derived values, the template of the root "weapon", and
// the names and counts that are refused or copied.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "TestModes.h"
#include "WeaponFixture.h"
#include "objects/ObjectFactory.h"
#include "particles/Emitter.h"
#include "particles/Particle.h"
#include "support/MaterialFixture.h"
#include "support/ParticleFixture.h"
#include "weapons/wsModePickup.h"
#include "weapons/wsWeaponTemplate.h"

namespace tvk::test {
namespace {

// Makes weapons from short attribute and child strings and checks the fields that result, from
// plain defaults to derived values and refused input. WeaponFixture turns each string into a
// loaded weapon, while a few tests call the setters on a bare wsWeapon. Most keys exist once per
// barrel: GetBarrel(false) is the first, GetBarrel(true) the second, whose keys end in _2.
// Creators, materials and particle definitions have to be set up before the weapon is made, since
// its load is what uses them.
TEST(WeaponDefinition, ADefinitionWithNoKeysTakesTheDefaults)
{
    WeaponFixture f;
    auto w = f.Make("");
    EXPECT_FLOAT_EQ(w->GetRateOfFire(), 15.0f);
    // The interval is the reciprocal of the rate of fire, in this case of the default 15.
    EXPECT_FLOAT_EQ(w->GetBarrel(false).shot_interval, 1.0f / 15.0f);
    EXPECT_TRUE(w->GetAutoMode());
    EXPECT_EQ(w->GetBurstBulletCnt(), 3);
    EXPECT_EQ(w->GetMagazineCapacity(), 1);
    EXPECT_EQ(w->GetEmitBulletCount(), 1);
    EXPECT_FLOAT_EQ(w->GetAccuracy(), 0.9f);
    EXPECT_FLOAT_EQ(w->GetAimAccuracy(), 1.0f);
    EXPECT_EQ(w->GetGripType(), WT_ASSAULTRIFLE);
    EXPECT_EQ(w->GetBulletTemplate(false), nullptr);
    EXPECT_EQ(w->Shoot(-1.0f, false, true, nullptr, -1, nullptr, nullptr), 0);  // no bullet: never fires
    EXPECT_TRUE(w->GetRequests() & WS_RQ_RELOAD);                                // the magazine is empty
    EXPECT_EQ(w->GetType(), uint32_t(OT_WEAPON));
    EXPECT_FLOAT_EQ(w->GetBarrel(false).aim_shake_ratio, 0.225f);
    // -1 marks a ratio that was not given for the second barrel; the first barrel has a real
    // default.
    EXPECT_FLOAT_EQ(w->GetBarrel(true).aim_shake_ratio, -1.0f);
    EXPECT_FLOAT_EQ(w->GetBotAccuracyEffectiveDistance(), 20.0f);
    EXPECT_FLOAT_EQ(w->GetMountedCamOffset().z, 0.75f);
}

// A barrel without automatic fire gets a burst of 1 unless the definition names a length, and then
// the named 3 wins. The flags are separate per barrel: turning off auto_mode_2 leaves the first
// barrel's burst at 3 and makes the second's 1.
TEST(WeaponDefinition, BurstLengthFollowsAutomaticFire)
{
    struct Case {
        const char* attributes;
        int32_t burst;
    };
    const Case cases[] = {{"auto_mode=\"false\"", 1},
                          {"auto_mode=\"false\" burst_bullet_cnt=\"3\"", 3},
                          {"auto_mode=\"true\"", 3},
                          {"auto_mode_2=\"false\"", 3}};
    WeaponFixture f;
    for (const Case& c : cases) EXPECT_EQ(f.Make(c.attributes)->GetBurstBulletCnt(), c.burst) << c.attributes;
    EXPECT_EQ(f.Make("auto_mode_2=\"false\"")->GetBurstBulletCnt2(), 1);
}

// A rate of 0 has no reciprocal, so the rate is stored as 0 while the interval stays at the
// default 1/15. The second barrel's rate of 4 gives 0.25 seconds.
TEST(WeaponDefinition, RateOfFireZeroKeepsTheInterval)
{
    WeaponFixture f;
    auto w = f.Make("rate_of_fire=\"0\" rate_of_fire_2=\"4\"");
    EXPECT_FLOAT_EQ(w->GetRateOfFire(), 0.0f);
    EXPECT_FLOAT_EQ(w->GetBarrel(false).shot_interval, 1.0f / 15.0f);
    EXPECT_FLOAT_EQ(w->GetRateOfFire2(), 4.0f);
    EXPECT_FLOAT_EQ(w->GetBarrel(true).shot_interval, 0.25f);
    // The time since the last shot starts at one full interval, so a new weapon does not have to
    // wait for its first shot.
    EXPECT_FLOAT_EQ(w->GetBarrel(true).time_since_shot, 0.25f);
}

// upgradeMagazineCapacity answers 0 when it takes the upgrade and 2 when it refuses. A capacity of
// 1 is refused even with the key set to true, and 5 with the key set to false. Without the key, 5
// can be upgraded.
TEST(WeaponDefinition, AMagazineOfOneIsNeverUpgradable)
{
    WeaponFixture f;
    EXPECT_EQ(f.Make("magazine_capacity=\"1\" magazine_can_be_upgraded=\"true\"")->upgradeMagazineCapacity(3), 2);
    EXPECT_EQ(f.Make("magazine_capacity=\"5\" magazine_can_be_upgraded=\"false\"")->upgradeMagazineCapacity(3), 2);
    EXPECT_EQ(f.Make("magazine_capacity=\"5\"")->upgradeMagazineCapacity(3), 0);
}

// With only a maximum given, the minimum is derived from it by weapon type. For a y of 2 the
// shotgun gets 1.8, nine tenths of the maximum, and the rifle gets -2, its mirror image. A minimum
// in the definition is taken as it stands.
TEST(WeaponDefinition, ShakeRangeWithoutAMinimum)
{
    WeaponFixture f;
    auto shotgun = f.Make("type=\"shotgun\" shoot_shake_max=\"1,2,3\"");
    EXPECT_FLOAT_EQ(shotgun->GetBarrel(false).shake_min.y, 1.8f);
    auto rifle = f.Make("type=\"rifle\" shoot_shake_max=\"1,2,3\"");
    EXPECT_FLOAT_EQ(rifle->GetBarrel(false).shake_min.y, -2.0f);
    // The second barrel is not given a maximum here, and its -0.4 shows that it does not borrow
    // the first barrel's x of 1.
    EXPECT_FLOAT_EQ(rifle->GetBarrel(true).shake_min.x, -0.4f);
    auto given = f.Make("shoot_shake_min=\"0.1,0.1,0.1\"");
    EXPECT_FLOAT_EQ(given->GetBarrel(false).shake_min.x, 0.1f);
}

// The first barrel's values overwrite even those given for the second: the 9 is lost to the 2.
// Defaults are copied as well, which is where the handgrip ratio of 0.5 comes from, since no key
// sets it.
TEST(WeaponDefinition, TwoHandedWeaponsCopyBarrelZerosRecoil)
{
    WeaponFixture f;
    auto w = f.Make("two_hands_weapon=\"true\" shoot_move_speed=\"2\" shoot_move_speed_2=\"9\" aim_up_ratio=\"0.4\"");
    EXPECT_FLOAT_EQ(w->GetBarrel(true).move_speed, 2.0f);
    EXPECT_FLOAT_EQ(w->GetBarrel(true).aim_up_ratio, 0.4f);
    EXPECT_FLOAT_EQ(w->GetBarrel(true).handgrip_move_ratio, 0.5f);
}

TEST(WeaponDefinition, KeysReachTheirFields)
{
    WeaponFixture f;
    // MakeFiring also supplies a round, which f.Make does not do by itself. The bullet template
    // and its speed of 100 checked below come from that round.
    auto w = f.MakeFiring(
        "rate_of_fire=\"0.8\" auto_mode=\"false\" magazine_capacity=\"5\" max_bullets_count=\"50\" "
        "emit_node_name=\"pin_shot\" accuracy=\"0.95\" grip_type=\"pistol\" bullet_damage=\"30\" "
        "hidden_cursor=\"true\" mounted_weapon=\"true\" has_bayonet=\"true\" grenade_bind_pin=\"pin_hand\" "
        "bot_accuracy_decay=\"0.3\" skillshoot_time_between_shots=\"0.5\" mounted_offset=\"1,2,3\"");
    EXPECT_FLOAT_EQ(w->GetRateOfFire(), 0.8f);
    // 1 / 0.8 = 1.25 seconds between shots.
    EXPECT_FLOAT_EQ(w->GetBarrel(false).shot_interval, 1.25f);
    EXPECT_FALSE(w->GetAutoMode());
    EXPECT_EQ(w->GetMagazineCapacity(), 5);
    EXPECT_EQ(w->GetMaxBulletsCount(), 50);
    EXPECT_STREQ(w->GetEmitNodeName(false), "pin_shot");
    EXPECT_FLOAT_EQ(w->GetAccuracy(), 0.95f);
    EXPECT_EQ(w->GetGripType(), WT_PISTOL);
    EXPECT_FLOAT_EQ(w->GetBarrel(false).bullet_damage, 30.0f);
    EXPECT_TRUE(w->GetHiddenCursor());
    EXPECT_TRUE(w->IsMountedWeapon());
    EXPECT_TRUE(w->GetHasBayonet());
    // The pin is kept as a number and not as its name, so the check only asks that it was set.
    EXPECT_NE(w->GetGrenadeBindPin(), 0u);
    EXPECT_FLOAT_EQ(w->GetBotAccuracyDecay(), 0.3f);
    EXPECT_FLOAT_EQ(w->GetSkillshootTimeBetweenShots(), 0.5f);
    EXPECT_FLOAT_EQ(w->GetMountedOffset().y, 2.0f);
    ASSERT_NE(w->GetBulletTemplate(false), nullptr);
    EXPECT_STREQ(w->GetBulletName(), w->GetBulletTemplate(false)->GetName());
    EXPECT_FLOAT_EQ(w->GetBulletSpeed(), 100.0f);
    // The bullet template carries barrel 0's maximum when it has none of its own.
    EXPECT_EQ(w->GetBulletTemplate(false)->GetMaxCount(), 50);
    // An unknown grip type falls back to the assault rifle. A bullet file that does not exist
    // leaves both the template and the bullet name null, so callers have to check for that.
    auto unknown = f.Make("grip_type=\"bazooka\" bullet=\"models\\weapons\\bullets\\none.xml\"");
    EXPECT_EQ(unknown->GetGripType(), WT_ASSAULTRIFLE);
    EXPECT_EQ(unknown->GetBulletTemplate(false), nullptr);
    EXPECT_EQ(unknown->GetBulletName(), nullptr);
}

// The round's block stands in for the emit node only where the file names none.
TEST(WeaponDefinition, AnEmitNodeNameWinsOverTheBulletObjectsBlock)
{
    WeaponFixture f;
    auto both = f.Make("bullet_object_name=\"round\" emit_node_name=\"pin_shot\"");
    EXPECT_STREQ(both->GetEmitNodeName(false), "pin_shot");
    // With no emit node in the definition, the bullet object's name is used in its place.
    auto round_only = f.Make("bullet_object_name=\"round\"");
    EXPECT_STREQ(round_only->GetEmitNodeName(false), "round");
}

// A muddy weapon's materials are loaded ahead of play and let go: each path once, the other
// children ignored, and the weapon holds none of them.
TEST(WeaponDefinition, MudMaterialsAreLoadedOnceAndLetGo)
{
    WeaponFixture f;
    MaterialFixture materials;  // its roots are the ones the weapon's load reads
    materials.write("materials/test/mud_a.mtl", "#Phong\n{\n}\n");
    materials.write("materials/test/mud_b.mtl", "#Phong\n{\n}\n");
    // Only the growth over this count is checked, so materials the manager already holds do not
    // matter.
    const int32_t before = materials.materials->getCount();
    // mud_a is named in two materials and mud_b in one. The layer without a path and the layer
    // under "other" must add nothing, which leaves two new materials.
    auto w = f.Make("", INPUT_LOCAL_PLAYER,
                    "<mud><material><layer path=\"materials\\test\\mud_a.mtl\"/><layer path=\"materials\\test\\mud_b.mtl\"/>"
                    "<layer/></material><material><layer path=\"materials\\test\\mud_a.mtl\"/></material>"
                    "<other><layer path=\"materials\\test\\other.mtl\"/></other></mud>");
    EXPECT_EQ(materials.materials->getCount(), before + 2) << "each path asked for once";
    EXPECT_FALSE(materials.materials->get("materials\\test\\mud_a.mtl", true).isNull());
    EXPECT_FALSE(materials.materials->get("materials\\test\\mud_b.mtl", true).isNull());
    // The reference counts are read only after the loads have settled, so that a load still
    // running cannot hold a reference of its own.
    ASSERT_TRUE(materials.settle());
    for (const char* path : {"materials\\test\\mud_a.mtl", "materials\\test\\mud_b.mtl"}) {
        const SPtrReference<Material> material = materials.materials->get(path, true);
        ASSERT_FALSE(material.isNull()) << path;
        // This look-up's reference is the only one beyond the manager's own.
        EXPECT_EQ(material->GetReferenceCount(), material->GetBaseCount() + 1) << path << ": nothing else holds it";
    }
}

// Without a carried maximum, the capacity sets it to ten magazines: 8 gives 80. Once 12 has been
// set, the same capacity call leaves it alone, so the order of the two setters matters.
TEST(WeaponDefinition, SetMagazineCapacityDerivesTheCarriedMaximumOnlyWhenNoneIsSet)
{
    wsWeapon w;
    w.SetMagazineCapacity(8);
    EXPECT_EQ(w.GetMaxBulletsCount(), 80);
    w.SetMaxBulletsCount(12);
    w.SetMagazineCapacity(8);
    EXPECT_EQ(w.GetMaxBulletsCount(), 12);
}

TEST(WeaponDefinition, ShootParticlesJoinTheBarrelThatSecondaryNames)
{
    WeaponFixture f;
    auto w = f.Make("", INPUT_LOCAL_PLAYER,
                    "<particles><p path=\"particles/flash\" pin=\"pin_shot\" secondary=\"TRUE\"/>"
                    "<p path=\"particles/smoke\" pin=\"pin_smoke\"/><p path=\"particles/none\"/></particles>"
                    "<shoot_bolt_nodes><n name=\"bolt\"/><n name=\"bolt2\" secondary=\"true\"/></shoot_bolt_nodes>");
    // No particle engine in this world: emitters are not made and no id joins a list; the bolt
    // nodes do not need one.
    EXPECT_EQ(w->GetBarrel(false).bolt_nodes.size(), 1u);
    EXPECT_EQ(w->GetBarrel(true).bolt_nodes.size(), 1u);
    EXPECT_EQ(w->GetBarrel(false).shoot_emitters.size(), w->GetBarrel(true).shoot_emitters.size());
}

// The item's keys and the weapon's both read the emitter lists: the weapon lists the emitters the
// item made on its pins rather than making each again (the first would wait in the world's reset
// bin and draw a number at its one step). A pin whose emitter came from another file still takes
// the weapon's.
TEST(WeaponDefinition, ShootParticlesListTheEmittersTheItemMadeOnTheirPins)
{
    WeaponFixture f;
    // The object types are registered and the particle definitions made before the weapons, whose
    // load makes emitters from them.
    ObjectFactory::getInstance().registerObjects();
    ParticleStatics particles;
    for (const char* name : {"particles\\test\\flash", "particles\\test\\smoke"}) {
        Particle* definition = Particle::CreateParticle();
        definition->SetName(name);
        AddEmitter(*definition, 0, nullptr, {{"0", "1", "1"}});
    }
    // Called once both definitions have their emitters, so the flags are computed from complete
    // particles.
    Particle::ComputeFlags(false);
    // The ids given while a weapon of these children is made.
    const auto ids_made = [&](const std::string& children) {
        // Object ids rise as objects are made, so the difference between two readings counts the
        // objects made in between. The weapon is returned with the count to keep its emitters
        // alive for the checks.
        const uint32_t before = BaseObject::GetLastObjectID();
        auto w = f.Make("", INPUT_LOCAL_PLAYER, children);
        const uint32_t made = BaseObject::GetLastObjectID() - before;
        return std::make_pair(made, std::move(w));
    };
    // The ids a weapon without children uses. Taking this off the later counts leaves just the
    // emitters.
    const uint32_t plain = ids_made("").first;
    auto [made, w] = ids_made("<particles><p path=\"particles/test/flash\" pin=\"pin_shot\"/></particles>"
                              "<particles_3><p path=\"particles/test/flash\" pin=\"pin_shot\"/></particles_3>");
    // The item's keys make one emitter for each view. Had the weapon made its own again, the
    // difference would be 4 and not 2.
    EXPECT_EQ(made - plain, 2u) << "a first- and a third-person emitter, each once";
    ASSERT_EQ(w->GetBarrel(false).shoot_emitters.size(), 1u) << "one record for the pin";
    // The barrel's list holds the index of a pin's record, not an emitter. One record serves both
    // views: GetEmitter takes true for the first-person emitter and false for the third-person
    // one.
    const int pin = w->GetBarrel(false).shoot_emitters[0];
    ASSERT_NE(w->GetEmitter(pin, true), nullptr);
    ASSERT_NE(w->GetEmitter(pin, false), nullptr);
    EXPECT_EQ(w->GetEmitterInfoIx("pin_shot"), pin);

    // The same pin named twice in the list, from two files: the last file's emitter stays.
    auto [twice, last] = ids_made("<particles><p path=\"particles/test/flash\" pin=\"pin_shot\"/>"
                                  "<p path=\"particles/test/smoke\" pin=\"pin_shot\"/></particles>");
    // Two files for two views make four emitters. Flash and smoke compete for the same pin, so the
    // weapon's pass cannot reuse the emitter it finds there.
    EXPECT_EQ(twice - plain, 4u) << "each file's emitter made by the item's keys and by the weapon's";
    const Emitter* kept = last->GetEmitter(last->GetEmitterInfoIx("pin_shot"), true);
    ASSERT_NE(kept, nullptr);
    EXPECT_STREQ(kept->Getparticle(), "particles\\test\\smoke");
    Emitter::ResetEmitters();
}

TEST(WeaponDefinition, ModeElementsParseIntoTheFirstModeOfTheirNameAndUnknownOnesAreIgnored)
{
    WeaponFixture f;
    // Must exist before the weapon is made: it supplies the recording modes that count how often
    // they are parsed.
    TestModeCreators creators;
    // The two lock elements differ only in letter case and have to reach the same mode. wsModeFly
    // has no creator and is passed over.
    auto w = f.Make("pos_offset=\"1,2,3\"", INPUT_LOCAL_PLAYER,
                    "<wsModeLock fov=\"60\"/><WSMODELOCK hidden_cursor=\"true\"/><wsModeFly/>"
                    "<wsModePickUp pos_offset=\"0.5,0,0\"/>");
    // The lock is made once and joins the weapon's own modes; the pick-up element parses into the
    // weapon's own pick-up mode.
    ASSERT_EQ(w->GetModeStack().GetModes().size(), tvk::GetWeaponDefaultModeCreators().size() + 1);
    auto* lock = dynamic_cast<RecordingMode*>(w->GetMode(WS_WM_LOCK));
    ASSERT_NE(lock, nullptr);
    // Two parses of one object, and the values of both elements are present: the second parse
    // keeps the field of view that the first one set.
    EXPECT_EQ(lock->parses, 2);
    // 60 degrees is a third of pi, or 1.0471976 radians.
    EXPECT_NEAR(lock->GetFov(), 1.0471976f, 1e-6f);
    EXPECT_TRUE(lock->IsHiddenCursor());
    // A mode without its own offset takes the item's.
    EXPECT_FLOAT_EQ(lock->GetPosOffset().x, 1.0f);
    EXPECT_FLOAT_EQ(lock->GetPosOffset().z, 3.0f);
    EXPECT_NE(dynamic_cast<wsModePickup*>(w->GetMode(WS_WM_PICKUP)), nullptr);
    // The element's own 0.5 wins over the item's offset of 1, which the lock above had to take.
    EXPECT_FLOAT_EQ(w->GetMode(WS_WM_PICKUP)->GetPosOffset().x, 0.5f);
    EXPECT_EQ(lock->GetWeapon(), w.get());
}

// The root element decides the class: a file that starts with "weapon" gives a wsWeaponTemplate,
// whose CreateItem makes a wsWeapon. The item type still reads ITEM_TYPE_ITEM, so code that needs
// a weapon has to test the class and not that type.
TEST(WeaponDefinition, TheWeaponRootMakesWeapons)
{
    WeaponFixture f;
    f.roots.data().write("models/weapons/test/gun.xml",
                         "<?xml version=\"1.0\"?>\n<weapon rate_of_fire=\"4\" magazine_capacity=\"8\"/>\n");
    wsItemTemplate* gun = wsItemTemplate::CreateTemplate("models\\weapons\\test\\gun.xml");
    ASSERT_NE(gun, nullptr);
    EXPECT_NE(dynamic_cast<wsWeaponTemplate*>(gun), nullptr);
    EXPECT_EQ(gun->GetItemType(), ITEM_TYPE_ITEM);
    std::unique_ptr<wsItem> item(gun->CreateItem(nullptr, false));
    auto* weapon = dynamic_cast<wsWeapon*>(item.get());
    ASSERT_NE(weapon, nullptr);
    EXPECT_FLOAT_EQ(weapon->GetRateOfFire(), 4.0f);
    EXPECT_EQ(weapon->GetMagazineCapacity(), 8);
    // The item carries its template's name CRC, which ties it back to the file it was made from.
    EXPECT_EQ(weapon->GetItemCRC(), gun->GetNameCRC());
    EXPECT_STREQ(weapon->getObjTypeName(), "wsWeapon");
}

// The setters keep copies: a caller's buffer may change or go away right after the call.
TEST(WeaponDefinition, NamesGivenToTheSettersAreCopied)
{
    wsWeapon w;
    char buffer[32];
    std::strcpy(buffer, "pin_shot");
    w.SetEmitNodeName(buffer);
    w.SetShellObjectName2(buffer);
    std::strcpy(buffer, "round");
    // Naming the second barrel's bullet object also fills its empty emit node name, so
    // GetEmitNodeName(true) reads "round" until SetEmitNodeName2 replaces it.
    w.SetBulletObjectName2(buffer);
    std::strcpy(buffer, "overwritten");
    EXPECT_STREQ(w.GetEmitNodeName(false), "pin_shot");
    EXPECT_STREQ(w.GetShellObjectName(true), "pin_shot");
    EXPECT_STREQ(w.GetBulletObjectName(true), "round");
    EXPECT_STREQ(w.GetEmitNodeName(true), "round");
    {
        // The string is gone at the end of this block, before the name is read back, so a kept
        // pointer would be left dangling.
        std::string temporary = "pin_muzzle";
        w.SetEmitNodeName2(temporary.c_str());
    }
    EXPECT_STREQ(w.GetEmitNodeName(true), "pin_muzzle");
}

// The count drives the emission loop and the spiral's i / (n - 1): only 1..64 is taken.
TEST(WeaponDefinition, EmitBulletCountOutsideOneToSixtyFourKeepsTheDefault)
{
    struct Case {
        const char* value;
        int32_t expected;
    };
    // 0 and 65 lie just outside the range, 1 and 64 are its ends. A refused number is not moved to
    // the nearest end: 65 gives the default 1, not 64.
    const Case cases[] = {{"0", 1}, {"-3", 1}, {"65", 1}, {"1000000", 1}, {"8", 8}, {"64", 64}, {"1", 1}};
    WeaponFixture f;
    for (const Case& c : cases) {
        auto w = f.Make(std::string("emit_bullet_count=\"") + c.value + "\" emit_bullet_count_2=\"" + c.value + "\"");
        EXPECT_EQ(w->GetEmitBulletCount(), c.expected) << c.value;
        EXPECT_EQ(w->GetEmitBulletCount2(), c.expected) << c.value;
    }
    wsWeapon w;
    EXPECT_FALSE(w.SetEmitBulletCount(0));
    EXPECT_TRUE(w.SetEmitBulletCount(12));
    // A refused count returns false and keeps the last accepted value. That is 12 here, not the
    // default 1.
    EXPECT_FALSE(w.SetEmitBulletCount(-1));
    EXPECT_EQ(w.GetEmitBulletCount(), 12);
}

// Paths handed to loaders are refused outside 4..259 characters, never cut.
TEST(WeaponDefinition, LightGunPathsOutsideTheAcceptedLengthsAreRefused)
{
    struct Case {
        std::string path;
        bool kept;
    };
    // "a.b" has 3 characters, one too few. 259 is the longest length taken and 260 the first
    // refused at the upper end.
    const Case cases[] = {{"models/w/fp.mesh", true}, {"a.b", false}, {std::string(259, 'a'), true},
                          {std::string(260, 'a'), false}, {std::string(300, 'b'), false}};
    WeaponFixture f;
    for (const Case& c : cases) {
        auto w = f.Make("", INPUT_LOCAL_PLAYER,
                        "<special_hidden><fp_mesh><resource path=\"" + c.path + "\"/></fp_mesh>"
                        "<sound_descriptor><resource path=\"" + c.path + "\"/></sound_descriptor></special_hidden>");
        // A refused path reads back as an empty string and not as its first 259 characters. The
        // mesh and the sound descriptor follow the same limits.
        EXPECT_EQ(w->GetSpecialFPMeshPath(), c.kept ? c.path : std::string()) << c.path.size();
        EXPECT_EQ(w->GetSpecialSoundDescriptor(), c.kept ? c.path : std::string()) << c.path.size();
    }
}

// Each child of noise_system fills its own noise record, and its element name is matched without
// regard to case, as SHOOT shows. The reload noise gets its own 0.5 and is not touched by the
// shot's 2.
TEST(WeaponDefinition, NoiseSystemChildrenFillTheShotAndReloadNoises)
{
    WeaponFixture f;
    auto w = f.Make("", INPUT_LOCAL_PLAYER,
                    "<noise_system><SHOOT duration=\"2\" volume=\"80\" min_range=\"5\" max_range=\"40\"/>"
                    "<reload duration=\"0.5\"/></noise_system>");
    EXPECT_FLOAT_EQ(w->GetNoiseShoot().duration, 2.0f);
    EXPECT_FLOAT_EQ(w->GetNoiseShoot().volume, 80.0f);
    EXPECT_FLOAT_EQ(w->GetNoiseShoot().max_range, 40.0f);
    EXPECT_FLOAT_EQ(w->GetNoiseReload().duration, 0.5f);
}

}  // namespace
}  // namespace tvk::test
