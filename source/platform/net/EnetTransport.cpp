#include "platform/net/EnetTransport.h"

#include <enet/enet.h>

namespace tvk::net {

namespace {

constexpr size_t kChannels = 2;
// Why the host ends a connection (ENet's disconnect data).
constexpr uint32_t kRefused = 1;
constexpr uint32_t kMalformed = 2;
// The kit's own message type: the accepting host's welcome.
constexpr uint8_t kWelcomeType = 0;
// Behind the lag-and-loss relay a datagram and its acknowledgement are both lost about a third of
// the time, so resends run long: the peer time-outs stretch to match (ENet's: 32, 5 s, 30 s).
constexpr uint32_t kEmulatedTimeoutLimit = 1024;
constexpr uint32_t kEmulatedTimeoutMinimum = 30000;
constexpr uint32_t kEmulatedTimeoutMaximum = 120000;
// ENet's packet throttle reads loss and lag spread as congestion and shrinks the reliable window
// to one packet per round trip; the relay's loss is random, not congestion, so the throttle stays
// open there (interval, acceleration and deceleration; deceleration 0 never closes it).
constexpr uint32_t kEmulatedThrottleInterval = 5000;
constexpr uint32_t kEmulatedThrottleAcceleration = 2;
constexpr uint32_t kEmulatedThrottleDeceleration = 0;
// ENet doubles a reliable command's resend time at every loss, as congestion asks. Against the
// relay's random loss (a third of round trips) that makes the one command all later ones wait
// behind sleep for minutes after a run of losses; there a lost command is resent at least every
// EmulationSettings::longest_resend_ms (a second by default, above the relay's longest round
// trip of about 0.3 s).

// Caps the resend time of every reliable command the peer has sent and waits to hear of.
void CapResendTimes(ENetPeer* peer, uint32_t longest_ms)
{
    for (ENetListIterator it = enet_list_begin(&peer->sentReliableCommands);
         it != enet_list_end(&peer->sentReliableCommands); it = enet_list_next(it)) {
        auto* command = reinterpret_cast<ENetOutgoingCommand*>(it);
        if (command->roundTripTimeout > longest_ms) command->roundTripTimeout = longest_ms;
    }
}

// Frames the message straight into an ENet packet and queues it; false when it is too large or
// ENet takes no more.
bool SendMessage(ENetPeer* peer, Channel channel, uint8_t type, const BitBuffer& payload)
{
    const size_t size = EncodedMessageSize(payload);
    if (size > kMaxMessageBytes) return false;
    const uint32_t flags = channel == Channel::Reliable ? ENET_PACKET_FLAG_RELIABLE : 0;
    ENetPacket* packet = enet_packet_create(nullptr, size, flags);
    if (!packet) return false;
    EncodeMessageInto(type, payload, packet->data);
    if (enet_peer_send(peer, uint8_t(channel), packet) != 0) {
        enet_packet_destroy(packet);
        return false;
    }
    return true;
}

PeerId IdOf(const ENetPeer* peer) { return PeerId(reinterpret_cast<uintptr_t>(peer->data)); }

NetAddress FromEnet(const ENetAddress& address) { return {ENET_NET_TO_HOST_32(address.host), address.port}; }

ENetAddress ToEnet(const NetAddress& address)
{
    ENetAddress out{};
    out.host = ENET_HOST_TO_NET_32(address.ip);
    out.port = address.port;
    return out;
}

}  // namespace

bool EnetTransport::Open(const TransportConfig& config)
{
    Close();
    if (enet_initialize() != 0) return false;
    NetAddress bind{config.bind_ip, config.port};
    if (config.emulation.enabled) {
        m_relay = std::make_unique<EmulationRelay>();
        if (!m_relay->Open(bind, config.emulation)) {
            Close();
            return false;
        }
        bind = NetAddress::Loopback(0);
        m_longest_resend_ms = config.emulation.longest_resend_ms;
    }
    ENetAddress address = ToEnet(bind);
    m_host = enet_host_create(&address, kMaxPeers, kChannels, 0, 0);
    if (!m_host) {
        Close();
        return false;
    }
    m_host->maximumPacketSize = kMaxMessageBytes;
    m_host->maximumWaitingData = kMaxWaitingData;
    ENetAddress bound{};
    enet_socket_get_address(m_host->socket, &bound);
    if (m_relay) {
        m_relay->SetHostAddress(NetAddress::Loopback(bound.port));
        m_port = m_relay->GetPublicPort();
    } else {
        m_port = bound.port;
    }
    m_connect_data = MakeConnectData(config.protocol_id, config.protocol_version);
    return true;
}

void EnetTransport::Close()
{
    if (m_host) {
        for (auto& [id, peer] : m_peers) enet_peer_disconnect_now(peer, 0);
        enet_host_flush(m_host);
        enet_host_destroy(m_host);
    }
    m_host = nullptr;
    if (m_relay) m_relay->Close();
    m_relay.reset();
    m_peers.clear();
    m_welcomed.clear();
    m_events.clear();
    m_port = 0;
}

PeerId EnetTransport::Track(ENetPeer* peer)
{
    const PeerId id = m_next_id++;
    if (m_next_id == kNoPeer) m_next_id = 1;
    peer->data = reinterpret_cast<void*>(uintptr_t(id));
    m_peers[id] = peer;
    if (m_relay) enet_peer_timeout(peer, kEmulatedTimeoutLimit, kEmulatedTimeoutMinimum, kEmulatedTimeoutMaximum);
    return id;
}

void EnetTransport::Forget(PeerId id)
{
    auto it = m_peers.find(id);
    if (it == m_peers.end()) return;
    it->second->data = nullptr;
    m_peers.erase(it);
    m_welcomed.erase(id);
}

NetAddress EnetTransport::AddressOf(const ENetPeer* peer) const
{
    const NetAddress address = FromEnet(peer->address);
    return m_relay ? m_relay->RemoteFor(address) : address;
}

PeerId EnetTransport::Connect(const NetAddress& address)
{
    if (!m_host || m_peers.size() >= kMaxPeers) return kNoPeer;
    NetAddress target = address;
    if (m_relay) target = m_relay->ProxyFor(address);
    if (!target.IsValid()) return kNoPeer;
    const ENetAddress enet_address = ToEnet(target);
    ENetPeer* peer = enet_host_connect(m_host, &enet_address, kChannels, m_connect_data);
    if (!peer) return kNoPeer;
    const PeerId id = Track(peer);
    m_welcomed[id] = false;
    return id;
}

void EnetTransport::Disconnect(PeerId id)
{
    auto it = m_peers.find(id);
    if (it != m_peers.end()) enet_peer_disconnect(it->second, 0);
}

bool EnetTransport::Send(PeerId id, Channel channel, uint8_t type, const BitBuffer& payload)
{
    auto it = m_peers.find(id);
    if (it == m_peers.end() || it->second->state != ENET_PEER_STATE_CONNECTED) return false;
    if (auto w = m_welcomed.find(id); w != m_welcomed.end() && !w->second) return false;
    return SendMessage(it->second, channel, type, payload);
}

void EnetTransport::Service()
{
    if (!m_host) return;
    if (m_relay) {
        m_relay->Pump();
        for (const auto& [id, peer] : m_peers) CapResendTimes(peer, m_longest_resend_ms);
    }
    ENetEvent event;
    while (m_host && enet_host_service(m_host, &event, 0) > 0) {
        switch (event.type) {
        case ENET_EVENT_TYPE_CONNECT: {
            // Configured once connected: a throttle command would disturb the handshake.
            if (m_relay)
                enet_peer_throttle_configure(event.peer, kEmulatedThrottleInterval, kEmulatedThrottleAcceleration,
                                             kEmulatedThrottleDeceleration);
            PeerId id = IdOf(event.peer);
            // A connection we started is reported once the other host welcomes it.
            if (id != kNoPeer) break;
            // A peer that asked us: it must speak our protocol, and there must be room.
            if (event.data != m_connect_data || m_peers.size() >= kMaxPeers) {
                enet_peer_disconnect_now(event.peer, kRefused);
                break;
            }
            id = Track(event.peer);
            SendMessage(event.peer, Channel::Reliable, kWelcomeType, BitBuffer(false));
            TransportEvent out;
            out.kind = TransportEvent::Kind::Connected;
            out.peer = id;
            out.address = AddressOf(event.peer);
            m_events.push_back(std::move(out));
            break;
        }
        case ENET_EVENT_TYPE_DISCONNECT: {
            const PeerId id = IdOf(event.peer);
            if (id == kNoPeer) break;
            TransportEvent out;
            out.kind = TransportEvent::Kind::Disconnected;
            out.peer = id;
            out.address = AddressOf(event.peer);
            Forget(id);
            m_events.push_back(std::move(out));
            break;
        }
        case ENET_EVENT_TYPE_RECEIVE: {
            const PeerId id = IdOf(event.peer);
            TransportEvent out;
            out.kind = TransportEvent::Kind::Received;
            out.peer = id;
            out.channel = event.channelID == 0 ? Channel::Reliable : Channel::Unreliable;
            const bool framed = id != kNoPeer && event.channelID < kChannels &&
                                DecodeMessage(event.packet->data, event.packet->dataLength, out.type, out.payload);
            enet_packet_destroy(event.packet);
            if (!framed) {
                if (id != kNoPeer) {
                    ++m_malformed_disconnects;
                    out.kind = TransportEvent::Kind::Disconnected;
                    out.address = AddressOf(event.peer);
                    enet_peer_disconnect_now(event.peer, kMalformed);
                    Forget(id);
                    m_events.push_back(std::move(out));
                }
                break;
            }
            if (out.type == kWelcomeType) {
                auto w = m_welcomed.find(id);
                if (w != m_welcomed.end() && !w->second) {
                    w->second = true;
                    out.kind = TransportEvent::Kind::Connected;
                    out.address = AddressOf(event.peer);
                    m_events.push_back(std::move(out));
                }
                break;
            }
            if (!IsAccepted(out.type)) {
                ++m_unknown_drops;
                break;
            }
            out.address = AddressOf(event.peer);
            m_events.push_back(std::move(out));
            break;
        }
        case ENET_EVENT_TYPE_NONE: break;
        }
    }
    if (m_host) enet_host_flush(m_host);
    if (m_relay) m_relay->Pump();
}

bool EnetTransport::PollEvent(TransportEvent& event)
{
    if (m_events.empty()) return false;
    event = std::move(m_events.front());
    m_events.pop_front();
    return true;
}

}  // namespace tvk::net
