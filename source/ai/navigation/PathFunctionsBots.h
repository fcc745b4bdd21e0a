// PathFunctionsBots.h: what navigation reads of the AI manager's bots (`tvk::NavigationBots`).
//
// The navigation folder knows no bot: the facade's weights and bot-aware line tests, and the
// zones' attached bots, see the bots through this interface, which the AI manager implements and
// installs (`AIPathFunctions::SetBots`). Indices are the manager's bot indices, 0 to count - 1.
#pragma once

#include <cstdint>

#include "foundation/math/Vector.h"

namespace tvk {

class NavigationBots {
public:
    // The low-level behaviour types whose bots are on the move along a path.
    static constexpr int32_t kBehaviourPath = 1;
    static constexpr int32_t kBehaviourRandomPath = 7;

    virtual ~NavigationBots() = default;
    virtual int32_t GetBotCount() const = 0;
    virtual VECTOR3 GetBotPosition(int32_t bot) const = 0;
    // The positions of bots 0 to count - 1, into `out` (room for count). The bot-aware tests read
    // every bot for every ray of a fan: one call instead of one per bot.
    virtual void GetBotPositions(VECTOR3* out, int32_t count) const
    {
        for (int32_t bot = 0; bot < count; ++bot) out[bot] = GetBotPosition(bot);
    }
    virtual bool IsBotDeadOrHidden(int32_t bot) const = 0;
    virtual bool IsBotEnabled(int32_t bot) const = 0;
    virtual uint32_t GetBotTeam(int32_t bot) const = 0;
    // The type of the low-level behaviour bound to the bot (0 none).
    virtual int32_t GetBotBehaviourType(int32_t bot) const = 0;
    // Sets the bot's alert as a script would (0 to 127; the bot's lock applies).
    virtual void SetBotAlert(int32_t bot, float alert) = 0;
};

}  // namespace tvk
