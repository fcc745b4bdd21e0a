// AIBotFunctions.h: the operations on a bot that the mood behaviours, the low-level behaviours and
// the high-level pass share: switching modes, transitions, point locks, moves between linked
// points, a point's event handling, queries about the bots, the close-combat check and the ground
// and escape geometry.
//
// No state; every operation takes the bot. An order answers true when the bot got a new order, and
// false, with the bot unchanged, when it cannot be carried out (the cover orders also remember a
// cover no path reaches as bad). The points near a cover are the free covers within 1.8 m of it:
// they are locked with it, so that no other bot takes a cover right beside it.
//
// Files: AIBotFunctions.cpp (modes, transitions, locks, queries), AIBotFunctionsPoints.cpp (the
// point orders of the moods: paths, releases, near locks, event handling), AIBotFunctionsLinks.cpp
// (moves to linked points and covers, patrols), AIBotFunctionsTargets.cpp (the target refresh),
// AIBotFunctionsCloseCombat.cpp (`BotCanCloseCombat`, `BotCloseCombat`), AIBotFunctionsGeometry.cpp
// (ground rays and escape points), AIBotFunctionsGrenade.cpp (the run from a grenade),
// AIBotFunctionsOrders.cpp (waits, runs to the target and the zone, open space, leaving a cover),
// AIBotFunctionsCovers.cpp (the runs to covers).
//
// Main thread.
#pragma once

#include <cstdint>

#include "foundation/math/Vector.h"

class AIBot;
class AIPointBase;
struct AIPathResult;
enum EAIPointEventHandling : int32_t;

// The close-combat check's answers.
enum AICloseCombatCheck : int32_t {
    AICC_NO = 0,
    AICC_FIGHT = 1,
    AICC_RUN_TO_PLAYER = 2,
};

class AIBotFunctions {
public:
    AIBotFunctions() = default;

    // ---- Path flag words of the template's defaults (the stage and movement bits are the
    // behaviours' helpers, AIBehaviourMoves.h)
    static constexpr uint32_t kVariableSpeedFlag = 0x8000u;
    // The template's default movement, stage and variable speed as one path flag word.
    static uint32_t BotGetDefaultMoveParameters(const AIBot* bot);

    // ---- Modes
    // Free AI: the character collides again, with the pinned position too.
    static void BotSwitchToFreeAI(AIBot* bot);
    static void BotSwitchToScriptAI(AIBot* bot);
    // A parameter word for the bound low-level behaviour; false when none is bound.
    static bool BotSendCustomParameter(AIBot* bot, uint32_t param);
    // No behaviour, action 34: the bot waits the high-level pass's wait frames, which then grow by
    // one (so consecutive waiting bots wait one frame more each).
    static void BotWait(AIBot* bot);
    // The open-space attack, from no cover.
    static void BotAttackFromOpenSpace(AIBot* bot);

    // ---- Transitions
    static int32_t BotGetTransitionMethod(const AIBot* bot);
    static int8_t BotGetTransitionAngles(const AIBot* bot);
    // Sets each of the two only while it is unset.
    static void BotSetTransitionIfNotSet(AIBot* bot, int8_t angles, int32_t method);
    static void BotResetTransition(AIBot* bot);

    // ---- Point locks
    static void BotUnlockBaseActionPoint(AIBot* bot);

    // ---- Point orders of the moods (AIBotFunctionsPoints.cpp)
    // The leave word a point or cover behaviour takes as "leave now".
    static constexpr uint32_t kLeavePoint = 0x80000003u;
    // No behaviour; action 0 and its time 0.
    static void BotDoSomethingElse(AIBot* bot);
    // The base action point and every near point are unlocked for the bot and forgotten.
    static void BotUnlockBaseActionPointAndNearReset(AIBot* bot);
    // The point is locked for the bot, and so are the free covers near it, which join the bot's
    // near points.
    static void BotLockCoverAndNear(AIBot* bot, AIPointBase* point);
    // The same round the bot's own position, without a point.
    static void LockNearCovers(AIBot* bot);
    // Only the near points are unlocked and forgotten.
    static void UnlockNearCoversAndReset(AIBot* bot);
    // The point is locked, and not by this bot alone.
    static bool BotPointLockedByOther(const AIBot* bot, const AIPointBase* point);
    // Transition if unset: the angles and method the bot's base point asks for.
    static void BotSetTransitionFromPoint(AIBot* bot);
    // A path from the bot to the goal over the graph weighted for no team (or with the weights
    // cleared), kept inside the bot's zone when asked and it has one; null when none is found.
    static AIPathResult* BotFindPath(AIBot* bot, const VECTOR3& goal, bool clearWeights, bool inZone);
    // What a point asks of the bot for an event: free AI (1), the same after storing the point
    // (5), on to the nearest linked cover or else a linked point or else free AI (2), the same
    // without the free AI (3), or the event raised on the point and the character (4).
    static void BotDoEventHandling(AIBot* bot, EAIPointEventHandling kind, const char* name);
    // The base point's say on the bot's alert band, the feedback of its cover and the flags (bit
    // 0 the point's action ended, bit 2 the point is being left): the first event the point
    // handles goes to `BotDoEventHandling`. False without a base point or when none applies.
    static bool BotHandleEventsInCurrentPoint(AIBot* bot, uint8_t flags);

