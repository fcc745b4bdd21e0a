/*
 * Updates an AI-driven actor each frame and keeps the data its other behaviours read: bot speeds,
 * close-fight category indices and camera synchronisation flags. Template values come in through
 * ParseXMLElement; speeds that arrive before there is a states table wait in a pending table until
 * OnAnimDescChanged hands them over. The same callback refreshes the category indices from which
 * the close fight picks its clips. AdvanceTime runs the base class first, then recovery,
 * unanswered attacks and the walk to the player.
 */
#include "controllers/ControllerActorAI.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "actors/BaseActor.h"
#include "anim/asAbstractAnimableObject.h"
#include "anim/asActorAnimationMixer.h"
#include "files/XMLElement.h"
#include "foundation/CRC32.h"
#include "physics/PhyRaycast.h"
#include "physics/PhyWorld.h"
#include "objects/ControllableObject.h"
#include "world/World.h"

// Indexed by eCloseFightAIWeapon, so the order must follow the enum.
const char* const csControllerActorAI::s_cf_weapon_strings[CFW_COUNT] = {"no_weapon", "bayonet", "butt"};
// Indexed by eCloseFightAIAction in enum order: entry 3, attack_blocked_stand, belongs to
// CFA_ATTACK_BLOCKED_STAND. The last two entries name the opponent rather than an action.
// IsDoingCloseFight passes these strings to the mixer as well.
const char* const csControllerActorAI::s_cf_action_strings[CFA_COUNT] = {
    "attack_run",           "attack_stand",        "attack_ranged",        "attack_blocked_stand",
    "attack_blocked_run",   "attack_blocked_ranged", "attack_success_stand", "attack_success_run",
    "attack_success_ranged", "block",              "block_success_stand",  "block_success_run",
    "hit_stand",            "hit_run",             "close_fight_run",      "attacking_bot",
    "attacking_player"};

namespace {

// Camera synchronisation: within this distance the actor counts as arrived; a blocked way stops
// the synchronisation and leaves this speed for the next one.
constexpr float kCameraSyncArriveDistance = 0.1f;
constexpr float kCameraSyncBlockedSpeed = 1.0f;
constexpr uint32_t kCameraSyncRayFilter = 0x60004;

// An integer attribute read as "%i" (decimal, octal or hex).
bool IntAttribute(const XMLElement& element, const char* name, int32_t& value)
{
    const XMLAttribute* attribute = element.GetAttribute(name);
    int parsed = 0;
    // A missing or unreadable attribute returns false and leaves value as it was; "0x10" reads as
    // 16 and "010" as 8.
    if (!attribute || !attribute->GetValue() || std::sscanf(attribute->GetValue(), "%i", &parsed) != 1) return false;
    value = parsed;
    return true;
}

bool Named(const XMLElement& element, const char* name)
{
    return element.GetName() && std::strcmp(element.GetName(), name) == 0;
}

}  // namespace

void csControllerActorAI::Initialize(ControllableObject* object)
{
    csControllerActor::Initialize(object);
    // The allowed and fighting-player bits survive; just a running synchronisation is cancelled.
    m_flags &= uint8_t(~(kCameraSyncActive | kCameraSyncArrived));
    m_shot_rhythm.Reset();
    m_recover_animation = -1;
    m_hit_zone_category = -1;
}

void csControllerActorAI::ParseXMLElement(XMLElement* element)
{
    csControllerActor::ParseXMLElement(element);
    if (!element) return;
    for (XMLElement* child = element->GetFirstElement(); child; child = child->GetNextElement()) {
        // An entry counts only when all four attributes can be read; otherwise it is skipped
        // whole, so a missing index does not land in slot 0.
        if (Named(*child, "movement_speed_bot")) {
            int32_t type = 0, direction = 0, stage = 0;
            float speed = 0.0f;
            if (IntAttribute(*child, "movement_type", type) && IntAttribute(*child, "direction", direction) &&
                IntAttribute(*child, "stage", stage) && child->GetAttributeValue("speed", speed))
                scSetMovementSpeedBot(type, direction, stage, speed);
        } else if (Named(*child, "close_fight")) {
            child->GetAttributeValue("distance", m_close_fight_distance);
        } else if (Named(*child, "close_fight_run")) {
            child->GetAttributeValue("speed", m_close_fight_run_speed);
        }
    }
}

