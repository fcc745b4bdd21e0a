// WorldClipper: set-up, the cells and portals one by one, filing objects, the shadow direction and
// the queries.
#include "world/WorldClipper.h"

#include <algorithm>
#include <cmath>

#include "foundation/BuildSwitches.h"
#include "base/Log.h"
#include "foundation/math/Intersect.h"
#include "objects/BaseTrigger.h"
#include "objects/ClipObject.h"
#include "objects/GeometricObject.h"
#include "world/Cell.h"
#include "world/ClipObjectKinds.h"
#include "world/Portal.h"

namespace {

using namespace tvk::clipper;

// A mesh with one of these flags may still be filed in cells by AssignObjectToCells, but that
// method doesn't add it to m_objects. The set-up keeps the same three kinds out of registration.
constexpr uint32_t kNotRegisteredMeshFlags =
    ClipObject::MESH_FLAG_CELL | ClipObject::MESH_FLAG_PORTAL | ClipObject::MESH_FLAGS_NOT_CLIPPED;
// A quantised bound is kept in a signed 16-bit value.
constexpr float kQuantisedMin = -32768.0f;
constexpr float kQuantisedMax = 32767.0f;


// A missing box on either side counts as an overlap, so a query without a box filters nothing out
// here, and an object without a volume passes rather than being lost.
bool Overlap(const BOUNDING_VOLUME* box, const BOUNDING_VOLUME* other)
{
    return !box || !other || mtBoxBoxIntersect(box->min, box->max, other->min, other->max);
}

const char* Plural(int32_t count, const char* one, const char* many) { return count == 1 ? one : many; }

// Filing ends in the object's cell lists and places, which are cold when a level files its
// objects one after another: asked for first, they arrive while the cells are searched and tested.
void PrefetchCellLists(ClipObject* object)
{
    // The second argument, 1, asks for the line ready for writing, since filing adds to these
    // lists.
    __builtin_prefetch(object->GetCellList().GetData(), 1);
    __builtin_prefetch(object->GetShadowCellList().GetData(), 1);
    const char* places = reinterpret_cast<const char*>(&object->GetCellPlaces());
    __builtin_prefetch(places, 1);
    __builtin_prefetch(places + 64, 1);
}

// Each removal takes the cell out of the object's list; should a cell not hold the object after
// all, the entry goes anyway, so the loops always end.
void LeaveCells(ClipObject* object)
{
    SimpleListDynamic<Cell*, 1, 0>& cells = object->GetCellList();
    while (!cells.IsEmpty()) {
        const int32_t before = cells.GetCount();
        cells[0]->RemoveFromObjectList(object);
        if (cells.GetCount() == before) cells.RemoveAt(0);
    }
}

// Works like LeaveCells, but on the separate shadow list, so SetShadowDirection can take an
// object's shadow out of its cells and leave its ordinary filing alone.
void LeaveShadowCells(ClipObject* object)
{
    SimpleListDynamic<Cell*, 1, 0>& cells = object->GetShadowCellList();
    while (!cells.IsEmpty()) {
        const int32_t before = cells.GetCount();
        cells[0]->RemoveFromShadowObjectList(object);
        if (cells.GetCount() == before) cells.RemoveAt(0);
    }
}

}  // namespace

const WorldClipper::ObjectList& WorldClipper::GetWorldObjects() const
{
    // The empty list is static so that the returned reference stays valid after the call when no
    // world list is set.
    static const ObjectList kNone;
    return m_world_objects ? *m_world_objects : kNone;
}

WorldClipper::WorldClipper() = default;

WorldClipper::~WorldClipper() { Clear(); }

// The registered objects are reached through m_objects to have their flags taken back, so that
// loop must run before the list is emptied. A flag left set would make the set-up skip the object,
// since it registers only those that aren't in the clipper.
void WorldClipper::ForgetEverything()
{
    DeleteCellsAndPortals();
    m_light_boxes.Forget();
    // The objects outlive the clipper's hold on them.
    for (ClipObject* object : m_objects) object->SetInClipper(false);
    m_objects.Clear();
    m_always_visible.Clear();
    m_visible_actors.Clear();
    m_visible_base_actors.Clear();
    m_visible_birds.Clear();
    m_visible_marks.Clear();
}

