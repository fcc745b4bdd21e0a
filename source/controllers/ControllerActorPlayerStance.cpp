// csControllerActorPlayer: crouching and standing up (asked of the physics character first), and
// leaning with its wall check.
#include <cmath>

#include "actors/Actor.h"
#include "actors/BaseActor.h"
#include "base/Log.h"
#include "controllers/ControllerActorPlayer.h"
#include "controllers/ControllerWeapon.h"
#include "physics/PhyCharacter.h"
#include "physics/PhyRaycast.h"
#include "physics/PhyWorld.h"

namespace {

// Changes the player's stance and slides the head sideways for a lean. A stance change passes the
// stage permission and the capsule fit tests, then changes the stage, then the capsule size, and
// last logs and sends an inventory event. For leaning, the input step sets m_lean_target to 1
// (left), -1 (right) or 0, with the wall check able to force 0. The update step moves
// m_lean_current towards that target and derives the head position and offset from it.
constexpr int32_t kPlayerStandStage = 2;
constexpr float kPlayerLeanEpsilon = 0.01f;

}  // namespace

void csControllerActorPlayer::Crouch(bool crouch)
{
    if (m_character_state == -1 || !m_actor) return;
    // This comes before the tests below, so a request that is then refused has still stopped the
    // player.
    Stop();
    const PhyCharacter& character = m_actor->GetPhyCharacter();
    if (crouch) {
        if (IsCrouched() || !CanChangeStage(ST_CROUCH)) return;
        // One fitting capsule is enough; the crouch is refused only when neither fits.
        if (!character.CrouchCapsuleFitsAtFeet() && !character.StandCapsuleFits()) return;
        // The capsule is resized only after the stage change is accepted, so a refusal leaves the
        // two in step.
        if (!ChangeStage(ST_CROUCH)) return;
        SetCapsuleSize(true);
        TellStance("OnCrouch");
        return;
    }
    if (!IsCrouched() || !CanChangeStage(kPlayerStandStage)) return;
    // Under a low ceiling the crouched body fits and the standing one does not: stay down.
    if (character.CrouchCapsuleFitsAtFeet() && !character.StandCapsuleFits()) {
        if (m_human_actor) LOG("player '%s': no room to stand, stage %u", m_human_actor->GetName(), unsigned(GetStage()));
        return;
    }
    if (!ChangeStage(kPlayerStandStage)) return;
    SetCapsuleSize(false);
    TellStance("OnStand");
}

void csControllerActorPlayer::TellStance(const char* event)
{
    if (!m_human_actor) return;
    LOG("player '%s': %s, stage %u", m_human_actor->GetName(), event, unsigned(GetStage()));
    tvk::ControllerInventoryLink::Get().SendEvent(*m_human_actor, event);
}

void csControllerActorPlayer::CrouchGameState()
{
    // A crouch restored from a save: the capsule takes the crouch size again.
    SetCapsuleSize(true);
}

// ---- Lean

void csControllerActorPlayer::UpdateLean(float dt)
{
    if (m_balancing) return;
    const float difference = m_lean_target - m_lean_current;
    if (difference > kPlayerLeanEpsilon) {
        // The limit prevents overshoot on a long frame: from 0.9 with a step of 0.3 the result is
        // 1.0, not 1.2.
        m_lean_current = std::fmin(m_lean_current + kLeanRate * dt, m_lean_target);
    } else if (difference < -kPlayerLeanEpsilon) {
        m_lean_current = std::fmax(m_lean_current - kLeanRate * dt, m_lean_target);
    } else if (std::fabs(m_lean_target) < kPlayerLeanEpsilon) {
        // The snap to exactly 0 is what the equality test below relies on.
        m_lean_current = 0.0f;
        if (m_lean_delay < 1.0f) m_lean_delay += kLeanDelayRate * dt;
    }
    m_head_position = m_position + VECTOR3(0.0f, m_size.y, 0.0f);
    m_lean_offset = VECTOR3(0.0f, 0.0f, 0.0f);
    if (m_actor) m_head_direction = m_actor->GetDirection();
    if (m_lean_current == 0.0f) return;
    if (m_lean_delay > 0.0f) {
        // The delay built up while upright is used up first; until then the head stays unshifted
        // although m_lean_current already moves.
        m_lean_delay -= dt;
        return;
    }
    m_lean_offset = QUAT(VECTOR3(0.0f, 1.0f, 0.0f), m_yaw) * VECTOR3(-kLeanHeadOffset * m_lean_current, 0.0f, 0.0f);
    m_head_position += m_lean_offset;
}

void csControllerActorPlayer::ResetLean(bool resetCurrent)
{
    m_lean_target = 0.0f;
    m_leaning = false;
    if (!resetCurrent) return;
    m_lean_current = 0.0f;
    UpdateLean(0.0f);
}

bool csControllerActorPlayer::CheckLeanCollision(float dt)
{
    // A hit blocks leaning to either side for kLeanBlockTime without new rays, and the timer runs
    // down only when this method is called.
    if (m_lean_collision_timer > 0.0f) {
        m_lean_collision_timer -= dt;
        return true;
    }
    PhyWorld* world = PhyWorld::GetExisting();
    if (!world) return false;
    const VECTOR3 forward(std::sin(m_yaw), 0.0f, std::cos(m_yaw));
    // Leaning left (a positive target) looks along -right.
    const VECTOR3 right(std::cos(m_yaw), 0.0f, -std::sin(m_yaw));
    const VECTOR3 aside = right * (m_lean_target > 0.0f ? -kLeanRayLength : kLeanRayLength);
    const VECTOR3 start = m_position + VECTOR3(0.0f, m_actual_camera_height - kLeanRayDrop, 0.0f);
    for (const VECTOR3& from : {start, start + forward * kLeanRayAhead}) {
        PhyRaycastInput ray(from, from + aside, kLeanRayFilter, false, m_actor);
        PhyRaycastOutput hit;
        world->WorldRayCast(ray, hit);
        if (hit.hit) {
            m_lean_collision_timer = kLeanBlockTime;
            return true;
        }
    }
    return false;
}

void csControllerActorPlayer::UpdateLeanInput(float dt)
{
    m_leaning = false;
    if (!IsPlayingJump() && !IsSprinting() && m_character_state == 0) {
        if (IsActionHeld(PlayerAction::LeanLeft)) {
            // The target must be set before the wall check, which reads its sign to choose the
            // side.
            m_lean_target = 1.0f;
            m_leaning = true;
        } else if (IsActionHeld(PlayerAction::LeanRight)) {
            m_lean_target = -1.0f;
            m_leaning = true;
        }
        if (m_leaning) {
            // Last stand clears the flag, while a wall only zeroes the target and leaves m_leaning
            // true.
            if (IsLocalPlayer() && IsLastStand()) m_leaning = false;
            else if (CheckLeanCollision(dt)) m_lean_target = 0.0f;
        }
    }
    if (!m_leaning) m_lean_target = 0.0f;
}
