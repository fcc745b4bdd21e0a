// ActorHud: the core: the module table, construction, showing and hiding, the per-frame order of
// the modules, reset and destruction.
#include "actors/hud/ActorHud.h"

#include <cstdio>
#include <cstring>

#include "actors/Actor.h"
#include "actors/ActorGameHost.h"
#include "actors/ActorProperties.h"
#include "base/Log.h"
#include "foundation/CRC32.h"
#include "foundation/MTL.h"
#include "gui/Gui.h"
#include "gui/GuiArea.h"
#include "gui/GuiEvent.h"
#include "gui/GuiPage.h"
#include "gui/GuiProgress.h"
#include "gui/GuiText.h"
#include "scene/Camera.h"
#include "script/GameParams.h"
#include "world/World.h"

namespace {

// Pairs the module name callers pass to GetModuleArea with the page area that stands for it. The
// two are mostly equal, but "adrenaline" leads to the area "awareness_progress" and "health" to
// "health_bars", so a lookup by area name finds no entry for those two.
struct ModuleName {
    const char* module;
    const char* area;
};

// In the order of ActorHud::Module.
constexpr ModuleName kModules[ActorHud::M_COUNT] = {
    {"gameplay", "gameplay"},
    {"other", "other"},
    {"targets", "targets"},
    {"damage_bars", "damage_bars"},
    {"crosshair", "crosshair"},
    {"objectives", "objectives"},
    {"pda", "pda"},
    {"status_bar", "status_bar"},
    {"compass_bar", "compass_bar"},
    {"night_vision", "night_vision"},
    {"use_info", "use_info"},
    {"game_log", "game_log"},
    {"game_log2", "game_log2"},
    {"subtitles", "subtitles"},
    {"mp_timer", "mp_timer"},
    {"mp_score", "mp_score"},
    {"mp_tables", "mp_tables"},
    {"timer_area", "timer_area"},
    {"adrenaline", "awareness_progress"},
    {"controller_tilt1", "controller_tilt1"},
    {"controller_tilt2", "controller_tilt2"},
    {"controller_tilt3", "controller_tilt3"},
    {"health", "health_bars"},
};

// Player p's name of a per-player crosshair element: the plain name for player 0, "_2" .. "_4" after.
std::string PlayerSuffixed(const char* base, int32_t player)
{
    // Element names count from 1 while player indices count from 0: "crosshair_dot" for player 2
    // gives "crosshair_dot_3".
    return player == 0 ? std::string(base) : std::string(base) + "_" + std::to_string(player + 1);
}

}  // namespace

// The page and the owner are taken first because the later steps read them: FindArea searches
// m_page and IsOwnerLocalPlayer asks m_owner. A null `properties` leaves the HUD without an owner.
ActorHud::ActorHud(ActorProperties* properties) : m_properties(properties)
{
    // With no GUI the page stays null, and so do the element pointers filled in the block below.
    m_page = g_gui ? g_gui->GetPage("hud") : nullptr;
    m_owner = properties ? properties->GetOwningActor() : nullptr;

    if (m_page) {
        m_root = m_page->GetArea("hud_area", false);
        for (int32_t i = 0; i < M_COUNT; ++i) m_modules[i] = m_page->GetArea(kModules[i].area, false);
        for (int32_t p = 0; p < kPlayers; ++p) {
            m_crosshair[p].area = m_page->GetArea(PlayerSuffixed("crosshair_area", p).c_str(), false);
            m_crosshair[p].circle = m_page->GetArea(PlayerSuffixed("crosshair_circle", p).c_str(), false);
            m_crosshair[p].dot = m_page->GetArea(PlayerSuffixed("crosshair_dot", p).c_str(), false);
            m_crosshair[p].shoot = m_page->GetArea(PlayerSuffixed("crosshair_shoot", p).c_str(), false);
        }
        m_skip_text = m_page->GetArea("skip_text", false);
    }
    // These run on whichever thread constructs the HUD; only SetUpPage is put off.
    CrosshairFind();
    CompassFind();
    MultiplayerFind();
    // The GUI is the main thread's: a HUD made on the map-loading task (its player initialised with
    // the level) sets its page up on its first advance instead, before anything shows it.
    m_pending_page_setup = MTL::GetMainThreadId() != 0 && !MTL::IsMainThread();
    if (!m_pending_page_setup) SetUpPage();

    // The newest HUD of a local player takes the slot from an earlier one.
    if (IsOwnerLocalPlayer()) s_playerInstance = this;
    tvk::ActorGameHost::Get().LoadHudNotificationSounds();
}

