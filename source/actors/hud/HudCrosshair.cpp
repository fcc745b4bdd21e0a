// ActorHud: the players' crosshairs (the area following the screen aim, circle, dot, shoot ring,
// red cross, shot pulse, reload spin, white flash and the motion-blur trail) and the multiplayer
// name tags.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "actors/Actor.h"
#include "actors/ActorGameHost.h"
#include "actors/hud/ActorHud.h"
#include "actors/hud/HudHost.h"
#include "actors/hud/HudPlace.h"
#include "actors/hud/HudProjection.h"
#include "foundation/SessionManager.h"
#include "gui/Gui.h"
#include "gui/GuiPage.h"
#include "gui/GuiText.h"
#include "scene/Camera.h"
#include "scene/TrackObject.h"
#include "script/GameParams.h"
#include "world/World.h"

using namespace tvk::hud;

namespace {

constexpr uint32_t kAimedRed = 0xffff3020u;
constexpr uint32_t kFriendGreen = 0xff00c000u;
// The crosshair fades out as the world's crosshair grows over this size.
constexpr float kFadeStartSize = 2.5f;
// Replaces the size fade while a reload spins.
constexpr float kReloadAlpha = 0.35f;
constexpr float kDefaultReloadSeconds = 0.25f;
constexpr float kRedCrossPhaseRate = 10.0f;
// The shot pulse lasts two kPulseStep: out in the first, in and back during the second.
constexpr float kPulseSeconds = 0.1f;
constexpr float kPulseStep = 0.05f;
constexpr float kPulseScale = 0.3f;
constexpr float kFlashesPerSecond = 4.0f;
// Blur areas per unit of trail length, and the faintest trail's alpha byte.
constexpr float kBlurDensity = 300.0f;
constexpr float kBlurAlpha = 25.0f;
// Team-mate tags show within 30 units, fading out beyond 10.
constexpr float kGamercardRangeSq = 900.0f;
constexpr float kGamercardOpaqueSq = 100.0f;

// Guards the public requests, which index the per-player arrays with a number from the caller.
bool IsPlayerIndex(int32_t player) { return player >= 0 && player < ActorHud::kPlayers; }

// Player p's name of a per-player element: the plain name for player 0, "_2" .. "_4" after.
void PlayerName(char (&out)[64], const char* base, int32_t player)
{
    if (player == 0) std::snprintf(out, sizeof out, "%s", base);
    else std::snprintf(out, sizeof out, "%s_%d", base, player + 1);
}

// The name tags' font: 26 near, 16 from a squared distance of 240 on.
float TagFontSize(float distanceSq)
{
    // The input is a squared distance: 125 gives 26 - 115 / 230 * 10 = 21. The slope meets 26 at
    // 10 and 16 at 240, so the size does not jump at either end.
    if (distanceSq <= 10.0f) return 26.0f;
    if (distanceSq < 240.0f) return 26.0f - (distanceSq - 10.0f) / 230.0f * 10.0f;
    return 16.0f;
}

// The tag must not be null. x and y run -1 to 1 with y up, while the page runs -0.5 to 0.5 with y
// down, so (1, 1) lands at (0.5, -0.5).
void ShowTag(GuiText* tag, float x, float y, float fontSize, uint32_t color, const char* name)
{
    Place(tag, VECTOR2(x * 0.5f, -y * 0.5f));
    tag->SetFontSize(fontSize);
    TextColor(tag, color);
    tag->SetTextASCII(name ? name : "", true);
    ShowNow(tag, true);
}

}  // namespace

// Grip 1 alone looks at the item type. A grip without a case becomes a rifle, the type
// CrosshairReset also sets.
ActorHud::ECrosshairTypeState ActorHud::CrosshairTypeForGrip(int32_t gripType, int32_t itemType)
{
    switch (gripType) {
    case 0: return CTS_PISTOL;
    case 1: return itemType == 1 ? CTS_SHOTGUN : CTS_OTHER;
    case 5: return CTS_KNIFE;
    default: return CTS_RIFLE;
    }
}

// ---- Construction and reset -------------------------------------------------------------------

