// The game core's GUI commands: string-keyed attribute commands and queries compared without
// case, and the GUI's conditions. Keys whose target (a world, a profile manager, player data, a
// page) is missing do nothing and answer true; a rejected number answers false where the key
// reports it; an unlisted key answers false.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <string>

#include "core/CoreSeams.h"
#include "core/GameCore.h"
#include "core/GameDependentIface.h"
#include "core/GamePlaySPState.h"
#include "core/GameStateManager.h"
#include "core/GuiCalls.h"
#include "core/StateShorthands.h"
#include "core/PlayerData.h"
#include "core/Profile.h"
#include "core/SavedGameFS.h"
#include "core/WorldTasks.h"
#include "core/gsBaseGameState.h"
#include "base/Log.h"
#include "foundation/RndGen.h"
#include "gameplay/objects/GameObjectivesManager.h"
#include "net/LogSubscriber.h"
#include "platform/Clock.h"
#include "weapons/wsWeaponInputController.h"
#include "objects/ControllableObject.h"
#include "script/luaScript.h"
#include "world/World.h"

using tvk::IsNamed;

namespace {

// Text ids of the commands' message boxes and their styles.
constexpr uint32_t kMsgLoadCheckpointConfirm = 100068;
// Unlike the confirm question above, this box and the "not loaded" one are shown with the OK-only
// style and a null confirm text.
constexpr uint32_t kMsgNoCheckpoint = 100067;
constexpr uint32_t kMsgCheckpointNotLoaded = 100073;
constexpr uint32_t kMsgOptionsChanged = 100082;
constexpr uint32_t kMsgPlayMapConfirm = 100093;
constexpr uint32_t kStyleYesNo = 1;
constexpr uint32_t kStyleOkOnly = 0x100;
// The player data's setting sets: control, graphics.
constexpr uint32_t kControlSettings = 16;
constexpr uint32_t kGraphicsSettings = 32;
// A typed name needs at least this many characters.
constexpr int32_t kMinNameLength = 3;
constexpr int32_t kPriority = 10;

// The statics of the command tables.
int32_t s_findcustom_map = 0;
// Internet and LAN keep separate player limits. s_mp_scope_inet picks the one a set or a get
// touches, so changing the scope does not lose the other value.
int32_t s_findcustom_maxplayers_inet = 0;
int32_t s_findcustom_maxplayers_lan = 0;
int32_t s_background_index = 0;
int32_t s_menu_background_index = 0;
// False until the first background of the family is drawn at random; from then on the index
// already names the next one to show.
bool s_background_started = false;
bool s_menu_background_started = false;

// CycleBackground masks with count - 1, so the size of each table has to be a power of two. The
// counts 4 and 8 are passed by hand at the calls and must follow any change here.
constexpr const char* kBackgrounds[] = {"back_bear", "back_buffalo", "back_deer", "back_sheep"};
constexpr const char* kMenuBackgrounds[] = {"menu_00", "menu_01", "menu_02", "menu_03",
                                            "menu_04", "menu_05", "menu_06", "menu_07"};

// A number read with "%d" and accepted within [low, high].
bool ParseNumber(const char* value, int low, int high, int& out)
{
    int n = 0;
    // sscanf stops after the number, so "12abc" reads as 12, while a text that does not begin with
    // a number is rejected. out is written only on success, so the caller's earlier value survives
    // a rejection.
    if (!value || std::sscanf(value, "%d", &n) != 1 || n < low || n > high) return false;
    out = n;
    return true;
}

// "0"/"false" and "1"/"true".
bool ParseFlag(const char* value, bool& out)
{
    // The flag texts are compared with case, unlike the attribute keys: "True" is rejected. A
    // rejected text leaves out as it was.
    if (!value) return false;
    if (std::strcmp(value, "0") == 0 || std::strcmp(value, "false") == 0) out = false;
    else if (std::strcmp(value, "1") == 0 || std::strcmp(value, "true") == 0) out = true;
    else return false;
    return true;
}

bool OnGameEvent(const char* event, void* data = nullptr)
{
    // Answers false without an interface as well as for an event the interface declines. The
    // commands below drop this answer, so a declined event still counts as a handled key.
    return GameCore::gdiface && GameCore::gdiface->OnEvent(event, data);
}

void ShowMessage(uint32_t text_id, uint32_t style, const char* confirm, const char* cancel = nullptr)
{
    tvk::ui::ShowMessage(text_id, style, confirm, cancel, kPriority);
}

void UnpauseWorld()
{
    // Pause(false) is sent only to a world that reports itself paused; without a world nothing
    // happens.
    if (g_world && g_world->IsPaused()) g_world->Pause(false);
}

// std::rand repeats one sequence in each run unless it is seeded, so the tick count is what makes
// the picks differ between runs. The unsigned sum may wrap, which does no harm because the callers
// use just its low bits.
uint32_t BackgroundRandom() { return tvk::platform::TickMs() + uint32_t(std::rand()); }

// Shows the background at the family's index and moves the index on by at least one and less
// than the family's size, so the same background never shows twice in a row.
void CycleBackground(const char* const* names, int32_t count, int32_t& index, bool& started)
{
    // The mask gives a uniform-range start only for a power of two: a count of 4 masks with 3 and
    // yields 0 to 3, a count of 8 masks with 7 and yields 0 to 7.
    if (!started) {
        index = int32_t(BackgroundRandom() & uint32_t(count - 1));
        started = true;
    }
    // The index is used first and advanced afterwards, so between calls it holds the background to
    // show next, not the one on screen.
    tvk::ui::SetBackgroundAreaAttribute(false, "video", "file_name", names[index]);
    tvk::ui::SetBackgroundAreaAttribute(true, "area", "texture", names[index]);
    // Four names step by 1 or 2, eight names by 1 to 4. With 4 names, index 3 and a random bit of
    // 1 the next index is (3 + 1 + 1) % 4 = 1. A step as large as the count would land on the same
    // name again.
    const uint32_t step_mask = count == 4 ? 1u : 3u;
    index = int32_t((uint32_t(index) + 1 + (BackgroundRandom() & step_mask)) % uint32_t(count));
}

const char* TopStateName()
{
    // Null stands for both a missing state manager and an empty state stack, so GetAttribute tests
    // the name before it compares it.
    GameStateManager* gsm = GameStateManager::GetInstance();
    gsBaseGameState* top = gsm ? gsm->GetActiveState() : nullptr;
    return top ? top->GetName() : nullptr;
}

// Saved games exist when the saved-game file system's list, refreshed now, has an entry; without
// a saved-game file system none exist.
bool SavedGamesExist()
{
    SavedGameFS* fs = g_game_core ? g_game_core->GetSavedGameFS() : nullptr;
    if (!fs) return false;
    // The refresh has to come before the count, or games saved or deleted since the last look
    // would be missed. Each query that reaches this point pays for a refresh.
    fs->Refresh();
    return fs->GetEntryCount() > 0;
}

PlayerData* Players() { return PlayerData::GetInstance(); }

// The current world goes at once, unless a task builds or destroys a world now, or the world is in
// its own frame: it is then not this caller's to delete.
void DestroyWorldNow()
{
    if (GameLoaderTask::IsBuildingWorld() || WorldDestructionTask::IsDestructing() ||
        (g_world && g_world->IsAdvancing())) {
        // The refusal is only logged. SetAttribute still answers true for the key, so its caller
        // cannot tell from the answer that the world stayed.
        LOG("destroy_world: a world is being built, destroyed or advanced; it stays");
        return;
    }
    World::DestroyWorld();
}

Profile* ActiveProfile()
{
    // Null can mean no game core, no profile manager or no active profile; the callers test the
    // one pointer for all three.
    ProfileManager* profiles = g_game_core ? g_game_core->GetProfileManager() : nullptr;
    return profiles ? profiles->GetProfile() : nullptr;
}

void SaveProfile(uint32_t flags)
{
    // Without an active profile the save is skipped silently, and the command that asked for it
    // still answers true.
    if (Profile* profile = ActiveProfile()) profile->SaveData(flags, true);
}

void RunPageEvent(const char* event) { tvk::ui::RunCurrentPageEvent(event); }

// The question whether to keep changed options.
void AskOptionsChanged() { ShowMessage(kMsgOptionsChanged, kStyleYesNo, "event_apply", "event_back"); }

void SetControlsLayout(int32_t schema)
{
    // Only controller 0 changes. SetControllerActiveSchema stores the schema, then has the weapons
    // and each player's controller update themselves; here the schema is handed to the weapons
    // directly and the player controllers are not called.
    GameCore::s_con_active_schema[0] = schema;
    GameCore::s_use_gun_calibration[0] = 0;
    wsWeaponInputController::SetActiveSchemaForAllWeapons(schema);
}

// The primary objective's start-screen text runs in the first player's script when the start
// screen closes; without a script or a text the player hears "OnObjectiveStarted" instead.
void RunObjectiveStartScript()
{
    // Reads g_world without a test, so the caller must have checked it, as the "objective_start"
    // branch does.
    const auto& players = g_world->GetPlayerList();
    ControllableObject* player = players.GetCount() > 0 ? players[0] : nullptr;
    // An empty player list and a null first entry both end here, with neither the script nor the
    // event run.
    if (!player) return;
    luaScript* script = player->GetScript();
    GameObjectivesManager* objectives = GameObjectivesManager::Existing();
    GameObjective* primary = objectives ? objectives->GetPrimaryObjective() : nullptr;
    const char* text = primary ? primary->GetStartScreenScript() : nullptr;
    if (!script || !text) {
        player->OnEvent("OnObjectiveStarted", nullptr);
        return;
    }
    // The text may replace itself (or remove its objective) while it runs.
    const std::string copy(text);
    // Runs the local copy, which stays valid until runString returns whatever the script does to
    // the objective.
    script->runString(copy.c_str());
}

}  // namespace

