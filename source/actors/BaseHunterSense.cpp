#include "actors/BaseHunterSense.h"

#include "actors/ActorGameHost.h"
#include "anim/MeshContainer.h"
#include "anim/asKeyframedAnimableObject.h"
#include "materials/RenderableObject.h"
#include "world/InternalReset.h"
#include "world/World.h"

BaseHunterSense::BaseHunterSense() : m_resource_slot(this, &BaseHunterSense::resourceUpdated) {}

BaseHunterSense::~BaseHunterSense()
{
    LeaveContainer();
    m_animable.reset();
}

void BaseHunterSense::Initialize()
{
    GeometricObject::Initialize();
    SetFlag(FLAG_DISABLED);
    if (!g_world_internal_reset) CreateAnimableObject();
    m_score_picked = false;
}

void BaseHunterSense::Activate()
{
    tvk::ActorGameHost::Get().OnHSActivate(this);
    ClearFlag(FLAG_DISABLED);
    if (World* world = GetWorld()) world->RegisterObjectToAdvanceTime(this);
    BaseObject::Activate();
}

void BaseHunterSense::Deactivate()
{
    tvk::ActorGameHost::Get().OnHSDeactivate(this);
    SetFlag(FLAG_DISABLED);
    if (World* world = GetWorld()) world->UnregisterObjectFromAdvanceTime(this);
    BaseObject::Deactivate();
}

void BaseHunterSense::GetRenderableObjects(SimpleListDynamic<RenderableObject*, 4, 0>* out, bool)
{
    if (out && m_animable && !IsSet(FLAG_DISABLED)) m_animable->GetRenderableObjects(*out);
}

void BaseHunterSense::SetBaseMatrix(const MATRIX4& matrix)
{
    GeometricObject::SetBaseMatrix(matrix);
    if (!m_animable) return;
    SetMatrix(matrix);
    RefreshPlacement(0.0f);
}

void BaseHunterSense::SetCurrentMatrix(const MATRIX4& matrix)
{
    GeometricObject::SetCurrentMatrix(matrix);
    SetMatrix(matrix);
}

void BaseHunterSense::Update(float dt)
{
    if (m_animable) RefreshPlacement(dt);
}

void BaseHunterSense::CreateAnimableObject()
{
    // The new container is taken before the old chain goes: when the container's own signal is
    // calling, the shared container it answers is that same one and must outlive the call.
    MeshContainer* container = m_mesh_file ? MeshContainer::Create(m_mesh_file) : nullptr;
    if (m_animable) {
        LeaveContainer();
        m_animable.reset();
    }
    if (!m_mesh_file) return;
    if (container) container->addUpdateSlot(&m_resource_slot);
    auto keyframed = std::make_unique<asKeyframedAnimableObject>();
    keyframed->SetOwner(this);
    keyframed->SetMeshContainer(container);
    if (container) container->RemoveReference();

    s_renderable_object_list.Resize(0);
    keyframed->GetRenderableObjects(s_renderable_object_list);
    for (RenderableObject* renderable : s_renderable_object_list) renderable->RemoveLights();
    s_renderable_object_list.Resize(0);

    m_animable = std::move(keyframed);
    const MATRIX4 placement = GetCurrentMatrix();
    DisableOneUpdate();
    SetCurrentMatrix(placement);
    RefreshPlacement(0.0f);
}

void BaseHunterSense::resourceUpdated(ResourceOwner::UpdateType, ResourceOwner*) { CreateAnimableObject(); }

void BaseHunterSense::SetMatrix(const MATRIX4& matrix)
{
    if (!m_animable) return;
    m_animable->SetRootMatrix(matrix);
    if (RenderableObject* renderable = m_animable->GetRenderableObject()) renderable->SetRootMatrix(matrix, false);
}

void BaseHunterSense::LeaveContainer()
{
    if (MeshContainer* container = m_animable ? m_animable->GetMeshContainer() : nullptr)
        container->removeUpdateSlot(&m_resource_slot);
}

void BaseHunterSense::RefreshPlacement(float dt)
{
    m_animable->AdvanceTime(dt);
    if (RenderableObject* renderable = m_animable->GetRenderableObject()) renderable->UpdateBoundingVolume();
    AssignObjectToCells(false);
}
