#include "core/WorldTasks.h"

#include <chrono>
#include <memory>
#include <strings.h>
#include <thread>
#include <vector>

#include "actors/Actor.h"
#include "actors/Animal.h"
#include "actors/baTemplateManager.h"
#include "ai/behaviour/AIActionPoint.h"
#include "core/Checkpoint.h"
#include "core/CoreSeams.h"
#include "core/GameCore.h"
#include "core/GuiCalls.h"
#include "core/GameDependentIface.h"
#include "core/GameStateManager.h"
#include "core/LoadMapState.h"
#include "core/RunSeed.h"
#include "files/DataStreamer.h"
#include "files/FileObject.h"
#include "files/ResourceLoader.h"
#include "files/ResourceStream.h"
#include "files/StreamManager.h"
#include "files/UChunkFile.h"
#include "base/Log.h"
#include "foundation/SessionManager.h"
#include "foundation/StringUtils.h"
#include "objects/BaseObject.h"
#include "render/Renderer.h"
#include "script/luaScriptManager.h"
#include "weapons/wsActorWeapons.h"
#include "weapons/wsInventory.h"
#include "weapons/wsItemsList.h"
#include "weapons/wsWeaponsCollector.h"
#include "world/InternalReset.h"
#include "world/World.h"

std::atomic<int> WorldDestructionTask::s_is_destructing{0};

namespace {

void SetVSyncDisabled(bool disabled)
{
    if (g_renderer) g_renderer->SetVSyncDisabled(disabled);
}

gsLoadMap* LoadMapState()
{
    GameStateManager* gsm = GameStateManager::GetInstance();
    return gsm ? dynamic_cast<gsLoadMap*>(gsm->GetState("LoadMap")) : nullptr;
}

// The weapons a level's objects ask for while it loads wait in a fresh collector for the map's
// weapon streaming (a world reset in place keeps what its actors hold).
void BeginCollectingWeapons(bool internal)
{
    wsWeaponsCollector::create();
    if (!internal && wsInventory::UseResourceStreamer()) wsInventory::CollectingWeapons() = true;
}

// A restored checkpoint's player holds what he held at the save, not what the level gives him.
void RestoreCheckpointInventory()
{
    auto* player = g_world ? dynamic_cast<Actor*>(g_world->GetLocalPlayer()) : nullptr;
    if (player && g_sp_actor_weapons) g_sp_actor_weapons->RestoreStoredInventory(player);
    if (g_world) tvk::checkpoint::LogPlayerPlace(*g_world, "restored");
}

void CompleteLoaderJobs(ResourceLoader* loader)
{
    if (!loader) return;
    loader->completeDestroyJobs();
    loader->proccessLoadGroupJobs(0);
}

}  // namespace

// ---- The map-loading task -----------------------------------------------------------------------

std::atomic<int> GameLoaderTask::s_is_loading{0};
std::atomic<int> GameLoaderTask::s_start_delay_ms{START_DELAY_MS};
std::atomic<int> GameLoaderTask::s_building{0};

GameLoaderTask::GameLoaderTask() { ++s_is_loading; }

GameLoaderTask::~GameLoaderTask()
{
    WaitForThreadRelease();
    --s_is_loading;
}

void GameLoaderTask::SetMap(const char* map_file, const char* text, int index)
{
    m_map_file = map_file ? map_file : "";
    m_text = text ? text : "";
    m_index = index;
}

void GameLoaderTask::Cancel()
{
    m_cancelled = true;
    KickEvent();
}

