// GameDependentIface.h: the interface through which the engine asks the title's own rules.
//
// The game executable derives its rules object from this class, overrides the hooks it needs,
// installs the object as `GameCore::gdiface` and calls its `Initialize`; from then on every part
// of the engine that needs a game decision (scores, medals, statistics, death screens, hunter
// sense, leaderboards, loading voice-over, menu music, multiplayer skins, online identity) calls a
// hook through that pointer. Every hook has a default body here (most do nothing or answer a
// neutral value); three belong to the game alone and have none (`UpdateDeathScreen`,
// `InitDeathScreenMessages`, `GetPickUpTapTime`).
//
// The defaults that keep data: the death-screen messages registered per death reason (scripts
// and the game register them; `ShowDeathScreen` draws one of a reason's messages at random and
// makes its text id and voice file current) and the mission-failed flag.
//
// The object is also the script class "GameDependentIface", published as the global
// "GameDependent" while it lives: its "sc" methods let level scripts report scores, objectives,
// collectibles and death reasons to the rules. Script methods whose arguments are actor, animal or
// bird-spawner objects join when those classes exist.
//
// The hooks run on the main thread unless a caller's own contract says otherwise.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "foundation/SimpleList.h"
#include "foundation/TArray.h"
#include "foundation/math/Vector.h"
#include "foundation/scClass.h"
#include "script/ScriptHandle.h"

class Actor;
class Animal;
class BaseActor;
class BirdSpawner;
class ClipObject;
class DWCConnection;
class GDMPStats;
class GameObjective;
class GeometricObject;
class GuiArea;
class Leaderboard;
class LeaderboardData;
class Material;
class SavedGame;
class ShootedBullet;
class TransformObject;
class XMLElement;
class asAnimationMixer;
class gsBaseGameState;
class luaParams;
class wsItem;
struct WeaponStatInfo;
template <class T>
class SPtrReference;

// The situations of the multiplayer voice lines; the networking layer names them.
enum MPVoiceSituation : int32_t;

class GameDependentIface : public scClass, public tvk::ScriptTracked {
public:
    // Death reasons, also constants of the script class.
    enum DeathReason : uint32_t {
        ID_RDSR_PLAYERS_DEAD = 0,
        ID_RDSR_PLAYER_KILLED_BY_TURRET = 1,
        ID_RDSR_PLAYER_KILLED_BY_TLB = 2,
        ID_RDSR_FRIENDLY_FIRE_NOT_USING_TASER = 3,
        ID_RSDR_ELECTRIC_FENCE = 4,
        ID_RSDR_MARINE_ONE_DESTOROYED = 5,
        ID_RSDR_MISSION_FAILED = 6,
        ID_RSDR_KILLED_BY_SNIPER = 7,
        ID_RSDR_FAILED_PROTECT_POTUS = 8,
        ID_RSDR_BOMB_DEFUSE_TIMER_RUNS_OUT = 9,
        ID_RSDR_ROCKET_EXPLODED = 10,
        ID_RSDR_FAILED_PROTECT_WH = 11,
        ID_RSDR_BOMB_DEFUSE_WEAK_CHIP_CON = 12,
        ID_RSDR_BOMB_DEFUSE_LASER = 13,
        ID_RSDR_THORNY_PLANTS = 15,
        ID_RSDR_BARICADE = 16,
        ID_RSDR_CIVILIANS_KILLED = 17,
        ID_RSDR_PAINTBALL_HITS = 18,
        ID_RSDR_NO_AMMO_LEFT = 19,
        ID_RSDR_RESERVED_COUNT = 20,
    };

    static constexpr uint32_t NO_DEATH_SCREEN_MESSAGE = 0xFFFFFFFFu;
    static constexpr size_t DEATH_SCREEN_VOICE_PATH_SIZE = 260;
    // The voice file of a death-screen message registered without one.
    static constexpr const char* DEFAULT_DEATH_VOICE = "Sounds\\menu\\death1.xbw";
    static constexpr uint32_t DEFAULT_DEATH_SCREEN_TITLE_ID = 140002;

