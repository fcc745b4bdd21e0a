// AIHLAnimalRuns.h: the moves the hunting animal moods (pack, charger, bosses) share: an attack
// run at the player, close combat, a special attack, a sweep, a path to a point, and the tests of
// whether the low-level behaviour or an attack has ended.
//
// Each binds the low-level behaviour through the bot's manager and, where it names one, sets the
// bot's action (its action time starting again). "Set the transition" means the angles and method
// the bot functions give for the bot; the attack run can keep a transition that is already set.
//
// Main thread.
#pragma once

#include <cstdint>

#include "foundation/math/Vector.h"

class AIBot;

namespace tvk::animal_runs {

// A run along a dynamic path to the player with the movement word; it hands over to the next
// behaviour within `range` and only once the player is in sight, and counts as the bot's current
// third-person-combat attack. Action 7.
void AnimalAttackRun(AIBot* bot, uint32_t word, float range, bool transitionIfNotSet);
// The animal close fight, in the bot's attack movement. The action is the caller's.
void AnimalCloseCombat(AIBot* bot);
// The special close fight that keeps the bot moving. Action 23.
void AnimalSpecialAttack(AIBot* bot);
// The sweeping attack animation, facing the target. The action is the caller's.
void AnimalSweep(AIBot* bot);
// A path from the bot to the point, walked with the word. False (nothing bound, the bot's path
// untouched) when no path is found.
bool AnimalPathToPoint(AIBot* bot, const VECTOR3& point, uint32_t word);
// The run away from the player that a hit may start (the alerted predator's and the pack's): none
// once `max_flee_count` bots of the mood are fleeing (in action `flee_action`), else with a chance
// of `chance_percent` a path to an escape point `min_distance` to `max_distance` from the player,
// run in the stage given (counted from 1). True when the bot runs; its action is the caller's.
struct AnimalFleeTuning {
    int32_t max_flee_count;
    float chance_percent;
    float min_distance;
    float max_distance;
    int32_t anim_stage;
};
bool AnimalFleeWhenHit(AIBot* bot, uint8_t mood_type, uint8_t flee_action, const AnimalFleeTuning& tuning);
// The player tracking lets the animals move in to attack.
bool AnimalAttackAllowed(const AIBot* bot);
// No low-level behaviour, or it is done or failed.
bool AnimalBehaviourEnded(const AIBot* bot);
// The same, or the step's strongest feedback says the fight broke off or the bot is blocked.
bool AnimalAttackEnded(const AIBot* bot);

}  // namespace tvk::animal_runs
