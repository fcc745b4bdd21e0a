// NetFixtures.h: helpers of the network tests.
#pragma once

#include <cstddef>

#include "platform/net/UdpSocket.h"

namespace tvk::test {

// Waits (real time, up to `timeout_ms`) for one datagram on the socket: its size, or -1.
long ReceiveDatagramWithin(net::UdpSocket& socket, net::NetAddress& from, void* data, size_t capacity,
                           int timeout_ms = 5000);

}  // namespace tvk::test
