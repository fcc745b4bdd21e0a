// csControllerActorPlayer: the balance walk. The player crosses a narrow beam with the weapon put
// away, fighting random sideways pushes with the strafe keys; the tilt leans the camera (the look
// camera reads it) and a tilt held at its limit makes the player fall off into the death screen.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "actors/Actor.h"
#include "actors/ActorGameHost.h"
#include "actors/BaseActor.h"
#include "actors/hud/ActorHud.h"
#include "controllers/ControllerActorPlayer.h"
#include "controllers/ControllerWeapon.h"
#include "controllers/PlayerCameraSway.h"
#include "foundation/RndGen.h"
#include "input/GuiHost.h"
#include "objects/BaseTrigger.h"
#include "objects/TransformObject.h"
#include "render/Renderer.h"

namespace {

// The walk keeps the weapon's input off.
constexpr uint32_t kBalanceInputMask = Actor::MI_WEAPON;
// The walk to the start point: its speed and how near (squared, horizontal) counts as there.
constexpr float kBalanceApproachSpeed = 3.0f;
constexpr float kBalanceArrivedSq = 0.04f;
// Within this of the far end the tilt settles instead of growing.
constexpr float kBalanceEndZone = 2.0f;
constexpr float kBalanceSettleRate = 0.5f;
// A push comes only while the tilt is below this.
constexpr float kBalancePushCalm = 0.3f;
constexpr float kBalanceSwayRateMin = 4.0f, kBalanceSwayRateMax = 6.0f;
constexpr float kBalanceFallSink = 3.0f;
// Shorter than this the way to the far end has no direction.
constexpr float kBalanceMinDir = 1e-4f;

VECTOR3 BalanceFlat(const VECTOR3& v) { return VECTOR3(v.x, 0.0f, v.z); }

float BalanceClamp(float v, float lo, float hi) { return std::fmin(std::fmax(v, lo), hi); }

// The beam's far end: the first linked transform object; with several links a trigger does not
// count (a single link is taken whatever it is).
TransformObject* BalanceFarEnd(BaseObject& beam)
{
    const int32_t count = beam.GetLinkedObjectsCount();
    for (int32_t i = 0; i < count; ++i) {
        auto* linked = dynamic_cast<TransformObject*>(beam.GetLinkedObject(i));
        if (!linked) continue;
        if (count > 1 && dynamic_cast<BaseTrigger*>(linked)) continue;
        return linked;
    }
    return nullptr;
}

// The point of the line through a and b nearest to p (a itself when a and b coincide).
VECTOR3 BalanceNearestOnLine(const VECTOR3& a, const VECTOR3& b, const VECTOR3& p)
{
    const VECTOR3 ab = b - a;
    const float lengthSq = mtDot(ab, ab);
    if (!(lengthSq > 0.0f)) return a;
    return a + ab * (mtDot(p - a, ab) / lengthSq);
}

}  // namespace

void csControllerActorPlayer::StartBalance(TransformObject* beam, float difficulty)
{
    if (m_balancing || !beam) return;
    TransformObject* farEnd = BalanceFarEnd(*beam);
    if (!farEnd) return;
    m_balance_difficulty = BalanceClamp(difficulty, 0.0f, 1.0f);
    m_balance_end = farEnd->GetPosition();
    m_balance_start = BalanceNearestOnLine(beam->GetPosition(), m_balance_end, m_position);

    if (ControllerWeapon* weapon = GetActiveWeapon()) {
        weapon->ResetHeldWeapon();
        weapon->HideHeldWeapon();
    }
    if (IsSprinting()) Stop();
    if (IsCrouched()) Crouch(false);
    if (m_human_actor) m_human_actor->SetMaskInput(kBalanceInputMask);

    BeginBalanceWalk();

    LookAt(farEnd);
    ShowBalanceModule();
}

