// ActorHud: the text panels: radio panel, subtitles, the two three-line game logs with the chat
// line, use, skip and aim information, the notification box, the level timer and the mini-game
// counter. Most texts stay for a display time and are hidden with their fade when it runs out.
#include <cstdio>
#include <cstring>

#include "actors/ActorGameHost.h"
#include "actors/hud/ActorHud.h"
#include "actors/hud/HudElements.h"
#include "actors/hud/HudText.h"
#include "gui/Gui.h"
#include "gui/GuiArea.h"
#include "gui/GuiEdit.h"
#include "gui/GuiPage.h"
#include "gui/GuiProgress.h"
#include "gui/GuiText.h"
#include "world/World.h"

using tvk::hud::Text16;

namespace {

// How long a log line stays; adding a text to a line starts its time again.
constexpr float kLogLineSeconds = 7.0f;
constexpr float kUseInfoSeconds = 0.5f;
// Titles whose use prompt lasts only while it is set every frame.
constexpr int32_t kFrameUseInfoGame = 1;
// Shorter than a usual frame: at 60 frames per second the first step of about 0.017 already ends
// it, so the text has to be set again every frame to stay.
constexpr float kFrameSeconds = 0.01f;
constexpr float kAimInfoSeconds = 0.05f;
constexpr float kNotificationSeconds = 3.0f;
// These prefixes and prompts are arrays, not pointers, so sizeof gives the prefix length plus the
// closing zero.
const char kRadioPrefix[] = "RADIO: ";
const char kMobilePrefix[] = "MOBILE: ";
const char kTeamPrompt[] = "Team Say> ";
const char kPrompt[] = "Say> ";
// The readout's fixed labels, in the order of MessageElements::esr_label.
const char* const kReadoutLabelNames[5] = {"esr_name_1", "esr_name_2", "esr_name_3", "esr_rack", "too_far"};
// Paired by index with kReadoutLabelNames, so both lists must keep the same order and length.
const char* const kReadoutLabels[5] = {"Name:", "Distance:", "Age:", "Rack:", "Female"};

void SetText16(GuiText* text, const Text16& value, bool safe)
{
    if (text) text->SetTextUNICODE(value.c_str(), safe);
}

// Whether the text begins with the prefix (8-bit characters).
bool StartsWith(const Text16& text, const char* prefix)
{
    const size_t n = std::strlen(prefix);
    if (text.size() < n) return false;
    // The cast to an unsigned byte keeps characters from 0x80 up from being sign-extended into a
    // different 16-bit value.
    for (size_t i = 0; i < n; ++i)
        if (text[i] != wchar16(uint8_t(prefix[i]))) return false;
    return true;
}

// A text that stays for a display time: set, shown at once, its timer started. False without it.
template <class SetText>
bool ShowTimedText(GuiText* text, float& timer, float seconds, SetText set)
{
    // Without the element the timer is left alone and the caller learns from the result not to
    // show anything that belongs to the text.
    if (!text) return false;
    set(*text);
    text->SetVisible(true, false);
    // Setting the text again starts the full time over; it does not add to what is left.
    timer = seconds;
    return true;
}

Text16 FromUnicode(const wchar16* text)
{
    Text16 out;
    // Null gives an empty text, and a longer one is cut at kMaxChars.
    for (const wchar16* c = text; c && *c && out.size() < tvk::hud::kMaxChars; ++c) out.push_back(*c);
    return out;
}

}  // namespace

// ---- Construction and reset -------------------------------------------------------------------

