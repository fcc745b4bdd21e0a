/*
 * Drives a bot through a state machine whose state is the bot's action. Each tick AdvanceTime
 * sorts the target into a range class and runs the step for the current action; a step that sets
 * AIBA_NONE leaves the next decision to Choose on a later tick. The steps share m_timer_a as their
 * countdown, so whoever changes the action must consider what value it leaves there, while
 * m_timer_b belongs to the siege alone. Start must bind a bot first, because it fetches the
 * parameter block and fills the list of hint-point indices. Views of the target are read from
 * results stored in the hint points, which MarkStaleHintPoints asks to have refreshed.
 */
#include "ai/behaviour/AIHLBehaviourAnimalRangedAlerted.h"

#include <memory>

#include "actors/Animal.h"
#include "ai/behaviour/AI.h"
#include "ai/behaviour/AIBehaviour.h"
#include "ai/behaviour/AIBehaviourMoves.h"
#include "ai/behaviour/AIBot.h"
#include "ai/behaviour/AIHLAnimalMood.h"
#include "ai/behaviour/AIHintPoint.h"
#include "ai/navigation/PathFinder.h"
#include "ai/navigation/Zone.h"
#include "foundation/RndGen.h"
#include "foundation/scStream.h"
#include "objects/TransformObject.h"

namespace {

// The timers' draws, in seconds.
constexpr float kRangedChooseMin = 0.5f;
constexpr float kRangedChooseMax = 1.0f;
constexpr float kRangedSpotLeaveMin = 1.5f;
constexpr float kRangedSpotLeaveMax = 2.0f;
constexpr float kRangedReachCheck = 1.0f;
constexpr float kRangedReachCheckMin = 0.2f;
constexpr float kRangedReachCheckMax = 0.3f;
constexpr float kRangedSeekCheck = 0.5f;
constexpr float kRangedSeekSpread = 0.1f;
constexpr float kRangedWaitCheck = 0.5f;
// The target's presence from which it counts as seen, and how long the spot keeps it unseen.
constexpr uint8_t kRangedSeenPresence = 2;
// The first limit governs starting an attack and the longer one leaving it. With a presence time
// of 2 seconds Choose will not begin an attack, but a bot already attacking carries on.
constexpr float kRangedPresenceTime = 1.0f;
constexpr float kRangedSpotLostTime = 3.0f;
constexpr uint32_t kRangedWaitIdle = 0x10;
constexpr uint32_t kRangedRestIdle = 0;
constexpr uint8_t kRangedSearchMode = 1;

// Gives null when the actor is not an Animal, so callers must test the result before asking for a
// shooting range.
const Animal* RangedAnimal(const AIBot& bot) { return dynamic_cast<const Animal*>(bot.GetActor()); }

}  // namespace

bool AIHLBehaviourAnimalRangedAlerted::SaveState(scStream& stream)
{
    return stream.WriteFloat(m_timer_a) && stream.WriteFloat(m_timer_b);
}

// Both values go into locals first, so a failed read leaves the timers as they were. The order
// must match SaveState.
bool AIHLBehaviourAnimalRangedAlerted::LoadState(scStream& stream)
{
    float a = 0.0f;
    float b = 0.0f;
    if (!stream.ReadFloat(a) || !stream.ReadFloat(b)) return false;
    m_timer_a = a;
    m_timer_b = b;
    return true;
}

void AIHLBehaviourAnimalRangedAlerted::Start(AIBot* bot)
{
    // The list is freed before the base call, while GetBot() still gives the bot being released.
    if (!bot && GetBot()) GetBot()->GetHintPoints()->Free();
    AIHLBehaviour::Start(bot);
    if (!bot) return;
    SetBotAction(AIBA_NONE);
    m_timer_a = 0.0f;
    m_timer_b = 0.0f;
    m_block = FetchBlock(&AIMoodParams::animal_ranged_alerted);
    FillHintPoints();
}

