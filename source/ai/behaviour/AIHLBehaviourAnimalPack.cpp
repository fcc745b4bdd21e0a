/*
 * Steps a pack predator through its hunt: the bot's current action selects one handler, which lets
 * the running move go on or replaces it with a run, a stay, circling or a fight. AdvanceTime first
 * brings the player snapshot and the attack clock up to date, then RunAction dispatches, and an
 * action without a handler goes to Decide, which picks by the bot's zone round the player. The
 * attack and watch timers and the last phase are shared by the states, so changing one in a
 * handler affects what later states do. Nothing moves until Start has fetched the parameter block.
 */
#include "ai/behaviour/AIHLBehaviourAnimalPack.h"

#include <algorithm>

#include "actors/BaseActor.h"
#include "ai/behaviour/AI.h"
#include "ai/behaviour/AIBehaviour.h"
#include "ai/behaviour/AIBot.h"
#include "ai/behaviour/AIHLAnimalMood.h"
#include "ai/behaviour/AIHLAnimalRuns.h"
#include "foundation/RndGen.h"

namespace pack_geo = tvk::pack_geometry;
namespace pack_runs = tvk::animal_runs;

namespace {

// The player counts as re-aimed beyond these (squared distance, cosine of the turn).
constexpr float kPackReaimDistanceSq = 0.25f;
constexpr float kPackStayDistanceSq = 0.5f;
constexpr float kPackTurnCos = 0.9f;
// A bot fighting counts the pack's time without attack from this.
constexpr float kPackFightingTime = 0.1f;
// Timers of the stay and of circling.
constexpr float kPackUnreachableWatch = 5.0f;
constexpr float kPackUnreachableAttack = 6.0f;
constexpr float kPackWatchMin = 1.0f;
constexpr float kPackWatchMax = 3.0f;
constexpr float kPackCirclingTimer = 3.0f;
constexpr float kPackZigZagChance = 0.5f;
// A pack smaller than this has lone attacks and ends its circle runs early.
constexpr int32_t kPackSmallGroup = 3;
// Circle points from this index on are near enough to the player for the close-attack check.
constexpr int32_t kPackCircleNear = 2;
constexpr float kPackRunArrival = 1.0f;

}  // namespace

void AIHLBehaviourAnimalPack::AdvanceTime(float dt)
{
    AIBot* bot = GetBot();
    if (!bot || !m_params) return;
    if (ai_animal_mood::HandOverNewCommand(*GetOwner(), *bot)) return;
    // Everything the pack does is relative to the player.
    if (!Player()) return;
    AI* owner = GetOwner();
    AIPlayerTracking& tracking = owner->GetPlayerTracking();
    // The snapshot is stale once the pack changed, the player moved more than 0.5 (0.25 squared)
    // from it, or he turned by more than about 26 degrees (cosine 0.9).
    const bool reaimed = owner->GetPackRegistry().WasChanged(kPackId) ||
                         !tracking.PlayerTrackingInfoTest(&m_snapshot, kPackReaimDistanceSq, kPackTurnCos);
    if (reaimed) tracking.PlayerTrackingInfoInit(&m_snapshot);
    // An attack by any bot counted here holds the clock at zero, so it does not measure this bot's
    // own pause.
    if (AttackingCount() > 0) {
        m_time_without_attack = 0.0f;
    } else {
        m_time_without_attack += dt;
    }
    // Derived anew each step from the number of bots in this mood, which is why it is missing from
    // the save record: two bots get the block's small-group delay, three get 999.
    m_lone_attack_delay = owner->GetHLBehaviourUsage(AIHL_ANIMAL_PACK) < kPackSmallGroup
                              ? m_params->time_between_attacks_small_group
                              : kNoLoneAttack;
    // A surround run that ends hands over to the stay, which runs in the same frame.
    if (RunAction(dt, reaimed)) RunAction(dt, reaimed);
}

