// ControllerBotLink.h: what the actor controllers ask of an actor's bot (the AI above installs the
// answer when it exists).
//
// Without a link a bot counts as enabled: an actor that has a bot belongs to the AI. An actor
// without a bot has nothing to ask. `Install(nullptr)` removes the link; the installer keeps it
// alive. Main thread.
#pragma once

class AIBot;

namespace tvk {

class ControllerBotLink {
public:
    virtual ~ControllerBotLink() = default;

    virtual bool IsBotEnabled(AIBot& /*bot*/) { return true; }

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