void ActorHud::MessagesInit()
{
    // Looks up the page's elements once. An element the page lacks, or one of another kind than
    // the cast asks for, stays null, and the methods below then leave it out. Page names count
    // from 1, the arrays from 0.
    MessageElements& m = m_messages;
    m.objectives_area = GetArea("objectives_area");
    m.objectives_info = GetArea("objectives_info");
    for (int32_t k = 0; k < 4; ++k) {
        m.objectives_icon[k] = FindArea("objectives_icon%d", k + 1);
        m.objectives_text[k] = FindText("objectives_text%d", k + 1);
    }
    m.pda_area = GetArea("pda_area");
    m.pda_icon = GetArea("pda_icon");
    m.pda_text = dynamic_cast<GuiText*>(GetArea("pda_text"));
    m.subtitles_area = GetArea("subtitles_area");
    m.subtitles_text = dynamic_cast<GuiText*>(GetArea("subtitles_text"));
    static const char* const kLogPatterns[2] = {"game_log_text%d", "game_log2_text%d"};
    for (int32_t log = 0; log < 2; ++log)
        for (int32_t line = 0; line < 3; ++line) m.log_text[log][line] = FindText(kLogPatterns[log], line + 1);
    m.log_edit = dynamic_cast<GuiEdit*>(GetArea("game_log_edit"));
    m.use_icon = GetArea("use_info_icon");
    m.use_progress = dynamic_cast<GuiProgress*>(GetArea("use_info_progress"));
    m.use_text = dynamic_cast<GuiText*>(GetArea("use_info_text"));
    m.aim_info = dynamic_cast<GuiText*>(GetArea("notif_aim_info"));
    m.notification_area = GetArea("TEXT_NOTIFICATIONS");
    m.notification_text = dynamic_cast<GuiText*>(GetArea("text_message"));
    m.esr_info = GetArea("aim_info");
    m.esr = GetArea("esr");
    for (int32_t k = 0; k < 5; ++k) m.esr_label[k] = dynamic_cast<GuiText*>(GetArea(kReadoutLabelNames[k]));
    // The same element as the fourth label, kept under a second name.
    m.esr_rack = m.esr_label[3];
    static const char* const kReadoutTexts[4] = {"esr_text_1", "esr_text_2", "esr_text_3", "esr_text_4"};
    for (int32_t k = 0; k < 4; ++k) m.esr_text[k] = dynamic_cast<GuiText*>(GetArea(kReadoutTexts[k]));
    m.timer_text = dynamic_cast<GuiText*>(GetArea("timer_text"));
    m.minigame_area = GetArea("minigame_counter_area");
    m.minigame_counter = dynamic_cast<GuiText*>(GetArea("minigame_counter"));

    // The lines move while a HUD runs: the first HUD's page places them for every later one.
    for (int32_t log = 0; log < 2; ++log)
        for (int32_t line = 0; line < 3; ++line) {
            GuiText* text = m.log_text[log][line];
            tvk::hud::Show(text, false, false);
            if (!text) continue;
            // LogAddText moves the lines by changing their placement, so a later HUD has to put
            // the first HUD's positions back, or it would start from a rotated order.
            if (s_log_positions_recorded) text->Placement().position = s_log_positions[log][line];
            else s_log_positions[log][line] = text->Placement().position;
        }
    // Set only after both logs are done: set inside the loop, it would make the next line read a
    // position that was not recorded yet.
    s_log_positions_recorded = true;
    HideMessageElements();
    m_objectives_timer = 0.0f;
    for (float(&timers)[3] : m_log_timer)
        for (float& timer : timers) timer = 0.0f;
    MessagesReset();
}

void ActorHud::HideMessageElements()
{
    const MessageElements& m = m_messages;
    // The casts give the list a single element type. Everything here goes without a fade. The log
    // lines, the chat line and the readout are not in the list.
    for (GuiArea* element : {m.objectives_area, m.objectives_info, m.pda_area, m.subtitles_area, m.use_icon,
                             static_cast<GuiArea*>(m.use_progress), static_cast<GuiArea*>(m.use_text), m_skip_text,
                             static_cast<GuiArea*>(m.aim_info), m.notification_area,
                             static_cast<GuiArea*>(m.notification_text), static_cast<GuiArea*>(m.timer_text),
                             m.minigame_area})
        tvk::hud::Show(element, false, false);
    for (int32_t k = 0; k < 4; ++k) {
        tvk::hud::Show(m.objectives_icon[k], false, false);
        tvk::hud::Show(m.objectives_text[k], false, false);
    }
}

void ActorHud::SetReadoutLabels()
{
    for (int32_t k = 0; k < 5; ++k)
        if (m_messages.esr_label[k]) m_messages.esr_label[k]->SetTextASCII(kReadoutLabels[k], true);
}

