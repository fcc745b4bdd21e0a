// AI.h: the AI manager (`AI`), the one owner of every computer-driven character of a loaded world.
//
// The world's AI seam (AIWorld.h) builds it on the level's path graph when a full world is made,
// initialises it after the level's objects, advances it once per world step, resets it with the
// world and saves it in the checkpoint's "AI" chunk. It owns the navigation facade of the level
// (`AIPathFunctions`, which owns a path finder on the same graph) and shows the bots to navigation
// through `tvk::NavigationBots`.
//
// The AI runs only while the world has a player (a network server runs without local ones) and
// never on a network client. `Initialize` leaves it running only when it drove at least one
// character; the first step after it is skipped unless `AfterInitialize` comes first. Bots,
// grenades and voices step by at most `kMaxBotStep`; a step of no time does nothing at all.
//
// The save block is only valid for the same level: right after the object's own record comes a
// guard (bot count, graph point count), which a load compares before it takes anything, so a block
// of another level fails instead of being misread. Every count, index and flag of a block is
// outside input.
//
// A singleton: the constructor makes it the instance, the destructor clears that. Main thread.
//
// The manager owns its bots (`AIBot`): it initialises, steps, counts, saves and deletes them and
// shows them to navigation and to their characters. Every character with input type 2 and an AI
// template gets one at `Initialize`, with its template's three alert moods (`AddActor`).
//
// The zones of the level bind to the manager when it starts with bots; its entities register the
// level's AI objects and step the spawners until it resets.
//
// The manager is the script class "AI", published as the global "ai" of the script manager's
// state for as long as it lives (AIScript.cpp). Its voice state (AIBotVoices.h) turns the bots'
// sound events into speech.
//
// Files: AI.cpp (life cycle and the step), AIHitZones.cpp (bone hashes to hit zones), AISave.cpp
// (the save block, object references and paths), AIXmlFile.cpp ("scripts\ai.xml"), AIEditor.cpp
// (the editor's placement checks), AIBehaviourPool.cpp (the low-level behaviour pool),
// AIHLBehaviourPool.cpp (the mood pool), AISiege.cpp (the siege slots' bots), AIEnemyLists.cpp
// (the enemies near a bot), AIFriendlyTracking.cpp (the player's friendly group),
// AILineOfSight.cpp (the line-of-sight queue), AIGrenades.cpp and AIAvoidZonesPlayer.cpp (the
// grenades and avoid zones the manager holds), AIBotProximity.cpp and AIPlayerProximity.cpp (who is near whom),
// AIBotSelection.cpp (bots picked by what they do, the average alert).
#pragma once

#include <cstdint>

#include "ai/behaviour/AIAlert.h"
#include "ai/behaviour/AIAnimalSoundScheduler.h"
#include "ai/behaviour/AIAvoidZones.h"
#include "ai/behaviour/AIEntitiesFunctions.h"
#include "ai/behaviour/AIHighLevel.h"
#include "ai/behaviour/AIBehaviourTypes.h"
#include "ai/behaviour/AIBotVoices.h"
#include "ai/behaviour/AIGrenadeList.h"
#include "ai/behaviour/AIPackRegistry.h"
#include "ai/behaviour/AIPlayerTracking.h"
#include "ai/behaviour/AISiegeSlots.h"
#include "ai/behaviour/AISpecialAnimationManager.h"
#include "ai/navigation/NavigationProgress.h"
#include "ai/navigation/PathFunctions.h"
#include "ai/navigation/PathFunctionsBots.h"
#include "foundation/SimpleList.h"
#include "foundation/math/Vector.h"
#include "foundation/scClass.h"
#include "script/ScriptHandle.h"

class AIBehaviour;
class AIBot;
class AIHLBehaviour;
class AIPathGraph;
class AIXMLParameters;
class BaseActor;
class BaseObject;
class TransformObject;
class UChunkFile;
class scStream;
struct AIPathResult;
struct NoiseInfo;
struct SAIBotTargetItem;

