// gsGamePlay_SPBase: writing checkpoints in the background and loading the last one.
//
// Every piece of save bookkeeping (the saved-game action, the checkpoint object, the write flag,
// the level part) stays on the main thread. The load task only opens the file and reads its
// metadata; a load asked for while a write is still running answers "busy" (1) and touches
// nothing.
#include <cstring>
#include <utility>

#include "core/Checkpoint.h"
#include "core/GameCore.h"
#include "core/GameDependentIface.h"
#include "core/GamePlaySPState.h"
#include "core/GameStateManager.h"
#include "core/GuiCalls.h"
#include "core/LoadMapState.h"
#include "core/Profile.h"
#include "core/SavedGameFS.h"
#include "core/StateShorthands.h"
#include "files/SavedGame.h"
#include "base/Log.h"
#include "platform/Clock.h"
#include "script/GlobalState.h"
#include "world/World.h"

namespace cp = tvk::checkpoint;

namespace {

constexpr uint32_t kErrorStyle = 0x20;
// The write result that makes SaveCheckpointDone show MSG_SAVE_NO_SPACE; any other nonzero result
// shows MSG_SAVE_FAILED.
constexpr int kNoSpaceResult = -2;
constexpr size_t kTitleSize = 256;
// The saved-game actions: a save, and a load.
constexpr uint32_t kActionSave = 0;
constexpr int32_t kActionSaveValue = 2;
constexpr uint32_t kActionLoad = 1;

ProfileManager* ActiveProfiles() { return g_game_core ? g_game_core->GetProfileManager() : nullptr; }
SavedGameFS* SavedGames() { return g_game_core ? g_game_core->GetSavedGameFS() : nullptr; }
GameStateManager* StateManager() { return GameStateManager::GetInstance(); }

void ShowCheckpointError(uint32_t text_id, const char* page)
{
    tvk::ui::ShowMessage(text_id, kErrorStyle, page, nullptr, tvk::kStateMessagePriority);
}

int CurrentLevelPart()
{
    int part = 0;
    if (GlobalState* global = GlobalState::getInstance()) global->GetValue("LevelPart", part);
    return part;
}

}  // namespace

// The task goes before the record is taken, because the task is what stores into m_pending_load.
// In the other order a record stored between the two steps would never be freed.
gsGamePlay_SPBase::~gsGamePlay_SPBase()
{
    m_load_task.reset();
    delete m_pending_load.exchange(nullptr, std::memory_order_acquire);
}

// Only raises a flag; CheckpointRequests does the work from CheckpointStep, and requests made
// before then merge into one.
void gsGamePlay_SPBase::WantSaveCheckpoint()
{
    ProfileManager* profiles = ActiveProfiles();
    if (!m_checkpoint_save_enabled && profiles && profiles->GetProfile()) {
        const char* user = profiles->GetActiveUserName();
        if (profiles->ProfileExists(user ? user : "") == 1) m_checkpoint_save_enabled = true;
    }
    if (!m_checkpoint_save_enabled) return;
    if (!m_save_requested) LOG("checkpoint: requested");
    m_save_requested = true;
}

// ---- Writing ------------------------------------------------------------------------------------

