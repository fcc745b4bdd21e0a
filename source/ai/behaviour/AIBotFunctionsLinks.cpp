// Moves from the bot's base point to a point or cover linked from it, over the link's transition
// animation point when it has one, and patrols along the links.
#include "actors/BaseActor.h"
#include "ai/behaviour/AI.h"
#include "ai/behaviour/AIAnimationPoint.h"
#include "ai/behaviour/AIBehaviourMoves.h"
#include "ai/behaviour/AIBot.h"
#include "ai/behaviour/AIBotFunctions.h"
#include "ai/behaviour/AICoverPoint.h"
#include "ai/behaviour/AIPointBase.h"
#include "ai/navigation/PathFinder.h"
#include "foundation/RndGen.h"
#include "objects/ObjectTypes.h"
#include "world/World.h"

namespace {

// The orders here read the links of the bot's base point, settle on one linked point or cover, let
// the old one go and take the new one. A helper that does not loop puts the bot into the new
// point's behaviour at once; in the other cases a path is searched and walked. Apart from the
// patrol, the moves let the old point go before they search, so a failed search leaves a bot that
// has already given up its place. The public orders check base point and manager first, and the
// helpers rely on that.
constexpr int kMaxLinkCandidates = 8;
constexpr int kMaxPatrolCandidates = 16;
constexpr uint32_t kAnimationPointWord = 0x8;
// A patrol walks at the first stage.
constexpr uint32_t kPatrolWord = ai_flags::kSlow | ai_flags::kStage0;
// A cover that does not protect against the target costs this many times its distance.
constexpr float kUnprotectedCoverCost = 100.0f;

// A null helper means the link plays no transition: the point is then reached by path, with the
// bot's default move parameters.
struct LinkCandidate {
    AIPointBase* point = nullptr;
    AIAnimationPoint* helper = nullptr;
};

// Candidates keep the order of the links, so index 0 is the first link that qualified, which is
// also the choice when no other rule applies.
struct LinkCandidates {
    LinkCandidate items[kMaxLinkCandidates];
    int count = 0;
    void Add(AIPointBase* point, AIAnimationPoint* helper)
    {
        // A ninth qualifying link is dropped and can't be chosen.
        if (count < kMaxLinkCandidates) items[count++] = {point, helper};
    }
};

// The link's helper when it is an animation point that plays a transition.
AIAnimationPoint* AnimatingHelper(AIPointBase* base, int32_t link)
{
    BaseObject* object = base->GetLinkHelper(link);
    if (!object || object->GetType() != OT_AI_ANIMATION_POINT) return nullptr;
    auto* helper = dynamic_cast<AIAnimationPoint*>(object);
    // A disabled helper counts as none, which leaves the link itself open to a plain walk.
    if (!helper || !helper->getEnabled()) return nullptr;
    // A looping helper counts even without an animation: id -1 with the loop on returns the
    // helper, id -1 without it returns null.
    return helper->GetAnimationID() != -1 || helper->GetLoop() ? helper : nullptr;
}

// The type is compared before the cast, and an empty link gives null just as an object of another
// kind does.
AIPointBase* LinkedPointOfType(AIPointBase* base, int32_t link, uint32_t type)
{
    BaseObject* object = base->GetLinkedObject(link);
    if (!object || object->GetType() != type) return nullptr;
    return dynamic_cast<AIPointBase*>(object);
}

// A lock counts whoever holds it, the asking bot included. A cover locked for this bot as a
// neighbour of the one it holds is therefore not usable as its next one; BotPointLockedByOther is
// the milder test.
bool IsUsable(const AIPointBase* point) { return point->getEnabled() && !point->IsLocked() && !point->GetBot(); }

// An action point that is a path point is passed through, not held.
bool HeldWhenTaken(AIPointBase* point)
{
    return point->GetType() != OT_AI_ACTION_POINT || !point->IsPathPoint();
}

float DistanceSq(const AIBot* bot, const AIPointBase* point) { return mtDistanceSq(bot->GetPosition(), point->GetPosition()); }

// The mask drops the top bit, and the result lies between 0 and count - 1. The count must be above
// zero; the callers turn back on an empty list before they come here.
int RandomIndex(int count) { return int((g_global_rnd.Rand() & 0x7FFFFFFFu) % uint32_t(count)); }

// The candidate whose way from the bot leads most away from the player (the first without one).
int AwayFromPlayer(const AIBot* bot, const LinkCandidates& candidates)
{
    const World* world = World::GetWorld();
    const ControllableObject* player = world ? world->GetLocalPlayer() : nullptr;
    if (!player) return 0;
    const VECTOR3 from = bot->GetPosition();
    VECTOR3 to_player = player->GetPosition() - from;
    // Only the level direction counts, so a player on another floor does not distort the
    // comparison.
    to_player.y = 0.0f;
    to_player = Normalize(to_player);
    int best = 0;
    // A cosine of 1 points straight at the player, so any other way beats the start value. Ways at
    // 0.5, -0.2 and -0.9 give the third; equal ones keep the earlier link.
    float lowest = 1.0f;
    for (int i = 0; i < candidates.count; ++i) {
        VECTOR3 way = candidates.items[i].point->GetPosition() - from;
        way.y = 0.0f;
        const float cosine = mtDot(Normalize(way), to_player);
        if (cosine < lowest) {
            lowest = cosine;
            best = i;
        }
    }
    return best;
}

int ChooseNextPoint(const AIBot* bot, AIPointBase* base, const LinkCandidates& candidates)
{
    if (candidates.count == 1) return 0;
    // The rule belongs to the point being left, not to the candidates. A value other than these
    // two takes the first link that qualified.
    switch (base->getNextPointSelection()) {
    case AIBotFunctions::kNextPointAwayFromPlayer: return AwayFromPlayer(bot, candidates);
    case AIBotFunctions::kNextPointRandom: return RandomIndex(candidates.count);
    default: return 0;
    }
}

void LeaveNotice(AIBot* bot)
{
    // The notice goes out while the point's behaviour still runs; after the switch to AIBT_NONE it
    // would no longer reach it.
    AIBotFunctions::BotSendCustomParameter(bot, AIBotFunctions::kLeavePoint);
    if (AI* ai = bot->GetManager()) ai->SetBehaviour(bot, AIBT_NONE);
}

// Transition if unset, the leave notice to the point's behaviour, and the point let go.
void LeaveBasePoint(AIBot* bot)
{
    // The transition is settled first, while the bot still has its point and behaviour; the next
    // two calls take both away.
    AIBotFunctions::BotSetTransitionFromPoint(bot);
    LeaveNotice(bot);
    AIBotFunctions::BotUnlockBaseActionPointAndNearReset(bot);
}

void SetAction(AIBot* bot, uint8_t action)
{
    bot->SetAction(action);
    bot->ResetActionTime();
}

void TakeInPlace(AIBot* bot, const LinkCandidate& next)
{
    // Helper and point are set before the behaviour starts, since it is told to enter from the
    // animation point. Locking is left to the caller.
    bot->SetAnimationPoint(next.helper);
    bot->SetBaseActionPoint(next.point);
    bot->GetManager()->SetBehaviour(bot, AI::GetBehaviourTypeForPointType(next.point->GetType()),
                                    AIBC_ENTER_FROM_ANIMATION_POINT);
    SetAction(bot, AIBA_AT_POINT);
}

void WalkTo(AIBot* bot, const LinkCandidate& next, AIPathResult* path)
{
    bot->SetBaseActionPoint(next.point);
    bot->SetAnimationPoint(next.helper);
    // The path is handed over to the bot here; the callers do not free it.
    bot->SetPath(path, true);
    // A helper that gets this far loops, because the callers send the others to TakeInPlace.
    const uint32_t word = next.helper ? kAnimationPointWord : AIBotFunctions::BotGetDefaultMoveParameters(bot);
    bot->GetManager()->SetBehaviour(bot, AIBT_PATH, word);
}

bool MoveToPoint(AIBot* bot, const LinkCandidate& next, bool alwaysLock)
{
    LeaveBasePoint(bot);
    // The order for a named point locks even a path point, while the order that picks for itself
    // leaves it unlocked.
    const bool lock = alwaysLock || HeldWhenTaken(next.point);
    if (next.helper && !next.helper->GetLoop()) {
        if (lock) next.point->SetLock(bot->GetIndex());
        TakeInPlace(bot, next);
    } else {
        AIPathResult* path = AIBotFunctions::BotFindPath(bot, next.point->GetPosition(), false, false);
        // This false comes after the old point was let go and the behaviour cleared, so the caller
        // can't carry on as if nothing had happened.
        if (!path) return false;
        // Locked only once a path exists, so a failed search leaves no lock behind.
        if (lock) next.point->SetLock(bot->GetIndex());
        WalkTo(bot, next, path);
        // The parameter goes to the running behaviour, so it has to follow WalkTo, which starts
        // the path.
        bot->SendBehaviourParamFloat(AIBC_ARRIVAL_DISTANCE, next.point->GetEnterDistance(bot));
        SetAction(bot, AIBA_MOVE_TO_POINT);
    }
    bot->SetLastUsedCover(-1);
    return true;
}

// The cover taken in place over a transition that does not loop, else walked to; without a way
// there the bot stays without point and behaviour.
void MoveToCover(AIBot* bot, const LinkCandidate& next)
{
    AIPointBase* cover = next.point;
    if (next.helper && !next.helper->GetLoop()) {
        AIBotFunctions::BotLockCoverAndNear(bot, cover);
        TakeInPlace(bot, next);
        bot->SetLastUsedCover(cover->GetIndex());
        return;
    }
    // The way in must be prepared before it is read as the path's goal.
    cover->PrepareEnterPosition();
    AIPathResult* path = AIBotFunctions::BotFindPath(bot, cover->GetEnterPosition(), false, false);
    // The cover is not locked yet and stays free for others. The callers report the move as made
    // all the same.
    if (!path) return;
    AIBotFunctions::BotLockCoverAndNear(bot, cover);
    WalkTo(bot, next, path);
    SetAction(bot, AIBA_MOVE_TO_POINT);
    bot->SetLastUsedCover(cover->GetIndex());
}

// The base point's outgoing links to enabled covers, over animating helpers (or none, when asked).
LinkCandidates LinkedCovers(AIPointBase* base, bool allowNoAnimation, bool usableOnly)
{
    LinkCandidates candidates;
    for (int32_t i = 0; i < base->GetLinkedObjectsCount(); ++i) {
        // A negative direction marks a link that only leads to this point.
        if (base->GetLinkDirection(i) < 0) continue;
        AIPointBase* cover = LinkedPointOfType(base, i, OT_AI_COVER_STATIC);
        // Without usableOnly, locked or occupied covers enter the list too and take up its room;
        // BotFromPointToCover filters them itself and may fall back on them.
        if (!cover || !cover->getEnabled() || (usableOnly && !IsUsable(cover))) continue;
        AIAnimationPoint* helper = AnimatingHelper(base, i);
        if (helper || allowNoAnimation) candidates.Add(cover, helper);
    }
    return candidates;
}

}  // namespace