// The walk's state at its start point, shared by the first start and a restart after a fall.
void csControllerActorPlayer::BeginBalanceWalk()
{
    m_balance_fall_timer = 0.0f;
    m_balance_tilt = 0.0f;
    m_balance_tilt_velocity = 0.0f;
    m_balance_push_velocity = 0.0f;
    m_balance_push_timer = g_global_rnd.FloatRand(1.0f, 2.0f);
    m_balance_walking_to_start = true;
    m_balancing = true;
    m_balance_sway->SetAmplitudes(0.0f, 0.0f);
    m_balance_sway->SetRateRange(kBalanceSwayRateMin, kBalanceSwayRateMax);
    m_balance_sway->SetWeightRising(true, false);
    ResetLean(true);
}

void csControllerActorPlayer::RestartBalance()
{
    BeginBalanceWalk();
    m_camera_rotation.x = 0.0f;
    const float yaw = mtLength(m_balance_dir) > 0.0f ? std::atan2(m_balance_dir.x, m_balance_dir.z) : m_yaw;
    SetPositionAndYaw(m_balance_start, yaw, false, true);
    if (m_human_actor) m_human_actor->SetMaskInput(kBalanceInputMask);
    if (g_renderer) g_renderer->SetFadeFilterParam(0.0f);
    if (m_look_at_target) m_look_at_active = true;
    ShowBalanceModule();
}

float csControllerActorPlayer::GetBalanceInput()
{
    if (AreControlsLocked()) return 0.0f;
    float input = 0.0f;
    if (IsActionHeld(PlayerAction::StrafeLeft)) input = -1.0f;
    if (IsActionHeld(PlayerAction::StrafeRight)) input = 1.0f;
    const float strength = (2.0f * GetSensitivityX() / 5.0f + 0.5f) * 1.2f;
    return BalanceClamp(input * strength, -1.5f, 1.5f);
}

