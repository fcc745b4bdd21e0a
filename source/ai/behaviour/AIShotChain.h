// AIShotChain.h: the rhythm in which a bot's fighting behaviours fire: chains of the bot's shoot
// count (`AIBot::SetShootCount`) with the bot's shoot wait time between them.
//
// The behaviours fire while the target is seen (`TargetSeen`: the current target's presence 2 or
// more, tested at most 3 s ago). The behaviour ticks the wait every step, asks `Ready` before it
// fires and reports each shot that went; the chain's last shot starts the wait and a fresh chain. A count below one fires one shot a
// chain. Its record (shots left, wait) is part of its behaviour's; a loaded negative count fails.
#pragma once

#include <cstdint>

class AIBot;
class scStream;

class AIShotChain {
public:
    static constexpr uint8_t kSeenPresence = 2;
    static constexpr float kSeenFor = 3.0f;

    static bool TargetSeen(const AIBot& bot);
    // A fresh chain of the bot's count, no wait.
    void Reset(const AIBot& bot);
    void Tick(float dt)
    {
        if (m_wait > 0.0f) m_wait -= dt;
    }
    bool Ready() const { return m_wait <= 0.0f; }
    void Shot(const AIBot& bot);

    int32_t GetShotsLeft() const { return m_shots_left; }
    float GetWait() const { return m_wait; }

    bool SaveState(scStream& stream) const;
    bool LoadState(scStream& stream);

private:
    static int32_t ChainLength(const AIBot& bot);

    int32_t m_shots_left = 1;
    float m_wait = 0.0f;
};
