// The particle system's world seam and the hooks a full world gives particles.
#include "particles/ParticleWorld.h"

#include "base/Log.h"
#include "foundation/math/Clip.h"
#include "foundation/math/QuatFunctions.h"
#include "foundation/scStream.h"
#include "materials/MaterialProperties.h"
#include "objects/ActorSeam.h"
#include "objects/CollidableObject.h"
#include "objects/ControllableObject.h"
#include "objects/DamageInfo.h"
#include "objects/DestroyableObject.h"
#include "particles/EffectManager.h"
#include "particles/Emitter.h"
#include "particles/HitEffectManager.h"
#include "particles/Particle.h"
#include "physics/PhyRaycast.h"
#include "physics/PhyWorld.h"
#include "scene/Mesh.h"
#include "scene/PointLight.h"
#include "world/World.h"
#include "world/WorldSeam.h"

namespace tvk {
namespace {

// A light this close to the camera, in front of it, is a near light and is always made.
constexpr float kNearLightDistanceSq = 2.0f * 2.0f;
constexpr float kNearLightFacing = 0.75f;
// The camera planes a far light's sphere is tested against (the far plane is left out).
constexpr int kLightClipPlanes = 5;
// Damage-sphere team values: every destroyable object, and the local player alone.
constexpr int kAnyTeam = -1;
constexpr int kLocalPlayerTeam = 3;

uint32_t s_near_light = 0;
int32_t s_far_lights = 0;

template <class T>
T* Resolve(uint32_t id, uint32_t type)
{
    // Not every class answers its own type through DynamicCast: the type id tells the class.
    BaseObject* object = id ? BaseObject::GetObjectFromID(id) : nullptr;
    return object && object->GetType() == type ? static_cast<T*>(object) : nullptr;
}

// A run-time object of the type with a fresh id, reset by itself; null when it cannot be made.
template <class T>
T* NewSelfResetting(uint32_t type)
{
    BaseObject* object = BaseObject::CreateRuntime(type);
    T* made = object && object->GetType() == type ? static_cast<T*>(object) : nullptr;
    if (!made) {
        delete object;
        return nullptr;
    }
    made->SetFlag(BaseObject::FLAG_SELF_RESET);
    made->GenerateID();
    return made;
}

// The object leaves the world at once and is deleted with the world's reset bin.
void Retire(BaseObject* object)
{
    World* world = World::GetWorld();
    if (!world || !object) return;
    world->RemoveObjectFromWorld(object, true);
    world->AddToResetBin(object);
}

MATRIX4 Placement(const VECTOR3& position, const QUAT& rotation)
{
    MATRIX4 m;
    mtQuatToMatrix(rotation, m);
    m.SetTranslation(position);
    return m;
}

void LoadPropertySetParticle(const char* name, uint32_t group)
{
    if (name && *name) Particle::Load(name, group);
}

class ParticleLevel final : public WorldSeam {
public:
    void OnWorldCreated(World& world, bool full) override
    {
        if (!full) return;
        m_reports = 0;
        m_live_time = 0.0f;
        ParticleWorld::InstallHooks();
        Particle::SetRealTimeClock(&world.GetClock());
    }
    void OnResetBegin(World&, bool) override
    {
        Emitter::ResetEmitters();
        Particle::Reset();
    }
    // The level's definitions go with the level (before its materials and meshes).
    void ReleaseLevelResources(World&) override
    {
        Emitter::ResetEmitters();
        Particle::Armageddon();
        Particle::SetRealTimeClock(nullptr);
        ParticleWorld::ResetLightRecords();
    }
    void AdvanceEffects(float step) override
    {
        if (EffectManager* effects = EffectManager::GetExisting()) effects->AdvanceTime(step);
        if (HitEffectManager* hits = HitEffectManager::GetExisting()) hits->AdvanceTime(step);
    }
    void OnResetEnd(World&, bool) override
    {
        if (EffectManager* effects = EffectManager::GetExisting()) effects->Reset();
        if (HitEffectManager* hits = HitEffectManager::GetExisting()) hits->Reset();
    }
    void AdvanceDynamicEmitters(float step) override { Emitter::AdvanceDynamicEmitters(step); }
    void AdvanceParticlesAndDecals(float step) override
    {
        Particle::AdvanceTimeForAll(step);
        // The trace tells twice per world how many particles draw: when the first live, and once
        // their effects have had time to grow.
        if (m_reports == 2) return;
        const int units = Particle::GetAllParticleRenderSize();
        if (units <= 0) return;
        m_live_time += step;
        if (m_reports == 1 && m_live_time < kGrownTime) return;
        ++m_reports;
        LOG("particles: %d render units live in %d zones after %.1f s, %d of the zones holding particles", units,
            Particle::GetZoneIndexCnt(), double(m_live_time), Particle::GetLiveZoneCount());
    }
    BaseObject* CreateParticle(const char* name, bool active) override { return Emitter::CreateParticle(name, active); }
    BaseObject* CreateParticleEngine(const char* name, const MATRIX4& matrix) override
    {
        return Emitter::CreateParticleEngine(name, matrix);
    }
    BaseObject* StartEmitter(const VECTOR3& position, const VECTOR3& direction, const char* name) override
    {
        return Emitter::StartEmitter(&position, &direction, name);
    }
    void ParticleDbg(bool on) override { Particle::SetDbg(on); }
    bool SaveChunkState(WorldStateChunk chunk, scStream& stream) override
    {
        return chunk != WorldStateChunk::StaticObjects || Emitter::StaticSaveState(stream);
    }
    bool LoadChunkState(WorldStateChunk chunk, scStream& stream) override
    {
        return chunk != WorldStateChunk::StaticObjects || Emitter::StaticLoadState(stream);
    }

private:
    static constexpr float kGrownTime = 2.0f;
    int m_reports = 0;
    float m_live_time = 0.0f;
};

ParticleLevel s_particle_level;

}  // namespace

void ParticleWorld::Install()
{
    WorldSeam::Install(&s_particle_level);
    SetPropertySetParticleLoader(&LoadPropertySetParticle);
}

void ParticleWorld::Remove()
{
    WorldSeam::Uninstall(&s_particle_level);
    SetPropertySetParticleLoader(nullptr);
}

void ParticleWorld::InstallHooks()
{
    Particle::SetRenderLightMethods(&LightAdd, &LightChange, &LightRemove);
    Particle::SetRenderMeshMethods(&MeshAdd, &MeshMove, &MeshRemove);
    Particle::SetDamageMethod(&DamageSphere, &PointHit);
    Particle::SetCollisionMethod(&Collision);
}

uint32_t ParticleWorld::NearLight() { return s_near_light; }
int32_t ParticleWorld::FarLightCount() { return s_far_lights; }

void ParticleWorld::ResetLightRecords()
{
    s_near_light = 0;
    s_far_lights = 0;
}

// ---- Lights --------------------------------------------------------------------------------------

uint32_t ParticleWorld::LightAdd(const VECTOR3& position, float range)
{
    World* world = World::GetWorld();
    if (!world) return 0;
    bool near = false;
    if (ClipObject* camera = world->GetCurrentCamera()) {
        const VECTOR3 offset = position - camera->GetPosition();
        near = mtLengthSq(offset) < kNearLightDistanceSq && mtDot(Normalize(offset), camera->GetDirection()) > kNearLightFacing;
        if (!near) {
            PLANE planes[6]{};  // a clip object that is no camera leaves them: nothing is clipped
            camera->GetClipPlanes(planes);
            if (mtClipSphere(position, range, planes, kLightClipPlanes)) return 0;
        }
    }
    if (!near && s_far_lights > 0) return 0;
    PointLight* light = NewSelfResetting<PointLight>(OT_POINT_LIGHT);
    if (!light) return 0;
    light->SetBaseMatrix(MATRIX4(VECTOR3(1, 0, 0), VECTOR3(0, 1, 0), VECTOR3(0, 0, 1), position));
    light->SetDynamicLight(true);
    world->AddObjectToWorld(light, false);
    if (near) s_near_light = light->GetID();
    else ++s_far_lights;
    return light->GetID();
}

void ParticleWorld::LightChange(uint32_t id, const VECTOR3& position, float intensity, float range, float, uint32_t argb)
{
    PointLight* light = Resolve<PointLight>(id, OT_POINT_LIGHT);
    if (!light) return;
    light->SetIntensity(intensity);
    light->SetColor(COLOR(float((argb >> 16) & 0xFF) / 255.0f, float((argb >> 8) & 0xFF) / 255.0f, float(argb & 0xFF) / 255.0f,
                          float(argb >> 24) / 255.0f));
    light->SetRange(range);
    light->SetPosition(position);
    light->UpdateCurrentColor();
}

void ParticleWorld::LightRemove(uint32_t id)
{
    if (!id) return;
    // Only the near light itself clears its record: a far light going while a near one lives
    // must free its own place, or no far light would be made again.
    if (id == s_near_light) s_near_light = 0;
    else if (s_far_lights > 0) --s_far_lights;
    Retire(Resolve<PointLight>(id, OT_POINT_LIGHT));
}

// ---- Meshes --------------------------------------------------------------------------------------

uint32_t ParticleWorld::MeshAdd(const VECTOR3& position, const QUAT& rotation, const char* file, const char*)
{
    World* world = World::GetWorld();
    if (!world) return 0;
    Mesh* mesh = NewSelfResetting<Mesh>(OT_MESH);
    if (!mesh) return 0;
    mesh->SetBaseMatrix(Placement(position, rotation));
    mesh->SetMesh_File(file);
    mesh->createAnimableObject();
    mesh->Initialize();
    world->AddObjectToWorld(mesh, false);
    return mesh->GetID();
}

void ParticleWorld::MeshMove(uint32_t id, const VECTOR3& position, const QUAT& rotation)
{
    if (Mesh* mesh = Resolve<Mesh>(id, OT_MESH)) mesh->SetCurrentMatrix(Placement(position, rotation));
}

void ParticleWorld::MeshRemove(uint32_t id) { Retire(Resolve<Mesh>(id, OT_MESH)); }

// ---- Collisions and damage -----------------------------------------------------------------------

bool ParticleWorld::Collision(BaseObject* ignore, const VECTOR3& from, const VECTOR3& to, VECTOR3& point, float& fraction,
                              VECTOR3& normal, DestroyableObject*& hit, int& block, int& renderable)
{
    PhyWorld* physics = PhyWorld::GetExisting();
    if (!physics) return false;
    const CollidableObject* excluded =
        ignore ? static_cast<const CollidableObject*>(ignore->DynamicCast(OT_COLLIDABLE_OBJECT)) : nullptr;
    const PhyRaycastInput input(from, to, 0, false, excluded);
    PhyRaycastOutput output;
    physics->WorldRayCast(input, output);
    if (!output.hit) return false;
    fraction = output.fraction;
    normal = output.normal;
    point = from + (to - from) * fraction;
    hit = dynamic_cast<DestroyableObject*>(output.collidable);
    // The two ids a particle's hit record carries (its render block and renderable indices).
    block = output.blockIndex;
    renderable = output.renderableIndex;
    return true;
}

void ParticleWorld::DamageSphere(Emitter* emitter, const VECTOR3& centre, float radius, float damage, int team)
{
    World* world = World::GetWorld();
    if (!world) return;
    const VECTOR3 half(radius, radius, radius);
    const BOUNDING_VOLUME box(centre - half, centre + half);
    WorldClipper::ClipList objects;
    world->GetWorldClipper().GetObjectsFromCells(0, &box, emitter, objects);
    ActorSeam* actors = ActorSeam::Installed();
    BaseObject* player = actors ? actors->GetLocalPlayer() : nullptr;
    for (ClipObject* object : objects) {
        auto* target = dynamic_cast<DestroyableObject*>(object);
        if (!target) continue;
        const bool struck = team == kAnyTeam || (team == kLocalPlayerTeam ? static_cast<BaseObject*>(object) == player
                                                                            : actors && actors->IsHostileActor(object, team));
        if (!struck) continue;
        DamageInfo hit;
        hit.SetSource(emitter);
        hit.SetDamage(damage);
        target->DoDamage(hit);
    }
}

bool ParticleWorld::PointHit(DestroyableObject* object, DamageInfo* info, float& bounce)
{
    if (object && info) object->PointHit(*info, &bounce);
    return true;
}

}  // namespace tvk
