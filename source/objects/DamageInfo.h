// DamageInfo.h: the description of one hit on one object: who or what caused it, where it struck,
// how hard, and which effects it should make.
//
// Bullets, explosions, close combat, damage zones, animals' damage spheres, particles that hurt,
// scripted damage and the network layer build one on the stack, fill only what they know and
// mark each filled field in the presence mask; the receivers (the hits of destroyable objects and
// their descendants, actors' damage handling, hit effects, the network layer) test the mask before
// they read a field. Fields without their bit set hold their construction values. The one owned
// resource is the copy of the struck damage zone's name.
//
// A DamageInfo is handed on by reference and never copied; an animal's damage sphere hands one it
// made on the heap to its AI bot, which deletes it.
#pragma once

#include "base/Types.h"
#include "foundation/math/Vector.h"

class BaseObject;

class DamageInfo {
public:
    // The presence bits, one per filled field.
    enum Field : uint32_t {
        HIT_KIND = 0x1,
        HIT_ID2 = 0x2,  // renderable index
        HIT_ID1 = 0x4,  // render block index
        HIT_PART_INDEX = 0x8,
        DAMAGE = 0x10,
        IMPULSE = 0x20,
        HIT_POSITION = 0x40,
        HIT_NORMAL = 0x80,
        DIRECTION = 0x100,
        HIT_OBJECT = 0x200,
        SOURCE = 0x400,
        HEAVY_HIT = 0x800,
        DISMEMBERMENT = 0x1000,
        SPECIAL_HIT = 0x2000,
        EXPLOSION_STRENGTH = 0x4000,
        EXPLOSION_RADIUS = 0x8000,
        NO_HIT_YELL = 0x10000,
        HIT_ZONE_SOUND = 0x40000,
        HIT_ZONE_NAME = 0x80000,
        EXPLOSION_DISTANCE = 0x100000,
        SOURCE_POSITION = 0x200000,
        ACCURACY_DECAY = 0x400000,
        DISTANCE_OVERRIDE = 0x800000,
        HIT_BUCKET_VALUE = 0x1000000,
        TARGET_BREAK = 0x4000000,
        HIT_EFFECT = 0x8000000,
        SHOT_FROM_AUTO_AIM = 0x10000000,
    };

    // The rows of a material's bullet-effect table.
    enum HitKind : uint32_t {
        KIND_BULLET = 0,
        KIND_IMPACT = 1,
        KIND_BLOOD_SPRAY = 2,
        KIND_EXPLOSIVE = 3,
        KIND_ELECTRIC_SHOCK = 4,
        KIND_KNIFE = 5,
        KIND_SABRE = 6,
        KIND_CLOSE_COMBAT = 7,  // 7 to 16: close combat 0 to 9
    };

    // Which hit sound the AI plays; -1 none.
    enum HitZoneSound : int32_t {
        HIT_ZONE_SOUND_NONE = -1,
        HIT_ZONE_SOUND_0 = 0,
        HIT_ZONE_SOUND_1 = 1,
        HIT_ZONE_SOUND_2 = 2,
    };

    DamageInfo() = default;
    virtual ~DamageInfo();
    DamageInfo(const DamageInfo&) = delete;
    DamageInfo& operator=(const DamageInfo&) = delete;

    bool Has(uint32_t fields) const { return (m_mask & fields) == fields; }
    uint32_t GetMask() const { return m_mask; }

    void SetHitKind(uint32_t kind) { Store(m_hit_kind, kind, HIT_KIND); }
    void SetHitId2(int32_t renderable) { Store(m_renderable_index, renderable, HIT_ID2); }
    void SetHitId1(int32_t block) { Store(m_block_index, block, HIT_ID1); }
    void SetHitPartIndex(int32_t part) { Store(m_hit_part_index, part, HIT_PART_INDEX); }
    void SetDamage(float damage) { Store(m_damage, damage, DAMAGE); }
    void SetImpulse(float impulse) { Store(m_impulse, impulse, IMPULSE); }
    void SetAccuracyDecay(float decay) { Store(m_accuracy_decay, decay, ACCURACY_DECAY); }
    void SetHitPosition(const VECTOR3& position) { Store(m_hit_position, position, HIT_POSITION); }
    void SetHitNormal(const VECTOR3& normal) { Store(m_hit_normal, normal, HIT_NORMAL); }
    void SetDirection(const VECTOR3& direction) { Store(m_direction, direction, DIRECTION); }
    void SetSourcePosition(const VECTOR3& position) { Store(m_source_position, position, SOURCE_POSITION); }
    void SetHitObject(BaseObject* object) { Store(m_hit_object, object, HIT_OBJECT); }
    void SetSource(BaseObject* source) { Store(m_source, source, SOURCE); }
    void SetSpecialHit(int32_t code) { Store(m_special_hit, code, SPECIAL_HIT); }
    // The body side an AI actor reacted with (0 right arm, 1 left arm, 2 legs); no presence bit.
    void SetHitReaction(int32_t reaction) { m_hit_reaction = reaction; }
    void SetExplosionValueA(float strength) { Store(m_explosion_strength, strength, EXPLOSION_STRENGTH); }
    void SetExplosionValueB(float radius) { Store(m_explosion_radius, radius, EXPLOSION_RADIUS); }
    void SetExplosionValueC(float distance) { Store(m_explosion_distance, distance, EXPLOSION_DISTANCE); }
    // No presence bit.
    void SetExplosionCenter(float x, float y, float z) { m_explosion_center = VECTOR3(x, y, z); }
    // Values above 2 (compared unsigned, so every negative value too) change nothing.
    void SetHitZoneSound(HitZoneSound sound);
    void SetHitBucketValue(float value) { Store(m_hit_bucket_value, value, HIT_BUCKET_VALUE); }
    void SetTargetBreak(bool target_break) { Store(m_target_break, target_break, TARGET_BREAK); }
    void SetHitEffect(uint32_t effect) { Store(m_hit_effect, effect, HIT_EFFECT); }
    // A copy of the text, replacing an earlier one; null changes nothing.
    void SetHitZoneName(const char* name);
    void SetShotFromAutoAim(bool auto_aim) { Store(m_shot_from_auto_aim, auto_aim, SHOT_FROM_AUTO_AIM); }
    // The hit bucket value under the name animals use for it: a close-fight blow reaches an
    // animal's controller with 100.
    void SetWeaponType(float value) { SetHitBucketValue(value); }
    // The hit-effect name key of an animal's damage sphere; no presence bit.
    void SetAnimalValue(uint32_t value) { m_animal_value = value; }

