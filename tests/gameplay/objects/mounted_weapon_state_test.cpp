// The mounted gun's save block: its layout and round trip, a foreign marker and every cut block
// failing without changing the gun, the attack target restored by id, the fuzz seeds, and the
// script class with its error texts.
#include <gtest/gtest.h>

#include "gameplay/objects/MountedWeaponFixture.h"
#include "script/ScriptBinding.h"
#include "support/ScriptCases.h"
#include "support/ScriptFixture.h"

namespace tvk::test {
namespace {

// Puts the shared gun helpers inside a gtest fixture. The tests build guns with Add, turn them
// into blocks with SaveGun or a hand-filled GunRecord, and feed those to LoadGun on another gun,
// so saving and loading are each checked against an independent description of the block.
class MountedWeaponStateTest : public ::testing::Test, public MountedWeaponFixture {};

TEST_F(MountedWeaponStateTest, TheBlockRoundTripsWithItsTargetById)
{
    EventGun* target = Add(nullptr, VECTOR3(0.0f, 0.0f, 20.0f));
    EventGun* gun = Add();
    gun->scSetAttackTarget(target);
    gun->SetInteractive(false);
    // Has to come before DoDamage below, because a gun that is not destroyable ignores damage and
    // its health would stay at 100.
    gun->SetDestroyable(true);
    gun->scDisableShooting();
    // Clears the flag that GetShootOnlyIfVisible reports, which the record below holds as
    // only_visible = false.
    gun->scShootAlways();
    gun->scSetScriptedShooting(true);
    gun->Hide();
    // 100 - 30 leaves 70, a health that differs from a fresh gun's and is still above zero, so the
    // gun is not destroyed.
    DamageInfo hit;
    hit.SetDamage(30.0f);
    gun->DoDamage(hit);
    bool saved = false;
    const SavedPart part = SaveGun(*gun, &saved);
    ASSERT_TRUE(saved);
    // The same state is written a second time without SaveState. A layout change made alike in
    // saving and loading would still pass a plain round trip, but not this comparison.
    GunRecord record;
    record.interactive = false;
    record.destroyable = true;
    record.hidden = true;
    record.shooting = false;
    record.only_visible = false;
    record.scripted = true;
    record.health = 70.0f;
    // The block holds the target's id, not a pointer, so the target must still be in the world
    // under this id when the block is loaded.
    record.target = target->GetID();
    const SavedPart written = record.Write(*gun);
    EXPECT_EQ(written.data, part.data) << "the block's layout";
    EXPECT_EQ(written.flags, part.flags) << "the block's layout";

    EventGun* other = Add();
    ASSERT_TRUE(LoadGun(*other, part));
    EXPECT_FALSE(other->getInteractive());
    EXPECT_TRUE(other->getDestroyable());
    EXPECT_TRUE(other->IsHidden());
    EXPECT_FALSE(other->IsShootingEnabled());
    EXPECT_FALSE(other->GetShootOnlyIfVisible());
    EXPECT_TRUE(other->IsScriptedShooting());
    EXPECT_FLOAT_EQ(other->GetHealth(), 70.0f);
    EXPECT_EQ(other->GetAttackTarget(), target);
    // Saving the loaded gun again also catches a value that loading drops or alters but no getter
    // above reads.
    const SavedPart again = SaveGun(*other);
    EXPECT_EQ(again.data, part.data);
    EXPECT_EQ(again.flags, part.flags);
}

TEST_F(MountedWeaponStateTest, AForeignMarkerOrACutBlockFailsAndChangesNothing)
{
    EventGun* target = Add(nullptr, VECTOR3(0.0f, 0.0f, 20.0f));
    EventGun* gun = Add();
    // Each value set here differs from a fresh gun's (interactive, health 100, no target), so a
    // load that got only part of the way would show.
    GunRecord record;
    record.interactive = false;
    record.health = 5.0f;
    record.target = target->GetID();
    const SavedPart good = record.Write(*gun);
    // The intact block must load first; otherwise the failures below could come from a bad record
    // instead of the marker or the cut. This load changes the gun, so the failing ones use fresh
    // guns.
    ASSERT_TRUE(LoadGun(*gun, good));
    EXPECT_FLOAT_EQ(gun->GetHealth(), 5.0f);

    // Expects the values of a fresh gun. A loader that assigned fields while still reading would
    // fail here for cuts that fall after the first of these fields.
    auto unchanged = [&](EventGun& loaded, const std::string& what) {
        EXPECT_TRUE(loaded.getInteractive()) << what;
        EXPECT_FLOAT_EQ(loaded.GetHealth(), 100.0f) << what;
        EXPECT_EQ(loaded.GetAttackTarget(), nullptr) << what;
    };
    GunRecord foreign = record;
    foreign.marker = 0x12345678;
    EventGun* fresh = Add();
    EXPECT_FALSE(LoadGun(*fresh, foreign.Write(*fresh)));
    unchanged(*fresh, "foreign marker");

    // Tries each proper prefix, from the empty block up to one byte short. The full size is left
    // out because that block loads.
    for (size_t size = 0; size < good.data.size(); ++size) {
        const std::vector<uint8_t> bytes(good.data.begin(), good.data.begin() + ptrdiff_t(size));
        EventGun* cut = Add();
        EXPECT_FALSE(LoadPart(good, bytes, [&](scStream& stream) { return cut->LoadState(stream); })) << size;
        unchanged(*cut, "cut at " + std::to_string(size));
    }
    // A stream without room fails the save.
    uint8_t tiny[6];
    // The stream covers just the six bytes of the array, and SaveState has to report the lack of
    // room through its result.
    scStream small;
    small.Initialize(tiny, sizeof tiny, 0);
    EXPECT_FALSE(gun->SaveState(small));
}

TEST_F(MountedWeaponStateTest, ATargetIdNamingNoObjectLeavesTheGunWithoutTarget)
{
    // An id that finds no object is not a damaged block: the load still succeeds and the gun
    // merely has no target.
    for (uint32_t id : {uint32_t(7777), kNone32}) {
        EventGun* gun = Add();
        GunRecord record;
        record.target = id;
        ASSERT_TRUE(LoadGun(*gun, record.Write(*gun))) << id;
        EXPECT_EQ(gun->GetAttackTarget(), nullptr) << id;
    }
    // The seeds are built in code and must equal what SyncSeedFile returns for their name, so a
    // differing seed is reported by name.
    for (const NamedInput& seed : MountedWeaponStateSeeds())
        EXPECT_EQ(SyncSeedFile("mounted_weapon_state", seed.name, seed.bytes), seed.bytes) << seed.name;
    for (const NamedInput& seed : MountedWeaponXmlSeeds())
        EXPECT_EQ(SyncSeedFile("mounted_weapon_xml", seed.name, seed.bytes), seed.bytes) << seed.name;
}

TEST_F(MountedWeaponStateTest, ScriptsDriveTheGunAndGetItsErrors)
{
    // The z of 20 is what a script case below reads back through scGetAttackTarget.
    EventGun* target = Add(nullptr, VECTOR3(0.0f, 0.0f, 20.0f));
    EventGun* gun = Add();
    ScriptTestState state;
    ScriptBinding<MountedWeapon>::Push(state.L(), gun, false);
    lua_setglobal(state.L(), "gun");
    ScriptBinding<MountedWeapon>::Push(state.L(), target, false);
    lua_setglobal(state.L(), "target");
    // Each case holds a script, whether it should succeed, and the expected result or error text.
    // They share one gun, so order matters: the defaults are read before a later case assigns
    // Destroyable and Interactive.
    static const ScriptCase kCases[] = {
        {"return MountedWeapon.SAM_FORWARD_DIR, MountedWeapon.SAM_BACKWARD_DIR, MountedWeapon.SAM_BOTH_DIR", true,
         "0, 1, 2"},
        {"return gun:scIsEmpty(), gun.Destroyable, gun.Interactive", true, "true, false, true"},
        {"gun.Destroyable = true gun.Interactive = false return gun.Destroyable, gun.Interactive", true, "true, false"},
        {"gun.Destroyable = 1", false, "setDestroyable: Wrong parameter, expected bool!"},
        {"gun.Interactive = 'x'", false, "setInteractive: Wrong parameter, expected bool!"},
        {"gun.Mesh = {}", false, "setMesh: Wrong parameter, expected string!"},
        {"gun:CreateShootEmitter('a')", false,
         "CreateShootEmitter: Wrong number of parameters, expected 2 parameters (string, string)!"},
        {"gun:CreateShootEmitter({}, 'b')", false, "CreateShootEmitter: Wrong 1. parameter, expected string!"},
        {"gun:CreateShootEmitter('a', {})", false, "CreateShootEmitter: Wrong 2. parameter, expected string!"},
        {"gun:LoadAnimations({})", false, "LoadAnimations: Wrong parameter, expected string!"},
        {"gun:Load3DSound({})", false, "Load3DSound: Wrong parameter, expected string!"},
        {"gun:LoadBulletScript({})", false, "LoadBulletScript: Wrong parameter, expected string!"},
        {"gun:scSetAttackTarget(5)", false, "scSetAttackTarget: Wrong parameter, expected userdata!"},
        {"gun:scSetAttackTarget(target) return gun:scGetAttackTarget().Position.z", true, "20"},
        {"gun:scSetSplineAttackMode('x')", false, "scSetSplineAttackMode: Wrong parameter, expected int!"},
        {"gun:scSetSplineMovementSpeed('x')", false, "scSetSplineMovementSpeed: Wrong parameter, expected float!"},
        {"gun:scSetSplineNumOfRepeat('x')", false, "scSetSplineNumOfRepeat: Wrong parameter, expected int!"},
        {"gun:scSetScriptedShooting(1)", false, "scSetScriptedShooting: Wrong parameter, expected bool!"},
        {"gun:scUseAIWeapon(target)", false, "scUseAIWeapon: Wrong parameter, expected Actor!"},
        {"gun:scGetAITargetPosition(1)", false, "scGetAITargetPosition: Wrong parameter, expected VECTOR3!"},
        {"gun:LoadSpecialAnims('a', 'b')", false,
         "LoadSpecialAnims: Wrong number of parameters, expected 3 parameters (string, string, string)!"},
        {"gun:LoadSpecialAnims('a', {}, 'c')", false, "LoadSpecialAnims: Wrong 2. parameter, expected string!"},
        {"gun:scLoadSpecialAnim({})", false, "scLoadSpecialAnim: Wrong parameter, expected string!"},
        {"gun:scPlaySpecialAnim(1)", false,
         "scPlaySpecialAnim: Wrong number of parameters, expected 2 parameters (int, int)!"},
        {"gun:scPlaySpecialAnim(1, 'x')", false, "scPlaySpecialAnim: Wrong 2. parameter, expected int!"},
        {"gun:scSetSplineAttackMode(MountedWeapon.SAM_FORWARD_DIR) gun:scSetSplineNumOfRepeat(2) "
         "gun:scShootAlways() gun:scSetScriptedShooting(true) gun:scDisableShooting() return gun:scIsEmpty()",
         true, "true"},
    };
    ExpectScriptCases(state, kCases);
    // The wrongly typed assignments come after the valid ones in the table, so these values also
    // show that a refused assignment changes nothing.
    EXPECT_TRUE(gun->getDestroyable());
    EXPECT_FALSE(gun->getInteractive());
    EXPECT_EQ(gun->GetAttackTarget(), target);
    EXPECT_EQ(gun->GetSplineAttackMode(), MountedWeapon::SAM_FORWARD_DIR);
    // The count depends on the mode set before it: forward keeps 2, while both directions would
    // double it to 4.
    EXPECT_EQ(gun->GetSplineRepeats(), 2);
    EXPECT_FALSE(gun->GetShootOnlyIfVisible());
    EXPECT_TRUE(gun->IsScriptedShooting());
    // A repeat count other than zero switches shooting on, so the last case calls
    // scDisableShooting after setting the count; the other way round this would be true.
    EXPECT_FALSE(gun->IsShootingEnabled());
}

}  // namespace
}  // namespace tvk::test
