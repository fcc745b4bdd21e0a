// ActorHud: the hunter-sense overlay. It fades in while the player's hunter sense is on: four mask
// layers drift against the player's motion on figure-eights, a scope sits at the aim point, and
// pulsing brackets frame every object the title highlights. It runs on real time, so slow motion
// does not slow it.
#include <algorithm>
#include <cmath>

#include "actors/ActorController.h"
#include "actors/ActorGameHost.h"
#include "actors/ActorProperties.h"
#include "actors/BaseActor.h"
#include "actors/hud/ActorHud.h"
#include "actors/hud/HudElements.h"
#include "actors/hud/HudProjection.h"
#include "foundation/TimeObject.h"
#include "foundation/math/MathConstants.h"
#include "foundation/math/Transform.h"
#include "gui/GuiArea.h"
#include "render/Renderer.h"
#include "scene/Camera.h"
#include "world/World.h"


namespace {

// Each step takes off at the fade-out rate and, while the sense is on, adds at twice that rate, so
// the net change is 2 per second either way: about half a second between hidden and full.
constexpr float kFadeOutRate = 2.0f;
constexpr float kFadeInRate = 4.0f;
// In radians per second: a full turn of the masks takes 2 / 0.03, about 67 seconds.
constexpr float kPhaseRate = tvk::kPi * 0.03f;
constexpr float kMinColorFactor = 0.01f;
// These turn speed into a drift per call, as a share of the mask's quarter size: a speed of 100
// straight ahead gives 0.05.
constexpr float kSideFactor = 0.001f;
constexpr float kForwardFactor = 0.0005f;
// The figure-eight's reach as a part of the mask's quarter size.
constexpr float kSwing = 0.2f;
// Brackets: visible within this projected square, sized by distance within these bounds.
constexpr float kScreenReach = 1.1f;
constexpr float kMinBracket = 30.0f;
constexpr float kBracketAtCamera = 720.0f;
// Divided by distance and multiplied by the pulse: at distance 20 and pulse 0.9 a bracket is 81
// wide. At that pulse the lower bound of 30 takes over beyond distance 54.
constexpr float kBracketScale = 9.0f * 2.0f * 100.0f;
constexpr uint32_t kPulsePhases = 200;

// A value wrapped into -quarter .. +quarter (0 when there is no room to drift in).
float WrapInto(float value, float quarter)
{
    // A value that is not finite is dropped here, since the remainder would be NaN and the stored
    // offset would stay NaN on later steps. Otherwise the nearest multiple of twice the quarter is
    // taken off: with quarter 64, 70 becomes -58.
    if (!(quarter > 0.0f) || !std::isfinite(value)) return 0.0f;
    return std::remainder(value, 2.0f * quarter);
}

COLOR Scaled(const COLOR& c, float a) { return COLOR(c.r * a, c.g * a, c.b * a, c.a * a); }

// A stable phase in 0 .. 199 for an object.
float PulsePhase(uintptr_t key)
{
    // The multiplication carries differences in the key's low bits into the upper half, which is
    // the half used, so objects with neighbouring keys pulse out of step. The result is added to
    // the sine's argument as radians.
    const uint64_t mixed = uint64_t(key) * 0x9E3779B97F4A7C15ull;
    return float(uint32_t(mixed >> 32) % kPulsePhases);
}

// Places the title's objects of one list in the free bracket pairs.
class BracketPlacer : public tvk::ActorGameHost::HunterSenseVisitor {
public:
    // The pairs and colours are borrowed and must outlive the placer. The count must be at least
    // 1, because Visit fills a pair before it compares the count.
    BracketPlacer(const tvk::hud::BracketPair* pairs, int32_t count, const COLOR* colors, Camera& camera,
                  float mirror, float time)
        : m_pairs(pairs), m_count(count), m_colors(colors), m_mirror(mirror), m_time(time)
    {
        m_eye = camera.GetPosition();
        m_view = camera.GetDirection();
        m_view_proj = camera.GetViewProjMatrix();
    }