void csControllerActorPlayer::UpdateBalance(float dt)
{
    if (m_balance_walking_to_start) {
        const VECTOR3 toStart = BalanceFlat(m_balance_start - m_position);
        const float distanceSq = mtDot(toStart, toStart);
        if (distanceSq > kBalanceArrivedSq) {
            const float distance = std::sqrt(distanceSq);
            const float step = std::fmin(kBalanceApproachSpeed * dt, distance);
            SetPosition(m_position + toStart * (step / distance), false);
        } else if (!m_look_at_active) {
            m_balance_start = m_position;
            m_balance_walking_to_start = false;
            const VECTOR3 toEnd = m_balance_end - m_position;
            const float length = mtLength(toEnd);
            // Standing on the far end already, the walk has no way to go: it is over.
            if (!(length > kBalanceMinDir)) {
                EndBalance();
                return;
            }
            m_balance_dir = toEnd * (1.0f / length);
            SetYaw(std::atan2(m_balance_dir.x, m_balance_dir.z), false);
        }
        return;
    }

    m_balance_sway->AdvanceTime(dt);

    if (m_balance_fall_timer > 1.0f) {
        HideBalanceModules();
        const float fall = BalanceClamp(m_balance_fall_timer - 1.0f, 0.0f, 1.0f);
        if (m_balance_fall_timer < 2.0f) {
            m_balance_fall_timer += dt;
            m_position.y -= dt * kBalanceFallSink * fall;
        }
        SetPosition(m_position, false);
        if (g_renderer) g_renderer->SetFadeFilterParam(BalanceClamp(m_balance_fall_timer - 1.0f, 0.0f, 1.0f));
        tvk::ActorGameHost::Get().ShowDeathScreen(kBalanceDeathScreen);
        return;
    }

    const float input = GetBalanceInput();
    if (m_balance_push_timer < 0.0f && std::fabs(m_balance_tilt) < kBalancePushCalm) {
        m_balance_push_timer = g_global_rnd.FloatRand(2.0f, 3.0f) * (2.0f - m_balance_difficulty);
        m_balance_push_velocity = g_global_rnd.FloatRand(0.2f, 0.3f) * (m_balance_difficulty + 1.0f);
        if (g_global_rnd.FloatRand(0.0f, 1.0f) > 0.5f) m_balance_push_velocity = -m_balance_push_velocity;
    }

    if (mtLength(BalanceFlat(m_balance_end - m_position)) < kBalanceEndZone) {
        const float settle = kBalanceSettleRate * dt;
        if (m_balance_tilt > 0.0f) m_balance_tilt = std::fmax(m_balance_tilt - settle, 0.0f);
        else m_balance_tilt = std::fmin(m_balance_tilt + settle, 0.0f);
        m_balance_sway->SetWeightRising(false, false);
    } else {
        const float walk = BalanceClamp(mtLength(m_input_xz_velocity) * (m_balance_difficulty + 1.0f) * 0.1f, 0.0f, 1.0f);
        if (m_balance_push_velocity > 0.0f) m_balance_push_velocity += walk;
        else if (m_balance_push_velocity < 0.0f) m_balance_push_velocity -= walk;
        m_balance_push_velocity -= dt * m_balance_push_velocity;
        m_balance_push_velocity = BalanceClamp(m_balance_push_velocity, -1.0f, 1.0f);
        m_balance_tilt_velocity =
            BalanceClamp(m_balance_tilt_velocity + dt * (m_balance_push_velocity - 2.0f * input), -1.0f, 1.0f);
        m_balance_tilt_velocity -= 0.2f * dt * m_balance_tilt_velocity;
        m_balance_tilt = BalanceClamp(m_balance_tilt + dt * m_balance_tilt_velocity, -1.0f, 1.0f);
    }

    m_balance_push_timer -= dt;

    if (std::fabs(m_balance_tilt) > kBalanceFallTilt) {
        if (m_balance_fall_timer == 0.0f) {
            m_balance_push_velocity = 0.0f;
            m_balance_tilt_velocity = 0.0f;
        }
        m_balance_fall_timer += dt * (m_balance_difficulty + 1.0f);
    } else {
        m_balance_fall_timer = 0.0f;
    }

    m_balance_sway->SetAmplitudes(m_balance_tilt * 0.5f, m_balance_tilt * 0.5f);

    if (mtDot(BalanceFlat(m_balance_dir), BalanceFlat(m_balance_end - m_position)) < 0.0f) EndBalance();
}

void csControllerActorPlayer::EndBalance()
{
    m_balancing = false;
    m_balance_walking_to_start = false;
    if (m_human_actor) m_human_actor->ClearMaskInput(kBalanceInputMask);
    if (ControllerWeapon* weapon = GetActiveWeapon()) weapon->ShowHeldWeapon();
    HideBalanceModules();
}

void csControllerActorPlayer::ResetBalanceFields()
{
    m_balance_dir = m_balance_start = m_balance_end = VECTOR3(0.0f, 0.0f, 0.0f);
    m_balance_difficulty = m_balance_push_timer = m_balance_fall_timer = 0.0f;
    m_balance_push_velocity = m_balance_tilt_velocity = m_balance_tilt = 0.0f;
    m_balance_walking_to_start = m_balancing = false;
}

void csControllerActorPlayer::ShowBalanceModule()
{
    ActorHud* hud = m_human_actor ? m_human_actor->GetHUD() : nullptr;
    if (!hud) return;
    char name[32];
    std::snprintf(name, sizeof name, "controller_tilt%d", int(tvk::GuiHost::Get().GetControlSchema(0)) + 1);
    hud->ShowModule(name);
}

void csControllerActorPlayer::HideBalanceModules()
{
    ActorHud* hud = m_human_actor ? m_human_actor->GetHUD() : nullptr;
    if (!hud) return;
    hud->HideModule("controller_tilt1");
    hud->HideModule("controller_tilt2");
    hud->HideModule("controller_tilt3");
}