// The page and owner keep their null initial values. SetUpPage can run at once on any thread, as
// there is no page to change. This HUD does not enter itself in s_playerInstance, so a real one
// can still take the slot later.
ActorHud::ActorHud(NoPage) : m_properties(nullptr)
{
    CrosshairFind();
    CompassFind();
    MultiplayerFind();
    SetUpPage();
}

// Ask for the HUD at each use instead of keeping the reference: the instance changes when another
// local player's HUD is made or the current one is deleted.
ActorHud& ActorHud::getPlayerHud()
{
    if (s_playerInstance) return *s_playerInstance;
    // Made once and kept for the whole run: it owns nothing, shows nothing and has no sounds.
    static ActorHud* const none = new ActorHud(NoPage{});
    return *none;
}

// Runs once per HUD, either from the constructor or from the first AdvanceTime. It leaves
// m_pending_first_show set, so the page hidden here is shown by the next advance.
void ActorHud::SetUpPage()
{
    m_pending_page_setup = false;
    if (m_page) m_page->SetVisible(false, false, false);
    // The tilt hints have no behaviour of their own: scripts show them.
    for (int32_t i = M_CONTROLLER_TILT1; i <= M_CONTROLLER_TILT3; ++i)
        if (m_modules[i]) m_modules[i]->SetVisible(false, false);
    StatusInit();
    MessagesInit();
    VisionInit();
    CrosshairSetUp();
    CompassSetUp();
    MultiplayerReset();
}

ActorHud::~ActorHud()
{
    if (IsOwnerLocalPlayer() && s_playerInstance == this) s_playerInstance = nullptr;
    // The game core tears the GUI down before the world: a page the GUI no longer has is gone.
    if (m_page && g_gui && g_gui->GetPage("hud") == m_page) {
        RestoreMaskColors();
        RestoreBossColors();
        m_page->OnDestroyText();
    }
    tvk::ActorGameHost::Get().DestroyHudNotificationSounds();
}

// The owner is dereferenced here, and the destructor calls this too, so the owner must still exist
// when its HUD is deleted.
bool ActorHud::IsOwnerLocalPlayer() const { return m_owner && m_owner->IsLocalPlayerInput(); }

bool ActorHud::Runs(const GuiArea* area) { return area && area->IsVisible(); }

// The pattern needs exactly one integer conversion: "name_%d" with 2 looks for "name_2". The
// result is cut to 127 characters to fit the buffer.
GuiArea* ActorHud::FindArea(const char* pattern, int32_t number) const
{
    if (!m_page) return nullptr;
    char name[kEventNameSize];
    std::snprintf(name, sizeof name, pattern, number);
    return m_page->GetArea(name, false);
}

GuiText* ActorHud::FindText(const char* pattern, int32_t number) const
{
    // A missing element and an element of another kind both give null, so callers need one test.
    return dynamic_cast<GuiText*>(FindArea(pattern, number));
}

GuiProgress* ActorHud::FindProgress(const char* pattern, int32_t number) const
{
    return dynamic_cast<GuiProgress*>(FindArea(pattern, number));
}

bool ActorHud::RunPageEvent(const char* name, GuiArea* element)
{
    if (!m_page || !name) return false;
    GuiEvent* event = m_page->GetEvent(name, false);
    if (!event) return false;
    // The cast gives both branches one common type. True means that the page has the event and it
    // was run.
    event->Run(element ? static_cast<GuiElement*>(element) : m_page);
    return true;
}

// ---- Per-frame step -------------------------------------------------------------------------

