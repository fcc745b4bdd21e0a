// Cell.h: one convex region of a level's visibility structure.
//
// A cell is defined by a level mesh with the cell flag (ClipObject::MESH_FLAG_CELL): it takes the
// mesh's world box and the planes of its drawn geometry's convex hull (a point is inside when
// n . p + d >= 0 for every plane). Cells are owned by the world clipper (WorldClipper.h), joined by
// portals (Portal.h), and keep the objects that lie in them, sorted by kind: lights (decided by
// their links to cell meshes), triggers, coronas, and every other clip object in the object list
// and the cell's object tree (CellTree.h); geometric objects whose shadow reaches into the cell
// are kept on the shadow side. Every insertion also appends the cell to the object's cell list (or
// shadow cell list) and every removal takes it out again, so an object always knows its cells.
// Removal finds an object in whichever list holds it, so an object can leave its cells while it
// is being deleted. Each entry of the object and shadow lists (and of the tree) leaves its slot in
// the object's places (objects/CellPlaces.h), so removal goes straight to it instead of searching
// lists that hold every object of the cell. A cell that wholly contains a portal mesh is an outer cell; the cells behind
// that portal are its inner cells.
//
// The visibility walks (VisibilityWalks.cpp) run their per-cell steps here.
//
// A cell's record (`Save`/`Load`) is part of the clipper's "WorldClipper" chunk (ClipperRecord.h:
// a chunk file's arrays, or the data streamer's bytes). A loaded cell has no tree, so the walks
// find no objects in it until it is rebuilt.
//
// Built on the map-loading task while no walk runs; everything later on the main thread.
#pragma once

#include <memory>
#include <vector>

#include "foundation/SimpleList.h"
#include "foundation/math/Plane.h"
#include "world/CellTree.h"

class BaseObject;
class BaseTrigger;
class ClipObject;
class Portal;
class UChunkFile;
class WorldClipper;
class scStream;

namespace tvk {
class ClipperRecordReader;
class ClipperRecordWriter;
struct VisibilityWalk;

// What placing an object in cells reads of it, worked out once for all the cells it is filed in.
struct CellFiling {
    // `shadow_direction` is that of the clipper whose cells take the object.
    CellFiling(ClipObject* object, const VECTOR3& shadow_direction);

    ClipObject* object;
    // Its box (null for an object without one), and whether the box's corners are finite.
    BOUNDING_VOLUME* box;
    bool finite = false;
    // The shadow side: the box's extrusion along the shadow direction, the box swept by it, and
    // whether the moved corners are finite too.
    VECTOR3 extrusion{0.0f, 0.0f, 0.0f};
    BOUNDING_VOLUME swept;
    bool swept_finite = false;
    int32_t links;
    // Whether it takes shadow entries (a geometric object).
    bool geometric;
};

}  // namespace tvk

class Cell {
public:
    // All lists empty; nothing else is set (the record form, filled by `Load`).
    Cell();
    // Stores the clipper and builds the cell from the mesh (when not null).
    Cell(ClipObject* mesh, WorldClipper* clipper);
    virtual ~Cell();
    Cell(const Cell&) = delete;
    Cell& operator=(const Cell&) = delete;

    // Builds the cell again from the object with its owner id; false when that object is no
    // longer a cell mesh with drawn geometry (the cell is then left empty, for its clipper to drop).
    bool RebuildCell();

    // ---- Inside tests
    bool IsInsideCell(ClipObject* object);
    bool IsInsideCellNoBV(ClipObject* object) const;
    bool IsInsideCellPrecise(ClipObject* object) const;
    bool IsInsideCellPreciseWhole(ClipObject* object) const;
    bool IsShadowInsideCell(ClipObject* object) const;
    // Whether the point passes every plane.
    bool IsPointInside(const VECTOR3& point) const;

    // ---- Placing objects whose box is already known to overlap the cell
    void AssignObject(ClipObject* object);
    void AssignShadowObject(ClipObject* object);
    // The same with what they read of the object worked out already.
    void FileObject(const tvk::CellFiling& filing);
    void FileShadow(const tvk::CellFiling& filing);
    // The same for an object without links whose box (or swept box), finite, is known to meet the
    // cell's box, in a cell whose planes hold its faces: only the planes are left to decide.
    void FileMeetingObject(const tvk::CellFiling& filing);
    void FileMeetingShadow(const tvk::CellFiling& filing);
    void AddToObjectList(ClipObject* object);
    void AddToShadowObjectList(ClipObject* object);
    void RemoveFromObjectList(ClipObject* object);
    void RemoveFromShadowObjectList(ClipObject* object);
    // Whether any link of the object (any direction) names this cell's mesh.
    bool IsLinkedToOwner(const BaseObject* object) const;

    void AddPortal(Portal* portal);
    void RemovePortal(Portal* portal);