// The body zone of a hit as the bots react to it.
enum AIHitZone : int32_t {
    AIHZ_HEAD = 0,
    AIHZ_FOREARM = 1,
    AIHZ_CHEST = 2,
    AIHZ_LEFT_ARM = 3,
    AIHZ_RIGHT_ARM = 4,
    AIHZ_LEFT_LEG = 5,
    AIHZ_RIGHT_LEG = 6,
    AIHZ_OTHER = 7  // any other bone, and every volumetric hit
};

// Scripts may keep the "ai" object past the manager: it is script-tracked.
class AI : public scClass, public tvk::NavigationBots, public tvk::NavigationProgress, public tvk::ScriptTracked {
public:
    using BotList = SimpleListDynamic<AIBot*, 4, 0>;
    using ProgressRange = void (*)(int);
    using ProgressIncrement = void (*)(int);
    using ProgressText = void (*)(const char*);

    // The longest step the bots, grenades and voices take in one AI step.
    static constexpr float kMaxBotStep = 0.25f;
    static constexpr const char* kFileName = "scripts\\ai.xml";
    // Close-combat switches (`GetCloseCombatFlags`).
    static constexpr uint8_t kCloseCombatVsPlayer = 1;
    static constexpr uint8_t kCloseCombatVsAI = 2;
    static constexpr uint8_t kCloseCombatRunVsPlayer = 4;
    static constexpr uint8_t kCloseCombatRunVsAI = 8;
    static constexpr const char* kNoSpawnerError = "AI Actor/animal without spawner!";

    explicit AI(AIPathGraph* graph);
    ~AI() override;
    AI(const AI&) = delete;
    AI& operator=(const AI&) = delete;

    static AI* GetInstance() { return m_p_this; }
    virtual const char* getObjTypeName() { return "AI"; }

    // ---- Life cycle and frame
    void Initialize();
    // Clears the skip-one-frame flag of a running AI, so that the very next world step advances it.
    void AfterInitialize();
    // Unbinds and deletes every bot; the AI stops running.
    void Reset();
    void AdvanceTime(float dt);
    void StartAI() { m_stopped = false; }
    void StopAI() { m_stopped = true; }
    bool IsStopped() const { return m_stopped; }
    bool IsRunning() const { return m_running; }
    bool IsSkippingOneFrame() const { return m_skip_one_frame; }
    static bool WasRunning() { return s_b_was_running; }
    static void ResetWasRunningFlag() { s_b_was_running = false; }
    // Completed AI steps since `Initialize`.
    uint32_t GetFrameNumber() const { return m_frame_counter; }
    BotList* GetBots() { return &m_bots; }
    // The bot of a bot index; null outside the list.
    AIBot* GetBot(int32_t index) const;
    // Bots whose character is neither hidden nor dead; bots whose character is not hidden.
    int32_t GetAliveBotsCount() const;
    int32_t GetVisibleBotsCount() const;
    bool IsTPCEnabled() const { return m_tpc_enabled; }
    void EnableTPC(bool on) { m_tpc_enabled = on; }
    // The local player was in third-person combat at the last AI step.
    bool WasSpecialEvent() const { return m_special_event; }
    // The step the bots, grenades and voices take for a world step of dt.
    static float BotStep(float dt) { return dt < kMaxBotStep ? dt : kMaxBotStep; }