// Keeps indices rather than pointers, so readers look each point up again and test it for null.
// Emptying the list first prevents duplicates when the mood starts again.
void AIHLBehaviourAnimalRangedAlerted::FillHintPoints()
{
    AIBot* bot = GetBot();
    SimpleListDynamic<int, 4, 0>* list = bot->GetHintPoints();
    list->Free();
    const AIEntitiesFunctions& entities = GetOwner()->GetEntities();
    const AIZone* zone = bot->GetZone();
    for (int32_t i = 0; i < entities.HintPoints_GetCount(); ++i) {
        const AIHintPoint* point = entities.HintPoints_Get(i);
        if (!point || point->getType() != AIHPT_RANGED) continue;
        if (zone && !zone->PointInZone(point->GetPosition())) continue;
        list->Add(i);
    }
}

void AIHLBehaviourAnimalRangedAlerted::SetParam(uint8_t code)
{
    if (code != AIHLP_RESET || !GetBot()) return;
    // A zero timer lets StepChoosing decide on its next tick instead of finishing an old
    // countdown.
    m_timer_a = 0.0f;
    SetBotAction(AIBA_CHOOSE_HINT_POINT);
}

void AIHLBehaviourAnimalRangedAlerted::AdvanceTime(float dt)
{
    AIBot* bot = GetBot();
    // When this call reports a handover nothing else may run in the tick. The target test that
    // follows keeps the steps from running without a target.
    if (!bot || ai_animal_mood::HandOverNewCommand(*GetOwner(), *bot)) return;
    if (!bot->GetTarget()) {
        ai_animal_mood::Roam(*GetOwner(), *bot);
        return;
    }
    const int range = RangeClass();
    switch (bot->GetAction()) {
    case AIBA_HINT_POINT_HIDDEN:
    case AIBA_HINT_POINT_VIEW: StepWalkToHintPoint(range); break;
    case AIBA_RUN_TO_CLOSE_COMBAT: StepAttackRun(); break;
    case AIBA_ATTACK_OPEN_SPACE: StepAttackFromSpot(range, dt); break;
    case AIBA_SEEK_HINT_POINT: StepSeekHintPoint(dt); break;
    case AIBA_IN_CLOSE_COMBAT: StepCloseCombat(); break;
    case AIBA_WAIT: StepWait(dt); break;
    case AIBA_SIEGE: StepSiege(dt); break;
    case AIBA_CHOOSE_HINT_POINT: StepChoosing(range, dt); break;
    case AIBA_IDLE: StepRest(dt); break;
    default: Choose(range); break;
    }
}

// Tests from the nearest class outwards, with strict comparisons. With a close range of 5, a
// shooting range of 20 and an active range of 40, distance 4 gives 3, 5 gives 2, 30 gives 1 and 40
// gives 0. An actor that is not an Animal never gets class 2.
int AIHLBehaviourAnimalRangedAlerted::RangeClass() const
{
    const AIBot* bot = GetBot();
    const TransformObject* target = bot ? bot->GetTarget() : nullptr;
    if (!target) return 0;
    const float distance = mtDistance(bot->GetPosition(), target->GetPosition());
    if (distance < m_block->close_fight_range) return 3;
    const Animal* animal = RangedAnimal(*bot);
    if (animal && distance < animal->GetShootingRange()) return 2;
    return distance < m_block->active_range ? 1 : 0;
}


void AIHLBehaviourAnimalRangedAlerted::Choose(int range)
{
    const AIBot* bot = GetBot();
    // Drawn before the choice because the waiting, resting and spot-attack steps all count this
    // timer down.
    m_timer_a = g_global_rnd.FloatRand(kRangedChooseMin, kRangedChooseMax);
    switch (range) {
    case 1: SetBotAction(AIBA_WAIT); break;
    case 3: StartAttack(); break;
    case 2:
        if (bot->GetEnemyPresence() < kRangedSeenPresence || bot->GetEnemyPresenceTime() >= kRangedPresenceTime) {
            SetBotAction(AIBA_WAIT);
        } else {
            SetBotAction(AIBA_ATTACK_OPEN_SPACE);
        }
        break;
    default: SetBotAction(AIBA_IDLE); break;
    }
}

