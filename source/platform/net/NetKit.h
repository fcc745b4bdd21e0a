// NetKit.h: the network kit's core: its life, the factories of the objects it creates, and the
// security ids and keys of sessions.
//
// The kit is brought up once (`NetKitInit`) and down once (`NetKitShutdown`) by the game's network
// root. Objects the kit makes for the game (the session record of a discovered game, say) come
// from a factory per base type whose creator the game registers; with no creator the kit makes
// none. Security ids (8 bytes), keys (16 bytes) and nonces come from the system's random source.
#pragma once

#include <cstdint>
#include <memory>

namespace tvk::net {

bool NetKitInit();
void NetKitShutdown();
bool IsNetKitInitialized();

// The factory of the kit's objects of one base type.
template <class Base>
class NetFactory {
public:
    using Creator = Base* (*)();
    static void SetCreator(Creator creator) { s_creator = creator; }
    static bool HasCreator() { return s_creator != nullptr; }
    static std::shared_ptr<Base> Create() { return s_creator ? std::shared_ptr<Base>(s_creator()) : nullptr; }
    static void Reset() { s_creator = nullptr; }

private:
    static inline Creator s_creator = nullptr;
};

struct SecurityId {
    uint8_t bytes[8] = {};
    bool operator==(const SecurityId&) const = default;
};
struct SecurityKey {
    uint8_t bytes[16] = {};
    bool operator==(const SecurityKey&) const = default;
};

// Fresh random values; false when the system's random source fails (the values are then zero).
bool CreateSecurityIdAndKey(SecurityId& id, SecurityKey& key);
// A fresh random 64-bit value (a search's nonce); false when the system's random source fails.
bool CreateNonce(uint64_t& nonce);

}  // namespace tvk::net