void WorldClipper::Clear()
{
    // The walk lists are released only here. ForgetEverything leaves them alone, so a new set-up
    // can go on using their storage.
    ForgetEverything();
    m_objects.Free();
    m_always_visible.Free();
    m_visible_actors.Free();
    m_visible_base_actors.Free();
    m_visible_birds.Free();
    m_visible_marks.Free();
    m_walk_objects.Free();
    m_walk_shadow_objects.Free();
    m_walk_lights.Free();
    m_walk_portals.Free();
    m_walk_object_data.Free();
    m_walk_shadow_data.Free();
}

void WorldClipper::DeleteCellsAndPortals()
{
    // Everything goes: the cells forget their portals at once rather than each portal searching
    // the cells' lists for itself; then neither side has the other to tell.
    for (Cell* cell : m_cells) cell->GetPortalList().Free();
    m_portals.DeleteAll();
    m_cells.DeleteAll();
    // The groups hold raw cell pointers and the result arrays are indexed by cell, so they are
    // emptied together with the cells. With no groups, the searches report failure or do nothing.
    m_box_groups.clear();
    m_search_result.clear();
    m_search_bits.clear();
    m_cell_boxes.Forget();
}

// A linear search that gives the first match, or null. AddCell relies on the null to tell a new
// cell mesh from one whose cell has to be rebuilt.
Cell* WorldClipper::GetCellByOwnerID(uint32_t id) const
{
    for (Cell* cell : m_cells)
        if (cell->GetOwnerID() == id) return cell;
    return nullptr;
}

Portal* WorldClipper::GetPortalByOwnerID(uint32_t id) const
{
    for (Portal* portal : m_portals)
        if (portal->GetOwnerID() == id) return portal;
    return nullptr;
}

// ---- Set-up -------------------------------------------------------------------------------------

void WorldClipper::Register(ClipObject* object)
{
    // Nothing here looks for duplicates: callers test IsInClipper first, and a second entry would
    // make the object come out twice in the queries that go through m_objects.
    m_objects.Add(object);
    object->SetInClipper(true);
    // The packed light boxes are out of date once the registered set changes. GetLightsFromCells
    // packs them again when it next needs them.
    m_light_boxes.Forget();
    if (object->IsAlwaysVisible()) m_always_visible.Add(object);
}

void WorldClipper::Unregister(ClipObject* object)
{
    if (object->IsInClipper()) {
        m_objects.Remove(object);
        object->SetInClipper(false);
        m_light_boxes.Forget();
    }
    // Searched rather than asked (IsAlwaysVisible): the object may be part-way through its
    // destruction. The last walk's lists must not keep it either.
    m_always_visible.Remove(object);
    m_visible_actors.Remove(object);
    m_visible_base_actors.Remove(object);
    m_visible_birds.Remove(object);
    m_visible_marks.Remove(object);
}

void WorldClipper::DynamicInitialization(const ObjectList& objects)
{
    // 1: nothing is kept.
    ForgetEverything();

    // 2: registration; cell and portal meshes are set aside.
    std::vector<ClipObject*> cell_meshes, portal_meshes;
    for (BaseObject* candidate : objects) {
        ClipObject* object = AsClipObject(candidate);
        if (!object) continue;
        if (IsMesh(object)) {
            // A mesh with nothing to draw is dropped before its flags are looked at, so it becomes
            // neither a cell, nor a portal, nor a registered object.
            if (!object->HasDrawnGeometry()) continue;
            const uint32_t flags = object->GetMeshFlags();
            // The cell flag is tested first, so a mesh carrying both flags becomes a cell and not
            // a portal.
            if (flags & ClipObject::MESH_FLAG_CELL) {
                cell_meshes.push_back(object);
                continue;
            }
            if (flags & ClipObject::MESH_FLAG_PORTAL) {
                portal_meshes.push_back(object);
                continue;
            }
            if (flags & ClipObject::MESH_FLAGS_NOT_CLIPPED) continue;
        }
        // The last active dynamic directional light with a positive intensity sets the direction;
        // without one, the earlier direction stays. It is assigned directly, not through
        // SetShadowDirection, because no cells exist yet and so no shadow has to be filed again.
        // It must be known before step 3 places objects.
        if (object->GetType() == OT_DIRECTIONAL_LIGHT && object->IsLightDynamic() && object->IsLightActive() &&
            object->GetLightIntensity() > 0.0f)
            m_shadow_direction = object->GetDirection();
        if (!object->IsInClipper()) Register(object);
    }

    // 3: the cells (each places the world's objects), then the portals.
    if (m_active) {
        // Refresh is off because sorting and grouping once, after the last cell, does for them
        // all.
        for (ClipObject* mesh : cell_meshes) AddCell(mesh, false);
        for (ClipObject* mesh : portal_meshes) AddPortal(mesh, false);
    }

    // 4: order, search groups, the lights' fix-ups.
    SortInnerOuterCells();
    // Must follow the sort: lane i of the groups stands for m_cells[i], so reordering the cells
    // afterwards would make search results point at the wrong ones.
    CreateMultiBBoxStruct();
    RemoveLightsFromCells();
    RemoveObjectsFromOuterCells();
    AssignLightsToObjects();

    int32_t in_cells = 0;
    // Counts objects that are in at least one cell; an object in three cells still adds one.
    for (ClipObject* object : m_objects) in_cells += object->GetCellList().IsEmpty() ? 0 : 1;
    const int32_t cells = m_cells.GetCount(), portals = m_portals.GetCount(), registered = m_objects.GetCount();
    LOG("WorldClipper: %d %s, %d %s, %d %s, %d in cells", cells, Plural(cells, "cell", "cells"), portals,
        Plural(portals, "portal", "portals"), registered, Plural(registered, "object", "objects"), in_cells);
}

