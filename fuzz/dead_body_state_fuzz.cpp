// Loads arbitrary bytes (an encoded saved part) as the saved record of a dead body, then shows,
// advances and hides it.
#include "actors/DeadBody.h"
#include "support/SavedPart.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tvk::test::SavedPart part;
    if (!tvk::test::DecodeSavedPart(data, size, part)) return 0;
    DeadBody body;
    if (tvk::test::LoadPart(part, [&](scStream& stream) { return body.LoadState(stream); })) {
        body.AdvanceTime(0.1f);
        body.Show();
        body.Hide();
    }
    return 0;
}
