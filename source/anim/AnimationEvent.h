// AnimationEvent.h: the timed events of an animation clip (`AnimationEventData`), its category
// timings (`TransitionCategoryTiming`, `HitCategoryTiming`) and the reading of the clip's event
// file element by element.
//
// A clip's events come from two places: the optional "step_events" chunk of the clip file (step
// events only) and the XML file beside the clip. Each XML element "animation_event" is one record;
// its "event_type" (any case) picks the kind and the attributes that kind reads, and every record
// reads "time", "max_distance" and "bind_pin". A kind outside the table keeps the record with type
// `AET_NONE` and no further attributes. Float attributes that are absent or do not parse leave the
// field as it was; booleans are true only for "true" (any case).
//
// Sound events load their sounds through the sound controller (level 2, the event's category, the
// clip's load group), asynchronously when the clip is read on the loader's task. Bullet events ask
// the weapons for their template and damage-zone events the actors for the zone's index through
// `tvk::AnimEventSeam` (null and -1 until those subsystems install it).
//
// Records belong to their clip; the reading may run on the loader's I/O task (the record is not
// shared yet).
#pragma once

#include <cstdint>

#include "base/Types.h"
#include "sound/Sound.h"

class XMLElement;

// The kinds of events; the values are stored in records and saved with nothing else.
enum AnimationEventType : uint32_t {
    AET_SCRIPT = 0,
    AET_SOUND = 1,
    AET_PARTICLE = 2,
    AET_CAMERA_SHAKE = 3,
    AET_STEP = 4,
    AET_DAMAGE_SPHERE = 5,
    AET_LOOK_AT_START = 6,
    AET_LOOK_AT_END = 7,
    AET_IK_TURN_OFF = 8,
    AET_IK_TURN_ON = 9,
    AET_BULLET = 10,
    AET_SHOW_INNER_DAMAGE_ZONE = 11,
    AET_HIDE_INNER_DAMAGE_ZONE = 12,
    AET_ANIMAL_ACTION_POINT_EVENT = 13,
    AET_SET_TIME_SPEED = 14,
    AET_CAMERA_SYNC_ON = 15,
    AET_CAMERA_SYNC_OFF = 16,
    AET_MOTION_BLUR = 17,
    AET_SCRIPT_EVENT = 18,
    AET_NONE = 19,
};

// The "event_type" text of a kind; null for AET_NONE and values outside the table.
const char* AnimationEventTypeName(uint32_t type);
// The kind of an "event_type" text (any case); AET_NONE for null and texts outside the table.
AnimationEventType AnimationEventTypeFromName(const char* name);

class wsBulletTemplate;

struct AnimationEventData {
    static constexpr uint32_t kNoPin = 0xFFFFFFFFu;
    static constexpr uint32_t kNoStepType = 0xFFFFFFFFu;
    // The sound category of a sound event without a known "category".
    static constexpr uint32_t kDefaultSoundCategory = 8;
    // Sounds of events live at this level of the sound manager.
    static constexpr uint32_t kSoundLevel = 2;

    AnimationEventData() = default;
    // Frees the name and releases and destroys the sounds.
    ~AnimationEventData();
    AnimationEventData(const AnimationEventData&) = delete;
    AnimationEventData& operator=(const AnimationEventData&) = delete;

    uint32_t type = AET_NONE;
    float time = -1.0f;
    char* name = nullptr;  // owned: "particles", "bullet" or "event_name"
    uint32_t bind_pin = kNoPin;
    uint32_t step_type = kNoStepType;
    // Camera shake: attack, sustain, decay, frequency, amplitude. Motion blur shares the first four
    // slots: duration, start intensity, end intensity, time offset.
    float shake_attack = 0.0f;
    float shake_sustain = 0.0f;
    float shake_decay = 0.0f;
    float shake_frequency = 0.0f;
    float shake_amplitude = 0.0f;
    float max_distance = 20.0f;
    float sound_volume = 100.0f;
    bool sound_is_2d = false;
    bool sound_add_to_owner = true;
    int32_t zone_or_sphere_type = -1;
    float damage_sphere_duration = 0.0f;
    float damage_sphere_damage = 0.0f;
    float damage_sphere_radius = 0.0f;
    SoundList sounds{false};
    wsBulletTemplate* bullet_template = nullptr;  // not owned: the weapons keep their templates
    float bullet_damage_min = 0.0f;
    float bullet_damage_max = 0.0f;
    float bullet_explosion_damage_min = 0.0f;
    float bullet_explosion_damage_max = 0.0f;
    float time_speed = 1.0f;
    float time_speed_change_duration = 0.0f;
    float camera_sync_speed = 1.0f;

    // Motion blur's view of the shared slots.
    float BlurDuration() const { return shake_attack; }
    float BlurStartIntensity() const { return shake_sustain; }
    float BlurEndIntensity() const { return shake_decay; }
    float BlurTimeOffset() const { return shake_frequency; }
};

struct TransitionCategoryTiming {
    uint32_t category = 0;  // CRC-32 of "category_name"
    float time = 0.0f;
    float duration = 0.0f;
};

struct HitCategoryTiming {
    HitCategoryTiming() = default;
    ~HitCategoryTiming() { delete[] category; }
    HitCategoryTiming(const HitCategoryTiming&) = delete;
    HitCategoryTiming& operator=(const HitCategoryTiming&) = delete;

    char* category = nullptr;  // owned copy of "category_name"; null when absent
    float time = 0.0f;
};

namespace tvk {

// How the sounds of a clip's events are loaded.
struct EventSoundLoad {
    bool async = false;
    uint32_t load_group = 0;
};

// Reads one "animation_event" element into a fresh record.
void ReadAnimationEvent(const XMLElement& element, const EventSoundLoad& sounds, AnimationEventData& event);
// Reads "transition_category_timing" and "hit_category_timing" elements; absent values stay 0
// (no category: CRC 0, null name).
void ReadTransitionCategoryTiming(const XMLElement& element, TransitionCategoryTiming& timing);
void ReadHitCategoryTiming(const XMLElement& element, HitCategoryTiming& timing);

}  // namespace tvk
