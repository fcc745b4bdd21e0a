/*
 * Writes the AI manager's voice timing to a checkpoint stream, reads it back into a holder, and
 * hands it to the manager as a separate step. Saving and reading walk the same fields in the same
 * order with no tags between them, so a change to one must be matched in the other. Reading
 * touches no AI state, so a refused block leaves the running voices alone.
 */
#include "AIVoices_Talvek.h"

#include "BlockFields_Talvek.h"
#include "ai/behaviour/AI.h"

namespace {

using Timing = AIBotVoices::Timing;

bool WriteInt(scStream& stream, int32_t value) { return stream.WriteDWord(uint32_t(value)); }

// 0xFFFFFFFF comes back as -1, which passes only where `low` allows it. `value` is overwritten
// even when the range check fails, so callers read into locals.
bool ReadInt(scStream& stream, int32_t& value, int32_t low, int32_t high)
{
    uint32_t word = 0;
    if (!stream.ReadDWord(word)) return false;
    value = int32_t(word);
    return value >= low && value <= high;
}

constexpr int32_t kMaxIndex = 0x7FFFFFFF;

}  // namespace

bool SaveTalvekVoiceTiming(scStream& stream)
{
    AI* ai = AI::GetInstance();
    if (!stream.WriteDWord(ai ? 1 : 0)) return false;
    if (!ai) return true;
    const Timing t = ai->GetVoices().GetTiming();
    if (!stream.WriteFloat(t.voice_timer) || !stream.WriteFloat(t.last_voice_interval) ||
        !stream.WriteFloat(t.yell_timer) || !WriteInt(stream, t.last_picked))
        return false;
    for (const AIVoiceFilterEntry& entry : t.filter)
        if (!WriteInt(stream, entry.type) || !WriteInt(stream, entry.soldier_class) || !WriteInt(stream, entry.team) ||
            !stream.WriteFloat(entry.start))
            return false;
    if (!WriteInt(stream, t.filter_position)) return false;
    for (int32_t voice : t.history)
        if (!WriteInt(stream, voice)) return false;
    return WriteInt(stream, t.history_position);
}

bool ReadTalvekVoiceTiming(scStream& stream, std::optional<Timing>& out)
{
    int32_t count = 0;
    if (!ReadInt(stream, count, 0, 1)) return false;
    // No manager at save time is still a successful read, told apart from a refusal by the emptied
    // `out`.
    if (count == 0) {
        out.reset();
        return true;
    }
    Timing t;
    if (!ReadFiniteField(stream, t.voice_timer) || !ReadFiniteField(stream, t.last_voice_interval) ||
        !ReadFiniteField(stream, t.yell_timer) || !ReadInt(stream, t.last_picked, -1, kMaxIndex))
        return false;
    for (AIVoiceFilterEntry& entry : t.filter)
        if (!ReadInt(stream, entry.type, -1, kMaxIndex) || !ReadInt(stream, entry.soldier_class, 0, AIBotVoices::kAnyClass) ||
            !ReadInt(stream, entry.team, 0, AIBotVoices::kAnyTeam) || !ReadFiniteField(stream, entry.start))
            return false;
    if (!ReadInt(stream, t.filter_position, 0, AIBotVoices::kFilterEntries - 1)) return false;
    for (int32_t& voice : t.history)
        if (!ReadInt(stream, voice, -1, kMaxIndex)) return false;
    // A slot is an index, so with sixteen entries 15 passes and 16 is refused.
    if (!ReadInt(stream, t.history_position, 0, AIBotVoices::kHistoryEntries - 1)) return false;
    out = t;
    return true;
}

void ApplyTalvekVoiceTiming(const Timing& timing)
{
    if (AI* ai = AI::GetInstance()) ai->GetVoices().RestoreTiming(timing);
}
