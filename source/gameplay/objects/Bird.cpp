// Bird: life cycle, the world's side (physics, hunter-sense highlight), matrices and appearance.
#include "gameplay/objects/Bird.h"

#include <new>

#include "anim/MeshFile.h"
#include "anim/asAbstractAnimableObject.h"
#include "anim/asAnimationMixer.h"
#include "files/MeshFileManager.h"
#include "foundation/BuildSwitches.h"
#include "gameplay/objects/BirdHost.h"
#include "gameplay/objects/BirdSpawner.h"
#include "objects/ObjectTypes.h"
#include "physics/PhySystem.h"
#include "scene/Mesh.h"
#include "world/InternalReset.h"
#include "world/World.h"

Bird::Bird() : m_mixer(std::make_unique<asAnimationMixer>()), m_mixer_slot(this, &Bird::MixerUpdated)
{
    SetType(OT_BIRD);
    SetFlag(FLAG_RUNTIME);
    m_mixer->SetOwner(this);
    m_mixer->addUpdateSlot(&m_mixer_slot);
}

Bird::~Bird()
{
    GetPhySystem()->RemoveFromWorld();
    // The mixer holds a pointer to the slot, and members die in reverse order of declaration, so
    // the slot would go before the mixer. Unsubscribing first keeps the mixer from reaching a dead
    // slot.
    m_mixer->removeUpdateSlot(&m_mixer_slot);
    m_mixer.reset();
}

void Bird::MixerUpdated(ResourceOwner::UpdateType type, ResourceOwner* owner)
{
    // Other kinds of update are ignored; only a finished load calls for the body to be built
    // again.
    if (type == ResourceOwner::UpdateType::Loaded) ResourceUpdated(owner);
}

BaseObject* Bird::createNew() { return new (std::nothrow) Bird(); }

void Bird::SetSpawner(BirdSpawner* spawner)
{
    m_spawner = spawner;
    // Clearing the spawner with null leaves the last score in place.
    if (spawner) m_score = spawner->GetShootingGalleryScore();
}

int32_t Bird::GetExperience() const { return m_spawner ? m_spawner->GetExperience() : 0; }

void Bird::Initialize()
{
    DestroyableObject::Initialize();
    m_damage_spheres.Clear();
    SetDestroyed(false);
    m_death_fade_timeout = kDeathFadeTimeout;
    m_current_point = nullptr;
    m_fall_delay = 0.0f;
    m_hits = m_clean_hits = 0;
    m_diving = false;
    m_state = STATE_FLIGHT;
    m_last_shot_id = -1;
    // 999 is above the 4-second attack pause, so a new bird may attack at once. It is also above
    // the clock's limit of 50, so AdvanceTime leaves it alone until an attack sets it to 0.
    m_time_since_attack = kLongAgo;
    SetFilterInfoFlags(kFilterFlags);
    SetCollisionType(Type(kCollisionBody));
    // A zero step moves no clip forward but still brings the bounds, cells and lights up to date
    // with the state set above.
    Update(0.0f);
}

void Bird::Reset()
{
    GeometricObject::Reset();
    SetDestroyed(false);
    // From here the world no longer advances the bird; it has to be registered again before it
    // flies.
    if (World* world = GetWorld()) world->UnregisterObjectFromAdvanceTime(this);
    m_fall_delay = 0.0f;
    m_current_point = nullptr;
    m_camera_distance = kNoCamera;
    m_damage_spheres.Clear();
    m_hits = m_clean_hits = 0;
    m_last_shot_id = -1;
    m_time_since_attack = kLongAgo;
    if (!g_world_internal_reset) tvk::BirdHost::Get().RemoveObjectHighlightedInHunterSense(this);
}

void Bird::Deactivate()
{
    m_active = false;
    // Activate only sets the flag back and does not undo this unregistering.
    if (World* world = GetWorld()) world->UnregisterObjectFromAdvanceTime(this);
}

int Bird::LoadPhase1(UChunkFile* file, uint32_t version)
{
    TransformObject::LoadPhase1(file, version);
    return 0;
}

int Bird::Save(UChunkFile* file, uint32_t version, WorldSaveOptions* options)
{
    TransformObject::Save(file, version, options);
    return 0;
}