    // ---- The cell record; 0, or -1 when a record does not read whole (nothing kept then).
    int Save(UChunkFile* file, uint32_t);
    int Load(UChunkFile* file, uint32_t);
    void Save(tvk::ClipperRecordWriter& out) const;
    bool Load(tvk::ClipperRecordReader& in, WorldClipper* clipper);
    bool SaveState(scStream&) { return true; }
    bool LoadState(scStream&) { return true; }

    // ---- Accessors
    uint32_t GetOwnerID() const { return m_owner_id; }
    const VECTOR3& GetMin() const { return m_min; }
    const VECTOR3& GetMax() const { return m_max; }
    int32_t GetPlaneCount() const { return int32_t(m_planes.size()); }
    const PLANE* GetPlanes() const { return m_planes.data(); }
    // Whether the planes hold the box's faces, so that a finite box that misses the cell's box is
    // outside them.
    bool PlanesHoldFaces() const { return m_faces != 0; }
    CELL_TREE_NODE* GetObjectTree() const { return m_tree.get(); }
    bool IsVisible() const { return m_visible; }
    void SetVisible(bool visible) { m_visible = visible; }
    bool IsSearched() const { return m_searched; }
    void SetSearched(bool searched) { m_searched = searched; }
    bool IsOuterCell() const { return m_outer_cell; }
    void SetOuterCell(bool outer) { m_outer_cell = outer; }
    SimpleListDynamic<ClipObjectData, 4, 0>& GetObjectList() { return m_objects; }
    SimpleListDynamic<ClipObjectData, 4, 0>& GetShadowObjectList() { return m_shadow_objects; }
    SimpleListDynamic<ClipObject*, 4, 0>& GetLightList() { return m_lights; }
    SimpleListDynamic<BaseTrigger*, 4, 0>& GetTriggerList() { return m_triggers; }
    SimpleListDynamic<ClipObject*, 4, 0>& GetCoronaList() { return m_coronas; }
    SimpleListDynamic<Portal*, 4, 0>& GetPortalList() { return m_portals; }

    // ---- Per-cell steps of the visibility walks (VisibilityWalks.cpp): what the cell itself
    // gives a walk; the walk crosses the portals.
    void ClipObjectsToCamera(tvk::VisibilityWalk& walk, const PLANE* planes, int32_t count);
    void ClipObjectsToMirror(tvk::VisibilityWalk& walk, const PLANE* planes, int32_t count);
    // False when the light's links keep it out of this cell (nothing of the cell is visited).
    bool ClipObjectsToLight(tvk::VisibilityWalk& walk, ClipObject* light, const PLANE* planes, int32_t count);

private:
    void BuildCell(ClipObject* mesh);
    // Takes the cell out of every object's reverse lists and out of its portals, frees the tree
    // and the planes and empties every list.
    void Unlink();
    // Appends {object, box} to the shadow side and the cell to the object's shadow cell list.
    void AppendShadow(ClipObject* object);
    // The light's links decide: added unless a link of direction 1 names this cell's mesh, or a
    // link of another direction names another cell mesh first.
    bool TakesLight(ClipObject* light) const;
    // The clipper's shadow direction (none without a clipper).
    VECTOR3 ShadowDirection() const;
    // What the plane test would answer for the box (or the filing's swept box) when the box test
    // tells it: 0 clipped, 1 passes, -1 when only the plane test can tell.
    int32_t PlanesByBox(const BOUNDING_VOLUME& box, bool finite) const;
    // Whether the object already lies in a cell (or shadow cell) with a portal that has an outer
    // cell: an outer cell does not take it again.
    static bool HasCellWithOuterPortal(const SimpleListDynamic<Cell*, 1, 0>& cells);

    WorldClipper* m_clipper = nullptr;
    uint32_t m_owner_id = tvk::kNone32;
    VECTOR3 m_min{0.0f, 0.0f, 0.0f};
    VECTOR3 m_max{0.0f, 0.0f, 0.0f};
    std::vector<PLANE> m_planes;
    // How far the planes are the cell box's faces: 0 not; 1 they hold each face or an axis plane
    // inside it, so a finite box that misses the cell box is beyond one of them; 2 they are just
    // the six faces, so one that meets it passes them all. Placing then needs the box test alone.
    int32_t m_faces = 0;
    std::unique_ptr<CELL_TREE_NODE> m_tree;
    bool m_visible = false;
    bool m_searched = false;
    bool m_outer_cell = false;
    SimpleListDynamic<ClipObjectData, 4, 0> m_objects;
    SimpleListDynamic<ClipObjectData, 4, 0> m_shadow_objects;
    SimpleListDynamic<ClipObject*, 4, 0> m_lights;
    // Lights whose links keep them out of the light list: they still list the cell, so the cell
    // must know them to take itself out of their lists when it goes.
    SimpleListDynamic<ClipObject*, 4, 0> m_kept_out_lights;
    SimpleListDynamic<BaseTrigger*, 4, 0> m_triggers;
    SimpleListDynamic<ClipObject*, 4, 0> m_coronas;
    SimpleListDynamic<Portal*, 4, 0> m_portals;
};
