// TalkSystemLoadingTask.h: the task that loads one talk file away from the main thread.
//
// The body marks its talk's thread active, takes the file system's loading lock, loads the file
// with game mode lifted for this thread only (game mode belongs to the whole process), lets go of
// the lock and marks the thread inactive. Deleting the task joins its thread; the talk waits for
// it before deleting it, so the body never runs on a talk that is gone.
#pragma once

#include <cstdint>

#include "foundation/LoadingTask.h"
#include "dialogue/TalkSystem.h"

class TalkSystemLoadingTask : public LoadingTask {
public:
    TalkSystemLoadingTask() = default;
    // Joins the thread while the path it reads is still here.
    ~TalkSystemLoadingTask() override;

    void SetTalkSystem(TalkSystem* talk) { m_talk = talk; }
    // Copies at most 259 characters.
    void SetTalkSystemFile(const char* path);
    void SetLoadAudio(bool load) { m_load_audio = load; }
    uint32_t TaskBody() override;

private:
    TalkSystem* m_talk = nullptr;
    char m_path[TalkSystem::PATH_SIZE] = {};
    bool m_load_audio = true;
};
