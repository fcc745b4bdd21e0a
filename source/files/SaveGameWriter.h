// SaveGameWriter.h: the one thread that stores saved games' images for the whole process.
//
// A saved game's write runs on its own `SaveGameTask`, but the task does not start a thread of its
// own: it hands its body to this writer, which is started with the first write and then waits
// for the next. Starting a thread (and joining it) costs more than a whole checkpoint's store on
// a loaded machine, and a checkpoint is written every few minutes of play. Bodies run one after
// another in the order they were handed over.
//
// The writer never ends while the process lives, so a task destroyed during the process's own
// teardown can still wait for its body. A child made by fork has no writer thread: it starts a
// writer of its own at its first write.
//
// Any thread may hand over a task and wait for it; the task's owner must wait (`Wait`) before it
// destroys the task.
#pragma once

class SaveGameTask;

namespace tvk {

class SaveGameWriter {
public:
    // Queues the task's body; false (nothing queued) when the writer thread could not start.
    static bool Hand(SaveGameTask* task);
    // Waits until the body of a task that was handed over has run; its result is then readable.
    static void Wait(const SaveGameTask* task);
};

}  // namespace tvk
