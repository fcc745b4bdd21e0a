// One frame of the player's HUD against the same element writes in a plain loop.
//
// Ours: the four local players move their crosshairs (the screen aim's `Crosshair_SetPosition`)
// and `ActorHud::AdvanceTime` runs one frame with every single-player module on: objective
// markers on six targets, six damage-direction bars, the four crosshairs with 100 blur areas each
// (fast enough that every blur area shows), the four status bars of a rifle, the compass on the
// primary objective, the level timer, the boss bar, the battery bar, the four health bars and the
// segmented one. Peer: the same positions, colours, sizes, rotations, texture rectangles, styles,
// texts, values and visibility written into plain structs by the same arithmetic. A check after
// the run compares the blur trails both sides wrote, so neither side can skip the bulk of it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "BenchAims.h"
#include "BenchSmoke.h"
#include "actors/hud/HudAimFixture.h"
#include "actors/hud/HudPlace.h"
#include "actors/hud/HudProjection.h"
#include "foundation/math/Transform.h"

namespace {

using tvk::test::HudActor;
using tvk::test::HudAimFixture;

// The plain structs size their arrays from these counts, and the page, the targets and the checks
// loop over the same ones, so both sides grow or shrink together. `kTargets` has six entries
// written out, and `kDamageBars` also indexes it, so neither six can be raised alone.
constexpr int kPlayers = 4;
constexpr int kBlur = 100;
// Eight remembered positions give the trail seven segments, which is why the blur code scales by
// `kHistory - 1`.
constexpr int kHistory = 8;
constexpr int kMarkers = 6;
constexpr int kDamageBars = 6;
constexpr float kFrame = 1.0f / 30.0f;
// The crosshairs circle the screen's centre a tenth of a turn a frame: seven steps are far longer
// than the third of the screen that shows all 100 blur areas.
constexpr float kAimRadius = 0.25f;
// One step moves a crosshair 2 * 0.25 * sin(0.15), about 0.0747, so seven segments measure about
// 0.523. At 300 areas per unit that asks for 156 areas, comfortably above the 100 that
// `SameTrails` insists on. A much smaller step or radius would make that check fail.
constexpr float kAimStep = 0.3f;
constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 2.0f * kPi;

// Pads to at least two digits: 7 gives "07" and 100 stays "100". The page and `SameTrails` both
// build blur names with it, so they must keep agreeing.
std::string Number2(int k) { return (k < 10 ? "0" : "") + std::to_string(k); }

// The page: every single-player module's area and elements, four players' crosshairs with 100
// blur areas each, four status bars and health bars.
std::string HudBenchPage()
{
    // The tags are left open on purpose: `hud_area` and `crosshair` stay open here so that the
    // loops below can add children. Each later literal first closes the area the loop before it
    // was filling.
    std::string xml = R"(<page name="hud">
        <style name="crosshair_rifle"/><style name="crosshair_rifle_blur"/>
        <style name="bullet_style"/><style name="shell_style"/>
        <style name="targets_arrow"/><style name="targets_circle"/><style name="targets_square"/>
        <style name="compass_bar_icon_normal"/><style name="compass_bar_icon_up"/><style name="compass_bar_icon_down"/>
        <area name="hud_area"><area name="gameplay"/><area name="other"/>
          <area name="crosshair"><area name="crosshair_circle_TPC"/>
            <area name="crosshair_left"/><area name="crosshair_right"/>
            <area name="crosshair_top"/><area name="crosshair_bottom"/>)";
    for (int p = 0; p < kPlayers; ++p) {
        // The first player's crosshair names carry no suffix and the others get "_2" to "_4". The
        // status and health bars further down number every player, from "_1".
        const std::string s = p == 0 ? "" : "_" + std::to_string(p + 1);
        for (const char* piece : {"crosshair_area", "crosshair_circle", "crosshair_dot", "crosshair_shoot", "wii_cross"})
            xml += std::string("<area name=\"") + piece + s + "\"/>";
        for (int k = 1; k <= kBlur; ++k) xml += "<area name=\"ch_blur_" + Number2(k) + s + "\" visible=\"0\"/>";
    }
    xml += R"(</area><area name="status_bar">)";
    for (int p = 1; p <= kPlayers; ++p) {
        const std::string n = std::to_string(p);
        xml += "<area name=\"status_bar_" + n + "\"><text name=\"status_bar_bullet_remaining_" + n +
               "\"/><text name=\"status_bar_bullet_count_" + n + "\"/><text name=\"status_bar_magazine_remaining_" + n +
               "\"/><area name=\"bullets_" + n + "\">";
        // Twelve bullets and ten grenades match the array sizes in `PlainStatus`.
        for (int k = 1; k <= 12; ++k) xml += "<area name=\"bullet_" + std::to_string(k) + "_" + n + "\"/>";
        xml += "</area><area name=\"grenades_" + n + "\">";
        for (int k = 1; k <= 10; ++k) xml += "<area name=\"grenade_" + std::to_string(k) + "_" + n + "\"/>";
        xml += "</area><text name=\"status_bar_grenade_count_" + n + "\"/><area name=\"status_bar_auto_mode1_" + n +
               "\"/><area name=\"status_bar_auto_mode2_" + n + "\"/></area>";
    }
    xml += R"(</area><progress name="status_bar_sprint_stamina"/><area name="status_bar_area"/>
          <area name="health_bars">)";
    for (int p = 1; p <= kPlayers; ++p)
        xml += "<area name=\"health_progress_" + std::to_string(p) + "\"><progress name=\"health_progress_bar_" +
               std::to_string(p) + "\"/></area>";
    xml += R"(</area><area name="health_progress_single">)";
    for (int k = 1; k <= 10; ++k) xml += "<progress name=\"health_progress_bar_part" + std::to_string(k) + "\"/>";
    xml += R"(</area>
          <area name="battery"><area name="bar_1"/><area name="bar_2"/></area>
          <area name="timer_area"><text name="timer_text"/></area>
          <area name="compass_bar">
            <area name="compass_bar_area1"/><area name="compass_bar_area2"/>
            <area name="compass_bar_area3"/><area name="compass_bar_area4"/>
            <area name="compass_bar_icon" position="0,30%"/><text name="compass_bar_text" position="0,40%"/>
            <area name="compass_bar_star"/><area name="compass_bar_back"/>
          </area>
          <area name="damage_bars">)";
    for (int k = 1; k <= kDamageBars; ++k) xml += "<area name=\"damage_bars_area" + std::to_string(k) + "\"/>";
    xml += R"(</area>
          <area name="boss_health_area"><progress name="boss_health_progress_bar"/><area name="boss_icon"/></area>
          <area name="targets">)";
    for (int k = 1; k <= kMarkers; ++k)
        xml += "<area name=\"targets_icon" + std::to_string(k) + "\"/><text name=\"targets_text" + std::to_string(k) +
               "\"/>";
    // Closes `targets`, then `hud_area`, then the page.
    return xml + "</area></area></page>";
}

