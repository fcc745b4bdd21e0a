// asAbstractAnimableObject.h: the interface of every member of an animable-object chain
// (`asAbstractAnimableObject`) and the forwarding decorator (`asCombinedAnimableObject`).
//
// A chain turns an owner's playing clips into the pose of its skeleton. Its innermost member owns
// the pose buffers (asBaseAnimableObject.h); every member outside it holds its source, forwards
// every query to it and edits the pose its source produced. The mixer holds the outermost member;
// each decorator deletes its source. A member is found by name with `GetComponent` (names compare
// without regard to case; a name no member answers, "BlenderAim" among them, gives null).
//
// One frame (`AdvanceTime`): `Update` runs down the chain and back out (the pose owner advances its
// clips and computes relative and absolute node transforms, the decorators edit them), then
// `MakeMatrices` writes the object and skinning matrices, `ComputeMinMax` refreshes the pose's box
// and the objects bound to nodes move with them.
//
// Bound objects: at most one entry per level object id, each naming a node by the CRC-32 of its
// name; entries whose object is gone are skipped. Main thread.
#pragma once

#include "foundation/SimpleList.h"
#include "base/Types.h"
#include "foundation/math/Matrix4.h"
#include "foundation/math/Quaternion.h"
#include "foundation/math/Vector.h"
#include "objects/BindStruct.h"

class BaseObject;
class GeometricObject;
class MeshContainer;
class RenderableObject;
class asAnimationInstance;
class asBaseAnimableObject;

namespace tvk {
// Whether `name` names the member `component` (without regard to case; a null name names none).
// Mixers look members up every frame through the whole chain, so most comparisons are misses: the
// first letter settles them without the full comparison.
bool IsComponentName(const char* name, const char* component);
}  // namespace tvk

class asAbstractAnimableObject {
public:
    using RenderableList = SimpleListDynamic<RenderableObject*, 4, 0>;

    // Made and deleted, an animable object counts a change of morph bindings (MorphBindings.h),
    // as does every change of the renderables it lists.
    asAbstractAnimableObject();
    // Unbinds every bound object.
    virtual ~asAbstractAnimableObject();
    asAbstractAnimableObject(const asAbstractAnimableObject&) = delete;
    asAbstractAnimableObject& operator=(const asAbstractAnimableObject&) = delete;

    virtual GeometricObject* GetOwner() { return nullptr; }
    virtual MeshContainer* GetMeshContainer() { return nullptr; }
    virtual void SetOwner(GeometricObject*) {}
    virtual void SetMeshContainer(MeshContainer*) {}
    virtual RenderableObject* GetRenderableObject() { return nullptr; }
    virtual void GetRenderableObjects(RenderableList&) {}
    // A pose owner returns its five buffers through the pointers and sets `valid`.
    virtual void Update(float /*dt*/, VECTOR3** /*absPositions*/, QUAT** /*absRotations*/, VECTOR3** /*relPositions*/,
                        QUAT** /*relRotations*/, uint8_t** /*computed*/, bool* /*valid*/) {}
    virtual bool GetAffineParts(uint32_t /*node*/, VECTOR3* /*position*/, QUAT* /*rotation*/) { return false; }
    virtual bool NodeExists(uint32_t /*node*/) { return false; }
    virtual void MakeMatrices() {}
    virtual bool SetRootMatrix(const MATRIX4&) { return false; }
    virtual bool GetRootMatrix(MATRIX4&) const { return false; }
    // The member whose SetRootMatrix does what this object's does (this object unless it passes the
    // matrix on to its source); null when the matrix reaches no member.
    virtual asAbstractAnimableObject* GetRootTaker() { return this; }
    virtual asBaseAnimableObject* GetBaseAnimableObject() { return nullptr; }
    virtual void InsertNewAnimation(asAnimationInstance*) {}
    virtual void RemoveAnimation(int32_t) {}
    virtual void RemoveAllAnimations() {}
    virtual int32_t GetAnimationCount() { return 0; }
    virtual asAnimationInstance* GetAnimation(int32_t) { return nullptr; }
    virtual asAbstractAnimableObject* GetComponent(const char* name);
    virtual void Initialize() {}

