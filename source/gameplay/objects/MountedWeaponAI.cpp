// AI users and pose animations: a bot put on the gun by a script, posed at "pin_actor" by three
// blended poses that follow the gun's aim; the AI part of the frame (visibility events, release of
// a dead or crowded user, tracking and aiming).
#include <algorithm>
#include <cmath>

#include "actors/Actor.h"
#include "actors/ActorProperties.h"
#include "ai/behaviour/AIBot.h"
#include "anim/asAbstractAnimableObject.h"
#include "anim/asActorAnimationMixer.h"
#include "anim/asAnimationInstance.h"
#include "anim/asAnimationMixer.h"
#include "controllers/ControllerActor.h"
#include "foundation/CRC32.h"
#include "foundation/math/Angles.h"
#include "foundation/math/QuatFunctions.h"
#include "gameplay/objects/MountedWeapon.h"
#include "objects/ObjectTypes.h"
#include "world/World.h"

namespace mounted_weapon_ai {

constexpr int32_t kPoseSlots = 3;

// Gives null both for a null actor and for a controller of another class, so callers need one
// test.
csControllerActor* ControllerOf(Actor* actor)
{
    return actor ? dynamic_cast<csControllerActor*>(actor->GetControllerActor()) : nullptr;
}

// Every animation of the mixer's blender stands still at its time position.
void FreezeBlender(asAnimationMixer& mixer)
{
    asAbstractAnimableObject* body = mixer.GetAnimableObject();
    // With speed 0 the poses do not play by themselves; UpdateAnimations sets their time from the
    // gun's yaw.
    asAbstractAnimableObject* blender = body ? body->GetComponent("Blender") : nullptr;
    if (!blender) return;
    for (int32_t i = 0; i < blender->GetAnimationCount(); ++i)
        if (asAnimationInstance* anim = blender->GetAnimation(i)) anim->SetSpeed(0.0f);
}

// Scrubs the blender's animation i to the share s of its length.
void ScrubBlender(asAbstractAnimableObject* blender, int32_t i, float share)
{
    // The upper bound matters because UpdateAnimations counts the user's animations and uses the
    // same index on the gun's blender, which may hold fewer.
    asAnimationInstance* anim = blender && i < blender->GetAnimationCount() ? blender->GetAnimation(i) : nullptr;
    if (!anim) return;
    // The share can fall outside 0..1 when the gun stands beyond its AI range, so the time is held
    // at the ends. A 2 s pose at share 0.75 stands at 1.5 s.
    anim->SetTimePos(std::clamp(anim->GetLength() * share, 0.0f, anim->GetLength()));
    anim->SetSpeed(0.0f);
}

}  // namespace mounted_weapon_ai

float tvk::mounted::PoseWeight(float pitch_offset, float half_range)
{
    // A zero vertical range has no pitch to blend: the middle pose.
    if (half_range == 0.0f || !std::isfinite(pitch_offset)) return 0.0f;
    // The sign is dropped here, and UpdatePlayAnims picks the pose by it. With a half range of 90
    // degrees an offset of -45 gives 0.5 and one of 120 gives 1.
    return std::min(std::fabs(pitch_offset / half_range), 1.0f);
}

bool MountedWeapon::GetAITargetPosition(VECTOR3& position, float& yaw)
{
    QUAT rotation;
    // On false the yaw is left unwritten, so the caller must test the result first.
    if (!GetPinPosition("pin_actor", position, &rotation)) return false;
    yaw = mtGetYawFromDirVector(mtQuatForwardRow(rotation));
    return true;
}