bool AIBotFunctions::BotFromPointToPoint(AIBot* bot, bool)
{
    AIPointBase* base = bot->GetBaseActionPoint();
    if (!base || !bot->GetManager()) return false;
    LinkCandidates candidates;
    for (int32_t i = 0; i < base->GetLinkedObjectsCount(); ++i) {
        if (base->GetLinkDirection(i) < 0) continue;
        AIPointBase* point = LinkedPointOfType(base, i, OT_AI_ACTION_POINT);
        if (point && IsUsable(point)) candidates.Add(point, AnimatingHelper(base, i));
    }
    // Nothing has been let go yet, so the bot keeps its point on this false.
    if (candidates.count == 0) return false;
    return MoveToPoint(bot, candidates.items[ChooseNextPoint(bot, base, candidates)], false);
}

bool AIBotFunctions::BotFromPointToPoint(AIBot* bot, AIPointBase* point)
{
    AIPointBase* base = bot->GetBaseActionPoint();
    if (!base || !point || !bot->GetManager()) return false;
    // The link's direction is not checked here, unlike in the order that picks for itself.
    const int32_t link = base->FindLinkedObject(point->GetID());
    if (link < 0 || point->GetType() != OT_AI_ACTION_POINT || !IsUsable(point)) return false;
    return MoveToPoint(bot, {point, AnimatingHelper(base, link)}, true);
}