// A walk ends early only for a target that came near; once it has ended the mood waits (no view
// on arrival) or attacks from there.
void AIHLBehaviourAnimalRangedAlerted::StepWalkToHintPoint(int range)
{
    const AIBot* bot = GetBot();
    const int32_t running = bot->GetBehaviourType();
    // Two behaviours count as walking: WalkTo uses the plain path, while StepChoosing's direct
    // approach to the target uses the dynamic one under the same view action.
    if (running == AIBT_PATH || running == AIBT_PATH_DYNAMIC) {
        // Only the action changes here; StepCloseCombat replaces the walk with the fight on the
        // next tick.
        if (range == 3) SetBotAction(AIBA_IN_CLOSE_COMBAT);
        return;
    }
    SetBotAction(bot->GetAction() == AIBA_HINT_POINT_HIDDEN ? AIBA_WAIT : AIBA_ATTACK_OPEN_SPACE);
}

// Follows the run begun by StartAttack through its behaviour status. A missing or failed run turns
// into an attack from where the bot stands; a finished one leads to close combat only if no bot is
// using that behaviour, otherwise to the siege.
void AIHLBehaviourAnimalRangedAlerted::StepAttackRun()
{
    const AIBehaviour* running = GetBot()->GetBehaviour();
    if (!running || running->GetStatus() == AIBS_FAILED) {
        SetBotAction(AIBA_ATTACK_OPEN_SPACE);
        m_timer_a = g_global_rnd.FloatRand(kRangedChooseMin, kRangedChooseMax);
    } else if (running->GetStatus() == AIBS_DONE) {
        if (GetOwner()->GetBehaviourUsage(AIBT_CLOSE_COMBAT_ANIMAL) == 0) {
            SetBotAction(AIBA_IN_CLOSE_COMBAT);
        } else {
            SetBotAction(AIBA_SIEGE);
            m_timer_a = 0.0f;
        }
    }
}

void AIHLBehaviourAnimalRangedAlerted::StepAttackFromSpot(int range, float dt)
{
    const AIBot* bot = GetBot();
    if (bot->GetBehaviourType() != AIBT_ATTACK_OPEN_SPACE_ANIMAL) GoToSpot();
    if (range == 2) {
        if (bot->GetEnemyPresence() < kRangedSeenPresence || bot->GetEnemyPresenceTime() > kRangedSpotLostTime) {
            SetBotAction(AIBA_WAIT);
            m_timer_a = g_global_rnd.FloatRand(kRangedSpotLeaveMin, kRangedSpotLeaveMax);
        }
    } else if (range == 3) {
        // With the target near, the bot keeps attacking from its spot until a path to the target
        // exists, and then Choose starts the run. The timer limits how often that search is made:
        // a draw of 0.25 gives 1.0 + 0.25 = 1.25 seconds.
        m_timer_a -= dt;
        if (m_timer_a > 0.0f) return;
        m_timer_a = kRangedReachCheck + g_global_rnd.FloatRand(kRangedReachCheckMin, kRangedReachCheckMax);
        if (TargetReachable()) SetBotAction(AIBA_NONE);
    } else {
        SetBotAction(AIBA_NONE);
    }
}

void AIHLBehaviourAnimalRangedAlerted::StepSeekHintPoint(float dt)
{
    if (GetBot()->GetBehaviourType() != AIBT_ATTACK_OPEN_SPACE_ANIMAL) GoToSpot();
    m_timer_a -= dt;
    if (m_timer_a > 0.0f) return;
    // The next check comes after 0.4 to 0.5 seconds, as the draw is subtracted.
    m_timer_a = kRangedSeekCheck - g_global_rnd.FloatRand(0.0f, kRangedSeekSpread);
    // A reachable target comes before a hint point. If neither is available, stale views are
    // marked so that a later check has fresh results to choose from.
    if (TargetReachable()) {
        SetBotAction(AIBA_NONE);
    } else if (const AIHintPoint* point = ChooseHintPoint()) {
        WalkTo(*point);
    } else {
        MarkStaleHintPoints();
    }
}

