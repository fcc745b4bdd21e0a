#include "core/LoadMapState.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <strings.h>

#include "core/Checkpoint.h"
#include "core/CoreSeams.h"
#include "core/GameCore.h"
#include "core/GameDependentIface.h"
#include "core/GameStateManager.h"
#include "core/GuiCalls.h"
#include "core/StateShorthands.h"
#include "core/SavedGameFS.h"
#include "core/WorldTasks.h"
#include "files/DataStreamer.h"
#include "files/ResourceLoader.h"
#include "files/ResourceStream.h"
#include "files/SaveStreamTables.h"
#include "files/SavedGame.h"
#include "files/StreamManager.h"
#include "base/ByteOrder.h"
#include "base/Log.h"
#include "foundation/scStream.h"
#include "script/GameParams.h"
#include "script/GlobalState.h"
#include "weapons/wsGSInventory.h"
#include "weapons/wsInventory.h"
#include "world/InternalReset.h"
#include "world/World.h"

using tvk::IsNamed;
using tvk::kStateMessagePriority;

namespace {

constexpr uint32_t kLoadingMessageStyle = 32;
// The "Game" chunk starts with the loaded level's data identifier.
constexpr uint32_t kMapIdSize = 4;

void ShowLoadingPage(bool second)
{
    tvk::ui::HideHistoryPages();
    tvk::ui::SetCurrentPage(second ? "loading2" : "loading");
}

void MuteAllSounds(bool mute)
{
    if (tvk::SoundControlSeam* sound = tvk::SoundControlSeam::Installed()) sound->MuteAllSounds(mute);
}

// Runs every queued render command: the texture uploads a finished loader posted then reach their
// records before anything (a world destruction) may free those records.
void DrainRenderCommands()
{
    if (tvk::RenderSeam* render = tvk::RenderSeam::Installed()) render->ProcessCommandsFromQueue(true);
}

// The capture streamer while it replays a stream (not while it records one).
DataStreamer* ReplayingStreamer()
{
    DataStreamer* streamer = g_game_core ? g_game_core->GetDataStreamer() : nullptr;
    return streamer && streamer->StreamActive() && !streamer->IsCapturing() ? streamer : nullptr;
}

bool ValidStream(StreamManager* streams, uint32_t id)
{
    Stream* stream = streams ? streams->get(id) : nullptr;
    return stream && stream->isValid();
}

}  // namespace

gsLoadMap::~gsLoadMap()
{
    delete m_loader;
    m_loader = nullptr;
    // A saved game handed over but never restored holds the one image buffer of all saves.
    delete m_saved_game;
    m_saved_game = nullptr;
}

// ---- Entering and leaving -----------------------------------------------------------------------

void gsLoadMap::Enter(gsBaseGameState* previous)
{
    gsBaseGameState::Enter(previous);
    m_stream_progress = false;
    m_loaded = false;
    if (m_loader) {
        // Entered again while the map-loading task of an earlier entry still builds its world:
        // that world is the task's until the task ends, so the new load begins once it has.
        m_begin_after_load = true;
        LOG("load map: entered again while a map loads: the new load begins when that one ends");
        return;
    }
    BeginLoad();
}

void gsLoadMap::BeginLoad()
{
    m_begin_after_load = false;
    // The loader reports its progress into these until it ends.
    m_load_progress = 0.0f;
    m_logged_progress = -1;
    g_world_internal_reset = false;
    const bool world_existed = g_world != nullptr;
    if (g_world && g_world->GetObjectList().GetCount() > 0) {
        g_world_internal_reset = GameParams::WORLD_INTERNAL_RESET_ENABLED;
    } else {
        wsInventory::GetTransferState().Clear();
        wsInventory::GetMapState().Clear();
    }
    // The destruction task clears the flag as it deletes the world, so it is read before the task
    // starts.
    const bool internal_reset = g_world_internal_reset;
    m_destruction.Start(nullptr, nullptr);
    ShowLoadingPage(internal_reset || world_existed);
}

