// Fuzz target: a ".qmt" morph-target file with its ".def" (virtual targets) read for a block of
// four vertices, its targets looked up and its list emptied. The input is a 16-bit length, the
// ".def" text of that length, then the ".qmt" bytes.
#include <string>

#include "anim/MorphTargets.h"
#include "anim/RenderBlock.h"
#include "support/MeshFixture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static tvk::test::MeshFixture fixture;
    if (size < 2) return 0;
    const size_t defLength = size_t(data[0]) | (size_t(data[1]) << 8);
    if (defLength > size - 2) return 0;
    fixture.write("fuzz/m_face.def", std::string(reinterpret_cast<const char*>(data + 2), defLength));
    fixture.Write("fuzz/m_face.qmt", std::vector<uint8_t>(data + 2 + defLength, data + size));
    RENDER_BLOCK block;
    block.SetVertexCount(4);
    MorphTargets* targets = MorphTargets::getOrLoadMorphTarget("fuzz/m_face.qmt", 0xFFFFFFFF, 0xFFFFFFFF, &block);
    if (targets) {
        targets->GetMorphTargetIndex("smile");
        targets->LoadMorphTargetsVB();
    }
    MorphTargets console;
    console.StreamMorphTargetsWII("fuzz/m_face.qmt");
    MorphTargets::destroyAll();
    return 0;
}
