// DialogSystem.h: the spoken lines of the game (`DialogSystem`): conversations that level
// scripts build line by line, actors' remarks and PDA messages, and single cut-scene lines.
//
// For each line it plays the speaker's talk file (a ".qts" below "sounds\voices") on its talk
// system, shows the line's library text on the local player's HUD as timed subtitle or PDA parts
// (dialogue/DialogText.h), turns the player's camera toward a speaking actor, and tells its
// listener when a line ends ("On_" + the sound name, backslashes as underscores), when the
// dialogue ends ("OnEndDialog") and when a speaker dies ("OnSpeakerDead").
//
// The game core makes the one instance and owns it for the whole run; the world advances it once a
// frame, resets it with the level and saves it in the checkpoint chunk "DialogSystem".
//
// Lines and speakers are borrowed objects of the world. A line id that no line has starts
// nothing; a saved state is checked whole before it is used (known line kinds, a current line in
// range, counts that the stream holds); an actor that is deleted leaves the dialogue at once, so
// that no later frame reads it.
//
// Main thread only; the talk file loads on the talk system's own task, which the dialogue polls.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/SimpleList.h"
#include "foundation/math/Vector.h"
#include "foundation/scClass.h"

class Actor;
class BaseObject;
class TalkSystem;
class TransformObject;
class scStream;

// One line of a dialogue.
struct DialogReplic {
    enum Kind : int32_t { SPOKEN = 0, SUBTITLES = 1, CHOICE = 2, PDA = 3 };
    static constexpr uint32_t NO_ID = 0xFFFFFFFFu;         // no text; next id: the dialogue ends
    static constexpr uint32_t NON_INTERACTIVE = 0xFFFFFFFEu;  // next id of kinds 1 and 3

    int32_t kind = SPOKEN;
    uint32_t id = 0;
    uint32_t text_id = NO_ID;
    TransformObject* speaker = nullptr;  // none: the world's current camera
    std::string sound;                   // the talk file's name; empty for none
    uint32_t next_id = NO_ID;
    SimpleListDynamic<uint32_t, 4, 0> options;
    bool event_expected = false;
    bool skippable = false;
};

class DialogSystem : public scClass {
public:
    static constexpr int REPLIC_ID_HASH_SIZE = 11;

    // Line ids to line indices: id modulo 11 picks the bucket, a new id goes to its bucket's end,
    // an id added again takes the newer index.
    class ReplicIdHash {
    public:
        void Add(uint32_t id, int index);
        // -1 for an id that no line has.
        int Find(uint32_t id) const;
        void Clear();
        static int BucketOf(uint32_t id) { return int(id % REPLIC_ID_HASH_SIZE); }
        int BucketSize(int bucket) const { return int(m_buckets[bucket].size()); }

    private:
        struct Node {
            int index;
            uint32_t id;
        };
        std::vector<Node> m_buckets[REPLIC_ID_HASH_SIZE];
    };

    DialogSystem();
    ~DialogSystem() override;
    DialogSystem(const DialogSystem&) = delete;
    DialogSystem& operator=(const DialogSystem&) = delete;

    // ---- Building a dialogue
    void AddReplic(uint32_t id, TransformObject* speaker, uint32_t textId, const char* sound, uint32_t nextId,
                   bool eventExpected);
    void AddNonInteractiveReplic(TransformObject* speaker, uint32_t textId, const char* sound, bool pda,
                                 bool skippable);
    // Options that are not -1 are kept, in argument order; nothing presents or selects them.
    void AddChoice(uint32_t id, const uint32_t (&options)[8]);

    // ---- Running it
    void Start(uint32_t id, BaseObject* listener);
    void CutsceneReplic(TransformObject* speaker, uint32_t textId, const char* sound);
    void Select(int) {}
    void SkipReplic();
    bool CanSkipReplic() const;
    void EndDialog();
    void Reset();
    void AdvanceTime(float dt);
    // The actor's destructor: it leaves the dialogue before it is gone.
    void OnActorDestroy(Actor* actor);

    // ---- Queries
    bool IsActive() const { return m_active; }
    bool IsCutsceneMode() const { return m_cutscene_mode; }
    bool IsTalkSystemReady() const;
    TransformObject* GetCurrentSpeaker() const;
    TalkSystem* GetTalkSystem() const { return m_talk_system.get(); }
    TalkSystem* GetCutsceneTalkSystem() const { return m_cutscene_talk_system; }
    const SimpleListDynamic<Actor*, 4, 0>& GetActorList() const { return m_actors; }
    const std::vector<DialogReplic>& GetReplics() const { return m_lines; }
    const ReplicIdHash& GetReplicIdHash() const { return m_id_hash; }
    BaseObject* GetListener() const { return m_listener; }
    int GetCurrentReplic() const { return m_current; }
    int GetNextPartPosition() const { return m_next_part; }
    float GetReplicTimeLeft() const { return m_line_time_left; }
    float GetPartTimeLeft() const { return m_part_time_left; }
    bool IsHeadTurning() const { return m_head_turning; }
    const VECTOR3& GetCurrentLookPoint() const { return m_current_look; }
    const VECTOR3& GetTargetLookPoint() const { return m_target_look; }
    // The text part on show (empty without one): what the HUD was last given.
    const std::u16string& GetShownPart() const { return m_shown_part; }

    static void SetLoadCutsceneAudio(bool load) { s_load_cutscene_audio = load; }
    static bool GetLoadCutsceneAudio() { return s_load_cutscene_audio; }

    // ---- Save state (checkpoint chunk "DialogSystem")
    bool SaveState(scStream& stream) override;
    bool LoadState(scStream& stream) override;

    // The event a spoken line sends when it ends: "On_" and the sound name, backslashes as
    // underscores ("On_" alone without a sound name).
    static std::string LineEndEvent(const DialogReplic& line);

    static void DeclareScriptClass();

private:
    void AddLine(DialogReplic&& line);
    void ShowReplic();
    void ShowReplicPart();
    void ShowPart(const DialogReplic& line, const wchar16* text, size_t start, size_t length);
    void HidePart(const DialogReplic& line);
    void StopTalk();
    bool AdvanceTalk(float dt);
    bool AnySpeakerDead(bool skipAI);
    void EndReplic();
    void LookAtActor(TransformObject* speaker);
    void ProcessHeadTurning(float dt);
    void SendEvent(const char* name, BaseObject* sender, bool expected);
    void TakeMusicVolume();
    bool ReadLines(scStream& stream, std::vector<DialogReplic>& lines);

    bool m_active = false;
    bool m_cutscene_mode = false;
    std::vector<DialogReplic> m_lines;
    ReplicIdHash m_id_hash;
    BaseObject* m_listener = nullptr;
    int m_current = -1;
    int m_next_part = 0;
    float m_line_time_left = 0.0f;
    float m_part_time_left;
    SimpleListDynamic<Actor*, 4, 0> m_actors;
    std::unique_ptr<TalkSystem> m_talk_system;
    TalkSystem* m_cutscene_talk_system = nullptr;
    float m_start_music_volume = 0.0f;
    VECTOR3 m_current_look{0.0f, 0.0f, 0.0f};
    VECTOR3 m_target_look{0.0f, 0.0f, 0.0f};
    bool m_head_turning = false;
    bool m_show_pending = false;
    std::u16string m_shown_part;

    static bool s_load_cutscene_audio;
};
