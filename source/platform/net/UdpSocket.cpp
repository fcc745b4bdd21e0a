/*
 * Wraps one non-blocking IPv4 datagram socket and converts addresses between host order and
 * network order at the system calls.
 */
#include "platform/net/UdpSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace tvk::net {

namespace {

sockaddr_in ToSockaddr(const NetAddress& address)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(address.ip);
    sa.sin_port = htons(address.port);
    return sa;
}

}  // namespace

bool UdpSocket::Open(const NetAddress& bind, bool broadcast)
{
    Close();
    m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_fd < 0) return false;
    const int on = 1;
    if (broadcast) ::setsockopt(m_fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    sockaddr_in sa = ToSockaddr(bind);
    socklen_t length = sizeof sa;
    // getsockname reads back the port the system chose when 0 was asked.
    if (::bind(m_fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 ||
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&sa), &length) != 0) {
        Close();
        return false;
    }
    m_local = {bind.ip, ntohs(sa.sin_port)};
    return true;
}

void UdpSocket::Close()
{
    if (m_fd >= 0) ::close(m_fd);
    // Marks the socket closed, so that a second Close, such as the destructor's, does not close a
    // descriptor number since reused.
    m_fd = -1;
    m_local = {};
}

bool UdpSocket::SendTo(const NetAddress& to, const void* data, size_t size)
{
    if (m_fd < 0) return false;
    sockaddr_in sa = ToSockaddr(to);
    // Also false when the send buffer is full, as the socket does not wait.
    return ::sendto(m_fd, data, size, 0, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == ssize_t(size);
}

long UdpSocket::ReceiveFrom(NetAddress& from, void* data, size_t capacity)
{
    if (m_fd < 0) return -1;
    sockaddr_in sa{};
    socklen_t length = sizeof sa;
    // MSG_TRUNC makes this the datagram's full length, so it is capped below: 1500 bytes arriving
    // in a 512-byte buffer return 512. An empty datagram returns 0, not -1.
    const ssize_t got = ::recvfrom(m_fd, data, capacity, MSG_TRUNC, reinterpret_cast<sockaddr*>(&sa), &length);
    if (got < 0) return -1;
    from = {ntohl(sa.sin_addr.s_addr), ntohs(sa.sin_port)};
    return long(std::min<size_t>(size_t(got), capacity));
}

}  // namespace tvk::net
