// AIHLAnimalMood.h: what the animal moods share besides their base: the hand-over of a bot that got
// a script command, its transition before a movement behaviour starts, its movement words and the
// alerted animal's roaming without a target.
//
// Main thread.
#pragma once

#include <cstdint>

class AI;
class AIBot;

namespace ai_animal_mood {

// A new script command: the bot lets go of its low-level behaviour, starts its action anew and
// goes to script mode, whose mood carries the command out from the next step on. False (nothing
// done) without a command.
bool HandOverNewCommand(AI& ai, AIBot& bot);
// The bot's transition angles and method, as the bot functions give them.
void SetTransition(AIBot& bot);
// The same, for each of the two only while it is unset.
void SetTransitionIfNotSet(AIBot& bot);
// A movement base word with the bot's attack movement: 0x1 added for running, 0x1000 for walking.
uint32_t AttackMoveWord(const AIBot& bot, uint32_t base);
// An alerted animal without a target roams on a random path (action 10), unless it already does.
void Roam(AI& ai, AIBot& bot);

}  // namespace ai_animal_mood
