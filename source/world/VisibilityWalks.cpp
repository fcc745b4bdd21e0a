// The visibility walks: the camera, mirror and light walks and the light-reach test, their
// per-cell steps, and the walk over cells and portals that drives them.
//
// The walk keeps an explicit stack of the cells on its current path, each with its planes and the
// place it has reached in its portal list, so that the cells are visited in the same order as a
// recursion into every crossed portal would visit them (a portal on the current path is not
// crossed again; a cell may be entered again along another path, and the processed marks keep
// objects from being taken twice) without a native stack frame per portal. A walk that would enter
// more than MAX_WALK_CELL_ENTRIES cells stops entering cells there and says so once in the log.
#include <algorithm>
#include <cmath>
#include <vector>

#include "base/Log.h"
#include "foundation/math/Clip.h"
#include "foundation/math/Transform.h"
#include "objects/ActorSeam.h"
#include "objects/ClipObject.h"
#include "world/Cell.h"
#include "world/ClipObjectKinds.h"
#include "world/Portal.h"
#include "world/VisibilityWalk.h"
#include "world/WorldClipper.h"

namespace {

using namespace tvk::clipper;

// The walks index planes[5] directly and VisibilityWalk::shadow_terms holds six entries, so this
// count has to stay 6.
constexpr int32_t kPlanes = Portal::PLANE_COUNT;

bool IsEmitter(const ClipObject* object) { return object->GetType() == OT_PARTICLE_EMITTER; }

// Picks the corner by sign bits alone. For n = (0, -1, 0) and a box from (0, 0, 0) to (2, 3, 4) it
// gives (2, 0, 4); a zero component adds nothing to the distance, so either end would do there.
VECTOR3 PVertex(const VECTOR3& n, const VECTOR3& min, const VECTOR3& max)
{
    return VECTOR3(std::signbit(n.x) ? min.x : max.x, std::signbit(n.y) ? min.y : max.y, std::signbit(n.z) ? min.z : max.z);
}

VECTOR3 NVertex(const VECTOR3& n, const VECTOR3& min, const VECTOR3& max)
{
    return VECTOR3(std::signbit(n.x) ? max.x : min.x, std::signbit(n.y) ? max.y : min.y, std::signbit(n.z) ? max.z : min.z);
}

// Grows to at least twice the old capacity, so that repeated calls from cell after cell do not
// resize each time. With 10 entries, a capacity of 12 and 5 more wanted, 15 are needed and the
// list is resized to 24; a list with no capacity gets just what is needed.
template <class T>
void ReserveMore(SimpleListDynamic<T, 4, 0>& list, int32_t more)
{
    const int32_t needed = list.GetCount() + more;
    if (needed > list.GetCapacity()) list.Resize(std::max(needed, 2 * list.GetCapacity()));
}

// An actor driven by a local or remote player: the camera walk without a cell always shows it.
bool IsPlayerActor(ClipObject* object)
{
    // Without an installed seam no object counts as a player's actor, and the walk falls back to
    // the plain box tests.
    tvk::ActorSeam* actors = tvk::ActorSeam::Installed();
    return object->GetType() == OT_ACTOR && actors && actors->IsPlayerActor(object);
}

}  // namespace

