// The kit's LAN discovery: its datagrams (a request, an answer carrying the game's record) and
// what decoding refuses, the host's answers (our title only, once per 100 ms per sender, a bounded
// table of senders), and a search over real UDP on 127.0.0.1 that finds a live host while random
// datagrams are thrown at it and takes only answers that carry its own nonce.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <random>
#include <thread>

#include "base/ByteOrder.h"
#include "platform/net/DiscoveryClient.h"
#include "platform/net/DiscoveryHost.h"
#include "platform/net/DiscoveryPackets.h"
#include "platform/net/NetKit.h"
#include "support/NetFixtures.h"

namespace {

using namespace tvk::net;

constexpr uint32_t kTitle = 77;
constexpr uint64_t kNonce = 0x0102030405060708ull;

std::shared_ptr<GameInfoBase> MakeGame(uint32_t title = kTitle, uint16_t port = 3074)
{
    auto game = std::make_shared<GameInfoBase>();
    game->title_id = title;
    game->host_address = {0x7F000001u, port};
    for (uint8_t i = 0; i < 8; ++i) game->security_id.bytes[i] = uint8_t(i + 1);
    for (uint8_t i = 0; i < 16; ++i) game->security_key.bytes[i] = uint8_t(0xA0 + i);
    return game;
}

std::vector<uint8_t> Answer(uint32_t title, uint64_t nonce, const GameInfoBase& game)
{
    std::vector<uint8_t> datagram;
    EXPECT_TRUE(EncodeDiscoveryAnswer(title, nonce, game, datagram));
    return datagram;
}

std::vector<uint8_t> Request(uint32_t title, uint64_t nonce = kNonce)
{
    std::vector<uint8_t> datagram;
    EncodeDiscoveryRequest(title, nonce, datagram);
    return datagram;
}

class Discovery : public ::testing::Test {
protected:
    void SetUp() override { NetFactory<GameInfoBase>::SetCreator(+[]() { return new GameInfoBase(); }); }
    void TearDown() override { NetFactory<GameInfoBase>::Reset(); }
};

TEST_F(Discovery, ARequestAndAnAnswerRoundTrip)
{
    const std::vector<uint8_t> request = Request(kTitle);
    ASSERT_EQ(request.size(), kDiscoveryHeaderBytes);
    EXPECT_EQ(std::memcmp(request.data(), "TVKD", 4), 0);
    EXPECT_EQ(request[4], 1);
    EXPECT_EQ(tvk::LoadLE32(request.data() + 5), kTitle);
    EXPECT_EQ(tvk::LoadLE64(request.data() + 9), kNonce);
    DiscoveryHeader header;
    ASSERT_TRUE(DecodeDiscoveryHeader(request.data(), request.size(), header));
    EXPECT_EQ(header.kind, DiscoveryKind::Request);
    EXPECT_EQ(header.title_id, kTitle);
    EXPECT_EQ(header.nonce, kNonce);

    const auto game = MakeGame();
    const std::vector<uint8_t> answer = Answer(kTitle, kNonce, *game);
    EXPECT_EQ(answer[4], 2);
    const std::shared_ptr<GameInfoBase> read = DecodeDiscoveryAnswer(answer.data(), answer.size(), kTitle, kNonce);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->title_id, kTitle);
    EXPECT_EQ(read->host_address, game->host_address);
    EXPECT_EQ(read->security_id, game->security_id);
    EXPECT_EQ(read->security_key, game->security_key);
}

