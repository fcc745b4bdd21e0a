// asHybridAnimableObject.h: the pose owner that keeps one child pose owner per playing clip
// (`asHybridAnimableObject`), so that clips with a pinned root and ordinary clips can be mixed.
//
// Inserting an instance makes a child for it at index 0 (a keyframed object, or a pin-pos object
// for an instance flagged pin-position; a skeleton without "pine_pos" refuses such an instance,
// which is then freed and not inserted). Each frame every child updates; the children's relative
// poses are blended by their instances' weights (the first contributing child is copied). The
// hybrid has no root transform of its own: it sets its children's and reads its first child's.
//
// Main thread.
#pragma once

#include "anim/asBaseAnimableObject.h"
#include "foundation/TArray.h"

class asPinPosAnimableObject;

class asHybridAnimableObject : public asBaseAnimableObject {
public:
    asHybridAnimableObject() = default;
    // Deletes the children (and with them their instances).
    ~asHybridAnimableObject() override;

    void SetMeshContainer(MeshContainer* container) override;
    void Update(float dt, VECTOR3** absPositions, QUAT** absRotations, VECTOR3** relPositions, QUAT** relRotations,
                uint8_t** computed, bool* valid) override;
    bool SetRootMatrix(const MATRIX4& m) override;
    bool GetRootMatrix(MATRIX4& m) const override;
    void InsertNewAnimation(asAnimationInstance* instance) override;
    void RemoveAnimation(int32_t index) override;
    void RemoveAllAnimations() override;
    int32_t GetAnimationCount() override { return m_children.GetCount(); }
    asAnimationInstance* GetAnimation(int32_t index) override;
    asAbstractAnimableObject* GetComponent(const char* name) override;

    // The root motion of a pin-pos first child; nothing without one.
    void AdvanceRootMotion(float dt);
    void GetRootMotion(VECTOR3* position, QUAT* rotation);

private:
    // The first child when it plays a pin-position clip.
    asPinPosAnimableObject* PinnedFirstChild() const;

    TArray<asBaseAnimableObject*> m_children;
};
