// DeadBody: loading and unloading the skin and the pose clip, building the pose, binding the
// skin's accessories, and the skin's application to a body.
#include "actors/DeadBody.h"

#include "actors/ActorSkin.h"
#include "actors/ActorSkinTarget.h"
#include "actors/BaseActor.h"
#include "anim/MeshContainer.h"
#include "anim/asAbstractAnimableObject.h"
#include "anim/asAnimation.h"
#include "anim/asAnimationInstance.h"
#include "anim/asKeyframedAnimableObject.h"
#include "files/AnimationManager.h"
#include "files/ResourceManager.h"
#include "materials/RenderableObject.h"
#include "objects/ControllableObject.h"
#include "world/World.h"

namespace {

// The clip level of a dead body's pose.
constexpr uint32_t kPoseClipLevel = 1;

// A dead body as a skin's target: pinned accessories go into its container.
class DeadBodySkinTarget final : public tvk::SkinTarget {
public:
    explicit DeadBodySkinTarget(DeadBody& body) : m_body(body) {}
    asAbstractAnimableObject* GetAnimable() override { return m_body.GetAnimableObject(); }
    // With `replace` false, a second accessory on the same pin joins the first instead of
    // displacing it.
    void Bind(MeshFile* mesh, uint32_t pin) override { m_body.BindObject(mesh, pin, false); }

private:
    DeadBody& m_body;
};

}  // namespace

void DeadBody::ObserveSkin(ActorSkin* skin)
{
    // Asking again for the same skin changes nothing, so the module is not attached to it twice.
    // The pointer kept here also tells executeUnloadResources which skin to unload, even if the
    // skin name has changed since.
    if (skin == m_observed_skin) return;
    if (m_observed_skin) m_resource_module.detachObserver(m_observed_skin);
    m_observed_skin = skin;
    if (skin) m_resource_module.attachObserver(skin);
}

bool DeadBody::LoadResources() { return m_resource_module.LoadResources(); }

bool DeadBody::UnloadResources()
{
    ResourceManager* manager = ResourceManager::getInstance();
    return manager && manager->getDynamicResources() && m_resource_module.UnloadResources();
}

bool DeadBody::executeLoadResources()
{
    // Group 0 stays in the editor version, without a world, or when the local player is no
    // BaseActor.
    uint32_t group = 0;
    if (!g_is_editor_version) {
        World* world = GetWorld();
        auto* player = world ? dynamic_cast<BaseActor*>(world->GetLocalPlayer()) : nullptr;
        if (player) group = player->GetLoadGroup();
    }
    bool pending = false;
    if (ActorSkin* skin = m_skin_name.empty() ? nullptr : GetActorSkin()) {
        pending = skin->LoadResources(group);
        ObserveSkin(skin);
        pending = pending || skin->isLoading();
    }
    if (!m_animation_file.empty()) {
        if (AnimationManager* clips = AnimationManager::getInstance())
            m_clip = clips->loadAsync(m_animation_file.c_str(), kPoseClipLevel, group, false);
        if (m_clip) {
            m_resource_module.attachObserver(m_clip.get());
            pending = pending || m_clip->isLoading();
        }
    }
    // CreateAnimableObject and ApplySkin return early while m_hidden is set, so the body is shown
    // before the arrival is handled.
    Show();
    return pending;
}

bool DeadBody::executeUnloadResources()
{
    Hide();
    // The local copy is needed because ObserveSkin(nullptr) clears m_observed_skin. Detaching
    // comes first, so the module no longer observes the skin when it unloads.
    if (ActorSkin* skin = m_observed_skin) {
        ObserveSkin(nullptr);
        skin->UnloadResources();
    }
    if (m_clip) {
        m_resource_module.detachObserver(m_clip.get());
        // Must precede the reset, which gives up the pointer.
        m_clip->setDestroyOnRelease(true);
        m_clip.reset();
    }
    return true;
}

// Only notes the arrival; postLoadUpdate does the building. Several arrivals before that call lead
// to one build.
void DeadBody::ResourceLoaded(ResourceOwner*) { m_resources_arrived = true; }

void DeadBody::postLoadUpdate()
{
    if (!m_resources_arrived) return;
    // Cleared before the work, so an arrival reported during the build stays noted for the next
    // call.
    m_resources_arrived = false;
    // The order matters: ApplySkin may replace the animable object, which would lose an animation
    // inserted earlier, so the clip goes in last. "OnLoaded" fires once the body is posed and
    // assigned to cells.
    CreateAnimableObject();
    ApplySkin();
    playAnimation();
    AssignObjectToCells(true);
    OnEvent("OnLoaded", this);
}

