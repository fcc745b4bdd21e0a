// DeadBody: construction, properties, initialisation, showing and hiding, the frame, matrices and
// the saved state.
#include "actors/DeadBody.h"

#include <new>
#include <strings.h>

#include "actors/ActorGameHost.h"
#include "actors/ActorSkin.h"
#include "actors/BaseActor.h"
#include "anim/asAbstractAnimableObject.h"
#include "anim/asAnimation.h"
#include "files/ResourceManager.h"
#include "foundation/scStream.h"
#include "materials/RenderableObject.h"
#include "objects/OrrimProperty.h"
#include "world/Cell.h"
#include "world/World.h"

namespace {

// Declared ahead because the registry is built with this function's address while the function
// itself uses the registry.
void ReleaseDeadBodyProperty(OrrimBaseProperty* property);

tvk::OrrimPropertyRegistry s_dead_body_registry{&ReleaseDeadBodyProperty};

void ReleaseDeadBodyProperty(OrrimBaseProperty* property) { s_dead_body_registry.Remove(property); }

// The pointer must have been stored as a BaseObject*. Going back through that type lets the
// compiler adjust the address to the derived object.
DeadBody& AsDeadBody(void* object) { return *static_cast<DeadBody*>(static_cast<BaseObject*>(object)); }

// Also false when there is no resource manager, in which case Initialize loads the resources
// itself.
bool DeadBodyResourcesStream()
{
    ResourceManager* manager = ResourceManager::getInstance();
    return manager && manager->getDynamicResources();
}

}  // namespace

DeadBody::DeadBody() : m_resource_module(this)
{
    SetType(kObjectType);
    DeclareProperties();
}

DeadBody::~DeadBody()
{
    // Done first, so the world does not go on advancing a destroyed object.
    RegisterToAdvance(false);
    ObserveSkin(nullptr);
    // The clip must be detached while m_clip still holds it; the members are destroyed only after
    // this body ends.
    if (m_clip) m_resource_module.detachObserver(m_clip.get());
}

// Answers null when memory runs out instead of throwing.
BaseObject* DeadBody::createNew() { return new (std::nothrow) DeadBody(); }

void DeadBody::DeclareProperties()
{
    OrrimPropertyTable& table = GetPropertyTable();
    auto& r = s_dead_body_registry;
    r.Declare<uint32_t>(
        table, "DeadBodyType", ORRIM_PROPERTY_U32,
        [](void* object, const uint32_t* value) { AsDeadBody(object).setDeadBodyType(*value); },
        [](void* object) { return AsDeadBody(object).getDeadBodyType(); });
    r.Declare<baseString>(
        table, "ActorSkin", ORRIM_PROPERTY_STRING,
        [](void* object, const baseString* value) { AsDeadBody(object).setActorSkinString(*value); },
        [](void* object) { return AsDeadBody(object).getActorSkinString(); });
    r.Declare<baseString>(
        table, "Animation File", ORRIM_PROPERTY_STRING,
        [](void* object, const baseString* value) { AsDeadBody(object).setAnimationFile(*value); },
        [](void* object) { return AsDeadBody(object).getAnimationFile(); });
    r.Declare<bool>(
        table, "+LoadResources", ORRIM_PROPERTY_BOOL,
        [](void* object, const bool* value) { AsDeadBody(object).setLoadResources(*value); },
        [](void* object) { return AsDeadBody(object).getLoadResources(); });
}

// ---- Properties

void DeadBody::setActorSkinString(const baseString& name) { m_skin_name = name.c_str(); }

baseString DeadBody::getActorSkinString() const { return baseString(m_skin_name.c_str()); }

void DeadBody::setAnimationFile(const baseString& file)
{
    // An empty name, or an object not meant for this platform, keeps the earlier file.
    if (!IsForPlatform() || !*file.c_str()) return;
    m_animation_file = file.c_str();
    // Without an animable object the name is only stored, and Show plays it once the mesh has been
    // built.
    if (m_animable) playAnimation();
}

baseString DeadBody::getAnimationFile() const { return baseString(m_animation_file.c_str()); }

const char* DeadBody::GetTemplateRootPath() const
{
    // Type 0 means actors and any other value animals. GetParameterValues makes the same test, so
    // the skins it offers belong to this root.
    return m_dead_body_type != 0 ? "models\\animals\\" : "models\\actors\\";
}

ActorSkin* DeadBody::GetActorSkin() { return ActorSkin::GetSkinOf(GetTemplateRootPath(), m_skin_name.c_str()); }

void DeadBody::GetParameterValues(const char* parameter, SimpleListDynamic<const char*, 4, 0>& out)
{
    // Cleared before the test, so a null or unknown parameter gives an empty list and not the
    // caller's old entries.
    out.Clear();
    if (!parameter || strcasecmp(parameter, "ActorSkin") != 0) return;
    const auto& names = m_dead_body_type != 0 ? BaseActor::GetAnimalSkinList() : BaseActor::GetActorSkinList();
    for (const char* name : names) out.Add(name);
}

// ---- Life

void DeadBody::Initialize()
{
    GeometricObject::Initialize();
    const bool restoring = tvk::ActorGameHost::Get().IsRestoringSavedGame();
    // While a saved game is restored the flag does not force a load here, because LoadState acts
    // on the saved flag. With the flag set and dynamic resources on, a restore therefore only
    // looks up the skin; with dynamic resources off, the resources are loaded in either case.
    if (m_load_resources && !restoring)
        m_resource_module.LoadResources();
    else if (DeadBodyResourcesStream())
        GetActorSkin();
    else
        m_resource_module.LoadResources();
    Show();
}