    uint32_t GetHitKind() const { return m_hit_kind; }
    int32_t GetHitId2() const { return m_renderable_index; }
    int32_t GetHitId1() const { return m_block_index; }
    int32_t GetHitPartIndex() const { return m_hit_part_index; }
    float GetDamage() const { return m_damage; }
    float GetImpulse() const { return m_impulse; }
    float GetDistanceOverride() const { return m_distance_override; }
    float GetAccuracyDecay() const { return m_accuracy_decay; }
    const VECTOR3& GetHitPosition() const { return m_hit_position; }
    const VECTOR3& GetHitNormal() const { return m_hit_normal; }
    const VECTOR3& GetDirection() const { return m_direction; }
    const VECTOR3& GetSourcePosition() const { return m_source_position; }
    BaseObject* GetHitObject() const { return m_hit_object; }
    BaseObject* GetSource() const { return m_source; }
    bool GetHeavyHit() const { return m_heavy_hit; }
    int32_t GetSpecialHit() const { return m_special_hit; }
    int32_t GetHitReaction() const { return m_hit_reaction; }
    float GetExplosionValueA() const { return m_explosion_strength; }
    float GetExplosionValueB() const { return m_explosion_radius; }
    float GetExplosionValueC() const { return m_explosion_distance; }
    const VECTOR3& GetExplosionCenter() const { return m_explosion_center; }
    bool GetNoHitYell() const { return m_no_hit_yell; }
    HitZoneSound GetHitZoneSound() const { return m_hit_zone_sound; }
    float GetHitBucketValue() const { return m_hit_bucket_value; }
    bool GetTargetBreak() const { return m_target_break; }
    uint32_t GetHitEffect() const { return m_hit_effect; }
    const char* GetHitZoneName() const { return m_hit_zone_name; }
    bool GetShotFromAutoAim() const { return m_shot_from_auto_aim; }
    uint32_t GetAnimalValue() const { return m_animal_value; }

private:
    template <class T, class V>
    void Store(T& field, const V& value, uint32_t bit)
    {
        field = value;
        m_mask |= bit;
    }

    // Fields the design leaves unset until their setter runs start at zero here. The three fields
    // that no operation sets or reads (two numbers and the flag the AI's hit-sound event ignores)
    // are left out.
    uint32_t m_hit_kind = 0;
    int32_t m_renderable_index = -1;
    int32_t m_block_index = -1;
    int32_t m_hit_part_index = -1;
    float m_damage = 0.0f;
    float m_impulse = 0.0f;
    float m_distance_override = 0.0f;
    float m_accuracy_decay = 0.0f;
    VECTOR3 m_hit_position{0.0f, 0.0f, 0.0f};
    VECTOR3 m_hit_normal{0.0f, 0.0f, 0.0f};
    VECTOR3 m_direction{0.0f, 0.0f, 0.0f};
    VECTOR3 m_source_position{0.0f, 0.0f, 0.0f};
    BaseObject* m_hit_object = nullptr;
    BaseObject* m_source = nullptr;
    bool m_heavy_hit = false;
    int32_t m_special_hit = 0;
    int32_t m_hit_reaction = 0;
    float m_explosion_strength = 0.0f;
    float m_explosion_radius = 0.0f;
    float m_explosion_distance = 0.0f;
    VECTOR3 m_explosion_center{0.0f, 0.0f, 0.0f};
    bool m_no_hit_yell = false;
    HitZoneSound m_hit_zone_sound = HIT_ZONE_SOUND_NONE;
    float m_hit_bucket_value = 0.0f;
    bool m_target_break = false;
    uint32_t m_hit_effect = 0;
    char* m_hit_zone_name = nullptr;
    bool m_shot_from_auto_aim = false;
    uint32_t m_mask = 0;
    uint32_t m_animal_value = 0xFFFFFFFFu;
};
