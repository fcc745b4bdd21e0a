// Actor: the footstep the controller's step timing asks for: a ray down from beside the centre
// finds the ground, whose material gives the sound, the AI's noise, the dust and the footprint.
// Steps far from the player cast nothing; the AI actors cast one step ray per frame between them.
#include <cmath>

#include "actors/Actor.h"
#include "actors/ActorAiHost.h"
#include "actors/ActorController.h"
#include "actors/ActorStepGround.h"
#include "foundation/SessionManager.h"
#include "materials/MaterialProperties.h"
#include "physics/PhyRaycast.h"
#include "sound/SoundController.h"
#include "world/World.h"

namespace {

// The foot sits this far beside the centre; the ray reaches this far below the controller's height.
constexpr float kFootOffset = 0.16f;
constexpr float kFootReach = 0.2f;
// Steps beyond this distance from the player make nothing.
constexpr float kAudibleStepDistance = 20.0f;
// A local player hears its own steps everywhere; others from 3 (full volume) to 20.
constexpr float kOwnStepDistance = 10000.0f;
constexpr float kOtherStepNear = 3.0f;
constexpr float kOtherStepFar = 20.0f;

}  // namespace

void Actor::Step(bool landing)
{
    const bool ai = IsAI();
    if (ai && s_was_step_in_this_frame) return;
    VECTOR3 side = GetRightVector() * kFootOffset;
    if (m_next_foot) side = side * -1.0f;
    const VECTOR3 start = GetCenterPosition() + side;
    ActorController* controller = GetControllerActor();
    const float height = controller ? controller->GetHeight() : 0.0f;
    const VECTOR3 end = start + side - VECTOR3(0.0f, height + kFootReach, 0.0f);

    World* world = GetWorld();
    ControllableObject* player = world ? world->GetLocalPlayer() : nullptr;
    if (player && mtDistanceSq(end, player->GetPosition()) > kAudibleStepDistance * kAudibleStepDistance) return;
    if (ai) s_was_step_in_this_frame = true;

    PhyRaycastOutput hit;
    VECTOR3 at;
    SPtrReference<MaterialProperties> set = tvk::StepGround(this, m_step_material_override, start, end, hit, at);
    if (set.isNull()) return;

    Sound* sound = landing ? set->GetFallSnd() : set->GetWalkSnd();
    SoundController* sounds = SoundController::GetInstance();
    if (sound && sounds) {
        if (IsLocalPlayer()) {
            const float yaw = controller ? controller->GetYaw() : 0.0f;
            const VECTOR3 place = GetPosition() + VECTOR3(std::sin(yaw), 1.0f, std::cos(yaw));
            sounds->Play3DSound(sound, place, kOwnStepDistance, kOwnStepDistance, m_actual_step_volume, 0.0f);
        } else {
            sounds->Play3DSound(sound, end, kOtherStepNear, kOtherStepFar, m_actual_step_volume, 0.0f);
        }
        if (!SessionManager::IsMultiplayer() && !ai)
            if (const NoiseDescriptor* noise = set->GetNoise()) tvk::ActorAiHost::Get().Noise(end, GetTeamID(), noise, this);
    }

    const char* particle = landing ? set->GetFallParticle() : set->GetRandomStepParticle();
    if (particle && *particle) {
        if (BaseObject* emitter = World::CreateParticle(particle, true)) {
            emitter->SetOwner(hit.collidable);
            if (auto* placed = dynamic_cast<TransformObject*>(emitter)) placed->SetCurrentMatrix(GetCurrentMatrix());
            emitter->Activate();
        }
    }
    m_next_foot = m_next_foot ? 0 : 1;
}
