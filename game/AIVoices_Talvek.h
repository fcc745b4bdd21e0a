// AIVoices_Talvek.h: the bots' voice timing in the title's checkpoint block.
//
// The AI's save leaves out when the bots speak next and what they said last, so a restored level
// would wait 5 s afresh before the first voice and could say again what was just said. The
// title's block carries, after the emitters' colours, a count (0 without an AI manager, else 1)
// and the manager's voice timing: the voice timer, the last interval and the yell timer, the last
// picked record, the eight kinds last started (type, class, team, start time) and their next
// slot, the last sixteen voices and their next slot.
#pragma once

#include <optional>

#include "ai/behaviour/AIBotVoices.h"

class scStream;

// False when the stream is full.
bool SaveTalvekVoiceTiming(scStream& stream);
// Reads the list whole; one cut short, with a time that is not finite or a slot or record index
// out of range is refused, `out` left as it was.
bool ReadTalvekVoiceTiming(scStream& stream, std::optional<AIBotVoices::Timing>& out);
// Hands the timing to the AI manager's voices, when there is a manager.
void ApplyTalvekVoiceTiming(const AIBotVoices::Timing& timing);
