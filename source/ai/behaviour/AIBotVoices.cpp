// The voice table, its repeat filters and the voices that play. Who speaks, and when, is in
// AIBotVoicesSpeakers.cpp.
#include "ai/behaviour/AIBotVoices.h"

#include <algorithm>
#include <iterator>

#include "actors/BaseActor.h"
#include "ai/behaviour/AI.h"
#include "ai/behaviour/AIBot.h"
#include "base/Log.h"
#include "foundation/RndGen.h"
#include "sound/Sound.h"
#include "sound/SoundController.h"
#include "world/World.h"

namespace {

// How the voices are loaded: with the level, in the voice category, in no load group.
constexpr uint32_t kVoiceLifetime = Sound::LIFETIME_LEVEL;
constexpr uint32_t kVoiceCategory = 8;
constexpr uint32_t kVoiceLoadGroup = 0;
// How they are heard.
constexpr float kVoiceNear = 10.0f;
constexpr float kVoiceFar = 50.0f;
constexpr float kVoiceVolume = 100.0f;
// Room before the tables first grow.
constexpr int kSoundsReserve = 4;
constexpr int kMinTimesReserve = 4;
constexpr int kPlayingReserve = 8;
// The playing list gives back a step of room once this much of it is unused.
constexpr int kPlayingSlack = 16;
// Smaller than the slack, so a shrink at 16 unused places still leaves 8 and the next voice does
// not force a new growth.
constexpr int kPlayingStep = 8;
// A hit voice is now and then the plain hit call.
constexpr int32_t kPlainHitPercent = 5;

// Relies on the six zone types being consecutive, 15 to 20. The plain AIST_HIT, 24, is outside,
// which lets FindSound fall back to it.
bool VoicesIsHitZoneType(int32_t type) { return type >= AIST_HIT_CHEST && type <= AIST_HIT_R_LEG; }

uint32_t VoicesClassOf(const char* text)
{
    // A null text is taken as "any" here, without asking BaseActor.
    return text ? BaseActor::GetSoldierClassByName(text) : uint32_t(AIBotVoices::kAnyClass);
}

uint32_t VoicesTeamOf(const char* text) { return text ? BaseActor::GetTeamByName(text) : uint32_t(AIBotVoices::kAnyTeam); }

}  // namespace

AIBotVoices::AIBotVoices(AI& ai) : m_ai(ai)
{
    m_sounds.Resize(kSoundsReserve);
    m_min_times.Resize(kMinTimesReserve);
    m_playing.Resize(kPlayingReserve);
    // -1 marks an empty entry, since 0 is the index of a real sound.
    for (int32_t& entry : m_history) entry = -1;
}

AIBotVoices::~AIBotVoices()
{
    for (AIVoiceSound* record : m_sounds) {
        // The sound goes before its record because it holds the address of record->sound. If the
        // level's teardown took it first, the pointer is null and the delete does nothing.
        delete record->sound;
        delete record;
    }
    m_sounds.Free();
}

void AIBotVoices::Initialize()
{
    m_yell_timer = 0.0f;
    m_enabled = true;
    m_voice_timer = 5.0f;
    // AdvanceTime reads the interval less the timer as the time since the last voice, so equal
    // values start that count at zero.
    m_last_voice_interval = 5.0f;
    m_filter_position = 0;
    // -1 and 0 together mean that no chain is asked for.
    m_chain_bot = -1;
    m_chain_event = 0;
    for (int32_t& entry : m_history) entry = -1;
    m_history_position = 0;
}

// The playing voices, the pending chain and the on/off switch are not part of the copy. A field
// added to Timing must be copied both here and in RestoreTiming.
AIBotVoices::Timing AIBotVoices::GetTiming() const
{
    Timing timing;
    timing.voice_timer = m_voice_timer;
    timing.last_voice_interval = m_last_voice_interval;
    timing.yell_timer = m_yell_timer;
    timing.last_picked = m_last_picked;
    std::copy(std::begin(m_filter), std::end(m_filter), timing.filter);
    timing.filter_position = m_filter_position;
    std::copy(std::begin(m_history), std::end(m_history), timing.history);
    timing.history_position = m_history_position;
    return timing;
}

