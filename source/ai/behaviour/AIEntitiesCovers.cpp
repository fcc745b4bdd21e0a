// The AI entities' covers: the grid over them, the useful covers of each, the cover searches and
// the locks of a list of covers.
#include <algorithm>
#include <cmath>

#include "actors/BaseActor.h"
#include "ai/behaviour/AI.h"
#include "ai/behaviour/AIBot.h"
#include "ai/behaviour/AIBotFunctions.h"
#include "ai/behaviour/AICoverPoint.h"
#include "ai/behaviour/AIEntitiesFunctions.h"
#include "ai/navigation/PathFinder.h"
#include "ai/navigation/Zone.h"

namespace {

// The path distance of a cover search: its radius round the goal, and the search mode.
constexpr float kBestCoverPathRadius = 0.25f;
// The search mode handed to GetPathDistance together with the radius; CoverFindBest is where both
// are used.
constexpr uint8_t kBestCoverPathMode = 1;

// The cell of a coordinate offset from the grid's origin, clamped to [0, count) (a non-number
// counts as 0), so that far or broken positions never reach a float-to-int conversion out of range.
int32_t GridCell(float offset, int32_t count)
{
    const float cell = offset / AIEntitiesFunctions::kGridCell;
    // Written as a negated test so that a NaN, for which every comparison is false, takes this
    // branch along with 0 and negative offsets.
    if (!(cell > 0.0f)) return 0;
    // With count 5, an offset of 100 gives 12.5 and lands in cell 4, while an offset of 20 gives
    // 2.5 and truncates to cell 2. With count 1 every positive offset ends in cell 0.
    if (cell >= float(count - 1)) return count - 1;
    return int32_t(cell);
}

// The cells along one axis of a spread of positions, at most `kMaxGridCells`: covers placed
// farther apart share the edge cells, where the searches' distance tests still sort them.
constexpr int32_t kMaxGridCells = 256;
// A spread of 20 falls in cell 2 and so needs 3 cells; a spread of 0 still gives 1. The clamp ends
// at cell 255, which keeps the result within 1 to 256.
int32_t GridSpan(float spread) { return 1 + GridCell(spread, kMaxGridCells); }

// The bot of an index of the manager's list; null for an index it does not hold.
AIBot* CoverSearchBot(AI* ai, int32_t index) { return ai ? ai->GetBot(index) : nullptr; }

// Locked by someone other than the bot.
bool CoverTakenByOther(const AICoverStatic& cover, int32_t bot)
{
    // A lock held by the bot alone does not count, so a bot may choose again a cover it has locked
    // itself.
    return cover.IsLocked() && !cover.IsLockOnly(bot);
}

// No living bot hostile to the team stands within the cover's range.
bool CoverFreeOfEnemies(AICoverStatic& cover, uint32_t team)
{
    // The query answers a bot index, and a negative one means it found nobody.
    return AIBotFunctions::GetAliveEnemyBotInRadius(cover.GetPosition(), cover.GetPointRange(), team) < 0;
}

// A bot without an actor counts as team 0.
uint32_t BotTeam(const AIBot& bot) { return bot.GetActor() ? bot.GetActor()->GetTeamID() : 0u; }

}  // namespace

// ---- The grid