namespace tvk {

// ---- Box tests and acceptance -------------------------------------------------------------------

bool VisibilityWalk::PVertexPasses(const PLANE& plane, const VECTOR3& min, const VECTOR3& max)
{
    // A distance of exactly zero passes. A zeroed plane gives 0 for every corner and so rejects
    // nothing, which CameraPlanes and LightPlanes rely on.
    return plane.GetDistance(PVertex(plane.n, min, max)) >= 0.0f;
}

bool VisibilityWalk::NVertexPasses(const PLANE& plane, const VECTOR3& min, const VECTOR3& max)
{
    return plane.GetDistance(NVertex(plane.n, min, max)) >= 0.0f;
}

// The test is conservative: each plane is judged alone, so a box that lies outside the volume near
// an edge can still pass. With a count of 0 every box passes.
bool VisibilityWalk::PassesAll(const BOUNDING_VOLUME& box, const PLANE* planes, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        if (!PVertexPasses(planes[i], box.min, box.max)) return false;
    return true;
}

// Has to run before TreeStep for each cell, because ShadowRejected reads these terms and every
// crossed portal changes the planes. Terms from `count` on are zeroed so that nothing stays over
// from the cell before.
void VisibilityWalk::PreparePlanes(const PLANE* planes, int32_t count)
{
    const VECTOR3& direction = clipper.GetShadowDirection();
    for (int32_t i = 0; i < kPlanes; ++i) shadow_terms[i] = i < count ? mtDot(planes[i].n, direction) : 0.0f;
}

void VisibilityWalk::ReserveObjects(int32_t more)
{
    ReserveMore(clipper.m_walk_objects, more);
    ReserveMore(clipper.m_walk_object_data, more);
}

void VisibilityWalk::ReserveShadows(int32_t more)
{
    ReserveMore(clipper.m_walk_shadow_objects, more);
    ReserveMore(clipper.m_walk_shadow_data, more);
}

// Compares squares, so a limit of 2500 means 50 units. A limit of zero or less means that the mesh
// has no clip distance. The result depends on `eye`, which the walk has to set first; for a mirror
// it is the mirrored camera position.
bool VisibilityWalk::BeyondClipDistance(ClipObject* object) const
{
    if (object->GetType() != OT_MESH) return false;
    const float limit = object->GetSquareClipDistance();
    return limit > 0.0f && mtDistanceSq(object->GetPosition(), eye) > limit;
}

// The object list and the data list grow together, one entry each per accepted object. The data
// list keeps the address of the entry, so the cell's entries must not move until the walk's
// results have been read. The processed mark set here stops another cell or path from taking the
// object again.
void VisibilityWalk::AcceptObject(ClipObjectData& entry, bool tell_emitters)
{
    ClipObject* object = entry.object;
    clipper.m_walk_objects.Add(object);
    clipper.m_walk_object_data.Add(&entry);
    object->Process(true);
    // The light's step passes false, so that gathering the objects a light reaches does not change
    // what its emitters know about being seen.
    if (tell_emitters && IsEmitter(object)) object->Visible(true);
}

// Uses a mark of its own, apart from the processed mark, because one object can be both drawn and
// cast a shadow in the same walk.
void VisibilityWalk::AcceptShadow(ClipObjectData& entry)
{
    clipper.m_walk_shadow_objects.Add(entry.object);
    clipper.m_walk_shadow_data.Add(&entry);
    entry.object->ShadowProcess(true);
}

// Only collects the light. Its objects are brought up to date in ReleaseWalkMarks, once the walk
// is over and the object marks are gone; the processed mark keeps a light that several cells share
// from being listed twice.
void VisibilityWalk::OfferLight(ClipObject* light, const PLANE* planes, int32_t count)
{
    const BOUNDING_VOLUME* box = light->GetBoundingVolume();
    if (light->Processed() || !light->IsLightDirty() || !box || !PassesAll(*box, planes, count)) return;
    light->Process(true);
    clipper.m_walk_lights.Add(light);
}

// Rejects a caster only when its box and the box moved along the shadow direction both lie behind
// the same plane. A box 2 units high is moved (2 + 3) * 3 = 15 units. With its p-vertex at -10, a
// term of 0.5 gives -10 + 7.5 = -2.5 and rejects it, while a term of 0.8 gives -10 + 12 = 2 and
// keeps it.
bool VisibilityWalk::ShadowRejected(const BOUNDING_VOLUME& box, const PLANE* planes, int32_t count) const
{
    const float extrusion = (box.max.y - box.min.y + 3.0f) * 3.0f;
    for (int32_t i = 0; i < count; ++i) {
        const float v = planes[i].GetDistance(PVertex(planes[i].n, box.min, box.max));
        if (v < 0.0f && v + extrusion * shadow_terms[i] < 0.0f) return true;
    }
    return false;
}

// Takes a whole subtree without testing the entries' own boxes, since TreeStep has already found
// the node's box inside its deciding planes. The marks still have to be checked, because an object
// may have been taken through another cell.
void VisibilityWalk::AcceptSubtree(CELL_TREE_NODE& node)
{
    for (ClipObjectData& entry : node.objects)
        if (entry.volume && !entry.object->Processed()) AcceptObject(entry, true);
    if (with_shadows)
        for (ClipObjectData& entry : node.shadows)
            if (entry.volume && !entry.object->ShadowProcessed()) AcceptShadow(entry);
    for (auto& child : node.children)
        if (child) AcceptSubtree(*child);
}

void VisibilityWalk::TreeStep(CELL_TREE_NODE& node, const PLANE* planes, int32_t count)
{
    // This also skips the children, so a node with a count of zero ends the step for everything
    // below it.
    if (node.count == 0) return;
    // 2: planes 0 to 2 decide for the whole subtree when they can.
    const int32_t node_planes = std::min(count, 3);
    // Stays true when there are no planes to test, and the subtree is then accepted as it is.
    // Planes from 3 on are tested only entry by entry in the later steps.
    bool whole = true;
    for (int32_t i = 0; i < node_planes; ++i) {
        if (!PVertexPasses(planes[i], node.min, node.max)) {
            // An emitter that was already taken along another path keeps its seen state; only the
            // unmarked ones are told that they are out of view.
            for (ClipObjectData& entry : node.objects)
                if (IsEmitter(entry.object) && !entry.object->Processed()) entry.object->Visible(false);
            return;
        }
        whole = whole && NVertexPasses(planes[i], node.min, node.max);
    }
    if (whole) {
        AcceptSubtree(node);
        return;
    }
    // 3: the node's own objects, one by one.
    for (ClipObjectData& entry : node.objects) {
        ClipObject* object = entry.object;
        // The volume is checked here because PassesAll below dereferences it.
        if (object->Processed() || !entry.volume || BeyondClipDistance(object)) continue;
        if (PassesAll(*entry.volume, planes, count)) AcceptObject(entry, true);
        else if (IsEmitter(object)) object->Visible(false);
    }
    // 4: its shadows: what is seen always casts.
    if (with_shadows) {
        for (ClipObjectData& entry : node.shadows) {
            ClipObject* object = entry.object;
            if (object->ShadowProcessed() || !entry.volume) continue;
            // Reads the marks set by the object loop above, so that loop has to come first. A
            // marked object skips both the clip distance and the extrusion test.
            if (object->Processed()) {
                AcceptShadow(entry);
                continue;
            }
            if (BeyondClipDistance(object) || ShadowRejected(*entry.volume, planes, count)) continue;
            AcceptShadow(entry);
        }
    }
    // 5: the children.
    for (auto& child : node.children)
        if (child) TreeStep(*child, planes, count);
}

}  // namespace tvk

