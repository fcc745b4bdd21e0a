/*
 * Turns the XML elements of a clip's event file into records that asAnimationInstance later fires.
 * ReadAnimationEvent resolves the kind through the name table, reads the attributes shared by all
 * kinds, then switches to those of that kind. The helpers leave a field alone when its attribute
 * is absent, so defaults must already be in the record before a read. Reading also acquires
 * resources: text copies, loaded sounds and, for bullets, a template. The record's destructor
 * gives back the text and the sounds.
 */
#include "anim/AnimationEvent.h"

#include <strings.h>

#include "anim/AnimEventSeam.h"
#include "files/XMLElement.h"
#include "foundation/CRC32.h"
#include "sound/SoundController.h"

namespace {

// Indexed by the enum value, so the order must follow AnimationEventType: "step" is entry 4
// because AET_STEP is 4. A kind added to the enum without a text here would leave a null entry,
// which the name search would hand to strcasecmp.
constexpr const char* kAnimationEventTypeNames[AET_NONE] = {
    "script",
    "sound",
    "particle",
    "camera_shake",
    "step",
    "damage_sphere",
    "look_at_start",
    "look_at_end",
    "ik_turn_off",
    "ik_turn_on",
    "bullet",
    "show_inner_damage_zone",
    "hide_inner_damage_zone",
    "animal_action_point_event",
    "set_time_speed",
    "camera_sync_on",
    "camera_sync_off",
    "motion_blur",
    "script_event",
};

// The shake values a camera-shake event takes when it does not name them.
constexpr float kDefaultShakeEnvelope = 0.1f;
// FireEvent wants all five shake values above 0, so a shake that leaves out its frequency or
// amplitude stays at -1 and does nothing, while a missing envelope value still passes with 0.1.
constexpr float kDefaultShakeWave = -1.0f;

// The CRC-32 of a text attribute; false (the value unchanged) when it is absent.
bool ReadEventCrc(const XMLElement& element, const char* name, uint32_t& crc)
{
    const XMLAttribute* attribute = element.GetAttribute(name);
    if (!attribute || !attribute->GetValue()) return false;
    crc = CalcStringCRC32(attribute->GetValue());
    return true;
}

// A new copy of a text attribute (replacing the owned one); nothing when it is absent.
void ReadEventText(const XMLElement& element, const char* name, char*& text)
{
    // Read into a local first, so the old text is freed only once a replacement exists.
    char* read = nullptr;
    if (!element.GetAttributeValue(name, read)) return;
    delete[] text;
    text = read;
}

void ReadSoundEvent(const XMLElement& element, const tvk::EventSoundLoad& load, AnimationEventData& event)
{
    // The plain settings come before the controller check, so they are kept even when no sound can
    // be loaded.
    element.GetAttributeValue("sound_volume", event.sound_volume);
    element.GetAttributeValue("sound_is_2d", event.sound_is_2d);
    element.GetAttributeValue("sound_add_to_owner", event.sound_add_to_owner);
    SoundController* controller = SoundController::GetInstance();
    if (!controller) return;
    uint32_t category = AnimationEventData::kDefaultSoundCategory;
    // An id of 0 counts as unknown: both a missing and an unrecognised category fall back to
    // category 8.
    if (const XMLAttribute* named = element.GetAttribute("category"); named && named->GetValue()) {
        if (const uint32_t id = controller->GetCategoryId(named->GetValue())) category = id;
    }
    event.sounds.ParseXMLTemplateElement("sound", &element, load.async, AnimationEventData::kSoundLevel, category,
                                         load.load_group);
}

void ReadBulletEvent(const XMLElement& element, AnimationEventData& event)
{
    ReadEventText(element, "bullet", event.name);
    // A record asks for its template once, and only when it has a bullet name.
    if (event.name && !event.bullet_template) {
        tvk::BulletTemplateDamage damage;
        event.bullet_template = tvk::AnimEventSeam::Get().CreateBulletTemplate(event.name, damage);
        if (event.bullet_template) {
            event.bullet_damage_min = damage.min;
            event.bullet_damage_max = damage.max;
            event.bullet_explosion_damage_min = damage.explosion_min;
            event.bullet_explosion_damage_max = damage.explosion_max;
        }
    }
    // Read after the template so that the element's own ranges win. With template damage 10 to 20
    // and no "bullet_damage", the record keeps 10 to 20.
    element.GetAttributeRange("bullet_damage", event.bullet_damage_min, event.bullet_damage_max);
    element.GetAttributeRange("bullet_explosion_damage", event.bullet_explosion_damage_min,
                              event.bullet_explosion_damage_max);
}

}  // namespace

AnimationEventData::~AnimationEventData()
{
    // Kinds without text have a null name, which delete[] accepts. The bullet template is left
    // alone because the weapons own it.
    delete[] name;
    sounds.ReleaseAndDestroySound();
    sounds.Destroy();
}

const char* AnimationEventTypeName(uint32_t type) { return type < AET_NONE ? kAnimationEventTypeNames[type] : nullptr; }

