/*
 * Fills a NetSettings from one section of a definition file, one command at a time. The path
 * overload only builds the file object and hands it to the other overload. That one puts every
 * field back to its default before it looks at the file, so nothing from an earlier read survives,
 * even when the answer is false.
 */
#include "net/NetSettings.h"

#include <strings.h>

#include "files/DefFileObject.h"

namespace {

constexpr int kAddressText = 32;

bool Is(const char* a, const char* b) { return a && strcasecmp(a, b) == 0; }

}  // namespace

bool NetSettings::Read(const char* path)
{
    DefFileObject file(path, false);
    return Read(file);
}

bool NetSettings::Read(DefFileObject& file)
{
    *this = NetSettings();
    if (!file.IsValid() || !file.OpenSection(SECTION)) return false;
    while (file.OpenNextCommand()) {
        const char* key = file.GetCommandName();
        if (Is(key, "NetworkEmulation")) {
            uint8_t on = 0;
            file.GetCommandParam(DFO_BOOL, 0, on);
            emulation = on != 0;
        } else if (Is(key, "MinLag")) {
            file.GetCommandParam(DFO_INT, 0, min_lag_ms);
        } else if (Is(key, "MaxLag")) {
            file.GetCommandParam(DFO_INT, 0, max_lag_ms);
        } else if (Is(key, "DropFactor")) {
            file.GetCommandParam(DFO_FLOAT, 0, drop_factor);
        } else if (Is(key, "Port") || Is(key, "DiscoveryPort")) {
            int32_t value = 0;
            // A port outside 0 to 65535 leaves the field as it was: 70000 is dropped, where the
            // bare cast would have stored 4464.
            if (file.GetCommandParam(DFO_INT, 0, value) && value >= 0 && value <= 0xFFFF)
                (Is(key, "Port") ? port : discovery_port) = uint16_t(value);
        } else if (Is(key, "DiscoveryTargets")) {
            // A repeated key replaces the earlier list instead of adding to it.
            discovery_targets.clear();
            for (int i = 0; i < file.GetCommandParamCount() && i < MAX_DISCOVERY_TARGETS; ++i) {
                char text[kAddressText] = {};
                tvk::net::NetAddress address;
                if (file.GetCommandParam(DFO_STRING, i, text) && address.Parse(text)) discovery_targets.push_back(address);
            }
        } else if (Is(key, "EmulationSeed")) {
            int32_t seed = 0;
            file.GetCommandParam(DFO_INT, 0, seed);
            emulation_seed = uint32_t(seed);
        }
    }
    return true;
}
