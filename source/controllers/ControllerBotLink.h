// ControllerBotLink.h: what the actor controllers ask of an actor's bot (the AI above installs the
// answer when it exists).
//
// Without a link a bot counts as enabled: an actor that has a bot belongs to the AI. An actor
// without a bot has nothing to ask. `Install(nullptr)` removes the link; the installer keeps it
// alive. Main thread.
#pragma once

#include <cstdint>

class AIBot;

namespace tvk {

class ControllerBotLink {
public:
    // Without a link every bot counts as fully hostile to the player.
    static constexpr uint8_t kHostileWithoutLink = 127;

    virtual ~ControllerBotLink() = default;

    virtual bool IsBotEnabled(AIBot& /*bot*/) { return true; }
    // How hostile the bot's mood is to the player: the player's framing takes only bots above 0.
    virtual uint8_t GetHostilityToPlayer(AIBot& /*bot*/) { return kHostileWithoutLink; }

    static void Install(ControllerBotLink* link) { s_installed = link; }
    static ControllerBotLink& Get()
    {
        static ControllerBotLink neutral;
        return s_installed ? *s_installed : neutral;
    }

private:
    inline static ControllerBotLink* s_installed = nullptr;
};

}  // namespace tvk
