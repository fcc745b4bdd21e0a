// The per-frame update of live particles: movement, columns over life, collisions, damage, lights,
// meshes, effectors, boxes and the birth of children. The order of evaluations is behaviour: a
// particle replays its random sequence from its stored seed every frame.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/RndGen.h"
#include "foundation/TimeObject.h"
#include "foundation/math/PackedFormats.h"
#include "objects/DamageInfo.h"
#include "objects/DestroyableObject.h"
#include "particles/RecordFields.h"
#include "particles/Emitters.h"
#include "particles/FrameColumns.h"
#include "particles/Particle.h"
#include "particles/ValueColumns.h"

// Each frame first turns last frame's zone boxes into spheres and rotates the effector lists, then
// lets every definition walk its records zone by zone, and finally marks what was born during the
// frame as ready for the next one. A record is read, stepped from age e to age f, and either
// written back or dropped, with the survivors packed towards the front of their buffer. Children
// go through the same step function recursively, for the part of the step left after their birth,
// before they are inserted. Zones carry the shared state: boxes and effectors are gathered during
// one frame and used in the next. The scratch pool and the thread-local counters hold that
// recursion together.
const TimeObject* Particle::s_realTimeClock = nullptr;
std::vector<std::vector<char>> Particle::s_tmpPool;
int Particle::s_poolInUse = 0;

