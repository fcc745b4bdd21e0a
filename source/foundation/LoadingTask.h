// LoadingTask.h: a task that loads away from the main thread once the loading page has been shown.
//
// A `LoadingTask` body calls `WaitForKick` before it starts loading; the main thread calls
// `KickLoading` once per shown loading frame, and the fifth call releases the body, so that at
// least five frames of the loading page are drawn first (`KickEvent` releases it at once). The
// countdown goes 5 -> 0 (the event is set) -> -1 and then stays inert. Stopping the task (as its
// deletion does) releases a body still waiting for its kick, so deleting a loading task never
// hangs.
#pragma once

#include "foundation/Event.h"
#include "foundation/Task.h"

class LoadingTask : public Task {
public:
    static constexpr int KICKS = 5;

    LoadingTask();
    // Stops the task and waits for its body before the kick event goes.
    ~LoadingTask() override;

    // Releases a body waiting for its kick; agrees to the stop.
    bool Stop() override;
    // Counts one shown loading frame.
    void KickLoading();
    // Releases the body at once.
    void KickEvent();
    int GetKickCountdown() const { return m_kick_countdown; }
    // Called by the owner on the main thread once the task has finished.
    virtual void OnEndOfLoading() {}

protected:
    void WaitForKick();

private:
    Event m_kick{1};
    int m_kick_countdown = KICKS;
};