    // ---- The low-level behaviour pool (AIBehaviourPool.cpp)
    // Binds a free pooled behaviour of the type to the bot (a new one when none is free), hands it
    // param0 with the binding and then param1 and param2 when they are not 0, and applies the
    // collision rule. Type 0, or a type no class serves, leaves the bot unbound.
    void SetBehaviour(AIBot* bot, AIBehaviourType type, uint32_t param0 = 0, uint32_t param1 = 0,
                      uint32_t param2 = 0);
    // Deletes every pooled behaviour; their bots must have let them go.
    void ClearAllBehaviours();
    int32_t GetBehaviourPoolSize() const { return m_behaviours.GetCount(); }
    // Pooled behaviours of the type bound to a bot (0 for type 0).
    int32_t GetBehaviourUsage(AIBehaviourType type) const;
    // The first live bot after `after` (from the start for null) whose behaviour has the type.
    AIBot* GetNextBotWithBehaviour(AIBot* after, AIBehaviourType type) const;
    // The bot's place among the live bots with that behaviour, in list order; -1 when not among them.
    int32_t GetBotWithBehaviourNum(AIBot* bot, AIBehaviourType type) const;
    // The character's collision off while a path, special animation or point behaviour drives it.
    void BotUpdateCollision(AIBot* bot);
    // The first other live bot, in list order, nearer to the bot than the radius (3D); null when
    // none (AIBotProximity.cpp).
    AIBot* GetBotInCollision(AIBot* bot, float radius) const;
    static AIBehaviourType GetBehaviourTypeForPointType(unsigned long objectType);
    // The first other live bot, in list order, nearer than the radius to the point (3D); the same
    // with every bot at its predicted position.
    AIBot* GetBotCloseToPoint(const VECTOR3& point, AIBot* except, float radius) const;
    AIBot* GetPredictedBotCloseToPoint(const VECTOR3& point, AIBot* except, float radius) const;
    // The nearest other live bot (by where it stands, in x-z) that the bot would run into: their
    // predicted positions closer than the radius, or standing within the range inside the cone of
    // the bot's facing (cosLimit), its near edges included; null when none.
    AIBot* GetPredictedBotInCollision(AIBot* bot, float radius, float range, float cosLimit) const;
    // Another live bot whose team is not hostile to the bot's stands closer than the radius.
    bool IsFriendlyNear(const AIBot* bot, float radius) const;
    // The first player (in the world's player order) within 0.5 m of the bot; null when none
    // (AIPlayerProximity.cpp).
    BaseActor* GetPlayerCollision(AIBot* bot) const;
    // The first player of the team closer than the radius to the object; null when none.
    BaseActor* GetNearestActorToPos(TransformObject* object, float radius, unsigned long team) const;
    // Up to `max` live, shown, unfrozen bots, in list order, with that mood type, behaviour type and
    // action; their number (AIBotSelection.cpp).
    int32_t SelectBots(AIBot** out, int32_t max, uint8_t hlType, AIBehaviourType type, uint8_t action) const;
    // The mean alert (0..1) of the live, enabled bots of free AI; 0 without one.
    float GetAverageAlert() const;
    // Pushes every player within 0.5 m of the bot out of its way (for a bot that uses player
    // collisions).
    void SolvePlayerCollision(AIBot* bot);

    // ---- The siege slots of the besieging animals (AISiege.cpp); a bot is named by its index
    float Siege_Add(int32_t bot) { return m_siege.Add(bot); }
    void Siege_Remove(int32_t bot) { m_siege.Remove(bot); }
    bool Siege_IsLevel0(int32_t bot) const { return m_siege.IsLevel0(bot); }
    bool Siege_IsAny() const { return m_siege.IsAny(); }
    int32_t Siege_GetLevel0() const { return m_siege.GetLevel0(); }
    // The bot in slot 0; null when there is none.
    AIBot* Siege_GetBotLevel0() const;
    void Siege_GetVectors(VECTOR3* first, VECTOR3* second, bool mirrored) const
    {
        m_siege.GetVectors(first, second, mirrored);
    }
    // The directions turn; the bots moved down by a compaction hear their new levels, and those no
    // longer in the siege behaviour are dropped.
    void Siege_Update(float dt);
    const AISiegeSlots& GetSiege() const { return m_siege; }

