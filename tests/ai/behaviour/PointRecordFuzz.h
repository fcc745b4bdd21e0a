// PointRecordFuzz: the body shared by the fuzz targets of AI points' level records. The bytes are
// a placed object's level file; a point that loads it is initialised, asked as the AI asks it
// (`ask`), saved and loaded back into a fresh point as the world's save does.
#pragma once

#include <cstddef>
#include <cstdint>

#include "actors/ActorRecordSeeds.h"
#include "support/SavedPart.h"

namespace tvk::test {

template <class Point, class Ask>
int FuzzPointRecord(const uint8_t* data, size_t size, Ask ask)
{
    ObjectStatics statics;
    Point point;
    if (LoadPlacedRecordFile(point, data, size) != 0) return 0;
    point.Initialize();
    ask(point);
    bool saved = false;
    const SavedPart part = SavePart([&](scStream& stream) { return point.SaveState(stream); }, &saved);
    Point back;
    if (saved) LoadPart(part, [&](scStream& stream) { return back.LoadState(stream); });
    return 0;
}

}  // namespace tvk::test