// The filter holds world times and the histories hold table indices, so the values make sense only
// with the matching world clock and a table loaded in the same order.
void AIBotVoices::RestoreTiming(const Timing& timing)
{
    m_voice_timer = timing.voice_timer;
    m_last_voice_interval = timing.last_voice_interval;
    m_yell_timer = timing.yell_timer;
    m_last_picked = timing.last_picked;
    std::copy(std::begin(timing.filter), std::end(timing.filter), m_filter);
    m_filter_position = timing.filter_position;
    std::copy(std::begin(timing.history), std::end(timing.history), m_history);
    m_history_position = timing.history_position;
}

void AIBotVoices::ForgetBots()
{
    // The records name characters and bots that a reset deletes: the voices stop and the records go.
    SoundController* sounds = SoundController::GetInstance();
    if (sounds)
        for (const AIVoicePlaying& playing : m_playing) sounds->StopSound(playing.handle);
    // Cleared even without a sound controller, so no record keeps pointing at a bot that is gone.
    m_playing.Clear();
}

// ---- The table and the rules --------------------------------------------------------------------

AIVoiceSound* AIBotVoices::NewRecord(int32_t type, const char* soldierClass, const char* team, const char* file)
{
    auto* record = new AIVoiceSound();
    record->type = type;
    record->soldier_class = int32_t(VoicesClassOf(soldierClass));
    record->team = int32_t(VoicesTeamOf(team));
    // A record stays even without its sound, so that the indices of the table (and of chains) hold.
    if (SoundController* sounds = SoundController::GetInstance()) {
        // The sound may be returned before its wave is loaded; Play3DSound copes with that when it
        // is played.
        record->sound = sounds->LoadSoundAsync(file, kVoiceLifetime, kVoiceCategory, kVoiceLoadGroup);
        // The level's sounds may go before the manager: the record then holds none, and the
        // manager does not delete it again.
        if (record->sound) record->sound->SetHolder(&record->sound);
    }
    // The table stores pointers, so its growth does not move a record and the holder address given
    // above stays right.
    m_sounds.Add(record);
    return record;
}

void AIBotVoices::Load3DSound(int32_t type, const char* soldierClass, const char* team, const char* file)
{
    NewRecord(type, soldierClass, team, file);
}

void AIBotVoices::Load3DSoundChain(int32_t type, const char* soldierClass, const char* team, const char* file,
                                   const char* answerFile)
{
    AIVoiceSound* first = NewRecord(type, soldierClass, team, file);
    // The answer gets a type that no bot event translates to, so it is heard through its chain and
    // not drawn by itself.
    NewRecord(AIST_CHAIN_ANSWER, soldierClass, team, answerFile);
    // The answer was just added at the end: in an empty table the first half is 0 and its answer
    // 1.
    first->chain_answer = m_sounds.GetCount() - 1;
}

void AIBotVoices::SetMinTimeBetweenSounds(int32_t type, const char* soldierClass, const char* team, float seconds)
{
    const int32_t cls = int32_t(VoicesClassOf(soldierClass));
    const int32_t side = int32_t(VoicesTeamOf(team));
    // Type, class and team must all be equal, "any" counting as a value of its own. A second call
    // for the same kind replaces the seconds, so TestSound finds one rule per kind.
    for (AIVoiceMinTime& rule : m_min_times) {
        if (rule.type == type && rule.soldier_class == cls && rule.team == side) {
            rule.seconds = seconds;
            return;
        }
    }
    m_min_times.Add({type, cls, side, seconds});
}

const AIVoiceSound* AIBotVoices::GetSound(int32_t index) const
{
    // Callers may pass FindSound's -1 straight in and get null.
    return index >= 0 && index < m_sounds.GetCount() ? m_sounds[index] : nullptr;
}