    // ---- The mood pool (AIHLBehaviourPool.cpp)
    // Binds a free pooled mood of the type to the bot (a new one when none is free); type 0, or a
    // type no class serves, leaves the bot without one.
    void SetHLBehaviour(AIBot* bot, uint8_t type);
    // Deletes every pooled mood; their bots must have let them go.
    void ClearAllHLBehaviours();
    int32_t GetHLBehaviourPoolSize() const { return m_hl_behaviours.GetCount(); }
    // Pooled moods of the type bound to a bot (0 for type 0); of those, the ones whose bot is in
    // the action.
    int32_t GetHLBehaviourUsage(uint8_t type) const;
    int32_t GetHLBehaviourUsageAction(uint8_t type, uint8_t action) const;
    // Living, shown bots in the action, with or without a mood.
    int32_t GetHLActionUsage(uint8_t action) const;

    // ---- Whole-population commands
    // Every live, visible bot dies at the end of the next advanced step.
    void KillAllBots() { s_b_kill_all = true; }
    static void KillAll() { s_b_kill_all = true; }
    static bool IsKillAllPending() { return s_b_kill_all; }
    // Every living, shown bot that is not frozen hides; or freezes (AIPopulation.cpp).
    void HideAllBots();
    void FreezeAllBots();
    // Every frozen bot thaws.
    void UnfreezeAllBots();

    // ---- Enemies (AIEnemyLists.cpp)
    // Up to `max` (at least 1) enemies of the bot within its visibility range: the hostile players
    // first, in player order (returned at once, unsorted, when they fill the array); then the bots
    // of its primary target (a spawner's or zone's bots hostile to it, or an actor) and every other
    // hostile live bot, kept by weighted distance (animals and people weigh a hundredfold against
    // each other); sorted by distance at the end.
    int32_t EnemyGetNearArray(AIBot* bot, SAIBotTargetItem* items, int32_t max) const;

    // ---- The player's friendly group (AIFriendlyTracking.cpp): once a second the mean position of
    // the live bots of the local player's team, and the way it moves.
    void UpdateFriendlyTracking(float step);
    float GetFriendlyTrackingTimer() const { return m_friendly_timer; }

    // ---- Grenades in flight (AIGrenades.cpp)
    // Ignored while the AI is not running and for a null object.
    void AddGrenade(TransformObject* grenade, float fuseTime);
    void UpdateGrenades(float step) { m_grenades.Update(step); }
    bool IsGrenade() const { return m_grenades.IsAny(); }
    bool GetNearestGrenade(const VECTOR3& position, VECTOR3* explosionPoint) const
    {
        return m_grenades.GetNearest(position, explosionPoint);
    }
    const AIGrenadeList& GetGrenades() const { return m_grenades; }

    // ---- Attack permissions (the switches live in the player tracking)
    void AllowAttack() { m_player_tracking.AllowAttack(); }
    void DenyAttack() { m_player_tracking.DenyAttack(); }
    void AllowAttackMove() { m_player_tracking.AllowAttackMove(); }
    void DenyAttackMove() { m_player_tracking.DenyAttackMove(); }
    void AllowDefenseMode() { m_player_tracking.AllowDefenseMode(); }
    void DenyDefenseMode() { m_player_tracking.DenyDefenseMode(); }
    bool IsAttackAllowed() const { return m_player_tracking.IsAttackAllowed(); }
    bool IsAttackMoveAllowed() const { return m_player_tracking.IsAttackMoveAllowed(); }
    bool IsDefenseModeAllowed() const { return m_player_tracking.IsDefenseModeAllowed(); }

    // ---- Line of sight (AILineOfSight.cpp)
    // Tests the next bot, round-robin after the cursor, that has a target to test, and gives it the
    // presence; false when no bot had one, or when its target lies out of its view while its
    // current enemy is still untested.
    bool NextRaycast();
    int32_t GetRaycastCursor() const { return m_raycast_cursor; }

