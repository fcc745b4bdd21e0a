// ParticleWorld.h: how particles take part in a world (`tvk::ParticleWorld`).
//
// The particle system's world seam: a full world, when it is made, gives particles their hooks
// (short-lived point lights and meshes, ray-cast collision, point hits and a damage sphere); each
// frame the dynamic emitters that ran their course are dropped (step 7) and every particle is
// advanced after the objects' after-advance pass (step 10); the world's reset destroys the
// run-time emitters; the checkpoint's "StaticObjects" block holds the listed emitters' state; the
// world's emitter calls (`World::CreateParticle`, ...) make emitters here.
//
// The hooks name lights and meshes by their object ids, so a particle never holds a pointer to
// an object the world may have deleted. Of the lights, one near light (within 2 units in front of
// the camera) may always be made, and at most one other, in sight, at a time.
//
// Main thread.
#pragma once

#include <cstdint>

#include "foundation/math/Quaternion.h"
#include "foundation/math/Vector.h"

class BaseObject;
class DamageInfo;
class DestroyableObject;
class Emitter;

namespace tvk {

class ParticleWorld {
public:
    // Installs the world seam, the resource loader's and hits' particle links and the property
    // sets' particle loader; `Remove` takes them away.
    static void Install();
    static void Remove();

    // ---- The world's hooks (installed by `OnWorldCreated` for full worlds)
    static void InstallHooks();
    static uint32_t LightAdd(const VECTOR3& position, float range);
    static void LightChange(uint32_t light, const VECTOR3& position, float intensity, float range, float ignored,
                            uint32_t argb);
    static void LightRemove(uint32_t light);
    static uint32_t MeshAdd(const VECTOR3& position, const QUAT& rotation, const char* mesh, const char* ignored);
    static void MeshMove(uint32_t mesh, const VECTOR3& position, const QUAT& rotation);
    static void MeshRemove(uint32_t mesh);
    static bool Collision(BaseObject* ignore, const VECTOR3& from, const VECTOR3& to, VECTOR3& point, float& fraction,
                          VECTOR3& normal, DestroyableObject*& hit, int& block, int& renderable);
    static void DamageSphere(Emitter* emitter, const VECTOR3& centre, float radius, float damage, int team);
    static bool PointHit(DestroyableObject* object, DamageInfo* info, float& bounce);

    // The hooks' light records (for the world's teardown and tests).
    static uint32_t NearLight();
    static int32_t FarLightCount();
    static void ResetLightRecords();
};

}  // namespace tvk
