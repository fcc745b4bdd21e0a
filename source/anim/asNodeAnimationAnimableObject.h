// asNodeAnimationAnimableObject.h: the chain member that plays clips on single nodes of a skeleton
// and their subtrees over whatever the layers below compute (`asNodeAnimationAnimableObject`,
// component "NodeAnimation").
//
// Entries bind an instance to a node; several may name one node, and then the earliest whose clip
// has the node wins. Each instance is held once and owned; an instance no entry references any
// more is destroyed by `PurgeUnusedInstances`. A node is blended towards its clip by the
// instance's weight; a root node's result is placed by the root matrix. Main thread.
#pragma once

#include "anim/asAbstractAnimableObject.h"

class asNodeAnimationAnimableObject : public asCombinedAnimableObject {
public:
    struct Entry {
        asAnimationInstance* instance;
        int32_t node;
    };

    asNodeAnimationAnimableObject() = default;
    // Destroys every instance before the source goes.
    ~asNodeAnimationAnimableObject() override;

    void Update(float dt, VECTOR3** absPositions, QUAT** absRotations, VECTOR3** relPositions, QUAT** relRotations,
                uint8_t** computed, bool* valid) override;
    asAbstractAnimableObject* GetComponent(const char* name) override;

    // Binds the instance to the node (and its subtree); the instance's index in the list, or -1
    // when the node is missing, in which case the instance is destroyed.
    int32_t PlayNodeAnimation(asAnimationInstance* instance, uint32_t nodeKey, bool withDescendants);
    void AddNodeEntries(int32_t node, bool withDescendants, asAnimationInstance* instance);
    // Removes the node's entries of `filter` (of any instance for null).
    void RemoveNodeEntries(int32_t node, bool withDescendants, asAnimationInstance* filter);
    void StopNodeAnimation(uint32_t nodeKey, bool withDescendants);
    void PurgeUnusedInstances();
    void RemoveInstance(asAnimationInstance* instance);
    void StopAllNodeAnimations();
    asAnimationInstance* GetCurrentInstance() const { return m_instances.GetCount() ? m_instances[0] : nullptr; }
    int32_t GetInstanceCount() const { return m_instances.GetCount(); }
    int32_t GetEntryCount() const { return m_entries.GetCount(); }

private:
    void BlendNodeAnimations(asBaseAnimableObject& base);

    SimpleListDynamic<Entry, 4, 0> m_entries;
    SimpleListDynamic<asAnimationInstance*, 4, 0> m_instances;
};