// A timer at 0 counts as not running, so clearing the timers keeps an earlier text's time from
// hiding a later one. The log's line positions are not touched here.
void ActorHud::MessagesReset()
{
    HideMessageElements();
    m_objectives_timer = 0.0f;
    for (float(&timers)[3] : m_log_timer)
        for (float& timer : timers) timer = 0.0f;
    m_log_next[0] = m_log_next[1] = 0;
    m_use_info_timer = m_skip_timer = m_aim_info_timer = m_notification_timer = 0.0f;
    m_minigame_count = m_minigame_total = 0;
    SetReadoutLabels();
}

// ---- Radio panel and subtitles ----------------------------------------------------------------

void ActorHud::PDA_SetTextUNICODE(const wchar16* text, bool safe)
{
    MessageElements& m = m_messages;
    // The panel is shown even when the page has no text element for it.
    tvk::hud::Show(m.pda_area, true, false);
    if (!m.pda_text) return;
    Text16 shown = FromUnicode(text);
    // The prefix picks the icon and is then cut from the text: "RADIO: Hello" shows "Hello" beside
    // the radio icon. On a page without the icon the prefix stays, so the reader still sees where
    // the message comes from.
    if (m.pda_icon) {
        const char* style = nullptr;
        size_t cut = 0;
        // The closing zero is not part of the prefix, hence the - 1: 7 characters are cut for
        // radio and 8 for mobile.
        if (StartsWith(shown, kRadioPrefix)) style = "pda_icon_radio", cut = sizeof kRadioPrefix - 1;
        else if (StartsWith(shown, kMobilePrefix)) style = "pda_icon_mobile", cut = sizeof kMobilePrefix - 1;
        if (style) {
            m.pda_icon->SetAttribute("style", style);
            shown.erase(0, cut);
        }
        // A text with neither prefix hides the icon left by the message before it.
        tvk::hud::Show(m.pda_icon, style != nullptr, false);
    }
    SetText16(m.pda_text, shown, safe);
}

// The widened text is a temporary that lives until the call returns, so its pointer must not be
// kept beyond that.
void ActorHud::PDA_SetTextASCII(const char* text, bool safe) { PDA_SetTextUNICODE(tvk::hud::Widen(text).c_str(), safe); }

// The id is turned into text first, so that library texts go through the same prefix test.
void ActorHud::PDA_SetTextID(uint32_t id) { PDA_SetTextUNICODE(tvk::hud::LibraryText(id).c_str(), true); }

void ActorHud::PDA_Hide() { tvk::hud::Show(m_messages.pda_area, false, true); }

// Subtitles have no display timer here: they stay until Subtitles_Hide. The page event runs after
// the text is in place, and also when the page has no text element.
void ActorHud::Subtitles_SetTextUNICODE(const wchar16* text, bool safe)
{
    tvk::hud::Show(m_messages.subtitles_area, true, false);
    if (m_messages.subtitles_text) m_messages.subtitles_text->SetTextUNICODE(text, safe);
    RunPageEvent("subtitle_show", nullptr);
}

void ActorHud::Subtitles_SetTextASCII(const char* text, bool safe)
{
    Subtitles_SetTextUNICODE(tvk::hud::Widen(text).c_str(), safe);
}

void ActorHud::Subtitles_SetTextID(uint32_t id) { Subtitles_SetTextUNICODE(tvk::hud::LibraryText(id).c_str(), true); }

void ActorHud::Subtitles_Hide() { tvk::hud::Show(m_messages.subtitles_area, false, true); }

// ---- Game logs --------------------------------------------------------------------------------

GuiText* ActorHud::LogAddText(int32_t log)
{
    // Takes the next line in turn, moves it to the newest place and returns it for the caller to
    // fill. The result is null when the page lacks that line, yet its timer and the turn still
    // advance. The log must be 0 or 1.
    GuiText* const* lines = m_messages.log_text[log];
    const int32_t next = m_log_next[log];
    tvk::hud::Show(lines[next], true, false);
    // The newest line stands where line 3 was laid out; the older ones move up a place.
    VECTOR2 before[3];
    for (int32_t k = 0; k < 3; ++k) before[k] = lines[k] ? lines[k]->Placement().position : VECTOR2(0.0f, 0.0f);
    static constexpr int32_t kTakesPlaceOf[3] = {2, 0, 1};
    // A line moves only if the line whose place it takes exists, since otherwise there is no
    // position to copy.
    for (int32_t k = 0; k < 3; ++k)
        if (lines[k] && lines[kTakesPlaceOf[k]]) lines[k]->Placement().position = before[kTakesPlaceOf[k]];
    m_log_timer[log][next] = kLogLineSeconds;
    m_log_next[log] = (next + 1) % 3;
    return lines[next];
}

