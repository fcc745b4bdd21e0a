// ClipFixtures: synthetic clip objects for the world clipper's tests, fuzz targets and benchmark.
//
// They stand for the scene objects the clipper reads through ClipObject's virtual operations:
// `BoxMesh` is a mesh (object type 1) whose drawn geometry is one box, `BoxObject` any other
// geometric object with a box (an actor, an emitter, a corona ...), `TestLight` a light whose clip
// planes are a box around it, `TestCamera` a camera with a symmetric frustum. A render list holds
// the objects themselves (`RenderHandle`), so tests read back which objects were listed.
//
// `TwoRooms` is the standard level: room A (x 0..10) and room B (x 10..20), both 4 high and 10
// deep, joined by a doorway portal at x = 10 (y 0..3, z 4..6), a crate in each room.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "objects/GeometricObject.h"
#include "support/ChunkFileBuilder.h"
#include "world/WorldClipper.h"

class World;

namespace tvk::test {

RenderableObject* RenderHandle(ClipObject* object);
PLANE MakePlane(const VECTOR3& n, float d);
// A mirror in the plane x = `x` facing -x: the reflection and the plane (it shows x <= `x`).
struct TestMirror {
    MATRIX4 matrix;
    PLANE plane;
};
TestMirror MirrorAtX(float x);
// The objects of a render list, in list order.
std::vector<ClipObject*> Listed(const WorldClipper::RenderList& list);
// How many times the object is in the list.
int CountListed(const WorldClipper::RenderList& list, ClipObject* object);

// A mesh whose drawn geometry is the box `min`..`max`: a unit matrix but for the translation to
// the box's centre, the model box centred on the origin.
class BoxMesh : public GeometricObject {
public:
    BoxMesh(uint32_t id, const VECTOR3& min, const VECTOR3& max, uint32_t mesh_flags = 0);
    const char* getObjTypeName() override { return "Mesh"; }
    void SetCurrentMatrix(const MATRIX4& matrix) override;
    void GetRenderableObjects(SimpleListDynamic<RenderableObject*, 4, 0>* out, bool) override;
    void Visible(bool visible) override { visible ? ++seen : ++unseen; }
    bool IsAlwaysVisible() override { return (flags & MESH_FLAG_ALWAYS_VISIBLE) != 0; }

    uint32_t GetMeshFlags() override { return flags; }
    float GetSquareClipDistance() override { return square_clip_distance; }
    bool HasDrawnGeometry() override { return drawn; }
    int32_t GetDrawnMeshCount() override { return mesh_count; }
    BOUNDING_VOLUME GetDrawnBoundingVolume() override { return *GetBoundingVolume(); }
    BOUNDING_VOLUME GetDrawnLocalBoundingVolume() override { return local; }
    MATRIX4 GetDrawnMeshMatrix() override { return GetCurrentMatrix(); }
    // The six walls of the box, facing in.
    void ComputeConvexHull(std::vector<PLANE>& planes) override;
    // Some part inside: the box passes every plane by its p-vertex; whole: every corner does.
    bool IsInsideConvexHull(const PLANE* planes, int32_t count, bool whole) override;

    // Moves the box so that its centre is there.
    void MoveTo(const VECTOR3& centre);

    uint32_t flags;
    float square_clip_distance = 0.0f;
    bool drawn = true;
    int32_t mesh_count = 1;
    BOUNDING_VOLUME local;
    int seen = 0;
    int unseen = 0;
};

// Any other geometric object with a box, of the given object type.
class BoxObject : public GeometricObject {
public:
    BoxObject(uint32_t id, uint32_t type, const VECTOR3& min, const VECTOR3& max);
    const char* getObjTypeName() override { return "GeometricObject"; }
    void SetCurrentMatrix(const MATRIX4& matrix) override;
    void GetRenderableObjects(SimpleListDynamic<RenderableObject*, 4, 0>* out, bool) override;
    void Visible(bool visible) override { visible ? ++seen : ++unseen; }
    bool IsAlwaysVisible() override { return always_visible; }
    void MoveTo(const VECTOR3& centre);

