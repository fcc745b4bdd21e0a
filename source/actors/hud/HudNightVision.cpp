// ActorHud: night vision, a rechargeable resource. While it is on the renderer's vision filter is
// on and a mask covers the screen; a bar shows the charge. A capacity of 0 is permanent night
// vision (no overlay, cannot be switched off), -1 none at all.
#include <cmath>

#include "actors/ActorController.h"
#include "actors/BaseActor.h"
#include "actors/hud/ActorHud.h"
#include "actors/hud/HudElements.h"
#include "gui/GuiArea.h"
#include "gui/GuiProgress.h"
#include "platform/Clock.h"
#include "render/Renderer.h"


namespace {

constexpr float kFullCharge = 30.0f;
// Charge gained per second while off.
constexpr float kRefillRate = 4.0f;
// The part of the capacity that must be charged to switch on; at or below it the bar blinks.
constexpr float kLowCharge = 0.3f;
constexpr uint32_t kAreaOnColor = 0xffffffffu;
constexpr uint32_t kAreaOffColor = 0x80ffffffu;
constexpr uint32_t kBarColor = 0x80ffffffu;
constexpr uint32_t kBarBlinkColor = 0x00ffffffu;
// The bar blinks with this bit of the millisecond tick (every 256 ms).
constexpr uint32_t kBlinkBit = 0x100u;
constexpr uint32_t kSoundOn = 0;
constexpr uint32_t kSoundOff = 1;

void SetVisionFilter(float value)
{
    if (g_renderer) g_renderer->SetVisionFilterParam(value);
}

void SetAreaColor(GuiArea* area, uint32_t argb)
{
    if (area) area->SetColor(argb);
}

}  // namespace

void ActorHud::VisionInit()
{
    m_night_vision_mask = GetArea("night_vision_mask");
    m_night_vision_bar = dynamic_cast<GuiProgress*>(GetArea("night_vision_progress"));
    m_night_vision_area = GetArea("night_vision_area");
    m_hs_scope = GetArea("huntersense_scope");
    for (int32_t k = 0; k < kHunterSenseMasks; ++k) {
        m_hs_mask[k] = FindArea("hs_mask_%d", k);
        m_hs_mask_color[k] = tvk::hud::PageColor(m_hs_mask[k]);
    }
    static const char* const kPatterns[2][2] = {{"bracket%d_add", "bracket%d_mul"},
                                                {"fbracket%d_add", "fbracket%d_mul"}};
    for (int32_t fake = 0; fake < 2; ++fake) {
        // The colours come from the first pair of the page, whether or not it is complete.
        m_hs_bracket_color[fake][0] = tvk::hud::PageColor(FindArea(kPatterns[fake][0], 1));
        m_hs_bracket_color[fake][1] = tvk::hud::PageColor(FindArea(kPatterns[fake][1], 1));
        m_bracket_count[fake] = 0;
        for (int32_t n = 1; n <= kBracketPairs; ++n) {
            const tvk::hud::BracketPair pair{FindArea(kPatterns[fake][0], n), FindArea(kPatterns[fake][1], n)};
            if (pair.add && pair.mul) m_brackets[fake][m_bracket_count[fake]++] = pair;
        }
    }
    m_hs_intensity = 0.0f;
    VisionReset();
}

void ActorHud::VisionReset()
{
    for (GuiArea* element : {m_night_vision_mask, static_cast<GuiArea*>(m_night_vision_bar), m_night_vision_area})
        tvk::hud::Show(element, false, false);
    m_night_vision_capacity = kFullCharge;
    m_night_vision_charge = kFullCharge;
    m_night_vision_on = false;
    RestoreMaskColors();
    m_hs_phase = 0.0f;
    for (VECTOR2& offset : m_hs_offset) offset = VECTOR2(0.0f, 0.0f);
}

void ActorHud::PlayHudSound(uint32_t index)
{
    if (ActorController* controller = m_owner ? m_owner->GetControllerActor() : nullptr)
        controller->PlayHudSound(index);
}

void ActorHud::NightVision_SwitchOff(bool play_sound)
{
    m_night_vision_on = false;
    tvk::hud::Show(m_night_vision_mask, false, true);
    SetAreaColor(m_night_vision_area, kAreaOffColor);
    SetVisionFilter(0.0f);
    if (play_sound) PlayHudSound(kSoundOff);
}

void ActorHud::NightVision_Set(float capacity)
{
    // Scripts and saves hand the value over: anything but a number would poison the charge.
    if (!std::isfinite(capacity)) return;
    const float previous = m_night_vision_capacity;
    m_night_vision_capacity = capacity;
    m_night_vision_charge = capacity;
    if (capacity == 0.0f) {
        for (GuiArea* element : {m_night_vision_mask, static_cast<GuiArea*>(m_night_vision_bar), m_night_vision_area})
            tvk::hud::Show(element, false, true);
        SetAreaColor(m_night_vision_area, kAreaOnColor);
        m_night_vision_on = true;
        SetVisionFilter(1.0f);
    } else if (capacity == -1.0f && m_night_vision_on) {
        NightVision_SwitchOff(previous != 0.0f);
    }
}

bool ActorHud::NightVision_TurnOn(bool on, bool play_sound)
{
    if (m_night_vision_capacity == 0.0f && !on) return true;
    if (m_night_vision_capacity == -1.0f && on) return false;
    if (!on) {
        if (m_night_vision_on) NightVision_SwitchOff(play_sound);
        return false;
    }
    if (m_night_vision_on) return true;
    if (m_night_vision_charge < kLowCharge * m_night_vision_capacity) return false;
    m_night_vision_on = true;
    if (m_night_vision_capacity != 0.0f) {
        for (GuiArea* element : {m_night_vision_mask, static_cast<GuiArea*>(m_night_vision_bar), m_night_vision_area})
            tvk::hud::Show(element, true, true);
        SetAreaColor(m_night_vision_area, kAreaOnColor);
    }
    SetVisionFilter(1.0f);
    if (play_sound) PlayHudSound(kSoundOn);
    return true;
}

void ActorHud::NightVision_AdvanceTime(float dt)
{
    if (!m_night_vision_on && m_night_vision_charge < m_night_vision_capacity) {
        m_night_vision_charge += kRefillRate * dt;
        if (m_night_vision_charge >= m_night_vision_capacity) {
            m_night_vision_charge = m_night_vision_capacity;
            tvk::hud::Show(m_night_vision_bar, false, true);
            tvk::hud::Show(m_night_vision_area, false, true);
        }
    }
    if (m_night_vision_on) {
        m_night_vision_charge -= dt;
        if (m_night_vision_charge <= 0.0f) {
            m_night_vision_charge = 0.0f;
            if (m_night_vision_capacity != 0.0f) NightVision_SwitchOff(true);
        }
    }
    // Permanent night vision hides the bar, so its fill is never computed against a capacity of 0.
    if (!Runs(m_night_vision_bar) || m_night_vision_capacity == 0.0f) return;
    const float fill = std::floor(10.0f * m_night_vision_charge / m_night_vision_capacity + 0.5f) * 0.1f;
    m_night_vision_bar->SetValue(fill);
    const bool blink = fill <= kLowCharge && (tvk::platform::TickMs() & kBlinkBit) != 0;
    m_night_vision_bar->SetColor(blink ? kBarBlinkColor : kBarColor);
}
