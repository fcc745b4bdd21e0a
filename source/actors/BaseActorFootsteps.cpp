// BaseActor: footsteps from animation events (the ray down from the stepping bone, the ground's
// material properties and their sound, AI noise, particle and camera shake) and the step material
// override.
#include <cmath>

#include "actors/ActorAiHost.h"
#include "actors/ActorController.h"
#include "actors/ActorStepGround.h"
#include "actors/BaseActor.h"
#include "anim/AnimationEvent.h"
#include "base/Log.h"
#include "anim/asAbstractAnimableObject.h"
#include "files/MaterialManager.h"
#include "foundation/SessionManager.h"
#include "foundation/StringUtils.h"
#include "materials/Material.h"
#include "materials/MaterialProperties.h"
#include "objects/DamageInfo.h"
#include "particles/Emitter.h"
#include "physics/PhyWorld.h"
#include "scene/Camera.h"
#include "sound/SoundController.h"
#include "world/World.h"

namespace {

// Without a table entry a step looks this far above and below its bone.
constexpr float kDefaultStepRayLength = 0.2f;
// Step sounds of a local player: one unit up and one ahead of the actor, heard from 10 to 100.
constexpr float kPlayerStepRaise = 1.0f;
constexpr float kPlayerStepNear = 10.0f;
constexpr float kPlayerStepFar = 100.0f;
// Step sounds of other actors, at the hit point.
constexpr float kStepNear = 5.0f;
constexpr float kStepFar = 30.0f;
constexpr float kStepFarMultiplayer = 20.0f;
constexpr float kStepVolume = 100.0f;

float StepDistance(const VECTOR3& a, const VECTOR3& b) { return mtLength(a - b); }

Sound* StepSound(MaterialProperties& set, bool landing, uint32_t step)
{
    if (landing) return set.GetFallSnd();
    Sound* named = step != AnimationEventData::kNoStepType ? set.GetStepSnd(step) : nullptr;
    return named ? named : set.GetWalkSnd();
}

const char* StepParticle(MaterialProperties& set, bool landing, uint32_t step)
{
    if (landing) return set.GetFallParticle();
    // A step entry without "particles" answers an empty name: it has none.
    const char* named = step != AnimationEventData::kNoStepType ? set.GetStepParticle(step) : nullptr;
    return named && *named ? named : set.GetRandomStepParticle();
}

Camera* StepCamera(World* world)
{
    ClipObject* current = world ? world->GetCurrentCamera() : nullptr;
    return current ? static_cast<Camera*>(current->DynamicCast(OT_CAMERA)) : nullptr;
}

void PlayStepSound(BaseActor& actor, MaterialProperties& set, bool landing, uint32_t step, const VECTOR3& at)
{
    Sound* sound = StepSound(set, landing, step);
    SoundController* sounds = SoundController::GetInstance();
    if (!sound || !sounds) return;
    // Which of the ground's sounds a step played: what a level's run shows of its steps.
    const bool named = !landing && step != AnimationEventData::kNoStepType && set.GetStepSnd(step) == sound;
    LOG("Actor '%s': step on \"%s\" plays its %s sound at %.2f %.2f %.2f", actor.GetName() ? actor.GetName() : "",
        set.GetName(), landing ? "fall" : named ? "named step" : "walk", at.x, at.y, at.z);
    if (actor.IsLocalPlayer()) {
        ActorController* controller = actor.GetControllerActor();
        const float yaw = controller ? controller->GetYaw() : 0.0f;
        const VECTOR3 ahead = actor.GetPosition() + VECTOR3(std::sin(yaw), kPlayerStepRaise, std::cos(yaw));
        sounds->Play3DSound(sound, ahead, kPlayerStepNear, kPlayerStepFar, kStepVolume, 0.0f);
        return;
    }
    const float far = SessionManager::IsMultiplayer() ? kStepFarMultiplayer : kStepFar;
    sounds->Play3DSound(sound, at, kStepNear, far, kStepVolume, 0.0f);
}

void ShakeCameraForStep(const MaterialProperties& set, uint32_t step, const VECTOR3& at, ControllableObject* player,
                        float audible)
{
    float attack, sustain, decay, frequency, amplitude;
    set.GetStepCameraShake(step, attack, sustain, decay, frequency, amplitude);
    if (!(attack > 0.0f && sustain > 0.0f && decay > 0.0f && frequency > 0.0f && amplitude > 0.0f)) return;
    // The shake fades with the distance to the player over the audible distance: without a player
    // or a positive distance there is nothing to scale by.
    if (!player || !(audible > 0.0f)) return;
    Camera* camera = StepCamera(BaseObject::GetWorld());
    if (!camera) return;
    const float strength = 1.0f - StepDistance(at, player->GetPosition()) / audible;
    camera->StartShakingEx(frequency, amplitude * strength, attack, sustain, decay);
}

}  // namespace

void BaseActor::StepEvent(bool landing, AnimationEventData* event)
{
    asAbstractAnimableObject* animable = GetAnimableObject();
    if (!animable || !event) return;
    float ray_length = kDefaultStepRayLength;
    float audible = event->max_distance;
    for (const StepTypeParams& entry : m_step_table) {
        if (entry.name_crc != event->step_type) continue;
        ray_length = entry.ray_length;
        audible = entry.audible_distance;
    }
    VECTOR3 bone;
    if (!animable->GetAffineParts(event->bind_pin, &bone, nullptr)) return;
    World* world = GetWorld();
    ControllableObject* player = world ? world->GetLocalPlayer() : nullptr;
    if (player && StepDistance(bone, player->GetPosition()) > audible) return;
    if (IsAI()) s_was_step_in_this_frame = true;

    const VECTOR3 reach(0.0f, ray_length, 0.0f);
    PhyRaycastOutput hit;
    VECTOR3 at;
    SPtrReference<MaterialProperties> set = tvk::StepGround(this, m_step_material_override, bone + reach, bone - reach, hit, at);
    if (set.isNull()) return;

    PlayStepSound(*this, *set, landing, event->step_type, at);
    // The AI hears the steps of everybody but itself, in single player.
    const NoiseDescriptor* noise = SessionManager::IsMultiplayer() || IsAI() ? nullptr : set->GetNoise();
    if (noise) tvk::ActorAiHost::Get().Noise(at, GetTeamID(), noise, this);
    if (const char* particle = StepParticle(*set, landing, event->step_type)) {
        if (Emitter* emitter = Emitter::StartEmitter(&at, &hit.normal, particle)) emitter->SetOwner(hit.collidable);
    }
    ShakeCameraForStep(*set, event->step_type, at, player, audible);
}

void BaseActor::SetStepMaterialOverride(const char* name)
{
    // The copy comes first: the name may be the override itself.
    char* copy = name ? CopyString(name) : nullptr;
    delete[] m_step_material_override;
    m_step_material_override = copy;
}

void BaseActor::CancelStepMaterialOverride()
{
    delete[] m_step_material_override;
    m_step_material_override = nullptr;
}
