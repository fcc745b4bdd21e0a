// BirdPoint.h: a waypoint of the birds' flight (`BirdPoint`, object type 95, script class
// "BirdPoint"). Its volume (a ball of "DispersionRadius", or an upright cylinder of that radius and
// half-height "DispersionHeight", centred on the point) is where birds pick their targets; the leg
// towards it is flown at about "TargetSpeed" with "TurnSpeed" and the flight clip
// "AnimationNumber". Its outward links to enabled bird points are where the path goes on. An
// attack zone keeps the birds that reach it, diving at the player and circling in the zone.
//
// Files: BirdPoint.cpp (volume, next points, save block), BirdPointScript.cpp (editor properties
// and the script class). Main thread.
#pragma once

#include "foundation/SimpleList.h"
#include "objects/TransformObject.h"

class scStream;

class BirdPoint : public TransformObject {
public:
    // A position in the zone lies within the radius of the centre across the ground; candidates
    // drawn before the last one that miss are dropped.
    static constexpr int kZoneCandidates = 10;

    BirdPoint();
    ~BirdPoint() override;

    static BaseObject* createNew();

    // ---- BaseObject and its chain
    // The transform object's block, then "Enabled As Target" and "Attack zone" as flags.
    bool SaveState(scStream& stream) override;
    bool LoadState(scStream& stream) override;
    using TransformObject::SaveState;
    using TransformObject::LoadState;
    const char* getObjTypeName() override { return "BirdPoint"; }
    void Activate() override { m_enabled_as_target = true; }
    void Deactivate() override { m_enabled_as_target = false; }
    void Reset() override;

    // ---- The volume
    VECTOR3 GetRandomPosition() const;
    // A position in the upper half of the volume within `radius` of `centre` across the ground
    // when one of ten candidates is; the tenth candidate otherwise.
    VECTOR3 GetRandomPositionInZone(const VECTOR3& centre, float radius) const;
    bool IsPointIn(const VECTOR3& position) const;
    // The enabled bird points this one links to outward, in link order (rebuilt on every call).
    const SimpleListDynamic<BirdPoint*, 4, 0>& GetNextPoints();

    // ---- Properties
    bool getKillBirdsHere() const { return m_kill_birds_here; }
    void setKillBirdsHere(const bool& on) { m_kill_birds_here = on; }
    float getDispersionRadius() const { return m_dispersion_radius; }
    void setDispersionRadius(const float& radius) { m_dispersion_radius = radius; }
    float getDispersionHeight() const { return m_dispersion_height; }
    // A height of 0 or less takes the current radius.
    void SetDispersionHeight(const float& height) { m_dispersion_height = height > 0.0f ? height : m_dispersion_radius; }
    bool getDispersionSphere() const { return m_dispersion_sphere; }
    void setDispersionSphere(const bool& on) { m_dispersion_sphere = on; }
    float getTargetSpeed() const { return m_target_speed; }
    void setTargetSpeed(const float& speed) { m_target_speed = speed; }
    float getTurnSpeed() const { return m_turn_speed; }
    void setTurnSpeed(const float& speed) { m_turn_speed = speed; }
    int32_t getAnimationNumber() const { return m_animation_number; }
    void SetAnimationNumber(const int32_t& number) { m_animation_number = number; }
    bool getEnabledAsTarget() const { return m_enabled_as_target; }
    void SetEnabledAsTarget(const bool& on) { m_enabled_as_target = on; }
    bool getTurnToPlayer() const { return m_turn_to_player; }
    void SetTurnToPlayer(const bool& on) { m_turn_to_player = on; }
    bool getAttackZone() const { return m_attack_zone; }
    void SetAttackZone(const bool& on) { m_attack_zone = on; }

    // Declares the script class "BirdPoint" (the engine's registration table runs it).
    static void DeclareScriptClass();

private:
    void DeclarePointProperties();

    bool m_kill_birds_here = false;
    float m_dispersion_radius = 5.0f;
    float m_dispersion_height = 5.0f;
    bool m_dispersion_sphere = true;
    float m_target_speed = 2.0f;
    float m_turn_speed = 0.3f;
    int32_t m_animation_number = 1;
    SimpleListDynamic<BirdPoint*, 4, 0> m_next_points;
    bool m_enabled_as_target = true;
    bool m_turn_to_player = false;
    bool m_attack_zone = false;
};
