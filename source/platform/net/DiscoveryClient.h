// DiscoveryClient.h: the kit's LAN discovery client, one search for the games of a title.
//
// A search sends its request (see DiscoveryPackets.h) to every target address (the broadcast
// addresses of the local adapters, or addresses the caller names), and again every
// kResendIntervalMs since datagrams may be lost, until its time-out. Every answer of our protocol
// that carries the search's title and nonce and whose game record reads whole is handed to the
// listener as a session record made by the kit's factory; the listener sorts out games it has
// seen already. Answers are outside input: anything else is dropped, and a pump reads at most
// kMaxDatagramsPerPump datagrams.
//
// Each pump also pumps the discovery hosts of this process (`PumpDiscoveryHosts`), so a search
// that blocks the main thread still finds a game that this program hosts. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/net/NetAddress.h"
#include "platform/net/SessionRecords.h"
#include "platform/net/UdpSocket.h"

namespace tvk::net {

class DiscoveryListener {
public:
    virtual ~DiscoveryListener() = default;
    virtual void OnGameDiscovered(std::shared_ptr<GameInfoBase> game) = 0;
};

class DiscoveryClient {
public:
    static constexpr uint32_t kResendIntervalMs = 500;
    static constexpr int kMaxDatagramsPerPump = 256;

    DiscoveryClient() = default;
    ~DiscoveryClient() { Stop(); }
    DiscoveryClient(const DiscoveryClient&) = delete;
    DiscoveryClient& operator=(const DiscoveryClient&) = delete;

    // Borrowed; null hands games to nobody.
    void SetListener(DiscoveryListener* listener) { m_listener = listener; }
    // Starts a search for the title that ends after `timeout_ms`; a target without a port is
    // sent to on `port`. False (and not busy) when no socket could be opened or no nonce made.
    bool StartDiscovery(uint32_t title_id, uint32_t timeout_ms, uint16_t port, const std::vector<NetAddress>& targets);
    // Sends what is due, hands the answers that arrived to the listener, ends a search whose time
    // is up.
    void Pump();
    bool IsBusy() const { return m_busy; }
    // Ends the search at once.
    void Stop();

private:
    void SendRequests(uint32_t now_ms);

    DiscoveryListener* m_listener = nullptr;
    UdpSocket m_socket;
    std::vector<NetAddress> m_targets;
    std::vector<uint8_t> m_request;
    std::vector<uint8_t> m_datagram;
    uint32_t m_title_id = 0;
    uint64_t m_nonce = 0;
    uint32_t m_started_ms = 0;
    uint32_t m_sent_ms = 0;
    uint32_t m_timeout_ms = 0;
    bool m_busy = false;
};

}  // namespace tvk::net