// Where player p's crosshair is on frame f.
VECTOR2 AimAt(int p, int frame)
{
    // The position depends only on the player and the frame number, so the plain side can
    // recompute any past frame exactly. The 1.5 radian offset keeps the four players apart on the
    // circle.
    const float a = float(frame) * kAimStep + float(p) * 1.5f;
    return VECTOR2(kAimRadius * std::cos(a), kAimRadius * std::sin(a));
}

// Six objective targets around the owner (some on screen, some behind), the boss among them.
const std::array<VECTOR3, kMarkers> kTargets = {VECTOR3(2, 0, 10),  VECTOR3(-3, 1, 25), VECTOR3(0, 0, 60),
                                                VECTOR3(30, 0, 5),  VECTOR3(-4, 0, -8), VECTOR3(1, 2, 3)};

// The world, players, targets and HUD of ours, set up as a level would.
struct HudBenchRig {
    HudBenchRig() : f(HudBenchPage())
    {
        // Starts at 1 because the fixture already supplies the first player as `f.player`; the
        // others get ids 2 to 4.
        for (int p = 1; p < kPlayers; ++p) f.AddPlayer(uint32_t(p + 1), ControllableObject::kFirstLocalPlayer + p);
        for (int k = 0; k < kMarkers; ++k) targets[k] = f.Object(kTargets[size_t(k)], uint32_t(100 + k));
        // The primary objective must be target 0, because `PlainCompass` reads its point from
        // `kTargets[0]`.
        f.host.primary = targets[0];
        f.host.targets.assign(targets.begin(), targets.end());
        for (HudActor* player : Players()) f.weapons.status[player] = tvk::test::Rifle();
        // 70 is a useful value for the segmented bar: with 50 per piece it gives one full piece,
        // one at 0.4 and the rest empty.
        f.player->health = 70.0f;
        targets[1]->health = 40.0f;
        f.actors.world.TimerStart(90.0f);
        f.hud->ShowHud(true);
        f.hud->AdvanceTime(0.0f);
        // The same total as `PlainHud::battery_total`. It is large enough that the battery does
        // not run down in a run of ordinary length.
        f.hud->BatteryProgressStart(1.0e6f);
        f.hud->ShowBossHealth(targets[1]);
        for (HudActor* source : targets) f.hud->DamageBars_SetDamage(source, 10.0f);
    }
    // Builds a new vector on every call, in player index order, so it belongs in setup and not
    // inside a measured step.
    std::vector<HudActor*> Players() const
    {
        std::vector<HudActor*> out;
        for (int p = 0; p < kPlayers; ++p)
            out.push_back(static_cast<HudActor*>(f.actors.world.GetPlayerActor(uint8_t(p))));
        return out;
    }
    HudAimFixture f;
    std::array<HudActor*, kMarkers> targets = {};
};

