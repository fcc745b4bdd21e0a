/*
 * Turns the blocking ring's answers into plain true/false and pointer/null, over slots the queue
 * allocates itself.
 */
#include "foundation/TaskQueue.h"

#include <algorithm>

TaskQueue::TaskQueue(int32_t capacity, int32_t initial_count)
    : m_slots(std::make_unique<TaskQueueStruct*[]>(std::max(capacity, 0))),
      m_ring(m_slots.get(), capacity, initial_count)
{
}

TaskQueue::~TaskQueue() = default;

bool TaskQueue::Push(TaskQueueStruct* item, bool wait)
{
    return m_ring.Push(item, wait) >= 0;
}

TaskQueueStruct* TaskQueue::Pop(bool wait)
{
    TaskQueueStruct* item = nullptr;
    // A queued null entry and a failed take look alike to the caller.
    return m_ring.Pop(item, wait) == Ring::kTaken ? item : nullptr;
}

void TaskQueue::Abort()
{
    m_ring.Abort();
}

bool TaskQueue::IsAborted()
{
    return m_ring.IsAborted();
}
