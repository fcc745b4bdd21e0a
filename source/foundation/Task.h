// Task.h: a unit of work that runs on its own worker thread.
//
// All of the engine's own work away from the main thread runs in tasks. A task owns one `Thread`;
// `Run` starts it with the stack size the caller gives and the thread calls the virtual
// `TaskBody`. The owner polls `IsFinished` and deletes the task when done. Bodies that loop test
// `GetThread()->IsShutdown()`, which `Thread::Release` (from `WaitForThreadRelease` and the
// destructor) sets.
//
// Deleting a task waits for its body to return. A derived task whose body uses the derived
// object's own members, or blocks on something only `Stop` can unblock, must stop and release
// the thread in its own destructor (`WaitForThreadRelease`), because by the time the base
// destructor runs the derived part is already gone.
#pragma once

#include <cstdint>

#include "foundation/Thread.h"

class Task {
public:
    Task() = default;
    virtual ~Task();
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;

    // Starts the thread with `stack_size` bytes of stack (a floor, see Thread.h). `name` only
    // names the OS thread (callers pass null). True when the thread was started.
    virtual bool Run(int32_t stack_size, const char* name);
    // Asks a blocking body to unblock; the base has nothing to unblock and agrees.
    virtual bool Stop();
    // The work; its answer is the thread's result. The base does nothing and answers 0.
    virtual uint32_t TaskBody();
    // True when the thread was started and has ended; false before `Run` and while it runs.
    virtual bool IsFinished();

    // When `Stop` agrees: releases the thread with waiting and answers that release's answer;
    // false when `Stop` refuses.
    bool WaitForThreadRelease();
    Thread* GetThread() { return &m_thread; }

private:
    static uint32_t ThreadEntry(Thread* thread, void* task);

    Thread m_thread;
};