// ---- The plain side ------------------------------------------------------------------------------

struct PlainStyle {
    const char* name;
    uint32_t texture;
};
// Holds the same ten style names as the page, each with a distinct number standing for its
// texture.
constexpr PlainStyle kPlainStyles[] = {{"crosshair_rifle", 1},        {"crosshair_rifle_blur", 2},
                                       {"bullet_style", 3},           {"shell_style", 4},
                                       {"targets_arrow", 5},          {"targets_circle", 6},
                                       {"targets_square", 7},         {"compass_bar_icon_normal", 8},
                                       {"compass_bar_icon_up", 9},    {"compass_bar_icon_down", 10}};

// One HUD element reduced to the values a frame writes. The defaults are a visible, white,
// unrotated element showing its whole texture.
struct PlainElement {
    VECTOR2 position{0.0f, 0.0f};
    VECTOR2 size{0.0f, 0.0f};
    VECTOR4 uv{0.0f, 0.0f, 1.0f, 1.0f};
    uint32_t color = 0xffffffffu;
    uint32_t highlighted_color = 0xffffffffu;
    uint32_t texture = 0;
    float rotation = 0.0f;
    float value = 0.0f;
    bool visible = true;
    bool highlighted = false;
    wchar16 text[64] = {};
};

// Looks the name up by comparing strings, so choosing a style has a cost on this side too.
// "targets_circle" sets texture 6; a name not in the table leaves the old texture in place.
void PlainStyleOf(PlainElement& e, const char* name)
{
    for (const PlainStyle& style : kPlainStyles)
        if (std::strcmp(style.name, name) == 0) e.texture = style.texture;
}

void PlainText(PlainElement& e, const char* text)
{
    size_t i = 0;
    // Stops at 63 characters so that the terminator still fits in the 64. Going through `uint8_t`
    // keeps bytes above 127 from being sign-extended when widened.
    for (; text[i] && i + 1 < std::size(e.text); ++i) e.text[i] = wchar16(uint8_t(text[i]));
    e.text[i] = 0;
}

struct PlainCrosshair {
    PlainElement area, circle, dot, shoot, red_cross;
    PlainElement blur[kBlur];
    // Newest position first: index 0 is the current frame and index 7 the oldest.
    VECTOR2 history[kHistory] = {};
    // A negative value means that the pulse, or the reload below, is not running; zero or more is
    // its elapsed time.
    float shot_pulse = -1.0f;
    float reload = -1.0f;
};

struct PlainStatus {
    PlainElement bullets_text, spare_text, magazines_text, grenade_count, auto1, auto2;
    PlainElement bullet[12], grenade[10];
};

struct PlainHud {
    PlainCrosshair cross[kPlayers];
    PlainElement arms[4];
    PlainStatus status[kPlayers];
    PlainElement sprint, crouch, health[kPlayers], pieces[10], battery_bar[2], timer, boss_bar;
    PlainElement compass_strip[4], compass_icon, compass_text, compass_star, compass_back;
    PlainElement damage[kDamageBars], marker[kMarkers], marker_text[kMarkers];
    float damage_timer[kDamageBars] = {};
    VECTOR3 damage_source[kDamageBars];
    // Kept between frames because the circle marker turns by a small amount each frame instead of
    // being set to an absolute angle.
    float marker_rotation[kMarkers] = {};
    // The smoothed compass angles and the last step each one took; `PlainCompass` needs both from
    // the previous frame.
    float heading = 0.0f, bearing = 0.0f, heading_step = 0.0f, bearing_step = 0.0f;
    float battery_remaining = 1.0e6f, battery_total = 1.0e6f;
};

