// VoiceEngine.h: the voice chat engine the session calls at fixed points.
//
// On the PC every operation does nothing (`RegisterRemoteTalker` only lets go of the address it is
// given). The platform's object creator makes it; the game core creates the one instance during
// post-initialisation (`VoiceEngine::GetInstance`) and deletes it at shutdown.
#pragma once

#include <memory>

#include "base/Types.h"
#include "platform/net/NetAddress.h"
#include "platform/net/NetKit.h"

class VoiceEngine {
public:
    virtual ~VoiceEngine() = default;
    virtual void Initialize(const tvk::net::SecurityId&) {}
    virtual void Shutdown() {}
    virtual void RegisterLocalTalker(int, int) {}
    virtual void UnregisterLocalTalker() {}
    virtual void RegisterRemoteTalker(uint64_t, int, std::shared_ptr<tvk::net::NetAddress>) {}
    virtual void UnregisterRemoteTalker(uint64_t) {}
    virtual void UnregisterAllRemoteTalkers() {}
    virtual void SetTeam(uint64_t, int) {}
    virtual void SetTeamOnlyMode(bool) {}
    virtual void AdvanceTime() {}

    // The one instance (null before post-initialisation and after shutdown).
    static VoiceEngine* GetInstance() { return s_instance; }
    static void SetInstance(VoiceEngine* engine) { s_instance = engine; }

private:
    static inline VoiceEngine* s_instance = nullptr;
};
