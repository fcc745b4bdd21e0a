// ActorHud: the boss health bar: one chosen actor's health, a flash on each hit and an icon by the
// kind of boss. The bar holds the boss by its liveness handle: a boss deleted while shown hides
// the bar instead of being read after it is freed.
#include <algorithm>

#include "actors/BaseActor.h"
#include "actors/hud/ActorHud.h"
#include "actors/hud/HudHost.h"
#include "actors/hud/HudPlace.h"
#include "gui/GuiProgress.h"
#include "objects/ObjectTypes.h"
#include "world/World.h"

using namespace tvk::hud;

namespace {

// Animals' name ids that have a boss icon of their own.
constexpr int32_t kBearNameId = 6021;
constexpr int32_t kHyenaNameId = 3333;
constexpr int32_t kRhinoNameId = 2222;
constexpr float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr float kLightGrey[4] = {0.8f, 0.8f, 0.8f, 1.0f};

const char* BossIconStyle(BaseActor* actor)
{
    if (!actor) return nullptr;
    if (actor->GetType() == OT_ACTOR) return "defence_boss_icon_kovrel";
    if (actor->GetType() != OT_ANIMAL) return nullptr;
    switch (tvk::HudHost::Get().GetAnimalNameID(actor)) {
    case kBearNameId: return "boss_icon_bear";
    case kHyenaNameId: return "boss_icon_hyena";
    case kRhinoNameId: return "boss_icon_rhino";
    default: return nullptr;
    }
}

// `page` moved towards `target` (r, g, b, a in 0 .. 1) by `pulse`, per channel including alpha.
uint32_t Towards(uint32_t page, const float (&target)[4], float pulse)
{
    const int32_t shifts[4] = {16, 8, 0, 24};
    uint32_t out = 0;
    for (int32_t c = 0; c < 4; ++c) {
        const float from = float((page >> shifts[c]) & 0xffu) / 255.0f;
        const float value = std::clamp(from + (target[c] - from) * pulse, 0.0f, 1.0f);
        out |= uint32_t(value * 255.0f + 0.5f) << shifts[c];
    }
    return out;
}

}  // namespace

BaseActor* ActorHud::GetBossHealthActor() const
{
    return m_boss && tvk::ScriptHandleRegistry::IsAlive(m_boss_handle) ? m_boss : nullptr;
}

void ActorHud::ShowBossHealth(BaseActor* actor)
{
    Fade(m_boss_area, true);
    RestoreBossColors();
    m_boss_pulse = 0.0f;
    m_boss = actor;
    m_boss_handle = actor ? actor->GetScriptHandle() : tvk::ScriptHandle();
    if (const char* style = BossIconStyle(actor)) {
        Fade(m_boss_icon, true);
        Style(m_boss_icon, style);
    } else {
        Fade(m_boss_icon, false);
    }
    RunPageEvent("boss_health_show", nullptr);
}

void ActorHud::HideBossHealth()
{
    Fade(m_boss_area, false);
    Fade(m_boss_icon, false);
    m_boss = nullptr;
    m_boss_handle = tvk::ScriptHandle();
    RunPageEvent("boss_health_hide", nullptr);
}

void ActorHud::BossHealth_AdvanceTime(float dt)
{
    if (!m_boss_bar || !m_boss) return;
    BaseActor* boss = GetBossHealthActor();
    if (!boss || boss->IsDead() || boss->GetHealth() < 0.0f) {
        HideBossHealth();
        return;
    }
    const float base = boss->GetBaseHealth();
    const float ratio = base > 0.0f ? std::clamp(boss->GetHealth() / base, 0.0f, 1.0f) : 0.0f;
    if (m_boss_bar->GetValue() > ratio) RunPageEvent("boss_health_hit", nullptr);
    m_boss_bar->SetValue(ratio);
    if (m_boss_pulse > 0.0f) {
        // The flash lasts a second of real time, also in slow motion.
        World* world = BaseObject::GetWorld();
        const float scale = world ? world->GetTimeScale() : 1.0f;
        m_boss_pulse = std::max(0.0f, m_boss_pulse - (scale != 0.0f ? dt / scale : dt));
    }
    m_boss_bar->SetColor_h(Towards(m_boss_colors[1], kWhite, m_boss_pulse));
    m_boss_bar->SetColor(Towards(m_boss_colors[0], kLightGrey, m_boss_pulse));
}
