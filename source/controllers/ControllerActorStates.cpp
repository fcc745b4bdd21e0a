// The state machine of csControllerActor: category lists of states and transitions, switching to
// a state's master clip, and change requests.
//
// Every state byte indexes a fixed category table of csActorAnimStates, so a state or request is
// checked against the dimensions before any look-up: a value outside its dimension (255 aside)
// refuses the whole switch or request and changes nothing.
#include <cmath>
#include <cstring>
#include <numbers>

#include "actors/BaseActor.h"
#include "anim/asActorAnimationMixer.h"
#include "controllers/ControllerActor.h"
#include "foundation/SessionManager.h"

namespace {

// Accepts kNone in every slot as "no value". Otherwise the value must be below the slot's count:
// with a count of 5, 0 to 4 pass and 5 fails. The slot itself is not checked here, so callers must
// do that first.
bool InDimension(int32_t slot, int32_t value)
{
    return value == csControllerActor::kNone ||
           (value >= 0 && value < csActorAnimStates::s_actor_anim_state_counts[slot]);
}

// Reads AAS_COUNT bytes, so a shorter array must not be passed.
bool IsValidState(const uint8_t* state)
{
    for (int32_t slot = 0; slot < AAS_COUNT; ++slot)
        if (!InDimension(slot, state[slot])) return false;
    return true;
}

// Every field 255 or within its slot's dimension; the turn is a direction step.
bool IsValidRequest(const sChangeStateStruct& r)
{
    return InDimension(AAS_MOVEMENT_TYPE, r.movementType) && InDimension(AAS_MOVE_DIRECTION, r.moveDirection) &&
           InDimension(AAS_MOVE_DIRECTION, r.turn) && InDimension(AAS_STAGE, r.stage) &&
           InDimension(AAS_AIM_TYPE, r.aimType) && InDimension(AAS_WEAPON_TYPE, r.weaponType) &&
           InDimension(AAS_ACTION_POS, r.actionPos);
}

bool IsTurn(int32_t turn) { return turn != 0 && turn != csControllerActor::kNone; }

// Hands `add` the categories of a state: slots that are not 255, the action position only in cover.
template <typename Add>
void ForEachStateCategory(const int32_t* const* tables, const uint8_t* state, Add&& add)
{
    for (int32_t slot = 0; slot < AAS_COUNT; ++slot) {
        if (state[slot] == csControllerActor::kNone) continue;
        // The stage is tested for kNone separately because 255 would otherwise compare as a cover
        // stage. An action position outside cover is dropped without making the state invalid.
        if (slot == AAS_ACTION_POS && (state[AAS_STAGE] == csControllerActor::kNone || state[AAS_STAGE] < ST_FIRST_COVER))
            continue;
        add(tables[slot][state[slot]]);
    }
}

}  // namespace

int32_t csControllerActor::RandomAnimation(int32_t count, const int32_t* categories) const
{
    const asAnimationDescriptor* descriptor = Descriptor();
    return descriptor ? descriptor->GetRandomAnimationIndex(count, categories) : -1;
}

// Writes at most one category per slot, so `out` needs room for AAS_COUNT entries. The bytes index
// the tables unchecked and the master category is not added; GatherMasterCategories does both the
// check and the adding.
int32_t csControllerActor::BuildCategoryIndices(const uint8_t* state, int32_t* out) const
{
    int32_t count = 0;
    if (!m_anim_states) return 0;
    ForEachStateCategory(m_anim_states->GetCategoryIndices(), state, [&](int32_t category) { out[count++] = category; });
    return count;
}

