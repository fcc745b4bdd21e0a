// Actor: the presentation inside its frame: eye blinks and facial expressions on the head's morph
// targets, the hurt and flash screen effects of a local player, and the actor's voice-like sounds.
// None of it changes gameplay values.
#include <algorithm>
#include <cmath>

#include "actors/Actor.h"
#include "actors/ActorGameHost.h"
#include "actors/ActorWeaponLink.h"
#include "anim/FacialExpressionSet.h"
#include "foundation/CRC32.h"
#include "foundation/RndGen.h"
#include "foundation/SessionManager.h"
#include "objects/DamageInfo.h"
#include "particles/HitEffectManager.h"
#include "render/Renderer.h"
#include "scene/Camera.h"
#include "scene/RenderParam.h"
#include "sound/SoundController.h"
#include "world/World.h"

namespace {

// The eye blink: the head's render block and its morph target; the closing and opening times
// (ms) and the open interval (s).
constexpr const char* kHeadBlock = "head";
constexpr const char* kEyeTarget = "headEye";
constexpr int16_t kBlinkClosingMs = 25;
constexpr int16_t kBlinkOpeningMs = 50;
constexpr float kBlinkIntervalMin = 1.0f;
constexpr float kBlinkIntervalMax = 3.0f;
constexpr float kBlinkStepLimitMs = 32767.0f;

// The hurt screen effect.
constexpr float kHurtTime = 0.4f;
// Negative on purpose: the timer still counts as non-zero, so UpdateHurtEffects looks at it again
// on the next call.
constexpr float kHurtThisFrame = -0.1f;
constexpr float kHurtFlashBase = 0.1f;
constexpr float kHurtFlashHoldBase = 1.5f;

// The flash: 20 units per unit of strength, the picture fully blinded from 20 on.
constexpr float kFlashScale = 20.0f;
constexpr float kFlashBrighten = 20.0f;
constexpr float kFlashRays = 50.0f;

// The voice sounds.
constexpr float kVoiceVolume = 100.0f;
constexpr float kVoiceHitInterval = 0.2f;
constexpr float kVoiceNear = 10.0f;
constexpr float kVoiceFar = 50.0f;
constexpr float kActorSoundNear = 1.0f;
constexpr float kActorSoundFar = 60.0f;

// The blink's states.
constexpr uint8_t kBlinkClosed = 0;
constexpr uint8_t kBlinkOpen = 1;
constexpr uint8_t kBlinkClosing = 2;
constexpr uint8_t kBlinkOpening = 3;

// The expression's phases.
constexpr int32_t kExpressionIdle = 0;
constexpr int32_t kExpressionFadeIn = 1;
constexpr int32_t kExpressionHold = 2;
constexpr int32_t kExpressionFadeOut = 3;

// Cubic ease with flat ends: weight 0.25 gives 0.15625, 0.5 stays 0.5, and 0 and 1 map to
// themselves.
float SmoothStep(float w) { return (3.0f - 2.0f * w) * w * w; }

}  // namespace

// ---- Eye blink ----------------------------------------------------------------------------------

void Actor::EyeBlink(float dt)
{
    if (IsDead()) {
        m_eye_blink_state = kBlinkClosed;
        m_eye_blink_timer = 0;
        return;
    }
    // The timer is 16 bits wide, so both the step and the result are held within 32767; a very
    // long frame would otherwise overflow the conversion.
    const float step = std::min(std::trunc(dt * 1000.0f), kBlinkStepLimitMs);
    m_eye_blink_timer = int16_t(std::max(float(m_eye_blink_timer) - step, -kBlinkStepLimitMs));
    switch (m_eye_blink_state) {
    case kBlinkOpen:
        if (m_eye_blink_timer <= 0) {
            m_eye_blink_timer = kBlinkClosingMs;
            m_eye_blink_state = kBlinkClosing;
        }
        break;
    case kBlinkClosing: {
        float weight = 1.0f;
        if (m_eye_blink_timer > 0) {
            // The weight rises as the time runs out: with 10 of 25 ms left it is 1 - 10/25 = 0.6.
            // Once the time is up, the default of 1 shuts the lids completely.
            weight = 1.0f - float(m_eye_blink_timer) / float(kBlinkClosingMs);
        } else {
            m_eye_blink_timer = 0;
            m_eye_blink_state = kBlinkClosed;
        }
        SetMorphTarget(kHeadBlock, kEyeTarget, weight);
        break;
    }
    case kBlinkClosed:
        // Closing leaves the timer at 0, so the eye stays shut only until the next call.
        if (m_eye_blink_timer <= 0) {
            m_eye_blink_timer = kBlinkOpeningMs;
            m_eye_blink_state = kBlinkOpening;
        }
        break;
    case kBlinkOpening:
        if (m_eye_blink_timer > 0) {
            SetMorphTarget(kHeadBlock, kEyeTarget, float(m_eye_blink_timer) / float(kBlinkOpeningMs));
        } else {
            // Between 1000 and 3000 ms, which fits the 16-bit timer. The morph target is removed
            // while the eye is open rather than kept at weight 0.
            m_eye_blink_timer = int16_t(g_global_rnd.FloatRand(kBlinkIntervalMin, kBlinkIntervalMax) * 1000.0f);
            m_eye_blink_state = kBlinkOpen;
            RemoveMorphTarget(kHeadBlock, kEyeTarget);
        }
        break;
    default:
        break;
    }
}

