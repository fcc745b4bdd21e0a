// asProceduralAnimableObject.cpp: chains of bones turned so a tip aims at a target.
#include "anim/asProceduralAnimableObject.h"

#include <algorithm>
#include <cmath>

#include "anim/MeshContainer.h"
#include "anim/asBaseAnimableObject.h"
#include "foundation/math/QuatFunctions.h"

namespace {

// The active chains of the layer being updated; shared so no update allocates once it has grown.
SimpleListDynamic<int32_t, 4, 0> s_active_chains;

}  // namespace

// Turns chains of bones on top of the pose the source layer delivers. An update collects the
// chains that can run, brings the base layer's relative poses and flags into a known state, then
// turns one chain at a time and rebuilds the absolute poses after each, so a later chain starts
// from the turns of the earlier ones. Chains must be sized with SetChainCount before the other
// setters have any effect. The scratch list released here holds chain indices for the length of
// one update.
void asProceduralAnimableObject::ReleaseAnimationTempList() { s_active_chains = SimpleListDynamic<int32_t, 4, 0>(); }

asAbstractAnimableObject* asProceduralAnimableObject::GetComponent(const char* name)
{
    if (tvk::IsComponentName(name, "Procedural")) return this;
    return asCombinedAnimableObject::GetComponent(name);
}

// Resizing starts afresh: bones, tips, weights and targets of the former chains are all lost. A
// negative count becomes 0.
void asProceduralAnimableObject::SetChainCount(int32_t count)
{
    m_chains.reset();
    m_chain_count = std::max(count, 0);
    if (m_chain_count > 0) m_chains = std::make_unique<ProceduralChain[]>(size_t(m_chain_count));
}

// Bones must be added from the chain's root toward its tip, since a bone's place in the list sets
// its share of the turn. A key the mesh lacks is silently dropped.
void asProceduralAnimableObject::AddChainBone(int32_t chain, uint32_t key)
{
    if (Valid(chain) && NodeExists(key)) m_chains[chain].bones.Add(key);
}

void asProceduralAnimableObject::SetChainTipBone(int32_t chain, uint32_t key)
{
    if (Valid(chain) && NodeExists(key)) m_chains[chain].tip = key;
}

void asProceduralAnimableObject::SetChainWeight(int32_t chain, float weight)
{
    if (Valid(chain)) m_chains[chain].weight = std::clamp(weight, 0.0f, 1.0f);
}

// The point is copied, so a moving target has to be set again whenever it moves.
void asProceduralAnimableObject::SetChainTarget(int32_t chain, const VECTOR3* target)
{
    if (!Valid(chain)) return;
    if (!target) {
        m_chains[chain].target.reset();
        return;
    }
    if (!m_chains[chain].target) m_chains[chain].target = std::make_unique<VECTOR3>(0.0f, 0.0f, 0.0f);
    *m_chains[chain].target = *target;
}

// RotateChain indexes the pose arrays without checks of its own, so one missing bone rules out the
// whole chain. A weight of 0 does not.
bool asProceduralAnimableObject::IsActive(const ProceduralChain& chain, MeshContainer& container) const
{
    if (!chain.target || container.GetIndex(chain.tip) < 0 || chain.bones.IsEmpty()) return false;
    for (uint32_t key : chain.bones)
        if (container.GetIndex(key) < 0) return false;
    return true;
}

void asProceduralAnimableObject::Update(float dt, VECTOR3** absPositions, QUAT** absRotations,
                                        VECTOR3** relPositions, QUAT** relRotations, uint8_t** computed, bool* valid)
{
    // Must come before the scratch list is cleared: a layer of this kind further down the chain
    // uses the same list.
    asCombinedAnimableObject::Update(dt, absPositions, absRotations, relPositions, relRotations, computed, valid);
    asBaseAnimableObject* base = GetBaseAnimableObject();
    MeshContainer* container = base ? base->GetMeshContainer() : nullptr;
    if (!container) return;
    s_active_chains.Clear();
    for (int32_t i = 0; i < m_chain_count; ++i)
        if (IsActive(m_chains[i], *container)) s_active_chains.Add(i);
    if (s_active_chains.IsEmpty()) return;

    uint8_t* flags = nullptr;
    base->GetArrays(nullptr, nullptr, nullptr, nullptr, &flags);
    const int32_t nodes = base->GetNodeCountOfPose();
    std::fill(flags, flags + nodes, uint8_t(1));
    // Without a valid flag from the source, the relative poses below each chain's first bone are
    // rebuilt from the absolute ones; the turns are passed down through them. A null pointer
    // counts as not valid. In the child map, entry 0 is the count and the children follow.
    if (!valid || !*valid) {
        for (int32_t chain : s_active_chains) {
            const int32_t* children = container->GetChildMap(container->GetIndex(m_chains[chain].bones[0]));
            for (int32_t k = 1; children && k <= children[0]; ++k) base->InvalidateNode(children[k]);
        }
        base->ComputeRelFromAbs(false);
        std::fill(flags, flags + nodes, uint8_t(1));
    }
    for (int32_t chain : s_active_chains) {
        RotateChain(*base, m_chains[chain]);
        base->ComputeAbsFromRel(false);
    }
}

