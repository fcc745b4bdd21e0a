#include "core/GamePlaySPState.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "actors/Actor.h"
#include "actors/ActorProperties_SPBase.h"
#include "actors/hud/ActorHud.h"
#include "core/CoreSeams.h"
#include "core/GameCore.h"
#include "core/GameDependentIface.h"
#include "core/GameStateManager.h"
#include "core/GuiCalls.h"
#include "core/StateShorthands.h"
#include "core/WorldTasks.h"
#include "core/Profile.h"
#include "core/SavedGameFS.h"
#include "platform/InputInterface.h"
#include "weapons/wsInventory.h"
#include "world/World.h"

using tvk::DisableSounds;
using tvk::EnableSounds;
using tvk::IsNamed;
using tvk::kStateMessagePriority;

namespace {

constexpr uint32_t kMessageStyle = 0x20;
constexpr uint32_t kOnlineMessageStyle = 0x100;
// The fade of a level end, in seconds.
constexpr float kLevelEndFade = 1.0f;
constexpr uint32_t kMenuSound = 2;

// The current world is this state's only while no task builds, replaces or destroys one (a
// "LoadMap" left for this state before its load ended): until then it is neither read nor run.
World* OwnWorld() { return tvk::WorldTaskRunning() ? nullptr : g_world; }
// The single-player rules of every actor made while this state runs or is about to.
ActorProperties* MakeSinglePlayerProperties(Actor* actor) { return new ActorProperties_SPBase(actor); }
void InstallActorPropertiesMaker() { Actor::SetActorPropertiesCreationMethod(&MakeSinglePlayerProperties); }

// The HUD of the world's first local player, when the world has one with a HUD.
ActorHud* PlayerHud(World* world)
{
    auto* player = world ? dynamic_cast<BaseActor*>(world->GetPlayerActor(0)) : nullptr;
    ActorProperties* properties = player ? player->GetActorProperties() : nullptr;
    return properties ? properties->GetHud() : nullptr;
}

bool IsMenuEvent(const char* name) { return IsNamed(name, "GUI_GameMenu") || IsNamed(name, "GUI_GameMenuSP") || IsNamed(name, "ShowGameMenuSP"); }

}  // namespace

// ---- Entering and leaving -----------------------------------------------------------------------

void gsGamePlay_SPBase::PauseWorld(bool pause)
{
    // A world not this state's yet starts running with its first frame here.
    m_unpause_when_own = !pause;
    if (World* world = OwnWorld()) {
        world->Pause(pause);
        m_unpause_when_own = false;
        if (!pause) ShowPlayerHud(world);
    }
}

void gsGamePlay_SPBase::ShowPlayerHud(World* world)
{
    if (ActorHud* hud = PlayerHud(world)) {
        hud->ShowHud(true);
        hud->Crosshair_HideTeamMates();
    }
}

void gsGamePlay_SPBase::OnPrepare() { InstallActorPropertiesMaker(); }

void gsGamePlay_SPBase::Enter(gsBaseGameState* previous)
{
    gsBaseGameState::Enter(previous);
    InstallActorPropertiesMaker();
    PauseWorld(false);
    if (g_game_core) {
        if (SavedGameFS* fs = g_game_core->GetSavedGameFS()) fs->EnableDeviceCheck(true);
        if (InputInterface* input = g_game_core->GetInputInterface()) input->ResetKeyStates();
    }
    if (GameCore::gdiface) GameCore::gdiface->OnEvent("OnGameSPBaseEnter", nullptr);
    m_controller_disconnected = g_game_core && !g_game_core->GetActiveControllerConnected();
    m_storage_not_ready = g_game_core && !g_game_core->GetProfileStorageDeviceReady();
    m_level_end = false;
    m_shooting_gallery = false;
    m_first_frame = true;
    m_frame_counter = 0;
    EnableSounds(GAME_CATEGORIES);
    // The session is marked running here once the session manager exists.
}

void gsGamePlay_SPBase::Exit(gsBaseGameState* next)
{
    gsBaseGameState::Exit(next);
    PauseWorld(true);
    DisableSounds(ALL_CATEGORIES);
    EnableSounds(MENU_CATEGORY);
    if (GameDependentIface* rules = GameCore::gdiface) {
        rules->ResetDeathScreenMessages();
        rules->InitDeathScreenMessages();
    }
    if (ActorHud* hud = PlayerHud(OwnWorld())) hud->HideHud(true);
    DropLoad();
    if (GameDependentIface* rules = GameCore::gdiface) rules->OnEvent("OnExitLevel", nullptr);
    m_multi_shooting_gallery = false;
}

