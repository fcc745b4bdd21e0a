// csControllerActorPlayer: the player's own actions besides moving, looking and shooting (night
// vision, flashlight, auto-framing, holding the breath, the quick turn, the hunter sense), the HUD
// sounds, the defence move, input masking, key bindings, the special animations of the
// first-person hands and the replay state of a network client.
#include <cmath>

#include "actors/Actor.h"
#include "actors/ActorProperties.h"
#include "actors/BaseActor.h"
#include "anim/asAnimationMixer.h"
#include "controllers/ControllerActorPlayer.h"
#include "controllers/ControllerWeapon.h"
#include "controllers/PlayerAbilityLink.h"
#include "controllers/PlayerReplayLink.h"
#include "foundation/SessionManager.h"
#include "input/GuiHost.h"
#include "input/KeyBindings.h"
#include "scene/TrackObject.h"
#include "world/World.h"

namespace {

// Yaw is kept in radians, so half a turn is pi.
constexpr float kHalfTurn = 3.14159265f;
constexpr float kTurn180Rate = 8.0f;
// Auto-framing from the key: rate, reach, along the hunter-sense path, no bots, blocking input.
constexpr float kAutoframeRate = 15.0f, kAutoframeDistance = 50.0f;

// The profile's key of each action that a player may rebind.
struct ProfileKey {
    const char* action;
    int32_t index;
};
// The index is stored with each action because the profile's numbering has gaps: Sprint is 7 but
// LeanLeft is 15. The position in this table means nothing to the profile, so rows can be
// reordered freely, but each name must keep its index.
constexpr ProfileKey kProfileKeys[] = {
    {"Forward", 0}, {"Backward", 1}, {"StrafeLeft", 2}, {"StrafeRight", 3}, {"Jump", 4},
    {"Crouch", 5},  {"Interact", 6}, {"Sprint", 7},     {"LeanLeft", 15}, {"LeanRight", 16},
};

}  // namespace

// ---- Step 11b: the actions of a frame

void csControllerActorPlayer::AdvanceAbilities(float dt)
{
    AdvanceInteraction(dt);
    ActorProperties* properties = Properties();
    if (properties && ActionValue(PlayerAction::NightVision) != 0.0f) properties->NightVisionSwitch(false, true);
    if (m_human_actor && ActionValue(PlayerAction::FlashLight) != 0.0f) {
        tvk::PlayerAbilityLink& link = tvk::PlayerAbilityLink::Get();
        if (link.HasFlashlight(*m_human_actor)) link.SwitchFlashlight(*m_human_actor);
    }
    // Both automatic camera moves, this one and the half turn below, need their own enable flag
    // and are held back while a rail is active.
    if (ActionValue(PlayerAction::Autoframe) != 0.0f && m_autoframe_enabled && !IsRailActive())
        Autoframe(kAutoframeRate, kAutoframeDistance, true, false, true);
    // Set on every call, with false as well as true, so letting go of the key ends the breath hold
    // without a separate release event.
    if (properties) properties->SetHoldingBreath(ActionValue(PlayerAction::HoldBreath) != 0.0f);
    // The target is relative to the present yaw and is not wrapped here: from a yaw of 0.5 the
    // turn aims at about 3.64.
    if (ActionValue(PlayerAction::Turn180) != 0.0f && m_turn180_enabled && !IsRailActive())
        startInterpolateYaw(m_camera_rotation.y + kHalfTurn, kTurn180Rate, true, false, true);
    AdvanceHunterSense();
}

void csControllerActorPlayer::AdvanceHunterSense()
{
    // Disabling the sense while it is on also switches it off here, on the next call. The key is
    // not read at all in this state.
    if (!m_huntersense_enabled) {
        if (m_hunter_sense_on) {
            if (IsSprinting()) Stop();
            TurnOffHS();
        }
        return;
    }
    if (!IsActionPressed(PlayerAction::HunterSense)) return;
    // The key is a toggle. Switching off comes before the cutscene and pause test, so that test
    // only blocks switching on.
    if (m_hunter_sense_on) {
        if (IsSprinting()) Stop();
        TurnOffHS();
        return;
    }
    World* world = BaseObject::GetWorld();
    if (TrackObject::IsCutscene() || (world && world->IsPaused())) return;
    if (IsSprinting()) Stop();
    if (ActorProperties* player = ActorProperties::getPlayerAP()) {
        player->TurnOnHS();
        // The flag is read back from the properties instead of being assumed true, so it stays
        // false if the sense did not come on.
        m_hunter_sense_on = player->IsTurnedOnHS();
    }
}

void csControllerActorPlayer::TurnOffHS()
{
    if (ActorProperties* player = ActorProperties::getPlayerAP()) player->TurnOffHS();
    // Cleared even when there are no player properties, so the controller never stays stuck in the
    // on state.
    m_hunter_sense_on = false;
}

void csControllerActorPlayer::PlayHudSound(uint32_t index)
{
    // The index is unsigned, so a negative number passed by a caller wraps to a huge value and is
    // rejected by the same test.
    if (index >= uint32_t(kHudSounds) || !m_human_actor) return;
    m_human_actor->PlayActorSound(m_hud_sounds[index]);
}

// ---- Defence

