// AIBotVoices.h: what the human bots say (`AIBotVoices`), the voice state of the AI manager.
//
// The level scripts load the voice sounds (each for a sound type, a soldier class and a team, or
// "any" of them) and the least time between two plays of a kind. The bots raise sound events when
// something happens to them; once per AI step the voice timer picks at most one speaker, turns its
// event (or what it is doing) into a sound type and plays a matching sound above its head. A
// voice may be the first half of a chain: a nearby comrade answers when it has been said.
//
// Repeats are kept down three ways: the same record is never picked twice in a row, a sound among
// the last three voices is not said again, and a kind of sound (type, class and team) waits out
// its minimum time since it last started.
//
// A voice sound's index in the table names it everywhere; indices from scripts or chains outside
// the table name nothing. The table, the rules and their sounds live as long as the manager (the
// level's sound teardown may delete a sound first: the record then holds none).
//
// Owned by the AI manager; main thread.
#pragma once

#include <cstdint>

#include "foundation/SimpleList.h"
#include "foundation/math/Vector.h"

class AI;
class AIBot;
class BaseActor;
class Sound;

// Sound types of the voice table (the script constants of the class "AI").
enum AISoundType : int32_t {
    AIST_RANDOM = 0,
    AIST_ATTACK = 1,
    AIST_MOVE = 2,
    AIST_ATTACK_DIRECT = 3,
    AIST_ATTACK_COVER = 4,
    AIST_ATTACK_BLIND = 5,
    AIST_ENEMY_SPOTED_FAR = 6,
    AIST_ENEMY_SPOTED_NEAR = 7,
    AIST_SOUND_NO_POS = 8,
    AIST_SOUND_POS = 9,
    AIST_LOOSE_VISUAL = 10,
    AIST_PLAYER_DEAD = 11,
    AIST_PLAYER_HIT = 12,
    AIST_INJURY = 13,
    AIST_ATTACK_CLOSE_COMBAT = 14,
    AIST_HIT_CHEST = 15,
    AIST_HIT_SPINE = 16,
    AIST_HIT_L_HAND = 17,
    AIST_HIT_R_HAND = 18,
    AIST_HIT_L_LEG = 19,
    AIST_HIT_R_LEG = 20,
    AIST_GROUP_UNIT_DEAD = 21,
    AIST_ENEMY_SPOTED_AGAIN = 22,
    AIST_PATROL = 23,
    AIST_HIT = 24,
    AIST_GRENADE = 25,
    AIST_CHAIN_COVER_ME = 26,
    AIST_CHAIN_ANSWER = 27,  // the answers of chains; scripts have no constant for it
    AIST_DEAD = 28,
};

// One loaded voice sound.
struct AIVoiceSound {
    // Null when the file could not be loaded, or once the level's sounds were deleted.
    Sound* sound = nullptr;
    int32_t type = AIST_RANDOM;
    int32_t soldier_class = 0;
    int32_t team = 0;
    // The index of the answer in the table; -1 none.
    int32_t chain_answer = -1;
};

// The least time between two plays of sounds of one kind.
struct AIVoiceMinTime {
    int32_t type = 0;
    int32_t soldier_class = 0;
    int32_t team = 0;
    float seconds = 0.0f;
};

// A kind of sound that started, and when (world time).
struct AIVoiceFilterEntry {
    int32_t type = -1;  // -1: an empty entry, which no rule matches
    int32_t soldier_class = 0;
    int32_t team = 0;
    float start = 0.0f;
};

// A voice that is playing, tracked so that its chain answer can follow and its speaker's death can
// cut it.
struct AIVoicePlaying {
    uint32_t handle = 0;
    float remaining = 0.0f;
    BaseActor* actor = nullptr;
    int32_t chain_answer = -1;
    AIBot* partner = nullptr;
};

class AIBotVoices {
public:
    static constexpr int32_t kAnyClass = 4;
    static constexpr int32_t kAnyTeam = 7;
    static constexpr int32_t kFilterEntries = 8;
    static constexpr int32_t kHistoryEntries = 16;
    // Voices come from this far above a bot's feet.
    static constexpr float kMouthHeight = 1.9f;
    // A voice shorter than this is played but not tracked (and so carries no answer).
    static constexpr float kShortestTracked = 0.5f;

    explicit AIBotVoices(AI& ai);
    // Deletes the loaded sounds.
    ~AIBotVoices();
    AIBotVoices(const AIBotVoices&) = delete;
    AIBotVoices& operator=(const AIBotVoices&) = delete;

    // A new level: timers (nobody talks during the first 5 s), histories and the pending chain
    // start again; the table and the rules, which the level's scripts filled, stay.
    void Initialize();
    // The voice timer (while voices are on and no dialogue runs), the playing voices, and the end
    // of this step's chain request. `step` is the manager's clamped step.
    void AdvanceTime(float step);
    // The bots are going (a reset): the tracked voices stop and their records, which name the
    // speakers and partners, go.
    void ForgetBots();