bool gsGamePlay_SPBase::SaveCheckpoint(bool write_now)
{
    // These one-shot options are taken before any early return, so a save that is refused or fails
    // uses them up too and they cannot mark the next checkpoint.
    const bool weapon_screen = std::exchange(m_weapon_screen, false);
    const bool startup = std::exchange(m_startup_checkpoint, false);
    std::string map = std::exchange(m_save_map, std::string());
    // The map name feeds only the description. When none was set for this save, LoadMap's MAP_FILE
    // parameter supplies it.
    if (map.empty()) {
        char loaded[cp::kMaxMapFile + 1] = {};
        GameStateManager* gsm = StateManager();
        gsBaseGameState* load_map = gsm ? gsm->GetState("LoadMap") : nullptr;
        if (load_map && load_map->GetParameter("MAP_FILE", loaded, int(sizeof loaded))) map = loaded;
    }
    World* world = CurrentWorld();
    // Only one checkpoint object exists: a write still running is never cut short.
    if (!world || m_write_in_progress) return false;

    GameDependentIface* rules = GameCore::gdiface;
    SavedGameFS* fs = SavedGames();
    const std::string description = cp::Description(map.c_str(), CurrentLevelPart());
    char title[kTitleSize] = {};
    if (!rules || !rules->GetGameDependentSaveGameName(title)) std::strcpy(title, cp::kTitle);
    title[kTitleSize - 1] = '\0';
    if (fs) fs->GenerateNewTitle(title, int(sizeof title), -1, SavedGameFS::KIND_ORDINARY, cp::kTitle, description.c_str());

    // The previous checkpoint goes before the new one asks for the shared image. After a failure
    // m_checkpoint is therefore empty, and no later step can store an old image.
    m_checkpoint.reset();
    auto save = std::make_unique<SavedGame>();
    save->SetFileName(cp::FilePath().c_str());
    save->SetTitle(title);
    const uint8_t flags = uint8_t((weapon_screen ? cp::kFlagWeaponScreen : 0) | (startup ? cp::kFlagStartup : 0));
    const int32_t save_id = fs ? fs->GetSaveIDForSlot(-1) : 1;
    // The image (one buffer for every save) may be held by a save still being read.
    bool ok = save->InitializeForWriting() == SavedGame::RESULT_OK && save->CreateChunk(cp::kMetadataChunk) &&
              save->WriteMetadata(title, description.c_str(), flags, SavedGame::SAVE_ORDINARY, cp::SessionID(), save_id) &&
              save->CloseChunk();
    // The action begins before ok is looked at, so the failure branch below has an action to end.
    // On success it stays open until SaveCheckpointDone, FinishCheckpointTasks or LoadCheckpoint
    // ends it.
    if (fs) fs->BeginAction(kActionSave, kActionSaveValue);
    if (ok) {
        // The game rules answer in three ways: 0 leaves the body to the default writers, a
        // positive value means they wrote it, and a negative one fails the save. With -1, ok
        // becomes false, Finalize is skipped and the error page is shown.
        const int custom = rules ? rules->SaveGameDependentCheckpoint(*save) : 0;
        if (custom != 0) ok = custom > 0;
        else ok = startup ? SaveStartupState(*save, weapon_screen) : SaveState(*save);
    }
    ok = ok && save->Finalize() == SavedGame::RESULT_OK;
    if (!ok) {
        // The level goes on: an error page, never a box that stops the game.
        LOG("checkpoint: \"%s\" could not be written", save->GetFileName());
        ShowCheckpointError(MSG_SAVE_FAILED, nullptr);
        if (fs) fs->EndAction(SavedGame::RESULT_FAILED);
        return false;
    }
    m_checkpoint = std::move(save);
    LOG("checkpoint: \"%s\" (%s) written for storing", m_checkpoint->GetFileName(), description.c_str());
    if (write_now) SaveCheckpointWrite();
    return true;
}

void gsGamePlay_SPBase::SaveCheckpointWrite()
{
    // A write that cannot start is reported by the poll (no task: -1).
    if (m_checkpoint) m_checkpoint->Write();
    // Set even when there is no checkpoint: WaitSaveComplete then keeps RESULT_FAILED and ends the
    // save through SaveCheckpointDone like any other failure.
    m_write_in_progress = true;
}

void gsGamePlay_SPBase::WaitSaveComplete()
{
    if (!m_write_in_progress) return;
    int result = SavedGame::RESULT_FAILED;
    if (m_checkpoint && !m_checkpoint->SaveCompleted(&result)) return;
    m_write_in_progress = false;
    SaveCheckpointDone(result);
}

