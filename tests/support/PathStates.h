// PathStates: a shot trigger, a spline and a track object (a path line of three key points and a
// float parameter line) saved and loaded in that order, and the seed corpus of the fuzz target
// "scene_path_state" (SavedPart.h's encoding of such a save).
#pragma once

#include <vector>

#include "scene/ShotTrigger.h"
#include "scene/Spline.h"
#include "scene/TrackObject.h"
#include "support/TestSupport.h"

class scStream;

namespace tvk::test {

struct PathStateObjects {
    PathStateObjects();
    // Every object in order; false at the first that fails.
    bool Save(scStream& stream);
    bool Load(scStream& stream);

    ShotTrigger shot;
    Spline tour;
    TrackObject intro;
};

// "fresh.bin" (as built) and "running.bin" (the trigger fired once, the track 1.5 s in).
std::vector<NamedInput> PathStateSeeds();

}  // namespace tvk::test
