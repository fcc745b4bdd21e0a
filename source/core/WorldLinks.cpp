/*
 * Lets the world reach the rules, states, GUI, console, sound and renderer without knowing them
 * directly. Calls look up their target when they are made and do nothing, or return a neutral
 * value, when it is absent, so the world can run with parts of the game core not yet built or
 * already gone. GUI requests are queued for the main thread, and one pending message box is
 * remembered in two file-level variables. Install and remove must be paired, since the seams hold
 * addresses of the static objects below.
 */
#include "core/WorldLinks.h"

#include <string>

#include "core/Console.h"
#include "core/CoreSeams.h"
#include "core/GameCore.h"
#include "core/GameDependentIface.h"
#include "core/GamePlaySPState.h"
#include "core/GameStateManager.h"
#include "core/GuiCalls.h"
#include "core/LoadMapState.h"
#include "core/ResourceLoaderLinks.h"
#include "core/WorldTasks.h"
#include "foundation/BuildSwitches.h"
#include "gui/Gui.h"
#include "script/GameParams.h"
#include "script/ScriptBinding.h"
#include "sound/Sound.h"
#include "sound/SoundController.h"
#include "dialogue/TalkSystem.h"
#include "world/WorldSeam.h"

namespace tvk {
namespace {

// The load counter that holds the object count of the last load.
constexpr int kObjectCountCounter = 7;
constexpr uint32_t kAllCategories = 0xFFFFFFFFu;
// The lifetime of a level's sounds.
constexpr uint32_t kLevelSounds = 2;
constexpr uint32_t kMessageStyle = 256;
constexpr int32_t kMessagePriority = 10;

GameDependentIface* Rules() { return GameCore::gdiface; }

// Null when there is no state manager as well as when the lookup finds nothing; a dynamic_cast of
// that null stays null, so callers need one test only.
gsBaseGameState* State(const char* name)
{
    GameStateManager* gsm = GameStateManager::GetInstance();
    return gsm ? gsm->GetState(name) : nullptr;
}

// The world's message box waiting for its answer (one at a time).
void (*s_box_close)(void*) = nullptr;
// Belongs to the function above and is meaningful only while that is set; it is handed back
// untouched and not owned here.
void* s_box_context = nullptr;

// The stored function is cleared before it is called, so a close that itself opens a new box does
// not have the new entry wiped, and a second call finds nothing to run.
void RunBoxClose()
{
    void (*close)(void*) = s_box_close;
    s_box_close = nullptr;
    if (close) close(s_box_context);
}

// The answer's value does not matter: either one just closes the box.
void OnBoxAnswer(bool) { RunBoxClose(); }

class CoreGameFlow final : public GameFlowSeam {
public:
    void RulesEvent(const char* name) override
    {
        if (Rules()) Rules()->OnEvent(name, nullptr);
    }
    void OnWorldCreated() override
    {
        if (GameDependentIface* rules = Rules()) {
            rules->ResetDeathScreenMessages();
            rules->InitDeathScreenMessages();
            rules->LoadHunterSenseMaterials();
            rules->LoadXRayMaterials();
            rules->SetMissionFailed(false);
        }
    }
    void OnWorldInit() override
    {
        if (Rules()) Rules()->OnWorldInit();
    }
    void ReleaseLevelMaterials() override
    {
        if (GameDependentIface* rules = Rules()) {
            rules->ReleaseHunterSenseMaterials();
            rules->ReleaseXRayMaterials();
        }
    }
    void OnWorldDestroy() override
    {
        if (Rules()) Rules()->OnWorldDestroy();
    }
    void HighlightInHunterSense(ClipObject* object, bool on) override
    {
        GameDependentIface* rules = Rules();
        if (!rules) return;
        // One flag selects between two calls of the rules: true adds the object to the highlighted
        // ones, false takes it out.
        if (on) rules->AddObjectHighlightedInHunterSense(object, nullptr);
        else rules->RemoveObjectHighlightedInHunterSense(object, nullptr);
    }
    void OnLevelLoaded() override
    {
        // Runs for level index 0 only, and not in the editor version.
        if (Rules() && !g_is_editor_version && Rules()->GetCurrentLevelIndex() == 0) Rules()->LoadHSDefPerLevel();
    }
    void LoadLevelParams(const char* level) override
    {
        if (GameParams* params = g_game_core ? g_game_core->GetGameParams() : nullptr)
            params->LoadLevelParams(GameParams::DEFAULT_FILE, level);
    }
    // Without a rules object there is nothing to save, which counts as success, so the answer is
    // false only when the rules themselves fail. Loading follows the same rule.
    bool SaveRulesState(scStream& stream) override { return !Rules() || Rules()->SaveState(stream); }
    bool LoadRulesState(scStream& stream) override { return !Rules() || Rules()->LoadState(stream); }
    bool HasRules() override { return Rules() != nullptr; }
    const char* GetNextMapFile() override { return Rules() ? Rules()->GetNextMapFile() : nullptr; }
    int GetNextLevel() override { return Rules() ? Rules()->GetNextLevel() : 0; }
    void SaveMapProgressToDisk() override
    {
        if (Rules()) Rules()->SaveMapProgressToDisk();
    }
    void UpdateDeathScreen(float dt) override
    {
        if (Rules()) Rules()->UpdateDeathScreen(dt);
    }
    void Explosion(const VECTOR3& centre, float force, float radius, float damage) override
    {
        // The order of the arguments changes here: the seam passes force, radius, damage, while
        // the rules take radius, damage, force. All three are floats, so the compiler would not
        // notice a mix-up.
        if (Rules()) Rules()->Explosion(centre, radius, damage, force);
    }
    void SetGamePlayParameter(const char* name, const char* value) override
    {
        if (gsBaseGameState* state = State("GameSPBase")) state->SetParameter(name, value);
    }
    void WantSaveCheckpoint() override
    {
        // The state is found by name, but the request needs the concrete class; a state of another
        // type registered under that name is ignored.
        if (auto* state = dynamic_cast<gsGamePlay_SPBase*>(State("GameSPBase"))) state->WantSaveCheckpoint();
    }
    void SetLoadProgress(float progress) override
    {
        if (auto* state = dynamic_cast<gsLoadMap*>(State("LoadMap"))) state->SetLoadProgress(progress);
    }
    // The GUI is the main thread's: a level's configuration script asks for boxes and pages on the
    // map-loading task, and they wait for the GUI's next frame.
    void ShowErrorMessage(uint32_t text_id, void (*on_close)(void*), void* context) override
    {
        // The box's answer closes it; a box that cannot be shown never closes: its close runs at
        // once. A box opened while another of the world's waits closes the earlier one.
        const auto show = [text_id, on_close, context] {
            // With box A waiting, a request for B first runs A's close and then stores B's. If B
            // cannot be shown, B's close runs at the end of this same call, so neither caller is
            // left waiting.
            RunBoxClose();
            s_box_close = on_close;
            s_box_context = context;
            if (!g_gui || !g_gui->ShowErrorMessage(text_id, kMessageStyle, &OnBoxAnswer, kMessagePriority)) RunBoxClose();
        };
        // The lambda copies the id and both pointers, so what `context` points to must stay valid
        // until the close has run. Without a GUI it runs right here on the calling thread, where
        // the close follows at once.
        if (g_gui) g_gui->CallOnMainThread(show);
        else show();
    }
    void ShowGuiPage(const char* page, const char* text) override
    {
        if (!g_gui || !page) return;
        // The call runs later, when the caller's buffers may be gone, so both texts are copied.
        // `has_text` keeps null apart from an empty string: null leaves the page's text as it is,
        // an empty string replaces it.
        g_gui->CallOnMainThread([page = std::string(page), text = std::string(text ? text : ""), has_text = text != nullptr] {
            // If the page cannot be made current, its text is left alone too.
            if (!ui::SetCurrentPage(page.c_str())) return;
            if (has_text) ui::SetAreaAttribute(page.c_str(), "CALLBACK", "text", text.c_str());
        });
    }
    // The text is passed as an argument, not as the format, so a percent sign in it is printed as
    // it stands.
    void ConsolePrint(const char* text) override { Console::PrintFmt("%s", text); }
    void ResetLoadCounters() override
    {
        if (g_game_core) g_game_core->ResetLoadCounters();
    }
    void SetObjectCountLoadCounter(int32_t count) override
    {
        if (g_game_core) g_game_core->SetLoadCounter(kObjectCountCounter, count);
    }
    float GetBotToBotDamageRatio() override { return GameParams::DT_BOT_TO_BOT_DAMAGE_RATIO; }
    void PushGameParams(luaParams& params) override
    {
        // The push happens even without a game core, so the script still receives its parameter,
        // as null.
        params.Push(g_game_core ? g_game_core->GetGameParams() : nullptr);
    }
};

class CoreLevelServices final : public WorldSeam {
public:
    void PauseLevel(bool pause) override
    {
        // The controller is fetched on each call and may be missing, in which case the level runs
        // without sound control. Pausing also mutes, and resuming lifts both.
        if (SoundController* sound = SoundController::GetInstance()) {
            sound->PauseAllSounds(pause);
            sound->MuteAllSounds(pause);
        }
    }
    void SetSoundTimeScale(float scale) override
    {
        if (SoundController* sound = SoundController::GetInstance()) sound->SetTimeScale(scale);
    }
    void MuteAllSounds(bool mute) override
    {
        if (SoundController* sound = SoundController::GetInstance()) sound->MuteAllSounds(mute);
    }
    void ClearFrame(uint32_t argb) override
    {
        if (RenderSeam* render = RenderSeam::Installed()) render->Clear(argb);
    }
    void OnObjectsPostInitialized(World&, bool, bool) override
    {
        if (SoundController* sound = SoundController::GetInstance()) {
            // A new level starts at normal speed and full volume, whatever slow motion or fading
            // the previous one left behind.
            sound->SetTimeScale(1.0f);
            sound->SetCategoryVolumeMultiplier(kAllCategories, 1.0f);
        }
    }
    // The talks that the dialogue handed to the trash go once their loading threads have ended.
    void AdvanceDialogue(float) override { TalkSystem::ProcessTrash(false); }
    void OnResetEnd(World&, bool internal) override
    {
        TalkSystem::ProcessTrash(true);
        TalkSystem::DestroyAll();
        Sound::DestroyTemporary();
        if (SoundController* sound = SoundController::GetInstance()) {
            sound->SetCategoryVolumeMultiplier(kAllCategories, 1.0f);
            // Only an internal reset destroys the controller's sounds here; otherwise that is left
            // to ReleaseLevelResources, which does so without a condition.
            if (internal) sound->DestroyAll();
        }
    }
    void ReleaseLevelResources(World&) override
    {
        if (SoundController* sound = SoundController::GetInstance()) {
            sound->SetCategoryVolumeMultiplier(kAllCategories, 1.0f);
            sound->DestroyAll();
        }
        TalkSystem::DestroyAll();
        // Comes after the talks are destroyed and removes just the sounds created with the level's
        // lifetime.
        Sound::DestroyLevel(kLevelSounds);
    }
};

// The seams keep plain pointers to these objects. Static storage keeps them valid between install
// and removal, and nobody has to delete them.
CoreGameFlow s_flow;
CoreLevelServices s_core_level;
WorldDestructionService s_destruction;
CoreResourceLoads s_loads;

}  // namespace

void InstallWorldLinks()
{
    // Three of the seams are filled only when empty. The world seam is told of its object without
    // a check, as it also receives the one from TargetLinks.cpp.
    if (!GameFlowSeam::Installed()) GameFlowSeam::Install(&s_flow);
    WorldSeam::Install(&s_core_level);
    if (!WorldDestructionSeam::Installed()) WorldDestructionSeam::Install(&s_destruction);
    if (!ResourceLoaderSeam::Installed()) ResourceLoaderSeam::Install(&s_loads);
}

void RemoveWorldLinks()
{
    // Comparing addresses first means that an implementation installed by someone else is not
    // removed with ours.
    if (GameFlowSeam::Installed() == &s_flow) GameFlowSeam::Install(nullptr);
    WorldSeam::Uninstall(&s_core_level);
    if (WorldDestructionSeam::Installed() == &s_destruction) WorldDestructionSeam::Install(nullptr);
    if (ResourceLoaderSeam::Installed() == &s_loads) ResourceLoaderSeam::Install(nullptr);
}

}  // namespace tvk
