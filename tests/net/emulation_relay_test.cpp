// The lag-and-loss relay in front of a host: what it keeps waiting stays bounded under a flood.
#include <gtest/gtest.h>

#include <vector>

#include "platform/net/EmulationRelay.h"
#include "platform/net/UdpSocket.h"

namespace {

using tvk::net::EmulationRelay;
using tvk::net::NetAddress;
using tvk::net::UdpSocket;

// A relay whose lag outlasts the test, and a peer that floods it.
class EmulationRelayFlood : public ::testing::Test {
protected:
    void SetUp() override
    {
        tvk::net::EmulationSettings settings;
        settings.enabled = true;
        settings.min_lag_ms = settings.max_lag_ms = 600000;  // nothing falls due during the test
        ASSERT_TRUE(relay.Open(NetAddress::Loopback(0), settings));
        ASSERT_TRUE(host.Open(NetAddress::Loopback(0)));
        ASSERT_TRUE(peer.Open(NetAddress::Loopback(0)));
        relay.SetHostAddress(host.GetLocalAddress());
    }

    // Sends `count` copies of `datagram`, pumping the relay after every `burst` of them: few
    // enough that the socket's own buffer drops none.
    void Flood(const std::vector<uint8_t>& datagram, size_t count, size_t burst)
    {
        const NetAddress to = NetAddress::Loopback(relay.GetPublicPort());
        for (size_t i = 0; i < count; ++i) {
            ASSERT_TRUE(peer.SendTo(to, datagram.data(), datagram.size()));
            if ((i + 1) % burst == 0 || i + 1 == count) relay.Pump();
        }
    }

    EmulationRelay relay;
    UdpSocket host, peer;
};

TEST_F(EmulationRelayFlood, AFloodUnderALongLagKeepsAtMostTheQueuesBytesWaiting)
{
    const std::vector<uint8_t> datagram(16384, 0xAB);
    Flood(datagram, 1024, 1);
    ASSERT_GT(1024 * datagram.size(), EmulationRelay::kMaxPendingBytes);
    EXPECT_GT(relay.GetPendingBytes(), EmulationRelay::kMaxPendingBytes / 2);
    EXPECT_LE(relay.GetPendingBytes(), EmulationRelay::kMaxPendingBytes);
}

// An empty datagram has no payload but still waits in a record of its own.
TEST_F(EmulationRelayFlood, EmptyDatagramsCountTheirRecordsAgainstTheBound)
{
    const size_t record = EmulationRelay::PendingCost(0);
    ASSERT_GE(record, sizeof(std::vector<uint8_t>));
    const size_t fit = EmulationRelay::kMaxPendingBytes / record;
    Flood({}, fit + 1000, 64);
    EXPECT_EQ(relay.GetPendingCount(), fit) << "as many as fit, the rest dropped";
    EXPECT_EQ(relay.GetPendingBytes(), relay.GetPendingCount() * record);
    EXPECT_LE(relay.GetPendingCount() * record, EmulationRelay::kMaxPendingBytes);
}

}  // namespace
