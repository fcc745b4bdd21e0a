// AIControllerBotLink.h: the AI's answers to what the actor controllers ask of a bot
// (`tvk::ControllerBotLink`): whether it is enabled, and how hostile its mood is to the player.
// Installed by the game core with the AI's world seam.
#pragma once

#include "controllers/ControllerBotLink.h"

namespace tvk {

class AIControllerBotLink final : public ControllerBotLink {
public:
    bool IsBotEnabled(AIBot& bot) override;
    uint8_t GetHostilityToPlayer(AIBot& bot) override;
};

}  // namespace tvk
