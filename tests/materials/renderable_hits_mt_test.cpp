// Renderable objects behind the object chain (materials load on the resource loader's thread): a physics ray on a collidable object drawn with the
// demo crate is refined to the drawn triangle, the property set of the block hit is found, and
// block positions that come from scripts are used only when the drawn list has them.
#include <gtest/gtest.h>

#include <vector>

#include "anim/GeometrySet.h"
#include "anim/MeshFile.h"
#include "core/MaterialLinks.h"
#include "materials/MaterialProperties.h"
#include "materials/RenderableObject.h"
#include "objects/CollidableObject.h"
#include "objects/DamageInfo.h"
#include "objects/GeometrySeam.h"
#include "physics/PhyRaycast.h"
#include "physics/PhySystem.h"
#include "physics/PhyWorld.h"
#include "support/LevelFixture.h"
#include "support/MathExpect.h"
#include "support/MeshFixture.h"
#include "support/PhysicsFixture.h"

namespace tvk::test {
namespace {

// A collidable object with a mesh file's bodies, drawn by one renderable object of its geometry.
class DrawnBody : public CollidableObject {
public:
    DrawnBody(MeshFile* mesh, const MATRIX4& drawn_at)
    {
        SetCollisionType(1);
        GetPhySystem()->GetBulletSystem().AddData(mesh->getPhyData());
        GetPhySystem()->SetTransform(0, VECTOR3(0.0f), QUAT(0, 0, 0, 1), 0.0f, true);
        GetPhySystem()->AddToWorld();
        GeometrySet* set = mesh->GetGeometrySet();
        set->AddReference();
        drawn.SetGeometrySet(set);
        drawn.InitializeMatrixArrays(mesh->GetMeshCount(), 0);
        drawn.SetMeshMatrix(0, drawn_at);
        drawn.SetOwner(this);
    }
    void GetRenderableObjects(SimpleListDynamic<RenderableObject*, 4, 0>* out, bool) override { out->Add(&drawn); }

    RenderableObject drawn;
};

class RenderableHits : public ::testing::Test {
protected:
    RenderableHits()
    {
        fixture.CopyDemoCrate("Models");
        InstallMaterialLinks();
    }
    ~RenderableHits() override { RemoveMaterialLinks(); }

    ObjectStatics statics;
    PhysicsScope physics;
    MeshFixture fixture;
};

TEST_F(RenderableHits, ARayOnTheDrawnCrateReportsItsTriangleAndPropertySet)
{
    MeshFile* crate = fixture.Load("Models\\demo\\crate.msh");
    ASSERT_TRUE(crate && crate->getPhyData());
    // The crate's material comes through the resource loader: while it loads, the block answers it
    // only to a caller that takes a loading material.
    RenderableObject drawn;
    GeometrySet* geometry = crate->GetGeometrySet();
    geometry->AddReference();
    drawn.SetGeometrySet(geometry);
    ASSERT_TRUE(drawn.GetMaterial(0, true).get() && drawn.GetMaterial(0, true)->isLoading());
    EXPECT_TRUE(drawn.GetMaterial(0, false).isNull());
    ASSERT_TRUE(fixture.settle());
    EXPECT_EQ(drawn.GetMaterial(0, false).get(), drawn.GetMaterial(0, true).get());
    // Drawn 0.2 units further along +x than its body: the drawn triangle decides where the ray ends.
    MATRIX4 drawn_at = MATRIX4::IdentityMatrix;
    drawn_at.SetTranslation(VECTOR3(0.2f, 0.0f, 0.0f));
    DrawnBody body(crate, drawn_at);

    const PhyRaycastInput ray(VECTOR3(-3.0f, 0.5f, 0.1f), VECTOR3(3.0f, 0.5f, 0.1f), 1, false, nullptr);
    PhyRaycastOutput out;
    physics.world().WorldRayCast(ray, out);
    ASSERT_TRUE(out.hit);
    EXPECT_EQ(out.collidable, &body);
    EXPECT_NEAR(out.fraction, 2.7f / 6.0f, 1e-5f);
    ExpectNear(out.GetHitPosition(ray), VECTOR3(-0.3f, 0.5f, 0.1f));
    ExpectNear(out.normal, VECTOR3(-1.0f, 0.0f, 0.0f));
    EXPECT_EQ(out.renderableIndex, 0);
    EXPECT_EQ(out.blockIndex, 0);

    DamageInfo hit;
    hit.SetHitObject(&body);
    hit.SetHitId2(out.renderableIndex);
    hit.SetHitId1(out.blockIndex);
    const SPtrReference<MaterialProperties> set = MaterialProperties::ExtractMaterialProperties(hit);
    ASSERT_FALSE(set.isNull());
    EXPECT_STREQ(set->GetName(), "wood");
    hit.SetHitId1(5);
    EXPECT_EQ(MaterialProperties::ExtractMaterialProperties(hit).get(), MaterialProperties::ExtractMaterialProperties(&body).get())
        << "a block the object does not draw falls back to the object's set";
}

TEST_F(RenderableHits, BlockPositionsFromScriptsAreCheckedAgainstTheDrawnList)
{
    MeshFileDescription file;
    file.meshes = {QuadMesh("a", 1.0f), QuadMesh("b", 1.0f)};
    fixture.Write("models/two.msh", file);
    MeshFile* mesh = fixture.Load("models/two.msh");
    ASSERT_TRUE(mesh);
    DrawnBody body(mesh, MATRIX4::IdentityMatrix);
    body.drawn.HideRenderBlock(0);
    ASSERT_EQ(body.drawn.GetRenderBlockCount(), 1);

    // Block "b" is block 1 of the mesh file, but the drawn list has one position only.
    body.ReplaceRenderBlock("b", "a", "models/two.msh");
    EXPECT_EQ(body.drawn.GetRenderBlockCount(), 1);
    EXPECT_EQ(body.drawn.GetRemappedBlockIndex(0), 1);
    GeometrySeam* seam = GeometrySeam::Installed();
    EXPECT_FALSE(seam->SetMorphTarget(&body.drawn, 3, 0, 1.0f));
    EXPECT_EQ(seam->GetMorphTargetIndex(&body.drawn, -2, "smile"), -1);
    seam->RemoveMorphTarget(&body.drawn, 7, 0);
    seam->ResetMorphTargets(&body.drawn, 1);
    EXPECT_TRUE(body.ReplaceRenderBlock("a", "b", "models/two.msh")) << "block 0 is a position of the list";
}

}  // namespace
}  // namespace tvk::test
