/*
 * Passes the world's frame, reset, pause and checkpoint calls to the dialogue system through one
 * static seam object. The pointer to that system is borrowed: it is set before the seam is
 * installed and cleared after it is removed. While it is null only the destroyed-talk chunk is
 * still served, since that state is reached through static calls.
 */
#include "core/DialogueLinks.h"

#include "dialogue/DialogSystem.h"
#include "dialogue/TalkSystem.h"
#include "world/WorldSeam.h"

namespace tvk {
namespace {

class DialogueLevel final : public WorldSeam {
public:
    DialogSystem* dialog = nullptr;

    void AdvanceDialogue(float dt) override
    {
        if (dialog) dialog->AdvanceTime(dt);
    }
    void OnResetBegin(World&, bool) override
    {
        if (dialog) dialog->Reset();
    }
    void PauseLevel(bool pause) override
    {
        if (dialog) dialog->GetTalkSystem()->Pause(pause);
    }
    bool SaveChunkState(WorldStateChunk chunk, scStream& stream) override
    {
        if (chunk == WorldStateChunk::TalkAnimDestroy) return TalkSystem::SaveStateDestroyed(stream);
        // A chunk of another owner, or no dialogue system, counts as success, so false here comes
        // only from the system's own save.
        return chunk != WorldStateChunk::DialogSystem || !dialog || dialog->SaveState(stream);
    }
    bool LoadChunkState(WorldStateChunk chunk, scStream& stream) override
    {
        if (chunk == WorldStateChunk::TalkAnimDestroy) return TalkSystem::LoadStateDestroyed(stream);
        return chunk != WorldStateChunk::DialogSystem || !dialog || dialog->LoadState(stream);
    }
};

DialogueLevel s_dialogue_level;

}  // namespace

void InstallDialogueLinks(DialogSystem* dialog)
{
    s_dialogue_level.dialog = dialog;
    WorldSeam::Install(&s_dialogue_level);
}

void RemoveDialogueLinks()
{
    WorldSeam::Uninstall(&s_dialogue_level);
    s_dialogue_level.dialog = nullptr;
}

}  // namespace tvk