// ---- Facial expressions -------------------------------------------------------------------------

void Actor::LoadFacialExpressions(const char* file) { m_expression_set = FacialExpressionSet::Load(file); }

// A null name plays nothing and returns false.
bool Actor::PlayExpressionName(const char* name, bool restart)
{
    return name && PlayExpression(CalcStringCRC32(name), restart);
}

// Picks one expression for the name's checksum and starts its fade-in; ShowExpression then
// advances it. While one is running, the call fails unless `restart` is set.
bool Actor::PlayExpression(uint32_t crc, bool restart)
{
    if (!m_expression_set) return false;
    if (m_expression_phase != kExpressionIdle) {
        if (!restart) return false;
        const FacialExpression* playing = m_expression_set->GetExpression(m_expression_index);
        if (!playing) return false;
        // The old target must go before the index is overwritten, since the index is the only
        // record of which target is in use.
        RemoveMorphTarget(playing->ref_name.c_str(), playing->mt_name.c_str());
    }
    m_expression_index = m_expression_set->GetRandomExpression(crc);
    m_expression_time = 0.0f;
    // A negative index means nothing was found: the phase returns to idle, even if a running
    // expression has just been removed.
    m_expression_phase = m_expression_index >= 0 ? kExpressionFadeIn : kExpressionIdle;
    return m_expression_index >= 0;
}

// Runs the fade-in, hold and fade-out. The phases are tested one after another, not as
// alternatives, so one long frame can pass through several of them.
void Actor::ShowExpression(float dt)
{
    if (m_expression_phase == kExpressionIdle || m_expression_index < 0 || !m_expression_set) return;
    const FacialExpression* expression = m_expression_set->GetExpression(m_expression_index);
    if (!expression) return;
    const char* block = expression->ref_name.c_str();
    const char* target = expression->mt_name.c_str();
    m_expression_time += dt;
    if (m_expression_phase == kExpressionFadeIn) {
        float weight = 1.0f;
        if (m_expression_time > expression->blend_time) {
            m_expression_phase = kExpressionHold;
            // The surplus time carries into the next phase: with a blend time of 0.2, a time of
            // 0.25 enters the hold at 0.05.
            m_expression_time -= expression->blend_time;
        } else {
            weight = m_expression_time / expression->blend_time;
        }
        InsertMorphTarget(block, target, SmoothStep(weight));
    }
    if (m_expression_phase == kExpressionHold && m_expression_time > expression->hold_time) {
        m_expression_phase = kExpressionFadeOut;
        m_expression_time -= expression->hold_time;
    }
    if (m_expression_phase == kExpressionFadeOut) {
        if (m_expression_time > expression->blend_time) {
            m_expression_phase = kExpressionIdle;
            m_expression_index = -1;
            m_expression_time -= expression->blend_time;
            // `block` and `target` were fetched before the index was reset, so they still name the
            // right target.
            RemoveMorphTarget(block, target);
        } else {
            InsertMorphTarget(block, target, SmoothStep(1.0f - m_expression_time / expression->blend_time));
        }
    }
}

// ---- Hurt and flash -----------------------------------------------------------------------------

namespace {

// Without a world the time reads as 0.
float WorldNow()
{
    World* world = BaseObject::GetWorld();
    return world ? world->GetTimeValue() : 0.0f;
}

}  // namespace

void Actor::HurtEffects(DamageInfo& hit)
{
    if (!IsLocalPlayer()) return;
    m_hurt_timer = kHurtTime;
    m_last_hurt_time = WorldNow();
    // Each hit restarts the hurt timer and adds its hit effect, but a new flash is rolled only
    // when the hold has run out. A roll of 0.5 gives a flash of 0.15 and a hold of 2.0.
    if (m_hurt_flash_hold <= 0.0f) {
        m_hurt_flash = kHurtFlashBase + kHurtFlashBase * g_global_rnd.UnitRand();
        m_hurt_flash_hold = kHurtFlashHoldBase + g_global_rnd.UnitRand();
    }
    if (HitEffectManager* effects = HitEffectManager::GetExisting()) effects->AddHitEffect(hit.GetHitEffect(), hit);
}

