#include "core/GamePlaySPState.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "actors/Actor.h"
#include "actors/ActorProperties_SPBase.h"
#include "actors/hud/ActorHud.h"
#include "base/Log.h"
#include "core/CoreSeams.h"
#include "core/GameCore.h"
#include "core/GameDependentIface.h"
#include "core/GameStateManager.h"
#include "core/GuiCalls.h"
#include "core/StateShorthands.h"
#include "core/WorldTasks.h"
#include "gui/Gui.h"
#include "gui/GuiPage.h"
#include "objects/ActorSeam.h"
#include "render/Renderer.h"
#include "scene/TrackObject.h"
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
constexpr const char* kShootToStart = "shoot_to_start";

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

bool IsPlayerBulletCamera(World* world)
{
    auto* player = world ? dynamic_cast<ControllableObject*>(world->GetPlayerActor(0)) : nullptr;
    tvk::ActorSeam* actors = tvk::ActorSeam::Installed();
    return player && actors && actors->IsBulletCamera(player);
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
    const bool menu = IsMenuEvent(name);
    // Until the first time step has run, the menu stays shut.
    if (m_frame_counter != -1 && menu) return false;
    if ((IsNamed(name, "GUI_GameMenu") || IsNamed(name, "GUI_SkipCutscene")) && TrackObject::IsCutscene() &&
        TrackObject::CanSkipCutscene()) {
        // A skip would jump past a checkpoint being taken or a level being left.
        World* world = OwnWorld();
        const bool busy = m_write_in_progress || m_save_requested || m_level_end || !world || world->IsSaveRequest() ||
                          world->IsPaused();
        if (!busy) TrackObject::SkipCutscene();
        return true;
    }
    if (!menu) return IsNamed(name, "OnPlayerButtonPressed") && g_gui && g_gui->IsLockedControlsTime();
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
        if (ActorHud* hud = PlayerHud(OwnWorld())) hud->HideHud(false);
        PauseWorld(true);
        LOG("single player: the in-game menu opens");
    } else if (tvk::ui::IsCurrentPage("sp_ingame")) {
        tvk::ui::HidePage("sp_ingame");
        LOG("single player: the in-game menu closes");
        tvk::ui::PlayMenuSound(kMenuSound);
        EnableSounds(ALL_CATEGORIES);
        DisableSounds(MENU_CATEGORY);
        World* world = OwnWorld();
        if (!IsPlayerBulletCamera(world)) ShowPlayerHud(world);
        // A page the menu opened on the way out (a message, a sub-page) may keep the game paused.
        GuiPage* current = g_gui ? g_gui->GetCurrentPage() : nullptr;
        if (!current || current->IsUnpause()) PauseWorld(false);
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
        ShowShootToStart();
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
    if (LevelEndStep(dt)) ApplyLevelEndFade();
    if (m_load_task) WaitLoadComplete();
    m_first_frame = false;
}

void gsGamePlay_SPBase::ShowShootToStart()
{
    GameDependentIface* rules = GameCore::gdiface;
    World* world = OwnWorld();
    if (!rules || !world || !rules->isShootingGallery() || !g_gui || !g_gui->GetPage(kShootToStart)) return;
    if (ActorHud* hud = PlayerHud(world)) hud->HideHud(false);
    if (!tvk::ui::SetCurrentPage(kShootToStart)) return;
    tvk::ui::RunCurrentPageEvent(world->GetPlayerList().GetCount() > 1 ? "players_count_2" : "players_count_1");
    static const char* const kIconStyles[] = {"p1_icon_style", "p2_icon_style", "p3_icon_style", "p4_icon_style"};
    const char* style = kIconStyles[0];
    if (rules->isHotseat()) {
        const int player = rules->GetHotseatPlayerId();
        style = player >= 0 && player < 4 ? kIconStyles[player] : nullptr;
    }
    if (style) tvk::ui::SetAreaAttribute(kShootToStart, "player_number_icon_1", "style", style);
    PauseWorld(true);
}

bool gsGamePlay_SPBase::LevelEndStep(float dt)
{
    if (!m_level_end || !g_world || g_world->IsPaused() || World::IsLevelEndLocked()) return false;
    m_fade_timer += dt;
    if (m_fade_timer <= kLevelEndFade) return true;
    ProfileManager* profiles = g_game_core ? g_game_core->GetProfileManager() : nullptr;
    Profile* profile = profiles ? profiles->GetProfile() : nullptr;
    const bool guest = profile && profile->IsGuest();
    const bool can_end = !profiles || !profiles->HasSignedProfile() || guest || profiles->CanLoadSave() ||
                         (profile && profile->IsStorageConfirmed());
    if (!can_end) {
        if (GameStateManager* gsm = GameStateManager::GetInstance()) gsm->SendEvent("GUI_GameMenuSP", nullptr);
        ShowMessage(MSG_STORAGE_LOST, "select_device");
        return true;
    }
    m_fade_timer = kLevelEndFade;
    m_level_end = false;
    if (g_renderer) g_renderer->SetFadeFilterParam(0.0f);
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
    return true;
}

void gsGamePlay_SPBase::ApplyLevelEndFade()
{
    // This title fades the picture out over the level end's second, and it stays dark.
    if (GameCore::gdiface && GameCore::gdiface->GetGameNameID() == 1 && g_renderer)
        g_renderer->SetFadeFilterParam(std::max(g_renderer->GetFadeFilterParam(), m_fade_timer));
}

void gsGamePlay_SPBase::Render()
{
    World* world = OwnWorld();
    // Pages that blur: one moving in or out asks for the blurred backdrop; one fully open covers
    // the world, which is then not drawn at all.
    bool backdrop = false;
    bool covered = false;
    for (int32_t i = 0, count = g_gui ? g_gui->GetPageCount() : 0; i < count; ++i) {
        const GuiPage* page = g_gui->GetPage(i);
        if (!page || page->GetBlurTime() == GuiPage::kNever) continue;
        if (g_gui->IsHistoryPage(page)) {
            if (page->IsInOnShowTransition()) backdrop = true;
            else covered = true;
        } else if (page->IsInOnHideTransition()) {
            backdrop = true;
        }
    }
    if (!world || (covered && !backdrop)) {
        ClearRender();
        return;
    }
    if (backdrop && g_renderer) g_renderer->SetMakeBlurScreenshot(true);
    world->Render();
    if (backdrop && g_renderer) g_renderer->SetMakeBlurScreenshot(false);
}

// ---- Parameters ---------------------------------------------------------------------------------

bool gsGamePlay_SPBase::SetParameter(const char* name, const char* value)
{
    if (IsNamed(name, "Resume")) {
        // The page the menu leaves for: the one under "sp_ingame" when that is on top.
        GuiPage* page = g_gui ? g_gui->GetCurrentPage() : nullptr;
        if (page && g_gui->GetPage("sp_ingame") == page) page = page->GetHistoryPage();
        if (!page || page->IsUnpause()) {
            EnableSounds(ALL_CATEGORIES);
            DisableSounds(MENU_CATEGORY);
            PauseWorld(false);
        }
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