    // ---- Moves between linked points (AIBotFunctionsLinks.cpp). Each lets the base point go
    // once it has chosen where to go; the transition animation of a link's helper that does not
    // loop is played in place, any other move walks.
    // "Next linked point" values: 0 (and any unknown value) the first linked point, 1 the one most
    // away from the player, 2 a random one.
    static constexpr int32_t kNextPointFirst = 0;
    static constexpr int32_t kNextPointAwayFromPlayer = 1;
    static constexpr int32_t kNextPointRandom = 2;
    // On to a usable action point linked from the base point (the flag has no effect).
    static bool BotFromPointToPoint(AIBot* bot, bool unused);
    // On to the point when the base point links to it and it is a usable action point.
    static bool BotFromPointToPoint(AIBot* bot, AIPointBase* point);
    // On to a cover linked from the base point that protects against the target (any linked
    // cover when allowNoTarget); with allowNoAnimation also over links without a transition.
    static bool BotFromPointToCover(AIBot* bot, bool allowNoAnimation, bool allowNoTarget);
    // On to the cover when the base point links to it over an animation point, when the bot has a
    // target. The base point is let go once the link is found, so the answer is true from there on.
    static bool BotFromPointToCover(AIBot* bot, AIPointBase* cover);
    // On to the nearest usable cover linked from the base point, when the bot has a target.
    static bool BotMoveOnToNearestCover(AIBot* bot);
    // A walk to one of the action points the base point links to (drawn at random); the old point
    // is let go.
    static bool BotPatrolToAnotherPoint(AIBot* bot);

    // ---- Queries over the manager's bots
    // Living, shown, enabled bots whose action is `action`.
    static int32_t GetNumBotsDoingAction(uint8_t action);
    // The lowest index of a living, shown bot hostile to `team` within `radius`; -1 when none.
    static int32_t GetAliveEnemyBotInRadius(const VECTOR3& position, float radius, unsigned long team);

    // ---- The target list from the manager's enemies near the bot (AIBotFunctionsTargets.cpp)
    // Merged, scored and the best made current: `AIBot::SetBestTargetAsCurrent`'s answer.
    static int BotSetTargetIfNeeded(AIBot* bot);
    // Merged only: whether the list changed.
    static bool BotUpdateTargetArray(AIBot* bot);

    // ---- Close combat (AIBotFunctionsCloseCombat.cpp)
    static AICloseCombatCheck BotCanCloseCombat(AIBot* bot, bool vsPlayer);
    // Mode 1 or -1 tries the player first (a fight at once, or a run to him), mode 0 and -1 the
    // bot's target among the bots. `check` has no effect.
    static bool BotCloseCombat(AIBot* bot, int8_t mode, AICloseCombatCheck check);

    // ---- Orders (AIBotFunctionsOrders.cpp)
    // A run to the target (inside the bot's zone, when it has one).
    static bool BotRunToTarget(AIBot* bot);
    // A run into the bot's zone.
    static bool BotRunToZone(AIBot* bot);
    // Whether the bot has stayed long enough in its cover: 5 s, less the more the player stands to
    // the side of or behind it. True without a point or a behaviour.
    static bool BotDecideIfLeaveCover(AIBot* bot);

    // ---- Covers (AIBotFunctionsCovers.cpp)
    // A run to the best cover against the target (AIEntitiesFunctions::CoverFindBest).
    static bool BotRunToCover(AIBot* bot);
    // A run to the nearest cover within 20 m that faces the way the player's side does.
    static bool BotRunToDummyCover(AIBot* bot);
    // From the bot's cover to a better one within 15 m: nearer the target, protecting against it.
    static bool BotRunToBetterCover(AIBot* bot);

    // ---- Ground and escape geometry (AIBotFunctionsGeometry.cpp)
    // The flat unit direction from the threat to the bot; the bot's flat facing when the threat
    // stands on it (never a zero or non-number vector).
    static VECTOR3 DirectionAwayFrom(const AIBot* bot, const VECTOR3& threat);
    // The ground height under (or over) the position within 16 units; false when none is found.
    static bool RaycastYTest(const VECTOR3& position, float* y);
    // A point up to `maxDist` along `dir` that keeps `margin` from the first path-graph obstacle,
    // with its ground height; false when an obstacle is nearer than `minDist` or the point is off
    // the graph.
    static bool CalculatePointInDirection(const VECTOR3& from, const VECTOR3& dir, VECTOR3* out, float minDist,
                                          float maxDist, float margin);
    // A point on the graph within half a turn of straight away from the player, for a bot hostile
    // to the player.
    static bool CalculateEscapePoint_Player(AIBot* bot, VECTOR3* out, float minDist, float maxDist);

    // ---- Grenades (AIBotFunctionsGrenade.cpp)
    static constexpr float kGrenadeFleeDistance = 9.0f;
    // The spot 9 m from the grenade on the level line from it through the bot (along the bot's
    // facing when the grenade lies at its feet), at the bot's height.
    static VECTOR3 GrenadeFleePoint(const AIBot* bot, const VECTOR3& grenade);
    // Runs the bot from the grenade (its predicted explosion) to the flight spot: the base point
    // and the points near it let go, a run on a path, action 9 and the grenade call. False, with
    // the bot unchanged, without a grenade, when the straight way out is blocked on the path graph
    // or no path leads there.
    static bool BotHandleGrenade(AIBot* bot, const VECTOR3* grenade);

private:
    static AICloseCombatCheck CloseCombatVsBot(AIBot* bot);
    static AICloseCombatCheck CloseCombatVsPlayer(AIBot* bot);
};