bool AIHLBehaviourAnimalPack::RunAction(float dt, bool reaimed)
{
    // Only the surround run sets this. AdvanceTime ignores the result of the second pass, so a
    // step makes two passes at the most.
    bool again = false;
    switch (GetBot()->GetAction()) {
    case AIBA_RUN_TO_CLOSE_COMBAT: OnAttackRun(); break;
    case kActionFlee:
    case kActionSideRun:
        if (pack_runs::AnimalBehaviourEnded(GetBot())) SetBotAction(AIBA_NONE);
        // Checked after the end test, so a bot that arrives beside the player fights at once
        // instead of deciding on the next step.
        CloseAttackCheck();
        break;
    case kActionSurroundRun: OnSurroundRun(reaimed, &again); break;
    case kActionToFrontPoint: OnToFrontPoint(); break;
    case AIBA_IN_CLOSE_COMBAT: OnCloseCombat(); break;
    case kActionStay: OnStay(dt, reaimed); break;
    case kActionCircling: OnCircling(dt); break;
    case kActionCircleRun: OnCircleRun(); break;
    case kActionFrontPointWanted: OnFrontPointWanted(); break;
    default: Decide(); break;
    }
    return again;
}

void AIHLBehaviourAnimalPack::Decide()
{
    // Drawn on each decision, so a stay reached from here starts with a fresh wait; StartCircling
    // overwrites it with its own time.
    m_attack_timer = g_global_rnd.FloatRand(m_params->time_between_attacks_min, m_params->time_between_attacks_max);
    GetOwner()->GetPlayerTracking().PlayerTrackingInfoInit(&m_snapshot);
    switch (BotZone()) {
    case pack_geo::PZ_ATTACK:
        // A bot fresh from a fight must first surround or stay, which changes the last phase,
        // before it may attack from here. Until then the attack zone is handled like the near one.
        if (m_last_phase != AIBA_IN_CLOSE_COMBAT && AttackAllowed()) {
            VECTOR3 front;
            // The point found here only proves that one exists. It is dropped, and
            // OnFrontPointWanted searches again from where the bot stands then.
            if (BotInView() ||
                !pack_geo::FrontPoint(GetBot()->GetPosition(), View(), *m_params, GetOwner()->GetPathGraph(), &front))
                PackAttackRun();
            else
                SetBotAction(kActionFrontPointWanted);
            return;
        }
        [[fallthrough]];
    case pack_geo::PZ_NEAR:
    case pack_geo::PZ_UNSEEN:
        // The count includes this bot. With five members and two circling, three are left: at an
        // aggression count of 3 this bot circles, at 4 it runs to its surround point.
        if (MembersNotCircling() >= m_params->aggression_count) {
            StartCircling(kPackCirclingTimer);
        } else {
            SurroundRun(BotSurroundPoint());
        }
        return;
    case pack_geo::PZ_IN_VIEW:
        Stay();
        return;
    case pack_geo::PZ_PROHIBITED:
    case pack_geo::PZ_FAR:
        SurroundRun(BotSurroundPoint());
        return;
    }
}

void AIHLBehaviourAnimalPack::OnAttackRun()
{
    AIBot* bot = GetBot();
    const AIBehaviour* behaviour = bot->GetBehaviour();
    if (behaviour && behaviour->GetStatus() == AIBS_DONE) {
        // Asked again on arrival, because the permission may have gone while the bot was running.
        if (AttackAllowed()) {
            pack_runs::AnimalCloseCombat(bot);
            if (m_first_attack) {
                bot->SendBehaviourParam(AIBC_NO_SQUAWK);
                m_first_attack = false;
            }
            SetBotAction(AIBA_IN_CLOSE_COMBAT);
        } else {
            Stay();
            // A watch timer below zero makes the first step of the stay look at the zone at once.
            m_watch_timer = -1.0f;
        }
    } else if (!behaviour || behaviour->GetStatus() == AIBS_FAILED) {
        // The player cannot be reached from here: the pack member waits before it tries again.
        Stay();
        m_watch_timer = kPackUnreachableWatch;
        // The watch timer is a second shorter, so the zone is looked at again before the attack
        // timer can run out.
        m_attack_timer = kPackUnreachableAttack;
        if (BaseActor* actor = bot->GetActor()) actor->OnEvent(kCannotReachEvent, actor);
    }
}

