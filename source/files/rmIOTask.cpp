/*
 * Runs the work steps of resource jobs on a separate thread, passing transactions around by their
 * array index. TakeTransaction lends one out, PushRequest queues its index for TaskBody, and
 * ReturnTransaction makes it available again. IndexOf turns foreign pointers away before the ring
 * or the free stack is touched.
 */
#include "files/rmIOTask.h"

#include "foundation/MTL.h"

rmIOTask::rmIOTask() : m_free_transactions(kTransactionCount, kTransactionCount), m_lock(false, 0)
{
    for (int32_t i = 0; i < kTransactionCount; ++i) m_free_indices[i] = i;
}

rmIOTask::~rmIOTask()
{
    // The body blocks on the ring, which only Stop can unblock; the thread must be gone before
    // the ring and the transactions are.
    WaitForThreadRelease();
}

bool rmIOTask::Stop()
{
    m_requests.Abort();
    return true;
}

uint32_t rmIOTask::TaskBody()
{
    m_thread_id.store(MTL::GetCurrentThreadId(), std::memory_order_release);
    Thread* thread = GetThread();
    while (!thread->IsShutdown() && !m_requests.IsAborted()) {
        uint32_t index = 0;
        if (m_requests.Pop(index, true) < 0) break;
        if (index >= uint32_t(kTransactionCount)) continue;
        Transaction& transaction = m_transactions[index];
        if (transaction.job.work) transaction.job.work(&transaction.job);
        // Must stay the last use of the transaction: once signalled, the main thread may finalize
        // and recycle it.
        transaction.done.Signal();
    }
    return 0;
}

int32_t rmIOTask::IndexOf(const Transaction* transaction) const
{
    const std::ptrdiff_t index = transaction - m_transactions;
    if (!transaction || index < 0 || index >= kTransactionCount) return -1;
    return int32_t(index);
}

rmIOTask::Transaction* rmIOTask::TakeTransaction(bool wait)
{
    const SemaState state = wait ? m_free_transactions.Wait() : m_free_transactions.Poll();
    if (state != SemaState::Done) return nullptr;
    SpinMutexGuard guard(&m_lock);
    // Entries from m_taken upwards are the free indices; those below are stale. The unit taken
    // above guarantees that one is left.
    Transaction* transaction = &m_transactions[m_free_indices[m_taken]];
    ++m_taken;
    return transaction;
}

int32_t rmIOTask::PushRequest(Transaction* transaction, bool wait)
{
    const int32_t index = IndexOf(transaction);
    if (index < 0) return RingQueue<kTransactionCount>::kAborted;
    return m_requests.Push(uint32_t(index), wait);
}

void rmIOTask::ReturnTransaction(Transaction* transaction)
{
    const int32_t index = IndexOf(transaction);
    if (index < 0) return;
    {
        SpinMutexGuard guard(&m_lock);
        if (m_taken == 0) return;
        for (int32_t i = m_taken; i < kTransactionCount; ++i)
            if (m_free_indices[i] == index) return;  // already free
        --m_taken;
        // Any order of return works: with 0, 1 and 2 taken, returning 0 lowers m_taken to 2 and
        // stores 0 there, so 0 is handed out next.
        m_free_indices[m_taken] = index;
    }
    // Signalled only after the index is stored, so a woken taker finds it.
    m_free_transactions.Signal();
}

int32_t rmIOTask::GetTakenCount()
{
    SpinMutexGuard guard(&m_lock);
    return m_taken;
}
