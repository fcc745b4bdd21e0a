/*
 * Carries out queued stream reads on the loader's thread: each popped transaction is filled by the
 * device and then signalled.
 */
#include "sound/SoundStream.h"

#include "sound/SoundDevice.h"

SoundStreamLoaderTask::~SoundStreamLoaderTask() { WaitForThreadRelease(); }

bool SoundStreamLoaderTask::Push(SoundStreamTransaction* transaction)
{
    if (!transaction || m_stopped.load()) return false;
    // Set before the push, as the thread may take the transaction at once; undone when the push
    // fails.
    transaction->m_queued = true;
    if (m_queue.Push(&transaction->m_node, true)) return true;
    transaction->m_queued = false;
    return false;
}

bool SoundStreamLoaderTask::Stop()
{
    m_stopped = true;
    m_queue.Abort();
    return true;
}

uint32_t SoundStreamLoaderTask::TaskBody()
{
    for (;;) {
        TaskQueueStruct* node = m_queue.Pop(true);
        if (!node) return 0;
        auto* transaction = reinterpret_cast<SoundStreamTransaction*>(node->m_words[0]);
        m_device->ReadStreamData(transaction);
        transaction->Signal();
    }
}
