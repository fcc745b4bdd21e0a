// CoverScoring.h: a cover point (object type 91): a marker the player stands in to take cover.
// While active it measures the player in three dimensions (inside closer than Range + 1.5), tells
// its scripts "OnEnter" and "OnLeave" with the player, reports the point reached to the rules once
// until the next `Initialize`, raises the AI's cover-scoring alert every frame the player is
// inside, turns its marker towards the player and draws it at Range times its modelled size.
//
// The Score is the cover class (110, 120, 130, 150): it picks the marker mesh and the experience
// value; the four range adjustments are stored for the game layer. `s_active_cover_scoring` names
// the point the player is inside at present (the one advanced last when points overlap).
//
// In a world's pass the point belongs to the hunter-sense batch (HunterSenseBatch.h), which does
// its quiet steps; it keeps its row in step whenever Range, the inside flag or its marker changes.
//
// Main thread (the world's object pass); the statics are plain globals.
#pragma once

#include "actors/BaseHunterSense.h"
#include "foundation/baseString.h"

namespace tvk {
class HunterSenseBatch;
}

class CoverScoring : public BaseHunterSense {
public:
    // What the player's inside distance adds to Range.
    static constexpr float kInsideMargin = 1.5f;

    CoverScoring();
    ~CoverScoring() override;

    static BaseObject* createNew();

    // ---- BaseObject and its chain
    bool SaveState(scStream& stream) override;
    // False when the base block or the reached flag cannot be read.
    bool LoadState(scStream& stream) override;
    using BaseObject::SaveState;
    using BaseObject::LoadState;
    const char* getObjTypeName() override { return "CoverScoring"; }
    // Final: the batch stands for both steps (HunterSenseBatch.h).
    void AdvanceTime(float seconds) final;
    void AfterAdvanceTime() final { BaseHunterSense::AfterAdvanceTime(); }
    void Initialize() override;
    tvk::AdvanceBatch* GetAdvanceBatch() final;
    int GetExpScore() override;

    // ---- Properties
    // A text that is not a decimal number leaves the Score unchanged.
    void setScore(const baseString& text);
    baseString getScore() const;
    int GetScore() const { return m_score; }
    float GetScoreMulti() const { return float(m_score) / 100.0f; }
    float getRange() const { return m_range; }
    void setRange(float range);
    float getNervousRange_add() const { return m_nervous_range_add; }
    void setNervousRange_add(float value) { m_nervous_range_add = value; }
    float getNervousRange_mul() const { return m_nervous_range_mul; }
    void setNervousRange_mul(float value) { m_nervous_range_mul = value; }
    float getAlertedRange_add() const { return m_alerted_range_add; }
    void setAlertedRange_add(float value) { m_alerted_range_add = value; }
    float getAlertedRange_mul() const { return m_alerted_range_mul; }
    void setAlertedRange_mul(float value) { m_alerted_range_mul = value; }
    bool GetReached() const { return m_reached; }
    bool GetInside() const { return m_inside; }

    // The marker mesh of a cover class ("" for a Score outside the four classes).
    static const char* MarkerMeshOfScore(int score);
    // The squared distance within which the player is inside a point of that Range.
    static float InsideSquared(float range)
    {
        const float inside_range = range + kInsideMargin;
        return inside_range * inside_range;
    }
    // Whether a player at `player` is inside a point at `point` (its InsideSquared).
    static bool IsInside(const VECTOR3& point, const VECTOR3& player, float inside_squared)
    {
        const VECTOR3 d = player - point;
        return inside_squared > d.x * d.x + d.y * d.y + d.z * d.z;
    }

    // ---- The active cover point (dropped when it is found disabled)
    static float GetActiveCoverScoringMul();
    static int GetActiveCoverScoringScore();
    static CoverScoring* GetActiveCoverScoring() { return s_active_cover_scoring; }
    static void ResetStatics() { s_active_cover_scoring = nullptr; }

    // Declares the script class "CoverScoring" (the engine's registration table runs it).
    static void DeclareScriptClass();

protected:
    void OnMarkerChanged() override;
    void OnMatrixWritten() override;
    void OnPositionShared() override;

private:
    friend class tvk::HunterSenseBatch;
    // Turns the point (and its marker) about the vertical axis to face the target.
    void UpdateRotation(const VECTOR3& target);
    // The active point, or null after dropping one that is disabled.
    static CoverScoring* LiveActive();

    float m_range = 1.0f;
    int32_t m_score = 110;
    bool m_reached = false;
    bool m_inside = false;
    float m_nervous_range_add = 0.0f;
    float m_nervous_range_mul = 0.1f;
    float m_alerted_range_add = 0.0f;
    float m_alerted_range_mul = 0.1f;
    uint32_t m_batch_key = 0;  // the point's row in the batch while in a world's pass

    inline static CoverScoring* s_active_cover_scoring = nullptr;
};