    // ---- The table and the rules (null or unknown class or team texts mean "any")
    void Load3DSound(int32_t type, const char* soldierClass, const char* team, const char* file);
    // The sound, and its answer as a chain answer of the same class and team.
    void Load3DSoundChain(int32_t type, const char* soldierClass, const char* team, const char* file,
                          const char* answerFile);
    void SetMinTimeBetweenSounds(int32_t type, const char* soldierClass, const char* team, float seconds);
    int32_t GetSoundCount() const { return m_sounds.GetCount(); }
    // Null outside the table.
    const AIVoiceSound* GetSound(int32_t index) const;
    int32_t GetMinTimeCount() const { return m_min_times.GetCount(); }
    const AIVoiceMinTime& GetMinTime(int32_t i) const { return m_min_times[i]; }

    // ---- Switches and events
    // Voices on, and every waiting bot event dropped.
    void EnableVoices();
    void DisableVoices() { m_enabled = false; }
    bool AreVoicesEnabled() const { return m_enabled; }
    // The bot asks for a chain this step.
    void SetSoundChainEvent(int32_t botIndex, int32_t event);
    int32_t GetChainBot() const { return m_chain_bot; }
    int32_t GetChainEvent() const { return m_chain_event; }
    // Every living, shown bot drops its waiting event.
    void ClearAllSoundEvents();
    // A bot's yell, at once: at most one a second, untracked, heard by the other bots as a noise.
    void PlayYell(int32_t botIndex, int32_t event);

    // ---- Speaking
    // The bot (-1: one chosen by `FindRndBotIndex`) says what fits; true also when it has no
    // target and so says nothing.
    bool PlayVoice(int32_t botIndex);
    // The bot that asked for a chain says its half to the nearest comrade; true when a chained
    // sound fitted (played or filtered).
    bool PlayVoiceChain();
    bool PlayDeadVoice(int32_t botIndex);
    // The first living, shown, enabled bot with a priority event or in close combat; -1 none.
    int32_t NeedPriorityVoice() const;
    int32_t FindRndBotIndex() const;
    int32_t GetSoundTypeFromBot(const AIBot* bot) const;

    // ---- Picking and filtering
    // A matching record drawn at random, never the one picked last; -1 none.
    int32_t FindSound(int32_t type, uint32_t soldierClass, uint32_t team);
    // False when a rule keeps the sound's kind quiet now (or for no sound).
    bool TestSound(int32_t index) const;
    void AddSoundToFilterHistory(int32_t index);
    void AddSoundToHistory(int32_t index);
    // Among the most recent min(depth, 16) voices.
    bool IsSoundInHistory(int32_t index, int32_t depth) const;
    int32_t GetLastPickedSound() const { return m_last_picked; }

    // ---- Playing
    void Play3DSound(int32_t index, const VECTOR3& position, AIBot* speaker, AIBot* partner);
    void UpdatePlayingSounds(float step);
    // The actor's tracked voices stop.
    void StopPlayingSound(const BaseActor* actor);
    int32_t GetPlayingCount() const { return m_playing.GetCount(); }
    const AIVoicePlaying& GetPlaying(int32_t i) const { return m_playing[i]; }

    // The sound type of a bot sound event (0 for events without one).
    static int32_t TranslateSoundEvent(int32_t event);

    // ---- The timers
    // What the next voices' choice depends on between two steps, beside the table and the rules.
    struct Timing {
        float voice_timer = 0.0f;
        float last_voice_interval = 0.0f;
        float yell_timer = 0.0f;
        int32_t last_picked = -1;
        AIVoiceFilterEntry filter[kFilterEntries] = {};
        int32_t filter_position = 0;
        int32_t history[kHistoryEntries] = {};
        int32_t history_position = 0;
    };
    Timing GetTiming() const;
    void RestoreTiming(const Timing& timing);
    float GetVoiceTimer() const { return m_voice_timer; }
    float GetLastVoiceInterval() const { return m_last_voice_interval; }
    float GetYellTimer() const { return m_yell_timer; }

private:
    // The timer ran out (or a chain waits): a chain, else anyone; the next voice 2 to 4 s later.
    void SpeakOnTimer();
    bool IsChainPending() const { return m_chain_bot != -1 && m_chain_event != 0; }
    AIVoiceSound* NewRecord(int32_t type, const char* soldierClass, const char* team, const char* file);
    // Matching records of the type, class and team.
    int32_t CountMatches(int32_t type, uint32_t soldierClass, uint32_t team) const;
    bool Matches(const AIVoiceSound& record, int32_t type, uint32_t soldierClass, uint32_t team) const;
    // The nearest living, shown, friendly bot of the speaker's class within 20 m; null none.
    AIBot* FindChainPartner(const AIBot& speaker) const;
    static float WorldTime();

    AI& m_ai;
    bool m_enabled = true;
    SimpleListDynamic<AIVoiceSound*, 16, 0> m_sounds;
    SimpleListDynamic<AIVoiceMinTime, 16, 0> m_min_times;
    AIVoiceFilterEntry m_filter[kFilterEntries];
    int32_t m_filter_position = 0;
    int32_t m_history[kHistoryEntries];
    int32_t m_history_position = 0;
    SimpleListDynamic<AIVoicePlaying, 8, 0> m_playing;
    float m_voice_timer = 0.0f;
    float m_last_voice_interval = 1.0f;
    float m_yell_timer = 0.0f;
    int32_t m_chain_bot = -1;
    int32_t m_chain_event = 0;
    int32_t m_last_picked = -1;
};
