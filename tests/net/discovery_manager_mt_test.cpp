// LAN discovery as the game uses it, over real UDP on 127.0.0.1 with the settings of a net.cfg
// fixture: a hosted game is found once (its host answers every resent request), not at all with
// its own address excluded; the mode, map and slot filters; the adapters' broadcast addresses
// when net.cfg names no targets; at most 64 games from a LAN that answers with more; a discovery
// port that is taken. (A thread plays a flooding host, hence the name.)
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "foundation/Unicode.h"
#include "net/DWMatchmaking.h"
#include "net/DiscoveryManager.h"
#include "net/LogSubscriber.h"
#include "net/pc/LocalAddresses.h"
#include "platform/net/DiscoveryClient.h"
#include "platform/net/DiscoveryPackets.h"
#include "platform/net/NetKit.h"
#include "platform/net/UdpSocket.h"
#include "support/FileRoots.h"
#include "support/LogCapture.h"
#include "support/NetFixtures.h"

namespace {

using tvk::net::NetAddress;
using tvk::net::UdpSocket;

constexpr uint32_t kTitle = 1;
constexpr uint32_t kLoopback = 0x7F000001u;
constexpr uint32_t kLoopbackBroadcast = 0x7FFFFFFFu;
const wchar16 kHostName[] = {'Y', 'a', 'r', 'd', ' ', 'h', 'o', 's', 't', 0};
// Searches shorter than the game's: a loopback answer comes within a pump or two, and a search
// this short sends its request once, so back to back searches each get a host's answer (a host
// answers an address at most every DiscoveryHost::kAnswerIntervalMs).
constexpr uint32_t kSearchMs = 300;
// One that also resends its request once, well before its end.
constexpr uint32_t kResendingSearchMs = tvk::net::DiscoveryClient::kResendIntervalMs + 300;

std::vector<tvk::NetAdapter> LoopbackAdapter() { return {{"lo", "0.0.0.0", {kLoopback}, {kLoopbackBroadcast}}}; }

uint16_t FreeUdpPort()
{
    UdpSocket probe;
    return probe.Open(NetAddress{0, 0}) ? probe.GetLocalAddress().port : 0;
}

using GameList = std::vector<std::shared_ptr<GameInfo>>;

class LanDiscovery : public ::testing::Test {
protected:
    void SetUp() override
    {
        tvk::SetAdapterSource(&LoopbackAdapter);
        g_log_subscriber = &root;
        root.Attach();
        root.SetTitleID(kTitle);
        discovery_port = FreeUdpPort();
        ASSERT_NE(discovery_port, 0);
    }
    void TearDown() override
    {
        root.Detach();
        g_log_subscriber = nullptr;
        tvk::SetAdapterSource(nullptr);
    }
    // Writes net.cfg with the discovery port and the targets (none: the adapters' broadcast
    // addresses), then brings the network up on loopback.
    void StartNetwork(const std::string& targets = "\"127.255.255.255\"")
    {
        std::string cfg = "#Net\n{\nPort = 0;\nDiscoveryPort = " + std::to_string(discovery_port) + ";\n";
        if (!targets.empty()) cfg += "DiscoveryTargets = " + targets + ";\n";
        cfg += "}\n";
        roots.data().write("Config/net.cfg", cfg);
        root.StartNetwork(LogSubscriber::MODE_LAN);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (root.GetInitStatus() == LogSubscriber::STATE_STARTING && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(root.GetInitStatus(), LogSubscriber::STATE_RUNNING);
    }
    tvk::test::FileRoots roots;
    tvk::test::LogCapture log;
    LogSubscriber root;
    uint16_t discovery_port = 0;
};

TEST_F(LanDiscovery, AHostedGameIsFoundOnceAndNotWithItsOwnAddressExcluded)
{
    StartNetwork();
    DWMatchmaking matchmaking;
    matchmaking.SetMapNameIndex(4);
    g_matchmaking = &matchmaking;
    DiscoveryManager hosting;
    const std::shared_ptr<GameInfo> hosted = hosting.Host(3, "maps\\demo\\yard.qew", kHostName);
    g_matchmaking = nullptr;
    ASSERT_TRUE(hosted);
    EXPECT_EQ(hosted->title_id, kTitle);
    EXPECT_EQ(hosted->host_address, root.GetNetLayer()->GetLocalAddress());
    EXPECT_EQ(hosted->host_address.ip, kLoopback);
    EXPECT_NE(hosted->security_id, tvk::net::SecurityId());

    // Both searches resend their request, and the host answers each time.
    DiscoveryManager searching(kResendingSearchMs);
    GameList games(3);  // emptied by the search
    searching.FindGames(0, 0, 0, nullptr, &games);
    ASSERT_EQ(games.size(), 1u);
    const GameInfo& found = *games[0];
    EXPECT_NE(&found, hosted.get());
    EXPECT_EQ(found.host_address, hosted->host_address);
    EXPECT_EQ(found.security_id, hosted->security_id);
    EXPECT_EQ(found.security_key, hosted->security_key);
    EXPECT_EQ(found.m_game_mode, 3);
    EXPECT_EQ(found.m_map_name_index, 4);
    EXPECT_STREQ(found.GetMapFile(), "maps\\demo\\yard.qew");
    EXPECT_EQ(Unicode::StrCmp(found.GetHostName(), kHostName), 0);

    searching.FindGames(0, 0, 0, "127.0.0.1", &games);
    EXPECT_TRUE(games.empty());
}

TEST_F(LanDiscovery, AFoundGameIsWhereItsAnswerCameFromWhateverItsRecordSays)
{
    // A host whose record names another machine: the searcher connects to the sender.
    auto game = std::make_shared<GameInfo>();
    game->title_id = kTitle;
    tvk::net::CreateSecurityIdAndKey(game->security_id, game->security_key);
    tvk::net::DiscoveryHost host;
    ASSERT_TRUE(host.Start(game, 0));
    game->host_address = {0x0A090807u, 3074};
    StartNetwork("\"127.0.0.1:" + std::to_string(host.GetPort()) + "\"");
    DiscoveryManager searching(kSearchMs);
    GameList games;
    searching.FindGames(0, 0, 0, nullptr, &games);
    ASSERT_EQ(games.size(), 1u);
    EXPECT_EQ(games[0]->host_address.ip, kLoopback);
    EXPECT_EQ(games[0]->host_address.port, 3074);
}

TEST_F(LanDiscovery, TheModeMapAndSlotFiltersHold)
{
    // Three games on their own ports, which net.cfg names as the search's targets.
    struct Hosted {
        uint8_t mode;
        uint16_t map;
        uint8_t slots;
        tvk::net::DiscoveryHost host;
    } hosted[3] = {{1, 2, 8, {}}, {2, 2, 16, {}}, {1, 5, 4, {}}};
    std::string targets;
    for (Hosted& h : hosted) {
        auto game = std::make_shared<GameInfo>();
        game->title_id = kTitle;
        tvk::net::CreateSecurityIdAndKey(game->security_id, game->security_key);
        game->m_game_mode = h.mode;
        game->m_map_name_index = h.map;
        game->m_public_slots = h.slots;
        ASSERT_TRUE(h.host.Start(game, 0));
        game->host_address = NetAddress::Loopback(h.host.GetPort());
        targets += std::string(targets.empty() ? "" : ", ") + "\"127.0.0.1:" + std::to_string(h.host.GetPort()) + "\"";
    }
    StartNetwork(targets);
    struct Case {
        int32_t mode, slots, map;
        std::vector<int> expected;  // indices into `hosted`
    };
    const Case cases[] = {
        {2, 0, 0, {1}},
        {0, 0, 5, {2}},
        {0, 8, 0, {0, 2}},
        {1, 8, 2, {0}},
    };
    DiscoveryManager searching(kSearchMs);
    for (const Case& c : cases) {
        GameList games;
        searching.FindGames(c.mode, c.slots, c.map, nullptr, &games);
        ASSERT_EQ(games.size(), c.expected.size()) << c.mode << " " << c.slots << " " << c.map;
        for (int index : c.expected) {
            const tvk::net::SecurityId& id = hosted[index].host.GetGame()->security_id;
            EXPECT_TRUE(std::any_of(games.begin(), games.end(), [&](const auto& g) { return g->security_id == id; }))
                << index;
        }
    }
}

TEST_F(LanDiscovery, WithoutTargetsASearchAsksTheAdaptersBroadcastAddresses)
{
    StartNetwork("");
    EXPECT_TRUE(root.GetSettings().discovery_targets.empty());
    const std::vector<NetAddress> broadcasts = tvk::LocalBroadcastAddresses();
    ASSERT_EQ(broadcasts.size(), 1u);
    EXPECT_EQ(broadcasts[0].IpText(), "127.255.255.255");
    DiscoveryManager hosting;
    ASSERT_TRUE(hosting.Host(1, "map", kHostName));
    DiscoveryManager searching(kSearchMs);
    GameList games;
    searching.FindGames(0, 0, 0, nullptr, &games);
    EXPECT_EQ(games.size(), 1u);
}

TEST_F(LanDiscovery, ASearchKeepsAtMost64Games)
{
    // A host that answers the search's request with 70 different games.
    UdpSocket flood;
    ASSERT_TRUE(flood.Open(NetAddress::Loopback(0)));
    StartNetwork("\"127.0.0.1:" + std::to_string(flood.GetLocalAddress().port) + "\"");
    std::thread flooding([&flood] {
        uint8_t request[64];
        NetAddress from;
        const long size = tvk::test::ReceiveDatagramWithin(flood, from, request, sizeof request, 10000);
        tvk::net::DiscoveryHeader header;
        if (size < 0 || !tvk::net::DecodeDiscoveryHeader(request, size_t(size), header)) return;
        for (uint8_t i = 0; i < 70; ++i) {
            GameInfo game;
            game.title_id = kTitle;
            game.security_id.bytes[0] = i;
            game.host_address = {kLoopback, uint16_t(1000 + i)};
            std::vector<uint8_t> answer;
            tvk::net::EncodeDiscoveryAnswer(kTitle, header.nonce, game, answer);
            flood.SendTo(from, answer.data(), answer.size());
        }
    });
    DiscoveryManager searching(kSearchMs);
    GameList games;
    searching.FindGames(0, 0, 0, nullptr, &games);
    flooding.join();
    ASSERT_EQ(games.size(), DiscoveryManager::MAX_GAMES);
    for (size_t i = 0; i < games.size(); ++i) EXPECT_EQ(games[i]->security_id.bytes[0], i);
}

TEST_F(LanDiscovery, HostingFailsWhenTheDiscoveryPortIsTaken)
{
    StartNetwork();
    UdpSocket squatter;
    ASSERT_TRUE(squatter.Open(NetAddress{0, discovery_port}));
    DiscoveryManager hosting;
    EXPECT_FALSE(hosting.Host(1, "map", kHostName));
    EXPECT_TRUE(log.contains("The LAN discovery host could not start on port " + std::to_string(discovery_port)));
    hosting.AdvanceTime();  // nothing to pump
}

}  // namespace
