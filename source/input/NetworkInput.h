// NetworkInput.h: the user command a remote player's object acts on (`GetNetworkInputForObject`).
//
// On the server, a remote player's actor is driven by the commands its client sends, not by this
// machine's keyboard; the controllers ask this lookup before they read keys. The network sessions
// install the lookup when they exist; until then (and offline) it answers none for every object,
// so every controller reads the local input. Main thread.
#pragma once

class ControllableObject;
class UserCommand;

namespace tvk {

// The current command of the object, or null when it has none.
using NetworkInputLookup = const UserCommand* (*)(const ControllableObject* object);

class NetworkInput {
public:
    // Null removes the lookup.
    static void Install(NetworkInputLookup lookup) { s_lookup = lookup; }
    static const UserCommand* GetNetworkInputForObject(const ControllableObject* object)
    {
        return s_lookup && object ? s_lookup(object) : nullptr;
    }

private:
    inline static NetworkInputLookup s_lookup = nullptr;
};

}  // namespace tvk