void ActorHud::CrosshairFind()
{
    if (!m_page) return;
    char name[64];
    for (int32_t p = 0; p < kPlayers; ++p) {
        CrosshairState& c = m_cross[p];
        PlayerName(name, "wii_cross", p);
        c.red_cross = m_page->GetArea(name, false);
        // Missing numbers leave no gap: the areas found are kept in order.
        c.blur_count = 0;
        // Names run from "ch_blur_01" for player 0; player 1's third area is "ch_blur_03_2".
        for (int32_t k = 1; k <= kBlurAreas; ++k) {
            if (p == 0) std::snprintf(name, sizeof name, "ch_blur_%02d", k);
            else std::snprintf(name, sizeof name, "ch_blur_%02d_%d", k, p + 1);
            // Entries below blur_count are thus never null, and Crosshair_BlurTrail calls SetColor
            // on them without a test.
            if (GuiArea* area = m_page->GetArea(name, false)) c.blur[c.blur_count++] = area;
        }
    }
    const char* const arms[4] = {"crosshair_left", "crosshair_right", "crosshair_top", "crosshair_bottom"};
    // One set of arms serves the whole HUD; Crosshair_AdvanceTime paints it in player 0's colour.
    for (int32_t k = 0; k < 4; ++k) m_cross_arms[k] = m_page->GetArea(arms[k], false);
    m_cross_player_tag = m_page->GetText("crosshair_player");
    for (int32_t k = 0; k < kTeamMateTags; ++k) m_teammate_tag[k] = FindText("teammate_%02d", k + 1);
}

// Needs m_crosshair filled beforehand. Crosshair_AdvanceTime later brings back the areas and
// circles that should be seen.
void ActorHud::CrosshairSetUp()
{
    for (const CrosshairElements& e : m_crosshair)
        for (GuiArea* piece : {e.area, e.circle, e.dot, e.shoot}) ShowNow(piece, false);
}

// In the reload, pulse and flash timers -1 means idle, because 0 is already the first moment of a
// running effect.
void ActorHud::CrosshairReset()
{
    for (int32_t p = 0; p < kPlayers; ++p) {
        CrosshairState& c = m_cross[p];
        c.reload_duration = 0.0f;
        m_reload_progress[p] = -1.0f;
        c.shot_pulse = -1.0f;
        c.flash = -1.0f;
        c.aimed = CAS_NORMAL;
        c.type = CTS_RIFLE;
    }
}

// ---- Requests -----------------------------------------------------------------------------------

void ActorHud::Crosshair_SetAimedState(int32_t player, ECrosshairAimedState state)
{
    if (IsPlayerIndex(player)) m_cross[player].aimed = state;
}

void ActorHud::Crosshair_SetTypeState(int32_t player, ECrosshairTypeState state)
{
    if (!IsPlayerIndex(player)) return;
    m_cross[player].type = state;
    // One bit per player, so player 2 sets 4. It is set even when the type is unchanged, which
    // makes this call a way to force a restyle.
    m_cross_type_changed = uint16_t(m_cross_type_changed | (1u << player));
}

// Stores a request; whether the cross is seen is decided each frame in Crosshair_AdvanceTime,
// which also weighs permission and whether the player is alive.
void ActorHud::Crosshair_WiiRedCrossShow(int32_t player)
{
    if (IsPlayerIndex(player)) m_cross[player].red_cross_on = true;
}

void ActorHud::Crosshair_WiiRedCrossHide(int32_t player)
{
    if (IsPlayerIndex(player)) m_cross[player].red_cross_on = false;
}

// Acts on the element at once, but the next Crosshair_AdvanceTime sets its visibility again from
// the stored request and aimed state.
void ActorHud::CrossWiiRed_SetVisible(int32_t player, bool visible)
{
    if (IsPlayerIndex(player)) ShowNow(m_cross[player].red_cross, visible);
}

// Also feeds the motion trail: each call pushes one entry, newest at index 0, so repeated calls
// with an unmoved aim shrink the trail to nothing.
void ActorHud::Crosshair_SetPosition(int32_t player, const VECTOR2& position)
{
    if (!IsPlayerIndex(player)) return;
    CrosshairState& c = m_cross[player];
    Place(m_crosshair[player].area, position);
    Place(c.red_cross, position);
    // Copied from the oldest end, so no entry is overwritten before it has moved on.
    for (int32_t n = kHistory - 1; n > 0; --n) c.history[n] = c.history[n - 1];
    c.history[0] = position;
}

void ActorHud::Crosshair_OnReloadStart(int32_t player, float duration)
{
    if (!IsPlayerIndex(player)) return;
    m_cross[player].reload_duration = duration;
    // A spin already under way keeps its progress and just takes the new duration.
    if (m_reload_progress[player] < 0.0f) m_reload_progress[player] = 0.0f;
}

