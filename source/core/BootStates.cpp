/*
 * Runs the game states around a level: video playback, the title page and the main menu, with a
 * helper that destroys the old world while a page stays up. SetParameter stores orders in members,
 * which Enter and AdvanceTime read and mostly reset once served, so an order that Enter reads must
 * be given before the state is entered. Enter chooses the pages, and AdvanceTime does the work
 * that spans frames. The destruction helper is polled: Start it, ask Finished each frame, then
 * call End.
 */
#include "core/BootStates.h"

#include <cstdlib>
#include <strings.h>

#include "core/CoreSeams.h"
#include "core/GameCore.h"
#include "core/GuiCalls.h"
#include "core/StateShorthands.h"
#include "core/GameDependentIface.h"
#include "core/GamePlaySPState.h"
#include "core/GameStateManager.h"
#include "core/Profile.h"
#include "core/SavedGameFS.h"
#include "core/WorldTasks.h"
#include "foundation/StringUtils.h"
#include "foundation/Task.h"
#include "render/Renderer.h"
#include "net/LogSubscriber.h"
#include "script/GlobalState.h"
#include "world/World.h"

using tvk::DisableSounds;
using tvk::EnableSounds;
using tvk::IsNamed;
using tvk::kStateMessagePriority;

namespace {

constexpr int32_t kDestructionStack = 512 * 1024;
// All bits set, so the mask covers every category.
constexpr uint32_t kAllSoundCategories = 0xFFFFFFFFu;
// Every set of the player data (progress, statistics and settings).
constexpr uint32_t kAllPlayerData = 255;

// Message styles.
constexpr uint32_t kStyleOk = 32;
constexpr uint32_t kStyleWarning = 256;
constexpr uint32_t kStyleStartupOk = 65568;

// Text ids of the menu's messages.
constexpr uint32_t kMsgSkillPoints = 175710;
constexpr uint32_t kMsgUnlockedLevel = 175702;
constexpr uint32_t kMsgGameCompleted = 175703;
constexpr uint32_t kMsgStorageDevice = 100090;
constexpr uint32_t kMsgController = 100028;
constexpr uint32_t kMsgOnlineLost = 200031;
constexpr uint32_t kMsgNetworkFailed = 200023;
// Held as text, unlike the ids above, because it is written into a page attribute instead of being
// passed to ShowMessage.
constexpr const char* kMsgNetworkWaiting = "200043";

using tvk::ui::HideHistoryPages;
using tvk::ui::HidePage;
using tvk::ui::IsCurrentPage;
using tvk::ui::IsHistoryPage;
using tvk::ui::IsVisiblePage;
using tvk::ui::SetBackPage;
using tvk::ui::SetCurrentPage;
using tvk::ui::ShowPage;

void SetVideoFile(const char* page, const std::string& file)
{
    tvk::ui::SetAreaAttribute(page, "video", "file_name", file.c_str());
}


void MainMenuStartMusic()
{
    if (GameCore::gdiface) GameCore::gdiface->MainMenuStartMusic();
}
void MainMenuStopMusic()
{
    if (GameCore::gdiface) GameCore::gdiface->MainMenuStopMusic();
}
void OnMainMenuEnter()
{
    if (GameCore::gdiface) GameCore::gdiface->OnMainMenuEnter();
}

// The network start-up status the menu's check reads: 0 not started, 1 running, 2 done, 3 failed.
// Without the network root the start-up counts as failed (the game is offline).
constexpr int kNetworkFailed = 3;
int NetworkStartupStatus() { return g_log_subscriber ? g_log_subscriber->GetInitStatus() : kNetworkFailed; }

}  // namespace

// ---- World destruction.

WorldDestruction::~WorldDestruction() { End(); }

