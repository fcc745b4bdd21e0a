// DamageZone.h: a box trigger that hurts the actors standing in it: fire, electric fences, spikes
// or any custom hazard.
//
// While actors are inside, the zone gives one dose of damage at a time, a random amount between
// its minimum and maximum, to whichever actor inside is checked first once its countdown has run
// out, then waits its time interval; a once-only zone gives exactly one dose, to the actor that
// enters it. Each dose reaches the actor as an ordinary damage report with the zone as source, and
// the zone reports it with the event "OnGiveDamage" (the actor as sender) to its linked objects,
// its script and its prefab; "OnInArea" itself is not passed on. A positive kick distance pushes
// the local player out through the nearer face of the zone.
//
// Setting the damage type writes the type's preset numbers; numbers set afterwards replace them.
// None of the zone's own values travels in a save state. Object type OT_DAMAGE_ZONE; the object
// factory creates it. Main thread.
#pragma once

#include "objects/BoxTrigger.h"

class DamageZone : public BoxTrigger {
public:
    enum DamageType : uint32_t {
        DAMAGE_TYPE_CUSTOM = 0,
        DAMAGE_TYPE_FIRE = 1,
        DAMAGE_TYPE_ELECTRIC = 2,
        DAMAGE_TYPE_SPIKE = 3,
    };
    // The push's second value is the kick distance times this.
    static constexpr float kPushValueScale = 0.125f;

    DamageZone();
    ~DamageZone() override;

    static BaseObject* createNew();

    // ---- BaseObject and its chain
    bool OnEvent(const char* event, scClass* sender) override;
    const char* getObjTypeName() override { return "DamageZone"; }
    void AdvanceTime(float seconds) override;
    void Initialize() override;
    void Reset() override;

    uint32_t GetDamageType() const { return m_damage_type; }
    // Stores the type and writes its preset numbers (none for the custom type and unknown types).
    void SetDamageType(const uint32_t& type);
    float GetKickDistance() const { return m_kick_distance; }
    void SetKickDistance(const float& distance) { m_kick_distance = distance; }
    float GetMinDamage() const { return m_min_damage; }
    void SetMinDamage(const float& damage) { m_min_damage = damage; }
    float GetMaxDamage() const { return m_max_damage; }
    void SetMaxDamage(const float& damage) { m_max_damage = damage; }
    float GetTimeInterval() const { return m_time_interval; }
    void SetTimeInterval(const float& interval) { m_time_interval = interval; }
    float GetCountdown() const { return m_countdown; }
    uint32_t GetCustomDamageTypeName() const { return m_custom_damage_type_name; }
    void SetCustomDamageTypeName(const char* name);

    // Declares the script class "DamageZone" (the engine's registration table runs it).
    static void DeclareScriptClass();

private:
    static void SetDamageTypeProperty(void* object, const uint32_t* value);
    static uint32_t GetDamageTypeProperty(void* object);
    static void SetMinDamageProperty(void* object, const float* value);
    static float GetMinDamageProperty(void* object);
    static void SetMaxDamageProperty(void* object, const float* value);
    static float GetMaxDamageProperty(void* object);
    static void SetTimeIntervalProperty(void* object, const float* value);
    static float GetTimeIntervalProperty(void* object);
    static void SetKickDistanceProperty(void* object, const float* value);
    static float GetKickDistanceProperty(void* object);

    // One dose to the actor (when `only_positive`, a dose of 0 or less reports no damage), the
    // countdown, the push and "OnGiveDamage".
    void GiveDose(BaseObject* actor, bool only_positive);
    void Push(BaseObject* actor);

    uint32_t m_damage_type = DAMAGE_TYPE_CUSTOM;
    float m_kick_distance = 1.0f;
    float m_min_damage = 1.0f;
    float m_max_damage = 1.0f;
    float m_time_interval = 1.0f;
    float m_countdown = 0.0f;
    uint32_t m_custom_damage_type_name = 0;
};
