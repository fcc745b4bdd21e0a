/*
 * Gives the default behaviour of the game-specific hooks that the game core reaches through
 * GameCore::gdiface. Most bodies do nothing or answer a fixed neutral value, which lets the caller
 * carry on with its own path. The real work is in the death-screen messages: they are registered
 * per reason, ShowDeathScreen picks one of them, and the getters report that choice until it is
 * reset or replaced. OnEvent passes level starts and new games on to the profile manager and, for
 * level starts, to the player data.
 */
#include "core/GameDependentIface.h"

#include <cstring>

#include "core/PlayerData.h"
#include "core/Profile.h"
#include "foundation/RndGen.h"
#include "foundation/StringUtils.h"
#include "foundation/scStream.h"
#include "script/GameParams.h"
#include "world/World.h"

// Nothing is written or read, and that counts as success. A game that saves something here must
// read back exactly the same amount in LoadState, or whatever follows in the stream is misread.
bool GameDependentIface::SaveState(scStream&) { return true; }
bool GameDependentIface::LoadState(scStream&) { return true; }

void GameDependentIface::Initialize() {}
// The one start-up hook here that does something. A game with its own PostInit has to call this
// one or InitMultiplayerGUI itself.
void GameDependentIface::PostInit() { InitMultiplayerGUI(); }
// False means "not handled", the answer GameCore::SetAttribute also gives for an unlisted key.
bool GameDependentIface::SetAttribute(const char*, const char*) { return false; }
bool GameDependentIface::GetAttribute(const char*, char*) { return false; }
void GameDependentIface::InitMultiplayerGUI() {}
void GameDependentIface::InitPlayerData() {}
const char* GameDependentIface::GetSkinDef(int) { return nullptr; }
void GameDependentIface::LoadMPSkins() {}
// Index 0 is answered although GetSkinDef has no skin to give, so a caller must test the
// definition for null instead of relying on the index.
int GameDependentIface::GetSelSkinIndex(int) { return 0; }
int GameDependentIface::GetGameNameID() { return -1; }
void GameDependentIface::OnMPGameEnter() {}
void GameDependentIface::OnMPGameLeave() {}
void GameDependentIface::OnMPGameStart() {}
void GameDependentIface::OnMPGameEnd() {}
// Null means the game brings no multiplayer statistics of its own, so the result has to be tested
// before use.
GDMPStats* GameDependentIface::CreateGDMPStats() { return nullptr; }
bool GameDependentIface::UpdateMPScoreTable(gsBaseGameState*) { return false; }
bool GameDependentIface::HasWeaponScreen() { return false; }
void GameDependentIface::InitDefaultMPWeapons() {}
const char* GameDependentIface::GetDWAuthenticationAddress() { return nullptr; }
const char* GameDependentIface::GetDWLobbyAddress() { return nullptr; }
// The "check_private_slots" command hands its value over unparsed, so a game's own version has to
// read the text itself.
void GameDependentIface::CheckPrivateSlots(const char*) {}
void GameDependentIface::InitMPInventory(Actor*) {}
void GameDependentIface::OnConfigChanged() {}
void GameDependentIface::OnUserSignedIn(int, int) {}
void GameDependentIface::OnUserSignedOut(int, int) {}
void* GameDependentIface::GetX360MatchmakingIface() { return nullptr; }
void GameDependentIface::OnActiveProfileChange() {}
void GameDependentIface::OnGameStateChanged(const char*) {}
void GameDependentIface::OnUpdateRichPresence() {}
void GameDependentIface::AdvanceTime(float) {}
// Answers false without touching the buffer, so the caller must not read a name from it then.
bool GameDependentIface::GetGameDependentSaveGameName(char*) { return false; }
bool GameDependentIface::IsInitialSaveEnabled() { return true; }
bool GameDependentIface::SaveMapProgressToDisk() { return false; }
void GameDependentIface::DisableLBTimeout() {}
void GameDependentIface::RefreshLeaderboards(int, bool) {}
void GameDependentIface::LeaderboardReadNext() {}
void GameDependentIface::LeaderboardReadPrevious() {}
bool GameDependentIface::CanRefreshLeaderboards() { return false; }
void GameDependentIface::WriteLeaderboardSP() {}
void GameDependentIface::WriteLeaderboard(SimpleListDynamic<Actor*, 4, 0>*, int, void*) {}
void GameDependentIface::WriteTrueSkillStats(SimpleListDynamic<Actor*, 4, 0>*, void*, int, int) {}
void GameDependentIface::SetLeaderboardType(int) {}
void GameDependentIface::ReadLeaderboards(int, bool) {}
void GameDependentIface::ShowLBGamertag(int) {}
void GameDependentIface::OnEndMatch() {}
void GameDependentIface::OnEndRound() {}
void GameDependentIface::OnLoadingTask(const char*) {}
void GameDependentIface::OnLoadingScreen(float) {}
void GameDependentIface::OnEndLoading() {}
// Asked by the checkpoint command, by the continue query and by the GUI conditions. False leaves
// saved games as the thing that decides, and GameCore calls GoToMissionsSelectList only after a
// true answer here.
bool GameDependentIface::OnGoToMissionsSelectList() { return false; }
void GameDependentIface::GoToMissionsSelectList() {}
// 1 rather than 0, as the first level counts as open. The condition "NewGameNotStarted" tests for
// more than 1, so this default does not turn it on.
int GameDependentIface::GetUnlockedLevelsCount() { return 1; }
// The "next_level" query writes this number as text, so the default shows up there as "0".
int GameDependentIface::GetNextLevel() { return 0; }
const char* GameDependentIface::GetNextMapFile() { return nullptr; }

