// PlacedStateFixture: a small scene of placed objects and its save state, for tests, the fuzz
// target of the placed objects' save-state readers and its seed corpus.
//
// The scene: a transform object with a skeleton (id 1), a transform object bound to one of its
// nodes and moved from its level placement (id 2), a run-time transform object (id 3) and a
// geometric object with two renderable objects and material replacements (id 4).
//
// A saved state is framed as the save keeps its parts: object count (u16), flag count (u16), the
// flag bytes, string count (u8), the strings with their terminators, then the stream's data (the
// objects' states in id order, then the material replacement list).
#pragma once

#include <vector>

#include "support/ObjectSeamFakes.h"
#include "support/TestSupport.h"

namespace tvk::test {

class PlacedScene {
public:
    PlacedScene();
    ~PlacedScene();
    PlacedScene(const PlacedScene&) = delete;
    PlacedScene& operator=(const PlacedScene&) = delete;

    // Moves, binds and replaces materials, as a game in progress would have them.
    void Play();
    std::vector<uint8_t> Save();
    // Loads a framed state into the scene; false when any part fails.
    bool Load(const uint8_t* data, size_t size);

    FakeAnimableSeam animation;
    FakeGeometry geometry;
    AnimatedTransform owner;
    TransformObject bound;
    TransformObject runtime;
    FakeRenderable first;
    FakeRenderable second;
    FakeGeometric shape;
};

// The seed corpus of the fuzz target "placed_state".
std::vector<NamedInput> PlacedStateSeeds();

}  // namespace tvk::test