// A chain of name tests in which the first match wins and one branch runs per call. A branch that
// falls out of the chain answers true at the end; the false answers come from rejected numbers in
// some keys, from the load question, from the background keys and from the final else.
bool GameCore::SetAttribute(const char* name, const char* value)
{
    if (!name) return false;
    GameStateManager* gsm = GameStateManager::GetInstance();
    GameDependentIface* rules = gdiface;
    // One scratch number serves all the branches; some of them also pass its address on as event
    // data.
    int n = 0;

    if (IsNamed(name, "state")) {
        if (gsm) gsm->ChangeState(value, true);
    } else if (IsNamed(name, "next_state")) {
        if (gsm) gsm->PrepareNextState(value);
    } else if (IsNamed(name, "push_state")) {
        if (gsm) gsm->PushState(value, true);
    } else if (IsNamed(name, "pop_state")) {
        // The number is checked before the state manager, so a bad count answers false even when
        // there is no manager to pop from.
        if (!ParseNumber(value, 0, 100, n)) return false;
        if (gsm) gsm->PopState(n, true);
    } else if (IsNamed(name, "save_config")) {
        SaveConfig();
    } else if (IsNamed(name, "destroy_world")) {
        DestroyWorldNow();
    } else if (IsNamed(name, "game_type")) {
        return ParseNumber(value, 0, 100, n);
    } else if (IsNamed(name, "findcustom_map")) {
        if (!ParseNumber(value, 0, 100000, n)) return false;
        s_findcustom_map = n;
    } else if (IsNamed(name, "findcustom_maxplayers")) {
        // The limit goes to the scope in force at this moment, so "mp_scope_internet" has to be
        // set before this key. With the internet scope on, "8" changes the internet limit and
        // leaves the LAN limit alone.
        if (!ParseNumber(value, 0, 64, n)) return false;
        (s_mp_scope_inet ? s_findcustom_maxplayers_inet : s_findcustom_maxplayers_lan) = n;
    } else if (IsNamed(name, "exit_game")) {
        QuitGameSignal();
    } else if (IsNamed(name, "wait_start")) {
    } else if (IsNamed(name, "mp_scope_internet")) {
        bool flag = false;
        // An unreadable flag keeps the current scope and the key still answers true.
        if (ParseFlag(value, flag)) s_mp_scope_inet = flag;
    } else if (IsNamed(name, "bug_5882_fix")) {
        if (s_mp_scope_inet) tvk::ui::SetPageCurrentButton(nullptr, "CUSTOM_MATCH");
    } else if (IsNamed(name, "select_difficulty_btn")) {
        char difficulty[16] = {};
        if (Players() && Players()->GetSettingsParameter(0, "difficulty", difficulty, sizeof difficulty)) {
            // atoi gives 0 for a text that is no number, so 1 selects NORMAL, 2 selects HARD and
            // anything else selects EASY.
            const int level = std::atoi(difficulty);
            tvk::ui::SetPageCurrentButton("newgame", level == 1 ? "NORMAL" : level == 2 ? "HARD" : "EASY");
        }
    } else if (IsNamed(name, "set_difficulty")) {
        // A null value is dropped here, before it can reach the player data, and the key still
        // answers true.
        if (Players() && value) {
            Players()->SetSettingsParameter(0, "difficulty", value);
            Players()->UpdateConfigData(0, 8);
        }
    } else if (IsNamed(name, "player_hud")) {
        // The player's HUD takes this once actors exist.
    } else if (IsNamed(name, "restart_balancing")) {
        // Leaves the death screen in one go: the world runs again, the pages are swapped, and the
        // chosen message id goes back to "none" so the last death's text is not kept.
        if (g_world) g_world->Pause(false);
        tvk::ui::HidePage("sp_ingame_dead");
        tvk::ui::ShowPage("hud");
        if (rules) rules->ResetDeathScreenMessageId();
    } else if (IsNamed(name, "load_checkpoint")) {
        // The value selects the way in: 0 only asks, 1 and -1 go on to load. A value that cannot
        // be read or lies outside -1 to 1 does nothing and answers true.
        if (!ParseNumber(value, -1, 1, n)) return true;
        if (n == 0) {
            ShowMessage(kMsgLoadCheckpointConfirm, kStyleYesNo, "goto_loadcheck");
            // Answers false although the key is known: at this point the question is open and
            // nothing has been loaded.
            return false;
        }
        // The game's own checkpoint comes first, then the mission list, then the saved games. The
        // base interface answers false to the first two, so saved games alone decide there.
        if (rules && rules->LoadGameDependentCheckpoint()) return true;
        const bool mission_list = rules && rules->OnGoToMissionsSelectList();
        if (!SavedGamesExist() && !mission_list) {
            ShowMessage(kMsgNoCheckpoint, kStyleOkOnly, nullptr);
            return true;
        }
        // mission_list can be true only when rules is set, so the pointer needs no second test
        // inside.
        if (mission_list) {
            rules->GoToMissionsSelectList();
            return true;
        }
        if (rules && rules->LoadGameDependentCheckpoint()) return true;
        // dynamic_cast of a null pointer gives null, so a missing manager, a missing state and a
        // state of another type all end here with nothing loaded and no message.
        if (auto* play = dynamic_cast<gsGamePlay_SPBase*>(gsm ? gsm->GetState("GameSPBase") : nullptr)) {
            // -1 rewrites InitialCheckpoint before loading, while 1 loads with whatever the
            // parameter holds. It has to be set first, because LoadCheckpoint runs on the next
            // line.
            if (n == -1) play->SetParameter("InitialCheckpoint", "");
            if (!play->LoadCheckpoint()) ShowMessage(kMsgCheckpointNotLoaded, kStyleOkOnly, nullptr);
        }
    } else if (IsNamed(name, "hide_mp_ingame")) {
        if (gsm) gsm->SendEvent("GUI_GameMenu", nullptr);
    } else if (IsNamed(name, "check_private_slots")) {
        if (rules) rules->CheckPrivateSlots(value);
    } else if (IsNamed(name, "fc_refresh_avail_maps")) {
        if (rules && ParseNumber(value, 0, 100, n)) rules->RefreshFindCustomMaps(n);
    } else if (IsNamed(name, "CheckNetwork")) {
        // The cast only drops const to fit the event's data pointer. The text belongs to the
        // caller and may be a literal, so a handler must not write through it.
        if (gsm) gsm->SendEvent("CheckNetwork", const_cast<char*>(value));
    } else if (IsNamed(name, "DetectMPMaps")) {
        DetectMPMaps(false);
    } else if (IsNamed(name, "OptionsAndProgressSave")) {
        // Keep this order: config data first, profile save second. OptionsSave and
        // OptionsSaveControlls do the same.
        if (Players()) Players()->UpdateConfigData(0, PlayerData::FLAGS_SETTINGS);
        SaveProfile(PlayerData::FLAGS_SETTINGS | PlayerData::FLAG_PROGRESS);
    } else if (IsNamed(name, "ProgressSave")) {
        SaveProfile(PlayerData::FLAG_PROGRESS);
    } else if (IsNamed(name, "OptionsSave")) {
        // Only changed settings are saved; the weapons take the saved schema with them.
        if (ParseNumber(value, 0, 2, n) && Players() && Players()->GetSettingsChanged()) {
            // 1 updates the whole settings set and hands the schema to the weapons. 2 updates just
            // the graphics set in the config data, yet the profile is still saved with the full
            // settings flags. 0 is accepted and saves nothing.
            if (n == 1) {
                Players()->UpdateConfigData(0, PlayerData::FLAGS_SETTINGS);
                SaveProfile(PlayerData::FLAGS_SETTINGS);
                wsWeaponInputController::SetActiveSchemaForAllWeapons(s_con_active_schema[0]);
            } else if (n == 2) {
                Players()->UpdateConfigData(0, kGraphicsSettings);
                SaveProfile(PlayerData::FLAGS_SETTINGS);
            }
        }
    } else if (IsNamed(name, "OptionsLoad") || IsNamed(name, "OptionsClearDirtyFlag")) {
        // Clearing the mark makes a following OptionsSave skip its work, since that key saves only
        // when settings are marked changed.
        if (Players()) Players()->SetSettingsChanged(false);
    } else if (IsNamed(name, "OptionsSetDirtyFlag")) {
        if (Players()) Players()->SetSettingsChanged(true);
    } else if (IsNamed(name, "OptionsBack")) {
        // Only 0, 1 and 2 act; -1 and 3 are accepted without effect.
        if (ParseNumber(value, -1, 3, n)) {
            if (n == 0) {
                // 0 leaves the page. On GP_PS2 the question comes up whether or not anything was
                // changed; elsewhere an unchanged page just goes back.
                if ((Players() && Players()->GetSettingsChanged()) || m_game_platform == GP_PS2) AskOptionsChanged();
                else RunPageEvent("event_back");
            } else if ((n == 1 || n == 2) && Players()) {
                const uint32_t flags = n == 1 ? PlayerData::FLAGS_SETTINGS : kGraphicsSettings;
                // 1 and 2 discard the edits. Restoring has to come before applying, or the
                // discarded values would be applied once more.
                Players()->RestoreFromConfigData(0, flags);
                Players()->ApplySettings(0, flags);
            }
        }
    } else if (IsNamed(name, "OptionsSaveControlls")) {
        if (Players()) Players()->UpdateConfigData(0, kControlSettings);
        if (Profile* profile = ActiveProfile()) profile->SaveSettings();
        wsWeaponInputController::SetActiveSchemaForAllWeapons(s_con_active_schema[0]);
    } else if (IsNamed(name, "OptionsBackControlls")) {
        if (Players()) {
            Players()->RestoreFromConfigData(PlayerData::GetConfigActivePlayer(), kControlSettings);
            Players()->ApplySettings(PlayerData::GetConfigActivePlayer(), kControlSettings);
        }
    } else if (IsNamed(name, "OptionsCheckChange")) {
        // A value other than "all" or "controls", a null value or missing player data leaves this
        // false and so counts as unchanged.
        bool changed = false;
        if (Players() && value && IsNamed(value, "all")) changed = Players()->CheckSettingsChanged(0, PlayerData::FLAGS_SETTINGS);
        else if (Players() && value && IsNamed(value, "controls"))
            changed = Players()->CheckSettingsChanged(PlayerData::GetConfigActivePlayer(), kControlSettings);
        // A config player other than 0 gets the apply event without a question, even if the check
        // above found a change. Player 0 is asked after a change and otherwise goes back.
        if (PlayerData::GetConfigActivePlayer() != 0) RunPageEvent("event_apply");
        else if (changed) AskOptionsChanged();
        else RunPageEvent("event_back");
    } else if (IsNamed(name, "OptionsResetDefault")) {
        if (Players()) {
            Players()->ResetToDefaultData(0, PlayerData::FLAGS_SETTINGS);
            Players()->ApplySettings(0, PlayerData::FLAGS_SETTINGS);
        }
    } else if (IsNamed(name, "on_close_callback")) {
        // The callback text of the current page runs in the first player's script once players
        // exist.
        UnpauseWorld();
    } else if (IsNamed(name, "controls_layout")) {
        // Layouts 1 and 3 both select schema 0 and layout 2 selects schema 1. 0 and 4 to 10 pass
        // the range test but change nothing.
        if (ParseNumber(value, 0, 10, n) && n >= 1 && n <= 3) SetControlsLayout(n == 2 ? 1 : 0);
    } else if (IsNamed(name, "new_game")) {
        // While the interface already reports a new game the event is not sent again; without an
        // interface nothing is sent.
        if (rules && !rules->IsNewGame()) OnGameEvent("OnNewGame");
    } else if (IsNamed(name, "cancel_new_game")) {
        OnGameEvent("OnCancelNewGame");
    } else if (IsNamed(name, "init_sg_list")) {
        OnGameEvent("OnPrepareSGList");
    } else if (IsNamed(name, "init_maplist")) {
        OnGameEvent("OnPrepareMaplist");
    } else if (IsNamed(name, "unlock_maplist")) {
        if (!ParseNumber(value, 0, 2, n)) return false;
        // The handler gets the address of a local, valid only during the call, so it must copy the
        // number if it needs it later.
        OnGameEvent("UnlockMaplist", &n);
    } else if (IsNamed(name, "continue_career")) {
        OnGameEvent("OnContinueCareer");
    } else if (IsNamed(name, "goto_hunt_select") || IsNamed(name, "play_map") || IsNamed(name, "init_hunt_list") ||
               IsNamed(name, "update_huntlist") || IsNamed(name, "play_gs_map")) {
        // These keys share one range, 0 to 20, and differ in the event sent. The name is matched a
        // second time against the table, so "play_map" with "3" sends "OnPlayMap" with a pointer
        // to 3. A new key has to be added both to the condition above and to this table.
        static constexpr struct {
            const char* key;
            const char* event;
        } kEvents[] = {{"goto_hunt_select", "OnGotoHunt"},
                       {"play_map", "OnPlayMap"},
                       {"init_hunt_list", "OnInitHuntList"},
                       {"update_huntlist", "OnUpdateHuntlist"},
                       {"play_gs_map", "OnPlaySGMap"}};
        if (ParseNumber(value, 0, 20, n))
            for (const auto& e : kEvents)
                if (IsNamed(name, e.key)) OnGameEvent(e.event, &n);
    } else if (IsNamed(name, "play_map_check")) {
        ShowMessage(kMsgPlayMapConfirm, kStyleYesNo, "play_map");
    } else if (IsNamed(name, "score_objective_back")) {
        if (g_world) g_world->Pause(false);
    } else if (IsNamed(name, "init_trophy_list")) {
        OnGameEvent("OnInitTrophyList");
    } else if (IsNamed(name, "objective_start")) {
        if (g_world) {
            // The world is running again before the event and the script, so both act on an
            // unpaused world.
            g_world->Pause(false);
            OnGameEvent("OnObjectiveStarted");
            RunObjectiveStartScript();
        }
    } else if (IsNamed(name, "objective_completed")) {
        if (g_world) OnGameEvent("objective_completed_press");
    } else if (IsNamed(name, "confirm_rank_unlock")) {
        OnGameEvent("confirm_rank_unlock");
    } else if (IsNamed(name, "cycle_background") || IsNamed(name, "cycle_background_uh")) {
        // Both background branches do their work and still answer false, so a false answer alone
        // does not prove that a key is unlisted.
        CycleBackground(kBackgrounds, 4, s_background_index, s_background_started);
        return false;
    } else if (IsNamed(name, "cycle_background2") || IsNamed(name, "cycle_background_js")) {
        CycleBackground(kMenuBackgrounds, 8, s_menu_background_index, s_menu_background_started);
        return false;
    } else if (IsNamed(name, "CalibationStart") || IsNamed(name, "CalibationSaveLu") || IsNamed(name, "CalibationSaveRb") ||
               IsNamed(name, "CalibationEndCal") || IsNamed(name, "StartChangeController")) {
        // The input interface's calibration and controller hooks do nothing on the PC.
    } else {
        return false;
    }
    return true;
}

