/*
 * Keeps the bookkeeping of a point's use: one user bot with its controller, the reservations, the
 * waiting leave request and the command bits. Clearing a use leaves reservations and the leave
 * request alone, so they outlive a change of user; only initialising drops them. The choice of an
 * action position joins the controller's actual state with the point's stage and the caller's
 * overrides, then asks the controller which combinations it can animate.
 */
#include "ai/behaviour/AIPointBase.h"
#include "ai/navigation/AIActionPointStages.h"

#include <strings.h>

#include <cstring>

#include "foundation/RndGen.h"
#include "objects/ObjectTypes.h"

namespace {

// The aiming stances that count as entering to shoot.
constexpr int32_t kAimStageFirst = 1;
constexpr int32_t kAimStageLast = 2;
// The candidate draw takes the low 31 bits of the generator's word.
constexpr uint32_t kDrawMask = 0x7FFFFFFFu;

}  // namespace


AIPointBase::AIPointBase() { DeclarePointProperties(); }

AIPointBase::~AIPointBase() = default;

// Locks, the leave request and the enter position are left out on purpose of a per-use reset: they
// can be set while the point is free and must still hold for the next user.
void AIPointBase::ResetUse()
{
    m_user_bot = nullptr;
    m_controller = nullptr;
    m_use_stage = kUsePreparing;
    m_action_state = 0;
    m_pending_commands = 0;
    m_running_command = 0;
    m_transition_point = nullptr;
    m_command_timer = 0.0f;
    m_elapsed = 0.0f;
    m_move_initialised = false;
    m_animated_move_in = false;
}

void AIPointBase::Initialize()
{
    TransformObject::Initialize();
    ResetUse();
    m_start_position = VECTOR3(0.0f, 0.0f, 0.0f);
    m_move_direction = 0;
    m_leave_request = false;
    // Zeroing the count is enough, since the lock functions read no key at or beyond it.
    m_lock_count = 0;
    m_enter_position = GetPosition();
    m_last_distance = 0.0f;
    m_stall_time = 0.0f;
}

// Drops only the two pointers; the use stage, commands and locks keep their values until ResetUse
// or Initialize runs.
void AIPointBase::Reset()
{
    TransformObject::Reset();
    m_user_bot = nullptr;
    m_controller = nullptr;
}

void AIPointBase::Activate()
{
    // Set before the event, so a handler already finds the request standing.
    m_leave_request = true;
    OnEvent("OnActivate", this);
}

void AIPointBase::PrepareEnterPosition()
{
    m_enter_position = GetPosition();
    m_enter_action = kNoActionPos;
}

// Kinds are compared whole although their values are single bits: a combined 1 | 4 = 5 matches
// neither and is ignored.
EAIPointEventHandling AIPointBase::GetEventHandling(uint8_t kind)
{
    if (kind == AIPEK_NOT_VALID) return EAIPointEventHandling(m_not_valid_handling);
    if (kind == AIPEK_ACTIVATE) return EAIPointEventHandling(m_activate_handling);
    return AIPEH_IGNORE;
}

bool AIPointBase::NeedLeave()
{
    if (!m_user_bot) return false;
    const bool leave = m_leave_request;
    m_leave_request = false;
    return leave;
}

bool AIPointBase::HasTransitionAnimationPoint()
{
    return m_transition_point && m_transition_point->GetType() == OT_AI_ANIMATION_POINT &&
           m_transition_point->GetAnimationID() != -1;
}

bool AIPointBase::IsEnteringShoot() const
{
    // The "no action" value 255 lies above 31, so it does not count as an attack.
    const bool attack = m_enter_action >= kFirstAttackPos && m_enter_action <= kLastAttackPos;
    return attack || m_stage == kAimStageFirst || m_stage == kAimStageLast;
}

void AIPointBase::AddChangeState(sChangeStateStruct* dst, const sChangeStateStruct* src)
{
    if (!dst || !src) return;
    // 255 means "leave alone", while 0 is a real value and overwrites.
    auto take = [](int32_t& to, int32_t from) {
        if (from != kNoActionPos) to = from;
    };
    take(dst->movementType, src->movementType);
    take(dst->moveDirection, src->moveDirection);
    take(dst->turn, src->turn);
    take(dst->stage, src->stage);
    take(dst->aimType, src->aimType);
    take(dst->weaponType, src->weaponType);
    take(dst->actionPos, src->actionPos);
}