void ActorHud::AdvanceTime(float dt)
{
    // This must come before the first show: SetUpPage hides the page and would undo it.
    if (m_pending_page_setup) SetUpPage();
    if (m_pending_first_show) {
        // Cleared even without a page, so this happens once until Reset sets it again.
        m_pending_first_show = false;
        if (m_page) {
            m_page->SetVisible(true, true, false);
            const char* owner = m_owner && m_owner->GetName() ? m_owner->GetName() : "";
            LOG("HUD: page \"hud\" shown on the first advance of '%s'", owner);
        }
    }
    // A hidden page stops everything below, so the message timers stand still until it is shown
    // again.
    if (!m_page || !m_page->IsVisible()) return;
    // An ownerless HUD goes on with the position and view it already has; one whose owner is not
    // the local player stops here.
    if (m_owner) {
        if (!IsOwnerLocalPlayer()) return;
        m_owner_position = m_owner->GetPosition();
        // An actor's camera may go with it: it is taken again every step, never kept from before.
        if (const auto* actor = dynamic_cast<Actor*>(m_owner)) {
            Camera* camera = actor->GetCamera();
            // Without a camera the last direction is kept, but the camera pointer becomes null.
            SetOwnerView(camera ? camera->GetDirection() : m_view_direction, camera);
        }
    }
    // Each visibility test is made just before its call, so a module hidden by an earlier step is
    // already skipped in this frame.
    if (Runs(m_modules[M_TARGETS])) Targets_AdvanceTime(dt);
    if (Runs(m_modules[M_DAMAGE_BARS])) DamageBars_AdvanceTime(dt);
    if (Runs(m_modules[M_CROSSHAIR])) Crosshair_AdvanceTime(dt);
    if (Runs(m_modules[M_OBJECTIVES])) Objectives_AdvanceTime(dt);
    if (Runs(m_modules[M_STATUS_BAR])) StatusBar_AdvanceTime(dt);
    if (Runs(m_modules[M_COMPASS_BAR])) CompassBar_AdvanceTime(dt);
    if (Runs(m_modules[M_NIGHT_VISION])) NightVision_AdvanceTime(dt);
    if (Runs(m_modules[M_USE_INFO])) UseInfo_AdvanceTime(dt);
    // The visibility test comes first, so the timer runs only while the text is visible.
    if (Runs(m_skip_text) && tvk::hud::CountDown(m_skip_timer, dt)) m_skip_text->SetVisible(false, true);
    if (Runs(m_messages.aim_info) && tvk::hud::CountDown(m_aim_info_timer, dt))
        m_messages.aim_info->SetVisible(false, true);
    if (Runs(m_modules[M_GAME_LOG])) GameLog_AdvanceTime(0, dt);
    if (Runs(m_modules[M_GAME_LOG2])) GameLog_AdvanceTime(1, dt);
    if (Runs(m_modules[M_MP_TABLES])) MPTables_AdvanceTime();
    if (Runs(m_mp.item_texture)) MPItem_AdvanceTime();
    if (Runs(m_modules[M_TIMER_AREA])) Timer_AdvanceTime();
    // Needs the bar and a boss, not a visible area.
    if (m_boss_bar && m_boss) BossHealth_AdvanceTime(dt);
    if (m_messages.esr_info) ESR_AdvanceTime();
    if (Runs(m_messages.notification_area) && tvk::hud::CountDown(m_notification_timer, dt))
        m_messages.notification_area->SetVisible(false, true);
    if (Runs(m_battery)) BatteryProgress_AdvanceTime(dt);
    if (Runs(m_modules[M_HEALTH])) HealthBar_AdvanceTime();
    if (Runs(m_health_single)) SegmentedHealthBar_AdvanceTime();
    // A page lacking the scope or one of the four masks gets no overlay step at all.
    if (m_hs_scope && m_hs_mask[0] && m_hs_mask[1] && m_hs_mask[2] && m_hs_mask[3]) HunterSense_AdvanceTime(dt);
    if (m_low_ammo_enabled) LowAmmoNotification_AdvanceTime();
}

void ActorHud::SetOwnerView(const VECTOR3& direction, Camera* camera)
{
    m_view_direction = direction;
    m_owner_camera = camera;
}

// ---- Showing and hiding ----------------------------------------------------------------------

void ActorHud::ShowHud(bool withGameplay)
{
    // HideHud may have hidden the root or the page, so both are shown again.
    if (m_root && !m_root->IsVisible()) m_root->SetVisible(true, false);
    if (m_page) m_page->SetVisible(true, false, false);
    if (withGameplay) {
        if (m_modules[M_GAMEPLAY]) m_modules[M_GAMEPLAY]->SetVisible(true, false);
        World* world = BaseObject::GetWorld();
        // Without a world the count is 0 and the crosshairs of all four players are hidden.
        const int32_t players = world ? world->GetPlayerActorCount() : 0;
        for (int32_t p = 0; p < kPlayers; ++p) {
            // With 2 players, p = 0 and 1 are shown and p = 2 and 3 hidden.
            const bool on = p < players;
            CrosshairElements& cross = m_crosshair[p];
            for (GuiArea* piece : {cross.area, cross.circle, cross.dot, cross.shoot})
                if (piece) piece->SetVisible(on, false);
            for (GuiArea* spinning : {cross.circle, cross.shoot})
                if (spinning) spinning->SetAttribute("rotation", "0");
            // Back to the field's initial value, dropping the progress of a reload under way.
            m_reload_progress[p] = -1.0f;
        }
        PrepareStatusForPlayers(players);
    }
    // Done with or without gameplay: outside a shooting gallery both logs are shown again even if
    // HideModule had hidden them.
    const bool gallery = tvk::ActorGameHost::Get().IsShootingGallery();
    for (int32_t log : {M_GAME_LOG, M_GAME_LOG2})
        if (m_modules[log]) m_modules[log]->SetVisible(!gallery, false);
}