// Begins a destruction, dropping any earlier one first. It launches at once if the world can go
// now; otherwise it only marks itself pending, and a later call to Finished launches it. The
// context pointer must stay valid until the callback has run.
void WorldDestruction::Start(void (*on_destroyed)(void*), void* context)
{
    End();
    m_active = true;
    m_on_destroyed = on_destroyed;
    m_context = context;
    m_pending = MustWait();
    if (!m_pending) Launch();
}

bool WorldDestruction::MustWait()
{
    // A world that a map-loading task builds is the task's (and `g_world` is not this thread's to
    // read); a world in its own frame outlives that frame.
    return GameLoaderTask::IsBuildingWorld() || (g_world && g_world->IsAdvancing());
}

// With a seam installed the callback is handed to the task; without one it is called right here
// and no task exists, which Finished then reads as done.
void WorldDestruction::Launch()
{
    m_pending = false;
    if (tvk::WorldDestructionSeam* seam = tvk::WorldDestructionSeam::Installed())
        m_task = seam->StartDestruction(kDestructionStack, m_on_destroyed, m_context);
    else if (m_on_destroyed)
        m_on_destroyed(m_context);  // nothing to destroy: the world is already gone
}

// Does more than ask: it is also what launches a pending destruction, so a caller that stops
// polling leaves the world standing. It answers false when nothing was started, so callers test
// Active first.
bool WorldDestruction::Finished()
{
    if (!m_active) return false;
    if (m_pending) {
        if (MustWait()) return false;
        Launch();
    }
    // No task means there was nothing to wait for.
    return !m_task || m_task->IsFinished();
}

// Can be called repeatedly, as deleting a null task does nothing; Start and the destructor rely on
// this.
void WorldDestruction::End()
{
    delete m_task;
    m_task = nullptr;
    m_active = false;
    m_pending = false;
}

// ---- "VideoPlayback".

const char* gsVideoPlayback::PageOf(int kind)
{
    switch (kind) {
    case INTRO_2: return "video_intro_2";
    case OUTRO: return "video_outro";
    case FINAL: return "video_final";
    case INTRO_INGAME: return "video_intro_ingame";
    case ATTRACT: return "video_attract_demo";
    // Covers INTRO as well as any unknown kind.
    default: return "video_intro";
    }
}

void gsVideoPlayback::Enter(gsBaseGameState* previous)
{
    gsBaseGameState::Enter(previous);
    // The in-game intro plays without destroying the world: its page is shown at once and the
    // destruction is never started, so AdvanceTime then only advances the sound.
    if (m_kind == INTRO_INGAME) {
        SetVideoFile(PageOf(INTRO_INGAME), m_video_file);
        ShowPage(PageOf(INTRO_INGAME));
        m_kind = INTRO;
        return;
    }
    // Hiding and showing the score page again puts the loading page beneath it, ready to be seen
    // when the player closes the score.
    if (IsVisiblePage("score")) {
        HidePage("score");
        ShowPage("loading2");
        ShowPage("score");
    }
    m_destruction.Start(nullptr, nullptr);
}

void gsVideoPlayback::AdvanceTime(float dt)
{
    if (!m_destruction.Active()) {
        AdvanceSound(dt);
        return;
    }
    // Finished comes first so that a pending destruction is still launched while the score page is
    // up. The video waits for both: the world gone and the score closed.
    if (!m_destruction.Finished() || IsVisiblePage("score")) return;
    m_destruction.End();
    const char* page = PageOf(m_kind);
    // The attract page keeps the file it already has.
    if (m_kind != ATTRACT) SetVideoFile(page, m_video_file);
    ShowPage(page);
    // The kind is good for one playback; the next entry plays the plain intro unless a parameter
    // chooses again.
    m_kind = INTRO;
}

void gsVideoPlayback::Exit(gsBaseGameState* next)
{
    gsBaseGameState::Exit(next);
    HideHistoryPages();
}