// ---- The cells' steps ---------------------------------------------------------------------------

void Cell::ClipObjectsToCamera(tvk::VisibilityWalk& walk, const PLANE* planes, int32_t count)
{
    // ClipCellsToLight reads this flag to decide whether a light reaches a visible cell. The
    // clipper's camera walk clears it on every cell before it starts.
    m_visible = true;
    walk.PreparePlanes(planes, count);
    walk.ReserveObjects(m_objects.GetCount());
    if (walk.with_shadows) walk.ReserveShadows(m_shadow_objects.GetCount());
    if (m_tree) walk.TreeStep(*m_tree, planes, count);
    for (ClipObject* light : m_lights) walk.OfferLight(light, planes, count);
}

void Cell::ClipObjectsToMirror(tvk::VisibilityWalk& walk, const PLANE* planes, int32_t count)
{
    // The camera's step without its shadow work.
    ClipObjectsToCamera(walk, planes, count);
}

// Answering false makes Walk finish this cell at once, so the light does not pass through its
// portals either. For a light linked to cell meshes 7 and 9, the cell owned by 7 is lit and the
// cell owned by 12 answers false. A light without links to cell meshes is never held back here.
bool Cell::ClipObjectsToLight(tvk::VisibilityWalk& walk, ClipObject* light, const PLANE* planes, int32_t count)
{
    // 1: a light linked to cell meshes lights only those cells.
    bool linked_to_cells = false;
    for (int32_t i = 0; i < light->GetLinkedObjectsCount(); ++i) {
        const uint32_t id = uint32_t(light->GetLinkedObjectID(i));
        BaseObject* target = BaseObject::GetObjectFromID(id);
        auto* mesh = target ? static_cast<ClipObject*>(target->DynamicCast(OT_CLIP_OBJECT)) : nullptr;
        if (!mesh || mesh->GetType() != OT_MESH || !(mesh->GetMeshFlags() & ClipObject::MESH_FLAG_CELL)) continue;
        if (id == m_owner_id) {
            // An earlier link to a different cell may already have set the flag, so it has to be
            // taken back before leaving the loop. With links 7 and 9 in the cell owned by 9, link
            // 7 sets it and link 9 clears it.
            linked_to_cells = false;
            break;
        }
        linked_to_cells = true;
    }
    if (linked_to_cells) return false;
    // 2-3: the flat object list (the tree is not used).
    m_visible = true;
    walk.ReserveObjects(m_objects.GetCount());
    for (ClipObjectData& entry : m_objects)
        if (!entry.object->Processed() && entry.volume && tvk::VisibilityWalk::PassesAll(*entry.volume, planes, count))
            walk.AcceptObject(entry, false);
    return true;
}