// ---- Picking and filtering ----------------------------------------------------------------------

bool AIBotVoices::Matches(const AIVoiceSound& record, int32_t type, uint32_t soldierClass, uint32_t team) const
{
    // The wildcard is on the record's side: one loaded for any class fits each speaker, but a type
    // must match exactly.
    return record.type == type && (record.soldier_class == int32_t(soldierClass) || record.soldier_class == kAnyClass) &&
           (record.team == int32_t(team) || record.team == kAnyTeam);
}

int32_t AIBotVoices::CountMatches(int32_t type, uint32_t soldierClass, uint32_t team) const
{
    int32_t count = 0;
    for (const AIVoiceSound* record : m_sounds) count += Matches(*record, type, soldierClass, team);
    return count;
}

// Counts the matches, draws one of them by number, then walks the table to it. The answer is an
// index, or -1 when nothing fits.
int32_t AIBotVoices::FindSound(int32_t type, uint32_t soldierClass, uint32_t team)
{
    // The upper bound of IntRand is exclusive, so 5 of the 100 values turn a zone hit into the
    // plain one.
    if (VoicesIsHitZoneType(type) && g_global_rnd.IntRand(0, 100) < kPlainHitPercent) type = AIST_HIT;
    int32_t count = CountMatches(type, soldierClass, team);
    if (count == 0) {
        // One fallback only: a zone hit without records tries the plain hit, and any other type
        // the random calls. If that has none either, nothing is said.
        type = VoicesIsHitZoneType(type) ? AIST_HIT : AIST_RANDOM;
        count = CountMatches(type, soldierClass, team);
        if (count == 0) return -1;
    }
    int32_t pick = g_global_rnd.IntRand(0, count);
    bool take_next = false;
    for (int32_t i = 0; i < m_sounds.GetCount(); ++i) {
        if (!Matches(*m_sounds[i], type, soldierClass, team)) continue;
        // pick counts down over matching records only. With matches at 2, 5 and 9, a pick of 1
        // takes 5; if 5 was said last, the next match, 9, is taken instead.
        if (!take_next && pick-- != 0) continue;
        // The record said last is passed over for the next match.
        if (i == m_last_picked && !take_next) {
            take_next = true;
            continue;
        }
        // Remembered when picked, so a sound that the caller then filters out still counts as the
        // last one.
        m_last_picked = i;
        return i;
    }
    // Reached when the drawn record was the last one said and no match follows it, as with a
    // single match drawn twice in a row.
    return -1;
}

// An index outside the table gives false, so callers may pass -1.
bool AIBotVoices::TestSound(int32_t index) const
{
    const AIVoiceSound* record = GetSound(index);
    if (!record) return false;
    const float now = WorldTime();
    for (const AIVoiceFilterEntry& entry : m_filter) {
        if (entry.type != record->type || entry.soldier_class != record->soldier_class || entry.team != record->team)
            continue;
        // Kinds are compared exactly: a rule set for "any" class covers records loaded for "any",
        // not those of one class. With 10 seconds and a start at 100, the kind is quiet until the
        // clock reaches 110.
        for (const AIVoiceMinTime& rule : m_min_times)
            if (rule.type == entry.type && rule.soldier_class == entry.soldier_class && rule.team == entry.team &&
                entry.start + rule.seconds > now)
                return false;
    }
    return true;
}

void AIBotVoices::AddSoundToFilterHistory(int32_t index)
{
    const AIVoiceSound* record = GetSound(index);
    if (!record) return;
    // A ring of 8: the ninth start overwrites the oldest, whose minimum time is then no longer
    // enforced.
    m_filter[m_filter_position] = {record->type, record->soldier_class, record->team, WorldTime()};
    m_filter_position = (m_filter_position + 1) % kFilterEntries;
}