// Does nothing when no reload runs. The rotation is put back here because Crosshair_AdvanceTime
// stops turning the rings once the progress is negative and would leave them tilted.
void ActorHud::Crosshair_OnReloadEnd(int32_t player)
{
    if (!IsPlayerIndex(player) || m_reload_progress[player] < 0.0f) return;
    m_reload_progress[player] = -1.0f;
    Rotate(m_crosshair[player].circle, 0.0f);
    Rotate(m_crosshair[player].shoot, 0.0f);
}

void ActorHud::StatusBar_OnShot(int32_t player)
{
    if (!IsPlayerIndex(player)) return;
    // Zero starts the pulse, or restarts one still running. The page event counts from 1: player 0
    // raises "player_shot_1".
    m_cross[player].shot_pulse = 0.0f;
    char event[32];
    std::snprintf(event, sizeof event, "player_shot_%d", player + 1);
    RunPageEvent(event, nullptr);
}

// ---- Per-frame step -----------------------------------------------------------------------------

void ActorHud::Crosshair_ApplyStyle(int32_t player)
{
    const char* crosshair = nullptr;
    const char* blur = nullptr;
    World* world = BaseObject::GetWorld();
    BaseObject* actor = world ? world->GetPlayerActor(uint8_t(player)) : nullptr;
    // The host's styles come first. The type's own pair is used when there is no actor, the host
    // declines, or it gives no crosshair name.
    if (!actor || !tvk::HudHost::Get().GetCrosshairStyles(actor, crosshair, blur) || !crosshair) {
        switch (m_cross[player].type) {
        case CTS_SHOTGUN: crosshair = "crosshair_shotgun", blur = "crosshair_shotgun_blur"; break;
        case CTS_PISTOL: crosshair = "crosshair_pistol", blur = "crosshair_pistol_blur"; break;
        case CTS_KNIFE: crosshair = "crosshair_knife", blur = "crosshair_knife_blur"; break;
        default: crosshair = "crosshair_rifle", blur = "crosshair_rifle_blur"; break;
        }
    }
    // This area is shared, so when several players change in one frame the last one styled decides
    // its look.
    Style(GetArea("crosshair_circle_TPC"), crosshair);
    Style(m_crosshair[player].circle, crosshair);
    Style(m_crosshair[player].shoot, crosshair);
    // The host may name a crosshair without a blur; the blur areas then keep their style.
    if (blur && *blur)
        for (int32_t k = 0; k < m_cross[player].blur_count; ++k) Style(m_cross[player].blur[k], blur);
    m_cross_type_changed = uint16_t(m_cross_type_changed & ~(1u << player));
}

// Builds the colour in layers: base colour with the given alpha, then the aimed red, then the
// flash towards white. `player` is used as an index unchecked, so it must be in range.
uint32_t ActorHud::Crosshair_PlayerColor(int32_t player, float alpha, float dt)
{
    tvk::ActorGameHost& title = tvk::ActorGameHost::Get();
    tvk::HudHost& host = tvk::HudHost::Get();
    const uint32_t base = GameParams::PLAYER_COLOR[player];
    uint32_t color = WithAlpha(title.HasTitle() ? host.GetPlayerColor(player, base) : base, alpha);
    // The red replaces alpha as well, so it is opaque whatever fade was asked for. In a shooting
    // gallery the player's own colour stays.
    if (m_cross[player].aimed == CAS_RED && (!title.HasTitle() || !title.IsShootingGallery())) color = kAimedRed;

    World* world = BaseObject::GetWorld();
    if (!title.HasTitle() || !world || !world->GetPlayerActor(uint8_t(player))) return color;
    float& flash = m_cross[player].flash;
    if (!host.IsCrosshairFlashing(player)) {
        // Back to idle, so the next flash begins at the start of its wave.
        flash = -1.0f;
        return color;
    }
    if (flash < 0.0f) flash = 0.0f;
    flash += dt;
    const float phase = flash * kFlashesPerSecond;
    const float f = phase - std::floor(phase);
    // A triangle wave, 0 to 1 and back, four times a second. At 0.0625 s the phase is 0.25 and the
    // lift 0.5, which takes a channel of 100 to 177.
    const float lift = f < 0.5f ? 2.0f * f : 2.0f - 2.0f * f;
    // Alpha is carried over untouched; the flash lightens red, green and blue.
    uint32_t out = color & 0xff000000u;
    for (int32_t shift : {16, 8, 0}) {
        const float c = float((color >> shift) & 0xffu);
        out |= uint32_t(std::min(255.0f, c + (255.0f - c) * lift)) << shift;
    }
    return out;
}

