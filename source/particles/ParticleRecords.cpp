// Live particle records: insertion into zones, birth, the root particle's placement and their end.
#include <algorithm>
#include <cstring>

#include "foundation/RndGen.h"
#include "particles/RecordFields.h"
#include "particles/Emitters.h"
#include "particles/Particle.h"
#include "particles/ValueColumns.h"

namespace {

// Buffers grow by this many records.
constexpr int32_t kGrowRecords = 32;
// One definition keeps at most this many live records in one zone; further births are dropped,
// so a damaged definition that emits without end cannot exhaust memory.
constexpr int32_t kMaxRecordsPerZone = 65536;
// The largest float below 1: a continuous emitter fires at its first chance.
constexpr float kFirstChance = 0.99999994f;
// Stored as the life of a record born with FRAME_PERSISTENT set to 1. Render preparation raises a
// negative life to 0, so while a record holds this value it is drawn with its life-0 values.
constexpr float kPersistentLife = -1.0f;


VECTOR3 ToLocal(const EmitZone& zone, const VECTOR3& v)
{
    return VECTOR3(mtDot(v, zone.axes[0]), mtDot(v, zone.axes[1]), mtDot(v, zone.axes[2]));
}

}  // namespace

// Takes the index kept in this definition's own storage first and searches the registry by id
// otherwise. The result may be null, so callers test it before converting.
EmitZone* Particle::ZoneForConversion(int id)
{
    if (const ParticleEmitZone* storage = ZoneStorage(id)) return GetIndexZone(storage->zoneIndex);
    return GetIndexZone(global_zones.Find(id));
}

bool Particle::IsZoneFull(int id) const
{
    const int index = m_zones.Find(id);
    return index >= 0 && m_dataSize > 0 && m_zones[index].end / m_dataSize >= kMaxRecordsPerZone;
}

void Particle::InsertParticle(const char* record, int id) { InsertRecord(record, id, false); }

// Copies the record's bytes, including its mesh and light handles, which then belong to the stored
// copy. A dropped record has its handles released here, so the caller must not release them in
// either case. The record must not lie in this zone's own buffer, since growing may move that
// buffer before the copy.
void Particle::InsertRecord(const char* record, int id, bool newborn)
{
    int index = m_zones.Find(id);
    if (index < 0) {
        int zoneIndex = global_zones.Find(id);
        if (zoneIndex < 0) {
            EmitZone zone;
            zone.Init(EmitZone::UNREGISTERED);
            zone.colour = COLOR(0, 0, 0, 0);
            zoneIndex = global_zones.Insert(std::move(zone), id);
        }
        EmitZone& zone = global_zones[zoneIndex];
        ParticleEmitZone storage;
        // The new storage becomes the head of the zone's chain, a doubly linked list through the
        // definitions with storage there. A link is a definition plus an index into its m_zones,
        // so the old head must also be told of its new predecessor.
        storage.nextDefinition = zone.firstDefinition;
        storage.nextIndex = zone.firstIndex;
        storage.zoneIndex = zoneIndex;
        index = m_zones.Insert(std::move(storage), id);
        if (zone.firstDefinition) {
            ParticleEmitZone& head = zone.firstDefinition->m_zones[zone.firstIndex];
            head.previousDefinition = this;
            head.previousIndex = index;
        }
        zone.firstDefinition = this;
        zone.firstIndex = index;
    }
    ParticleEmitZone& storage = m_zones[index];
    if (m_dataSize <= 0 || storage.end / m_dataSize >= kMaxRecordsPerZone) {
        DestroyParticle(const_cast<char*>(record));
        return;
    }
    // Has to run before `end` grows, because the test is for the first record. DestroyParticles
    // makes the matching DecZoneLife call once per storage that still holds records.
    if (storage.Empty()) IncZoneLife(storage.zoneIndex);
    if (storage.end + m_dataSize > storage.Capacity()) storage.buffer.resize(size_t(storage.Capacity() + kGrowRecords * m_dataSize));
    std::memcpy(storage.buffer.data() + storage.end, record, size_t(m_dataSize));
    storage.end += m_dataSize;
    if (newborn) return;
    // A record for the next update goes before this frame's newborns.
    uint8_t* records = storage.buffer.data();
    // With old records A B, newborns n1 n2 and the new record X at the end, the rotation turns A B
    // n1 n2 X into A B X n1 n2, and `newborn` then moves on by one record to point at n1 again.
    std::rotate(records + storage.newborn, records + storage.end - m_dataSize, records + storage.end);
    storage.newborn += m_dataSize;
}