void Actor::UpdateHurtEffects(float dt)
{
    if (m_hurt_timer != 0.0f) {
        m_hurt_timer -= dt;
        // If one long step uses up the whole timer while the world time is still that of the hit,
        // the marker value is kept until the world time moves on; otherwise the timer ends at
        // exactly 0.
        if (m_hurt_timer <= 0.0f) m_hurt_timer = m_last_hurt_time == WorldNow() ? kHurtThisFrame : 0.0f;
    }
    if (IsDead()) {
        // In single player the picture stays as it was at death. In multiplayer the local player
        // gets the original picture settings back, and the active weapon is reset for any dead
        // actor, local or not.
        if (!SessionManager::IsMultiplayer()) return;
        if (IsLocalPlayer()) {
            if (g_renderer) {
                g_renderer->SetHurtFilterParam(0.0f, 0.0f, 0.0f);
                float p[5];
                g_renderer->GetOrigHDRParam(p[0], p[1], p[2], p[3], p[4]);
                g_renderer->SetHDRParam(p[0], p[1], p[2], p[3], p[4], false);
            }
            RenderParam::ActivateHDR();
            m_flash_effect = 0.0f;
        }
        tvk::ActorWeaponLink::Get().ResetActiveWeapon(this);
        return;
    }
    if (!IsLocalPlayer()) return;
    m_hurt_flash = std::max(m_hurt_flash - dt, 0.0f);
    if (m_flash_effect != 0.0f) {
        m_flash_effect -= dt;
        if (m_flash_effect < 0.0f) {
            m_flash_effect = 0.0f;
            RenderParam::ActivateHDR();
        }
    }
    if (!g_renderer) return;
    float p[5];
    g_renderer->GetOrigHDRParam(p[0], p[1], p[2], p[3], p[4]);
    // The strength of the flash, from 0 to 1. At 10 units left v is 0.5: the first parameter gains
    // 20 * 0.25 = 5, the third gains 25, and the fourth is halved but never drops below 1. At 0
    // the original values return, apart from that lower limit.
    const float v = std::min(m_flash_effect / kFlashScale, 1.0f);
    g_renderer->SetHDRParam(p[0] + kFlashBrighten * v * v, p[1], p[2] + kFlashRays * v, std::max((1.0f - v) * p[3], 1.0f),
                            p[4], false);
}

// A flash on top of a running one adds to it, but the remainder counts for at most 20 units.
// Strength 0.5 gives 11 units from rest and 31 when 30 were left. The extra unit keeps a
// full-strength flash at its peak for a moment before it fades.
void Actor::StartFlashEffect(float strength)
{
    if (m_flash_effect == 0.0f) m_flash_effect = kFlashScale * strength + 1.0f;
    else m_flash_effect = kFlashScale * (strength + std::min(m_flash_effect / kFlashScale, 1.0f)) + 1.0f;
    RenderParam::DeactivateHDR();
}

// ---- Voice sounds -------------------------------------------------------------------------------

uint32_t Actor::PlaySoundHit()
{
    // Hits in quick succession share one cry. The interval restarts only once a sound and the
    // controller are there, so a failed attempt does not silence the next.
    if (m_time_since_hit_sound <= kVoiceHitInterval) return kNoSoundId;
    SoundController* sounds = SoundController::GetInstance();
    Sound* sound = m_hit_sounds.GetRandom();
    if (!sounds || !sound) return kNoSoundId;
    m_time_since_hit_sound = 0.0f;
    return sounds->Play3DSound(sound, GetPosition(), kVoiceNear, kVoiceFar, kVoiceVolume, 0.0f);
}

uint32_t Actor::PlaySoundDead()
{
    SoundController* sounds = SoundController::GetInstance();
    Sound* sound = m_dead_sounds.GetRandom();
    if (!sounds || !sound) return kNoSoundId;
    return sounds->Play3DSound(sound, GetPosition(), kVoiceNear, kVoiceFar, kVoiceVolume, 0.0f);
}

// True for a local player when a camera track shows the player, the world looks through the
// actor's own camera, or the screen is shared. The null test on the camera keeps a missing camera
// from matching a missing current one.
bool Actor::HearsOwnSoundsIn2D()
{
    World* world = GetWorld();
    if (!IsLocalPlayer() || !world) return false;
    tvk::ActorGameHost& host = tvk::ActorGameHost::Get();
    return host.IsTrackViewOnPlayer() || (m_camera && world->GetCurrentCamera() == static_cast<ClipObject*>(m_camera)) || host.IsSharedScreen();
}

uint32_t Actor::PlayActorSound(Sound* sound)
{
    SoundController* sounds = SoundController::GetInstance();
    if (!sounds || !sound) return kNoSoundId;
    // The 2D path passes no position, so the player's own sounds do not depend on where the camera
    // stands.
    if (HearsOwnSoundsIn2D()) return sounds->Play2DSound(sound, kVoiceVolume, 0.0f);
    return sounds->Play3DSound(sound, GetPosition(), kActorSoundNear, kActorSoundFar, kVoiceVolume, 0.0f);
}