int32_t ActorHud::BlurTrailCount(float length, int32_t available)
{
    // The length comes from outside positions: a NaN or huge value must not reach the conversion.
    const float areas = length * kBlurDensity;
    // Written as a negated test because NaN fails each comparison and so ends here with 0.
    if (!(areas > 0.0f)) return 0;
    // Capped before the cast, since converting a float too large for int32_t is undefined. A
    // length of 0.021 gives 6.3, so 6 areas if that many exist.
    if (areas >= float(available)) return available;
    return int32_t(areas);
}

// Spreads blur areas evenly along the recent aim path, more of them the longer the path, and hides
// the rest. With `shown` false the count stays 0 and they are all hidden.
void ActorHud::Crosshair_BlurTrail(int32_t player, bool shown, uint32_t color)
{
    CrosshairState& c = m_cross[player];
    int32_t n = 0;
    if (shown) {
        float length = 0.0f;
        for (int32_t k = 0; k + 1 < kHistory; ++k)
            length += std::hypot(c.history[k + 1].x - c.history[k].x, c.history[k + 1].y - c.history[k].y);
        n = BlurTrailCount(length, c.blur_count);
    }
    // The segment of the history under each area: the first s with u <= s + 1 (u <= 1 on the
    // first), kept as u grows rather than taken from a ceiling per area.
    int32_t s = 0;
    for (int32_t j = 0; j < n; ++j) {
        // u stays below kHistory - 1, so s is at most kHistory - 2 and history[s + 1] stays inside
        // the array.
        const float u = float(j) * float(kHistory - 1) / float(n);
        while (u > float(s + 1)) ++s;
        const float f = u - float(s);
        GuiArea* area = c.blur[j];
        const VECTOR2& a = c.history[s];
        const VECTOR2& b = c.history[s + 1];
        Place(area, VECTOR2(a.x * (1.0f - f) + b.x * f, a.y * (1.0f - f) + b.y * f));
        ShowNow(area, true);
        Resize(area, kCrosshairSize, kCrosshairSize);
        // Fades along the trail: with 10 areas the alpha byte is 25 at the newest, 14 at the sixth
        // and 6 at the last. The 1.2 keeps the tail from reaching 0.
        const float alpha = (1.0f - float(j) / (1.2f * float(n))) * kBlurAlpha;
        area->SetColor((uint32_t(alpha) << 24) | (color & 0x00ffffffu));
    }
    for (int32_t j = n; j < c.blur_count; ++j) ShowNow(c.blur[j], false);
}

