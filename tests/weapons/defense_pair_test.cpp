// The paired defence clips on real mixers: the hold plays one description on the first-person
// weapon and on the attacker's skeleton (the attacker's root follows the hands), the lost defence
// plays its pair the same way, and an attacker whose template no weapon has a clip for is released
// on the frame the hold begins, its own clip left playing.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "FirstPersonHost.h"
#include "actors/BaseActor.h"
#include "anim/asAbstractAnimableObject.h"
#include "anim/asActorAnimationMixer.h"
#include "anim/asAnimationDescriptor.h"
#include "anim/asAnimationInstance.h"
#include "anim/asWeaponAnimationMixer.h"
#include "files/XMLClass.h"
#include "foundation/RndGen.h"
#include "objects/ControllableObject.h"
#include "support/AnimFixture.h"
#include "weapons/WeaponActionHost.h"
#include "weapons/wsItemTemplate.h"
#include "weapons/wsModeCreator.h"
#include "weapons/wsModeDefense.h"
#include "weapons/wsWeapon.h"
#include "world/World.h"

namespace tvk::test {
namespace {

constexpr uint32_t kPairAttacker = 700;
constexpr float kPairFrame = 0.05f;
// Where the pair holds the attacker's root bone, and where its own clip holds it.
const VECTOR3 kPairHeld(0.0f, -1.0f, 1.5f);
const VECTOR3 kPairLunge(0.0f, -0.8f, 1.0f);
const VECTOR3 kAnimalPose(0.0f, 0.5f, 0.0f);

// A weapon held in first person by a local player.
class PairedWeapon : public wsWeapon {
private:
    bool IsOwnerFirstPerson() override { return true; }
};

// An attacker of the template the test names.
class PairAttacker : public BaseActor {
public:
    const char* GetTemplateRootPath() override { return "models\\animals\\"; }
};

// The weapon's own answers for the clips and the attacker; only the object lookup, the damage and
// the game rules are the test's.
class PairWorld : public WeaponActionHost {
public:
    PairWorld() { Install(this); }
    ~PairWorld() override { Install(nullptr); }
    PairWorld(const PairWorld&) = delete;
    PairWorld& operator=(const PairWorld&) = delete;
    BaseObject* FindObject(uint32_t id) override
    {
        auto found = objects.find(id);
        return found == objects.end() ? nullptr : found->second;
    }
    float DamageOwner(ControllableObject*, float damage) override
    {
        damage_taken += damage;
        return 100.0f;
    }
    void AddStat(const char*, int32_t) override {}
    void ShowDeathScreen() override {}

    std::map<uint32_t, BaseObject*> objects;
    float damage_taken = 0.0f;
};

ClipDescription PairHandsClip(float seconds, const VECTOR3& arm)
{
    ClipDescription clip;
    clip.fps = 20;
    clip.frame_count = uint32_t(seconds * 20.0f + 0.5f) + 1;
    clip.nodes = {ConstantNode("arm_r", arm, QUAT(0, 0, 0, 1))};
    return clip;
}

// A paired clip: the hands' arm and the attacker's two bones, one clip.
ClipDescription PairClip(float seconds, const VECTOR3& arm, const VECTOR3& held)
{
    ClipDescription clip = PairHandsClip(seconds, arm);
    clip.nodes.push_back(ConstantNode("bone0", held, QUAT(0, 0, 0, 1)));
    clip.nodes.push_back(ConstantNode("bone1", VECTOR3(0.0f, 0.1f, 0.0f), QUAT(0, 0, 0, 1)));
    return clip;
}

class DefensePair : public ::testing::Test {
protected:
    DefensePair()
    {
        g_global_rnd.Seed(7);
        fixture.WriteClip("anims/default.ani", PairHandsClip(2.0f, VECTOR3(0.25f, 1.45f, 0.0f)));
        fixture.WriteClip("anims/defense_down.ani", PairHandsClip(0.3f, VECTOR3(0.1f, 1.6f, 0.3f)));
        fixture.WriteClip("anims/defense_up.ani", PairHandsClip(0.3f, VECTOR3(0.2f, 1.5f, 0.1f)));
        fixture.WriteClip("anims/wolf_defense.ani", PairClip(1.0f, VECTOR3(0.0f, 1.7f, 0.4f), kPairHeld));
        fixture.WriteClip("anims/wolf_defense_failed.ani", PairClip(1.0f, VECTOR3(0.3f, 1.2f, 0.2f), kPairLunge));
        fixture.WriteText("anims/rifle.def", "#animation\n{\n"
                                             "file = anims/default.ani\ncategories = default\n"
                                             "file = anims/defense_down.ani\ncategories = defense_down\n"
                                             "file = anims/wolf_defense.ani\ncategories = defense, wolf\n"
                                             "file = anims/wolf_defense_failed.ani\ncategories = defense_failed, wolf\n"
                                             "file = anims/defense_up.ani\ncategories = defense_up\n"
                                             "}\n");
        ClipDescription own;
        own.fps = 20;
        own.frame_count = 41;
        own.nodes = {ConstantNode("bone0", kAnimalPose, QUAT(0, 0, 0, 1)),
                     ConstantNode("bone1", VECTOR3(0.0f, 0.1f, 0.0f), QUAT(0, 0, 0, 1))};
        fixture.WriteClip("anims/animal_idle.ani", own);
        fixture.WriteText("anims/animal.def", "#animation\n{\nfile = anims/animal_idle.ani\ncategories = idle\n}\n");

        hands.SetMeshContainer(fixture.Figure());
        hands.SetAnimationDescriptorPath("anims/rifle.def");
        auto* body = new asActorAnimationMixer();
        attacker.SetAnimationMixer(body);
        body->SetMeshContainer(fixture.Container("models/animal.msh", ChainMesh(2)));
        body->SetAnimationDescriptorPath("anims/animal.def");
        EXPECT_TRUE(fixture.settle());
        body->PlayAnimationV(asAnimationMixer::AM_MASTER, 1, "idle");
        hands.PlayAnimationV(asAnimationMixer::AM_MASTER, 1, "default");

        wsModeCreator::RegisterDefaults();
        weapon.Initialize();
        weapon.SetOwner(&owner);
        weapon.setInputType(INPUT_LOCAL_PLAYER);
        XMLClass xml;
        if (xml.Read("<?xml version=\"1.0\"?>\n<weapon><wsModeDefense/></weapon>\n", 0) == 0) weapon.ParseXMLElement(&xml);
        defense = dynamic_cast<wsModeDefense*>(weapon.GetMode(WS_WM_DEFENSE));
        inventory.weapon = &weapon;
        inventory.mixer = &hands;
        attacker.SetID(kPairAttacker);
        world.objects[kPairAttacker] = &attacker;
        // The hands stand somewhere in the world: the attacker's root must follow.
        MATRIX4 root = MATRIX4::IdentityMatrix;
        root.SetTranslation(VECTOR3(4.0f, 1.0f, -2.0f));
        hands.SetRootMatrix(root);
    }
    ~DefensePair() override
    {
        wsModeDefense::ResetStatics();
        wsItemTemplate::DestroyAll();
        wsWeapon::ResetStatics();
        wsModeCreator::ResetList();
    }

