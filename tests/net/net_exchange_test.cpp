// Two hosts exchange 10,000 reliable messages (a sequence number, a quantised position and a
// string, type-checked) under the lag and loss that a net.cfg fixture switches on: each arrives
// once and in order within the time bound, while unreliable messages sent beside them arrive in
// order or not at all. Over ENet on 127.0.0.1 (ephemeral ports, the emulation relay in front of
// each host, so ENet's own resending carries the reliable stream) and over the loopback transport.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "net/NetQuantize.h"
#include "net/NetSettings.h"
#include "net/NetString.h"
#include "platform/net/EnetTransport.h"
#include "platform/net/LoopbackTransport.h"
#include "support/FileRoots.h"

namespace {

using namespace tvk::net;

constexpr uint8_t kType = 0x21;
constexpr uint32_t kReliableCount = 10000;
constexpr uint32_t kUnreliableEvery = 10;
// A quarter of the lag a game might emulate (50 to 151 ms), and the transport's longest resend
// time (a second) cut to match: ENet's resending carries the same stream through the same loss
// in a quarter of the waiting.
const char* kEmulatedCfg =
    "#Net\n{\nNetworkEmulation = On;\nMinLag = 12;\nMaxLag = 38;\nDropFactor = 0.2;\nEmulationSeed = 1234;\nPort = 0;\n}\n";
constexpr uint32_t kLongestResendMs = 250;

VECTOR3 PositionOf(uint32_t sequence)
{
    return VECTOR3(float(sequence % 97) * 0.75f, float(sequence % 13), -float(sequence % 31) * 1.5f);
}

BitBuffer Message(uint32_t sequence)
{
    BitBuffer payload(true);
    payload.writeUInt32(sequence);
    NetWritePosition(payload, PositionOf(sequence));
    NetWriteString(payload, ("message " + std::to_string(sequence)).c_str(), 64);
    return payload;
}

// Reads one message back; false when it is not whole and well-formed.
bool ReadMessage(BitBuffer& payload, uint32_t& sequence)
{
    VECTOR3 position;
    char text[64];
    if (!payload.readUInt32(sequence) || !NetReadPosition(payload, position)) return false;
    NetReadString(payload, text, sizeof text);
    if (payload.HasReadError() || std::string(text) != "message " + std::to_string(sequence)) return false;
    const VECTOR3 sent = PositionOf(sequence);
    return std::fabs(position.x - sent.x) <= NET_POSITION_PRECISION && std::fabs(position.z - sent.z) <= NET_POSITION_PRECISION;
}

class NetExchange : public ::testing::Test {
protected:
    void SetUp() override
    {
        roots.data().write("Config/net.cfg", kEmulatedCfg);
        ASSERT_TRUE(settings.Read(NetSettings::FILE_NAME));
        ASSERT_TRUE(settings.emulation);
        NetSetWorldRange(VECTOR3(-2, -2, -50), VECTOR3(75, 15, 2));
    }
    void TearDown() override { NetResetWorldRange(); }

    TransportConfig Config() const
    {
        TransportConfig config;
        config.port = settings.port;
        config.bind_ip = 0x7F000001u;
        config.emulation = {settings.emulation, settings.min_lag_ms, settings.max_lag_ms, settings.drop_factor,
                            settings.emulation_seed, kLongestResendMs};
        return config;
    }

    // Runs the exchange; `step` lets time pass between services (a real sleep, or the loopback
    // network's clock) and answers the milliseconds since the start.
    void Exchange(Transport& sender, Transport& receiver, const std::function<uint64_t()>& step, uint64_t bound_ms)
    {
        receiver.AcceptType(kType);
        const PeerId peer = sender.Connect(NetAddress::Loopback(receiver.GetPort()));
        ASSERT_NE(peer, kNoPeer);
        bool connected = false;
        uint64_t elapsed = 0;
        TransportEvent event;
        while (!connected && elapsed < bound_ms) {
            sender.Service();
            receiver.Service();
            while (sender.PollEvent(event)) connected |= event.kind == TransportEvent::Kind::Connected;
            while (receiver.PollEvent(event)) {
            }
            elapsed = step();
        }
        ASSERT_TRUE(connected);

        uint32_t sent = 0, next_reliable = 0, unreliable_seen = 0, last_unreliable = 0;
        bool any_unreliable = false;
        while (next_reliable < kReliableCount && elapsed < bound_ms) {
            // A steady stream: a batch per step, an unreliable message beside every tenth.
            for (int i = 0; i < 100 && sent < kReliableCount; ++i, ++sent) {
                ASSERT_TRUE(sender.Send(peer, Channel::Reliable, kType, Message(sent)));
                if (sent % kUnreliableEvery == 0) {
                    ASSERT_TRUE(sender.Send(peer, Channel::Unreliable, kType, Message(sent)));
                }
            }
            sender.Service();
            receiver.Service();
            while (receiver.PollEvent(event)) {
                ASSERT_NE(event.kind, TransportEvent::Kind::Disconnected) << next_reliable << " arrived by " << elapsed;
                if (event.kind != TransportEvent::Kind::Received) continue;
                uint32_t sequence = 0;
                ASSERT_TRUE(ReadMessage(event.payload, sequence));
                if (event.channel == Channel::Reliable) {
                    ASSERT_EQ(sequence, next_reliable) << "reliable messages arrive once and in order";
                    ++next_reliable;
                } else {
                    if (any_unreliable) {
                        ASSERT_GT(sequence, last_unreliable) << "unreliable ones in order";
                    }
                    any_unreliable = true;
                    last_unreliable = sequence;
                    ++unreliable_seen;
                }
            }
            while (sender.PollEvent(event)) {
                ASSERT_NE(event.kind, TransportEvent::Kind::Disconnected) << next_reliable << " arrived by " << elapsed;
            }
            elapsed = step();
        }
        EXPECT_EQ(next_reliable, kReliableCount) << "within " << bound_ms << " ms";
        EXPECT_LT(unreliable_seen, kReliableCount / kUnreliableEvery);
        EXPECT_GT(unreliable_seen, 0u);
        RecordProperty("elapsed_ms", int(elapsed));
    }

    tvk::test::FileRoots roots;
    NetSettings settings;
};

TEST_F(NetExchange, OverEnetBehindTheLagAndLossRelay)
{
    EnetTransport sender, receiver;
    ASSERT_TRUE(sender.Open(Config()));
    ASSERT_TRUE(receiver.Open(Config()));
    const auto start = std::chrono::steady_clock::now();
    Exchange(sender, receiver, [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
    }, 30000);  // about 4 s on an idle machine; the bound leaves room for a loaded one
}

TEST_F(NetExchange, OverTheLoopbackTransport)
{
    LoopbackNetwork network({settings.emulation_seed, settings.min_lag_ms, settings.max_lag_ms, settings.drop_factor});
    LoopbackTransport sender(network), receiver(network);
    ASSERT_TRUE(sender.Open(Config()));
    ASSERT_TRUE(receiver.Open(Config()));
    Exchange(sender, receiver, [&] {
        network.AdvanceTime(5);
        return network.Now();
    }, 60000);
}

}  // namespace
