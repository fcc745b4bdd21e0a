// Cell: building, the inside tests, placing and removing objects, and the cell record.
#include "world/Cell.h"

#include <algorithm>
#include <cmath>

#include "foundation/math/Clip.h"
#include "foundation/math/Intersect.h"
#include "objects/BaseTrigger.h"
#include "objects/ClipObject.h"
#include "objects/PrefabPosition.h"
#include "world/ClipObjectKinds.h"
#include "world/ClipperRecord.h"
#include "world/Portal.h"
#include "world/WorldClipper.h"

namespace {

using namespace tvk::clipper;

// Meshes with any of these flags are never placed in cells.
constexpr uint32_t kNotPlacedMeshFlags =
    ClipObject::MESH_FLAG_CELL | ClipObject::MESH_FLAG_PORTAL | ClipObject::MESH_FLAGS_NOT_CLIPPED;

bool IsCellMesh(BaseObject* object)
{
    ClipObject* clip = AsClipObject(object);
    return clip && IsMesh(clip) && (clip->GetMeshFlags() & ClipObject::MESH_FLAG_CELL);
}

// A clip object that cell building places: anything but a mesh that is itself a cell or a portal
// or is kept out of clipping.
bool IsPlaceable(ClipObject* object)
{
    return object && !(IsMesh(object) && (object->GetMeshFlags() & kNotPlacedMeshFlags));
}

template <class T>
int32_t FindObject(const SimpleListDynamic<T*, 4, 0>& list, const ClipObject* object)
{
    for (int32_t i = 0; i < list.GetCount(); ++i)
        if (static_cast<const ClipObject*>(list[i]) == object) return i;
    return -1;
}

// The object's first entry in the cell's list of that side (its places say where its entries are),
// -1 when it has none.
int32_t FirstEntry(const ClipObject* object, const Cell* cell, bool shadow)
{
    const tvk::CellPlaces& places = const_cast<ClipObject*>(object)->GetCellPlaces();
    int32_t first = -1;
    for (int32_t i = 0; i < places.GetCount(); ++i)
        if (places[i].holder == cell && places[i].shadow == shadow && (first < 0 || places[i].index < first)) first = places[i].index;
    return first;
}

// Appends the entry to one of the cell's lists and leaves its place with the object.
void AppendEntry(SimpleListDynamic<ClipObjectData, 4, 0>& list, const Cell* cell, bool shadow, ClipObject* object)
{
    const int32_t index = list.Add({object, object->GetBoundingVolume()});
    object->GetCellPlaces().Add(cell, cell, index, shadow);
}

// Removes entry i of one of the cell's lists, the last entry taking its slot.
void TakeOutEntry(SimpleListDynamic<ClipObjectData, 4, 0>& list, const Cell* cell, bool shadow, int32_t i)
{
    const int32_t last = list.GetCount() - 1;
    list[i].object->GetCellPlaces().Remove(cell, shadow, i);
    if (i != last) list[last].object->GetCellPlaces().Move(cell, shadow, last, cell, i);
    list.RemoveAtUnordered(i);
}

// Cell::m_faces.
constexpr int32_t kFacesNotHeld = 0;
constexpr int32_t kFacesHeld = 1;
constexpr int32_t kPlanesAreFaces = 2;

// How far the planes are the box's faces. A plane along an axis that keeps nothing beyond a face
// holds that face: a box beyond the face is beyond the plane too, exactly, as the plane's other
// two components only add zeros to the distance (for finite coordinates). When the planes are just
// the six faces, exactly, a finite box passes them exactly when it meets the cell box.
int32_t FacesOfBox(const std::vector<PLANE>& planes, const VECTOR3& min, const VECTOR3& max)
{
    bool held[6] = {};
    int32_t on_faces = 0;
    for (const PLANE& plane : planes)
        for (int32_t axis = 0; axis < 3; ++axis) {
            if (plane.n[(axis + 1) % 3] != 0.0f || plane.n[(axis + 2) % 3] != 0.0f) continue;
            // n = +axis keeps coordinates >= -d; n = -axis keeps coordinates <= d.
            if (plane.n[axis] == 1.0f && -plane.d >= min[axis]) {
                held[2 * axis] = true;
                on_faces += -plane.d == min[axis] ? 1 : 0;
            }
            if (plane.n[axis] == -1.0f && plane.d <= max[axis]) {
                held[2 * axis + 1] = true;
                on_faces += plane.d == max[axis] ? 1 : 0;
            }
        }
    for (bool face : held)
        if (!face) return kFacesNotHeld;
    return planes.size() == 6 && on_faces == 6 ? kPlanesAreFaces : kFacesHeld;
}

bool IsFinite(const VECTOR3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

tvk::CellFiling::CellFiling(ClipObject* filed, const VECTOR3& shadow_direction)
    : object(filed), box(filed->GetBoundingVolume()), links(filed->GetLinkedObjectsCount()),
      geometric(filed->DynamicCast(OT_GEOMETRIC_OBJECT) != nullptr)
{
    if (!box) return;
    finite = IsFinite(box->min) && IsFinite(box->max);
    extrusion = shadow_direction * ((box->max.y - box->min.y + 3.0f) * 3.0f);
    const VECTOR3 moved_min = box->min + extrusion;
    const VECTOR3 moved_max = box->max + extrusion;
    swept = *box;
    mtBoxMinMax(moved_min, moved_max, swept.min, swept.max);
    swept_finite = finite && IsFinite(moved_min) && IsFinite(moved_max);
}

Cell::Cell() = default;

Cell::Cell(ClipObject* mesh, WorldClipper* clipper) : m_clipper(clipper)
{
    if (mesh) BuildCell(mesh);
}

Cell::~Cell() { Unlink(); }

// ---- Building -----------------------------------------------------------------------------------

void Cell::BuildCell(ClipObject* mesh)
{
    // 1-3: the mesh's box and hull planes; a tree over the box.
    m_owner_id = mesh->GetID();
    const BOUNDING_VOLUME box = mesh->GetDrawnBoundingVolume();
    m_min = box.min;
    m_max = box.max;
    mesh->ComputeConvexHull(m_planes);
    m_faces = FacesOfBox(m_planes, m_min, m_max);
    if (m_clipper) m_clipper->CellChanged();
    m_tree = std::make_unique<CELL_TREE_NODE>(m_clipper);
    m_tree->min = m_min;
    m_tree->max = m_max;
    if (!m_clipper) return;

    // 4: the portals this box overlaps look at the cells again.
    m_clipper->RebuildPortalsOverlapping(m_min, m_max);

    // 5: the world's objects that lie in the cell, or whose shadow reaches into it.
    for (BaseObject* candidate : m_clipper->GetWorldObjects()) {
        ClipObject* object = AsClipObject(candidate);
        if (!IsPlaceable(object)) continue;
        bool in_cell = false;
        if (IsInsideCell(object)) {
            for (Portal* portal : m_portals)
                if (Cell* outer = portal->GetOuterCell()) outer->RemoveFromObjectList(object);
            // An outer cell leaves an object to the inner cell that holds it.
            if (!(m_outer_cell && HasCellWithOuterPortal(object->GetCellList()))) {
                AddToObjectList(object);
                in_cell = true;
            }
        }
        if (!in_cell && !IsShadowInsideCell(object)) continue;
        for (Portal* portal : m_portals)
            if (Cell* outer = portal->GetOuterCell()) outer->RemoveFromShadowObjectList(object);
        if (m_outer_cell && HasCellWithOuterPortal(object->GetShadowCellList())) continue;
        if (object->DynamicCast(OT_GEOMETRIC_OBJECT)) AppendShadow(object);
    }

    // 6: what the cell mesh links to is in the cell wherever it stands (a prefab placement brings
    // its children).
    const auto contribute = [&](BaseObject* target) {
        ClipObject* object = AsClipObject(target);
        if (!IsPlaceable(object)) return;
        AddToObjectList(object);
        if (object->DynamicCast(OT_GEOMETRIC_OBJECT)) AppendShadow(object);
    };
    for (int32_t i = 0; i < mesh->GetLinkedObjectsCount(); ++i) {
        BaseObject* target = BaseObject::GetObjectFromID(uint32_t(mesh->GetLinkedObjectID(i)));
        if (!target) continue;
        if (!target->IsPrefab()) {
            contribute(target);
            continue;
        }
        auto* prefab = static_cast<PrefabPosition*>(target->DynamicCast(OT_PREFAB_POSITION));
        for (int32_t c = 0; prefab && c < prefab->GetChildObjectsCount(); ++c) contribute(prefab->GetChildObject(c));
    }
}

bool Cell::RebuildCell()
{
    Unlink();
    ClipObject* mesh = AsClipObject(BaseObject::GetObjectFromID(m_owner_id));
    if (!IsCellMesh(mesh) || !mesh->HasDrawnGeometry()) return false;
    BuildCell(mesh);
    return true;
}

void Cell::Unlink()
{
    // Every object of the tree has an entry in a flat list too.
    for (const SimpleListDynamic<ClipObjectData, 4, 0>* list : {&m_objects, &m_shadow_objects})
        for (const ClipObjectData& entry : *list) {
            entry.object->GetCellPlaces().RemoveOwner(this);
            if (m_tree) entry.object->GetCellPlaces().RemoveOwner(m_tree.get());
        }
    m_tree.reset();
    m_planes.clear();
    m_faces = kFacesNotHeld;
    if (m_clipper) m_clipper->CellChanged();
    for (const ClipObjectData& entry : m_objects) entry.object->GetCellList().Remove(this);
    for (const ClipObjectData& entry : m_shadow_objects) entry.object->GetShadowCellList().Remove(this);
    for (ClipObject* light : m_lights) light->GetCellList().Remove(this);
    for (ClipObject* light : m_kept_out_lights) light->GetCellList().Remove(this);
    for (BaseTrigger* trigger : m_triggers) trigger->GetCellList().Remove(this);
    for (ClipObject* corona : m_coronas) corona->GetCellList().Remove(this);
    for (Portal* portal : m_portals) portal->RemoveCell(this);
    m_objects.Clear();
    m_shadow_objects.Clear();
    m_lights.Clear();
    m_kept_out_lights.Clear();
    m_triggers.Clear();
    m_coronas.Clear();
    m_portals.Clear();
}

bool Cell::HasCellWithOuterPortal(const SimpleListDynamic<Cell*, 1, 0>& cells)
{
    for (Cell* cell : cells)
        for (Portal* portal : cell->m_portals)
            if (portal->GetOuterCell()) return true;
    return false;
}

// ---- Inside tests -------------------------------------------------------------------------------

bool Cell::IsPointInside(const VECTOR3& point) const { return !mtClipSphere(point, 0.0f, m_planes.data(), GetPlaneCount()); }

bool Cell::IsInsideCellNoBV(ClipObject* object) const { return IsPointInside(object->GetPosition()); }

bool Cell::IsInsideCell(ClipObject* object)
{
    const BOUNDING_VOLUME* box = object->GetBoundingVolume();
    if (!box) return mtPointInBox(m_min, m_max, object->GetPosition()) && IsInsideCellNoBV(object);
    if (!mtBoxBoxIntersect(box->min, box->max, m_min, m_max)) return false;
    if (mtClipBoundingVolume(*box, m_planes.data(), GetPlaneCount())) return false;
    // Anything but a mesh is inside once its box is; a mesh only when its drawn geometry is.
    return !IsMesh(object) || IsInsideCellPrecise(object);
}

bool Cell::IsInsideCellPrecise(ClipObject* object) const
{
    return IsMesh(object) && object->HasDrawnGeometry() && object->GetDrawnMeshCount() > 0 &&
           object->IsInsideConvexHull(m_planes.data(), GetPlaneCount(), false);
}

bool Cell::IsInsideCellPreciseWhole(ClipObject* object) const
{
    return IsMesh(object) && object->HasDrawnGeometry() && object->GetDrawnMeshCount() > 0 &&
           object->IsInsideConvexHull(m_planes.data(), GetPlaneCount(), true);
}

VECTOR3 Cell::ShadowDirection() const { return m_clipper ? m_clipper->GetShadowDirection() : VECTOR3(0.0f, 0.0f, 0.0f); }

bool Cell::IsShadowInsideCell(ClipObject* object) const
{
    const tvk::CellFiling filing(object, ShadowDirection());
    if (!filing.box) return false;
    return mtBoxBoxIntersect(filing.swept.min, filing.swept.max, m_min, m_max) &&
           !mtClipExtrudedBoundingVolume(*filing.box, filing.extrusion, m_planes.data(), GetPlaneCount());
}

// ---- Placing and removing -----------------------------------------------------------------------

bool Cell::IsLinkedToOwner(const BaseObject* object) const
{
    for (int32_t i = 0; i < object->GetLinkedObjectsCount(); ++i)
        if (uint32_t(object->GetLinkedObjectID(i)) == m_owner_id) return true;
    return false;
}

int32_t Cell::PlanesByBox(const BOUNDING_VOLUME& box, bool finite) const
{
    // The plane test reads corners of the box (and of the moved box): all must be finite.
    if (m_faces == kFacesNotHeld || !finite) return -1;
    if (!mtBoxBoxIntersect(box.min, box.max, m_min, m_max)) return 0;
    return m_faces == kPlanesAreFaces ? 1 : -1;
}

void Cell::AssignObject(ClipObject* object) { FileObject(tvk::CellFiling(object, ShadowDirection())); }

void Cell::AssignShadowObject(ClipObject* object) { FileShadow(tvk::CellFiling(object, ShadowDirection())); }

void Cell::FileObject(const tvk::CellFiling& filing)
{
    ClipObject* object = filing.object;
    if (filing.links != 0 && IsLinkedToOwner(object)) {
        AddToObjectList(object);
        return;
    }
    const BOUNDING_VOLUME* box = filing.box;
    if (!box) {
        if (IsInsideCellNoBV(object)) AddToObjectList(object);
        return;
    }
    const int32_t by_box = PlanesByBox(*box, filing.finite);
    if (by_box >= 0 ? by_box == 1 : !mtClipBoundingVolume(*box, m_planes.data(), GetPlaneCount())) AddToObjectList(object);
}

void Cell::FileShadow(const tvk::CellFiling& filing)
{
    ClipObject* object = filing.object;
    const bool linked = filing.links != 0 && IsLinkedToOwner(object);
    if (!linked) {
        const BOUNDING_VOLUME* box = filing.box;
        if (!box) {
            if (!IsInsideCellNoBV(object)) return;
        } else {
            const int32_t by_box = PlanesByBox(filing.swept, filing.swept_finite);
            if (by_box >= 0 ? by_box == 0 : mtClipExtrudedBoundingVolume(*box, filing.extrusion, m_planes.data(), GetPlaneCount()))
                return;
        }
    }
    if (filing.geometric) AppendShadow(object);
}

void Cell::FileMeetingObject(const tvk::CellFiling& filing)
{
    if (m_faces == kPlanesAreFaces || !mtClipBoundingVolume(*filing.box, m_planes.data(), GetPlaneCount())) AddToObjectList(filing.object);
}

void Cell::FileMeetingShadow(const tvk::CellFiling& filing)
{
    if (m_faces != kPlanesAreFaces && mtClipExtrudedBoundingVolume(*filing.box, filing.extrusion, m_planes.data(), GetPlaneCount()))
        return;
    if (filing.geometric) AppendShadow(filing.object);
}

bool Cell::TakesLight(ClipObject* light) const
{
    bool kept_out = false;
    for (int32_t i = 0; i < light->GetLinkedObjectsCount(); ++i) {
        const uint32_t id = uint32_t(light->GetLinkedObjectID(i));
        if (light->GetLinkDirection(i) == BaseObject::CONST_LINK_DIR_OUT) {
            if (id == m_owner_id) return false;
            continue;
        }
        if (!IsCellMesh(BaseObject::GetObjectFromID(id))) continue;
        if (id == m_owner_id) return true;
        kept_out = true;
    }
    return !kept_out;
}

void Cell::AddToObjectList(ClipObject* object)
{
    // A mesh, the common case, is never a light, a trigger or a corona.
    const bool mesh = IsMesh(object);
    if (!mesh && object->DynamicCast(OT_BASE_LIGHT)) {
        if (TakesLight(object)) m_lights.Add(object);
        else m_kept_out_lights.Add(object);
    } else if (BaseObject* trigger = mesh ? nullptr : object->DynamicCast(OT_BASE_TRIGGER)) {
        m_triggers.Add(static_cast<BaseTrigger*>(trigger));
    } else if (object->GetType() == OT_CORONA) {
        m_coronas.Add(object);
    } else {
        AppendEntry(m_objects, this, false, object);
        if (m_tree) m_tree->InsertObject({object, object->GetBoundingVolume()});
    }
    // A light its links keep out still knows the cell.
    object->GetCellList().Add(this);
}

void Cell::AppendShadow(ClipObject* object)
{
    AppendEntry(m_shadow_objects, this, true, object);
    if (m_tree) m_tree->InsertShadow({object, object->GetBoundingVolume()});
    object->GetShadowCellList().Add(this);
}

void Cell::AddToShadowObjectList(ClipObject* object)
{
    if (object->DynamicCast(OT_GEOMETRIC_OBJECT)) AppendShadow(object);
}

void Cell::RemoveFromObjectList(ClipObject* object)
{
    // An object is only in the list of its kind, so the lists are searched rather than the kind
    // asked: the object may be part-way through its destruction.
    int32_t index = -1;
    if ((index = FindObject(m_lights, object)) >= 0) {
        m_lights.RemoveAt(index);
    } else if ((index = FindObject(m_kept_out_lights, object)) >= 0) {
        m_kept_out_lights.RemoveAt(index);
    } else if ((index = FindObject(m_triggers, object)) >= 0) {
        m_triggers.RemoveAt(index);
    } else if ((index = FindObject(m_coronas, object)) >= 0) {
        m_coronas.RemoveAt(index);
    } else {
        const int32_t entry = FirstEntry(object, this, false);
        if (entry >= 0) TakeOutEntry(m_objects, this, false, entry);
        if (m_tree) m_tree->RemoveObject(object);
    }
    object->GetCellList().Remove(this);
}

void Cell::RemoveFromShadowObjectList(ClipObject* object)
{
    const int32_t entry = FirstEntry(object, this, true);
    if (entry >= 0) TakeOutEntry(m_shadow_objects, this, true, entry);
    if (m_tree) m_tree->RemoveShadow(object);
    object->GetShadowCellList().Remove(this);
}

void Cell::AddPortal(Portal* portal)
{
    if (m_portals.Find(portal) < 0) m_portals.Add(portal);
}

void Cell::RemovePortal(Portal* portal) { m_portals.Remove(portal); }

// ---- The cell record ----------------------------------------------------------------------------

int Cell::Save(UChunkFile* file, uint32_t)
{
    tvk::ClipperRecordWriter out(file);
    Save(out);
    return 0;
}

int Cell::Load(UChunkFile* file, uint32_t)
{
    tvk::ClipperRecordReader in(file);
    return Load(in, m_clipper) ? 0 : -1;
}

void Cell::Save(tvk::ClipperRecordWriter& out) const
{
    out.U32(m_owner_id);
    out.Vector(m_min);
    out.Vector(m_max);
    out.U32(uint32_t(m_planes.size()));
    out.Planes(m_planes);
    out.Flag(m_visible);
    out.Flag(m_searched);
    out.Flag(m_outer_cell);
    std::vector<uint32_t> objects, shadows, lights, triggers, coronas;
    for (const ClipObjectData& entry : m_objects) objects.push_back(entry.object->GetID());
    for (const ClipObjectData& entry : m_shadow_objects) shadows.push_back(entry.object->GetID());
    for (ClipObject* light : m_lights) lights.push_back(light->GetID());
    for (BaseTrigger* trigger : m_triggers) triggers.push_back(trigger->GetID());
    for (ClipObject* corona : m_coronas) coronas.push_back(corona->GetID());
    for (const std::vector<uint32_t>* ids : {&objects, &shadows, &lights, &triggers, &coronas}) out.U32(uint32_t(ids->size()));
    for (const std::vector<uint32_t>* ids : {&objects, &shadows, &lights, &triggers, &coronas}) out.Ids(*ids);
}

bool Cell::Load(tvk::ClipperRecordReader& in, WorldClipper* clipper)
{
    // Everything is read before anything is kept: a record that does not read whole leaves the
    // cell as it was.
    uint32_t owner = 0;
    VECTOR3 min, max;
    int32_t plane_count = 0;
    std::vector<PLANE> planes;
    bool visible = false, searched = false, outer = false;
    int32_t counts[5] = {};
    if (!in.U32(owner) || !in.Vector(min) || !in.Vector(max) || !in.I32(plane_count) || !in.Planes(plane_count, planes) ||
        !in.Flag(visible) || !in.Flag(searched) || !in.Flag(outer))
        return false;
    for (int32_t& count : counts)
        if (!in.I32(count)) return false;
    std::vector<uint32_t> ids[5];
    for (int32_t list = 0; list < 5; ++list)
        if (!in.Ids(counts[list], ids[list])) return false;

    Unlink();
    m_clipper = clipper;
    m_owner_id = owner;
    m_min = min;
    m_max = max;
    m_planes = std::move(planes);
    m_faces = FacesOfBox(m_planes, m_min, m_max);
    if (m_clipper) m_clipper->CellChanged();
    m_visible = visible;
    m_searched = searched;
    m_outer_cell = outer;
    // Ids that name nothing, or an object of another kind than its list, are skipped.
    for (uint32_t id : ids[0])
        if (ClipObject* object = AsClipObject(BaseObject::GetObjectFromID(id))) {
            AppendEntry(m_objects, this, false, object);
            object->GetCellList().Add(this);
        }
    for (uint32_t id : ids[1])
        if (ClipObject* object = AsClipObject(BaseObject::GetObjectFromID(id, OT_GEOMETRIC_OBJECT))) {
            AppendEntry(m_shadow_objects, this, true, object);
            object->GetShadowCellList().Add(this);
        }
    for (uint32_t id : ids[2])
        if (ClipObject* light = AsClipObject(BaseObject::GetObjectFromID(id, OT_BASE_LIGHT))) {
            m_lights.Add(light);
            light->GetCellList().Add(this);
        }
    for (uint32_t id : ids[3])
        if (BaseObject* trigger = BaseObject::GetObjectFromID(id, OT_BASE_TRIGGER)) {
            m_triggers.Add(static_cast<BaseTrigger*>(trigger));
            static_cast<BaseTrigger*>(trigger)->GetCellList().Add(this);
        }
    for (uint32_t id : ids[4]) {
        ClipObject* corona = AsClipObject(BaseObject::GetObjectFromID(id));
        if (!corona || corona->GetType() != OT_CORONA) continue;
        m_coronas.Add(corona);
        corona->GetCellList().Add(this);
    }
    return true;
}
