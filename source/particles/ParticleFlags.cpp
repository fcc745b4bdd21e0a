// The flag word of a definition (which fields its live particle records carry) and their size.
#include <algorithm>

#include "particles/Emitters.h"
#include "particles/Holder.h"
#include "particles/Particle.h"

int32_t Particle::s_maxDataSize = 0;

namespace {

// Slots whose holder changing over life needs the life field, and whose random draws need the
// seed field. Slots 18-19 count only with an effector range (17), slot 21 only with refraction
// texture sections (20).
constexpr int kLifeSlots[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 17, 20, 22, 23, 25, 32};
constexpr int kSeedSlots[] = {0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 12, 13, 14, 15, 17, 22, 23, 25, 32};
constexpr int kVelocitySlots[] = {2, 3, 4, 16, 26};

// Bits each "orientation" mode adds.
constexpr int32_t kOrientationBits[16] = {
    0x40, 0x40, 0x40 | 0x80, 0x40 | 0x80, 0x40 | 0x20, 0x40 | 0x20, 0x40 | 0x80, 0x40 | 0x80,
    0x40 | 0x20 | 0x400, 0x40 | 0x20, 0x40 | 0x20, 0x40 | 0x80, 0x40 | 0x80, 0x40 | 0x20, 0x40 | 0x20, 0x40 | 0x2000,
};

}  // namespace

void Particle::ComputeNonrecursiveFlags()
{
    int32_t flags = F_POSITION;
    auto holder = [this](int slot) { return m_holders[slot].get(); };
    if (holder(LIFETIME)) flags |= F_LIFE;

    auto dynamicAt = [&](int slot) { return holder(slot) && holder(slot)->IsDynamic(); };
    auto randomAt = [&](int slot) { return holder(slot) && holder(slot)->IsRandom(); };
    for (int slot : kLifeSlots)
        if (dynamicAt(slot)) flags |= F_LIFE;
    for (int slot : kSeedSlots)
        if (randomAt(slot)) flags |= F_SEED;
    if (holder(EFFECTOR_RANGE)) {
        if (dynamicAt(EFFECTOR_STATIC_FORCE) || dynamicAt(EFFECTOR_DYNAMIC_FORCE)) flags |= F_LIFE;
        if (randomAt(EFFECTOR_STATIC_FORCE) || randomAt(EFFECTOR_DYNAMIC_FORCE)) flags |= F_SEED;
    }
    if (holder(REFRACTION_UVS)) {
        if (dynamicAt(REFRACTION_INTENSITY)) flags |= F_LIFE;
        if (randomAt(REFRACTION_INTENSITY)) flags |= F_SEED;
    }
    for (auto& emitter : m_emitters)
        if (emitter && emitter->IsDynamic()) flags |= F_LIFE;

    const int32_t coordinates = m_settings[COORDINATE_SYSTEM];
    if (holder(GRAVITY) && (coordinates == 1 || coordinates == 2)) flags |= F_ORIGIN;
    if (holder(GRAVITY) && coordinates == 1) flags |= F_DIRECTION;
    if (!m_emitters.empty()) flags |= F_DIRECTION | F_SIDE;
    for (int slot : kVelocitySlots)
        if (holder(slot)) flags |= F_VELOCITY;
    // A bouncing particle reflects its own velocity; inheriting the emitter's speed is honoured
    // only where the record has a velocity.
    if (m_settings[BOUNCING] != 0) flags |= F_VELOCITY;
    const int32_t orientation = m_settings[ORIENTATION];
    if (orientation >= 0 && orientation < 16) flags |= kOrientationBits[orientation];
    if (holder(LIGHT_INTENSITY)) flags |= F_LIGHT;
    if (m_settings[ENABLE_MASTER_ZOOM] != 0 || holder(CHILD_ZOOM)) flags |= F_ZOOM;
    if (holder(ROTATION_VELOCITY)) flags |= F_ANGLE;
    if (!m_meshName.empty()) flags |= F_ORIENTATION | F_MESH;
    m_flags = flags;
}

bool Particle::ComputeRecursiveFlags()
{
    const int32_t before = m_flags;
    for (auto& emitter : m_emitters) {
        const Particle* child = emitter ? emitter->GetEmitted() : nullptr;
        if (!child) continue;
        if (child->m_flags & (F_DIRECTION | F_VELOCITY)) m_flags |= F_DIRECTION;
        if (child->m_flags & F_SIDE) m_flags |= F_SIDE;
        if (child->m_flags & F_ZOOM) m_flags |= F_ZOOM;
    }
    return m_flags != before;
}

void Particle::ComputeDataSize()
{
    // Fields in record order, each only when its bit is set.
    const int32_t f = m_flags;
    RecordLayout layout;
    int32_t at = 0;
    auto place = [&](int32_t bit, int32_t width, int32_t& offset) {
        if (!(f & bit)) return;
        offset = at;
        at += width;
    };
    place(F_SEED, 4, layout.seed);
    place(F_LIFE, 4, layout.life);
    place(F_ORIGIN, 12, layout.origin);
    place(F_DIRECTION, 12, layout.direction);
    place(F_SIDE, 12, layout.side);
    place(F_ZOOM, 4, layout.zoom);
    place(F_MESH, 4, layout.mesh);
    place(F_POSITION, 12, layout.position);
    place(F_VELOCITY, 12, layout.velocity);
    if (f & F_ORIENTATION) place(F_ORIENTATION, 28, layout.orientation);
    else place(F_ANGLE, 4, layout.angle);
    place(F_LIGHT, 4, layout.light);
    layout.counters = at;
    at += 4 * int32_t(m_emitters.size());
    m_layout = layout;
    m_dataSize = at;
}

void Particle::SettleFlags(const std::vector<Particle*>& definitions)
{
    const size_t count = definitions.size();
    if (count == 0) return;
    for (Particle* particle : definitions) particle->ComputeNonrecursiveFlags();
    // Child bits flow to emitters until a whole round changes nothing; flags only grow, so
    // definitions that emit each other settle.
    size_t lastChanged = count - 1;
    for (size_t i = 0;; i = (i + 1) % count) {
        if (definitions[i]->ComputeRecursiveFlags()) lastChanged = i;
        else if (i == lastChanged) break;
    }
    for (Particle* particle : definitions) particle->ComputeDataSize();
}

void Particle::ComputeFlags(bool destroyParticles)
{
    std::lock_guard<std::recursive_mutex> guard(RegistryLock());
    if (all_particles.empty()) return;
    // Pooled records have the old largest size.
    DestroyTmpPool();
    if (destroyParticles)
        for (Particle* particle : all_particles) particle->DestroyParticles();
    SettleFlags(all_particles);
    s_maxDataSize = 0;
    for (const Particle* particle : all_particles) s_maxDataSize = std::max(s_maxDataSize, particle->m_dataSize);
}
