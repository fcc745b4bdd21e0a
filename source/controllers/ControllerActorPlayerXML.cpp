// csControllerActorPlayer: the template's controller element, the detection table the AI reads and
// the noise of the player's steps.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "actors/ActorAiHost.h"
#include "actors/BaseActor.h"
#include "controllers/ControllerActorPlayer.h"
#include "files/XMLElement.h"
#include "objects/NoiseDescriptor.h"
#include "particles/Particle.h"

namespace {

// Reads the player's settings from its XML element and picks the detection values that apply at
// the moment. The base class parses the element first, then the children are matched by name, and
// a number that cannot be used leaves the earlier value in place. The noise_system child fills a
// table with a row per stage and a column per kind of movement. The current stage and movement
// then select one entry of it, both for callers that ask and for the noise sent to the AI at a
// step.
bool IsPlayerElement(const XMLElement* element, const char* name)
{
    return element->GetName() && std::strcmp(element->GetName(), name) == 0;
}

// A float attribute that reads as a finite number; anything else keeps the value.
bool ReadPlayerFloat(const XMLElement* element, const char* name, float& value)
{
    float read = 0.0f;
    if (!element->GetAttributeValue(name, read) || !std::isfinite(read)) return false;
    value = read;
    return true;
}

}  // namespace

void csControllerActorPlayer::ParseXMLElement(XMLElement* element)
{
    csControllerActor::ParseXMLElement(element);
    if (!element) return;
    for (XMLElement* child = element->GetFirstElement(); child; child = child->GetNextElement()) {
        if (IsPlayerElement(child, "bullet_camera_particles")) {
            const XMLAttribute* name = child->GetAttribute("name");
            // An element without a usable name is passed over and the loop goes on with its next
            // sibling.
            if (!name || !name->GetValue()) continue;
            m_bullet_camera_particles = name->GetValue();
            Particle::LoadUnsafe(m_bullet_camera_particles.c_str(), true);
        } else if (IsPlayerElement(child, "camera")) {
            if (ReadPlayerFloat(child, "stand_height", m_stand_camera_height)) {
                // The height in use and the animation's target follow the new standing height
                // together; a refused number leaves all three as they were.
                m_actual_camera_height = m_stand_camera_height;
                m_anim_camera_height_target = m_stand_camera_height;
            }
            ReadPlayerFloat(child, "crouch_height", m_crouch_camera_height);
        } else if (IsPlayerElement(child, "sprint")) {
            // The limit applies only to a number just read: 1.4 becomes 1.0 and -0.2 becomes 0.0.
            if (ReadPlayerFloat(child, "rotation_ratio", m_sprint_rotation_ratio))
                m_sprint_rotation_ratio = std::clamp(m_sprint_rotation_ratio, 0.0f, 1.0f);
            // Without the attribute the flag keeps its value. With it, only the exact text "true"
            // sets the flag, so "True" or "1" clears it.
            if (const XMLAttribute* jump = child->GetAttribute("can_jump"))
                m_can_jump_while_sprinting = jump->GetValue() && std::strcmp(jump->GetValue(), "true") == 0;
        } else if (IsPlayerElement(child, "hunter_sense")) {
            ReadPlayerFloat(child, "speed_koef", m_hunter_sense_speed_koef);
        } else if (IsPlayerElement(child, "noise_system")) {
            static const char* const kStages[] = {"stage1", "stage2", "stage3", "stage4"};
            // "stage1" fills row 0 and "stage4" row 3; other names are ignored. A stage given
            // twice overwrites only the values its second element holds.
            for (XMLElement* stage = child->GetFirstElement(); stage; stage = stage->GetNextElement())
                for (int32_t row = 0; row < 4; ++row)
                    if (IsPlayerElement(stage, kStages[row])) ParseXMLDetectionParameters(stage, row);
        }
        // "aim_assist_params" names the parameters every player shares, read by the game core.
    }
}

void csControllerActorPlayer::ParseXMLDetectionParameters(XMLElement* element, int32_t row)
{
    // The order of these names fixes the column numbers and must agree with the DC_ values, which
    // index the same table when it is read.
    static const char* const kColumns[kDetectionColumns] = {"stand", "walk", "run", "sprint"};
    if (!element || row < 0 || row >= kDetectionRows) return;
    for (XMLElement* child = element->GetFirstElement(); child; child = child->GetNextElement())
        for (int32_t column = 0; column < kDetectionColumns; ++column)
            if (IsPlayerElement(child, kColumns[column])) ParseXMLDetectionParameter(child, &m_detection_params[row][column]);
}

void csControllerActorPlayer::ParseXMLDetectionParameter(XMLElement* element, TPlayerDetectionParameter* parameter)
{
    if (!element || !parameter) return;
    // A missing or unreadable attribute keeps the value.
    ReadPlayerFloat(element, "noise_duration", parameter->noiseDuration);
    ReadPlayerFloat(element, "visual_coeff", parameter->visualCoeff);
}

// The pointer leads into the table itself, so a write through it changes the stored entry. Indices
// outside the table give null.
TPlayerDetectionParameter* csControllerActorPlayer::GetDetectionParameter(int32_t row, int32_t column)
{
    if (row < 0 || row >= kDetectionRows || column < 0 || column >= kDetectionColumns) return nullptr;
    return &m_detection_params[row][column];
}

// Sprinting is tested first and wins over the movement type; whatever is neither walk nor run
// counts as standing.
int32_t csControllerActorPlayer::CurrentDetectionColumn()
{
    if (IsSprinting()) return DC_SPRINT;
    if (GetMovementType() == MT_WALK) return DC_WALK;
    if (GetMovementType() == MT_RUN) return DC_RUN;
    return DC_STAND;
}

TPlayerDetectionParameter* csControllerActorPlayer::GetDetectionParameterForCurrentStage()
{
    const int32_t stage = GetStage();
    // This method never answers null: a stage outside the table falls back to the first row's
    // standing entry.
    if (stage < 0 || stage >= kDetectionRows) return &m_detection_params[0][0];
    return &m_detection_params[stage][CurrentDetectionColumn()];
}

void csControllerActorPlayer::MakeStepNoise()
{
    if (!m_actor || m_actor->getInputType() == INPUT_AI) return;
    const int32_t stage = GetStage();
    // Here a stage outside the table means no noise at all, with no fallback entry.
    if (stage < 0 || stage >= kDetectionRows) return;
    const int32_t column = CurrentDetectionColumn();
    if (column == DC_STAND) return;
    NoiseDescriptor noise;
    // Only the duration depends on stage and movement; the volume and the ranges are the same for
    // every step.
    noise.duration = m_detection_params[stage][column].noiseDuration;
    noise.ultimate = false;
    noise.volume = 1.0f;
    noise.min_range = 0.0f;
    noise.max_range = 1.0f;
    tvk::ActorAiHost::Get().Noise(m_actor->GetPosition(), m_actor->GetTeamID(), &noise, m_actor);
}