void ActorHud::HideHud(bool wholePage)
{
    // Hiding only the root leaves the page visible, so IsHudVisible stays true and AdvanceTime
    // keeps running. A page without a root is hidden whole instead.
    if (!wholePage && m_root) {
        m_root->SetVisible(false, false);
        return;
    }
    if (m_page) m_page->SetVisible(false, false, false);
}

bool ActorHud::IsHudVisible() const { return m_page && m_page->IsVisible(); }

// Names match regardless of case, in the order table, "battery", host. A table module whose area
// the page lacks returns null without asking the host.
GuiArea* ActorHud::GetModuleArea(const char* name) const
{
    if (!name) return nullptr;
    for (int32_t i = 0; i < M_COUNT; ++i)
        if (CRC32NoCase(name) == CRC32NoCase(kModules[i].module)) return m_modules[i];
    if (CRC32NoCase(name) == CRC32NoCase("battery")) return m_battery;
    return tvk::ActorGameHost::Get().GetHudModuleArea(name);
}

void ActorHud::ShowModule(const char* name)
{
    if (GuiArea* area = GetModuleArea(name)) area->SetVisible(true, false);
}

void ActorHud::HideModule(const char* name)
{
    if (GuiArea* area = GetModuleArea(name)) area->SetVisible(false, false);
}

bool ActorHud::IsModuleVisible(const char* name) const
{
    const GuiArea* area = GetModuleArea(name);
    // An unknown name, a missing area and a hidden one all give false.
    return area && area->IsVisible();
}

GuiArea* ActorHud::GetArea(const char* name) const { return m_page && name ? m_page->GetArea(name, false) : nullptr; }

void ActorHud::SwitchArea(const char* name, bool visible, bool fade)
{
    if (!m_page || !name) return;
    // A missing area does not stop the event below.
    if (GuiArea* area = m_page->GetArea(name, false)) area->SetVisible(visible, fade);
    // A longer name would not fit the event name: no event rather than the wrong one.
    if (std::strlen(name) > kMaxEventAreaName) return;
    // The prefixes have 8 characters each, so the longest name fills the buffer exactly: 8 + 119 +
    // 1 for the terminator = 128.
    char event[kEventNameSize];
    std::snprintf(event, sizeof event, "%s%s", visible ? "on_show_" : "on_hide_", name);
    // Null runs the event on the page, not on the area just switched.
    RunPageEvent(event, nullptr);
}

void ActorHud::ShowArea(const char* name, bool fade) { SwitchArea(name, true, fade); }

void ActorHud::HideArea(const char* name, bool fade) { SwitchArea(name, false, fade); }

void ActorHud::RunEvent(const char* name, const char* areaName)
{
    if (!m_page || !name) return;
    GuiArea* area = areaName ? m_page->GetArea(areaName, false) : nullptr;
    RunPageEvent(name, area);
}

void ActorHud::SetAreaHighlite(const char* name, bool highlighted, bool fade)
{
    // The area comes from the host, not from m_page, unlike in GetArea.
    if (GuiArea* area = tvk::ActorGameHost::Get().GetHudArea(name)) area->SetHighlited(highlighted, fade);
}

// ---- Reset ------------------------------------------------------------------------------------

void ActorHud::Reset()
{
    if (m_page) m_page->SetVisible(false, false, false);
    // The next AdvanceTime shows the page again. A page set-up still pending is left pending and
    // runs before that.
    m_pending_first_show = true;
    m_objectives_not_listed = true;
    m_owner_position = VECTOR3(0.0f, 0.0f, 0.0f);
    m_view_direction = VECTOR3(0.0f, 0.0f, 0.0f);
    // The next advance takes the camera from the owner again.
    m_owner_camera = nullptr;
    for (int32_t i = M_CONTROLLER_TILT1; i <= M_CONTROLLER_TILT3; ++i)
        if (m_modules[i]) m_modules[i]->SetVisible(false, false);
    StatusReset();
    MessagesReset();
    VisionReset();
    CrosshairReset();
    CompassReset();
    MultiplayerReset();
    // Takes the slot back after ResetStatics has cleared it, and takes it for an owner that became
    // the local player after construction.
    if (IsOwnerLocalPlayer()) s_playerInstance = this;
}
