/*
 * Keeps a mesh object's drawing, transform and world cells in step while it is switched on and
 * off. Initialize and the resource slot both lead to CreateAnimableObject, which rebuilds the mesh
 * body and then places it. Matrix changes go through SetMatrix, and frame steps go through
 * RefreshPlacement. The animable object may be absent, so the paths that need it test for it
 * first.
 */
#include "actors/BaseHunterSense.h"

#include "actors/ActorGameHost.h"
#include "anim/UnlitMeshBody.h"
#include "anim/asAbstractAnimableObject.h"
#include "world/InternalReset.h"
#include "world/World.h"

BaseHunterSense::BaseHunterSense() : m_resource_slot(this, &BaseHunterSense::resourceUpdated) {}

BaseHunterSense::~BaseHunterSense()
{
    // The container is reached through the animable object, so the signal has to be left before
    // the reset.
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
    // A zero step adds no animation time but still refreshes the bounds and cells for the new
    // matrix.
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
    tvk::RebuildUnlitMeshBody(m_animable, m_mesh_file, *this, &m_resource_slot);
    if (m_animable) RefreshPlacement(0.0f);
    OnMarkerChanged();
}

void BaseHunterSense::resourceUpdated(ResourceOwner::UpdateType, ResourceOwner*) { CreateAnimableObject(); }

void BaseHunterSense::SetMatrix(const MATRIX4& matrix)
{
    if (m_animable) tvk::PlaceUnlitMeshBody(*m_animable, matrix, false);
}

void BaseHunterSense::LeaveContainer() { tvk::LeaveUnlitMeshBody(m_animable.get(), &m_resource_slot); }

// Dereferences the animable object without a test, so callers must check it first.
void BaseHunterSense::RefreshPlacement(float dt)
{
    tvk::AdvanceUnlitMeshBody(*m_animable, dt);
    AssignObjectToCells(false);
}