void gsLoadMap::Exit(gsBaseGameState* next)
{
    if (!next || !IsNamed(next->GetName(), "GameSPBase")) tvk::ui::HideHistoryPages();
    // This state's frames, which would collect the loader, stop here.
    if (m_loader && next == this) {
        // Entered again: a world already built gives way to the new load at once.
        if (m_loader->HasBuiltWorld()) DeleteLoader();
    } else if (m_loader) {
        // Left for another state (a script, the GUI): a load the loading frames have not released
        // yet is given up; a built world is handed on as at the load's end; a loader that still
        // builds is ended by the frames after (`AdvanceWhileLeft`).
        if (m_loader->GetKickCountdown() > 0) DeleteLoader();
        else if (m_loader->HasBuiltWorld()) EndLoader();
    }
    // A destruction not started yet is dropped: the world is then the next state's.
    if (m_destruction.Active() && !m_destruction.Started()) m_destruction.End();
    // A loader that still runs reads them; they are cleared once it is done with them.
    if (!m_loader) ClearLoadFlags();
    gsBaseGameState::Exit(next);
}

void gsLoadMap::AdvanceWhileLeft(float)
{
    if (m_destruction.Active() && m_destruction.Finished()) m_destruction.End();
    if (m_loader && m_loader->IsFinished()) {
        EndLoader();
        ClearLoadFlags();
    }
}

void gsLoadMap::DeleteLoader()
{
    MuteAllSounds(false);
    // A loader still waiting for its kick builds nothing.
    if (m_loader->GetKickCountdown() > 0) m_loader->Cancel();
    delete m_loader;
    m_loader = nullptr;
    DrainRenderCommands();
}

void gsLoadMap::EndLoader()
{
    MuteAllSounds(false);
    m_loader->OnEndOfLoading();
    delete m_loader;
    m_loader = nullptr;
    DrainRenderCommands();
}

void gsLoadMap::ClearLoadFlags()
{
    m_startup_checkpoint = false;
    m_weapon_screen = false;
}

// ---- The frame ----------------------------------------------------------------------------------

