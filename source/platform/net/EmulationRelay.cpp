/*
 * Simulates a slow, lossy network between remote peers and a local host. Datagrams read from the
 * public socket or a link's private one go through Schedule, which drops them or queues them with
 * a due time, and Pump sends the due ones out on the other side. Queue entries name links by
 * index, so links are only appended until Close clears both. The host's address must be set before
 * pumping: it is the target of inward datagrams and the filter for outward ones.
 */
#include "platform/net/EmulationRelay.h"

#include <chrono>

namespace tvk::net {

namespace {

uint64_t NowMs()
{
    using namespace std::chrono;
    return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Room for any UDP datagram.
constexpr size_t kDatagramCapacity = 65536;

}  // namespace

bool EmulationRelay::Open(const NetAddress& public_bind, const EmulationSettings& settings)
{
    Close();
    m_settings = settings;
    // uniform_int_distribution needs a lower bound no greater than the upper one: a range of 50 to
    // 20 becomes 50 to 50.
    if (m_settings.max_lag_ms < m_settings.min_lag_ms) m_settings.max_lag_ms = m_settings.min_lag_ms;
    m_random.seed(settings.seed);
    return m_public.Open(public_bind);
}

void EmulationRelay::Close()
{
    m_public.Close();
    m_links.clear();
    m_pending = {};
    m_pending_bytes = 0;
    m_host = {};
}

int EmulationRelay::FindLink(const NetAddress& remote) const
{
    for (size_t i = 0; i < m_links.size(); ++i)
        if (m_links[i].remote == remote) return int(i);
    return -1;
}

NetAddress EmulationRelay::ProxyFor(const NetAddress& remote)
{
    int index = FindLink(remote);
    if (index < 0) {
        if (m_links.size() >= kMaxLinks) return {};
        auto socket = std::make_unique<UdpSocket>();
        if (!socket->Open(NetAddress::Loopback(0))) return {};
        m_links.push_back({remote, std::move(socket)});
        index = int(m_links.size() - 1);
    }
    return m_links[size_t(index)].socket->GetLocalAddress();
}

NetAddress EmulationRelay::RemoteFor(const NetAddress& proxy) const
{
    for (const Link& link : m_links)
        if (link.socket->GetLocalAddress() == proxy) return link.remote;
    return proxy;
}

void EmulationRelay::Schedule(bool outward, size_t link, const uint8_t* data, size_t size)
{
    std::uniform_real_distribution<float> chance(0.0f, 1.0f);
    // The draw is never below 0, so a factor of 0 drops nothing.
    if (chance(m_random) < m_settings.drop_factor) return;
    const size_t cost = PendingCost(size);
    // The waiting total never exceeds the limit, so this subtraction cannot wrap.
    if (cost > kMaxPendingBytes - m_pending_bytes) return;
    std::uniform_int_distribution<int32_t> lag(m_settings.min_lag_ms, m_settings.max_lag_ms);
    const int32_t delay = lag(m_random);
    // A negative lag counts as none. The order number makes datagrams due in the same millisecond
    // leave in the order they were scheduled.
    m_pending.push({NowMs() + uint64_t(delay > 0 ? delay : 0), m_order++, outward, link,
                    std::vector<uint8_t>(data, data + size)});
    m_pending_bytes += cost;
}

size_t EmulationRelay::PendingCost(size_t size) { return sizeof(Pending) + size; }

void EmulationRelay::Pump()
{
    if (!m_public.IsOpen()) return;
    static thread_local std::vector<uint8_t> buffer(kDatagramCapacity);
    NetAddress from;
    long size;
    while ((size = m_public.ReceiveFrom(from, buffer.data(), buffer.size())) >= 0) {
        const NetAddress proxy = ProxyFor(from);
        if (!proxy.IsValid()) continue;
        Schedule(false, size_t(FindLink(from)), buffer.data(), size_t(size));
    }
    for (size_t i = 0; i < m_links.size(); ++i) {
        while ((size = m_links[i].socket->ReceiveFrom(from, buffer.data(), buffer.size())) >= 0) {
            // Only the host speaks through a private socket.
            if (from == m_host) Schedule(true, i, buffer.data(), size_t(size));
        }
    }
    // Read after scheduling, so a datagram given no lag leaves in this same pump.
    const uint64_t now = NowMs();
    while (!m_pending.empty() && m_pending.top().due_ms <= now) {
        const Pending& p = m_pending.top();
        if (p.outward) m_public.SendTo(m_links[p.link].remote, p.bytes.data(), p.bytes.size());
        else m_links[p.link].socket->SendTo(m_host, p.bytes.data(), p.bytes.size());
        // `p` refers into the queue, so its size must be used before the pop.
        m_pending_bytes -= PendingCost(p.bytes.size());
        m_pending.pop();
    }
}

}  // namespace tvk::net