TEST_F(Discovery, ForeignOrDamagedDatagramsAreRefused)
{
    const auto game = MakeGame();
    const std::vector<uint8_t> answer = Answer(kTitle, kNonce, *game);
    // An answer whose record is written without type checks.
    BitBuffer untyped(false);
    game->serialize(untyped);
    std::vector<uint8_t> untyped_answer(kDiscoveryHeaderBytes + untyped.GetDataSize());
    std::memcpy(untyped_answer.data(), answer.data(), kDiscoveryHeaderBytes);
    std::memcpy(untyped_answer.data() + kDiscoveryHeaderBytes, untyped.GetData(), untyped.GetDataSize());

    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
        uint32_t title;
        uint64_t nonce;
    };
    const Case cases[] = {
        {"another protocol id", [](auto& d) { d[0] ^= 1; }, kTitle, kNonce},
        {"an unknown kind", [](auto& d) { d[4] = 3; }, kTitle, kNonce},
        {"a request's kind", [](auto& d) { d[4] = 1; }, kTitle, kNonce},
        {"the header alone", [](auto& d) { d.resize(kDiscoveryHeaderBytes); }, kTitle, kNonce},
        {"a cut header", [](auto& d) { d.resize(kDiscoveryHeaderBytes - 1); }, kTitle, kNonce},
        {"a cut record", [](auto& d) { d.erase(d.end() - 3, d.end()); }, kTitle, kNonce},
        {"an oversized datagram", [](auto& d) { d.resize(kMaxDiscoveryDatagram + 1); }, kTitle, kNonce},
        {"another search's nonce", [](auto&) {}, kTitle, kNonce + 1},
        {"another title", [](auto&) {}, kTitle + 1, kNonce},
        {"a record without type checks", [&](auto& d) { d = untyped_answer; }, kTitle, kNonce},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> datagram = answer;
        c.damage(datagram);
        EXPECT_FALSE(DecodeDiscoveryAnswer(datagram.data(), datagram.size(), c.title, c.nonce)) << c.name;
    }
    // A record naming another title than its header.
    const std::vector<uint8_t> mismatched = Answer(kTitle, kNonce, *MakeGame(kTitle + 1));
    EXPECT_FALSE(DecodeDiscoveryAnswer(mismatched.data(), mismatched.size(), kTitle, kNonce));
    // Without a factory the kit makes no record.
    NetFactory<GameInfoBase>::Reset();
    EXPECT_FALSE(DecodeDiscoveryAnswer(answer.data(), answer.size(), kTitle, kNonce));
    // A request with a byte too many is no request.
    std::vector<uint8_t> request = Request(kTitle);
    request.push_back(0);
    DiscoveryHeader header;
    EXPECT_FALSE(DecodeDiscoveryHeader(request.data(), request.size(), header));
}

TEST_F(Discovery, AHostAnswersItsTitleOnceEvery100msPerSender)
{
    DiscoveryHost host;
    ASSERT_TRUE(host.Start(MakeGame(), 0));
    const NetAddress a{0x7F000001u, 4000}, a_other_port{0x7F000001u, 4001}, b{0x7F000002u, 4000};
    const std::vector<uint8_t> request = Request(kTitle);
    const std::vector<uint8_t> foreign = Request(kTitle + 1);
    std::vector<uint8_t> answer;
    auto asks = [&](const std::vector<uint8_t>& d, const NetAddress& from, uint32_t now) {
        return host.HandleRequest(d.data(), d.size(), from, now, answer);
    };
    EXPECT_FALSE(asks(foreign, a, 1000));  // not ours, and it takes no slot
    EXPECT_TRUE(asks(request, a, 1000));
    EXPECT_EQ(tvk::LoadLE64(answer.data() + 9), kNonce);
    EXPECT_TRUE(DecodeDiscoveryAnswer(answer.data(), answer.size(), kTitle, kNonce));
    EXPECT_FALSE(asks(request, a, 1099));
    EXPECT_FALSE(asks(request, a_other_port, 1050));  // a sender is its address, whatever the port
    EXPECT_TRUE(asks(request, b, 1050));
    EXPECT_TRUE(asks(request, a, 1100));
    // An answer is only ever to a request.
    const std::vector<uint8_t> an_answer = Answer(kTitle, kNonce, *host.GetGame());
    EXPECT_FALSE(asks(an_answer, b, 5000));
}

TEST_F(Discovery, AHostRemembersABoundedNumberOfSenders)
{
    DiscoveryHost host;
    ASSERT_TRUE(host.Start(MakeGame(), 0));
    const std::vector<uint8_t> request = Request(kTitle);
    std::vector<uint8_t> answer;
    for (uint32_t i = 0; i < DiscoveryHost::kMaxTrackedSenders; ++i)
        ASSERT_TRUE(host.HandleRequest(request.data(), request.size(), {0x0A000000u + i, 1}, 0, answer)) << i;
    const NetAddress newcomer{0x0B000001u, 1};
    EXPECT_FALSE(host.HandleRequest(request.data(), request.size(), newcomer, 50, answer));
    EXPECT_TRUE(host.HandleRequest(request.data(), request.size(), newcomer, 100, answer));
}