    // One registered death-screen message.
    struct DeathScreenMessage {
        uint32_t reason = 0;
        uint32_t text_id = 0;
        char voice_path[DEATH_SCREEN_VOICE_PATH_SIZE] = {};  // empty: none
    };

    // The script class "GameDependentIface" with its constants and "sc" methods.
    static void DeclareScriptClass();

    // Publishes the object as the script global "GameDependent" (when a script state exists).
    GameDependentIface();
    // Sets "GameDependent" to nil (when it still names this object) and clears the messages.
    ~GameDependentIface() override;
    GameDependentIface(const GameDependentIface&) = delete;
    GameDependentIface& operator=(const GameDependentIface&) = delete;

    // The rules' own save state goes into the "GameDependent" chunk through these; the defaults
    // write and read nothing.
    bool SaveState(scStream& stream) override;
    bool LoadState(scStream& stream) override;

    // ---- Hooks, in slot order.
    virtual void Initialize();
    // Calls InitMultiplayerGUI.
    virtual void PostInit();
    virtual bool SetAttribute(const char* name, const char* value);
    virtual bool GetAttribute(const char* name, char* out);
    virtual void InitMultiplayerGUI();
    virtual void InitPlayerData();
    virtual const char* GetSkinDef(int index);
    virtual void LoadMPSkins();
    virtual int GetSelSkinIndex(int player);
    virtual int GetGameNameID();
    virtual void OnMPGameEnter();
    virtual void OnMPGameLeave();
    virtual void OnMPGameStart();
    virtual void OnMPGameEnd();
    virtual GDMPStats* CreateGDMPStats();
    virtual bool UpdateMPScoreTable(gsBaseGameState* state);
    virtual bool HasWeaponScreen();
    virtual void InitDefaultMPWeapons();
    virtual const char* GetDWAuthenticationAddress();
    virtual const char* GetDWLobbyAddress();
    virtual void CheckPrivateSlots(const char* value);
    virtual void InitMPInventory(Actor* actor);
    virtual void OnConfigChanged();
    virtual void OnUserSignedIn(int user, int controller);
    virtual void OnUserSignedOut(int user, int controller);
    virtual void* GetX360MatchmakingIface();
    virtual void OnActiveProfileChange();
    virtual void OnGameStateChanged(const char* state_name);
    virtual void OnUpdateRichPresence();
    virtual void AdvanceTime(float dt);
    virtual bool GetGameDependentSaveGameName(char* out);
    virtual bool IsInitialSaveEnabled();
    virtual bool SaveMapProgressToDisk();
    virtual void DisableLBTimeout();
    virtual void RefreshLeaderboards(int type, bool force);
    virtual void LeaderboardReadNext();
    virtual void LeaderboardReadPrevious();
    virtual bool CanRefreshLeaderboards();
    virtual void WriteLeaderboardSP();
    virtual void WriteLeaderboard(SimpleListDynamic<Actor*, 4, 0>* players, int mode, void* data);
    virtual void WriteTrueSkillStats(SimpleListDynamic<Actor*, 4, 0>* players, void* data, int mode, int round);
    virtual void SetLeaderboardType(int type);
    virtual void ReadLeaderboards(int type, bool force);
    virtual void ShowLBGamertag(int index);
    virtual void OnEndMatch();
    virtual void OnEndRound();
    virtual void OnLoadingTask(const char* map_file);
    virtual void OnLoadingScreen(float dt);
    virtual void OnEndLoading();
    virtual bool OnGoToMissionsSelectList();
    virtual void GoToMissionsSelectList();
    virtual int GetUnlockedLevelsCount();
    virtual int GetNextLevel();
    virtual const char* GetNextMapFile();
    // "OnLevelBegin" resets the death-screen time (true); "OnNewGame" answers true; others false.
    virtual bool OnEvent(const char* name, void* data);
    virtual int SaveGameDependentCheckpoint(SavedGame& saved_game);
    virtual bool LoadGameDependentCheckpoint();
    virtual const char* GetCheckpointFileNameSufix(int index);
    virtual int GetCheckpointFileNameSufixCount();
    virtual void OnLevelEnd(int result);
    virtual void OnWorldInit();
    virtual void OnWorldDestroy();
    virtual void OnShootingGalleryEnd();
    virtual void PlayMPVoice(MPVoiceSituation situation, int player, int team);
    virtual const char* GetBuildVersion();
    virtual void ShowMPKillMessage(uint32_t killer, uint32_t victim);
    virtual void MainMenuStartMusic();
    virtual void MainMenuStopMusic();
    virtual void SetRichPresence(const char* text);
    virtual bool IsSlotInventory();
    virtual void RefreshFindCustomMaps(int filter);
    virtual void SetCloseCombatItem(Actor* actor);
    virtual const char* GetPS3TitleID();
    virtual const char* GetPS3NPServiceId();
    virtual int GetPS3NPOnlineMinAge();
    virtual uint8_t GetCompletedLevelDiff(int level);
    virtual bool GetCompletedLevelNoDie(int level);
    virtual bool IsMissionFailed();
    virtual void SetMissionFailed(bool failed);
    virtual uint32_t GetDeathScreenTitleID();
    // The game's own: advances its death screen by the world's frame step.
    virtual void UpdateDeathScreen(float dt) = 0;
    virtual int GetCurrentLevelIndex();
    virtual int GetLevelsTargetTime(int level);
    virtual const char* GetDeathMenuPageName();
    virtual uint32_t GetDeathScreenMessageId();
    // Draws one of the reason's messages at random; a reason without messages changes nothing.
    virtual void ShowDeathScreen(uint32_t reason);
    virtual void AddDeathScreenMessage(uint32_t reason, uint32_t text_id, const char* voice_path);
    virtual void ResetDeathScreenMessages();
    // Empties the reason's messages (the reason stays known).
    virtual void ResetDeathScreensForReasonId(uint32_t reason);
    virtual void ResetDeathScreenMessageId();
    // The voice file chosen by the last ShowDeathScreen; null when none.
    virtual char* GetDeathScreenVoicePath();
    // The game's own: registers its death-screen messages.
    virtual void InitDeathScreenMessages() = 0;
    virtual bool ShowDeathEffect(BaseActor* actor);
    virtual uint32_t GetPlayerColor(int player);
    virtual bool AddStat(const char* name, int value);
    virtual int GetStat(const char* name);
    virtual void OnAnimalKill(Animal* animal, const char* weapon);
    virtual void OnAnimalInit(Animal* animal);
    virtual void OnActorKill(Actor* actor, WeaponStatInfo& info);
    virtual float GetDamageToPlayerMultiplier();
    virtual const char* GetTitleName();
    virtual const char* GetGSGameName();
    virtual int GetGSGameID();
    virtual int GetGSProductID();
    virtual const char* GetGSSecretKey();
    virtual const char* GetPS2TitleName();
    virtual const char* GetPS2KeyProductCode();
    virtual uint32_t GetWiiGameCode();
    virtual const char* GetWiiRankingInitData();
    virtual bool GetVideoInfo(const char* name, int& kind, bool& loop);
    virtual bool IsNewGame();
    virtual GuiArea* GetHudModuleArea(const char* name);
    virtual GuiArea* GetHudArea(const char* name);
    // The game's own: seconds within which a press counts as a pick-up tap.
    virtual float GetPickUpTapTime() = 0;
    virtual void CheckAchievements();
    virtual void ParseGameDependentXML(const char* name, XMLElement* root);
    virtual bool IsObjectHighlightedInHunterSense(TransformObject* object, Material* material);
    virtual bool AddObjectHighlightedInHunterSense(ClipObject* object, Material* material);
    virtual bool RemoveObjectHighlightedInHunterSense(ClipObject* object, Material* material);
    virtual SimpleListDynamic<ClipObject*, 4, 0>* GetObjectListHighlightedInHunterSense();
    virtual float GetObjectHunterSenseRadius(TransformObject* object);
    virtual void SetFakeHunterSenseObjectList(SimpleListDynamic<asAnimationMixer*, 4, 0>* list);
    virtual SimpleListDynamic<asAnimationMixer*, 4, 0>* GetFakeHunterSenseObjectList();
    virtual void LoadHSDefPerLevel();
    virtual void SetGlowFakeObjectsHighlightedInHunterSense();
    virtual void ReleaseHunterSenseMaterials();
    virtual void LoadHunterSenseMaterials();
    virtual void ReleaseXRayMaterials();
    virtual void LoadXRayMaterials();
    virtual void TurnOnHunterSense();
    virtual void TurnOffHunterSense();
    virtual bool IsHunterSenseEnabled();
    virtual uint32_t GetItemPickType(wsItem* item);
    virtual uint32_t GetObjectGlowType(TransformObject* object);
    virtual void HighlightLockedAnimal(ClipObject* animal);
    virtual void UnhighlightLockedAnimal(ClipObject* animal);
    virtual bool IsRangedPickup(TransformObject* object);
    virtual bool IsBreatheCameraSway();
    virtual void Explosion(VECTOR3 position, float radius, float damage, float force);
    virtual void OnHSActivate(GeometricObject* object);
    virtual void OnHSDeactivate(GeometricObject* object);
    virtual void OnHSReached(GeometricObject* object);
    virtual bool HasCollectibleItem(int index);
    virtual int GetPickedCollectibleItemsCount();
    virtual void PickUpCollectibleItem(int index);
    virtual void UpdateMPPlayerStatTable(Actor* actor);
    virtual bool getControllerYAxisSlowDownPolicy();
    virtual bool DisableAimDuringReloadPolicy();
    virtual float GetBirdsSpeedModifier();
    virtual bool IsBonusDoubleScore(int player);
    virtual bool IsBonusSlowTime(int player);
    virtual bool IsNunchukRequired(int level);
    virtual DWCConnection* CreateDWCConnection();
    virtual Leaderboard* CreateLeaderboard();
    virtual LeaderboardData* CreateLeaderboardData();
    virtual bool GameUsesLeaderboard();
    virtual void SetMaxCivilianKills(int count);
    virtual void SetMaxPaintballHits(int count);
    virtual void CivilianKill();
    virtual void PaintballHit();
    virtual uint32_t GetTotalSPScore();
    virtual int GetHotseatPlayerCount();
    virtual void OnWeaponBulletsHit(ShootedBullet* bullet, int hits, VECTOR3 position);
    virtual void BonusSlotButtonPressed(int slot);
    virtual void ExperienceCollecting(bool on);
    virtual void AttachBonus(const char* name, TransformObject* object);
    virtual void RemoveBonus(TransformObject* object);
    virtual void PickupBonusFromObject(Actor* actor, TransformObject* object);
    virtual void MultistageSetNext(const char* name);
    virtual void MultistageGetNext(SimpleListDynamic<char*, 4, 0>* names);
    virtual const char* GetSGTypeName();
    virtual const char* GetSGObjectiveName();
    virtual void AddTargetScore(int player, int score, int kind, int part, VECTOR3 position, uint32_t flags,
                                uint32_t extra);
    virtual void AddTargetAccuracy(int player, float accuracy);
    virtual void ResetComboBetweenRounds(bool reset);
    virtual void ScoreEvent(int kind, float value);
    virtual void StartObjectiveTimer(float seconds, const char* text, bool count_down);
    virtual float StopObjectiveTimer();
    virtual void AddObjectiveTarget(BaseActor* actor);
    virtual bool IsObjectiveTarget(BaseActor* actor);
    virtual void ResetObjectiveTargets();
    virtual void UpdateTrophyIntegrity(BaseActor* actor, int part, float damage);
    virtual void ShowObjectiveEndScreen();
    virtual void SetHuntedAnimalTag(BaseActor* actor);
    virtual float GetTrophyIntegrity(Animal* animal);
    virtual void AddObjectiveBirdSpawner(BirdSpawner* spawner);
    virtual bool getIsHunterSense();
    virtual GameObjective* GetCompletedObjective();
    virtual bool HasObjectivePage();
    virtual bool isShootingGallery();
    virtual bool isHotseat();
    virtual bool IsSingleplayerCampaign();
    virtual int GetHotseatPlayerId();
    virtual void PrepareSGControls();
    virtual void SetWantLoadProgress(bool want);
    virtual void OnMainMenuEnter();
    virtual float GetPlayerSpeedModif();
    virtual bool getSwitchWeaponIfZeroAmmo();
    virtual bool ignoreSlaveReloadPolicy();
    virtual bool getAutoReloadPolicy();
    virtual bool getShootToReloadPolicy();
    virtual float getDelayedAutoReloadPolicy();
    virtual bool IsLoadVO();
    virtual void PlayLoadVO();
    virtual void PauseLoadVO(bool pause);
    virtual void StopLoadVO();
    virtual void OnEndLoadingVO();
    virtual float AddAnimalToGroup(Animal* animal);
    virtual bool RemoveAnimalFromGroup(Animal* animal);
    virtual void LoadGDHudNotificationSounds();
    virtual void DestroyGDHudNotificationSounds();
    virtual void PlayLowAmmoNotificationSound();
    virtual void PlayWeaponCheckNotificationSound();
    virtual int GetGameMenuForbiddenPageCount();
    virtual const char* GetGameMenuForbiddenPage(int index);
    virtual TArray<SPtrReference<Material>, ArrayAllocator>* DbgGetFakeGlowMatList();
    virtual TArray<SPtrReference<Material>, ArrayAllocator>* DbgGetRealGlowMatList();