    // Returns true to be given more points and false once the last pair is filled. A rejected
    // point uses up no pair, so pairs go to the first visible points in the order the title visits
    // them.
    bool Visit(const VECTOR3& point, uintptr_t key) override
    {
        const VECTOR3 way = point - m_eye;
        // Points behind the eye are dropped before projecting, because the perspective divide can
        // also bring them inside the screen square.
        if (mtDot(Normalize(way), m_view) < 0.0f) return true;
        float w = 0.0f;
        const VECTOR2 on_projection = tvk::hud::ProjectPoint(m_view_proj, point, w);
        const float x = on_projection.x;
        const float y = on_projection.y;
        // Written as a negated test so that a NaN coordinate is rejected too. The reach beyond 1
        // keeps a bracket whose centre has just left the screen.
        if (!(std::fabs(x) <= kScreenReach && std::fabs(y) <= kScreenReach)) return true;

        const float distance = mtLength(way);
        // Swings between 0.7 and 1.1.
        const float pulse = std::sin(5.0f * m_time + PulsePhase(key)) * 0.2f + 0.9f;
        // A point at the eye has no distance to divide by: it gets the largest bracket.
        const float size = distance > 0.0f ? std::max(kMinBracket, kBracketScale / distance * pulse) : kBracketAtCamera;
        const tvk::hud::BracketPair& pair = m_pairs[m_used];
        for (GuiArea* member : {pair.add, pair.mul}) {
            // Projected -1 .. 1 becomes -0.5 .. 0.5 with y turned over: unmirrored, (1, 0.5) is
            // placed at (0.5, -0.25).
            tvk::hud::Place(member, x * 0.5f * m_mirror, -y * 0.5f);
            tvk::hud::Resize(member, size);
            tvk::hud::Show(member, true, false);
        }
        tvk::hud::Paint(pair.add, m_colors[0]);
        tvk::hud::Paint(pair.mul, m_colors[1]);
        return ++m_used < m_count;
    }

    int32_t Used() const { return m_used; }

private:
    const tvk::hud::BracketPair* m_pairs;
    int32_t m_count;
    const COLOR* m_colors;
    float m_mirror;
    float m_time;
    VECTOR3 m_eye, m_view;
    MATRIX4 m_view_proj;
    // Both the index of the next free pair and the number of pairs filled so far.
    int32_t m_used = 0;
};

}  // namespace

// Paints the stored colours at full strength; HunterSense_Masks paints them scaled by the
// intensity.
void ActorHud::RestoreMaskColors()
{
    for (int32_t k = 0; k < kHunterSenseMasks; ++k) tvk::hud::Paint(m_hs_mask[k], m_hs_mask_color[k]);
}

// Either array may be null, which leaves those colours as they are. Each colour is four floats, r,
// g, b, a. The colours are only stored here and reach the page at the next painting.
void ActorHud::SetHunterSenseColors(const float* masks, const float* brackets)
{
    if (masks)
        for (int32_t k = 0; k < kHunterSenseMasks; ++k) {
            const float* c = masks + 4 * k;
            m_hs_mask_color[k] = COLOR(c[0], c[1], c[2], c[3]);
        }
    if (!brackets) return;
    // Fake add, fake mul, real add, real mul.
    COLOR* const order[4] = {&m_hs_bracket_color[1][0], &m_hs_bracket_color[1][1], &m_hs_bracket_color[0][0],
                             &m_hs_bracket_color[0][1]};
    for (int32_t k = 0; k < 4; ++k) {
        const float* c = brackets + 4 * k;
        *order[k] = COLOR(c[0], c[1], c[2], c[3]);
    }
}

void ActorHud::HunterSense_AdvanceTime(float dt)
{
    World* world = BaseObject::GetWorld();
    float real_dt = dt;
    if (world) {
        const TimeObject& clock = world->GetClock();
        const float scale = clock.GetTimeScale();
        // Dividing by the scale undoes slow motion: a delta of 0.005 at scale 0.25 counts as 0.02.
        // A stopped clock has no scale to divide by, so its delta is used as it is.
        real_dt = scale > 0.0f ? clock.GetTimeDelta() / scale : clock.GetTimeDelta();
    }
    const ActorProperties* player = ActorProperties::getPlayerAP();
    const bool active = player && player->IsTurnedOnHS();

    // The decrease must come first. At full intensity with a step of 0.1, 1 - 0.2 + 0.4 is cut
    // back to 1; adding first would leave 0.8, and the overlay could not stay full.
    m_hs_intensity = std::max(0.0f, m_hs_intensity - kFadeOutRate * real_dt);
    if (active) m_hs_intensity = std::min(1.0f, m_hs_intensity + kFadeInRate * real_dt);

    // The exact comparison works because the clamp above yields exactly 0.
    if (m_hs_intensity == 0.0f) {
        tvk::hud::Show(m_hs_scope, false, false);
        for (GuiArea* mask : m_hs_mask) tvk::hud::Show(mask, false, false);
    } else {
        HunterSense_Masks(dt, std::max(m_hs_intensity, kMinColorFactor));
    }

    // Brackets do not take part in the fade: they go at once when the sense is turned off, while
    // the masks still fade out.
    if (!active || !tvk::ActorGameHost::Get().HasTitle()) {
        HunterSense_HideBrackets(0, 0);
        HunterSense_HideBrackets(1, 0);
        return;
    }
    // Placing fills pairs from the front and returns how many, so hiding starts right after them:
    // with 5 pairs and 2 placed, pairs 2 to 4 are hidden.
    for (int32_t fake = 0; fake < 2; ++fake) HunterSense_HideBrackets(fake, HunterSense_PlaceBrackets(fake));
}