void csControllerActorAI::ResetState(bool replay)
{
    csControllerActor::ResetState(replay);
    // An arrived bit may stay set here; the next AdvanceCameraSync clears it, because the
    // synchronisation is no longer active.
    m_flags &= uint8_t(~kCameraSyncActive);
}

void csControllerActorAI::OnAnimDescChanged()
{
    csControllerActor::OnAnimDescChanged();
    HandOverPendingBotSpeeds();
    RefreshCloseFightCategories();
}

void csControllerActorAI::RefreshCloseFightCategories()
{
    // A negative index stands for a missing category and makes CloseFightAnimation give up.
    m_close_fight_category = CategoryIndex("close_fight");
    for (int32_t action = 0; action < CFA_COUNT; ++action)
        m_cf_action_categories[action] = CategoryIndex(s_cf_action_strings[action]);
    for (int32_t weapon = 0; weapon < CFW_COUNT; ++weapon)
        m_cf_weapon_categories[weapon] = CategoryIndex(s_cf_weapon_strings[weapon]);
}

// ---- Bot speeds ----------------------------------------------------------------------------------

int32_t csControllerActorAI::BotSpeedSlot(int32_t type, int32_t direction, int32_t stage)
{
    if (type < 0 || type >= kBotSpeedTypes || direction < 0 || direction >= kBotSpeedDirections || stage < 0 ||
        stage >= kBotSpeedStages)
        return -1;
    // Directions vary fastest, then types, then stages: type 2, direction 3, stage 1 gives (1 * 3
    // + 2) * 8 + 3 = 43. The highest slot is 239, the last of the 240 entries.
    return (stage * kBotSpeedTypes + type) * kBotSpeedDirections + direction;
}

void csControllerActorAI::scSetMovementSpeedBot(int32_t type, int32_t direction, int32_t stage, float speed)
{
    if (m_anim_states) {
        m_anim_states->SetMovementSpeedBot(type, direction, stage, speed);
        return;
    }
    const int32_t slot = BotSpeedSlot(type, direction, stage);
    // The negated comparison refuses NaN along with negative speeds.
    if (slot < 0 || !(speed >= 0.0f)) return;
    // The first stored speed fills the table with the defaults, because the hand-over writes every
    // slot; otherwise the speeds that were not set would be handed over as 0.
    if (!m_pending_bot_speeds) {
        m_pending_bot_speeds = std::make_unique<BotSpeedTable>();
        for (int32_t s = 0; s < kBotSpeedStages; ++s)
            for (int32_t t = 0; t < kBotSpeedTypes; ++t)
                for (int32_t d = 0; d < kBotSpeedDirections; ++d)
                    (*m_pending_bot_speeds)[size_t(BotSpeedSlot(t, d, s))] =
                        csActorAnimStates::GetDefaultMovementSpeedsBot(t, d, s);
    }
    (*m_pending_bot_speeds)[size_t(slot)] = speed;
}

void csControllerActorAI::HandOverPendingBotSpeeds()
{
    if (!m_pending_bot_speeds || !m_anim_states) return;
    for (int32_t s = 0; s < kBotSpeedStages; ++s)
        for (int32_t t = 0; t < kBotSpeedTypes; ++t)
            for (int32_t d = 0; d < kBotSpeedDirections; ++d)
                m_anim_states->SetMovementSpeedBot(t, d, s, (*m_pending_bot_speeds)[size_t(BotSpeedSlot(t, d, s))]);
    // Dropping the table makes the hand-over a single event, so a later descriptor change does not
    // put these values over speeds set directly since.
    m_pending_bot_speeds.reset();
}

float csControllerActorAI::GetMovementSpeed(int32_t type, int32_t direction, int32_t stage) const
{
    if (!m_anim_states) return 0.0f;
    asActorAnimationMixer* mixer = Mixer();
    // The run-up has one speed for all types, directions and stages. The initial -1 leaves this
    // override off, and so does 0.
    if (m_close_fight_run_speed > 0.0f && mixer && mixer->IsPlayingAnimation(1, "close_fight_run"))
        return m_close_fight_run_speed;
    return m_anim_states->GetMovementSpeedsBot(type, direction, stage);
}

float csControllerActorAI::GetDefaultMovementSpeed(int32_t type, int32_t direction, int32_t stage) const
{
    return m_anim_states ? csActorAnimStates::GetDefaultMovementSpeedsBot(type, direction, stage) : 0.0f;
}