    // ---- Non-virtual state read by the game's own hooks.
    bool GameHasViolence() const { return m_violence; }
    float GetDeathScreenTime() const { return m_death_screen_time; }
    void SetDeathScreenTime(float seconds) { m_death_screen_time = seconds; }
    // The messages registered for a reason; null when the reason is unknown.
    const std::vector<DeathScreenMessage>* GetDeathScreenMessages(uint32_t reason) const;

    // ---- Script methods of "GameDependent".
    void scAddDeathScreenMessage(luaParams& params);
    void scResetDeathScreenMessages(luaParams& params);
    void scShowDeathScreen(luaParams& params);
    void scResetDeathScreenMessagesForReasonId(luaParams& params);
    void scSetRichPresence(luaParams& params);
    void scAddStat(luaParams& params);
    void scGetStat(luaParams& params);
    void scStartObjectiveTimer(luaParams& params);
    void scStopObjectiveTimer(luaParams& params);
    void scResetObjectiveTargets(luaParams& params);
    void scShowObjectiveEndPage(luaParams& params);
    void scHasCollectibleItem(luaParams& params);
    void scGetPickedCollectibleItemsCount(luaParams& params);
    void scPickUpCollectibleItem(luaParams& params);
    void scBeginExpCollect(luaParams& params);
    void scEndExpCollect(luaParams& params);
    void scAttachBonus(luaParams& params);
    void scRemoveBonus(luaParams& params);
    void scAddTargetScore(luaParams& params);
    void scMultistageSetNext(luaParams& params);
    void scMultistageGetNext(luaParams& params);
    void scGetSGTypeName(luaParams& params);
    void scGetSGObjectiveName(luaParams& params);
    void scResetCombo(luaParams& params);
    void scSetMaxCivilianKills(luaParams& params);
    void scCivilianKill(luaParams& params);
    void scSetMaxPaintballHits(luaParams& params);
    void scPaintballHit(luaParams& params);
    void scIsHotseat(luaParams& params);

private:
    bool m_violence = false;
    bool m_mission_failed = false;
    std::map<uint32_t, std::vector<DeathScreenMessage>> m_death_screen_messages;
    uint32_t m_death_screen_message_id = NO_DEATH_SCREEN_MESSAGE;
    std::string m_death_screen_voice_path;  // empty: none
    bool m_has_death_screen_voice = false;
    float m_death_screen_time = 0.0f;
};