TEST_F(Discovery, AHostRefusesARecordTooLargeForOneAnswer)
{
    // A record of the kit's base part alone always fits; a game whose own part is too long does not.
    class HugeGame : public GameInfoBase {
    public:
        void serialize(BitBuffer& buffer) const override
        {
            GameInfoBase::serialize(buffer);
            const std::vector<uint8_t> blob(kMaxDiscoveryDatagram, 0);
            buffer.writeBlob(blob.data(), uint32_t(blob.size()));
        }
    };
    DiscoveryHost host;
    EXPECT_FALSE(host.Start(std::make_shared<HugeGame>(), 0));
    EXPECT_FALSE(host.IsRunning());
    EXPECT_FALSE(host.Start(nullptr, 0));
}

struct Collector : DiscoveryListener {
    std::vector<std::shared_ptr<GameInfoBase>> games;
    void OnGameDiscovered(std::shared_ptr<GameInfoBase> game) override { games.push_back(std::move(game)); }
};

void RunSearch(DiscoveryClient& client)
{
    while (client.IsBusy()) {
        client.Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

TEST_F(Discovery, ASearchFindsALiveHostThatRandomDatagramsCannotDisturb)
{
    DiscoveryHost host;
    ASSERT_TRUE(host.Start(MakeGame(), 0));
    ASSERT_NE(host.GetPort(), 0);
    const NetAddress host_address = NetAddress::Loopback(host.GetPort());

    // Junk of every size, and answers of our protocol (never requests) with random records.
    UdpSocket attacker;
    ASSERT_TRUE(attacker.Open(NetAddress::Loopback(0)));
    std::mt19937 random(40);
    for (int i = 0; i < 200; ++i) {
        std::vector<uint8_t> junk(random() % 1100);
        for (uint8_t& b : junk) b = uint8_t(random());
        if (i % 2 && junk.size() > kDiscoveryHeaderBytes) {
            tvk::StoreLE32(junk.data(), kDiscoveryProtocolId);
            junk[4] = uint8_t(DiscoveryKind::Answer);
            tvk::StoreLE32(junk.data() + 5, kTitle);
        }
        attacker.SendTo(host_address, junk.data(), junk.size());
    }
    host.Pump();

    Collector found;
    DiscoveryClient client;
    client.SetListener(&found);
    // The port comes from the search when the target names none.
    ASSERT_TRUE(client.StartDiscovery(kTitle, 300, host.GetPort(), {NetAddress::Loopback(0)}));
    EXPECT_TRUE(client.IsBusy());
    RunSearch(client);  // pumps the host of this process too
    ASSERT_FALSE(found.games.empty());
    EXPECT_EQ(found.games[0]->host_address, host.GetGame()->host_address);
    EXPECT_EQ(found.games[0]->security_id, host.GetGame()->security_id);

    // A search for another title hears nothing.
    Collector other;
    client.SetListener(&other);
    ASSERT_TRUE(client.StartDiscovery(kTitle + 1, 150, host.GetPort(), {NetAddress::Loopback(0)}));
    RunSearch(client);
    EXPECT_TRUE(other.games.empty());
}

TEST_F(Discovery, ASearchTakesOnlyAnswersToItsOwnRequest)
{
    // The test plays the host: it reads the search's request and answers it twice, once with
    // another nonce.
    UdpSocket fake_host;
    ASSERT_TRUE(fake_host.Open(NetAddress::Loopback(0)));
    Collector found;
    DiscoveryClient client;
    client.SetListener(&found);
    ASSERT_TRUE(client.StartDiscovery(kTitle, 400, 0, {fake_host.GetLocalAddress()}));
    uint8_t request[64];
    NetAddress from;
    const long size = tvk::test::ReceiveDatagramWithin(fake_host, from, request, sizeof request);
    DiscoveryHeader header;
    ASSERT_TRUE(size >= 0 && DecodeDiscoveryHeader(request, size_t(size), header));
    ASSERT_EQ(header.kind, DiscoveryKind::Request);
    const auto game = MakeGame();
    const std::vector<uint8_t> stale = Answer(kTitle, header.nonce + 1, *game);
    const std::vector<uint8_t> real = Answer(kTitle, header.nonce, *game);
    fake_host.SendTo(from, stale.data(), stale.size());
    fake_host.SendTo(from, real.data(), real.size());
    RunSearch(client);
    ASSERT_EQ(found.games.size(), 1u);
    EXPECT_EQ(found.games[0]->security_key, game->security_key);
}

}  // namespace
