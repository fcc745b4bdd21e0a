#include "physics/BulletPhyWorld.h"

#include "base/Log.h"
#include "objects/ActorSeam.h"
#include "objects/CollidableObject.h"
#include "objects/ObjectTypes.h"
#include "physics/BulletConvert.h"
#include "physics/PhyFilter.h"
#include "physics/PhyCharacter.h"
#include "physics/PhyObjectBase.h"
#include "physics/PhyRaycast.h"

BulletPhyWorld* BulletPhyWorld::s_instance = nullptr;

namespace {

using tvk::ToVector;

// The engine's physics object of a broadphase proxy; null when the proxy has no collision object
// or the object carries none.
const PhyObjectBase* PhyObjectOf(const btBroadphaseProxy* proxy)
{
    const auto* object = proxy ? static_cast<const btCollisionObject*>(proxy->m_clientObject) : nullptr;
    return object ? static_cast<const PhyObjectBase*>(object->getUserPointer()) : nullptr;
}

}  // namespace

namespace {

// Whether `a` is a capsule that carries the owner of `b`.
bool CarriesOwnerOf(const PhyObjectBase& a, const PhyObjectBase& b)
{
    if (a.GetPhyType() != PHY_OBJECT_CHARACTER || !b.GetOwner()) return false;
    return static_cast<const PhyCharacter&>(a).GetCarriedObject() == b.GetOwner();
}

}  // namespace

// ---- Pair filter --------------------------------------------------------------------------------

bool BulletPhyOverlapFilterCallback::needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const
{
    // Two fixed bodies never touch (the dispatcher collides a pair only when one of them can
    // move), so their pair is not kept: a floor under a thousand fixed crates would hold a
    // thousand pairs that every step walks for nothing. A body that changes its motion leaves
    // the simulation and enters it again, and its pairs are found anew.
    const auto* objectA = static_cast<const btCollisionObject*>(a->m_clientObject);
    const auto* objectB = static_cast<const btCollisionObject*>(b->m_clientObject);
    if (objectA && objectB && objectA->getInternalType() == btCollisionObject::CO_RIGID_BODY &&
        objectB->getInternalType() == btCollisionObject::CO_RIGID_BODY && objectA->isStaticObject() &&
        objectB->isStaticObject())
        return false;
    const PhyObjectBase* first = PhyObjectOf(a);
    const PhyObjectBase* second = PhyObjectOf(b);
    if (!first || !second) return true;
    if (CarriesOwnerOf(*first, *second) || CarriesOwnerOf(*second, *first)) return false;
    return tvk::PhyFiltersMeet(first->GetFilterInfo(), second->GetFilterInfo());
}

// ---- Ray callback -------------------------------------------------------------------------------

BulletPhyClosestRayResultCallback::BulletPhyClosestRayResultCallback(const btVector3& from, const btVector3& to,
                                                                     const PhyRaycastInput& input)
    : m_rayFromWorld(from), m_rayToWorld(to), m_input(&input)
{
    m_closestHitFraction = 1.0f;
    m_collisionObject = nullptr;
    m_collisionFilterGroup = 1;
    m_collisionFilterMask = -1;
}

// The ray filter in two halves: the owner's exclusion and filter word for every candidate, the
// tests of hidden actors and dead animals only for what the ray really hits (they read parts of
// the owner that the first half does not, and most candidates are never hit).
bool BulletPhyClosestRayResultCallback::needsCollision(btBroadphaseProxy* proxy) const
{
    const PhyObjectBase* physics = PhyObjectOf(proxy);
    const CollidableObject* owner = physics ? physics->GetOwner() : nullptr;
    return !owner || BulletPhyWorld::PassesOwnerFilter(*owner, *m_input);
}

btScalar BulletPhyClosestRayResultCallback::addSingleResult(btCollisionWorld::LocalRayResult& result,
                                                            bool normal_in_world_space)
{
    const auto* physics = static_cast<const PhyObjectBase*>(result.m_collisionObject->getUserPointer());
    CollidableObject* owner = physics ? physics->GetOwner() : nullptr;
    // Passed through: the closest hit so far stays, and the test goes on.
    if (owner && !BulletPhyWorld::PassesCreatureFilter(*owner, *m_input)) return m_closestHitFraction;
    m_closestHitFraction = result.m_hitFraction;
    m_collisionObject = result.m_collisionObject;
    m_hitNormalWorld = normal_in_world_space
                           ? result.m_hitNormalLocal
                           : m_collisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
    m_hitPointWorld.setInterpolate3(m_rayFromWorld, m_rayToWorld, result.m_hitFraction);
    return result.m_hitFraction;
}

// ---- World --------------------------------------------------------------------------------------

BulletPhyWorld::BulletPhyWorld() { s_instance = this; }

BulletPhyWorld::~BulletPhyWorld()
{
    Shutdown();
    if (s_instance == this) s_instance = nullptr;
}

