// Fuzz target: arbitrary bytes (an encoded saved part) as the saved state of an animation point
// with dynamic loading, whose user may be the one AI-driven character the target holds; a point
// that loads is then asked as the AI asks it, and saved again.
#include "ai/behaviour/AIAnimationPoint.h"
#include "ai/behaviour/PointStateFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return tvk::test::FuzzPointState<AIAnimationPoint>(
        data, size,
        [](AIAnimationPoint& point) {
            point.setDynamicLoad(true);
            point.setAnimation(baseString("anims/ai/kneel.ani"));
        },
        [](AIAnimationPoint& point) {
            point.IsFinished();
            point.HasTransitionAnimationPoint();
            point.IsAnimationLoaded();
            point.DestroyAnimation();
        });
}
