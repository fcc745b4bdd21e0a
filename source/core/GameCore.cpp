/*
 * Builds the engine's subsystems, links them to the world, runs the frames and takes everything
 * down again. The constructor creates the managers and installs the links; `Initialize` then opens
 * the start-up stream and starts the network. `DoPostInit` runs `PostInit` as a task while the
 * calling thread keeps the loading page and the render queue moving, and `MainLoop` advances one
 * frame per call. The destructor is not a plain mirror of the constructor: its order follows which
 * subsystem still needs another while it goes. Most subsystems are reached through global
 * instances, which may be null and are tested before use.
 */
#include "core/GameCore.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include "actors/Actor.h"
#include "ai/behaviour/NoiseSystem.h"
#include "ai/navigation/AIActionPointStages.h"
#include "controllers/AimAssistParams.h"
#include "anim/FacialExpressionSet.h"
#include "core/ActorLinks.h"
#include "core/AnimalLinks.h"
#include "core/BirdLinks.h"
#include "core/BulletLinks.h"
#include "core/InventoryLinks.h"
#include "core/AnimationLinks.h"
#include "core/ControllerLinks.h"
#include "core/DialogueLinks.h"
#include "core/EngineStates.h"
#include "core/CoreSeams.h"
#include "core/GameDependentIface.h"
#include "core/GameStateManager.h"
#include "core/EffectLinks.h"
#include "core/GuiLinks.h"
#include "core/InputLinks.h"
#include "core/HunterSenseLinks.h"
#include "core/TargetLinks.h"
#include "core/ItemLinks.h"
#include "controllers/DebugController.h"
#include "core/PostInitTask.h"
#include "core/WorldTasks.h"
#include "foundation/LoadingTask.h"
#include "core/DecalLinks.h"
#include "core/RenderSceneLinks.h"
#include "core/GrassLinks.h"
#include "core/ItemSpawnerLinks.h"
#include "core/MaterialLinks.h"
#include "scene/SceneLinks.h"
#include "core/MeshLinks.h"
#include "core/SoundLinks.h"
#include "core/Achievements.h"
#include "core/PlayerData.h"
#include "core/RunSeed.h"
#include "core/Profile.h"
#include "core/SavedGameFS.h"
#include "files/TextDatabase.h"
#include "platform/InputInterface.h"
#include "files/DataStreamer.h"
#include "files/FileObject.h"
#include "files/ResourceManager.h"
#include "files/ResourceStream.h"
#include "files/StreamManager.h"
#include "files/XMLFileObject.h"
#include "foundation/BuildSwitches.h"
#include "foundation/CRC32.h"
#include "foundation/DebugTexts.h"
#include "base/Log.h"
#include "foundation/ObjectCreator.h"
#include "foundation/Profiler.h"
#include "foundation/math/SineTables.h"
#include "gameplay/objects/GameObjectivesManager.h"
#include "gameplay/objects/ObjectivesWorldLinks.h"
#include "gui/Gui.h"
#include "particles/EffectManager.h"
#include "particles/HitEffectManager.h"
#include "particles/Particle.h"
#include "particles/ParticleWorld.h"
#include "input/KeyBindings.h"
#include "net/LogSubscriber.h"
#include "net/MPMapsManager.h"
#include "net/VoiceEngine.h"
#include "objects/BaseObject.h"
#include "objects/ObjectFactory.h"
#include "physics/PhyWorld.h"
#include "render/Renderer.h"
#include "script/GameParams.h"
#include "sound/Sound.h"
#include "sound/SoundController.h"
#include "sound/SoundDevice.h"
#include "dialogue/DialogSystem.h"
#include "dialogue/TalkSystem.h"
#include "script/GlobalState.h"
#include "script/LuaScriptFileManager.h"
#include "script/ScriptBinding.h"
#include "script/ScriptMemory.h"
#include "script/luaScriptManager.h"
#include "core/WeaponRulesLinks.h"
#include "core/HudLinks.h"
#include "core/WorldLinks.h"
#include "core/AILinks.h"
#include "core/AIParameterLinks.h"
#include "scene/Mesh.h"
#include "weapons/wsItemsList.h"
#include "world/World.h"
#include "world/WorldResourceLoader.h"
#include "weapons/wsWeapon.h"

