/*
 * Takes an actor's body through its life: loading starts the requests and has the actor's load
 * module watch them, rebuilding puts the arrived skin or mesh on, refitting sizes the bounding
 * box, and unloading undoes the loading. A skin takes precedence over a plain mesh file
 * throughout. The actor's animation mixer holds the mesh container and the descriptor in use, so
 * rebuilding from a mesh and unloading both work from what it holds.
 */
#include "actors/ActorBodyResources.h"

#include <algorithm>

#include "actors/ActorSkin.h"
#include "actors/BaseActor.h"
#include "anim/AnimDescManager.h"
#include "anim/MeshFile.h"
#include "anim/asAbstractAnimableObject.h"
#include "anim/asActorAnimationMixer.h"
#include "anim/asPhysicalAnimableObject.h"
#include "files/MeshFileManager.h"

namespace tvk {

namespace {

// The margin around the animated body's box, as a share of its largest extent.
constexpr float kBodyBoxMargin = 0.2f;

}  // namespace

bool LoadActorBody(BaseActor& actor, uint32_t group, uint32_t mesh_level)
{
    ResourceLoadModule& module = actor.GetResourceModule();
    bool pending = false;
    // A skin name that yields no skin falls through to the mesh file, the same choice
    // UnloadActorBody makes.
    if (ActorSkin* skin = actor.GetActorSkinName() ? actor.GetActorSkin() : nullptr) {
        skin->LoadResources(group);
        module.attachObserver(skin);
        pending = pending || skin->isLoading();
    } else if (actor.GetMeshFile()) {
        MeshFileManager* meshes = MeshFileManager::getInstance();
        if (MeshFile* mesh = meshes ? meshes->loadAsync(actor.GetMeshFile(), mesh_level, group) : nullptr) {
            module.attachObserver(mesh);
            pending = pending || mesh->isLoading();
        }
    }
    AnimDescManager* descriptors = AnimDescManager::getInstance();
    if (actor.GetAnimDesc() && descriptors) {
        SPtrReference<asAnimationDescriptor> descriptor = descriptors->create(actor.GetAnimDesc());
        if (!descriptor.isNull()) {
            descriptors->loadAsync(descriptor, group);
            descriptor->LoadAllAnimationsAsync(group);
            module.attachObserver(descriptor.get());
            pending = pending || descriptor->isLoading();
        }
    }
    // False means nothing is left to wait for, which is also the answer when the actor names no
    // resources or none could be found.
    return pending;
}

void UnloadActorBody(BaseActor& actor)
{
    asActorAnimationMixer* mixer = actor.GetAnimationMixer();
    // The mixer lets go of its container before the skin or mesh file behind it is given back.
    if (mixer) mixer->SetMeshContainer(nullptr);
    ResourceLoadModule& module = actor.GetResourceModule();
    if (ActorSkin* skin = actor.GetActorSkinName() ? actor.GetActorSkin() : nullptr) {
        skin->UnloadResources();
        module.detachObserver(skin);
    } else if (MeshFileManager* meshes = actor.GetMeshFile() ? MeshFileManager::getInstance() : nullptr) {
        if (MeshFile* mesh = meshes->get(actor.GetMeshFile())) {
            // Detached before the unload, so the mesh pointer isn't used once the manager has
            // taken it back.
            module.detachObserver(mesh);
            meshes->unload(mesh, false);
        }
    }
    if (mixer && !mixer->GetAnimationDescriptor().isNull()) {
        // The descriptor is reached through the mixer's reference, so the module must stop
        // watching it before the empty reference replaces that one.
        module.detachObserver(mixer->GetAnimationDescriptor().get());
        mixer->SetAnimationDescriptor(SPtrReference<asAnimationDescriptor>());
    }
}

RebuiltBody RebuildActorBody(BaseActor& actor, bool holding)
{
    ActorSkin* skin = actor.GetActorSkinName() ? actor.GetActorSkin() : nullptr;
    if (skin && skin->state() == ResourceOwner::State::Loaded) {
        // An actor holding an item adds its physics bodies itself once the item is in its hand:
        // the body's physical layer builds none while the skin goes on.
        const bool suppressed = asPhysicalAnimableObject::IsBindingSuppressed();
        if (holding) asPhysicalAnimableObject::SetBindingSuppressed(true);
        skin->ApplySkin(&actor, !holding);
        // The flag is static, shared by all bodies, so the earlier value is put back rather than
        // false: a caller that had already suppressed binding keeps it suppressed.
        asPhysicalAnimableObject::SetBindingSuppressed(suppressed);
        return RebuiltBody::FromSkin;
    }
    asActorAnimationMixer* mixer = actor.GetAnimationMixer();
    MeshContainer* container = mixer ? mixer->GetMeshContainer() : nullptr;
    if (!container) return RebuiltBody::None;
    // Setting the container the mixer already has is what rebuilds the body, so this isn't a
    // redundant assignment.
    mixer->SetMeshContainer(container);
    return RebuiltBody::FromMesh;
}

void RefitActorBox(BaseActor& actor)
{
    asAbstractAnimableObject* body = actor.GetAnimableObject();
    if (!body) return;
    VECTOR3 min;
    VECTOR3 max;
    body->GetMinMax(min, max);
    const VECTOR3 size = max - min;
    // The 0 keeps the margin from going negative if the box comes back inverted. A body of 1 x 2 x
    // 0.5 has extent 2 and margin 0.4 on every side, giving a box of 1.8 x 2.8 x 1.3.
    const float extent = std::max({size.x, size.y, size.z, 0.0f});
    const VECTOR3 margin(kBodyBoxMargin * extent, kBodyBoxMargin * extent, kBodyBoxMargin * extent);
    actor.SetBoundingVolume(BOUNDING_VOLUME(min - margin, max + margin));
    // Comes after the new volume is set, so the actor is put in its cells with the refitted box.
    if (!actor.GetAvoidClipper()) actor.AssignObjectToCells(false);
}

}  // namespace tvk
