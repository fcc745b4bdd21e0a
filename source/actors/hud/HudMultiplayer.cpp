// The multiplayer modules of the HUD: the match timer, the score panel, the score tables and the
// carried-item indicator. The multiplayer game states drive them; apart from the few fields kept
// in ActorHud the state lives in the page elements themselves.
#include <cstdio>

#include "actors/hud/ActorHud.h"
#include "actors/hud/HudHost.h"
#include "actors/hud/HudText.h"
#include "gui/Gui.h"
#include "gui/GuiButton.h"
#include "gui/GuiPage.h"
#include "gui/GuiTable.h"
#include "gui/GuiText.h"
#include "input/GuiController.h"
#include "input/KeyBindings.h"

using tvk::hud::Place;
using tvk::hud::ShowNow;

namespace {

// The library texts naming game modes 1 to 6.
constexpr uint32_t kGameModeText[6] = {110030, 110033, 110031, 110034, 110032, 110035};
// A two-table mode shows its first table and background left of the centre.
constexpr float kTwoTableX = -0.25f;

// "%02d:%02d" of whole minutes and seconds, from 3600 on with the hours in front.
void FormatClock(char (&text)[32], int32_t seconds, bool with_hours)
{
    // With hours, 3725 seconds become "01:02:05"; without them the minutes simply run past 59 and
    // the same value reads "62:05". The second "% 60" keeps the minutes below 60 once the hours
    // stand apart.
    if (with_hours && seconds >= 3600)
        std::snprintf(text, sizeof text, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
    else std::snprintf(text, sizeof text, "%02d:%02d", seconds / 60, seconds % 60);
}

}  // namespace

// The casts leave a pointer null when the element is of another type, just as when there is none.
// A page may therefore carry only some of these elements, and the setters test the pointers they
// write through.
void ActorHud::MultiplayerFind()
{
    MultiplayerElements& m = m_mp;
    m.timer_text = dynamic_cast<GuiText*>(GetArea("mp_timer_text"));
    m.timer_below = dynamic_cast<GuiText*>(GetArea("mp_timer_below"));
    m.score_splatter = GetArea("mp_score_splatter");
    m.score_limit = dynamic_cast<GuiText*>(GetArea("mp_score_limit"));
    m.score_nolimit = GetArea("mp_score_nolimit");
    // Each row is one kind of element and each column one score area, so k here is the same index
    // that MPScore_ShowScore and MPScore_SetScore take as their area.
    const char* const score_parts[3][2] = {
        {"mp_score_area1", "mp_score_area2"}, {"mp_score_big1", "mp_score_big2"}, {"mp_score_small1", "mp_score_small2"}};
    for (int32_t k = 0; k < 2; ++k) {
        m.score_area[k] = GetArea(score_parts[0][k]);
        m.score_big[k] = dynamic_cast<GuiText*>(GetArea(score_parts[1][k]));
        m.score_small[k] = dynamic_cast<GuiText*>(GetArea(score_parts[2][k]));
    }
    m.tables_area = GetArea("mp_tables_area");
    m.tables_splatter = GetArea("mp_tables_splatter");
    m.tables_game_mode = dynamic_cast<GuiText*>(GetArea("mp_tables_game_mode"));
    m.tables_team_score = dynamic_cast<GuiText*>(GetArea("mp_tables_team_score"));
    m.tables_gamercard = GetArea("mp_tables_gamercard");
    m.tables_background[0] = GetArea("mp_tables_background1");
    m.tables_background[1] = GetArea("mp_tables_background2");
    m.tables_team_name[0] = GetArea("mp_tables_team_name1");
    m.tables_team_name[1] = GetArea("mp_tables_team_name2");
    // The tables are buttons of the page.
    const char* const tables[5] = {"mp_tables_dm_table1", "mp_tables_dm_table2", "mp_tables_elm_table1",
                                   "mp_tables_elm_table2", "mp_table_wcs"};
    // The order of the names matters: MPTables_SetGameMode takes entries 0 and 1 as one pair, 2
    // and 3 as the other, and 4 as the table that stands alone.
    for (int32_t k = 0; k < 5; ++k) m.table[k] = m_page ? m_page->GetButton(tables[k], false) : nullptr;
    m.item_texture = GetArea("item_texture");
    m.item_timer = dynamic_cast<GuiText*>(GetArea("item_timer"));
}

// Clearing the chosen flag makes MPTables_GetTable return null and MPTables_AdvanceTime skip the
// tables until MPTables_SetGameMode picks a known mode.
void ActorHud::MultiplayerReset()
{
    ShowNow(m_mp.tables_area, true);
    ShowNow(m_mp.tables_gamercard, false);
    // No positive limit equals -1, so the next one given to MPScore_SetLimit is written out even
    // if it repeats the last.
    m_mp.shown_limit = -1;
    m_mp.second_table = 0;
    m_mp.shown[0] = m_mp.shown[1] = nullptr;
    m_mp.hidden[0] = m_mp.hidden[1] = nullptr;
    m_mp.chosen = false;
    m_mp.selected_table = 0;
}

// ---- Match timer ---------------------------------------------------------------------------------

void ActorHud::MPTimer_Show(bool show)
{
    ShowNow(m_mp.timer_text, show);
    ShowNow(m_mp.timer_below, show);
}

void ActorHud::MPTimer_Set(float seconds)
{
    if (!m_mp.timer_text) return;
    char text[32];
    // A negative time fails the comparison, and so does a NaN, so both are shown as 00:00.
    FormatClock(text, tvk::hud::ClampToInt(seconds > 0.0f ? seconds : 0.0f), true);
    m_mp.timer_text->SetTextASCII(text, true);
}

void ActorHud::MPTimer_SetTextBelow(const wchar16* text, bool safe)
{
    if (m_mp.timer_below) m_mp.timer_below->SetTextUNICODE(text, safe);
}

// ---- Score ---------------------------------------------------------------------------------------

void ActorHud::MPScore_SetTeamSplatter(int32_t team)
{
    // Team 0 highlights both splatters; every other number takes the highlight away.
    for (GuiArea* splatter : {m_mp.score_splatter, m_mp.tables_splatter})
        if (splatter) splatter->SetHighlited(team == 0, false);
}

void ActorHud::MPScore_ShowLimit(bool show) { ShowNow(m_mp.score_limit, show); }

void ActorHud::MPScore_SetLimit(int32_t limit, bool visible)
{
    // Zero or less means that there is no limit. The remembered limit stays as it is, because the
    // hidden text still holds it: going from 10 to 0 and back to 10 shows the old text without
    // writing it again.
    if (limit <= 0) {
        ShowNow(m_mp.score_nolimit, visible);
        ShowNow(m_mp.score_limit, false);
        return;
    }
    if (m_mp.score_limit && limit != m_mp.shown_limit) {
        char text[16];
        std::snprintf(text, sizeof text, "%d", limit);
        m_mp.score_limit->SetTextASCII(text, true);
        m_mp.shown_limit = limit;
    }
    ShowNow(m_mp.score_nolimit, false);
    ShowNow(m_mp.score_limit, true);
}

void ActorHud::MPScore_ShowScore(int32_t area, bool show) { ShowNow(m_mp.score_area[area], show); }

// The area indexes arrays of two without a check, so it must be 0 or 1. Without its panel the
// whole area is skipped, numbers included.
void ActorHud::MPScore_SetScore(int32_t area, bool local, int32_t big, int32_t small)
{
    GuiArea* panel = m_mp.score_area[area];
    if (!panel) return;
    const char* style = local ? "mp_score_local" : "mp_score_remote";
    GuiText* big_text = m_mp.score_big[area];
    GuiText* small_text = m_mp.score_small[area];
    tvk::hud::Style(panel, style);
    tvk::hud::Style(big_text, style);
    tvk::hud::Style(small_text, style);
    // The longest int32_t, -2147483648, takes 11 characters and the terminator, so 16 are enough
    // for either number.
    char text[16];
    if (big_text) {
        std::snprintf(text, sizeof text, "%d", big);
        big_text->SetTextASCII(text, true);
    }
    // A negative small score means there is none to show and hides its text, while 0 is printed as
    // a score. Showing it again below undoes an earlier hide.
    if (small < 0) {
        ShowNow(small_text, false);
    } else if (small_text) {
        std::snprintf(text, sizeof text, "%d", small);
        small_text->SetTextASCII(text, true);
        ShowNow(small_text, true);
    }
}

// ---- Score tables --------------------------------------------------------------------------------

void ActorHud::MPTables_Show(bool show) { ShowNow(m_mp.tables_area, show); }

void ActorHud::MPTables_SetTeamScore(int32_t a, int32_t b)
{
    if (!m_mp.tables_team_score) return;
    // Two numbers of 11 characters, the " : " between them and the terminator need 26 characters
    // at most.
    char text[32];
    std::snprintf(text, sizeof text, "%d : %d", a, b);
    m_mp.tables_team_score->SetTextASCII(text, true);
}

GuiTable* ActorHud::MPTables_GetTable(int32_t index) const
{
    // second_table is 0 or 1 and doubles as the last valid index, so in a mode with one table
    // index 1 gives null.
    if (!m_mp.chosen || index < 0 || index > m_mp.second_table) return nullptr;
    return dynamic_cast<GuiTable*>(m_mp.shown[index]);
}

void ActorHud::MPTables_ArrowRight()
{
    // The selection stops at the right table instead of wrapping round, and it stays at 0 in a
    // mode with one table.
    if (m_mp.second_table == 1 && m_mp.selected_table == 0) m_mp.selected_table = 1;
}

void ActorHud::MPTables_ArrowLeft()
{
    if (m_mp.second_table == 1 && m_mp.selected_table == 1) m_mp.selected_table = 0;
}

void ActorHud::MPTables_SetInteractive(bool interactive) { m_mp.interactive = interactive; }

// Picks the pair of tables for the mode, then lays out the page to match. With an unknown mode
// chosen stays false and the table elements keep their state, but the selection and the remembered
// limit are still reset and the crosshair call at the end still runs.
void ActorHud::MPTables_SetGameMode(int32_t mode)
{
    MultiplayerElements& m = m_mp;
    m.shown_limit = -1;
    m.second_table = 0;
    m.selected_table = 0;
    // shown and hidden will point into these local arrays, so their entries are copied into m_mp
    // before the method returns.
    GuiButton* const death_match[2] = {m.table[0], m.table[1]};
    GuiButton* const elimination[2] = {m.table[2], m.table[3]};
    GuiButton* const champion[2] = {m.table[4], nullptr};
    GuiButton* const* shown = nullptr;
    GuiButton* const* hidden = nullptr;
    switch (mode) {
    case 1: shown = death_match, hidden = elimination; break;
    case 2: shown = elimination, hidden = death_match; break;
    case 4: shown = elimination, hidden = death_match, m.second_table = 1; break;
    case 8: shown = champion, hidden = death_match; break;
    case 3:
    case 5:
    case 6:
    case 7: shown = death_match, hidden = elimination, m.second_table = 1; break;
    default: break;
    }
    m.chosen = shown != nullptr;
    for (int32_t k = 0; k < 2; ++k) {
        m.shown[k] = shown ? shown[k] : nullptr;
        m.hidden[k] = hidden ? hidden[k] : nullptr;
    }
    if (m.chosen) {
        const bool two = m.second_table == 1;
        const VECTOR2 left(two ? kTwoTableX : 0.0f, 0.0f);
        // The backgrounds change only as a pair. Just the first is moved; the second keeps its
        // place on the page and is shown or hidden.
        if (m.tables_background[0] && m.tables_background[1]) {
            ShowNow(m.tables_background[0], true);
            Place(m.tables_background[0], left);
            ShowNow(m.tables_background[1], two);
        }
        // The cast gives all four entries the same pointer type, without which the braced list
        // would not compile.
        for (GuiArea* area : {m.tables_splatter, static_cast<GuiArea*>(m.tables_team_score), m.tables_team_name[0],
                              m.tables_team_name[1]})
            ShowNow(area, two);
        // The champion's table stands alone; a pair shows only when both of its tables exist.
        const bool alone = mode == 8;
        // Mode 1 uses one table but still needs both of its pair, since the second has to be
        // hidden here.
        if (m.shown[0] && (m.shown[1] || alone)) {
            ShowNow(m.shown[0], true);
            Place(m.shown[0], left);
            ShowNow(m.shown[1], two);
        }
        if (m.hidden[0] && m.hidden[1]) {
            ShowNow(m.hidden[0], false);
            ShowNow(m.hidden[1], false);
        }
    }
    // The range test keeps the index within the six texts: mode 4 reads entry 3. Modes 7 and 8
    // leave the previous title standing.
    if (mode >= 1 && mode <= 6 && m.tables_game_mode) m.tables_game_mode->SetTextID(kGameModeText[mode - 1]);
    Crosshair_HideTeamMates();
}

void ActorHud::MPTables_AdvanceTime()
{
    MultiplayerElements& m = m_mp;
    if (m.chosen) {
        if (m.interactive && m.second_table == 1) {
            const GuiTable* selected = MPTables_GetTable(m.selected_table);
            // An empty table does not keep the selection: it passes to the other one, so an arrow
            // press onto a table without rows is undone on the next call.
            if (selected && selected->GetRowCount() == 0) m.selected_table = 1 - m.selected_table;
        }
        ShowNow(m.tables_gamercard, m.interactive && tvk::HudHost::Get().IsGameScopeInternet());
        // Only the selected table gets the "normal" blend, and only while interactive; otherwise
        // every shown table is set to "transparent".
        for (int32_t k = 0; k <= m.second_table; ++k)
            if (GuiButton* table = m.shown[k])
                table->SetAttribute("blend_h", m.interactive && k == m.selected_table ? "normal" : "transparent");
    }
    // The tables show while the objectives key is held.
    csGuiController* controller = g_gui ? g_gui->GetController() : nullptr;
    // Without a controller the key counts as released. This part runs even when no mode is chosen,
    // and it overrides whatever MPTables_Show or MultiplayerReset last set.
    const bool held = controller && controller->GetActionState("Objectives", KeyPress) != 0.0f;
    if (m.tables_area) m.tables_area->SetVisible(held, !held);
}

// ---- Carried item --------------------------------------------------------------------------------

void ActorHud::MPItem_SetTexture(const char* texture)
{
    // A null name keeps the picture that is already there.
    if (m_mp.item_texture && texture) m_mp.item_texture->SetAttribute("texture", texture);
}

void ActorHud::MPItem_SetTimer(float seconds)
{
    if (!m_mp.item_timer) return;
    char text[32];
    // The hours are left out here, so a long time stays in minutes and seconds.
    FormatClock(text, tvk::hud::ClampToInt(seconds > 0.0f ? seconds : 0.0f), false);
    m_mp.item_timer->SetTextASCII(text, true);
}

void ActorHud::MPItem_SetVisible(bool picture, bool timer)
{
    ShowNow(m_mp.item_texture, picture);
    ShowNow(m_mp.item_timer, timer);
}

void ActorHud::MPItem_AdvanceTime()
{
    // While the score module runs, the item stays as MPItem_SetVisible left it. Otherwise both
    // parts are hidden on each call, and they need another MPItem_SetVisible to come back.
    if (Runs(m_modules[M_MP_SCORE])) return;
    ShowNow(m_mp.item_texture, false);
    ShowNow(m_mp.item_timer, false);
}
