#include "physics/PhyWorld.h"

#include <new>

#include "foundation/math/Compare.h"
#include "objects/CollidableObject.h"
#include "objects/GeometrySeam.h"
#include "physics/BulletPhyWorld.h"
#include "physics/PhyObjectBase.h"
#include "physics/PhySystemData.h"

PhyWorld* PhyWorld::s_instance = nullptr;

namespace {

constexpr float kNoHitYet = 3.4028235e38f;
// The description map is small and rarely written: nodes come a few at a time.
constexpr int32_t kDescriptionNodesPerChunk = 8;

void DeleteDescription(PhySystemData* data)
{
    if (!data) return;
    tvk::ReleasePhySystemData(*data);
    delete data;
}

}  // namespace

PhyWorld::PhyWorld() : m_bullet(std::make_unique<BulletPhyWorld>()), m_descriptions(kDescriptionNodesPerChunk) {}

PhyWorld::~PhyWorld()
{
    m_bullet.reset();
    std::lock_guard<std::mutex> lock(m_descriptions_lock);
    m_descriptions.Clear();
}

PhyWorld* PhyWorld::GetInstance()
{
    if (!s_instance) s_instance = new (std::nothrow) PhyWorld();
    return s_instance;
}

void PhyWorld::DeleteInstance()
{
    delete s_instance;
    s_instance = nullptr;
}

bool PhyWorld::Initialize()
{
    m_bullet->Initialize();
    return true;
}

void PhyWorld::Step(float dt)
{
    m_bullet->Step(dt);
    ReportWokenBodies();
}

// Bullet wakes a sleeping body inside its island step and tells no one; each body remembers in
// its second user index whether it slept after the previous step, so that a wake-up is seen once.
void PhyWorld::ReportWokenBodies()
{
    btDiscreteDynamicsWorld* world = m_bullet->GetDynamicsWorld();
    if (!world) return;
    constexpr int kSlept = 1;
    btAlignedObjectArray<btRigidBody*>& bodies = world->getNonStaticRigidBodies();
    for (int i = 0; i < bodies.size(); ++i) {
        btRigidBody* body = bodies[i];
        const int state = body->getActivationState();
        const bool asleep = state == ISLAND_SLEEPING || state == DISABLE_SIMULATION;
        const bool woke = !asleep && body->getUserIndex2() == kSlept;
        body->setUserIndex2(asleep ? kSlept : 0);
        if (!woke || !m_activation_listener) continue;
        const auto* physics = static_cast<const PhyObjectBase*>(body->getUserPointer());
        if (physics && physics->GetOwner()) m_activation_listener(physics->GetOwner(), true);
    }
}

// ---- Ray casts ----------------------------------------------------------------------------------

void PhyWorld::WorldRayCast(const PhyRaycastInput& input, PhyRaycastOutput& output)
{
    if (mtCheckNAN(input.start) || mtCheckNAN(input.end)) {
        output = PhyRaycastOutput();
        return;
    }
    const VECTOR3 query_start = input.start;
    const VECTOR3 query_direction = input.end - input.start;
    const float query_length = mtLength(query_direction);
    if (query_length == 0.0f) {
        // A point crosses nothing; measuring along it would divide by its length.
        output = PhyRaycastOutput();
        return;
    }

    // A ray whose first hit is passed through goes on from just past that hit with the same
    // filter, flag and exclusions, down to a depth of kMaxDepth + 1.
    PhyRaycastInput segment;
    const PhyRaycastInput* current = &input;
    for (int depth = 0;; ++depth) {
        m_current_exclusion = &current->excludeList;
        m_bullet->RayCast(*current, output);
        m_current_exclusion = nullptr;
        if (!output.hit) return;
        if (Refine(*current, query_start, query_direction, query_length, depth, output)) return;
        if (depth > kMaxDepth) {
            output.hit = false;
            return;
        }
        VECTOR3 along = current->end - current->start;
        const VECTOR3 hit = current->start + along * output.fraction;
        along.MakeNormalized();
        if (current == &input) {
            segment.filter = input.filter;
            segment.forceSimplified = input.forceSimplified;
            segment.CopyExcludeList(input);
        }
        segment.SetRay(hit + along * kContinueOffset, input.end);
        current = &segment;
    }
}