World* gsGamePlay_SPBase::CurrentWorld() { return OwnWorld(); }

bool gsGamePlay_SPBase::IsPlayerDestroyed()
{
    World* world = OwnWorld();
    auto* player = world ? dynamic_cast<BaseActor*>(world->GetPlayerActor(0)) : nullptr;
    return player && player->GetDestroyed();
}

void gsGamePlay_SPBase::SetHudText(uint32_t id)
{
    if (ActorHud* hud = PlayerHud(OwnWorld())) hud->GameLog_SetTextID(id);
}

void gsGamePlay_SPBase::ReplaceHudText(uint32_t old_id, uint32_t new_id)
{
    if (ActorHud* hud = PlayerHud(OwnWorld())) hud->GameLog_ReplaceTextID(old_id, new_id);
}

// ---- Events: the in-game menu -------------------------------------------------------------------

bool gsGamePlay_SPBase::OnEvent(const char* name, void*)
{
    // Until the first time step has run, the menu stays shut.
    if (m_frame_counter != -1 && IsMenuEvent(name)) return false;
    // Other events (a player's button answers whether the GUI holds the controls) are not the
    // menu's.
    if (!IsMenuEvent(name)) return false;
    if (GameDependentIface* rules = GameCore::gdiface) {
        for (int i = 0; i < rules->GetGameMenuForbiddenPageCount(); ++i)
            if (tvk::ui::IsHistoryPage(rules->GetGameMenuForbiddenPage(i))) return true;
    }
    if (!tvk::ui::IsHistoryPage("sp_ingame")) {
        // A menu that cannot be shown (the game's pages lack it, or a message box holds the
        // screen) leaves the game running: paused and silenced behind nothing, it could never
        // be resumed.
        if (!tvk::ui::SetCurrentPage("sp_ingame")) return true;
        DisableSounds(ALL_CATEGORIES);
        EnableSounds(MENU_CATEGORY);
        tvk::ui::PlayMenuSound(kMenuSound);
        PauseWorld(true);
    } else if (tvk::ui::IsCurrentPage("sp_ingame")) {
        tvk::ui::HidePage("sp_ingame");
        tvk::ui::PlayMenuSound(kMenuSound);
        EnableSounds(ALL_CATEGORIES);
        DisableSounds(MENU_CATEGORY);
        PauseWorld(false);
    }
    return true;
}

// ---- The frame ----------------------------------------------------------------------------------

void gsGamePlay_SPBase::ShowMessage(uint32_t text_id, const char* page)
{
    tvk::ui::ShowMessage(text_id, kMessageStyle, page, nullptr, kStateMessagePriority);
}

void gsGamePlay_SPBase::AdvanceTime(float dt)
{
    // 0: the frames wait for a world still built or destroyed by a task, under the loading pages.
    if (tvk::WorldTaskRunning()) {
        AdvanceSound(dt);
        return;
    }
    if (m_unpause_when_own) PauseWorld(false);

    // 1: the first time step hides the loading pages.
    if (m_frame_counter >= 0 && ++m_frame_counter == 1) {
        tvk::ui::HidePage("loading");
        tvk::ui::HidePage("loading2");
        // A shooting gallery's "shoot_to_start" page is shown here once the player's HUD exists.
        m_frame_counter = -1;
        m_controller_disconnected = g_game_core && !g_game_core->GetActiveControllerConnected();
        m_storage_not_ready = g_game_core && !g_game_core->GetProfileStorageDeviceReady();
    }

    // 2: the sound controller and the world.
    AdvanceSound(dt);
    if (g_world) g_world->AdvanceTime();

    // 3: storage and controller problems become messages while the world runs.
    if (m_frame_counter == -1 && (m_storage_not_ready || m_storage_lost || m_controller_disconnected) && g_world &&
        !g_world->IsPaused()) {
        if (GameStateManager* gsm = GameStateManager::GetInstance()) gsm->SendEvent("ShowGameMenuSP", nullptr);
        if (m_storage_not_ready) ShowMessage(MSG_STORAGE_NOT_READY, nullptr);
        if (m_storage_lost) ShowMessage(MSG_STORAGE_LOST, "select_device");
        if (m_controller_disconnected) ShowMessage(MSG_CONTROLLER, nullptr);
        m_storage_not_ready = m_storage_lost = m_controller_disconnected = false;
    }

    // 4: the leaderboard table needs the network.
    if (g_game_core && (!g_game_core->GetNetworkCableConnected() || !g_game_core->GetOnlineServiceConnected())) {
        if (tvk::ui::IsHistoryPage("lb_table")) {
            while (tvk::ui::IsHistoryPage("lb_table") && tvk::ui::BackPage()) {
            }
            tvk::ui::ShowMessage(MSG_ONLINE_LOST, kOnlineMessageStyle, nullptr, nullptr, kStateMessagePriority);
        }
    }

    // 5-7: checkpoint requests, the level end, a finished checkpoint load.
    CheckpointStep();
    LevelEndStep(dt);
    if (m_load_task) WaitLoadComplete();
    m_first_frame = false;
}

