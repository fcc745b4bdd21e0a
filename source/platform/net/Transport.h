// Transport.h: the kit's message transport between hosts, and its wire framing.
//
// A transport is one host: it listens on a UDP port (or, for the loopback transport, a port of an
// in-process network), connects to and disconnects from peers, and carries messages on two
// channels: channel 0 reliable and ordered, channel 1 unreliable and sequenced (a message arrives
// once, in order, or not at all). A message is a type byte and a bit-buffer payload.
//
// Framing of one message in one transport packet: the type (8 bits), the payload's length in bits
// (32 bits, little-endian), then the payload's bytes, the last one zero-padded; a whole message is
// at most kMaxMessageBytes. Peers' bytes are outside input: a packet whose framing does not hold
// (too short, too long, a bit count that disagrees with the bytes) disconnects its peer; a message
// of a type the host does not accept (`AcceptType`) is dropped. A host connects to and accepts at
// most kMaxPeers peers, and only those whose connect request carries our protocol id and version.
//
// Hosts are used from one thread; nothing here blocks: `Service` moves what is ready both ways
// and queues the events that `PollEvent` hands out.
#pragma once

#include <bitset>
#include <cstdint>
#include <vector>

#include "platform/net/BitBuffer.h"
#include "platform/net/NetAddress.h"

namespace tvk::net {

using PeerId = uint32_t;
constexpr PeerId kNoPeer = 0;

enum class Channel : uint8_t { Reliable = 0, Unreliable = 1 };

constexpr size_t kMaxMessageBytes = 16 * 1024;
constexpr size_t kFrameHeaderBytes = 5;
constexpr size_t kMaxPeers = 64;
constexpr uint16_t kDefaultPort = 3074;
// Carried in every connect request; another value is refused.
constexpr uint16_t kProtocolId = 0x5456;
constexpr uint16_t kProtocolVersion = 1;
constexpr uint32_t MakeConnectData(uint16_t id, uint16_t version) { return uint32_t(id) << 16 | version; }

// Lag and loss put in front of a host (the kit's test socket): each datagram, both ways, waits a
// uniform time in [min_lag_ms, max_lag_ms] and is dropped with the probability drop_factor.
struct EmulationSettings {
    bool enabled = false;
    int32_t min_lag_ms = 0;
    int32_t max_lag_ms = 0;
    float drop_factor = 0.0f;
    uint32_t seed = 0;
    // The longest a lost reliable message waits for its resend there (see EnetTransport.cpp);
    // a test that emulates a shorter lag may shorten it to match.
    uint32_t longest_resend_ms = 1000;
};

struct TransportConfig {
    uint16_t port = kDefaultPort;  // 0: an ephemeral port
    uint32_t bind_ip = 0;          // host order; 0: every local address
    uint16_t protocol_id = kProtocolId;
    uint16_t protocol_version = kProtocolVersion;
    EmulationSettings emulation;
};

struct TransportEvent {
    enum class Kind : uint8_t { Connected, Disconnected, Received };
    Kind kind = Kind::Received;
    PeerId peer = kNoPeer;
    NetAddress address;
    Channel channel = Channel::Reliable;
    uint8_t type = 0;
    BitBuffer payload{false};
};

// The size of a message's packet (over kMaxMessageBytes when the payload is too large for one).
inline size_t EncodedMessageSize(const BitBuffer& payload) { return kFrameHeaderBytes + payload.GetDataSize(); }
// Writes a message's packet into `out`, EncodedMessageSize(payload) bytes.
void EncodeMessageInto(uint8_t type, const BitBuffer& payload, uint8_t* out);
// One message as its packet bytes; false when the payload is too large for one message.
bool EncodeMessage(uint8_t type, const BitBuffer& payload, std::vector<uint8_t>& packet);
// The message in one packet; false when its framing does not hold.
bool DecodeMessage(const uint8_t* data, size_t size, uint8_t& type, BitBuffer& payload);

class Transport {
public:
    virtual ~Transport() = default;

    virtual bool Open(const TransportConfig& config) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // The port the host listens on (the ephemeral one when 0 was asked).
    virtual uint16_t GetPort() const = 0;
    // Starts connecting; the Connected (or Disconnected) event tells how it went. kNoPeer when
    // no connection can be started (closed host, all peer slots taken).
    virtual PeerId Connect(const NetAddress& address) = 0;
    // Ends a connection; its Disconnected event follows.
    virtual void Disconnect(PeerId peer) = 0;
    virtual bool Send(PeerId peer, Channel channel, uint8_t type, const BitBuffer& payload) = 0;
    virtual void Service() = 0;
    virtual bool PollEvent(TransportEvent& event) = 0;
    virtual size_t GetPeerCount() const = 0;

    void AcceptType(uint8_t type) { m_accepted.set(type); }
    bool IsAccepted(uint8_t type) const { return m_accepted.test(type); }
    // Counts of what peers sent that was not delivered.
    uint32_t GetUnknownTypeDrops() const { return m_unknown_drops; }
    uint32_t GetMalformedDisconnects() const { return m_malformed_disconnects; }

protected:
    std::bitset<256> m_accepted;
    uint32_t m_unknown_drops = 0;
    uint32_t m_malformed_disconnects = 0;
};

}  // namespace tvk::net
