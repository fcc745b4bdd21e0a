// The GUI's input side beyond the message queue: the mouse pointer, the capture of a new key for
// the controls page, the keys bound to actions (for key names in texts), the short lock of
// gameplay input after GUI input, and the tooltip that follows the pointer.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "gui/Gui.h"
#include "gui/GuiButton.h"
#include "gui/GuiEdit.h"
#include "gui/GuiPage.h"
#include "gui/GuiText.h"
#include "gui/GuiTextLayout.h"
#include "input/GuiHost.h"
#include "input/KeyBindings.h"
#include "platform/Clock.h"
#include "platform/InputInterface.h"

namespace {

// Key indices in the same numbering as the typed runs below. None of them falls inside a run, so a
// key is either a command or a character.
constexpr int32_t kEscape = 2;
constexpr int32_t kGrave = 15;
constexpr int32_t kBackspace = 28;
constexpr int32_t kEnter = 55;
constexpr int32_t kLeftShift = 56;
constexpr int32_t kRightShift = 67;
constexpr int32_t kNumpadEnter = 103;

// The characters keys type, unshifted and shifted, from a first key index on (0: nothing).
struct TypedRun {
    int32_t first;
    const char* plain;
    const char* shifted;
};
constexpr TypedRun kTypedRuns[] = {
    {16, "1234567890", "!@#$%^&*()"},
    {26, "-=", "_+"},
    {30, "qwertyuiop", "QWERTYUIOP"},
    {40, "[]\\", ""},
    {44, "asdfghjkl", "ASDFGHJKL"},
    {53, ";'", ":\""},
    {57, "zxcvbnm", "ZXCVBNM"},
    {64, ",./", "<>?"},
    {70, " ", " "},
    {87, "/*-", "/*-"},
    {90, "789456+1230.", "789456+1230."},
};
// Slots 0 to 47, written with two digits in setting names and in the page's text names.
constexpr int32_t kKeyBindingSlots = 48;
constexpr int32_t kSettingLimit = 255;
// The tooltip's text size gets this much room around its laid-out lines.
constexpr float kTooltipWidthMargin = 11.0f;
constexpr float kTooltipHeightMargin = 1.0f;
// Distance in virtual pixels from the target's bottom edge to the tooltip's top.
constexpr float kTooltipGap = 5.0f;
// Height of the box the tip is wrapped in; the tooltip's own height comes from the measured bounds
// instead.
constexpr float kTooltipLayoutHeight = 1000.0f;

// The two characters after the first of a controls button's name ("b07" -> "07"); false for a
// name too short to hold them.
bool BindingNumber(const GuiButton* button, char out[3])
{
    const char* name = button ? button->GetName() : nullptr;
    // Length 3 covers the prefix and both number characters. They are copied unchecked, so a name
    // that is not a number passes too.
    if (!name || std::strlen(name) < 3) return false;
    out[0] = name[1], out[1] = name[2], out[2] = 0;
    return true;
}

void Highlight(GuiPage* page, char prefix, const char* number, bool on)
{
    // Prefix 'a' and number "07" give the area name "a07". A page without that area is left as it
    // is.
    char name[4] = {prefix, number[0], number[1], 0};
    if (GuiArea* area = page->GetArea(name, false)) area->SetHighlited(on, false);
}

// The right and bottom edges are excluded, so a point on the border of two adjoining areas belongs
// to just one of them.
bool InArea(const VECTOR4& r, float x, float y) { return x >= r.x && x < r.z && y >= r.y && y < r.w; }

}  // namespace

// ---- Mouse -------------------------------------------------------------------------------------

void Gui::SetPhysicalMousePosition(int32_t dx, int32_t dy)
{
    // The pointer is kept in physical pixels and moved by relative steps: at 1900 on a 1920 wide
    // screen, a step of 50 stops at 1920.
    m_mouse_x = std::clamp(m_mouse_x + float(dx), 0.0f, float(m_physical_width));
    m_mouse_y = std::clamp(m_mouse_y + float(dy), 0.0f, float(m_physical_height));
    // The scale is physical pixels per virtual pixel, so 960 at scale 1.5 becomes 640. A scale of
    // zero gives 0 instead of a division by zero.
    m_virtual_mouse_x = m_scale_x > 0.0f ? m_mouse_x / m_scale_x : 0.0f;
    m_virtual_mouse_y = m_scale_y > 0.0f ? m_mouse_y / m_scale_y : 0.0f;
    ComputeTransformedMousePosition();
}

void Gui::GetVirtualMousePosition(float& x, float& y) const
{
    // Without a page the position reads as the top left corner.
    if (!m_current) {
        x = y = 0.0f;
        return;
    }
    // The standard pages lie on the camera animation's plane.
    const bool on_plane = m_camera_playing && m_current->GetLayer() == 1;
    x = on_plane ? m_transformed_mouse_x : m_virtual_mouse_x;
    y = on_plane ? m_transformed_mouse_y : m_virtual_mouse_y;
}