// Works in passes: the first settles visibility, spin and colour per player, the later ones use
// those colours for the rings, arms and trails. The colours must be complete first, as player 0's
// also paints the shared arms.
void ActorHud::Crosshair_AdvanceTime(float dt)
{
    tvk::HudHost& host = tvk::HudHost::Get();
    World* world = BaseObject::GetWorld();
    bool cross = m_owner && host.IsCrosshairAllowed(m_owner, true);
    bool red = m_owner && host.IsCrosshairAllowed(m_owner, false);
    // The order of these tests is a priority: locked controls or pause hide both crosses, rail
    // mode shows them regardless, and a cutscene hides them even in rail mode.
    if ((g_gui && g_gui->IsLockedControlsTime()) || (world && world->IsPaused())) cross = red = false;
    const bool rail = m_owner && host.IsRailModeActive(m_owner);
    if (rail) cross = red = true;
    if (TrackObject::IsCutscene()) cross = red = false;

    bool shown[kPlayers] = {};
    uint32_t color[kPlayers] = {};
    for (int32_t i = 0; i < kPlayers; ++i) {
        CrosshairState& c = m_cross[i];
        // A missing player gives a null actor through the cast and is treated like a dead one.
        auto* actor = dynamic_cast<BaseActor*>(world ? world->GetPlayerActor(uint8_t(i)) : nullptr);
        const bool present = actor && !actor->IsDead();
        shown[i] = cross && present;
        const bool red_shown = red && present;
        ShowNow(m_crosshair[i].area, shown[i]);

        float alpha = 0.0f;
        if (shown[i]) {
            const float size = world ? world->GetCrossHairSize() : 0.0f;
            // Opaque up to size 2.5, then falling over one unit: size 3.0 gives 0.5, and 3.5 or
            // more gives 0.
            alpha = size <= kFadeStartSize ? 1.0f : 1.0f - std::min(size - kFadeStartSize, 1.0f);
        }
        float& progress = m_reload_progress[i];
        if (progress >= 0.0f) {
            const float duration = c.reload_duration > 0.0f ? c.reload_duration : kDefaultReloadSeconds;
            alpha = kReloadAlpha;
            // One full turn per duration: 0.5 s into a 2 s reload is a quarter turn. Progress has
            // no upper limit here, so the rings turn until Crosshair_OnReloadEnd.
            const float angle = progress * tvk::kTwoPi / duration;
            Rotate(m_crosshair[i].circle, angle);
            Rotate(m_crosshair[i].shoot, angle);
            progress += dt;
        }
        if (IsCrosshairTypeChanged(i)) Crosshair_ApplyStyle(i);

        if ((c.red_cross_on || c.aimed == CAS_RED_CROSS_PULSE) && red_shown) {
            // A requested red cross stands in for the normal crosshair, so alpha 0 is asked for;
            // in the pulse state alpha is kept and both are drawn.
            if (c.aimed != CAS_RED_CROSS_PULSE) alpha = 0.0f;
            ShowNow(c.red_cross, true);
            float& phase = s_red_cross_phase[i];
            // Alpha swings between 1.0 at phase 0 and 0.5 at half a turn, one swing taking about
            // 0.63 s.
            if (c.red_cross) c.red_cross->SetColor(WithAlpha(0xffffffu, std::cos(phase) * 0.25f + 0.75f));
            phase += dt * kRedCrossPhaseRate;
            if (phase > tvk::kTwoPi) phase -= tvk::kTwoPi;
        } else {
            ShowNow(c.red_cross, false);
        }
        color[i] = Crosshair_PlayerColor(i, alpha, dt);
    }

    if (m_owner) {
        GuiArea* rings[kPlayers] = {m_crosshair[0].shoot, m_crosshair[1].shoot, m_crosshair[2].shoot,
                                    m_crosshair[3].shoot};
        host.AdvanceRailCrosshair(m_owner, dt, rings);
    }
    // Circles are hidden in rail mode, where the host has just been handed the shoot rings.
    for (const CrosshairElements& e : m_crosshair) ShowNow(e.circle, !rail);

    for (int32_t i = 0; i < kPlayers; ++i) {
        float& t = m_cross[i].shot_pulse;
        float scale = 1.0f;
        if (t >= 0.0f) {
            t += dt;
            if (t > kPulseSeconds) {
                t = -1.0f;
            } else {
                // k runs 0 to 1 by 0.05 s, down to -1 at 0.075 s and back to 0 at 0.1 s. The
                // pieces meet at their ends, so the scale moves 1.0, 1.3, 0.7, 1.0 without a jump.
                const float k = t < kPulseStep          ? t / kPulseStep
                                : t < 1.5f * kPulseStep ? 5.0f - 4.0f * t / kPulseStep
                                                        : 2.0f * t / kPulseStep - 4.0f;
                scale = 1.0f + kPulseScale * k;
            }
        }
        const CrosshairElements& e = m_crosshair[i];
        // Done on idle frames too, which returns the area to its normal size after a pulse.
        Resize(e.area, kCrosshairSize * scale, kCrosshairSize * scale);
        for (GuiArea* ring : {e.circle, e.shoot})
            if (ring) ring->SetColor(color[i]);
        if (e.dot) e.dot->SetColor(color[0]);
    }
    for (GuiArea* arm : m_cross_arms)
        if (arm) arm->SetColor(color[0]);

    // Called for hidden players as well, so a trail left from the last frame is cleared.
    for (int32_t i = 0; i < kPlayers; ++i)
        if (m_cross[i].blur_count > 0) Crosshair_BlurTrail(i, shown[i], color[i]);
}

// ---- Name tags ----------------------------------------------------------------------------------