void gsGamePlay_SPBase::SaveCheckpointDone(int result)
{
    LOG("checkpoint: stored with result %d", result);
    const bool tell = !m_hide_saving && !m_first_frame;
    // A failure replaces the "saving" text at once. Success only marks a message as pending, and
    // ResultMessageStep shows it once the text has been up long enough.
    if (result != 0) {
        if (tell) ReplaceHudText(MSG_SAVING, result == kNoSpaceResult ? MSG_SAVE_NO_SPACE : MSG_SAVE_FAILED);
    } else if (tell) {
        m_result_message_pending = true;
    }
    if (SavedGameFS* fs = SavedGames()) fs->EndAction(result);
    if (!m_first_frame) m_hide_saving = false;
    m_write_in_progress = false;
    m_checkpoint.reset();
}

// FinishStoring comes before SaveCompleted because no later frame will poll for the result. The
// save is ended here and not in SaveCheckpointDone, which may change the HUD text. A load task is
// dropped whether or not a write was running.
void gsGamePlay_SPBase::FinishCheckpointTasks()
{
    if (m_write_in_progress) {
        int result = SavedGame::RESULT_FAILED;
        if (m_checkpoint) {
            m_checkpoint->FinishStoring();
            m_checkpoint->SaveCompleted(&result);
        }
        LOG("checkpoint: stored with result %d before the game ends", result);
        if (SavedGameFS* fs = SavedGames()) fs->EndAction(result);
        m_write_in_progress = false;
        m_save_announced = m_save_requested = false;
        m_checkpoint.reset();
    }
    if (m_load_task) DropLoad();
}

bool gsGamePlay_SPBase::SaveState(SavedGame& save)
{
    World* world = CurrentWorld();
    if (!world || !cp::WriteGameBody(save, *world, g_game_core ? g_game_core->GetGameParams() : nullptr)) return false;
    cp::LogPlayerPlace(*world, "saved");
    return true;
}

// After the weapon screen nothing is added to the metadata chunk, whose kFlagWeaponScreen bit
// marks the case. Otherwise the body is written from the inventory kept in m_save_inventory.
bool gsGamePlay_SPBase::SaveStartupState(SavedGame& save, bool weapon_screen)
{
    return weapon_screen || cp::WriteStartupBody(save, m_save_inventory);
}

// ---- The frame's step ---------------------------------------------------------------------------

void gsGamePlay_SPBase::CheckpointStep()
{
    if ((m_save_requested || m_load_requested) && ActiveProfiles()) CheckpointRequests();
    // The pending message is handled before the poll, so a success found by WaitSaveComplete is
    // told in the next step at the earliest.
    ResultMessageStep();
    WaitSaveComplete();
}

// A save takes two passes. The first shows the "saving" text and sets m_save_announced; the second
// builds the image, so the text is set one step ahead of that work. While a write runs, both
// passes wait.
void gsGamePlay_SPBase::CheckpointRequests()
{
    ProfileManager* profiles = ActiveProfiles();
    if (!profiles->HasSignedProfile()) {
        m_save_announced = m_load_requested = m_save_requested = false;
        return;
    }
    if (!profiles->CheckStorageDevice()) {
        Profile* profile = profiles->GetProfile();
        World* world = CurrentWorld();
        if (profile && profile->IsStorageConfirmed()) m_save_announced = m_load_requested = m_save_requested = false;
        else if (world && !world->IsPaused()) m_storage_lost = true;
        return;
    }
    // The in-game menu closes first; the request waits for it.
    if (tvk::ui::IsHistoryPage("sp_ingame")) {
        if (GameStateManager* gsm = StateManager()) gsm->SendEvent("GUI_GameMenuSP", nullptr);
        return;
    }
    // LoadCheckpoint returns at once when a task exists, so the request flag can stay set until
    // WaitLoadComplete or DropLoad clears it.
    if (m_load_requested) LoadCheckpoint();
    if (!m_write_in_progress && m_save_announced) {
        // Both flags are cleared before the OnSaveCheckpoint event, so that a request made by its
        // handler survives and is announced after this write.
        m_save_requested = m_save_announced = false;
        if (!IsPlayerDestroyed()) {
            if (GameDependentIface* rules = GameCore::gdiface) rules->OnEvent("OnSaveCheckpoint", nullptr);
            m_save_start_tick = tvk::platform::TickMs();
            // A checkpoint that could not be written says so; it never reports success.
            if (!SaveCheckpoint(true)) {
                if (!m_hide_saving) ReplaceHudText(MSG_SAVING, MSG_SAVE_FAILED);
                m_hide_saving = false;
            }
        }
    }
    if (m_save_requested && !m_write_in_progress) {
        if (IsPlayerDestroyed()) {
            m_save_requested = false;
            return;
        }
        if (!m_hide_saving) {
            SetHudText(MSG_SAVING);
            LOG("checkpoint: \"saving\" shown");
        }
        m_save_announced = true;
    }
}

