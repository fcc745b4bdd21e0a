// PhyWorld.h: the physics world: the one rigid-body simulation of the running game and the place
// where every ray query of the engine is answered.
//
// A singleton created on first use (`GetInstance`), set up once by the game core (`Initialize`,
// which builds the Bullet world, BulletPhyWorld.h), advanced by the world once per frame (`Step`)
// and destroyed at exit (`DeleteInstance`). Before `Initialize` stepping does nothing, bodies do
// not enter the simulation and rays hit nothing. It also keeps the physics description of every
// mesh file that has one (PhySystemData.h): `LoadOwnPhySystem` adds them while meshes load (on
// the resource loader's thread), `GetPhySystemData` and `UnloadPhySystem` run on the main thread;
// the table is guarded by a lock of its own.
//
// `WorldRayCast` refines a physics hit against the drawn geometry of the object hit (through the
// geometry seam, GeometrySeam.h) and goes on through objects whose drawn geometry the ray misses,
// reporting every fraction along the caller's segment. An object drawn skinned keeps the physics
// hit with no block or renderable index: the drawn-geometry test knows rigid blocks only (skinned
// vertices take their places from the pose's bones), while the object's bodies follow the pose, so
// the struck body (`bodyIndex`) names the part hit. `WorldRayCastFirstOut` is the same query
// answering only whether it hit. The operations the facade declares but does not support answer as
// before: nothing cast, false, 0.
//
// Ray casts, stepping and bodies: main thread only.
#pragma once

#include <memory>
#include <mutex>

#include "foundation/Map.h"
#include "foundation/SimpleList.h"
#include "base/Types.h"
#include "physics/PhyRaycast.h"

namespace tvk {
class PhyMeshObjects;
}
class BulletPhyWorld;
class MeshFile;
class RenderableObject;
class UChunkFile;
struct PhySystemData;

class PhyWorld {
public:
    // Continued rays: a ray passed through at a nesting depth above this ends without a hit (so a
    // query makes at most 22 raw casts); each continuation starts this far past the previous hit.
    static constexpr int kMaxDepth = 20;
    static constexpr float kContinueOffset = 0.001f;

    // The instance, created on first call; null when it cannot be created (tried again next time).
    static PhyWorld* GetInstance();
    // The instance when there is one; never creates it (for callers that run without physics).
    static PhyWorld* GetExisting() { return s_instance; }
    // Destroys the instance: every body still in the world leaves it, every description is
    // released.
    static void DeleteInstance();

    bool Initialize();
    // One step of the simulation; then every body that slept before it and woke in it (a body
    // that fell or was pushed onto it, a joint island that woke) is reported to the activation
    // listener with its owner. Falling asleep is not reported: owners notice that themselves when
    // they read their bodies after the step.
    void Step(float dt);

    // Told of the owner (a CollidableObject) of every body that woke during a step; `active` is
    // always true. Null (the default) reports nothing.
    using ActivationListener = void (*)(void* object, bool active);
    void SetActivationListener(ActivationListener listener) { m_activation_listener = listener; }

    void WorldRayCast(const PhyRaycastInput& input, PhyRaycastOutput& output);
    // Whether the query hits anything, as `WorldRayCast` finds it (a ray with a non-number end, or
    // of no length, hits nothing).
    bool WorldRayCastFirstOut(const PhyRaycastInput& input);
    // Each query cast into the result of its index as by `WorldRayCast`; null entries are skipped.
    void WorldRayCastBatch(PhyRaycastInput** inputs, PhyRaycastOutput** outputs, int count);
    // The exclusion list of the ray cast in progress; null outside a cast.
    const PhyExcludeList* GetExcludeFromRaycast() const { return m_current_exclusion; }

    // ---- Descriptions of mesh files
    // Reads the "PhysicsRigidBody" chunks of the open mesh file while it is read; `objects` (may be
    // null) offers the file's mesh objects to named triangle-mesh parts for as long as the call
    // lasts. The description is kept in this table under the owner (a second load for the same
    // owner adds a second entry) and answered, for the owner to keep too; null when the file has
    // none or one is malformed.
    PhySystemData* LoadOwnPhySystem(UChunkFile* file, const tvk::PhyMeshObjects* objects, MeshFile* owner);
    // The first description of the mesh file; null when it has none.
    PhySystemData* GetPhySystemData(MeshFile* mesh);
    // Releases the first description of the mesh file (systems built from it keep it until they
    // are cleared); true also when there was none.
    bool UnloadPhySystem(MeshFile* mesh);

    // ---- Declared but not supported
    bool LoadPhySystem(MeshFile*, const char*) { return false; }
    void Reset() {}
    void GarbageCollect() {}
    void InitThread() {}
    void ClearThreadResources() {}
    void FindInitialContactPointsOfAllEntities() {}
    static uint32_t GetMemAllocated() { return 0; }

    BulletPhyWorld* GetBulletWorld() const { return m_bullet.get(); }

    PhyWorld(const PhyWorld&) = delete;
    PhyWorld& operator=(const PhyWorld&) = delete;

private:
    PhyWorld();
    ~PhyWorld();

    // The refinement of a raw hit of `input`'s segment (the query's `depth`-th): true when the hit
    // is final, with the output's fraction along the query from `query_start`.
    bool Refine(const PhyRaycastInput& input, const VECTOR3& query_start, const VECTOR3& query_direction,
                float query_length, int depth, PhyRaycastOutput& output);

    // Reports the bodies that slept before the step and woke in it.
    void ReportWokenBodies();

    const PhyExcludeList* m_current_exclusion = nullptr;
    ActivationListener m_activation_listener = nullptr;
    std::unique_ptr<BulletPhyWorld> m_bullet;
    std::mutex m_descriptions_lock;
    // Shared with the physics systems built from them (PhySystemData.h).
    Map<MeshFile*, std::shared_ptr<PhySystemData>> m_descriptions;
    // Reused by every refinement.
    SimpleListDynamic<RenderableObject*, 4, 0> m_renderables;

    static PhyWorld* s_instance;
};
