/*
 * Carries the parts of an animable object that do not depend on how its pose is made: the
 * per-frame sequence, node queries, the pose's bounding box and the list of objects bound to
 * nodes. Node queries and the box read the pose arrays of the base animable object, which a
 * decorator finds through its source. Bound objects are kept as id and node checksum pairs, and
 * AdvanceTime passes them their new matrices last. The decorator at the end forwards calls to the
 * source it owns and answers null, false or zero, or does nothing, when it has none.
 */
#include "anim/asAbstractAnimableObject.h"

#include <strings.h>

#include "anim/MeshContainer.h"
#include "anim/MorphBindings.h"
#include "anim/asBaseAnimableObject.h"
#include "foundation/CRC32.h"
#include "foundation/math/QuatFunctions.h"
#include "objects/BaseObject.h"
#include "objects/TransformObject.h"

namespace {

// The box of a pose starts inverted, so that the first node sets it.
constexpr float kPoseBoxReset = 1000000.0f;
constexpr const char* kPoseBoxSkippedNode = "pine_pos";

// Binds store ids, not pointers, so the object is looked up at every use; an id that finds no
// object, or one that is not a TransformObject, gives null.
TransformObject* BoundTransformOf(uint32_t id)
{
    BaseObject* object = BaseObject::GetObjectFromID(id);
    return object ? dynamic_cast<TransformObject*>(object) : nullptr;
}

}  // namespace

// The name may be null, the component may not. The first-character test is only a quick rejection:
// '@' and '`' also agree once the case bit is set, and strcasecmp then tells them apart.
bool tvk::IsComponentName(const char* name, const char* component)
{
    // Two characters equal without regard to case are equal with the case bit set, so a first
    // character that differs there settles the comparison.
    return name && (name[0] | 0x20) == (component[0] | 0x20) && strcasecmp(name, component) == 0;
}

asAbstractAnimableObject::asAbstractAnimableObject() { MorphBindings::CountChange(); }

asAbstractAnimableObject::~asAbstractAnimableObject()
{
    // Objects still bound are told of the unbinding before the list goes away.
    UnbindAllObjects();
    MorphBindings::CountChange();
}

asAbstractAnimableObject* asAbstractAnimableObject::GetComponent(const char* name)
{
    return tvk::IsComponentName(name, "Abstract") ? this : nullptr;
}

void asAbstractAnimableObject::AdvanceTime(float dt)
{
    // The order matters: the pose is updated before matrices are made from it, and the box and the
    // bound objects then read the finished result.
    UpdateAO(dt);
    MakeMatrices();
    ComputeMinMax();
    UpdateBindedObjects();
}

void asAbstractAnimableObject::UpdateAO(float dt)
{
    // Update reports its arrays through these pointers; here they are dropped, because the call is
    // made for its effect on the object. They start null and false since a decorator without a
    // source leaves them untouched.
    VECTOR3* absPositions = nullptr;
    QUAT* absRotations = nullptr;
    VECTOR3* relPositions = nullptr;
    QUAT* relRotations = nullptr;
    uint8_t* computed = nullptr;
    bool valid = false;
    Update(dt, &absPositions, &absRotations, &relPositions, &relRotations, &computed, &valid);
}

bool asAbstractAnimableObject::GetAffineParts(const char* name, VECTOR3* position, QUAT* rotation)
{
    // Names are matched by their CRC32, so this hashes the name and asks the checksum overload; a
    // null name is simply not found.
    return name && GetAffineParts(CalcStringCRC32(name), position, rotation);
}

bool asAbstractAnimableObject::NodeExists(const char* name) { return name && NodeExists(CalcStringCRC32(name)); }

bool asAbstractAnimableObject::GetNodePosition(int32_t index, VECTOR3* out)
{
    asBaseAnimableObject* base = GetBaseAnimableObject();
    // The bound is the node count of the pose, the array that is about to be read. On failure
    // `out` keeps its old value.
    if (!base || !out || index < 0 || index >= base->GetNodeCountOfPose()) return false;
    VECTOR3* positions = nullptr;
    base->GetArrays(&positions, nullptr, nullptr, nullptr, nullptr);
    *out = positions[index];
    return true;
}

bool asAbstractAnimableObject::GetNodeCount(int32_t* out)
{
    asBaseAnimableObject* base = GetBaseAnimableObject();
    // This counts the bones of the mesh container, while GetNodePosition is bounded by the pose's
    // node count, and it fails without a container.
    if (!base || !base->GetMeshContainer() || !out) return false;
    *out = base->GetMeshContainer()->GetBoneCount();
    return true;
}

