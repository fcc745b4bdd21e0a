// ActorHud: the compass bar (the heading strip, the primary objective's bearing, distance and
// height hint) and the construction and reset of the compass, damage-bar, boss and marker modules.
#include <cfloat>
#include <cmath>

#include "actors/hud/ActorHud.h"
#include "actors/hud/HudHost.h"
#include "actors/hud/HudPlace.h"
#include "actors/hud/HudProjection.h"
#include "gui/GuiPage.h"
#include "gui/GuiProgress.h"
#include "gui/GuiText.h"

using namespace tvk::hud;

namespace {

constexpr float kRadiansPerDegree = 0.017453293f;
constexpr float kDegreesPerRadian = 57.29578f;
// Seeds the nearest-target search, so a target at this distance or farther counts as none.
constexpr float kNoTarget = 1000000.0f;
// Marks a shown angle as not yet set; the next step then starts at the true angle instead of
// gliding to it.
constexpr float kUnset = FLT_MAX;
// The star moves out from the centre as the target gets nearer than this.
constexpr float kStarRange = 50.0f;
// The star's offset at kStarRange or beyond: 25 units gives -0.47 * 25 / 50 = -0.235, and distance
// 0 gives 0.
constexpr float kStarReach = -0.47f;
// The strip's texture: eight rows of 45 degrees, each showing this much of its width.
constexpr float kStripWidth = 0.4375f;
constexpr float kStripLeft = 0.06640625f;
// Right minus left is kStripWidth, so sliding by a whole fraction moves the window exactly one
// width along.
constexpr float kStripRight = 0.50390625f;
constexpr float kStripRow = 0.125f;

// The angle moved by whole turns to lie within half a turn of `shown`.
float Near(float angle, float shown)
{
    // With shown 3.1 and angle -3.1 the gap is 6.2, over half a turn, so the result is about 3.18
    // and the move is short. One turn at most is added or taken away, so the inputs must be less
    // than one and a half turns apart.
    if (angle - shown > tvk::kPi) return angle - tvk::kTwoPi;
    if (shown - angle > tvk::kPi) return angle + tvk::kTwoPi;
    return angle;
}


}  // namespace

// ---- Construction and reset -------------------------------------------------------------------

void ActorHud::ResetCompassStatics()
{
    // Clearing the flag makes the next CompassFind read the positions from its page again.
    s_compass_positions_taken = false;
    s_compass_icon_position = VECTOR2(0.0f, 0.0f);
    s_compass_text_position = VECTOR2(0.0f, 0.0f);
    for (float& phase : s_red_cross_phase) phase = 0.0f;
}

void ActorHud::CompassFind()
{
    // Set before the page test, so the angles start unset even without a page.
    m_shown_heading = kUnset;
    m_shown_bearing = kUnset;
    if (!m_page) return;
    for (int32_t k = 0; k < 4; ++k) m_compass_segment[k] = FindArea("compass_bar_area%d", k + 1);
    m_compass_icon = m_page->GetArea("compass_bar_icon", false);
    m_compass_text = m_page->GetText("compass_bar_text");
    m_compass_back = m_page->GetArea("compass_bar_back", false);
    m_compass_star = m_page->GetArea("compass_bar_star", false);
    // The first HUD keeps the page's own positions: a later HUD must not take the ones an earlier
    // HUD moved the elements to.
    if (!s_compass_positions_taken) {
        s_compass_positions_taken = true;
        s_compass_icon_position = PlacedAt(m_compass_icon);
        s_compass_text_position = PlacedAt(m_compass_text);
    }
    m_compass_icon_position = s_compass_icon_position;
    m_compass_text_position = s_compass_text_position;

    // The page numbers its elements from 1, the arrays from 0.
    for (int32_t k = 0; k < kDamageBars; ++k) m_damage_bar[k] = FindArea("damage_bars_area%d", k + 1);
    m_boss_area = m_page->GetArea("boss_health_area", false);
    m_boss_bar = m_page->GetProgress("boss_health_progress_bar");
    m_boss_icon = m_page->GetArea("boss_icon", false);
    for (int32_t k = 0; k < kTargetMarkers; ++k) {
        m_target_icon[k] = FindArea("targets_icon%d", k + 1);
        m_target_text[k] = FindText("targets_text%d", k + 1);
    }
}

