// Material property sets loaded through the resource loader: the set is read into a separate copy
// on the loader's I/O task and its data moves into the shared set on the main thread.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "materials/Material.h"
#include "materials/MaterialProperties.h"
#include "support/MaterialFixture.h"

namespace {

using SetRef = SPtrReference<MaterialProperties>;

TEST(PropertySetLoads, TheLoadedCopyMovesIntoTheSharedSet)
{
    tvk::test::MaterialFixture fixture;
    fixture.write("materials/decals/hole.mtl", "#Basic Material Properties\n{\n}\n");
    fixture.write("propsets/wood.def",
                  "#misc\n{\npriority = 4\nperforate = 0.5\n}\n#bullet\n{\nHitDecal = materials/decals/hole, 2\n"
                  "redirect = default\n}\n#impact\n{\nHitDecal = materials/decals/hole, 3\n}\n"
                  "#noisesystem\n{\nvolume = 0.5\n}\n");
    SetRef set = fixture.sets->loadAsync("Wood", 0);
    ASSERT_FALSE(set.isNull());
    EXPECT_TRUE(set->isLoading());
    EXPECT_STREQ(set->GetName(), "wood");
    EXPECT_EQ(set->GetBulletEffect(1), nullptr);
    ASSERT_TRUE(fixture.settle());
    EXPECT_FALSE(set->isLoading());
    EXPECT_FALSE(set->GetCloneFlag());
    EXPECT_EQ(set->GetPriority(), 4);
    EXPECT_FLOAT_EQ(set->GetPerforateFactor(), 0.5f);
    ASSERT_NE(set->GetNoise(), nullptr);
    EXPECT_FLOAT_EQ(set->GetNoise()->volume, 0.5f);
    const DecalData* decal = set->GetDecal(1, 0);
    ASSERT_NE(decal, nullptr);
    EXPECT_FLOAT_EQ(decal->min_size, 3.0f);
    EXPECT_FALSE(decal->material.isNull());
    EXPECT_EQ(set->GetReferenceCount(), 2);  // the manager and this test: the job's reference is gone

    // A set whose file goes before its job reads it ends in the error state, empty.
    fixture.write("propsets/gone.def", "#misc\n{\n}\n");
    SetRef gone = fixture.sets->loadAsync("gone", 0);
    ASSERT_FALSE(gone.isNull());
    std::filesystem::remove(fixture.harness.roots.data().path() / "propsets/gone.def");
    tvk::platform::PathResolver::Invalidate();
    ASSERT_TRUE(fixture.settle());
    EXPECT_TRUE(gone->isError());
    EXPECT_EQ(gone->GetBulletEffect(0), nullptr);
}

TEST(PropertySetLoads, MaterialsOnTheLoaderTaskAskForTheirSets)
{
    tvk::test::MaterialFixture fixture;
    fixture.write("propsets/dirt.def", "#misc\n{\npriority = 9\n}\n");
    std::vector<SPtrReference<Material>> materials;
    for (int i = 0; i < 12; ++i) {
        const std::string name = "materials/ground" + std::to_string(i) + ".mtl";
        fixture.write(name, "#Basic Material Properties\n{\nPropset = dirt\n}\n#Layer\n{\n}\n");
        materials.push_back(fixture.materials->loadAsync(name.c_str(), 0, 0));
    }
    ASSERT_TRUE(fixture.settle());
    for (const auto& material : materials) {
        ASSERT_FALSE(material->isLoading());
        ASSERT_FALSE(material->GetMaterialProperties().isNull());
        EXPECT_EQ(material->GetMaterialProperties()->GetPriority(), 9);
        EXPECT_EQ(material->GetShaderType(), 3);
    }
    SPtrReference<MaterialProperties> dirt = fixture.sets->get("dirt");
    EXPECT_EQ(dirt->GetReferenceCount(), 14);  // the manager, each material and this test
}

}  // namespace
