#include "foundation/LoadingTask.h"

LoadingTask::LoadingTask() = default;

LoadingTask::~LoadingTask() { WaitForThreadRelease(); }

bool LoadingTask::Stop()
{
    KickEvent();
    return true;
}

void LoadingTask::KickLoading()
{
    if (m_kick_countdown < 0) return;
    if (--m_kick_countdown == 0) KickEvent();
}

// A second signal (a kick after KickEvent) finds the event full and changes nothing.
void LoadingTask::KickEvent() { m_kick.Signal(); }

void LoadingTask::WaitForKick() { m_kick.Wait(); }
