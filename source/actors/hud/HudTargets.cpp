// ActorHud: the objective target markers: up to six, on the target when it is on screen, as an
// arrow on the screen's edge when it is not.
#include <algorithm>
#include <cmath>

#include "actors/Actor.h"
#include "actors/hud/ActorHud.h"
#include "actors/hud/HudHost.h"
#include "actors/hud/HudPlace.h"
#include "actors/hud/HudProjection.h"
#include "gui/GuiText.h"
#include "scene/Camera.h"

using namespace tvk::hud;

namespace {

// Markers are red within the near distance and fade to half-transparent white by the far one; the
// distance text shows below the text range.
constexpr float kNear = 5.0f;
constexpr float kFar = 20.0f;
constexpr float kTextRange = 100.0f;

}  // namespace

void ActorHud::Targets_AdvanceTime(float dt)
{
    if (!m_owner) return;
    tvk::HudHost& host = tvk::HudHost::Get();
    // Doubles as the next free slot: a null target, or one that is no transform object, uses up no
    // marker, so the filled slots stay contiguous from 0.
    int32_t shown = 0;
    if (!host.IsDefenseModeActive(m_owner)) {
        BaseObject* targets[tvk::HudHost::kMaxObjectiveTargets] = {};
        const int32_t count = std::clamp(host.GetActiveObjectiveTargets(targets, kTargetMarkers), 0, kTargetMarkers);
        for (int32_t k = 0; k < count; ++k) {
            TransformObject* target = targets[k] ? targets[k]->AsTransformObject() : nullptr;
            if (target) Targets_ShowTarget(target, shown++, dt);
        }
    }
    // Slots left over from an earlier frame are hidden here; in defence mode nothing was shown, so
    // this clears all of them.
    for (int32_t k = shown; k < kTargetMarkers; ++k) {
        ShowNow(m_target_icon[k], false);
        ShowNow(m_target_text[k], false);
    }
}

void ActorHud::Targets_ShowTarget(TransformObject* target, int32_t index, float dt)
{
    if (!target || index < 0 || index >= kTargetMarkers) return;
    GuiArea* icon = m_target_icon[index];
    GuiText* text = m_target_text[index];
    Camera* camera = m_owner_camera;
    if (!camera) return;

    const VECTOR3 point = TargetPoint(target);
    float w = 0.0f;
    const VECTOR2 on_projection = ProjectPoint(camera->GetViewProjMatrix(), point, w);
    float x = on_projection.x * kScreenScale;
    float y = on_projection.y * kScreenScale;
    const bool inside = x >= -1.0f && x <= 1.0f && y >= -1.0f && y <= 1.0f;
    if (w < 0.0f && inside) {
        // Behind the camera although it projects onto the screen.
        ShowNow(icon, false);
        ShowNow(text, false);
        return;
    }
    // Strict, unlike the test above: a point exactly on the edge in front of the camera gets an
    // arrow. A point behind the camera and outside the edges also comes through here, still on its
    // own side.
    const bool on_screen = x > -1.0f && x < 1.0f && y > -1.0f && y < 1.0f;
    float angle = 0.0f;
    if (!on_screen) {
        // The direction picks one of four 90-degree sectors, and the point slides along its ray to
        // that edge. The divisor is the larger coordinate, and the other one is scaled before it
        // is overwritten: (3, 1.5) lies in the right sector and becomes (1, 0.5).
        angle = std::atan2(y, x);
        if (angle >= -0.75f * tvk::kPi && angle < -0.25f * tvk::kPi) x = -x / y, y = -1.0f;
        else if (angle >= -0.25f * tvk::kPi && angle < 0.25f * tvk::kPi) y = y / x, x = 1.0f;
        else if (angle >= 0.25f * tvk::kPi && angle < 0.75f * tvk::kPi) x = x / y, y = 1.0f;
        else y = -y / x, x = -1.0f;
    }
    const float d = mtLength(point - m_owner_position);
    // Blend from near to far: 0 up to 5, 0.5 at 12.5, 1 from 20 on.
    const float k = d <= kNear ? 0.0f : d <= kFar ? (d - kNear) / (kFar - kNear) : 1.0f;

    // The projection spans -1..1 with y up, while Place takes fractions from the centre with y
    // down: (1, 0.5) becomes (0.5, -0.25).
    const VECTOR2 at(x * 0.5f, -y * 0.5f);
    // A reference, because the circle's spin accumulates in the slot from frame to frame.
    float& rotation = m_target_rotation[index];
    ShowNow(icon, true);
    Place(icon, at);
    if (!on_screen) {
        Style(icon, "targets_arrow");
        rotation = -angle;
    } else if (d <= kFar) {
        Style(icon, "targets_circle");
        // The spin slows with distance, from 1.1 pi radians a second when near to 0.1 pi at the
        // far limit, so it never quite stops.
        rotation -= dt * tvk::kPi * (1.1f - k);
    } else {
        Style(icon, "targets_square");
        rotation = 0.0f;
    }
    Rotate(icon, rotation);
    // At a blend of 0.5 alpha is 191 and green and blue are 127, giving 0xBFFF7F7F.
    const uint32_t alpha = uint32_t(255.0f * (1.0f - k) + 128.0f * k);
    const uint32_t fade = uint32_t(255.0f * k);
    if (icon) icon->SetColor((alpha << 24) | 0x00ff0000u | (fade << 8) | fade);

    if (!text) return;
    if (!(d < kTextRange)) {
        ShowNow(text, false);
        return;
    }
    // Stays empty for an edge arrow, which clears the distance written while the target was on
    // screen.
    char value[32] = "";
    if (on_screen) FormatDistance(value, d);
    ShowNow(text, true);
    Place(text, at);
    WriteText(text, value);
    TextColor(text, (alpha << 24) | 0x00ffffffu);
}
