// EmulationRelay.h: the kit's test socket, lag and loss in front of a real host.
//
// With network emulation on, the host (ENet) binds a private loopback socket and this relay owns
// the public one that peers reach. Every datagram, both ways, waits a uniform time in
// [min_lag_ms, max_lag_ms] and is dropped with the probability drop_factor, drawn from a seeded
// generator, so the host's own resending is what a run exercises. Each remote address gets a
// private loopback socket of its own, through which the relay talks to the host, so the host
// still tells its peers apart by address. The relay does no work of its own: `Pump`, called by
// the transport's service, moves whatever is due. At most kMaxLinks remote addresses are kept;
// datagrams from further addresses are dropped. At most kMaxPendingBytes wait at once, each
// datagram costing its record as well as its payload (an empty one is not free): beyond that a
// datagram is dropped as a full router queue would, so a flood under a long lag cannot grow the
// relay's memory without end.
#pragma once

#include <cstdint>
#include <memory>
#include <queue>
#include <random>
#include <vector>

#include "platform/net/Transport.h"
#include "platform/net/UdpSocket.h"

namespace tvk::net {

class EmulationRelay {
public:
    static constexpr size_t kMaxLinks = 4 * kMaxPeers;
    static constexpr size_t kMaxPendingBytes = size_t(8) << 20;

    // Binds the public socket; false when it cannot be bound.
    bool Open(const NetAddress& public_bind, const EmulationSettings& settings);
    void Close();
    uint16_t GetPublicPort() const { return m_public.GetLocalAddress().port; }
    // Where the relay delivers inward datagrams: the host's private address.
    void SetHostAddress(const NetAddress& host) { m_host = host; }
    // The private address through which the host reaches `remote` (made on first use); an
    // invalid address when no more links can be made.
    NetAddress ProxyFor(const NetAddress& remote);
    // The remote address behind a private one; the private address itself when it is none of
    // the relay's.
    NetAddress RemoteFor(const NetAddress& proxy) const;
    // Reads every waiting datagram (scheduling or dropping it) and sends those that are due.
    void Pump();
    // What the datagrams waiting for their time cost: their records and payloads.
    size_t GetPendingBytes() const { return m_pending_bytes; }
    size_t GetPendingCount() const { return m_pending.size(); }
    // What one waiting datagram of `size` bytes costs against kMaxPendingBytes.
    static size_t PendingCost(size_t size);

private:
    struct Link {
        NetAddress remote;
        std::unique_ptr<UdpSocket> socket;
    };
    struct Pending {
        uint64_t due_ms;
        uint64_t order;
        bool outward;
        size_t link;
        std::vector<uint8_t> bytes;
        bool operator>(const Pending& other) const
        {
            return due_ms != other.due_ms ? due_ms > other.due_ms : order > other.order;
        }
    };

    int FindLink(const NetAddress& remote) const;
    void Schedule(bool outward, size_t link, const uint8_t* data, size_t size);

    EmulationSettings m_settings;
    UdpSocket m_public;
    NetAddress m_host;
    std::vector<Link> m_links;
    std::priority_queue<Pending, std::vector<Pending>, std::greater<Pending>> m_pending;
    std::mt19937 m_random;
    uint64_t m_order = 0;
    size_t m_pending_bytes = 0;
};

}  // namespace tvk::net