VECTOR3 asAbstractAnimableObject::GetTopBonePos()
{
    asBaseAnimableObject* base = GetBaseAnimableObject();
    MeshContainer* container = base ? base->GetMeshContainer() : nullptr;
    if (!container) return VECTOR3(0.0f, 0.0f, 0.0f);
    const int32_t* parents = container->GetParentMap();
    // The first node without a parent (-1 in the parent map) is taken, even if the skeleton has
    // several roots.
    for (int32_t i = 0; i < base->GetNodeCountOfPose(); ++i) {
        if (parents[i] != -1) continue;
        VECTOR3 position;
        GetNodePosition(i, &position);
        return position;
    }
    return VECTOR3(0.0f, 0.0f, 0.0f);
}

void asAbstractAnimableObject::ComputeMinMax()
{
    asBaseAnimableObject* base = GetBaseAnimableObject();
    MeshContainer* container = base ? base->GetMeshContainer() : nullptr;
    // Without a container the previous box is left as it was.
    if (!container) return;
    // With a first counted node at x = 2, both comparisons succeed and min and max become 2. If no
    // node counts, the box stays inverted, with min above max.
    m_min = VECTOR3(kPoseBoxReset, kPoseBoxReset, kPoseBoxReset);
    m_max = VECTOR3(-kPoseBoxReset, -kPoseBoxReset, -kPoseBoxReset);
    const int32_t pinPos = container->GetIndex(kPoseBoxSkippedNode);
    VECTOR3* positions = nullptr;
    base->GetArrays(&positions, nullptr, nullptr, nullptr, nullptr);
    // Node 0 never counts (it is the model's own mesh or root).
    for (int32_t i = 1; i < base->GetNodeCountOfPose(); ++i) {
        if (i == pinPos) continue;
        const VECTOR3& p = positions[i];
        m_min = VECTOR3(p.x < m_min.x ? p.x : m_min.x, p.y < m_min.y ? p.y : m_min.y, p.z < m_min.z ? p.z : m_min.z);
        m_max = VECTOR3(p.x > m_max.x ? p.x : m_max.x, p.y > m_max.y ? p.y : m_max.y, p.z > m_max.z ? p.z : m_max.z);
    }
}

// ---- Bound objects -----------------------------------------------------------------------------

bool asAbstractAnimableObject::BindBaseObject(uint32_t objectId, uint32_t node, bool updateNow)
{
    // Both checks come before the callback and the list, so a failed bind changes nothing and
    // notifies nobody.
    if (!NodeExists(node)) return false;
    TransformObject* object = BoundTransformOf(objectId);
    if (!object) return false;
    // This also runs when an already bound object only changes node, and no unbind callback
    // precedes it in that case.
    object->BindedObjectBindedCb();
    bool moved = false;
    // An object has at most one entry: a second bind rewrites the node of the existing one.
    for (BindStruct& bind : m_binds) {
        if (bind.object_id != objectId) continue;
        bind.node_crc = node;
        moved = true;
        break;
    }
    if (!moved) m_binds.Add(BindStruct{objectId, node});
    if (updateNow) UpdateBindedObjects();
    return true;
}

bool asAbstractAnimableObject::UnbindBaseObject(uint32_t objectId)
{
    for (int32_t i = 0; i < m_binds.GetCount(); ++i) {
        if (m_binds[i].object_id != objectId) continue;
        // The entry goes first, so the callback sees a list without it, and it goes even when the
        // object no longer exists. Returning at once means the shifted list is not walked further.
        m_binds.RemoveAt(i);
        if (TransformObject* object = BoundTransformOf(objectId)) object->BindedObjectUnbindedCb();
        return true;
    }
    return false;
}

void asAbstractAnimableObject::UnbindAllObjects()
{
    // Taken first: a callback may bind or unbind again.
    const SimpleListDynamic<BindStruct, 4, 0> binds = m_binds;
    // The member list is emptied before the first callback, so a bind made inside one lands in a
    // fresh list and is kept.
    m_binds.Free();
    for (const BindStruct& bind : binds)
        if (TransformObject* object = BoundTransformOf(bind.object_id)) object->BindedObjectUnbindedCb();
}

BaseObject* asAbstractAnimableObject::GetBindedObject(uint32_t node)
{
    for (const BindStruct& bind : m_binds) {
        if (bind.node_crc != node) continue;
        // Several objects may share a node; an entry whose object is gone is passed over, and the
        // first one still found is returned.
        if (BaseObject* object = BaseObject::GetObjectFromID(bind.object_id)) return object;
    }
    return nullptr;
}

void asAbstractAnimableObject::GetBindedObjects(SimpleListDynamic<uint32_t, 4, 0>& ids) const
{
    // The caller's list is replaced, not appended to. Ids are copied without checking that their
    // objects still exist.
    ids.Free();
    for (const BindStruct& bind : m_binds) ids.Add(bind.object_id);
}

void asAbstractAnimableObject::GetBindedObjects(SimpleListDynamic<BindStruct, 4, 0>& binds) const
{
    binds.Free();
    for (const BindStruct& bind : m_binds) binds.Add(bind);
}