void WorldClipper::SetActive(bool active)
{
    if (m_active == active) return;
    m_active = active;
    // Switching off deletes the cells and portals but keeps the objects registered. Switching on
    // builds nothing by itself: cells come with the next set-up or AddCell.
    if (!active) DeleteCellsAndPortals();
}

void WorldClipper::SortInnerOuterCells()
{
    // Inner cells go to the front, so GetCellOfPoint, which scans from index 0, meets an inner
    // cell before an outer one holding the same point. The partition is stable, so the order
    // within each kind is kept. The search groups must be rebuilt afterwards.
    std::stable_partition(m_cells.begin(), m_cells.end(), [](const Cell* cell) { return !cell->IsOuterCell(); });
}

int16_t WorldClipper::Quantise(float value, float slack)
{
    // The slack outweighs the truncation, so a stored box never ends up smaller than the real one.
    // A scaled minimum of 10.6 becomes 9.6 and is stored as 9; a maximum of 10.6 becomes 11.6 and
    // is stored as 11. With -10.6 the results are -11 and -9. Searches may thus offer a cell too
    // many, which the precise tests then turn down.
    float quantised = value * QUANTUM + slack;
    // NaN has to be caught first: it fails both range comparisons below, and converting it to
    // int16_t is undefined.
    if (std::isnan(quantised)) {
        // A cell without a usable box matches no search: its minimum above every query, its
        // maximum below.
        quantised = slack < 0.0f ? kQuantisedMax : kQuantisedMin;
    } else if (quantised < kQuantisedMin || quantised > kQuantisedMax) {
        // Reported once only, as one large cell can clamp several bounds and the groups are
        // rebuilt often.
        if (!m_clamp_logged) {
            LOG("WorldClipper: a cell box reaches %g, beyond the searchable range; clamped to its end", double(value));
            m_clamp_logged = true;
        }
        quantised = std::clamp(quantised, kQuantisedMin, kQuantisedMax);
    }
    return int16_t(quantised);  // truncation towards zero
}

