// FakeNavigationBots: the bots navigation sees, as a plain list the test fills.
#pragma once

#include <cstdint>
#include <vector>

#include "ai/navigation/PathFunctionsBots.h"

namespace tvk::test {

// Answers navigation's questions about bots from a list the test fills and may change between
// calls, a bot's number being its index in `bots`; enabled state and team are fixed, and alerts
// are dropped.
class FakeNavigationBots : public tvk::NavigationBots {
public:
    struct Bot {
        VECTOR3 position;
        bool dead_or_hidden = false;
        int32_t behaviour = 0;
    };
    int32_t GetBotCount() const override { return int32_t(bots.size()); }
    // The index is unchecked here: it must be below GetBotCount().
    VECTOR3 GetBotPosition(int32_t bot) const override { return bots[size_t(bot)].position; }
    bool IsBotDeadOrHidden(int32_t bot) const override { return bots[size_t(bot)].dead_or_hidden; }
    bool IsBotEnabled(int32_t) const override { return true; }
    uint32_t GetBotTeam(int32_t) const override { return 1; }
    int32_t GetBotBehaviourType(int32_t bot) const override { return bots[size_t(bot)].behaviour; }
    void SetBotAlert(int32_t, float) override {}

    std::vector<Bot> bots;
};

}  // namespace tvk::test
