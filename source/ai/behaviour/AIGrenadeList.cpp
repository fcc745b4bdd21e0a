/*
 * Follows thrown grenades and extrapolates where each will be when its fuse runs out. Update ages
 * the records and measures velocities, and GetNearest builds its prediction from both, so an
 * answer is only as fresh as the last Update. After Add, a grenade's position is read only behind
 * an IsAlive test, because the stored pointer stays non-null when the world deletes the object.
 */
#include "ai/behaviour/AIGrenadeList.h"

#include "objects/TransformObject.h"

namespace {

// Only grenades that have burnt this share of their fuse are predicted.
constexpr float kGrenadePredictShare = 0.5f;

}  // namespace

bool AIGrenadeList::IsAlive(const Record& record)
{
    return record.grenade && tvk::ScriptHandleRegistry::IsAlive(record.handle);
}

void AIGrenadeList::Add(TransformObject* grenade, float fuse)
{
    if (!grenade) return;
    Record record;
    record.grenade = grenade;
    record.handle = grenade->GetScriptHandle();
    record.fuse = fuse;
    record.last = grenade->GetPosition();
    m_records.Add(record);
}

void AIGrenadeList::Update(float step)
{
    int32_t i = 0;
    while (i < m_records.GetCount()) {
        Record& record = m_records[i];
        record.elapsed += step;
        if (record.elapsed >= record.fuse || !IsAlive(record)) {
            // The last record takes the place and is looked at next.
            m_records.RemoveAtUnordered(i);
            continue;
        }
        const VECTOR3 now = record.grenade->GetPosition();
        // The step test guards the division below; a paused step of 0 leaves velocity and last
        // position as they were.
        if (mtDistanceSq(now, record.last) > kMoveSq && step > 0.0f) {
            record.velocity = (now - record.last) / step;
            record.last = now;
        }
        ++i;
    }
}

bool AIGrenadeList::IsAny() const
{
    for (const Record& record : m_records)
        if (IsAlive(record)) return true;
    return false;
}

bool AIGrenadeList::GetNearest(const VECTOR3& position, VECTOR3* explosion) const
{
    bool found = false;
    VECTOR3 answer(0.0f, 0.0f, 0.0f);
    for (const Record& record : m_records) {
        if (!IsAlive(record) || record.elapsed < kGrenadePredictShare * record.fuse) continue;
        // A straight line at the last measured velocity: with a fuse of 3 s, 2 s elapsed and 4
        // m/s, the point lies 4 m ahead.
        const VECTOR3 point = record.grenade->GetPosition() + record.velocity * (record.fuse - record.elapsed);
        if (mtDistanceSq(point, position) < kNearSq) {
            answer = point;
            found = true;
        }
    }
    if (found && explosion) *explosion = answer;
    return found;
}