// Works out where the actor stands, makes it the user, then takes over its bot, controller and
// mixer. ReleaseAIWeapon undoes these steps, so a change to one needs its counterpart in the
// other. A gun that already has a user, or a hidden actor, changes nothing.
void MountedWeapon::UseAIWeapon(Actor* actor)
{
    namespace a = mounted_weapon_ai;
    if (!actor || GetUser() || actor->IsHidden()) return;
    asAbstractAnimableObject* body = GetAnimableObject();
    asAbstractAnimableObject* blender = body ? body->GetComponent("Blender") : nullptr;
    asAnimationInstance* pose = blender ? blender->GetAnimation(1) : nullptr;
    // Leaves before the actor is touched, so a gun without a blender takes no user.
    if (!blender) return;
    // Without the pose or its pin the actor stands at the gun's own position and faces along its
    // matrix.
    VECTOR3 p = GetPosition();
    QUAT q(0.0f, 0.0f, 0.0f, 1.0f);
    MATRIX4 m = GetCurrentMatrix();
    if (pose && pose->GetPositionAndRotation(CalcStringCRC32("pin_actor"), p, q)) {
        // The pose's pin lies in the gun's space.
        MATRIX4 local;
        mtMatrixFromAffineParts(local, p, q);
        // Local comes first in the product, so the pin is carried from gun space into the world: a
        // pin at (0, 0, -1) on an unturned gun at (10, 0, 5) lands at (10, 0, 4).
        m = local * GetCurrentMatrix();
        p = m.GetTranslation();
    }
    const float yaw = mtGetYawFromDirVector(m.GetRow(2));
    SetUser(actor);
    m_user_mixer = actor->GetAnimationMixer();
    if (AIBot* bot = actor->GetBot()) bot->Disable(true);
    if (csControllerActor* controller = a::ControllerOf(actor)) {
        // ReleaseAIWeapon puts the capsule back, unless the user was destroyed meanwhile.
        controller->RemoveBoundingCapsuleFromPhysics();
        controller->SetPositionAndYaw(p, yaw, true, true);
        controller->AimTo(nullptr, nullptr);
        controller->StopLookAt();
    }
    if (ActorProperties* properties = actor->GetActorProperties()) properties->SetEnablePlayHitAnim(false);
    // Without a mixer the actor remains the user but is not posed; UpdateAnimations tests for
    // this.
    if (!m_user_mixer) return;
    m_user_mixer->HideBindedObject(CalcStringCRC32("pin_R_hand"));
    m_user_mixer->MakeBlenderAnimable(3);
    // Slot 0 repeats the first pose and gets weight 0 below, so the three blended poses sit in
    // slots 1 to 3. UpdatePlayAnims relies on this shift.
    const int32_t order[4] = {m_special_anims[0], m_special_anims[0], m_special_anims[1], m_special_anims[2]};
    for (int32_t slot = 0; slot < 4; ++slot) m_user_mixer->PlayBlenderAnimation(slot, order[slot]);
    m_user_mixer->SetBlenderTargetWeight(0, 0.0f);
    m_user_mixer->SetRootMatrix(m);
    m_user_mixer->AdvanceTime(0.0f);
    a::FreezeBlender(*m_user_mixer);
    m_user_mixer->AdvanceTime(0.0f);
}

// Hands an AI user back to its bot and empties the gun. It does nothing while a user of another
// input type, such as the local player, holds the gun.
void MountedWeapon::ReleaseAIWeapon()
{
    namespace a = mounted_weapon_ai;
    Actor* user = GetUser();
    if (!user || user->GetInputType() != INPUT_AI) {
        // A user deleted by the world is only forgotten.
        if (!user && m_user) {
            m_user_mixer = nullptr;
            ClearUser();
        }
        return;
    }
    if (!user->GetDestroyed()) {
        if (csControllerActor* controller = a::ControllerOf(user)) controller->AddBoundingCapsuleToPhysics();
    }
    if (AIBot* bot = user->GetBot()) bot->Enable(true);
    if (ActorProperties* properties = user->GetActorProperties()) properties->SetEnablePlayHitAnim(true);
    if (m_user_mixer) {
        m_user_mixer->RemoveAllBlenderAnimable();
        m_user_mixer->UnhideBindedObject(CalcStringCRC32("pin_R_hand"));
    }
    m_user_mixer = nullptr;
    ClearUser();
}

// Loads the poses through the local player's controller and keeps their ids for UseAIWeapon, so it
// has to run before an actor is put on the gun. Without a local player the ids keep their former
// values.
void MountedWeapon::LoadSpecialAnims(const char* a, const char* b, const char* c)
{
    World* world = GetWorld();
    auto* player = world ? dynamic_cast<Actor*>(world->GetLocalPlayer()) : nullptr;
    csControllerActor* controller = mounted_weapon_ai::ControllerOf(player);
    if (!controller) return;
    const char* names[3] = {a, b, c};
    for (int32_t i = 0; i < mounted_weapon_ai::kPoseSlots; ++i) m_special_anims[i] = controller->LoadSpecialAnim(names[i]);
    // The ids are already stored at this point, so a user can still be given them when the gun
    // itself has no mixer.
    if (!m_mixer) return;
    m_mixer->MakeBlenderAnimable(3);
    for (int32_t i = 0; i < mounted_weapon_ai::kPoseSlots; ++i) m_mixer->PlayBlenderAnimation(i, m_special_anims[i]);
    m_mixer->SetRootMatrix(GetCurrentMatrix());
    m_mixer->MakePhysical();
    m_mixer->AdvanceTime(0.0f);
    mounted_weapon_ai::FreezeBlender(*m_mixer);
    m_mixer->AdvanceTime(0.0f);
}