void AIHLBehaviourAnimalRangedAlerted::StepCloseCombat()
{
    AIBot* bot = GetBot();
    if (bot->GetBehaviourType() != AIBT_CLOSE_COMBAT_ANIMAL) {
        ai_animal_mood::SetTransition(*bot);
        GetOwner()->SetBehaviour(bot, AIBT_CLOSE_COMBAT_ANIMAL, kFightWord, bot->Settings_GetAttackMovementType());
        // Returning here means that feedback is read only once the close-combat behaviour is the
        // running one.
        return;
    }
    const int32_t feedback = bot->GetMostImportantFeedback();
    if (feedback == AIFM_BLOCKED) {
        StartAttack();
    } else if (feedback == AIFM_BREAK_OFF) {
        // This becomes the length of the siege, which StepSiege counts down.
        m_timer_a = GetOwner()->GetPlayerTracking().PlayerGetCloseCombatTime();
        SetBotAction(AIBA_SIEGE);
    }
}

void AIHLBehaviourAnimalRangedAlerted::StepWait(float dt)
{
    Ensure(AIBT_IDLE, kRangedWaitIdle);
    m_timer_a -= dt;
    if (m_timer_a > 0.0f) return;
    SetBotAction(AIBA_CHOOSE_HINT_POINT);
    // The half second lies between asking for fresh views below and StepChoosing reading them,
    // since ChooseHintPoint skips points whose results are too old.
    m_timer_a = kRangedWaitCheck;
    MarkStaleHintPoints();
}

// A blocked siege gives way to a wander round about for a while.
void AIHLBehaviourAnimalRangedAlerted::StepSiege(float dt)
{
    AIBot* bot = GetBot();
    // m_timer_b above zero means wandering. The siege timer runs on meanwhile: with 5 seconds left
    // in it and a new 15-second wander, the mood chooses again after 5 seconds and m_timer_b keeps
    // about 10, so a later siege resumes the wander first.
    m_timer_b -= dt;
    if (m_timer_b <= 0.0f) {
        m_timer_b = 0.0f;
        Ensure(AIBT_SIEGE_ANIMAL, kFightWord, bot->Settings_GetAttackMovementType());
        if (bot->GetMostImportantFeedback() == AIFM_BLOCKED) {
            m_timer_b = kSiegeWanderTime;
            // Leaves before m_timer_a is counted down, so the tick that finds the siege blocked
            // cannot also end it.
            return;
        }
    } else {
        Ensure(AIBT_RANDOM_PATH, ai_animal_mood::AttackMoveWord(*bot, kSiegeWanderBase));
    }
    m_timer_a -= dt;
    if (m_timer_a <= 0.0f) SetBotAction(AIBA_NONE);
}

void AIHLBehaviourAnimalRangedAlerted::StepChoosing(int range, float dt)
{
    m_timer_a -= dt;
    if (m_timer_a > 0.0f) return;
    if (range == 1 || range == 2) {
        if (const AIHintPoint* point = ChooseHintPoint()) {
            WalkTo(*point);
        } else if (TargetReachable()) {
            StartApproach();
            // Borrowing the view action makes StepWalkToHintPoint attack from wherever this
            // approach ends.
            SetBotAction(AIBA_HINT_POINT_VIEW);
        } else {
            SetBotAction(AIBA_SEEK_HINT_POINT);
        }
    } else if (range == 3) {
        StartAttack();
    } else {
        SetBotAction(AIBA_NONE);
    }
}

// Holds the bot idle while the target is beyond the active range. Choose draws the timer again
// each time, so the range is reconsidered about every 0.5 to 1 second.
void AIHLBehaviourAnimalRangedAlerted::StepRest(float dt)
{
    Ensure(AIBT_IDLE, kRangedRestIdle);
    m_timer_a -= dt;
    if (m_timer_a < 0.0f) SetBotAction(AIBA_NONE);
}