void AIHLBehaviourAnimalPack::OnSurroundRun(bool reaimed, bool* again)
{
    AIBot* bot = GetBot();
    AI* owner = GetOwner();
    // The running path gets a new goal; the behaviour is not restarted.
    if (reaimed) SendPoint(BotSurroundPoint());
    m_last_phase = kActionSurroundRun;

    const int32_t busy = owner->GetBehaviourUsage(AIBT_PACK_STAY) + AttackingCount();
    // The flag allows one try per lull. The first step sets it and tests for an attack, later
    // steps skip the test, and once nobody stays or attacks it is cleared, so the step after that
    // may try again.
    if (m_attack_pending) {
        if (busy == 0) m_attack_pending = false;
    } else {
        m_attack_pending = true;
        // With a first attackers count of 2, a bot may break out of its run while one other is
        // busy, but not while two are. A bot that has already fought never attacks from here.
        if (AttackAllowed() && !m_has_attacked && busy < m_params->first_attackers_count) {
            ai_animal_mood::SetTransition(*bot);
            AttackOrFrontPoint();
            m_first_attack = true;
        }
    }

    // Fetched after the attack branch, since an attack run started there may have replaced the
    // surround run.
    const AIBehaviour* behaviour = bot->GetBehaviour();
    if (!behaviour || behaviour->GetStatus() == AIBS_DONE) {
        m_watch_timer = -1.0f;
        Stay();
        *again = true;
    } else if (behaviour->GetStatus() == AIBS_FAILED) {
        Stay();
        *again = true;
    }
    CloseAttackCheck();
}

void AIHLBehaviourAnimalPack::OnToFrontPoint()
{
    if (pack_runs::AnimalBehaviourEnded(GetBot())) {
        // The last phase is tested as in Decide, so a bot that has just fought does not go
        // straight into the next attack.
        if (m_last_phase != AIBA_IN_CLOSE_COMBAT && AttackAllowed()) {
            PackAttackRun();
        } else {
            SetBotAction(AIBA_NONE);
        }
    }
    CloseAttackCheck();
}

void AIHLBehaviourAnimalPack::OnCloseCombat()
{
    // Stays set until the next Start or load, and bars the bot from the early attack in
    // OnSurroundRun.
    m_has_attacked = true;
    m_time_without_attack = kPackFightingTime;
    if (!pack_runs::AnimalAttackEnded(GetBot())) return;
    // Set only when the fight is over. If no circle point is kept, the bot decides anew, and this
    // phase stops it from attacking again at once.
    m_last_phase = AIBA_IN_CLOSE_COMBAT;
    if (ComputeCircle()) {
        CircleRun(true);
    } else {
        SetBotAction(AIBA_NONE);
    }
}

void AIHLBehaviourAnimalPack::OnStay(float dt, bool reaimed)
{
    AIBot* bot = GetBot();
    m_watch_timer -= dt;
    if (!GetOwner()->GetPlayerTracking().PlayerTrackingInfoTest(&m_snapshot, kPackStayDistanceSq, kPackTurnCos) ||
        m_watch_timer <= 0.0f) {
        m_watch_timer = g_global_rnd.FloatRand(kPackWatchMin, kPackWatchMax);
        StayZoneChoice();
    }
    // The zone choice may have started a run or asked for a new decision; going on would overwrite
    // that action.
    if (bot->GetAction() != kActionStay) return;
    m_last_phase = kActionStay;
    if (reaimed) SendPoint(BotSurroundPoint());
    if (AttackAllowed() && AttackingCount() < m_params->attackers_count) {
        // The timer runs only while attacking is allowed and a place is free. With an attackers
        // count of 2 it counts down beside one attacker and stands still beside two.
        m_attack_timer -= dt;
        if (m_attack_timer <= 0.0f) AttackOrFrontPoint();
    } else if (m_time_without_attack > m_lone_attack_delay && AttackAllowed()) {
        PackAttackRun();
    }
}

void AIHLBehaviourAnimalPack::StayZoneChoice()
{
    AIBot* bot = GetBot();
    switch (BotZone()) {
    case pack_geo::PZ_ATTACK:
        // Without permission the bot keeps staying and looks again when the watch timer next runs
        // out.
        if (AttackAllowed()) AttackOrFrontPoint();
        return;
    case pack_geo::PZ_IN_VIEW:
        return;
    case pack_geo::PZ_UNSEEN: {
        VECTOR3 side;
        const VECTOR3 surround = BotSurroundPoint();
        if (!pack_geo::SidePoint(bot->GetPosition(), surround, View(), *m_params, GetOwner()->GetPathGraph(), &side)) {
            SetBotAction(AIBA_NONE);
            return;
        }
        // The flag chooses the word of this side run and is kept for the next surround run, which
        // zig-zags too and then clears it.
        m_zig_zag = g_global_rnd.UnitRand() < kPackZigZagChance;
        GetOwner()->SetBehaviour(bot, AIBT_PATH_DYNAMIC, m_zig_zag ? kZigZagSideWord : kSideWord);
        bot->SendBehaviourParamFloat(AIBC_ARRIVAL_RANGE, kPackRunArrival);
        SetBotAction(kActionSideRun);
        SendPoint(side);
        return;
    }
    case pack_geo::PZ_PROHIBITED:
    case pack_geo::PZ_NEAR:
    case pack_geo::PZ_FAR:
        SetBotAction(AIBA_NONE);
        return;
    }
}