// ---- The walk over cells and portals ------------------------------------------------------------

namespace {

using tvk::VisibilityWalk;

// One cell on the walk's current path.
struct WalkFrame {
    Cell* cell = nullptr;
    PLANE planes[kPlanes]{};
    // Kept in the frame so that the search goes on with the next portal when the walk returns to
    // this cell.
    int32_t next_portal = 0;
    // Mirrors cross a portal directly (0) and then through the mirror (1).
    int32_t next_crossing = 0;
    // Set for the start cell of a mirror walk and for cells entered through the mirror; only such
    // a cell tries each portal both ways.
    bool first_level = false;
    // The portal the walk came through (its processed mark is cleared when the walk backs out).
    Portal* entered_by = nullptr;
    // The light-reach answer, and whether this cell's step is over.
    bool answer = true;
    // Set when the cell's step answers false, or when a crossed neighbour has settled the
    // light-reach answer. Walk then looks for no further crossing from this cell.
    bool done = false;
};

struct Crossing {
    Portal* portal = nullptr;
    Cell* neighbour = nullptr;
    PLANE planes[kPlanes]{};
    bool first_level = false;
};

// The portals of a frame's cell that a walk may cross: not on the current path, open, joining
// the cell to another.
const PORTAL_SIDE* Crossable(Portal* portal, Cell* cell, Cell*& neighbour)
{
    // The processed mark stands for "on the current path". It keeps the walk from turning straight
    // back through the portal it came by and from running round a ring of cells for ever.
    if (portal->IsProcessed() || !portal->IsActive()) return nullptr;
    neighbour = portal->GetNeighbourCell(cell);
    const PORTAL_SIDE* side = portal->GetPortalSide(cell);
    return neighbour && side ? side : nullptr;
}

// The camera's and the lights' crossing: the side rectangle must pass the planes; a point light
// narrows to its reach towards the portal instead of keeping the side planes.
struct CameraOrLightCrossing {
    VisibilityWalk& walk;
    int32_t count;
    ClipObject* point_light = nullptr;

    bool operator()(WalkFrame& frame, Crossing& crossing)
    {
        SimpleListDynamic<Portal*, 4, 0>& portals = frame.cell->GetPortalList();
        while (frame.next_portal < portals.GetCount()) {
            // The index moves on before the tests, so a rejected portal is not looked at again and
            // a crossed one is not repeated after the walk comes back.
            Portal* portal = portals[frame.next_portal++];
            Cell* neighbour = nullptr;
            const PORTAL_SIDE* side = Crossable(portal, frame.cell, neighbour);
            if (!side || mtClipRectangle(side->corners, frame.planes, count)) continue;
            // Starting from the frame's planes gives every slot a valid value, whichever of them
            // ComputeClipPlanes rewrites.
            std::copy(frame.planes, frame.planes + kPlanes, crossing.planes);
            if (point_light) {
                const VECTOR3 light = walk.eye;
                // Corners 0 and 2 are taken as diagonally opposite, so their midpoint is the
                // centre of the rectangle.
                const VECTOR3 centre = (side->corners[0] + side->corners[2]) * 0.5f;
                const VECTOR3 u = Normalize(light - centre);
                crossing.planes[5].n = u;
                // Puts the plane at the light's range beyond the light, facing back to it. With
                // the light at the origin, the portal centre at (0, 0, 4) and a range of 10, u is
                // (0, 0, -1) and d is 10, so a point at depth z has distance 10 - z and passes up
                // to z = 10.
                crossing.planes[5].d = -mtDot(u, light - u * point_light->GetLightRange());
                Portal::ComputeClipPlanes(nullptr, crossing.planes, walk.eye, side->corners);
            } else {
                Portal::ComputeClipPlanes(frame.planes, crossing.planes, walk.eye, side->corners);
                // Comes after ComputeClipPlanes so that the sixth plane is carried from cell to
                // cell unchanged, whatever that call leaves in the slot.
                crossing.planes[5] = frame.planes[5];
            }
            crossing.portal = portal;
            crossing.neighbour = neighbour;
            return true;
        }
        return false;
    }
};

// The mirror's crossing: the rectangle clamped to the mirror plane, then (on the first level)
// also moved through the mirror.
struct MirrorCrossing {
    VisibilityWalk& walk;
    const MATRIX4& mirror;

