#include "platform/CountingSemaphore.h"

#include <chrono>

namespace tvk::platform {

std::unique_ptr<CountingSemaphore> CountingSemaphore::Create(int32_t initial, int32_t maximum)
{
    if (maximum <= 0 || initial < 0 || initial > maximum) return nullptr;
    return std::unique_ptr<CountingSemaphore>(new CountingSemaphore(initial, maximum));
}

void CountingSemaphore::Wait()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_available.wait(lock, [this] { return m_count > 0; });
    --m_count;
}

bool CountingSemaphore::TryWait()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_count == 0) return false;
    --m_count;
    return true;
}

bool CountingSemaphore::WaitFor(uint32_t milliseconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_available.wait_until(lock, deadline, [this] { return m_count > 0; })) return false;
    --m_count;
    return true;
}

bool CountingSemaphore::Post()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_count >= m_maximum) return false;
    ++m_count;
    // Notified under the lock: a waiter that returns may destroy the semaphore at once, so nothing
    // here may touch it after the unlock.
    m_available.notify_one();
    return true;
}

}  // namespace tvk::platform