bool gsVideoPlayback::SetParameter(const char* name, const char* value)
{
    // A null value empties the file name. The names below only pick the kind, so their values are
    // ignored and the last one set wins.
    if (IsNamed(name, "VIDEO_FILE")) m_video_file = value ? value : "";
    else if (IsNamed(name, "USE_INTRO_2")) m_kind = INTRO_2;
    else if (IsNamed(name, "USE_OUTRO")) m_kind = OUTRO;
    else if (IsNamed(name, "VIDEO_FINAL")) m_kind = FINAL;
    else if (IsNamed(name, "USE_INTRO_INGAME")) m_kind = INTRO_INGAME;
    else if (IsNamed(name, "USE_ATTRACT")) m_kind = ATTRACT;
    else return false;
    return true;
}

// ---- "Startup".

void gsStartup::Enter(gsBaseGameState* previous)
{
    gsBaseGameState::Enter(previous);
    tvk::ui::SetMenuMouseEnabled(false);
    if (g_renderer) g_renderer->SetCameraMirror(false);
    // Music is left to AdvanceTime, which can wait for the core's start-up and for the old world
    // to go.
    m_music_pending = true;
    if (m_first_entry) tvk::ui::UpdateResources(2);
    HideHistoryPages();
    if (m_skip_main_menu) {
        // Consumed: a later entry (back from a level) shows the title page.
        m_skip_main_menu = false;
        if (GameStateManager* gsm = GameStateManager::GetInstance()) gsm->ChangeState("LoadMap", true);
    } else if (ProfileManager* profiles = g_game_core ? g_game_core->GetProfileManager() : nullptr) {
        profiles->OnEnteredStartup();
    }
    // The loading page stands in until AdvanceTime has destroyed the world and puts the title page
    // up.
    SetCurrentPage(m_destroy_world ? "loading2" : "startup");
    m_first_entry = false;
}

void gsStartup::AdvanceTime(float dt)
{
    // The order is used up here, so the destruction starts once; from then on its active state
    // holds back the rest of this method.
    if (m_destroy_world) {
        m_destruction.Start(nullptr, nullptr);
        m_destroy_world = false;
    }
    if (m_destruction.Active()) {
        if (!m_destruction.Finished()) return;
        m_destruction.End();
        // Leaves the loading page before the title page is set. The music follows on the next
        // frame at the earliest, because of the return.
        tvk::ui::BackPage();
        SetCurrentPage("startup");
        return;
    }
    // Waits while the core's post-initialisation runs; the flag stays set, so each frame tries
    // again until it is over.
    if (m_music_pending && !GameCore::s_running_post_init) {
        OnMainMenuEnter();
        EnableSounds(gsMainMenu::MENU_SOUND_CATEGORIES);
        MainMenuStartMusic();
        m_music_pending = false;
    }
    AdvanceSound(dt);
    // -1 means no message; any id from 0 up is shown once.
    if (m_error_message >= 0) {
        tvk::ui::ShowMessage(uint32_t(m_error_message), kStyleOk, nullptr, nullptr, kStateMessagePriority);
        m_error_message = -1;
    }
}

// Turns menu input and sound on. It runs on request through SetParameter and again on Exit, so the
// mouse that Enter disabled is not left off for the next state.
void gsStartup::EnableGuiHandling()
{
    tvk::ui::SetMenuSoundEnabled(true);
    tvk::ui::PlayMenuSound(2);
    tvk::ui::SetMenuMouseEnabled(true);
}

void gsStartup::Exit(gsBaseGameState* next)
{
    gsBaseGameState::Exit(next);
    EnableGuiHandling();
}

bool gsStartup::SetParameter(const char* name, const char* value)
{
    if (IsNamed(name, "SKIP_MAIN_MENU")) m_skip_main_menu = true;
    else if (IsNamed(name, "DestroyWorld")) m_destroy_world = true;
    else if (IsNamed(name, "ERR_MSG")) m_error_message = value ? std::atoi(value) : 0;
    else if (IsNamed(name, "AttractVideoEnd")) {
    } else if (IsNamed(name, "EnableGuiHandling")) EnableGuiHandling();
    else return false;
    return true;
}