int32_t AIPointBase::GetRandomActionPos(sChangeStateStruct* current, sChangeStateStruct* extra, bool fallBack,
                                        bool keepMovement)
{
    if (m_actions == 0) return kNoActionPos;
    int32_t candidates[kActionPositions];
    int32_t count = 0;
    for (int32_t n = 0; n < kActionPositions; ++n)
        if (m_actions & (1u << n)) candidates[count++] = n;
    if (count == 0) return kNoActionPos;  // only attack bits set: no action position to enter in

    sChangeStateStruct from;
    if (m_controller) m_controller->GetActualState(from);
    AddChangeState(&from, current);
    // Clearing these after the merge also discards a movement that `current` supplied.
    if (!keepMovement) from.moveDirection = from.turn = kNoActionPos;

    sChangeStateStruct to{0, kNoActionPos, kNoActionPos, m_stage, 0, kNoActionPos, kNoActionPos};
    to.actionPos = candidates[(g_global_rnd.Rand() & kDrawMask) % uint32_t(count)];
    // Applied after the draw, so an action position in `extra` replaces the drawn one for the
    // first test.
    AddChangeState(&to, extra);

    auto has_transition = [&] { return m_controller && m_controller->GetTransitionAnimationIndexEx(from, to) != -1; };
    // Tests the first choice, then the candidates in ascending order. With bits 1 and 4 set, a
    // draw of 7 gives 7 % 2 = 1, so position 4; if that fails, 1 and 4 are tried before giving up,
    // which leaves 4 as the fallback.
    for (int32_t tried = 0; !has_transition(); ++tried) {
        if (tried == count) return fallBack ? to.actionPos : kNoActionPos;
        to.actionPos = candidates[tried];
    }
    return to.actionPos;
}

// ---- Locks

bool AIPointBase::SetLock(int32_t key)
{
    // The capacity test comes first, so with eight keys held even a key already in the table
    // answers false.
    if (m_lock_count >= kMaxLocks) return false;
    if (!IsLock(key)) m_lock_keys[m_lock_count++] = key;
    return true;
}

bool AIPointBase::Unlock(int32_t key)
{
    for (int8_t i = 0; i < m_lock_count; ++i) {
        if (m_lock_keys[i] != key) continue;
        // Keys 3, 5, 9 without 3 become 9, 5: an index used with GetLock may name another key
        // afterwards.
        m_lock_keys[i] = m_lock_keys[m_lock_count - 1];
        --m_lock_count;
        return true;
    }
    return false;
}

bool AIPointBase::IsLock(int32_t key) const
{
    for (int8_t i = 0; i < m_lock_count; ++i)
        if (m_lock_keys[i] == key) return true;
    return false;
}

int32_t AIPointBase::GetLock(int8_t i) const { return i >= 0 && i < m_lock_count ? m_lock_keys[i] : -1; }

// ---- Commands

void AIPointBase::AcceptCommand(eAIPointCommand bit)
{
    // Other bits stay pending: accepting 2 from pending 6 leaves 4 pending and 2 running.
    m_pending_commands &= ~bit;
    m_running_command = bit;
}

// ---- Pack names

const char* AIPointBase::GetActionsName(int32_t stage) { return AIActionPointStages::GetPackName(stage); }

const char* AIPointBase::getAnimationsPack() const { return GetActionsName(m_stage); }

void AIPointBase::setAnimationsPack(const char* name)
{
    if (!name) return;
    for (int32_t stage = 0; stage < kStageCount; ++stage) {
        const char* pack = GetActionsName(stage);
        // An empty name ends the search, so later slots are not compared.
        if (pack[0] == '\0') {
            m_stage = kDefaultStage;
            return;
        }
        if (strcasecmp(pack, name) == 0) {
            m_stage = stage;
            return;
        }
    }
}
