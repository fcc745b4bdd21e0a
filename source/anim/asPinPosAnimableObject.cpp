// asPinPosAnimableObject.cpp: clips that move their pose along the pin bone's travel.
#include "anim/asPinPosAnimableObject.h"

#include "anim/MeshContainer.h"
#include "anim/MeshTypes.h"
#include "anim/asAnimationInstance.h"
#include "anim/asKeyframedAnimableObject.h"
#include "foundation/CRC32.h"
#include "foundation/math/Matrix.h"
#include "foundation/math/QuatFunctions.h"
#include "foundation/math/QuatInterpolation.h"

namespace {

// Plays clips whose pin bone travels, turning each finished cycle into a step of a root transform
// so that a looping clip keeps moving on. Installing a clip samples its end and start to measure
// that step; an update then advances the clip, steps the root once per loop and poses the nodes,
// with the root applied to the parentless ones. The blender holds one such layer per clip and
// mixes their poses by clip weight. The stored root and pin poses must stay in step, because
// SetRootMatrix places one by the other.
QUAT PinConjugate(const QUAT& q) { return QUAT(-q.x, -q.y, -q.z, q.w); }

// Compares exactly, without tolerance: the start pose was sampled from the same clip, so the
// smallest change counts as having left it.
bool SamePose(const VECTOR3& p, const QUAT& q, const VECTOR3& p2, const QUAT& q2)
{
    return p.x == p2.x && p.y == p2.y && p.z == p2.z && q.x == q2.x && q.y == q2.y && q.z == q2.z && q.w == q2.w;
}

// The running blend of layers: the first contribution is copied, each later one mixed in by its
// share of the weight so far.
void BlendInto(float f, bool first, const VECTOR3& position, const QUAT& rotation, VECTOR3& outPosition,
               QUAT& outRotation)
{
    // The first contribution must overwrite, because the outputs still hold the pose of an earlier
    // update.
    if (first) {
        outPosition = position;
        outRotation = rotation;
        return;
    }
    outPosition = outPosition * (1.0f - f) + position * f;
    // Mixed in a local, so that the slerp does not write into the rotation it is reading.
    QUAT mixed;
    mtSlerp(mixed, outRotation, rotation, f);
    outRotation = mixed;
}

}  // namespace

// ---- asPinPosAnimableObject ---------------------------------------------------------------------

asPinPosAnimableObject::~asPinPosAnimableObject() { delete m_clip; }

asAbstractAnimableObject* asPinPosAnimableObject::GetComponent(const char* name)
{
    if (tvk::IsComponentName(name, "PinPos")) return this;
    return asBaseAnimableObject::GetComponent(name);
}

// An index beyond the pose arrays counts as no pin bone, so a result of zero or more can index
// them.
int32_t asPinPosAnimableObject::PinIndex() const
{
    if (!m_container) return -1;
    const int32_t index = m_container->GetIndex(CalcStringCRC32("pine_pos"));
    return index < m_node_count ? index : -1;
}

