// ActorHud: the objectives panel. It lists the active objectives and the last completed one; the
// "Objectives" action toggles it, it pops up when an objective changes and closes after its
// display time. The objectives come from the title through the actors' game host.
#include <algorithm>

#include "actors/ActorGameHost.h"
#include "actors/hud/ActorHud.h"
#include "actors/hud/HudElements.h"
#include "actors/hud/HudText.h"
#include "files/TextDatabase.h"
#include "gui/Gui.h"
#include "gui/GuiArea.h"
#include "gui/GuiText.h"
#include "input/GuiController.h"
#include "scene/TrackObject.h"


namespace {

constexpr int32_t kShownObjectives = 4;
constexpr float kToggledSeconds = 3.5f;
constexpr float kChangedSeconds = 10.0f;
// The library text that follows an objective with sub-targets; it holds the count's "%d".
constexpr uint32_t kSubTargetsText = 121000;
constexpr int32_t kChangeWithoutList = 2;

float ActionState(eKeyType type)
{
    csGuiController* controller = g_gui ? g_gui->GetController() : nullptr;
    return controller ? controller->GetActionState("Objectives", type) : 0.0f;
}

// Whether the objective's alternative text and its main text both exist and read the same.
bool AltTextRepeatsText(const ActorHud::HudObjective& objective)
{
    if (objective.alt_text_id == -1 || objective.text_id == -1) return false;
    const uint32_t alt = uint32_t(objective.alt_text_id), main = uint32_t(objective.text_id);
    return TextDatabase::IsText(alt) && TextDatabase::IsText(main) &&
           tvk::hud::LibraryText(alt) == tvk::hud::LibraryText(main);
}

}  // namespace

void ActorHud::Objectives_Hide()
{
    m_objectives_timer = 0.0f;
    tvk::hud::Show(m_messages.objectives_area, false, true);
}

void ActorHud::Objectives_ShowObjective(const HudObjective& objective, int32_t index)
{
    if (index < 0 || index >= kShownObjectives) return;
    GuiArea* icon = m_messages.objectives_icon[index];
    GuiText* text = m_messages.objectives_text[index];
    for (GuiArea* element : {icon, static_cast<GuiArea*>(text)}) {
        if (!element) continue;
        element->SetVisible(true, false);
        element->SetHighlited(!objective.completed, false);
    }
    if (!text) return;
    if (objective.active_sub_targets < 1) {
        text->SetTextID(uint32_t(objective.alt_text_id != -1 ? objective.alt_text_id : objective.text_id));
        return;
    }
    // The library's texts are data: only the count's "%d" is filled in, nothing else is read as a
    // format.
    const std::string format = tvk::hud::Narrow(tvk::hud::LibraryText(uint32_t(objective.text_id))) + " " +
                               tvk::hud::Narrow(tvk::hud::LibraryText(kSubTargetsText));
    const std::string filled = tvk::hud::FillCount(format, objective.active_sub_targets);
    text->SetTextUNICODE(tvk::hud::Widen(filled.c_str()).c_str(), true);
}

void ActorHud::Objectives_ShowList()
{
    HudObjective list[kShownObjectives];
    const int32_t count = tvk::ActorGameHost::Get().GetHudObjectives(list, kShownObjectives);
    if (!m_objectives_not_listed) tvk::hud::Show(m_messages.objectives_info, count > 0, false);
    const int32_t shown = std::clamp(count, 0, kShownObjectives);
    for (int32_t k = 0; k < shown; ++k) Objectives_ShowObjective(list[k], k);
    for (int32_t k = shown; k < kShownObjectives; ++k) {
        tvk::hud::Show(m_messages.objectives_icon[k], false, false);
        tvk::hud::Show(m_messages.objectives_text[k], false, false);
    }
    if (count > 0) m_objectives_not_listed = false;
}

void ActorHud::Objectives_AdvanceTime(float dt)
{
    GuiArea* area = m_messages.objectives_area;
    if (!area) return;
    if (!g_gui || !g_gui->IsLockedControlsTime()) {
        if (!tvk::ActorGameHost::Get().HasObjectivePage() && ActionState(KeyButton) != 0.0f) {
            if (area->IsVisible()) {
                area->SetVisible(false, true);
                m_objectives_timer = 0.0f;
            } else if (!TrackObject::IsCutscene()) {
                area->SetVisible(true, false);
                m_objectives_timer = kToggledSeconds;
            }
        }
        if (ActionState(KeyPress) == 0.0f && tvk::hud::CountDown(m_objectives_timer, dt)) area->SetVisible(false, true);
    }
    Objectives_ShowList();
}

void ActorHud::Objectives_OnObjectiveChanged(const HudObjective& objective, int32_t code)
{
    GuiArea* area = m_messages.objectives_area;
    if (code == kChangeWithoutList || !area) return;
    HudObjective first;
    if (tvk::ActorGameHost::Get().GetHudObjectives(&first, 1) < 1) {
        area->SetVisible(false, true);
        m_objectives_timer = 0.0f;
        return;
    }
    if (!AltTextRepeatsText(objective)) {
        area->SetVisible(true, false);
        m_objectives_timer = kChangedSeconds;
    }
    Objectives_ShowList();
}
