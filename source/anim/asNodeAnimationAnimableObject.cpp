// asNodeAnimationAnimableObject.cpp: node clips bound to subtrees and blended over the pose.
#include "anim/asNodeAnimationAnimableObject.h"

#include "anim/MeshContainer.h"
#include "anim/MeshTypes.h"
#include "anim/asAnimationInstance.h"
#include "anim/asBaseAnimableObject.h"
#include "foundation/math/QuatFunctions.h"
#include "foundation/math/QuatInterpolation.h"

asNodeAnimationAnimableObject::~asNodeAnimationAnimableObject() { StopAllNodeAnimations(); }

asAbstractAnimableObject* asNodeAnimationAnimableObject::GetComponent(const char* name)
{
    if (tvk::IsComponentName(name, "NodeAnimation")) return this;
    return asCombinedAnimableObject::GetComponent(name);
}

int32_t asNodeAnimationAnimableObject::PlayNodeAnimation(asAnimationInstance* instance, uint32_t nodeKey,
                                                          bool withDescendants)
{
    if (!instance) return -1;
    MeshContainer* container = GetMeshContainer();
    const int32_t node = container ? container->GetIndex(nodeKey) : -1;
    if (node < 0) {
        // An instance already in the list is still named by other entries, so it stays alive; one
        // that is not listed is destroyed here, because no entry will ever lead to it.
        if (m_instances.Find(instance) < 0) delete instance;
        return -1;
    }
    AddNodeEntries(node, withDescendants, instance);
    // Playing a listed instance again adds entries but no second list slot, so it is advanced once
    // per update and deleted once. The returned index holds only until a removal shifts the list.
    int32_t index = m_instances.Find(instance);
    if (index < 0) index = m_instances.Add(instance);
    return index;
}

// Binds the node first, then walks down its children. The instance is not listed here:
// PlayNodeAnimation does that, and only listed instances are advanced and deleted by this object.
void asNodeAnimationAnimableObject::AddNodeEntries(int32_t node, bool withDescendants, asAnimationInstance* instance)
{
    m_entries.Add(Entry{instance, node});
    if (!withDescendants) return;
    MeshContainer* container = GetMeshContainer();
    const int32_t* children = container ? container->GetChildMap(node) : nullptr;
    // Slot 0 of a child map is the count and the indices start at slot 1: {2, 5, 7} means the two
    // children 5 and 7.
    for (int32_t k = 1; children && k <= children[0]; ++k) AddNodeEntries(children[k], true, instance);
}

void asNodeAnimationAnimableObject::RemoveNodeEntries(int32_t node, bool withDescendants,
                                                      asAnimationInstance* filter)
{
    // Backwards, so that RemoveAt does not shift an entry that is still to be tested.
    for (int32_t i = m_entries.GetCount() - 1; i >= 0; --i)
        if (m_entries[i].node == node && (!filter || m_entries[i].instance == filter)) m_entries.RemoveAt(i);
    if (!withDescendants) return;
    MeshContainer* container = GetMeshContainer();
    const int32_t* children = container ? container->GetChildMap(node) : nullptr;
    for (int32_t k = 1; children && k <= children[0]; ++k) RemoveNodeEntries(children[k], true, filter);
}

void asNodeAnimationAnimableObject::StopNodeAnimation(uint32_t nodeKey, bool withDescendants)
{
    MeshContainer* container = GetMeshContainer();
    const int32_t node = container ? container->GetIndex(nodeKey) : -1;
    if (node < 0) return;
    RemoveNodeEntries(node, withDescendants, nullptr);
    // The removed entries may not have been the last ones: an instance also bound outside this
    // subtree must survive, so the whole entry list decides.
    PurgeUnusedInstances();
}

void asNodeAnimationAnimableObject::PurgeUnusedInstances()
{
    for (int32_t i = m_instances.GetCount() - 1; i >= 0; --i) {
        bool used = false;
        for (const Entry& entry : m_entries) used = used || entry.instance == m_instances[i];
        if (used) continue;
        delete m_instances[i];
        m_instances.RemoveAt(i);
    }
}

