// SoundLock.h: the one lock of the sound subsystem's shared state.
//
// The controller's lists, categories and device channels, the sound handles' tables and the sound
// manager's cache are reached from the main thread's sound frame and from other threads: a level's
// configuration script and the level's objects load and play sounds on the map-loading task, and a
// world's teardown releases them on the destruction task. Every public operation of the
// controller and of the handles' tables holds this lock for its whole run, so another thread's
// call waits for the frame (and the frame for the call). It is recursive, since the device and
// the sound objects call back into the controller. A thread that holds it never waits for a thread
// that needs it (the run-time loading task takes no part of it).
#pragma once

#include <mutex>

namespace tvk {

std::recursive_mutex& SoundLock();

// Holds the sound lock for a scope.
class SoundGuard {
public:
    SoundGuard() : m_hold(SoundLock()) {}

private:
    std::lock_guard<std::recursive_mutex> m_hold;
};

}  // namespace tvk
