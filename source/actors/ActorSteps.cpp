// Actor: the footstep the controller's step timing asks for: a ray down from beside the centre
// finds the ground, whose material gives the sound, the AI's noise, the dust and the footprint (a
// decal of the foot's print cut into what was struck, lying along the actor's facing).
// Steps far from the player cast nothing; the AI actors cast one step ray per frame between them.
#include <cmath>

#include "actors/Actor.h"
#include "actors/ActorAiHost.h"
#include "actors/ActorController.h"
#include "actors/ActorStepGround.h"
#include "foundation/SessionManager.h"
#include "foundation/math/QuatFunctions.h"
#include "foundation/math/Transform.h"
#include "materials/DecalInterface.h"
#include "materials/MaterialProperties.h"
#include "physics/PhyRaycast.h"
#include "sound/SoundController.h"
#include "world/World.h"

namespace {

// The foot sits this far beside the centre; the ray reaches this far below the controller's height.
constexpr float kFootOffset = 0.16f;
constexpr float kFootReach = 0.2f;
// Footprints fade after this many seconds.
constexpr float kFootprintLifetime = 10.0f;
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
    const DecalData* print = m_next_foot == 1 ? set->GetPlayerStepDecalLeft() : set->GetPlayerStepDecalRight();
    m_next_foot = m_next_foot ? 0 : 1;
    if (print) LayFootprint(*print, hit, at, end - start);
}

void Actor::LayFootprint(const DecalData& print, const PhyRaycastOutput& hit, const VECTOR3& at, const VECTOR3& ray)
{
    auto* ground = dynamic_cast<GeometricObject*>(hit.collidable);
    if (!ground) return;
    // The side of the ground the foot came from, whichever way the struck triangle is wound: the
    // decal takes the faces that look along its depth.
    VECTOR3 normal = hit.normal;
    if (mtDot(normal, ray) > 0.0f) normal = normal * -1.0f;
    normal.MakeNormalized();
    // The actor's frame turned from its up vector onto the ground's slope, pointing where it faces.
    QUAT turn;
    mtMakeVector2VectorQuat(GetUpVector(), normal, turn);
    MATRIX4 onto;
    mtQuatToMatrix(turn, onto);
    VECTOR3 along;
    VECTOR3 across;
    mtTransform3(onto, GetDirection(), along);
    mtTransform3(onto, GetRightVector(), across);
    const float size = print.min_size;
    auto* decal = new DecalStruct(print.material, at, normal * size, across * size, along * size, kFootprintLifetime, 0);
    const int32_t id = DecalInterface::InsertDecal(decal, ground);
    if (DecalInterface::GetDecal(id) != decal) delete decal;
}