    bool operator()(WalkFrame& frame, Crossing& crossing)
    {
        SimpleListDynamic<Portal*, 4, 0>& portals = frame.cell->GetPortalList();
        while (frame.next_portal < portals.GetCount()) {
            Portal* portal = portals[frame.next_portal];
            // On the first level a portal is visited twice before the index moves on: two portals
            // give the steps (0, direct), (0, mirrored), (1, direct), (1, mirrored). Deeper cells
            // stay in phase 0 and move on each time.
            const int32_t phase = frame.next_crossing;
            if (phase == 0 && frame.first_level) {
                frame.next_crossing = 1;
            } else {
                frame.next_crossing = 0;
                ++frame.next_portal;
            }
            Cell* neighbour = nullptr;
            const PORTAL_SIDE* side = Crossable(portal, frame.cell, neighbour);
            if (!side) {
                // A portal that cannot be crossed directly cannot be crossed through the mirror
                // either, so its second phase is dropped. The index moves on only in phase 0 of a
                // first-level cell; in the other cases it has already moved, and a second step
                // would skip a portal.
                frame.next_crossing = 0;
                if (phase == 0 && frame.first_level) ++frame.next_portal;
                continue;
            }
            const PLANE& mirror_plane = frame.planes[5];
            VECTOR3 corners[4];
            for (int k = 0; k < 4; ++k) {
                const float v = mirror_plane.GetDistance(side->corners[k]);
                // A corner behind the mirror is pushed along the normal onto the mirror plane: at
                // distance -2 it moves 2 units forward and ends at 0. This needs a plane normal of
                // unit length, and it has to happen before the corner is moved through the mirror.
                corners[k] = v > 0.0f ? side->corners[k] : side->corners[k] - mirror_plane.n * v;
                if (phase == 1) {
                    VECTOR3 moved;
                    mtTransform(mirror, corners[k], moved);
                    corners[k] = moved;
                }
            }
            // Only the first five planes are tested; the sixth is the mirror plane, and the clamp
            // above has already dealt with it.
            if (mtClipRectangle(corners, frame.planes, 5)) continue;
            std::copy(frame.planes, frame.planes + kPlanes, crossing.planes);
            Portal::ComputeClipPlanes(frame.planes, crossing.planes, walk.eye, corners);
            crossing.planes[5] = frame.planes[5];
            crossing.portal = portal;
            crossing.neighbour = neighbour;
            // A direct crossing hands on false, so the cells behind it cross their own portals
            // directly only.
            crossing.first_level = phase == 1;
            return true;
        }
        return false;
    }
};

// Runs a walk from `start`. `enter` is the cell's step (false: the step ends at once), `cross`
// finds a frame's next crossing, `returned` hears a finished cell's answer in its parent. Answers
// the start cell's answer (true when the walk was cut short).
template <class Enter, class Cross, class Returned>
bool Walk(WorldClipper& clipper, Cell* start, const PLANE* planes, bool first_level, Enter&& enter, Cross&& cross,
          Returned&& returned)
{
    // Holds exactly the cells of the current path, the start cell at the bottom. Each turn of the
    // loop either pushes one neighbour or pops a finished cell.
    std::vector<WalkFrame> stack;
    stack.reserve(16);
    const auto push = [&](Cell* cell, const PLANE* cell_planes, Portal* via, bool first) {
        WalkFrame frame;
        frame.cell = cell;
        std::copy(cell_planes, cell_planes + kPlanes, frame.planes);
        frame.entered_by = via;
        frame.first_level = first;
        // The frame is stored before the cell's step runs, because the step may write its answer
        // into the frame and that has to reach the stored copy.
        stack.push_back(frame);
        WalkFrame& top = stack.back();
        top.done = !enter(top);
    };
    push(start, planes, nullptr, first_level);
    int32_t entries = 1;
    bool cut = false;
    bool answer = true;
    while (!stack.empty()) {
        WalkFrame& top = stack.back();
        Crossing crossing;
        if (!top.done && !cut && cross(top, crossing)) {
            // The limit is checked before the portal is marked, so a refused crossing leaves no
            // mark behind. The start cell counts as the first entry.
            if (entries >= WorldClipper::MAX_WALK_CELL_ENTRIES) {
                // From here on nothing is crossed: the loop only pops the remaining frames, which
                // clears the marks of the portals on the path. Since `cross` is not called again,
                // the message is logged once per walk.
                cut = true;
                LOG("WorldClipper: a walk entered %d cells and stopped there", entries);
                continue;
            }
            crossing.portal->SetProcessed(true);
            clipper.GetWalkPortals().Add(crossing.portal);
            ++entries;
            // Pushing may move the stack's storage, so `top` must not be used after this call.
            push(crossing.neighbour, crossing.planes, crossing.portal, crossing.first_level);
            continue;
        }
        // A walk that was cut short answers true for every cell still on the stack, so
        // ClipCellsToLight then reports the light as reaching.
        const bool cell_answer = cut || top.answer;
        Portal* via = top.entered_by;
        stack.pop_back();
        // Lets the portal be crossed again along another path, now that the cell behind it has
        // been left.
        if (via) via->SetProcessed(false);
        if (stack.empty()) answer = cell_answer;
        else returned(stack.back(), cell_answer);
    }
    return answer;
}

void NoAnswer(WalkFrame&, bool) {}

void CameraPlanes(ClipObject* camera, PLANE* planes, int32_t& count)
{
    // Slots the camera does not fill stay zero and therefore pass everything.
    std::fill(planes, planes + kPlanes, PLANE{});
    camera->GetClipPlanes(planes);
    count = std::clamp(camera->GetClipPlaneCount(), 0, kPlanes);
    // Plane 0 (the near plane) passes everything in the walks.
    planes[0] = PLANE{};
}

// Keeps plane 0, unlike CameraPlanes, and returns no count: the light walks test all six slots, so
// those the light does not fill have to be zero.
void LightPlanes(ClipObject* light, PLANE* planes)
{
    std::fill(planes, planes + kPlanes, PLANE{});
    light->GetClipPlanes(planes);
}

}  // namespace