// ---- "MainMenu".

void gsMainMenu::ShowMessage(uint32_t text_id, uint32_t style)
{
    tvk::ui::ShowMessage(text_id, style, nullptr, nullptr, kStateMessagePriority);
}

// Turns the flags gathered by SetParameter into a page order. If a world must still be destroyed,
// sounds, music and the completion message are held back for OnWorldDestroyed and AdvanceTime.
void gsMainMenu::Enter(gsBaseGameState* previous)
{
    gsBaseGameState::Enter(previous);
    if (GlobalState* global = GlobalState::getInstance()) global->Clear();
    DisableSounds(kAllSoundCategories);
    // All sounds were just disabled; with a world still to destroy they stay off until
    // OnWorldDestroyed enables them.
    if (!m_destroy_world) {
        EnableSounds(MENU_SOUND_CATEGORIES);
        OnMainMenuEnter();
    }
    HideHistoryPages();

    const char* score = "score";
    const char* maplist = "maplist";
    if (m_go_to_gallery_score_page) {
        score = "score_gallery";
        if (m_mission_select_after_destruction) maplist = "shooting_gallery";
        if (!m_go_to_score_page) m_go_to_gallery_score_page = false;
    }
    // A chain A -> B -> C makes B the page that going back from A shows, and C that of B.
    const auto chain = [](const char* a, const char* b, const char* c, const char* d) {
        SetBackPage(a, b);
        SetBackPage(b, c);
        if (d) SetBackPage(c, d);
    };
    if (m_go_to_score_page || m_go_to_gallery_score_page) {
        m_go_to_score_page = m_go_to_gallery_score_page = false;
        ShowPage(score);
        // Credits win over the mission selection when both are asked for. The chain then runs
        // score, loading2, credits, mainmenu.
        if (m_show_credits) {
            m_show_credits = false;
            chain(score, "loading2", "credits", "mainmenu");
        } else if (m_mission_select_after_destruction) {
            m_mission_select_after_destruction = false;
            chain(score, "loading2", maplist, "mainmenu");
        } else {
            chain(score, "loading2", "mainmenu", nullptr);
        }
    } else if (m_destroy_world) {
        // The loading page stays up during the destruction, and AdvanceTime hides it at the end;
        // the back pages set here name what follows it.
        ShowPage("loading2");
        if (m_show_credits) {
            m_show_credits = false;
            chain("loading2", "credits", "mainmenu", nullptr);
        } else if (m_mission_select_after_destruction) {
            m_mission_select_after_destruction = false;
            chain("loading2", maplist, "mainmenu", nullptr);
        } else {
            SetBackPage("loading2", "mainmenu");
        }
    } else {
        if (m_show_credits) {
            m_show_credits = false;
            ShowPage("credits");
            SetBackPage("credits", "mainmenu");
        } else {
            ShowPage("mainmenu");
        }
        MainMenuStartMusic();
    }
    // Saved once per request, and only if a profile exists; the request is cleared either way.
    if (m_save_stats_and_settings == 1) {
        m_save_stats_and_settings = 0;
        ProfileManager* profiles = g_game_core ? g_game_core->GetProfileManager() : nullptr;
        if (Profile* profile = profiles ? profiles->GetProfile() : nullptr) profile->SaveData(kAllPlayerData, true);
    }
    // With a destruction ahead the flag is kept, and AdvanceTime shows the message when the world
    // is gone.
    if (!m_destroy_world && m_game_completed_message) {
        ShowMessage(kMsgGameCompleted, kStyleStartupOk);
        m_game_completed_message = false;
    }
    if (SavedGameFS* fs = g_game_core ? g_game_core->GetSavedGameFS() : nullptr) fs->EnableDeviceCheck(true);
}

// Callback of the destruction started in AdvanceTime; it catches up on the sound and menu hook
// that Enter skipped. It uses no context.
void gsMainMenu::OnWorldDestroyed(void*)
{
    EnableSounds(MENU_SOUND_CATEGORIES);
    OnMainMenuEnter();
}

