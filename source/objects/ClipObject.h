// ClipObject.h: a placed object that the world clipper sorts into the level's cells.
//
// Carries the object's bounding volume (world space), the cells it occupies for drawing and for
// shadows (kept by the world clipper, WorldCells.h), and two per-pass "processed" marks of the
// clipper and renderer. Every placement change of an object in the world re-sorts it into cells,
// unless it avoids the clipper (flag bit 7), which keeps its cells when it moves (but not when
// its base matrix is set). An object leaves its cells and the clipper's lists when it is deleted,
// whatever deletes it, so the clipper never keeps a pointer to a deleted object.
//
// The clipper sits below the scene objects: what it reads of meshes, cameras and lights are the
// virtual operations below, which those classes override. Every other clip object answers as
// "none": no mesh flags and no drawn geometry, no clip planes, no light.
//
// Main thread.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/SimpleList.h"
#include "foundation/math/BoundingVolume.h"
#include "foundation/math/Plane.h"
#include "objects/CellPlaces.h"
#include "objects/TransformObject.h"

class Cell;
class RenderableObject;

class ClipObject : public TransformObject {
public:
    ClipObject();
    ~ClipObject() override;

    // ---- BaseObject / TransformObject
    const char* getObjTypeName() override { return "ClipObject"; }
    BaseObject* DynamicCast(uint32_t type) override;
    void SetBaseMatrix(const MATRIX4& matrix) override;
    void SetCurrentMatrix(const MATRIX4& matrix) override;
    void Destructor() override;
    void LoadStatePhase2() override;

    // ---- Clip object
    virtual void SetBoundingVolume(const BOUNDING_VOLUME& volume) { m_bounding_volume = volume; }
    virtual BOUNDING_VOLUME* GetBoundingVolume() { return &m_bounding_volume; }
    // Appends the object's renderable objects: with all, every one it owns; without, those of its
    // present view. Nothing here.
    virtual void GetRenderableObjects(SimpleListDynamic<RenderableObject*, 4, 0>* out, bool all);
    virtual void Visible(bool visible);
    virtual bool IsAlwaysVisible() { return false; }

    // ---- What the world clipper reads of a mesh (object type 1)
    // The mesh flag word (MESH_FLAG_* below); 0 for anything but a mesh.
    virtual uint32_t GetMeshFlags() { return 0; }
    // The squared clip distance beyond which the camera does not see the mesh; 0 for none.
    virtual float GetSquareClipDistance() { return 0.0f; }
    // Its drawn geometry: whether it has a renderable object, and that object's mesh count.
    virtual bool HasDrawnGeometry() { return false; }
    virtual int32_t GetDrawnMeshCount() { return 0; }
    // The renderable object's world box, its geometry set's model-space box and its mesh matrix 0.
    virtual BOUNDING_VOLUME GetDrawnBoundingVolume() { return BOUNDING_VOLUME(); }
    virtual BOUNDING_VOLUME GetDrawnLocalBoundingVolume() { return BOUNDING_VOLUME(); }
    virtual MATRIX4 GetDrawnMeshMatrix() { return MATRIX4::IdentityMatrix; }
    // The planes of the drawn geometry's convex hull in world space, inside on the positive side
    // (replacing the list's contents); none here.
    virtual void ComputeConvexHull(std::vector<PLANE>& planes) { planes.clear(); }
    // Whether some part (or, with `whole`, all) of the drawn geometry lies inside the planes.
    virtual bool IsInsideConvexHull(const PLANE* /*planes*/, int32_t /*count*/, bool /*whole*/) { return false; }

    // ---- What the world clipper reads of a camera or a light
    // Writes the six clip planes (normals inwards; plane 0 the near plane, plane 5 the far one);
    // nothing here.
    virtual void GetClipPlanes(PLANE* /*planes*/) {}
    // How many of them a camera uses: 6, or 5 without a far plane.
    virtual int32_t GetClipPlaneCount() { return 6; }

    // ---- What the world clipper reads of a light (class number 102)
    virtual bool IsLightActive() { return false; }
    virtual bool IsLightDirty() { return false; }
    virtual bool IsLightDynamic() { return false; }
    virtual bool IsLightGlobal() { return false; }
    virtual float GetLightIntensity() { return 0.0f; }
    // A point light's range; 0 for other lights.
    virtual float GetLightRange() { return 0.0f; }
    // Attaches the light to the renderable objects it reaches (`quick`: only where marked); takes
    // it off every renderable object it lit.
    virtual void AssignLightToObjects(bool /*quick*/) {}
    virtual void RemoveLightFromObjects() {}
    // A count that lights bump whenever their box, or whether they have one, may have changed: the
    // world clipper keeps a packed copy of the lights' boxes and repacks it when the count moves.
    // A light's box is therefore written only through SetBoundingVolume.
    static uint32_t GetLightBoxGeneration();
    static void LightBoxChanged();

    // Re-files the object in its cells (when in the world); `dynamic` also files it in the world's
    // dynamic-object list.
    void AssignObjectToCells(bool dynamic);
    void RemoveObjectFromCells(bool dynamic);

    // The mesh flag word.
    static constexpr uint32_t MESH_FLAG_HIDDEN = 0x1;
    static constexpr uint32_t MESH_FLAG_ALWAYS_VISIBLE = 0x2;
    static constexpr uint32_t MESH_FLAG_CELL = 0x4;
    static constexpr uint32_t MESH_FLAG_PORTAL = 0x8;
    static constexpr uint32_t MESH_FLAG_ENVIRONMENT = 0x80;
    // Meshes with any of these stay out of the cells' object lists and out of cell building.
    static constexpr uint32_t MESH_FLAGS_NOT_CLIPPED = 0x10 | 0x20 | 0x80;

    SimpleListDynamic<Cell*, 1, 0>& GetCellList() { return m_cell_list; }
    SimpleListDynamic<Cell*, 1, 0>& GetShadowCellList() { return m_shadow_cell_list; }
    // Where the object's entries sit in its cells' lists and trees (kept by the cells).
    tvk::CellPlaces& GetCellPlaces() { return m_cell_places; }
    void Process(bool processed) { m_processed = processed; }
    bool Processed() const { return m_processed; }
    void ShadowProcess(bool processed) { m_shadow_processed = processed; }
    bool ShadowProcessed() const { return m_shadow_processed; }
    // Whether the world clipper holds the object in its list of registered objects (kept by the
    // clipper, so that registering and deleting need no search of its list).
    bool IsInClipper() const { return m_in_clipper; }
    void SetInClipper(bool registered) { m_in_clipper = registered; }

private:
    // Removes the object from its cells and files it again, as a static clip object.
    void Resort();

    SimpleListDynamic<Cell*, 1, 0> m_cell_list;
    SimpleListDynamic<Cell*, 1, 0> m_shadow_cell_list;
    BOUNDING_VOLUME m_bounding_volume;
    bool m_processed = false;
    bool m_shadow_processed = false;
    bool m_in_clipper = false;
    // After the fields every filing reads, which it keeps on one cache line.
    tvk::CellPlaces m_cell_places;
};