void DeadBody::SetMeshFile(MeshFile* file)
{
    // A null mesh keeps the present mesh and animable object.
    if (!file) return;
    m_mesh_file = file;
    CreateAnimableObject();
}

void DeadBody::CreateAnimableObject()
{
    // A hidden body keeps its old animable object; a visible one without a mesh file ends up with
    // none.
    if (m_hidden) return;
    m_animable.reset();
    if (m_mesh_file) {
        MeshContainer* container = MeshContainer::Create(m_mesh_file);
        auto* keyframed = new asKeyframedAnimableObject();
        keyframed->SetOwner(this);
        keyframed->SetMeshContainer(container);
        if (container) container->RemoveReference();
        m_animable.reset(keyframed);
        asAbstractAnimableObject::RenderableList list;
        m_animable->GetRenderableObjects(list);
        for (RenderableObject* renderable : list) renderable->RemoveLights();
    }
    // Reapplies the body's own placement, because the animable object may have just been replaced.
    SetCurrentMatrix(GetCurrentMatrix());
}

void DeadBody::ApplySkin()
{
    if (m_hidden || m_skin_name.empty() || m_resource_module.state() != ResourceOwner::State::Loaded) return;
    ActorSkin* skin = GetActorSkin();
    if (!skin) return;
    if (MeshFile* mesh = skin->GetBodyMesh()) {
        m_mesh_file = mesh;
        CreateAnimableObject();
    }
    ObserveSkin(skin);
    MeshContainer* container = m_animable ? m_animable->GetMeshContainer() : nullptr;
    // Accessories wait until both the container and the skin have finished loading; BindObject
    // copies the container's mesh list, so it needs that list filled.
    if ((container && container->isLoading()) || skin->isLoading()) return;
    // This calls SetMeshFile again, so with a body mesh the accessories go into a fresh container
    // and repeated calls do not pile them up.
    skin->ApplySkin(this);
}

void DeadBody::playAnimation()
{
    if (!m_animable) return;
    m_animable->RemoveAllAnimations();
    if (m_clip) {
        auto* instance = new asAnimationInstance(m_clip, true);
        instance->SetOwner(this);
        m_animable->InsertNewAnimation(instance);
    }
    // A zero step applies the pose at once without moving the clip on.
    Update(0.0f);
}

// Builds a new container from the current meshes plus `file` and swaps it in, rather than changing
// the current one. The mesh and key lists run in parallel: index i in one belongs to index i in
// the other.
bool DeadBody::BindObject(MeshFile* file, uint32_t key, bool replace)
{
    MeshContainer* current = m_animable ? m_animable->GetMeshContainer() : nullptr;
    if (!current || current->GetMeshList().GetCount() == 0) return false;
    MeshContainer::MeshList meshes;
    MeshContainer::BindList keys;
    const MeshContainer::BindList* old_keys = current->GetBindCrcList();
    for (int32_t i = 0; i < current->GetMeshList().GetCount(); ++i) {
        meshes.Add(current->GetMeshList()[i]);
        // Meshes without a recorded key get 0, so replacing under key 0 removes them too.
        keys.Add(old_keys && i < old_keys->GetCount() ? (*old_keys)[i] : 0u);
    }
    // Runs backwards so that a removal does not shift entries still to be checked. With keys 0, 7,
    // 7 and key 7, indices 2 and 1 go, and the new mesh makes it 0, 7.
    for (int32_t i = keys.GetCount() - 1; replace && i >= 0; --i)
        if (keys[i] == key) {
            keys.RemoveAt(i);
            meshes.RemoveAt(i);
        }
    meshes.Add(file);
    keys.Add(key);
    MeshContainer* container = MeshContainer::Create(meshes, &keys);
    m_animable->SetMeshContainer(container);
    if (container) container->RemoveReference();
    AdvanceTime(0.0f);
    return true;
}

bool ActorSkin::ApplySkin(DeadBody* body)
{
    if (!body) return true;
    // Copied by value, because rebuilding and binding below work on the body's matrix; it is put
    // back at the end.
    const MATRIX4 placement = body->GetCurrentMatrix();
    body->SetMeshFile(m_body_mesh);
    DeadBodySkinTarget target(*body);
    Apply(target, nullptr);
    LogApplied(body->GetName(), target);
    body->SetCurrentMatrix(placement);
    return true;
}