void gsLoadMap::AdvanceTime(float dt)
{
    GameDependentIface* rules = GameCore::gdiface;
    // 1: the old world is being destroyed; the round-results page holds the load back.
    if (m_destruction.Active()) {
        if (m_destruction.Finished() && !tvk::ui::IsVisiblePage("score")) {
            m_destruction.End();
            ShowLoadingPage(g_world_internal_reset);
            if (m_go_to_startup) {
                m_go_to_startup = false;
                if (GameStateManager* gsm = GameStateManager::GetInstance()) gsm->ChangeState("Startup", false);
            } else {
                m_loader = new GameLoaderTask();
                MuteAllSounds(true);
                if (!m_object_name.empty()) {
                    if (GlobalState* global = GlobalState::getInstance()) global->SetMap("objID", m_object_name.c_str());
                    m_object_name.clear();
                }
                if (rules) rules->OnLoadingTask(m_map_file.c_str());
                m_loader->SetMap(m_map_file.c_str(), "", 0);
                LOG("load map: loading \"%s\"", m_map_file.c_str());
                if (!m_loader->Run(GameLoaderTask::STACK_SIZE, nullptr)) {
                    LOG("load map: the map-loading task could not be started");
                    delete m_loader;
                    m_loader = nullptr;
                    MuteAllSounds(false);
                }
            }
        }
    } else {
        AdvanceSound(dt);
    }

    // 2: the loader runs; the loading page counts its frames.
    if (m_loader) {
        if (m_loader->GetKickCountdown() > 0) LOG("load map: loading frame %d shown", LoadingTask::KICKS + 1 - m_loader->GetKickCountdown());
        m_loader->KickLoading();
        if (m_loader->IsFinished() && m_begin_after_load) {
            // The load of an earlier entry: its world gives way to the load this entry asked for.
            DeleteLoader();
            ClearLoadFlags();
            BeginLoad();
            return;
        }
        if (m_loader->IsFinished()) {
            EndLoader();
            m_loaded = true;
            if (rules && rules->IsLoadVO() && g_game_core) {
                if (g_game_core->GetActiveControllerConnected()) {
                    m_controller_warning_shown = false;
                } else if (!m_controller_warning_shown) {
                    m_controller_warning_shown = true;
                    tvk::ui::ShowMessage(CONTROLLER_MESSAGE, kLoadingMessageStyle, nullptr, nullptr, kStateMessagePriority);
                }
            }
            // The texture quality is applied again to every loaded texture here once the
            // renderer takes it.
        }
        if (DataStreamer* streamer = ReplayingStreamer()) {
            m_stream_progress = true;
            const float r = streamer->GetStreamSize() ? float(streamer->GetStreamPosition()) / float(streamer->GetStreamSize()) : 0.0f;
            StreamManager* streams = StreamManager::getInstance();
            ResourceLoader* loader = ResourceLoader::getInstance();
            const bool completing = loader && loader->isCompletingLoadJobs();
            if (ValidStream(streams, StreamManager::WEAPON_STREAM_ID) && ValidStream(streams, StreamManager::ACTOR_STREAM_ID)) {
                Stream* active = streams->getActive();
                const bool weapon = active && active == streams->get(StreamManager::WEAPON_STREAM_ID);
                const bool actor = active && active == streams->get(StreamManager::ACTOR_STREAM_ID);
                float progress = m_load_progress.load();
                if (weapon) progress = 0.6f + 0.2f * r;
                else if (actor) progress = std::max(progress, 0.8f + 0.2f * r);
                else progress = 0.6f * r;
                if (completing && !actor) progress = 1.0f;
                m_load_progress = progress;
            } else {
                m_load_progress = completing ? 1.0f : r;
            }
        }
        if (rules) rules->OnLoadingScreen(dt);
    }

    // 3: the hand-over, in the frame the loader finished.
    const bool streaming = g_game_core && (g_game_core->IsStreamCapture() || g_game_core->IsStreamAllFromFile());
    if (m_loaded && !streaming && !m_destruction.Active() && !m_loader) {
        m_loaded = false;
        if (rules) {
            rules->OnEndLoadingVO();
            rules->OnLoadingScreen(dt);
            rules->OnEndLoading();
        }
        if (GameStateManager* gsm = GameStateManager::GetInstance()) gsm->ChangeNextState(true);
    }
}

void gsLoadMap::SetLoadProgress(float fraction)
{
    // A stream replay gives the progress itself.
    if (ReplayingStreamer()) return;
    m_load_progress = fraction;
    // Prefab building reports once per level object: the log hears only a change it can show.
    const int shown = int(std::lround(double(fraction) * 100.0));
    if (shown == m_logged_progress) return;
    m_logged_progress = shown;
    LOG("load map: progress %.2f", double(fraction));
}

// ---- Parameters ---------------------------------------------------------------------------------

bool gsLoadMap::SetParameter(const char* name, const char* value)
{
    if (IsNamed(name, "MAP_FILE") || IsNamed(name, "ExitToMainMenu")) m_map_file = value ? value : "";
    else if (IsNamed(name, "GotoStartup")) m_go_to_startup = true;
    else if (IsNamed(name, "LevelPart")) {
        if (GlobalState* global = GlobalState::getInstance()) global->SetGlobal("LevelPart", value ? std::atoi(value) : 0);
    } else if (IsNamed(name, "OBJ_NAME")) m_object_name = value ? value : "";
    else return false;
    return true;
}

bool gsLoadMap::GetParameter(const char* name, char* buffer, int size)
{
    if (!buffer || size <= 0) return false;
    if (IsNamed(name, "MAP_FILE")) {
        if (m_map_file.size() >= size_t(size)) return false;
        std::memcpy(buffer, m_map_file.c_str(), m_map_file.size() + 1);
        return true;
    }
    if (IsNamed(name, "LOAD_PROGRESS")) {
        char text[64];
        const int length = std::snprintf(text, sizeof text, "%f", double(m_load_progress.load()));
        if (length < 0 || length >= size) return false;
        std::memcpy(buffer, text, size_t(length) + 1);
        if (m_answered_progress != text) {
            m_answered_progress = text;
            LOG("load map: LOAD_PROGRESS %s", text);
        }
        return true;
    }
    return false;
}

