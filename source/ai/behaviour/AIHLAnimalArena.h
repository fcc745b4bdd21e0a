// AIHLAnimalArena.h: what the charging and arena-boss moods (ATA, boss, hyena, simple boss) share
// beside the hunting runs (AIHLAnimalRuns.h): handing a commanded bot to the script mood, the
// standing idle they wait in, the arena's centre, the wait between attacks, the weak movement
// words and the health test of a weak boss.
//
// Main thread.
#pragma once

#include <cstdint>

#include "foundation/math/Vector.h"

class AIBot;
class BaseActor;
struct AIAnimalBossCommonParams;

namespace tvk::animal_arena {

// Actions of these moods besides the hunting runs' 7 (attack run) and 23 (attacking).
inline constexpr uint8_t kActionRunAway = 13;  // a retreat or a run to the arena's side
inline constexpr uint8_t kActionZigZag = 18;
inline constexpr uint8_t kActionWait = 24;
inline constexpr uint8_t kActionSweep = 129;

// The idle's flag words: standing in stage 2, or in stage 3, the stance that shows a boss's weak
// spot.
inline constexpr uint32_t kIdleWord = 0x40;
inline constexpr uint32_t kWeakSpotIdleWord = 0x1;

// The level object of this type and name (any letter case) marks the arena's centre.
inline constexpr uint32_t kArenaCentreType = 10;
inline constexpr const char* kArenaCentreName = "arena_center";

// A script command arrived: the low-level behaviour goes, action 0, and the bot is handed to the
// script mood, which carries the command out from the next step on. False when none is pending.
bool HandNewCommandToScript(AIBot* bot);

// The low-level behaviour is bound and has reached its goal (an attack run arrived).
bool BehaviourDone(const AIBot* bot);

// Binds a standing idle with the word, facing the target, unless an idle is bound already.
void KeepIdle(AIBot* bot, uint32_t word);

// The first level object of the arena centre's type and name, in the object list's order: its
// position; else `fallback`.
VECTOR3 FindArenaCentre(const VECTOR3& fallback);

// A wait drawn between the block's shortest and longest wait.
float DrawWaitTime(const AIAnimalBossCommonParams& params);

// The movement words of a boss's run to a point and of its attack run, slower when weak.
uint32_t BossPathWord(bool weak);
uint32_t BossAttackRunWord(bool weak);

// The actor's health is at most `percent` percent of its full health.
bool HealthAtMostPercent(BaseActor* actor, float percent);

}  // namespace tvk::animal_arena
