// LocalAddresses.h: the local address check before the network starts.
//
// Every IPv4 address of every network interface but 0.0.0.0, loopback included (so a machine
// without a network still plays on 127.0.0.1), goes into the start parameters' local addresses;
// the check fails when there is none. The log gives each adapter with its interface name and its
// default gateway. The adapters' broadcast addresses are where a LAN search looks for games. Tests replace the adapter list (`SetAdapterSource`).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/net/NetLayer.h"

namespace tvk {

struct NetAdapter {
    std::string name;
    std::string gateway;  // "0.0.0.0" when the adapter has none
    std::vector<uint32_t> addresses;  // host order
    std::vector<uint32_t> broadcasts;  // host order; the broadcast address of each that has one
};

// The system's adapters (getifaddrs; gateways from the kernel's routing table).
std::vector<NetAdapter> EnumerateNetAdapters();
// Replaces the adapter list for tests; an empty function brings back the system's.
void SetAdapterSource(std::function<std::vector<NetAdapter>()> source);

// Adds the addresses; true when at least one was added.
bool NetPlatformInit(net::NetStartParams& params);

// The broadcast addresses of the adapters (port 0), where a LAN search sends its requests.
std::vector<net::NetAddress> LocalBroadcastAddresses();

}  // namespace tvk