namespace {

// The script allocator: the C run time's realloc, bounded (script/ScriptMemory.h). One state at a
// time: the core's script manager.
tvk::ScriptMemory g_script_memory;

// The garbage collector's pause and step multiplier, in percent.
constexpr int kScriptGCPause = 100;
// To Lua a pause of 100 means that a new cycle starts without waiting for memory to grow, and a
// multiplier of 200 that the collector works at twice the pace of allocation.
constexpr int kScriptGCStepMultiplier = 200;

// The language table: registry code -> language id and folder.
struct LanguageEntry {
    // Compared with `m_current_language`, which holds the registry code before
    // `DetectCurrentLanguage` and the language id after it.
    uint32_t registry_code;
    uint32_t language;
    // Room for seven characters and the terminator: the English folder takes five and its
    // terminator, six bytes in all.
    char folder[8];
};
constexpr LanguageEntry kLanguages[] = {{0, 0, "\\eng\\"}};
constexpr const char* kDefaultLanguageDir = "\\eng\\";

// The named streams: name and index file (null: none).
struct NamedStream {
    const char* name;
    const char* index;
};
// The map stream has no index file and is only created by the constructor; `PostInit` resets and
// loads the other three.
constexpr NamedStream kNamedStreams[] = {
    {"MapStream", nullptr},
    {"ActorStream", "maps/actors/act_str.xml"},
    {"WeaponStream", "maps/weapons/wpn_str.xml"},
    {"AnimationStream", "maps/animation/ani_str.xml"},
};

constexpr const char* kStartupStream = "Maps\\startup.str";
constexpr const char* kGlobalsScript = "scripts/common/globals.lua";
constexpr Resource::Category kConfigScriptCategory = 1;
constexpr const char* kGameDependentFiles = "scripts\\GD_files.xml";
// The sleep and the step below are the same time in two units, 20 ms and 0.02 s. Change them
// together, or the loading page's animation no longer runs at the pace of the clock.
constexpr int kLoadingPageMs = 20;
constexpr float kLoadingPageStep = 0.02f;
constexpr uint32_t kClearColor = 0xFF000000u;
// Where the loading icon is drawn, in screen pixels.
constexpr float kLoadingIconQuad[8] = {80.0f, 50.0f, 144.0f, 50.0f, 144.0f, 114.0f, 80.0f, 114.0f};
// The object counts of the profiler's frame report, from the subsystems that own them (the
// actors' counts stay 0 until actors exist).
tvk::ProfilerCounts FrameObjectCounts()
{
    tvk::ProfilerCounts counts;
    counts.lastRenderObjects = World::GetLastRenderableObjectsCount();
    counts.havokMeshes = Mesh::GetHavokActiveMeshesCount();
    return counts;
}

constexpr const char* kMPMapList = "Maps/Multiplayer/Maps.def";
constexpr const char* kAimAssistFile = "config\\aimassist_params.txt";
constexpr const char* kAimAssistSection = "AimAssistParams";
// The map-list pages and the game-mode tag each shows.
constexpr std::pair<const char*, const char*> kMPMapLists[] = {{"mp_dm", "DM"},   {"mp_tdm", "TDM"}, {"mp_ctf", "CTF"},
                                                               {"mp_elm", "ELM"}, {"mp_telm", "TELM"}, {"mp_dem", "DEM"}};

}  // namespace

void GameCore::Step(const char* what) { LOG("start-up: %s", what); }

void GameCore::Skip(const char* what) { LOG("start-up: %s skipped (its subsystem is not built yet)", what); }

void GameCore::StepDown(const char* what) { LOG("shutdown: %s", what); }

// ---- Construction and destruction.