// Event names are compared with case, and two of them are handled. Others, such as "OnPlayMap"
// from the GUI commands, answer false, so a game that wants them must handle them itself.
bool GameDependentIface::OnEvent(const char* name, void* data)
{
    if (!name) return false;
    ProfileManager* profiles = ProfileManager::getInstance();
    if (std::strcmp(name, "OnLevelBegin") == 0) {
        // The time is cleared before the event is passed on, so the receivers already see the new
        // level's value. The answer is true even if there is neither a profile manager nor player
        // data to receive it.
        m_death_screen_time = 0.0f;
        if (profiles) profiles->OnEvent(name, data);
        if (PlayerData* players = PlayerData::GetInstance()) players->OnEvent(name, data);
        return true;
    }
    // "OnNewGame" goes to the profile manager alone; the player data is told of level starts but
    // not of this.
    if (std::strcmp(name, "OnNewGame") != 0) return false;
    if (profiles) profiles->OnEvent(name, data);
    return true;
}

int GameDependentIface::SaveGameDependentCheckpoint(SavedGame&) { return 0; }
// False sends the "load_checkpoint" command on to the mission list and then to the saved games.
bool GameDependentIface::LoadGameDependentCheckpoint() { return false; }
const char* GameDependentIface::GetCheckpointFileNameSufix(int) { return ""; }
// The count says how many indices the suffix function is good for. A game with more checkpoint
// files has to change both functions together.
int GameDependentIface::GetCheckpointFileNameSufixCount() { return 1; }
void GameDependentIface::OnLevelEnd(int) {}
void GameDependentIface::OnWorldInit() {}
void GameDependentIface::OnWorldDestroy() {}
void GameDependentIface::OnShootingGalleryEnd() {}
void GameDependentIface::PlayMPVoice(MPVoiceSituation, int, int) {}
const char* GameDependentIface::GetBuildVersion() { return "0"; }
void GameDependentIface::ShowMPKillMessage(uint32_t, uint32_t) {}
void GameDependentIface::MainMenuStartMusic() {}
void GameDependentIface::MainMenuStopMusic() {}
void GameDependentIface::SetRichPresence(const char*) {}
bool GameDependentIface::IsSlotInventory() { return false; }
void GameDependentIface::RefreshFindCustomMaps(int) {}
void GameDependentIface::SetCloseCombatItem(Actor*) {}
const char* GameDependentIface::GetPS3TitleID() { return ""; }
const char* GameDependentIface::GetPS3NPServiceId() { return ""; }
int GameDependentIface::GetPS3NPOnlineMinAge() { return 0; }
uint8_t GameDependentIface::GetCompletedLevelDiff(int) { return 3; }
bool GameDependentIface::GetCompletedLevelNoDie(int) { return false; }
bool GameDependentIface::IsMissionFailed() { return m_mission_failed; }
// The flag stays as last set. Neither a level start nor the death-screen resets in this class
// touch it, so the caller must set it back to false itself.
void GameDependentIface::SetMissionFailed(bool failed) { m_mission_failed = failed; }
uint32_t GameDependentIface::GetDeathScreenTitleID() { return DEFAULT_DEATH_SCREEN_TITLE_ID; }
// -1 stands for "no level", as 0 could be a real index; test it before indexing with it.
int GameDependentIface::GetCurrentLevelIndex() { return -1; }
int GameDependentIface::GetLevelsTargetTime(int) { return -1; }
// The "restart_balancing" command hides a page by this same literal name, so a game that answers
// another name here is not followed there.
const char* GameDependentIface::GetDeathMenuPageName() { return "sp_ingame_dead"; }
// Answers NO_DEATH_SCREEN_MESSAGE after a reset, until ShowDeathScreen picks a message again.
uint32_t GameDependentIface::GetDeathScreenMessageId() { return m_death_screen_message_id; }

