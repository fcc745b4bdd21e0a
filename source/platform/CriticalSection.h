// CriticalSection.h: a recursive lock that spins before it sleeps, on std primitives.
//
// The OS object behind the engine's `SpinMutex`. Guarantees: the owning thread may enter again,
// and each entry needs its own leave; another thread that finds it taken first spins (polling the
// lock up to the spin count, with a processor pause between polls), then blocks on the underlying
// mutex without spinning. A leave by a thread that does not own it is refused and changes nothing.
// Destroying it while another thread holds it or waits for it is the owner's error.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

namespace tvk::platform {

class CriticalSection {
public:
    explicit CriticalSection(int32_t spin_count) : m_spin_count(spin_count > 0 ? spin_count : 0) {}
    // A section still held by the destroying thread is left first.
    ~CriticalSection();
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void Enter();
    // Enters when free or already owned by the caller; never blocks.
    bool TryEnter();
    // Leaves one level of the caller's ownership; false when the caller does not own it.
    bool Leave();
    bool IsOwnedByCaller() const;

private:
    void TakeOwnership(uint32_t self);

    std::mutex m_mutex;
    // Kernel id of the owning thread, 0 when free. Only the owner stores its own id, so a
    // relaxed load that sees the caller's id is exact.
    std::atomic<uint32_t> m_owner{0};
    int32_t m_recursion = 0;  // touched by the owner only
    const int32_t m_spin_count;
};

}  // namespace tvk::platform
