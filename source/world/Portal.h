// Portal.h: an opening between two cells of a level's visibility structure.
//
// A portal is defined by a level mesh with the portal flag (ClipObject::MESH_FLAG_PORTAL). Its
// shape is a rectangle: the largest face of the mesh's model-space box (the x-y face wins a tie,
// then the y-z face), placed in the world by the mesh's matrix. For each of the two cells it
// joins, a `PORTAL_SIDE` holds that rectangle moved onto the cell's wall that best faces the side,
// and the cell; side 0's normal is the rectangle's normal N, side 1's is -N. A cell that wholly
// contains the portal mesh is its outer cell; a portal with only one side cell and an outer cell
// gives the outer cell the other side. A cell with no wall facing a side does not take that side.
//
// The visibility walks cross an open portal when the side rectangle facing them is not clipped,
// and narrow their planes to the rectangle (`ComputeClipPlanes`). A closed portal keeps its sides
// and cells; only the walks skip it. The open flag is the portal's checkpoint state.
//
// Owned by the world clipper; main thread once built.
#pragma once

#include "base/Types.h"
#include "foundation/math/Plane.h"
#include "foundation/math/Vector.h"

class Cell;
class ClipObject;
class UChunkFile;
class WorldClipper;
class scStream;

namespace tvk {
class ClipperRecordReader;
class ClipperRecordWriter;
}  // namespace tvk

struct PORTAL_SIDE {
    // The rectangle as seen from this side, in order around its edge.
    VECTOR3 corners[4]{};
    VECTOR3 normal{0.0f, 0.0f, 0.0f};
    Cell* cell = nullptr;
};

class Portal {
public:
    static constexpr int32_t PLANE_COUNT = 6;

    Portal();
    // Stores the clipper and builds the portal from the mesh (when not null); open.
    Portal(ClipObject* mesh, WorldClipper* clipper);
    virtual ~Portal();
    Portal(const Portal&) = delete;
    Portal& operator=(const Portal&) = delete;

    // Leaves both side cells and builds again from the object with the owner id; false when that
    // object is no longer a portal mesh with drawn geometry (the portal then joins nothing, for its
    // clipper to drop). The outer cell and the corners keep their values until the build replaces
    // them.
    bool RebuildPortal();

    // The side whose cell is the given one (side 0 first); null when neither is.
    const PORTAL_SIDE* GetPortalSide(const Cell* cell) const;
    const PORTAL_SIDE& GetSide(int32_t index) const { return m_sides[index & 1]; }
    Cell* GetPortalSideCell(int32_t index) const { return m_sides[index & 1].cell; }
    // The cell on the other side from the given one; null when the given one is on neither.
    Cell* GetNeighbourCell(const Cell* cell) const;
    // Forgets the cell wherever it is a side cell or the outer cell.
    void RemoveCell(Cell* cell);

    // Writes output planes 0 to 4 for a walk from `eye` through the rectangle `corners`: plane 0
    // the portal's plane keeping what lies beyond it, planes 1 to 4 the input planes (null for
    // none) that already cut off a whole edge, the rest built through the eye and an edge. The
    // caller fills plane 5.
    static void ComputeClipPlanes(const PLANE* in, PLANE* out, const VECTOR3& eye, const VECTOR3* corners);

    // ---- The portal record; 0, or -1 when it does not read whole (nothing kept then).
    int Save(UChunkFile* file, uint32_t);
    int Load(UChunkFile* file, uint32_t);
    void Save(tvk::ClipperRecordWriter& out) const;
    bool Load(tvk::ClipperRecordReader& in, WorldClipper* clipper);
    // The open flag.
    bool SaveState(scStream& stream);
    bool LoadState(scStream& stream);

    uint32_t GetOwnerID() const { return m_owner_id; }
    const VECTOR3& GetMin() const { return m_min; }
    const VECTOR3& GetMax() const { return m_max; }
    Cell* GetOuterCell() const { return m_outer_cell; }
    bool IsActive() const { return m_active; }
    void SetActive(bool active) { m_active = active; }
    bool IsProcessed() const { return m_processed; }
    void SetProcessed(bool processed) { m_processed = processed; }

private:
    void BuildPortal(ClipObject* mesh);
    // Moves the rectangle onto the cell's wall that best faces the side; false when no wall does.
    bool ProjectOntoWall(const Cell& cell, const VECTOR3* corners, const VECTOR3& normal, PORTAL_SIDE& side) const;
    void LeaveCells();

    WorldClipper* m_clipper = nullptr;
    uint32_t m_owner_id = tvk::kNone32;
    VECTOR3 m_min{0.0f, 0.0f, 0.0f};
    VECTOR3 m_max{0.0f, 0.0f, 0.0f};
    PORTAL_SIDE m_sides[2];
    Cell* m_outer_cell = nullptr;
    bool m_active = true;
    bool m_processed = false;
};
