// Meshes loaded on the resource loader's I/O task: fifty mesh files, two of which name one
// morph-target file, load with their physics descriptions while the main thread asks the shared
// lists; they share one morph-target set, and every file is finalised with its data.
#include <gtest/gtest.h>

#include <string>

#include "anim/GeometrySet.h"
#include "anim/MeshFile.h"
#include "anim/MorphTargets.h"
#include "foundation/MTL.h"
#include "physics/PhyWorld.h"
#include "support/LogCapture.h"
#include "support/MeshFixture.h"
#include "support/PhysicsFixture.h"

namespace tvk::test {
namespace {

constexpr int kMeshes = 50;

std::vector<ChunkContent> Targets(const std::string& base)
{
    std::vector<uint8_t> values(16, 128);
    return {{"Header", 0, {U32Array(1), StringArray(base)}},
            {"MorphTargetDX", 0, {StringArray("smile"), U32Array(1), FloatArray(1.0f), values, values}}};
}

TEST(MeshLoad, FiftyMeshesLoadOnTheIOTaskAndShareOneMorphTargetSet)
{
    MTL::SetMainThread();
    PhysicsScope physics;
    MeshFixture fixture;
    // "a_b.msh" with object "c" and "a.msh" with object "b_c" both name "a_b_c.qmt".
    MeshFileDescription first, second;
    first.meshes = {QuadMesh("c", 1.0f)};
    second.meshes = {QuadMesh("b_c", 1.0f)};
    fixture.Write("models/a_b.msh", first);
    fixture.Write("models/a.msh", second);
    fixture.Write("models/a_b_c.qmt", BuildChunkFile(Targets("c")).bytes);
    std::vector<std::string> names = {"models/a_b.msh", "models/a.msh"};
    for (int i = 0; i < kMeshes - 2; ++i) {
        MeshFileDescription file;
        file.meshes = {BoxShape("box", VECTOR3(1.0f + float(i)))};
        file.bodies = {BoxBody("box", 1.0f, VECTOR3(1.0f))};
        names.push_back("models/box" + std::to_string(i) + ".msh");
        fixture.Write(names.back(), file);
    }
    LogCapture log;
    std::vector<MeshFile*> meshes;
    for (const std::string& name : names) meshes.push_back(fixture.meshes->loadAsync(name.c_str(), 1, 0));
    for (MeshFile* mesh : meshes) ASSERT_NE(mesh, nullptr);
    // The main thread reads the shared lists while the I/O task fills them.
    int polls = 0;
    ASSERT_TRUE(fixture.materials.harness.frameUntil([&] {
        ++polls;
        MorphTargets::getMorphTarget("models/a_b_c.qmt");
        GeometrySet::GetGeometrySetCount();
        physics.world().GetPhySystemData(meshes.back());
        for (MeshFile* mesh : meshes)
            if (mesh->state() != ResourceOwner::State::Loaded) return false;
        return true;
    }));
    EXPECT_GT(polls, 0);
    EXPECT_EQ(MorphTargets::getCount(), 1);
    MorphTargets* shared = meshes[0]->GetGeometrySet()->GetMorphTargets(0);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(meshes[1]->GetGeometrySet()->GetMorphTargets(0), shared);
    for (int i = 2; i < kMeshes; ++i) {
        MeshFile* mesh = meshes[size_t(i)];
        ASSERT_EQ(mesh->GetGeometrySet()->GetRenderBlockCount(), 1) << i;
        EXPECT_EQ(mesh->GetGeometrySet()->GetRenderBlock(0)->vertexCount, 24);
        EXPECT_EQ(physics.world().GetPhySystemData(mesh), mesh->getPhyData()) << "kept under the live file";
        EXPECT_NE(mesh->getPhyData(), nullptr);
    }
    EXPECT_TRUE(log.contains("mesh: \"models\\box7.msh\" built on the loader's I/O task"));
    EXPECT_TRUE(log.contains("mesh: \"models\\box7.msh\" finalised on the main thread: 1 blocks, 0 bones, 0 dummies, 1 bodies"));
}

}  // namespace
}  // namespace tvk::test
