// The lag-and-loss relay in front of a host: what it keeps waiting stays bounded under a flood.
#include <gtest/gtest.h>

#include <vector>

#include "platform/net/EmulationRelay.h"
#include "platform/net/UdpSocket.h"

namespace {

using tvk::net::EmulationRelay;
using tvk::net::NetAddress;
using tvk::net::UdpSocket;

TEST(EmulationRelay, AFloodUnderALongLagKeepsAtMostTheQueuesBytesWaiting)
{
    EmulationRelay relay;
    tvk::net::EmulationSettings settings;
    settings.enabled = true;
    settings.min_lag_ms = settings.max_lag_ms = 600000;  // nothing falls due during the test
    ASSERT_TRUE(relay.Open(NetAddress::Loopback(0), settings));
    UdpSocket host, peer;
    ASSERT_TRUE(host.Open(NetAddress::Loopback(0)));
    ASSERT_TRUE(peer.Open(NetAddress::Loopback(0)));
    relay.SetHostAddress(host.GetLocalAddress());

    const std::vector<uint8_t> datagram(16384, 0xAB);
    const NetAddress to = NetAddress::Loopback(relay.GetPublicPort());
    size_t sent = 0;
    for (int i = 0; i < 1024; ++i) {
        if (peer.SendTo(to, datagram.data(), datagram.size())) sent += datagram.size();
        relay.Pump();
    }
    ASSERT_GT(sent, EmulationRelay::kMaxPendingBytes);
    EXPECT_GT(relay.GetPendingBytes(), EmulationRelay::kMaxPendingBytes / 2);
    EXPECT_LE(relay.GetPendingBytes(), EmulationRelay::kMaxPendingBytes);
}

}  // namespace
