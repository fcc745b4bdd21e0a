/*
 * Lays weighted delta clips over the pose that the wrapped source has just computed. Update lets
 * the source run, makes sure the relative transforms are current, advances the delta instances,
 * changes the relative arrays of the underlying pose owner in place and rebuilds the absolute
 * ones. There is no pose stored here, so the deltas must be applied once after each source update;
 * a second ApplyDeltas would add them again.
 */
#include "anim/asDeltaAnimableObject.h"

#include "anim/MeshContainer.h"
#include "anim/MeshTypes.h"
#include "anim/asAnimationInstance.h"
#include "anim/asBaseAnimableObject.h"
#include "anim/asKeyframedAnimableObject.h"
#include "foundation/math/QuatFunctions.h"

asAbstractAnimableObject* asDeltaAnimableObject::GetComponent(const char* name)
{
    if (tvk::IsComponentName(name, "DeltaAnimation")) return this;
    return asCombinedAnimableObject::GetComponent(name);
}

void asDeltaAnimableObject::Update(float dt, VECTOR3** absPositions, QUAT** absRotations, VECTOR3** relPositions,
                                   QUAT** relRotations, uint8_t** computed, bool* valid)
{
    // A local flag is used because the caller's pointer may be null; it starts true, so a source
    // that leaves it alone counts as valid.
    bool sourceValid = true;
    asCombinedAnimableObject::Update(dt, absPositions, absRotations, relPositions, relRotations, computed, &sourceValid);
    if (valid) *valid = sourceValid;
    // Without delta clips the source's pose and flag pass through unchanged.
    if (m_instances.Count() == 0) return;
    asBaseAnimableObject* base = GetBaseAnimableObject();
    if (!base || !base->GetMeshContainer()) return;
    // The deltas change relative transforms, so when the source has only the absolute ones
    // current, the relative ones are derived first.
    if (!sourceValid) base->ComputeRelFromAbs(true);
    m_instances.AdvanceAll(dt);
    ApplyDeltas();
    base->ComputeAbsFromRel(true);
    // Both sets of transforms agree again, whatever the source reported.
    if (valid) *valid = true;
}

void asDeltaAnimableObject::ApplyDeltas()
{
    asBaseAnimableObject* base = GetBaseAnimableObject();
    MeshContainer* container = base ? base->GetMeshContainer() : nullptr;
    if (!container) return;
    VECTOR3* positions = nullptr;
    QUAT* rotations = nullptr;
    base->GetArrays(nullptr, nullptr, &positions, &rotations, nullptr);
    const int32_t* parents = container->GetParentMap();
    MATRIX4 root;
    QUAT rootRotation(0.0f, 0.0f, 0.0f, 1.0f);
    const bool rooted = GetRootMatrix(root);
    if (rooted) mtMatrixToQuat(root, rootRotation);
    for (int32_t i = 0; i < base->GetNodeCountOfPose(); ++i) {
        VECTOR3 delta;
        QUAT deltaRotation;
        BlendNodeDelta(i, &delta, &deltaRotation);
        // Only root nodes are turned: their positions are not relative to a parent that already
        // carries the root rotation.
        if (rooted && parents[i] < 0) delta = rootRotation * delta;
        mtQuatMultiply(rotations[i], deltaRotation, rotations[i]);
        positions[i] = positions[i] + delta;
    }
}

void asDeltaAnimableObject::BlendNodeDelta(int32_t node, VECTOR3* position, QUAT* rotation)
{
    *position = VECTOR3(0.0f, 0.0f, 0.0f);
    *rotation = QUAT(0.0f, 0.0f, 0.0f, 1.0f);
    asBaseAnimableObject* base = GetBaseAnimableObject();
    const OBJECT_HEADER* header = base && base->GetMeshContainer() ? base->GetMeshContainer()->GetObjectHeader(node) : nullptr;
    tvk::PoseBlend blend;
    for (const asAnimationInstance* instance : m_instances) {
        if (!(instance->GetWeight() >= tvk::kMinBlendWeight)) continue;
        VECTOR3 p(0.0f, 0.0f, 0.0f);
        QUAT q(0.0f, 0.0f, 0.0f, 1.0f);
        // A clip without a track still takes its share with no change: with two clips of weight 1,
        // one moving the node by 10 and one lacking it, the node moves by 5.
        if (!header || !instance->GetPositionAndRotation(header->nameCRC, p, q)) {
            p = VECTOR3(0.0f, 0.0f, 0.0f);
            q = QUAT(0.0f, 0.0f, 0.0f, 1.0f);
        }
        blend.Add(instance->GetWeight(), p, q, *position, *rotation);
    }
}
