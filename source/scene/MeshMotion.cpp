// How a mesh's bodies move (its motion type), when it takes part in the world's frame, the
// impulses scripts give it, and the clip it plays.
#include <cmath>

#include "anim/MeshContainer.h"
#include "anim/asAnimationInstance.h"
#include "anim/asPhysicalAnimableObject.h"
#include "files/AnimationManager.h"
#include "foundation/BuildSwitches.h"
#include "base/Log.h"
#include "scene/Mesh.h"
#include "world/World.h"

namespace {

// Clips of level objects live at level 1 of the manager.
constexpr uint32_t kClipLevel = 1;

asPhysicalAnimableObject* PhysicalLayerOf(asAbstractAnimableObject* chain)
{
    return chain ? static_cast<asPhysicalAnimableObject*>(chain->GetComponent("Physical")) : nullptr;
}

SPtrReference<asAnimation> LoadClip(const char* name)
{
    AnimationManager* clips = AnimationManager::getInstance();
    if (!clips) return SPtrReference<asAnimation>();
    return g_is_editor_version ? clips->load(name, kClipLevel, false) : clips->loadAsync(name, kClipLevel, 0, false);
}

}  // namespace

void Mesh::SetMotion(const uint32_t& type)
{
    if (type > M_KEYFRAMED) return;
    SetMotionType(MotionType(type));
    if (!m_animable) return;
    asPhysicalAnimableObject* physical = PhysicalLayerOf(m_animable.get());
    if (physical) physical->SetReseatBodies(true);
    PhySystem* bodies = GetPhySystem();
    switch (type) {
    case M_FIXED:
        bodies->SetMotionType(-1, PHY_MOTION_FIXED);
        if (physical) physical->SetAllDynamic(false);
        break;
    case M_STATIC:
    case M_KEYFRAMED:
        bodies->SetMotionType(-1, PHY_MOTION_DYNAMIC);
        bodies->Activate(-1);
        bodies->SetMotionType(-1, PHY_MOTION_KEYFRAMED);
        if (physical) physical->SetAllDynamic(false);
        if (asAnimationInstance* clip = m_animable->GetAnimation(0)) {
            clip->SetLoopingStatus(m_looping);
            clip->SetSpeed(m_time_scale);
            clip->SetTimePos(clip->GetLength() * m_phase);
        }
        break;
    case M_DYNAMIC:
        if (bodies->SetMotionType(-1, PHY_MOTION_DYNAMIC) && bodies->GetBulletSystem().GetBodyCount() > 0 &&
            !bodies->IsFixedOrKeyframed(-1)) {
            bodies->Activate(-1);
            if (physical) physical->SetAllDynamic(true);
        } else {
            bodies->SetMotionType(-1, PHY_MOTION_FIXED);
            if (physical) physical->SetAllDynamic(false);
            MeshContainer* container = m_animable->GetMeshContainer();
            // While the container still loads the dynamic type stays, to be applied again then.
            if (!container || container->GetPendingLoads() == 0) SetMotionType(MotionType(M_FIXED));
        }
        break;
    }
    checkRegUnregAdvanceTime();
}

void Mesh::TraceRagdollHeight()
{
    // A ragdoll may keep stirring too long to fall asleep: it counts as settled once its height
    // has kept within 5 mm per update for half a second (at 30 updates a second).
    constexpr float kStillStep = 0.005f;
    constexpr int32_t kStillUpdates = 15;
    asPhysicalAnimableObject* physical = PhysicalLayerOf(m_animable.get());
    if (!physical || !physical->IsAllDynamic() || physical->GetBodyCount() < 2 || m_ragdoll_still == -2) return;
    const float height = GetPosition().y;
    if (m_ragdoll_still == -1) {
        LOG("Mesh '%s': falls as a ragdoll from height %.3f", GetName(), height);
        m_ragdoll_still = 0;
    } else {
        m_ragdoll_still = std::fabs(height - m_ragdoll_height) < kStillStep ? m_ragdoll_still + 1 : 0;
        if (m_ragdoll_still >= kStillUpdates) {
            LOG("Mesh '%s': ragdoll settled at height %.3f", GetName(), height);
            m_ragdoll_still = -2;
        }
    }
    m_ragdoll_height = height;
}

