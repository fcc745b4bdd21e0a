/*
 * Runs both ends of LAN discovery on the caller's thread. Hosting builds a `GameInfo`, starts a
 * discovery host with it and keeps that host for `AdvanceTime` to pump. Searching puts the filters
 * and the caller's list in members, then pumps a temporary client until it is no longer busy.
 * `OnGameDiscovered` reads those members to decide which games join the list.
 */
#include "net/DiscoveryManager.h"

#include <chrono>
#include <thread>

#include "net/DWMatchmaking.h"
#include "net/LogSubscriber.h"
#include "net/pc/LocalAddresses.h"
#include "platform/net/NetKit.h"
#include "platform/net/NetLayer.h"
#include "platform/net/NetLog.h"

namespace {

constexpr const char* kCategory = "Discovery";

NetSettings RootSettings() { return g_log_subscriber ? g_log_subscriber->GetSettings() : NetSettings(); }
uint32_t RootTitleID() { return g_log_subscriber ? g_log_subscriber->GetTitleID() : 0; }

// Both parts must match: `Host` makes a new security id each time, so a later session at the same
// address counts as another game.
bool SameHost(const GameInfo& a, const GameInfo& b)
{
    return a.host_address == b.host_address && a.security_id == b.security_id;
}

}  // namespace

DiscoveryManager::~DiscoveryManager() = default;

std::shared_ptr<GameInfo> DiscoveryManager::Host(uint8_t mode, const char* map_file, const wchar16* host_name)
{
    auto game = std::make_shared<GameInfo>();
    // A session without its own id and key is not hosted.
    if (!tvk::net::CreateSecurityIdAndKey(game->security_id, game->security_key)) return nullptr;
    game->title_id = RootTitleID();
    game->host_address = tvk::net::GetNetLayer()->GetLocalAddress();
    game->m_game_mode = mode;
    game->SetMapFile(map_file);
    game->SetHostName(host_name);
    // Without a matchmaking object the -1 becomes 65535 in the 16-bit field.
    game->m_map_name_index = uint16_t(g_matchmaking ? g_matchmaking->GetMapNameIndex() : -1);
    const uint16_t port = RootSettings().discovery_port;
    // The assignment destroys an earlier host before the new one starts. A failed key creation
    // returns above this, so it leaves an earlier host running.
    m_host = std::make_unique<tvk::net::DiscoveryHost>();
    if (!m_host->Start(game, port)) {
        TVK_NET_WARN(kCategory, "The LAN discovery host could not start on port %u.", unsigned(port));
        m_host.reset();
        return nullptr;
    }
    return game;
}

void DiscoveryManager::AdvanceTime()
{
    if (m_host) m_host->Pump();
}

void DiscoveryManager::FindGames(int32_t mode, int32_t slots, int32_t map_index, const char* excluded,
                                 std::vector<std::shared_ptr<GameInfo>>* results)
{
    if (results) results->clear();
    m_results = results;
    m_mode_filter = mode;
    m_slot_filter = slots;
    m_map_filter = map_index;
    m_excluded = excluded ? excluded : "";
    const NetSettings settings = RootSettings();
    const std::vector<tvk::net::NetAddress> targets =
        settings.discovery_targets.empty() ? tvk::LocalBroadcastAddresses() : settings.discovery_targets;
    tvk::net::DiscoveryClient client;
    client.SetListener(this);
    if (!client.StartDiscovery(RootTitleID(), m_search_ms, settings.discovery_port, targets))
        TVK_NET_WARN(kCategory, "The LAN search could not start.");
    while (client.IsBusy()) {
        client.Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(SEARCH_PUMP_SLEEP_MS));
    }
    // With `m_results` null again, `OnGameDiscovered` drops whatever it is given, so the borrowed
    // list is not touched after the search.
    client.SetListener(nullptr);
    m_results = nullptr;
}

void DiscoveryManager::OnGameDiscovered(std::shared_ptr<tvk::net::GameInfoBase> found)
{
    // A record of another type casts to null and is dropped below.
    auto game = std::dynamic_pointer_cast<GameInfo>(found);
    if (!m_results || !game) return;
    for (const std::shared_ptr<GameInfo>& listed : *m_results)
        if (listed && SameHost(*listed, *game)) return;
    if (!m_excluded.empty() && game->host_address.IpText() == m_excluded) return;
    if (m_mode_filter != 0 && int32_t(game->m_game_mode) != m_mode_filter) return;
    if (m_map_filter != 0 && int32_t(game->m_map_name_index) != m_map_filter) return;
    // The filter is an upper limit: with 8, a game of 8 public slots is listed and one of 10 is
    // not.
    if (m_slot_filter != 0 && int32_t(game->m_public_slots) > m_slot_filter) return;
    if (m_results->size() >= MAX_GAMES) return;
    // Grows by a fixed step when full: a capacity of 8 asks for 16, then 24.
    if (m_results->size() == m_results->capacity()) m_results->reserve(m_results->capacity() + RESULT_GROWTH);
    m_results->push_back(std::move(game));
}