// On true the layer owns the clip and has dropped the previous one; on false the clip stays with
// the caller, and InsertNewAnimation relies on that to free it. A null clip removes the current
// one and leaves no cycle motion.
bool asPinPosAnimableObject::SetAnimation(asAnimationInstance* clip)
{
    m_pin_key = CalcStringCRC32("pine_pos");
    if (!SyncPose() || !NodeExists(m_pin_key)) return false;
    // Reinstalling the clip already held only measures it again; deleting it here would leave a
    // dangling pointer.
    if (clip != m_clip) delete m_clip;
    m_clip = clip;
    if (!clip) {
        m_cycle_translation = VECTOR3(0.0f, 0.0f, 0.0f);
        m_cycle_rotation = QUAT(0.0f, 0.0f, 0.0f, 1.0f);
        return true;
    }
    // The root is read before it is reset. Measuring under an identity root keeps the old root's
    // turn out of the cycle motion.
    MATRIX4 saved;
    GetRootMatrix(saved);
    m_root_position = VECTOR3(0.0f, 0.0f, 0.0f);
    m_root_rotation = QUAT(0.0f, 0.0f, 0.0f, 1.0f);
    const int32_t pin = PinIndex();
    // The end is sampled first and the start last, which leaves the clip at time zero and the pose
    // arrays holding the first frame.
    clip->SetTimePos(clip->GetLength());
    ComputeRelativePose();
    ComputeAbsFromRel(true);
    const VECTOR3 endPosition = m_abs_positions[pin];
    const QUAT endRotation = m_abs_rotations[pin];
    clip->SetTimePos(0.0f);
    ComputeRelativePose();
    ComputeAbsFromRel(true);
    m_pin_position = m_abs_positions[pin];
    m_pin_rotation = m_abs_rotations[pin];
    // With the pin at z = 1 at the start and z = 3 at the end, without a turn, a cycle is worth 2:
    // after one loop the root stands at 2 and the first frame puts the pin at 2 + 1 = 3, where the
    // last cycle ended.
    m_cycle_translation = endPosition - m_pin_position;
    mtQuatMultiply(m_cycle_rotation, PinConjugate(m_pin_rotation), endRotation);
    m_start_pin_position = m_pin_position;
    m_start_pin_rotation = m_pin_rotation;
    // Raised after both sampling passes, since NodeRelativePose can clear it while the stored
    // start pose is not yet the new one.
    m_holding_start_pose = true;
    SetRootMatrix(saved);
    return true;
}

bool asPinPosAnimableObject::AdvancePin(float dt)
{
    if (!SyncPose() || PinIndex() < 0) return false;
    if (!m_clip) return true;
    int32_t loops = 0;
    m_clip->AdvanceTime(dt, &loops);
    // Stepped loop by loop rather than by a multiple, because each cycle's translation is turned
    // by the root rotation reached so far.
    for (int32_t i = 0; i < loops; ++i) {
        m_root_position = m_root_position + m_root_rotation * m_cycle_translation;
        m_root_rotation *= m_cycle_rotation;
    }
    return true;
}

// Takes the node's pose from the clip, or from the container when there is no clip or it has
// nothing for the node. A parentless node also gets the layer's root, which carries the whole
// hierarchy below it.
void asPinPosAnimableObject::NodeRelativePose(int32_t node)
{
    VECTOR3& position = m_rel_positions[node];
    QUAT& rotation = m_rel_rotations[node];
    const OBJECT_HEADER* header = m_container->GetObjectHeader(node);
    if (!m_clip || !header || !m_clip->GetPositionAndRotation(header->nameCRC, position, rotation))
        m_container->GetRelPositionAndRotation(node, position, rotation);
    if (m_container->GetParentMap()[node] >= 0) return;
    // Compared before the root is applied, as the start pose was sampled under an identity root.
    // Once dropped, the flag is raised again only by SetAnimation.
    if (m_holding_start_pose && header && header->nameCRC == m_pin_key)
        m_holding_start_pose = SamePose(position, rotation, m_start_pin_position, m_start_pin_rotation);
    position = m_root_position + m_root_rotation * position;
    rotation *= m_root_rotation;
}

void asPinPosAnimableObject::ComputeRelativePose()
{
    for (int32_t i = 0; i < m_node_count; ++i) NodeRelativePose(i);
}

void asPinPosAnimableObject::ComputePinChainPose(int32_t node)
{
    const int32_t* parents = m_container->GetParentMap();
    // A damaged parent chain that loops is cut after as many steps as there are nodes.
    for (int32_t i = node, steps = 0; i >= 0 && i < m_node_count && steps < m_node_count; i = parents[i], ++steps)
        NodeRelativePose(i);
}

void asPinPosAnimableObject::Update(float dt, VECTOR3** absPositions, QUAT** absRotations, VECTOR3** relPositions,
                                    QUAT** relRotations, uint8_t** computed, bool* valid)
{
    GetArrays(absPositions, absRotations, relPositions, relRotations, computed);
    if (valid) *valid = true;
    if (!AdvancePin(dt)) return;
    ComputeRelativePose();
    ComputeAbsFromRel(true);
    const int32_t pin = PinIndex();
    m_pin_position = m_abs_positions[pin];
    m_pin_rotation = m_abs_rotations[pin];
}