void AIBotVoices::AddSoundToHistory(int32_t index)
{
    // -1 marks an empty entry and must not be stored as a sound.
    if (index < 0) return;
    m_history[m_history_position] = index;
    m_history_position = (m_history_position + 1) % kHistoryEntries;
}

bool AIBotVoices::IsSoundInHistory(int32_t index, int32_t depth) const
{
    // Looking further back than the ring is long would only read the same entries again.
    if (depth > kHistoryEntries) depth = kHistoryEntries;
    int32_t at = m_history_position;
    for (int32_t i = 0; i < depth; ++i) {
        // Steps back from the write position, newest first; from 0 it wraps to 15. An index of -1
        // would match empty entries, so callers rule it out first.
        at = (at + kHistoryEntries - 1) % kHistoryEntries;
        if (m_history[at] == index) return true;
    }
    return false;
}

float AIBotVoices::WorldTime()
{
    const World* world = World::GetWorld();
    // Without a world the clock reads 0, so voices can still be tested and recorded.
    return world ? world->GetTimeValue() : 0.0f;
}

// ---- Playing ------------------------------------------------------------------------------------

void AIBotVoices::Play3DSound(int32_t index, const VECTOR3& position, AIBot* speaker, AIBot* partner)
{
    const AIVoiceSound* record = GetSound(index);
    SoundController* sounds = SoundController::GetInstance();
    // The controller refuses a sound whose wave has not finished loading.
    if (!record || !record->sound || !sounds) return;
    const uint32_t handle = sounds->Play3DSound(record->sound, position, kVoiceNear, kVoiceFar, kVoiceVolume, 0.0f);
    LOG("AI: voice %d (type %d) at %.2f s%s", index, record->type, WorldTime(),
        handle == SoundController::NO_SOUND ? ", refused by the sound controller" : "");
    // Without a speaker, as for a yell, the sound is heard but not tracked, so StopPlayingSound
    // cannot cut it.
    if (handle == SoundController::NO_SOUND || !speaker) return;
    const float length = record->sound->GetLength();
    if (length < kShortestTracked) return;
    // The actor and partner are kept as plain pointers, so ForgetBots must run before the bots are
    // deleted.
    m_playing.Add({handle, length, speaker->GetActor(), record->chain_answer, partner});
}

void AIBotVoices::UpdatePlayingSounds(float step)
{
    for (int32_t i = 0; i < m_playing.GetCount();) {
        AIVoicePlaying& playing = m_playing[i];
        playing.remaining -= step;
        if (playing.remaining > 0.0f) {
            ++i;
            continue;
        }
        // The answer may grow the list; the record is copied first.
        const AIVoicePlaying done = playing;
        // The answer is played with no partner of its own, so a chain ends after one reply.
        if (done.chain_answer >= 0 && done.partner) {
            Play3DSound(done.chain_answer, done.partner->GetPosition(), done.partner, nullptr);
            // Noted in the filter, so the answer's kind also has to wait out its minimum time,
            // though the answer itself is played without that test.
            AddSoundToFilterHistory(done.chain_answer);
        }
        // New records are added at the end, so i still names the finished one after the answer. i
        // is not advanced, because another record may now be in its place.
        m_playing.RemoveAtUnordered(i);
    }
    // Gives back one step per call: with room for 24 and 8 playing, the room becomes 16.
    if (m_playing.GetCapacity() - m_playing.GetCount() >= kPlayingSlack)
        m_playing.Resize(m_playing.GetCapacity() - kPlayingStep);
}

void AIBotVoices::StopPlayingSound(const BaseActor* actor)
{
    SoundController* sounds = SoundController::GetInstance();
    for (int32_t i = 0; i < m_playing.GetCount();) {
        if (m_playing[i].actor != actor) {
            ++i;
            continue;
        }
        if (sounds) sounds->StopSound(m_playing[i].handle);
        // The record goes even without a sound controller, and a chain answer still waiting on it
        // is dropped too.
        m_playing.RemoveAtUnordered(i);
    }
}