void WorldClipper::CreateMultiBBoxStruct()
{
    m_box_groups.clear();
    m_search_result.clear();
    m_search_bits.clear();
    m_cell_boxes.Forget();
    const int32_t count = m_cells.GetCount();
    if (count == 0) return;
    // Four cells share a group, rounded up: 5 cells make 2 groups and 8 result entries. The bit
    // form uses one bit per lane, so a 64-bit word covers 16 groups, and 17 groups need 2 words.
    const size_t groups = size_t(count + 3) / 4;
    m_box_groups.assign(groups, MULTI_BBOX_STRUCT{});
    m_search_result.assign(groups * 4, 0);
    m_search_bits.assign((groups + 15) / 16, 0);
    for (int32_t i = 0; i < count; ++i) {
        MULTI_BBOX_STRUCT& group = m_box_groups[size_t(i / 4)];
        const int32_t lane = i % 4;
        const Cell* cell = m_cells[i];
        group.minX[lane] = Quantise(cell->GetMin().x, -1.0f);
        group.minY[lane] = Quantise(cell->GetMin().y, -1.0f);
        group.minZ[lane] = Quantise(cell->GetMin().z, -1.0f);
        group.maxX[lane] = Quantise(cell->GetMax().x, 1.0f);
        group.maxY[lane] = Quantise(cell->GetMax().y, 1.0f);
        group.maxZ[lane] = Quantise(cell->GetMax().z, 1.0f);
        group.value[lane] = reinterpret_cast<uintptr_t>(m_cells[i]);
    }
    // Lanes past the last cell match nothing.
    for (int32_t lane = count % 4; lane != 0 && lane < 4; ++lane) {
        // With 5 cells the loop starts at lane 1 and fills lanes 1 to 3 of the last group; with 8
        // it starts at 0 and doesn't run. The minimum lies above the maximum, so no box fits.
        MULTI_BBOX_STRUCT& group = m_box_groups.back();
        group.minX[lane] = group.minY[lane] = group.minZ[lane] = int16_t(kQuantisedMax);
        group.maxX[lane] = group.maxY[lane] = group.maxZ[lane] = int16_t(kQuantisedMin);
    }
    m_cell_boxes.Build(m_cells);
}

bool WorldClipper::SearchPoint(const VECTOR3& point)
{
    // On false the result array is left as it was, so callers must not read SearchResult. Groups
    // can be missing while cells exist, when cells were added without a refresh.
    if (m_cells.IsEmpty() || m_box_groups.empty()) return false;
    mtFastPointBoxObjectSearch(point, m_box_groups.data(), int(m_box_groups.size()), m_search_result.data());
    return true;
}

bool WorldClipper::SearchBox(const VECTOR3& min, const VECTOR3& max)
{
    if (m_cells.IsEmpty() || m_box_groups.empty()) return false;
    mtFastBoxBoxObjectSearch(min, max, m_box_groups.data(), int(m_box_groups.size()), m_search_result.data());
    return true;
}

Cell* WorldClipper::GetCellOfPoint(const VECTOR3& point)
{
    if (!SearchPoint(point)) return nullptr;
    Cell* found = nullptr;
    // The search only nominates cells by their widened boxes; IsPointInside decides. The loop
    // stops at the first cell that holds the point.
    for (int32_t i = 0; i < m_cells.GetCount() && !found; ++i)
        if (SearchResult(i) && m_cells[i]->IsPointInside(point)) found = m_cells[i];
    if (!found || !found->IsOuterCell()) return found;
    // An outer cell gives the point to the inner cell behind one of its portals that holds it.
    for (Portal* portal : found->GetPortalList()) {
        // Only portals that name this cell as their outer one lead inwards. Either side may be the
        // inner cell or have no cell, hence the checks on both.
        if (portal->GetOuterCell() != found) continue;
        for (int32_t side = 0; side < 2; ++side) {
            Cell* inner = portal->GetPortalSideCell(side);
            if (inner && inner != found && inner->IsPointInside(point)) return inner;
        }
    }
    return found;
}

void WorldClipper::RemoveLightsFromCells()
{
    for (Cell* cell : m_cells) {
        // The flag is on for this cell while its own lights are tried with ClipCellsToLight, and
        // is taken off before the next cell's turn.
        cell->SetVisible(true);
        SimpleListDynamic<ClipObject*, 4, 0>& lights = cell->GetLightList();
        for (int32_t i = 0; i < lights.GetCount();) {
            ClipObject* light = lights[i];
            // Only point and spot lights that aren't global are put to the test; other lights stay
            // in the cell's list.
            const bool local = (light->GetType() == OT_POINT_LIGHT || light->GetType() == OT_SPOT_LIGHT) && !light->IsLightGlobal();
            // A light that cannot reach the cell through portals leaves it; the next one moves up.
            if (local && !ClipCellsToLight(light)) cell->RemoveFromObjectList(light);
            else ++i;
        }
        cell->SetVisible(false);
    }
}