void AIHLBehaviourAnimalRangedAlerted::StartApproach()
{
    AIBot* bot = GetBot();
    GetOwner()->SetBehaviour(bot, AIBT_PATH_DYNAMIC, ai_animal_mood::AttackMoveWord(*bot, kApproachBase));
    // Sent after SetBehaviour so that it reaches the new path behaviour and not the one it
    // replaces.
    bot->SendBehaviourParamFloat(AIBC_ARRIVAL_RANGE, m_block->close_fight_switch_distance);
}

// Uses the same approach as StepChoosing, but with the in-sight condition added and under the run
// action, so that StepAttackRun judges how it ends.
void AIHLBehaviourAnimalRangedAlerted::StartAttack()
{
    AIBot* bot = GetBot();
    StartApproach();
    bot->SendBehaviourParam(AIBC_FINISH_IN_SIGHT_ONLY);
    SetBotAction(AIBA_RUN_TO_CLOSE_COMBAT);
    bot->EnableTPCCurrentAttack();
}

void AIHLBehaviourAnimalRangedAlerted::GoToSpot()
{
    AIBot* bot = GetBot();
    ai_animal_mood::SetTransition(*bot);
    GetOwner()->SetBehaviour(bot, AIBT_ATTACK_OPEN_SPACE_ANIMAL);
    if (const Animal* animal = RangedAnimal(*bot)) bot->SendBehaviourParamFloat(AIBC_MAX_DISTANCE, animal->GetShootingRange());
}

void AIHLBehaviourAnimalRangedAlerted::WalkTo(const AIHintPoint& point)
{
    AIBot* bot = GetBot();
    std::unique_ptr<AIPathResult> path = FindPathTo(point.GetPosition(), true);
    if (!path) {
        SetBotAction(AIBA_NONE);
        return;
    }
    // release() gives up this function's ownership of the path. The path is set before AIBT_PATH
    // starts, so the walk has it from the beginning.
    bot->SetPath(path.release(), false);
    ai_animal_mood::SetTransitionIfNotSet(*bot);
    GetOwner()->SetBehaviour(bot, AIBT_PATH, kHintWalkWord);
    bot->SendBehaviourParamFloat(AIBC_ARRIVAL_RANGE, kHintArrival);
    // The view at departure decides what happens on arrival: an attack with a view, a wait without
    // one.
    SetBotAction(HasViewOfTarget(point) ? AIBA_HINT_POINT_VIEW : AIBA_HINT_POINT_HIDDEN);
}

// Runs a whole path search, not confined to the zone, and discards the path. Its callers reach it
// only after a timer has run out; keep it out of per-tick code.
bool AIHLBehaviourAnimalRangedAlerted::TargetReachable() const
{
    const TransformObject* target = GetBot()->GetTarget();
    return target && FindPathTo(target->GetPosition(), false) != nullptr;
}

// Over the graph without weights, with the bot's own safe radius.
std::unique_ptr<AIPathResult> AIHLBehaviourAnimalRangedAlerted::FindPathTo(const VECTOR3& goal, bool inZone) const
{
    const AIBot* bot = GetBot();
    AIPathFunctions* functions = AIPathFunctions::GetInstance();
    if (!functions) return nullptr;
    functions->ClearPathgraphWeights();
    auto path = std::make_unique<AIPathResult>();
    const AIZone* zone = inZone ? bot->GetZone() : nullptr;
    const VECTOR3 from = bot->GetPosition();
    const int status =
        zone ? functions->FindPathInZone(from, goal, kSearchRadius, zone, *path, bot->GetSafeRadius(), kRangedSearchMode)
             : functions->FindPath(from, goal, kSearchRadius, *path, bot->GetSafeRadius(), kRangedSearchMode);
    // Any failure, including an empty path, becomes null, so callers need a single test and can
    // rely on at least one node.
    if (status != AIPFR_OK || path->result != AIPFR_OK || path->nodes.GetCount() == 0) return nullptr;
    return path;
}