void AIHLBehaviourAnimalPack::OnCircling(float dt)
{
    m_attack_timer -= dt;
    // The timer is the shortest time spent circling. After it the count is tested on every step:
    // with five members and three circling, two are left, so at an aggression count of 3 this bot
    // goes back to deciding.
    if (m_attack_timer > 0.0f) return;
    if (MembersNotCircling() < m_params->aggression_count && GetBot()->GetBehaviour()) SetBotAction(AIBA_NONE);
}

void AIHLBehaviourAnimalPack::OnCircleRun()
{
    if (!pack_runs::AnimalBehaviourEnded(GetBot())) {
        if (m_circle_index >= kPackCircleNear) CloseAttackCheck();
        return;
    }
    // Points that were not kept are skipped: from index 1 with point 2 invalid, the run goes on to
    // point 3.
    int32_t next = m_circle_index + 1;
    while (next < pack_geo::kCirclePoints && !m_circle[size_t(next)].valid) ++next;
    // The run ends after the last point, or at the next arrival once the pack has fewer than three
    // members.
    if (next >= pack_geo::kCirclePoints || MemberCount() < kPackSmallGroup) {
        if (next < pack_geo::kCirclePoints) m_circle_index = next;
        SetBotAction(AIBA_NONE);
        return;
    }
    // The index must move first, as CircleRun takes its goal from it.
    m_circle_index = next;
    CircleRun(false);
    if (m_circle_index >= kPackCircleNear) CloseAttackCheck();
}

void AIHLBehaviourAnimalPack::OnFrontPointWanted()
{
    VECTOR3 front;
    AIBot* bot = GetBot();
    // The path is tried only when a point was found. If either fails the bot attacks directly, so
    // this action lasts a single step.
    if (pack_geo::FrontPoint(bot->GetPosition(), View(), *m_params, GetOwner()->GetPathGraph(), &front) &&
        pack_runs::AnimalPathToPoint(bot, front, kFrontPointWord)) {
        SetBotAction(kActionToFrontPoint);
    } else {
        PackAttackRun();
    }
}

// ---- Moves

void AIHLBehaviourAnimalPack::PackAttackRun()
{
    pack_runs::AnimalAttackRun(GetBot(), kAttackRunWord, m_params->attack_range, true);
}

void AIHLBehaviourAnimalPack::AttackOrFrontPoint()
{
    if (BotInView()) {
        PackAttackRun();
    } else {
        // Only the action changes: the running behaviour carries on until OnFrontPointWanted
        // replaces it.
        SetBotAction(kActionFrontPointWanted);
    }
}

void AIHLBehaviourAnimalPack::SurroundRun(const VECTOR3& point)
{
    uint32_t word = kSurroundWord;
    // The zig-zag goes before the last phase and is used up by this run, so the next one chooses
    // its word by phase again.
    if (m_zig_zag) {
        m_zig_zag = false;
        word = kZigZagSurroundWord;
    } else if (m_last_phase == AIBA_IN_CLOSE_COMBAT) {
        word = kSurroundAfterFightWord;
    } else if (m_last_phase == kActionSurroundRun) {
        word = kSurroundAgainWord;
    }
    GetOwner()->SetBehaviour(GetBot(), AIBT_PATH_DYNAMIC, word);
    SendPoint(point);
    SetBotAction(kActionSurroundRun);
    // With the timer at zero, the stay that follows this run looks at its zone on its first pass.
    m_watch_timer = 0.0f;
}

// The coordinates go to whichever behaviour the bot has now, so a caller that starts a new one
// must do so before calling this.
void AIHLBehaviourAnimalPack::SendPoint(const VECTOR3& point) const
{
    AIBot* bot = GetBot();
    bot->SendBehaviourParamFloat(AIBC_POINT_X, point.x);
    bot->SendBehaviourParamFloat(AIBC_POINT_Y, point.y);
    bot->SendBehaviourParamFloat(AIBC_POINT_Z, point.z);
}

// Leaves both timers alone; a caller that wants another wait sets them itself.
void AIHLBehaviourAnimalPack::Stay()
{
    GetOwner()->SetBehaviour(GetBot(), AIBT_PACK_STAY);
    SetBotAction(kActionStay);
}