// ---- Edit fields -------------------------------------------------------------------------------

char Gui::TypedCharacter(int32_t key, bool shift)
{
    // Finds the run holding the key and indexes its table: key 31 lies in the run from 30, offset
    // 1, and types 'w', or 'W' with shift. A key outside the runs gives 0.
    for (const TypedRun& run : kTypedRuns) {
        const size_t count = std::strlen(run.plain);
        if (key < run.first || key >= run.first + int32_t(count)) continue;
        const size_t at = size_t(key - run.first);
        const char* table = shift ? run.shifted : run.plain;
        // The range test above used the plain table's length, so the chosen table needs its own
        // bounds check.
        return at < std::strlen(table) ? table[at] : 0;
    }
    return 0;
}

bool Gui::SetCurrentEdit(GuiEdit* edit)
{
    // Selecting the field that is already current changes nothing; going on would restart the
    // input and play the sounds again.
    if (edit == m_current_edit) return false;
    if (GuiEdit* old = m_current_edit) {
        // The caret is a real character in the field's text, so it must leave the old field before
        // the new one gets its own. A null `edit` just ends the input.
        old->RemoveChar(char(GuiEdit::kCaret));
        EditKeyEventCallbackEnd(old);
    }
    m_current_edit = edit;
    if (edit) {
        edit->InsertChar(char(GuiEdit::kCaret));
        EditKeyEventCallbackBegin(edit);
    }
    return true;
}

bool Gui::SetCurrentEdit(const char* name)
{
    // An area of another type or an unknown name gives null, and the field being edited then stays
    // current.
    GuiEdit* edit = m_current ? dynamic_cast<GuiEdit*>(m_current->GetArea(name, false)) : nullptr;
    return edit && SetCurrentEdit(edit);
}

void Gui::EditKeyEventCallbackBegin(GuiEdit*)
{
    // From here until the matching end call, keys reach the edit field through this callback.
    if (InputInterface* input = tvk::GuiHost::Get().GetInputInterface()) input->AddCallback(&EditKeyEventCallback);
    // Shift starts as released; only shift events arriving after this point change it.
    m_edit_shift = false;
    m_menu_mouse = false;
    PlayMenuSound(kSoundSelection);
}

void Gui::EditKeyEventCallbackEnd(GuiEdit*)
{
    if (InputInterface* input = tvk::GuiHost::Get().GetInputInterface()) input->RemoveCallback(&EditKeyEventCallback);
    m_edit_shift = true;
    m_menu_mouse = true;
    PlayMenuSound(kSoundSelection);
}

void Gui::EditKeyEventCallback(int32_t key, bool pressed)
{
    // The callback carries no object, so it finds the GUI and its field through the global.
    Gui* gui = g_gui;
    GuiEdit* edit = gui ? gui->m_current_edit : nullptr;
    if (!edit) return;
    switch (key) {
    case kEscape:
        if (pressed) {
            // Ending the input first takes out the caret and the callback, so the field's handler
            // sees its plain text and may select another field. `edit` keeps the field, as
            // `m_current_edit` is null by then. The cast picks the overload that takes a field,
            // not a name.
            gui->SetCurrentEdit(static_cast<GuiEdit*>(nullptr));
            edit->OnEventBack();
        }
        break;
    case kBackspace:
        if (pressed && edit->RemoveChar(0)) gui->PlayMenuSound(kSoundPress);
        break;
    case kEnter:
    case kNumpadEnter:
        // With fewer characters than the field's minimum, Enter is ignored and editing goes on.
        if (pressed && edit->GetCharCountEx() >= edit->GetCharCountMin()) {
            gui->SetCurrentEdit(static_cast<GuiEdit*>(nullptr));
            edit->OnEventAccept();
        }
        break;
    case kLeftShift:
    // The flag follows press and release alike, while the other keys act on the press only.
    case kRightShift: gui->m_edit_shift = pressed; break;
    default:
        if (!pressed) break;
        // Keys without a character, and characters the field refuses, make no sound.
        if (const char c = TypedCharacter(key, gui->m_edit_shift); c && edit->InsertChar(c)) gui->PlayMenuSound(kSoundPress);
        break;
    }
    // The key does not also navigate the page this frame.
    gui->m_message_processing = false;
}

// ---- Key capture of the controls page ----------------------------------------------------------

