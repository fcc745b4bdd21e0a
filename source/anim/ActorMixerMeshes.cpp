// ActorMixerMeshes.cpp: the actor mixer's blender of poses and the meshes bound into its
// container.
#include "anim/asActorAnimationMixer.h"
#include "anim/asBlenderAnimableObject.h"
#include "anim/asKeyframedAnimableObject.h"
#include "anim/asPhysicalAnimableObject.h"
#include "anim/asPinPosAnimableObject.h"
#include "anim/asProceduralAnimableObject.h"
#include "physics/PhySystem.h"

// Finds the layer that holds the poses, also when a blender sits above it. Null means there is no
// chain or no layer of that name, and the cast relies on the pin switch agreeing with the way the
// chain was built.
asBaseAnimableObject* asActorAnimationMixer::FindPoseOwner() const
{
    asAbstractAnimableObject* chain = GetAnimableObject();
    if (!chain) return nullptr;
    return static_cast<asBaseAnimableObject*>(chain->GetComponent(GetPinPos() ? "PinPosBlender" : "Keyframed"));
}

// Puts a blender between the procedural layer and its pose, then adds further poses beside the
// first. The checks come before anything is created, so a refused call changes nothing; a second
// blender is refused too.
bool asActorAnimationMixer::MakeBlenderAnimable(int32_t extraPoses)
{
    asAbstractAnimableObject* chain = GetAnimableObject();
    if (!chain || chain->GetComponent("Blender")) return false;
    asProceduralAnimableObject* procedural = ProceduralMember();
    asBaseAnimableObject* pose = FindPoseOwner();
    // The swap replaces the procedural layer's source; a pose owner elsewhere cannot be swapped.
    if (!procedural || !pose || procedural->GetSourceAnimableObject() != pose) return false;

    auto* blender = new asBlenderAnimableObject();
    blender->SetOwner(GetOwner());
    blender->SetMeshContainer(GetMeshContainer());
    blender->SetForwardToFirstChild(true);
    // The original pose takes index 0, and RemoveAllBlenderAnimable counts on finding it there.
    blender->AddAnimable(pose);
    procedural->SetSourceAnimableObject(blender);
    chain->UpdateAO(0.0f);
    for (int32_t i = 0; i < extraPoses; ++i) {
        asBaseAnimableObject* extra = nullptr;
        if (GetPinPos())
            extra = new asPinPosBlenderAnimableObject();
        else
            extra = new asKeyframedAnimableObject();
        extra->SetOwner(GetOwner());
        extra->SetMeshContainer(GetMeshContainer());
        blender->AddAnimable(extra);
        // Extra poses start at index 1, hence i + 1. With two extras, index 1 gets weight 1 and
        // index 2 gets 0; the original's weight is not set here.
        blender->SetAnimableWeight(i + 1, i == 0 ? 1.0f : 0.0f);
    }
    return true;
}

bool asActorAnimationMixer::RemoveAllBlenderAnimable()
{
    asAbstractAnimableObject* chain = GetAnimableObject();
    auto* blender = chain ? static_cast<asBlenderAnimableObject*>(chain->GetComponent("Blender")) : nullptr;
    if (!blender) return false;
    // Runs from the back so that a removal does not shift the indices still to come, and stops
    // before index 0, the original pose.
    for (int32_t i = blender->GetAnimableCount() - 1; i >= 1; --i) blender->RemoveAnimable(i);
    // The pose is looked up while the blender still links it to the chain. Detaching first would
    // leave the lookup with nothing to find.
    if (asProceduralAnimableObject* procedural = ProceduralMember()) procedural->SetSourceAnimableObject(FindPoseOwner());
    // Detached before the delete, so the blender no longer holds the pose that is back in use.
    blender->DetachAllAnimables();
    delete blender;
    chain->UpdateAO(0.0f);
    return true;
}

// Builds a new container from the current meshes, minus those under the removed key, plus the
// added one at the end. Replacing the first of keys 5, 6, 7 thus gives 6, 7, 5, so mesh indices
// must not be kept across a call.
bool asActorAnimationMixer::RebindMeshes(bool remove, uint32_t removed, MeshFile* added, uint32_t addedKey)
{
    MeshContainer* current = GetMeshContainer();
    if (!current || current->GetMeshList().IsEmpty()) return false;
    const MeshContainer::BindList* currentKeys = current->GetBindCrcList();
    MeshContainer::MeshList meshes;
    MeshContainer::BindList keys;
    for (int32_t i = 0; i < current->GetMeshCount(); ++i) {
        // A mesh with no entry in the key list counts as key 0, so removing key 0 drops it as
        // well.
        const uint32_t key = currentKeys && i < currentKeys->GetCount() ? (*currentKeys)[i] : 0;
        if (remove && key == removed) continue;
        meshes.Add(current->GetMesh(i));
        keys.Add(key);
    }
    if (added) {
        meshes.Add(added);
        keys.Add(addedKey);
    }
    // Null also for no meshes at all: the last mesh is never unbound.
    MeshContainer* container = MeshContainer::Create(meshes, &keys);
    // Nothing has been changed up to here, so a failure leaves the old container in use.
    if (!container) return false;

    if (asAbstractAnimableObject* chain = GetAnimableObject()) {
        chain->SetMeshContainer(container);
        auto* physical = static_cast<asPhysicalAnimableObject*>(chain->GetComponent("Physical"));
        if (added && physical && physical->IsAllKeyframed()) SetOwnerMotionType(PHY_MOTION_KEYFRAMED);
    }
    AdoptMeshContainer(container);
    AddBones();
    // A step of zero length passes the new set-up through the chain without moving the fade
    // weights on.
    AdvanceTime(0.0f);
    return true;
}

// With replace, the meshes under this key give way to the new one. Without it they stay, and
// hiding the key then affects old and new together.
bool asActorAnimationMixer::BindObject(MeshFile* mesh, uint32_t key, bool replace)
{
    return mesh && RebindMeshes(replace, key, mesh, key);
}

// A key that matches no mesh still rebuilds the container and returns true.
bool asActorAnimationMixer::UnbindObject(uint32_t key) { return RebindMeshes(true, key, nullptr, 0); }
