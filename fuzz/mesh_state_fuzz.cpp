// Loads arbitrary bytes as a mesh's checkpoint block (a flag count, the flag bytes, then the
// stream's bytes; the string table holds two clip names), on a mesh without chain.
#include "scene/Mesh.h"
#include "support/LevelFixture.h"
#include "support/MeshObjectFixture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tvk::test::ObjectStatics statics;
    Mesh mesh;
    tvk::test::LoadMeshStateInput(mesh, data, size);
    return 0;
}
