#include "files/SaveGameWriter.h"

#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <mutex>

#include "files/SavedGame.h"
#include "foundation/Thread.h"

namespace tvk {
namespace {

class Writer {
public:
    Writer() : m_process(::getpid()) {}

    bool Start()
    {
        // A detached thread deletes its `Thread` when its body returns; this body never does.
        // Kept here too, so that a leak check finds it held.
        m_thread = new Thread();
        ThreadOptions options;
        options.stack_size = SavedGame::SAVE_TASK_STACK;
        options.detached = true;
        if (m_thread->Create(&Writer::Loop, this, &options)) return true;
        delete m_thread;
        m_thread = nullptr;
        return false;
    }

    pid_t Process() const { return m_process; }

    void Queue(SaveGameTask* task)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_queue.push_back(task);
        }
        m_work.notify_one();
    }

    void Wait(const SaveGameTask* task)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_stored.wait(lock, [task] { return task->StoredByWriter(); });
    }

private:
    static uint32_t Loop(Thread*, void* raw)
    {
        auto* self = static_cast<Writer*>(raw);
        std::unique_lock<std::mutex> lock(self->m_mutex);
        for (;;) {
            self->m_work.wait(lock, [self] { return !self->m_queue.empty(); });
            SaveGameTask* task = self->m_queue.front();
            self->m_queue.pop_front();
            lock.unlock();
            task->TaskBody();
            lock.lock();
            // The last touch of the task: once the flag is up its owner may delete it.
            task->MarkStoredByWriter();
            self->m_stored.notify_all();
        }
    }

    const pid_t m_process;
    Thread* m_thread = nullptr;
    std::mutex m_mutex;
    std::condition_variable m_work;
    std::condition_variable m_stored;
    std::deque<SaveGameTask*> m_queue;
};

std::mutex s_writer_mutex;
Writer* s_writer = nullptr;  // never deleted: its thread runs until the process ends

// The process's writer, started when needed; null when its thread could not start.
Writer* TheWriter()
{
    std::lock_guard<std::mutex> lock(s_writer_mutex);
    // After a fork the inherited writer has no thread (and its lock may be held for ever): the
    // child leaves it alone.
    if (s_writer && s_writer->Process() == ::getpid()) return s_writer;
    auto* writer = new Writer();
    if (!writer->Start()) {
        delete writer;
        return nullptr;
    }
    s_writer = writer;
    return s_writer;
}

Writer* RunningWriter()
{
    std::lock_guard<std::mutex> lock(s_writer_mutex);
    return s_writer;
}

}  // namespace

bool SaveGameWriter::Hand(SaveGameTask* task)
{
    Writer* writer = task ? TheWriter() : nullptr;
    if (!writer) return false;
    writer->Queue(task);
    return true;
}

void SaveGameWriter::Wait(const SaveGameTask* task)
{
    if (Writer* writer = RunningWriter()) writer->Wait(task);
}

}  // namespace tvk
