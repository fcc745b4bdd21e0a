// AIShotAccuracy.h: the accuracy a bot's aimed shot is fired with: the manager's accuracy curve
// (`AI::CalcAccuracy`) from the bot to the point, for its character's accuracy and effective
// distance and its weapon's decay. -1 (a shot without aim) for a character that is not a human
// actor. Main thread.
#pragma once

#include "foundation/math/Vector.h"

class AIBot;
class csControllerActor;

float BotShotAccuracy(const AIBot& bot, const VECTOR3& to, csControllerActor& controller);
