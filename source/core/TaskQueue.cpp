#include "core/TaskQueue.h"

TaskQueue::TaskQueue(int32_t capacity, int32_t initial_count)
    : m_capacity(capacity),
      m_free_slots(capacity - initial_count, capacity),
      m_filled_slots(initial_count, capacity),
      m_lock(false, SpinMutex::kQueueSpinCount)
{
    if (capacity < 1 || initial_count < 0 || initial_count > capacity) {
        m_capacity = 0;
        m_free_slots.Release();
        m_filled_slots.Release();
        return;
    }
    m_slots = std::make_unique<TaskQueueStruct*[]>(capacity);  // zeroed
    m_write_index = initial_count % capacity;
}

TaskQueue::~TaskQueue() = default;

SemaState TaskQueue::Take(Semaphore& slots, bool wait)
{
    return wait ? slots.Wait() : slots.Poll();
}

bool TaskQueue::Push(TaskQueueStruct* item, bool wait)
{
    const SemaState state = Take(m_free_slots, wait);
    if (state == SemaState::Abandoned) {
        Abort();
        return false;
    }
    if (state != SemaState::Done) return false;

    m_lock.Lock();
    if (m_aborted) {
        m_lock.Unlock();
        // The unit may be the one Abort added to wake producers: pass it on, store nothing.
        m_free_slots.Signal();
        return false;
    }
    m_slots[m_write_index] = item;
    m_write_index = (m_write_index + 1) % m_capacity;
    m_lock.Unlock();
    m_filled_slots.Signal();
    return true;
}

TaskQueueStruct* TaskQueue::Pop(bool wait)
{
    const SemaState state = Take(m_filled_slots, wait);
    if (state == SemaState::Abandoned) {
        Abort();
        return nullptr;
    }
    if (state != SemaState::Done) return nullptr;

    m_lock.Lock();
    if (m_aborted) {
        m_lock.Unlock();
        // Pass the wake-up on to the next blocked consumer.
        m_filled_slots.Signal();
        return nullptr;
    }
    TaskQueueStruct* item = m_slots[m_read_index];
    m_slots[m_read_index] = nullptr;
    m_read_index = (m_read_index + 1) % m_capacity;
    m_lock.Unlock();
    m_free_slots.Signal();
    return item;
}

void TaskQueue::Abort()
{
    m_lock.Lock();
    const bool already = m_aborted;
    m_aborted = true;
    m_lock.Unlock();
    if (already) return;
    // One unit on each side wakes one blocked thread there, which passes it on. A signal that
    // fails at the maximum count is harmless: nobody can be blocked on a semaphore above zero.
    m_filled_slots.Signal();
    m_free_slots.Signal();
}

bool TaskQueue::IsAborted()
{
    SpinMutexGuard guard(&m_lock);
    return m_aborted;
}