void Gui::ControlsKeyEventCallbackBegin(GuiPage* page, GuiButton* button)
{
    // Button "b07" lights up areas "a07" and "t07" while the capture waits. The capture starts
    // even if no number can be read, just without the highlight.
    char number[3];
    if (page && BindingNumber(button, number)) {
        Highlight(page, 'a', number, true);
        Highlight(page, 't', number, true);
    }
    if (InputInterface* input = tvk::GuiHost::Get().GetInputInterface()) input->AddCallback(&ControlsKeyEventCallback);
    m_menu_mouse = false;
    if (m_menu_sound) m_pending_sounds |= kSoundSelection;
}

void Gui::ControlsKeyEventCallbackEnd(GuiPage*, GuiButton*)
{
    // Only the callback and the mouse are restored here; the key callback clears the highlights
    // itself before it calls this.
    if (InputInterface* input = tvk::GuiHost::Get().GetInputInterface()) input->RemoveCallback(&ControlsKeyEventCallback);
    m_menu_mouse = true;
    if (m_menu_sound) m_pending_sounds |= kSoundSelection;
}

void Gui::ControlsKeyEventCallback(int32_t key, bool pressed)
{
    Gui* gui = g_gui;
    GuiPage* page = gui ? gui->m_current : nullptr;
    GuiButton* button = page ? page->GetCurrentButton() : nullptr;
    tvk::GuiHost& host = tvk::GuiHost::Get();
    char number[3];
    // The slot comes from the page's current button, so that button must stay current while a key
    // is awaited.
    if (!button || !host.HasPlayerData() || !BindingNumber(button, number)) return;
    // Releases and these two keys are passed over, and the capture goes on waiting.
    if (!pressed || key == kGrave || key == kEnter) return;
    char setting[32];
    std::snprintf(setting, sizeof setting, "key_binding_%s", number);
    // Escape skips the storing and goes straight to the end of the capture, so the old binding
    // stays.
    if (key != kEscape) {
        const auto names = InputInterface::GetKeyNames();
        const char* name = key >= 0 && size_t(key) < names.size() ? names[size_t(key)].name : nullptr;
        // The setting holds the key's name, not its index. If there is no name or the host refuses
        // it, the capture and its highlights stay on and another key can be pressed.
        if (!name || !host.SetPlayerSetting(0, setting, name)) return;
    }
    Highlight(page, 'a', number, false);
    Highlight(page, 't', number, false);
    if (key != kEscape) {
        // All slots are read back, so the page shows what the host now holds and not just the slot
        // written. Slot 7 goes from "key_binding_07" to text "t07"; a slot that cannot be read
        // keeps its text.
        for (int32_t slot = 0; slot < kKeyBindingSlots; ++slot) {
            char value[kSettingLimit + 1] = {};
            std::snprintf(setting, sizeof setting, "key_binding_%02d", slot);
            if (!host.GetPlayerSetting(0, setting, value, kSettingLimit)) continue;
            char text_name[8];
            std::snprintf(text_name, sizeof text_name, "t%02d", slot);
            if (GuiText* text = dynamic_cast<GuiText*>(page->GetArea(text_name, false))) text->SetTextASCII(value, true);
        }
    }
    gui->ControlsKeyEventCallbackEnd(page, button);
    gui->m_message_processing = false;
}

// ---- Key names ---------------------------------------------------------------------------------

int32_t Gui::GetKeyIndexActor(int32_t schema, const char* action) const
{
    // The binding sections lie in one array: 0 to 5 for these actions, 6 to 11 for the weapon
    // lookup and 12 to 14 for the GUI lookup. An index outside the range gives -1.
    return schema >= 0 && schema < 6 ? tvk::KeyOfAction(m_key_bindings[schema], action) : -1;
}

int32_t Gui::GetKeyIndexWeapon(int32_t schema, const char* action) const
{
    return schema >= 0 && schema < 6 ? tvk::KeyOfAction(m_key_bindings[schema + 6], action) : -1;
}

int32_t Gui::GetKeyIndexGui(int32_t schema, const char* action) const
{
    // The GUI has three sections, shared by the schemas in turn: schema 4 uses section 13.
    return schema >= 0 && schema < kKeyBindingSections ? tvk::KeyOfAction(m_key_bindings[schema % 3 + 12], action)
                                                       : -1;
}

// ---- Gameplay lock -----------------------------------------------------------------------------

bool Gui::IsLockedControlsTime()
{
    const uint32_t now = tvk::platform::TickMs();
    // Each call made while a page or field is open pushes the deadline on, so the lock runs out
    // `kControlsLockMs` after the last such call.
    if (m_current || m_current_edit) m_controls_locked_until = now + kControlsLockMs;
    // The signed difference keeps the comparison right when the 32-bit tick count wraps: with now
    // at 0xFFFFFFF0 and the deadline at 5 it is -21, still locked.
    return int32_t(now - m_controls_locked_until) < 0;
}

// ---- Tooltip -----------------------------------------------------------------------------------

