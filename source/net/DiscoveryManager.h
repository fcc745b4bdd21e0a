// DiscoveryManager.h: LAN sessions: hosting a game that LAN searches find, and searching the LAN.
//
// `Host` makes the session's `GameInfo` (fresh security id and key, the title id, this host's
// address on the network layer, the mode, map and host name, the matchmaking object's map name
// index) and starts the kit's discovery host with it on the discovery port. `AdvanceTime` lets the
// host answer; the session manager calls it every frame while it hosts.
//
// `FindGames` empties the caller's list, runs one search of SEARCH_TIMEOUT_MS (tests may give the
// constructor a shorter one; the search blocks for that long) and lists each game found once:
// games whose host record (address and security id) is listed already, whose first host address
// is the excluded one (its "a.b.c.d" text), or that fail a non-zero filter are skipped. Filters:
// the game mode, the map name index, and the slot value (a game whose public slots are above it
// is skipped). A search lists at most MAX_GAMES games, whatever the LAN answers.
//
// The title id, the discovery port ("DiscoveryPort", 50000) and the search's targets
// ("DiscoveryTargets", else the broadcast addresses of the local adapters) come from the
// network root (`g_log_subscriber`) and its "Config/net.cfg".
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/Types.h"
#include "net/GameInfo.h"
#include "platform/net/DiscoveryClient.h"
#include "platform/net/DiscoveryHost.h"

class DiscoveryManager : public tvk::net::DiscoveryListener {
public:
    static constexpr uint32_t SEARCH_TIMEOUT_MS = 2000;
    static constexpr size_t MAX_GAMES = 64;
    static constexpr size_t RESULT_GROWTH = 8;
    // How long a search waits between two pumps of its client.
    static constexpr uint32_t SEARCH_PUMP_SLEEP_MS = 2;

    explicit DiscoveryManager(uint32_t search_ms = SEARCH_TIMEOUT_MS) : m_search_ms(search_ms) {}
    ~DiscoveryManager() override;
    DiscoveryManager(const DiscoveryManager&) = delete;
    DiscoveryManager& operator=(const DiscoveryManager&) = delete;

    // The hosted game, or null when no security id could be made or the discovery host could not
    // start.
    std::shared_ptr<GameInfo> Host(uint8_t mode, const char* map_file, const wchar16* host_name);
    void AdvanceTime();
    // `excluded` may be null; `results` is the caller's and is borrowed for the search only.
    void FindGames(int32_t mode, int32_t slots, int32_t map_index, const char* excluded,
                   std::vector<std::shared_ptr<GameInfo>>* results);
    void OnGameDiscovered(std::shared_ptr<tvk::net::GameInfoBase> game) override;

private:
    uint32_t m_search_ms;
    std::unique_ptr<tvk::net::DiscoveryHost> m_host;
    std::vector<std::shared_ptr<GameInfo>>* m_results = nullptr;
    int32_t m_mode_filter = 0;
    int32_t m_slot_filter = 0;
    int32_t m_map_filter = 0;
    std::string m_excluded;
};
