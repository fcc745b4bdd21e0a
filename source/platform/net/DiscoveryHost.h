// DiscoveryHost.h: the kit's LAN discovery host, which answers searches for one hosted game.
//
// The host listens on a UDP port of every local address (LAN searches broadcast their requests)
// and answers a request of our protocol and of the game's title with the game's session record
// (see DiscoveryPackets.h), sent back to the request's sender. Requests are outside input and a
// request is much smaller than its answer, so a sender (an IPv4 address) gets at most one answer
// every kAnswerIntervalMs: nobody can turn the host into an amplifier against a third address.
// At most kMaxTrackedSenders senders are remembered within that interval; past that, requests
// from new senders go unanswered until older entries expire.
//
// Hosts are driven from the game's main thread. A search in the same process blocks that thread
// for its length, so the kit's discovery client also pumps every running host of the process
// (`PumpDiscoveryHosts`): a search finds a game hosted by the same program.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/net/NetAddress.h"
#include "platform/net/SessionRecords.h"
#include "platform/net/UdpSocket.h"

namespace tvk::net {

class DiscoveryHost {
public:
    static constexpr uint32_t kAnswerIntervalMs = 100;
    static constexpr size_t kMaxTrackedSenders = 256;
    // A pump reads at most this many datagrams, so a flood cannot hold the frame.
    static constexpr int kMaxDatagramsPerPump = 256;

    DiscoveryHost() = default;
    ~DiscoveryHost();
    DiscoveryHost(const DiscoveryHost&) = delete;
    DiscoveryHost& operator=(const DiscoveryHost&) = delete;

    // Listens on the port (0: an ephemeral one) and answers for the game; false when the port
    // cannot be opened or the game's record does not fit an answer.
    bool Start(std::shared_ptr<GameInfoBase> game, uint16_t port);
    void Stop();
    bool IsRunning() const { return m_socket.IsOpen(); }
    uint16_t GetPort() const { return m_socket.GetLocalAddress().port; }
    const std::shared_ptr<GameInfoBase>& GetGame() const { return m_game; }

    // Answers the requests that arrived.
    void Pump();
    // The answer to one datagram from `sender` at the tick `now_ms`: true with `answer` filled
    // when it is a request for our game's title and the sender's interval has passed.
    bool HandleRequest(const uint8_t* data, size_t size, const NetAddress& sender, uint32_t now_ms,
                       std::vector<uint8_t>& answer);

private:
    struct Sender {
        uint32_t ip;
        uint32_t answered_ms;
    };
    // True when the sender may have an answer now (and records it).
    bool TakeAnswerSlot(uint32_t ip, uint32_t now_ms);

    UdpSocket m_socket;
    std::shared_ptr<GameInfoBase> m_game;
    std::vector<Sender> m_senders;
    std::vector<uint8_t> m_datagram;
    std::vector<uint8_t> m_answer;
};

// Pumps every running host of the process.
void PumpDiscoveryHosts();

}  // namespace tvk::net
