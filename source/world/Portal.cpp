// Portal: building from the mesh, the sides and cells, the walks' clip planes, and the portal
// record and state.
#include "world/Portal.h"

#include "base/ByteOrder.h"
#include "foundation/math/BoundingVolume.h"
#include "foundation/math/Transform.h"
#include "foundation/scStream.h"
#include "objects/ClipObject.h"
#include "world/Cell.h"
#include "world/ClipperRecord.h"
#include "world/WorldClipper.h"

namespace {

// The faces of the model box by corner numbers (BOUNDING_VOLUME::GetVertex): x-y, y-z, x-z.
constexpr int kFaceXY[4] = {3, 2, 6, 7};
constexpr int kFaceYZ[4] = {2, 1, 5, 6};
constexpr int kFaceXZ[4] = {0, 1, 2, 3};
// Any face's area beats this.
constexpr float kNoFace = -10000000.0f;
constexpr uint32_t kNoCell = 0xFFFFFFFFu;

PLANE MakePlane(const VECTOR3& n, float d)
{
    PLANE plane;
    plane.n = n;
    plane.d = d;
    return plane;
}

int Wrap(int index) { return ((index % 4) + 4) % 4; }

ClipObject* PortalMesh(uint32_t id)
{
    BaseObject* object = BaseObject::GetObjectFromID(id);
    auto* mesh = object ? static_cast<ClipObject*>(object->DynamicCast(OT_CLIP_OBJECT)) : nullptr;
    if (!mesh || mesh->GetType() != OT_MESH || !(mesh->GetMeshFlags() & ClipObject::MESH_FLAG_PORTAL)) return nullptr;
    return mesh->HasDrawnGeometry() ? mesh : nullptr;
}

}  // namespace

Portal::Portal() = default;

Portal::Portal(ClipObject* mesh, WorldClipper* clipper) : m_clipper(clipper)
{
    if (mesh) BuildPortal(mesh);
}

Portal::~Portal() { LeaveCells(); }

void Portal::LeaveCells()
{
    for (PORTAL_SIDE& side : m_sides)
        if (side.cell) side.cell->RemovePortal(this);
    // A loaded record may have listed the portal in other cells too: none may keep it.
    if (m_clipper)
        for (Cell* cell : m_clipper->GetCellList()) cell->RemovePortal(this);
}

// ---- Building -----------------------------------------------------------------------------------

void Portal::BuildPortal(ClipObject* mesh)
{
    // 1: the owner and the world box.
    m_owner_id = mesh->GetID();
    const BOUNDING_VOLUME box = mesh->GetDrawnBoundingVolume();
    m_min = box.min;
    m_max = box.max;

    // 2-3: the largest face of the model box (a tie keeps the earlier face), in the world.
    const BOUNDING_VOLUME local = mesh->GetDrawnLocalBoundingVolume();
    const VECTOR3 size = local.max - local.min;
    const int* face = kFaceXY;
    float best = kNoFace;
    if (size.x * size.y > best) best = size.x * size.y;
    if (size.z * size.y > best) {
        face = kFaceYZ;
        best = size.z * size.y;
    }
    if (size.x * size.z > best) face = kFaceXZ;
    const MATRIX4 matrix = mesh->GetDrawnMeshMatrix();
    VECTOR3 corners[4];
    for (int k = 0; k < 4; ++k) mtTransform(matrix, local.GetVertex(face[k]), corners[k]);

    // 4: the normal.
    const VECTOR3 normal = Normalize(CrossProduct(corners[1] - corners[0], corners[2] - corners[0]));
    m_sides[0].normal = normal;
    m_sides[1].normal = normal * -1.0f;

    // 5: the outer cell, and the cells on either side.
    if (m_clipper) {
        const VECTOR3 centre = (m_min + m_max) * 0.5f;
        for (Cell* cell : m_clipper->GetCellList()) {
            if (cell->IsInsideCellPreciseWhole(mesh)) {
                m_outer_cell = cell;
                cell->SetOuterCell(true);
                continue;
            }
            if (!cell->IsInsideCellPrecise(mesh)) continue;
            const VECTOR3 cell_centre = (cell->GetMin() + cell->GetMax()) * 0.5f;
            PORTAL_SIDE& side = m_sides[mtDot(cell_centre - centre, normal) > 0.0f ? 0 : 1];
            if (ProjectOntoWall(*cell, corners, normal, side)) side.cell = cell;
        }
    }

    // 6: one side cell and an outer cell: the outer cell is the other side.
    const bool has0 = m_sides[0].cell != nullptr, has1 = m_sides[1].cell != nullptr;
    if (has0 != has1 && m_outer_cell) {
        PORTAL_SIDE& empty = m_sides[has0 ? 1 : 0];
        const PORTAL_SIDE& filled = m_sides[has0 ? 0 : 1];
        for (int k = 0; k < 4; ++k) empty.corners[k] = filled.corners[k];
        empty.cell = m_outer_cell;
    }

    // 7: the cells know the portal.
    for (PORTAL_SIDE& side : m_sides)
        if (side.cell) side.cell->AddPortal(this);
}