uint32_t PlainAlpha(uint32_t rgb, float alpha)
{
    // Written as a negated test so that NaN also becomes 0. An alpha of 0.35 gives 89, or 0x59, in
    // the top byte, replacing whatever alpha `rgb` carried.
    const float a = !(alpha > 0.0f) ? 0.0f : (alpha > 1.0f ? 1.0f : alpha);
    return (uint32_t(a * 255.0f) << 24) | (rgb & 0x00ffffffu);
}

// Projects each target, pushes those off screen to the nearest edge, then picks style, colour and
// label by distance. Only `marker_rotation` carries over from one frame to the next.
void PlainMarkers(PlainHud& h, const MATRIX4& viewProj, const VECTOR3& owner, float dt)
{
    for (int k = 0; k < kMarkers; ++k) {
        const VECTOR3& point = kTargets[size_t(k)];
        VECTOR3 projected;
        float w = 0.0f;
        mtTransform4(viewProj, point, projected, w);
        // Keeps the divisions below away from zero while preserving the sign, which still says
        // whether the point is behind the camera.
        if (std::fabs(w) < 0.001f) w = w < 0.0f ? -0.001f : 0.001f;
        // Dividing by the magnitude of w, not w itself, keeps a point that is behind and to the
        // right on the right instead of mirroring it.
        float x = projected.x / std::fabs(w) * tvk::hud::kScreenScale;
        float y = projected.y / std::fabs(w) * tvk::hud::kScreenScale;
        PlainElement& icon = h.marker[k];
        PlainElement& text = h.marker_text[k];
        // A point behind the camera can still land inside the screen square; without this it would
        // be drawn as if it were ahead.
        if (w < 0.0f && x >= -1.0f && x <= 1.0f && y >= -1.0f && y <= 1.0f) {
            icon.visible = text.visible = false;
            continue;
        }
        const bool on_screen = x > -1.0f && x < 1.0f && y > -1.0f && y < 1.0f;
        float angle = 0.0f;
        if (!on_screen) {
            angle = std::atan2(y, x);
            // Each quarter of the circle maps to one screen edge by scaling along the ray from the
            // centre. For x = 1, y = -2 the bottom edge is chosen and the result is (0.5, -1). The
            // divided coordinate must be computed before the other is overwritten. The divisor is
            // at least 1 in size here, since the point is off screen.
            if (angle >= -0.75f * kPi && angle < -0.25f * kPi) x = -x / y, y = -1.0f;
            else if (angle >= -0.25f * kPi && angle < 0.25f * kPi) y = y / x, x = 1.0f;
            else if (angle >= 0.25f * kPi && angle < 0.75f * kPi) x = x / y, y = 1.0f;
            else y = -y / x, x = -1.0f;
        }
        const float d = mtLength(point - owner);
        // Goes from 0 at distance 5 to 1 at distance 20. At 12.5 it is 0.5, which makes alpha 191
        // and fade 127, so the icon colour is 0xbfff7f7f. Near icons are opaque red and far ones
        // half-transparent white.
        const float t = d <= 5.0f ? 0.0f : d <= 20.0f ? (d - 5.0f) / 15.0f : 1.0f;
        icon.visible = true;
        // Converts from a -1 to 1 range with y up to a -0.5 to 0.5 range with y down. The same
        // flip is why the arrow's rotation is the negated angle.
        icon.position = VECTOR2(x * 0.5f, -y * 0.5f);
        float& rotation = h.marker_rotation[k];
        // The arrow and the square set the rotation outright, while the circle adds to the stored
        // one. It spins faster when close: 1.1 pi radians a second within distance 5, falling to
        // 0.1 pi at 20.
        if (!on_screen) PlainStyleOf(icon, "targets_arrow"), rotation = -angle;
        else if (d <= 20.0f) PlainStyleOf(icon, "targets_circle"), rotation -= dt * kPi * (1.1f - t);
        else PlainStyleOf(icon, "targets_square"), rotation = 0.0f;
        icon.rotation = rotation;
        const uint32_t alpha = uint32_t(255.0f * (1.0f - t) + 128.0f * t);
        const uint32_t fade = uint32_t(255.0f * t);
        icon.color = (alpha << 24) | 0x00ff0000u | (fade << 8) | fade;
        char value[32] = "";
        // Off screen the text stays empty, so an arrow carries no distance.
        if (on_screen) std::snprintf(value, sizeof value, d <= 20.0f ? "%.1f" : "%.0f", d);
        text.visible = true;
        text.position = icon.position;
        PlainText(text, value);
        text.color = (alpha << 24) | 0x00ffffffu;
    }
}

