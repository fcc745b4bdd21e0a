/*
 * Computes a pose from playing clips and defines the running weighted blend the other pose owners
 * use. Update advances the instances, samples and blends them node by node into the relative
 * arrays, moves the roots and then builds the absolute arrays. Advancing comes first so that the
 * samples belong to the new time.
 */
#include "anim/asKeyframedAnimableObject.h"

#include "anim/MeshContainer.h"
#include "anim/MeshTypes.h"
#include "anim/asAnimationInstance.h"
#include "foundation/math/QuatFunctions.h"
#include "foundation/math/QuatInterpolation.h"

namespace tvk {

// Repeated calls give the weighted mean of the positions. Weights 0.5, 0.25, 0.25 with x = 0, 3, 8
// give 0, then 1 (t = 1/3), then 2.75 (t = 1/4), which equals 0.75 + 2. Weights matter only
// relative to each other: a lone clip of weight 0.3 is shown in full. With three or more rotations
// the order of the calls can affect the result.
bool PoseBlend::Add(float weight, const VECTOR3& position, const QUAT& rotation, VECTOR3& outPosition,
                    QUAT& outRotation)
{
    if (!(weight >= kMinBlendWeight)) return false;
    if (total == 0.0f) {
        // The first contribution replaces the start value exactly.
        outPosition = position;
        outRotation = rotation;
    } else {
        const float t = weight / (weight + total);
        outPosition = outPosition * (1.0f - t) + position * t;
        mtSlerp(outRotation, outRotation, rotation, t);
    }
    total += weight;
    return true;
}

}  // namespace tvk

asAbstractAnimableObject* asKeyframedAnimableObject::GetComponent(const char* name)
{
    if (tvk::IsComponentName(name, "Keyframed")) return this;
    return asBaseAnimableObject::GetComponent(name);
}

void asKeyframedAnimableObject::InsertNewAnimation(asAnimationInstance* instance) { m_instances.InsertFront(instance); }

void asKeyframedAnimableObject::RemoveAnimation(int32_t index) { m_instances.Remove(index); }

void asKeyframedAnimableObject::RemoveAllAnimations() { m_instances.RemoveAll(); }

asAnimationInstance* asKeyframedAnimableObject::GetAnimation(int32_t index) { return m_instances.Get(index); }

bool asKeyframedAnimableObject::SetRootMatrix(const MATRIX4& m)
{
    m_root.Set(m);
    return true;
}

bool asKeyframedAnimableObject::GetRootMatrix(MATRIX4& m) const
{
    m_root.Get(m);
    return true;
}

void asKeyframedAnimableObject::Update(float dt, VECTOR3** absPositions, QUAT** absRotations, VECTOR3** relPositions,
                                       QUAT** relRotations, uint8_t** computed, bool* valid)
{
    const bool posed = SyncPose();
    // The pointers are handed out before the pose is computed; the steps below fill the same
    // arrays.
    GetArrays(absPositions, absRotations, relPositions, relRotations, computed);
    if (valid) *valid = true;
    if (!posed) return;
    m_instances.AdvanceAll(dt);
    ComputeRelativePose();
    ComputeAbsFromRel(true);
}

void asKeyframedAnimableObject::ComputeRelativePose()
{
    // Checked again because this method is public and can be called without Update.
    if (!SyncPose()) return;
    for (int32_t i = 0; i < m_node_count; ++i) BlendNodePose(i, &m_rel_positions[i], &m_rel_rotations[i]);
    ApplyRootTransform(m_root.Position(), m_root.Rotation());
}

void asKeyframedAnimableObject::BlendNodePose(int32_t node, VECTOR3* position, QUAT* rotation)
{
    VECTOR3 restPosition;
    QUAT restRotation;
    m_container->GetRelPositionAndRotation(node, restPosition, restRotation);
    const OBJECT_HEADER* header = m_container->GetObjectHeader(node);
    const uint32_t id = header ? header->nameCRC : 0;
    VECTOR3 blended(0.0f, 0.0f, 0.0f);
    QUAT blendedRotation(0.0f, 0.0f, 0.0f, 1.0f);
    tvk::PoseBlend blend;
    for (const asAnimationInstance* instance : m_instances) {
        // Tested before sampling as well as in Add, so a faded-out clip costs no track lookup.
        if (!(instance->GetWeight() >= tvk::kMinBlendWeight)) continue;
        VECTOR3 p = restPosition;
        QUAT q = restRotation;
        // Both values are reset on failure, in case the call changed one of them.
        if (!header || !instance->GetPositionAndRotation(id, p, q)) {
            p = restPosition;
            q = restRotation;
        }
        blend.Add(instance->GetWeight(), p, q, blended, blendedRotation);
    }
    // True only when no clip was added, since an added one brings at least the minimum. Three
    // clips of 0.0005 are each skipped, so the total stays 0 and the rest pose shows.
    if (blend.total < tvk::kMinBlendWeight) {
        blended = restPosition;
        blendedRotation = restRotation;
    }
    *position = blended;
    *rotation = blendedRotation;
}
