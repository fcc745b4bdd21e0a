// LoopbackTransport.h: the transport inside one process, for the tests of the layers above.
//
// Hosts attach to a `LoopbackNetwork` under a port (127.0.0.1 is the only address) and behave as
// ENet hosts do: a connect request carries the protocol id and version and is refused otherwise
// or when the target has no room; channel 0 delivers every message once and in order, channel 1
// in order or not at all. The network's clock is manual (`AdvanceTime`), so lag is measured in
// steps a test takes. Every packet waits a lag drawn uniformly from [min_lag_ms, max_lag_ms];
// on the unreliable channel a packet is also dropped with the probability drop_factor, and
// packets overtaking each other there (the reordering) are dropped on arrival when older than
// one already delivered. All draws come from one seeded generator, so a run repeats exactly.
// Packets carry the same framing as the real transport's, so framing faults take the same path.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <random>
#include <vector>

#include "platform/net/Transport.h"

namespace tvk::net {

class LoopbackTransport;

class LoopbackNetwork {
public:
    struct Settings {
        uint32_t seed = 1;
        int32_t min_lag_ms = 0;
        int32_t max_lag_ms = 0;
        float drop_factor = 0.0f;  // unreliable channel only
    };

    LoopbackNetwork() : LoopbackNetwork(Settings{}) {}
    explicit LoopbackNetwork(const Settings& settings);

    uint64_t Now() const { return m_now; }
    void AdvanceTime(uint32_t ms) { m_now += ms; }

private:
    friend class LoopbackTransport;

    enum class Kind : uint8_t { ConnectRequest, ConnectAccept, ConnectRefuse, Disconnect, Message };
    struct Packet {
        uint64_t due_ms;
        uint64_t order;
        Kind kind;
        uint16_t from_port;
        PeerId from_peer;  // the sender's id of the connection
        PeerId to_peer;    // the receiver's id of it (kNoPeer for a connect request)
        Channel channel;
        uint32_t sequence;
        uint32_t connect_data;
        std::vector<uint8_t> bytes;
    };

    uint16_t Attach(LoopbackTransport* host, uint16_t port);
    void Detach(uint16_t port);
    LoopbackTransport* Find(uint16_t port) const;
    // Queues a packet for `to_port`, lagged but due no earlier than `not_before`; answers when it
    // is due (0 when it was dropped on the way).
    uint64_t Post(uint16_t to_port, Packet packet, uint64_t not_before);

    Settings m_settings;
    std::mt19937 m_random;
    uint64_t m_now = 0;
    uint64_t m_order = 0;
    uint16_t m_next_port = 49152;
    std::map<uint16_t, LoopbackTransport*> m_hosts;
};

class LoopbackTransport final : public Transport {
public:
    explicit LoopbackTransport(LoopbackNetwork& network) : m_network(network) {}
    ~LoopbackTransport() override { Close(); }

    bool Open(const TransportConfig& config) override;
    void Close() override;
    bool IsOpen() const override { return m_port != 0; }
    uint16_t GetPort() const override { return m_port; }
    PeerId Connect(const NetAddress& address) override;
    void Disconnect(PeerId peer) override;
    bool Send(PeerId peer, Channel channel, uint8_t type, const BitBuffer& payload) override;
    void Service() override;
    bool PollEvent(TransportEvent& event) override;
    size_t GetPeerCount() const override { return m_peers.size(); }

    // Sends packet bytes as they stand, framing or not (tests of malformed peers).
    bool SendRaw(PeerId peer, Channel channel, const std::vector<uint8_t>& bytes);

private:
    friend class LoopbackNetwork;

    struct Peer {
        uint16_t port = 0;
        PeerId remote_id = kNoPeer;
        bool connected = false;
        uint32_t next_sequence[2] = {0, 0};
        uint32_t last_unreliable = 0;
        bool any_unreliable = false;
        uint64_t last_reliable_due = 0;
    };

    void Receive(const LoopbackNetwork::Packet& packet);
    void Emit(TransportEvent::Kind kind, PeerId peer);
    bool Post(PeerId peer, LoopbackNetwork::Kind kind, Channel channel, std::vector<uint8_t> bytes);

    LoopbackNetwork& m_network;
    uint16_t m_port = 0;
    uint32_t m_connect_data = 0;
    PeerId m_next_id = 1;
    std::map<PeerId, Peer> m_peers;
    std::vector<LoopbackNetwork::Packet> m_inbox;
    std::deque<TransportEvent> m_events;
};

}  // namespace tvk::net