void gsMainMenu::AdvanceTime(float dt)
{
    NetworkCheckStep();
    // While the player is still on the score page the world stays, so the destruction starts after
    // that page is left.
    if (m_destroy_world && !IsCurrentPage("score")) {
        m_destruction.Start(&gsMainMenu::OnWorldDestroyed, this);
        m_destroy_world = false;
    }
    if (m_destruction.Active()) {
        // Everything held back during the destruction happens once here: the loading page goes,
        // the messages come up, the music starts, and a requested change to "Startup" comes last.
        if (m_destruction.Finished()) {
            m_destruction.End();
            // A pending invitation is handed to the matchmaking object here once it exists.
            m_invitation = -1;
            // The map list's level choice selects the next level here once choices exist.
            HidePage("loading2");
            if (m_skill_points_message) ShowMessage(kMsgSkillPoints, kStyleOk);
            if (m_unlocked_level_message) ShowMessage(kMsgUnlockedLevel, kStyleOk);
            if (m_game_completed_message) ShowMessage(kMsgGameCompleted, kStyleOk);
            m_skill_points_message = m_unlocked_level_message = m_game_completed_message = false;
            if (g_game_core && !g_game_core->GetProfileStorageDeviceReady()) ShowMessage(kMsgStorageDevice, kStyleWarning);
            if (g_game_core && !g_game_core->GetActiveControllerConnected()) ShowMessage(kMsgController, kStyleOk);
            MainMenuStartMusic();
            if (m_go_to_startup) {
                m_go_to_startup = false;
                if (GameStateManager* gsm = GameStateManager::GetInstance()) gsm->ChangeState("Startup", false);
            }
        }
        // Until the destruction is over, and in the frame that ends it, nothing below runs, so an
        // error message set meanwhile waits.
        return;
    }
    AdvanceSound(dt);
    if (m_error_message >= 0) {
        ShowMessage(uint32_t(m_error_message), kStyleWarning);
        m_error_message = -1;
    }
    m_invitation = -1;
    // Losing either the cable or the online service is enough, but it matters only if the
    // leaderboard page is among the open pages.
    if (g_game_core && (!g_game_core->GetNetworkCableConnected() || !g_game_core->GetOnlineServiceConnected()) &&
        IsHistoryPage("lb_table")) {
        // Pages are closed until the leaderboard has left the history. A BackPage that reports
        // failure ends the loop too, so it cannot spin forever.
        while (IsHistoryPage("lb_table") && tvk::ui::BackPage()) {
        }
        ShowMessage(kMsgOnlineLost, kStyleWarning);
    }
    // A checkpoint load (and a level's last write) started before the menu ends here; the
    // leaderboard's frame joins here with its subsystem.
    GameStateManager* gsm = GameStateManager::GetInstance();
    // The cast also gives null when there is no manager or no such state, and then there is
    // nothing to wait for.
    if (auto* play = dynamic_cast<gsGamePlay_SPBase*>(gsm ? gsm->GetState("GameSPBase") : nullptr)) {
        play->WaitSaveComplete();
        play->WaitLoadComplete();
    }
}