void WorldClipper::RemoveObjectsFromOuterCells()
{
    for (Cell* cell : m_cells) {
        for (Portal* portal : cell->GetPortalList()) {
            Cell* outer = portal->GetOuterCell();
            // Skipping the cell itself matters for the loops below too: they walk this cell's
            // lists while removing from the outer cell's, so the list being walked is never the
            // one being cut.
            if (!outer || outer == cell) continue;
            for (const ClipObjectData& entry : cell->GetObjectList())
                if (cell->IsInsideCellPreciseWhole(entry.object)) outer->RemoveFromObjectList(entry.object);
            for (const ClipObjectData& entry : cell->GetShadowObjectList())
                if (cell->IsInsideCellPreciseWhole(entry.object)) outer->RemoveFromShadowObjectList(entry.object);
        }
    }
}

void WorldClipper::AssignLightsToObjects()
{
    std::vector<ClipObject*> lights;
    for (ClipObject* object : m_objects) {
        if (!IsLight(object)) continue;
        // Done for each light, even one the editor's platform filter then leaves out, so no old
        // assignment survives. Lights are gathered first and assigned in the last loop, once the
        // old assignments and the dirty flags are gone.
        object->RemoveLightFromObjects();
        if (!g_is_editor_version || object->IsForEditorPlatform(false)) lights.push_back(object);
    }
    for (ClipObject* object : m_objects)
        if (BaseObject* geometric = object->DynamicCast(OT_GEOMETRIC_OBJECT))
            static_cast<GeometricObject*>(geometric)->ClearLightDirtyFlags();
    for (ClipObject* light : lights) light->AssignLightToObjects(false);
}

// ---- Cells and portals one by one ---------------------------------------------------------------

void WorldClipper::AddCell(ClipObject* mesh, bool refresh)
{
    if (!m_active || !mesh) return;
    if (Cell* cell = GetCellByOwnerID(mesh->GetID())) {
        // A cell whose mesh no longer makes one goes.
        if (!cell->RebuildCell()) {
            m_cells.Remove(cell);
            delete cell;
        }
    } else if (mesh->HasDrawnGeometry()) {
        m_cells.Add(new Cell(mesh, this));
    }
    // Without a refresh the search groups still describe the cells as they were. A caller passing
    // false must sort and rebuild them before the next search, as DynamicInitialization does.
    if (refresh) {
        SortInnerOuterCells();
        CreateMultiBBoxStruct();
    }
}

void WorldClipper::RemoveCell(ClipObject* mesh, bool refresh)
{
    if (!m_active || !mesh) return;
    if (Cell* cell = GetCellByOwnerID(mesh->GetID())) {
        // Taken off the list before deletion, so m_cells never holds a dead pointer. The groups
        // may still hold it until they are rebuilt, which is what the refresh is for.
        m_cells.Remove(cell);
        delete cell;
    }
    if (refresh) {
        SortInnerOuterCells();
        CreateMultiBBoxStruct();
    }
}

// The refresh flag is ignored because portals have no place in the search groups; nothing needs
// rebuilding after one comes or goes.
void WorldClipper::AddPortal(ClipObject* mesh, bool)
{
    if (!m_active || !mesh) return;
    Portal* portal = GetPortalByOwnerID(mesh->GetID());
    if (portal) {
        if (!portal->RebuildPortal()) {
            m_portals.Remove(portal);
            delete portal;
            return;
        }
    } else if (mesh->HasDrawnGeometry()) {
        portal = new Portal(mesh, this);
        m_portals.Add(portal);
    } else {
        return;
    }
    // A portal mesh hidden when it comes is a closed portal.
    if (mesh->GetMeshFlags() & ClipObject::MESH_FLAG_HIDDEN) portal->SetActive(false);
}

void WorldClipper::RemovePortal(ClipObject* mesh, bool)
{
    if (!m_active || !mesh) return;
    if (Portal* portal = GetPortalByOwnerID(mesh->GetID())) {
        m_portals.Remove(portal);
        delete portal;
    }
}

void WorldClipper::ActivatePortal(uint32_t owner_id, bool open)
{
    if (Portal* portal = GetPortalByOwnerID(owner_id)) portal->SetActive(open);
}

void WorldClipper::RebuildPortalsOverlapping(const VECTOR3& min, const VECTOR3& max)
{
    // The index moves on only past portals that stay: those outside the box, which aren't rebuilt
    // at all, and those that rebuild successfully. After a removal the same index holds a portal
    // not yet looked at.
    for (int32_t i = 0; i < m_portals.GetCount();) {
        Portal* portal = m_portals[i];
        if (!mtBoxBoxIntersect(portal->GetMin(), portal->GetMax(), min, max) || portal->RebuildPortal()) {
            ++i;
            continue;
        }
        // Its mesh is gone: the portal goes too.
        m_portals.RemoveAt(i);
        delete portal;
    }
}

