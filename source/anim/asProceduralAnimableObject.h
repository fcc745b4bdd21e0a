// asProceduralAnimableObject.h: the chain member that bends chains of bones so that a tip bone's
// forward (z) axis passes through a target (`asProceduralAnimableObject`, component
// "Procedural"): the spine and arms so the weapon's shot point aims, the neck so the head faces a
// point.
//
// Each chain lists its bones from its root toward the tip; the needed turn is shared out along
// it, bone k of n taking (k + 1) / n of what is left, all scaled by the chain's weight. A chain
// is idle without a target, and skipped while its tip or a bone is missing from the mesh. A bone
// the tip's forward line never brings within the target's distance is not turned. The list of
// active chains is scratch shared by every layer (freed with `ReleaseAnimationTempList` when the
// world is cleaned up). Main thread.
#pragma once

#include <memory>

#include "anim/asAbstractAnimableObject.h"

struct ProceduralChain {
    SimpleListDynamic<uint32_t, 4, 0> bones;
    float weight = 0.0f;
    uint32_t tip = 0;
    std::unique_ptr<VECTOR3> target;
};

class asProceduralAnimableObject : public asCombinedAnimableObject {
public:
    asProceduralAnimableObject() = default;

    void Update(float dt, VECTOR3** absPositions, QUAT** absRotations, VECTOR3** relPositions, QUAT** relRotations,
                uint8_t** computed, bool* valid) override;
    asAbstractAnimableObject* GetComponent(const char* name) override;

    void SetChainCount(int32_t count);
    void AddChainBone(int32_t chain, uint32_t key);
    void SetChainTipBone(int32_t chain, uint32_t key);
    void SetChainWeight(int32_t chain, float weight);
    // Null makes the chain idle.
    void SetChainTarget(int32_t chain, const VECTOR3* target);
    int32_t GetChainCount() const { return m_chain_count; }
    const ProceduralChain* GetChain(int32_t chain) const { return Valid(chain) ? &m_chains[chain] : nullptr; }

    static void ReleaseAnimationTempList();

private:
    bool Valid(int32_t chain) const { return chain >= 0 && chain < m_chain_count; }
    bool IsActive(const ProceduralChain& chain, MeshContainer& container) const;
    void RotateChain(asBaseAnimableObject& base, const ProceduralChain& chain);

    int32_t m_chain_count = 0;
    std::unique_ptr<ProceduralChain[]> m_chains;
};