bool AIBotFunctions::BotFromPointToCover(AIBot* bot, bool allowNoAnimation, bool allowNoTarget)
{
    AIPointBase* base = bot->GetBaseActionPoint();
    const TransformObject* target = bot->GetTarget();
    if (!base || !bot->GetManager() || (!target && !allowNoTarget)) return false;
    const LinkCandidates candidates = LinkedCovers(base, allowNoAnimation, false);
    if (candidates.count == 0) return false;
    int best = -1;
    float lowest = 0.0f;
    for (int i = 0; i < candidates.count; ++i) {
        auto* cover = dynamic_cast<AICoverBase*>(candidates.items[i].point);
        if (!cover || !IsUsable(cover) || !cover->CanUseFreeAI()) continue;
        float cost = DistanceSq(bot, cover);
        if (target && cover->CheckValidity(target->GetPosition()) != AIPV_VALID) {
            // When a target is required, a cover that does not protect against it is out
            // altogether.
            if (!allowNoTarget) continue;
            // The cost is a squared distance, so the factor weighs like ten times the way. An
            // unprotected cover 2 m off costs 400: it loses to a protecting one at 19 m (361) and
            // beats one at 21 m (441).
            cost *= kUnprotectedCoverCost;
        } else if (!target && !allowNoTarget) {
            continue;
        }
        if (best < 0 || cost < lowest) {
            best = i;
            lowest = cost;
        }
    }
    if (best < 0) {
        if (!allowNoTarget) return false;
        // Reached when no candidate passed the filter, so the pick may be a cover that is locked,
        // occupied or closed to free AI.
        best = RandomIndex(candidates.count);
    }
    LeaveBasePoint(bot);
    MoveToCover(bot, candidates.items[best]);
    return true;
}

