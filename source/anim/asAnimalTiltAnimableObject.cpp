// asAnimalTiltAnimableObject.cpp: the tilt clips blended over the source's pose.
#include "anim/asAnimalTiltAnimableObject.h"

#include <cmath>

#include "anim/MeshContainer.h"
#include "anim/MeshTypes.h"
#include "anim/asAnimationInstance.h"
#include "anim/asBaseAnimableObject.h"
#include "foundation/math/QuatFunctions.h"
#include "foundation/math/QuatInterpolation.h"

namespace {

// Tilt values below this lean nothing.
constexpr float kMinTilt = 0.05f;

// For a unit quaternion the conjugate is the inverse, so TiltNode can use it to take the root's
// rotation out.
QUAT Conjugate(const QUAT& q) { return QUAT(-q.x, -q.y, -q.z, q.w); }

}  // namespace

AnimalTiltAnimations::~AnimalTiltAnimations()
{
    for (asAnimationInstance*& instance : slots) {
        delete instance;
        instance = nullptr;
    }
}

asAnimalTiltAnimableObject::~asAnimalTiltAnimableObject() { ClearTiltAnimations(); }

asAbstractAnimableObject* asAnimalTiltAnimableObject::GetComponent(const char* name)
{
    if (tvk::IsComponentName(name, "AnimalTilt")) return this;
    return asCombinedAnimableObject::GetComponent(name);
}

void asAnimalTiltAnimableObject::AddTiltAnimations(AnimalTiltAnimations* set)
{
    if (set) m_sets.Add(set);
}

void asAnimalTiltAnimableObject::SelectTiltAnimations(int32_t key)
{
    m_state_key = key;
    // Cleared before the search, so a key that no set carries leaves no current set and Update
    // then passes the source's pose through. Among sets with the same key the first one added
    // wins.
    m_current = nullptr;
    for (AnimalTiltAnimations* set : m_sets)
        if (set->key == key) {
            m_current = set;
            break;
        }
}

void asAnimalTiltAnimableObject::SetTimePos(float time)
{
    if (!m_current) return;
    for (int slot : {2, 3, 0, 1})
        if (m_current->slots[slot]) m_current->slots[slot]->SetTimePos(time);
}

void asAnimalTiltAnimableObject::ClearTiltAnimations()
{
    // m_current and m_instance point into the sets deleted here, so both must be nulled along with
    // the list.
    for (AnimalTiltAnimations* set : m_sets) delete set;
    m_sets.Clear();
    m_current = nullptr;
    m_instance = nullptr;
}

void asAnimalTiltAnimableObject::Update(float dt, VECTOR3** absPositions, QUAT** absRotations,
                                        VECTOR3** relPositions, QUAT** relRotations, uint8_t** computed, bool* valid)
{
    // The source has to run first, since it produces the pose that TiltNode blends over.
    asCombinedAnimableObject::Update(dt, absPositions, absRotations, relPositions, relRotations, computed, valid);
    if (!m_current) return;
    m_instance = nullptr;
    if (m_mode == 1 || m_mode == 2) {
        asAnimationInstance* positive = m_current->slots[m_mode == 2 ? 2 : 0];
        asAnimationInstance* other = m_current->slots[m_mode == 2 ? 3 : 1];
        // Both clips of the pair advance although only one is blended, so the other does not stand
        // still until the tilt changes sign.
        if (positive) positive->AdvanceTime(dt);
        if (other) other->AdvanceTime(dt);
        // In mode 2 with a tilt of -0.3, slots 2 and 3 advance and slot 3 is blended at weight
        // 0.3. An empty slot gives null here, which leaves the pose alone.
        m_instance = m_tilt > 0.0f ? positive : other;
    }
    asBaseAnimableObject* base = GetBaseAnimableObject();
    if (std::fabs(m_tilt) < kMinTilt || !base || !base->GetMeshContainer() || !m_instance) return;
    const int32_t count = base->GetNodeCountOfPose();
    for (int32_t node = 0; node < count; ++node) TiltNode(node);
    // TiltNode changes relative parts only, so the absolute ones are recomputed once after the
    // last node.
    base->ComputeAbsFromRel(true);
}

void asAnimalTiltAnimableObject::TiltNode(int32_t node)
{
    asBaseAnimableObject* base = GetBaseAnimableObject();
    MeshContainer* container = base->GetMeshContainer();
    VECTOR3* positions = nullptr;
    QUAT* rotations = nullptr;
    base->GetArrays(nullptr, nullptr, &positions, &rotations, nullptr);
    const float w = std::fabs(m_tilt);

    VECTOR3 p;
    QUAT q;
    const OBJECT_HEADER* header = container->GetObjectHeader(node);
    // A node the clip does not animate takes the container's own relative pose as its target, so
    // it is still pulled towards that by the weight.
    if (!header || !m_instance->GetPositionAndRotation(header->nameCRC, p, q))
        container->GetRelPositionAndRotation(node, p, q);

    auto blend = [&](VECTOR3& position, QUAT& rotation) {
        position = position * (1.0f - w) + p * w;
        QUAT mixed;
        mtSlerp(mixed, rotation, q, w);
        rotation = mixed;
    };
    if (container->GetParentMap()[node] >= 0) {
        blend(positions[node], rotations[node]);
        return;
    }
    // A root's relative parts carry the root transform: blend in its local frame.
    MATRIX4 root;
    GetRootMatrix(root);
    VECTOR3 rootPosition;
    QUAT rootRotation;
    mtAffinePartsFromMatrix(root, rootPosition, rootRotation);
    const QUAT c = Conjugate(rootRotation);
    QUAT local = rotations[node];
    // The root rotation comes out here and goes back in by the same kind of multiplication after
    // the blend, so only the local part is weighted. The position is treated likewise.
    local *= c;
    VECTOR3 localPosition = c * (positions[node] - rootPosition);
    blend(localPosition, local);
    positions[node] = rootRotation * localPosition + rootPosition;
    local *= rootRotation;
    rotations[node] = local;
}
