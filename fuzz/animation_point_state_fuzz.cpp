// Fuzz target: arbitrary bytes (an encoded saved part) as the saved state of an animation point
// with dynamic loading, whose user may be the one AI-driven character the target holds; a point
// that loads is then asked as the AI asks it, and saved again.
#include "actors/Actor.h"
#include "ai/behaviour/AIAnimationPoint.h"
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
    AIAnimationPoint point;
    point.SetID(40);
    point.setDynamicLoad(true);
    point.setAnimation(baseString("anims/ai/kneel.ani"));
    if (!tvk::test::LoadPart(part, [&](scStream& stream) { return point.LoadState(stream); })) return 0;
    point.IsFinished();
    point.HasTransitionAnimationPoint();
    point.IsAnimationLoaded();
    point.DestroyAnimation();
    tvk::test::SavePart([&](scStream& stream) { return point.SaveState(stream); });
    return 0;
}