void GameDependentIface::ShowDeathScreen(uint32_t reason)
{
    const auto found = m_death_screen_messages.find(reason);
    // An unknown reason and one whose list was emptied both end here, and the earlier message and
    // voice stay in place. The empty test is needed because ResetDeathScreensForReasonId keeps the
    // key with an empty list.
    if (found == m_death_screen_messages.end() || found->second.empty()) return;
    const std::vector<DeathScreenMessage>& messages = found->second;
    // The pick is used directly as an index, so it has to stay below the size: 3 messages need 0,
    // 1 or 2, which relies on IntRand leaving out its upper bound.
    const int32_t pick = g_global_rnd.IntRand(0, int32_t(messages.size()));
    const DeathScreenMessage& message = messages[size_t(pick)];
    // The id and the path are copied out of the list, so clearing the messages of this reason
    // later does not disturb the screen already chosen.
    m_death_screen_message_id = message.text_id;
    // An empty path field marks a message registered without a voice; it gets the default voice,
    // so a shown message has one either way.
    m_death_screen_voice_path = message.voice_path[0] ? message.voice_path : DEFAULT_DEATH_VOICE;
    m_has_death_screen_voice = true;
}

void GameDependentIface::AddDeathScreenMessage(uint32_t reason, uint32_t text_id, const char* voice_path)
{
    // With a null voice path the field keeps its initial content. ShowDeathScreen takes a zero
    // first character as "no voice", so the type's default has to provide that.
    DeathScreenMessage message;
    message.reason = reason;
    message.text_id = text_id;
    // A longer path is cut at the field, as every fixed path field of the engine is.
    if (voice_path) tvk::CopyTruncated(message.voice_path, sizeof message.voice_path, voice_path);
    // operator[] creates the list the first time a reason is used, so reasons need no registration
    // of their own.
    std::vector<DeathScreenMessage>& messages = m_death_screen_messages[reason];
    // A capacity of 0 marks a fresh list, which gets room for four messages at once. A list
    // emptied by ResetDeathScreensForReasonId normally keeps its room and skips this.
    if (messages.capacity() == 0) messages.reserve(4);
    // Duplicates are kept: a message added twice takes two places in the list and so two of the
    // possible picks.
    messages.push_back(message);
}

// The full reset drops the messages of all reasons together with the current choice and its voice.
// Pointers handed out by GetDeathScreenMessages are invalid afterwards.
void GameDependentIface::ResetDeathScreenMessages()
{
    m_death_screen_messages.clear();
    m_death_screen_message_id = NO_DEATH_SCREEN_MESSAGE;
    m_death_screen_voice_path.clear();
    m_has_death_screen_voice = false;
}

void GameDependentIface::ResetDeathScreensForReasonId(uint32_t reason)
{
    // find is used instead of operator[] so that resetting an unknown reason does not create an
    // entry. The list is emptied but its key stays, and the message on show is not changed.
    const auto found = m_death_screen_messages.find(reason);
    if (found != m_death_screen_messages.end()) found->second.clear();
}

// Only the id goes back to "none"; the registered messages, the voice path and its flag remain, so
// GetDeathScreenVoicePath can still answer the last voice.
void GameDependentIface::ResetDeathScreenMessageId() { m_death_screen_message_id = NO_DEATH_SCREEN_MESSAGE; }