// Keeps the "saving" text up for RESULT_MESSAGE_DELAY_MS, counted from the start of the save and
// not from its end. A write that ends sooner has its message held back until then; a longer one
// gets it in the next step.
void gsGamePlay_SPBase::ResultMessageStep()
{
    if (!m_result_message_pending || tvk::platform::TickMs() - m_save_start_tick < RESULT_MESSAGE_DELAY_MS) return;
    m_result_message_pending = false;
    if (m_first_frame) return;
    if (m_hide_saving) m_hide_saving = false;
    else ReplaceHudText(MSG_SAVING, MSG_SAVED);
}

// ---- Loading ------------------------------------------------------------------------------------

bool gsGamePlay_SPBase::LoadCheckpoint()
{
    ProfileManager* profiles = ActiveProfiles();
    if (!profiles || !profiles->CanLoadSave()) return false;
    if (m_load_task) return true;
    SavedGameFS* fs = SavedGames();
    // A finished image that was never stored (or whose end nobody polled) ends here, on this thread.
    if (m_checkpoint && !m_write_in_progress) {
        // The action left open by SaveCheckpoint has to end before the load begins its own.
        if (fs) fs->EndAction(SavedGame::RESULT_FAILED);
        m_checkpoint.reset();
    }
    // The task reads m_load_path, m_load_can_retry and m_load_action_begun without a lock, so they
    // are set before Run and must not change until it has finished.
    m_load_path = cp::FilePath();
    m_load_can_retry = profiles->CanLoadSave();
    // False while a write runs. The task is still started, but it returns kRetry without opening
    // the file, and WaitLoadComplete reports the load as failed.
    m_load_action_begun = fs && !m_write_in_progress;
    if (m_load_action_begun) fs->BeginAction(kActionLoad, 0);
    tvk::ui::SetCurrentPage("loading");
    delete m_pending_load.exchange(nullptr, std::memory_order_acquire);
    m_load_task = std::make_unique<LoadGameTask>(this);
    if (!m_load_task->Run(cp::kLoadTaskStack, nullptr)) {
        m_load_task.reset();
        if (m_load_action_begun) fs->EndAction(SavedGame::RESULT_FAILED);
        m_load_action_begun = false;
        tvk::ui::BackPage();
        return false;
    }
    LOG("checkpoint: loading \"%s\" on the load task", m_load_path.c_str());
    return true;
}

