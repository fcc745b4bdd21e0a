/*
 * Mixes clips by giving each one its own child pose owner and blending the children's relative
 * poses. A child owns its single instance, so the child index is also the animation index, and
 * deleting the child frees the clip. The root transform lives in the children: a new child
 * inherits the one of the current first child, and the hybrid applies none after blending. Root
 * motion is taken from the first child alone, and only while it plays a pinned clip.
 */
#include "anim/asHybridAnimableObject.h"

#include "anim/asAnimationInstance.h"
#include "anim/asKeyframedAnimableObject.h"
#include "anim/asPinPosAnimableObject.h"

// A virtual call in a destructor resolves to this class's version, which deletes the children.
asHybridAnimableObject::~asHybridAnimableObject() { RemoveAllAnimations(); }

asAbstractAnimableObject* asHybridAnimableObject::GetComponent(const char* name)
{
    if (tvk::IsComponentName(name, "Hybrid")) return this;
    return asBaseAnimableObject::GetComponent(name);
}

void asHybridAnimableObject::SetMeshContainer(MeshContainer* container)
{
    asBaseAnimableObject::SetMeshContainer(container);
    for (int32_t i = 0; i < m_children.GetCount(); ++i) m_children[i]->SetMeshContainer(container);
}

void asHybridAnimableObject::InsertNewAnimation(asAnimationInstance* instance)
{
    if (!instance) return;
    MATRIX4 root = MATRIX4::IdentityMatrix;
    // Read before the insertion, while index 0 is still the previous newest child, so the new clip
    // starts at the same place. Without children the call fails and the identity stays.
    GetRootMatrix(root);
    asBaseAnimableObject* child = nullptr;
    if (instance->GetPinPos()) {
        auto* pinned = new asPinPosAnimableObject();
        pinned->SetOwner(m_owner);
        pinned->SetMeshContainer(m_container);
        // Owner and container are set beforehand, because acceptance depends on the skeleton.
        if (!pinned->SetAnimation(instance)) {
            // A skeleton without "pine_pos" cannot pin the clip: nobody would own it.
            delete pinned;
            delete instance;
            return;
        }
        child = pinned;
    } else {
        child = new asKeyframedAnimableObject();
        child->SetOwner(m_owner);
        child->SetMeshContainer(m_container);
        child->InsertNewAnimation(instance);
    }
    child->SetRootMatrix(root);
    m_children.Insert(0, 1, child);
}

void asHybridAnimableObject::RemoveAnimation(int32_t index)
{
    if (index < 0 || index >= m_children.GetCount()) return;
    asBaseAnimableObject* child = m_children[index];
    // Taken out of the list before the deletion, so the list never holds a deleted child.
    m_children.RemoveAt(index);
    delete child;
}

void asHybridAnimableObject::RemoveAllAnimations()
{
    TArray<asBaseAnimableObject*> children = std::move(m_children);
    for (int32_t i = 0; i < children.GetCount(); ++i) delete children[i];
}

asAnimationInstance* asHybridAnimableObject::GetAnimation(int32_t index)
{
    return index >= 0 && index < m_children.GetCount() ? m_children[index]->GetAnimation(0) : nullptr;
}

bool asHybridAnimableObject::SetRootMatrix(const MATRIX4& m)
{
    for (int32_t i = 0; i < m_children.GetCount(); ++i) m_children[i]->SetRootMatrix(m);
    // False without children: the matrix is then not kept, and a child inserted later starts from
    // the identity.
    return m_children.GetCount() > 0;
}

bool asHybridAnimableObject::GetRootMatrix(MATRIX4& m) const
{
    return m_children.GetCount() > 0 && m_children[0]->GetRootMatrix(m);
}

asPinPosAnimableObject* asHybridAnimableObject::PinnedFirstChild() const
{
    if (m_children.GetCount() == 0) return nullptr;
    // The flag is checked as well as the type, since the instance decides whether the root is
    // pinned.
    const asAnimationInstance* instance = m_children[0]->GetAnimation(0);
    return instance && instance->GetPinPos() ? dynamic_cast<asPinPosAnimableObject*>(m_children[0]) : nullptr;
}

void asHybridAnimableObject::AdvanceRootMotion(float dt)
{
    if (asPinPosAnimableObject* pinned = m_container ? PinnedFirstChild() : nullptr) pinned->AdvancePinPos(dt);
}

void asHybridAnimableObject::GetRootMotion(VECTOR3* position, QUAT* rotation)
{
    // Without a pinned first child the outputs are left as they were, so callers should set them
    // beforehand.
    if (asPinPosAnimableObject* pinned = PinnedFirstChild()) pinned->GetPinPosMotion(position, rotation);
}

void asHybridAnimableObject::Update(float dt, VECTOR3** absPositions, QUAT** absRotations, VECTOR3** relPositions,
                                    QUAT** relRotations, uint8_t** computed, bool* valid)
{
    if (!SyncPose()) {
        GetArrays(absPositions, absRotations, relPositions, relRotations, computed);
        if (valid) *valid = true;
        return;
    }
    tvk::PoseBlend blend;
    for (int32_t c = 0; c < m_children.GetCount(); ++c) {
        asBaseAnimableObject* child = m_children[c];
        child->Update(dt, absPositions, absRotations, relPositions, relRotations, computed, valid);
        const asAnimationInstance* instance = child->GetAnimation(0);
        // Read after the child's update, so a weight changed during it counts in this frame. A
        // child without an instance is skipped.
        const float weight = instance ? instance->GetWeight() : 0.0f;
        if (!(weight >= tvk::kMinBlendWeight)) continue;
        VECTOR3* positions = nullptr;
        QUAT* rotations = nullptr;
        child->GetArrays(nullptr, nullptr, &positions, &rotations, nullptr);
        if (child->GetNodeCountOfPose() != m_node_count || !positions) continue;
        const float total = blend.total;
        for (int32_t i = 0; i < m_node_count; ++i) {
            // Add raises the total, so it is put back for each node. Otherwise, with a first child
            // of weight 1, node 0 would be copied but node 1 would see a total of 1 and be mixed
            // half and half with last frame's value. After the last node the total includes this
            // child once.
            blend.total = total;
            blend.Add(weight, positions[i], rotations[i], m_rel_positions[i], m_rel_rotations[i]);
        }
    }
    // No root transform is applied here: the children's poses already contain theirs.
    ComputeAbsFromRel(true);
    GetArrays(absPositions, absRotations, relPositions, relRotations, computed);
    if (valid) *valid = true;
}