void AIEntitiesFunctions::CreateEntitiesIndex()
{
    // Dropping the old grid first means that a level without covers ends with an empty one, which
    // GridSquare reports as no grid. The cells hold indices into m_covers, so the grid must be
    // rebuilt whenever that list changes.
    DestroyEntitiesIndex();
    if (m_covers.IsEmpty()) return;
    VECTOR3 low = m_covers[0]->GetPosition();
    VECTOR3 high = low;
    for (AICoverStatic* cover : m_covers) {
        const VECTOR3 at = cover->GetPosition();
        low = VECTOR3(std::min(low.x, at.x), std::min(low.y, at.y), std::min(low.z, at.z));
        high = VECTOR3(std::max(high.x, at.x), std::max(high.y, at.y), std::max(high.z, at.z));
    }
    // With the lowest corner as origin, no filed cover has a negative offset. Covers spread over
    // 20 m in x get three columns, and the one at offset 20 falls in column 2.
    m_grid_origin = low;
    m_grid_width = GridSpan(high.x - low.x);
    m_grid_depth = GridSpan(high.z - low.z);
    m_grid.assign(size_t(m_grid_width) * size_t(m_grid_depth), {});
    // Filing by rising index puts each cell in list order, which grid order relies on.
    for (int32_t i = 0; i < m_covers.GetCount(); ++i) {
        const VECTOR3 at = m_covers[i]->GetPosition();
        const int32_t x = GridCell(at.x - m_grid_origin.x, m_grid_width);
        const int32_t z = GridCell(at.z - m_grid_origin.z, m_grid_depth);
        // Cells are stored row by row: in a grid 3 wide, x = 2 and z = 1 give cell 5.
        m_grid[size_t(x + z * m_grid_width)].push_back(i);
    }
}

void AIEntitiesFunctions::DestroyEntitiesIndex()
{
    m_grid.clear();
    m_grid.shrink_to_fit();
    m_grid_width = 0;
    m_grid_depth = 0;
    m_grid_origin = VECTOR3(0.0f, 0.0f, 0.0f);
}

// A square that lies wholly outside the grid is clamped to the edge cells, not rejected. The cells
// only narrow the choice, so callers must still test the real distance. The outputs stay untouched
// when there is no grid.
bool AIEntitiesFunctions::GridSquare(const VECTOR3& position, float half, int32_t* x0, int32_t* x1, int32_t* z0,
                                     int32_t* z1) const
{
    if (m_grid.empty()) return false;
    *x0 = GridCell(position.x - half - m_grid_origin.x, m_grid_width);
    *x1 = GridCell(position.x + half - m_grid_origin.x, m_grid_width);
    *z0 = GridCell(position.z - half - m_grid_origin.z, m_grid_depth);
    *z1 = GridCell(position.z + half - m_grid_origin.z, m_grid_depth);
    return true;
}

template <class F>
void AIEntitiesFunctions::ForEachCoverNear(const VECTOR3& position, float half, F&& f) const
{
    int32_t x0 = 0, x1 = 0, z0 = 0, z1 = 0;
    if (!GridSquare(position, half, &x0, &x1, &z0, &z1)) return;
    // Height plays no part in choosing cells. A false from f returns out of all three loops, not
    // just the innermost.
    for (int32_t z = z0; z <= z1; ++z)
        for (int32_t x = x0; x <= x1; ++x)
            for (int32_t cover : m_grid[size_t(x + z * m_grid_width)])
                if (!f(cover)) return;
}

// ---- Useful covers

void AIEntitiesFunctions::PrecalculateCovers()
{
    // Compares every pair of covers, so the work grows with the square of their number; it is done
    // once in Initialize so that CoverFindBetter only has to read a few slots.
    struct Slot {
        int32_t cover = -1;
        float distance = 0.0f;
    };
    for (int32_t i = 0; i < m_covers.GetCount(); ++i) {
        const VECTOR3 from = m_covers[i]->GetPosition();
        Slot slots[AICoverBase::kUsefulCovers];
        int32_t kept = 0;
        for (int32_t j = 0; j < m_covers.GetCount(); ++j) {
            // The candidate j is asked whether it is valid against a threat standing at cover i,
            // so the result is one-way: j may be useful against i without i being useful against
            // j.
            if (j == i || m_covers[j]->CheckValidity(from) != AIPV_VALID) continue;
            const float distance = mtDistanceSq(from, m_covers[j]->GetPosition());
            if (kept < AICoverBase::kUsefulCovers) {
                slots[kept++] = {j, distance};
                continue;
            }
            // Once the slots are full, a nearer candidate replaces the farthest. With squared
            // distances 9, 16, 25 and 36, a candidate at 20 evicts the 36; one at 36 changes
            // nothing, because the test is strict.
            Slot* farthest = std::max_element(slots, slots + AICoverBase::kUsefulCovers,
                                              [](const Slot& a, const Slot& b) { return a.distance < b.distance; });
            if (distance < farthest->distance) *farthest = {j, distance};
        }
        // Only the filled slots are sorted, nearest first. Unfilled ones stay behind them with
        // cover -1, so a reader can stop at the first negative index.
        std::stable_sort(slots, slots + kept, [](const Slot& a, const Slot& b) { return a.distance < b.distance; });
        for (int32_t slot = 0; slot < AICoverBase::kUsefulCovers; ++slot)
            m_covers[i]->SetUsefulCoverIndex(slot, slots[slot].cover, slots[slot].distance);
    }
}

