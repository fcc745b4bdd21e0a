// The zone table: registering, showing, placing and removing the zones of live particles.
#include <cmath>

#include "particles/Particle.h"

// A zone is found by its id or by its index. The id stays with the zone, while the index changes
// when RemoveGlobalZone moves the last zone into a hole. The indexes kept in the storages
// (zoneIndex) are relabelled then, but an index or EmitZone pointer held elsewhere across a
// removal may name another zone.
tvk::particles::ZoneHash<EmitZone, 17> Particle::global_zones;
int32_t Particle::new_zone_id = 1;

namespace {

constexpr float kFarBound = 3.4028235e38f;
// A zone placed this far (squared) from the origin is not placed at all.
constexpr float kFarPlacementSq = 1e16f;

}  // namespace

// The bounds start inside out, minimum at the largest float and maximum at the lowest, so the
// first point merged by min and max sets both. No storage is chained yet, hence the null and -1
// pair. The colour is not touched here; RegisterZone sets it.
void EmitZone::Init(int32_t newState)
{
    centre = VECTOR3(0, 0, 0);
    radiusSq = -kFarBound;
    diameter = 0.0f;
    boxMin = VECTOR3(kFarBound, kFarBound, kFarBound);
    boxMax = VECTOR3(-kFarBound, -kFarBound, -kFarBound);
    axes[0] = VECTOR3(1, 0, 0);
    axes[1] = VECTOR3(0, 1, 0);
    axes[2] = VECTOR3(0, 0, 1);
    position = VECTOR3(0, 0, 0);
    cutoffHeight = -kFarBound;
    firstDefinition = nullptr;
    firstIndex = -1;
    life = 0;
    state = newState;
    lightNeed = false;
    zBias = false;
    fovBias = 0.0f;
    lightField.clear();
    effectors.clear();
    previousEffectors.clear();
    parent = nullptr;
}

int Particle::RegisterZone(Emitter* owner)
{
    EmitZone zone;
    zone.Init(EmitZone::SHOWN);
    zone.colour = COLOR(0, 0, 0, 0);
    zone.parent = owner;
    const int id = new_zone_id++;
    global_zones.Insert(std::move(zone), id);
    return id;
}

// A paused zone goes at once, whatever its life. Another zone whose life is not zero stays, marked
// UNREGISTERED and without a parent, until DecZoneLife brings the count to zero and removes it.
void Particle::UnRegisterZone(int id)
{
    const int index = global_zones.Find(id);
    if (index < 0) return;
    EmitZone& zone = global_zones[index];
    if (zone.state == EmitZone::PAUSED) {
        RemoveGlobalZone(index);
        return;
    }
    zone.state = EmitZone::UNREGISTERED;
    if (zone.life == 0) RemoveGlobalZone(index);
    else zone.parent = nullptr;
}

void Particle::UnRegisterDestroyZone(int id)
{
    const int index = global_zones.Find(id);
    if (index >= 0) RemoveGlobalZone(index);
}

void Particle::SetZoneState(int id, int32_t state)
{
    const int index = global_zones.Find(id);
    if (index >= 0) global_zones[index].state = state;
}

void Particle::SetZoneAxes(int id, const MATRIX4& m, float cutoff)
{
    const VECTOR3 translation(m.m[3][0], m.m[3][1], m.m[3][2]);
    // The negated less-than also refuses a translation that holds a NaN. The limit is on the
    // squared length, so 1e16 means 1e8 units from the origin.
    if (!(mtLengthSq(translation) < kFarPlacementSq)) return;
    // Normalizing keeps the matrix's scale out of the zone's axes.
    const VECTOR3 axes[3] = {Normalize(VECTOR3(m.m[0][0], m.m[0][1], m.m[0][2])), Normalize(VECTOR3(m.m[1][0], m.m[1][1], m.m[1][2])),
                             Normalize(VECTOR3(m.m[2][0], m.m[2][1], m.m[2][2]))};
    SetZoneAxes(id, translation, axes, cutoff);
}

void Particle::SetZoneAxes(int id, const VECTOR3& position, const VECTOR3* axes, float cutoff)
{
    const int index = global_zones.Find(id);
    if (index < 0 || !(mtLengthSq(position) < kFarPlacementSq)) return;
    EmitZone& zone = global_zones[index];
    zone.position = position;
    // With position.y 10 and a cutoff of 4 the height is 6. A cutoff of zero or less gives the
    // lowest float, so no height falls below it.
    zone.cutoffHeight = cutoff > 0.0f ? position.y - cutoff : -kFarBound;
    if (axes)
        for (int i = 0; i < 3; ++i) zone.axes[i] = axes[i];
}

void Particle::SetZoneColor(int id, const COLOR& colour)
{
    const int index = global_zones.Find(id);
    if (index >= 0) global_zones[index].colour = colour;
}

void Particle::SetZoneZBias(int id, bool zBias, float fovBias)
{
    const int index = global_zones.Find(id);
    if (index < 0) return;
    global_zones[index].zBias = zBias;
    global_zones[index].fovBias = fovBias;
}

