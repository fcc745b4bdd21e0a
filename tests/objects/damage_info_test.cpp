// The hit description: construction values, the presence mask, and the setters with rules.
#include <gtest/gtest.h>

#include <cstring>

#include "objects/DamageInfo.h"

namespace {

// Checks how a DamageInfo records which of its fields have been set. Setters raise bits in a mask,
// and Has asks about those bits, so a reader can tell a field that was never set from one holding
// a default. The tests go from an empty hit, through setters applied one after another to the same
// hit, to the setters that ignore some inputs.
TEST(DamageInfo, AFreshHitCarriesNothing)
{
    DamageInfo hit;
    EXPECT_EQ(hit.GetMask(), 0u);
    EXPECT_EQ(hit.GetHitId2(), -1);
    EXPECT_EQ(hit.GetHitId1(), -1);
    EXPECT_EQ(hit.GetHitPartIndex(), -1);
    EXPECT_EQ(hit.GetHitZoneSound(), DamageInfo::HIT_ZONE_SOUND_NONE);
    EXPECT_EQ(hit.GetSource(), nullptr);
    EXPECT_EQ(hit.GetHitZoneName(), nullptr);
    // Asking for no bits succeeds even on an empty mask: Has reports that nothing requested is
    // missing, not that something is present.
    EXPECT_TRUE(hit.Has(0));
    EXPECT_FALSE(hit.Has(DamageInfo::DAMAGE));
}

TEST(DamageInfo, EverySetterMarksItsField)
{
    DamageInfo hit;
    struct Step {
        void (*set)(DamageInfo&);
        uint32_t bit;
    };
    // Bits mark that a setter was called, not that the value is useful: a null hit object or
    // source and part index 0 still raise theirs.
    static const Step kSteps[] = {
        {[](DamageInfo& h) { h.SetHitKind(3); }, 0x1},
        {[](DamageInfo& h) { h.SetHitId2(1); }, 0x2},
        {[](DamageInfo& h) { h.SetHitId1(2); }, 0x4},
        {[](DamageInfo& h) { h.SetHitPartIndex(0); }, 0x8},
        {[](DamageInfo& h) { h.SetDamage(1.0f); }, 0x10},
        {[](DamageInfo& h) { h.SetImpulse(1.0f); }, 0x20},
        {[](DamageInfo& h) { h.SetHitPosition(VECTOR3(1.0f)); }, 0x40},
        {[](DamageInfo& h) { h.SetHitNormal(VECTOR3(1.0f)); }, 0x80},
        {[](DamageInfo& h) { h.SetDirection(VECTOR3(1.0f)); }, 0x100},
        {[](DamageInfo& h) { h.SetHitObject(nullptr); }, 0x200},
        {[](DamageInfo& h) { h.SetSource(nullptr); }, 0x400},
        {[](DamageInfo& h) { h.SetSpecialHit(4); }, 0x2000},
        {[](DamageInfo& h) { h.SetExplosionValueA(1.0f); }, 0x4000},
        {[](DamageInfo& h) { h.SetExplosionValueB(1.0f); }, 0x8000},
        {[](DamageInfo& h) { h.SetHitZoneSound(DamageInfo::HIT_ZONE_SOUND_2); }, 0x40000},
        {[](DamageInfo& h) { h.SetHitZoneName("head"); }, 0x80000},
        {[](DamageInfo& h) { h.SetExplosionValueC(1.0f); }, 0x100000},
        {[](DamageInfo& h) { h.SetSourcePosition(VECTOR3(1.0f)); }, 0x200000},
        {[](DamageInfo& h) { h.SetAccuracyDecay(1.0f); }, 0x400000},
        {[](DamageInfo& h) { h.SetHitBucketValue(1.0f); }, 0x1000000},
        {[](DamageInfo& h) { h.SetTargetBreak(true); }, 0x4000000},
        {[](DamageInfo& h) { h.SetHitEffect(7); }, 0x8000000},
        {[](DamageInfo& h) { h.SetShotFromAutoAim(true); }, 0x10000000},
    };
    // The mask accumulates, so comparing it whole shows that a step adds its own bit and clears no
    // earlier one; after three steps it is 0x7.
    uint32_t expected = 0;
    for (const Step& step : kSteps) {
        step.set(hit);
        expected |= step.bit;
        EXPECT_EQ(hit.GetMask(), expected) << std::hex << step.bit;
    }
    // Code reading the explosion centre cannot learn from the mask whether it was set.
    hit.SetExplosionCenter(1.0f, 2.0f, 3.0f);
    EXPECT_EQ(hit.GetMask(), expected) << "the centre has no bit";
    EXPECT_FLOAT_EQ(hit.GetExplosionCenter().z, 3.0f);
}

TEST(DamageInfo, HitZoneSoundsAboveTwoAndNamesOfNullChangeNothing)
{
    DamageInfo hit;
    hit.SetHitZoneSound(DamageInfo::HitZoneSound(3));
    hit.SetHitZoneSound(DamageInfo::HIT_ZONE_SOUND_NONE);
    EXPECT_EQ(hit.GetMask(), 0u);
    EXPECT_EQ(hit.GetHitZoneSound(), DamageInfo::HIT_ZONE_SOUND_NONE);
    hit.SetHitZoneSound(DamageInfo::HIT_ZONE_SOUND_0);
    EXPECT_EQ(hit.GetHitZoneSound(), DamageInfo::HIT_ZONE_SOUND_0);

    char name[] = "leg";
    hit.SetHitZoneName(name);
    // Had the setter kept the pointer, the name would now read "xeg".
    name[0] = 'x';
    EXPECT_STREQ(hit.GetHitZoneName(), "leg") << "a copy";
    hit.SetHitZoneName("torso");
    EXPECT_STREQ(hit.GetHitZoneName(), "torso");
    hit.SetHitZoneName(nullptr);
    EXPECT_STREQ(hit.GetHitZoneName(), "torso");
}

}  // namespace
