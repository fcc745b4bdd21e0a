// AITrace.h: the bots' trace in the log (TVK_LOG): what each bot's mood, action, low-level
// behaviour and current target turn into as they change, where every bot stands once a second of
// world time, the alert and close-combat events the scripts hear, the noises made, and the local
// player's health as it falls. Scripted runs of the demo levels and their tests read what the AI
// did from these lines.
//
// Every line carries world time and positions only, so that two runs with the same fixed step,
// seed and input write the same lines. The trace remembers what it last wrote of each bot by the
// bot's index; `Reset` forgets it when the manager starts a level. Main thread.
#pragma once

class AI;
class AIBot;
struct NoiseInfo;

namespace ai_trace {

// Forgets what was written, so that the first step of a level writes every bot's state.
void Reset();
// After the manager's step: a line for each bot whose mood, action or behaviour changed, one for
// each whose current target changed, the once-a-second positions, and the player's health when it
// fell.
void AfterStep(AI& ai);
// A script event raised on the bot's character ("OnAlert", "OnCloseCombatStarted" ...).
void Event(const AIBot& bot, const char* event);
// A noise made in the world (a shot, a reload ...), as the manager hears of it.
void Noise(const NoiseInfo& noise);

}  // namespace ai_trace
