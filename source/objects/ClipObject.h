// ClipObject.h: a placed object that the world clipper sorts into the level's cells.
//
// Carries the object's bounding volume (world space), the cells it occupies for drawing and for
// shadows (kept by the clipper, ClipperSeam.h), and two per-pass "processed" marks of the
// clipper and renderer. Every placement change of an object in the world re-sorts it into cells,
// unless it avoids the clipper (flag bit 7), which keeps its cells when it moves (but not when
// its base matrix is set). An object leaves its cells before it is deleted, so the clipper never
// keeps a pointer to a deleted object.
//
// Main thread.
#pragma once

#include "foundation/SimpleList.h"
#include "foundation/math/BoundingVolume.h"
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

    // Re-files the object in its cells (when in the world); `dynamic` also files it in the world's
    // dynamic-object list.
    void AssignObjectToCells(bool dynamic);
    void RemoveObjectFromCells(bool dynamic);

    SimpleListDynamic<Cell*, 1, 0>& GetCellList() { return m_cell_list; }
    SimpleListDynamic<Cell*, 1, 0>& GetShadowCellList() { return m_shadow_cell_list; }
    void Process(bool processed) { m_processed = processed; }
    bool Processed() const { return m_processed; }
    void ShadowProcess(bool processed) { m_shadow_processed = processed; }
    bool ShadowProcessed() const { return m_shadow_processed; }

private:
    // Removes the object from its cells and files it again, as a static clip object.
    void Resort();

    SimpleListDynamic<Cell*, 1, 0> m_cell_list;
    SimpleListDynamic<Cell*, 1, 0> m_shadow_cell_list;
    BOUNDING_VOLUME m_bounding_volume;
    bool m_processed = false;
    bool m_shadow_processed = false;
};