bool PhyWorld::Refine(const PhyRaycastInput& input, const VECTOR3& query_start, const VECTOR3& query_direction,
                      float query_length, int depth, PhyRaycastOutput& output)
{
    // A fraction of a continued segment, measured along the caller's query instead.
    const auto along_query = [&](const VECTOR3& point) {
        return depth == 0 ? output.fraction : mtLength(point - query_start) / query_length;
    };
    CollidableObject* owner = output.collidable;
    // A character's capsule is what it walks with, not what it is drawn or hit as: a ray that looks
    // for drawn geometry goes on through it to the bodies of the character's pose, whose hits name
    // the struck part. A ray that takes the raw hit stops on it.
    if (!input.forceSimplified && output.phyObject && output.phyObject->GetPhyType() == PHY_OBJECT_CHARACTER)
        return false;
    if (input.forceSimplified || !owner || owner->GetForceSimplifiedRaycast() || owner->SimplifiedRaycast()) {
        output.fraction = along_query(output.GetHitPosition(input));
        return true;
    }
    m_renderables.Clear();
    owner->GetRenderableObjects(&m_renderables, true);
    tvk::GeometrySeam* geometry = tvk::GeometrySeam::Installed();
    if (geometry) {
        for (RenderableObject* renderable : m_renderables) {
            if (!renderable || !geometry->IsSkinned(renderable)) continue;
            output.blockIndex = -1;
            output.renderableIndex = -1;
            output.fraction = along_query(output.GetHitPosition(input));
            return true;
        }
    }
    float best = kNoHitYet;
    int best_index = -1;
    int best_block = -1;
    VECTOR3 best_normal(0.0f, 1.0f, 0.0f);
    VECTOR3 best_point(0.0f);
    for (int j = 0; geometry && j < m_renderables.GetCount(); ++j) {
        if (!m_renderables[j]) continue;
        int block = -1;
        float t = 0.0f;
        VECTOR3 normal(0.0f, 1.0f, 0.0f);
        VECTOR3 point(0.0f);
        if (!geometry->RayIntersectOff(m_renderables[j], query_start, query_direction, input.filter, block, t, normal,
                                       point, -1.0f))
            continue;
        if (t > 0.0f && t < best) {
            best = t;
            best_index = j;
            best_block = block;
            best_normal = normal;
            best_point = point;
        }
    }
    if (best_index < 0) return false;
    output.fraction = depth == 0 ? best : mtLength(best_point - query_start) / query_length;
    output.normal = best_normal;
    output.blockIndex = best_block;
    output.renderableIndex = best_index;
    return true;
}

bool PhyWorld::WorldRayCastFirstOut(const PhyRaycastInput& input)
{
    // Callers ask only whether the way is clear, so the full query (its refinement and continued
    // rays included) answers: whatever stops it, stops the sight.
    PhyRaycastOutput output;
    WorldRayCast(input, output);
    return output.hit;
}

void PhyWorld::WorldRayCastBatch(PhyRaycastInput** inputs, PhyRaycastOutput** outputs, int count)
{
    // Each query answers into its own result, in index order, exactly as a single query would; a
    // missing query or result is skipped rather than read.
    if (!inputs || !outputs) return;
    for (int i = 0; i < count; ++i)
        if (inputs[i] && outputs[i]) WorldRayCast(*inputs[i], *outputs[i]);
}

// ---- Descriptions -------------------------------------------------------------------------------

PhySystemData* PhyWorld::LoadOwnPhySystem(UChunkFile* file, const tvk::PhyMeshObjects* objects, MeshFile* owner)
{
    if (!file) return nullptr;
    std::unique_ptr<PhySystemData> data = tvk::ReadPhySystemData(*file, objects);
    if (!data) return nullptr;
    std::shared_ptr<PhySystemData> kept(data.release(), &DeleteDescription);
    PhySystemData* description = kept.get();
    std::lock_guard<std::mutex> lock(m_descriptions_lock);
    m_descriptions.InsertMulti(owner, std::move(kept));
    return description;
}

PhySystemData* PhyWorld::GetPhySystemData(MeshFile* mesh)
{
    std::lock_guard<std::mutex> lock(m_descriptions_lock);
    auto it = m_descriptions.LowerBound(mesh);
    return !it.IsEnd() && it.GetKey() == mesh ? it.GetValue().get() : nullptr;
}

bool PhyWorld::UnloadPhySystem(MeshFile* mesh)
{
    // Released outside the lock: the last share deletes the shapes.
    std::shared_ptr<PhySystemData> data;
    {
        std::lock_guard<std::mutex> lock(m_descriptions_lock);
        auto it = m_descriptions.LowerBound(mesh);
        if (it.IsEnd() || it.GetKey() != mesh) return true;
        data = std::move(it.GetValue());
        m_descriptions.EraseAt(it);
    }
    return true;
}