void DeadBody::Reset()
{
    RegisterToAdvance(false);
    // Show clears the hidden state and registers again, so a body hidden earlier comes back on
    // reset.
    Show();
    GeometricObject::Reset();
}

bool DeadBody::IsRegisteredToAdvance() const
{
    World* world = GetWorld();
    return world && world->IsObjectInAdvanceTime(const_cast<DeadBody*>(this));
}

void DeadBody::RegisterToAdvance(bool on)
{
    World* world = GetWorld();
    if (!world) return;
    // The current state is checked in both directions, so repeated calls neither register twice
    // nor remove an object that is not registered.
    if (on && !IsRegisteredToAdvance())
        world->RegisterObjectToAdvanceTime(this);
    else if (!on && IsRegisteredToAdvance())
        world->UnregisterObjectFromAdvanceTime(this);
}

void DeadBody::Show()
{
    m_hidden = false;
    RegisterToAdvance(true);
    // Until the resources are loaded, only the hidden flag and the registration change. Afterwards
    // the mesh is created first, since the skin and the clip are put on it.
    if (m_resource_module.state() == ResourceOwner::State::Loaded) {
        CreateAnimableObject();
        ApplySkin();
        playAnimation();
    }
}

void DeadBody::Hide()
{
    m_hidden = true;
    RegisterToAdvance(false);
    if (m_animable) {
        // The renderables are reached through the animable object, so their lights have to be
        // removed before the reset below.
        asAbstractAnimableObject::RenderableList list;
        m_animable->GetRenderableObjects(list);
        for (RenderableObject* renderable : list) renderable->RemoveLights();
    }
    m_animable.reset();
}

// ---- The frame

void DeadBody::Update(float dt)
{
    if (!m_animable) return;
    m_animable->AdvanceTime(dt);
    VECTOR3 min;
    VECTOR3 max;
    // Bounds are taken after the advance so that they fit the new pose. They are set before the
    // cells and lights are assigned, so both work from the current volume.
    m_animable->GetMinMax(min, max);
    // Widens the box by half a unit on each side: an extent of -1 to 1 becomes -1.5 to 1.5.
    const VECTOR3 margin(0.5f, 0.5f, 0.5f);
    SetBoundingVolume(BOUNDING_VOLUME(min - margin, max + margin));
    AssignObjectToCells(false);
    AssignLights(false);
}

void DeadBody::AdvanceTime(float dt)
{
    // Runs before the visibility test, so pending work after a load is not held up for an unseen
    // body.
    postLoadUpdate();
    auto& cells = GetCellList();
    // A body in no cell counts as seen, which lets Update try to file it. For one whose cells are
    // all out of sight the step is dropped, so its animation pauses and does not catch up later.
    bool seen = cells.GetCount() == 0;
    for (Cell* cell : cells)
        if (cell && cell->IsVisible()) seen = true;
    if (seen) Update(dt);
}

// ---- Matrices

void DeadBody::SetMatrix(const MATRIX4& matrix)
{
    if (!m_animable) return;
    m_animable->SetRootMatrix(matrix);
    asAbstractAnimableObject::RenderableList list;
    m_animable->GetRenderableObjects(list);
    // The matrix is given to the renderables as well as to the animable object, so what is drawn
    // moves without waiting for a frame step.
    for (RenderableObject* renderable : list) renderable->SetRootMatrix(matrix, false);
}

void DeadBody::SetBaseMatrix(const MATRIX4& matrix)
{
    GeometricObject::SetBaseMatrix(matrix);
    SetMatrix(matrix);
    // A zero step refreshes bounds, cells and lights at the new place without moving the clip on.
    Update(0.0f);
}

void DeadBody::SetCurrentMatrix(const MATRIX4& matrix)
{
    GeometricObject::SetCurrentMatrix(matrix);
    SetMatrix(matrix);
    Update(0.0f);
}

int DeadBody::LoadPhase2()
{
    BaseObject::LoadPhase2();
    // Setting the matrix to its own value looks idle, but it passes the transform on to the mesh
    // and redoes the bounds, cells and lights.
    SetBaseMatrix(GetBaseMatrix());
    return 0;
}

void DeadBody::GetRenderableObjects(SimpleListDynamic<RenderableObject*, 4, 0>* out, bool)
{
    if (out && m_animable) m_animable->GetRenderableObjects(*out);
}

RenderableObject* DeadBody::GetRenderableObject()
{
    if (!m_animable) return nullptr;
    asAbstractAnimableObject::RenderableList list;
    m_animable->GetRenderableObjects(list);
    // The first renderable stands for the whole body; null means there is no mesh or it has no
    // renderables.
    return list.GetCount() > 0 ? list[0] : nullptr;
}

// ---- Saved state

bool DeadBody::SaveState(scStream& stream)
{
    if (!GeometricObject::SaveState(stream)) return false;
    // LoadState reads these two flags in the same order after the base state, so a change here
    // must be made there too.
    stream.WriteFlag(m_hidden);
    stream.WriteFlag(m_load_resources);
    return true;
}

bool DeadBody::LoadState(scStream& stream)
{
    if (!GeometricObject::LoadState(stream)) return false;
    // Read into a local, so a failed read leaves the present visibility alone.
    bool hidden = false;
    if (!stream.ReadFlag(hidden)) return false;
    m_hidden = hidden;
    if (hidden)
        Hide();
    else
        Show();
    bool load = false;
    if (!stream.ReadFlag(load)) return false;
    // A saved true loads the resources. A saved false unloads them only if the flag is set now, so
    // false over false does nothing.
    if (load)
        m_resource_module.LoadResources();
    else if (m_load_resources)
        UnloadResources();
    // Stored last because the branch above compares the saved flag with the old one.
    m_load_resources = load;
    return true;
}