// The bearing of `point` from the owner looking along `view`.
float PlainBearing(const VECTOR3& view, const VECTOR3& owner, const VECTOR3& point)
{
    const VECTOR3 offset = point - owner;
    // Needs a point different from the owner, since the length is the divisor. `PlainDamageBars`
    // tests for that first, and the compass target is about 10.2 away.
    const VECTOR3 n = offset / mtLength(offset);
    // The sine and cosine parts in the ground plane, so height does not affect the angle. Looking
    // along +z, the target at (30, 0, 5) gives atan2 of 30 to 5, about 1.41 radians, positive to
    // the right.
    return std::atan2(view.z * n.x - view.x * n.z, view.z * n.z + view.x * n.x);
}

void PlainDamageBars(PlainHud& h, const VECTOR3& view, const VECTOR3& owner, float dt)
{
    for (int k = 0; k < kDamageBars; ++k) {
        float& timer = h.damage_timer[k];
        // The bar is hidden once, on the frame its timer runs out, and a timer at zero is left
        // alone. The rotation below is still updated for a hidden bar.
        if (timer > 0.0f) {
            timer -= dt;
            if (timer <= 0.0f) timer = 0.0f, h.damage[k].visible = false;
        }
        if (mtLength(h.damage_source[k] - owner) > 0.0f) h.damage[k].rotation = PlainBearing(view, owner, h.damage_source[k]);
    }
}

// Works in three passes: every player's colour, then the crosshair pieces, then the trails. The
// colours come first because the later passes read them, and the dots and arms all take the first
// player's. The caller must already have pushed this frame's position into `history`.
void PlainCrosshairs(PlainHud& h, float dt)
{
    uint32_t color[kPlayers];
    for (int i = 0; i < kPlayers; ++i) {
        PlainCrosshair& c = h.cross[i];
        c.area.visible = true;
        float alpha = 1.0f;
        if (c.reload >= 0.0f) alpha = 0.35f;
        c.red_cross.visible = false;
        color[i] = PlainAlpha(GameParams::PLAYER_COLOR[i], alpha);
    }
    for (int i = 0; i < kPlayers; ++i) {
        PlainCrosshair& c = h.cross[i];
        c.circle.visible = true;
        float scale = 1.0f;
        // The scale grows linearly from 1 to 1.3 at 0.05 seconds and 1.6 at 0.1, then drops back
        // to 1 as the pulse ends.
        if (c.shot_pulse >= 0.0f) {
            c.shot_pulse += dt;
            if (c.shot_pulse > 0.1f) c.shot_pulse = -1.0f;
            else scale = 1.0f + 0.3f * (c.shot_pulse / 0.05f);
        }
        c.area.size = VECTOR2(84.0f * scale, 84.0f * scale);
        c.circle.color = c.shoot.color = color[i];
        c.dot.color = color[0];
    }
    for (PlainElement& arm : h.arms) arm.color = color[0];
    for (int i = 0; i < kPlayers; ++i) {
        PlainCrosshair& c = h.cross[i];
        float length = 0.0f;
        for (int k = 0; k + 1 < kHistory; ++k)
            length += std::hypot(c.history[k + 1].x - c.history[k].x, c.history[k + 1].y - c.history[k].y);
        const float areas = length * 300.0f;
        // The negated test turns a zero or NaN length into no areas. The upper limit is compared
        // as a float so that a huge length is never converted to int.
        const int n = !(areas > 0.0f) ? 0 : areas >= float(kBlur) ? kBlur : int(areas);
        for (int j = 0; j < n; ++j) {
            // Spreads the n areas evenly over the seven segments. With n = 100, area 50 gets u =
            // 3.5, halfway between history 3 and 4. The last gets u = 6.93, so `s + 1` reaches 7
            // at most and stays inside the array.
            const float u = float(j) * float(kHistory - 1) / float(n);
            const int s = u <= 1.0f ? 0 : int(std::ceil(u)) - 1;
            const float f = u - float(s);
            PlainElement& area = c.blur[j];
            area.position = VECTOR2(c.history[s].x * (1.0f - f) + c.history[s + 1].x * f,
                                    c.history[s].y * (1.0f - f) + c.history[s + 1].y * f);
            area.visible = true;
            area.size = VECTOR2(84.0f, 84.0f);
            // Fades from alpha 25 at the newest end to 4 for the last of 100 areas. Only the
            // player's red, green and blue are kept, so the crosshair's own alpha does not affect
            // the trail.
            area.color = (uint32_t((1.0f - float(j) / (1.2f * float(n))) * 25.0f) << 24) | (color[i] & 0x00ffffffu);
        }
        // Hides the leftover areas, which would otherwise keep last frame's trail when it gets
        // shorter.
        for (int j = n; j < kBlur; ++j) c.blur[j].visible = false;
    }
}

