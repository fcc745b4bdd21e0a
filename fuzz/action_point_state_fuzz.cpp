// Fuzz target: arbitrary bytes (an encoded saved part) as the saved state of an action point with
// dynamic loading, whose user may be the one AI-driven character the target holds; a point that
// loads is then updated, asked as the AI asks it, and saved again.
#include "ai/behaviour/AIActionPoint.h"
#include "ai/behaviour/PointStateFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return tvk::test::FuzzPointState<AIActionPoint>(
        data, size,
        [](AIActionPoint& point) {
            point.setDynamicLoad(true);
            point.setLoop(true);
            point.setAnimation(baseString("anims/ai/look_around.ani"));
        },
        [](AIActionPoint& point) {
            for (int i = 0; i < 4; ++i) point.AdvanceTime(1.0f / 30.0f);
            point.IsFinished();
            point.IsAnimationLoaded();
            point.GetEventHandling(AIPEK_ALERT);
            point.DestroyAnimation();
        });
}
