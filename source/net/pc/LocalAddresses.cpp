/*
 * Lists the machine's IPv4 adapters and turns them into start parameters and broadcast addresses.
 * NetPlatformInit and LocalBroadcastAddresses both take the list from Adapters, which asks the
 * function given to SetAdapterSource when there is one and the system otherwise, anew on each
 * call. Addresses are in host order from the enumeration on.
 */
#include "net/pc/LocalAddresses.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cstdio>
#include <cstring>

#include "base/Log.h"

namespace tvk {

namespace {

std::function<std::vector<NetAdapter>()> s_source;

constexpr const char* kRouteTable = "/proc/net/route";
constexpr const char* kNoGateway = "0.0.0.0";

// The default route's gateway of an interface, from the kernel's routing table.
std::string GatewayOf(const std::string& name)
{
    std::FILE* file = std::fopen(kRouteTable, "r");
    if (!file) return kNoGateway;
    char line[256];
    std::string gateway = kNoGateway;
    while (std::fgets(line, sizeof line, file)) {
        char iface[64] = {};
        unsigned destination = 0, via = 0;
        // This also drops the heading line: of "Destination" the scan takes "De" as hex and stops
        // at the "s", which makes two values, not three.
        if (std::sscanf(line, "%63s %x %x", iface, &destination, &via) != 3) continue;
        // Destination 0 marks a default route; the first one listed for the interface wins.
        if (name == iface && destination == 0) {
            in_addr address{};
            address.s_addr = via;  // the table holds network order
            // On a little-endian machine the table's 0101A8C0 becomes 192.168.1.1. inet_ntoa
            // reuses its buffer, so the text is copied into the string at once.
            gateway = inet_ntoa(address);
            break;
        }
    }
    std::fclose(file);
    return gateway;
}

}  // namespace

std::vector<NetAdapter> EnumerateNetAdapters()
{
    std::vector<NetAdapter> adapters;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return adapters;
    for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        // getifaddrs gives one entry per address, of several families, and an entry may have no
        // address at all.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET || !entry->ifa_name) continue;
        NetAdapter* adapter = nullptr;
        // An interface with two IPv4 addresses comes up twice; the second joins the adapter made
        // for the first.
        for (NetAdapter& known : adapters)
            if (known.name == entry->ifa_name) adapter = &known;
        if (!adapter) {
            adapters.push_back({entry->ifa_name, GatewayOf(entry->ifa_name), {}, {}});
            // This pointer holds only until the next push_back, so it is looked up afresh for each
            // entry.
            adapter = &adapters.back();
        }
        const auto* ipv4 = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
        adapter->addresses.push_back(ntohl(ipv4->sin_addr.s_addr));
        if ((entry->ifa_flags & IFF_BROADCAST) && entry->ifa_broadaddr && entry->ifa_broadaddr->sa_family == AF_INET) {
            const auto* broadcast = reinterpret_cast<const sockaddr_in*>(entry->ifa_broadaddr);
            adapter->broadcasts.push_back(ntohl(broadcast->sin_addr.s_addr));
        }
    }
    freeifaddrs(list);
    return adapters;
}

void SetAdapterSource(std::function<std::vector<NetAdapter>()> source) { s_source = std::move(source); }

namespace {

std::vector<NetAdapter> Adapters() { return s_source ? s_source() : EnumerateNetAdapters(); }

}  // namespace

std::vector<net::NetAddress> LocalBroadcastAddresses()
{
    std::vector<net::NetAddress> addresses;
    for (const NetAdapter& adapter : Adapters())
        for (uint32_t ip : adapter.broadcasts)
            if (ip != 0) addresses.push_back({ip, 0});
    return addresses;
}

bool NetPlatformInit(net::NetStartParams& params)
{
    const std::vector<NetAdapter> adapters = Adapters();
    int index = 0;
    for (const NetAdapter& adapter : adapters) {
        LOG("Adapter %d:", index++);
        LOG("   Description: %s", adapter.name.c_str());
        LOG("   Default gateway: %s", adapter.gateway.c_str());
        for (uint32_t ip : adapter.addresses) {
            if (ip == 0) continue;
            const net::NetAddress address{ip, 0};
            LOG("   IP: %s", address.IpText().c_str());
            params.local_addresses.push_back(address);
        }
    }
    if (!params.local_addresses.empty()) return true;
    LOG("No valid IP address found");
    return false;
}

}  // namespace tvk