// ---- The walks ----------------------------------------------------------------------------------

void WorldClipper::ClearWalkLists()
{
    // Empties the lists without touching any marks. The marks of the walk before must already have
    // been released, or its objects would stay processed and be passed over.
    m_walk_objects.Clear();
    m_walk_shadow_objects.Clear();
    m_walk_lights.Clear();
    m_walk_portals.Clear();
    m_walk_object_data.Clear();
    m_walk_shadow_data.Clear();
}

// The object and shadow marks come off before the lights are updated, so whatever
// AssignLightToObjects runs does not find objects still marked as taken by this walk. The lists
// themselves stay filled.
void WorldClipper::ReleaseWalkMarks()
{
    for (ClipObject* object : m_walk_objects) object->Process(false);
    for (ClipObject* object : m_walk_shadow_objects) object->ShadowProcess(false);
    // The lights the walk collected bring their objects up to date.
    for (ClipObject* light : m_walk_lights) {
        light->Process(false);
        light->AssignLightToObjects(true);
    }
    for (Portal* portal : m_walk_portals) portal->SetProcessed(false);
}

void WorldClipper::ClipObjectsToCamera(ClipObject* camera, RenderList& render, RenderList& shadows)
{
    if (!camera) return;
    // Done before the start cell is checked, so with a camera outside every cell no cell remains
    // marked visible.
    for (Cell* cell : m_cells) cell->SetVisible(false);
    Cell* start = GetCellOfPoint(camera->GetPosition());
    PLANE planes[kPlanes];
    int32_t count = 0;
    CameraPlanes(camera, planes, count);
    VisibilityWalk walk(*this);
    walk.eye = camera->GetPosition();

    m_visible_actors.Clear();
    m_visible_base_actors.Clear();
    m_visible_birds.Clear();
    m_visible_marks.Clear();
    const auto classify = [&](ClipObject* object) {
        switch (object->GetType()) {
        case OT_ACTOR:
            m_visible_actors.Add(object);
            m_visible_base_actors.Add(object);
            break;
        case OT_ANIMAL: m_visible_base_actors.Add(object); break;
        case OT_BIRD: m_visible_birds.Add(object); break;
        default: break;  // target part marks join with the gameplay objects
        }
    };

    // Outside the cells there is no portal to follow, so every object is tested directly. This
    // branch sets no processed marks and leaves before the walk lists are used.
    if (!start) {
        for (ClipObject* object : m_objects) {
            const BOUNDING_VOLUME* box = object->GetBoundingVolume();
            if (!box) continue;
            if (IsLight(object)) {
                if (object->IsLightDirty() && !mtClipBoundingVolume(*box, planes, count)) object->AssignLightToObjects(true);
                continue;
            }
            const bool player = IsPlayerActor(object);
            const bool clipped = mtClipBoundingVolume(*box, planes, count) || walk.BeyondClipDistance(object);
            // A player's actor is drawn and casts its shadow even when its box is clipped, and a
            // drawn object's shadow is added without a test of its own.
            if (!clipped || player) {
                object->GetRenderableObjects(&render, false);
                if (IsEmitter(object)) object->Visible(true);
                classify(object);
                object->GetRenderableObjects(&shadows, false);
                continue;
            }
            if (IsEmitter(object)) object->Visible(false);
            // The same length as in ShadowRejected, here as a vector: a box 1 unit high is
            // extruded by (1 + 3) * 3 = 12 times the shadow direction. The two have to change
            // together, or shadows would differ between a camera inside a cell and one outside.
            const VECTOR3 extrusion = m_shadow_direction * ((box->max.y - box->min.y + 3.0f) * 3.0f);
            const bool shadow_clipped =
                mtClipExtrudedBoundingVolume(*box, extrusion, planes, count) || walk.BeyondClipDistance(object);
            if (!shadow_clipped || player) object->GetRenderableObjects(&shadows, false);
        }
        return;
    }

    ClearWalkLists();
    Walk(
        *this, start, planes, false,
        [&](WalkFrame& frame) {
            frame.cell->ClipObjectsToCamera(walk, frame.planes, count);
            return true;
        },
        CameraOrLightCrossing{walk, count}, NoAnswer);

    // Has to run before ReleaseWalkMarks, because the marks tell which of these objects the walk
    // has already taken; those are added from the walk lists below and would otherwise appear
    // twice.
    for (ClipObject* object : m_always_visible) {
        if (!object->Processed()) {
            object->GetRenderableObjects(&render, false);
            if (IsEmitter(object)) object->Visible(true);
        }
        if (!object->ShadowProcessed()) object->GetRenderableObjects(&shadows, false);
    }
    for (ClipObject* object : m_walk_objects) classify(object);
    ReleaseWalkMarks();
    for (ClipObjectData* entry : m_walk_object_data) entry->object->GetRenderableObjects(&render, false);
    for (ClipObjectData* entry : m_walk_shadow_data) entry->object->GetRenderableObjects(&shadows, false);
}