void csControllerActorPlayer::StartDefense(BaseActor* attacker, const VECTOR3& point, int32_t value, bool flag)
{
    if (m_human_actor) tvk::PlayerAbilityLink::Get().StartDefense(*m_human_actor, attacker, point, value, flag);
}

bool csControllerActorPlayer::IsPlayingDefense()
{
    // The defence state is not stored here; it is derived from the active weapon's mode, and
    // having no weapon counts as not defending.
    ControllerWeapon* weapon = GetActiveWeapon();
    return weapon && weapon->IsInModeType(kDefenceMode);
}

// ---- Input masking and key bindings

void csControllerActorPlayer::SetMaskInput(bool mask)
{
    // Cleared both when masking and when unmasking, so movement input gathered before the switch
    // does not carry over.
    m_input_xz_velocity = VECTOR3(0.0f, 0.0f, 0.0f);
    csControllerActor::SetMaskInput(mask);
    if (!IsThirdPersonCombatActive()) Stop();
}

void csControllerActorPlayer::LoadBindings(const char* file, const char* section)
{
    // The file's bindings must be loaded first, because the profile's keys are then written over
    // them.
    csBaseController::LoadBindings(file, section);
    tvk::GuiHost& host = tvk::GuiHost::Get();
    const int32_t schema = host.GetControlSchema(0);
    const int32_t schemaMP = host.GetControlSchemaMP(0);
    // An out-of-range schema leaves the current one in place. With 3 schemas, 0 to 2 are accepted,
    // while -1 and 3 are ignored.
    if (schema >= 0 && schema < GetSchemasCount()) m_active_schema = schema;
    if (schemaMP >= 0 && schemaMP < GetSchemasCount()) m_active_schema_mp = schemaMP;
    OverwriteBindingsWithProfile();
}

void csControllerActorPlayer::OverwriteBindingsWithProfile()
{
    tvk::GuiHost& host = tvk::GuiHost::Get();
    // Without player data the bindings from the file stay as loaded.
    if (!host.HasPlayerData()) return;
    // Every schema receives the same profile keys, not just the active one; empty slots are
    // skipped.
    for (csKeyBindings* bindings : m_bindings) {
        if (!bindings) continue;
        for (const ProfileKey& key : kProfileKeys)
            bindings->OverwriteAction(key.action, host.GetPlayerKeyBinding(0, key.index));
    }
}

// ---- Special animations of the first-person hands

namespace {

asAnimationMixer* HandsMixer(Actor* actor)
{
    // Returns null without an actor, and the callers below test for it before using the mixer.
    return actor ? tvk::PlayerAbilityLink::Get().GetHandsMixer(*actor) : nullptr;
}

}  // namespace

int32_t csControllerActorPlayer::LoadSpecialAnim(const char* name)
{
    asAnimationMixer* mixer = HandsMixer(m_human_actor);
    // A missing mixer or a null name gives 0.
    return mixer && name ? mixer->LoadSpecialAnimation(name) : 0;
}

int32_t csControllerActorPlayer::GetSpecialIndex(const char* name)
{
    asAnimationMixer* mixer = HandsMixer(m_human_actor);
    return mixer && name ? mixer->GetSpecialAnimationIndex(name) : 0;
}

bool csControllerActorPlayer::PlaySpecialAnim(int32_t layer, int32_t index, bool pinPosCollision)
{
    asAnimationMixer* mixer = HandsMixer(m_human_actor);
    // The mixer reports success as a positive number. Writing the test as "not greater than zero"
    // also treats NaN as a failure. On any failure the collision pin keeps its earlier setting.
    if (!mixer || !KnowsSpecialAnim(index) || !(mixer->PlaySpecialAnimation(layer, index) > 0.0f)) return false;
    SetPinPosCollision(pinPosCollision);
    return true;
}

bool csControllerActorPlayer::PlaySpecialAnimEx(int32_t layer, int32_t index, bool pinPosCollision, float a, float b,
                                                float c)
{
    asAnimationMixer* mixer = HandsMixer(m_human_actor);
    if (!mixer || !KnowsSpecialAnim(index) || !(mixer->PlaySpecialAnimationEx(layer, index, a, b, c, true) > 0.0f))
        return false;
    // As in PlaySpecialAnim, the pin changes only once the animation has really started.
    SetPinPosCollision(pinPosCollision);
    return true;
}

bool csControllerActorPlayer::IsPlayingSpecial()
{
    asAnimationMixer* mixer = HandsMixer(m_human_actor);
    return mixer && mixer->IsPlayingSpecial();
}

// ---- Replay state

void csControllerActorPlayer::StoreReplayState()
{
    if (!SessionManager::IsClient() || !IsLocalPlayer()) return;
    tvk::PlayerReplayLink& buffer = tvk::PlayerReplayLink::Get();
    // Nothing is stored during a replay, so the recorded slots are not overwritten while they are
    // being played back.
    if (buffer.IsReplaying()) return;
    if (ReplayState* slot = buffer.GetSlot(*m_actor))
        *slot = ReplayState{m_camera_rotation.x, m_camera_rotation.y, m_camera_rotation.z};
}

void csControllerActorPlayer::RestoreReplayState(const ReplayState* state)
{
    if (!state) return;
    // Mirrors the order used in StoreReplayState: x is pitch, y is yaw and z is roll. Both places
    // must change together.
    m_camera_rotation = VECTOR3(state->pitch, state->yaw, state->roll);
}