void gsGamePlay_SPBase::LevelEndStep(float dt)
{
    if (!m_level_end || !g_world || g_world->IsPaused() || World::IsLevelEndLocked()) return;
    m_fade_timer += dt;
    if (m_fade_timer <= kLevelEndFade) return;
    ProfileManager* profiles = g_game_core ? g_game_core->GetProfileManager() : nullptr;
    const bool can_end = !profiles || !profiles->HasSignedProfile() || profiles->CanLoadSave();
    if (!can_end) {
        if (GameStateManager* gsm = GameStateManager::GetInstance()) gsm->SendEvent("GUI_GameMenuSP", nullptr);
        ShowMessage(MSG_STORAGE_LOST, "select_device");
        return;
    }
    m_fade_timer = kLevelEndFade;
    m_level_end = false;
    GameDependentIface* rules = GameCore::gdiface;
    if (m_shooting_gallery) {
        m_shooting_gallery = false;
        if (rules) rules->OnShootingGalleryEnd();
    } else {
        World* world = OwnWorld();
        auto* player = world ? dynamic_cast<Actor*>(world->GetPlayerActor(0)) : nullptr;
        if (wsInventory* inventory = player ? player->GetInventory() : nullptr) inventory->StoreTransferState(true);
        if (rules) rules->OnLevelEnd(m_level_end_value);
    }
}

void gsGamePlay_SPBase::Render()
{
    // The GUI draws its pages over the world; a covering page's blurred backdrop comes with the
    // GUI's page transitions.
    if (World* world = OwnWorld()) world->Render();
    else ClearRender();
}

// ---- Parameters ---------------------------------------------------------------------------------

bool gsGamePlay_SPBase::SetParameter(const char* name, const char* value)
{
    if (IsNamed(name, "Resume")) {
        EnableSounds(ALL_CATEGORIES);
        DisableSounds(MENU_CATEGORY);
        PauseWorld(false);
    } else if (IsNamed(name, "LevelEnd")) {
        if (!m_level_end) m_fade_timer = 0.0f;
        m_level_end = true;
        m_level_end_value = value ? std::atoi(value) : 0;
    } else if (IsNamed(name, "ShootingGallery")) {
        m_shooting_gallery = true;
    } else if (IsNamed(name, "SaveMap")) {
        m_save_map = value ? value : "";
    } else if (IsNamed(name, "WeaponScreen")) {
        m_weapon_screen = true;
    } else if (IsNamed(name, "StartupCheckpoint")) {
        m_startup_checkpoint = true;
    } else if (IsNamed(name, "SaveInventory")) {
        m_save_inventory = value && std::strcmp(value, "true") == 0;
    } else if (IsNamed(name, "HideSaving")) {
        m_hide_saving = true;
    } else if (IsNamed(name, "InitialCheckpoint")) {
    } else if (name && std::strcmp(name, "multi_shooting_galery") == 0) {
        m_multi_shooting_gallery = !value || std::strcmp(value, "0") != 0;
    } else {
        return false;
    }
    return true;
}

bool gsGamePlay_SPBase::GetParameter(const char* name, char* buffer, int size)
{
    if (!name || std::strcmp(name, "multi_shooting_galery") != 0 || !buffer || size <= 0) return false;
    // A buffer without room for the text and its terminator is refused, not filled unterminated.
    const char* text = m_multi_shooting_gallery ? "true" : "false";
    const size_t length = std::strlen(text);
    if (length >= size_t(size)) return false;
    std::memcpy(buffer, text, length + 1);
    return true;
}