    void Start(const char* kind)
    {
        attacker.setXMLTemplate(kind);
        defense->StartDefense(&attacker, VECTOR3(1.0f, 0.0f, 2.0f), -1, false);
        weapon.ProcessModeChange();
    }
    // One frame in the game's order: the clock, the weapon, then both mixers.
    void Frame()
    {
        now += kPairFrame;
        clock.SetTimeValue(now);
        weapon.ClearRequests();
        weapon.AdvanceTime(kPairFrame);
        hands.AdvanceTime(kPairFrame);
        attacker.GetAnimationMixer()->AdvanceTime(kPairFrame);
    }
    // Frames until the defence is in `state` (at most `limit`); false when it never was.
    bool RunUntil(wsModeBase::ModeState state, int limit = 60)
    {
        for (int i = 0; i < limit; ++i) {
            if (weapon.GetActiveMode() == defense && defense->GetState() == state) return true;
            Frame();
        }
        return false;
    }
    // The clip of the categories on the weapon's descriptor.
    const asAnimationDescription* Pair(const char* category, const char* kind)
    {
        const int32_t index = hands.GetAnimationIndex(2, category, kind);
        return hands.GetAnimationDescriptor()->GetAnimationDescription(index);
    }
    asAnimation* OnHands() { return hands.GetPlayingAnimation() ? hands.GetPlayingAnimation()->GetClip() : nullptr; }
    // The attacker's newest clip: a description played without an index of its own descriptor
    // leaves the mixer's playing index at none, so the chain is asked.
    asAnimationInstance* AttackerNewest()
    {
        asAbstractAnimableObject* chain = attacker.GetAnimationMixer()->GetAnimableObject();
        return chain && chain->GetAnimationCount() > 0 ? chain->GetAnimation(0) : nullptr;
    }
    asAnimation* OnAttacker() { return AttackerNewest() ? AttackerNewest()->GetClip() : nullptr; }
    // The attacker's root bone in the world.
    VECTOR3 AttackerBone()
    {
        VECTOR3 position(0.0f, 0.0f, 0.0f);
        asAbstractAnimableObject* animable = attacker.GetAnimationMixer()->GetAnimableObject();
        EXPECT_TRUE(animable && animable->GetAffineParts("bone0", &position, nullptr));
        return position;
    }

