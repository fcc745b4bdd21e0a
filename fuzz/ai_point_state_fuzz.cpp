// Fuzz target: arbitrary bytes (an encoded saved part) as the saved state of an AI point, whose
// user may be the one AI-driven character the target holds; a point that loads is then locked,
// asked and saved again as the AI would.
#include "ai/behaviour/PointStateFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return tvk::test::FuzzPointState<tvk::test::TestPoint>(
        data, size, [](tvk::test::TestPoint&) {},
        [](tvk::test::TestPoint& point) {
            for (int8_t i = -1; i <= AIPointBase::kMaxLocks; ++i) point.IsLockOnly(point.GetLock(i));
            point.SetLock(1000);
            point.Unlock(point.GetLock(0));
            point.NeedLeave();
            point.HasTransitionAnimationPoint();
            point.IsEnteringShoot();
            point.setActions(0xFFFFFFFFu);
            point.GetRandomActionPos(nullptr, nullptr, true, true);
        });
}
