// DialogSaveSeeds: saved dialogue states for the save-state tests and the seeds of the fuzz target
// (fuzz/corpus/dialog_state/, each an encoded SavedPart): a conversation on its second line with
// a choice stored, a PDA line of a non-interactive dialogue, and an idle dialogue.
#pragma once

#include <vector>

#include "dialogue/DialogSystem.h"
#include "support/SavedPart.h"
#include "support/TestSupport.h"

namespace tvk::test {

inline std::vector<NamedInput> DialogSaveSeeds()
{
    constexpr uint32_t kNone = DialogReplic::NO_ID;
    const auto seed = [](const char* name, const auto& build) {
        DialogSystem dialog;
        build(dialog);
        const SavedPart part = SavePart([&](scStream& stream) { return dialog.SaveState(stream); });
        return NamedInput{name, EncodeSavedPart(part)};
    };
    return {
        seed("conversation.bin",
             [](DialogSystem& d) {
                 d.AddReplic(7, nullptr, 501, "demo\\line", 18, true);
                 d.AddReplic(18, nullptr, 502, "", kNone, false);
                 const uint32_t options[8] = {1, 2, kNone, kNone, kNone, kNone, kNone, 8};
                 d.AddChoice(30, options);
                 d.Start(18, nullptr);
                 d.AdvanceTime(0.5f);
             }),
        seed("pda.bin",
             [](DialogSystem& d) {
                 d.AddNonInteractiveReplic(nullptr, 503, "", false, true);
                 d.AddNonInteractiveReplic(nullptr, 502, "demo\\pda", true, false);
                 d.Start(0, nullptr);
             }),
        seed("idle.bin", [](DialogSystem&) {}),
    };
}

}  // namespace tvk::test