    // ---- The frame
    void AdvanceTime(float dt);
    void UpdateAO(float dt);
    bool IsPlayingAnimation() { return GetAnimationCount() > 0; }

    // ---- The pose
    void GetMinMax(VECTOR3& min, VECTOR3& max) const
    {
        min = m_min;
        max = m_max;
    }
    bool GetAffineParts(const char* name, VECTOR3* position, QUAT* rotation);
    bool NodeExists(const char* name);
    // The absolute position of a node index; false without a pose owner or for an index outside it.
    bool GetNodePosition(int32_t index, VECTOR3* out);
    // The mesh container's bone count; false without a pose owner or container.
    bool GetNodeCount(int32_t* out);
    // The absolute position of the lowest-indexed root node; the origin when there is none.
    VECTOR3 GetTopBonePos();

    // ---- Bound objects
    bool BindBaseObject(uint32_t objectId, uint32_t node, bool updateNow);
    bool UnbindBaseObject(uint32_t objectId);
    void UnbindAllObjects();
    BaseObject* GetBindedObject(uint32_t node);
    void GetBindedObjects(SimpleListDynamic<uint32_t, 4, 0>& ids) const;
    void GetBindedObjects(SimpleListDynamic<BindStruct, 4, 0>& binds) const;

protected:
    void ComputeMinMax();
    void UpdateBindedObjects();

private:
    VECTOR3 m_min{0.0f, 0.0f, 0.0f};
    VECTOR3 m_max{0.0f, 0.0f, 0.0f};
    SimpleListDynamic<BindStruct, 4, 0> m_binds;
};

class asCombinedAnimableObject : public asAbstractAnimableObject {
public:
    explicit asCombinedAnimableObject(asAbstractAnimableObject* source = nullptr) : m_source(source) {}
    // Deletes the source.
    ~asCombinedAnimableObject() override;

    GeometricObject* GetOwner() override;
    MeshContainer* GetMeshContainer() override;
    void SetOwner(GeometricObject* owner) override;
    void SetMeshContainer(MeshContainer* container) override;
    RenderableObject* GetRenderableObject() override;
    void GetRenderableObjects(RenderableList& list) override;
    void Update(float dt, VECTOR3** absPositions, QUAT** absRotations, VECTOR3** relPositions, QUAT** relRotations,
                uint8_t** computed, bool* valid) override;
    bool GetAffineParts(uint32_t node, VECTOR3* position, QUAT* rotation) override;
    bool NodeExists(uint32_t node) override;
    void MakeMatrices() override;
    // Final: a layer passes the root on to its source, so that GetRootTaker stays true to it.
    bool SetRootMatrix(const MATRIX4& m) final;
    bool GetRootMatrix(MATRIX4& m) const override;
    asAbstractAnimableObject* GetRootTaker() final;
    asBaseAnimableObject* GetBaseAnimableObject() override;
    void InsertNewAnimation(asAnimationInstance* instance) override;
    void RemoveAnimation(int32_t index) override;
    void RemoveAllAnimations() override;
    int32_t GetAnimationCount() override;
    asAnimationInstance* GetAnimation(int32_t index) override;
    asAbstractAnimableObject* GetComponent(const char* name) override;
    using asAbstractAnimableObject::GetAffineParts;
    using asAbstractAnimableObject::Initialize;
    using asAbstractAnimableObject::NodeExists;

    asAbstractAnimableObject* GetSourceAnimableObject() const { return m_source; }
    // Stores the source; a previous one is not deleted.
    void SetSourceAnimableObject(asAbstractAnimableObject* source);
    // The source's `Initialize` unless `keepSource`.
    virtual void Initialize(bool keepSource);

private:
    asAbstractAnimableObject* m_source;
};
