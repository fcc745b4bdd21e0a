// UdpSocket.h: a non-blocking IPv4 UDP socket, for the emulation relay and LAN discovery.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/net/NetAddress.h"

namespace tvk::net {

class UdpSocket {
public:
    UdpSocket() = default;
    ~UdpSocket() { Close(); }
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    // Binds to the address (ip 0: every local address; port 0: an ephemeral one). `broadcast`
    // allows sending to broadcast addresses.
    bool Open(const NetAddress& bind, bool broadcast = false);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    // The bound address (the ephemeral port filled in).
    NetAddress GetLocalAddress() const { return m_local; }
    bool SendTo(const NetAddress& to, const void* data, size_t size);
    // One datagram when one is waiting: its size (a longer one is cut to `capacity`), -1 when
    // none is waiting.
    long ReceiveFrom(NetAddress& from, void* data, size_t capacity);

private:
    int m_fd = -1;
    NetAddress m_local;
};

}  // namespace tvk::net