AnimationEventType AnimationEventTypeFromName(const char* name)
{
    // strcasecmp must not receive null, and callers pass null for a missing "event_type".
    if (!name) return AET_NONE;
    for (uint32_t type = 0; type < AET_NONE; ++type)
        if (strcasecmp(kAnimationEventTypeNames[type], name) == 0) return AnimationEventType(type);
    return AET_NONE;
}

namespace tvk {

void ReadAnimationEvent(const XMLElement& element, const EventSoundLoad& sounds, AnimationEventData& event)
{
    const XMLAttribute* kind = element.GetAttribute("event_type");
    event.type = AnimationEventTypeFromName(kind ? kind->GetValue() : nullptr);
    // Without "time" the record keeps -1, so the event is due as soon as the clip plays from 0.
    element.GetAttributeValue("time", event.time);
    element.GetAttributeValue("max_distance", event.max_distance);
    ReadEventCrc(element, "bind_pin", event.bind_pin);

    switch (event.type) {
    case AET_SOUND:
        ReadSoundEvent(element, sounds, event);
        break;
    case AET_PARTICLE:
        ReadEventText(element, "particles", event.name);
        break;
    case AET_CAMERA_SHAKE:
        // Set before the reads, because the record itself starts these slots at 0, which FireEvent
        // would reject.
        event.shake_attack = event.shake_sustain = event.shake_decay = kDefaultShakeEnvelope;
        event.shake_frequency = event.shake_amplitude = kDefaultShakeWave;
        element.GetAttributeValue("camera_shake_attack", event.shake_attack);
        element.GetAttributeValue("camera_shake_sustain", event.shake_sustain);
        element.GetAttributeValue("camera_shake_decay", event.shake_decay);
        element.GetAttributeValue("camera_shake_frequency", event.shake_frequency);
        element.GetAttributeValue("camera_shake_amplitude", event.shake_amplitude);
        break;
    case AET_STEP:
        ReadEventCrc(element, "step_type", event.step_type);
        break;
    case AET_DAMAGE_SPHERE: {
        element.GetAttributeValue("damage_sphere_duration", event.damage_sphere_duration);
        element.GetAttributeValue("damage_sphere_damage", event.damage_sphere_damage);
        element.GetAttributeValue("damage_sphere_radius", event.damage_sphere_radius);
        // Goes through an unsigned local because the field is signed. The bits are kept, so a CRC
        // of 0x80000000 is stored as a negative number, and an absent type leaves -1.
        uint32_t sphere = 0;
        if (ReadEventCrc(element, "damage_sphere_type", sphere)) event.zone_or_sphere_type = int32_t(sphere);
        break;
    }
    case AET_BULLET:
        ReadBulletEvent(element, event);
        break;
    case AET_SHOW_INNER_DAMAGE_ZONE:
    case AET_HIDE_INNER_DAMAGE_ZONE:
        // Here the shared field holds the zone's index, not a CRC as for spheres. Without a
        // "zone_type" it stays -1, which FireEvent skips.
        if (const XMLAttribute* zone = element.GetAttribute("zone_type"); zone && zone->GetValue())
            event.zone_or_sphere_type = AnimEventSeam::Get().GetDamageZoneIndex(zone->GetValue());
        break;
    case AET_ANIMAL_ACTION_POINT_EVENT:
    case AET_SCRIPT_EVENT:
        ReadEventText(element, "event_name", event.name);
        break;
    case AET_SET_TIME_SPEED:
        element.GetAttributeValue("time_speed", event.time_speed);
        element.GetAttributeValue("time_speed_change_duration", event.time_speed_change_duration);
        break;
    case AET_CAMERA_SYNC_ON:
        element.GetAttributeValue("speed", event.camera_sync_speed);
        break;
    case AET_MOTION_BLUR:
        event.shake_frequency = event.shake_attack = event.shake_sustain = event.shake_decay = 0.0f;
        element.GetAttributeValue("time_offset", event.shake_frequency);
        element.GetAttributeValue("duration", event.shake_attack);
        element.GetAttributeValue("start_intensity", event.shake_sustain);
        element.GetAttributeValue("end_intensity", event.shake_decay);
        break;
    // Kinds without attributes of their own end here, as do unknown ones. AET_CAMERA_SYNC_OFF thus
    // keeps the default speed of 1, which FireEvent still passes on.
    default:
        break;
    }
}

void ReadTransitionCategoryTiming(const XMLElement& element, TransitionCategoryTiming& timing)
{
    ReadEventCrc(element, "category_name", timing.category);
    element.GetAttributeValue("time", timing.time);
    element.GetAttributeValue("duration", timing.duration);
}

void ReadHitCategoryTiming(const XMLElement& element, HitCategoryTiming& timing)
{
    // Keeps the text itself, unlike the transition timing, which stores only a CRC.
    ReadEventText(element, "category_name", timing.category);
    element.GetAttributeValue("time", timing.time);
}

}  // namespace tvk