void Mesh::PutRestoredRagdollBack()
{
    asPhysicalAnimableObject* physical = PhysicalLayerOf(m_animable.get());
    if (!physical || !physical->IsAllDynamic() || physical->GetBodyCount() < 2) return;
    // Its saved matrix is the centre of its pose's box without a turn, which places no body:
    // reseated under it, the figure would stand up in its modelled pose and fall all over again.
    // The bodies' own poses are not saved, so the figure comes back turned as the level placed it
    // (lying), its box centred where the saved one was.
    const VECTOR3 centre = GetPosition();
    MATRIX4 placement = GetBaseMatrix();
    SetCurrentMatrix(placement);
    Update(0.0f);
    placement.SetTranslation(placement.GetTranslation() + (centre - GetPosition()));
    SetCurrentMatrix(placement);
}

void Mesh::checkRegUnregAdvanceTime()
{
    if (GetPhySystem()->IsActive(-1) || GetMotion() == M_KEYFRAMED) RegisterForAdvance();
    else UnregisterFromAdvance();
}

// The physics world's activation listener: `object` is the owner of a body that woke.
void Mesh::EntityActivate(void* object, bool)
{
    auto* base = static_cast<CollidableObject*>(object);
    if (base && base->GetType() == OT_MESH) static_cast<Mesh*>(base)->checkRegUnregAdvanceTime();
}

// A push wakes the body: the mesh takes part in the frame again until it sleeps.
void Mesh::ApplyPointImpulse(const VECTOR3& impulse, const VECTOR3& point)
{
    if (GetPhySystem()->ApplyPointImpulse(0, impulse, point)) Pushed();
}

void Mesh::ApplyLinearImpulse(const VECTOR3& impulse)
{
    if (GetPhySystem()->ApplyLinearImpulse(0, impulse)) Pushed();
}

void Mesh::Pushed()
{
    checkRegUnregAdvanceTime();
    LOG("Mesh '%s': pushed at (%.3f, %.3f, %.3f)", GetName(), GetPosition().x, GetPosition().y, GetPosition().z);
}

// ---- The clip

void Mesh::setAnimation_File(const std::string& name)
{
    if (!IsForPlatform()) return;
    m_animation_file = name;
    if (!m_load_resources || name.empty()) return;
    SPtrReference<asAnimation> clip = LoadClip(name.c_str());
    if (!m_animable) return;
    m_animable->RemoveAllAnimations();
    if (clip) {
        auto* instance = new asAnimationInstance(clip, m_looping);
        instance->SetOwner(this);
        m_animable->InsertNewAnimation(instance);
        LOG("Mesh '%s': plays \"%s\"", GetName(), name.c_str());
    }
    Update(0.0f);
}

float Mesh::PlayAnimation(const char* name, float speed, float start, bool looping)
{
    if (!m_load_resources || !m_animable || !name || speed < 0.0f || start < 0.0f) return -1.0f;
    SPtrReference<asAnimation> clip = LoadClip(name);
    if (!clip) return -1.0f;
    m_animation_file = name;
    auto* instance = new asAnimationInstance(clip, looping);
    const float length = instance->GetLength();
    if (start > length) start = length;
    instance->SetSpeed(speed);
    instance->SetTimePos(start);
    instance->SetOwner(this);
    m_time_scale = speed;
    m_looping = looping;
    m_phase = length > 0.0f ? start / length : 0.0f;
    m_animable->RemoveAllAnimations();
    m_animable->InsertNewAnimation(instance);
    Update(0.0f);
    return length;
}

void Mesh::SetAnimationSpeed(float speed, float time)
{
    m_blend_elapsed = 0.0f;
    m_blend_duration = time;
    m_blend_target = speed;
    asAnimationInstance* clip = m_animable ? m_animable->GetAnimation(0) : nullptr;
    m_blend_start = clip ? clip->GetSpeed() : 1.0f;
    // A blend over no time sets the speed at once (the stepped blend would divide by zero).
    if (time <= 0.0f) {
        if (clip) clip->SetSpeed(speed);
        m_blend_elapsed = 999.0f;
    }
}

int Mesh::GetAnimationsCount() { return m_animable ? m_animable->GetAnimationCount() : -1; }

float Mesh::GetAnimationLength(int index)
{
    asAnimationInstance* clip = m_animable ? m_animable->GetAnimation(index) : nullptr;
    return clip ? clip->GetLength() : -1.0f;
}

float Mesh::GetAnimationTimePos(int index)
{
    asAnimationInstance* clip = m_animable ? m_animable->GetAnimation(index) : nullptr;
    return clip ? clip->GetTimePos() : -1.0f;
}
