// HSCheckPoint.h: a hunter-sense check point (object type 92): while enabled it tells its scripts
// "OnInPoint" every frame the player stands within 1.5 units and "OnCloseRange" the first frame
// the player comes within Range after each activation, and reports the point reached to the rules
// once until the next `Initialize`. While the player's hunter sense is on and the player is not
// in the point, its marker animates.
//
// `s_activeHSCount` counts the check points that end their step enabled in a frame (levels keep
// at most one enabled); the frame's after-step sets it back to 0.
//
// In a world's pass the point belongs to the hunter-sense batch (HunterSenseBatch.h), which does
// its quiet steps and after-steps; it keeps its row in step whenever Range or its flag changes.
//
// Main thread (the world's object pass).
#pragma once

#include "actors/BaseHunterSense.h"

namespace tvk {
class HunterSenseBatch;
}

class HSCheckPoint : public BaseHunterSense {
public:
    HSCheckPoint();
    ~HSCheckPoint() override;

    static BaseObject* createNew();

    // ---- BaseObject and its chain
    bool SaveState(scStream& stream) override;
    // False when the base block or the close-range flag cannot be read.
    bool LoadState(scStream& stream) override;
    using BaseObject::SaveState;
    using BaseObject::LoadState;
    const char* getObjTypeName() override { return "HSCheckPoint"; }
    void Activate() override;
    // Final: the batch stands for both steps (HunterSenseBatch.h).
    void AdvanceTime(float seconds) final;
    void AfterAdvanceTime() final;
    void Initialize() override;
    tvk::AdvanceBatch* GetAdvanceBatch() final;
    int GetExpScore() override { return m_score; }

    // ---- Properties
    int getScore() const { return m_score; }
    void setScore(int score) { m_score = score; }
    float getRange() const { return m_range; }
    void setRange(float range);
    int getType() const { return m_hs_type; }
    void setType(const int& type) { m_hs_type = type; }
    // The hunter-sense type offered to the game layer.
    int GetHSType() const { return m_hs_type; }
    bool GetCloseRange() const { return (m_flags & kCloseRange) != 0; }

    static uint8_t GetActiveHSCount() { return s_activeHSCount; }
    static void ResetStatics() { s_activeHSCount = 0; }

    // Declares the script class "HSCheckPoint" (the engine's registration table runs it).
    static void DeclareScriptClass();

protected:
    void OnMarkerChanged() override;
    void OnEnabledChanged() override;
    void OnMatrixWritten() override;
    void OnPositionShared() override;

private:
    friend class tvk::HunterSenseBatch;
    static constexpr uint8_t kCloseRange = 0x4;

    float m_range = 1.0f;
    int32_t m_score = 50;
    int32_t m_hs_type = 0;
    uint8_t m_flags = 0;
    uint32_t m_batch_key = 0;  // the point's row in the batch while in a world's pass

    inline static uint8_t s_activeHSCount = 0;
};