void MountedWeapon::UpdateVisibilityEvents()
{
    Actor* user = GetUser();
    TransformObject* target = GetAttackTarget();
    if (!target || !user || user->GetInputType() != INPUT_AI) return;
    if (csControllerActor* controller = mounted_weapon_ai::ControllerOf(user)) {
        controller->AimTo(nullptr, nullptr);
        controller->StopLookAt();
    }
    const float distance = mtLength(user->GetPosition() - target->GetPosition());
    // The flag remembers the side the target was on, so an event goes out once per crossing. With
    // a range of 50, going from 60 to 49 sends the enter event, 30 sends nothing and exactly 50
    // sends the leave event.
    if (distance < user->GetVisibilityRange()) {
        if (!m_target_in_visibility_range) {
            m_target_in_visibility_range = true;
            OnEvent("OnTargetEnterVisibilityRange", this);
        }
    } else if (m_target_in_visibility_range) {
        m_target_in_visibility_range = false;
        OnEvent("OnTargetLeaveVisibilityRange", this);
    }
}

void MountedWeapon::UpdateAI(float dt)
{
    UpdateVisibilityEvents();
    TransformObject* target = GetAttackTarget();
    // A bot user that the world deleted counts as a dead one.
    if (m_user && !GetUser()) ReleaseAIWeapon();
    if (!target || !(IsAIActor() || m_scripted_shooting)) return;
    if (Actor* user = GetUser(); user && IsAIActor()) {
        if (user->GetDestroyed()) ReleaseAIWeapon();
        // Read again because the release clears the user; a null here keeps the distance test from
        // touching it.
        user = GetUser();
        // Applies to actor targets, not splines or other objects, and a distance of 0 turns it
        // off. With 5 the user leaves at 4.9 but stays at exactly 5.
        if (user && target->GetType() == OT_ACTOR && m_ai_auto_release > 0 &&
            mtLength(user->GetPosition() - target->GetPosition()) < float(m_ai_auto_release))
            ReleaseAIWeapon();
    }
    // The order counts: the point feeds the aim, and the aim updates the orientation from which
    // the poses are set.
    const VECTOR3 point = CountTargetPosition(dt, m_spline_speed);
    AimToTarget(point, kTurnRate * dt);
    UpdateAnimations(dt);
}

void MountedWeapon::UpdateAnimations(float)
{
    if (!m_mixer || !m_user_mixer || !GetUser()) return;
    MATRIX4 rotation;
    mtQuatToMatrix(m_orientation, rotation);
    VECTOR3 angles;
    rotation.GetRotation(angles);
    const float dp = m_initial_rotation.x - angles.x;
    // Wrapped so that a gun turning across the half-turn boundary gives a small offset: 179 less
    // -179 degrees becomes -2, not 358.
    const float dy = mtWrapAnglePI(m_initial_rotation.y - angles.y);
    UpdatePlayAnims(dp);
    const float full = float(m_ai_h_range) * kDegToRad;
    // A zero horizontal range has nowhere to scrub: the middle of the poses.
    const float share = full != 0.0f ? (dy + full * 0.5f) / full : 0.5f;
    asAbstractAnimableObject* user_body = m_user_mixer->GetAnimableObject();
    asAbstractAnimableObject* user_blender = user_body ? user_body->GetComponent("Blender") : nullptr;
    asAbstractAnimableObject* body = m_mixer->GetAnimableObject();
    asAbstractAnimableObject* blender = body ? body->GetComponent("Blender") : nullptr;
    const int32_t count = user_blender ? user_blender->GetAnimationCount() : 0;
    for (int32_t i = 0; i < count; ++i) {
        mounted_weapon_ai::ScrubBlender(user_blender, i, share);
        mounted_weapon_ai::ScrubBlender(blender, i, share);
    }
}

void MountedWeapon::UpdatePlayAnims(float pitch_offset)
{
    const float k = tvk::mounted::PoseWeight(pitch_offset, float(m_ai_v_range) * 0.5f * kDegToRad);
    // The weights add up to 1, and the sign of the offset decides between the second and third
    // pose. At half strength downwards of zero they are 0.5, 0 and 0.5. An offset that is not a
    // number gives 1, 0, 0.
    const float weights[3] = {1.0f - k, pitch_offset >= 0.0f ? k : 0.0f, pitch_offset < 0.0f ? k : 0.0f};
    for (int32_t i = 0; i < 3; ++i) {
        if (m_mixer) m_mixer->SetBlenderTargetWeight(i, weights[i]);
        // The user's slots are one higher than the gun's because its slot 0 is the silent copy.
        if (m_user_mixer && GetUser()) m_user_mixer->SetBlenderTargetWeight(i + 1, weights[i]);
    }
}