void Bird::AddToWorld()
{
    BaseObject::AddToWorld();
    // The choice must match the one in RemoveFromWorld: with physics kept, the body stays in the
    // physics world and only its collision is suspended and resumed.
    if (Mesh::GetKeepPhysics()) ResumeCollision();
    else GetPhySystem()->AddToWorld();
    // Flight places the body by matrix, so it must be keyframed. A bird that died earlier may have
    // been switched to dynamic as a ragdoll, and this undoes that when it comes back.
    GetPhySystem()->SetMotionType(-1, PHY_MOTION_KEYFRAMED);
    // The removals in Reset and RemoveFromWorld test the same flag, so an internal reset leaves
    // the highlight list as it was.
    if (!g_world_internal_reset) tvk::BirdHost::Get().AddObjectHighlightedInHunterSense(this);
}

void Bird::RemoveFromWorld()
{
    if (Mesh::GetKeepPhysics()) SuspendCollision();
    else GetPhySystem()->RemoveFromWorld();
    if (!g_world_internal_reset) tvk::BirdHost::Get().RemoveObjectHighlightedInHunterSense(this);
    BaseObject::RemoveFromWorld();
}

asAbstractAnimableObject* Bird::GetAnimableObject() { return m_mixer ? m_mixer->GetAnimableObject() : nullptr; }

void Bird::SetMatrix(const MATRIX4& matrix)
{
    if (m_mixer) m_mixer->SetRootMatrix(matrix);
}

void Bird::SetBaseMatrix(const MATRIX4& matrix)
{
    GeometricObject::SetBaseMatrix(matrix);
    SetMatrix(matrix);
}

void Bird::SetCurrentMatrix(const MATRIX4& matrix)
{
    // Flight moves the bird through this call. The object's matrix and the mixer's root must
    // change together, or the drawn body would part from the object's position.
    GeometricObject::SetCurrentMatrix(matrix);
    SetMatrix(matrix);
}

void Bird::GetRenderableObjects(SimpleListDynamic<RenderableObject*, 4, 0>* out, bool)
{
    asAbstractAnimableObject* body = GetAnimableObject();
    if (out && body && m_visible) body->GetRenderableObjects(*out);
}

void Bird::Update(float dt)
{
    if (m_mixer) m_mixer->AdvanceTime(dt);
    UpdateBoundingVolume();
    AssignObjectToCells(false);
    AssignLights(false);
}

void Bird::UpdateBoundingVolume()
{
    asAbstractAnimableObject* body = GetAnimableObject();
    // Without a body the previous bounding volume stays in force.
    if (!body) return;
    VECTOR3 min;
    VECTOR3 max;
    body->GetMinMax(min, max);
    SetBoundingVolume(BOUNDING_VOLUME(min, max));
}

void Bird::SetMesh(const char* path)
{
    // The first mesh file stays for the bird's life: after a call with one path, a call with
    // another keeps the first file and only rebuilds the body. A null or empty path loads nothing.
    if (!m_mesh_file && path && *path) {
        if (MeshFileManager* meshes = MeshFileManager::getInstance())
            m_mesh_file = g_is_editor_version ? meshes->createAndLoad(path, 1) : meshes->loadAsync(path, 1, 0);
    }
    if (!m_mesh_file) return;
    m_mixer->SetMesh(m_mesh_file);
    // Outside the editor the load is asynchronous, so the mesh may not be ready yet; the mixer's
    // Loaded update then runs the build again.
    CreateAnimableObject();
}

void Bird::CreateAnimableObject()
{
    if (!m_mixer) return;
    // This runs on every SetMesh and every finished load, so an earlier body is destroyed before
    // the new one is made. The new body ends keyframed, even if the old one was already a ragdoll.
    if (m_mixer->GetAnimableObject()) m_mixer->DestroyAnimableObject();
    m_mixer->CreateAnimableObject();
    m_mixer->SetPhyAddAfterFirstTransformFlag(true);
    m_mixer->MakePhysical();
    m_mixer->SwitchToKeyframed();
}

void Bird::ResourceUpdated(ResourceOwner*) { CreateAnimableObject(); }

bool Bird::SwitchToDynamic()
{
    if (!m_mixer) return false;
    m_mixer->SwitchToDynamic();
    return true;
}