bool Portal::ProjectOntoWall(const Cell& cell, const VECTOR3* corners, const VECTOR3& normal, PORTAL_SIDE& side) const
{
    const PLANE* planes = cell.GetPlanes();
    int32_t wall = -1;
    float best = -1.0f;
    for (int32_t i = 0; i < cell.GetPlaneCount(); ++i) {
        const float facing = mtDot(planes[i].n, side.normal);
        if (facing > best) {
            best = facing;
            wall = i;
        }
    }
    if (wall < 0) return false;
    const PLANE& plane = planes[wall];
    const float q = mtDot(plane.n, normal);
    // Parallel to the wall: that corner keeps its old value.
    if (q == 0.0f) return true;
    for (int k = 0; k < 4; ++k) {
        const float distance = plane.GetDistance(corners[k]);
        side.corners[k] = corners[k] - normal * (distance * mtDot(plane.n, plane.n) / q);
    }
    return true;
}

bool Portal::RebuildPortal()
{
    for (PORTAL_SIDE& side : m_sides) {
        if (side.cell) side.cell->RemovePortal(this);
        side.cell = nullptr;
    }
    ClipObject* mesh = PortalMesh(m_owner_id);
    if (!mesh) return false;
    BuildPortal(mesh);
    return true;
}

const PORTAL_SIDE* Portal::GetPortalSide(const Cell* cell) const
{
    if (m_sides[0].cell == cell) return &m_sides[0];
    if (m_sides[1].cell == cell) return &m_sides[1];
    return nullptr;
}

Cell* Portal::GetNeighbourCell(const Cell* cell) const
{
    if (m_sides[0].cell == cell) return m_sides[1].cell;
    if (m_sides[1].cell == cell) return m_sides[0].cell;
    return nullptr;
}

void Portal::RemoveCell(Cell* cell)
{
    for (PORTAL_SIDE& side : m_sides)
        if (side.cell == cell) side.cell = nullptr;
    if (m_outer_cell == cell) m_outer_cell = nullptr;
}

// ---- Clip planes --------------------------------------------------------------------------------

void Portal::ComputeClipPlanes(const PLANE* in, PLANE* out, const VECTOR3& eye, const VECTOR3* corners)
{
    // 1: the portal's plane, turned so that it keeps what lies beyond the portal from the eye.
    const VECTOR3 n = Normalize(CrossProduct(corners[3] - corners[0], corners[1] - corners[0]));
    const float d = -mtDot(n, corners[0]);
    int flip = 0;
    if (mtDot(n, eye) + d < 0.0f) {
        out[0] = MakePlane(n, d);
    } else {
        out[0] = MakePlane(n * -1.0f, -d);
        flip = 1;
    }

    // 2: an input side plane that already cuts off a whole edge (edge j runs from corner j - 1 to
    // corner j) stays, and that edge is spent.
    bool spent[4] = {false, false, false, false};
    bool kept[5] = {false, false, false, false, false};
    if (in) {
        for (int i = 1; i <= 4; ++i)
            for (int j = 0; j < 4; ++j)
                if (in[i].GetDistance(corners[Wrap(j - 1)]) < 0.0f && in[i].GetDistance(corners[j]) < 0.0f) {
                    kept[i] = true;
                    spent[j] = true;
                    break;
                }
    }

    // 3: the other planes pass through the eye and the next edge not spent.
    for (int i = 1; i <= 4; ++i) {
        if (kept[i]) {
            out[i] = in[i];
            continue;
        }
        for (int j = 0; j < 4; ++j) {
            if (spent[j]) continue;
            const VECTOR3& p = corners[Wrap(j - flip)];
            const VECTOR3& r = corners[Wrap(j - (1 - flip))];
            const VECTOR3 normal = Normalize(CrossProduct(p - eye, r - eye));
            out[i] = MakePlane(normal, -mtDot(normal, eye));
            spent[j] = true;
            break;
        }
    }
}