// A target is demanded, but the covers are not tested against it: the nearest usable one wins by
// distance alone, with or without a helper.
bool AIBotFunctions::BotMoveOnToNearestCover(AIBot* bot)
{
    AIPointBase* base = bot->GetBaseActionPoint();
    if (!base || !bot->GetTarget() || !bot->GetManager()) return false;
    const LinkCandidates candidates = LinkedCovers(base, true, true);
    if (candidates.count == 0) return false;
    int nearest = 0;
    for (int i = 1; i < candidates.count; ++i)
        if (DistanceSq(bot, candidates.items[i].point) < DistanceSq(bot, candidates.items[nearest].point)) nearest = i;
    // Unlike LeaveBasePoint, this way out sets no transition from the point.
    LeaveNotice(bot);
    BotUnlockBaseActionPointAndNearReset(bot);
    MoveToCover(bot, candidates.items[nearest]);
    return true;
}

// Locks and validity are not tested here; BotRunToBetterCover has checked both before it calls.
bool AIBotFunctions::BotFromPointToCover(AIBot* bot, AIPointBase* cover)
{
    AIPointBase* base = bot->GetBaseActionPoint();
    if (!base || !cover || !cover->getEnabled() || !bot->GetTarget() || !bot->GetManager()) return false;
    AIAnimationPoint* helper = nullptr;
    for (int32_t i = 0; i < base->GetLinkedObjectsCount() && !helper; ++i) {
        if (base->GetLinkedObject(i) != cover) continue;
        BaseObject* object = base->GetLinkHelper(i);
        if (object && object->GetType() == OT_AI_ANIMATION_POINT) helper = dynamic_cast<AIAnimationPoint*>(object);
    }
    // The bot is still untouched, which lets BotRunToBetterCover go on to a path of its own after
    // this false.
    if (!helper) return false;
    LeaveBasePoint(bot);
    const LinkCandidate next{cover, helper};
    if (helper->GetLoop()) {
        // Without a way there the bot has let its point go and stands.
        if (AIPathResult* path = BotFindPath(bot, cover->GetPosition(), false, false)) {
            BotLockCoverAndNear(bot, cover);
            WalkTo(bot, next, path);
            SetAction(bot, AIBA_MOVE_TO_POINT);
        }
    } else {
        BotLockCoverAndNear(bot, cover);
        TakeInPlace(bot, next);
    }
    // Noted even when the looping branch found no path, so true does not prove that the bot is
    // under way.
    bot->SetLastUsedCover(cover->GetIndex());
    return true;
}

bool AIBotFunctions::BotPatrolToAnotherPoint(AIBot* bot)
{
    AIPointBase* base = bot->GetBaseActionPoint();
    if (!base || !bot->GetManager()) return false;
    // With 18 fitting links, the first fifteen keep their places and the last place ends up with
    // the eighteenth; the sixteenth and seventeenth can't be drawn.
    AIPointBase* candidates[kMaxPatrolCandidates];
    int count = 0;
    for (int32_t i = 0; i < base->GetLinkedObjectsCount(); ++i) {
        const int32_t direction = base->GetLinkDirection(i);
        AIPointBase* point = LinkedPointOfType(base, i, OT_AI_ACTION_POINT);
        if (!point || (direction != 0 && direction != 1)) continue;
        // Past the room, each further point takes the last place.
        candidates[count < kMaxPatrolCandidates ? count++ : kMaxPatrolCandidates - 1] = point;
    }
    if (count == 0) return false;
    AIPointBase* next = candidates[RandomIndex(count)];
    // Searched before anything is let go, so a bot without a way stays at its point as it was.
    AIPathResult* path = BotFindPath(bot, next->GetPosition(), false, false);
    if (!path) return false;
    LeaveNotice(bot);
    // The point walked away from keeps no lock of this bot.
    BotUnlockBaseActionPoint(bot);
    // A helper left from an earlier move is dropped, as the patrol plays no transition.
    bot->SetAnimationPoint(nullptr);
    bot->SetBaseActionPoint(next);
    bot->SetPath(path, true);
    bot->GetManager()->SetBehaviour(bot, AIBT_PATH, kPatrolWord);
    bot->SendBehaviourParamFloat(AIBC_ARRIVAL_DISTANCE, next->GetEnterDistance(bot));
    SetAction(bot, AIBA_MOVE_TO_POINT);
    return true;
}
