// Fuzz target: animation save states on stream bytes. The first byte chooses: 0 a clip instance's
// `LoadState` (the stream's string 1 names a clip of three events), 1 the special-animation table's
// `LoadStateDestroyed` (over a table holding that clip).
#include <vector>

#include "anim/asAnimationInstance.h"
#include "anim/asAnimationMixer.h"
#include "foundation/scStream.h"
#include "support/AnimFixture.h"

namespace {

tvk::test::AnimFixture& StateFixture()
{
    static tvk::test::AnimFixture fixture;
    static const bool written = [] {
        fixture.WriteClip(tvk::test::kStateClipName, tvk::test::StateClip());
        fixture.WriteClip("anims/other.ani", tvk::test::StateClip());
        return true;
    }();
    (void)written;
    return fixture;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tvk::test::AnimFixture& fixture = StateFixture();
    if (size < 1) return 0;
    std::vector<uint8_t> bytes(data + 1, data + size);
    scStream in;
    in.Initialize(bytes.data(), int(bytes.size()), int(bytes.size()));
    in.SetNumStrings(1);
    in.InsertString(0, tvk::test::kStateClipName);
    if (data[0] == 0) {
        asAnimationInstance instance(fixture.managers.clips->load("anims/other.ani", 1, false), false);
        if (instance.LoadState(in)) {
            for (int i = 0; i < 3; ++i) instance.AdvanceTime(0.15f);
            uint8_t buffer[256];
            scStream out;
            out.Initialize(buffer, int(sizeof buffer), 0);
            instance.SaveState(out);
        }
    } else {
        asAnimationMixer::AddSpecialAnimation(fixture.managers.clips->load(tvk::test::kStateClipName, 1, false));
        asAnimationMixer::LoadStateDestroyed(in);
        asAnimationMixer::ResetStaticVariables();
    }
    fixture.managers.clips->destroyLevel(1);
    fixture.managers.clips->destroyLevel(2);
    fixture.loader().waitForCompleteAllJobs();
    return 0;
}