GameCore::GameCore()
{
    Step("system clock");
    tvk::ApplyRunSeed();
    Step("sine tables");
    tvk::BuildSineTables();
    Step("CRC-32 table");
    CalcCRC32Table();
    Step("GUI links");
    tvk::InstallLink<tvk::GuiHost>(m_gui_links);
    Step("script manager");
    // The limit is set before the script manager is made, because the manager's Lua state
    // allocates through this function from its first block on.
    g_script_memory.limit = tvk::ScriptMemoryLimitFromEnvironment();
    luaScriptManager::setLuaAllocFunc(&tvk::ScriptMemory::Allocate, &g_script_memory);
    m_script_manager = new luaScriptManager();
    m_script_manager->setGCParams(kScriptGCPause, kScriptGCStepMultiplier, nullptr, nullptr);
    Step("script global \"game\"");
    // Scripts hold this object as a global from here on, so the destructor has to clear the global
    // while the Lua state still exists.
    ScriptBinding<GameCore>::PublishGlobalProtected(m_script_manager->getLuaState(), this);
    Step("physics world");
    // A failed set-up is only reported; construction goes on without stopping.
    if (!PhyWorld::GetInstance()->Initialize()) tvk::ConsoleLog("Game core: the physics world could not be set up\n");
    Step("game-state manager");
    GameStateManager::Create();
    GameStateManager* gsm = GameStateManager::GetInstance();
    for (const char* name : kStateNames) {
        // In editor mode the load-map state is left out. `g_is_editor_version` must therefore be
        // set before the core is constructed, as `EditorEngine` does.
        if (std::strcmp(name, "LoadMap") == 0 && g_is_editor_version) continue;
        // A name without a class yields null and is only logged, so the list of names may run
        // ahead of the states that exist.
        if (gsBaseGameState* state = tvk::CreateEngineState(name)) {
            gsm->RegisterGameState(state);
            LOG("start-up: state \"%s\"", name);
        } else {
            LOG("start-up: state \"%s\" skipped (its subsystem is not built yet)", name);
        }
    }
    Step("language");
    m_current_language = 0;
    // The extra byte copies the terminator along with the text.
    std::memcpy(m_language_dir, kDefaultLanguageDir, std::strlen(kDefaultLanguageDir) + 1);
    // A plain assignment that wipes every other flag, so it has to stay ahead of the `|=` lines
    // further down.
    m_flags = CHEATS_ENABLED;
    Step("stream manager");
    m_stream_manager = new StreamManager();
    for (const NamedStream& stream : kNamedStreams) m_stream_manager->createNew(stream.name, stream.index);
    Step("resource manager");
    m_resource_manager = new ResourceManager();
    Step("sound controller");
    SoundController::Create();
    tvk::InstallLink<tvk::SoundControlSeam>(m_sound_control);
    tvk::InstallLink<tvk::SoundSeam>(m_sound_host);
    tvk::InstallLink<tvk::TalkSeam>(m_talk_host);
    Step("world resource loader");
    WorldResourceLoader::InitResourceLoader();
    Step("network root");
    g_log_subscriber = new LogSubscriber();
    g_log_subscriber->Attach();
    Skip("session manager");
    m_flags |= STATS_ENABLED;
    Step("load counters");
    // The trailing parentheses set all counters to zero; without them the first additions would
    // land on undefined values.
    m_load_counters = new int[LOAD_COUNTER_COUNT]();
    // Here -1 stands for no counter in progress, since 0 is a valid index. `ResetLoadCounters`
    // goes back to the same state.
    m_load_counter_in_progress = -1;
    m_last_load_counter_state = -1;
    m_memory_mark = 0;
    BaseObject::ResetObjectsSize();
    m_flags |= MAP_CHANGE_ALLOWED;
    Step("global script state");
    m_global_state = new GlobalState();
    Step("dialogue system");
    m_dialog_system = std::make_unique<DialogSystem>();
    // The links borrow the pointer, and the core keeps ownership. They go in ahead of the
    // animation and world links because the world calls its seams in the order of installation.
    tvk::InstallDialogueLinks(m_dialog_system.get());
    Step("objectives manager");
    GameObjectivesManager::Initialize();
    tvk::InstallObjectivesLinks();
    Step("debug texts");
    DebugTexts::Initialize();
    // The profiler keeps this function pointer and the destructor sets it back to null.
    tvk::SetProfilerCountsSource(&FrameObjectCounts);
    m_grab_screenshots = false;
    Step("noise system");
    NoiseSystem::Create();
    Skip("script remote calls and networked variables");
    Step("object factory");
    ObjectFactory::getInstance().registerObjects();
    Step("effect and hit-effect managers");
    // The results are dropped on purpose: the calls are made so that both managers exist before
    // the effect links are installed.
    EffectManager::GetInstance();
    HitEffectManager::GetInstance();
    tvk::InstallEffectLinks();
    tvk::InstallAnimationLinks();
    tvk::InstallWorldLinks();
    tvk::ParticleWorld::Install();
    tvk::InstallMeshLinks();
    // Decals stand ahead of the material links so that, when a level's resources are released,
    // they let go of their materials before the materials themselves go.
    tvk::InstallDecalLinks();
    tvk::InstallRenderSceneLinks();
    tvk::InstallMaterialLinks();
    tvk::InstallGrassLinks();
    tvk::InstallSceneLinks();
    tvk::InstallActorLinks();
    tvk::InstallBulletLinks();
    tvk::InstallInventoryLinks();
    tvk::InstallInputLinks();
    tvk::InstallControllerLinks();
    tvk::InstallWeaponRulesLinks();
    tvk::InstallAnimalLinks();
    tvk::InstallHudLinks();
    tvk::InstallItemLinks();
    tvk::InstallHunterSenseLinks();
    tvk::InstallTargetLinks();
    tvk::InstallAILinks();
    tvk::InstallAIParameterLinks();
    tvk::InstallItemSpawnerLinks();
    tvk::InstallBirdLinks();
}

