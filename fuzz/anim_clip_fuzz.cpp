// Fuzz target: a clip file and its event file (a 16-bit length, the event XML of that length, then
// the clip's bytes) read through the clip's own load, as a plain and as a delta clip, then sampled
// before, inside and after its length and its events walked by an instance.
#include <cstring>
#include <vector>

#include "anim/asAnimation.h"
#include "anim/asAnimationInstance.h"
#include "base/ByteOrder.h"
#include "support/AnimFixture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static tvk::test::AnimFixture fixture;
    if (size < 2) return 0;
    const size_t xml = std::min<size_t>(tvk::LoadLE16(data), size - 2);
    fixture.meshes.Write("fuzz/input.xml", std::vector<uint8_t>(data + 2, data + 2 + xml));
    fixture.meshes.Write("fuzz/input.ani", std::vector<uint8_t>(data + 2 + xml, data + size));
    for (bool delta : {false, true}) {
        asAnimation clip("fuzz/input.ani", 2, delta);
        if (!clip.Load(false)) continue;
        for (int32_t n = 0; n < clip.GetNodeCount(); ++n) {
            const asAnimation::Node* node = clip.GetNode(n);
            VECTOR3 position;
            QUAT rotation;
            for (float time : {-1.0f, 0.0f, clip.GetAnimationLength() * 0.5f, clip.GetAnimationLength(), 1e9f})
                clip.GetPositionAndRotation(node->id, time, position, rotation);
        }
    }
    if (const SPtrReference<asAnimation> managed = fixture.managers.clips->load("fuzz/input.ani", 1, false); !managed.isNull()) {
        asAnimationInstance instance(managed, true);
        for (int i = 0; i < 4; ++i) instance.AdvanceTime(0.37f);
    }
    fixture.managers.clips->destroyLevel(1);
    fixture.loader().waitForCompleteAllJobs();
    return 0;
}