// Merges the master category and the state's own categories into `set`, keeping what the caller
// already put there. The last result is remembered, because the same state tends to be asked for
// repeatedly, as when CanSwitchToState is followed by SwitchToState.
bool csControllerActor::GatherMasterCategories(const uint8_t* state, asCategorySet& set) const
{
    if (!state || !m_anim_states) return false;
    static_assert(AAS_COUNT <= int32_t(sizeof(uint64_t)));
    // The state bytes are packed into one integer to serve as the memo's key. Starting from 0
    // keeps any bytes beyond AAS_COUNT equal, so equal states give equal keys.
    uint64_t bytes = 0;
    std::memcpy(&bytes, state, AAS_COUNT);
    MasterCategoriesMemo& memo = m_master_memo;
    const uint64_t serial = m_anim_states->GetIndicesSerial();
    // The serial is part of the key because the same state bytes may map to other categories once
    // the index tables change.
    if (memo.serial != serial || memo.state != bytes) {
        const int32_t master = NamedCategory(csActorAnimStates::NC_MASTER);
        // Gathered in a local, which no table read can alias: it stays in registers.
        asCategorySet local;
        // Validity is settled before any table is read. A refusal is remembered like a success, so
        // asking again for the same bad state costs one comparison.
        memo.valid = master >= 0 && IsValidState(state);
        if (memo.valid) {
            local.Add(master);
            ForEachStateCategory(m_anim_states->GetCategoryIndices(), state,
                                 [&](int32_t category) { local.Add(category); });
        }
        memo.serial = serial;
        memo.state = bytes;
        memo.set = local;
    }
    if (!memo.valid) return false;
    set.Merge(memo.set);
    return true;
}

// Answers by drawing a clip exactly as SwitchToState does, so the question takes part in the
// random sequence too. Adding or removing a call can change which clips a seeded run picks later.
bool csControllerActor::CanSwitchToState(const uint8_t* state)
{
    asCategorySet categories;
    if (!GatherMasterCategories(state, categories)) return false;
    const asAnimationDescriptor* descriptor = Descriptor();
    return descriptor && descriptor->GetRandomAnimationIndex(categories) >= 0;
}

bool csControllerActor::CanSwitchToState(int32_t slot, int32_t value)
{
    // The slot is tested first, since InDimension uses it as an array index.
    if (slot < 0 || slot >= AAS_COUNT || !InDimension(slot, value)) return false;
    uint8_t state[AAS_COUNT];
    std::memcpy(state, m_anim_state, sizeof(state));
    state[slot] = uint8_t(value);
    return CanSwitchToState(state);
}

// Starts a random master clip that fits the state, or keeps the playing one if it fits already;
// both answer true. False means that no mixer, descriptor, valid state or matching clip was found,
// and then neither the clip nor m_anim_state has changed.
bool csControllerActor::SwitchToState(const uint8_t* state, float rate)
{
    // The descriptor is the mixer's: without a mixer nothing is drawn.
    asActorAnimationMixer* mixer = Mixer();
    const asAnimationDescriptor* descriptor = mixer ? mixer->GetAnimationDescriptor().get() : nullptr;
    asCategorySet categories;
    if (!descriptor || !GatherMasterCategories(state, categories)) return false;
    // The clip is drawn before the playing one is weighed, even when the playing one fits and
    // nothing plays: seeded runs depend on the shared generator's sequence.
    const int32_t index = descriptor->GetRandomAnimationIndex(categories);
    if (index < 0) return false;

    const bool fits = descriptor->IsInCategories(mixer->GetPlayingAnimationIndex(), categories);
    // Keeping the playing clip returns before m_anim_state is written and before armed switch
    // parameters are used, so both stay as they were.
    if (fits && m_forced_replays <= 0) return true;
    // Each pending replay forces one restart. With 2 pending, the next two successful calls start
    // a clip even if the playing one fits, and the third may keep it. A switch that had to start a
    // clip anyway uses one up as well.
    if (m_forced_replays > 0) --m_forced_replays;

    if (SessionManager::IsMultiplayer()) {
        // A player's hit clip in last stand is not interrupted in multiplayer. The new state is
        // still recorded below and the call still succeeds.
        const bool lastStandHit = m_actor->IsPlayer() && IsLastStand() && IsPlayingHit();
        if (!lastStandHit) mixer->PlayAnimationF(asAnimationMixer::AM_MASTER, index, rate);
    } else if (m_switch_params_armed) {
        // The parameters serve one switch and are disarmed as they are used. Their multiplier
        // scales the caller's rate: a multiplier of 2 with a rate of 0.5 plays at 1.0. The
        // multiplayer branch comes first and leaves them armed.
        m_switch_params_armed = false;
        mixer->PlayAnimationExF(m_switch_params.rateMultiplier * rate, m_switch_params.timing1, m_switch_params.timing2,
                                m_switch_params.flag != 0, asAnimationMixer::AM_MASTER, index,
                                descriptor->GetAnimationDescription(index));
    } else {
        mixer->PlayAnimationF(asAnimationMixer::AM_MASTER, index, rate);
    }
    std::memcpy(m_anim_state, state, sizeof(m_anim_state));
    return true;
}

