// The animal controller: its template element and global bucket parameters, hit reactions rationed
// by the hit bucket and by nails, zones, death by a death clip or as a ragdoll, tilt clips, the
// lock-aim spring, that an animal carries no weapon, and a restored animal going on as the saved one.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "anim/asAnimalTiltAnimableObject.h"
#include "controllers/AnimalControllerFixture.h"
#include "controllers/ArmedFixture.h"
#include "controllers/ControllerSaveSeeds.h"
#include "controllers/PlayerBulletLink.h"
#include "objects/GeometricObject.h"
#include "objects/ObjectTypes.h"
#include "foundation/RndGen.h"

namespace tvk::test {
namespace {

// One frame at 30 frames per second, for the test that calls the controller's AdvanceTime
// directly.
constexpr float kFrame = 1.0f / 30.0f;

class AnimalControllerTest : public ::testing::Test {
protected:
    AnimalControllerTest()
    {
        // Seeded before the animal is added, since building an animal and choosing its clips may
        // draw from the global generator.
        g_global_rnd.Seed(5);
        deer = fixture.AddAnimal(1);
        // Starts at 1 s so that a reaction at the current time differs from 0, the last reaction
        // time of an animal that has not reacted yet.
        At(1.0f);
    }
    csControllerAnimal& ctl() { return AnimalControllerFixture::Animal(*deer); }
    void At(float seconds) { fixture.scene.world.SetTimeValue(seconds); }
    float Now() { return fixture.scene.world.GetTimeValue(); }
    // `side` is the offset from the bone along its own Y axis, `distance` how far away the shot
    // came from, and `bucket` the amount the hit adds to the hit bucket.
    void HitOn(DamageInfo& hit, const char* bone, float side, float distance, float bucket)
    {
        AnimalControllerFixture::HitOn(hit, *deer, bone, side, distance, bucket);
    }
    std::string Playing() { return fixture.PlayingCategories(*deer); }
    // Searches for a part of the text, so a short name also matches longer categories that contain
    // it.
    bool Has(const std::string& categories, const char* name) { return categories.find(name) != std::string::npos; }

