/*
 * Lets the world skip point steps that would do nothing. Join gives a point a row and stores its
 * key in the point, Refresh copies the deciding values into that row, and Leave frees it for
 * reuse. AdvanceQuiet then walks the entries in order, using the rows and the player's position,
 * and stops at the first point that must run its own step. The running count of enabled check
 * points is shared with HSCheckPoint, so skipped and real steps add to one total.
 */
#include "gameplay/objects/HunterSenseBatch.h"

#include <limits>

#include "gameplay/objects/CoverScoring.h"
#include "gameplay/objects/HSCheckPoint.h"
#include "gameplay/objects/HSPickup.h"
#include "gameplay/objects/HunterSenseReach.h"
#include "objects/ControllableObject.h"
#include "world/World.h"

namespace tvk {

namespace {

HunterSenseBatch* s_batch = nullptr;

}  // namespace

HunterSenseBatch& HunterSenseBatch::Get()
{
    if (!s_batch) s_batch = new HunterSenseBatch();
    return *s_batch;
}

uint32_t HunterSenseBatch::NewRow(const TransformObject& point, Kind kind)
{
    uint32_t key = uint32_t(m_rows.size());
    // Freed keys are used again, last freed first: with 3 rows and key 1 free the new point gets
    // 1, with none free it gets 3. Rows never move to another key, so keys held elsewhere stay
    // valid.
    if (!m_free.empty()) {
        key = m_free.back();
        m_free.pop_back();
    } else {
        m_rows.emplace_back();
    }
    m_rows[key] = Row{};
    m_rows[key].object = &point;
    m_rows[key].kind = kind;
    if (kind == Kind::CheckPoint) ++m_check_points;
    return key;
}

uint32_t HunterSenseBatch::Join(BaseObject& object)
{
    // Only the three point classes name this batch (their GetAdvanceBatch is final).
    if (auto* check = dynamic_cast<HSCheckPoint*>(&object)) {
        // The key is stored before Refresh, because Write finds the row through it.
        check->m_batch_key = NewRow(*check, Kind::CheckPoint);
        Refresh(*check);
        return check->m_batch_key;
    }
    if (auto* pickup = dynamic_cast<HSPickup*>(&object)) {
        pickup->m_batch_key = NewRow(*pickup, Kind::Pickup);
        Refresh(*pickup);
        return pickup->m_batch_key;
    }
    // The reference form of the cast throws std::bad_cast for any other class instead of giving
    // null.
    auto& cover = dynamic_cast<CoverScoring&>(object);
    cover.m_batch_key = NewRow(cover, Kind::Cover);
    Refresh(cover);
    return cover.m_batch_key;
}

void HunterSenseBatch::Leave(uint32_t key)
{
    // Ignores a key whose row is already free; otherwise it would enter the free list twice and
    // two points would share a row.
    if (key >= m_rows.size() || !m_rows[key].object) return;
    if (m_rows[key].kind == Kind::CheckPoint) --m_check_points;
    m_rows[key] = Row{};
    m_free.push_back(key);
}

void HunterSenseBatch::Write(const TransformObject& point, uint32_t key, float reach_squared, bool loud)
{
    // A point keeps its old key after Leave, and a check or pickup point that never joined has key
    // 0, so the row must still name this very object. Otherwise a refresh could overwrite another
    // point's row.
    if (!point.IsSet(BaseObject::FLAG_ADVANCE_TIME) || key >= m_rows.size() || m_rows[key].object != &point) return;
    Row& row = m_rows[key];
    row.position = point.GetPosition();
    row.reach_squared = reach_squared;
    row.loud = loud;
    row.enabled = point.IsEnabled();
    row.shared = point.IsPositionShared();
}

namespace {

// The squared Range a check or pickup point is in range within (HunterSenseReach.h), none once
// its close range was told.
float RangeSquared(float range, bool close_range)
{
    // A squared distance is never below minus infinity, so the range test in AdvanceQuiet fails
    // from then on and only the in-point test can stop there.
    return close_range ? -std::numeric_limits<float>::infinity() : range * range;
}

}  // namespace

void HunterSenseBatch::Refresh(const HSCheckPoint& point)
{
    Write(point, point.m_batch_key, RangeSquared(point.m_range, point.GetCloseRange()), point.GetAnimable() != nullptr);
}

void HunterSenseBatch::Refresh(const HSPickup& point)
{
    Write(point, point.m_batch_key, RangeSquared(point.m_range, point.GetCloseRange()), false);
}

void HunterSenseBatch::Refresh(const CoverScoring& point)
{
    Write(point, point.m_batch_key, CoverScoring::InsideSquared(point.m_range),
          point.m_inside || point.GetAnimable() != nullptr);
}

const VECTOR3& HunterSenseBatch::Where(const Row& row) { return row.shared ? row.object->GetPosition() : row.position; }

int32_t HunterSenseBatch::AdvanceQuiet(const Entry* entries, int32_t count)
{
    if (!m_quiet_steps) return 0;
    const World* world = BaseObject::GetWorld();
    const ControllableObject* player = world ? world->GetLocalPlayer() : nullptr;
    const TransformObject* active_cover = CoverScoring::GetActiveCoverScoring();
    const Row* rows = m_rows.data();
    // Starts from the current value, since check points that ran their own step earlier in the
    // frame have already added themselves.
    uint8_t enabled_check_points = HSCheckPoint::s_activeHSCount;
    int32_t done = 0;
    if (!player) {
        // No step measures anything; the enabled check points count.
        for (; done < count; ++done) {
            const Row& row = rows[entries[done].key];
            if (row.kind == Kind::CheckPoint && row.enabled) ++enabled_check_points;
        }
    } else {
        const VECTOR3 at = player->GetPosition();
        // On a break, done is the number of quiet entries before the stop: if entries 0 and 1 are
        // quiet and 2 is not, the result is 2 and entry 2 is neither stepped nor counted here.
        for (; done < count; ++done) {
            const Row& row = rows[entries[done].key];
            if (row.kind == Kind::Cover) {
                // The cover's step does not look at its flag word (it is in the pass only while
                // active).
                if (row.loud || row.object == active_cover || CoverScoring::IsInside(Where(row), at, row.reach_squared))
                    break;
                continue;
            }
            // A disabled check or pickup point does nothing at all (a check point does not count).
            if (!row.enabled) continue;
            const float d2 = HorizontalDistanceSquared(Where(row), at);
            // With the player 3 units away d2 is 9: Range 2 (4) leaves the point quiet, Range 4
            // (16) stops the loop so that the point can send "OnCloseRange".
            if (row.loud || d2 < HunterSenseReach::kInPointSquared || d2 < row.reach_squared) break;
            if (row.kind == Kind::CheckPoint) ++enabled_check_points;
        }
    }
    // Stored before returning, so that a check point's own step adds to this total.
    HSCheckPoint::s_activeHSCount = enabled_check_points;
    m_quiet_step_count += done;
    return done;
}

int32_t HunterSenseBatch::AfterAdvanceQuiet(const Entry* entries, int32_t count)
{
    if (!m_quiet_steps) return 0;
    // A check point's after-step sets the count back to 0; the others' do nothing.
    if (m_check_points > 0) {
        for (int32_t i = 0; i < count; ++i) {
            // One check point is enough, as setting the count to 0 again would change nothing.
            if (m_rows[entries[i].key].kind == Kind::CheckPoint) {
                HSCheckPoint::s_activeHSCount = 0;
                break;
            }
        }
    }
    return count;
}

}  // namespace tvk