// Refreshes just the pin bone and its ancestors; other nodes keep older values. The computed flags
// are cleared first so that absolute poses from the last update are not taken as current.
void asPinPosAnimableObject::UpdatePinOnly(float dt)
{
    if (!AdvancePin(dt)) return;
    for (int32_t i = 0; i < m_node_count; ++i) m_computed[i] = 0;
    const int32_t pin = PinIndex();
    ComputePinChainPose(pin);
    ComputeAbsAP(pin);
    m_pin_position = m_abs_positions[pin];
    m_pin_rotation = m_abs_rotations[pin];
}

// After the start pose is left, this is the pin bone's absolute pose, not the accumulated root
// that GetPinRootPose gives.
bool asPinPosAnimableObject::GetRootMatrix(MATRIX4& m) const
{
    if (m_holding_start_pose)
        m = m_root_matrix;
    else
        mtMatrixFromAffineParts(m, m_pin_position, m_pin_rotation);
    return true;
}

// Moves root and pin as one rigid piece so that the pin lands on m. With the root at x = 2, the
// pin at x = 5 and m at x = 10, unturned, the root goes to 7. This needs a pin pose that belongs
// to the current root, so both update paths store it again after posing.
bool asPinPosAnimableObject::SetRootMatrix(const MATRIX4& m)
{
    MATRIX4 root, pin, inversePin, step, moved;
    mtMatrixFromAffineParts(root, m_root_position, m_root_rotation);
    mtMatrixFromAffineParts(pin, m_pin_position, m_pin_rotation);
    mtInverseRT(pin, inversePin);
    mtMultiply(root, inversePin, step);
    mtMultiply(step, m, moved);
    mtAffinePartsFromMatrix(moved, m_root_position, m_root_rotation);
    mtAffinePartsFromMatrix(m, m_pin_position, m_pin_rotation);
    m_root_rotation.Normalize();
    m_pin_rotation.Normalize();
    m_root_matrix = m;
    return true;
}

void asPinPosAnimableObject::GetPinRootPose(VECTOR3* position, QUAT* rotation) const
{
    if (position) *position = m_root_position;
    if (rotation) *rotation = m_root_rotation;
}

// ---- asPinPosBlenderAnimableObject --------------------------------------------------------------

asPinPosBlenderAnimableObject::~asPinPosBlenderAnimableObject() { RemoveAllAnimations(); }

asAbstractAnimableObject* asPinPosBlenderAnimableObject::GetComponent(const char* name)
{
    if (tvk::IsComponentName(name, "PinPosBlender")) return this;
    return asBaseAnimableObject::GetComponent(name);
}

void asPinPosBlenderAnimableObject::SetMeshContainer(MeshContainer* container)
{
    asBaseAnimableObject::SetMeshContainer(container);
    for (asPinPosAnimableObject* layer : m_layers) layer->SetMeshContainer(container);
}

// A given instance belongs to the blender from here on, even on failure. The new layer goes to
// index 0, whose root the blender reports, so the root is read before the insertion and then set
// on all layers: the new clip starts where the old ones stand, or at the identity if it is the
// first.
void asPinPosBlenderAnimableObject::InsertNewAnimation(asAnimationInstance* instance)
{
    if (!instance) return;
    MATRIX4 root = MATRIX4::IdentityMatrix;
    GetRootMatrix(root);
    auto* layer = new asPinPosAnimableObject;
    layer->SetOwner(m_owner);
    layer->SetMeshContainer(m_container);
    if (!layer->SetAnimation(instance)) {
        // A layer without its clip would be blended by a weight nobody holds.
        delete layer;
        delete instance;
        return;
    }
    m_layers.Insert(0, layer);
    SetRootMatrix(root);
}

// The layer's clip dies with it, so a pointer obtained from GetAnimation for this index must not
// be used afterwards.
void asPinPosBlenderAnimableObject::RemoveAnimation(int32_t index)
{
    if (index < 0 || index >= m_layers.GetCount()) return;
    delete m_layers[index];
    m_layers.RemoveAt(index);
}

