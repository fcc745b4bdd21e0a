// Loads arbitrary bytes as the saved state of a small scene of placed objects: the transform
// objects' matrices and binds, and the material replacement list replayed on a geometric object.
// The frame is the one of PlacedStateFixture.h.
#include "support/PlacedStateFixture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tvk::test::PlacedScene scene;
    scene.Load(data, size);
    return 0;
}