void WorldClipper::ClipObjectsToMirror(ClipObject* camera, const MATRIX4& mirror, const PLANE& plane,
                                       const BOUNDING_VOLUME&, RenderList& render)
{
    if (!camera) return;
    // The walk starts in the cell of the real camera, while the planes and the eye used for
    // clipping are the mirrored ones.
    Cell* start = GetCellOfPoint(camera->GetPosition());
    PLANE planes[kPlanes];
    int32_t count = 0;
    CameraPlanes(camera, planes, count);
    VisibilityWalk walk(*this);
    walk.with_shadows = false;
    // Has to be set before the loop below, which places each turned plane through this point.
    mtTransform(mirror, camera->GetPosition(), walk.eye);
    for (int32_t i = 0; i < 5; ++i) {
        VECTOR3 turned;
        mtTransform3(mirror, planes[i].n, turned);
        planes[i].n = Normalize(turned);
        // Makes the plane pass through the mirrored eye: for a normal of (1, 0, 0) and an eye at
        // (3, 0, 0), d is -3 and the eye has distance 0.
        planes[i].d = -mtDot(planes[i].n, walk.eye);
    }
    planes[5] = plane;
    // The sixth slot now holds the mirror plane, so all six are tested whatever count the camera
    // gave.
    count = kPlanes;

    if (!start) {
        for (ClipObject* object : m_objects) {
            const BOUNDING_VOLUME* box = object->GetBoundingVolume();
            if (!box) continue;
            if (IsLight(object)) {
                if (object->IsLightDirty() && !mtClipBoundingVolume(*box, planes, count)) object->AssignLightToObjects(true);
                continue;
            }
            if (mtClipBoundingVolume(*box, planes, count) || walk.BeyondClipDistance(object)) {
                if (IsEmitter(object)) object->Visible(false);
                continue;
            }
            object->GetRenderableObjects(&render, false);
            if (IsEmitter(object)) object->Visible(true);
        }
        return;
    }

    ClearWalkLists();
    Walk(
        *this, start, planes, true,
        [&](WalkFrame& frame) {
            frame.cell->ClipObjectsToMirror(walk, frame.planes, count);
            return true;
        },
        MirrorCrossing{walk, mirror}, NoAnswer);

    // Reads the processed marks, so it has to stay ahead of ReleaseWalkMarks.
    for (ClipObject* object : m_always_visible) {
        if (object->Processed()) continue;
        object->GetRenderableObjects(&render, false);
        if (IsEmitter(object)) object->Visible(true);
    }
    ReleaseWalkMarks();
    for (ClipObjectData* entry : m_walk_object_data) entry->object->GetRenderableObjects(&render, false);
}

