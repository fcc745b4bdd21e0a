/*
 * Hands the task to its thread as the user parameter, so that a static entry can reach the virtual
 * body.
 */
#include "foundation/Task.h"

Task::~Task()
{
    Task::Stop();
    m_thread.Release(true);
}

bool Task::Run(int32_t stack_size, const char* name)
{
    ThreadOptions options;
    options.stack_size = stack_size;
    options.name = name;
    // Must stay joinable: a detached thread deletes its `Thread`, which here is a member.
    options.detached = false;
    return m_thread.Create(&Task::ThreadEntry, this, &options);
}

bool Task::Stop()
{
    return true;
}

uint32_t Task::TaskBody()
{
    return 0;
}

bool Task::IsFinished()
{
    return m_thread.GetState() == ThreadState::Finished;
}

bool Task::WaitForThreadRelease()
{
    if (!Stop()) return false;
    return m_thread.Release(true);
}

uint32_t Task::ThreadEntry(Thread*, void* task)
{
    return static_cast<Task*>(task)->TaskBody();
}
