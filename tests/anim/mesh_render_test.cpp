// Meshes on the renderer: the buffers of a set and its distinct levels are made once each; a morph
// target keeps its vertex data after its buffer is made, so the buffer can be made again after a
// release, and a target without data is never handed to the renderer; fur vectors made for fewer
// vertices than a block now has are not uploaded.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "anim/GeometrySet.h"
#include "anim/MeshFile.h"
#include "anim/MeshRenderGeometry.h"
#include "anim/MorphTargets.h"
#include "platform/PathResolver.h"
#include "support/LogCapture.h"
#include "support/MeshFixture.h"
#include "support/RendererHarness.h"

namespace tvk::test {
namespace {

class MeshRender : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(h.Init());
        RenderGeometrySeam::Install(&geometry);
    }
    void TearDown() override { RenderGeometrySeam::Install(&h.geometry); }

    RendererHarness h;
    MeshRenderGeometry geometry;
};

int32_t QuadBlock(GeometrySet& set)
{
    const MeshDescription quad = QuadMesh("q", 1.0f);
    const int32_t index = set.AddRenderBlock(4, 2, 0, RBT_RIGID);
    RENDER_BLOCK* block = set.GetRenderBlock(index);
    for (int v = 0; v < 4; ++v) block->vertices[v] = quad.vertices[size_t(v)];
    for (int t = 0; t < 2; ++t) block->triangles[t] = quad.triangles[size_t(t)];
    return index;
}

TEST_F(MeshRender, EveryDistinctLevelGetsItsBuffersOnce)
{
    auto* full = new GeometrySet;
    auto* lod1 = new GeometrySet;
    auto* lod3 = new GeometrySet;
    for (GeometrySet* set : {full, lod1, lod3}) QuadBlock(*set);
    lod1->SetIsLOD(true);
    lod3->SetIsLOD(true);
    full->SetLOD(1, lod1);
    full->SetLOD(2, lod1);
    full->SetLOD(3, lod3);
    full->LoadRenderBlockBuffers();
    EXPECT_TRUE(full->AreBuffersLoaded());
    for (GeometrySet* set : {full, lod1, lod3}) {
        ASSERT_GE(set->GetRenderBlock(0)->vertexBuffer.slot, 0);
        EXPECT_EQ(h.renderer->GetVertexPoolEntry(uint32_t(set->GetRenderBlock(0)->vertexBuffer.slot)).users, 3)
            << "three blocks share one pool entry, each once";
    }
    full->UnloadRenderBlockBuffers();
    EXPECT_EQ(lod1->GetRenderBlock(0)->vertexBuffer.slot, -1);
    EXPECT_EQ(lod3->GetRenderBlock(0)->triangleBuffer.slot, -1);
    delete full;  // with its levels
}

TEST_F(MeshRender, MorphTargetsKeepTheirDataForTheNextUploadAndNeverUploadNothing)
{
    // Two targets: one with data, one whose data is gone. The list owns the set once it loads.
    auto* targets = new MorphTargets;
    h.roots.data().write("faces/head_face.qmt", BuildChunkFile(MorphChunks(2, "face", {"smile", "frown"}, 4)).bytes);
    platform::PathResolver::Invalidate();
    ASSERT_TRUE(targets->LoadMorphTargets("faces/head_face.qmt", nullptr));
    MORPH_TARGET* smile = targets->GetTarget(0);
    MORPH_TARGET* frown = targets->GetTarget(1);
    std::free(frown->vertexData);
    frown->vertexData = nullptr;

    LogCapture log;
    targets->LoadMorphTargetsVB();
    ASSERT_GE(smile->vertexBuffer.slot, 0);
    EXPECT_NE(smile->vertexData, nullptr) << "the target kept its data";
    EXPECT_EQ(frown->vertexBuffer.slot, -1) << "nothing was uploaded for the target without data";
    EXPECT_TRUE(log.contains("Stalo sa nieco skarede, v morph targete je morp_vertex == NULL!"));

    // Once the target has data again, its buffer is made.
    frown->vertexData = static_cast<uint8_t*>(std::malloc(4 * 8));
    std::memset(frown->vertexData, 128, 4 * 8);
    targets->LoadMorphTargetsVB();
    EXPECT_GE(frown->vertexBuffer.slot, 0);

    targets->UnloadMorphTargetsVB();
    EXPECT_EQ(smile->vertexBuffer.slot, -1);
    targets->LoadMorphTargetsVB();
    EXPECT_GE(smile->vertexBuffer.slot, 0) << "made again from the kept data";
    MorphTargets::destroyAll();
}

TEST_F(MeshRender, FurMadeForFewerVerticesIsNotUploaded)
{
    GeometrySet set;
    QuadBlock(set);
    RENDER_BLOCK* block = set.GetRenderBlock(0);
    block->furVectors = new uint8_t[4 * 8]();
    block->furCount = 4;
    set.LoadRenderBlockBuffers();
    EXPECT_GE(block->furBuffer.slot, 0);
    set.UnloadRenderBlockBuffers();
    set.ExpandRenderBlock(0, 4, 0, 0);
    set.LoadRenderBlockBuffers();
    EXPECT_EQ(block->furBuffer.slot, -1) << "eight vertices, fur for four";
    set.UnloadRenderBlockBuffers();
}

}  // namespace
}  // namespace tvk::test