// Takes the engine down in order of use: the world goes first, while everything its objects may
// call is still there, then the effect managers, the links, the sound, the resources and the
// renderer, and the script manager near the end. Moving a step means checking who still calls into
// it, since many objects below are reached through globals or seams.
GameCore::~GameCore()
{
    delete m_debug_controller;
    m_debug_controller = nullptr;
    if (g_world) {
        StepDown("world");
        delete g_world;
    }
    StepDown("noise system");
    NoiseSystem::Destroy();
    StepDown("action-point stages");
    AIActionPointStages::Destroy();
    StepDown("world resource loader");
    WorldResourceLoader::DestroyResourceLoader();
    StepDown("particle systems");
    Particle::Armageddon();
    StepDown("effect and hit-effect managers");
    tvk::RemoveEffectLinks();
    HitEffectManager::DeleteInstance();
    EffectManager::DeleteInstance();
    if (VoiceEngine* voice = VoiceEngine::GetInstance()) {
        StepDown("voice engine");
        // The global instance is cleared before the engine is deleted, so nobody can fetch an
        // engine that is half gone.
        VoiceEngine::SetInstance(nullptr);
        delete voice;
    }
    if (g_log_subscriber) {
        StepDown("network root");
        // Detached before it is deleted, to undo the `Attach` of the constructor while the object
        // is still whole.
        g_log_subscriber->Detach();
        delete g_log_subscriber;
        g_log_subscriber = nullptr;
    }
    StepDown("weapon catalogue and item templates");
    wsItemsList::Release();
    tvk::RemoveBirdLinks();
    tvk::RemoveItemSpawnerLinks();
    tvk::RemoveAIParameterLinks();
    tvk::RemoveAILinks();
    tvk::RemoveTargetLinks();
    tvk::RemoveHunterSenseLinks();
    tvk::RemoveItemLinks();
    tvk::RemoveWeaponRulesLinks();
    tvk::RemoveAnimalLinks();
    tvk::RemoveHudLinks();
    tvk::RemoveControllerLinks();
    tvk::RemoveInventoryLinks();
    tvk::RemoveBulletLinks();
    tvk::RemoveActorLinks();
    tvk::RemoveInputLinks();
    Actor::DestroyNames();
    tvk::RemoveAnimationLinks();
    tvk::RemoveWorldLinks();
    tvk::ParticleWorld::Remove();
    tvk::RemoveMeshLinks();
    tvk::RemoveGrassLinks();
    tvk::RemoveMaterialLinks();
    tvk::RemoveRenderSceneLinks();
    tvk::RemoveDecalLinks();
    tvk::RemoveSceneLinks();
    DeleteStep("input interface", m_input_interface);
    DeleteStep("profile manager", m_profile_manager);
    DeleteStep("game parameters", m_game_params);
    if (g_gui) {
        StepDown("GUI");
        Gui::Release();
    }
    StepDown("key bindings");
    csKeyBindings::DestroyAll();
    StepDown("aim-assist parameters");
    csAimAssistParams::DestroyAll();
    DeleteStep("object creator", g_object_creator);
    StepDown("sound controller and device");
    tvk::RemoveLink<tvk::SoundControlSeam>(m_sound_control);
    tvk::RemoveLink<tvk::SoundSeam>(m_sound_host);
    // Talks release their voices through the controller, so they go before it.
    tvk::RemoveDialogueLinks();
    m_dialog_system.reset();
    // First the talks waiting in the trash go, then the remaining ones. The talk seam is removed
    // only after both, so that it can still serve them, and the sound controller follows last.
    TalkSystem::ProcessTrash(true);
    TalkSystem::DestroyAll();
    tvk::RemoveLink<tvk::TalkSeam>(m_talk_host);
    SoundController::Destroy();
    delete g_snd_device;
    g_snd_device = nullptr;
    StepDown("resources");
    tvk::ReleaseMeshes(true);
    // The resources are destroyed here, but the manager itself lives on until after the global
    // script state, the global sounds and the stream manager are gone.
    if (m_resource_manager) m_resource_manager->destroyAll();
    tvk::ReleaseMeshes(false);
    if (LuaScriptFileManager* scripts = LuaScriptFileManager::getInstance()) scripts->destroyAll();
    StepDown("object tables");
    BaseObject::GetIDHashTable().Clear();
    BaseObject::GetNameHashTable().Clear();
    if (g_renderer) {
        StepDown("renderer");
        delete g_renderer;
    }
    StepDown("text library");
    TextDatabase_FreeTextLibrary();
    StepDown("load counters");
    delete[] m_load_counters;
    // Null turns the load-counter methods into no-ops, so a late call during the rest of the
    // teardown touches no freed memory.
    m_load_counters = nullptr;
    DeleteStep("global script state", m_global_state);
    // The sounds loaded for the whole run (the GUI's menu sounds) have no other owner.
    StepDown("global sounds");
    Sound::DestroyGlobal();
    DeleteStep("stream manager", m_stream_manager);
    DeleteStep("resource manager", m_resource_manager);
    // Sets read while no level was loaded have no world teardown to free them.
    FacialExpressionSet::DestroyAll();
    StepDown("physics world");
    PhyWorld::DeleteInstance();
    StepDown("script global \"game\"");
    // This needs the Lua state, so it has to come before the script manager is deleted below.
    if (m_script_manager) ScriptBinding<GameCore>::ClearGlobalProtected(m_script_manager->getLuaState());
    StepDown("game-state manager");
    GameStateManager::Destroy();
    StepDown("objectives manager");
    tvk::RemoveObjectivesLinks();
    GameObjectivesManager::Destroy();
    StepDown("debug texts");
    DebugTexts::Destroy();
    StepDown("saved-game file system and achievements");
    delete m_saved_game_fs;
    m_saved_game_fs = nullptr;
    delete s_achievements;
    s_achievements = nullptr;
    StepDown("player data");
    PlayerData::Destroy();
    StepDown("profiler");
    Profiler::Shutdown();
    tvk::SetProfilerCountsSource(nullptr);
    StepDown("sine tables");
    tvk::FreeSineTables();
    StepDown("script manager");
    // The core's own script handle is let go while the manager it depends on is still there.
    ReleaseScriptHandle();
    delete m_script_manager;
    m_script_manager = nullptr;
    StepDown("object factory");
    ObjectFactory::destroy();
    tvk::RemoveLink<tvk::GuiHost>(m_gui_links);
    StepDown("system clock");
    // Cleared only if it still points here, so that destroying this core does not unhook another
    // one.
    if (g_game_core == this) g_game_core = nullptr;
}

