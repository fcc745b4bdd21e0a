/*
 * Runs one timed search for games, driven by the caller's pumps. StartDiscovery makes a nonce,
 * opens the socket and encodes one request, which SendRequests repeats to the targets; Pump
 * resends it, passes decoded answers to the listener and stops at the time-out.
 */
#include "platform/net/DiscoveryClient.h"

#include "platform/Clock.h"
#include "platform/net/DiscoveryHost.h"
#include "platform/net/DiscoveryPackets.h"
#include "platform/net/NetKit.h"

namespace tvk::net {

bool DiscoveryClient::StartDiscovery(uint32_t title_id, uint32_t timeout_ms, uint16_t port,
                                     const std::vector<NetAddress>& targets)
{
    // Ending the former search first means a failure below leaves the client idle.
    Stop();
    uint64_t nonce = 0;
    if (!CreateNonce(nonce) || !m_socket.Open(NetAddress{0, 0}, true)) return false;
    m_targets.clear();
    for (NetAddress target : targets) {
        if (!target.IsValid()) continue;
        if (target.port == 0) target.port = port;
        m_targets.push_back(target);
    }
    m_title_id = title_id;
    m_nonce = nonce;
    m_timeout_ms = timeout_ms;
    m_started_ms = tvk::platform::TickMs();
    EncodeDiscoveryRequest(m_title_id, m_nonce, m_request);
    m_busy = true;
    SendRequests(m_started_ms);
    return true;
}

void DiscoveryClient::SendRequests(uint32_t now_ms)
{
    for (const NetAddress& target : m_targets) m_socket.SendTo(target, m_request.data(), m_request.size());
    m_sent_ms = now_ms;
}

void DiscoveryClient::Pump()
{
    if (!m_busy) return;
    PumpDiscoveryHosts();
    const uint32_t now = tvk::platform::TickMs();
    // Unsigned subtraction survives a wrap of the tick count: 0x100 - 0xFFFFFF00 is 512 ms, so a
    // resend is due.
    if (now - m_sent_ms >= kResendIntervalMs) SendRequests(now);
    // One byte more than the largest datagram tells an oversized one apart.
    m_datagram.resize(kMaxDiscoveryDatagram + 1);
    // m_busy is tested each round because the listener may call Stop from its callback.
    for (int i = 0; i < kMaxDatagramsPerPump && m_busy; ++i) {
        NetAddress from;
        const long size = m_socket.ReceiveFrom(from, m_datagram.data(), m_datagram.size());
        if (size < 0) break;
        std::shared_ptr<GameInfoBase> game = DecodeDiscoveryAnswer(m_datagram.data(), size_t(size), m_title_id, m_nonce);
        if (game && m_listener) m_listener->OnGameDiscovered(std::move(game));
    }
    // Tested after receiving, so answers already waiting at the time-out are still read, up to the
    // pump's limit.
    if (now - m_started_ms >= m_timeout_ms) Stop();
}

void DiscoveryClient::Stop()
{
    m_socket.Close();
    m_targets.clear();
    m_busy = false;
}

}  // namespace tvk::net
