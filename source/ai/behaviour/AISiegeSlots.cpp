/*
 * Keeps bot indexes in a row of slots, where a bot's position is its level, and turns four
 * direction vectors with time. Removing a bot from inside the row only marks a gap, which m_count
 * still covers. The next Update closes it through Compact, which moves later bots down and reports
 * each move to the callback.
 */
#include "ai/behaviour/AISiegeSlots.h"

#include "foundation/math/Angles.h"
#include "foundation/math/MathConstants.h"

namespace {
constexpr float kThirdTurn = tvk::kTwoPi / 3.0f;
}  // namespace

void AISiegeSlots::Reset()
{
    m_slots.fill(kRemoved);
    m_count = 0;
    m_compact = false;
    m_angle = 0.0f;
    UpdateVectors();
}

float AISiegeSlots::Add(int32_t bot)
{
    m_slots[m_count] = bot;
    if (++m_count == kSlots) m_count = kMaxCount;
    return float(m_count - 1);
}

void AISiegeSlots::Remove(int32_t bot)
{
    for (int32_t i = 0; i < m_count; ++i) {
        if (m_slots[i] != bot) continue;
        m_slots[i] = kRemoved;
        if (i == m_count - 1)
            --m_count;
        else
            m_compact = true;
        return;
    }
}

void AISiegeSlots::GetVectors(VECTOR3* first, VECTOR3* second, bool mirrored) const
{
    const int32_t pair = mirrored ? 2 : 0;
    if (first) *first = m_vectors[pair];
    if (second) *second = m_vectors[pair + 1];
}

void AISiegeSlots::Update(float dt, const std::function<bool(int32_t, int32_t)>& moved)
{
    if (m_count <= 0) return;
    m_angle += dt * kTurnRate;
    if (m_angle >= tvk::kTwoPi) m_angle -= tvk::kTwoPi;
    UpdateVectors();
    if (m_compact) Compact(moved);
}

void AISiegeSlots::UpdateVectors()
{
    m_vectors[0] = mtGetDirVectorFromYaw(m_angle - kThirdTurn);
    m_vectors[1] = mtGetDirVectorFromYaw(m_angle + kThirdTurn);
    // The mirrored pair negates the first pair's yaws: at angle 0, -120 and +120 degrees become
    // +120 and -120.
    m_vectors[2] = mtGetDirVectorFromYaw(kThirdTurn - m_angle);
    m_vectors[3] = mtGetDirVectorFromYaw(-m_angle - kThirdTurn);
}

void AISiegeSlots::Compact(const std::function<bool(int32_t, int32_t)>& moved)
{
    int32_t k = 0;
    for (int32_t i = 0; i < m_count; ++i) {
        const int32_t bot = m_slots[i];
        if (bot == kRemoved) continue;
        if (i == k) {
            ++k;
            continue;
        }
        m_slots[k] = bot;
        // If the callback refuses a bot, k stays and the next bot overwrites it. Slots 5, gap, 7,
        // 8 with 7 refused become 5, 8 and a count of 2. Bots already in place are not asked.
        if (moved && moved(bot, k)) ++k;
    }
    // The slots above the new count are free again.
    for (int32_t i = k; i < m_count; ++i) m_slots[i] = kRemoved;
    m_count = k;
    m_compact = false;
}
