// asRandomHitAnimableObject.h: the chain member that makes an animal flinch when it is hit
// (`asRandomHitAnimableObject`, component "RandomHit").
//
// A hit twists the whole pose about a random axis for a moment, ramping linearly in over "time in"
// and out over "time out"; bones in the ignore list keep their pose relative to their twisted
// parents. The reaction runs in real time (the world's step over its time scale; the update's own
// step without a world). A zero ramp-in starts at full amplitude and a zero ramp-out ends at once,
// so no ramp divides by zero. The ignore list belongs to the mixer. Main thread.
#pragma once

#include <vector>

#include "anim/asAbstractAnimableObject.h"
#include "foundation/TArray.h"

class XMLElement;

class asRandomHitAnimableObject : public asCombinedAnimableObject {
public:
    using IgnoreList = TArray<uint32_t>;
    // "No reaction running" is a time far past any ramp.
    static constexpr float kIdleTime = 99.0f;

    asRandomHitAnimableObject() = default;

    void Update(float dt, VECTOR3** absPositions, QUAT** absRotations, VECTOR3** relPositions, QUAT** relRotations,
                uint8_t** computed, bool* valid) override;
    asAbstractAnimableObject* GetComponent(const char* name) override;

    // A new list (the caller owns it) of the CRCs of the "name"s of the "ignore_bone" children.
    static IgnoreList* ParseIgnoreBones(const XMLElement* element);
    void SetIgnoreList(const IgnoreList* list) { m_ignore = list; }
    // Starts (or restarts) a reaction with a fresh random axis.
    void RandomHitRotation(float amplitude, float timeIn, float timeOut);

    // The ramp at the current time: 0 to 1 and back; 0 when no reaction runs.
    float Ramp() const;
    float GetTime() const { return m_time; }
    const VECTOR3& GetAxis() const { return m_axis; }

private:
    bool Ignored(const char* name) const;

    float m_amplitude = 0.0f;
    float m_time = kIdleTime;
    float m_time_in = 0.0f;
    float m_time_out = 0.0f;
    VECTOR3 m_axis{0.0f, 0.0f, 1.0f};
    const IgnoreList* m_ignore = nullptr;
    // Per node of the pose, whether its name is in the ignore list: looked up once a reacting frame
    // rather than once per pair of nodes.
    std::vector<uint8_t> m_ignored_nodes;
};