// ---- Filing objects -----------------------------------------------------------------------------

void WorldClipper::AssignObjectToCells(BaseObject* base, bool register_object, bool is_clip_object)
{
    // With is_clip_object set, the caller vouches for the type and the check is skipped; passing
    // true for anything else is undefined behaviour. Otherwise, objects that aren't clip objects
    // are ignored.
    ClipObject* object = is_clip_object ? static_cast<ClipObject*>(base) : AsClipObject(base);
    if (!object) return;
    if (!m_cells.IsEmpty()) {
        PrefetchCellLists(object);
        const tvk::CellFiling filing(object, m_shadow_direction);
        bool exact = false;
        // An object without a box is searched for by its position, and exact stays false so that
        // the cells test it in full. An object with links also rules out the exact search.
        if (filing.box) exact = SearchCellsMeeting(filing.box->min, filing.box->max, filing.links == 0);
        else SearchBits(object->GetPosition());
        // Must come before AssignShadow, which runs a search of its own and overwrites the same
        // m_search_bits.
        FileInCells(filing, false, exact);
        AssignShadow(filing);
    }
    if (!register_object || object->IsInClipper()) return;
    // Such a mesh has been filed in the cells above all the same; only registration is refused.
    if (IsMesh(object) && (object->GetMeshFlags() & kNotRegisteredMeshFlags)) return;
    Register(object);
}

void WorldClipper::SearchBits(const VECTOR3& point)
{
    // Without groups m_search_bits is empty as well, so FileInCells sees zero words and visits no
    // cell on the strength of old bits.
    if (!m_box_groups.empty()) mtFastPointBoxObjectBits(point, m_box_groups.data(), int(m_box_groups.size()), m_search_bits.data());
}

void WorldClipper::SearchBits(const VECTOR3& min, const VECTOR3& max)
{
    if (!m_box_groups.empty()) mtFastBoxBoxObjectBits(min, max, m_box_groups.data(), int(m_box_groups.size()), m_search_bits.data());
}

// Fills m_search_bits either way. True means the bits come from m_cell_boxes' own search, which
// lets FileInCells take the shorter route for some cells; false means they come from the quantised
// boxes and each cell must test for itself.
bool WorldClipper::SearchCellsMeeting(const VECTOR3& min, const VECTOR3& max, bool may_be_exact)
{
    if (m_box_groups.empty()) return false;
    if (!may_be_exact || !m_cell_boxes.IsUsable()) {
        SearchBits(min, max);
        return false;
    }
    // When m_cell_boxes needs the quantised result, it has to be in m_search_bits before its
    // search starts. Otherwise the quantised search is put off and run only if the other one
    // declines, so it never runs twice.
    if (m_cell_boxes.NeedsQuantisedSearch()) SearchBits(min, max);
    if (m_cell_boxes.Search(min, max, m_search_bits.data())) return true;
    if (!m_cell_boxes.NeedsQuantisedSearch()) SearchBits(min, max);
    return false;
}

void WorldClipper::AssignShadow(const tvk::CellFiling& filing)
{
    bool exact = false;
    // The shadow is searched for with the swept box rather than the object's own, so it can be
    // filed in cells the object itself doesn't touch.
    if (filing.box) exact = SearchCellsMeeting(filing.swept.min, filing.swept.max, filing.links == 0);
    else SearchBits(filing.object->GetPosition());
    FileInCells(filing, true, exact);
}

