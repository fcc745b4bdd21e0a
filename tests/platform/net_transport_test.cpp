// The kit's transports, ENet on 127.0.0.1 and the in-process loopback: connecting, the protocol
// check, the two channels, unknown types, malformed framing, and a live ENet host that keeps
// serving its peer while random datagrams are thrown at it.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <random>
#include <thread>

#include <enet/enet.h>

#include "platform/net/EnetTransport.h"
#include "platform/net/LoopbackTransport.h"
#include "platform/net/UdpSocket.h"

namespace {

using namespace tvk::net;

// The one message type the receivers here accept through AcceptType; the tests that check unknown
// types send another value beside it.
constexpr uint8_t kType = 0x21;

// Services both hosts (and the loopback clock) until `done` holds or the time runs out.
bool PumpUntil(Transport& a, Transport& b, const std::function<bool()>& done, LoopbackNetwork* network = nullptr,
               int timeout_ms = 5000)
{
    // The wall clock limits only runs without a network. With one, the limit is compared with the
    // network's own clock, which carries on from earlier calls: a timeout of 10000 means until
    // Now() passes 10000, not 10000 ms from this call.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    // The condition is tested before anything is serviced, so one that already holds costs no
    // step. It runs once a round, which is why callers drain their events inside it.
    while (!done()) {
        if (network) network->AdvanceTime(5);
        else if (std::chrono::steady_clock::now() > end) return false;
        a.Service();
        b.Service();
        if (network && network->Now() > uint64_t(timeout_ms)) return false;
        // Real sockets need real time to deliver; the pause gives it to them without spinning.
        // Simulated time needs none.
        if (!network) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Gathers what a transport reports. Nothing is cleared between drains, so Count gives totals since
// the test began, and later waits must count on from earlier ones.
struct Events {
    std::vector<TransportEvent> all;
    void Drain(Transport& t)
    {
        TransportEvent e;
        while (t.PollEvent(e)) all.push_back(std::move(e));
    }
    int Count(TransportEvent::Kind kind) const
    {
        int n = 0;
        for (const auto& e : all) n += e.kind == kind;
        return n;
    }
};

// Which transport a test runs on.
struct TransportKind {
    // Becomes the suffix of the test's name, so it must be unique and hold only characters
    // GoogleTest allows there.
    const char* name;
    bool loopback;
};

// Runs each TEST_P once per transport kind. The parameter decides both which class Make creates
// and which clock Pump waits by, so the test bodies stay the same for both.
class NetTransport : public ::testing::TestWithParam<TransportKind> {
protected:
    std::unique_ptr<Transport> Make()
    {
        if (GetParam().loopback) return std::make_unique<LoopbackTransport>(network);
        return std::make_unique<EnetTransport>();
    }
    TransportConfig Config(uint16_t version = kProtocolVersion)
    {
        TransportConfig config;
        config.port = 0;
        config.bind_ip = 0x7F000001u;
        config.protocol_version = version;
        return config;
    }
    bool Pump(Transport& a, Transport& b, const std::function<bool()>& done)
    {
        return PumpUntil(a, b, done, GetParam().loopback ? &network : nullptr);
    }
    // Shared by every loopback transport of a test. As a fixture member it outlives the
    // transports, which are locals of the test body.
    LoopbackNetwork network;
};

TEST_P(NetTransport, ConnectsAndCarriesBothChannels)
{
    auto server = Make();
    auto client = Make();
    ASSERT_TRUE(server->Open(Config()));
    ASSERT_TRUE(client->Open(Config()));
    ASSERT_NE(server->GetPort(), 0);
    server->AcceptType(kType);
    const PeerId to_server = client->Connect(NetAddress::Loopback(server->GetPort()));
    ASSERT_NE(to_server, kNoPeer);
    Events s, c;
    // Each side reports the connection in its own time, so both are awaited before anything is
    // sent. This also makes the first elements read below exist.
    ASSERT_TRUE(Pump(*server, *client, [&] {
        s.Drain(*server);
        c.Drain(*client);
        return s.Count(TransportEvent::Kind::Connected) == 1 && c.Count(TransportEvent::Kind::Connected) == 1;
    }));
    EXPECT_EQ(c.all[0].peer, to_server);
    EXPECT_EQ(s.all[0].address.ip, 0x7F000001u);

    for (Channel channel : {Channel::Reliable, Channel::Unreliable}) {
        BitBuffer payload(true);
        // The value tells the channel, 7 for reliable and 8 for unreliable, so a message delivered
        // under the wrong channel fails the check below.
        payload.writeUInt32(channel == Channel::Reliable ? 7 : 8);
        ASSERT_TRUE(client->Send(to_server, channel, kType, payload));
    }
    ASSERT_TRUE(Pump(*server, *client, [&] {
        s.Drain(*server);
        return s.Count(TransportEvent::Kind::Received) == 2;
    }));
    // Nothing orders one channel against the other, so the messages are told apart by their
    // channel and not by their position.
    for (const auto& e : s.all) {
        if (e.kind != TransportEvent::Kind::Received) continue;
        // Reading moves the buffer's read position, and the event is const here, so a copy is
        // read.
        BitBuffer payload = e.payload;
        uint32_t value = 0;
        EXPECT_TRUE(payload.readUInt32(value));
        EXPECT_EQ(value, e.channel == Channel::Reliable ? 7u : 8u);
        EXPECT_EQ(e.type, kType);
    }
}

TEST_P(NetTransport, RefusesAPeerOfAnotherProtocolVersion)
{
    auto server = Make();
    auto stranger = Make();
    ASSERT_TRUE(server->Open(Config()));
    ASSERT_TRUE(stranger->Open(Config(kProtocolVersion + 1)));
    stranger->Connect(NetAddress::Loopback(server->GetPort()));
    Events s, c;
    ASSERT_TRUE(Pump(*server, *stranger, [&] {
        s.Drain(*server);
        c.Drain(*stranger);
        return c.Count(TransportEvent::Kind::Disconnected) == 1;
    }));
    // The refused peer leaves no trace on the server: neither a Connected nor a Disconnected
    // event, and no peer. The stranger hears only the disconnect.
    EXPECT_EQ(s.all.size(), 0u);
    EXPECT_EQ(server->GetPeerCount(), 0u);
    EXPECT_EQ(c.Count(TransportEvent::Kind::Connected), 0);
}

TEST_P(NetTransport, DropsUnknownTypesAndDisconnectsMalformedFraming)
{
    auto server = Make();
    auto client = Make();
    ASSERT_TRUE(server->Open(Config()));
    ASSERT_TRUE(client->Open(Config()));
    server->AcceptType(kType);
    const PeerId peer = client->Connect(NetAddress::Loopback(server->GetPort()));
    Events s, c;
    ASSERT_TRUE(Pump(*server, *client, [&] {
        s.Drain(*server);
        c.Drain(*client);
        return s.Count(TransportEvent::Kind::Connected) == 1 && c.Count(TransportEvent::Kind::Connected) == 1;
    }));
    BitBuffer payload(false);
    payload.writeUChar8(1);
    ASSERT_TRUE(client->Send(peer, Channel::Reliable, 0x7E, payload));  // not accepted
    ASSERT_TRUE(client->Send(peer, Channel::Reliable, kType, payload));
    // Both messages go on the reliable channel, so the unknown one is handled before the accepted
    // one arrives. Once the second is here, the drop count can be checked without a further wait.
    ASSERT_TRUE(Pump(*server, *client, [&] {
        s.Drain(*server);
        return s.Count(TransportEvent::Kind::Received) == 1;
    }));
    EXPECT_EQ(server->GetUnknownTypeDrops(), 1u);
    EXPECT_EQ(server->GetPeerCount(), 1u);

    // A bit count that disagrees with the bytes.
    const std::vector<uint8_t> bad = {kType, 0xFF, 0, 0, 0, 1};
    // Only the loopback run goes on past this branch: GTEST_SKIP returns from the test, after the
    // checks above have run on both transports.
    if (GetParam().loopback) {
        ASSERT_TRUE(static_cast<LoopbackTransport&>(*client).SendRaw(peer, Channel::Reliable, bad));
    } else {
        // Raw ENet would be the peer's own choice: send the bytes through a second ENet client.
        GTEST_SKIP() << "covered through raw ENet in NetEnetHost.DisconnectsAPeerWhoseFramingIsMalformed";
    }
    ASSERT_TRUE(Pump(*server, *client, [&] {
        s.Drain(*server);
        c.Drain(*client);
        return s.Count(TransportEvent::Kind::Disconnected) == 1 && c.Count(TransportEvent::Kind::Disconnected) == 1;
    }));
    EXPECT_EQ(server->GetMalformedDisconnects(), 1u);
    EXPECT_EQ(server->GetPeerCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Both, NetTransport, ::testing::Values(TransportKind{"enet", false}, TransportKind{"loopback", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NetLoopback, UnreliableMessagesArriveInOrderOrNotAtAllUnderLagAndLoss)
{
    // The fixed seed makes the same delays and losses come up on each run.
    LoopbackNetwork network({/*seed*/ 7, /*min*/ 10, /*max*/ 90, /*drop*/ 0.3f});
    LoopbackTransport a(network), b(network);
    TransportConfig config;
    config.port = 0;
    ASSERT_TRUE(a.Open(config) && b.Open(config));
    b.AcceptType(kType);
    const PeerId peer = a.Connect(NetAddress::Loopback(b.GetPort()));
    Events events;
    Events sender;
    ASSERT_TRUE(PumpUntil(a, b, [&] {
        events.Drain(b);
        sender.Drain(a);
        return events.Count(TransportEvent::Kind::Connected) == 1 && sender.Count(TransportEvent::Kind::Connected) == 1;
    }, &network, 100000));
    constexpr uint32_t kCount = 500;
    // Even numbers go reliably and odd ones unreliably, 250 of each. They leave 1 ms apart while
    // delays range from 10 to 90, so later messages often overtake earlier ones.
    for (uint32_t i = 0; i < kCount; ++i) {
        BitBuffer payload(false);
        payload.writeUInt32(i);
        ASSERT_TRUE(a.Send(peer, i % 2 ? Channel::Unreliable : Channel::Reliable, kType, payload));
        network.AdvanceTime(1);
        a.Service();
        b.Service();
    }
    // The condition never holds, so this runs the clock past 10000 to let everything still in
    // flight arrive; running out of time is the expected result.
    ASSERT_TRUE(PumpUntil(a, b, [&] { return false; }, &network, 10000) == false);
    events.Drain(b);
    uint32_t next_reliable = 0, last_unreliable = 0, unreliable = 0;
    bool any = false;
    for (auto& e : events.all) {
        if (e.kind != TransportEvent::Kind::Received) continue;
        uint32_t value = 0;
        ASSERT_TRUE(e.payload.readUInt32(value));
        if (e.channel == Channel::Reliable) {
            // Reliable values must be 0, 2, 4 and so on without a gap. The last is 498, which
            // leaves next_reliable at 500, so the check after the loop also catches messages
            // missing from the end.
            EXPECT_EQ(value, next_reliable);
            next_reliable += 2;
        } else {
            // The first unreliable value has nothing to be compared with. After it the order is
            // strict, so a duplicate fails as a late message does.
            if (any) {
                EXPECT_GT(value, last_unreliable);
            }
            any = true;
            last_unreliable = value;
            ++unreliable;
        }
    }
    EXPECT_EQ(next_reliable, kCount);
    // Lag spread wider than the sending interval overtakes many, and loss takes more: some
    // arrive, far from all.
    EXPECT_GT(unreliable, 0u);
    // The bound is 200 of the 250 sent; a loss of 0.3 alone leaves about 175.
    EXPECT_LT(unreliable, kCount / 2 * 8 / 10);
}

// ENet specifics: the raw-framing fault, and hostile datagrams at a live host.
class NetEnetHost : public ::testing::Test {
protected:
    // Leaves one real client connected before each test. A failed ASSERT here keeps the test body
    // from running.
    void SetUp() override
    {
        TransportConfig config;
        config.port = 0;
        config.bind_ip = 0x7F000001u;
        ASSERT_TRUE(server.Open(config));
        ASSERT_TRUE(client.Open(config));
        server.AcceptType(kType);
        peer = client.Connect(NetAddress::Loopback(server.GetPort()));
        ASSERT_TRUE(PumpUntil(server, client, [&] {
            s.Drain(server);
            c.Drain(client);
            return s.Count(TransportEvent::Kind::Connected) == 1 && c.Count(TransportEvent::Kind::Connected) == 1;
        }));
    }
    EnetTransport server, client;
    PeerId peer = kNoPeer;
    Events s, c;
};

TEST_F(NetEnetHost, DisconnectsAPeerWhoseFramingIsMalformed)
{
    // A raw ENet peer that speaks our protocol but frames a packet wrongly: one byte more than
    // its bit count says.
    ASSERT_EQ(enet_initialize(), 0);
    // No address makes it a client-only host, with one peer, two channels and no bandwidth limits.
    ENetHost* raw = enet_host_create(nullptr, 1, 2, 0, 0);
    ASSERT_NE(raw, nullptr);
    ENetAddress address{};
    // ENet takes the host in network byte order but the port in host order.
    address.host = ENET_HOST_TO_NET_32(0x7F000001u);
    address.port = server.GetPort();
    // The connect data carries the right protocol id and version, so the server admits this peer
    // and only the framing can be what ends the connection.
    ENetPeer* raw_peer = enet_host_connect(raw, &address, 2, MakeConnectData(kProtocolId, kProtocolVersion));
    ASSERT_NE(raw_peer, nullptr);
    bool connected = false, disconnected = false;
    // A timeout of 0 polls without blocking. It is called from the wait conditions below, so the
    // raw host is serviced in step with the two transports. Received packets belong to the
    // receiver and must be destroyed.
    const auto service_raw = [&] {
        ENetEvent event;
        while (enet_host_service(raw, &event, 0) > 0) {
            if (event.type == ENET_EVENT_TYPE_CONNECT) connected = true;
            if (event.type == ENET_EVENT_TYPE_DISCONNECT) disconnected = true;
            if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
        }
    };
    ASSERT_TRUE(PumpUntil(server, client, [&] { service_raw(); return connected; }));
    BitBuffer payload(false);
    payload.writeUInt32(5);
    std::vector<uint8_t> packet;
    ASSERT_TRUE(EncodeMessage(kType, payload, packet));
    packet.push_back(0);
    // ENet copies the bytes into the packet, and a successful send hands the packet over to ENet.
    enet_peer_send(raw_peer, 0, enet_packet_create(packet.data(), packet.size(), ENET_PACKET_FLAG_RELIABLE));
    ASSERT_TRUE(PumpUntil(server, client, [&] { service_raw(); return disconnected; }));
    EXPECT_EQ(server.GetMalformedDisconnects(), 1u);
    EXPECT_EQ(server.GetPeerCount(), 1u);  // the real client stays
    enet_host_destroy(raw);
}

TEST_F(NetEnetHost, KeepsServingItsPeerWhileRandomDatagramsArrive)
{
    UdpSocket attacker;
    ASSERT_TRUE(attacker.Open(NetAddress::Loopback(0)));
    std::mt19937 random(1234);
    std::vector<uint8_t> junk;
    uint32_t received = 0;
    for (uint32_t round = 0; round < 200; ++round) {
        for (int i = 0; i < 10; ++i) {
            // Sizes run from 0 to 1499 bytes, so empty datagrams are among them.
            junk.resize(random() % 1500);
            for (uint8_t& byte : junk) byte = uint8_t(random());
            attacker.SendTo(NetAddress::Loopback(server.GetPort()), junk.data(), junk.size());
        }
        BitBuffer payload(false);
        payload.writeUInt32(round);
        ASSERT_TRUE(client.Send(peer, Channel::Reliable, kType, payload));
        server.Service();
        client.Service();
        TransportEvent e;
        while (server.PollEvent(e)) {
            if (e.kind != TransportEvent::Kind::Received) continue;
            uint32_t value = 0;
            ASSERT_TRUE(e.payload.readUInt32(value));
            // The payload is the round number and the channel is reliable, so each value must
            // equal the count received before it: a lost, repeated or reordered message fails
            // here.
            EXPECT_EQ(value, received);
            ++received;
        }
    }
    // Messages from the last rounds may still be under way. This waits for the rest, adding to the
    // same count until all 200 rounds are in.
    ASSERT_TRUE(PumpUntil(server, client, [&] {
        TransportEvent e;
        while (server.PollEvent(e))
            if (e.kind == TransportEvent::Kind::Received) ++received;
        return received == 200;
    }));
    EXPECT_EQ(server.GetPeerCount(), 1u);
}

}  // namespace