// The result says whether the key was answered; the answer itself is text in out. No buffer size
// is passed, so out must have room for the longest answer, which for "state" is the active state's
// name.
bool GameCore::GetAttribute(const char* name, char* out)
{
    if (!name || !out) return false;
    const char* top = TopStateName();
    // Both writers return true so that a key can write its text and report success in a single
    // return.
    const auto write = [out](const char* text) {
        std::strcpy(out, text);
        return true;
    };
    const auto write_number = [out](int value) {
        std::sprintf(out, "%d", value);
        return true;
    };
    if (IsNamed(name, "state")) return write(top ? top : "");
    if (IsNamed(name, "checkpoint_not_exist")) return write(SavedGamesExist() ? "false" : "true");
    if (IsNamed(name, "update_continue")) {
        // On other pages the key answers false and leaves out unwritten, so the caller must not
        // read the buffer then.
        if (!tvk::ui::IsCurrentPage("mainmenu") && !tvk::ui::IsCurrentPage("storymode")) return false;
        ProfileManager* profiles = GetProfileManager();
        // A missing profile manager is not taken as unable to load; only an existing one that says
        // so gives "true" here, as does a new game in progress.
        if ((profiles && !profiles->CanLoadSave()) || (gdiface && gdiface->IsNewGame())) return write("true");
        // -1 stands for "not set", so a stored 0 already counts as ignoring. The parameter must
        // both be found and be zero or more.
        int32_t ignore = -1;
        const bool ignore_continue =
            Players() && Players()->GetProgressParameter(0, "IgnoreContinue", ignore) && ignore >= 0;
        // Any one of the three conditions is enough. The saved-game test comes last, so its
        // refresh is skipped when an earlier one holds.
        if ((gdiface && gdiface->OnGoToMissionsSelectList()) || ignore_continue || SavedGamesExist())
            return write("false");
        return write("true");
    }
    if (IsNamed(name, "checkpoint_exist")) return write(SavedGamesExist() ? "true" : "false");
    if (IsNamed(name, "has_no_profile")) return write("false");
    if (IsNamed(name, "load_checkpoint_disabled") || IsNamed(name, "quit_disabled") || IsNamed(name, "options_disabled"))
        return write("false");
    if (IsNamed(name, "is_game_scope_internet") || IsNamed(name, "view_gamer_card_text")) return write(s_mp_scope_inet ? "1" : "0");
    if (IsNamed(name, "view_gamer_card_action")) return write(s_mp_scope_inet ? "goto_gamercard" : "");
    if (IsNamed(name, "findcustom_maxplayers"))
        return write_number(s_mp_scope_inet ? s_findcustom_maxplayers_inet : s_findcustom_maxplayers_lan);
    if (IsNamed(name, "findcustom_map")) return write_number(s_findcustom_map);
    if (IsNamed(name, "next_level")) {
        // Without an interface the key still answers true but out keeps its old content, so the
        // caller should fill it beforehand.
        if (gdiface) write_number(gdiface->GetNextLevel());
        return true;
    }
    // State names are compared with case here. With no active state this key answers "true", and
    // the next one answers its default text id.
    if (IsNamed(name, "profile_change_disabled")) return write(top && std::strcmp(top, "MainMenu") == 0 ? "false" : "true");
    if (IsNamed(name, "change_profile_text")) return write(top && std::strcmp(top, "GameSPBase") == 0 ? "100092" : "100091");
    return false;
}