    // ---- Avoid zones (handed to the path finder; zone 0 is the local player's)
    const TArray<SAIAvoidZone>& AvoidZones() const { return m_avoid_zones.Get(); }
    int32_t AvoidZones_Add(SAIAvoidZone::EType type, const VECTOR3* centre, float radius, const VECTOR3* direction,
                           float cosLimit)
    {
        return m_avoid_zones.Add(type, centre, radius, direction, cosLimit);
    }
    void AvoidZones_Set(int32_t index, SAIAvoidZone::EType type, const VECTOR3* centre, float radius,
                        const VECTOR3* direction, float cosLimit)
    {
        m_avoid_zones.Set(index, type, centre, radius, direction, cosLimit);
    }
    void AvoidZones_Player(SAIAvoidZone::EType type, const VECTOR3* centre, float radius, const VECTOR3* direction,
                           float cosLimit)
    {
        m_avoid_zones.Player(type, centre, radius, direction, cosLimit);
    }
    // Zone 0 follows the local player.
    void AvoidZones_Update(float dt);

    // ---- Hits
    // A shot hit some destroyable object: the bots that can take it hear of it.
    void Hit(const VECTOR3& point, BaseObject* object);
    // A shot (a blast: zone `AIHZ_OTHER`) reached an AI-driven character: its bot takes the hit, and
    // the action point that is the bot's base point counts it (a blast with no zone).
    void PointHitActor(BaseActor* victim, float damage, const VECTOR3& point, BaseActor* attacker, uint32_t boneCrc);
    void VolumetricHitActor(BaseActor* victim, float damage, const VECTOR3& point, BaseActor* attacker);
    static AIHitZone TranslateHitZone(uint32_t boneCrc);
    // An AI-driven character died: its voices stop, and its bot cries out and lets go (AIPopulation.cpp).
    void KillActor(BaseActor* actor);
    // Bot voice events above this one win over a waiting event that is not.
    static constexpr int32_t kLastUnprioritisedSoundEvent = 6;
    static bool IsSoundEventPriorited(int32_t event) { return event > kLastUnprioritisedSoundEvent; }

    // ---- Switches nobody reads but scripts and debugging
    // The world's local player as an actor; null without a world or player.
    static BaseActor* GetWorldPlayer();
    static void SetPlayerInvisible(bool on) { m_b_player_is_invisible = on; }
    static bool IsPlayerInvisible() { return m_b_player_is_invisible; }
    static void SwitchAIDebug() { s_b_debug = !s_b_debug; }
    static bool IsAIDebug() { return s_b_debug; }

    // ---- Close combat (copied from the game parameters by `Initialize`)
    uint8_t GetCloseCombatFlags() const { return m_close_combat_flags; }
    float GetCloseCombatRunDistance() const { return m_close_combat_run_distance; }
    float GetCloseCombatRunDistanceAI() const { return m_close_combat_run_distance_ai; }
    // Animals attacking now: raised at each attack start, lowered (never below 0) at each end.
    void Animal_StartAttack() { ++m_attacking_animals; }
    void Animal_EndAttack()
    {
        if (m_attacking_animals > 0) --m_attacking_animals;
    }
    bool Animal_IsAttacking() const { return m_attacking_animals > 0; }
    int32_t Animal_AttackingAnimalsCount() const { return m_attacking_animals; }

    // ---- The AI file
    // What "scripts\ai.xml" last gave; the alert takes it after its own initialisation.
    const AINoiseAlertFileTimes& GetNoiseAlertTimes() const { return m_alert.NoiseAlert_GetFileTimes(); }

    // ---- The AI parameter sets of the character templates (made on first use)
    static AIXMLParameters* GetXMLParameters();
    static void XMLPrametersReset();