// ---- Start-up.

bool GameCore::Initialize(void*)
{
    // The calling thread becomes the render thread. `DoPostInit` and `MainLoop` drain the render
    // queue, so they have to be called from this same thread.
    if (tvk::RenderSeam* render = tvk::RenderSeam::Installed()) render->SetRenderThread();
    if (s_achievements) s_achievements->Initialize();
    // This stream stays open across the start-up loads; `PostInit` closes it once they are done.
    if (m_data_streamer) m_data_streamer->OpenStream(kStartupStream, IsStartupStreamCapture(), true);
    Step("network start-up");
    if (g_log_subscriber) {
        // The title id is handed over before the network starts, so that the start already finds
        // it.
        g_log_subscriber->SetTitleID(m_DW_title_ID);
        g_log_subscriber->StartNetwork(LogSubscriber::MODE_ONLINE);
    }
    Step("player data");
    PlayerData::Create();
    if (gdiface) {
        gdiface->InitPlayerData();
        if (gdiface->GameUsesLeaderboard()) gdiface->CreateLeaderboard();
    }
    return true;
}

bool GameCore::FindInCmdLine(const char*, const char**) { return false; }
int GameCore::EditorInit(void*) { return 0; }
int GameCore::EditorDestroyWindow() { return 0; }

void GameCore::DoPostInit()
{
    // Both flags are set before the task starts. The loop below takes `m_gui_initialized` as leave
    // to draw the GUI, so a value left from before would let it draw too early.
    m_gui_initialized = false;
    s_running_post_init = true;
    Step("post-initialisation task");
    PostInitTask* task = new PostInitTask();
    // `Run` reports whether the thread could be started. If it could not, `PostInit` runs right
    // here with no loading page, and the loop below finds no running thread.
    if (!task->Run(POST_INIT_STACK, nullptr)) {
        // Without a thread the work runs here, so that start-up still completes.
        LOG("start-up: the post-initialisation task could not be started; running it on the main thread");
        PostInit();
    }
    // A task that could not start never finishes: the loop then does not run.
    while (task->GetThread()->GetState() == ThreadState::Running) {
        tvk::RenderSeam* render = tvk::RenderSeam::Installed();
        // The GUI exists once it has told that its first page does.
        if (m_gui_initialized && render && g_gui && render->BeginRendering(m_render_window)) {
            render->Clear(kClearColor);
            std::this_thread::sleep_for(std::chrono::milliseconds(kLoadingPageMs));
            // The GUI gets a fixed step to match the sleep above; the time spent drawing is not
            // counted.
            g_gui->LoadingFrame(kLoadingPageStep);
            render->EndRendering(m_render_window);
        }
        // This runs on every pass, also before there is a GUI to draw. The task's loads put
        // commands into the render queue, and if nobody drained it the task could wait for room
        // for ever while this loop waits for the task.
        if (render) render->ProcessCommandsFromQueue(false);
        std::this_thread::yield();
    }
    // Safe only after the loop, which has seen the thread leave its running state.
    delete task;
    s_running_post_init = false;
    if (g_gui) g_gui->PreallocFonts();
}