// Advances a check requested by the "CheckNetwork" event, one step per frame. For example, status
// 0 starts the network; status 1 shows the waiting box and returns; a later frame finding 2 hides
// the box, opens the wanted page and ends the check.
void gsMainMenu::NetworkCheckStep()
{
    if (!m_check_pending) return;
    int status = NetworkStartupStatus();
    // The start is attempted once per check, so a failure afterwards is reported and not retried.
    if (m_check_starting) {
        m_check_starting = false;
        // A failed or missing start-up, or one without the wished Internet scope, starts again.
        const bool lacks_scope = status == 2 && m_check_wants_internet && g_log_subscriber && !g_log_subscriber->IsOnline();
        if (g_log_subscriber && (status == 0 || status == kNetworkFailed || lacks_scope))
            g_log_subscriber->StartNetwork(m_check_wants_internet ? LogSubscriber::MODE_ONLINE : LogSubscriber::MODE_LAN);
    }
    // Read again, since the start above may have changed it.
    status = NetworkStartupStatus();
    if (status == 1) {
        // The flag keeps the box from being opened again on every frame of waiting.
        if (!m_waiting_box_shown) {
            tvk::ui::SetAreaAttribute("mbox_nobutton", "$msg", "text_id", kMsgNetworkWaiting);
            ShowPage("mbox_nobutton");
            m_waiting_box_shown = true;
        }
        return;
    }
    if (m_waiting_box_shown) {
        HidePage("mbox_nobutton");
        m_waiting_box_shown = false;
    }
    if (status == 2) ShowPage(m_check_page);
    else if (status == kNetworkFailed) ShowMessage(kMsgNetworkFailed, kStyleWarning);
    m_check_pending = false;
}

// Only records the request; the work is done in NetworkCheckStep. The data must be a C string
// naming the page to open, and is copied, cut to the buffer's size, because it is needed frames
// later.
bool gsMainMenu::OnEvent(const char* name, void* data)
{
    if (!IsNamed(name, "CheckNetwork")) return false;
    tvk::CopyTruncated(m_check_page, sizeof m_check_page, static_cast<const char*>(data));
    m_check_wants_internet = GameCore::s_mp_scope_inet;
    m_check_pending = m_check_starting = true;
    m_waiting_box_shown = false;
    return true;
}

// Music is stopped on every way out but one.
void gsMainMenu::Exit(gsBaseGameState* next)
{
    gsBaseGameState::Exit(next);
    // The menu music plays on into the weapon selection.
    if (next && IsNamed(next->GetName(), "WeaponSelection")) return;
    MainMenuStopMusic();
    DisableSounds(MUSIC_CATEGORY);
}

// Plain switches go through the table, and the rest are handled one by one below. An unknown name
// returns false.
bool gsMainMenu::SetParameter(const char* name, const char* value)
{
    struct Flag {
        const char* name;
        // A pointer to member lets one loop set any of the switches.
        bool gsMainMenu::*flag;
    };
    static const Flag kFlags[] = {
        {"DestroyWorld", &gsMainMenu::m_destroy_world},
        {"GoToMissionSelect", &gsMainMenu::m_go_to_mission_select},
        {"GoToMissionSelectAfterDestroyWorld", &gsMainMenu::m_mission_select_after_destruction},
        {"ShowUnlockedLevelMSG", &gsMainMenu::m_unlocked_level_message},
        {"ShowCredits", &gsMainMenu::m_show_credits},
        {"GotoStartup", &gsMainMenu::m_go_to_startup},
        {"GotoScorePage", &gsMainMenu::m_go_to_score_page},
        {"GotoSGScorePage", &gsMainMenu::m_go_to_gallery_score_page},
        {"SkillPointsAdded", &gsMainMenu::m_skill_points_message},
        {"GameCompletedUnlocks", &gsMainMenu::m_game_completed_message},
    };
    for (const Flag& flag : kFlags) {
        if (!IsNamed(name, flag.name)) continue;
        // The value is not looked at: naming a switch turns it on, even with "0".
        this->*flag.flag = true;
        return true;
    }
    // A null value counts as 0, not as the -1 that stands for none.
    if (IsNamed(name, "AcceptInvitation")) m_invitation = value ? std::atoi(value) : 0;
    else if (IsNamed(name, "ERR_MSG")) m_error_message = value ? std::atoi(value) : 0;
    else if (IsNamed(name, "SaveStatsAndSettings")) m_save_stats_and_settings = 1;
    else if (IsNamed(name, "StopMusic")) MainMenuStopMusic();
    else if (IsNamed(name, "StartMusic")) MainMenuStartMusic();
    else return false;
    return true;
}
