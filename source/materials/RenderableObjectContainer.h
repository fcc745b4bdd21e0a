// RenderableObjectContainer.h: the renderable objects of one mesh hierarchy
// (`RenderableObjectContainer`): one per mesh file of a mesh container, in the container's order.
//
// Animated and composite scene objects (actors, animals, weapons) set the matrices of all their
// parts at once through the container's node map (mesh file in the high 16 bits, the mesh or bone
// matrix of that file in the low 16), and swap the whole hierarchy for another (a skin, a weapon
// variant) keeping the renderable objects of the mesh files both share, edits and all.
//
// The container holds one reference on its mesh container; letting the last one go deletes the
// mesh container. Renderable objects are made and deleted only here. Node indices are checked:
// one outside the map changes nothing. Main thread.
#pragma once

#include <cstdint>

#include "foundation/SimpleList.h"
#include "foundation/math/Matrix4.h"

class GeometricObject;
class MeshContainer;
class MeshFile;
class RenderableObject;

class RenderableObjectContainer {
public:
    explicit RenderableObjectContainer(MeshContainer* container);
    ~RenderableObjectContainer();
    RenderableObjectContainer(const RenderableObjectContainer&) = delete;
    RenderableObjectContainer& operator=(const RenderableObjectContainer&) = delete;

    // Swaps the hierarchy: renderable objects of mesh files the old container also had are kept
    // as they are, the others are made new or deleted.
    void SetMeshContainer(MeshContainer* container);
    MeshContainer* GetMeshContainer() const { return m_container; }
    void SetOwner(GeometricObject* owner);
    // The root of every renderable object (their bounding volumes are not updated).
    void SetRootMatrix(const MATRIX4& m);
    RenderableObject* GetRenderableObject(int32_t i) const;
    int32_t GetRenderableObjectCount() const { return m_objects.GetCount(); }
    void SetMeshMatrix(int32_t node, const MATRIX4& m);
    void SetBoneMatrix(int32_t node, const MATRIX4& m);

private:
    // A renderable object of the mesh file's geometry, sized for its meshes and bones.
    static RenderableObject* Create(MeshFile* mesh);
    // The renderable object and local index of a node; null outside the map.
    RenderableObject* Locate(int32_t node, int32_t& local) const;
    static void Drop(MeshContainer* container);

    MeshContainer* m_container = nullptr;
    SimpleListDynamic<RenderableObject*, 4, 0> m_objects;
};