// ---- The portal record and state ----------------------------------------------------------------

int Portal::Save(UChunkFile* file, uint32_t)
{
    tvk::ClipperRecordWriter out(file);
    Save(out);
    return 0;
}

int Portal::Load(UChunkFile* file, uint32_t)
{
    tvk::ClipperRecordReader in(file);
    return Load(in, m_clipper) ? 0 : -1;
}

void Portal::Save(tvk::ClipperRecordWriter& out) const
{
    const auto corners = [&](const PORTAL_SIDE& side) {
        uint8_t bytes[48];
        for (int k = 0; k < 4; ++k)
            for (int c = 0; c < 3; ++c) tvk::StoreLEFloat(bytes + 12 * k + 4 * c, side.corners[k][c]);
        out.Array(bytes, sizeof bytes);
    };
    const auto cell_id = [](const Cell* cell) { return cell ? cell->GetOwnerID() : kNoCell; };
    out.U32(m_owner_id);
    out.Vector(m_min);
    out.Vector(m_max);
    for (const PORTAL_SIDE& side : m_sides) {
        corners(side);
        out.Vector(side.normal);
        out.U32(cell_id(side.cell));
    }
    out.U32(cell_id(m_outer_cell));
    out.Flag(m_active);
    out.Flag(m_processed);
    if (m_clipper)
        for (Cell* cell : m_clipper->GetCellList())
            if (cell->GetPortalList().Find(const_cast<Portal*>(this)) >= 0) out.U32(cell->GetOwnerID());
    out.U32(kNoCell);
}

bool Portal::Load(tvk::ClipperRecordReader& in, WorldClipper* clipper)
{
    uint32_t owner = 0, side_cells[2] = {0, 0}, outer = 0;
    VECTOR3 min, max;
    PORTAL_SIDE sides[2];
    bool active = true, processed = false;  // the processed mark is read and dropped
    if (!in.U32(owner) || !in.Vector(min) || !in.Vector(max)) return false;
    for (int s = 0; s < 2; ++s) {
        uint8_t bytes[48];
        if (!in.Array(bytes, sizeof bytes) || !in.Vector(sides[s].normal) || !in.U32(side_cells[s])) return false;
        for (int k = 0; k < 4; ++k)
            for (int c = 0; c < 3; ++c) sides[s].corners[k][c] = tvk::LoadLEFloat(bytes + 12 * k + 4 * c);
    }
    if (!in.U32(outer) || !in.Flag(active) || !in.Flag(processed)) return false;
    // The cells that list the portal, up to -1 or the end of the record.
    std::vector<uint32_t> listed;
    for (uint32_t id = 0; !in.AtEnd();) {
        if (!in.U32(id)) return false;
        if (id == kNoCell) break;
        listed.push_back(id);
    }

    LeaveCells();
    m_clipper = clipper;
    m_owner_id = owner;
    m_min = min;
    m_max = max;
    const auto find = [&](uint32_t id) { return clipper && id != kNoCell ? clipper->GetCellByOwnerID(id) : nullptr; };
    for (int s = 0; s < 2; ++s) {
        m_sides[s] = sides[s];
        m_sides[s].cell = find(side_cells[s]);
    }
    m_outer_cell = find(outer);
    m_active = active;
    // The mark belongs to a walk in progress: one stored set would close the portal for good.
    m_processed = false;
    for (uint32_t id : listed)
        if (Cell* cell = find(id)) cell->AddPortal(this);
    return true;
}

bool Portal::SaveState(scStream& stream)
{
    stream.WriteFlag(m_active);
    return true;
}

bool Portal::LoadState(scStream& stream) { return stream.ReadFlag(m_active); }