// Runs on the load task. The return value reaches WaitLoadComplete through GetResult, and the
// opened file through m_pending_load.
int gsGamePlay_SPBase::LoadCheckpointTask()
{
    // Reads only what the main thread fixed before the task started.
    if (!m_load_action_begun) return cp::kRetry;
    auto record = std::make_unique<cp::PendingLoad>();
    // With m_load_can_retry true, a kStorageError from this call is returned as kRetry and ends in
    // MSG_LOAD_FAILED; only when it is false does the player get MSG_STORAGE_LOST.
    const int result = cp::OpenForLoading(m_load_path.c_str(), nullptr, 0, *record);
    // An unreadable file is the storage's fault only when the storage cannot load now.
    if (result != cp::kLoaded) return result == cp::kStorageError && !m_load_can_retry ? cp::kStorageError : cp::kRetry;
    record->fs = SavedGames();
    LOG("checkpoint: \"%s\" opened on the load task", m_load_path.c_str());
    // Ownership passes to m_pending_load. The release order pairs with the acquire in
    // WaitLoadComplete, so the main thread sees a completely filled record.
    m_pending_load.store(record.release(), std::memory_order_release);
    return cp::kLoaded;
}

void gsGamePlay_SPBase::WaitLoadComplete()
{
    if (!m_load_task || !m_load_task->IsFinished()) return;
    const int result = m_load_task->GetResult();
    std::unique_ptr<cp::PendingLoad> record(m_pending_load.exchange(nullptr, std::memory_order_acquire));
    GameStateManager* gsm = StateManager();
    gsLoadMap* load_map = dynamic_cast<gsLoadMap*>(gsm ? gsm->GetState("LoadMap") : nullptr);
    SavedGameFS* fs = SavedGames();
    m_load_requested = false;
    m_load_task.reset();

    if (result == cp::kLoaded && record && load_map) {
        LOG("checkpoint: \"%s\" part %d loads%s%s", record->map_file.c_str(), record->level_part,
            record->startup ? " (startup)" : "", record->weapon_screen ? " after the weapon selection" : "");
        // The loaded map's end closes the saved game and ends the action.
        m_load_action_begun = false;
        if (GlobalState* global = GlobalState::getInstance()) global->SetGlobal("LevelPart", record->level_part);
        gsm->PrepareNextState("GameSPBase");
        load_map->SetParameter("MAP_FILE", record->map_file.c_str());
        // The saved game leaves the record here, so the record no longer frees it when this method
        // returns.
        load_map->SetParameterPtr("SAVED_GAME", record->save.release());
        load_map->SetParameterPtr("SAVED_GAME_FS", record->fs);
        if (record->startup) load_map->SetParameterPtr("STARTUP_CHECKPOINT", nullptr);
        // If no WeaponSelection state is registered, the checkpoint goes straight to LoadMap.
        const bool weapon_page = record->weapon_screen && gsm->GetState("WeaponSelection");
        if (weapon_page) load_map->SetParameterPtr("WEAPON_SCREEN", nullptr);
        // The change is immediate, so the Exit of the state being left runs inside this call; the
        // task and the load flags are settled before it.
        gsm->ChangeState(weapon_page ? "WeaponSelection" : "LoadMap", true);
    } else {
        LOG("checkpoint: the load failed with %d", result);
        if (m_load_action_begun && fs) fs->EndAction(SavedGame::RESULT_FAILED);
        m_load_action_begun = false;
        tvk::ui::BackPage();
        if (result == cp::kStorageError) ShowCheckpointError(MSG_STORAGE_LOST, "select_device");
        else ShowCheckpointError(MSG_LOAD_FAILED, nullptr);
    }
    if (GameDependentIface* rules = GameCore::gdiface) rules->OnEvent("OnLevelLoadBegin", nullptr);
}

// Destroys the task first, as the destructor does, then ends the load's action if one was begun.
// Clearing m_load_requested keeps CheckpointRequests from starting the load again.
void gsGamePlay_SPBase::DropLoad()
{
    m_load_task.reset();
    delete m_pending_load.exchange(nullptr, std::memory_order_acquire);
    if (m_load_action_begun)
        if (SavedGameFS* fs = SavedGames()) fs->EndAction(SavedGame::RESULT_FAILED);
    m_load_action_begun = false;
    m_load_requested = false;
}