// ---- Searches

bool AIEntitiesFunctions::IsUsableCover(int32_t index, const AIBot* bot) const
{
    // The index is not checked here, so callers must pass one that m_covers holds, as the grid
    // does.
    AICoverStatic* cover = m_covers[index];
    if (!cover->getEnabled() || !cover->CanUseFreeAI()) return false;
    if (bot && bot->GetLastUsedCover() == index) return false;
    const BaseActor* player = AI::GetWorldPlayer();
    // Exactly 2 m from the player is still too close. Without a player this test passes.
    return !player || mtDistanceSq(cover->GetPosition(), player->GetPosition()) > kPlayerClearanceSq;
}

// Keeps a running bound: each accepted cover lowers the cost that later ones have to meet. Cheap
// tests run first, and the path query and enemy check are left for covers that survive them.
int32_t AIEntitiesFunctions::CoverFindBest(int32_t botIndex, const VECTOR3& from, const AIZone* zone, float maxDistSq,
                                           float* outCost)
{
    AIBot* bot = CoverSearchBot(m_owner, botIndex);
    if (!bot) return -1;
    AIPathFinder* finder = m_owner ? m_owner->GetPathFinder() : nullptr;
    const VECTOR3 position = bot->GetPosition();
    float best = maxDistSq;
    int32_t found = -1;
    // The root turns the squared limit into the half-size of the square; the clamp keeps a
    // negative limit from producing a NaN.
    ForEachCoverNear(position, std::sqrt(std::max(maxDistSq, 0.0f)), [&](int32_t i) {
        AICoverStatic& cover = *m_covers[i];
        if (!IsUsableCover(i, bot) || CoverTakenByOther(cover, botIndex)) return true;
        // A cover 5 m away with 2 penalty seconds costs 25 + 40 = 65, which already exceeds a
        // limit of 64.
        float cost = mtDistanceSq(position, cover.GetPosition()) + kPenaltyCost * cover.GetPenaltyTime();
        if (cost > best || (zone && !zone->PointInZone(cover.GetPosition())) ||
            cover.CheckValidity(from) != AIPV_VALID || bot->CoverIsBad(i))
            return true;
        const float path =
            finder ? finder->GetPathDistance(position, cover.GetPosition(), kBestCoverPathRadius, false, kBestCoverPathMode)
                   : -1.0f;
        if (path > 0.0f) {
            cost = path * path;
            if (cost >= best) return true;
        }
        // The bound moves only when the cover is accepted, so a cover with enemies near it never
        // shuts out a dearer one that is free of them.
        if (CoverFreeOfEnemies(cover, BotTeam(*bot))) {
            best = cost;
            found = i;
        }
        return true;
    });
    // When nothing qualifies, this hands back maxDistSq unchanged. An unknown bot returns earlier
    // and leaves outCost unwritten.
    if (outCost) *outCost = best;
    return found;
}

