// Renderable object containers: one renderable object per mesh file of a mesh container, the swap
// to another hierarchy that keeps what both share, the mesh container's references, and the node
// map's mesh and bone matrices.
#include <gtest/gtest.h>

#include <string>

#include "anim/GeometrySet.h"
#include "anim/MeshContainer.h"
#include "anim/MeshFile.h"
#include "materials/RenderableObject.h"
#include "materials/RenderableObjectContainer.h"
#include "support/MathExpect.h"
#include "support/MeshFixture.h"

namespace tvk::test {
namespace {

// Writes four one-mesh files, "a" to "d", loads them, and lets the tests build mesh containers
// from chosen files by index. The first test swaps a renderable object container from files a, b,
// c to c, d, a and follows objects, edits and reference counts through the swap. The second sends
// node indices through the container and checks which object's mesh or bone matrix they reach.
// Both drop the creating reference once the renderable container holds the mesh container.
class RenderableContainer : public ::testing::Test {
protected:
    RenderableContainer()
    {
        for (const char* name : {"a", "b", "c", "d"}) {
            MeshFileDescription file;
            file.meshes = {QuadMesh(std::string(name) + "_mesh", 1.0f)};
            // Only "a" has a skeleton, which is why its object reports two bones below and why the
            // node map has bone entries at all.
            if (name[0] == 'a') {
                file.meshes[0].parent = "root";
                file.bones = {Bone("root", "", VECTOR3(0.0f)), Bone("tip", "root", VECTOR3(0, 1, 0))};
            }
            const std::string path = std::string("models/") + name + ".msh";
            fixture.Write(path, file);
            // The letter's distance from 'a' is the slot, so "a" to "d" land in 0 to 3, the
            // numbers that Over takes.
            meshes[name[0] - 'a'] = fixture.Load(path.c_str());
        }
    }
    // A new mesh container over the files (the caller's reference).
    MeshContainer* Over(std::initializer_list<int> files)
    {
        MeshContainer::MeshList list;
        for (int f : files) list.Add(meshes[f]);
        return MeshContainer::Create(list, nullptr);
    }

    MeshFixture fixture;
    MeshFile* meshes[4] = {};
};

TEST_F(RenderableContainer, ASwapKeepsTheObjectsOfSharedMeshFiles)
{
    MeshContainer* first = Over({0, 1, 2});
    // Files 2 and 0 are in both containers but at exchanged positions, so a match by position
    // instead of by mesh file would show up.
    MeshContainer* second = Over({2, 3, 0});
    ASSERT_TRUE(first && second);
    {
        RenderableObjectContainer container(first);
        first->RemoveReference();
        ASSERT_EQ(container.GetRenderableObjectCount(), 3);
        RenderableObject* a = container.GetRenderableObject(0);
        RenderableObject* c = container.GetRenderableObject(2);
        EXPECT_EQ(a->GetGeometrySet(), meshes[0]->GetGeometrySet());
        EXPECT_EQ(a->GetBoneCount(), 2);
        // These two edits mark the objects: the checks after the swap need the state to survive as
        // well as the pointers.
        a->HideRenderBlock(0);
        c->SetFOV(1.0f);

        container.SetMeshContainer(second);
        second->RemoveReference();
        EXPECT_EQ(MeshContainer::GetContainerCount(), 1) << "the first container went with its last holder";
        ASSERT_EQ(container.GetRenderableObjectCount(), 3);
        EXPECT_EQ(container.GetRenderableObject(0), c);
        EXPECT_EQ(container.GetRenderableObject(2), a);
        EXPECT_EQ(a->GetRenderBlockCount(), 0) << "edits kept";
        EXPECT_EQ(c->GetFOV(), 57.0f * RenderableObject::FOV_TO_RADIANS);
        EXPECT_EQ(container.GetRenderableObject(1)->GetGeometrySet(), meshes[3]->GetGeometrySet());

        // The same container again keeps everything and every count.
        const int32_t references = second->GetReferenceCount();
        // Setting the container already held must not leave an extra reference behind, nor drop
        // the last one on the way.
        container.SetMeshContainer(second);
        EXPECT_EQ(container.GetRenderableObject(0), c);
        EXPECT_EQ(second->GetReferenceCount(), references);
    }
    // The inner scope has ended the renderable container by now, and with it the last holder of
    // the second mesh container.
    EXPECT_EQ(MeshContainer::GetContainerCount(), 0);
}

TEST_F(RenderableContainer, TheNodeMapReachesMeshAndBoneMatrices)
{
    MeshContainer* mesh_container = Over({1, 0});
    RenderableObjectContainer container(mesh_container);
    mesh_container->RemoveReference();
    MATRIX4 m = MATRIX4::IdentityMatrix;
    m.SetTranslation(VECTOR3(1.0f, 2.0f, 3.0f));
    // Container order: the meshes of b then a, then a's bones (root, tip).
    container.SetMeshMatrix(1, m);
    ExpectExact(container.GetRenderableObject(1)->GetNoRemapMeshMatrix(0).GetTranslation(), VECTOR3(1.0f, 2.0f, 3.0f));
    // Nodes 0 and 1 are meshes and 2 is the root bone, so node 3 is "tip": bone 1 of object 1.
    container.SetBoneMatrix(3, m);
    ExpectExact(container.GetRenderableObject(1)->GetBoneMatrix(1).GetTranslation(), VECTOR3(1.0f, 2.0f, 3.0f));
    container.SetBoneMatrix(0, m);  // a mesh, not a bone
    container.SetMeshMatrix(99, m);
    container.SetBoneMatrix(-1, m);
    // Node 0 is the mesh of b, so its matrix would have moved if SetBoneMatrix had accepted a mesh
    // node. The indices 99 and -1 are ignored in the same way.
    ExpectExact(container.GetRenderableObject(0)->GetNoRemapMeshMatrix(0).GetTranslation(), VECTOR3(0.0f));

    container.SetRootMatrix(m);
    ExpectExact(container.GetRenderableObject(0)->GetRootPosition(), VECTOR3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(container.GetRenderableObject(2), nullptr);
}

}  // namespace
}  // namespace tvk::test