void asAbstractAnimableObject::UpdateBindedObjects()
{
    // Walked by index with the count read again each time, and with a copy of the entry, because
    // the matrix callback runs inside the loop and could change the list.
    for (int32_t i = 0; i < m_binds.GetCount(); ++i) {
        const BindStruct bind = m_binds[i];
        TransformObject* object = BoundTransformOf(bind.object_id);
        VECTOR3 position;
        QUAT rotation;
        // An entry that cannot be resolved is skipped for this pass but stays bound, so it follows
        // again if its object or node can be found later.
        if (!object || !GetAffineParts(bind.node_crc, &position, &rotation)) continue;
        MATRIX4 matrix;
        mtMatrixFromAffineParts(matrix, position, rotation);
        object->BindedObjectMatrixChangedCb(matrix);
    }
}

// ---- The forwarding decorator ------------------------------------------------------------------

asCombinedAnimableObject::~asCombinedAnimableObject() { delete m_source; }

GeometricObject* asCombinedAnimableObject::GetOwner() { return m_source ? m_source->GetOwner() : nullptr; }
MeshContainer* asCombinedAnimableObject::GetMeshContainer() { return m_source ? m_source->GetMeshContainer() : nullptr; }

void asCombinedAnimableObject::SetOwner(GeometricObject* owner)
{
    if (m_source) m_source->SetOwner(owner);
}

void asCombinedAnimableObject::SetMeshContainer(MeshContainer* container)
{
    if (m_source) m_source->SetMeshContainer(container);
}

RenderableObject* asCombinedAnimableObject::GetRenderableObject()
{
    return m_source ? m_source->GetRenderableObject() : nullptr;
}

void asCombinedAnimableObject::SetSourceAnimableObject(asAbstractAnimableObject* source)
{
    // The destructor deletes whatever source is held at the end, so the new one must be
    // heap-allocated and not owned elsewhere. The earlier source is let go without being deleted.
    m_source = source;
    MorphBindings::CountChange();
}

void asCombinedAnimableObject::GetRenderableObjects(RenderableList& list)
{
    if (m_source) m_source->GetRenderableObjects(list);
}

void asCombinedAnimableObject::Update(float dt, VECTOR3** absPositions, QUAT** absRotations, VECTOR3** relPositions,
                                      QUAT** relRotations, uint8_t** computed, bool* valid)
{
    // The source's own arrays are handed through. Without a source the outputs are not written, so
    // callers must initialise them.
    if (m_source) m_source->Update(dt, absPositions, absRotations, relPositions, relRotations, computed, valid);
}

bool asCombinedAnimableObject::GetAffineParts(uint32_t node, VECTOR3* position, QUAT* rotation)
{
    return m_source && m_source->GetAffineParts(node, position, rotation);
}

bool asCombinedAnimableObject::NodeExists(uint32_t node) { return m_source && m_source->NodeExists(node); }

void asCombinedAnimableObject::MakeMatrices()
{
    if (m_source) m_source->MakeMatrices();
}

bool asCombinedAnimableObject::SetRootMatrix(const MATRIX4& m) { return m_source && m_source->SetRootMatrix(m); }

asAbstractAnimableObject* asCombinedAnimableObject::GetRootTaker()
{
    // The question is passed down the chain, so the answer comes from the source, not from this
    // decorator.
    return m_source ? m_source->GetRootTaker() : nullptr;
}

bool asCombinedAnimableObject::GetRootMatrix(MATRIX4& m) const { return m_source && m_source->GetRootMatrix(m); }

asBaseAnimableObject* asCombinedAnimableObject::GetBaseAnimableObject()
{
    return m_source ? m_source->GetBaseAnimableObject() : nullptr;
}

void asCombinedAnimableObject::InsertNewAnimation(asAnimationInstance* instance)
{
    if (m_source) m_source->InsertNewAnimation(instance);
}

void asCombinedAnimableObject::RemoveAnimation(int32_t index)
{
    if (m_source) m_source->RemoveAnimation(index);
}

void asCombinedAnimableObject::RemoveAllAnimations()
{
    if (m_source) m_source->RemoveAllAnimations();
}

int32_t asCombinedAnimableObject::GetAnimationCount() { return m_source ? m_source->GetAnimationCount() : 0; }

asAnimationInstance* asCombinedAnimableObject::GetAnimation(int32_t index)
{
    return m_source ? m_source->GetAnimation(index) : nullptr;
}

asAbstractAnimableObject* asCombinedAnimableObject::GetComponent(const char* name)
{
    // Outer objects answer first: "Abstract" gives this decorator, not its source, and names it
    // does not know are passed down the chain.
    if (tvk::IsComponentName(name, "Combined") || tvk::IsComponentName(name, "Abstract")) return this;
    return m_source ? m_source->GetComponent(name) : nullptr;
}

void asCombinedAnimableObject::Initialize(bool keepSource)
{
    // With keepSource the source is left in its current state and the call does nothing.
    if (m_source && !keepSource) m_source->Initialize();
}
