// asAnimalTiltAnimableObject.h: the chain member that leans a walking or running animal into its
// turns (`asAnimalTiltAnimableObject`, component "AnimalTilt").
//
// The animal's controller gives it sets of four short tilt clips (`AnimalTiltAnimations`: slots 0
// and 1 for walking, 2 and 3 for running, the first of each pair for a positive tilt value), picks
// the current set by a state key, and writes the mode (0 none, 1 walking, 2 running) and a signed
// tilt value every frame. Each update the current pair of clips advances and the one the value's
// sign picks is blended over the source's pose with |value| as weight; a value below 0.05 leaves the
// pose alone. A root node is blended in its root's local frame, so the animal keeps its place in the
// world. Owns its sets and their instances. Main thread.
#pragma once

#include "anim/asAbstractAnimableObject.h"

struct AnimalTiltAnimations {
    AnimalTiltAnimations() = default;
    // Deletes the four instances.
    ~AnimalTiltAnimations();
    AnimalTiltAnimations(const AnimalTiltAnimations&) = delete;
    AnimalTiltAnimations& operator=(const AnimalTiltAnimations&) = delete;

    asAnimationInstance* slots[4] = {nullptr, nullptr, nullptr, nullptr};
    int32_t key = 1;
};

class asAnimalTiltAnimableObject : public asCombinedAnimableObject {
public:
    asAnimalTiltAnimableObject() = default;
    // Deletes the sets before the source goes.
    ~asAnimalTiltAnimableObject() override;

    void Update(float dt, VECTOR3** absPositions, QUAT** absRotations, VECTOR3** relPositions, QUAT** relRotations,
                uint8_t** computed, bool* valid) override;
    asAbstractAnimableObject* GetComponent(const char* name) override;

    // Takes ownership of the set.
    void AddTiltAnimations(AnimalTiltAnimations* set);
    void SelectTiltAnimations(int32_t key);
    void SetTimePos(float time);
    void ClearTiltAnimations();

    int32_t m_mode = 0;
    float m_tilt = 0.5f;
    int32_t m_state_key = -1;

    AnimalTiltAnimations* GetCurrentSet() const { return m_current; }
    asAnimationInstance* GetCurrentInstance() const { return m_instance; }
    int32_t GetSetCount() const { return m_sets.GetCount(); }

private:
    void TiltNode(int32_t node);

    SimpleListDynamic<AnimalTiltAnimations*, 4, 0> m_sets;
    AnimalTiltAnimations* m_current = nullptr;
    asAnimationInstance* m_instance = nullptr;
};
