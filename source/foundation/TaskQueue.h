// TaskQueue.h: a bounded, thread-safe ring of record pointers through which producers feed a
// task.
//
// Any number of producers and consumers, over the engine's blocking ring (`tvk::BlockingRing`):
// it never overflows or underflows. `Push` and `Pop` either wait or poll; a poll that finds the
// ring full or empty is a normal answer (false / null), not an error. The queue stores pointers
// and never owns, reads or frees the records.
//
// `Abort` is final: it never blocks, it wakes every producer and consumer blocked in the queue,
// and from then on every `Pop` answers null and every `Push` answers false (records still queued
// are not handed out; they stay their producers'). Each woken waiter passes the wake-up on to the
// next one, so any number of blocked threads return.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/BlockingRing.h"

// The record a producer hands to a consumer task: six words whose meaning belongs to the two
// (pointer-wide, so that they may hold pointers).
struct TaskQueueStruct {
    uintptr_t m_words[6] = {};
};

class TaskQueue {
public:
    // A ring of `capacity` slots of which the first `initial_count` count as queued (null)
    // entries. With a capacity below 1 or an initial count outside 0..capacity the queue has no
    // slots: pushes answer false and pops null.
    TaskQueue(int32_t capacity, int32_t initial_count);
    virtual ~TaskQueue();
    TaskQueue(const TaskQueue&) = delete;
    TaskQueue& operator=(const TaskQueue&) = delete;

    // Queues `item`, waiting for a free slot when `wait`; true when it was queued.
    virtual bool Push(TaskQueueStruct* item, bool wait);
    // Takes the oldest entry, waiting for one when `wait`; null when nothing could be taken or
    // the queue is aborted.
    virtual TaskQueueStruct* Pop(bool wait);

    void Abort();
    bool IsAborted();

private:
    using Ring = tvk::BlockingRing<TaskQueueStruct*>;

    std::unique_ptr<TaskQueueStruct*[]> m_slots;  // zeroed: the initial entries are null
    Ring m_ring;
};