// An unknown id gives an inside-out box, which adds nothing when it is merged into another box by
// min and max.
void Particle::GetZoneBBox(int id, VECTOR3* box)
{
    if (!box) return;
    const int index = global_zones.Find(id);
    box[0] = index >= 0 ? global_zones[index].boxMin : VECTOR3(kFarBound, kFarBound, kFarBound);
    box[1] = index >= 0 ? global_zones[index].boxMax : VECTOR3(-kFarBound, -kFarBound, -kFarBound);
}

int Particle::GetZoneState(int id)
{
    const int index = global_zones.Find(id);
    return index >= 0 ? global_zones[index].state : -1;
}

// Walks each zone's chain of storages across the definitions and stops at the first one with
// particles, so a zone with three filled storages still counts as 1.
int Particle::GetLiveZoneCount()
{
    int live = 0;
    for (int i = 0; i < global_zones.Count(); ++i) {
        const EmitZone& zone = global_zones[i];
        const Particle* definition = zone.firstDefinition;
        int index = zone.firstIndex;
        while (definition && index >= 0 && index < definition->m_zones.Count()) {
            const ParticleEmitZone& storage = definition->m_zones[index];
            if (!storage.Empty()) {
                ++live;
                break;
            }
            definition = storage.nextDefinition;
            index = storage.nextIndex;
        }
    }
    return live;
}

EmitZone* Particle::GetIndexZone(int index)
{
    return index >= 0 && index < global_zones.Count() ? &global_zones[index] : nullptr;
}

void Particle::IncZoneLife(int index)
{
    if (EmitZone* zone = GetIndexZone(index)) ++zone->life;
}

// Takes an index, not an id. A zone that is still registered stays in the table when its life
// reaches zero.
void Particle::DecZoneLife(int index)
{
    EmitZone* zone = GetIndexZone(index);
    if (!zone) return;
    if (--zone->life == 0 && zone->state == EmitZone::UNREGISTERED) RemoveGlobalZone(index);
}

// With five zones, removing index 1 first writes 1 into the zoneIndex of zone 4's storages, then
// closes the hole, then drops the removed zone's own storages. The relabelling must come before
// the last loop, because RemoveZone reaches zones through zoneIndex.
void Particle::RemoveGlobalZone(int index)
{
    if (index < 0 || index >= global_zones.Count()) return;
    Particle* member = global_zones[index].firstDefinition;
    int32_t memberIndex = global_zones[index].firstIndex;
    // The last zone moves into the hole: its chain learns its new index first.
    const int last = global_zones.Count() - 1;
    if (index != last) {
        Particle* moved = global_zones[last].firstDefinition;
        int32_t movedIndex = global_zones[last].firstIndex;
        while (moved) {
            ParticleEmitZone& storage = moved->m_zones[movedIndex];
            storage.zoneIndex = index;
            Particle* next = storage.nextDefinition;
            movedIndex = storage.nextIndex;
            moved = next;
        }
    }
    global_zones.RemoveAt(index);
    while (member) {
        ParticleEmitZone& storage = member->m_zones[memberIndex];
        // The link is copied first: RemoveZone destroys this storage and may put another one in
        // its slot.
        Particle* next = storage.nextDefinition;
        const int32_t nextIndex = storage.nextIndex;
        member->RemoveZone(memberIndex);
        member = next;
        memberIndex = nextIndex;
    }
}

// Slot i's own neighbours are not relinked here. RemoveGlobalZone can rely on this method because
// it drops the whole chain.
void Particle::RemoveZone(int i)
{
    if (i < 0 || i >= m_zones.Count()) return;
    ParticleEmitZone& storage = m_zones[i];
    // Records lie m_dataSize bytes apart. With a size of 48 and an end of 144 the records at 0, 48
    // and 96 are destroyed. The size test keeps a zero size from looping forever.
    for (int32_t at = 0; m_dataSize > 0 && at + m_dataSize <= storage.end; at += m_dataSize)
        DestroyParticle(reinterpret_cast<char*>(storage.buffer.data()) + at);
    storage.buffer.clear();
    storage.buffer.shrink_to_fit();
    storage.end = 0;
    storage.advanceEnd = 0;
    storage.newborn = 0;
    // The last storage moves into slot i: its neighbours in its chain point at i.
    const int last = m_zones.Count() - 1;
    if (i != last) {
        ParticleEmitZone& moved = m_zones[last];
        // A storage with no previous one heads its chain, so the zone's firstIndex is the link to
        // correct.
        if (moved.previousDefinition) moved.previousDefinition->m_zones[moved.previousIndex].nextIndex = i;
        else if (EmitZone* zone = GetIndexZone(moved.zoneIndex)) zone->firstIndex = i;
        if (moved.nextDefinition) moved.nextDefinition->m_zones[moved.nextIndex].previousIndex = i;
    }
    m_zones.RemoveAt(i);
}

ParticleEmitZone* Particle::ZoneStorage(int id)
{
    const int index = m_zones.Find(id);
    return index >= 0 ? &m_zones[index] : nullptr;
}