// The attack timer doubles as the shortest circling time, which OnCircling counts down.
void AIHLBehaviourAnimalPack::StartCircling(float attackTimer)
{
    GetOwner()->SetBehaviour(GetBot(), AIBT_CIRCLING_ANIMAL);
    SetBotAction(kActionCircling);
    m_attack_timer = attackTimer;
}

// Needs m_circle filled and m_circle_index at a kept point, as ComputeCircle leaves them.
void AIHLBehaviourAnimalPack::CircleRun(bool transitionIfNotSet)
{
    AIBot* bot = GetBot();
    if (transitionIfNotSet) ai_animal_mood::SetTransitionIfNotSet(*bot);
    GetOwner()->SetBehaviour(bot, AIBT_PATH_DYNAMIC, kCircleRunWord);
    bot->SendBehaviourParamFloat(AIBC_ARRIVAL_RANGE, kPackRunArrival);
    SetBotAction(kActionCircleRun);
    SendPoint(m_circle[size_t(m_circle_index)].position);
}

// Replaces whatever move is running, so handlers call it last and its action wins over the one
// they have just set.
bool AIHLBehaviourAnimalPack::CloseAttackCheck()
{
    AIBot* bot = GetBot();
    const AIPathGraph* graph = GetOwner()->GetPathGraph();
    if (!pack_geo::CloseAttackPossible(bot->GetPosition(), View(), *m_params, AttackAllowed(), graph))
        return false;
    pack_runs::AnimalCloseCombat(bot);
    bot->SendBehaviourParam(AIBC_TURN_FIRST);
    if (m_first_attack) {
        bot->SendBehaviourParam(AIBC_NO_SQUAWK);
        m_first_attack = false;
    }
    SetBotAction(AIBA_IN_CLOSE_COMBAT);
    return true;
}

bool AIHLBehaviourAnimalPack::ComputeCircle()
{
    const int32_t first =
        pack_geo::CirclePoints(GetBot()->GetPosition(), View(), *m_params, GetOwner()->GetPathGraph(), &m_circle);
    // A negative result means that no point was kept. The index then keeps its old value and the
    // caller must choose another move.
    if (first < 0) return false;
    m_circle_index = first;
    return true;
}

// ---- What the geometry sees

const BaseActor* AIHLBehaviourAnimalPack::Player() const { return AI::GetWorldPlayer(); }

pack_geo::PackPlayerView AIHLBehaviourAnimalPack::View() const
{
    const BaseActor* player = Player();
    // The empty view only guards against null; AdvanceTime and SetParam test for a player before
    // they use the geometry.
    return player ? pack_geo::ViewOfPlayer(*player) : pack_geo::PackPlayerView();
}

pack_geo::PackZone AIHLBehaviourAnimalPack::BotZone() const
{
    return pack_geo::ZoneOf(GetBot()->GetPosition(), View(), *m_params);
}

bool AIHLBehaviourAnimalPack::BotInView() const
{
    return pack_geo::InAggressionView(GetBot()->GetPosition(), View(), *m_params);
}

VECTOR3 AIHLBehaviourAnimalPack::BotSurroundPoint() const
{
    const AIPackRegistry& registry = GetOwner()->GetPackRegistry();
    const VECTOR3 position = GetBot()->GetPosition();
    return pack_geo::SurroundPoint(View(), *m_params, registry.GetMemberCount(kPackId),
                         registry.FindMember(kPackId, GetBot()->GetIndex()), position);
}

bool AIHLBehaviourAnimalPack::AttackAllowed() const { return pack_runs::AnimalAttackAllowed(GetBot()); }

int32_t AIHLBehaviourAnimalPack::MemberCount() const { return GetOwner()->GetPackRegistry().GetMemberCount(kPackId); }

int32_t AIHLBehaviourAnimalPack::AttackingCount() const
{
    const AI* owner = GetOwner();
    // Runners are counted by action and fighters by behaviour, because a runner's behaviour is
    // still a path. Both numbers come from the AI and not from the pack registry.
    return owner->GetBehaviourUsage(AIBT_CLOSE_COMBAT_ANIMAL) + owner->GetHLActionUsage(AIBA_RUN_TO_CLOSE_COMBAT);
}

int32_t AIHLBehaviourAnimalPack::MembersNotCircling() const
{
    return MemberCount() - GetOwner()->GetBehaviourUsage(AIBT_CIRCLING_ANIMAL);
}
