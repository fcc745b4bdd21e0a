// SessionManager.h: what kind of network session this machine takes part in.
//
// The session type answers the questions the rest of the engine asks of the network: is this
// machine a client, the server, in a multiplayer game, and does it run the game's rules (the
// authority: a game without a session, or the host). Until a session is started the type is
// SESSION_NONE, so a machine is offline and the authority.
//
// This is the session type part of the session manager. It lives in the foundation, below the
// objects and the saved games that ask it, while the networking layer above them sets it and
// joins the servers, clients and replication of a running session to it. Main thread only.
#pragma once

#include "base/Types.h"

class SessionManager {
public:
    enum SessionType : int32_t {
        SESSION_SERVER = 0,
        SESSION_CLIENT = 1,
        SESSION_NONE = 3,
    };

    // The caller sets the type before starting a server (SESSION_SERVER) or joining one
    // (SESSION_CLIENT); leaving a session sets SESSION_NONE.
    static void SetSessionType(int32_t type) { s_session_type = type; }
    static int32_t GetSessionType() { return s_session_type; }

    static bool IsServer() { return s_session_type == SESSION_SERVER; }
    static bool IsClient() { return s_session_type == SESSION_CLIENT; }
    static bool IsMultiplayer() { return IsServer() || IsClient(); }
    // Every type but the client's runs the rules: offline, the server (and the unused type 2).
    static bool IsAuthority() { return !IsClient(); }

    // Offline again, for tests.
    static void ResetSessionType() { s_session_type = SESSION_NONE; }

private:
    static inline int32_t s_session_type = SESSION_NONE;
};
