// HSCheckPoint.h: a hunter-sense check point (object type 92): while enabled it tells its scripts
// "OnInPoint" every frame the player stands within 1.5 units and "OnCloseRange" the first frame
// the player comes within Range after each activation, and reports the point reached to the rules
// once until the next `Initialize`. While the player's hunter sense is on and the player is not
// in the point, its marker animates.
//
// `s_activeHSCount` counts the check points that end their step enabled in a frame (levels keep
// at most one enabled); the frame's after-step sets it back to 0.
//
// Main thread (the world's object pass).
#pragma once

#include "actors/BaseHunterSense.h"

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
    void AdvanceTime(float seconds) override;
    void AfterAdvanceTime() override;
    void Initialize() override;
    int GetExpScore() override { return m_score; }

    // ---- Properties
    int getScore() const { return m_score; }
    void setScore(int score) { m_score = score; }
    float getRange() const { return m_range; }
    void setRange(float range) { m_range = range; }
    int getType() const { return m_hs_type; }
    void setType(const int& type) { m_hs_type = type; }
    // The hunter-sense type offered to the game layer.
    int GetHSType() const { return m_hs_type; }
    bool GetCloseRange() const { return (m_flags & kCloseRange) != 0; }

    static uint8_t GetActiveHSCount() { return s_activeHSCount; }
    static void ResetStatics() { s_activeHSCount = 0; }

    // Declares the script class "HSCheckPoint" (the engine's registration table runs it).
    static void DeclareScriptClass();

private:
    static constexpr uint8_t kCloseRange = 0x4;

    float m_range = 1.0f;
    int32_t m_score = 50;
    int32_t m_hs_type = 0;
    uint8_t m_flags = 0;

    inline static uint8_t s_activeHSCount = 0;
};