    VECTOR3 half_size;
    bool always_visible = false;
    int seen = 0;
    int unseen = 0;
};

// A light (class number 102) of the given type (point light by default); its clip planes are the
// box of half-size `plane_extent` around it, its box the cube of half-size `range`.
class TestLight : public ClipObject {
public:
    TestLight(uint32_t id, const VECTOR3& position, float range, uint32_t type = OT_POINT_LIGHT);
    const char* getObjTypeName() override { return "BaseLight"; }
    BaseObject* DynamicCast(uint32_t type) override;
    void GetClipPlanes(PLANE* planes) override;
    bool IsLightActive() override { return active; }
    bool IsLightDirty() override { return dirty; }
    bool IsLightDynamic() override { return dynamic; }
    bool IsLightGlobal() override { return global; }
    float GetLightIntensity() override { return intensity; }
    float GetLightRange() override { return range; }
    void AssignLightToObjects(bool quick) override { quick ? ++quick_assignments : ++full_assignments; }
    void RemoveLightFromObjects() override { ++removals; }
    // Points the light (its matrix's direction row).
    void Aim(const VECTOR3& direction);

    float range;
    float plane_extent = 1000.0f;
    bool active = true, dirty = true, dynamic = true, global = false;
    float intensity = 1.0f;
    int quick_assignments = 0, full_assignments = 0, removals = 0;
};

// A camera at `eye` looking along `forward` (up is +y unless looking along y) with a square
// frustum of half-angle `half_angle` radians.
class TestCamera : public ClipObject {
public:
    TestCamera(const VECTOR3& eye, const VECTOR3& forward, float half_angle = 0.6f, float near_plane = 0.5f,
               float far_plane = 500.0f);
    const char* getObjTypeName() override { return "Camera"; }
    void GetClipPlanes(PLANE* planes) override;
    int32_t GetClipPlaneCount() override { return plane_count; }
    void LookFrom(const VECTOR3& eye, const VECTOR3& forward);

    VECTOR3 forward;
    float half_angle, near_plane, far_plane;
    int32_t plane_count = 6;
};

// Whether any object of the list, or any portal of the clipper, still carries a walk's mark.
bool AnyMarkLeft(WorldClipper& clipper, const std::vector<ClipObject*>& objects);

// The standard two rooms, added to the world (placement deferred) and the clipper built from them.
struct TwoRooms {
    explicit TwoRooms(World& world, bool build = true);
    // Adds an object to the world (placement deferred) and to `all`.
    template <class T>
    T* Add(T* object)
    {
        AddToWorld(object);
        return object;
    }
    void AddToWorld(ClipObject* object);
    // Activates the clipper and rebuilds it from the world's objects.
    void Build();

    World& world;
    WorldClipper& clipper;
    BoxMesh* cell_a;
    BoxMesh* cell_b;
    BoxMesh* doorway;
    BoxMesh* crate_a;
    BoxMesh* crate_b;
    std::vector<ClipObject*> all;
};

// ---- "WorldClipper" chunks laid out byte by byte

struct CellRecord {
    uint32_t owner = 0;
    VECTOR3 min{0, 0, 0}, max{0, 0, 0};
    std::vector<PLANE> planes;
    bool visible = false, searched = false, outer = false;
    std::vector<uint32_t> objects, shadows, lights, triggers, coronas;
};
struct PortalRecord {
    uint32_t owner = 0;
    VECTOR3 min{0, 0, 0}, max{0, 0, 0};
    VECTOR3 corners[2][4]{};
    VECTOR3 normals[2]{};
    uint32_t side_cells[2] = {0xFFFFFFFFu, 0xFFFFFFFFu};
    uint32_t outer = 0xFFFFFFFFu;
    bool active = true;
    // The cells whose portal lists hold the portal; the -1 that ends them is added unless
    // `unterminated`.
    std::vector<uint32_t> listed_in;
    bool unterminated = false;
};
struct ClipperRecord {
    std::vector<CellRecord> cells;
    std::vector<PortalRecord> portals;
    std::vector<uint32_t> objects, always_visible;
    bool active = true;
    VECTOR3 shadow_direction{0, 0, 0};
    // Counts written in place of the lists' sizes when set (>= 0).
    int32_t cell_count = -1, portal_count = -1;
};

// The arrays of a "WorldClipper" chunk.
std::vector<std::vector<uint8_t>> ClipperChunkArrays(const ClipperRecord& record);
// A chunk file of that one chunk.
std::vector<uint8_t> ClipperChunkFile(const ClipperRecord& record);
// The seeds of the clipper-chunk fuzz target, and of the clipper-state one.
std::vector<NamedFile> ClipperChunkSeeds();
std::vector<NamedFile> ClipperStateSeeds();
// The small world of known objects the fuzz targets load into: ids 1 to 8 (two cell meshes, a
// portal mesh, crates, a light, a trigger, a corona), added to the world.
void AddFuzzWorldObjects(World& world);

}  // namespace tvk::test