namespace {

// The largest finite float. A box starts inverted, minimum at +kFar and maximum at -kFar, so the
// first point merged into it sets both corners.
constexpr float kFar = 3.4028235e38f;
constexpr uint32_t kSizeSeedMultiplier = 21403u;
constexpr uint32_t kSizeSeedIncrement = 2531011u;
constexpr float kAgeWithoutLifetime = 0.01f;
constexpr float kFirstFixedStart = -0.00001f;
// Compared with squared lengths, so a speed or heading of up to 0.001 counts as still.
constexpr float kStill = 1e-6f;
constexpr float kSpinEpsilon = 0.0001f;
constexpr float kBoxShare = 0.26f;
constexpr int kPoolGrowth = 8;
// Damaged or extreme definitions must not hang a frame: one emitter gives at most this many
// children per particle and step, and children born inside children's pre-advance stop being
// pre-advanced this many generations down (they start at their birth point instead).
constexpr int kMaxBirthsPerStep = 1024;
constexpr int kMaxPreAdvanceDepth = 8;
constexpr size_t kStackCounters = 8;
thread_local int t_emitDepth = 0;
// Births left to the particle being advanced at the top level, its descendants included.
thread_local int t_birthBudget = 0;

using tvk::particles::ReadField;
using tvk::particles::WriteField;

// Rotates only: the zone's position is not added, so this suits directions, offsets and forces.
// Positions get zoneOffset separately.
VECTOR3 ToWorld(const EmitZone& zone, const VECTOR3& v) { return zone.axes[0] * v.x + zone.axes[1] * v.y + zone.axes[2] * v.z; }

VECTOR3 Unit(const VECTOR3& v) { return Normalize(v); }

// A vector read in the cylindric frame of (centre, point, axis).
VECTOR3 Cylindric(const VECTOR3& centre, const VECTOR3& point, const VECTOR3& axis, const VECTOR3& v)
{
    const VECTOR3 towards = Unit(centre - point);
    const VECTOR3 r = towards - axis * mtDot(towards, axis);
    const VECTOR3 t = CrossProduct(r, axis);
    return t * v.x + r * v.y + axis * v.z;
}

// A vector read in the spherical frame of (centre, point, velocity).
VECTOR3 Spherical(const VECTOR3& centre, const VECTOR3& point, const VECTOR3& velocity, const VECTOR3& v)
{
    const VECTOR3 r = Unit(centre - point);
    const VECTOR3 t = Unit(velocity - r * mtDot(velocity, r));
    return CrossProduct(r, t) * v.x + t * v.y + r * v.z;
}

// The Hamilton product, which does not commute: the caller puts the turn of this step on the left
// and the stored orientation on the right.
QUAT Multiply(const QUAT& a, const QUAT& b)
{
    return QUAT(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}

QUAT Normalised(const QUAT& q)
{
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // A zero quaternion is returned as it is, which avoids a division by zero.
    return length > 0.0f ? QUAT(q.x / length, q.y / length, q.z / length, q.w / length) : q;
}

}  // namespace

// The pool works as a stack, because births nest: a child being pre-advanced may need a buffer for
// its own children while its parent's is still in use. Growing the outer vector moves the inner
// vectors but not their heap blocks, so pointers already handed out stay valid. Each buffer takes
// its size from s_maxDataSize at the moment it is created.
char* Particle::AlocTmpPool()
{
    if (s_poolInUse >= int(s_tmpPool.size()))
        for (int i = 0; i < kPoolGrowth; ++i) s_tmpPool.emplace_back(size_t(std::max(s_maxDataSize, int32_t(1))));
    return s_tmpPool[size_t(s_poolInUse++)].data();
}

// Gives back the most recently taken buffer, so releases must come in the reverse order of the
// takes. The memory is kept for reuse.
void Particle::ReleaseTmpPool()
{
    if (s_poolInUse > 0) --s_poolInUse;
}

// Frees the buffers themselves, so no pointer from AlocTmpPool may be in use at this point.
void Particle::DestroyTmpPool()
{
    s_tmpPool.clear();
    s_poolInUse = 0;
}

void Particle::Reset()
{
    // Held over both lists, so definitions that are loaded but not yet published are emptied along
    // with the live ones.
    std::lock_guard<std::recursive_mutex> guard(RegistryLock());
    for (Particle* particle : all_particles) particle->DestroyParticles();
    for (Particle* particle : s_unpublished) particle->DestroyParticles();
}

void Particle::AdvanceTimeForAll(float step)
{
    PublishLoaded();
    for (int i = 0; i < global_zones.Count(); ++i) {
        EmitZone& zone = global_zones[i];
        zone.lightNeed = false;
        // A paused zone keeps its box and sphere, since its particles are not advanced and would
        // not fill a fresh box.
        if (zone.state != EmitZone::PAUSED) {
            zone.centre = (zone.boxMin + zone.boxMax) * 0.5f;
            // Half the diagonal squared is 0.25 of the diagonal squared, so 0.26 gives a sphere
            // slightly larger than the box around it. A box of 2 by 2 by 2 has a squared diagonal
            // of 12: radiusSq is 3.12, where the corners lie at 3.
            zone.radiusSq = kBoxShare * mtLengthSq(zone.boxMax - zone.boxMin);
            zone.diameter = 2.0f * std::sqrt(zone.radiusSq);
            zone.boxMin = VECTOR3(kFar, kFar, kFar);
            zone.boxMax = VECTOR3(-kFar, -kFar, -kFar);
        }
        // Particles read the list completed last frame while this frame's list fills. The effect
        // comes one frame late, but does not depend on the order in which definitions are
        // advanced.
        zone.previousEffectors.swap(zone.effectors);
        zone.effectors.clear();
    }
    for (size_t d = 0; d < all_particles.size(); ++d) all_particles[d]->AdvanceTime(step);
    SettleNewborns();
}

// Moves the newborn mark to the end of each buffer once all definitions are done. Without it,
// AdvanceTime would stop short of these records next frame, as it advances only what lies before
// the mark.
void Particle::SettleNewborns()
{
    for (Particle* particle : all_particles)
        for (int i = 0; i < particle->m_zones.Count(); ++i) particle->m_zones[i].newborn = particle->m_zones[i].end;
}

void Particle::AdvanceTime(float step)
{
    // Undoes the time scale for definitions that run in real time: a delta of 0.01 at scale 0.5
    // becomes a step of 0.02. At scale 0 the division is impossible and the given step stands.
    if (m_useRealTime && s_realTimeClock && s_realTimeClock->GetTimeScale() != 0.0f)
        step = s_realTimeClock->GetTimeDelta() / s_realTimeClock->GetTimeScale();
    std::vector<char> scratch(size_t(std::max(m_dataSize, int32_t(1))));
    const FrameColumns columns(*this);
    // The index moves on inside the body, because removing a zone can put another storage into the
    // current slot.
    for (int i = 0; i < m_zones.Count();) {
        const int zoneIndex = m_zones[i].zoneIndex;
        const EmitZone* zone = GetIndexZone(zoneIndex);
        if (zone && zone->state == EmitZone::PAUSED) {
            ++i;
            continue;
        }
        // The storage refers to its zone by index, while stepping and inserting records take the
        // zone's key.
        const int32_t id = global_zones.KeyAt(zoneIndex);
        VECTOR3 box[2] = {VECTOR3(kFar, kFar, kFar), VECTOR3(-kFar, -kFar, -kFar)};
        const bool hadRecords = !m_zones[i].Empty();
        // This frame's newborns (an emitter object's children, or those of a definition advanced
        // before this one) have had their step.
        m_zones[i].advanceEnd = m_zones[i].newborn;
        int32_t read = 0;
        int32_t write = 0;
        // Children emitted meanwhile may grow this buffer: records are copied out and back by
        // offset, so no pointer into the buffer outlives an emission.
        // A definition that neither emits nor calls out to the world cannot grow the buffer while
        // a record is advanced, so its records are advanced where they lie.
        const bool inPlace = AdvancesInPlace();
        while (read < m_zones[i].advanceEnd) {
            if (inPlace) {
                char* record = reinterpret_cast<char*>(m_zones[i].buffer.data()) + read;
                read += m_dataSize;
                if (AdvanceTimeForParticle(columns, step, record, record, id, box, 1.0f)) {
                    // Closes the gaps left by dead records. With 64-byte records and the second of
                    // three dying, the third moves from offset 128 to 64 and write ends at 128.
                    // Until the first death source and target coincide and nothing is moved.
                    if (write != read - m_dataSize) std::memmove(m_zones[i].buffer.data() + write, record, size_t(m_dataSize));
                    write += m_dataSize;
                }
                continue;
            }
            std::memcpy(scratch.data(), m_zones[i].buffer.data() + read, size_t(m_dataSize));
            read += m_dataSize;
            if (AdvanceTimeForParticle(columns, step, scratch.data(), scratch.data(), id, box, 1.0f)) {
                std::memcpy(m_zones[i].buffer.data() + write, scratch.data(), size_t(m_dataSize));
                write += m_dataSize;
            }
        }
        ParticleEmitZone& storage = m_zones[i];
        if (EmitZone* own = GetIndexZone(storage.zoneIndex)) {
            // Merged rather than assigned, since several definitions can have particles in the
            // same zone. AdvanceTimeForAll emptied the box at the start of the frame.
            own->boxMin = VECTOR3(std::min(own->boxMin.x, box[0].x), std::min(own->boxMin.y, box[0].y), std::min(own->boxMin.z, box[0].z));
            own->boxMax = VECTOR3(std::max(own->boxMax.x, box[1].x), std::max(own->boxMax.y, box[1].y), std::max(own->boxMax.z, box[1].z));
        }
        // Records inserted during the loop lie behind advanceEnd and must follow the survivors
        // down. With advanceEnd 192, end 320 and write 128, the 128 appended bytes move to offset
        // 128, end becomes 256 and newborn 128.
        const int32_t appended = storage.end - storage.advanceEnd;
        if (appended > 0) std::memmove(storage.buffer.data() + write, storage.buffer.data() + storage.advanceEnd, size_t(appended));
        storage.end = write + appended;
        storage.advanceEnd = storage.end;
        storage.newborn = write;
        // Only the change from some records to none gives up a life of the zone; a storage that
        // was already empty must not count again each frame.
        if (hadRecords && storage.Empty()) {
            const int before = m_zones.Count();
            EmitZone* own = GetIndexZone(storage.zoneIndex);
            // Worked out before DecZoneLife, because afterwards neither own nor storage may be
            // relied on.
            const bool removes = own && own->life == 1 && own->state == EmitZone::UNREGISTERED;
            DecZoneLife(storage.zoneIndex);
            // Removing the zone moved another storage into slot i: process slot i again.
            if (removes && m_zones.Count() < before) continue;
        }
        ++i;
    }
}

// True only if stepping a record makes no births and calls none of the collision, damage, light or
// mesh hooks. A new feature that can insert records while one is being stepped has to be excluded
// here too, or the record pointer in AdvanceTime could dangle.
bool Particle::AdvancesInPlace() const
{
    return m_emitters.empty() && m_settings[BOUNCING] == 0 && !m_holders[DAMAGE] && m_layout.light < 0 && m_layout.mesh < 0;
}

// Resolves the columns for a single record. The births below use it, as the child's definition
// differs from the one whose columns are at hand.
bool Particle::AdvanceTimeForParticle(float step, const char* read, char* write, int zoneId, VECTOR3* box, float scale)
{
    return AdvanceTimeForParticle(FrameColumns(*this), step, read, write, zoneId, box, scale);
}

// Returns false when the particle dies, in which case write is left untouched and the caller must
// drop the record. read and write may be the same address, and box may be null when no bounds are
// wanted.
bool Particle::AdvanceTimeForParticle(const FrameColumns& c, float step, const char* read, char* write, int zoneId, VECTOR3* box, float scale)
{
    const RecordLayout& at = m_layout;
    // Only a definition that emits spends the budget (the thread-local lookup costs a call).
    if (!m_emitters.empty() && t_emitDepth == 0) t_birthBudget = kMaxBirthsPerStep;
    // 1. Seeds.
    const int32_t seed = ReadField<int32_t>(read, at.seed, 0);
    int state = seed;
    // Size and master zoom draw from a sequence of their own, so skipping the size evaluation
    // further down does not shift the values of the other columns. The unsigned arithmetic wraps
    // without undefined behaviour; seed 1 gives 2552414.
    int sizeState = int(uint32_t(seed) * kSizeSeedMultiplier + kSizeSeedIncrement);
    // 2-3. Life.
    float e = ReadField<float>(read, at.life, 0.0f);
    // The negated test also catches NaN, so a damaged age restarts at 0 instead of spreading into
    // every column read.
    if (!(e >= 0.0f) || !std::isfinite(e)) e = 0.0f;
    float f = 0.0f;
    bool dies = false;
    if (c.lifetime) {
        const float length = c.Lifetime(state);
        // e and f are the ages at the start and end of the step, as shares of the lifetime. The
        // last step is cut to the life that remains: with a length of 2, e 0.9 and a step of 0.5,
        // f would be 1.15, so it becomes 1 and the step shrinks to 0.2. Movement and births then
        // stop at the moment of death.
        f = length > 0.0f ? e + step / length : 1.0f;
        if (f >= 1.0f) {
            f = 1.0f;
            dies = true;
            step = std::max(length, 0.0f) * (1.0f - e);
        }
    } else if (at.life >= 0) f = e + kAgeWithoutLifetime * step;

    // 4. Zone.
    const int32_t axes = c.settings[LOCAL_AXES];
    const int32_t bouncing = c.settings[BOUNCING];
    const bool cutoffActive = c.settings[CUTOFF_FALLING] == 1;
    const EmitZone* zone = nullptr;
    if (c.damage || c.effectorEffect || axes != 0 || cutoffActive || bouncing != 0)
        zone = ZoneForConversion(zoneId);
    // Modes 1 and 2 turn directions by the zone's axes, modes 2 and 3 keep positions relative to
    // the zone. Mode 2 therefore follows the zone fully, and mode 3 follows its position but not
    // its rotation.
    const bool localDirections = zone && (axes == 1 || axes == 2);
    const VECTOR3 zoneOffset = zone && (axes == 2 || axes == 3) ? zone->position : VECTOR3(0, 0, 0);

    // 5. Stored frame.
    const VECTOR3 origin = ReadField(read, at.origin, VECTOR3(0, 0, 0)) + zoneOffset;
    VECTOR3 direction = ReadField(read, at.direction, VECTOR3(0, 0, 0));
    VECTOR3 side = ReadField(read, at.side, VECTOR3(0, 0, 0));
    if (localDirections) {
        direction = ToWorld(*zone, direction);
        side = ToWorld(*zone, side);
    }
    const float zoom = ReadField(read, at.zoom, 1.0f);
    const uint32_t mesh = ReadField<uint32_t>(read, at.mesh, 0);
    // 6. Master zoom.
    float m = zoom;
    if (c.masterZoom) m = zoom * c.masterZoom.Get(sizeState, e);
    // 7-8. Position and offset.
    const VECTOR3 p = ReadField(read, at.position, VECTOR3(0, 0, 0));
    // Kept so that the emission part can read the offset column again at age f with the same
    // random values; a different state would make the path jump.
    const int stateBeforeOffset = state;
    VECTOR3 offset(0, 0, 0);
    if (c.position) {
        c.position.Get(offset, state, e);
        if (localDirections) offset = ToWorld(*zone, offset);
    }
    // 9. Damage values.
    const float d = c.damage ? c.damage.Get(state, e) : 0.0f;
    const float h = c.hitDampening ? c.hitDampening.Get(state, e) : 1.0f;
    const float k = c.damageThreshold ? c.damageThreshold.Get(state, e) : 0.0f;
    // 10. Gravity.
    VECTOR3 v = ReadField(read, at.velocity, VECTOR3(0, 0, 0));
    VECTOR3 g(0, 0, 0);
    if (c.gravity) {
        c.gravity.Get(g, state, f);
        const int32_t frame = c.settings[COORDINATE_SYSTEM];
        if (frame == 1) g = Cylindric(origin, p, direction, g);
        else if (frame == 2) g = Spherical(origin, p, v, g);
        else if (localDirections) g = ToWorld(*zone, g);
    }
    // 11. Movement, collision and bounce.
    VECTOR3 next = p;
    bool collided = false;
    float spinScale = 1.0f;
    if (at.velocity >= 0) {
        // Moves with the velocity from the start of the step. Gravity, dampening and effectors
        // change only the velocity stored for the next step.
        next = p + v * step;
        if (bouncing != 0 && physics_collision) {
            BaseObject* ignore = nullptr;
            // The emitter's owner is left out of the ray cast, so that a particle does not collide
            // with the object that emits it.
            if (zone && zone->parent && emitter_owner) ignore = emitter_owner(zone->parent);
            VECTOR3 hitPoint(0, 0, 0), normal(0, 0, 0);
            float fraction = 1.0f;
            DestroyableObject* hitObject = nullptr;
            int idA = 0, idB = 0;
            if (physics_collision(ignore, p + zoneOffset, next + zoneOffset, hitPoint, fraction, normal, hitObject, idA, idB)) {
                float q = 2.0f;
                // A threshold of 0 lets every impact do damage. Otherwise the speed must exceed k,
                // compared squared and before the impact slows the particle.
                if (c.damage && hitObject && (k == 0.0f || mtLengthSq(v) > k * k) && hit_damage) {
                    DamageInfo info;
                    info.SetHitKind(uint32_t(c.settings[IMPACT_TYPE]));
                    info.SetHitId1(idA);
                    info.SetHitId2(idB);
                    info.SetDamage(d);
                    info.SetHitPosition(hitPoint);
                    info.SetHitNormal(normal);
                    info.SetHitObject(hitObject);
                    if (ignore) info.SetSource(ignore);
                    hit_damage(hitObject, &info, q);
                    // hit_damage can change q, which is then doubled into the reflection factor: 1
                    // becomes 2, a mirror reflection, and 0.5 becomes 1, which removes the motion
                    // into the surface and leaves only sliding.
                    q = 2.0f * q;
                }
                collided = true;
                v = v * h;
                spinScale = h;
                if (bouncing == 1) {
                    // With q 2, h 0.5, an upward normal and an incoming (3,-4,0), dampening gives
                    // (1.5,-2,0) and the reflection (1.5,2,0).
                    v = v - normal * (q * mtDot(normal, v));
                    next = hitPoint - zoneOffset + v * (step * fraction);
                } else if (bouncing == 3) dies = true;
            }
        }
    } else v = direction;
    // 12. Cut-off.
    if (cutoffActive && zone && zone->cutoffHeight > next.y) dies = true;
    // 13. Render position.
    const VECTOR3 P = p + offset + zoneOffset;
    // 14. Velocity.
    VECTOR3 nv = v;
    // Dividing instead of subtracting means that positive dampening can slow the particle but
    // never reverse it: a value of 2 over a step of 0.5 halves the speed.
    if (c.dampening) nv = v / (1.0f + step * c.dampening.Get(state, e));
    if (c.speed) {
        const float later = c.speed.Get(state, f);
        const float earlier = c.speed.Get(state, e);
        // Only the change of the speed curve is added, along the current heading, so velocity
        // gained from gravity or effectors survives. A curve falling from 10 to 8 takes away 2.
        nv += Unit(v) * (later - earlier);
    }
    if (c.gravity) nv += g * step;
    if (c.effectorEffect && zone) {
        const float a = c.effectorEffect.Get(state, e) * step;
        for (const EffectorEntry& entry : zone->previousEffectors) {
            // The weight falls with the squared distance: 1 at the centre, 0.75 at half the range
            // and 0 at the edge. The negated test below also skips NaN.
            const float w = 1.0f - mtLengthSq(P - entry.position) * entry.inverseRangeSq;
            if (!(w > 0.0f)) continue;
            VECTOR3 force = entry.force;
            if (entry.coordinates == 1) force = Cylindric(entry.position, P, entry.direction, force);
            else if (entry.coordinates == 2) force = Spherical(entry.position, P, v, force);
            nv += force * (w * a);
        }
    }
    // 15. Rotation.
    QUAT orientation(0, 0, 0, 1);
    VECTOR3 spin(0, 0, 0);
    float angle = ReadField(read, at.angle, 0.0f);
    if (at.orientation >= 0) {
        orientation = ReadField(read, at.orientation, QUAT(0, 0, 0, 1));
        // The spin vector is stored directly behind the quaternion; its direction is the axis and
        // its length the rate.
        spin = ReadField(read, at.orientation + int32_t(sizeof(QUAT)), VECTOR3(0, 0, 0)) * spinScale;
        const float rate = mtLength(spin);
        if (rate > kSpinEpsilon) {
            const float half = rate * step * 0.5f;
            const VECTOR3 axis = spin * (std::sin(half) / rate);
            // Renormalised every step, as rounding errors would otherwise build up in the stored
            // quaternion.
            orientation = Normalised(Multiply(QUAT(axis.x, axis.y, axis.z, std::cos(half)), orientation));
        }
        // An impact picks a new random axis and keeps the rate. It comes from the global
        // generator, not from the particle's own sequence.
        if (collided) spin = g_global_rnd.UnitSphaere() * mtLength(spin);
        if (c.rotationVelocity) {
            if (std::fabs(e) > kSpinEpsilon) {
                int copy = state;
                const float now = c.rotationVelocity.Get(copy, f);
                const float before = c.rotationVelocity.Get(state, e);
                // Scales the spin by the ratio of the curve at both ages, which keeps its axis:
                // from 2 to 1 halves it. The copied state gives both reads the same random values,
                // and a zero divisor leaves the spin alone.
                if (before != 0.0f) spin = spin * (now / before);
            } else {
                int copy = state;
                spin = g_global_rnd.UnitSphaere() * c.rotationVelocity.Get(copy, f);
            }
        }
    } else if (at.angle >= 0 && c.rotationVelocity) {
        angle += step * c.rotationVelocity.Get(state, e);
        // Keeps the angle in the range from 0 up to 1: 1.2 becomes 0.2 and -0.1 becomes 0.9.
        angle -= std::floor(angle);
    }
    // 16. Light.
    const uint32_t light = ReadField<uint32_t>(read, at.light, 0);
    if (at.light >= 0 && c.lightOuterRange && render_light_change) {
        const float outer = c.lightOuterRange.Get(state, e);
        const float inner = c.lightInnerRange ? c.lightInnerRange.Get(state, e) : 0.0f;
        const float intensity = c.lightIntensity ? c.lightIntensity.Get(state, e) : 1.0f;
        VECTOR4 colour(1, 1, 1, 1);
        if (c.lightColour) c.lightColour.Get(colour, state, e);
        render_light_change(light, P, intensity, outer, inner, COLOR2DWORD(COLOR(colour.x, colour.y, colour.z, colour.w)));
    }
    // 17. Mesh.
    if (at.mesh >= 0 && render_mesh_move) render_mesh_move(mesh, P, orientation);
    // 18. Effector.
    if (c.effectorRange) {
        const float R = c.effectorRange.Get(state, e);
        VECTOR3 S(0, 0, 0);
        if (c.effectorStaticForce) c.effectorStaticForce.Get(S, state, e);
        if (c.effectorDynamicForce) {
            VECTOR3 extra;
            c.effectorDynamicForce.Get(extra, state, e);
            S = c.effectorStaticForce ? S + extra * mtLength(v) : extra * mtLength(v);
        }
        EffectorEntry entry;
        entry.coordinates = c.settings[EFFECTOR_COORDINATE_SYSTEM];
        entry.position = P;
        // A still effector has no direction (Normalize leaves the zero vector).
        entry.direction = Unit(v);
        entry.force = S;
        // A range of 0 gives an inverse of 0, so the weight is 1 at any distance instead of a
        // division by zero.
        entry.inverseRangeSq = R != 0.0f ? 1.0f / (R * R) : 0.0f;
        for (int z = 0; z < global_zones.Count(); ++z) {
            EmitZone& target = global_zones[z];
            // This is (R + r) squared against the squared distance, expanded so that no root is
            // needed: for a zone radius of 3 and a range of 2, 12 + 4 + 9 = 25, which reaches
            // zones whose centre is nearer than 5.
            if (target.diameter * R + R * R + target.radiusSq > mtLengthSq(P - target.centre)) target.effectors.push_back(entry);
        }
    }
    // 19. Size, area damage and box.
    auto sizeOf = [&]() {
        float size = (c.sizeX ? c.sizeX.Get(sizeState, e) : 1.0f) * zoom;
        if (c.sizeY) {
            float sy = c.sizeY.Get(sizeState, e);
            // With the setting at 1, sizeY is a size of its own and the larger one counts;
            // otherwise it is a ratio that matters only above 1. For sizeX 2, sizeY 1.5 and zoom 1
            // the results are 2 and 3.
            if (c.settings[SIZE_OR_SIDE_RATIO] == 1) size = std::max(size, sy * zoom);
            else if (sy > 1.0f) size *= sy;
        }
        return size;
    };
    // A bound that is not negative serves for the box without evaluating the size columns for each
    // particle.
    float size = m_sizeBound;
    if (c.damage && c.sizeX && engine_damage && zone && zone->parent) {
        size = sizeOf();
        // Area damage is spread over time, hence d times step; bouncing particles do theirs on
        // impact instead. The team setting is shifted by one, so 0 arrives as -1, which
        // DamageSphere takes as every destroyable object.
        if (bouncing == 0) engine_damage(zone->parent, P, size, d * step, c.settings[TEAM] - 1);
    } else if (box && m_sizeBound < 0.0f) size = sizeOf();
    if (box) {
        box[0] = VECTOR3(std::min(box[0].x, P.x - size), std::min(box[0].y, P.y - size), std::min(box[0].z, P.z - size));
        box[1] = VECTOR3(std::max(box[1].x, P.x + size), std::max(box[1].y, P.y + size), std::max(box[1].z, P.z + size));
    }
    // 20. Child zoom.
    float childZoom = m;
    if (c.childZoom) childZoom = c.childZoom.Get(state, e) * m;

    // 21. Emission.
    // Every live particle of an emitting definition passes here each frame: the usual few
    // counters stay on the stack instead of a heap block per particle.
    float fewCounters[kStackCounters];
    std::vector<float> manyCounters;
    if (m_emitters.size() > kStackCounters) manyCounters.resize(m_emitters.size());
    float* counters = manyCounters.empty() ? fewCounters : manyCounters.data();
    for (size_t slot = 0; slot < m_emitters.size(); ++slot) counters[slot] = ReadField(read, at.counters + int32_t(4 * slot), 0.0f);
    if (!m_emitters.empty()) {
        // D is the whole path of the step, including the change of the offset column: P already
        // holds the offset at e, and the one at f is added below. Births are placed along it by
        // their share of the step.
        VECTOR3 D = next + zoneOffset - P;
        if (c.position) {
            int copy = stateBeforeOffset;
            VECTOR3 later;
            c.position.Get(later, copy, f);
            D += zone ? ToWorld(*zone, later) : later;
        }
        const float distance = mtLength(D);
        const bool still = !(mtLengthSq(v) > kStill);
        const VECTOR3 reference = still ? direction : v;
        char* child = nullptr;
        for (size_t slot = 0; slot < m_emitters.size(); ++slot) {
            BaseEmiter* emitter = m_emitters[slot].get();
            Particle* kind = emitter ? emitter->GetEmitted() : nullptr;
            if (!kind) continue;
            int births = 0;
            auto birth = [&](const VECTOR3& point, float age, float preAdvance) {
                // A child that its full buffer would drop is not made: definitions that emit
                // themselves (or each other) fill it, and making and pre-advancing every refused
                // child, with the children it emits in turn, took seconds a frame.
                if (kind->IsZoneFull(zoneId)) return;
                // Two limits apply: births counts for this emitter alone, while the budget is
                // shared with all descendants, because it is refilled only at depth 0.
                if (++births > kMaxBirthsPerStep || t_birthBudget <= 0) return;
                --t_birthBudget;
                // Taken at the first birth and reused for all the births of this record, so a step
                // without births never touches the pool. It is released once, after the last
                // emitter.
                if (!child) child = AlocTmpPool();
                VECTOR3 position = point;
                if (kind->m_layout.origin >= 0 || kind->m_layout.position >= 0) emitter->SpreadPos(position, reference, side, age);
                VECTOR3 heading(0, 0, 0);
                float speedScale = 0.0f;
                if (kind->m_layout.direction >= 0 || kind->m_layout.velocity >= 0) {
                    heading = reference;
                    emitter->SpreadDir(position, heading, age);
                    // SpreadDir starts from the parent's motion. Unless the child is to sum the
                    // speeds, that motion is taken out again, leaving only what the spread added.
                    // A still parent offers only a direction, which must not become speed. If
                    // nothing is left, the child gets the parent's direction with a speed scale of
                    // 0.
                    if (!kind->SumSpeed() || still) heading -= reference;
                    if (mtLengthSq(heading) > kStill) speedScale = 1.0f;
                    else heading = direction;
                }
                kind->EmitParticle(child, position, point, heading, speedScale, side, childZoom, zoneId);
                float advance = kind->m_settings[FRAME_PERSISTENT] == 1 ? 0.0f : preAdvance;
                if (t_emitDepth >= kMaxPreAdvanceDepth) advance = 0.0f;
                ++t_emitDepth;
                // Runs even with an advance of 0, so the child is still included in the box. The
                // raised depth keeps it from refilling the birth budget, and a child that dies
                // within its pre-advance is never inserted.
                const bool lives = kind->AdvanceTimeForParticle(advance, child, child, zoneId, box, 1.0f);
                --t_emitDepth;
                if (lives) kind->InsertRecord(child, zoneId, true);
            };
            if (emitter->IsDirac()) {
                // A new particle starts just below 0, so that a key at age 0 lies inside the
                // interval and is not missed.
                float x = e == 0.0f ? kFirstFixedStart : e;
                while (f > x) {
                    float key = f;
                    const int n = emitter->GetEmitted(key, x, f);
                    x = key;
                    // A key at 0.3 in a step from 0.2 to 0.4 has share 0.5: the child is born
                    // halfway along the path and pre-advanced by half the step.
                    const float share = f != e ? (x - e) / (f - e) : 0.0f;
                    for (int b = 0; b < n && births < kMaxBirthsPerStep; ++b) birth(P + D * share, x, step - share * step);
                    if (n == 0 && key >= f) break;
                }
                continue;
            }
            float space = 0.0f, time = 0.0f;
            emitter->GetDensities(space, time, e);
            if (!emitter->IsHit()) {
                // Worked in double, as wide arithmetic gives it: a carry of 0.6 and a step of 0.4
                // make a whole particle.
                const double n = (double(step) * time + double(space) * distance) * scale;
                const double carried = counters[slot];
                if (n > 0.0 && n + carried >= 1.0) {
                    // Births fall where the running total passes a whole number. With n 2.5 and
                    // 0.7 carried, t is 0.3, 1.3 and 2.3, and the counter keeps 0.2, so the rate
                    // holds whatever the frame length.
                    double t = 1.0 - carried;
                    for (; t <= n; t += 1.0) {
                        if (births >= kMaxBirthsPerStep) {
                            // Past the cap the remaining whole births are dropped and only the
                            // fraction is carried; otherwise the backlog would spill into the
                            // following steps.
                            t = std::floor(n + carried) + 1.0 - carried;
                            break;
                        }
                        birth(P + D * float(t / n), e, float(step - t * step / n));
                    }
                    counters[slot] = float(n + 1.0 - t);
                } else counters[slot] = float(carried + n);
            } else if (collided) {
                const float u = g_global_rnd.UnitRand();
                // Counted in double and capped: a file's huge (or NaN) density must not pass
                // through an undefined conversion to int.
                const double count = std::floor(double(u) + (double(mtLength(nv)) * space + time) * scale);
                const int n = count > 0.0 ? int(std::min(count, double(kMaxBirthsPerStep))) : 0;
                for (int b = 0; b < n && births < kMaxBirthsPerStep; ++b) birth(P, e, step);
            }
        }
        if (child) ReleaseTmpPool();
    }

    // 22. End.
    if (dies) {
        if (at.light >= 0 && render_light_remove) render_light_remove(light);
        if (at.mesh >= 0 && !m_meshName.empty() && render_mesh_remove) render_mesh_remove(mesh);
        return false;
    }
    // Advanced in place, the fields that never change are already there.
    if (write != read) {
        WriteField(write, at.seed, seed);
        // The stored values are copied, not the local ones, which may already be turned into world
        // space and would be converted a second time next frame.
        WriteField(write, at.origin, ReadField(read, at.origin, VECTOR3(0, 0, 0)));
        WriteField(write, at.direction, ReadField(read, at.direction, VECTOR3(0, 0, 0)));
        WriteField(write, at.side, ReadField(read, at.side, VECTOR3(0, 0, 0)));
        WriteField(write, at.zoom, zoom);
        WriteField(write, at.mesh, mesh);
        WriteField(write, at.light, light);
    }
    WriteField(write, at.life, f);
    WriteField(write, at.position, next);
    WriteField(write, at.velocity, nv);
    // The check is needed because the spin's offset is computed: a negative offset for a missing
    // field plus the size of the quaternion would point into other fields.
    if (at.orientation >= 0) {
        WriteField(write, at.orientation, orientation);
        WriteField(write, at.orientation + int32_t(sizeof(QUAT)), spin);
    }
    WriteField(write, at.angle, angle);
    for (size_t slot = 0; slot < m_emitters.size(); ++slot) WriteField(write, at.counters + int32_t(4 * slot), counters[slot]);
    return true;
}
