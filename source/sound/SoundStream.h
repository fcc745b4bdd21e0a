// SoundStream.h: the reading side of music streams: a read request (`SoundStreamTransaction`)
// and the task that carries the reads out on its own thread (`SoundStreamLoaderTask`).
//
// The main thread fills a transaction and pushes it into the loader's queue (8 entries); the
// loader thread takes it, lets the device read it (`SoundDevice::ReadStreamData`) and raises its
// done signal; the main thread polls that signal without waiting (`IsDone`), once per query until
// it is seen. The transaction belongs to the main thread before the push and after the signal,
// and to the loader in between: nothing may free it while a read is outstanding (`IsOutstanding`).
//
// Stopping the loader aborts the queue: the thread finishes the read in hand and ends; transactions
// still queued are never read (and never signalled) and go back to their owners.
#pragma once

#include <atomic>

#include "foundation/Event.h"
#include "foundation/Task.h"
#include "foundation/TaskQueue.h"
#include "base/Types.h"

class SoundDevice;

class SoundStreamTransaction {
public:
    SoundStreamTransaction() { m_node.m_words[0] = reinterpret_cast<uintptr_t>(this); }
    virtual ~SoundStreamTransaction() { delete[] m_data; }
    SoundStreamTransaction(const SoundStreamTransaction&) = delete;
    SoundStreamTransaction& operator=(const SoundStreamTransaction&) = delete;

    // True once the loader has signalled the read (polled without waiting, then cached).
    bool IsDone()
    {
        if (!m_done && m_signal.Poll() == SemaState::Done) m_done = true;
        return m_done;
    }
    // Blocks until the read has been carried out.
    void WaitDone()
    {
        if (!m_done && m_signal.Wait() == SemaState::Done) m_done = true;
    }
    // Pushed into the loader's queue and not yet signalled.
    bool IsOutstanding() { return m_queued && !IsDone(); }
    void Signal() { m_signal.Signal(); }

    // The read's buffer, taken from the transaction (the caller frees it with delete[]).
    char* TakeData()
    {
        char* data = m_data;
        m_data = nullptr;
        return data;
    }

    bool initial = true;
    uint32_t bytes_to_read = 0;
    uint32_t offset = 0;
    uint32_t bytes_read = 0;
    // Written by the loader thread, read once the done signal has been seen.
    char* m_data = nullptr;

private:
    friend class SoundStreamLoaderTask;

    TaskQueueStruct m_node;
    Event m_signal{1};
    bool m_done = false;
    bool m_queued = false;
};

class SoundStreamLoaderTask : public Task {
public:
    static constexpr int32_t kQueueSize = 8;
    static constexpr int32_t kStackSize = 32 * 1024;

    explicit SoundStreamLoaderTask(SoundDevice* device) : m_device(device) {}
    // Stops and joins the thread.
    ~SoundStreamLoaderTask() override;

    // Queues a read, waiting while the queue is full; false when the loader has been stopped.
    bool Push(SoundStreamTransaction* transaction);
    // Aborts the queue: the thread ends after the read in hand.
    bool Stop() override;
    bool IsStopped() const { return m_stopped.load(); }
    uint32_t TaskBody() override;

private:
    SoundDevice* m_device;
    TaskQueue m_queue{kQueueSize, 0};
    std::atomic<bool> m_stopped{false};
};