void WorldClipper::ClipObjectsToLight(ClipObject* light, ClipList& out)
{
    if (!light) return;
    Cell* start = GetCellOfPoint(light->GetPosition());
    PLANE planes[kPlanes];
    LightPlanes(light, planes);
    if (!start) {
        for (ClipObject* object : m_objects) {
            const BOUNDING_VOLUME* box = object->GetBoundingVolume();
            if (box && !IsLight(object) && !mtClipBoundingVolume(*box, planes, kPlanes)) out.Add(object);
        }
        return;
    }
    VisibilityWalk walk(*this);
    walk.eye = light->GetPosition();
    // Clears just the lists that a light's walk fills; the shadow and light lists are left as they
    // are.
    m_walk_objects.Clear();
    m_walk_portals.Clear();
    m_walk_object_data.Clear();
    Walk(
        *this, start, planes, false,
        [&](WalkFrame& frame) { return frame.cell->ClipObjectsToLight(walk, light, frame.planes, kPlanes); },
        CameraOrLightCrossing{walk, kPlanes, light->GetType() == OT_POINT_LIGHT ? light : nullptr}, NoAnswer);
    // The marks are taken off here rather than through ReleaseWalkMarks, which would also go over
    // the shadow and light lists that this walk did not fill.
    for (ClipObject* object : m_walk_objects) object->Process(false);
    for (Portal* portal : m_walk_portals) portal->SetProcessed(false);
    for (ClipObjectData* entry : m_walk_object_data) out.Add(entry->object);
}

// Depends on the visible flags that earlier walks left on the cells, so it has to follow them. A
// world without cells answers true even for a null light, and a light outside every cell answers
// false.
bool WorldClipper::ClipCellsToLight(ClipObject* light)
{
    if (m_cells.IsEmpty()) return true;
    if (!light) return false;
    for (Cell* cell : m_cells) cell->SetSearched(false);
    Cell* start = GetCellOfPoint(light->GetPosition());
    if (!start) return false;
    PLANE planes[kPlanes];
    LightPlanes(light, planes);
    VisibilityWalk walk(*this);
    walk.eye = light->GetPosition();
    m_walk_portals.Clear();
    const bool reached = Walk(
        *this, start, planes, false,
        [&](WalkFrame& frame) {
            Cell* cell = frame.cell;
            // A visible cell ends the search with true, and a cell already searched answers false.
            // Each cell is therefore searched at most once, although Walk itself may enter it
            // along several paths.
            if (cell->IsVisible() || cell->IsSearched()) {
                frame.answer = cell->IsVisible();
                return false;
            }
            cell->SetSearched(true);
            return true;
        },
        CameraOrLightCrossing{walk, kPlanes, light->GetType() == OT_POINT_LIGHT ? light : nullptr},
        [](WalkFrame& parent, bool answer) {
            // The last crossing's answer stands; a true one ends the cell's step.
            parent.answer = answer;
            // Ending the parent passes the true answer upwards: each cell on the path is popped
            // without trying its remaining portals, until the start cell returns it.
            if (answer) parent.done = true;
        });
    for (Portal* portal : m_walk_portals) portal->SetProcessed(false);
    return reached;
}
