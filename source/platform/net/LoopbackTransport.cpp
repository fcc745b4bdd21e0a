/*
 * Carries packets between hosts of one process, straight into the target's inbox, on a clock that
 * moves only when told to. A host's Post stamps a packet with the connection's ids and sequence;
 * the network's Post then draws its loss and lag. Nothing is handled until the receiving host
 * calls Service, which hands the due packets to Receive, and the resulting events wait for
 * PollEvent. Connecting therefore needs Service on both sides: the target's creates its peer and
 * posts the acceptance, the caller's marks its own peer connected.
 */
#include "platform/net/LoopbackTransport.h"

#include <algorithm>

namespace tvk::net {

// ---- The network.

LoopbackNetwork::LoopbackNetwork(const Settings& settings) : m_settings(settings), m_random(settings.seed)
{
    // The lag distribution needs min <= max, so a reversed pair becomes a constant lag: 50 and 20
    // give 50.
    if (m_settings.max_lag_ms < m_settings.min_lag_ms) m_settings.max_lag_ms = m_settings.min_lag_ms;
}

uint16_t LoopbackNetwork::Attach(LoopbackTransport* host, uint16_t port)
{
    // Port 0 asks for a free port, searched upwards from m_next_port. The search passes over 0
    // when the 16-bit counter wraps, because 0 is the answer for a port already taken.
    if (port == 0) {
        while (m_hosts.count(m_next_port) || m_next_port == 0) ++m_next_port;
        port = m_next_port++;
    } else if (m_hosts.count(port)) {
        return 0;
    }
    m_hosts[port] = host;
    return port;
}

void LoopbackNetwork::Detach(uint16_t port) { m_hosts.erase(port); }

LoopbackTransport* LoopbackNetwork::Find(uint16_t port) const
{
    auto it = m_hosts.find(port);
    return it == m_hosts.end() ? nullptr : it->second;
}

uint64_t LoopbackNetwork::Post(uint16_t to_port, Packet packet, uint64_t not_before)
{
    const bool lossy = packet.kind == Kind::Message && packet.channel == Channel::Unreliable;
    if (lossy) {
        std::uniform_real_distribution<float> chance(0.0f, 1.0f);
        // The draw is never below 0, so a factor of 0 drops nothing.
        if (chance(m_random) < m_settings.drop_factor) return 0;
    }
    std::uniform_int_distribution<int32_t> lag(m_settings.min_lag_ms, m_settings.max_lag_ms);
    const int32_t delay = lag(m_random);
    // At time 100, a lag of 20 with not_before 150 makes the packet due at 150.
    packet.due_ms = std::max(m_now + uint64_t(delay > 0 ? delay : 0), not_before);
    // Breaks ties in Service: reliable packets that share a due time are still handled in the
    // order they were posted.
    packet.order = m_order++;
    const uint64_t due = packet.due_ms;
    LoopbackTransport* target = Find(to_port);
    if (!target) {
        // Nobody listens there: a connect request comes back refused, as a time-out would end it.
        if (packet.kind != Kind::ConnectRequest) return 0;
        LoopbackTransport* sender = Find(packet.from_port);
        if (!sender) return 0;
        Packet refusal = packet;
        refusal.kind = Kind::ConnectRefuse;
        refusal.to_peer = packet.from_peer;
        // Receive drops a packet whose port differs from the peer's, so the refusal must name the
        // port that was dialled.
        refusal.from_port = to_port;
        // Goes into the inbox directly, so the refusal keeps the lag already drawn instead of
        // waiting a second one.
        sender->m_inbox.push_back(std::move(refusal));
        return due;
    }
    target->m_inbox.push_back(std::move(packet));
    return due;
}

// ---- A host.

bool LoopbackTransport::Open(const TransportConfig& config)
{
    Close();
    // The default port counts as "any free port" here, so several hosts can open with the same
    // configuration.
    m_port = m_network.Attach(this, config.port == kDefaultPort ? 0 : config.port);
    m_connect_data = MakeConnectData(config.protocol_id, config.protocol_version);
    return m_port != 0;
}

void LoopbackTransport::Close()
{
    if (!m_port) return;
    // The notices go out before m_port is cleared, since Post stamps it on each packet and the
    // other side checks it.
    for (auto& [id, peer] : m_peers)
        if (peer.connected) Post(id, LoopbackNetwork::Kind::Disconnect, Channel::Reliable, {});
    m_network.Detach(m_port);
    m_port = 0;
    m_peers.clear();
    m_inbox.clear();
    m_events.clear();
}

bool LoopbackTransport::Post(PeerId id, LoopbackNetwork::Kind kind, Channel channel, std::vector<uint8_t> bytes)
{
    auto it = m_peers.find(id);
    if (it == m_peers.end()) return false;
    Peer& peer = it->second;
    LoopbackNetwork::Packet packet{};
    packet.kind = kind;
    packet.from_port = m_port;
    packet.from_peer = id;
    packet.to_peer = peer.remote_id;
    packet.channel = channel;
    packet.sequence = ++peer.next_sequence[size_t(channel)];
    packet.connect_data = m_connect_data;
    packet.bytes = std::move(bytes);
    const bool ordered = !(kind == LoopbackNetwork::Kind::Message && channel == Channel::Unreliable);
    // Reliable packets never overtake each other: the next one is due no earlier than this one.
    const uint64_t due = m_network.Post(peer.port, std::move(packet), ordered ? peer.last_reliable_due : 0);
    // The network answers 0 for a packet that went nowhere; the maximum keeps the earlier bound
    // then.
    if (ordered) peer.last_reliable_due = std::max(peer.last_reliable_due, due);
    return true;
}

PeerId LoopbackTransport::Connect(const NetAddress& address)
{
    if (!m_port || m_peers.size() >= kMaxPeers) return kNoPeer;
    const PeerId id = m_next_id++;
    Peer peer;
    peer.port = address.port;
    // Stored before the request is posted, because Post looks the peer up by its id. Until the
    // acceptance arrives it is not connected, but already counts towards kMaxPeers.
    m_peers[id] = peer;
    Post(id, LoopbackNetwork::Kind::ConnectRequest, Channel::Reliable, {});
    return id;
}

void LoopbackTransport::Disconnect(PeerId id)
{
    auto it = m_peers.find(id);
    if (it == m_peers.end()) return;
    if (it->second.connected) Post(id, LoopbackNetwork::Kind::Disconnect, Channel::Reliable, {});
    m_peers.erase(it);
    Emit(TransportEvent::Kind::Disconnected, id);
}

bool LoopbackTransport::SendRaw(PeerId id, Channel channel, const std::vector<uint8_t>& bytes)
{
    auto it = m_peers.find(id);
    if (it == m_peers.end() || !it->second.connected) return false;
    // True means the packet was posted, not that it will arrive: a dropped one answers true as
    // well.
    return Post(id, LoopbackNetwork::Kind::Message, channel, bytes);
}

bool LoopbackTransport::Send(PeerId id, Channel channel, uint8_t type, const BitBuffer& payload)
{
    std::vector<uint8_t> bytes;
    return EncodeMessage(type, payload, bytes) && SendRaw(id, channel, bytes);
}

void LoopbackTransport::Emit(TransportEvent::Kind kind, PeerId id)
{
    TransportEvent event;
    event.kind = kind;
    event.peer = id;
    auto it = m_peers.find(id);
    event.address = NetAddress::Loopback(it != m_peers.end() ? it->second.port : 0);
    m_events.push_back(std::move(event));
}

void LoopbackTransport::Service()
{
    if (!m_port) return;
    const uint64_t now = m_network.Now();
    std::vector<LoopbackNetwork::Packet> due;
    // Packets still waiting move to the front, due ones to the tail: at time 100, dues of 80, 120,
    // 90 become 120 | 80, 90.
    auto split = std::stable_partition(m_inbox.begin(), m_inbox.end(),
                                       [now](const LoopbackNetwork::Packet& p) { return p.due_ms > now; });
    due.assign(std::make_move_iterator(split), std::make_move_iterator(m_inbox.end()));
    m_inbox.erase(split, m_inbox.end());
    std::sort(due.begin(), due.end(), [](const auto& a, const auto& b) {
        return a.due_ms != b.due_ms ? a.due_ms < b.due_ms : a.order < b.order;
    });
    // Works on the packets taken out, since Receive may post into m_inbox when a host is connected
    // to its own port.
    for (const LoopbackNetwork::Packet& packet : due) Receive(packet);
}

void LoopbackTransport::Receive(const LoopbackNetwork::Packet& packet)
{
    using Kind = LoopbackNetwork::Kind;
    if (packet.kind == Kind::ConnectRequest) {
        const bool ours = packet.connect_data == m_connect_data;
        if (!ours || m_peers.size() >= kMaxPeers) {
            LoopbackNetwork::Packet refusal = packet;
            refusal.kind = Kind::ConnectRefuse;
            refusal.from_port = m_port;
            refusal.to_peer = packet.from_peer;
            // Posted through the network itself: a refused caller has no peer entry here for the
            // host's Post to find.
            m_network.Post(packet.from_port, std::move(refusal), 0);
            return;
        }
        const PeerId id = m_next_id++;
        Peer peer;
        peer.port = packet.from_port;
        peer.remote_id = packet.from_peer;
        peer.connected = true;
        m_peers[id] = peer;
        Post(id, Kind::ConnectAccept, Channel::Reliable, {});
        Emit(TransportEvent::Kind::Connected, id);
        return;
    }
    auto it = m_peers.find(packet.to_peer);
    if (it == m_peers.end() || it->second.port != packet.from_port) return;
    Peer& peer = it->second;
    const PeerId id = it->first;
    switch (packet.kind) {
    case Kind::ConnectAccept:
        if (peer.connected) return;
        peer.remote_id = packet.from_peer;
        peer.connected = true;
        Emit(TransportEvent::Kind::Connected, id);
        return;
    case Kind::ConnectRefuse:
    case Kind::Disconnect:
        // Emitted before the erase, because Emit reads the port from the peer's entry.
        Emit(TransportEvent::Kind::Disconnected, id);
        m_peers.erase(it);
        return;
    case Kind::Message: break;
    case Kind::ConnectRequest: return;
    }
    // The sender's id must match too, which keeps out messages of another connection between the
    // same two ports.
    if (!peer.connected || packet.from_peer != peer.remote_id) return;
    if (packet.channel == Channel::Unreliable) {
        // Sequenced: what is older than the newest delivered message comes too late.
        if (peer.any_unreliable && packet.sequence <= peer.last_unreliable) return;
        // After sequence 7, a late 6 is dropped, while 9 is taken without waiting for 8.
        peer.any_unreliable = true;
        peer.last_unreliable = packet.sequence;
    }
    TransportEvent event;
    event.kind = TransportEvent::Kind::Received;
    event.peer = id;
    event.address = NetAddress::Loopback(peer.port);
    event.channel = packet.channel;
    if (!DecodeMessage(packet.bytes.data(), packet.bytes.size(), event.type, event.payload)) {
        ++m_malformed_disconnects;
        // Erases the peer, so `peer` and `it` must not be used after this call.
        Disconnect(id);
        return;
    }
    // An unaccepted type costs only this message; the connection stays up.
    if (!IsAccepted(event.type)) {
        ++m_unknown_drops;
        return;
    }
    m_events.push_back(std::move(event));
}

bool LoopbackTransport::PollEvent(TransportEvent& event)
{
    if (m_events.empty()) return false;
    event = std::move(m_events.front());
    m_events.pop_front();
    return true;
}

}  // namespace tvk::net
