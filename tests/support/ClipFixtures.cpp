/*
 * Provides boxes, lights and a camera with simple geometry for exercising WorldClipper, and builds
 * "WorldClipper" chunks from plain records. The objects derive their bounds and clip planes from a
 * position and a few sizes, so expected results can be worked out by hand. TwoRooms puts such
 * objects into a world and then has the clipper initialise itself from the world's object list.
 * ClipperChunkArrays flattens a ClipperRecord into arrays, which ClipperChunkFile wraps into a
 * chunk file. The ids in FuzzWorldRecord refer to the objects made by AddFuzzWorldObjects, so the
 * two must change together.
 */
#include "support/ClipFixtures.h"

#include <algorithm>
#include <cmath>

#include "base/ByteOrder.h"
#include "foundation/math/Clip.h"
#include "objects/BoxTrigger.h"
#include "world/Portal.h"
#include "world/World.h"

namespace tvk::test {

namespace {

MATRIX4 Translation(const VECTOR3& position)
{
    MATRIX4 matrix = MATRIX4::IdentityMatrix;
    matrix.SetTranslation(position);
    return matrix;
}

// The six walls of a box, facing in.
void BoxPlanes(const VECTOR3& min, const VECTOR3& max, PLANE* planes)
{
    // A point's distance to a plane is n·p + d, positive on the inside. For walls at x = 10 and x
    // = 20, a point at x = 12 gets 12 - 10 = 2 and -12 + 20 = 8.
    planes[0] = MakePlane(VECTOR3(1, 0, 0), -min.x);
    planes[1] = MakePlane(VECTOR3(-1, 0, 0), max.x);
    planes[2] = MakePlane(VECTOR3(0, 1, 0), -min.y);
    planes[3] = MakePlane(VECTOR3(0, -1, 0), max.y);
    planes[4] = MakePlane(VECTOR3(0, 0, 1), -min.z);
    planes[5] = MakePlane(VECTOR3(0, 0, -1), max.z);
}

BOUNDING_VOLUME Centred(const VECTOR3& min, const VECTOR3& max)
{
    // Only the size is kept: a box from 10 to 20 becomes -5 to 5. BoxMesh adds the position again
    // whenever its matrix changes.
    const VECTOR3 half = (max - min) * 0.5f;
    return BOUNDING_VOLUME(half * -1.0f, half);
}

}  // namespace

// The result is only a tag for the object's address; no RenderableObject lies behind it. Listed
// casts it back to the ClipObject it came from, so each entry it is given must have been made
// here.
RenderableObject* RenderHandle(ClipObject* object) { return reinterpret_cast<RenderableObject*>(object); }

PLANE MakePlane(const VECTOR3& n, float d)
{
    PLANE plane;
    plane.n = n;
    plane.d = d;
    return plane;
}

TestMirror MirrorAtX(float x)
{
    // The normal points towards smaller x, so points with x below the mirror lie on its positive
    // side.
    TestMirror mirror{MATRIX4::IdentityMatrix, MakePlane(VECTOR3(-1, 0, 0), x)};
    mirror.matrix.m[0][0] = -1.0f;
    // Together with the -1 above this maps p to 2x - p: with the mirror at 10, a point at 7 lands
    // at 13.
    mirror.matrix.m[3][0] = 2.0f * x;
    return mirror;
}

std::vector<ClipObject*> Listed(const WorldClipper::RenderList& list)
{
    std::vector<ClipObject*> objects;
    for (RenderableObject* entry : list) objects.push_back(reinterpret_cast<ClipObject*>(entry));
    return objects;
}

int CountListed(const WorldClipper::RenderList& list, ClipObject* object)
{
    const std::vector<ClipObject*> objects = Listed(list);
    // Counting, rather than just finding, lets a test notice an object that was listed twice.
    return int(std::count(objects.begin(), objects.end(), object));
}

// ---- BoxMesh ------------------------------------------------------------------------------------

BoxMesh::BoxMesh(uint32_t id, const VECTOR3& min, const VECTOR3& max, uint32_t mesh_flags)
    : flags(mesh_flags), local(Centred(min, max))
{
    SetID(id);
    SetType(OT_MESH);
    // This sets both matrix and bounds through SetCurrentMatrix, which reads `local`; the
    // initialiser list has already filled it. Called from the constructor, it reaches BoxMesh's
    // own version even if a derived class overrides it.
    MoveTo((min + max) * 0.5f);
}

void BoxMesh::SetCurrentMatrix(const MATRIX4& matrix)
{
    // Only the translation moves the box. A rotation in the matrix reaches the base class but
    // leaves the bounds axis-aligned and of the same size.
    const VECTOR3& centre = matrix.GetTranslation();
    SetBoundingVolume(BOUNDING_VOLUME(centre + local.min, centre + local.max));
    GeometricObject::SetCurrentMatrix(matrix);
}

void BoxMesh::MoveTo(const VECTOR3& centre) { SetCurrentMatrix(Translation(centre)); }

void BoxMesh::GetRenderableObjects(SimpleListDynamic<RenderableObject*, 4, 0>* out, bool) { out->Add(RenderHandle(this)); }

void BoxMesh::ComputeConvexHull(std::vector<PLANE>& planes)
{
    planes.resize(6);
    // The planes come from the current bounds in world space, so they follow the box after MoveTo.
    BoxPlanes(GetBoundingVolume()->min, GetBoundingVolume()->max, planes.data());
}

bool BoxMesh::IsInsideConvexHull(const PLANE* planes, int32_t count, bool whole)
{
    const BOUNDING_VOLUME& box = *GetBoundingVolume();
    // Without `whole`, it is enough that the planes do not clip the box away entirely, hence the
    // negated result.
    if (!whole) return !mtClipBoundingVolume(box, planes, count);
    // With `whole`, all eight corners must be inside each plane. A corner exactly on a plane has
    // distance 0 and still counts as inside, and with no planes the answer is true.
    for (int corner = 0; corner < 8; ++corner)
        for (int32_t i = 0; i < count; ++i)
            if (planes[i].GetDistance(box.GetVertex(corner)) < 0.0f) return false;
    return true;
}

// ---- BoxObject ----------------------------------------------------------------------------------

BoxObject::BoxObject(uint32_t id, uint32_t type, const VECTOR3& min, const VECTOR3& max) : half_size((max - min) * 0.5f)
{
    SetID(id);
    SetType(type);
    MoveTo((min + max) * 0.5f);
}

void BoxObject::SetCurrentMatrix(const MATRIX4& matrix)
{
    // As with BoxMesh, the bounds follow the translation only; `half_size` is fixed at
    // construction.
    const VECTOR3& centre = matrix.GetTranslation();
    SetBoundingVolume(BOUNDING_VOLUME(centre - half_size, centre + half_size));
    GeometricObject::SetCurrentMatrix(matrix);
}

void BoxObject::MoveTo(const VECTOR3& centre) { SetCurrentMatrix(Translation(centre)); }

void BoxObject::GetRenderableObjects(SimpleListDynamic<RenderableObject*, 4, 0>* out, bool) { out->Add(RenderHandle(this)); }

// ---- TestLight ----------------------------------------------------------------------------------

TestLight::TestLight(uint32_t id, const VECTOR3& position, float light_range, uint32_t type) : range(light_range)
{
    SetID(id);
    SetType(type);
    SetCurrentMatrix(Translation(position));
    // The bounds are the cube around the light's sphere of reach. A range of 8 at (5, 3, 5) gives
    // (-3, -5, -3) to (13, 11, 13).
    SetBoundingVolume(BOUNDING_VOLUME(position - VECTOR3(range), position + VECTOR3(range)));
}

// It answers as a base light whichever type the constructor was given, so code that asks for the
// base type finds each TestLight.
BaseObject* TestLight::DynamicCast(uint32_t type) { return type == OT_BASE_LIGHT ? this : ClipObject::DynamicCast(type); }

void TestLight::GetClipPlanes(PLANE* planes)
{
    const VECTOR3& p = GetPosition();
    // The clip box is sized by `plane_extent`, not by `range`, so a test can set the planes apart
    // from the bounds.
    BoxPlanes(p - VECTOR3(plane_extent), p + VECTOR3(plane_extent), planes);
}

void TestLight::Aim(const VECTOR3& direction)
{
    MATRIX4 matrix = GetCurrentMatrix();
    // Row 2 holds the direction the light faces. It is stored as given, without normalising, and
    // the other two axes stay as they were, so callers pass a unit vector if they need one.
    matrix.m[2][0] = direction.x;
    matrix.m[2][1] = direction.y;
    matrix.m[2][2] = direction.z;
    SetCurrentMatrix(matrix);
}

// ---- TestCamera ---------------------------------------------------------------------------------

TestCamera::TestCamera(const VECTOR3& eye, const VECTOR3& look, float half, float near_distance, float far_distance)
    : forward(Normalize(look)), half_angle(half), near_plane(near_distance), far_plane(far_distance)
{
    SetType(OT_CAMERA);
    LookFrom(eye, look);
}

void TestCamera::LookFrom(const VECTOR3& eye, const VECTOR3& look)
{
    forward = Normalize(look);
    // The matrix carries only the position. The viewing direction lives in `forward`, which is
    // where GetClipPlanes takes it from.
    SetCurrentMatrix(Translation(eye));
}

void TestCamera::GetClipPlanes(PLANE* planes)
{
    const VECTOR3& eye = GetPosition();
    // Looking almost straight up or down, the y axis is nearly parallel to `forward` and their
    // cross product would shrink towards zero, so the z axis takes its place.
    const VECTOR3 up0 = std::fabs(forward.y) > 0.99f ? VECTOR3(0, 0, 1) : VECTOR3(0, 1, 0);
    const VECTOR3 right = Normalize(CrossProduct(up0, forward));
    const VECTOR3 up = CrossProduct(forward, right);
    const float c = std::cos(half_angle), s = std::sin(half_angle);
    // A plane through the eye needs d = -n·eye, which makes the eye's own distance 0.
    const auto through_eye = [&](const VECTOR3& n) { return MakePlane(n, -mtDot(n, eye)); };
    planes[0] = MakePlane(forward, -(mtDot(forward, eye) + near_plane));
    // Each side plane's normal leans inwards by the half angle. Looking along +z from the origin
    // at 45 degrees, this normal is about (0.71, 0, 0.71): the point (-1, 0, 1) lies on the plane
    // and (-2, 0, 1) outside. The same angle serves both directions, so the view is square.
    planes[1] = through_eye(right * c + forward * s);
    planes[2] = through_eye(right * -c + forward * s);
    planes[3] = through_eye(up * c + forward * s);
    planes[4] = through_eye(up * -c + forward * s);
    // The far plane faces back towards the eye: its distance is `far_plane` minus the depth along
    // `forward`, and turns negative beyond it.
    planes[5] = MakePlane(forward * -1.0f, mtDot(forward, eye) + far_plane);
}

bool AnyMarkLeft(WorldClipper& clipper, const std::vector<ClipObject*>& objects)
{
    for (ClipObject* object : objects)
        if (object->Processed() || object->ShadowProcessed()) return true;
    // Portals carry their own mark and are not among `objects`, so they are checked through the
    // clipper's list.
    for (Portal* portal : clipper.GetPortalList())
        if (portal->IsProcessed()) return true;
    return false;
}

// ---- TwoRooms -----------------------------------------------------------------------------------

TwoRooms::TwoRooms(World& w, bool build) : world(w), clipper(w.GetWorldClipper())
{
    // The rooms meet at x = 10. The doorway box is 0.2 thick and straddles that wall, so it
    // touches both cells, and each crate stands in the middle of its own room's floor.
    cell_a = Add(new BoxMesh(1, VECTOR3(0, 0, 0), VECTOR3(10, 4, 10), ClipObject::MESH_FLAG_CELL));
    cell_b = Add(new BoxMesh(2, VECTOR3(10, 0, 0), VECTOR3(20, 4, 10), ClipObject::MESH_FLAG_CELL));
    doorway = Add(new BoxMesh(3, VECTOR3(9.9f, 0, 4), VECTOR3(10.1f, 3, 6), ClipObject::MESH_FLAG_PORTAL));
    crate_a = Add(new BoxMesh(4, VECTOR3(4.5f, 0, 4.5f), VECTOR3(5.5f, 1, 5.5f)));
    crate_b = Add(new BoxMesh(5, VECTOR3(14.5f, 0, 4.5f), VECTOR3(15.5f, 1, 5.5f)));
    // Passing false for `build` leaves room to add further objects first; the caller then calls
    // Build itself.
    if (build) Build();
}

void TwoRooms::AddToWorld(ClipObject* object)
{
    world.AddObjectToWorld(object, true);
    all.push_back(object);
}

void TwoRooms::Build()
{
    clipper.SetActive(true);
    // The clipper works from the world's list as it stands now, so objects that should take part
    // must be added before this call.
    clipper.DynamicInitialization(world.GetObjectList());
}

// ---- "WorldClipper" chunks ----------------------------------------------------------------------

namespace {

std::vector<uint8_t> VectorArray(const VECTOR3& v)
{
    ByteWriter out;
    out.f32(v.x);
    out.f32(v.y);
    out.f32(v.z);
    return out.buffer();
}

std::vector<uint8_t> ByteArray(bool value) { return {uint8_t(value ? 1 : 0)}; }

std::vector<uint8_t> IdArray(const std::vector<uint32_t>& ids)
{
    ByteWriter out;
    for (uint32_t id : ids) out.u32(id);
    return out.buffer();
}

}  // namespace

// The position of each array is the format: five counts, then the cells, the portals, the object
// lists and two closing values. Nothing in the chunk labels an array, so one inserted or left out
// shifts the meaning of those after it.
std::vector<std::vector<uint8_t>> ClipperChunkArrays(const ClipperRecord& record)
{
    std::vector<std::vector<uint8_t>> arrays;
    // A negative count in the record means "use the real number". Any other value is stored as it
    // is, so a chunk can announce more or fewer cells than it holds; the portal count works the
    // same way.
    arrays.push_back(U32Array(uint32_t(record.cell_count >= 0 ? record.cell_count : int32_t(record.cells.size()))));
    arrays.push_back(U32Array(uint32_t(record.portal_count >= 0 ? record.portal_count : int32_t(record.portals.size()))));
    arrays.push_back(U32Array(0));
    arrays.push_back(U32Array(uint32_t(record.objects.size())));
    arrays.push_back(U32Array(uint32_t(record.always_visible.size())));
    for (const CellRecord& cell : record.cells) {
        arrays.push_back(U32Array(cell.owner));
        arrays.push_back(VectorArray(cell.min));
        arrays.push_back(VectorArray(cell.max));
        arrays.push_back(U32Array(uint32_t(cell.planes.size())));
        // All planes of a cell share one array of 16 bytes each, 96 for a box. The array is
        // written even when there are no planes.
        ByteWriter planes;
        for (const PLANE& plane : cell.planes) {
            planes.f32(plane.n.x);
            planes.f32(plane.n.y);
            planes.f32(plane.n.z);
            planes.f32(plane.d);
        }
        arrays.push_back(planes.buffer());
        arrays.push_back(ByteArray(cell.visible));
        arrays.push_back(ByteArray(cell.searched));
        arrays.push_back(ByteArray(cell.outer));
        const std::vector<uint32_t>* lists[5] = {&cell.objects, &cell.shadows, &cell.lights, &cell.triggers, &cell.coronas};
        // All five counts come before the first list, and an empty list gets no array at all. The
        // first room of FuzzWorldRecord has four filled lists, so it takes 8 + 5 + 4 = 17 arrays.
        for (const std::vector<uint32_t>* list : lists) arrays.push_back(U32Array(uint32_t(list->size())));
        for (const std::vector<uint32_t>* list : lists)
            if (!list->empty()) arrays.push_back(IdArray(*list));
    }
    for (const PortalRecord& portal : record.portals) {
        arrays.push_back(U32Array(portal.owner));
        arrays.push_back(VectorArray(portal.min));
        arrays.push_back(VectorArray(portal.max));
        for (int side = 0; side < 2; ++side) {
            ByteWriter corners;
            for (const VECTOR3& corner : portal.corners[side]) {
                corners.f32(corner.x);
                corners.f32(corner.y);
                corners.f32(corner.z);
            }
            arrays.push_back(corners.buffer());
            arrays.push_back(VectorArray(portal.normals[side]));
            arrays.push_back(U32Array(portal.side_cells[side]));
        }
        arrays.push_back(U32Array(portal.outer));
        arrays.push_back(ByteArray(portal.active));
        arrays.push_back(ByteArray(false));
        // The ids come one per array without a count, so the end value 0xFFFFFFFF is what closes
        // the list. With `unterminated` set, whatever follows the portal comes directly after the
        // ids.
        for (uint32_t id : portal.listed_in) arrays.push_back(U32Array(id));
        if (!portal.unterminated) arrays.push_back(U32Array(0xFFFFFFFFu));
    }
    // As in the cells, an empty list has no array; its count of 0 near the start of the chunk says
    // so.
    if (!record.objects.empty()) arrays.push_back(IdArray(record.objects));
    if (!record.always_visible.empty()) arrays.push_back(IdArray(record.always_visible));
    arrays.push_back(ByteArray(record.active));
    arrays.push_back(VectorArray(record.shadow_direction));
    return arrays;
}

std::vector<uint8_t> ClipperChunkFile(const ClipperRecord& record)
{
    return BuildChunkFile({ChunkContent{"WorldClipper", 0, ClipperChunkArrays(record)}}).bytes;
}

namespace {

// The records of the fuzz world's two rooms, laid out as the clipper writes them.
ClipperRecord FuzzWorldRecord()
{
    ClipperRecord record;
    CellRecord a;
    a.owner = 1;
    a.min = VECTOR3(0, 0, 0);
    a.max = VECTOR3(10, 4, 10);
    // BoxPlanes writes six planes through a bare pointer, so the room for them must exist first.
    a.planes.resize(6);
    BoxPlanes(a.min, a.max, a.planes.data());
    a.objects = {4};
    a.shadows = {4};
    a.lights = {6};
    a.triggers = {7};
    // The copy keeps light 6 for the second room: with a range of 8 at x = 5 it reaches x = 13.
    // Everything else that differs is replaced below, including the planes, which would otherwise
    // still describe the first room.
    CellRecord b = a;
    b.owner = 2;
    b.min = VECTOR3(10, 0, 0);
    b.max = VECTOR3(20, 4, 10);
    BoxPlanes(b.min, b.max, b.planes.data());
    b.objects = {5};
    b.shadows = {5};
    b.triggers = {};
    b.coronas = {8};
    record.cells = {a, b};
    PortalRecord door;
    door.owner = 3;
    door.min = VECTOR3(9.9f, 0, 4);
    door.max = VECTOR3(10.1f, 3, 6);
    // The opening lies in the shared wall at x = 10, in the middle of the portal's box, and both
    // sides use the same four corners.
    const VECTOR3 corners[4] = {VECTOR3(10, 3, 4), VECTOR3(10, 3, 6), VECTOR3(10, 0, 6), VECTOR3(10, 0, 4)};
    for (int side = 0; side < 2; ++side)
        for (int k = 0; k < 4; ++k) door.corners[side][k] = corners[k];
    door.normals[0] = VECTOR3(1, 0, 0);
    door.normals[1] = VECTOR3(-1, 0, 0);
    // Each side names the cell its normal points into: +x leads to cell 2, -x to cell 1.
    door.side_cells[0] = 2;
    door.side_cells[1] = 1;
    door.listed_in = {1, 2};
    record.portals = {door};
    // The cells and the doorway, ids 1 to 3, are left out here, since they appear as owners of
    // their records.
    record.objects = {4, 5, 6, 7, 8};
    record.shadow_direction = VECTOR3(0.0f, -1.0f, 0.0f);
    return record;
}

}  // namespace

std::vector<NamedFile> ClipperChunkSeeds()
{
    std::vector<NamedFile> seeds;
    ClipperRecord rooms = FuzzWorldRecord();
    seeds.push_back({"two_rooms.qew", ClipperChunkFile(rooms)});
    // With neither cells nor portals, the arrays go straight from the counts to the object list.
    ClipperRecord yard;
    yard.objects = {4, 5, 6, 7, 8};
    seeds.push_back({"no_cells.qew", ClipperChunkFile(yard)});
    ClipperRecord outer = rooms;
    outer.cells[0].outer = true;
    outer.portals[0].outer = 1;
    // No cell lies on this side of the portal. The same value serves as the end mark of the id
    // list, which the next line leaves out.
    outer.portals[0].side_cells[1] = 0xFFFFFFFFu;
    outer.portals[0].unterminated = true;
    seeds.push_back({"outer_unterminated.qew", ClipperChunkFile(outer)});
    ClipperRecord inactive = rooms;
    inactive.active = false;
    // The one entry makes this the only seed with an always-visible array.
    inactive.always_visible = {4};
    seeds.push_back({"inactive.qew", ClipperChunkFile(inactive)});
    return seeds;
}

// The flag count is little-endian, so {1, 0} is one flag. With no flags, as in the last seed, the
// third byte is already the portal count.
std::vector<NamedFile> ClipperStateSeeds()
{
    // The flag count (u16), the flag bytes, then the stream's data: the portal count.
    return {
        NamedFile{"one_open_portal.bin", {1, 0, 0x01, 1}},
        NamedFile{"one_closed_portal.bin", {1, 0, 0x00, 1}},
        NamedFile{"no_portals.bin", {0, 0, 0}},
    };
}

void AddFuzzWorldObjects(World& world)
{
    // The ids and places must agree with FuzzWorldRecord: crate 4 and trigger 7 in the first room,
    // crate 5 and corona 8 in the second, and light 6 in reach of both.
    const auto add = [&](ClipObject* object) { world.AddObjectToWorld(object, true); };
    add(new BoxMesh(1, VECTOR3(0, 0, 0), VECTOR3(10, 4, 10), ClipObject::MESH_FLAG_CELL));
    add(new BoxMesh(2, VECTOR3(10, 0, 0), VECTOR3(20, 4, 10), ClipObject::MESH_FLAG_CELL));
    add(new BoxMesh(3, VECTOR3(9.9f, 0, 4), VECTOR3(10.1f, 3, 6), ClipObject::MESH_FLAG_PORTAL));
    add(new BoxMesh(4, VECTOR3(4.5f, 0, 4.5f), VECTOR3(5.5f, 1, 5.5f)));
    add(new BoxMesh(5, VECTOR3(14.5f, 0, 4.5f), VECTOR3(15.5f, 1, 5.5f)));
    add(new TestLight(6, VECTOR3(5, 3, 5), 8.0f));
    auto* trigger = new BoxTrigger();
    trigger->SetID(7);
    trigger->SetPosition(VECTOR3(2, 1, 2));
    add(trigger);
    add(new BoxObject(8, OT_CORONA, VECTOR3(16, 3, 4), VECTOR3(17, 4, 5)));
}

}  // namespace tvk::test
