// A definition's mesh: the file named by its mesh name is loaded for it (at once in the editor) and
// let go when the name changes or the definition goes.
#include <gtest/gtest.h>

#include "anim/MeshFile.h"
#include "foundation/BuildSwitches.h"
#include "particles/Particle.h"
#include "particles/ParticleParameters.h"
#include "support/MeshFixture.h"
#include "support/ParticleFixture.h"

namespace {

// One file's use count is followed through the life of a definition: setting the mesh parameter
// takes a use, and an empty name or deleting the definition gives it back. The test loads the same
// file itself, and that second use keeps the count readable after the definition has let go.
TEST(ParticleMesh, TheMeshNameLoadsItsFileAndADefinitionLetsItGo)
{
    tvk::test::MeshFixture meshes;
    tvk::test::ParticleStatics statics;
    tvk::MeshFileDescription file;
    file.meshes.push_back(tvk::test::QuadMesh("chip", 0.1f));
    meshes.Write("models/chip.msh", file);
    const bool editor = g_is_editor_version;
    // The flag is global, so its old value is kept above and put back at the end.
    g_is_editor_version = true;

    auto* definition = new Particle;
    EXPECT_EQ(definition->GetMesh(), nullptr);
    ASSERT_TRUE(definition->SetParameter(tvk::particles::kMeshParameter, "models\\chip.msh"));
    MeshFile* chip = definition->GetMesh();
    ASSERT_NE(chip, nullptr) << "the editor loads it at once";
    EXPECT_EQ(chip->GetUseCount(), 1);
    MeshFile* again = meshes.Load("models\\chip.msh");
    ASSERT_EQ(again, chip) << "one file for every user";
    EXPECT_EQ(chip->GetUseCount(), 2);

    // The count goes from 2 to 1 here, back to 2 with the name set again, and to 1 at the delete.
    ASSERT_TRUE(definition->SetParameter(tvk::particles::kMeshParameter, ""));
    EXPECT_EQ(definition->GetMesh(), nullptr);
    EXPECT_EQ(chip->GetUseCount(), 1) << "an empty name lets the file go";
    ASSERT_TRUE(definition->SetParameter(tvk::particles::kMeshParameter, "models\\chip.msh"));
    EXPECT_EQ(chip->GetUseCount(), 2);
    delete definition;
    EXPECT_EQ(chip->GetUseCount(), 1) << "the definition's end lets it go";

    auto* missing = new Particle;
    // A name without a file is still accepted as a text; only the mesh stays null.
    EXPECT_TRUE(missing->SetParameter(tvk::particles::kMeshParameter, "models\\none_such.msh"));
    EXPECT_EQ(missing->GetMesh(), nullptr);
    delete missing;
    g_is_editor_version = editor;
}

}  // namespace
