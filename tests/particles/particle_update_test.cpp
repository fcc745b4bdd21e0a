// The per-frame update of live particles.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "objects/DamageInfo.h"
#include "objects/DestroyableObject.h"
#include "particles/Emitters.h"
#include "particles/Particle.h"
#include "support/LevelFixture.h"
#include "support/ParticleFixture.h"

namespace {

using tvk::test::ParticleStatics;

// Live particles are raw byte records, and these tests drive them through the update and look at
// the bytes and counts left behind. A definition gets its holders, settings and emitters first,
// then ComputeFlags runs, and only then is a record sized, born with EmitParticle and perhaps
// stored in a zone with InsertParticle. Some tests advance one record directly with
// AdvanceTimeForParticle, others step every zone with AdvanceTimeForAll. Children are counted as
// the bytes used in their zone storage divided by the record size. The collision and damage hooks
// are static, so tests that set them clear them again.
template <typename T>
T Field(const Particle& particle, const std::vector<char>& record, int32_t offset)
{
    T value;
    // The offset comes from the definition's layout and the record is plain chars, so the bytes
    // are copied out rather than read through a cast pointer, which could break alignment and
    // aliasing rules.
    std::memcpy(&value, record.data() + offset, sizeof value);
    (void)particle;
    return value;
}

// Births one record of `particle` into zone `id` at the origin, moving along +x at `speed`.
std::vector<char> Born(Particle& particle, int id, VECTOR3 velocity = VECTOR3(0, 0, 0))
{
    // The record's size depends on the definition, so ComputeFlags must have run since its last
    // change. The default velocity is zero, which leaves the particle standing at the origin.
    std::vector<char> record(size_t(particle.GetDataSize()), 0);
    particle.EmitParticle(record.data(), VECTOR3(0, 0, 0), VECTOR3(0, 0, 0), velocity, 1.0f, VECTOR3(1, 0, 0), 1.0f, id);
    return record;
}

// Gives a definition a lifetime, and one particle of it in a new zone; the zone's id.
int OneLivingParticle(Particle& particle, const char* lifetime)
{
    tvk::test::SetHolder(particle, Particle::LIFETIME, 0, {{lifetime}});
    // This comes after the caller's own holders and emitters and before the record is born, so
    // that its size and layout match the finished definition.
    Particle::ComputeFlags(false);
    const int id = Particle::RegisterZone(nullptr);
    std::vector<char> record = Born(particle, id);
    particle.InsertParticle(record.data(), id);
    return id;
}

TEST(ParticleUpdate, ATwoSecondLifeEndsOnTheFourthHalfSecondStep)
{
    ParticleStatics statics;
    Particle* particle = Particle::CreateParticle();
    const int id = OneLivingParticle(*particle, "2");
    // Life is stored as a fraction of the lifetime, so each step adds 0.5 / 2 = 0.25. After three
    // steps it is 0.75 and the record still fills the storage; the fourth reaches 1 and the
    // storage's end drops to 0.
    for (int frame = 1; frame <= 4; ++frame) {
        Particle::AdvanceTimeForAll(0.5f);
        EXPECT_EQ(particle->ZoneStorage(id)->end, frame < 4 ? particle->GetDataSize() : 0) << "step " << frame;
    }
    // With its last particle gone, the zone's own life is back at 0.
    EXPECT_EQ(Particle::GetIndexZone(Particle::FindZone(id))->life, 0);
}

// Records after one that dies move down over it whole: advanced where they lie, they must still
// carry every field (the ones the update leaves alone too) to their new place.
TEST(ParticleUpdate, RecordsAfterADeadOneMoveDownWithEveryField)
{
    ParticleStatics statics;
    Particle* particle = Particle::CreateParticle();
    tvk::test::SetHolder(*particle, Particle::LIFETIME, 0, {{"1"}});
    Particle::ComputeFlags(false);
    const int id = Particle::RegisterZone(nullptr);
    std::vector<std::vector<char>> records;
    for (int i = 0; i < 3; ++i) {
        // The speeds 1, 2 and 3 make the records differ, so a wrong record in the gap would show
        // in the byte comparison.
        records.push_back(Born(*particle, id, VECTOR3(float(i + 1), 0, 0)));
        // With a one-second lifetime, the 0.2 step takes the middle record from 0.9 to 1.1, past
        // its end, while its neighbours only reach 0.2.
        const float life = i == 1 ? 0.9f : 0.0f;
        std::memcpy(records.back().data() + particle->Layout().life, &life, 4);
        particle->InsertParticle(records.back().data(), id);
    }
    // A copy of the last record is advanced alone by the same step, before the zone is. The result
    // is what the moved record must equal byte for byte.
    std::vector<char> expected = records[2];
    ASSERT_TRUE(particle->AdvanceTimeForParticle(0.2f, expected.data(), expected.data(), id, nullptr, 1.0f));

    Particle::AdvanceTimeForAll(0.2f);
    const ParticleEmitZone& storage = *particle->ZoneStorage(id);
    const size_t size = size_t(particle->GetDataSize());
    ASSERT_EQ(storage.end, int32_t(2 * size)) << "the middle record ran out of life";
    EXPECT_EQ(std::memcmp(storage.buffer.data() + size, expected.data(), size), 0) << "the last record, moved into the gap";
    const std::vector<char> first(storage.buffer.begin(), storage.buffer.begin() + long(size));
    EXPECT_FLOAT_EQ(Field<float>(*particle, first, particle->Layout().life), 0.2f) << "the first record, advanced where it was";
}

// A floor at y = 0 for the collision hook; it reports this object as hit.
DestroyableObject* g_floorObject = nullptr;
bool Floor(BaseObject*, const VECTOR3& from, const VECTOR3& to, VECTOR3& point, float& fraction, VECTOR3& normal,
           DestroyableObject*& hit, int&, int&)
{
    // Only a path that starts above the floor and ends on or below it hits. This also keeps the
    // divisor below positive.
    if (!(from.y > 0.0f && to.y <= 0.0f)) return false;
    // The share of the path covered before the floor: from y = 1 to y = -1 it is 1 / 2 = 0.5.
    fraction = from.y / (from.y - to.y);
    point = from + (to - from) * fraction;
    normal = VECTOR3(0, 1, 0);
    hit = g_floorObject;
    return true;
}

// Counted by the damage hook and set back to 0 before each case.
int g_contacts = 0;
bool CountContact(DestroyableObject*, DamageInfo*, float&)
{
    ++g_contacts;
    return true;
}

TEST(ParticleUpdate, BouncingReflectsTheVelocityTimesTheHitDampening)
{
    ParticleStatics statics;
    Particle* particle = Particle::CreateParticle();
    particle->SetSetting(Particle::BOUNCING, 1);
    tvk::test::SetHolder(*particle, Particle::HIT_DAMPENING, 1, {{"0", "0.5"}});
    Particle::ComputeFlags(false);
    Particle::SetCollisionMethod(Floor);
    const int id = Particle::RegisterZone(nullptr);
    std::vector<char> record(size_t(particle->GetDataSize()), 0);
    // From y = 1 at a speed of -4, half a second would end at y = -1, so the path crosses the
    // floor halfway.
    particle->EmitParticle(record.data(), VECTOR3(0, 1, 0), VECTOR3(0, 1, 0), VECTOR3(3, -4, 0), 1.0f, VECTOR3(), 1.0f, id);
    ASSERT_TRUE(particle->AdvanceTimeForParticle(0.5f, record.data(), record.data(), id, nullptr, 1.0f));
    const VECTOR3 v = Field<VECTOR3>(*particle, record, particle->Layout().velocity);
    // The floor's normal turns (3, -4, 0) into (3, 4, 0), and the dampening of 0.5 scales both
    // parts to (1.5, 2, 0).
    EXPECT_FLOAT_EQ(v.x, 1.5f);
    EXPECT_FLOAT_EQ(v.y, 2.0f);
    Particle::SetCollisionMethod(nullptr);
}

TEST(ParticleUpdate, AHitEmittersHugeDensityIsCappedAndAnUndefinedOneBirthsNothing)
{
    // A file's densities reach the birth count of a hit: a count past the integers (or a NaN)
    // was an undefined conversion, which on x86 birthed nothing for any huge density.
    struct Case {
        const char* density;
        bool births;
    };
    // Huge and infinite densities must still birth children after the cap, while a NaN has no
    // usable count and births none. The plain 3 shows that the setup births at all.
    for (const Case& c : {Case{"3", true}, Case{"1e30", true}, Case{"nan", false}, Case{"inf", true}}) {
        // Each case builds its definitions and zone anew, so no children are carried over from the
        // case before.
        ParticleStatics statics;
        Particle* child = Particle::CreateParticle();
        tvk::test::SetHolder(*child, Particle::LIFETIME, 0, {{"5"}});
        Particle* parent = Particle::CreateParticle();
        parent->SetSetting(Particle::BOUNCING, 2);
        tvk::test::AddEmitter(*parent, 12, child, {{"0", c.density, c.density}});
        Particle::ComputeFlags(false);
        Particle::SetCollisionMethod(Floor);
        const int id = Particle::RegisterZone(nullptr);
        std::vector<char> record(size_t(parent->GetDataSize()), 0);
        parent->EmitParticle(record.data(), VECTOR3(0, 1, 0), VECTOR3(0, 1, 0), VECTOR3(3, -4, 0), 1.0f, VECTOR3(), 1.0f, id);
        parent->AdvanceTimeForParticle(0.5f, record.data(), record.data(), id, nullptr, 1.0f);
        Particle::SetCollisionMethod(nullptr);
        // A definition that never received a record in this zone may have no storage, which counts
        // as no children.
        const int children = child->ZoneStorage(id) ? child->ZoneStorage(id)->end / child->GetDataSize() : 0;
        if (c.births) EXPECT_GT(children, 0) << c.density;
        else EXPECT_EQ(children, 0) << c.density;
    }
}

TEST(ParticleUpdate, ContactDamageNeedsASpeedAboveTheThreshold)
{
    ParticleStatics statics;
    tvk::test::ObjectStatics objects;
    DestroyableObject floor;
    // The hook reports this object as hit, which gives the contact something to damage.
    g_floorObject = &floor;
    Particle* particle = Particle::CreateParticle();
    particle->SetSetting(Particle::BOUNCING, 2);
    tvk::test::SetHolder(*particle, Particle::DAMAGE, 0, {{"0", "10"}});
    tvk::test::SetHolder(*particle, Particle::DAMAGE_THRESHOLD, 4, {{"0", "5"}});
    Particle::ComputeFlags(false);
    Particle::SetCollisionMethod(Floor);
    Particle::SetDamageMethod(nullptr, CountContact);
    const int id = Particle::RegisterZone(nullptr);
    struct Case {
        float speed;
        int contacts;
    };
    // The threshold is 5 and must be exceeded: exactly 5 makes no contact, 5.01 makes one.
    for (const Case& c : {Case{5.0f, 0}, Case{5.01f, 1}}) {
        g_contacts = 0;
        std::vector<char> record(size_t(particle->GetDataSize()), 0);
        // Starting just above the floor, both speeds cross it in this step (about 2.5 units down),
        // so only the threshold separates the cases.
        particle->EmitParticle(record.data(), VECTOR3(0, 0.001f, 0), VECTOR3(), VECTOR3(0, -c.speed, 0), 1.0f, VECTOR3(), 1.0f, id);
        particle->AdvanceTimeForParticle(0.5f, record.data(), record.data(), id, nullptr, 1.0f);
        EXPECT_EQ(g_contacts, c.contacts) << c.speed;
    }
    Particle::SetCollisionMethod(nullptr);
    Particle::SetDamageMethod(nullptr, nullptr);
    // The floor object is a local, so the global pointer must not outlive it.
    g_floorObject = nullptr;
}

TEST(ParticleUpdate, APausedZoneKeepsItsBoxAndItsParticles)
{
    ParticleStatics statics;
    Particle* particle = Particle::CreateParticle();
    const int id = OneLivingParticle(*particle, "2");
    // One step before the pause fills the box and brings life to 0.1 / 2 = 0.05. Had the paused
    // step advanced the particle, life would be 0.1.
    Particle::AdvanceTimeForAll(0.1f);
    VECTOR3 box[2];
    Particle::GetZoneBBox(id, box);
    EXPECT_EQ(box[0].x, 0.0f) << "the box holds the particle";
    EXPECT_EQ(box[1].x, 0.0f);
    Particle::PauseZone(id);
    Particle::AdvanceTimeForAll(0.1f);
    VECTOR3 kept[2];
    Particle::GetZoneBBox(id, kept);
    EXPECT_EQ(kept[0].x, box[0].x);
    EXPECT_EQ(kept[1].y, box[1].y);
    float life;
    std::memcpy(&life, particle->ZoneStorage(id)->buffer.data() + particle->Layout().life, 4);
    EXPECT_FLOAT_EQ(life, 0.05f) << "not advanced while paused";
}

TEST(ParticleUpdate, ContinuousEmissionCarriesItsFractionBetweenSteps)
{
    ParticleStatics statics;
    Particle* child = Particle::CreateParticle();
    // Parent and child both live far longer than the five steps, so no death disturbs the count.
    tvk::test::SetHolder(*child, Particle::LIFETIME, 0, {{"100"}});
    Particle* parent = Particle::CreateParticle();
    tvk::test::SetHolder(*parent, Particle::LIFETIME, 0, {{"100"}});
    // 0.4 particles per second, and one-second steps.
    tvk::test::AddEmitter(*parent, 0, child, {{"0", "0", "0.4"}});
    Particle::ComputeFlags(false);
    const int id = Particle::RegisterZone(nullptr);
    std::vector<char> record = Born(*parent, id);
    // A fresh counter fires at the first chance; start from an empty one.
    const float empty = 0.0f;
    std::memcpy(record.data() + parent->Layout().counters, &empty, 4);
    parent->InsertParticle(record.data(), id);
    // The counter runs 0.4, 0.8, then 1.2, which births one and keeps 0.2, then 0.6, then 1.0,
    // which births the second. Dropping the fraction at each step would never birth any.
    const int expected[] = {0, 0, 1, 1, 2};
    for (int step = 0; step < 5; ++step) {
        Particle::AdvanceTimeForAll(1.0f);
        const ParticleEmitZone* born = child->ZoneStorage(id);
        EXPECT_EQ(born ? born->end / child->GetDataSize() : 0, expected[step]) << "step " << step + 1;
    }
}

// A fixed-count emitter with several rows at one key: each row emits its count once, and the
// parent's update moves on to the end of its life.
TEST(ParticleUpdate, FixedCountRowsAtOneKeyEachEmitOnce)
{
    struct Case {
        const char* what;
        // A row holds a key in percent of the parent's life and a count. With a one-second life,
        // key 50 lies at 0.5 s.
        tvk::test::Cells rows;
        // The sum of the rows' counts, 2 + 3 and 1 + 2 + 4. A skipped row would give fewer and a
        // repeated one more.
        int children;
    };
    const Case cases[] = {
        {"two rows", {{"50", "2"}, {"50", "3"}}, 5},
        {"three rows", {{"50", "1"}, {"50", "2"}, {"50", "4"}}, 7},
    };
    for (const Case& c : cases) {
        ParticleStatics statics;
        Particle* child = Particle::CreateParticle();
        tvk::test::SetHolder(*child, Particle::LIFETIME, 0, {{"100"}});
        Particle* parent = Particle::CreateParticle();
        tvk::test::AddEmitter(*parent, 9, child, c.rows);
        // The emitter is already attached here, because this call computes the flags and births
        // the parent.
        const int id = OneLivingParticle(*parent, "1");
        // Steps of 0.3 s: the key lies inside the second one.
        for (int step = 0; step < 4; ++step) Particle::AdvanceTimeForAll(0.3f);
        // Life goes 0.3, 0.6, 0.9, 1.2, so the fourth step ends the parent. Its children live 100
        // seconds and are all still there to count.
        EXPECT_EQ(parent->ZoneStorage(id)->end, 0) << c.what << ": the parent lived its second";
        const ParticleEmitZone* born = child->ZoneStorage(id);
        EXPECT_EQ(born ? born->end / child->GetDataSize() : 0, c.children) << c.what;
    }
}

// A child stands at the end of the step it was born in: born before its definition's turn in the
// frame's update (by an emitter object's root in the object pass, or by a definition advanced
// earlier), the update leaves it alone, or a flash whose tongues live less than two steps was
// dead or faded out before its first picture. A record handed in for the next update is advanced.
TEST(ParticleUpdate, ChildrenBornInAFrameAreAdvancedByTheRestOfTheirStepOnly)
{
    constexpr float kStep = 0.1f;
    // Collects the life of each record in storage order, stepping by the record size up to the
    // used end in bytes. No storage gives an empty list.
    const auto lives = [](const Particle& child, int id) {
        std::vector<float> out;
        const ParticleEmitZone* storage = const_cast<Particle&>(child).ZoneStorage(id);
        for (int32_t at = 0; storage && at < storage->end; at += child.GetDataSize()) {
            float life;
            std::memcpy(&life, storage->buffer.data() + at + child.Layout().life, 4);
            out.push_back(life);
        }
        return out;
    };
    for (const bool byEmitterObject : {true, false}) {
        SCOPED_TRACE(byEmitterObject ? "born by an emitter object's root" : "born by a definition advanced first");
        ParticleStatics statics;
        // The order of creation matters: the update reaches the parent first, so its children are
        // already stored when the child definition's turn comes.
        Particle* parent = Particle::CreateParticle();  // before its child in the registry
        Particle* child = Particle::CreateParticle();
        tvk::test::SetHolder(*child, Particle::LIFETIME, 0, {{"1"}});
        tvk::test::SetHolder(*parent, Particle::LIFETIME, 0, {{"10"}});
        tvk::test::AddEmitter(*parent, 9, child, {{"0", "2"}});  // two at its birth
        Particle::ComputeFlags(false);
        const int id = Particle::RegisterZone(nullptr);
        std::vector<char> root = Born(*parent, id);
        if (byEmitterObject) {
            // The root is advanced outside any zone storage, and its two children land in the
            // child's storage before the frame's update has begun.
            ASSERT_TRUE(parent->AdvanceTimeForParticle(kStep, root.data(), root.data(), id, nullptr, 1.0f));
            // A record of the next update's, handed in while the newborns wait.
            std::vector<char> older = Born(*child, id);
            // A life of 0.5 tells this record from the newborns: it must be advanced to 0.6 by the
            // coming update although it was inserted after them.
            const float half = 0.5f;
            std::memcpy(older.data() + child->Layout().life, &half, 4);
            child->InsertParticle(older.data(), id);
        } else {
            parent->InsertParticle(root.data(), id);
        }
        Particle::AdvanceTimeForAll(kStep);
        // The newborns were born at the start of the parent's step and have already lived all of
        // its 0.1; a second advance in the same frame would show 0.2. The older record is expected
        // in front of them, though it was inserted later.
        const std::vector<float> first = byEmitterObject ? std::vector<float>{0.6f, kStep, kStep} : std::vector<float>{kStep, kStep};
        const std::vector<float> born = lives(*child, id);
        ASSERT_EQ(born.size(), first.size());
        for (size_t i = 0; i < born.size(); ++i) EXPECT_NEAR(born[i], first[i], 1e-5f) << "record " << i;
        // The exemption lasts for one update only: now every record gains a full step, giving 0.7,
        // 0.2 and 0.2, or 0.2 and 0.2 without the older record.
        Particle::AdvanceTimeForAll(kStep);
        const std::vector<float> next = lives(*child, id);
        ASSERT_EQ(next.size(), first.size());
        for (size_t i = 0; i < next.size(); ++i) EXPECT_NEAR(next[i], first[i] + kStep, 1e-5f) << "the next frame, record " << i;
    }
}

TEST(ParticleUpdate, AStillEffectorHasNoDirection)
{
    ParticleStatics statics;
    Particle* particle = Particle::CreateParticle();
    tvk::test::SetHolder(*particle, Particle::EFFECTOR_RANGE, 4, {{"0", "10"}});
    tvk::test::SetHolder(*particle, Particle::EFFECTOR_STATIC_FORCE, 0, {{"0", "0", "1", "0"}});
    Particle::ComputeFlags(false);
    const int id = Particle::RegisterZone(nullptr);
    // Born with zero velocity, so there is no direction of movement to take. Dividing a zero
    // vector by its length would give NaN.
    std::vector<char> record = Born(*particle, id);
    particle->InsertParticle(record.data(), id);
    Particle::AdvanceTimeForAll(0.1f);
    const EmitZone* zone = Particle::GetIndexZone(Particle::FindZone(id));
    // The update fills the zone's effector list, and the element read next needs it to hold at
    // least one.
    ASSERT_FALSE(zone->effectors.empty());
    const VECTOR3 direction = zone->effectors[0].direction;
    EXPECT_FALSE(std::isnan(direction.x));
    EXPECT_EQ(direction.x, 0.0f);
    EXPECT_EQ(direction.y, 0.0f);
}

TEST(ParticleUpdate, ExtremeDensitiesStayBounded)
{
    ParticleStatics statics;
    Particle* self = Particle::CreateParticle();
    tvk::test::SetHolder(*self, Particle::LIFETIME, 0, {{"1"}});
    // The definition emits itself, so births go into the same storage that is being advanced and
    // can make it grow during the walk.
    tvk::test::AddEmitter(*self, 0, self, {{"0", "0", "1e12"}});
    Particle::ComputeFlags(false);
    const int id = Particle::RegisterZone(nullptr);
    std::vector<char> record = Born(*self, id);
    self->InsertParticle(record.data(), id);
    // At 1e12 per second, even this millisecond asks for 1e9 births. The step has to return and
    // leave the storage filled; the exact count is not checked.
    Particle::AdvanceTimeForAll(0.001f);
    EXPECT_GT(self->ZoneStorage(id)->end, 0);
}

}  // namespace
