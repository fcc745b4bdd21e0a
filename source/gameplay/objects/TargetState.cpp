/*
 * Fills a target state from its XML element, on top of the defaults set in the class. An absent
 * child element leaves its field alone, so a short element is enough for a simple state. The
 * helpers read flags and vectors, and the vector helper also reports whether the element was
 * there, which feeds the Given flags.
 */
#include "gameplay/objects/TargetState.h"

#include <strings.h>

#include "gameplay/objects/TargetXml.h"
#include "sound/SoundController.h"

namespace tgx = tvk::targets;

TargetState::TargetState() = default;

TargetState::~TargetState() = default;

namespace target_state_read {

// The flag element's text is "true" (any case); an absent element leaves the flag.
void ReadFlag(const XMLElement& state, const char* name, bool& flag)
{
    // Text other than true clears the flag, so a visible element holding "no" turns the default
    // true into false.
    if (XMLElement* e = state.GetElement(name)) flag = tgx::IsTrueText(e->GetValue());
}

// A vector element's coordinates; true when the element is there.
bool ReadVector(const XMLElement& state, const char* name, VECTOR3& value)
{
    XMLElement* e = state.GetElement(name);
    if (!e) return false;
    tgx::ReadCoordinates(*e, value);
    return true;
}

}  // namespace target_state_read

void TargetState::ReadValues(const XMLElement& element)
{
    if (XMLElement* sounds = element.GetElement("sounds")) {
        SoundController* controller = SoundController::GetInstance();
        // Passing the previous child back in moves the loop on to the next sound, until null ends
        // it.
        for (XMLElement* s = tgx::NextChild(*sounds, "sound"); s; s = tgx::NextChild(*sounds, "sound", s)) {
            // A name that does not load is left out.
            if (controller && s->GetValue() && *s->GetValue())
                Sounds.AddSound(controller->LoadSound(s->GetValue(), kSoundLifetime, kSoundCategory));
        }
    }
    target_state_read::ReadFlag(element, "target_active", TargetActive);
    target_state_read::ReadFlag(element, "penalty", Penalty);
    target_state_read::ReadFlag(element, "visible", Visible);
    // The or-assignment keeps a flag that is already set when this element lacks the vector; a
    // plain assignment would clear it.
    StartPosGiven |= target_state_read::ReadVector(element, "start_pos", StartPos);
    EndPosGiven |= target_state_read::ReadVector(element, "end_pos", EndPos);
    StartRotGiven |= target_state_read::ReadVector(element, "start_rot", StartRot);
    EndRotGiven |= target_state_read::ReadVector(element, "end_rot", EndRot);
    target_state_read::ReadVector(element, "velocity", Velocity);
    target_state_read::ReadVector(element, "gravity", Gravity);
    target_state_read::ReadVector(element, "phy_rot", SpringTilt);
    if (XMLElement* e = element.GetElement("duration")) Duration = tgx::TextNumber(e->GetValue());
    target_state_read::ReadFlag(element, "timer_visible", TimerVisible);
    if (XMLElement* e = element.GetElement("anim_type")) {
        const char* kind = e->GetValue() ? e->GetValue() : "";
        // Set first, so empty or unknown text means linear. Without the element the current type
        // stays.
        AnimType = TARGET_HANDLER_ANIM_TYPE_LINEAR;
        if (strcasecmp(kind, "dynamic") == 0) {
            AnimType = TARGET_HANDLER_ANIM_TYPE_DYNAMIC;
            float strength = 0.0f;
            // Read through a local so that a missing attribute keeps the current strength, 200 by
            // default.
            if (e->GetAttributeValue("spring_strength", strength)) SpringStrength = strength;
        } else if (strcasecmp(kind, "throw") == 0) {
            AnimType = TARGET_HANDLER_ANIM_TYPE_THROW;
        }
    }
}
