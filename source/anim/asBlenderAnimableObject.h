// asBlenderAnimableObject.h: the pose owner that blends the poses of child pose owners by weight
// (`asBlenderAnimableObject`).
//
// Children are owned and must pose the blender's own mesh container (another is refused); each has
// a weight. Each frame every child updates, and the relative poses of the children of weight 0.001
// or more are blended node by node with one running total; the blender's root transform moves the
// root nodes. When no child weighs enough the relative pose keeps its previous values. Clip calls
// (insert, remove, count, get) go to the first child; component queries fall through to it.
//
// With the forward flag (an actor mixer puts a blender in front of an existing pose owner) the
// renderable objects, hiding and matrices are the first child's.
//
// Main thread.
#pragma once

#include "anim/RootTransform.h"
#include "anim/asBaseAnimableObject.h"

class asBlenderAnimableObject : public asBaseAnimableObject {
public:
    asBlenderAnimableObject() = default;
    // Deletes the children.
    ~asBlenderAnimableObject() override;

    void SetMeshContainer(MeshContainer* container) override;
    RenderableObject* GetRenderableObject() override;
    void GetRenderableObjects(RenderableList& list) override;
    void Update(float dt, VECTOR3** absPositions, QUAT** absRotations, VECTOR3** relPositions, QUAT** relRotations,
                uint8_t** computed, bool* valid) override;
    void MakeMatrices() override;
    bool SetRootMatrix(const MATRIX4& m) override;
    bool GetRootMatrix(MATRIX4& m) const override;
    void InsertNewAnimation(asAnimationInstance* instance) override;
    void RemoveAnimation(int32_t index) override;
    void RemoveAllAnimations() override;
    int32_t GetAnimationCount() override;
    asAnimationInstance* GetAnimation(int32_t index) override;
    asAbstractAnimableObject* GetComponent(const char* name) override;

    void HideRenderableObject(int32_t index) override;
    void UnhideRenderableObject(int32_t index) override;
    bool IsRenderableObjectHidden(int32_t index) override;

    // Appends the child with weight 1.0 when it poses this blender's mesh container.
    void AddAnimable(asBaseAnimableObject* child);
    void RemoveAnimable(int32_t index);
    void SetAnimableWeight(int32_t index, float weight);
    void DetachAllAnimables();
    void DeleteAllAnimables();
    int32_t GetAnimableCount() const { return m_children.GetCount(); }
    asBaseAnimableObject* GetAnimable(int32_t index) const;
    float GetAnimableWeight(int32_t index) const;
    void SetForwardToFirstChild(bool on);
    bool GetForwardToFirstChild() const { return m_forward; }

private:
    asBaseAnimableObject* FirstChild() const { return m_children.GetCount() > 0 ? m_children[0] : nullptr; }

    SimpleListDynamic<asBaseAnimableObject*, 4, 0> m_children;
    SimpleListDynamic<float, 4, 0> m_weights;
    tvk::RootTransform m_root;
    bool m_forward = false;
};