// Does the slow part of start-up, as a rule on the task's thread while the main thread draws. The
// steps build on each other: configuration and texts are read before the GUI is set up, and the
// GUI before the game states are initialised.
void GameCore::PostInit()
{
    Step("globals script");
    if (m_script_manager) m_script_manager->loadConfigScript(kGlobalsScript, kConfigScriptCategory);
    PreloadConfigs();
    Step("empty-weapon fire sound");
    wsWeapon::LoadEmptyWeaponFireSound();
    // The editor reads no text library and keeps the language set by the constructor.
    if (!g_is_editor_version) {
        DetectCurrentLanguage();
        LoadTextDatabase("TextLib", m_current_language);
    }
    Step("GUI");
    Gui::Init();
    Step("game states");
    if (GameStateManager* gsm = GameStateManager::GetInstance()) gsm->Initialize();
    if (SoundController* sound = SoundController::GetInstance()) {
        Step("sound categories");
        sound->PostInit();
        sound->LoadSoundCategories();
    }
    Step("map list");
    if (WorldResourceLoader* loader = WorldResourceLoader::GetInstance()) {
        loader->LoadMapList();
        loader->CheckMapList();
    }
    Step("debug controller");
    // On a repeated call the existing controller is reset, not made anew, so the old one does not
    // leak.
    if (m_debug_controller) {
        m_debug_controller->Reset();
    } else {
        m_debug_controller = new csDebugController();
        m_debug_controller->Initialize(nullptr);
    }
    if (s_achievements) {
        Step("achievements data");
        s_achievements->LoadAchievementsData();
        s_achievements->EnumerateAchievements();
    }
    Step("game-dependent XML files");
    {
        XMLFileObject list(kGameDependentFiles, false);
        if (XMLClass* xml = list.GetXML()) {
            for (XMLElement* e = xml->GetFirstElement(); e; e = e->GetNextElement()) {
                // Elements with another name are passed over, as are entries that lack a name or a
                // path. One incomplete line in the list does not stop the ones after it.
                if (!e->GetName() || std::strcmp(e->GetName(), "def_file") != 0) continue;
                const XMLAttribute* name = e->GetAttribute("name");
                const XMLAttribute* path = e->GetAttribute("path");
                if (!name || !path || !name->GetValue() || !path->GetValue()) continue;
                XMLFileObject file(path->GetValue(), false);
                // The entry's name goes along with the parsed file so that the game side can tell
                // which definition it is given. A file that gives no XML is skipped.
                if (gdiface && file.GetXML()) gdiface->ParseGameDependentXML(name->GetValue(), file.GetXML());
            }
        }
    }
    Step("hit effects");
    HitEffectManager::GetInstance()->LoadFile();
    // An existing set of parameters is kept and not read again.
    if (!m_game_params) {
        Step("game parameters");
        m_game_params = new GameParams(GameParams::DEFAULT_FILE);
    }
    Step("weapon catalogue");
    wsItemsList::Initialize();
    if (gdiface) gdiface->PostInit();
    DetectMPMaps(false);
    // Made only when none exists yet; the core's destructor deletes it.
    if (g_object_creator && !VoiceEngine::GetInstance()) {
        Step("voice engine");
        VoiceEngine::SetInstance(g_object_creator->CreateVoiceEngine());
    }
    // Closes the stream that `Initialize` opened, now that the configuration, GUI and catalogue
    // loads are over. The named streams are loaded only after this.
    if (m_data_streamer) m_data_streamer->CloseStream(true);
    Step("named streams");
    if (m_stream_manager) {
        // Each stream is reset before it is loaded; an id that finds no stream is skipped.
        for (uint32_t id : {StreamManager::ACTOR_STREAM_ID, StreamManager::WEAPON_STREAM_ID,
                            StreamManager::ANIMATION_STREAM_ID}) {
            if (Stream* stream = m_stream_manager->get(id)) {
                stream->reset();
                stream->load();
            }
        }
    }
    Step("loose file list");
    FileObject::loadDiskFileList();
}

