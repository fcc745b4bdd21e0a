/*
 * Implements the recorders whose calls need more than a line in the header. A fake destruction
 * runs as a task on its own thread: it waits for a shared release flag, calls the state's callback
 * and lowers the running count. Tests start it through the seam and end it with Finish.
 */
#include "support/CoreFakes.h"

#include <chrono>
#include <thread>

namespace tvk::test {

SoundRecorder::SoundRecorder(Trace& trace) : m_trace(trace) { SoundControlSeam::Install(this); }
SoundRecorder::~SoundRecorder() { SoundControlSeam::Install(nullptr); }

class DestructionRecorder::DestructionTask : public Task {
public:
    DestructionTask(DestructionRecorder& owner, Callback callback, void* context)
        : m_owner(owner), m_callback(callback), m_context(context)
    {
    }
    ~DestructionTask() override
    {
        // Leaving the live set here keeps Finish from polling a deleted task; for a task that
        // never entered the set the erase does nothing.
        m_owner.m_live.erase(this);
        WaitForThreadRelease();
    }
    uint32_t TaskBody() override
    {
        while (!m_owner.m_release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (m_callback) m_callback(m_context);
        // Lowered after the callback, so once Finish sees zero the callbacks have returned.
        m_owner.m_running.fetch_sub(1);
        return 0;
    }

private:
    DestructionRecorder& m_owner;
    Callback m_callback;
    void* m_context;
};

DestructionRecorder::DestructionRecorder(Trace& trace) : m_trace(trace) { WorldDestructionSeam::Install(this); }

DestructionRecorder::~DestructionRecorder()
{
    m_release.store(true);
    WorldDestructionSeam::Install(nullptr);
}

Task* DestructionRecorder::StartDestruction(int32_t stack_size, Callback on_destroyed, void* context)
{
    m_trace.push_back("destruction started");
    ++started;
    // Makes the new task wait again after an earlier Finish left the flag set.
    m_release.store(false);
    // Counted before Run, since the thread may be through its body before Run returns.
    m_running.fetch_add(1);
    auto* task = new DestructionTask(*this, on_destroyed, context);
    if (!task->Run(stack_size, nullptr)) {
        m_running.fetch_sub(1);
        delete task;
        return nullptr;
    }
    m_live.insert(task);
    return task;
}

void DestructionRecorder::Finish()
{
    m_release.store(true);
    while (m_running.load() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // A task counts as finished only once its thread has ended, a moment after its body.
    for (Task* task : m_live)
        while (!task->IsFinished()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

bool RulesRecorder::OnEvent(const char* name, void* data)
{
    std::string line = std::string("rules ") + name;
    // Data that is not null must point to an int: event "x" with 3 gives "rules x 3".
    if (data) line += " " + std::to_string(*static_cast<int*>(data));
    m_trace.push_back(line);
    return GameDependentIface::OnEvent(name, data);
}

}  // namespace tvk::test