void ActorHud::LogSetTextASCII(int32_t log, const char* text, bool safe)
{
    if (GuiText* line = LogAddText(log)) line->SetTextASCII(text, safe);
}

void ActorHud::LogSetTextUNICODE(int32_t log, const wchar16* text, bool safe)
{
    if (GuiText* line = LogAddText(log)) line->SetTextUNICODE(text, safe);
}

void ActorHud::LogSetTextID(int32_t log, uint32_t id)
{
    // Hands over the id itself rather than its text, because LogIsTextID and LogReplaceTextID
    // compare ids.
    if (GuiText* line = LogAddText(log)) line->SetTextID(id);
}

void ActorHud::LogSetTextID2(int32_t log, uint32_t first, uint32_t second)
{
    // Two ids cannot be held as one, so the joined text is written as plain characters.
    if (GuiText* line = LogAddText(log)) line->SetTextUNICODE(tvk::hud::JoinedText(first, second).c_str(), true);
}

bool ActorHud::LogIsTextID(int32_t log, uint32_t id) const
{
    // A faded line can still carry its old id, so only visible lines count.
    for (const GuiText* line : m_messages.log_text[log])
        if (line && line->IsVisible() && line->GetText().text_id == id) return true;
    return false;
}

void ActorHud::LogReplaceTextID(int32_t log, uint32_t old_id, uint32_t new_id)
{
    // Unlike LogIsTextID this also matches hidden lines. It changes the first match in array
    // order, not by age, and neither moves the line nor restarts its time.
    for (GuiText* line : m_messages.log_text[log])
        if (line && line->GetText().text_id == old_id) {
            line->SetTextID(new_id);
            return;
        }
}

void ActorHud::GameLog_AdvanceTime(int32_t log, float dt)
{
    // Tied to one log so that advancing both logs clears the flags once per step and not twice.
    if (log == 0) {
        const World* world = BaseObject::GetWorld();
        if (world && !world->IsSkipingCutscene()) tvk::ActorGameHost::Get().ClearObjectiveFlags();
    }
    // CountDown is true only on the step that reaches 0, so the fade is started once for each
    // text.
    for (int32_t k = 0; k < 3; ++k)
        if (tvk::hud::CountDown(m_log_timer[log][k], dt)) tvk::hud::Show(m_messages.log_text[log][k], false, true);
}

void ActorHud::GameLog_SayBegin(bool team)
{
    GuiEdit* edit = m_messages.log_edit;
    if (!edit) return;
    edit->SetVisible(true, false);
    const char* prompt = team ? kTeamPrompt : kPrompt;
    edit->SetTextASCII(prompt, true);
    // Records the prompt's length, 5 for "Say> " and 10 for "Team Say> ", so that SayEnd can cut
    // the prompt off again.
    edit->SetCharCountSys(int32_t(std::strlen(prompt)));
    // Kept until SayEnd, which is not told who the message is for.
    m_say_to_team = team;
    if (g_gui) g_gui->SetCurrentEdit(edit);
}

void ActorHud::GameLog_SayEnd(bool send)
{
    GuiEdit* edit = m_messages.log_edit;
    if (!edit) return;
    // The chat line is closed and gives up the input whether or not the text is sent.
    edit->SetVisible(false, false);
    // Only this line's own hold on the input is released; another edit that has become current
    // keeps it.
    if (g_gui && g_gui->GetCurrentEdit() == edit) g_gui->SetCurrentEdit(static_cast<GuiEdit*>(nullptr));
    if (!send || edit->GetCharCountEx() < 1) return;
    const GUI_TEXT_STRING& typed = edit->GetText();
    Text16 line = FromUnicode(typed.text.get());
    const size_t prompt = size_t(edit->GetCharCountSys());
    // The prompt goes first and then the caret at the end: "Say> hi" with a caret sends "hi". The
    // cut is limited to the text's length.
    line.erase(0, prompt < line.size() ? prompt : line.size());
    // The empty test has to come first, as back() on an empty text is undefined.
    if (!line.empty() && line.back() == GuiEdit::kCaret) line.pop_back();
    tvk::ActorGameHost::Get().SendChat(tvk::hud::Narrow(line).c_str(), m_say_to_team);
}