void GameCore::PreloadConfigs()
{
    Step("aim-assist parameters");
    const csAimAssistParams* aim_assist = csAimAssistParams::Create(kAimAssistFile, kAimAssistSection);
    // The set exists whatever the file held; the log tells whether it came from the file.
    LOG("start-up: aim-assist parameters \"%s\" of \"%s\": %s", aim_assist->GetSectionName(), aim_assist->GetFileName(),
        csAimAssistParams::ReadResultText(aim_assist->GetReadResult()));
    Step("key bindings");
    static constexpr const char* kFiles[] = {"config\\key_binding.txt",    "config\\key_binding2.txt",
                                             "config\\key_binding3.txt",   "config\\key_binding_mp.txt",
                                             "config\\key_binding_mp2.txt", "config\\key_binding_mp3.txt"};
    // Two sections over six files make twelve binding sets, one for each pair of file and section.
    for (const char* section : {"actor", "weapon"})
        for (const char* file : kFiles) csKeyBindings::Create(file, section);
    // The GUI section is read only from the first three files, the ones without "mp" in their
    // names, so the order of `kFiles` matters here.
    for (int i = 0; i < 3; ++i) csKeyBindings::Create(kFiles[i], "gui");
    for (const char* section : {"debug", "worldtweak", "flycamera", "weapontweak"})
        csKeyBindings::Create("config\\key_binding_debug.txt", section);
    Step("action-point animations");
    if (AIActionPointStages::LoadDef(AIActionPointStages::kDefinitionFile))
        LOG("start-up: \"%s\" read (%d stages, %d positions)", AIActionPointStages::kDefinitionFile,
            AIActionPointStages::GetStageCount(),
            AIActionPointStages::GetActionPosCount() + AIActionPointStages::GetAttackPosCount());
    else
        LOG("start-up: no action-point definitions in \"%s\"", AIActionPointStages::kDefinitionFile);
    Step("weapons");
    if (!Actor::LoadWeaponsDef(Actor::kWeaponsDefinition)) LOG("start-up: no weapon list in \"%s\"", Actor::kWeaponsDefinition);
}

void GameCore::DetectMPMaps(bool reset)
{
    Step("multiplayer map list");
    if (reset) g_mpmaps_manager.Reset();
    // The definition file is read only while the list is empty. `PostInit` passes false and so
    // fills it once; a call with true empties the list first and thereby forces a new read.
    if (g_mpmaps_manager.GetMapsCount() == 0) g_mpmaps_manager.AddMapDef(kMPMapList, nullptr);
    std::vector<MPMapItem*> maps;
    g_mpmaps_manager.GetMaps(nullptr, maps);
    for (const MPMapItem* map : maps) LOG("start-up: multiplayer map %u: %s \"%s\"", map->id, map->game_mode, map->map_file.c_str());
    // Every page is refreshed with its own mode, for example "mp_tdm" with "TDM", even when no map
    // was found.
    for (const auto& [list, mode] : kMPMapLists) RefreshMapList(list, mode);
}

void GameCore::LoadTextDatabase(const char* name, uint32_t language)
{
    Step("text library");
    if (!TextDatabase_LoadTextLibrary(name, language, true)) LOG("start-up: the text library \"%s\" could not be loaded", name);
}

void GameCore::DetectCurrentLanguage()
{
    for (const LanguageEntry& entry : kLanguages) {
        // The field is both input and result: it comes in as a registry code and is overwritten
        // with the matching entry's language id. The table's one entry maps 0 to 0, so running
        // this twice changes nothing.
        if (entry.registry_code != m_current_language) continue;
        m_current_language = entry.language;
        std::memcpy(m_language_dir, entry.folder, std::strlen(entry.folder) + 1);
        return;
    }
    // An unknown code falls back to language 0 and the English folder, so both fields are valid
    // whatever came in.
    m_current_language = 0;
    std::memcpy(m_language_dir, kDefaultLanguageDir, std::strlen(kDefaultLanguageDir) + 1);
}

// ---- One frame.