GuiArea* Gui::GetTooltipTarget(GuiPage* page, float x, float y) const
{
    if (!page) return nullptr;
    // Areas come before buttons, and the first hit in array order wins.
    for (const auto& area : page->GetAreaArray())
        if (GuiArea* found = GetTooltipTarget(area.get(), x, y)) return found;
    for (const auto& button : page->GetButtonArray())
        if (GuiArea* found = GetTooltipTarget(button.get(), x, y)) return found;
    return nullptr;
}

GuiArea* Gui::GetTooltipTarget(GuiArea* area, float x, float y) const
{
    // An invisible element hides the tips of everything inside it.
    if (!area || !area->IsVisible()) return nullptr;
    // An element's own tip wins over those of its children. Children are searched even when the
    // pointer is outside this element, so they may reach beyond its rectangle.
    if (area->GetTooltipText().HasText() && InArea(area->GetCurrentQuad(), x, y)) return area;
    for (const auto& child : area->GetAreaArray())
        if (GuiArea* found = GetTooltipTarget(child.get(), x, y)) return found;
    for (const auto& button : area->GetButtonArray())
        if (GuiArea* found = GetTooltipTarget(button.get(), x, y)) return found;
    return nullptr;
}

void Gui::UpdateTooltip(float dt)
{
    if (!m_tooltip_area || !m_tooltip_text || !m_current) return;
    // Runs before the search for a target, so the tooltip's time also advances while there is
    // none.
    m_tooltip_area->AdvanceTime(dt);
    float x = 0.0f, y = 0.0f;
    GetVirtualMousePosition(x, y);
    GuiArea* target = GetTooltipTarget(m_current, x, y);
    if (!target) {
        // Hidden once, on the frame the target is lost, not again on each frame without one.
        if (m_tooltip_target) m_tooltip_area->SetVisible(false, true);
        m_tooltip_target = nullptr;
        return;
    }
    GuiPlacement& area = m_tooltip_area->Placement();
    // Text and size are worked out only when the target changes; the position below is renewed on
    // every call, so it follows a moving target.
    if (target != m_tooltip_target) {
        m_tooltip_target = target;
        m_tooltip_area->SetVisible(true, true);
        std::vector<GUI_TEXT> lines;
        std::vector<GUI_ICON> icons;
        VECTOR4 bounds;
        GUI_FONT* font = m_tooltip_text->GetFont();
        // The tip must be measured with the glyphs of the text's own font, or with the canvas's
        // default ones if that font has no cache.
        const CharManager* glyphs = font && font->cache ? font->cache.get() : m_canvas->DefaultGlyphs();
        const GUI_TEXT_STRING& tip = target->GetTooltipText();
        const float size = guiResolveFontHeight(m_tooltip_text->GetCurrentQuad(), m_tooltip_text->GetFontSize());
        guiWrapMultiLine(lines, icons, tip.text.get(), glyphs, 0, VECTOR4(0.0f, 0.0f, m_tooltip_wrap, kTooltipLayoutHeight),
                         size, &bounds);
        // Only the bounds are wanted here, so the laid-out lines and icons are released at once.
        guiWrapRelease(lines, icons);
        GuiPlacement& text = m_tooltip_text->Placement();
        // Bounds of 200 by 30 give a text size of 211 by 31.
        text.size = VECTOR2(bounds.z - bounds.x + kTooltipWidthMargin, bounds.w - bounds.y + kTooltipHeightMargin);
        // Mask 0 means plain pixels; a unit left over from the page's own size would rescale the
        // measured value.
        text.size_mask = 0;
        m_tooltip_text->SetTextUNICODE(tip.text.get(), tip.safe);
        // If text and box are separate, the box adds the text's inset on both sides: 211 by 31
        // with an inset of 8 and 4 gives 227 by 39. If they are the same element, it already has
        // its size.
        if (m_tooltip_text != m_tooltip_area) {
            const VECTOR2 inset(text.position.x != kGuiUnset ? text.position.x : 0.0f,
                                text.position.y != kGuiUnset ? text.position.y : 0.0f);
            area.size = VECTOR2(text.size.x + 2.0f * inset.x, text.size.y + 2.0f * inset.y);
            area.size_mask = 0;
        }
    }
    const VECTOR4& quad = target->GetCurrentQuad();
    const float w = area.size.x, h = area.size.y;
    float tx = quad.x;
    // Keeps the right edge on the screen: a 227 wide box at 1200 on a 1280 wide screen moves to
    // 1053.
    if (tx + w > m_virtual_width) tx = m_virtual_width - w;
    float ty = quad.w + kTooltipGap;
    if (ty < 0.0f) ty = 0.0f;
    else if (ty + h > kVirtualHeight) ty = kVirtualHeight - h;
    // Stored as plain pixel offsets from the parent's left and top, which is what mask 0 stands
    // for.
    area.position = VECTOR2(tx, ty);
    area.position_mask = 0;
}