// ---- Use, skip and aim information, notification ---------------------------------------------

void ActorHud::UseInfoShowText()
{
    // The common end of the use-text setters, called after the text is written so that the page
    // event finds it in place.
    tvk::hud::Show(m_messages.use_text, true, false);
    UseInfo_OnShow();
}

void ActorHud::UseInfo_SetTextASCII(const char* text, bool safe)
{
    // Without the text element neither the timer nor the page event starts.
    if (!m_messages.use_text) return;
    m_messages.use_text->SetTextASCII(text, safe);
    UseInfoShowText();
}

void ActorHud::UseInfo_SetTextUNICODE(const wchar16* text, bool safe)
{
    if (!m_messages.use_text) return;
    m_messages.use_text->SetTextUNICODE(text, safe);
    UseInfoShowText();
}

void ActorHud::UseInfo_SetTextID(uint32_t id)
{
    if (!m_messages.use_text) return;
    m_messages.use_text->SetTextID(id);
    UseInfoShowText();
}

void ActorHud::UseInfo_SetTextID2(uint32_t first, uint32_t second)
{
    UseInfo_SetTextUNICODE(tvk::hud::JoinedText(first, second).c_str(), true);
}

void ActorHud::UseInfo_OnShow()
{
    const bool every_frame = tvk::ActorGameHost::Get().GetGameNameID() == kFrameUseInfoGame;
    // This one timer covers the icon, the progress bar and the text, so each new text also
    // prolongs the other two.
    m_use_info_timer = every_frame ? kFrameSeconds : kUseInfoSeconds;
    RunPageEvent("interact_show", nullptr);
}

void ActorHud::UseInfo_SetInteractionIcon(const char* style)
{
    GuiArea* icon = m_messages.use_icon;
    if (!icon) return;
    // A null style takes the icon away with a fade and leaves the shared timer running for the
    // text and the bar.
    if (!style) {
        icon->SetVisible(false, true);
        return;
    }
    // If the style cannot be set, the icon and the timer stay as they were.
    if (!icon->SetAttribute("style", style)) return;
    icon->SetVisible(true, false);
    m_use_info_timer = kUseInfoSeconds;
}

void ActorHud::UseInfo_SetProgress(bool visible, float value)
{
    GuiProgress* bar = m_messages.use_progress;
    if (!bar) return;
    // Appears at once and disappears with a fade. The timer is not started here, so the bar goes
    // when the text's or icon's time runs out.
    bar->SetVisible(visible, !visible);
    // A value of -1 leaves the bar's fill unchanged.
    if (value != -1.0f) bar->SetValue(value);
}

bool ActorHud::UseInfo_IsVisible() const { return Runs(m_messages.use_text); }

void ActorHud::UseInfo_AdvanceTime(float dt)
{
    if (!tvk::hud::CountDown(m_use_info_timer, dt)) return;
    tvk::hud::Show(m_messages.use_icon, false, true);
    tvk::hud::Show(m_messages.use_progress, false, true);
    tvk::hud::Show(m_messages.use_text, false, true);
}

void ActorHud::SkipInfo_SetTextASCII(const char* text, bool safe)
{
    // m_skip_text is held as a plain area; if it is not a text element the cast gives null and
    // nothing happens.
    ShowTimedText(dynamic_cast<GuiText*>(m_skip_text), m_skip_timer, kFrameSeconds,
                  [&](GuiText& t) { t.SetTextASCII(text, safe); });
}

void ActorHud::SkipInfo_SetTextUNICODE(const wchar16* text, bool safe)
{
    ShowTimedText(dynamic_cast<GuiText*>(m_skip_text), m_skip_timer, kFrameSeconds,
                  [&](GuiText& t) { t.SetTextUNICODE(text, safe); });
}