// Runs after CompassFind, which supplies the elements, and before anything that calls
// RestoreBossColors, which writes back the colours saved here.
void ActorHud::CompassSetUp()
{
    for (int32_t k = 0; k < kTargetMarkers; ++k) {
        ShowNow(m_target_icon[k], false);
        ShowNow(m_target_text[k], false);
    }
    for (GuiArea* bar : m_damage_bar) ShowNow(bar, false);
    ShowNow(m_boss_area, false);
    if (m_boss_bar) {
        // Index 0 goes with SetColor and 1 with SetColor_h; BossHealth_AdvanceTime blends its
        // flash from these two, so they must be read before a flash tints the bar.
        m_boss_colors[0] = m_boss_bar->GetColor();
        m_boss_colors[1] = m_boss_bar->GetColor_h();
    }
}

// Takes the hit flash off the bar. HideBossHealth leaves the tint as it is, so ShowBossHealth
// calls this before the bar is used for the next boss.
void ActorHud::RestoreBossColors()
{
    if (!m_boss_bar) return;
    m_boss_bar->SetColor(m_boss_colors[0]);
    m_boss_bar->SetColor_h(m_boss_colors[1]);
}

void ActorHud::CompassReset()
{
    for (int32_t k = 0; k < kTargetMarkers; ++k) {
        ShowNow(m_target_icon[k], false);
        ShowNow(m_target_text[k], false);
    }
    for (int32_t k = 0; k < kDamageBars; ++k) {
        ShowNow(m_damage_bar[k], false);
        m_damage_timer[k] = 0.0f;
        m_damage_source[k] = VECTOR3(0.0f, 0.0f, 0.0f);
    }
    // From here the smoothing state is cleared too: leftover steps would push the strip on after
    // the reset.
    m_next_damage_bar = 0;
    m_compass_rotation = 0.0f;
    m_heading_step = 0.0f;
    m_bearing_step = 0.0f;
    m_shown_heading = kUnset;
    m_shown_bearing = kUnset;
    // The pointer and its handle are cleared together, since GetBossHealthActor tests one to vouch
    // for the other.
    m_boss = nullptr;
    m_boss_handle = tvk::ScriptHandle();
    m_boss_pulse = 0.0f;
    ShowNow(m_boss_area, false);
    ShowNow(m_boss_icon, false);
    RestoreBossColors();
}

// ---- Compass ------------------------------------------------------------------------------------

void ActorHud::CompassBar_SetRotation(float degrees) { m_compass_rotation = degrees * kRadiansPerDegree; }

// The offset is held in radians because CompassBar_AdvanceTime subtracts it from an atan2 result.
float ActorHud::CompassBar_GetRotation() const { return m_compass_rotation * kDegreesPerRadian; }

// `distance` is both input and output: the caller seeds it, and a target replaces the result when
// strictly nearer. Calls in a row therefore keep the nearest, and a null target changes nothing.
void ActorHud::CompassBar_GetNearestPositionAndDistance(TransformObject* target, VECTOR3& position,
                                                        float& distance) const
{
    if (!target) return;
    const VECTOR3 point = TargetPoint(target);
    const float d = mtLength(point - m_owner_position);
    if (d < distance) {
        position = point;
        distance = d;
    }
}