int GameCore::MainLoop()
{
    // The frame's timing section closes, the frame is reported and the next one opens.
    tvk::EndSection(tvk::profiler_sections::kMainLoop);
    Profiler::ReportFrame();
    tvk::BeginSection(tvk::profiler_sections::kMainLoop);
    // The counts the report just showed start again (the actors' too once they exist).
    World::ResetLastRenderableObjectsCount();
    Mesh::ResetHavokActiveMeshesCount();
    m_system_clock.AdvanceTime();
    // One delta, taken right after the clock advanced, is used for the whole frame, so all
    // subsystems move by the same time.
    const float dt = m_system_clock.GetTimeDelta();
    if (m_input_interface) {
        // A script on the play clock counts only the frames a world steps in: the frames before a
        // map's load, during it and up to its world's first step are not paced, and their number
        // depends on the machine. (The tasks own `g_world` while they run: it is read only after.)
        const bool tasks_run = GameLoaderTask::IsLoading() || WorldDestructionTask::IsDestructing();
        // The order of the tests matters: with a task running, the first one ends the expression
        // and `g_world` is not touched.
        const bool playing = !tasks_run && g_world && g_world->GetFrameCount() > 0;
        // Set before the poll, so that this frame's input is already read with the clock held or
        // running as it should be.
        m_input_interface->HoldScriptClock(!playing);
        m_input_interface->Poll();
    }
    if (g_gui) g_gui->AdvanceTime(dt);
    // Every incoming message of the frame is handled before the states advance.
    if (g_log_subscriber) g_log_subscriber->ReceiveAll();
    if (GameStateManager* gsm = GameStateManager::GetInstance()) gsm->AdvanceTime(dt);
    if (m_profile_manager) m_profile_manager->AdvanceTime(dt);
    // The session manager advances here with the multiplayer sessions; what the frame produced
    // leaves in the same frame.
    if (g_log_subscriber) g_log_subscriber->SendAll();
    tvk::WorldDestructionSeam* destruction = tvk::WorldDestructionSeam::Installed();
    // The game side and the achievements pause while a world is being torn down, as they might
    // reach into it. With no seam installed, nothing counts as being destroyed and both advance.
    if (!destruction || !destruction->IsDestructing()) {
        if (gdiface) gdiface->AdvanceTime(dt);
        if (s_achievements) s_achievements->AdvanceTime(dt);
    }
    // Comes after the states have advanced, so commands they queued this frame can be carried out
    // in the same frame.
    if (tvk::RenderSeam* render = tvk::RenderSeam::Installed()) render->ProcessCommandsFromQueue(false);
    return 0;
}

void GameCore::ProcessDebugEvents()
{
    ShowStats(s_extended_stats);
    if (PlayerData* players = PlayerData::GetInstance()) players->ShowPlayerStats();
    DebugTexts::Flush();
}

void GameCore::renderLoadingIcon(SDL_Window* window, TEXTURE_STRUCT* texture)
{
    tvk::RenderSeam* render = tvk::RenderSeam::Installed();
    // `EndRendering` is due only after a `BeginRendering` that succeeded, so a refusal leaves
    // before anything is drawn.
    if (!render || !render->BeginRendering(window)) return;
    render->Clear(kClearColor);
    // The quad runs from (80, 50) to (144, 114), a square of 64 pixels; white leaves the texture's
    // colours unchanged.
    render->DrawQuad(kLoadingIconQuad, COLOR(1.0f, 1.0f, 1.0f, 1.0f), texture);
    render->EndRendering(window);
}

// ---- Load counters.

void GameCore::UpdateLoadCounter(int index, int delta)
{
    // A missing array or an index out of range is ignored silently, so callers need no check of
    // their own.
    if (m_load_counters && index >= 0 && index < LOAD_COUNTER_COUNT) m_load_counters[index] += delta;
}

void GameCore::SetLoadCounter(int index, int value)
{
    if (m_load_counters && index >= 0 && index < LOAD_COUNTER_COUNT) m_load_counters[index] = value;
}

int GameCore::GetLoadCounter(int index) const
{
    // Zero is also the answer for a bad index, so a caller cannot tell it from a counter that is
    // really empty.
    return m_load_counters && index >= 0 && index < LOAD_COUNTER_COUNT ? m_load_counters[index] : 0;
}

void GameCore::SetLoadCounterState(int index, int state)
{
    // State 0 opens a measurement and any other state books it. With 1000 free at the start and
    // 700 at the end, the counter grows by 300; if memory was freed in between, the amount is
    // negative and the counter shrinks.
    if (state == 0) {
        m_memory_mark = FreeMemory();
        m_load_counter_in_progress = index;
    } else {
        // The mark is not moved here, so a second booking without a new state 0 would count the
        // first amount again.
        UpdateLoadCounter(index, m_memory_mark - FreeMemory());
    }
    m_last_load_counter_state = state;
}

void GameCore::ResetLoadCounters()
{
    // Goes through `SetLoadCounter`, whose check makes this harmless when the array is already
    // gone.
    for (int i = 0; i < LOAD_COUNTER_COUNT; ++i) SetLoadCounter(i, 0);
    m_load_counter_in_progress = -1;
    m_last_load_counter_state = -1;
    m_memory_mark = 0;
    BaseObject::ResetObjectsSize();
}