uint32_t GameLoaderTask::TaskBody()
{
    // In slices, so that a cancelled loader is deleted without waiting out the delay.
    constexpr int kDelaySliceMs = 10;
    const int delay_ms = s_start_delay_ms;
    for (int waited = 0; waited < delay_ms && !m_cancelled; waited += kDelaySliceMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(kDelaySliceMs));
    SetVSyncDisabled(true);
    WaitForKick();
    if (m_cancelled) {
        SetVSyncDisabled(false);
        return 0;
    }
    struct Building {
        Building() { ++s_building; }
        ~Building() { --s_building; }
    } building;
    const bool internal = g_world_internal_reset;
    if (!internal) FileObject::SetGameMode(false);
    if (ResourceLoader* loader = ResourceLoader::getInstance()) loader->proccessLoadGroupJobs(0);
    if (g_world && !internal) g_world->DestroyResources();

    // The map's dynamic stream: the level's folder and base name, then "_ds.xml".
    if (StreamManager* streams = StreamManager::getInstance()) {
        // The map's name is any text a script gave: each part gets room for the whole of it.
        const size_t room = m_map_file.size() + 1;
        std::vector<char> folder(room), name(room), extension(room);
        SplitPath(m_map_file.c_str(), folder.data(), name.data(), extension.data());
        const std::string index = std::string(folder.data()) + name.data() + "_ds.xml";
        if (Stream* stream = streams->createNew(WorldDestructionTask::MAP_DYNAMIC_STREAM, index.c_str())) stream->load();
    }
    if (!internal) {
        tvk::ui::UpdateResources(GameCore::gdiface && GameCore::gdiface->isShootingGallery() ? 6 : 5);
    }
    const bool loaded = LoadMap();
    SetVSyncDisabled(false);
    // Before the building count falls, so that no one sees the build over and this flag unset.
    m_built = true;
    return loaded ? 1 : 0;
}

bool GameLoaderTask::LoadLevelFile()
{
    g_world = World::NewWorld(true);
    auto file = std::make_unique<UChunkFile>(m_map_file.c_str(), CFM_READ);
    if (!file->IsValid()) {
        LOG("map loader: the level \"%s\" cannot be opened; the world stays empty", m_map_file.c_str());
        file.reset();
        g_world->Initialize(nullptr, 0);
        return false;
    }
    const uint32_t version = tvk::ReadLevelVersion(file.get());
    LOG("map loader: level \"%s\", version %u", m_map_file.c_str(), version);
    wsItemsList::PreMapLoad();
    BaseObject::SetLoadingState(true);
    g_world->Load(file.get(), version, nullptr);
    g_world->Initialize(file.get(), version);
    return true;
}

bool GameLoaderTask::LoadMap()
{
    // Before anything of the new level draws a number, so a seeded run loads every map alike.
    tvk::ApplyRunSeed();
    const bool internal = g_world_internal_reset;
    if (!internal) {
        delete g_world;
        g_world = nullptr;
    }
    m_checkpoint_loaded = false;
    if (GameCore::gdiface) GameCore::gdiface->PlayLoadVO();
    FileObject::setUseFilesTable(false);
    DataStreamer* streamer = g_game_core ? g_game_core->GetDataStreamer() : nullptr;
    if (streamer && !internal) {
        if (StreamManager* streams = StreamManager::getInstance()) streams->PrepareStream(uint32_t(0));
        if (!streamer->OpenStream(m_map_file.c_str(), g_game_core->IsStreamCapture(), true)) {
            FileObject::setUseFilesTable(true);
            return false;
        }
    }
    BeginCollectingWeapons(internal);

    bool opened = true;
    // The animals' third-person-combat sets are gathered while the level loads and loaded at its end.
    if (!internal && wsInventory::UseResourceStreamer()) BaseActor::CollectTPC(true);
    if (internal && g_world) {
        g_world->Initialize(nullptr, 0);
    } else {
        opened = LoadLevelFile();
        if (streamer) streamer->CloseStream(true);
    }
    ResourceLoader* loader = ResourceLoader::getInstance();
    CompleteLoaderJobs(loader);

    if (opened && !(g_game_core && g_game_core->IsStreamCapture())) {
        g_world->postLoadUpdate();
        if (SessionManager::IsMultiplayer()) {
            // A multiplayer session's catalogue loads the weapons itself.
            wsInventory::CollectingWeapons() = false;
            wsItemsList::LoadWeapons(false);
        } else {
            gsLoadMap* state = LoadMapState();
            const bool saved = state && state->GetParameterPtr("SAVED_GAME") != nullptr;
            const bool* startup = state ? static_cast<const bool*>(state->GetParameterPtr("STARTUP_CHECKPOINT")) : nullptr;
            const bool startup_checkpoint = startup && *startup;
            bool restored = true;
            if (saved) restored = state->LoadSavedGame();
            if (!restored) {
                // A level restored in part is never handed over: it is loaded again without the
                // checkpoint (its weapons collected afresh: the first load's takers are gone).
                LOG("map loader: the checkpoint of \"%s\" could not be restored; the level is loaded again without it",
                    m_map_file.c_str());
                tvk::ConsoleLog("The checkpoint could not be restored: the level starts from its beginning.");
                delete g_world;
                g_world = nullptr;
                BeginCollectingWeapons(false);
                opened = LoadLevelFile();
                CompleteLoaderJobs(loader);
            }
            if (opened) {
                wsInventory::doLoadItems();
                if (restored && saved && !startup_checkpoint) RestoreCheckpointInventory();
            }
            if (loader) {
                loader->completeDestroyJobs();
                loader->completeLoadJobs();
            }
            if (opened) g_world->postLoadUpdate();
            if (state && restored && (saved || startup_checkpoint)) {
                m_checkpoint_loaded = true;
            } else if (state && GameCore::gdiface && GameCore::gdiface->IsInitialSaveEnabled()) {
                GameStateManager* gsm = GameStateManager::GetInstance();
                gsBaseGameState* play = gsm ? gsm->GetState("GameSPBase") : nullptr;
                if (play && GameCore::gdiface->isShootingGallery()) play->SetParameter("HideSaving", "");
                g_world->SaveCheckpoint(true);
            }
        }
    }

    BaseActor::CollectTPC(false);
    Animal::LoadCollectedTPC();
    wsItemsList::PostMapLoad();
    CompleteLoaderJobs(loader);
    BaseObject::SetLoadingState(false);
    wsWeaponsCollector::destroy();
    // The level's objects have read their templates; the next level reads its own afresh.
    if (!SessionManager::IsMultiplayer()) baTemplateManager::releaseAll();
    // The action points have built their trees; the next level's points read their files afresh.
    AIActionPoint::ReleaseXmlAll();
    if (luaScriptManager* scripts = luaScriptManager::getInstance()) scripts->forceGarbageColection();
    FileObject::setUseFilesTable(true);
    return opened;
}

