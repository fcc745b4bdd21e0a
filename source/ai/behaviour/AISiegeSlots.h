// AISiegeSlots.h: the slots of the animals besieging a target (`AISiegeSlots`), a member of the AI
// manager that the siege behaviour joins and leaves.
//
// A slot's index is its bot's level: the ring the bot runs on grows with it. Joining appends; a
// bot that leaves from the middle leaves a hole (-1) that the next update closes, moving the bots
// above it down a level each (the manager tells each moved bot its new level). The count never
// exceeds `kMaxCount`: once full, every further join reuses the last slot, which is never counted.
//
// Two pairs of directions turn round the target (one turn in 20 s); a pair stands 120 degrees
// either side of the turning angle, and the mirrored pair turns the other way. Besiegers speed up
// where they meet them.
//
// Not saved: a loaded world's besiegers join again when their behaviours start. Main thread.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "foundation/math/MathConstants.h"
#include "foundation/math/Vector.h"

class AISiegeSlots {
public:
    static constexpr int32_t kSlots = 32;
    static constexpr int32_t kMaxCount = kSlots - 1;
    static constexpr int32_t kRemoved = -1;
    // Radians per second: one turn in 20 s.
    static constexpr float kTurnRate = tvk::kTwoPi * 0.05f;

    AISiegeSlots() { Reset(); }

    // Empty, not waiting to compact, the angle at 0.
    void Reset();
    // The bot's level: the slot it takes.
    float Add(int32_t bot);
    // Its first counted slot becomes a hole; the last one is dropped at once. A bot not there
    // changes nothing.
    void Remove(int32_t bot);
    bool IsLevel0(int32_t bot) const { return m_count > 0 && m_slots[0] == bot; }
    bool IsAny() const { return m_count > 0; }
    // The bot in slot 0; -1 when there is none.
    int32_t GetLevel0() const { return m_count > 0 ? m_slots[0] : kRemoved; }
    void GetVectors(VECTOR3* first, VECTOR3* second, bool mirrored) const;
    // While any bot besieges: the directions turn and the holes close. `moved` (bot, new level)
    // answers whether a bot that has to move down still besieges; one that does not is dropped.
    void Update(float dt, const std::function<bool(int32_t, int32_t)>& moved);

    int32_t GetCount() const { return m_count; }
    int32_t GetSlot(int32_t level) const { return level >= 0 && level < kSlots ? m_slots[level] : kRemoved; }
    bool NeedsCompaction() const { return m_compact; }
    float GetAngle() const { return m_angle; }

private:
    void UpdateVectors();
    void Compact(const std::function<bool(int32_t, int32_t)>& moved);

    std::array<int32_t, kSlots> m_slots{};
    int32_t m_count = 0;
    bool m_compact = false;
    float m_angle = 0.0f;
    // A, B (the pair) and C, D (the mirrored pair).
    VECTOR3 m_vectors[4];
};