    AnimalControllerFixture fixture;
    Actor* deer = nullptr;
};

TEST_F(AnimalControllerTest, TheTemplateElementIsReadWithItsDefaults)
{
    const csControllerAnimal::Params& p = ctl().GetParams();
    // These come from the fixture's default template element. The bare element further down gives
    // the opposite flags and other distances, which shows that the values were read and are not
    // just defaults.
    EXPECT_TRUE(p.die_animation_enabled);
    EXPECT_FALSE(p.die_animation_for_grenade);
    EXPECT_FALSE(p.die_animation_for_special);
    EXPECT_TRUE(p.ragdoll_after_death_animation);
    EXPECT_EQ(p.min_stumble_dist, 2.0f);
    EXPECT_EQ(p.max_stumble_dist, 12.0f);
    EXPECT_EQ(p.nail_max_dist, 5.0f);
    EXPECT_EQ(p.nail_probability, 1.0f);
    // No file of global parameters: the built-in ones, and the file is looked for again next time.
    EXPECT_EQ(p.bucket_treshold, 40.0f);
    EXPECT_EQ(p.bucket_randomness, 0.0f);
    EXPECT_EQ(p.bucket_decrease_rate, 10.0f);
    // The flag is static and shared by all animals. It stays false while there is no file, so a
    // file that appears later is still picked up.
    EXPECT_FALSE(csControllerAnimal::s_params_loaded);

    const auto& zones = ctl().GetZones();
    ASSERT_EQ(zones.size(), 5u);
    EXPECT_EQ(zones[0].name, "head_zone");
    // Bones are kept as hashes of their names, and `sides` runs parallel to `bones`: entry i says
    // on which side of bone i the hit must lie.
    EXPECT_EQ(zones[0].bones, std::vector<uint32_t>{CalcStringCRC32("head")});
    EXPECT_EQ(zones[0].sides, std::vector<int32_t>{csControllerAnimal::kSideBoth});
    EXPECT_EQ(zones[1].sides, std::vector<int32_t>{csControllerAnimal::kSideLeft});
    EXPECT_TRUE(zones[2].no_animation);
    EXPECT_EQ(zones[3].sides, std::vector<int32_t>{csControllerAnimal::kSideRight});

    // An element without any attributes shows the defaults of the controller itself.
    Actor* plain = fixture.AddAnimal(2, "<controller/>");
    const csControllerAnimal::Params& d = AnimalControllerFixture::Animal(*plain).GetParams();
    EXPECT_FALSE(d.die_animation_enabled);
    EXPECT_TRUE(d.die_animation_for_grenade);
    EXPECT_EQ(d.max_stumble_dist, 100.0f);
    EXPECT_EQ(d.min_stumble_probability, 0.5f);
    EXPECT_EQ(d.nail_max_dist, 6.0f);
    EXPECT_FLOAT_EQ(d.nail_probability, 0.2f);
}

TEST_F(AnimalControllerTest, BucketParametersBelowZeroTakeTheGlobalFile)
{
    // Written before the animal is added, because the file is read while the controller element is
    // parsed.
    fixture.anim.WriteText("models/animal_controller_global.xml",
                           "<?xml version=\"1.0\"?><parameters><hit_params bucket_treshold=\"30\" "
                           "bucket_randomness=\"0.25\" bucket_decrease_rate=\"4\"/></parameters>");
    Actor* global = fixture.AddAnimal(2, "<controller/>");
    EXPECT_TRUE(csControllerAnimal::s_params_loaded);
    const csControllerAnimal::Params& g = AnimalControllerFixture::Animal(*global).GetParams();
    EXPECT_EQ(g.bucket_treshold, 30.0f);
    EXPECT_EQ(g.bucket_randomness, 0.25f);
    EXPECT_EQ(g.bucket_decrease_rate, 4.0f);
    // Only the threshold is given, so 55 replaces the global 30 while the decrease rate still
    // comes from the file as 4.
    Actor* own = fixture.AddAnimal(3, "<controller><hit_params bucket_treshold=\"55\"/></controller>");
    const csControllerAnimal::Params& o = AnimalControllerFixture::Animal(*own).GetParams();
    EXPECT_EQ(o.bucket_treshold, 55.0f);
    EXPECT_EQ(o.bucket_decrease_rate, 4.0f);
    // A reset has the file read again by the next parse.
    AnimalControllerFixture::Animal(*own).ResetState(false);
    EXPECT_FALSE(csControllerAnimal::s_params_loaded);
}

TEST_F(AnimalControllerTest, AValueOf15ReactsOnTheThirdHitAndThePauseDrainsTheBucket)
{
    // The bucket grows 15, 30, 45 against a threshold of 40, so the third hit is the first to
    // react. The default randomness of 0 keeps the threshold at exactly 40; with any other value
    // the count of hits could vary.
    for (int i = 1; i <= 3; ++i) {
        DamageInfo hit;
    HitOn(hit, "head", 0.0f, 20.0f, 15.0f);
        const float before = ctl().GetLastHitReactionTime();
        ctl().Hit(hit);
        if (i < 3) {
            EXPECT_EQ(ctl().GetHitBucket(), 15.0f * float(i)) << i;
            EXPECT_EQ(ctl().GetLastHitReactionTime(), before) << i;
        }
    }
    EXPECT_EQ(ctl().GetLastHitReactionTime(), 1.0f);
    // The reaction empties the bucket completely and does not merely take off the threshold, which
    // would leave 5.
    EXPECT_EQ(ctl().GetHitBucket(), 0.0f);
    // Beyond the largest stumble distance the stumble probability is 0: a knock-down.
    EXPECT_TRUE(Has(Playing(), "hit_knock_down")) << Playing();
    // The next ordinary reaction is allowed one second after this one at 1.0.
    EXPECT_FLOAT_EQ(ctl().GetNextHitTime(), 2.0f);

    // Thirty frames are one second, and at a decrease rate of 10 per second 25 falls to 15.
    ctl().SetHitBucket(25.0f);
    fixture.Advance(*deer, 30);
    EXPECT_NEAR(ctl().GetHitBucket(), 15.0f, 1e-3f);
}

TEST_F(AnimalControllerTest, CloseHitsStumbleAndFarOnesKnockDown)
{
    struct Case {
        float distance;
        const char* expected;
    };
    // The distances lie outside the template's stumble range of 2 to 12 on either side, so the
    // outcome does not depend on a random draw. The bucket value of 50 is above the threshold of
    // 40, so a single hit reacts.
    for (const Case& c : {Case{1.0f, "hit_stumble"}, Case{20.0f, "hit_knock_down"}}) {
        // The id is derived from the distance, giving 11 and 30, so neither clashes with the other
        // or with the animal of the fixture.
        Actor* animal = fixture.AddAnimal(10 + uint32_t(c.distance));
        DamageInfo hit;
        AnimalControllerFixture::HitOn(hit, *animal, "head", 0.0f, c.distance, 50.0f);
        AnimalControllerFixture::Animal(*animal).Hit(hit);
        const std::string playing = fixture.PlayingCategories(*animal);
        EXPECT_TRUE(Has(playing, c.expected)) << c.distance << ": " << playing;
    }
}

TEST_F(AnimalControllerTest, ANailInterruptsARunningHitAndAFarHitWaits)
{
    DamageInfo first;
    // From 20 units this is beyond the nail distance, so it is an ordinary reaction, and the next
    // one has to wait until its time has come.
    HitOn(first, "head", 0.0f, 20.0f, 50.0f);
    ctl().Hit(first);
    ASSERT_EQ(ctl().GetLastHitReactionTime(), 1.0f);
    const int32_t reaction = ctl().GetHitAnimation();
    ASSERT_GE(reaction, 0);

    // 0.2 s after the reaction the wait still runs, so only a nail can get through. The template's
    // nail distance is 5 with probability 1: a hit from 7 units never nails and one from 3 units
    // does so for certain.
    At(1.2f);
    DamageInfo far;
    HitOn(far, "head", 0.0f, 7.0f, 50.0f);
    ctl().Hit(far);
    EXPECT_EQ(ctl().GetLastHitReactionTime(), 1.0f) << "7 units: waits for the next allowed hit";
    DamageInfo near;
    HitOn(near, "head", 0.0f, 3.0f, 50.0f);
    ctl().Hit(near);
    EXPECT_FLOAT_EQ(ctl().GetLastHitReactionTime(), 1.2f) << "3 units: nailed";
    EXPECT_EQ(ctl().GetHitAnimation(), reaction) << "the running hit clip plays again";

    // More than a second after the nail at 1.2 the wait is over, and the same 7 units that were
    // held back before now give a reaction.
    At(2.3f);
    DamageInfo later;
    HitOn(later, "head", 0.0f, 7.0f, 50.0f);
    ctl().Hit(later);
    EXPECT_FLOAT_EQ(ctl().GetLastHitReactionTime(), 2.3f);
}

TEST_F(AnimalControllerTest, ALoopingHitEndsIntoTheMaster)
{
    DamageInfo leg;
    // The left side of this bone belongs to a zone whose hit clip loops, so the end has to come
    // from a time and not from the clip.
    HitOn(leg, "arm_l", 0.2f, 1.0f, 50.0f);
    ctl().Hit(leg);
    ASSERT_TRUE(Has(Playing(), "legs_zone")) << Playing();
    EXPECT_TRUE(ctl().IsHitLooping());
    // The hit came at 1.0: the loop lasts 0.4 s and the next reaction is allowed after 0.8 s,
    // which leaves a pause between the two.
    EXPECT_FLOAT_EQ(ctl().GetHitLoopEndTime(), 1.4f);
    EXPECT_FLOAT_EQ(ctl().GetNextHitTime(), 1.8f);
    // Fifteen frames take the clock to 1.5, just past the end of the loop at 1.4.
    fixture.Advance(*deer, 15);
    EXPECT_FALSE(ctl().IsHitLooping());
    EXPECT_TRUE(Has(Playing(), "master")) << Playing();
}

TEST_F(AnimalControllerTest, ZonesFollowBonesAndTheirSides)
{
    struct Case {
        const char* bone;
        float side;
        const char* zone;
    };
    // The two arm bones appear with both signs, because the side decides the zone: arm_l on its
    // left is legs_zone, but on its right no zone claims it and it falls to hit_zone_rest. arm_r
    // belongs to a different zone on each side.
    const Case cases[] = {
        {"head", 0.2f, "head_zone"},  {"arm_l", 0.2f, "legs_zone"},  {"arm_l", -0.2f, "hit_zone_rest"},
        {"arm_r", -0.2f, "tail_zone"}, {"arm_r", 0.2f, "wing_zone"}, {"root", 0.0f, "hit_zone_rest"},
    };
    for (const Case& c : cases) {
        VECTOR3 bone;
        QUAT rotation;
        ASSERT_TRUE(deer->GetAnimationMixer()->GetAnimableObject()->GetAffineParts(CalcStringCRC32(c.bone), &bone,
                                                                                  &rotation));
        // The point lies `side` along the bone's rotated Y axis, so the sign keeps its meaning
        // whatever the bone's orientation in the pose.
        const VECTOR3 at = bone + rotation * VECTOR3(0.0f, c.side, 0.0f);
        EXPECT_STREQ(ctl().ZoneOf(CalcStringCRC32(c.bone), bone, rotation, at), c.zone) << c.bone << " " << c.side;
    }
}

TEST_F(AnimalControllerTest, TheDeathClipHandsOverToTheRagdollAndTheDyingAnimalStandsStill)
{
    // The animal walks when it dies. Without that movement, the check that it stands still
    // afterwards would prove nothing.
    ASSERT_TRUE(ctl().Move(MT_WALK, MDT_FORWARD, 0));
    fixture.Advance(*deer, 5);
    DamageInfo kill;
    HitOn(kill, "head", 0.0f, 20.0f, 0.0f);
    // The animal marks itself destroyed before its controller's death.
    deer->SetDestroyed(true);
    ctl().Die(kill);
    ASSERT_TRUE(ctl().IsDying());
    EXPECT_TRUE(Has(Playing(), "death")) << Playing();
    const float end = ctl().GetDeathEndTime();
    // The end is an absolute time, half a second from now, and the ragdoll takes over when the
    // clock passes it.
    EXPECT_FLOAT_EQ(end, Now() + 0.5f);

    const VECTOR3 still = ctl().GetPosition();
    const float lastReaction = ctl().GetLastHitReactionTime();
    const float bucket = ctl().GetHitBucket();
    // A hit from 1 unit with a bucket value above the threshold would make a living animal react
    // at once, so only the dying state can hold it back.
    DamageInfo late;
    HitOn(late, "head", 0.0f, 1.0f, 50.0f);
    ctl().Hit(late);
    EXPECT_EQ(ctl().GetHitBucket(), bucket + 50.0f) << "the bucket still fills";
    EXPECT_EQ(ctl().GetLastHitReactionTime(), lastReaction) << "but a dying animal does not react";
    // Ten frames are a third of a second, still inside the clip of 0.5 s. The animal must not have
    // moved in the plane, and its capsule is still in the physics world; the height is not
    // compared.
    fixture.Advance(*deer, 10);
    EXPECT_EQ(ctl().GetPosition().x, still.x);
    EXPECT_EQ(ctl().GetPosition().z, still.z);
    EXPECT_TRUE(ctl().IsCapsuleInPhysics());

    // Sixteen frames in all are about 0.53 s, just past the end of the clip. The hand-over takes
    // the capsule out of the physics world and clears the dying state.
    fixture.Advance(*deer, 6);
    EXPECT_FALSE(ctl().IsCapsuleInPhysics());
    EXPECT_FALSE(ctl().IsDying());
    EXPECT_EQ(ctl().GetMovementType(), MT_STAND) << "the ragdoll's reset";
}

TEST_F(AnimalControllerTest, DeathByZone)
{
    struct Case {
        const char* name;
        const char* bone;
        float side;
        // The marker is -2 and not -1 because -1 is a part index with a meaning of its own: a hit
        // on no part.
        int32_t part;  // -2: the bone's own part
        bool clip;
        float minEnd;
        float maxEnd;
    };
    // For the rows with a clip the last two numbers bound the time until the ragdoll. The death
    // clip ends after exactly 0.5 s, while the knock-down clip that stands in for a missing death
    // clip may end between 0.6 and 0.8 s.
    const Case cases[] = {
        {"a death clip", "head", 0.0f, -2, true, 0.5f, 0.5f},
        {"no_animation: a ragdoll at once", "spine", 0.0f, -2, false, 0.0f, 0.0f},
        {"a knock-down hit serves as death", "arm_r", -0.2f, -2, true, 0.6f, 0.8f},
        {"neither death nor hit: a ragdoll", "arm_r", 0.2f, -2, false, 0.0f, 0.0f},
        {"a part outside the mesh is the rest of the body", "head", 0.0f, 1000, true, 0.5f, 0.5f},
    };
    uint32_t id = 20;
    for (const Case& c : cases) {
        // Death cannot be undone within a row's test, so each row gets its own animal.
        Actor* animal = fixture.AddAnimal(id++);
        csControllerAnimal& animalCtl = AnimalControllerFixture::Animal(*animal);
        DamageInfo kill;
        AnimalControllerFixture::HitOn(kill, *animal, c.bone, c.side, 10.0f, 0.0f);
        if (c.part != -2) kill.SetHitPartIndex(c.part);
        // Returns whether a clip was started. On false the animal has not begun to die.
        EXPECT_EQ(animalCtl.AnimalAnimationDie(kill), c.clip) << c.name;
        if (c.clip) {
            EXPECT_TRUE(animalCtl.IsDying()) << c.name;
            EXPECT_GE(animalCtl.GetDeathEndTime(), Now() + c.minEnd - 1e-4f) << c.name;
            EXPECT_LE(animalCtl.GetDeathEndTime(), Now() + c.maxEnd + 1e-4f) << c.name;
            continue;
        }
        // AnimalAnimationDie found no clip, so Die goes to the ragdoll directly: no dying phase,
        // the capsule is gone at once and the mixer is driven by physics.
        animalCtl.Die(kill);
        EXPECT_FALSE(animalCtl.IsDying()) << c.name;
        EXPECT_FALSE(animalCtl.IsCapsuleInPhysics()) << c.name;
        EXPECT_TRUE(animal->GetAnimationMixer()->IsDynamic()) << c.name;
    }
}

// Says every bullet is of the one type the test sets.
class BulletTypes : public PlayerBulletLink {
public:
    // The link is global. It is installed for the lifetime of this object and cleared by the
    // destructor, so later tests do not call into a dead object.
    BulletTypes() { Install(this); }
    ~BulletTypes() override { Install(nullptr); }
    // A copy would not install itself, but its destructor would still clear the link under the
    // original.
    BulletTypes(const BulletTypes&) = delete;
    BulletTypes& operator=(const BulletTypes&) = delete;
    // The answer is the same for any object, and fields of `out` other than the type stay as the
    // caller set them.
    bool Describe(BaseObject&, PlayerBulletInfo& out) override
    {
        out.bullet_type = type;
        return true;
    }
    uint32_t type = 0;
};

TEST_F(AnimalControllerTest, ExplosionsPlayNoDeathClipWhereTheTemplateSaysSo)
{
    BulletTypes bullets;
    GeometricObject bullet;
    // The source has to be of the bullet type for the controller to take it as a bullet at all.
    bullet.SetType(OT_BULLET);
    struct Case {
        const char* name;
        uint32_t type;
        float radius;  // < 0: none
        bool clip;
    };
    // The template switches death clips off for grenades and for special hits. Either sign of an
    // explosion is enough: the bullet's type, or a radius on the hit. A radius of 0.1 is too small
    // to count and 0.5 is not.
    const Case cases[] = {
        {"a plain bullet", 0, -1.0f, true},
        {"an explosive bullet", 1, -1.0f, false},
        {"a bullet with an explosion radius of 0.5", 0, 0.5f, false},
        {"a bullet with an explosion radius of 0.1", 0, 0.1f, true},
    };
    uint32_t id = 40;
    for (const Case& c : cases) {
        Actor* animal = fixture.AddAnimal(id++);
        bullets.type = c.type;
        DamageInfo kill;
        AnimalControllerFixture::HitOn(kill, *animal, "head", 0.0f, 10.0f, 0.0f);
        kill.SetSource(&bullet);
        // A negative radius leaves the value unset, which is not the same as setting it to 0.
        if (c.radius >= 0.0f) kill.SetExplosionValueB(c.radius);
        EXPECT_EQ(AnimalControllerFixture::Animal(*animal).AnimalAnimationDie(kill), c.clip) << c.name;
    }
}

TEST_F(AnimalControllerTest, HitsWithoutPartPositionOrDirectionDoNotReactOrPlayADeath)
{
    DamageInfo partless;
    partless.SetHitPosition(VECTOR3(0.0f, 1.0f, 0.0f));
    partless.SetDirection(VECTOR3(0.0f, 0.0f, 1.0f));
    // Far above the threshold of 40, so the amount in the bucket cannot be the reason for the
    // missing reaction.
    partless.SetHitBucketValue(100.0f);
    ctl().Hit(partless);
    // The bucket is filled before the hit is checked for a part, and as no reaction follows it is
    // not emptied.
    EXPECT_EQ(ctl().GetHitBucket(), 100.0f);
    EXPECT_EQ(ctl().GetLastHitReactionTime(), 0.0f);
    EXPECT_FALSE(ctl().AnimalAnimationDie(partless));
    DamageInfo none;
    HitOn(none, "head", 0.0f, 10.0f, 0.0f);
    // -1 means that no part was hit and gives no death clip. An index outside the mesh, such as
    // 1000 in DeathByZone, is treated as the rest of the body instead.
    none.SetHitPartIndex(-1);
    EXPECT_FALSE(ctl().AnimalAnimationDie(none));
}

TEST_F(AnimalControllerTest, AnAnimalHasNoWeaponToAimOrShootWith)
{
    // Offers a weapon to whoever asks the inventory. Without it the null results below would only
    // show that there was no weapon to be had.
    InventoryDouble inventory;
    EXPECT_EQ(ctl().GetWeapon(), nullptr);
    EXPECT_EQ(ctl().GetActiveWeapon(), nullptr);
    // Puts the animal in the aiming state, so that CanShoot and Shoot are not refused merely
    // because it is not aiming.
    ctl().SetAnimState(AAS_AIM_TYPE, AT_AIM);
    const VECTOR3 point(0.0f, 1.0f, 5.0f);
    EXPECT_FALSE(ctl().CanShoot());
    EXPECT_FALSE(ctl().Shoot(1.0f, false, nullptr, -1, nullptr, nullptr));
    EXPECT_FALSE(ctl().AimTo(&point, nullptr));
    // The inventory's weapon recorded no call, so the refusals came before anything reached it.
    EXPECT_TRUE(inventory.weapon.calls.empty());
    // The same actor with the AI controller would be handed the weapon.
    Actor* soldier = fixture.AddActor(2);
    // The same inventory serves an AI soldier, which proves that the double works and the
    // difference lies in the animal controller.
    EXPECT_NE(AIControllerFixture::Controller(*soldier).GetActiveWeapon(), nullptr);
}

TEST_F(AnimalControllerTest, TheLockAimPointLagsBehindTheCentre)
{
    // The spring works on an offset from the animal's position, so the expected point below is the
    // position plus a share of this vector.
    const VECTOR3 target = deer->GetCenterPosition() - ctl().GetPosition();
    ctl().UpdateLockAimPos(0.5f);
    // velocity = target x 0.5, less a fifth; the offset takes the velocity.
    const VECTOR3 expected = ctl().GetPosition() + target * 0.4f;
    EXPECT_NEAR(ctl().GetLockAimPos().x, expected.x, 1e-5f);
    EXPECT_NEAR(ctl().GetLockAimPos().y, expected.y, 1e-5f);
    EXPECT_NEAR(ctl().GetLockAimPos().z, expected.z, 1e-5f);
    // The first step covers 0.4 of the way. Repeated steps have to damp out on the centre and not
    // swing around it; 400 are ample for the tolerance of 0.001.
    for (int i = 0; i < 400; ++i) ctl().UpdateLockAimPos(0.5f);
    const VECTOR3 centre = deer->GetCenterPosition();
    EXPECT_NEAR(ctl().GetLockAimPos().y, centre.y, 1e-3f) << "it settles on the centre";
}

TEST_F(AnimalControllerTest, TiltClipsFollowTheMovement)
{
    // The component is looked up by name and the cast gives null if it is missing or of another
    // type, hence the assertion before its use.
    auto* tilt = dynamic_cast<asAnimalTiltAnimableObject*>(
        deer->GetAnimationMixer()->GetAnimableObject()->GetComponent("AnimalTilt"));
    ASSERT_NE(tilt, nullptr);
    // The first frame builds the tilt clips; before it there are no sets to look at.
    ctl().AdvanceTime(kFrame);
    ASSERT_TRUE(ctl().AreTiltAnimationsInitialized());
    EXPECT_EQ(tilt->GetSetCount(), 1) << "only the upright stage has tilt clips";
    // Building the sets selects none. One becomes current only when the animal starts to move.
    EXPECT_EQ(tilt->GetCurrentSet(), nullptr);
    ASSERT_TRUE(ctl().Move(MT_WALK, MDT_FORWARD, 0));
    // The mode changes within Move itself; no frame runs in between.
    EXPECT_EQ(tilt->m_mode, 1);
    ASSERT_NE(tilt->GetCurrentSet(), nullptr);
    EXPECT_EQ(tilt->GetCurrentSet()->key, 0);
    for (int slot = 0; slot < 4; ++slot) EXPECT_NE(tilt->GetCurrentSet()->slots[slot], nullptr) << slot;
    ctl().SetRunLeftRightWeight(0.7f);
    // The weight reaches the tilt component at once, and Stop below has to clear it again so that
    // a standing animal does not lean.
    EXPECT_EQ(tilt->m_tilt, 0.7f);
    ASSERT_TRUE(ctl().Stop());
    EXPECT_EQ(tilt->m_mode, 0);
    EXPECT_EQ(tilt->m_tilt, 0.0f);
}

}  // namespace
}  // namespace tvk::test