// For each bone, finds the point on the tip's forward line that lies as far from the bone as the
// target does, and turns the bone to bring that point toward the target. Only relative rotations
// are written, so bone offsets stay unchanged.
void asProceduralAnimableObject::RotateChain(asBaseAnimableObject& base, const ProceduralChain& chain)
{
    MeshContainer* container = base.GetMeshContainer();
    VECTOR3* positions = nullptr;
    QUAT *rotations = nullptr, *relative = nullptr;
    base.GetArrays(&positions, &rotations, nullptr, &relative, nullptr);
    // The tip's position and forward (Z) direction, carried along by each bone's turn.
    const int32_t tip = container->GetIndex(chain.tip);
    VECTOR3 t = positions[tip];
    VECTOR3 f = rotations[tip] * VECTOR3(0.0f, 0.0f, 1.0f);
    const int32_t n = chain.bones.GetCount();
    const int32_t* parents = container->GetParentMap();
    for (int32_t k = 0; k < n; ++k) {
        const int32_t i = container->GetIndex(chain.bones[k]);
        // Brings in the turn just given to the bone before it, which so far exists only as a
        // relative rotation.
        base.ComputeAbsAP(i);
        const QUAT own = rotations[i];
        const QUAT back(-own.x, -own.y, -own.z, own.w);
        const VECTOR3 b = positions[i];
        const VECTOR3 d = t - b, g = *chain.target - b;
        const VECTOR3 gn = Normalize(g);
        const float w = mtDot(f, d);
        // Solves |d + s * f| = |g| for s, taking the root farther along f. With d = (0, 3, 0), f =
        // (0, 0, 1) and a target 5 away, w = 0 and A = 25 - 9 = 16, so s = 4 and p lies at (0, 3,
        // 4) from the bone, also 5 away.
        const float A = w * w - mtLengthSq(d) + mtLengthSq(g);
        // The tip's line never comes as far from this bone as the target is: no turn brings it there.
        if (A < 0.0f) continue;
        const VECTOR3 p = t + f * (std::sqrt(A) - w);
        const VECTOR3 v = Normalize(p - b);
        const VECTOR3 normal = CrossProduct(v, gn);
        // The axis in the bone's frame: the turn comes before the bone's own rotation.
        const VECTOR3 axis = Normalize(back * Normalize(normal));
        const float c = mtDot(v, gn);
        // Rounding can lift the dot product of two unit vectors past 1 when they are practically
        // parallel; the bone is then left alone.
        if (std::fabs(c) > 1.0f) continue;
        // The angle from its sine as well: the cosine alone loses the small turns.
        const float angle = std::atan2(mtLength(normal), c);
        // With three bones and full weight, they take 1/3, 2/3 and all of the angle each one finds
        // left.
        QUAT q(axis, angle * (float(k + 1) / float(n)) * chain.weight);
        q.Normalize();

        // The same turn in world space, about the bone, carries the tip.
        QUAT world = back;
        world *= q;
        world *= own;
        t = b + world * (t - b);
        f = world * f;

        QUAT a;
        mtQuatMultiply(a, q, own);
        // The parent's inverse takes the new absolute rotation back into the parent's frame; a
        // parentless bone's relative rotation is its absolute one.
        const int32_t parent = parents[i];
        if (parent >= 0) {
            const QUAT& above = rotations[parent];
            mtQuatMultiply(relative[i], a, QUAT(-above.x, -above.y, -above.z, above.w));
        } else {
            relative[i] = a;
        }
        base.InvalidateNode(i);
    }
}