void Particle::EmitParticle(char* dst, VECTOR3 position, VECTOR3 origin, VECTOR3 direction, float speedScale, VECTOR3 side,
                            float zoom, int id)
{
    const RecordLayout& at = m_layout;
    tvk::particles::WriteField(dst, at.seed, int32_t(g_global_rnd.Rand()));
    tvk::particles::WriteField(dst, at.life, m_settings[FRAME_PERSISTENT] == 1 ? kPersistentLife : 0.0f);
    // Kept before the zone's position is subtracted, because the mesh and the light are placed in
    // world space whatever LOCAL_AXES says.
    const VECTOR3 worldPosition = position;
    // Value 1 turns direction and side into zone axes, 3 makes the positions relative to the zone,
    // and 2 does both. With 0 no zone is looked up and everything stays in world space.
    const int32_t axes = m_settings[LOCAL_AXES];
    const EmitZone* zone = axes != 0 ? ZoneForConversion(id) : nullptr;
    if (zone && (axes == 2 || axes == 3)) {
        position -= zone->position;
        origin -= zone->position;
    }
    tvk::particles::WriteField(dst, at.origin, origin);
    const bool local = zone && (axes == 1 || axes == 2);
    tvk::particles::WriteField(dst, at.direction, Normalize(local ? ToLocal(*zone, direction) : direction));
    tvk::particles::WriteField(dst, at.side, local ? ToLocal(*zone, side) : side);
    tvk::particles::WriteField(dst, at.zoom, zoom);
    const QUAT orientation = (m_flags & F_ORIENTATION) ? g_global_rnd.Quat() : QUAT(0, 0, 0, 1);
    tvk::particles::WriteField(dst, at.mesh, render_mesh_add ? render_mesh_add(worldPosition, orientation, m_meshName.c_str(), nullptr) : uint32_t(0));
    tvk::particles::WriteField(dst, at.position, position);
    // Uses the direction as passed in, neither normalised nor turned: direction (0, 0, 2) with
    // speedScale 3 stores velocity (0, 0, 6) beside the direction (0, 0, 1).
    tvk::particles::WriteField(dst, at.velocity, direction * speedScale);
    if (at.orientation >= 0) {
        tvk::particles::WriteField(dst, at.orientation, orientation);
        tvk::particles::WriteField(dst, at.orientation + int32_t(sizeof(QUAT)), VECTOR3(0, 0, 0));
    }
    tvk::particles::WriteField(dst, at.angle, 0.0f);
    if (at.light >= 0) {
        auto* range = static_cast<DynamicFloatValueHolder*>(m_holders[LIGHT_OUTER_RANGE].get());
        const float reach = range ? range->GetMax() : 0.0f;
        tvk::particles::WriteField(dst, at.light, render_light_add ? render_light_add(worldPosition, reach) : uint32_t(0));
    }
    for (size_t k = 0; k < m_emitters.size(); ++k) tvk::particles::WriteField(dst, at.counters + int32_t(4 * k), kFirstChance);
}

// Moves the record through its velocity: from x = 0 to x = 1 with step 0.5 the velocity becomes 2,
// and the position field is left to be carried there. A zero step keeps the old velocity, which
// avoids a division by zero.
void Particle::SetParticleNewPos(char* record, VECTOR3 position, float step, int id)
{
    const int32_t axes = m_settings[LOCAL_AXES];
    if (axes == 2 || axes == 3)
        if (const EmitZone* zone = ZoneForConversion(id)) position -= zone->position;
    // Must be read before the next write, since the origin stands in when the record has no
    // position field.
    const VECTOR3 previous = tvk::particles::ReadField(record, m_layout.position, tvk::particles::ReadField(record, m_layout.origin, VECTOR3(0, 0, 0)));
    tvk::particles::WriteField(record, m_layout.origin, position);
    if (step != 0.0f) tvk::particles::WriteField(record, m_layout.velocity, (position - previous) / step);
    // A record without a velocity has nothing that would carry it to the new point: it is put there.
    if (m_layout.velocity < 0) tvk::particles::WriteField(record, m_layout.position, position);
}