void ActorHud::CompassBar_AdvanceTime(float dt)
{
    if (!m_owner) return;
    float distance = kNoTarget;
    VECTOR3 point(0.0f, 0.0f, 0.0f);
    BaseObject* primary = tvk::HudHost::Get().GetPrimaryObjectiveTarget();
    TransformObject* objective = primary ? primary->AsTransformObject() : nullptr;
    CompassBar_GetNearestPositionAndDistance(objective, point, distance);

    const VECTOR3& view = m_view_direction;
    // Zero looks along +z and a quarter turn along +x: view (1, 0, 0) gives pi / 2, or 0 with a
    // set rotation of 90 degrees.
    float heading = std::atan2(view.x, view.z) - m_compass_rotation;
    // A target at the owner's own position has no direction: it gives no bearing rather than a
    // normalised zero vector.
    const VECTOR3 offset = point - m_owner_position;
    const float length = mtLength(offset);
    // Without an objective `distance` still equals kNoTarget, so the zero `point` is not taken for
    // a place.
    const bool target = distance < kNoTarget && length > 0.0f && std::isfinite(length);
    const VECTOR3 n = target ? offset / length : VECTOR3(0.0f, 0.0f, 0.0f);
    // The signed angle from the view to the target in the ground plane, from cross and dot
    // products: view (0, 0, 1) and n (1, 0, 0) give atan2(1, 0), a quarter turn. With no target
    // the last bearing is kept, so the star does not swing away.
    float bearing = target ? std::atan2(view.z * n.x - view.x * n.z, view.z * n.z + view.x * n.x)
                           : (m_shown_bearing == kUnset ? 0.0f : m_shown_bearing);

    if (m_shown_heading == kUnset) m_shown_heading = heading;
    if (m_shown_bearing == kUnset) m_shown_bearing = bearing;
    // Brings both goals next to the shown angles, so the smoothing below turns the short way
    // across the 0 / full-turn seam.
    heading = Near(heading, m_shown_heading);
    bearing = Near(bearing, m_shown_bearing);
    if (m_compass_text) {
        // The added turn keeps fmod from returning a negative value for angles down to minus one
        // turn.
        m_shown_heading = std::fmod(heading + tvk::kTwoPi, tvk::kTwoPi);
        m_shown_bearing = std::fmod(bearing + tvk::kTwoPi, tvk::kTwoPi);
    }
    if (m_compass_star) {
        // Each step mixes the gap left with the previous step, which gives the turn some inertia.
        // At dt 0.025, t is 0.1: a gap of 1.0 from rest moves 0.1, then 0.1 * 0.9 + 0.9 * 0.1 =
        // 0.18.
        const float t = 4.0f * dt;
        m_heading_step = t * (heading - m_shown_heading) + (1.0f - t) * m_heading_step;
        m_shown_heading = std::fmod(m_shown_heading + m_heading_step + tvk::kTwoPi, tvk::kTwoPi);
        m_bearing_step = t * (bearing - m_shown_bearing) + (1.0f - t) * m_bearing_step;
        m_shown_bearing = std::fmod(m_shown_bearing + m_bearing_step + tvk::kTwoPi, tvk::kTwoPi);
    }

    // The heading in units of 45 degrees: the whole part picks the texture row, the fraction
    // slides the window. Heading 1.0 gives 1.273, so the four segments show rows 1 to 4 from about
    // u = 0.186.
    const float eighths = m_shown_heading * 4.0f / tvk::kPi;
    const float fraction = eighths - std::floor(eighths);
    for (int32_t k = 0; k < 4; ++k) {
        // The fmod wraps the segments after row 7 back to row 0.
        const float top = std::floor(std::fmod(eighths + float(k), 8.0f)) * kStripRow;
        SetUV(m_compass_segment[k], VECTOR4(fraction * kStripWidth + kStripLeft, top,
                                            fraction * kStripWidth + kStripRight, top + kStripRow));
    }

    const float b = m_shown_bearing;
    // Maps the bearing to the bar: pi / 4 gives 0.25, and 7 pi / 4 gives 1.75 - 2 = -0.25. Past a
    // quarter turn either way the icon waits at the edge, 0.5 or -0.5.
    const float x = b < tvk::kPi ? std::fmin(b / tvk::kPi, 0.5f) : std::fmax(b / tvk::kPi - 2.0f, -0.5f);
    ShowNow(m_compass_icon, target);
    ShowNow(m_compass_text, target);
    ShowNow(m_compass_star, target);
    if (target) {
        Place(m_compass_icon, VECTOR2(x, m_compass_icon_position.y));
        // n has length 1, so 0.5 means the target is more than 30 degrees above or below the
        // owner.
        Style(m_compass_icon, n.y > 0.5f    ? "compass_bar_icon_up"
                              : n.y < -0.5f ? "compass_bar_icon_down"
                                            : "compass_bar_icon_normal");
        if (m_compass_text) {
            Place(m_compass_text, VECTOR2(x, m_compass_text_position.y));
            char value[32];
            FormatDistance(value, distance);
            WriteText(m_compass_text, value);
        }
        Place(m_compass_star, VECTOR2(0.0f, kStarReach * std::fmin(distance, kStarRange) / kStarRange));
        Rotate(m_compass_star, m_shown_bearing);
    }
    // Turned against the heading, so the back stays fixed to the world while the view turns.
    Rotate(m_compass_back, -m_shown_heading);
}
