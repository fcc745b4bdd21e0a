/*
 * Polls a non-blocking receive, sleeping a millisecond between tries, until a datagram arrives or
 * the steady-clock deadline passes.
 */
#include "support/NetFixtures.h"

#include <chrono>
#include <thread>

namespace tvk::test {

long ReceiveDatagramWithin(net::UdpSocket& socket, net::NetAddress& from, void* data, size_t capacity, int timeout_ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        const long size = socket.ReceiveFrom(from, data, capacity);
        // The receive comes before the clock check, so a timeout of 0 still makes one attempt; an
        // empty datagram (size 0) counts as received.
        if (size >= 0 || std::chrono::steady_clock::now() >= end) return size;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace tvk::test