void WorldClipper::FileInCells(const tvk::CellFiling& filing, bool shadow, bool exact)
{
    // Every object and every move comes through here: only the cells the search found are
    // visited, unless a link may put the object in another.
    Cell* const* cells = m_cells.GetData();
    const int32_t count = m_cells.GetCount();
    // The words are limited by both the array and the cell count, as the two can differ until the
    // groups are rebuilt. 70 cells need (70 + 63) / 64 = 2 words.
    const int32_t words = int32_t(std::min(m_search_bits.size(), size_t(count + 63) / 64));
    const auto file = [&](Cell* cell) {
        if (shadow) cell->FileShadow(filing);
        else cell->FileObject(filing);
    };
    if (filing.links == 0) {
        for (int32_t w = 0; w < words; ++w)
            for (uint64_t bits = m_search_bits[size_t(w)]; bits; bits &= bits - 1) {
                // The lowest set bit gives the next cell, and bits &= bits - 1 then clears it: in
                // word 1 a lowest bit of 3 means cell 67. Bits come in rising order, so the first
                // index past the count ends the word.
                const int32_t i = 64 * w + __builtin_ctzll(bits);
                if (i >= count) break;
                Cell* cell = cells[i];
                // The short route needs both an exact search and a cell whose planes hold its
                // faces; otherwise the cell runs its full test.
                if (!exact || !cell->PlanesHoldFaces()) file(cell);
                else if (shadow) cell->FileMeetingShadow(filing);
                else cell->FileMeetingObject(filing);
            }
        return;
    }
    ClipObject* object = filing.object;
    for (int32_t i = 0; i < count; ++i) {
        Cell* cell = cells[i];
        // A cell found by the search is filed the normal way and its links aren't looked at here;
        // the owner ids are compared only for cells the search missed.
        if (i / 64 < words && (m_search_bits[size_t(i / 64)] >> (i % 64) & 1u)) {
            file(cell);
            continue;
        }
        // A link to the cell's mesh puts the object in the cell wherever it stands.
        for (int32_t link = 0; link < filing.links; ++link) {
            if (uint32_t(object->GetLinkedObjectID(link)) != cell->GetOwnerID()) continue;
            if (shadow) cell->AddToShadowObjectList(object);
            else cell->AddToObjectList(object);
        }
    }
}

void WorldClipper::RemoveObjectFromCells(BaseObject* base, bool unregister, bool is_clip_object)
{
    ClipObject* object = is_clip_object ? static_cast<ClipObject*>(base) : AsClipObject(base);
    if (!object) return;
    LeaveCells(object);
    LeaveShadowCells(object);
    // With unregister false the object only leaves its cells; it stays in m_objects and on the
    // last walk's visible lists, ready to be filed again.
    if (unregister) Unregister(object);
}

void WorldClipper::SetShadowDirection(const VECTOR3& direction)
{
    // An unchanged direction returns at once, as a new one means filing the shadow of each
    // registered object again.
    if (direction.x == m_shadow_direction.x && direction.y == m_shadow_direction.y && direction.z == m_shadow_direction.z)
        return;
    // Stored before the check for cells, so that objects filed once cells exist use the new
    // direction.
    m_shadow_direction = direction;
    if (m_cells.IsEmpty()) return;
    for (ClipObject* object : m_objects) {
        LeaveShadowCells(object);
        AssignShadow(tvk::CellFiling(object, m_shadow_direction));
    }
}

// ---- Queries ------------------------------------------------------------------------------------

void WorldClipper::ClearQueryMarks()
{
    // Queries share the objects' Processed mark, so each one must take back what it set. A mark
    // left behind would make the next query skip that object.
    for (ClipObject* object : m_walk_objects) object->Process(false);
    m_walk_objects.Clear();
}

void WorldClipper::AddObjectsFromCell(uint32_t type, const BOUNDING_VOLUME* box, Cell* cell, ClipList& out)
{
    for (const ClipObjectData& entry : cell->GetObjectList()) {
        ClipObject* object = entry.object;
        // Type 0 accepts any type; another value must match exactly, so an object of a derived
        // type isn't found under its base type. The mark keeps an object that stands in several
        // cells from being listed twice.
        if ((type != 0 && object->GetType() != type) || object->Processed()) continue;
        // Marked before the box test, so an object that fails it isn't tested again in the next
        // cell.
        object->Process(true);
        m_walk_objects.Add(object);
        if (Overlap(box, entry.volume)) out.Add(object);
    }
}

void WorldClipper::AddObjectsFromAll(uint32_t type, const BOUNDING_VOLUME* box, ClipList& out)
{
    for (ClipObject* object : m_objects)
        if ((type == 0 || object->GetType() == type) && Overlap(box, object->GetBoundingVolume())) out.Add(object);
}

void WorldClipper::GetObjectsFromCells(uint32_t type, const BOUNDING_VOLUME* box, ClipList& out)
{
    // Without a box the cells cannot be searched: every registered object answers.
    if (!box || !SearchBox(box->min, box->max)) {
        AddObjectsFromAll(type, box, out);
        return;
    }
    m_walk_objects.Clear();
    // The search picks whole cells by their widened boxes; the box is then tested against each
    // entry's own volume in AddObjectsFromCell.
    for (int32_t i = 0; i < m_cells.GetCount(); ++i)
        if (SearchResult(i)) AddObjectsFromCell(type, box, m_cells[i], out);
    ClearQueryMarks();
}

