// EnetTransport.h: the transport over ENet (UDP), optionally behind the emulation relay.
//
// ENet channel 0 carries reliable ordered messages and channel 1 unreliable sequenced ones. The
// host refuses connect requests whose data is not our protocol id and version, takes at most
// kMaxPeers peers, and caps ENet's packet size and the data a peer may leave waiting so that a
// peer cannot make the host hold more than a few messages' worth of its bytes. ENet completes its
// handshake before the accepting host sees the connect data, so the accepting host confirms the
// connection with a welcome message (type 0, the kit's own) and the connecting host reports it
// connected only then: a refused host sees only its disconnection.
#pragma once

#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/net/EmulationRelay.h"
#include "platform/net/Transport.h"

struct _ENetHost;
struct _ENetPeer;

namespace tvk::net {

class EnetTransport final : public Transport {
public:
    // A peer may leave at most this much incoming data queued before ENet stops taking it.
    static constexpr size_t kMaxWaitingData = 64 * kMaxMessageBytes;

    EnetTransport() = default;
    ~EnetTransport() override { Close(); }

    bool Open(const TransportConfig& config) override;
    void Close() override;
    bool IsOpen() const override { return m_host != nullptr; }
    uint16_t GetPort() const override { return m_port; }
    PeerId Connect(const NetAddress& address) override;
    void Disconnect(PeerId peer) override;
    bool Send(PeerId peer, Channel channel, uint8_t type, const BitBuffer& payload) override;
    void Service() override;
    bool PollEvent(TransportEvent& event) override;
    size_t GetPeerCount() const override { return m_peers.size(); }

private:
    PeerId Track(_ENetPeer* peer);
    NetAddress AddressOf(const _ENetPeer* peer) const;
    void Forget(PeerId id);

    _ENetHost* m_host = nullptr;
    std::unique_ptr<EmulationRelay> m_relay;
    uint16_t m_port = 0;
    uint32_t m_connect_data = 0;
    uint32_t m_longest_resend_ms = 0;  // behind the relay
    PeerId m_next_id = 1;
    std::unordered_map<PeerId, _ENetPeer*> m_peers;
    std::unordered_map<PeerId, bool> m_welcomed;  // connections we started: confirmed yet?
    std::deque<TransportEvent> m_events;
};

}  // namespace tvk::net