void gsLoadMap::SetParameterPtr(const char* name, void* value)
{
    if (IsNamed(name, "SAVED_GAME")) m_saved_game = static_cast<SavedGame*>(value);
    else if (IsNamed(name, "SAVED_GAME_FS")) m_saved_game_fs = static_cast<SavedGameFS*>(value);
    else if (IsNamed(name, "STARTUP_CHECKPOINT")) m_startup_checkpoint = true;
    else if (IsNamed(name, "WEAPON_SCREEN")) m_weapon_screen = true;
}

void* gsLoadMap::GetParameterPtr(const char* name)
{
    if (IsNamed(name, "SAVED_GAME")) return m_saved_game;
    if (IsNamed(name, "STARTUP_CHECKPOINT")) return &m_startup_checkpoint;
    return nullptr;
}

// ---- Restoring ----------------------------------------------------------------------------------

void gsLoadMap::ReleaseSavedGame()
{
    if (m_saved_game) {
        m_saved_game->Close();
        delete m_saved_game;
        m_saved_game = nullptr;
    }
    if (m_saved_game_fs) m_saved_game_fs->EndAction(0);
}

bool gsLoadMap::LoadSavedGame()
{
    if (!m_saved_game) return false;
    if (GameCore::gdiface && GameCore::gdiface->LoadGameDependentCheckpoint()) return true;
    return m_startup_checkpoint ? LoadStartupState(m_saved_game) : LoadGameState(m_saved_game);
}

bool gsLoadMap::LoadGameState(SavedGame* save)
{
    bool ok = false;
    if (save && g_world) {
        auto buffer = std::make_unique<uint8_t[]>(RESTORE_BUFFER_SIZE);
        scStream stream;
        stream.Initialize(buffer.get(), int(RESTORE_BUFFER_SIZE), 0);
        ok = g_world->LoadState(*save, stream);
        if (ok) {
            // The "Game" chunk: the level it was saved on, then the game parameters' state.
            const int size = save->LoadChunk("Game", buffer.get(), int(RESTORE_BUFFER_SIZE));
            if (size < 0) save->CloseChunk();
            ok = size >= int(kMapIdSize) && tvk::LoadLE32(buffer.get()) == g_world->GetDataCRC();
            if (ok) {
                stream.Reset(uint32_t(size));
                stream.Seek(kMapIdSize);
                GameParams* params = g_game_core ? g_game_core->GetGameParams() : nullptr;
                ok = !params || params->LoadState(stream);
            }
        }
        // A restored level is logged once its player's inventory is back too (the map loader).
        if (!ok) LOG("load map: the saved game could not be restored");
    }
    // Closed and deleted in every case, so that it is never restored twice.
    if (save == m_saved_game) ReleaseSavedGame();
    return ok;
}

bool gsLoadMap::LoadStartupState(SavedGame* save)
{
    bool ok = true;
    if (save && !m_weapon_screen) {
        auto buffer = std::make_unique<uint8_t[]>(RESTORE_BUFFER_SIZE);
        scStream stream;
        stream.Initialize(buffer.get(), int(RESTORE_BUFFER_SIZE), 0);
        std::unique_ptr<char[]> strings;
        ok = tvk::LoadStreamTables(*save, stream, strings);
        uint8_t inventory = 0;
        if (ok) {
            ok = save->OpenChunk("Inventory") && save->ReadArray(&inventory, 1) == 1;
            save->CloseChunk();
        }
        if (ok && inventory) {
            const int size = save->LoadChunk("InventoryGlobalState", buffer.get(), int(RESTORE_BUFFER_SIZE));
            if (size < 0) save->CloseChunk();
            ok = size >= 0;
            // The inventory carried into the level (a damaged record fails and changes nothing).
            if (ok) {
                stream.Reset(uint32_t(size));
                ok = wsInventory::GetTransferState().Load(&stream);
            }
        }
        if (!ok) LOG("load map: the start-up checkpoint could not be restored");
    }
    if (save == m_saved_game) ReleaseSavedGame();
    return ok;
}
