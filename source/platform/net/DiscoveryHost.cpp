#include "platform/net/DiscoveryHost.h"

#include <algorithm>

#include "platform/Clock.h"
#include "platform/net/DiscoveryPackets.h"

namespace tvk::net {

namespace {

// The running hosts of the process (main thread only). Never destroyed, so that a host living
// in a static object can still leave it at exit.
std::vector<DiscoveryHost*>& RunningHosts()
{
    static auto* hosts = new std::vector<DiscoveryHost*>();
    return *hosts;
}

}  // namespace

DiscoveryHost::~DiscoveryHost() { Stop(); }

bool DiscoveryHost::Start(std::shared_ptr<GameInfoBase> game, uint16_t port)
{
    Stop();
    if (!game) return false;
    // A record too large for one answer would never be sent: refuse it now.
    std::vector<uint8_t> probe;
    if (!EncodeDiscoveryAnswer(game->title_id, 0, *game, probe)) return false;
    if (!m_socket.Open(NetAddress{0, port})) return false;
    m_game = std::move(game);
    RunningHosts().push_back(this);
    return true;
}

void DiscoveryHost::Stop()
{
    auto& hosts = RunningHosts();
    hosts.erase(std::remove(hosts.begin(), hosts.end(), this), hosts.end());
    m_socket.Close();
    m_game.reset();
    m_senders.clear();
}

bool DiscoveryHost::TakeAnswerSlot(uint32_t ip, uint32_t now_ms)
{
    std::erase_if(m_senders, [now_ms](const Sender& s) { return now_ms - s.answered_ms >= kAnswerIntervalMs; });
    for (const Sender& sender : m_senders)
        if (sender.ip == ip) return false;
    if (m_senders.size() >= kMaxTrackedSenders) return false;
    m_senders.push_back({ip, now_ms});
    return true;
}

bool DiscoveryHost::HandleRequest(const uint8_t* data, size_t size, const NetAddress& sender, uint32_t now_ms,
                                  std::vector<uint8_t>& answer)
{
    DiscoveryHeader header;
    if (!m_game || !DecodeDiscoveryHeader(data, size, header) || header.kind != DiscoveryKind::Request ||
        header.title_id != m_game->title_id)
        return false;
    if (!TakeAnswerSlot(sender.ip, now_ms)) return false;
    return EncodeDiscoveryAnswer(header.title_id, header.nonce, *m_game, answer);
}

void DiscoveryHost::Pump()
{
    if (!IsRunning()) return;
    // One byte more than the largest datagram tells an oversized one apart.
    m_datagram.resize(kMaxDiscoveryDatagram + 1);
    for (int i = 0; i < kMaxDatagramsPerPump; ++i) {
        NetAddress from;
        const long size = m_socket.ReceiveFrom(from, m_datagram.data(), m_datagram.size());
        if (size < 0) break;
        if (HandleRequest(m_datagram.data(), size_t(size), from, tvk::platform::TickMs(), m_answer))
            m_socket.SendTo(from, m_answer.data(), m_answer.size());
    }
}

void PumpDiscoveryHosts()
{
    // A copy: a pump never starts or stops hosts, but the list must not move under the loop.
    const std::vector<DiscoveryHost*> hosts = RunningHosts();
    for (DiscoveryHost* host : hosts) host->Pump();
}

}  // namespace tvk::net
