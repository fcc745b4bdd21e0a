#include "dialogue/TalkSystemLoadingTask.h"

#include <cstdio>

#include "base/Log.h"
#include "files/FileObject.h"

TalkSystemLoadingTask::~TalkSystemLoadingTask() { WaitForThreadRelease(); }

void TalkSystemLoadingTask::SetTalkSystemFile(const char* path)
{
    std::snprintf(m_path, sizeof m_path, "%s", path ? path : "");
}

uint32_t TalkSystemLoadingTask::TaskBody()
{
    if (!m_talk) return 0;
    m_talk->SetThreadActive(true);
    FileObject::Lock(true);
    {
        const FileObject::GameModeExemption loose;
        m_talk->LoadWithAudio(m_path, m_load_audio);
    }
    FileObject::Lock(false);
    // The talk is ready now and belongs to the main thread again: only its atomic flag is read.
    LOG("talk: \"%s\" loaded on its loading task (%s)", m_path, m_talk->FileExists() ? "found" : "not found");
    // The last touch of the talk: from here on its owner may delete it.
    m_talk->SetThreadActive(false);
    return 0;
}
