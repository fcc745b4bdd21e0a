#include "dialogue/TalkSystemLoadingTask.h"

#include <cstdio>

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
    // The last touch of the talk: from here on its owner may delete it.
    m_talk->SetThreadActive(false);
    return 0;
}