void asNodeAnimationAnimableObject::RemoveInstance(asAnimationInstance* instance)
{
    if (!instance) return;
    // The entries go before the instance, so none is left pointing at a deleted object. An
    // instance that is not in the list loses its entries but is not deleted.
    for (int32_t i = m_entries.GetCount() - 1; i >= 0; --i)
        if (m_entries[i].instance == instance) m_entries.RemoveAt(i);
    const int32_t index = m_instances.Find(instance);
    if (index < 0) return;
    m_instances.RemoveAt(index);
    delete instance;
}

void asNodeAnimationAnimableObject::StopAllNodeAnimations()
{
    for (asAnimationInstance* instance : m_instances) delete instance;
    m_instances.Clear();
    m_entries.Clear();
}

void asNodeAnimationAnimableObject::Update(float dt, VECTOR3** absPositions, QUAT** absRotations,
                                           VECTOR3** relPositions, QUAT** relRotations, uint8_t** computed,
                                           bool* valid)
{
    asCombinedAnimableObject::Update(dt, absPositions, absRotations, relPositions, relRotations, computed, valid);
    if (m_entries.IsEmpty()) return;
    asBaseAnimableObject* base = GetBaseAnimableObject();
    if (!base || !base->GetMeshContainer()) return;
    // Blending works on the parent-relative arrays. A false flag says that only the absolute ones
    // are current, as asPhysicalAnimableObject leaves it after posing from bodies; without a flag
    // the same is assumed.
    if (!valid || !*valid) base->ComputeRelFromAbs(true);
    // Runs over the instances rather than the entries: a clip bound to 20 nodes would otherwise
    // advance 20 times per frame.
    for (asAnimationInstance* instance : m_instances) instance->AdvanceTime(dt);
    BlendNodeAnimations(*base);
    // The blend changed relative values only, so the absolute pose is rebuilt from them; after
    // that both sets agree and the flag may be set.
    base->ComputeAbsFromRel(true);
    if (valid) *valid = true;
}

void asNodeAnimationAnimableObject::BlendNodeAnimations(asBaseAnimableObject& base)
{
    MeshContainer* container = base.GetMeshContainer();
    VECTOR3* positions = nullptr;
    QUAT* rotations = nullptr;
    base.GetArrays(nullptr, nullptr, &positions, &rotations, nullptr);
    const int32_t nodes = base.GetNodeCountOfPose();
    for (int32_t i = 0; positions && i < nodes; ++i) {
        const OBJECT_HEADER* header = container->GetObjectHeader(i);
        if (!header) continue;
        bool used = false;
        for (const Entry& entry : m_entries) {
            if (entry.node != i) continue;
            VECTOR3 p(0.0f, 0.0f, 0.0f);
            QUAT q(0.0f, 0.0f, 0.0f, 1.0f);
            // A clip without this node leaves the choice to the next entry; the first that has it
            // ends the search, so entries are never mixed with each other.
            if (!entry.instance->GetPositionAndRotation(header->nameCRC, p, q)) continue;
            const float w = entry.instance->GetWeight();
            // A weight of 0.25 moves a coordinate from 0 towards a clip value of 8 to 2; weight 1
            // replaces the pose and weight 0 keeps it.
            positions[i] = positions[i] * (1.0f - w) + p * w;
            QUAT mixed;
            mtSlerp(mixed, rotations[i], q, w);
            rotations[i] = mixed;
            used = true;
            break;
        }
        MATRIX4 root;
        // Only a parentless node that a clip has just written is moved by the root matrix; an
        // untouched root keeps the pose from below.
        if (!used || container->GetParentMap()[i] >= 0 || !GetRootMatrix(root)) continue;
        VECTOR3 t;
        QUAT r;
        mtAffinePartsFromMatrix(root, t, r);
        positions[i] = r * positions[i] + t;
        rotations[i] *= r;
    }
}