void Particle::SetParticlePos(char* record, VECTOR3 position, int id)
{
    (void)id;
    tvk::particles::WriteField(record, m_layout.origin, position);
    tvk::particles::WriteField(record, m_layout.position, position);
}

void Particle::SetParticleDir(char* record, VECTOR3 direction, int id)
{
    const int32_t axes = m_settings[LOCAL_AXES];
    const EmitZone* zone = (axes == 1 || axes == 2) ? ZoneForConversion(id) : nullptr;
    tvk::particles::WriteField(record, m_layout.direction, zone ? ToLocal(*zone, direction) : direction);
}

void Particle::SetParticleDirB(char* record, VECTOR3 side, int id)
{
    const int32_t axes = m_settings[LOCAL_AXES];
    const EmitZone* zone = (axes == 1 || axes == 2) ? ZoneForConversion(id) : nullptr;
    tvk::particles::WriteField(record, m_layout.side, zone ? ToLocal(*zone, side) : side);
}

void Particle::SetParticleSpeed(char* record, const VECTOR3& velocity, int) { tvk::particles::WriteField(record, m_layout.velocity, velocity); }

// Releases the handles but leaves the bytes alone, so it must run once per record, before the
// record is discarded.
void Particle::DestroyParticle(char* record)
{
    if (m_layout.mesh >= 0 && render_mesh_remove) render_mesh_remove(tvk::particles::ReadField(record, m_layout.mesh, uint32_t(0)));
    if (m_layout.light >= 0 && render_light_remove) render_light_remove(tvk::particles::ReadField(record, m_layout.light, uint32_t(0)));
}

void Particle::DestroyParticles()
{
    // Storages go from last to first, so the indices by which other definitions' links refer to
    // the remaining ones stay valid.
    while (m_zones.Count() > 0) {
        const int i = m_zones.Count() - 1;
        ParticleEmitZone& storage = m_zones[i];
        // Leave the zone's chain.
        if (storage.previousDefinition) {
            ParticleEmitZone& previous = storage.previousDefinition->m_zones[storage.previousIndex];
            previous.nextDefinition = storage.nextDefinition;
            previous.nextIndex = storage.nextIndex;
        } else if (EmitZone* zone = GetIndexZone(storage.zoneIndex)) {
            zone->firstDefinition = storage.nextDefinition;
            zone->firstIndex = storage.nextIndex;
        }
        if (storage.nextDefinition) {
            ParticleEmitZone& next = storage.nextDefinition->m_zones[storage.nextIndex];
            next.previousDefinition = storage.previousDefinition;
            next.previousIndex = storage.previousIndex;
        }
        const bool hadRecords = !storage.Empty();
        const int zoneIndex = storage.zoneIndex;
        for (int32_t at = 0; m_dataSize > 0 && at + m_dataSize <= storage.end; at += m_dataSize)
            DestroyParticle(reinterpret_cast<char*>(storage.buffer.data()) + at);
        m_zones.RemoveAt(i);
        if (hadRecords) DecZoneLife(zoneIndex);
    }
    m_zones.Clear();
    m_sizeBound = 0.0f;
}

std::vector<int> Particle::GetReferencedIDs(bool recursive) const
{
    // The list is also the work queue: children are appended while it is walked, and the duplicate
    // check ends cycles. The own id goes first so that it is not added again, then it is erased.
    // If A emits B, and B emits A and C, the recursive result for A is B, C.
    std::vector<int> ids{m_id};
    for (size_t i = 0; i < ids.size() && (recursive || i == 0); ++i) {
        const Particle* particle = GetParticleFromID(ids[i]);
        if (!particle) continue;
        for (const auto& emitter : particle->m_emitters) {
            const Particle* child = emitter ? emitter->GetEmitted() : nullptr;
            if (child && std::find(ids.begin(), ids.end(), child->m_id) == ids.end()) ids.push_back(child->m_id);
        }
    }
    if (!recursive) ids.erase(ids.begin());
    return ids;
}

// Goes on after a failed save and returns minus the number of failures: 0 when all succeeded, -2
// when two failed.
int Particle::SaveAll()
{
    std::lock_guard<std::recursive_mutex> guard(RegistryLock());
    int failures = 0;
    for (Particle* particle : all_particles) failures += particle->ParticleSave(nullptr) != 0;
    return -failures;
}