    AnimFixture fixture;
    World clock{true};
    asWeaponAnimationMixer hands;
    ControllableObject owner;
    PairedWeapon weapon;
    FirstPersonHost inventory;
    PairWorld world;
    PairAttacker attacker;
    wsModeDefense* defense = nullptr;
    float now = 0.0f;
};

void ExpectAt(const VECTOR3& a, const VECTOR3& b, const char* what)
{
    EXPECT_NEAR(a.x, b.x, 1e-3f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-3f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-3f) << what;
}

TEST_F(DefensePair, TheHoldPlaysOneDescriptionOnTheWeaponAndOnTheAttackersSkeleton)
{
    ASSERT_NE(defense, nullptr);
    const asAnimationDescription* pair = Pair("defense", "wolf");
    ASSERT_NE(pair, nullptr);
    Start("wolf");
    ASSERT_TRUE(RunUntil(wsModeBase::WS_MS_ACTIVE));
    ASSERT_TRUE(defense->IsHolding());
    EXPECT_EQ(OnHands(), pair->clip.get());
    EXPECT_EQ(hands.GetPlayingAnimationIndex(), hands.GetAnimationIndex(2, "defense", "wolf"));
    EXPECT_EQ(hands.GetPlayingAnimationType(), asAnimationMixer::AM_SLAVE);
    EXPECT_EQ(OnAttacker(), pair->clip.get()) << "the attacker plays the weapon's description";
    EXPECT_EQ(attacker.GetAnimationMixer()->GetPlayingAnimationType(), asAnimationMixer::AM_ULTIMATE);
    // The attacker's skeleton takes the pair's pose about the hands' root.
    ExpectAt(AttackerBone(), VECTOR3(4.0f, 1.0f, -2.0f) + kPairHeld, "held at the hands");

    // Through the hold the two play in step, the attacker's root following the hands.
    MATRIX4 moved = MATRIX4::IdentityMatrix;
    moved.SetTranslation(VECTOR3(5.0f, 1.0f, -2.0f));
    hands.SetRootMatrix(moved);
    Frame();
    ASSERT_EQ(defense->GetState(), wsModeBase::WS_MS_ACTIVE);
    EXPECT_EQ(OnAttacker(), pair->clip.get());
    ASSERT_TRUE(AttackerNewest() && hands.GetPlayingAnimation());
    EXPECT_NEAR(AttackerNewest()->GetTimePos(), hands.GetPlayingAnimation()->GetTimePos(), 1e-5f);
    attacker.GetAnimationMixer()->AdvanceTime(0.0f);
    ExpectAt(AttackerBone(), VECTOR3(5.0f, 1.0f, -2.0f) + kPairHeld, "moved with the hands");

    // The pair ends on both; the weapon lowers with "defense_up" and the mode ends.
    ASSERT_TRUE(RunUntil(wsModeBase::WS_MS_LEAVING));
    EXPECT_FALSE(defense->IsHolding());
    EXPECT_EQ(hands.GetPlayingAnimationIndex(), hands.GetAnimationIndex(1, "defense_up"));
    for (int i = 0; i < 40 && weapon.GetActiveMode(); ++i) Frame();
    EXPECT_EQ(weapon.GetActiveMode(), nullptr);
    EXPECT_EQ(world.damage_taken, 0.0f);
}

TEST_F(DefensePair, ALostDefensePlaysTheFailedPairOnBoth)
{
    const asAnimationDescription* failed = Pair("defense_failed", "wolf");
    ASSERT_NE(failed, nullptr);
    Start("wolf");
    ASSERT_TRUE(RunUntil(wsModeBase::WS_MS_ACTIVE));
    ASSERT_TRUE(defense->OnEvent("OnDefenseFailed", nullptr));
    EXPECT_EQ(OnHands(), failed->clip.get());
    EXPECT_EQ(OnAttacker(), failed->clip.get());
    // Past its half-second blend, the attacker holds the failed pair's pose alone.
    for (int i = 0; i < 12; ++i) Frame();
    ASSERT_EQ(OnAttacker(), failed->clip.get());
    ExpectAt(AttackerBone(), VECTOR3(4.0f, 1.0f, -2.0f) + kPairLunge, "the lunge of the failed pair");
    for (int i = 0; i < 40 && weapon.GetActiveMode(); ++i) Frame();
    EXPECT_EQ(weapon.GetActiveMode(), nullptr);
    EXPECT_EQ(world.damage_taken, wsModeDefense::kFailedDamage);
}

// No weapon has a defence clip for a deer: the hold is released on the frame it begins, the deer
// keeps its own clip and the weapon lowers at once.
TEST_F(DefensePair, AnAttackerWithoutAPairIsReleasedOnTheFrameTheHoldBegins)
{
    ASSERT_EQ(Pair("defense", "deer"), nullptr);
    asAnimation* own = OnAttacker();
    ASSERT_NE(own, nullptr);
    Start("deer");
    EXPECT_EQ(defense->GetAttackerTemplate(), "deer");
    ASSERT_TRUE(RunUntil(wsModeDefense::WS_MS_TURNING));
    while (defense->GetState() == wsModeDefense::WS_MS_TURNING) Frame();
    EXPECT_EQ(defense->GetState(), wsModeBase::WS_MS_LEAVING);
    EXPECT_FALSE(defense->IsHolding());
    EXPECT_EQ(hands.GetPlayingAnimationIndex(), hands.GetAnimationIndex(1, "defense_up"));
    EXPECT_EQ(OnAttacker(), own) << "the attacker plays nothing of the weapon's";
    for (int i = 0; i < 40 && weapon.GetActiveMode(); ++i) Frame();
    EXPECT_EQ(weapon.GetActiveMode(), nullptr);
}

}  // namespace
}  // namespace tvk::test
