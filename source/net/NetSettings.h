// NetSettings.h: the network settings file "Config/net.cfg", section "Net".
//
// Keys (one parameter each; unknown keys are ignored, a missing file or section leaves the
// defaults): "NetworkEmulation" (boolean: "True", "Yes" or "On" in any case), "MinLag" and "MaxLag"
// (milliseconds), "DropFactor" (float), and ours beside them: "Port" (the game host's UDP port,
// 3074), "DiscoveryPort" (LAN discovery, 50000), "DiscoveryTargets" (addresses a LAN search sends
// to instead of the adapters' broadcast addresses, each parameter one address) and
// "EmulationSeed" (the lag-and-loss generator's seed).
#pragma once

#include <vector>

#include "base/Types.h"
#include "platform/net/NetAddress.h"

class DefFileObject;

struct NetSettings {
    static constexpr const char* FILE_NAME = "Config/net.cfg";
    static constexpr const char* SECTION = "Net";
    static constexpr uint16_t DEFAULT_PORT = 3074;
    static constexpr uint16_t DEFAULT_DISCOVERY_PORT = 50000;
    static constexpr int MAX_DISCOVERY_TARGETS = 16;

    bool emulation = false;
    int32_t min_lag_ms = 0;
    int32_t max_lag_ms = 0;
    float drop_factor = 0.0f;
    uint16_t port = DEFAULT_PORT;
    uint16_t discovery_port = DEFAULT_DISCOVERY_PORT;
    std::vector<tvk::net::NetAddress> discovery_targets;
    uint32_t emulation_seed = 0;

    // The mean of the lag, by integer halving of the sum, in seconds.
    float MeanLagSeconds() const { return float((min_lag_ms + max_lag_ms) / 2) / 1000.0f; }

    // Reads the file (the defaults first); false when it has no "Net" section.
    bool Read(const char* path = FILE_NAME);
    bool Read(DefFileObject& file);
};