void PlainStatusBars(PlainHud& h, const HudWeaponStatus& rifle)
{
    for (PlainStatus& e : h.status) {
        const int32_t r = rifle.remaining[0];
        char bullets[32], spare[32], mags[16], grenades[16];
        std::snprintf(bullets, sizeof bullets, "%d", r);
        std::snprintf(spare, sizeof spare, "%d", rifle.spare[0]);
        // Whole magazines, except that a partial one counts as 1 when it is all that is left. With
        // a capacity of 30, 75 spare rounds give 2, 10 give 1 and 0 give 0. The capacity must not
        // be zero.
        const int32_t magazines = rifle.spare[0] >= rifle.magazine_capacity ? rifle.spare[0] / rifle.magazine_capacity
                                                                            : (rifle.spare[0] > 0 ? 1 : 0);
        std::snprintf(mags, sizeof mags, "%d", magazines);
        std::snprintf(grenades, sizeof grenades, "%d", 0);
        for (int k = 0; k < 12; ++k) e.bullet[k].visible = k < std::min(r, 12);
        for (PlainElement& g : e.grenade) g.visible = false;
        PlainText(e.grenade_count, grenades);
        e.grenade_count.visible = true;
        PlainText(e.bullets_text, bullets);
        e.bullets_text.highlighted = false;
        PlainText(e.spare_text, spare);
        PlainText(e.magazines_text, mags);
        // A burst count of 1 shows only the first icon, 3 shows only the second, and any other
        // value shows both.
        e.auto1.visible = rifle.burst_count != 3;
        e.auto2.visible = rifle.burst_count != 1;
        e.auto1.highlighted = e.auto2.highlighted = rifle.auto_mode;
    }
    h.sprint.visible = false;
    h.sprint.value = 1.0f;
    h.crouch.highlighted = false;
}