void ActorHud::SkipInfo_SetTextID(uint32_t id) { SkipInfo_SetTextUNICODE(tvk::hud::LibraryText(id).c_str(), true); }

void ActorHud::AimInfo_SetTextASCII(const char* text, bool safe)
{
    AimInfo_SetTextUNICODE(tvk::hud::Widen(text).c_str(), safe);
}

void ActorHud::AimInfo_SetTextUNICODE(const wchar16* text, bool safe)
{
    // Outlasts a few frames: with steps of 0.02 the text goes on the third, so setting it now and
    // then is enough to hold it.
    ShowTimedText(m_messages.aim_info, m_aim_info_timer, kAimInfoSeconds,
                  [&](GuiText& t) { t.SetTextUNICODE(text, safe); });
}

void ActorHud::AimInfo_SetTextID(uint32_t id, bool /*unused*/)
{
    ShowTimedText(m_messages.aim_info, m_aim_info_timer, kAimInfoSeconds, [&](GuiText& t) { t.SetTextID(id); });
}

bool ActorHud::AimInfo_IsVisible() const { return Runs(m_messages.aim_info); }

void ActorHud::Notification_SetTextASCII(const char* text, bool safe)
{
    // The box is shown only when its text could be set, so it does not appear empty.
    if (ShowTimedText(m_messages.notification_text, m_notification_timer, kNotificationSeconds,
                      [&](GuiText& t) { t.SetTextASCII(text, safe); }))
        tvk::hud::Show(m_messages.notification_area, true, false);
}

void ActorHud::Notification_SetTextID(uint32_t id)
{
    if (ShowTimedText(m_messages.notification_text, m_notification_timer, kNotificationSeconds,
                      [&](GuiText& t) { t.SetTextID(id); }))
        tvk::hud::Show(m_messages.notification_area, true, false);
}

// ---- Level timer and mini-game counter --------------------------------------------------------

void ActorHud::Timer_Show(bool show)
{
    GuiText* timer = m_messages.timer_text;
    if (!timer) return;
    // Fades both ways. On showing, the highlight and pulse of an earlier countdown are cleared;
    // Timer_AdvanceTime turns them on again if little time is left.
    timer->SetVisible(show, true);
    if (!show) return;
    timer->SetHighlited(false, false);
    timer->SetPulsing(false, false);
}

void ActorHud::Timer_AdvanceTime()
{
    const World* world = BaseObject::GetWorld();
    GuiText* timer = m_messages.timer_text;
    if (!world || !timer) return;
    const float remaining = world->GetTimerTime();
    // Whole seconds within the int range before anything is converted (a timer far in the future
    // or not a number at all still shows digits).
    const int64_t seconds = remaining > 0.0f ? tvk::hud::ClampToInt(remaining) : 0;
    char text[32];
    // 125 seconds give "02:05". Minutes are not limited to two digits: the largest int gives
    // "35791394:07", which still fits the buffer.
    std::snprintf(text, sizeof text, "%02d:%02d", int32_t(seconds / 60), int32_t(seconds % 60));
    tvk::hud::WriteText(timer, text);
    // This only turns the pulse on, so if the remaining time grows again the timer keeps pulsing
    // until Timer_Show(true).
    if (remaining < world->GetTimerPulsingTime()) {
        timer->SetPulsing(true, false);
        timer->SetHighlited(true, false);
    }
}

void ActorHud::MinigameCounterShow(bool visible, int32_t count, int32_t total)
{
    // -1 keeps the stored number, so a caller can update just one of the two, or only the
    // visibility.
    if (count != -1) m_minigame_count = count;
    if (total != -1) m_minigame_total = total;
    if (GuiText* counter = m_messages.minigame_counter) {
        char text[32];
        // A total of 0 means there is none to show: a count of 3 reads "3/10" with a total of 10
        // and "3" without.
        if (m_minigame_total != 0) std::snprintf(text, sizeof text, "%d/%d", m_minigame_count, m_minigame_total);
        else std::snprintf(text, sizeof text, "%d", m_minigame_count);
        counter->SetTextASCII(text, true);
    }
    tvk::hud::Show(m_messages.minigame_area, visible, true);
}
