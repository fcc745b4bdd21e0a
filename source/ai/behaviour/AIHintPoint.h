// AIHintPoint.h: a placed position that AI behaviours can choose as a place to go, caching whether
// the player can see it (`AIHintPoint`, object type 6).
//
// The AI entity layer refreshes the cache by one ray at a time: a behaviour asks for a refresh
// (`SetRaycastNeedCheck`), the layer tests a point whose result is old enough and carries the
// request, and stores the outcome (`SetRaycastResult`), which restarts the result's age. From
// `Initialize` to `Reset` the point is on the world's per-frame list, which ages its result up to
// about kMaxResultAge (the last step may pass it). Main thread.
#pragma once

#include <cstdint>

#include "objects/ObjectTypes.h"
#include "objects/TransformObject.h"

// Kinds of hint; the ranged animals use the points of kind 1.
enum AIHintPointType : int32_t { AIHPT_NONE = 0, AIHPT_RANGED = 1 };

class AIHintPoint : public TransformObject {
public:
    // Result bits: the player sees the point (as of the last test); the value of an untested point;
    // a new test is wanted.
    static constexpr uint8_t kResultSeen = 1;
    static constexpr uint8_t kResultUntested = 2;
    static constexpr uint8_t kResultNeedCheck = 4;
    // The age of an untested result, and the age up to which results keep ageing.
    static constexpr float kMaxResultAge = 10000.0f;

    AIHintPoint();
    ~AIHintPoint() override;

    static BaseObject* createNew();

    // ---- BaseObject and its chain
    const char* getObjTypeName() override { return "AIHintPoint"; }
    // Joins the world's per-frame list with an untested result.
    void Initialize() override;
    // Leaves the per-frame list.
    void Reset() override;
    void AdvanceTime(float dt) override;

    // Stores a test's outcome (which also drops the request) with age 0.
    void SetRaycastResult(uint8_t result);
    // Writes the result byte when `result` is given; answers the result's age in seconds.
    float GetRaycastResult(uint8_t* result) const;
    void SetRaycastNeedCheck() { m_raycast_result |= kResultNeedCheck; }

    AIHintPointType GetHintPointType() const { return AIHintPointType(m_type); }
    int32_t getType() const { return m_type; }
    void setType(const int32_t& type) { m_type = type; }
    bool GetUseDirection() const { return m_use_direction; }
    bool getUseDirection() const { return m_use_direction; }
    void setUseDirection(const bool& use) { m_use_direction = use; }

private:
    void DeclareHintProperties();

    int32_t m_type = AIHPT_RANGED;
    bool m_use_direction = false;
    uint8_t m_raycast_result = kResultUntested;
    float m_result_age = kMaxResultAge;
};
