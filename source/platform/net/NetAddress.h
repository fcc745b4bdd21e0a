// NetAddress.h: an IPv4 address and UDP port, the kit's way of naming a host.
//
// The address is kept in host order (a.b.c.d is a << 24 | b << 16 | c << 8 | d), so it prints and
// compares plainly; the socket layers convert at their edges.
#pragma once

#include <cstdint>
#include <string>

namespace tvk::net {

struct NetAddress {
    uint32_t ip = 0;
    uint16_t port = 0;

    bool operator==(const NetAddress&) const = default;
    bool IsValid() const { return ip != 0; }
    // "a.b.c.d" (no port).
    std::string IpText() const;
    // "a.b.c.d:port".
    std::string ToString() const;
    // Parses "a.b.c.d" or "a.b.c.d:port" (port kept as it was when none is given); false on
    // anything else, leaving the address unchanged.
    bool Parse(const char* text);

    static NetAddress Loopback(uint16_t port) { return {0x7F000001u, port}; }
};

}  // namespace tvk::net