bool csControllerActor::SwitchToState(int32_t slot, int32_t value)
{
    if (slot < 0 || slot >= AAS_COUNT || !InDimension(slot, value)) return false;
    uint8_t state[AAS_COUNT];
    std::memcpy(state, m_anim_state, sizeof(state));
    state[slot] = uint8_t(value);
    return SwitchToState(state, 1.0f);
}

// Changes the recorded byte without playing anything. The next switch of a single slot builds on
// it, as it starts from a copy of m_anim_state.
bool csControllerActor::SetAnimState(int32_t slot, uint8_t value)
{
    if (slot < 0 || slot >= AAS_COUNT || !InDimension(slot, value)) return false;
    m_anim_state[slot] = value;
    return true;
}

// Holds the parameters until SwitchToState next starts a clip outside multiplayer. A second call
// before that replaces the first.
void csControllerActor::SetSwitchStateExParams(const sSwitchStateExParams& params)
{
    m_switch_params = params;
    m_switch_params_armed = true;
}

void csControllerActor::GetActualState(sChangeStateStruct& out) const
{
    out.movementType = m_anim_state[AAS_MOVEMENT_TYPE];
    out.moveDirection = m_anim_state[AAS_MOVE_DIRECTION];
    // The state has no turn slot, so the current state always reports no turn.
    out.turn = 0;
    out.stage = m_anim_state[AAS_STAGE];
    out.aimType = m_anim_state[AAS_AIM_TYPE];
    out.weaponType = m_anim_state[AAS_WEAPON_TYPE];
    out.actionPos = m_anim_state[AAS_ACTION_POS];
}

void csControllerActor::NormalizeCSS(sChangeStateStruct& r) const
{
    // Filled in before the direction is looked at, so "no movement type" on a standing actor
    // counts as a stopping request: the type becomes MT_STAND and a direction of 255 stays 255.
    if (r.movementType == kNone) r.movementType = m_anim_state[AAS_MOVEMENT_TYPE];
    // A stopping request keeps its direction (255: none).
    if (r.moveDirection == kNone && r.movementType != MT_STAND) r.moveDirection = m_anim_state[AAS_MOVE_DIRECTION];
    if (r.turn == kNone) r.turn = 0;
    if (r.stage == kNone) r.stage = m_anim_state[AAS_STAGE];
    if (r.aimType == kNone) r.aimType = m_anim_state[AAS_AIM_TYPE];
    if (r.weaponType == kNone) r.weaponType = m_anim_state[AAS_WEAPON_TYPE];
    if (r.actionPos == kNone) r.actionPos = m_anim_state[AAS_ACTION_POS];
}

// Expects a normalized request. The injury comes from the current state because a request carries
// none, and the turn is left out because it has no slot. A remaining 255 survives the cast to a
// byte.
void csControllerActor::BuildTransitionState(const sChangeStateStruct& r, uint8_t* out) const
{
    out[AAS_MOVEMENT_TYPE] = uint8_t(r.movementType);
    out[AAS_MOVE_DIRECTION] = uint8_t(r.moveDirection);
    out[AAS_STAGE] = uint8_t(r.stage);
    out[AAS_AIM_TYPE] = uint8_t(r.aimType);
    out[AAS_INJURY] = m_anim_state[AAS_INJURY];
    out[AAS_WEAPON_TYPE] = uint8_t(r.weaponType);
    out[AAS_ACTION_POS] = uint8_t(r.actionPos);
}