void BulletPhyWorld::Initialize()
{
    if (m_world) return;
    btDefaultCollisionConstructionInfo info;
    info.m_persistentManifoldPool = nullptr;
    info.m_collisionAlgorithmPool = nullptr;
    info.m_defaultMaxPersistentManifoldPoolSize = kPoolSize;
    info.m_defaultMaxCollisionAlgorithmPoolSize = kPoolSize;
    info.m_customCollisionAlgorithmMaxElementSize = 0;
    info.m_useEpaPenetrationAlgorithm = true;
    m_configuration = std::make_unique<btDefaultCollisionConfiguration>(info);
    m_dispatcher = std::make_unique<btCollisionDispatcher>(m_configuration.get());
    const btVector3 world_min(-kWorldExtent, -kWorldExtent, -kWorldExtent);
    const btVector3 world_max(kWorldExtent, kWorldExtent, kWorldExtent);
    m_broadphase = std::make_unique<btAxisSweep3>(world_min, world_max, kMaxHandles, nullptr, false);
    m_solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    m_world = std::make_unique<btDiscreteDynamicsWorld>(m_dispatcher.get(), m_broadphase.get(), m_solver.get(),
                                                        m_configuration.get());
    m_pair_filter = std::make_unique<BulletPhyOverlapFilterCallback>();
    m_broadphase->getOverlappingPairCache()->setOverlapFilterCallback(m_pair_filter.get());
    m_debug_draw = std::make_unique<BulletPhyDebugDraw>();
    m_world->setDebugDrawer(m_debug_draw.get());
    m_world->setGravity(btVector3(0.0f, kGravity, 0.0f));
    // A step refreshes the bounds of the bodies that move (awake ones) only: fixed and sleeping
    // bodies keep theirs, and a body placed anew refreshes its own (RefreshBounds).
    m_world->setForceUpdateAllAabbs(false);
}

void BulletPhyWorld::Shutdown()
{
    if (m_world) {
        btCollisionObjectArray& objects = m_world->getCollisionObjectArray();
        for (int i = objects.size() - 1; i >= 0; --i) {
            btCollisionObject* object = objects[i];
            if (btRigidBody* body = btRigidBody::upcast(object)) m_world->removeRigidBody(body);
            else m_world->removeCollisionObject(object);
        }
    }
    m_debug_draw.reset();
    m_world.reset();
    m_solver.reset();
    m_broadphase.reset();
    m_dispatcher.reset();
    m_configuration.reset();
    m_pair_filter.reset();
}

void BulletPhyWorld::Step(float dt)
{
    // The debug drawer draws nothing, so the world is not walked to draw it.
    if (m_world) m_world->stepSimulation(dt, kMaxSubSteps, kFixedStep);
}

void BulletPhyWorld::AddBody(btRigidBody* body)
{
    if (!m_world || !body || body->getBroadphaseHandle()) return;
    if (m_broadphase->getNumHandles() >= kMaxHandles - 1) {
        _LOG(0, 0, 0, "Physics: the broadphase's %d handles are all taken, a body stays out of the simulation",
             kMaxHandles - 1);
        return;
    }
    m_world->addRigidBody(body);
}

void BulletPhyWorld::RemoveBody(btRigidBody* body)
{
    if (m_world && body && body->getBroadphaseHandle()) m_world->removeRigidBody(body);
}

void BulletPhyWorld::RefreshBounds(btCollisionObject* object)
{
    if (m_world && object && object->getBroadphaseHandle()) m_world->updateSingleAabb(object);
}

// ---- Ray casts ----------------------------------------------------------------------------------

bool BulletPhyWorld::RayFilter(const btBroadphaseProxy* proxy, const PhyRaycastInput& input)
{
    const PhyObjectBase* physics = PhyObjectOf(proxy);
    CollidableObject* owner = physics ? physics->GetOwner() : nullptr;
    return !owner || (PassesOwnerFilter(*owner, input) && PassesCreatureFilter(*owner, input));
}

bool BulletPhyWorld::PassesOwnerFilter(const CollidableObject& owner, const PhyRaycastInput& input)
{
    for (const CollidableObject* excluded : input.excludeList)
        if (excluded == &owner) return false;
    return tvk::PhyFiltersMeet(owner.GetCollisionInfo(), input.filter);
}

bool BulletPhyWorld::PassesCreatureFilter(CollidableObject& owner, const PhyRaycastInput& input)
{
    const uint32_t type = owner.GetType();
    if (type == OT_ACTOR && owner.IsHidden()) return false;
    if (type == OT_ANIMAL && (input.filter & PHY_FILTER_BULLET_NO_CLIP)) {
        tvk::ActorSeam* actors = tvk::ActorSeam::Installed();
        if (actors && actors->IsDead(&owner)) return false;
    }
    return true;
}

void BulletPhyWorld::RayCast(const PhyRaycastInput& input, PhyRaycastOutput& output) const
{
    output.hit = false;
    if (!m_world) return;
    const btVector3 from(input.start.x, input.start.y, input.start.z);
    const btVector3 to(input.end.x, input.end.y, input.end.z);
    BulletPhyClosestRayResultCallback callback(from, to, input);
    m_world->rayTest(from, to, callback);
    if (!callback.m_collisionObject) return;
    output.hit = true;
    output.fraction = callback.m_closestHitFraction;
    output.normal = ToVector(callback.m_hitNormalWorld);
    auto* physics = static_cast<PhyObjectBase*>(callback.m_collisionObject->getUserPointer());
    output.phyObject = physics;
    output.collidable = physics ? physics->GetOwner() : nullptr;
    // Only a physics system's bodies are numbered; a hit on anything else has no body to name.
    const bool numbered = physics && physics->GetPhyType() == PHY_OBJECT_SYSTEM;
    output.bodyIndex = numbered ? callback.m_collisionObject->getUserIndex() : -1;
}
