/*
 * Keeps a process-wide flag for the kit's life and draws ids, keys and nonces from the kernel's
 * getrandom; drawing them does not depend on the flag.
 */
#include "platform/net/NetKit.h"

#include <sys/random.h>

#include <atomic>
#include <cerrno>

#include "platform/net/NetLog.h"

namespace tvk::net {

namespace {

std::atomic<bool> s_initialized{false};

bool FillRandom(uint8_t* out, size_t size)
{
    size_t done = 0;
    while (done < size) {
        // One call may return fewer bytes than asked, or be interrupted by a signal, so the loop
        // goes on from `done`.
        const ssize_t got = ::getrandom(out + done, size - done, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += size_t(got);
    }
    return true;
}

}  // namespace

bool NetKitInit()
{
    s_initialized.store(true, std::memory_order_release);
    return true;
}

void NetKitShutdown() { s_initialized.store(false, std::memory_order_release); }

bool IsNetKitInitialized() { return s_initialized.load(std::memory_order_acquire); }

bool CreateSecurityIdAndKey(SecurityId& id, SecurityKey& key)
{
    if (FillRandom(id.bytes, sizeof id.bytes) && FillRandom(key.bytes, sizeof key.bytes)) return true;
    // A failure on the key also discards an id already filled.
    id = {};
    key = {};
    TVK_NET_ERROR("security", "The system's random source failed.");
    return false;
}

bool CreateNonce(uint64_t& nonce)
{
    uint8_t bytes[8];
    if (!FillRandom(bytes, sizeof bytes)) {
        TVK_NET_ERROR("security", "The system's random source failed.");
        return false;
    }
    nonce = 0;
    // Puts bytes[0] lowest on any host: 01 02 and then zeros gives 0x0201.
    for (int i = 7; i >= 0; --i) nonce = nonce << 8 | bytes[i];
    return true;
}

}  // namespace tvk::net