void ActorHud::HunterSense_Masks(float dt, float a)
{
    m_hs_phase += dt * kPhaseRate;
    m_hs_phase = std::fmod(m_hs_phase, tvk::kTwoPi);
    // fmod keeps the sign of its argument, so a negative step needs lifting back into 0 .. 2 pi.
    if (m_hs_phase < 0.0f) m_hs_phase += tvk::kTwoPi;

    ActorController* controller = m_owner ? m_owner->GetControllerActor() : nullptr;
    float side = 0.0f, forward = 0.0f;
    VECTOR2 axis(0.0f, 0.0f), aim(0.0f, 0.0f);
    if (controller) {
        const VECTOR3 velocity = controller->GetHudInputVelocity();
        const float speed = mtLength(velocity);
        if (speed > 0.0f) {
            const VECTOR3 heading = velocity / speed;
            const float mirror = g_renderer && g_renderer->IsCameraMirror() ? -1.0f : 1.0f;
            // The cross product's y is the signed sideways part of the motion, 0 when moving
            // straight along the view; a mirrored camera swaps its sign.
            side = speed * CrossProduct(m_view_direction, heading).y * kSideFactor * mirror;
            forward = speed * mtDot(m_view_direction, heading) * kForwardFactor;
        }
        controller->GetHudScreenAim(axis, aim);
    }

    const float p = m_hs_phase;
    // q and r fall as p grows, so masks 1 and 3 run against the other two. At p = 0 masks 0 and 3
    // are at their centre, mask 1 at (-2, 0) and mask 2 at (0, 2).
    const float q = tvk::kTwoPi - p + tvk::kPi;
    const float r = tvk::kTwoPi - p + tvk::kPi * 0.5f;
    // Each mask's figure-eight: (x, y) in units of its swing; the 2cos term swings twice as far.
    const VECTOR2 eight[kHunterSenseMasks] = {
        {std::sin(2.0f * (p + tvk::kPi * 0.5f)), 2.0f * std::cos(p + tvk::kPi * 0.5f)},
        {2.0f * std::cos(q), std::sin(2.0f * q)},
        {std::sin(2.0f * p), 2.0f * std::cos(p)},
        {2.0f * std::cos(r), std::sin(2.0f * r)},
    };
    for (int32_t k = 0; k < kHunterSenseMasks; ++k) {
        GuiArea* mask = m_hs_mask[k];
        const VECTOR2 size = mask->GetSize();
        const VECTOR2 quarter(size.x * 0.25f, size.y * 0.25f);
        VECTOR2& offset = m_hs_offset[k];
        // Forward motion pushes even and odd masks opposite ways, so the layers slide apart.
        const float drift_y = k % 2 == 0 ? axis.y + forward : axis.y - forward;
        // Subtracting makes the mask drift against the motion. The sum is a share of the quarter
        // size: 0.05 with a quarter of 100 moves it by -5.
        offset.x = WrapInto(offset.x - (side + axis.x) * quarter.x, quarter.x);
        offset.y = WrapInto(offset.y - drift_y * quarter.y, quarter.y);

        tvk::hud::Show(mask, true, false);
        tvk::hud::Paint(mask, Scaled(m_hs_mask_color[k], a));
        tvk::hud::Rotate(mask, k % 2 == 0 ? -p : p);
        // The swing is added to the placement but not to the stored offset, so it does not build
        // up from step to step.
        tvk::hud::Place(mask, offset.x + eight[k].x * kSwing * quarter.x, offset.y + eight[k].y * kSwing * quarter.y);
    }
    tvk::hud::Show(m_hs_scope, true, false);
    tvk::hud::Place(m_hs_scope, aim.x * 0.5f, aim.y * 0.5f);
    tvk::hud::Paint(m_hs_scope, COLOR(a, a, a, a));
}

int32_t ActorHud::HunterSense_PlaceBrackets(int32_t fake)
{
    World* world = BaseObject::GetWorld();
    auto* camera = world ? dynamic_cast<Camera*>(world->GetCurrentCamera()) : nullptr;
    // With no pairs the placer must not run, since its first visit would write to a pair that does
    // not exist.
    if (!camera || m_bracket_count[fake] == 0) return 0;
    const float mirror = g_renderer && g_renderer->IsCameraMirror() ? -1.0f : 1.0f;
    BracketPlacer placer(m_brackets[fake], m_bracket_count[fake], m_hs_bracket_color[fake], *camera, mirror,
                         world->GetTimerTime());
    tvk::ActorGameHost::Get().VisitHunterSenseObjects(fake != 0, placer);
    return placer.Used();
}

void ActorHud::HunterSense_HideBrackets(int32_t fake, int32_t from)
{
    for (int32_t n = from; n < m_bracket_count[fake]; ++n) {
        tvk::hud::Show(m_brackets[fake][n].add, false, false);
        tvk::hud::Show(m_brackets[fake][n].mul, false, false);
    }
}
