// PointStateFuzz: the body shared by the fuzz targets of AI points' saved states. The bytes are an
// encoded saved part; the point (id 40, prepared by `setup`) loads it while the one AI-driven
// character (actor 77, bot 0) exists that a saved user may name; a point that loads is asked as
// the AI asks it (`ask`) and saved again.
#pragma once

#include <cstddef>
#include <cstdint>

#include "actors/Actor.h"
#include "ai/behaviour/PointFixtures.h"
#include "support/LevelFixture.h"
#include "support/SavedPart.h"

namespace tvk::test {

template <class Point, class Setup, class Ask>
int FuzzPointState(const uint8_t* data, size_t size, Setup setup, Ask ask)
{
    SavedPart part;
    if (!DecodeSavedPart(data, size, part)) return 0;
    ObjectStatics statics;
    Actor actor;
    actor.SetID(77);
    actor.setInputType(INPUT_AI);
    BotHost host;
    host.Add().SetActorPtr(&actor);
    Point point;
    point.SetID(40);
    setup(point);
    if (!LoadPart(part, [&](scStream& stream) { return point.LoadState(stream); })) return 0;
    ask(point);
    SavePart([&](scStream& stream) { return point.SaveState(stream); });
    return 0;
}

}  // namespace tvk::test