// Drops points that are too near, occupied, claimed by another walker or out of date, then keeps
// one candidate with a view in range and one without. The second is used only if there is none of
// the first.
AIHintPoint* AIHLBehaviourAnimalRangedAlerted::ChooseHintPoint() const
{
    AIBot* bot = GetBot();
    const AIEntitiesFunctions& entities = GetOwner()->GetEntities();
    const TransformObject* target = bot->GetTarget();
    AIHintPoint* viewing = nullptr;
    AIHintPoint* fallback = nullptr;
    for (const int index : *bot->GetHintPoints()) {
        AIHintPoint* point = entities.HintPoints_Get(index);
        if (!point) continue;
        const VECTOR3 at = point->GetPosition();
        if (mtDistance2D(at, bot->GetPosition()) < kHintPointClearance) continue;
        if (GetOwner()->GetBotCloseToPoint(at, bot, kHintPointClearance) || EndOfRangedWalk(at)) continue;
        if (point->GetRaycastResult(nullptr) >= kHintResultAge) continue;
        // The range is measured from the hint point, not from the bot, since the attack will be
        // made from there.
        const bool sees = HasViewOfTarget(*point) && target &&
                          mtDistance(at, target->GetPosition()) < ShootingRange();
        // A reference to the pointer, so the assignment below updates the candidate of the
        // matching group.
        AIHintPoint*& chosen = sees ? viewing : fallback;
        // Earlier points are favoured. With three in a group the first is kept with chance 0.9 x
        // 0.9 = 0.81, the second with 0.09 and the third with 0.1.
        if (!chosen || g_global_rnd.FloatRand() < kHintReplaceChance) chosen = point;
    }
    return viewing ? viewing : fallback;
}

// The points at the ends of the walks of the other ranged animals on their way to a hint point.
bool AIHLBehaviourAnimalRangedAlerted::EndOfRangedWalk(const VECTOR3& point) const
{
    AIBot* walkers[kMaxWalkers];
    int32_t count = GetOwner()->SelectBots(walkers, kMaxWalkers, AIHL_ANIMAL_RANGED_ALERTED, AIBT_PATH,
                                           AIBA_HINT_POINT_VIEW);
    // The second selection appends to the first within the remaining space: after 10 walkers it
    // may add at most 6. Direct approaches use the dynamic path and are not counted.
    count += GetOwner()->SelectBots(walkers + count, kMaxWalkers - count, AIHL_ANIMAL_RANGED_ALERTED, AIBT_PATH,
                                    AIBA_HINT_POINT_HIDDEN);
    for (int32_t i = 0; i < count; ++i) {
        const AIPathResult* path = walkers[i]->GetPath();
        if (!path || path->nodes.GetCount() == 0) continue;
        if (mtDistance2D(path->nodes[path->nodes.GetCount() - 1].position, point) < kHintPointClearance) return true;
    }
    return false;
}

// Only requests a new check; the results are read on a later pass. Points with recent results are
// left alone.
void AIHLBehaviourAnimalRangedAlerted::MarkStaleHintPoints() const
{
    const AIEntitiesFunctions& entities = GetOwner()->GetEntities();
    for (const int index : *GetBot()->GetHintPoints())
        if (AIHintPoint* point = entities.HintPoints_Get(index); point && point->GetRaycastResult(nullptr) > kHintResultAge)
            point->SetRaycastNeedCheck();
}

// Ignores the age of the result, so callers must have filtered out stale points first, as
// ChooseHintPoint does.
bool AIHLBehaviourAnimalRangedAlerted::HasViewOfTarget(const AIHintPoint& point) const
{
    uint8_t result = 0;
    point.GetRaycastResult(&result);
    return (result & AIHintPoint::kResultSeen) != 0;
}

float AIHLBehaviourAnimalRangedAlerted::ShootingRange() const
{
    const Animal* animal = RangedAnimal(*GetBot());
    return animal ? animal->GetShootingRange() : m_block->shooting_range;
}

// Leaves a running behaviour of the same type untouched, so it is not restarted every tick. The
// words are not compared either: going from waiting to resting keeps the idle that is already
// running, with its old word.
void AIHLBehaviourAnimalRangedAlerted::Ensure(AIBehaviourType type, uint32_t word, uint32_t second)
{
    AIBot* bot = GetBot();
    if (bot->GetBehaviourType() != type) GetOwner()->SetBehaviour(bot, type, word, second);
}

