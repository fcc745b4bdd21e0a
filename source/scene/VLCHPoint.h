// VLCHPoint.h: a placed marker (object type OT_VLCH_POINT) from which the third-person combat mode
// picks where to put the player when a VLCH sequence against an animal starts.
//
// The point has no behaviour: it holds two radii and keeps a list of every live point in
// construction order, which the combat mode reads directly. The setters keep SafeRadius below
// MaxPlayerDistance (the one just set wins, the other moves 0.1 away from it). The level record is
// the transform object's with the two radii in its property table; the radii are not part of the
// save state. Activation does nothing (no event, no linked objects). Main thread.
#pragma once

#include "foundation/SimpleList.h"
#include "objects/TransformObject.h"

class VLCHPoint : public TransformObject {
public:
    static constexpr float kDefaultSafeRadius = 3.0f;
    static constexpr float kDefaultMaxPlayerDistance = 6.0f;

    VLCHPoint();
    ~VLCHPoint() override;

    static BaseObject* createNew();
    static SimpleListDynamic<VLCHPoint*, 4, 0>* GetAllPoints() { return &s_all_points; }

    const char* getObjTypeName() override { return "VLCHPoint"; }
    void Activate() override {}
    void Deactivate() override {}
    void AdvanceTime(float) override {}

    float GetSafeRadius() const { return m_safe_radius; }
    // A radius beyond MaxPlayerDistance pushes it to radius + 0.1.
    void SetSafeRadius(float radius);
    float GetMaxPlayerDistance() const { return m_max_player_distance; }
    // A distance below SafeRadius pulls it to distance - 0.1.
    void SetMaxPlayerDistance(float distance);

    // Declares the script class "VLCHPoint" (the engine's registration table runs it).
    static void DeclareScriptClass();

private:
    inline static SimpleListDynamic<VLCHPoint*, 4, 0> s_all_points;

    float m_safe_radius = kDefaultSafeRadius;
    float m_max_player_distance = kDefaultMaxPlayerDistance;
};
