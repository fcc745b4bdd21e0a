// rmIOTask.h: the resource loader's I/O thread and the queues it shares with the main thread.
//
// The task owns a fixed pool of 16 transactions (a counting semaphore of free ones, a stack of
// free indices under a spin mutex) and a request ring of 16 transaction indices. The main thread
// takes a transaction, fills it and pushes its index; the I/O thread pops the index, runs the
// job's work step and signals the transaction's semaphore; the main thread polls (or waits for)
// that semaphore, finalizes and returns the transaction to the pool. No transaction is ever
// allocated after construction.
//
// Shutdown: `Stop` aborts the request ring, which wakes the thread even while it waits on an
// empty ring; the destructor stops the task and waits until the thread has ended. Work still in
// the ring at that point is dropped, so the loader completes every transaction before it deletes
// the task.
#pragma once

#include <atomic>
#include <cstdint>

#include "foundation/Task.h"
#include "files/RingQueue.h"
#include "files/rmAsyncJob.h"
#include "foundation/Semaphore.h"
#include "foundation/SpinMutex.h"

class rmIOTask : public Task {
public:
    static constexpr int32_t kTransactionCount = 16;
    // The I/O thread's stack: 512 KB.
    static constexpr int32_t kStackSize = 0x80000;

    using Transaction = ::Transaction<rmAsyncJob>;

    rmIOTask();
    ~rmIOTask() override;

    // Aborts the request ring so that a blocked pop returns; always agrees.
    bool Stop() override;
    uint32_t TaskBody() override;

    // A free transaction, waiting for one when `wait`; null when none could be taken.
    Transaction* TakeTransaction(bool wait);
    // Queues the transaction for the I/O thread: the ring slot used, -1 when the ring is full
    // (without `wait`), -2 when the ring has been aborted or the transaction is not one of ours.
    int32_t PushRequest(Transaction* transaction, bool wait);
    // Gives a transaction back to the pool; one that is not ours (or not taken) is ignored.
    void ReturnTransaction(Transaction* transaction);

    // The I/O thread's id; 0 until the thread has started.
    uint32_t GetThreadId() const { return m_thread_id.load(std::memory_order_acquire); }
    int32_t GetTakenCount();

private:
    int32_t IndexOf(const Transaction* transaction) const;

    Semaphore m_free_transactions;
    SpinMutex m_lock;  // guards the taken count and the stack of free indices
    int32_t m_taken = 0;
    Transaction m_transactions[kTransactionCount];
    int32_t m_free_indices[kTransactionCount];
    RingQueue<kTransactionCount> m_requests;
    std::atomic<uint32_t> m_thread_id{0};
};