void WorldClipper::GetObjectsFromCells(uint32_t type, const BOUNDING_VOLUME* box, ClipObject* object, ClipList& out)
{
    // Here the cells come from the object, not from a search, so the box only filters. Without an
    // object, or with one in no cell, the whole registered list is tested instead.
    if (!object || object->GetCellList().IsEmpty()) {
        AddObjectsFromAll(type, box, out);
        return;
    }
    m_walk_objects.Clear();
    for (Cell* cell : object->GetCellList()) AddObjectsFromCell(type, box, cell, out);
    ClearQueryMarks();
}

void WorldClipper::GetLightsFromCells(ClipObject* object, const BOUNDING_VOLUME* box, ClipList& out)
{
    const auto offer = [&](ClipObject* light) {
        if (g_is_editor_version && !light->IsForEditorPlatform(false)) return;
        if (Overlap(box, light->GetBoundingVolume())) out.Add(light);
    };
    if (!object || object->GetCellList().IsEmpty()) {
        // The world's few lights rather than every filed object: this runs for every renderable
        // whose lights are chosen, so their boxes are tested packed (the editor's platform filter
        // is asked light by light).
        if (m_world_lights && !g_is_editor_version) {
            // Packed on demand: registering or unregistering an object only drops the packed
            // boxes, so many changes in a row cost a single repacking.
            if (!m_light_boxes.IsCurrent()) m_light_boxes.Pack(*m_world_lights);
            m_light_boxes.Collect(box, out);
            return;
        }
        if (m_world_lights) {
            // The world's list can hold lights that aren't registered here, hence the check.
            for (ClipObject* light : *m_world_lights)
                if (light->IsInClipper()) offer(light);
            return;
        }
        for (ClipObject* candidate : m_objects)
            if (IsLight(candidate)) offer(candidate);
        return;
    }
    m_walk_objects.Clear();
    // A light reaching several of the object's cells is in each of their lists; the mark lets it
    // through once. It is marked before the offer, so a light refused for its box or platform
    // isn't tried again.
    for (Cell* cell : object->GetCellList())
        for (ClipObject* light : cell->GetLightList()) {
            if (light->Processed()) continue;
            light->Process(true);
            m_walk_objects.Add(light);
            offer(light);
        }
    ClearQueryMarks();
}

void WorldClipper::GetTriggersFromCells(ClipObject* object, const BOUNDING_VOLUME* box, ClipList& out)
{
    if (!object || object->GetCellList().IsEmpty()) {
        // DynamicCast is used rather than a comparison of types, so that kinds of trigger derived
        // from the base one are found too.
        for (ClipObject* candidate : m_objects)
            if (candidate->DynamicCast(OT_BASE_TRIGGER) && Overlap(box, candidate->GetBoundingVolume())) out.Add(candidate);
        return;
    }
    m_walk_objects.Clear();
    for (Cell* cell : object->GetCellList())
        for (BaseTrigger* trigger : cell->GetTriggerList()) {
            if (trigger->Processed()) continue;
            trigger->Process(true);
            m_walk_objects.Add(trigger);
            if (Overlap(box, trigger->GetBoundingVolume())) out.Add(trigger);
        }
    ClearQueryMarks();
}

void WorldClipper::GetCoronasFromCells(ClipObject*, const BOUNDING_VOLUME*, ClipList& out)
{
    // The object and the box play no part: without cells, each registered corona is returned.
    if (m_cells.IsEmpty()) {
        for (ClipObject* candidate : m_objects)
            if (candidate->GetType() == OT_CORONA) out.Add(candidate);
        return;
    }
    m_walk_objects.Clear();
    for (Cell* cell : m_cells) {
        // Only cells currently marked visible give their coronas, so the answer depends on the
        // visibility flags as they stand at the call.
        if (!cell->IsVisible()) continue;
        for (ClipObject* corona : cell->GetCoronaList()) {
            if (corona->Processed()) continue;
            corona->Process(true);
            m_walk_objects.Add(corona);
            out.Add(corona);
        }
    }
    ClearQueryMarks();
}