// Reads the slots that PrecalculateCovers filled for the threat cover, so every candidate was
// already found to protect against fire from there.
int32_t AIEntitiesFunctions::CoverFindBetter(int32_t botIndex, int32_t current, int32_t threat, const AIZone* zone,
                                             float maxDistSq, float* outDistSq)
{
    AIBot* bot = CoverSearchBot(m_owner, botIndex);
    AICoverStatic* from = GetCover(current);
    AICoverStatic* danger = GetCover(threat);
    if (!bot || !from || !danger) return -1;
    // Squared, like the slot distances it is compared with. If the threat is the current cover the
    // gap is 0 and no slot can be nearer, so the answer is -1.
    const float gap = mtDistanceSq(from->GetPosition(), danger->GetPosition());
    const BaseActor* player = AI::GetWorldPlayer();
    for (int32_t slot = 0; slot < AICoverBase::kUsefulCovers; ++slot) {
        const int32_t c = danger->GetUsefulCoverIndex(slot);
        if (c < 0) break;
        AICoverStatic* cover = GetCover(c);
        if (!cover || c == current) continue;
        if (CoverTakenByOther(*cover, botIndex) || bot->GetLastUsedCover() == c || !cover->getEnabled() ||
            !cover->CanUseFreeAI() || (zone && !zone->PointInZone(cover->GetPosition())) || bot->CoverIsBad(c))
            continue;
        if (player && mtDistanceSq(cover->GetPosition(), player->GetPosition()) <= kPlayerClearanceSq) continue;
        const float distance = mtDistanceSq(from->GetPosition(), cover->GetPosition());
        // Two distances are tested: the candidate must be nearer the threat than the current cover
        // is, and within reach of the current cover. With a gap of 100, a slot at 49 passes the
        // first test.
        if (CoverFreeOfEnemies(*cover, BotTeam(*bot)) && danger->GetUsefulCoverDistance(slot) < gap &&
            distance < maxDistSq) {
            if (outDistSq) *outDistSq = distance;
            // Slots run from nearest to farthest, so the first that passes is also the nearest to
            // the threat among them.
            return c;
        }
    }
    return -1;
}

void AIEntitiesFunctions::CoverFindInRadius(int32_t botIndex, const VECTOR3& centre, float radius, CoverList* out,
                                            bool skipLocked)
{
    // Unlike the two searches above, this one goes on without a bot; only the last-used-cover test
    // then drops out.
    const AIBot* bot = CoverSearchBot(m_owner, botIndex);
    const float limit = radius * radius;
    ForEachCoverNear(centre, radius, [&](int32_t i) {
        const AICoverStatic& cover = *m_covers[i];
        if (IsUsableCover(i, bot) && mtDistanceSq(centre, cover.GetPosition()) <= limit &&
            !(skipLocked && cover.IsLocked()))
            out->Add(i);
        return true;
    });
}

int32_t AIEntitiesFunctions::CoverFindAnyNearest(const VECTOR3& position, float radius)
{
    const float limit = radius * radius;
    int32_t found = -1;
    ForEachCoverNear(position, radius, [&](int32_t i) {
        // (A broken position is near nothing.)
        if (!(mtDistanceSq(position, m_covers[i]->GetPosition()) <= limit)) return true;
        found = i;
        // Stops the walk at the first hit, so a nearer cover in a later cell is not considered.
        return false;
    });
    return found;
}

void AIEntitiesFunctions::CoversWithin(const VECTOR3& centre, float radius, CoverList* out) const
{
    const float limit = radius * radius;
    // Appends without emptying the list first, so results of several calls can be gathered in one
    // list.
    ForEachCoverNear(centre, radius, [&](int32_t i) {
        if (mtDistanceSq(centre, m_covers[i]->GetPosition()) <= limit) out->Add(i);
        return true;
    });
}

// ---- Locks

void AIEntitiesFunctions::PointsLock(int32_t who, const CoverList& covers)
{
    // GetCover answers null for an index out of range, which is how stale or negative entries are
    // passed over.
    for (int32_t index : covers)
        if (AICoverStatic* cover = GetCover(index)) cover->SetLock(who);
}

void AIEntitiesFunctions::PointsUnlock(int32_t who, const CoverList& covers)
{
    for (int32_t index : covers)
        if (AICoverStatic* cover = GetCover(index)) cover->Unlock(who);
}
