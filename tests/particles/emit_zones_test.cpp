// Emit zones, record storage and the birth of particles.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "particles/Emitters.h"
#include "particles/Particle.h"
#include "support/ParticleFixture.h"

namespace {

using tvk::test::ParticleStatics;

// A definition of 40-byte records: position, direction, side and one emitter counter.
Particle* FortyByteDefinition()
{
    Particle* particle = Particle::CreateParticle();
    // Three vectors of 12 bytes and a 4-byte counter make the 40 bytes. The emitter is added
    // before ComputeFlags so that its counter is part of the size, and the tests that insert
    // 40-byte buffers depend on that size.
    tvk::test::AddEmitter(*particle, 0, nullptr, {{"0", "1", "1"}});
    Particle::ComputeFlags(false);
    EXPECT_EQ(particle->GetDataSize(), 40);
    return particle;
}

TEST(EmitZones, IdsStartAtOneAndShareBucketsByModulo)
{
    // Zones and definitions are static state of Particle, so each test makes this object first.
    // The ids expected below count from 1 and would be off if zones of an earlier test were still
    // there.
    ParticleStatics statics;
    std::vector<int> ids;
    for (int i = 0; i < 40; ++i) ids.push_back(Particle::RegisterZone(nullptr));
    EXPECT_EQ(ids.front(), 1);
    // 17 and 34 leave the same remainder modulo 17, the case of two ids in one bucket; each must
    // still be found as a zone of its own.
    EXPECT_EQ(Particle::GetZoneState(17), EmitZone::SHOWN);
    EXPECT_EQ(Particle::GetZoneState(34), EmitZone::SHOWN);
    EXPECT_NE(Particle::FindZone(17), Particle::FindZone(34));
    Particle::UnRegisterZone(40);
    EXPECT_EQ(Particle::GetZoneState(40), -1) << "a zone without particles goes at once";
    EXPECT_EQ(Particle::RegisterZone(nullptr), 41) << "ids are not reused";

    // FindZone turns an id into an index and GetIndexZone takes that index, not the id. An index
    // can change when another zone is removed, so look it up again after a removal.
    const EmitZone* zone = Particle::GetIndexZone(Particle::FindZone(1));
    EXPECT_EQ(zone->axes[0].x, 1.0f) << "a new zone has unit axes";
    EXPECT_EQ(zone->axes[1].y, 1.0f);
    EXPECT_EQ(zone->axes[2].z, 1.0f);
}

TEST(EmitZones, RemovingTheFirstZoneMovesTheLastIntoItsPlace)
{
    ParticleStatics statics;
    Particle* particle = FortyByteDefinition();
    const int a = Particle::RegisterZone(nullptr);
    const int b = Particle::RegisterZone(nullptr);
    const int c = Particle::RegisterZone(nullptr);
    std::vector<char> record(40, 0);
    // Zones b and c both get storage in this definition, so there are two entries whose zone index
    // has to stay right while zones move.
    particle->InsertParticle(record.data(), c);
    particle->InsertParticle(record.data(), b);
    ASSERT_EQ(Particle::FindZone(c), 2);
    // The zones a, b and c sit at 0, 1 and 2. Removing a moves c from 2 to 0 and leaves b at 1,
    // and c's particle count has to move along with it.
    Particle::UnRegisterDestroyZone(a);
    EXPECT_EQ(Particle::FindZone(c), 0);
    EXPECT_EQ(particle->ZoneStorage(c)->zoneIndex, 0) << "the chain follows the move";
    EXPECT_EQ(Particle::GetIndexZone(0)->life, 1);
    // Now c is at 0 and b is the last, so this time b moves into the gap while c's storage is
    // removed from the same chain.
    Particle::UnRegisterDestroyZone(c);
    EXPECT_EQ(particle->ZoneStorage(c), nullptr);
    EXPECT_EQ(particle->ZoneStorage(b)->zoneIndex, Particle::FindZone(b));
}

TEST(EmitZones, BuffersGrowByThirtyTwoRecords)
{
    ParticleStatics statics;
    Particle* particle = FortyByteDefinition();
    const int id = Particle::RegisterZone(nullptr);
    std::vector<char> record(40, 0);
    particle->InsertParticle(record.data(), id);
    // Capacity is in bytes: 32 records of 40 make 1280. The 33rd record brings a second block,
    // 2560, while the end offset counts only the bytes in use, 33 * 40 = 1320.
    EXPECT_EQ(particle->ZoneStorage(id)->Capacity(), 1280);
    for (int i = 1; i < 32; ++i) particle->InsertParticle(record.data(), id);
    EXPECT_EQ(particle->ZoneStorage(id)->Capacity(), 1280);
    particle->InsertParticle(record.data(), id);
    EXPECT_EQ(particle->ZoneStorage(id)->Capacity(), 2560);
    EXPECT_EQ(particle->ZoneStorage(id)->end, 33 * 40);
}

TEST(EmitZones, AnUnregisteredZoneLastsWhileItHasParticles)
{
    ParticleStatics statics;
    Particle* particle = FortyByteDefinition();
    std::vector<char> record(40, 0);
    // Nobody registered id 77. Inserting into it makes a zone that is already in the unregistered
    // state and is kept only by its one particle.
    particle->InsertParticle(record.data(), 77);
    const int index = Particle::FindZone(77);
    ASSERT_GE(index, 0);
    EXPECT_EQ(Particle::GetZoneState(77), EmitZone::UNREGISTERED);
    EXPECT_EQ(Particle::GetIndexZone(index)->life, 1);
    // This takes the index, not the id. It brings the count from 1 to 0, and since the zone is
    // unregistered that removes it.
    Particle::DecZoneLife(index);
    EXPECT_EQ(Particle::FindZone(77), -1) << "gone with its last particle";

    const int owned = Particle::RegisterZone(nullptr);
    particle->InsertParticle(record.data(), owned);
    // The zone still holds a particle, so it only changes state here; destroying the definition's
    // particles is what removes it.
    Particle::UnRegisterZone(owned);
    EXPECT_EQ(Particle::GetZoneState(owned), EmitZone::UNREGISTERED);
    particle->DestroyParticles();
    EXPECT_EQ(Particle::GetZoneState(owned), -1);

    const int paused = Particle::RegisterZone(nullptr);
    particle->InsertParticle(record.data(), paused);
    // Same steps as before, except for the pause: the zone does not wait for its particle, and its
    // storage goes with it.
    Particle::PauseZone(paused);
    Particle::UnRegisterZone(paused);
    EXPECT_EQ(Particle::GetZoneState(paused), -1) << "a paused zone goes at once";
    EXPECT_EQ(particle->ZoneStorage(paused), nullptr);
}

TEST(EmitZones, FarPlacementsChangeNothing)
{
    ParticleStatics statics;
    const int id = Particle::RegisterZone(nullptr);
    MATRIX4 m{};
    m.m[0][0] = m.m[1][1] = m.m[2][2] = m.m[3][3] = 1.0f;
    // The fourth row holds the position. The cutoff height is the zone's y less the distance
    // given: 5 - 2 = 3.
    m.m[3][1] = 5.0f;
    Particle::SetZoneAxes(id, m, 2.0f);
    const EmitZone* zone = Particle::GetIndexZone(Particle::FindZone(id));
    EXPECT_EQ(zone->position.y, 5.0f);
    EXPECT_EQ(zone->cutoffHeight, 3.0f);
    // At 1e8 the placement counts as too far and is refused, so x keeps the 0 of the first call.
    m.m[3][0] = 1e8f;
    Particle::SetZoneAxes(id, m, 2.0f);
    EXPECT_EQ(zone->position.x, 0.0f);
    VECTOR3 box[2];
    // No zone has the id 999, yet the box is still filled in: its first corner is the largest
    // finite float.
    Particle::GetZoneBBox(999, box);
    EXPECT_EQ(box[0].x, 3.4028235e38f);
}

// Counts the hooks' calls.
int g_lightsAdded = 0;
int g_lightsRemoved = 0;
// The running count doubles as the light's handle, so the first light after a reset is 1 and can
// be recognised in the record.
uint32_t AddLight(const VECTOR3&, float) { return uint32_t(++g_lightsAdded); }
void RemoveLight(uint32_t) { ++g_lightsRemoved; }

TEST(ParticleBirth, RecordsAreBornWithTheirFieldsInOrder)
{
    ParticleStatics statics;
    Particle* particle = Particle::CreateParticle();
    tvk::test::SetHolder(*particle, Particle::LIFETIME, 1, {{"1", "2"}});
    tvk::test::SetHolder(*particle, Particle::LIGHT_INTENSITY, 4, {{"0", "1"}});
    tvk::test::SetHolder(*particle, Particle::LIGHT_OUTER_RANGE, 4, {{"0", "3"}, {"100", "7"}});
    tvk::test::AddEmitter(*particle, 0, nullptr, {{"0", "1", "1"}});
    // This wins over the lifetime holder set above: the record's life is written as -1, not as a
    // value from that holder.
    particle->SetSetting(Particle::FRAME_PERSISTENT, 1);
    Particle::ComputeFlags(false);
    // The hooks must be in place before EmitParticle, which calls AddLight and stores the returned
    // handle in the record.
    Particle::SetRenderLightMethods(AddLight, nullptr, RemoveLight);
    g_lightsAdded = g_lightsRemoved = 0;

    const Particle::RecordLayout& at = particle->Layout();
    EXPECT_EQ(at.seed, 0);
    EXPECT_EQ(at.life, 4);
    std::vector<char> record(size_t(particle->GetDataSize()), 0);
    const int id = Particle::RegisterZone(nullptr);
    particle->EmitParticle(record.data(), VECTOR3(1, 2, 3), VECTOR3(1, 2, 3), VECTOR3(0, 0, 2), 1.5f, VECTOR3(1, 0, 0), 1.0f, id);
    float life;
    // The record is a plain byte buffer, so its fields are copied out at the layout's offsets
    // instead of being read through a cast pointer.
    std::memcpy(&life, record.data() + at.life, 4);
    EXPECT_EQ(life, -1.0f) << "frame persistent";
    VECTOR3 direction;
    std::memcpy(&direction, record.data() + at.direction, 12);
    EXPECT_EQ(direction.z, 1.0f) << "normalised";
    uint32_t light;
    std::memcpy(&light, record.data() + at.light, 4);
    EXPECT_EQ(light, 1u);
    float counter;
    std::memcpy(&counter, record.data() + at.counters, 4);
    // This is the largest float below 1, so a new record's counter starts just short of a whole
    // unit.
    EXPECT_EQ(counter, 0.99999994f);

    particle->InsertParticle(record.data(), id);
    Particle::UnRegisterDestroyZone(id);
    EXPECT_EQ(g_lightsRemoved, 1) << "a record's light goes with it";
    // The hooks are static and point to this file's functions, so they are cleared before other
    // tests make lights.
    Particle::SetRenderLightMethods(nullptr, nullptr, nullptr);
}

int g_emissions = 0;
uint32_t CountEmission(const VECTOR3&, const QUAT&, const char*, const char*)
{
    ++g_emissions;
    return 0;
}

TEST(ParticleBirth, ADefinitionEmittingItselfStopsMakingChildrenOnceItsBufferIsFull)
{
    ParticleStatics statics;
    Particle::MeshAdd add;
    Particle::MeshMove move;
    Particle::MeshRemove remove;
    // The current mesh hooks are kept so that they can be put back at the end; the counting hook
    // is static and would otherwise stay in use.
    Particle::GetRenderMeshMethods(add, move, remove);
    Particle::SetRenderMeshMethods(&CountEmission, nullptr, nullptr);
    g_emissions = 0;
    Particle* self = Particle::CreateParticle();
    // The definition is its own child, so every particle makes more particles of the same kind and
    // the population feeds itself until the buffer is full.
    tvk::test::AddEmitter(*self, 0, self, {{"0", "30", "30"}});
    Particle::ComputeFlags(false);
    const int zone = Particle::RegisterZone(nullptr);
    std::vector<char> record(size_t(self->GetDataSize()), 0);
    self->EmitParticle(record.data(), VECTOR3(0, 0, 0), VECTOR3(0, 0, 0), VECTOR3(0, 0, 1), 1.0f, VECTOR3(1, 0, 0), 1.0f, zone);
    self->InsertParticle(record.data(), zone);
    // The step limit ends the loop even if the buffer never fills, and the assertion after it then
    // reports the failure.
    for (int step = 0; step < 10 && !self->IsZoneFull(zone); ++step) Particle::AdvanceTimeForAll(0.1f);
    ASSERT_TRUE(self->IsZoneFull(zone)) << "the population grows to the buffer's limit";
    EXPECT_GE(g_emissions, 65536) << "every child made is counted";
    // The buffer holds exactly 65536 records, whereas the step that fills it may make more
    // children than fit. Hence an exact count here and a lower bound for the emissions.
    EXPECT_EQ(self->GetParticleCnt(), 65536);
    g_emissions = 0;
    Particle::AdvanceTimeForAll(0.1f);
    EXPECT_EQ(g_emissions, 0) << "children that would be dropped are not made (nor their own children)";
    EXPECT_EQ(self->GetParticleCnt(), 65536);
    Particle::SetRenderMeshMethods(add, move, remove);
}

TEST(ParticleBirth, ReferencedDefinitions)
{
    ParticleStatics statics;
    Particle* a = Particle::CreateParticle();
    Particle* b = Particle::CreateParticle();
    Particle* c = Particle::CreateParticle();
    EXPECT_TRUE(c->GetReferencedIDs(false).empty());
    EXPECT_EQ(c->GetReferencedIDs(true), std::vector<int>{c->GetParticleID()});
    // The references form a loop: a to b, then b to both c and a. The search has to stop when it
    // meets a again.
    tvk::test::AddEmitter(*a, 0, b, {{"0", "1", "1"}});
    tvk::test::AddEmitter(*b, 0, c, {{"0", "1", "1"}});
    tvk::test::AddEmitter(*b, 0, a, {{"0", "1", "1"}});
    // Passing false lists only what a's own emitters name, which is b with id 1. Passing true
    // includes a itself and everything reached through b, each id once.
    EXPECT_EQ(a->GetReferencedIDs(false), std::vector<int>{1});
    EXPECT_EQ(a->GetReferencedIDs(true), (std::vector<int>{0, 1, 2}));
}

}  // namespace