// ---- Look-at extensions ----------------------------------------------------------------------------

void csControllerActorAI::LookAtEx(const VECTOR3& point)
{
    // Without a mixer the request is dropped, not kept for later.
    if (asActorAnimationMixer* mixer = Mixer()) mixer->LookAtEx(point);
}

void csControllerActorAI::LookAtEx(TransformObject* object)
{
    if (asActorAnimationMixer* mixer = Mixer()) mixer->LookAtEx(object);
}

void csControllerActorAI::StopLookAtEx()
{
    if (asActorAnimationMixer* mixer = Mixer()) mixer->StopLookAtEx();
}

bool csControllerActorAI::IsLookingAtEx()
{
    asActorAnimationMixer* mixer = Mixer();
    return mixer && mixer->IsLookingAtEx();
}

// ---- The frame -------------------------------------------------------------------------------------

void csControllerActorAI::SwitchCameraSync(bool on, float speed)
{
    if (on) {
        // Clearing the arrived bit makes the actor walk again instead of jumping to the player at
        // once. The request is stored even while synchronisation is not allowed, but the next
        // AdvanceCameraSync then discards it.
        m_flags = uint8_t((m_flags | kCameraSyncActive) & ~kCameraSyncArrived);
        m_camera_sync_speed = speed;
    } else {
        m_flags &= uint8_t(~(kCameraSyncActive | kCameraSyncArrived));
    }
}

void csControllerActorAI::AdvanceTime(float dt)
{
    csControllerActor::AdvanceTime(dt);
    AdvanceRecovery();
    AdvanceUnansweredAttack();
    AdvanceCameraSync(dt);
}

void csControllerActorAI::AdvanceCameraSync(float dt)
{
    if (!IsCameraSyncEnabled()) {
        m_flags &= uint8_t(~(kCameraSyncActive | kCameraSyncArrived));
        return;
    }
    asActorAnimationMixer* mixer = Mixer();
    asAbstractAnimableObject* animable = mixer ? mixer->GetAnimableObject() : nullptr;
    World* world = BaseObject::GetWorld();
    ControllableObject* player = world ? world->GetLocalPlayer() : nullptr;
    VECTOR3 pin;
    // When the pin or the player is not available the frame is skipped with the flags unchanged,
    // so the walk goes on once both are there.
    if (!animable || !player || !animable->GetAffineParts(CalcStringCRC32("pin_center"), &pin, nullptr)) return;
    VECTOR3 way = player->GetPosition() - pin;
    // The walk is horizontal; the actor's height is left alone.
    way.y = 0.0f;
    const float distance = mtLength(way);
    const float step = m_camera_sync_speed * dt;
    // At speed 20 and dt 0.05 the step is 1.0: from 3.0 away the actor moves a third of the way,
    // from 0.6 away all of it. Once arrived, it covers the whole gap in each frame and so keeps up
    // with the player. A distance of 0 counts as arrived, which keeps it out of the division
    // below.
    const bool arrives = HasCameraSyncArrived() || distance <= kCameraSyncArriveDistance || distance < step;
    const VECTOR3 move = arrives ? way : way * (step / distance);
    if (PhyWorld* physics = PhyWorld::GetExisting()) {
        // The ray looks twice as far as the move, so the actor stops before it reaches an
        // obstacle. Players are excluded, since the walk leads to one of them.
        PhyRaycastInput ray(m_position, m_position + move * 2.0f, kCameraSyncRayFilter, false, nullptr);
        for (int32_t i = 0; i < world->GetPlayerList().GetCount(); ++i)
            ray.AddExcludedObject(world->GetPlayerList()[i]);
        PhyRaycastOutput out;
        physics->WorldRayCast(ray, out);
        if (out.hit) {
            // The actor stays where it is for this frame, and the cleared bit ends the walk until
            // SwitchCameraSync turns it on again.
            m_flags &= uint8_t(~kCameraSyncActive);
            m_camera_sync_speed = kCameraSyncBlockedSpeed;
            return;
        }
    }
    if (arrives) m_flags |= kCameraSyncArrived;
    // The way was measured from the pin but is added to the actor's position, so on arrival the
    // pin, not the actor's origin, stands at the player's place.
    SetPosition(m_position + move, true);
}
