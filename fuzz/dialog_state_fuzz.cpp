// Loads arbitrary bytes (an encoded saved part) as the dialogue's checkpoint block, then advances
// a dialogue that took it and whose line loads no talk file.
#include "dialogue/DialogSaveSeeds.h"
#include "dialogue/TalkSystem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tvk::test::SavedPart part;
    if (!tvk::test::DecodeSavedPart(data, size, part)) return 0;
    DialogSystem dialog;
    if (!tvk::test::LoadPart(part, [&](scStream& stream) { return dialog.LoadState(stream); })) return 0;
    const int current = dialog.GetCurrentReplic();
    if (current < 0 || !dialog.GetReplics()[size_t(current)].sound.empty()) return 0;
    for (int frame = 0; frame < 4; ++frame) dialog.AdvanceTime(1.0f);
    TalkSystem::ResetStatics();
    return 0;
}
