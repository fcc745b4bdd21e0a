// Fuzz target: arbitrary bytes (an encoded saved part) as the saved state of an AI point, whose
// user may be the one AI-driven character the target holds; a point that loads is then locked,
// asked and saved again as the AI would.
#include "actors/Actor.h"
#include "ai/behaviour/PointFixtures.h"
#include "support/LevelFixture.h"
#include "support/SavedPart.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tvk::test::SavedPart part;
    if (!tvk::test::DecodeSavedPart(data, size, part)) return 0;
    tvk::test::ObjectStatics statics;
    Actor actor;
    actor.SetID(77);
    actor.setInputType(INPUT_AI);
    tvk::test::BotHost host;
    host.Add().SetActorPtr(&actor);
    tvk::test::TestPoint point;
    point.SetID(40);
    if (!tvk::test::LoadPart(part, [&](scStream& stream) { return point.LoadState(stream); })) return 0;
    for (int8_t i = -1; i <= AIPointBase::kMaxLocks; ++i) point.IsLockOnly(point.GetLock(i));
    point.SetLock(1000);
    point.Unlock(point.GetLock(0));
    point.NeedLeave();
    point.HasTransitionAnimationPoint();
    point.IsEnteringShoot();
    point.setActions(0xFFFFFFFFu);
    point.GetRandomActionPos(nullptr, nullptr, true, true);
    tvk::test::SavePart([&](scStream& stream) { return point.SaveState(stream); });
    return 0;
}
