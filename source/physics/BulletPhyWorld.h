// BulletPhyWorld.h: the Bullet side of the physics world: the collision configuration,
// dispatcher, broadphase, solver and dynamics world, the pair filter that applies the engine's
// collision filters (PhyFilter.h) in place of Bullet's groups and masks, and the raw closest-hit
// ray test with the engine's ray filter.
//
// One instance exists with the physics world (PhyWorld.h) and is reached through `Get`; every
// member is null until `Initialize`. Bodies enter and leave the dynamics world only through
// `AddBody` and `RemoveBody`, which do nothing without a dynamics world; a body is in the world
// exactly while it has a broadphase handle. The broadphase has kMaxHandles - 1 handles for bodies
// (handle 0 is its own): while they are all taken, a body that is added stays out of the
// simulation (logged) instead of overrunning the broadphase's tables. Shutting down takes every collision object still in
// the world out first, so that no body keeps a handle into a broadphase that is gone.
//
// Main thread, between steps.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <memory>

class CollidableObject;
class PhyRaycastInput;
struct PhyRaycastOutput;

// Answers every drawing request with nothing; it reports wireframe mode, which cannot be changed.
class BulletPhyDebugDraw : public btIDebugDraw {
public:
    void drawLine(const btVector3&, const btVector3&, const btVector3&) override {}
    void drawContactPoint(const btVector3&, const btVector3&, btScalar, int, const btVector3&) override {}
    void reportErrorWarning(const char*) override {}
    void draw3dText(const btVector3&, const char*) override {}
    void setDebugMode(int) override {}
    int getDebugMode() const override { return DBG_DrawWireframe; }
};

// Two objects meet unless the filters of their physics objects part them; objects without a
// physics object always meet.
class BulletPhyOverlapFilterCallback : public btOverlapFilterCallback {
public:
    bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override;
};

// Keeps the closest hit that the engine's ray filter lets through.
class BulletPhyClosestRayResultCallback : public btCollisionWorld::RayResultCallback {
public:
    BulletPhyClosestRayResultCallback(const btVector3& from, const btVector3& to, const PhyRaycastInput& input);

    bool needsCollision(btBroadphaseProxy* proxy) const override;
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normal_in_world_space) override;

    btVector3 m_rayFromWorld;
    btVector3 m_rayToWorld;
    btVector3 m_hitNormalWorld;
    btVector3 m_hitPointWorld;
    const PhyRaycastInput* m_input;
};

class BulletPhyWorld {
public:
    // The broadphase's world box and handle count, and the simulation's fixed step.
    static constexpr float kWorldExtent = 1000.0f;
    static constexpr unsigned short kMaxHandles = 16384;
    static constexpr int kPoolSize = 4096;
    static constexpr float kFixedStep = 1.0f / 60.0f;
    // A frame simulates its whole time in fixed steps, up to this many: a game at 30 frames a
    // second keeps real-time physics, and only frames slower than 15 a second lose time (rather
    // than spending ever longer steps catching up).
    static constexpr int kMaxSubSteps = 4;
    static constexpr float kGravity = -10.0f;

    BulletPhyWorld();
    ~BulletPhyWorld();
    BulletPhyWorld(const BulletPhyWorld&) = delete;
    BulletPhyWorld& operator=(const BulletPhyWorld&) = delete;

    // The instance of the physics world, or null.
    static BulletPhyWorld* Get() { return s_instance; }

    void Initialize();
    void Shutdown();
    btDiscreteDynamicsWorld* GetDynamicsWorld() const { return m_world.get(); }

    // At most one fixed step of 1/60 s per call; nothing before Initialize.
    void Step(float dt);
    void AddBody(btRigidBody* body);
    void RemoveBody(btRigidBody* body);
    // The broadphase bounds of an object in the simulation, from where it is now: for a body placed
    // anew, which a step refreshes only while it is awake.
    void RefreshBounds(btCollisionObject* object);

    // The closest hit between the input's points that the ray filter lets through: fraction,
    // normal, physics object, owner and struck body (PhyRaycast.h); without a hit only `hit` is
    // written (false).
    void RayCast(const PhyRaycastInput& input, PhyRaycastOutput& output) const;
    // Whether the ray may hit the candidate: its owner is not excluded, the filters meet, and it is
    // neither a hidden actor nor, for bullets, a dead animal.
    static bool RayFilter(const btBroadphaseProxy* proxy, const PhyRaycastInput& input);
    static bool PassesOwnerFilter(const CollidableObject& owner, const PhyRaycastInput& input);
    static bool PassesCreatureFilter(CollidableObject& owner, const PhyRaycastInput& input);

private:
    std::unique_ptr<btDefaultCollisionConfiguration> m_configuration;
    std::unique_ptr<btCollisionDispatcher> m_dispatcher;
    std::unique_ptr<btAxisSweep3> m_broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> m_solver;
    std::unique_ptr<btDiscreteDynamicsWorld> m_world;
    std::unique_ptr<BulletPhyDebugDraw> m_debug_draw;
    std::unique_ptr<BulletPhyOverlapFilterCallback> m_pair_filter;

    static BulletPhyWorld* s_instance;
};