// Here the result is the condition itself, so false can mean either that the condition does not
// hold or that the name is unknown.
bool GameCore::GetGUIConditionState(const char* name, int*)
{
    if (!name) return false;
    if (IsNamed(name, "CU_CheckpointExist")) {
        ProfileManager* profiles = GetProfileManager();
        Profile* profile = profiles ? profiles->GetProfile() : nullptr;
        // Ends with false before the saved games are looked at, when the manager cannot load or
        // save although a signed-in profile that is no guest is active.
        if (profiles && !profiles->CanLoadSave() && profile && profiles->HasSignedProfile() && !profile->IsGuest())
            return false;
        // Answers true when there is neither a saved game nor a mission list to go to;
        // "CU_CheckpointNotExist" below answers true when saved games do exist.
        return !SavedGamesExist() && !(gdiface && gdiface->OnGoToMissionsSelectList());
    }
    if (IsNamed(name, "CU_CheckpointNotExist")) return SavedGamesExist();
    // Progress means a saved game or more than one unlocked level. The base interface reports
    // exactly 1 level, so there the saved games decide.
    if (IsNamed(name, "NewGameNotStarted"))
        return gdiface && (SavedGamesExist() || gdiface->GetUnlockedLevelsCount() > 1) && !gdiface->IsNewGame();
    // The name typed into the current page's field "edit" is too short (without a field: no).
    if (IsNamed(name, "InvalidName")) {
        const int32_t count = tvk::ui::CurrentPageEditCount("edit");
        // A negative count stands for a missing field. 0, 1 and 2 characters are too short, 3 is
        // enough.
        return count >= 0 && count < kMinNameLength;
    }
    if (IsNamed(name, "IsInternetAvailable")) return g_log_subscriber && g_log_subscriber->IsOnline();
    return false;
}

// ResetStatics calls this because the command statics are local to this file and cannot be reached
// from the settings code. A new static belongs here too. Clearing the started flags makes the next
// background a fresh random pick.
void GameCore::ResetCommandStatics()
{
    s_findcustom_map = s_findcustom_maxplayers_inet = s_findcustom_maxplayers_lan = 0;
    s_background_index = s_menu_background_index = 0;
    s_background_started = s_menu_background_started = false;
}