bool ActorHud::Crosshair_ProjectTag(BaseActor* actor, float distanceSq, float& x, float& y) const
{
    Camera* camera = m_owner_camera;
    if (!camera) return false;
    VECTOR3 point = actor->GetPosition();
    if (const BOUNDING_VOLUME* box = BoxOf(actor)) {
        // Lifts the tag above the box's pivot by part of its height: 0.3 close up, 0.35 at squared
        // distance 16, and 0.4 from 32 on.
        const float raise = distanceSq < 32.0f ? distanceSq / 32.0f * 0.1f + 0.3f : 0.4f;
        point = box->GetPivot();
        point.y += (box->max.y - box->min.y) * raise;
    }
    VECTOR3 projected;
    float w = 0.0f;
    mtTransform4(camera->GetViewProjMatrix(), point, projected, w);
    // A point behind the camera has w of 0 or less and would project mirrored; the negated test
    // also turns away NaN. x and y are written on success alone.
    if (!(w > 0.0f)) return false;
    x = projected.x / w * kScreenScale;
    y = projected.y / w * kScreenScale;
    return true;
}

void ActorHud::Crosshair_SetPlayer(BaseActor* actor, bool enemy)
{
    GuiText* tag = m_cross_player_tag;
    if (!tag) return;
    float x = 0.0f;
    float y = 0.0f;
    const float distanceSq = actor ? mtLengthSq(actor->GetPosition() - m_owner_position) : 0.0f;
    // The null test comes first because Crosshair_ProjectTag reads the actor without checking it.
    if (!actor || !SessionManager::IsMultiplayer() || !Crosshair_ProjectTag(actor, distanceSq, x, y)) {
        ShowNow(tag, false);
        return;
    }
    // A player beyond the screen edge keeps a tag at the edge, while Crosshair_ShowGamercard hides
    // such a tag.
    x = std::clamp(x, -1.0f, 1.0f);
    y = std::clamp(y, -1.0f, 1.0f);
    ShowTag(tag, x, y, TagFontSize(distanceSq), enemy ? kAimedRed : kFriendGreen,
            tvk::HudHost::Get().GetPlayerName(actor));
}

void ActorHud::Crosshair_HideTeamMates()
{
    for (GuiText* tag : m_teammate_tag) ShowNow(tag, false);
}

// Gives tags to the listed actors in order and hides those left over. A null `ids` hides them all.
void ActorHud::Crosshair_ShowTeamMates(const uint32_t* ids, int32_t count)
{
    if (!SessionManager::IsMultiplayer()) {
        Crosshair_HideTeamMates();
        return;
    }
    BaseObject* aimed = m_owner ? tvk::HudHost::Get().GetAimedObject(m_owner) : nullptr;
    if (aimed && aimed->GetType() != OT_ACTOR) aimed = nullptr;
    int32_t next = 0;
    for (int32_t k = 0; ids && k < count && next < kTeamMateTags; ++k) {
        BaseObject* object = BaseObject::GetObjectFromID(ids[k]);
        auto* actor = dynamic_cast<Actor*>(object);
        // Ids that find no Actor are skipped along with the aimed actor, the owner and hidden
        // ones. They use up no tag.
        if (!actor || object == aimed || object == m_owner || actor->IsHidden()) continue;
        // The tag counts as used even if the gamercard then hides it for range or position.
        Crosshair_ShowGamercard(actor, m_teammate_tag[next++]);
    }
    for (; next < kTeamMateTags; ++next) ShowNow(m_teammate_tag[next], false);
}

void ActorHud::Crosshair_ShowGamercard(Actor* actor, GuiText* tag)
{
    if (!actor || !tag || !SessionManager::IsMultiplayer()) return;
    const float distanceSq = mtLengthSq(actor->GetPosition() - m_owner_position);
    float x = 0.0f;
    float y = 0.0f;
    // Range is tested first, so far actors cost no projection.
    if (distanceSq > kGamercardRangeSq || !Crosshair_ProjectTag(actor, distanceSq, x, y) || std::fabs(x) > 1.0f ||
        std::fabs(y) > 1.0f) {
        ShowNow(tag, false);
        return;
    }
    // Fades with the squared distance: at 20 units it is (900 - 400) / 800 = 0.625, reaching 1 at
    // 10 units and 0 at 30.
    const float alpha =
        distanceSq <= kGamercardOpaqueSq ? 1.0f : (kGamercardRangeSq - distanceSq) / (kGamercardRangeSq - kGamercardOpaqueSq);
    ShowTag(tag, x, y, TagFontSize(distanceSq), WithAlpha(0x00ff00u, alpha), tvk::HudHost::Get().GetPlayerName(actor));
}
