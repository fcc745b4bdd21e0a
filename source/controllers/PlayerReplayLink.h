// PlayerReplayLink.h: the network client's replay buffer as the player controller sees it. A client
// keeps, for each command it sends, the view angles its local player had, so that it can put them
// back when the server corrects it and the commands since are played again.
//
// The networking layer above installs the link once a client runs; with none installed there is no
// buffer and the player keeps nothing. `Install(nullptr)` removes the link; the installer keeps it
// alive. Main thread.
#pragma once

class BaseObject;

// One command's view angles of a client's local player.
struct ReplayState {
    float pitch = 0.0f;
    float yaw = 0.0f;
    float roll = 0.0f;
};

namespace tvk {

class PlayerReplayLink {
public:
    virtual ~PlayerReplayLink() = default;

    // While set the buffer is being played back: the player stores nothing.
    virtual bool IsReplaying() { return false; }
    // The record of the actor's current command; null when the actor has none (no network replica).
    virtual ReplayState* GetSlot(BaseObject& /*actor*/) { return nullptr; }

    static void Install(PlayerReplayLink* link) { s_installed = link; }
    static PlayerReplayLink& Get()
    {
        static PlayerReplayLink none;
        return s_installed ? *s_installed : none;
    }

private:
    inline static PlayerReplayLink* s_installed = nullptr;
};

}  // namespace tvk
