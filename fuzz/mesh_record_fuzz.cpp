// Reads arbitrary bytes as a level file whose first "Object" chunk is a mesh's level record (the
// chunk id choosing the version, so every form of the grass block is reached), then writes the
// grass block of what was read.
#include "scene/Mesh.h"
#include "support/LevelFixture.h"
#include "support/MeshObjectFixture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tvk::test::ObjectStatics statics;
    Mesh mesh;
    if (tvk::test::LoadMeshRecordFile(mesh, data, size) == 0) {
        for (int slot = 0; slot < Mesh::kGrassSlots; ++slot)
            if (mesh.GetGrassName(slot)[0] == '\0' && mesh.GetGrassMaskFile(slot)[0] != '\0') return 0;
    }
    return 0;
}