void PlainCompass(PlainHud& h, const VECTOR3& view, const VECTOR3& owner, float dt)
{
    const VECTOR3& point = kTargets[0];
    const float distance = mtLength(point - owner);
    const float heading = std::atan2(view.x, view.z);
    const float bearing = PlainBearing(view, owner, point);
    const float t = 4.0f * dt;
    // Each new step blends the remaining difference with the previous step, so the needle gathers
    // speed instead of jumping. At 30 frames a second t is 0.133: for a bearing of 0.197 the first
    // two steps are about 0.026 and 0.046. The step must be updated before the angle it moves.
    h.heading_step = t * (heading - h.heading) + (1.0f - t) * h.heading_step;
    // Adding a full turn before `fmod` keeps a slightly negative sum in the range from 0 to two
    // pi, which the strip and icon code below expects.
    h.heading = std::fmod(h.heading + h.heading_step + kTwoPi, kTwoPi);
    h.bearing_step = t * (bearing - h.bearing) + (1.0f - t) * h.bearing_step;
    h.bearing = std::fmod(h.bearing + h.bearing_step + kTwoPi, kTwoPi);
    const float eighths = h.heading * 4.0f / kPi;
    const float fraction = eighths - std::floor(eighths);
    for (int k = 0; k < 4; ++k) {
        // The strip texture is read as eight rows, one for each eighth of a turn, and the four
        // areas show consecutive rows. A heading of pi / 2 is 2 eighths, so their tops are 0.25,
        // 0.375, 0.5 and 0.625. `fmod` wraps past the eighth row.
        const float top = std::floor(std::fmod(eighths + float(k), 8.0f)) * 0.125f;
        h.compass_strip[k].uv = VECTOR4(fraction * 0.4375f + 0.0664f, top, fraction * 0.4375f + 0.5039f, top + 0.125f);
    }
    const float b = h.bearing;
    // Maps the bearing to -0.5 to 0.5 across the bar, pinning anything more than a quarter turn
    // away to the nearer end. A bearing of 1.75 pi gives -0.25, to the left.
    const float x = b < kPi ? std::fmin(b / kPi, 0.5f) : std::fmax(b / kPi - 2.0f, -0.5f);
    h.compass_icon.visible = h.compass_text.visible = h.compass_star.visible = true;
    h.compass_icon.position = VECTOR2(x, 0.3f);
    PlainStyleOf(h.compass_icon, "compass_bar_icon_normal");
    h.compass_text.position = VECTOR2(x, 0.4f);
    char value[32];
    std::snprintf(value, sizeof value, distance <= 20.0f ? "%.1f" : "%.0f", distance);
    PlainText(h.compass_text, value);
    h.compass_star.position = VECTOR2(0.0f, -0.47f * std::fmin(distance, 50.0f) / 50.0f);
    h.compass_star.rotation = h.bearing;
    h.compass_back.rotation = -h.heading;
}

void PlainBars(PlainHud& h, const float (&health)[kPlayers], float bossRatio, float timer, float dt)
{
    char text[32];
    // Drops the fraction and stops at zero, so 89.97 shows "01:29". The caller's time goes
    // negative after 2,700 frames, and the text then stays "00:00".
    const int32_t seconds = timer > 0.0f ? int32_t(timer) : 0;
    std::snprintf(text, sizeof text, "%02d:%02d", seconds / 60, seconds % 60);
    PlainText(h.timer, text);
    h.boss_bar.value = bossRatio;
    h.boss_bar.color = 0x80102030u;
    h.boss_bar.highlighted_color = 0xff406080u;
    h.battery_remaining = std::max(0.0f, h.battery_remaining - dt);
    // Seven whole steps, so the bars keep zero height until a seventh of the battery is used.
    const float steps = std::trunc((1.0f - h.battery_remaining / h.battery_total) * 7.0f);
    for (PlainElement& bar : h.battery_bar) bar.size = VECTOR2(19.0f, steps * 6.1667f);
    for (int p = 0; p < kPlayers; ++p) h.health[p].value = health[p] * 0.01f;
    float rest = health[0];
    for (PlainElement& piece : h.pieces) {
        // Each piece covers 50 points of health; `rest` may go negative, and every later piece is
        // then 0.
        piece.value = rest >= 50.0f ? 1.0f : rest > 0.0f ? rest / 50.0f : 0.0f;
        rest -= 50.0f;
    }
}

// Whether ours and the plain side left the same trail: the same blur areas shown at the same
// places in the same colours.
bool SameTrails(const HudAimFixture& f, const PlainHud& plain)
{
    for (int p = 0; p < kPlayers; ++p) {
        const std::string s = p == 0 ? "" : "_" + std::to_string(p + 1);
        int shown = 0;
        for (int k = 1; k <= kBlur; ++k) {
            const GuiArea* area = f.Area(("ch_blur_" + Number2(k) + s).c_str());
            const PlainElement& e = plain.cross[p].blur[k - 1];
            // An area the page does not have counts as a difference.
            if (!area || area->IsVisible() != e.visible) return false;
            if (!e.visible) continue;
            ++shown;
            const VECTOR2 at = tvk::hud::PlacedAt(area);
            // Positions may differ by a rounding error, while the colours below must match bit for
            // bit.
            if (std::fabs(at.x - e.position.x) > 1e-5f || std::fabs(at.y - e.position.y) > 1e-5f) return false;
            if (area->GetColor() != e.color) return false;
        }
        // Two matching but short trails also fail, since the benchmark is only meaningful with all
        // 100 areas drawn.
        if (shown != kBlur) return false;
    }
    return true;
}