    // ---- Member objects
    AIAlert& GetAlert() { return m_alert; }
    AIPlayerTracking& GetPlayerTracking() { return m_player_tracking; }
    AIPackRegistry& GetPackRegistry() { return m_pack_registry; }
    AIAnimalSoundScheduler& GetAnimalSoundScheduler() { return m_animal_calls; }
    AIEntitiesFunctions& GetEntities() { return m_entities; }
    AIHighLevel& GetHighLevel() { return m_high_level; }
    AIBotVoices& GetVoices() { return m_voices; }

    // ---- The script class "AI" and its global "ai" (AIScript.cpp)
    static void DeclareScriptClass();

    // ---- Hearing: the noise system tells the manager of every new noise.
    void NoiseEventCallback(NoiseInfo* noise);

    // ---- Progress of the path graph's rebuilding and indexation
    void SetProgressCallbacks(ProgressRange set_range, ProgressIncrement increment, ProgressText set_text);
    void SetProgressRange(int range) override;
    void IncProgress(int step) override;
    void SetProgressText(const char* text) override;

    // ---- Navigation
    AIPathFunctions& GetPathFunctions() { return m_path_functions; }
    AIPathFinder* GetPathFinder() const { return m_path_functions.GetPathFinder(); }
    AIPathGraph* GetPathGraph() const { return m_path_functions.GetPathGraph(); }
    int SavePathGraph(UChunkFile* file, uint32_t pass_through, const char* chunk_name);
    int LoadPathGraph(UChunkFile* file, uint32_t pass_through, const char* chunk_name);
    VECTOR3 GetFriendlyGroupPosition() const { return m_friendly_position; }
    VECTOR3 GetFriendlyGroupDirection() const { return m_friendly_direction; }

    // ---- Editor checks
    // The positions of the AI's points and characters that the path graph cannot place; their number.
    int EditorCheckForErrors();
    bool EditorIsError() const { return !m_editor_errors.IsEmpty(); }
    void EditorClearErrors() { m_editor_errors.Free(); }
    SimpleListDynamic<VECTOR3, 4, 0>* EditorGetEntitiesOutOfPathgraph() { return &m_editor_errors; }
    // Null when the actor is linked to a spawner, else the complaint.
    static const char* EditorCheckBaseActor(BaseActor* actor);

    // The share of shots that hit (0..1) at the distance from `from` to `to` (or the root of
    // `distanceSq` when that is not negative), for a shooter of `accuracy` percent at `distance`
    // metres: all within the game's 100 % distance, the accuracy in a band around `distance`,
    // rising to all nearer and falling over `decay` metres (the game's when negative) to the
    // game's minimum beyond.
    static float CalcAccuracy(const VECTOR3& from, const VECTOR3& to, float accuracy, float distance, float decay,
                              float distanceSq);

    // ---- Save state
    bool SaveState(scStream& stream) override;
    bool LoadState(scStream& stream) override;
    // A reference as a flag and the object's id; a loaded id the world no longer holds is null.
    static bool SaveStateObject(scStream& stream, BaseObject* object);
    static bool LoadStateObject(scStream& stream, BaseObject** object);
    // A bot's path. A loaded path is new (the caller owns it) or null; its nodes name points of the
    // manager's graph (or -1).
    static bool SaveStatePath(scStream& stream, AIPathResult* path);
    static bool LoadStatePath(scStream& stream, AIPathResult** path);

    // ---- What navigation sees of the bots
    int32_t GetBotCount() const override { return m_bots.GetCount(); }
    VECTOR3 GetBotPosition(int32_t bot) const override;
    void GetBotPositions(VECTOR3* out, int32_t count) const override;
    bool IsBotDeadOrHidden(int32_t bot) const override;
    bool IsBotEnabled(int32_t bot) const override;
    uint32_t GetBotTeam(int32_t bot) const override;
    int32_t GetBotBehaviourType(int32_t bot) const override;
    void SetBotAlert(int32_t bot, float alert) override;