void asPinPosBlenderAnimableObject::RemoveAllAnimations()
{
    for (asPinPosAnimableObject* layer : m_layers) delete layer;
    m_layers.Clear();
}

asAnimationInstance* asPinPosBlenderAnimableObject::GetAnimation(int32_t index)
{
    return index >= 0 && index < m_layers.GetCount() ? m_layers[index]->GetAnimation(0) : nullptr;
}

bool asPinPosBlenderAnimableObject::SetRootMatrix(const MATRIX4& m)
{
    for (asPinPosAnimableObject* layer : m_layers) layer->SetRootMatrix(m);
    return !m_layers.IsEmpty();
}

bool asPinPosBlenderAnimableObject::GetRootMatrix(MATRIX4& m) const
{
    return !m_layers.IsEmpty() && m_layers[0]->GetRootMatrix(m);
}

void asPinPosBlenderAnimableObject::Update(float dt, VECTOR3** absPositions, QUAT** absRotations,
                                           VECTOR3** relPositions, QUAT** relRotations, uint8_t** computed,
                                           bool* valid)
{
    if (SyncPose()) {
        float total = 0.0f;
        for (asPinPosAnimableObject* layer : m_layers) {
            // Layers too light to count are updated as well, so their clips and roots keep pace
            // until their weight rises.
            layer->Update(dt, absPositions, absRotations, relPositions, relRotations, computed, valid);
            const asAnimationInstance* clip = layer->GetAnimation(0);
            const float w = clip ? clip->GetWeight() : 0.0f;
            // The negated comparison also skips a NaN weight. A pose with another node count
            // cannot be mixed node by node.
            if (!(w >= tvk::kMinBlendWeight) || layer->GetNodeCountOfPose() != m_node_count) continue;
            VECTOR3* positions = nullptr;
            QUAT* rotations = nullptr;
            layer->GetArrays(nullptr, nullptr, &positions, &rotations, nullptr);
            // Dividing by the weight so far yields a weighted mean of the positions: weights 1, 3
            // and 4 give f = 1, 3/4 and 1/2, so the layers end up with 1/8, 3/8 and 4/8.
            const float f = w / (total + w);
            for (int32_t i = 0; i < m_node_count; ++i)
                BlendInto(f, total == 0.0f, positions[i], rotations[i], m_rel_positions[i], m_rel_rotations[i]);
            total += w;
        }
        ComputeAbsFromRel(true);
    }
    GetArrays(absPositions, absRotations, relPositions, relRotations, computed);
    if (valid) *valid = true;
}

// Mixes absolute poses directly, and only along the pin bone's chain, the part the layers have
// just refreshed. The blender's relative poses and its other nodes stay as they were.
void asPinPosBlenderAnimableObject::UpdatePinOnly(float dt)
{
    if (!SyncPose()) return;
    const int32_t pin = m_container->GetIndex(CalcStringCRC32("pine_pos"));
    if (pin < 0 || pin >= m_node_count) return;
    const int32_t* parents = m_container->GetParentMap();
    float total = 0.0f;
    for (asPinPosAnimableObject* layer : m_layers) {
        layer->UpdatePinOnly(dt);
        const asAnimationInstance* clip = layer->GetAnimation(0);
        const float w = clip ? clip->GetWeight() : 0.0f;
        if (!(w >= tvk::kMinBlendWeight) || layer->GetNodeCountOfPose() != m_node_count) continue;
        VECTOR3* positions = nullptr;
        QUAT* rotations = nullptr;
        layer->GetArrays(&positions, &rotations, nullptr, nullptr, nullptr);
        const float f = w / (total + w);
        for (int32_t i = pin, steps = 0; i >= 0 && i < m_node_count && steps < m_node_count; i = parents[i], ++steps)
            BlendInto(f, total == 0.0f, positions[i], rotations[i], m_abs_positions[i], m_abs_rotations[i]);
        total += w;
    }
}
