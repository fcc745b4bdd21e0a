// The network kit's hot paths beside their peers: 10,000 reliable 64-byte messages host to host
// over 127.0.0.1 through our transport (framing, bit buffer, events) against the same payloads
// through raw ENet calls; and a million quantised positions written and read through the bit
// buffer against copying the raw floats.
#include <benchmark/benchmark.h>

#include <enet/enet.h>

#include <cstring>
#include <vector>

#include "BenchAims.h"
#include "net/NetQuantize.h"
#include "platform/net/EnetTransport.h"

namespace {

using namespace tvk::net;

constexpr int kMessages = 10000;
constexpr size_t kPayloadBytes = 64;
constexpr int kPositions = 1000000;
constexpr uint8_t kType = 0x21;

// Runs both ends in one thread, so the two transports advance only when this loop services them.
// Opening and connecting happen before the timed loop, which leaves message traffic alone in the
// measurement.
void OursReliableMessages(benchmark::State& state)
{
    TransportConfig config;
    // Port 0 lets the system pick a free port, which is why the connection below asks b for its
    // port.
    config.port = 0;
    config.bind_ip = 0x7F000001u;
    EnetTransport a, b;
    a.Open(config);
    b.Open(config);
    b.AcceptType(kType);
    const PeerId peer = a.Connect(NetAddress::Loopback(b.GetPort()));
    TransportEvent event;
    // The handshake needs answers from both sides, so each pass services both; b's events are
    // drained and dropped.
    for (bool connected = false; !connected;) {
        a.Service();
        b.Service();
        while (a.PollEvent(event)) connected |= event.kind == TransportEvent::Kind::Connected;
        while (b.PollEvent(event)) {
        }
    }
    BitBuffer payload(false);
    // Writes 63 bytes, one fewer than the peer's 64; the message type goes to Send separately.
    for (size_t i = 0; i < kPayloadBytes - 1; ++i) payload.writeUChar8(uint8_t(i));
    for (auto _ : state) {
        int received = 0;
        for (int i = 0; i < kMessages; ++i) a.Send(peer, Channel::Reliable, kType, payload);
        // Waiting for the whole batch keeps messages of one iteration from being counted in the
        // next. Servicing a as well lets it send what is still queued and take in b's
        // acknowledgements.
        while (received < kMessages) {
            a.Service();
            b.Service();
            while (b.PollEvent(event)) received += event.kind == TransportEvent::Kind::Received;
        }
    }
}

void PeerReliableMessages(benchmark::State& state)
{
    enet_initialize();
    ENetAddress address{};
    // ENet keeps the host in network byte order but the port in host order, so only the host is
    // converted.
    address.host = ENET_HOST_TO_NET_32(0x7F000001u);
    address.port = 0;
    ENetHost* a = enet_host_create(&address, 1, 2, 0, 0);
    ENetHost* b = enet_host_create(&address, 1, 2, 0, 0);
    ENetAddress b_address{};
    // Both hosts were bound with port 0, so the port b really got has to be read back from its
    // socket before a can connect.
    enet_socket_get_address(b->socket, &b_address);
    b_address.host = address.host;
    ENetPeer* peer = enet_host_connect(a, &b_address, 2, 0);
    ENetEvent event;
    for (bool connected = false; !connected;) {
        while (enet_host_service(a, &event, 0) > 0) connected |= event.type == ENET_EVENT_TYPE_CONNECT;
        while (enet_host_service(b, &event, 0) > 0) {
        }
    }
    std::vector<uint8_t> payload(kPayloadBytes);
    for (size_t i = 0; i < kPayloadBytes; ++i) payload[i] = uint8_t(i);
    for (auto _ : state) {
        int received = 0;
        for (int i = 0; i < kMessages; ++i)
            enet_peer_send(peer, 0, enet_packet_create(payload.data(), payload.size(), ENET_PACKET_FLAG_RELIABLE));
        while (received < kMessages) {
            enet_host_service(a, &event, 0);
            enet_host_flush(a);
            while (enet_host_service(b, &event, 0) > 0) {
                if (event.type != ENET_EVENT_TYPE_RECEIVE) continue;
                benchmark::DoNotOptimize(event.packet->data[0]);
                // A received packet belongs to the receiver and would leak without this; sent
                // packets are released by ENet itself.
                enet_packet_destroy(event.packet);
                ++received;
            }
            // Sends b's pending acknowledgements at once, since a holds reliable packets until
            // they are acknowledged.
            enet_host_flush(b);
        }
    }
    enet_host_destroy(a);
    enet_host_destroy(b);
}

// Builds a repeatable pattern without random numbers: i = 1234 gives about (23.4, 13, -234). x
// stays within 0 to 99.9, y within 0 to 36 and z within -499 to 0.
std::vector<VECTOR3> Positions()
{
    std::vector<VECTOR3> positions(kPositions);
    for (int i = 0; i < kPositions; ++i) positions[size_t(i)] = VECTOR3(float(i % 1000) * 0.1f, float(i % 37), -float(i % 500));
    return positions;
}

void OursQuantisedPositions(benchmark::State& state)
{
    // The range encloses every value from Positions with a margin on each side. It is set outside
    // the buffers, so writing and reading must happen under the same range, and it is reset at the
    // end so that it does not carry over to later code.
    NetSetWorldRange(VECTOR3(-2, -2, -502), VECTOR3(102, 39, 2));
    const std::vector<VECTOR3> positions = Positions();
    std::vector<VECTOR3> read(positions.size());
    for (auto _ : state) {
        bdBitBuffer out(false, positions.size() * 8);
        for (const VECTOR3& p : positions) NetWritePosition(out, p);
        bdBitBuffer in(out.GetData(), out.GetDataSize(), out.GetWriteBits());
        for (VECTOR3& p : read) NetReadPosition(in, p);
        benchmark::DoNotOptimize(read.data());
    }
    NetResetWorldRange();
}

void PeerRawFloats(benchmark::State& state)
{
    const std::vector<VECTOR3> positions = Positions();
    std::vector<VECTOR3> read(positions.size());
    for (auto _ : state) {
        // Allocated anew in each iteration, as our side constructs its bit buffers inside the
        // timed loop too.
        std::vector<uint8_t> bytes(positions.size() * sizeof(VECTOR3));
        std::memcpy(bytes.data(), positions.data(), bytes.size());
        std::memcpy(read.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(read.data());
    }
}

}  // namespace

BENCHMARK(OursReliableMessages)->Name("ours:net_10k_reliable_64B_messages")->Unit(benchmark::kMillisecond);
BENCHMARK(PeerReliableMessages)->Name("peer:net_10k_reliable_64B_messages")->Unit(benchmark::kMillisecond);
BENCHMARK(OursQuantisedPositions)->Name("ours:net_1M_quantised_positions")->Unit(benchmark::kMillisecond);
BENCHMARK(PeerRawFloats)->Name("peer:net_1M_quantised_positions")->Unit(benchmark::kMillisecond);

// The aim is the peer's time divided by ours: 10 ms against 12.5 ms gives 0.8. The name must match
// the part after "ours:" and "peer:" in the registrations.
TVK_BENCH_AIM("net_10k_reliable_64B_messages", 0.8);  // within 1.25x of raw ENet
TVK_BENCH_AIM("net_1M_quantised_positions", 0.25);  // within 4x of copying the raw floats