char* GameDependentIface::GetDeathScreenVoicePath()
{
    // The pointer leads into the member string. It is good only until the next ShowDeathScreen or
    // full reset, and null says that no voice has been chosen since the last full reset.
    return m_has_death_screen_voice ? m_death_screen_voice_path.data() : nullptr;
}

const std::vector<GameDependentIface::DeathScreenMessage>* GameDependentIface::GetDeathScreenMessages(
    uint32_t reason) const
{
    const auto found = m_death_screen_messages.find(reason);
    // Null means the reason has had no message since the last full reset, while an empty list
    // means its messages were cleared. The list stays the property of this object.
    return found == m_death_screen_messages.end() ? nullptr : &found->second;
}

bool GameDependentIface::ShowDeathEffect(BaseActor*) { return true; }

uint32_t GameDependentIface::GetPlayerColor(int player)
{
    // The single-player colour applies when the world holds exactly one player actor; the world
    // keeps no player list until the actors exist, so the per-player colours answer.
    // A player index outside the table answers the first player's colour instead of reading past it.
    if (player < 0 || player >= GameParams::PLAYER_COLOR_COUNT) player = 0;
    // The index is within the table by now, so an index equal to PLAYER_COLOR_COUNT, for example,
    // has already become 0.
    return GameParams::PLAYER_COLOR[player];
}