namespace tvk::test {
namespace {

// The generator's next numbers, leaving it as it is.
std::vector<uint32_t> NextDraws(const RndGenMersenne& generator)
{
    // Draws from a copy, so looking at the generator does not advance it. Eight equal numbers are
    // taken as proof that two generators are in the same state.
    RndGenMersenne copy = generator;
    std::vector<uint32_t> draws(8);
    for (uint32_t& draw : draws) draw = copy.Rand();
    return draws;
}

// The map loader restores a checkpoint before the animals' clips are in. Once they arrive, the
// restored animal walks on in its saved state, and its first frame draws what the saved animal's
// next frame draws: nothing for the tilt clips, which the saved run had already built. A fresh
// animal, and a restored one respawned later, draw for their tilt clips as before.
TEST_F(AnimalControllerTest, ARestoredAnimalWhoseClipsArriveLaterGoesOnAsTheSavedOne)
{
    // This frame builds the tilt clips and makes their random draws, so the state saved below
    // belongs to an animal that has them already.
    fixture.Advance(*deer, 1);
    ASSERT_TRUE(ctl().AreTiltAnimationsInitialized());
    ASSERT_TRUE(ctl().Move(MT_WALK, MDT_FORWARD, 0));
    fixture.Advance(*deer, 2);
    const SavedPart part = SaveControllerBlock(ctl());
    uint8_t state[AAS_COUNT];
    std::memcpy(state, ctl().GetAnimState(), sizeof(state));
    // From here the generator is in a known state. The copy lets the other animals start their
    // frame from the same point as the saved animal's next frame.
    g_global_rnd.Seed(11);
    const RndGenMersenne before = g_global_rnd;
    fixture.Advance(*deer, 1);
    // Taken after the frame, so it tells how many numbers the saved animal drew in it.
    const std::vector<uint32_t> saved_next = NextDraws(g_global_rnd);

    // An animal whose clips come after its first frame's chance to build its tilt clips.
    const auto late_animal = [&](uint32_t id) {
        Actor* animal = fixture.AddAnimal(id);
        // The fixture adds animals with their clips, so the descriptor is taken away again and the
        // controller told, which gives an animal still waiting for its clips.
        animal->GetAnimationMixer()->SetAnimationDescriptor(SPtrReference<asAnimationDescriptor>());
        AnimalControllerFixture::Animal(*animal).OnAnimDescChanged();
        return animal;
    };
    const auto clips_arrive = [&](Actor& animal) {
        animal.GetAnimationMixer()->SetAnimationDescriptor(fixture.descriptor);
        // Reset before the controller is told of the clips, so that draws made in
        // OnAnimDescChanged count as well as those of the following frame.
        g_global_rnd = before;
        AnimalControllerFixture::Animal(animal).OnAnimDescChanged();
    };
    {
        SCOPED_TRACE("restored");
        Actor* restored = late_animal(2);
        csControllerAnimal& c = AnimalControllerFixture::Animal(*restored);
        // The state is loaded while the clips are still missing, the order the map loader uses.
        // The arrival of the clips must then keep the loaded state.
        ASSERT_TRUE(LoadPart(part, [&](scStream& stream) { return c.LoadState(stream); }));
        clips_arrive(*restored);
        EXPECT_EQ(std::memcmp(c.GetAnimState(), state, AAS_COUNT), 0) << "the saved walk, not a standing reset";
        EXPECT_TRUE(c.IsMoving());
        fixture.Advance(*restored, 1);
        EXPECT_TRUE(c.AreTiltAnimationsInitialized());
        // Equal only if building the tilt clips drew nothing: a single extra draw would shift the
        // eight numbers.
        EXPECT_EQ(NextDraws(g_global_rnd), saved_next) << "the frame draws as the saved animal's next one";

        // A respawn ends the effect of the restore. The generator is set back once more, so a
        // difference from `before` means that the next frame drew numbers.
        c.ResetState(true);
        g_global_rnd = before;
        fixture.Advance(*restored, 1);
        EXPECT_TRUE(c.AreTiltAnimationsInitialized());
        EXPECT_NE(NextDraws(g_global_rnd), NextDraws(before)) << "a respawn after the restore builds them with draws";
    }
    {
        SCOPED_TRACE("fresh");
        Actor* fresh = late_animal(3);
        clips_arrive(*fresh);
        fixture.Advance(*fresh, 1);
        EXPECT_TRUE(AnimalControllerFixture::Animal(*fresh).AreTiltAnimationsInitialized());
        // The counterpart to the restored animal: same late clips and same generator, but nothing
        // loaded, so the draws for the tilt clips must take place.
        EXPECT_NE(NextDraws(g_global_rnd), NextDraws(before)) << "a fresh animal draws for its tilt clips";
    }
}

}  // namespace
}  // namespace tvk::test