void GameLoaderTask::OnEndOfLoading()
{
    GameDependentIface* rules = GameCore::gdiface;
    if (!rules) return;
    if (m_checkpoint_loaded) {
        LOG("map loader: the rules hear OnLoadCheckpoint");
        rules->OnEvent("OnLoadCheckpoint", nullptr);
        return;
    }
    GameStateManager* gsm = GameStateManager::GetInstance();
    gsBaseGameState* next = gsm ? gsm->GetNextState() : nullptr;
    if (next && strcasecmp(next->GetName(), "Startup") != 0) {
        LOG("map loader: the rules hear OnLevelBegin");
        rules->OnEvent("OnLevelBegin", nullptr);
    }
}

// ---- The world-destruction task -----------------------------------------------------------------

WorldDestructionTask::WorldDestructionTask() { ++s_is_destructing; }

WorldDestructionTask::~WorldDestructionTask()
{
    WaitForThreadRelease();
    --s_is_destructing;
}

uint32_t WorldDestructionTask::TaskBody()
{
    SetVSyncDisabled(true);
    World::DestroyWorld();
    if (!g_world_internal_reset) {
        tvk::ui::UpdateResources(7);
    }
    if (m_callback) m_callback(m_context);
    if (StreamManager* streams = StreamManager::getInstance()) {
        if (Stream* stream = streams->get(MAP_DYNAMIC_STREAM)) streams->destroy(stream);
    }
    SetVSyncDisabled(false);
    return 0;
}

namespace tvk {

bool WorldTaskRunning()
{
    // The tasks themselves are asked: the state that started one need not be on top any more.
    if (GameLoaderTask::IsLoading() || WorldDestructionTask::IsDestructing()) return true;
    WorldDestructionSeam* destruction = WorldDestructionSeam::Installed();
    return destruction && destruction->IsDestructing();
}

Task* WorldDestructionService::StartDestruction(int32_t stack_size, Callback on_destroyed, void* context)
{
    auto* task = new WorldDestructionTask();
    task->SetCallback(on_destroyed, context);
    if (!task->Run(stack_size, nullptr)) {
        delete task;
        return nullptr;
    }
    return task;
}

}  // namespace tvk