// Describes a transition clip by where it starts, looked up in the state tables, and where it
// ends, looked up in the transition tables. The latter have their own order: movement type, turn,
// direction, stage, aim, action position. The weapon type takes no part. `set` is changed only on
// success.
bool csControllerActor::GatherTransitionCategories(const sChangeStateStruct& from, const sChangeStateStruct& to,
                                                   asCategorySet& set) const
{
    const int32_t transition = NamedCategory(csActorAnimStates::NC_TRANSITION);
    if (!m_anim_states || transition < 0) return false;
    const int32_t* const* state = m_anim_states->GetCategoryIndices();
    const int32_t* const* target = m_anim_states->GetTransitionCategoryIndices();
    asCategorySet local = set;  // in registers, as above
    const auto add = [&](const int32_t* table, int32_t value) {
        // 255 adds nothing; any other value indexes the table unchecked, so both ends must have
        // been validated by the caller.
        if (value != kNone) local.Add(table[value]);
    };
    local.Add(transition);
    add(state[AAS_MOVEMENT_TYPE], from.movementType);
    add(state[AAS_STAGE], from.stage);
    add(state[AAS_AIM_TYPE], from.aimType);
    add(state[AAS_INJURY], m_anim_state[AAS_INJURY]);
    add(target[0], to.movementType);
    add(target[1], to.turn);
    add(target[3], to.stage);
    add(target[4], to.aimType);
    add(state[AAS_MOVE_DIRECTION], from.moveDirection);
    add(target[2], to.moveDirection);
    // Without a target action position, the one kept in m_switch_state_action_pos is used and
    // from.actionPos is ignored.
    if (to.actionPos == kNone) {
        add(state[AAS_ACTION_POS], m_switch_state_action_pos);
    } else {
        add(state[AAS_ACTION_POS], from.actionPos);
        add(target[5], to.actionPos);
    }
    set = local;
    return true;
}

int32_t csControllerActor::TransitionAnimation(const sChangeStateStruct& from, const sChangeStateStruct& to) const
{
    asCategorySet categories;
    if (!GatherTransitionCategories(from, to, categories)) return -1;
    const asAnimationDescriptor* descriptor = Descriptor();
    return descriptor ? descriptor->GetRandomAnimationIndex(categories) : -1;
}

int32_t csControllerActor::GetTransitionAnimationIndex(const sChangeStateStruct& request)
{
    // No clip of this system defines transition windows, so no timing category is appended.
    sChangeStateStruct current;
    GetActualState(current);
    return TransitionAnimation(current, request);
}

// Both ends come from the caller, so both are checked here. GetTransitionAnimationIndex starts
// from the actor's own state and leaves the check of its request to CanChangeState and
// ChangeState.
int32_t csControllerActor::GetTransitionAnimationIndexEx(const sChangeStateStruct& from, const sChangeStateStruct& to)
{
    if (!IsValidRequest(from) || !IsValidRequest(to)) return -1;
    return TransitionAnimation(from, to);
}

// Tries a request without playing anything. A transition clip alone is not enough: the target
// state must have a master clip, or the answer is CSRV_REFUSED. The answer is also kept in
// s_last_change_state_retval.
int32_t csControllerActor::CanChangeState(const sChangeStateStruct& request)
{
    int32_t result = CSRV_REFUSED;
    if (Descriptor() && m_anim_states && IsValidRequest(request)) {
        sChangeStateStruct normal = request;
        NormalizeCSS(normal);
        const int32_t transition = GetTransitionAnimationIndex(normal);
        uint8_t target[AAS_COUNT];
        BuildTransitionState(normal, target);
        if (CanSwitchToState(target)) result = transition >= 0 ? CSRV_TRANSITION : CSRV_CHANGED;
    }
    s_last_change_state_retval = result;
    return result;
}