// Nothing is recorded: a value given here is dropped, and GetStat answers 0 for every name.
bool GameDependentIface::AddStat(const char*, int) { return false; }
int GameDependentIface::GetStat(const char*) { return 0; }
void GameDependentIface::OnAnimalKill(Animal*, const char*) {}
void GameDependentIface::OnAnimalInit(Animal*) {}
void GameDependentIface::OnActorKill(Actor*, WeaponStatInfo&) {}
// As a factor, 1 leaves the damage unchanged; a 0 here would cancel it. The birds' and the
// player's speed factors below default to 1 as well.
float GameDependentIface::GetDamageToPlayerMultiplier() { return 1.0f; }
const char* GameDependentIface::GetTitleName() { return nullptr; }
const char* GameDependentIface::GetGSGameName() { return nullptr; }
int GameDependentIface::GetGSGameID() { return 0; }
int GameDependentIface::GetGSProductID() { return 0; }
const char* GameDependentIface::GetGSSecretKey() { return nullptr; }
const char* GameDependentIface::GetPS2TitleName() { return nullptr; }
const char* GameDependentIface::GetPS2KeyProductCode() { return nullptr; }
uint32_t GameDependentIface::GetWiiGameCode() { return 0; }
const char* GameDependentIface::GetWiiRankingInitData() { return nullptr; }
// False leaves both output references unwritten, so the caller must give them values first or
// ignore them.
bool GameDependentIface::GetVideoInfo(const char*, int&, bool&) { return false; }
// False lets the "new_game" command send its event on each call, and keeps the continue query from
// ending early on a new game.
bool GameDependentIface::IsNewGame() { return false; }
GuiArea* GameDependentIface::GetHudModuleArea(const char*) { return nullptr; }
GuiArea* GameDependentIface::GetHudArea(const char*) { return nullptr; }
void GameDependentIface::CheckAchievements() {}
void GameDependentIface::ParseGameDependentXML(const char*, XMLElement*) {}
bool GameDependentIface::IsObjectHighlightedInHunterSense(TransformObject*, Material*) { return true; }
// Adding and removing both answer true although nothing is stored and the list getter below
// answers null. A true here therefore does not mean the object is in a list.
bool GameDependentIface::AddObjectHighlightedInHunterSense(ClipObject*, Material*) { return true; }
bool GameDependentIface::RemoveObjectHighlightedInHunterSense(ClipObject*, Material*) { return true; }
SimpleListDynamic<ClipObject*, 4, 0>* GameDependentIface::GetObjectListHighlightedInHunterSense() { return nullptr; }
float GameDependentIface::GetObjectHunterSenseRadius(TransformObject*) { return 0.0f; }
// The list passed in is not kept, so the getter that follows answers null whatever was set.
void GameDependentIface::SetFakeHunterSenseObjectList(SimpleListDynamic<asAnimationMixer*, 4, 0>*) {}
SimpleListDynamic<asAnimationMixer*, 4, 0>* GameDependentIface::GetFakeHunterSenseObjectList() { return nullptr; }
void GameDependentIface::LoadHSDefPerLevel() {}
void GameDependentIface::SetGlowFakeObjectsHighlightedInHunterSense() {}
void GameDependentIface::ReleaseHunterSenseMaterials() {}
void GameDependentIface::LoadHunterSenseMaterials() {}
void GameDependentIface::ReleaseXRayMaterials() {}
void GameDependentIface::LoadXRayMaterials() {}
void GameDependentIface::TurnOnHunterSense() {}
void GameDependentIface::TurnOffHunterSense() {}
// A fixed answer: TurnOnHunterSense and TurnOffHunterSense above store no state, so calling them
// does not change it.
bool GameDependentIface::IsHunterSenseEnabled() { return true; }
uint32_t GameDependentIface::GetItemPickType(wsItem*) { return 0; }
uint32_t GameDependentIface::GetObjectGlowType(TransformObject*) { return 0; }
void GameDependentIface::HighlightLockedAnimal(ClipObject*) {}
void GameDependentIface::UnhighlightLockedAnimal(ClipObject*) {}
bool GameDependentIface::IsRangedPickup(TransformObject*) { return false; }
bool GameDependentIface::IsBreatheCameraSway() { return false; }
void GameDependentIface::Explosion(VECTOR3, float, float, float) {}
void GameDependentIface::OnHSActivate(GeometricObject*) {}
void GameDependentIface::OnHSDeactivate(GeometricObject*) {}
void GameDependentIface::OnHSReached(GeometricObject*) {}
bool GameDependentIface::HasCollectibleItem(int) { return false; }
int GameDependentIface::GetPickedCollectibleItemsCount() { return 0; }
// The pickup is not remembered, so HasCollectibleItem stays false and the count stays 0
// afterwards. A game that keeps collectibles has to replace the three together.
void GameDependentIface::PickUpCollectibleItem(int) {}
void GameDependentIface::UpdateMPPlayerStatTable(Actor*) {}
bool GameDependentIface::getControllerYAxisSlowDownPolicy() { return true; }
bool GameDependentIface::DisableAimDuringReloadPolicy() { return true; }
float GameDependentIface::GetBirdsSpeedModifier() { return 1.0f; }
bool GameDependentIface::IsBonusDoubleScore(int) { return false; }
bool GameDependentIface::IsBonusSlowTime(int) { return false; }
bool GameDependentIface::IsNunchukRequired(int) { return true; }
DWCConnection* GameDependentIface::CreateDWCConnection() { return nullptr; }
Leaderboard* GameDependentIface::CreateLeaderboard() { return nullptr; }
LeaderboardData* GameDependentIface::CreateLeaderboardData() { return nullptr; }
// Goes with the two creators above, which answer null. A game that answers true here has to supply
// its own leaderboard and data too.
bool GameDependentIface::GameUsesLeaderboard() { return false; }
void GameDependentIface::SetMaxCivilianKills(int) {}
void GameDependentIface::SetMaxPaintballHits(int) {}
void GameDependentIface::CivilianKill() {}
void GameDependentIface::PaintballHit() {}
uint32_t GameDependentIface::GetTotalSPScore() { return 0; }
int GameDependentIface::GetHotseatPlayerCount() { return 0; }
void GameDependentIface::OnWeaponBulletsHit(ShootedBullet*, int, VECTOR3) {}
void GameDependentIface::BonusSlotButtonPressed(int) {}
void GameDependentIface::ExperienceCollecting(bool) {}
void GameDependentIface::AttachBonus(const char*, TransformObject*) {}
void GameDependentIface::RemoveBonus(TransformObject*) {}
void GameDependentIface::PickupBonusFromObject(Actor*, TransformObject*) {}
void GameDependentIface::MultistageSetNext(const char*) {}
// The caller's list is left exactly as it was passed in, so an empty list stays empty.
void GameDependentIface::MultistageGetNext(SimpleListDynamic<char*, 4, 0>*) {}
const char* GameDependentIface::GetSGTypeName() { return ""; }
const char* GameDependentIface::GetSGObjectiveName() { return ""; }
void GameDependentIface::AddTargetScore(int, int, int, int, VECTOR3, uint32_t, uint32_t) {}
void GameDependentIface::AddTargetAccuracy(int, float) {}
void GameDependentIface::ResetComboBetweenRounds(bool) {}
void GameDependentIface::ScoreEvent(int, float) {}
void GameDependentIface::StartObjectiveTimer(float, const char*, bool) {}
// StartObjectiveTimer starts nothing here, so there is no elapsed time to report and the answer is
// 0.
float GameDependentIface::StopObjectiveTimer() { return 0.0f; }
void GameDependentIface::AddObjectiveTarget(BaseActor*) {}
// Targets are not tracked, and every actor counts as one, whether or not it was added. A game that
// stores targets must replace this along with the add and reset functions.
bool GameDependentIface::IsObjectiveTarget(BaseActor*) { return true; }
void GameDependentIface::ResetObjectiveTargets() {}
void GameDependentIface::UpdateTrophyIntegrity(BaseActor*, int, float) {}
void GameDependentIface::ShowObjectiveEndScreen() {}
void GameDependentIface::SetHuntedAnimalTag(BaseActor*) {}
float GameDependentIface::GetTrophyIntegrity(Animal*) { return 0.0f; }
void GameDependentIface::AddObjectiveBirdSpawner(BirdSpawner*) {}
bool GameDependentIface::getIsHunterSense() { return true; }
// Null goes with HasObjectivePage answering false: there is neither a completed objective nor a
// page to show it on.
GameObjective* GameDependentIface::GetCompletedObjective() { return nullptr; }
bool GameDependentIface::HasObjectivePage() { return false; }
// This and the hot-seat answers keep GetActiveControllerConnected on the active user's controller.
// A game with a shared controller has to change both this and GetHotseatPlayerCount, since that
// test needs a gallery and more than one player.
bool GameDependentIface::isShootingGallery() { return false; }
bool GameDependentIface::isHotseat() { return false; }
bool GameDependentIface::IsSingleplayerCampaign() { return false; }
int GameDependentIface::GetHotseatPlayerId() { return 0; }
void GameDependentIface::PrepareSGControls() {}
void GameDependentIface::SetWantLoadProgress(bool) {}
void GameDependentIface::OnMainMenuEnter() {}
float GameDependentIface::GetPlayerSpeedModif() { return 1.0f; }
bool GameDependentIface::getSwitchWeaponIfZeroAmmo() { return false; }
bool GameDependentIface::ignoreSlaveReloadPolicy() { return true; }
bool GameDependentIface::getAutoReloadPolicy() { return true; }
bool GameDependentIface::getShootToReloadPolicy() { return false; }
float GameDependentIface::getDelayedAutoReloadPolicy() { return -1.0f; }
// False fits the empty play, pause and stop functions that follow; a game that answers true must
// bring those as well.
bool GameDependentIface::IsLoadVO() { return false; }
void GameDependentIface::PlayLoadVO() {}
void GameDependentIface::PauseLoadVO(bool) {}
void GameDependentIface::StopLoadVO() {}
void GameDependentIface::OnEndLoadingVO() {}
float GameDependentIface::AddAnimalToGroup(Animal*) { return 0.0f; }
// No groups are kept, so there is nothing to take an animal out of and the removal reports false.
bool GameDependentIface::RemoveAnimalFromGroup(Animal*) { return false; }
void GameDependentIface::LoadGDHudNotificationSounds() {}
void GameDependentIface::DestroyGDHudNotificationSounds() {}
void GameDependentIface::PlayLowAmmoNotificationSound() {}
void GameDependentIface::PlayWeaponCheckNotificationSound() {}
// With a count of 0 a loop over the forbidden pages does not run; a direct question for any index
// gets null.
int GameDependentIface::GetGameMenuForbiddenPageCount() { return 0; }
const char* GameDependentIface::GetGameMenuForbiddenPage(int) { return nullptr; }
TArray<SPtrReference<Material>, ArrayAllocator>* GameDependentIface::DbgGetFakeGlowMatList() { return nullptr; }
TArray<SPtrReference<Material>, ArrayAllocator>* GameDependentIface::DbgGetRealGlowMatList() { return nullptr; }