// The library may call this several times, and each call builds a new rig and starts again at
// frame 0. The comparison after the loop is not part of the measured time.
void OursHudFrame(benchmark::State& state)
{
    HudBenchRig rig;
    HudAimFixture& f = rig.f;
    int frame = 0;
    const auto step = [&] {
        for (int p = 0; p < kPlayers; ++p) f.hud->Crosshair_SetPosition(p, AimAt(p, frame));
        f.hud->AdvanceTime(kFrame);
        ++frame;
    };
    // The crosshairs' history is full before the first measured frame.
    while (frame < kHistory) step();
    for (auto _ : state) step();
    benchmark::DoNotOptimize(f.Area("ch_blur_50_4")->GetColor());
    // The plain side run over the same frames must leave the same trails.
    PlainHud plain;
    // Only the last eight frames are replayed, as older positions have already left the history.
    // The warm-up guarantees that there are at least eight.
    for (int i = std::max(0, frame - kHistory); i < frame; ++i)
        for (int p = 0; p < kPlayers; ++p) {
            PlainCrosshair& c = plain.cross[p];
            // Shifts every entry one place towards the old end. The ranges overlap, so the copy
            // has to run from the back.
            std::copy_backward(c.history, c.history + kHistory - 1, c.history + kHistory);
            c.history[0] = AimAt(p, i);
        }
    // One call is enough, because the trail depends only on the history and the players' colours.
    PlainCrosshairs(plain, kFrame);
    if (!SameTrails(f, plain)) state.SkipWithError("the HUD's blur trails differ from the plain ones");
}

// The rig is built only for its camera matrix and health values, so both sides start from the same
// numbers; its HUD is not advanced in the measured loop.
void PeerPlainHudFrame(benchmark::State& state)
{
    HudBenchRig rig;
    const MATRIX4 viewProj = rig.f.camera.GetViewProjMatrix();
    const VECTOR3 view(0.0f, 0.0f, 1.0f);
    const VECTOR3 owner(0.0f, 0.0f, 0.0f);
    const HudWeaponStatus rifle = tvk::test::Rifle();
    PlainHud h;
    for (int k = 0; k < kDamageBars; ++k) h.damage_source[k] = kTargets[size_t(k)], h.damage_timer[k] = 2.0f;
    float health[kPlayers];
    for (int p = 0; p < kPlayers; ++p) health[p] = rig.Players()[size_t(p)]->health;
    const float boss = rig.targets[1]->health / 100.0f;
    int frame = 0;
    const auto step = [&] {
        for (int p = 0; p < kPlayers; ++p) {
            PlainCrosshair& c = h.cross[p];
            const VECTOR2 at = AimAt(p, frame);
            // The position must enter the history before `PlainCrosshairs` runs below, or the
            // trail would lag a frame behind.
            c.area.position = c.red_cross.position = at;
            std::copy_backward(c.history, c.history + kHistory - 1, c.history + kHistory);
            c.history[0] = at;
        }
        PlainMarkers(h, viewProj, owner, kFrame);
        PlainDamageBars(h, view, owner, kFrame);
        PlainCrosshairs(h, kFrame);
        PlainStatusBars(h, rifle);
        PlainCompass(h, view, owner, kFrame);
        PlainBars(h, health, boss, 90.0f - float(frame) * kFrame, kFrame);
        // Makes the compiler treat a late result as used, the same blur area that the other
        // benchmark reads after its loop.
        benchmark::DoNotOptimize(h.cross[3].blur[49].color);
        ++frame;
    };
    while (frame < kHistory) step();
    for (auto _ : state) step();
}

}  // namespace

// The name matches what follows "ours:" and "peer:" in the two registrations below, so the three
// strings should be changed together.
TVK_BENCH_AIM("hud_frame_4_crosshairs_100_blur", 1.0 / 1.5);

BENCHMARK(OursHudFrame)->Name("ours:hud_frame_4_crosshairs_100_blur")->Unit(benchmark::kMicrosecond)->Repetitions(tvk::bench::Repeats(5))->ReportAggregatesOnly(true);
BENCHMARK(PeerPlainHudFrame)->Name("peer:hud_frame_4_crosshairs_100_blur")->Unit(benchmark::kMicrosecond)->Repetitions(tvk::bench::Repeats(5))->ReportAggregatesOnly(true);
