// HSPickup.h: a hunter-sense pickup point (object type 97): a collidable object (no marker) that
// tells its scripts "OnInPoint" every frame the player stands within 1.5 units and "OnCloseRange"
// the first frame the player comes within Range after each activation, and reports the point
// reached to the rules once until the next `Initialize`. It is an interaction candidate of range
// Range and does not disable itself at `Initialize`.
//
// The point does not put itself into the world's per-frame list: its step runs only while
// something else keeps it there. There it belongs to the hunter-sense batch (HunterSenseBatch.h),
// which does its quiet steps; it keeps its row in step whenever Range or its flag changes.
//
// Main thread (the world's object pass).
#pragma once

#include "objects/CollidableObject.h"

namespace tvk {
class HunterSenseBatch;
}

class HSPickup : public CollidableObject {
public:
    HSPickup();
    ~HSPickup() override;

    static BaseObject* createNew();

    // ---- BaseObject and its chain
    bool SaveState(scStream& stream) override;
    // False when the base block or the close-range flag cannot be read.
    bool LoadState(scStream& stream) override;
    using BaseObject::SaveState;
    using BaseObject::LoadState;
    const char* getObjTypeName() override { return "HSPickup"; }
    void Activate() override;
    void Deactivate() override;
    // Final: the batch stands for both steps (HunterSenseBatch.h).
    void AdvanceTime(float seconds) final;
    void AfterAdvanceTime() final { CollidableObject::AfterAdvanceTime(); }
    void Initialize() override;
    tvk::AdvanceBatch* GetAdvanceBatch() final;

    // ---- Properties and hunter sense
    int getScore() const { return m_score; }
    int GetExpScore() const { return m_score; }
    void setScore(int score) { m_score = score; }
    float getRange() const { return m_range; }
    void setRange(float range);
    void SetScorePicked(bool picked);
    bool GetScorePicked() const { return (m_flags & kScorePicked) != 0; }
    bool GetCloseRange() const { return (m_flags & kCloseRange) != 0; }

    // Declares the script class "HSPickup" (the engine's registration table runs it).
    static void DeclareScriptClass();

protected:
    void OnEnabledChanged() override;
    void OnMatrixWritten() override;
    void OnPositionShared() override;

private:
    friend class tvk::HunterSenseBatch;
    static constexpr uint8_t kCloseRange = 0x1;
    static constexpr uint8_t kScorePicked = 0x2;

    float m_range = 1.0f;
    int32_t m_score = 50;
    uint8_t m_flags = 0;
    uint32_t m_batch_key = 0;  // the point's row in the batch while in a world's pass
};