// Carries out a request: the master clip of the target state starts first, then velocity, yaw and
// aim follow, and a transition clip is laid over it last if there is one. Any refusal comes before
// velocity, yaw and aim are touched.
int32_t csControllerActor::ChangeState(const sChangeStateStruct& request, bool noTransition, float speed)
{
    if (!Descriptor() || !m_anim_states || !IsValidRequest(request)) return CSRV_REFUSED;
    sChangeStateStruct normal = request;
    NormalizeCSS(normal);
    // Starts equal to the requested speed, so the playing rate is 1 unless the phase choice sets
    // another optimum.
    float optimal = speed;
    ChooseMovementPhase(normal.stage, normal.movementType, speed, optimal);

    // Must be drawn before SwitchToState, which overwrites the state that the transition starts
    // from.
    const int32_t transition = GetTransitionAnimationIndex(normal);
    uint8_t target[AAS_COUNT];
    BuildTransitionState(normal, target);
    float syncA = 0.0f, syncB = 0.0f;
    int32_t syncC = 0;
    bool synchronize = false;
    // The synchronization values are read while the old clip still plays and applied once the new
    // one has started. A change of stage or action position alone does not synchronize.
    if (target[AAS_MOVE_DIRECTION] != m_anim_state[AAS_MOVE_DIRECTION] ||
        target[AAS_AIM_TYPE] != m_anim_state[AAS_AIM_TYPE] || target[AAS_WEAPON_TYPE] != m_anim_state[AAS_WEAPON_TYPE] ||
        target[AAS_MOVEMENT_TYPE] != m_anim_state[AAS_MOVEMENT_TYPE])
        synchronize = GetSynchronizeAnimsParams(syncA, syncB, syncC);

    // Scales the clip to the wanted speed: 3 asked with an optimum of 2 plays at 1.5. An optimum
    // below 0.1 gives 1, which avoids dividing by zero or a tiny number.
    const float rate = optimal >= 0.1f ? speed / optimal : 1.0f;
    if (!SwitchToState(target, rate)) return CSRV_REFUSED;
    if (synchronize) SynchronizeAnims(syncA, syncB, syncC);

    // One turn step is 45 degrees, so a turn of 2 gives pi/2.
    const float turnAngle = float(normal.turn) * std::numbers::pi_v<float> / 4.0f;
    const bool jumping = IsPlayingJump();
    if (target[AAS_MOVEMENT_TYPE] != MT_STAND || jumping) {
        VECTOR3 direction = GetActualMovementDir();
        if (IsTurn(normal.turn)) {
            // Angles are measured from +z towards +x. Facing (0, 0, 1) with a turn of 2, the angle
            // is 0 + pi/2 and the new direction (1, 0, 0).
            const float a = std::atan2(direction.x, direction.z) + turnAngle;
            direction = VECTOR3(std::sin(a), 0.0f, std::cos(a));
        }
        // Looks at the request as it was given, not the normalized one: the caller's speed is used
        // when MT_MOVEMENT_0 was asked for by name, not when it was filled in from the current
        // state.
        m_input_xz_velocity = request.movementType == MT_MOVEMENT_0
                                  ? direction * speed
                                  : GetActualMovementSpeed(direction, target[AAS_MOVEMENT_TYPE]);
    } else {
        // The vertical part is left alone; only the horizontal motion stops.
        m_input_xz_velocity.x = 0.0f;
        m_input_xz_velocity.z = 0.0f;
    }
    // With no transition clip the yaw is turned here at once.
    if (transition < 0 && IsTurn(normal.turn)) Turn(m_yaw + turnAngle);
    if (target[AAS_AIM_TYPE] == AT_NOAIM) {
        if (asActorAnimationMixer* mixer = Mixer()) mixer->StopAim();
        m_aim_target_object = nullptr;
    }
    if (transition < 0 || noTransition) return CSRV_CHANGED;
    // The mixer needs no null check, as SwitchToState has just succeeded and it refuses without
    // one.
    Mixer()->PlayAnimationF(asAnimationMixer::AM_SLAVE, transition);
    m_pin_pos_collision = true;
    return CSRV_TRANSITION;
}