    // Every class-wide switch back to its start, for tests.
    static void ResetStatics();

protected:
    // A character of the world offered to the bots: one the AI does not drive (or without an AI
    // template) gets bot index -1.
    void AddActor(BaseActor* actor);
    // The index of the bot that drives the character; -1 when none does.
    int32_t FindBot(BaseActor* actor) const;
    void ParseXMLAIParameters();
    // Puts the enemy into the items kept by weighted distance (ascending, at most `max`; the older
    // of equal ones first); a full array drops its last.
    static void EnemyInsertToArray(SAIBotTargetItem* items, int32_t* count, int32_t max, BaseActor* actor,
                                   float distance, float weighted);

private:
    // The world's player list holds someone (the AI's condition to run).
    static bool WorldHasPlayer();
    // The global "ai" names this manager from its construction to its destruction.
    void PublishScriptGlobal();
    void ClearScriptGlobal();
    // The world's zones bind to the manager and its spawners join the entities (which bind them).
    void BindSpawnersAndZones();
    // Loads the shared special animations and resolves the clip names of the bots' templates.
    void InitSpecialAnimations();
    // Every actor (7) and animal (18) of the world, in the world's order, through `AddActor`.
    void AddWorldActors();
    void ApplyCloseCombatParameters();
    void TakeFriendlyGroupFromLocalPlayer();
    void UpdateSpecialEvent();
    // Deletes every bot; their characters lose their bot index.
    void DeleteBots();
    // The bots' part of the step: the one-time release of a bot whose character has gone, the
    // living bots' steps (by at most `kMaxBotStep`), and the tilt of every shown one (by dt).
    void AdvanceBots(float dt);
    // A pooled behaviour of the type bound to no bot, searched round-robin from the cursor.
    AIBehaviour* FindFreeBehaviour(AIBehaviourType type);
    AIHLBehaviour* FindFreeHLBehaviour(uint8_t type);

    static AI* m_p_this;
    static bool m_b_player_is_invisible;
    static bool s_b_kill_all;
    static bool s_b_was_running;
    static bool s_b_debug;

    BotList m_bots;
    SimpleListDynamic<AIBehaviour*, 4, 0> m_behaviours;
    int32_t m_behaviour_cursor = 0;
    SimpleListDynamic<AIHLBehaviour*, 4, 0> m_hl_behaviours;
    int32_t m_hl_behaviour_cursor = 0;
    uint32_t m_frame_counter = 0;
    bool m_running = false;
    bool m_skip_one_frame = true;
    bool m_stopped = false;
    uint8_t m_close_combat_flags = 0;
    float m_close_combat_run_distance = 0.0f;
    float m_close_combat_run_distance_ai = 0.0f;
    int32_t m_attacking_animals = 0;
    // The bot whose line of sight was tested last; -1 none.
    int32_t m_raycast_cursor = -1;
    ProgressRange m_progress_range = nullptr;
    ProgressIncrement m_progress_increment = nullptr;
    ProgressText m_progress_text = nullptr;
    VECTOR3 m_friendly_position{0.0f, 0.0f, 0.0f};
    VECTOR3 m_friendly_direction{1.0f, 0.0f, 0.0f};
    float m_friendly_timer = 0.0f;
    bool m_tpc_enabled = true;
    bool m_special_event = false;
    SimpleListDynamic<VECTOR3, 4, 0> m_editor_errors;
    AIAlert m_alert;
    AIPathFunctions m_path_functions;
    AIPlayerTracking m_player_tracking;
    AIPackRegistry m_pack_registry;
    AIAnimalSoundScheduler m_animal_calls;
    AIEntitiesFunctions m_entities{this};
    AIHighLevel m_high_level;
    AISiegeSlots m_siege;
    AISpecialAnimationManager m_special_animations;
    AIBotVoices m_voices{*this};
    AIGrenadeList m_grenades;
    AIAvoidZones m_avoid_zones;
};
