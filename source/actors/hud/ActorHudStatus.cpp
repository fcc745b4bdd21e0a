// ActorHud: the status bars of the players' weapons, the owner's stamina and crouch indicator, the
// health bars, awareness pieces, battery and reload bars and the low-ammunition warning.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "actors/Actor.h"
#include "actors/ActorGameHost.h"
#include "actors/ActorProperties.h"
#include "actors/ActorWeaponLink.h"
#include "actors/hud/ActorHud.h"
#include "actors/hud/HudWeaponStatus.h"
#include "base/Log.h"
#include "gui/GuiArea.h"
#include "gui/GuiPage.h"
#include "gui/GuiProgress.h"
#include "gui/GuiText.h"
#include "script/GameParams.h"
#include "world/World.h"

namespace {

// Weapons whose text ids the status bar treats apart: the first two show one bullet in the weapon
// and count the rest as spare; the third shows its magazine capacity as the spare count.
constexpr int32_t kOneLoadedWeaponA = 170260;
constexpr int32_t kOneLoadedWeaponB = 170261;
constexpr int32_t kCapacityShownWeapon = 170295;
// A weapon with this grip type still counts as held, but its bullet and spare texts stay empty and
// no bullet pictures are shown.
constexpr int32_t kNoAmmunitionGrip = 5;
// Counts from here on are not shown.
constexpr int32_t kShownBulletLimit = 1000;
// The game-name id of the title whose special weapons load like any other.
constexpr int32_t kPlainLoadingGame = 1;
// The game-name id of the title whose crouch indicator flashes on a change.
constexpr int32_t kCrouchFlashGame = 0;
// Counted again from the full time at each change of stance, so quick changes keep the indicator
// visible.
constexpr float kCrouchFlashSeconds = 2.0f;
// Battery bars: a fixed width and a height that grows in steps as the time runs out.
constexpr float kBatteryBarWidth = 19.0f;
// Height added per step. Three steps give 18.5001, and the tallest bar that gets drawn has six
// steps, 37.0002.
constexpr float kBatteryBarStep = 6.1667f;
// The seventh step would be reached only at zero time left, and by then the battery is already
// hidden.
constexpr int32_t kBatterySteps = 7;
// Health points each piece of the segmented bar stands for.
constexpr float kHealthPerPiece = 50.0f;
// The comparison is strict: with a magazine of 30, three bullets are exactly a tenth and do not
// warn, two do.
constexpr float kLowAmmoFraction = 0.1f;

void SetText(GuiText* text, const char* value) { tvk::hud::WriteText(text, value); }

// kNone stands for "no text" and empties the element. It must not reach SetTextID, where the cast
// would turn it into an ordinary looking id.
void SetTextId(GuiText* text, int32_t id)
{
    if (!text) return;
    if (id == HudWeaponStatus::kNone) text->SetTextASCII("", true);
    else text->SetTextID(uint32_t(id));
}

// Elements the page does not have are null and are skipped here, so callers can pass any looked-up
// element without testing it.
void Show(GuiArea* area, bool visible, bool fade)
{
    if (area) area->SetVisible(visible, fade);
}

// A float as a whole number for a "%d" text, within the range of the format.
int32_t ClampedInt(float value)
{
    // Converting a float outside the int32_t range is undefined behaviour, so such values are
    // settled first: NaN gives 0 and the infinities give the nearest limit.
    if (!std::isfinite(value)) return value > 0.0f ? INT32_MAX : (value < 0.0f ? INT32_MIN : 0);
    // 2147483520 is the largest float below 2 to the power 31; the next one up no longer fits an
    // int32_t.
    if (value >= 2147483520.0f) return INT32_MAX;
    if (value <= -2147483648.0f) return INT32_MIN;
    return int32_t(value);
}

// Guards the operations that take a player number from outside, since that number indexes the
// per-player arrays directly.
bool ValidPlayer(int32_t player) { return player >= 0 && player < ActorHud::kPlayers; }

// The players' per-player name of a low-ammunition area: no suffix for player 0.
const char* const kLowAmmoAreas[ActorHud::kPlayers] = {"low_ammo_area", "low_ammo_area_2", "low_ammo_area_3",
                                                       "low_ammo_area_4"};

}  // namespace

// ---- Construction and reset -------------------------------------------------------------------

void ActorHud::StatusInit()
{
    for (int32_t p = 0; p < kPlayers; ++p) {
        // Arrays count players from 0, page elements from 1: player 0 owns "status_bar_1". The
        // low-ammunition areas do not follow this and come from their own table.
        const int32_t n = p + 1;
        StatusElements& s = m_status[p];
        s.bar = FindArea("status_bar_%d", n);
        s.weapon_name = FindText("status_bar_weapon_name_%d", n);
        s.weapon_icon = FindArea("weapon_icon_%d", n);
        s.wpn_icon = FindArea("wpn_icon_%d", n);
        s.bul_icon = FindArea("bul_icon_%d", n);
        s.mag_icon = FindArea("mag_icon_%d", n);
        s.bullets_text = FindText("status_bar_bullet_remaining_%d", n);
        s.spare_text = FindText("status_bar_bullet_count_%d", n);
        s.magazines_text = FindText("status_bar_magazine_remaining_%d", n);
        s.bullet_inf = FindArea("bullet_inf_%d", n);
        s.bullets = FindArea("bullets_%d", n);
        s.auto_mode1 = FindArea("status_bar_auto_mode1_%d", n);
        s.auto_mode2 = FindArea("status_bar_auto_mode2_%d", n);
        s.grenades = FindArea("grenades_%d", n);
        s.grenade_count = FindText("status_bar_grenade_count_%d", n);
        s.grenade_name = FindText("status_bar_grenade_name_%d", n);
        s.grenade_icon = FindArea("grenade_icon_%d", n);
        s.grenade_icon2 = FindArea("grenade_icon_2_%d", n);
        s.no_aim = FindArea("no_aim_area_%d", n);
        char name[kEventNameSize];
        // The picture number comes first and the player second: "bullet_3_2" is the third bullet
        // of player 1. The buffer is reused, as it is needed only during the lookup.
        for (int32_t k = 0; k < 12; ++k) {
            std::snprintf(name, sizeof name, "bullet_%d_%d", k + 1, n);
            s.bullet[k] = GetArea(name);
        }
        for (int32_t k = 0; k < 10; ++k) {
            std::snprintf(name, sizeof name, "grenade_%d_%d", k + 1, n);
            s.grenade[k] = GetArea(name);
        }
        SetText(s.weapon_name, "");

        m_health_area[p] = FindArea("health_progress_%d", n);
        m_health_bar[p] = FindProgress("health_progress_bar_%d", n);
        m_health_bonus[p] = FindText("health_bonus_number_p%d", n);
        Show(m_health_area[p], true, false);
        Show(m_health_bar[p], true, false);
        m_low_ammo_area[p] = GetArea(kLowAmmoAreas[p]);
    }
    m_crouch_area = GetArea("status_bar_area");
    m_sprint_bar = dynamic_cast<GuiProgress*>(GetArea("status_bar_sprint_stamina"));
    m_health_single = GetArea("health_progress_single");
    // These pieces are numbered from 1 and carry no player number, so there is one set for the
    // whole HUD.
    for (int32_t k = 0; k < 10; ++k) {
        m_health_piece[k] = FindProgress("health_progress_bar_part%d", k + 1);
        m_awareness_piece[k] = FindProgress("awareness_progress_bar_part%d", k + 1);
    }
    m_battery = GetArea("battery");
    m_battery_bar[0] = GetArea("bar_1");
    m_battery_bar[1] = GetArea("bar_2");
    m_reload_bar = dynamic_cast<GuiProgress*>(GetArea("reload_progress"));

    // Elements that appear only on demand start hidden without a fade, so nothing is seen
    // vanishing when the HUD comes up.
    Show(m_health_single, false, false);
    for (GuiProgress* piece : m_health_piece) Show(piece, false, false);
    // The stored value must be 1 before the piece count is set, because AdrenalineSetPiecesCount
    // applies the stored value again, and the area stays hidden only if that value is full.
    if (m_modules[M_ADRENALINE]) {
        m_modules[M_ADRENALINE]->SetVisible(false, false);
        m_adrenaline_value = 1.0f;
        AdrenalineSetPiecesCount(3);
        AdrenalineSetValue(1.0f, false);
    }
    Show(m_battery, false, false);
    Show(m_reload_bar, false, false);
    m_battery_total = 0.0f;
    m_battery_remaining = -1.0f;
    m_low_ammo_enabled = false;
}

// Puts the display back to its resting state using the elements StatusInit found; nothing is
// looked up again. Areas vanish without a fade.
void ActorHud::StatusReset()
{
    for (int32_t p = 0; p < kPlayers; ++p) {
        // The hide event runs whether or not the warning was showing, so the page's own animation
        // ends in the hidden state as well.
        if (GuiArea* area = m_low_ammo_area[p]) {
            area->SetVisible(false, false);
            char event[kEventNameSize];
            std::snprintf(event, sizeof event, "event_low_ammo_%d_hide", p + 1);
            RunPageEvent(event, area);
        }
        // Cleared together with the area. If it stayed set, LowAmmoNotification_AdvanceTime would
        // take the warning for shown and not raise it again.
        m_low_ammo_shown[p] = false;
        if (m_health_bar[p]) m_health_bar[p]->SetValue(0.0f);
    }
    if (m_modules[M_ADRENALINE]) {
        m_modules[M_ADRENALINE]->SetVisible(false, false);
        m_adrenaline_value = 1.0f;
    }
    Show(m_battery, false, false);
    Show(m_reload_bar, false, false);
    m_battery_remaining = -1.0f;
    m_battery_total = 0.0f;
    if (m_modules[M_STATUS_BAR]) {
        for (int32_t p = 0; p < kPlayers; ++p) {
            SetText(m_status[p].weapon_name, "");
            m_bullet_style[p] = BTS_BULLET;
            Show(m_status[p].no_aim, false, false);
            Show(m_status[p].bullet_inf, false, false);
        }
    }
    m_crouch_flash_timer = 0.0f;
}

// Fits the per-player elements to the number of players: those below the count are shown, the rest
// hidden. Both halves depend on their module being present.
void ActorHud::PrepareStatusForPlayers(int32_t players)
{
    tvk::ActorGameHost& host = tvk::ActorGameHost::Get();
    for (int32_t p = 0; p < kPlayers; ++p) {
        const bool on = p < players;
        if (m_modules[M_HEALTH]) {
            Show(m_health_area[p], on, false);
            uint32_t color = kHealthColor;
            if (host.IsShootingGallery()) {
                // In hotseat play every bar takes the colour of the player whose turn it is;
                // otherwise each bar takes the colour of its own index.
                const int32_t index = host.IsHotseat() ? host.GetHotseatPlayerId() : p;
                // A title's player id outside the table takes the first colour.
                color = GameParams::PLAYER_COLOR[index >= 0 && index < GameParams::PLAYER_COLOR_COUNT ? index : 0];
            }
            if (GuiProgress* bar = m_health_bar[p]) {
                bar->SetColor(color);
                bar->SetColor_h(color);
            }
        }
        if (m_modules[M_STATUS_BAR]) {
            Show(m_status[p].bar, on, false);
            Show(m_status[p].weapon_icon, on, false);
        }
    }
    // Sets one bit per player, for four players 16 - 1 = 15. Each player's next step then rewrites
    // the weapon name, icon and pictures, even if the weapon is still the same.
    m_weapon_changed = (1u << kPlayers) - 1u;
}

// ---- Operations -------------------------------------------------------------------------------

void ActorHud::StatusBar_OnWeaponChange(int32_t player, EBulletTypeStyle style)
{
    // Only notes the change. The page is updated in the player's next StatusBar_PlayerStep, when
    // the weapon's data is read, so several changes within one frame cost one update and the last
    // style counts.
    if (!ValidPlayer(player)) return;
    m_weapon_changed |= uint16_t(1u << player);
    m_bullet_style[player] = style;
}

void ActorHud::StatusBar_OnAim(int32_t player, bool aiming)
{
    // Only the end of aiming does something; a call with aiming set returns here.
    if (!ValidPlayer(player) || aiming) return;
    if (GuiArea* flash = m_status[player].no_aim) {
        // Showing at once and then hiding with a fade makes a short flash. The order matters: the
        // other way round the area would stay visible.
        flash->SetVisible(true, false);
        flash->SetVisible(false, true);
    }
}

void ActorHud::HealthBar_Show(int32_t player, float percent)
{
    // The player number is tested before any array is indexed; a HUD without the health module
    // ignores the call.
    if (!m_modules[M_HEALTH] || !ValidPlayer(player)) return;
    if (GuiArea* area = m_health_area[player]) {
        area->SetVisible(true, true);
        area->SetHighlited(true, true);
    }
    // Percent becomes the bar's 0 to 1 scale, so 75 gives 0.75. While the player has an actor,
    // HealthBar_AdvanceTime writes the actor's health over this value.
    if (m_health_bar[player]) m_health_bar[player]->SetValue(percent * 0.01f);
}

void ActorHud::HealthBar_Hide(int32_t player)
{
    if (!m_modules[M_HEALTH] || !ValidPlayer(player)) return;
    if (GuiArea* area = m_health_area[player]) {
        // Undoes what HealthBar_Show switched on, with fades for both the highlight and the area.
        area->SetHighlited(false, true);
        area->SetVisible(false, true);
    }
}

void ActorHud::HealthBar_ShowAddEffect(int32_t player, float amount)
{
    if (!ValidPlayer(player)) return;
    char text[32];
    // The fraction is dropped, so 12.7 shows as "+12". ClampedInt keeps a huge or non-finite
    // amount within what "%d" can print.
    std::snprintf(text, sizeof text, "+%d", ClampedInt(amount));
    SetText(m_health_bonus[player], text);
    char event[kEventNameSize];
    std::snprintf(event, sizeof event, "play_health_anim_p%d", player + 1);
    // The text is written before the event starts the animation, so the animation begins with the
    // new number.
    RunPageEvent(event, nullptr);
}

void ActorHud::SegmentedHealthBar_SetHealthPieces(int32_t pieces)
{
    // The same test serves as the fade flag: pieces that belong to the bar fade in, the others
    // vanish at once. Zero hides all ten, and more than ten shows ten.
    for (int32_t k = 0; k < 10; ++k)
        if (GuiProgress* piece = m_health_piece[k]) piece->SetVisible(k < pieces, k < pieces);
}

void ActorHud::AdrenalineSetPiecesCount(int32_t pieces)
{
    // The count is kept even without the module, and it decides how much of the value each piece
    // stands for.
    m_adrenaline_pieces = pieces;
    if (m_modules[M_ADRENALINE])
        for (int32_t k = 0; k < 10; ++k)
            if (GuiProgress* piece = m_awareness_piece[k]) piece->SetVisible(k < pieces, k < pieces);
    // Each piece now stands for a different share, so the current value is spread over the pieces
    // again.
    AdrenalineSetValue(m_adrenaline_value, false);
}

void ActorHud::AdrenalineSetValue(float value, bool /*unused*/)
{
    GuiArea* area = m_modules[M_ADRENALINE];
    if (!area) return;
    // A value that is not a number counts as empty.
    value = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
    // The visibility follows the value of the previous call, as the new one is stored only on the
    // next line. After a drop from 1 to 0.8 the area appears with the following call, and after a
    // return to 1 it stays for that call and then fades.
    area->SetVisible(m_adrenaline_value < 1.0f, true);
    m_adrenaline_value = value;
    const int32_t pieces = m_adrenaline_pieces;
    // With no pieces there is nothing to fill, and the division below would be by zero.
    if (pieces < 1) return;
    const float worth = 1.0f / float(pieces);
    float rest = value;
    // Fills the pieces from the first on. With 3 pieces and a value of 0.5, each is worth a third:
    // the first is full, the second gets the remaining 0.1667 times 3, or 0.5, and the third is
    // empty. Beyond ten pieces only the first ten are drawn.
    for (int32_t k = 0; k < std::min(pieces, 10); ++k) {
        float fill = 0.0f;
        if (rest >= worth) fill = 1.0f;
        else if (rest > 0.0f) fill = rest * float(pieces);
        if (GuiProgress* piece = m_awareness_piece[k]) piece->SetValue(fill);
        // Taken off even when the page lacks this piece, so the later pieces keep their own share.
        rest -= worth;
    }
}

void ActorHud::BatteryProgressStart(float seconds)
{
    // The total is kept beside the running time because the bars show the fraction that has
    // passed.
    m_battery_total = seconds;
    m_battery_remaining = seconds;
    Show(m_battery, true, false);
}

void ActorHud::BatteryProgressStop()
{
    Show(m_battery, false, false);
    // Zero also stops the countdown: the per-frame step then finds no time left and keeps the
    // battery hidden.
    m_battery_remaining = 0.0f;
}

void ActorHud::Reload_SetProgress(bool visible, float value)
{
    if (!m_reload_bar) return;
    // The fade flag is the opposite of the visibility, so the bar appears at once and fades out.
    m_reload_bar->SetVisible(visible, !visible);
    // Exactly -1 means "leave the fill as it is", which lets a caller change the visibility alone.
    if (value != -1.0f) m_reload_bar->SetValue(value);
}

void ActorHud::Reload_SetColor(uint32_t color)
{
    if (m_reload_bar) m_reload_bar->SetColor(color);
}

// ---- Per-frame steps --------------------------------------------------------------------------

void ActorHud::StatusBar_AdvanceTime(float dt)
{
    World* world = BaseObject::GetWorld();
    // Without a world no player step runs. Players without an actor are passed over, and their
    // change bit stays set until they have one.
    for (int32_t p = 0; world && p < kPlayers; ++p)
        if (world->GetPlayerActor(uint8_t(p))) StatusBar_PlayerStep(p, dt);
    // Runs once per frame and also without a world, since it needs only the HUD's own owner and
    // properties.
    StatusBar_OwnerStep(dt);
}

void ActorHud::StatusBar_PlayerStep(int32_t p, float dt)
{
    // The world and the player's actor are used without a test; StatusBar_AdvanceTime has checked
    // both before it calls this.
    World* world = BaseObject::GetWorld();
    HudWeaponStatus status;
    tvk::ActorWeaponLink::Get().GetHudWeaponStatus(world->GetPlayerActor(uint8_t(p)), status);
    StatusElements& e = m_status[p];
    const bool mounted = status.mounted;

    int32_t grenade_count = 0;
    int32_t grenade_text = HudWeaponStatus::kNone;
    if (status.has_grenades) {
        grenade_count = status.grenade_count;
        grenade_text = status.grenade_text_id;
        Show(e.grenade_icon, status.grenade_icon_variant == 0 && !mounted, false);
        Show(e.grenade_icon2, status.grenade_icon_variant == 1 && !mounted, false);
    }

    // These defaults are what the elements show when there is nothing to count: empty texts, no
    // bullet pictures, zero magazines and single fire.
    bool held = false;
    bool upgraded = false;
    int32_t shown_bullets = 0;
    char bullets_text[32] = "";
    char spare_text[32] = "";
    // Whole magazines in the spare bullets, with a started one counted only when it is all there
    // is: with 30 to a magazine, 65 spare give 2, 20 give 1 and 0 give 0.
    int32_t magazines = 0;
    bool auto_mode = false;
    int32_t burst = 1;
    // A close combat weapon does not count as held, which matters further down, where the texts of
    // such a player are left alone.
    if (status.has_weapon && !status.close_combat) {
        held = true;
        if (status.grip_type != kNoAmmunitionGrip) {
            upgraded = status.magazine_upgraded;
            const int32_t r = status.remaining[0];
            shown_bullets = r;
            // Needs at least one bullet in the weapon; with none, the spare count below would have
            // one taken off.
            const bool one_loaded = tvk::ActorGameHost::Get().GetGameNameID() != kPlainLoadingGame &&
                                    (status.text_id == kOneLoadedWeaponA || status.text_id == kOneLoadedWeaponB) &&
                                    r >= 1;
            if (one_loaded) shown_bullets = 1;
            const int32_t capacity = status.magazine_capacity;
            // If one of these fails, the texts stay empty and the magazine count stays 0. A
            // missing capacity or bullet limit is also what StatusBar_ApplyWeaponChange tests for
            // its infinity mark.
            if (r < kShownBulletLimit && status.has_bullet_name && capacity != HudWeaponStatus::kNone &&
                status.max_bullets != HudWeaponStatus::kNone) {
                // With 12 bullets in the first count and 8 in the second, a two-handed set reads
                // "8/12" and another weapon with second ammunition "12/8".
                if (!status.has_second_ammo) std::snprintf(bullets_text, sizeof bullets_text, "%d", r);
                else if (status.two_handed)
                    std::snprintf(bullets_text, sizeof bullets_text, "%d/%d", status.remaining[1], r);
                else std::snprintf(bullets_text, sizeof bullets_text, "%d/%d", r, status.remaining[1]);
                // Bullets beyond the one shown as loaded move to the spare count: with 5 in the
                // weapon and 20 spare, one is shown and the spare count is 24.
                const int32_t spare = status.spare[0] + (one_loaded ? r - 1 : 0);
                if (!status.two_handed && status.has_second_ammo && status.special_attachment_2)
                    std::snprintf(spare_text, sizeof spare_text, "%d/%d", spare, status.spare[1]);
                else
                    std::snprintf(spare_text, sizeof spare_text, "%d",
                                  status.text_id == kCapacityShownWeapon ? capacity : spare);
                // A weapon without a magazine size counts what it has as one magazine.
                if (capacity > 0 && spare >= capacity) magazines = spare / capacity;
                else magazines = spare > 0 ? 1 : 0;
            }
            auto_mode = status.auto_mode;
            burst = status.burst_count;
        }
    }

    if (e.bullets) {
        // There are twelve pictures, so 30 bullets show all twelve. The loop sets every picture,
        // which also hides those left over from a fuller weapon.
        const int32_t visible = mounted ? 0 : std::min(shown_bullets, 12);
        for (int32_t k = 0; k < 12; ++k) Show(e.bullet[k], k < visible, false);
    }
    if (e.grenades) {
        // Stops at the first picture the page lacks, so grenade pictures have to be numbered
        // without a gap.
        for (int32_t k = 0; k < 10 && e.grenade[k]; ++k) e.grenade[k]->SetVisible(k < grenade_count && !mounted, false);
    }
    if (e.grenade_count) {
        char count[16];
        std::snprintf(count, sizeof count, "%d", grenade_count);
        SetText(e.grenade_count, count);
        e.grenade_count->SetVisible(!mounted, false);
    }
    if (e.grenade_name) {
        SetTextId(e.grenade_name, grenade_text);
        e.grenade_name->SetVisible(!mounted, false);
    }

    // Runs for a held weapon and for empty hands, where the defaults clear the display. A player
    // with a close combat weapon keeps the texts and marks shown before.
    if (held || !status.has_weapon) {
        if (e.bullets_text) {
            SetText(e.bullets_text, bullets_text);
            e.bullets_text->SetHighlited(upgraded, false);
        }
        SetText(e.spare_text, mounted ? "" : spare_text);
        char mags[16];
        std::snprintf(mags, sizeof mags, "%d", magazines);
        SetText(e.magazines_text, mags);
        if (m_weapon_name_timer > 0.0f) {
            m_weapon_name_timer = std::max(0.0f, m_weapon_name_timer - dt);
            // The clamp lands on exactly 0, so the comparison is reliable, and the test around it
            // keeps the fade from being started again in later frames.
            if (m_weapon_name_timer == 0.0f) Show(e.weapon_name, false, true);
        }
        // A burst of 1 shows only the first mark, a burst of 3 only the second, and any other
        // count shows both.
        Show(e.auto_mode1, burst != 3, false);
        Show(e.auto_mode2, burst != 1, false);
        for (GuiArea* mark : {e.auto_mode1, e.auto_mode2})
            if (mark) mark->SetHighlited(auto_mode, true);
    }

    if (IsWeaponChanged(p)) {
        // Clears this player's bit only; the others wait for their own steps. The cast brings the
        // inverted 32-bit mask back to the width of the field.
        m_weapon_changed &= uint16_t(~(1u << p));
        StatusBar_ApplyWeaponChange(p, status);
    }
}

void ActorHud::StatusBar_ApplyWeaponChange(int32_t p, const HudWeaponStatus& status)
{
    StatusElements& e = m_status[p];
    SetTextId(e.weapon_name, status.has_weapon ? status.text_id : HudWeaponStatus::kNone);
    // A time of 0 turns the timed display off: the name is still written, but it is neither shown
    // here nor counted down.
    if (GameParams::WEAPON_NAME_VISIBLE_TIME != 0.0f) {
        Show(e.weapon_name, true, false);
        m_weapon_name_timer = GameParams::WEAPON_NAME_VISIBLE_TIME;
    }
    tvk::ActorGameHost& host = tvk::ActorGameHost::Get();
    // The mark stands in for the count that StatusBar_PlayerStep leaves empty when there is no
    // capacity or bullet limit. It is left out for cutscene items and in a shooting gallery.
    const bool infinite = status.has_weapon &&
                          (status.magazine_capacity == HudWeaponStatus::kNone ||
                           status.max_bullets == HudWeaponStatus::kNone) &&
                          !status.cutscene_item && host.HasTitle() && !host.IsShootingGallery();
    Show(e.bullet_inf, infinite, false);
    const bool catalogued = status.has_weapon && status.catalogue_name[0] != '\0';
    if (e.weapon_icon) {
        char event[kEventNameSize];
        // The page chooses the icon by event name, made of the catalogue name and the player
        // counted from 1. Without a catalogue name the "no_weapon" event clears the icon.
        if (catalogued) std::snprintf(event, sizeof event, "weapon_change_%s_%d", status.catalogue_name, p + 1);
        else std::snprintf(event, sizeof event, "weapon_change_no_weapon_%d", p + 1);
        RunPageEvent(event, nullptr);
        LOG("HUD: player %d's weapon icon: \"%s\", picture \"%s\"", p + 1, event,
            catalogued && status.weapon_picture ? status.weapon_picture : "");
    }
    const char* style = m_bullet_style[p] == BTS_SHELL ? "shell_style" : "bullet_style";
    // Done before the return below, so the bullet style is also set when the weapon has no
    // catalogue name.
    for (GuiArea* bullet : e.bullet)
        if (bullet) bullet->SetAttribute("style", style);
    if (!catalogued) return;
    const std::pair<GuiArea*, const char*> pictures[] = {
        {e.wpn_icon, status.weapon_picture}, {e.bul_icon, status.bullet_picture}, {e.mag_icon, status.magazine_picture}};
    // A missing picture leaves the element's present texture in place.
    for (const auto& [area, picture] : pictures)
        if (area && picture && *picture) area->SetAttribute("texture", picture);
}

void ActorHud::StatusBar_OwnerStep(float dt)
{
    if (m_sprint_bar && m_properties) {
        const float s = m_properties->GetSprintStaminaPercentage();
        // Below 100 the bar shows at once. At exactly 100 it fades out, and above 100 it is hidden
        // without a fade.
        if (s < 100.0f) m_sprint_bar->SetVisible(true, false);
        else m_sprint_bar->SetVisible(false, s == 100.0f);
        m_sprint_bar->SetValue(s * 0.01f);
    }
    auto* actor = dynamic_cast<Actor*>(m_owner);
    if (!m_crouch_area || !actor) return;
    const bool crouched = actor->IsCrouched();
    // Has to be read before the next line changes it: the highlight serves as the memory of last
    // frame's stance.
    const bool was_highlighted = m_crouch_area->IsHighlited();
    m_crouch_area->SetHighlited(crouched, true);
    tvk::ActorGameHost& host = tvk::ActorGameHost::Get();
    // Other titles stop here and show the stance by the highlight alone.
    if (!host.HasTitle() || host.GetGameNameID() != kCrouchFlashGame) return;
    if (crouched != was_highlighted) {
        m_crouch_area->SetVisible(true, true);
        m_crouch_flash_timer = kCrouchFlashSeconds;
    }
    // Clamped to exactly 0 for the test below. While no flash is running the timer rests there and
    // the area is kept hidden.
    m_crouch_flash_timer = std::max(0.0f, m_crouch_flash_timer - dt);
    if (m_crouch_flash_timer == 0.0f) m_crouch_area->SetVisible(false, true);
}

void ActorHud::HealthBar_AdvanceTime()
{
    World* world = BaseObject::GetWorld();
    for (int32_t p = 0; world && p < kPlayers; ++p) {
        auto* player = dynamic_cast<BaseActor*>(world->GetPlayerActor(uint8_t(p)));
        // Health in points becomes a fraction, so 80 fills the bar to 0.8. A player without an
        // actor keeps the last value.
        if (m_health_bar[p] && player) m_health_bar[p]->SetValue(player->GetHealth() * 0.01f);
    }
}

void ActorHud::SegmentedHealthBar_AdvanceTime()
{
    // Without an owner the health counts as 0 and all pieces are emptied.
    float health = m_owner ? m_owner->GetHealth() : 0.0f;
    for (GuiProgress* piece : m_health_piece) {
        if (piece) {
            float fill = 0.0f;
            // Each piece takes up to 50 points in turn: 120 points fill two pieces, the third gets
            // 20 / 50 = 0.4 and the rest stay empty.
            if (health >= kHealthPerPiece) fill = 1.0f;
            else if (health > 0.0f) fill = health / kHealthPerPiece;
            piece->SetValue(fill);
        }
        // Outside the test for the piece, so one missing from the page still uses up its 50 points
        // and the later ones do not move.
        health -= kHealthPerPiece;
    }
}

void ActorHud::BatteryProgress_AdvanceTime(float dt)
{
    // The clamp makes the end exactly 0 and also brings the resting value of -1 there, so an idle
    // battery is simply kept hidden.
    m_battery_remaining = std::max(0.0f, m_battery_remaining - dt);
    if (m_battery_remaining == 0.0f) {
        Show(m_battery, false, false);
        return;
    }
    // A total that is not a finite positive time leaves the bars empty.
    const bool timed = std::isfinite(m_battery_total) && m_battery_total > 0.0f;
    // The bars grow in whole steps with the time used: with 6 of 10 seconds left, 0.4 times 7 is
    // 2.8, cut to 2 steps, a height of 12.3334.
    const float steps =
        timed ? std::trunc((1.0f - m_battery_remaining / m_battery_total) * float(kBatterySteps)) : 0.0f;
    for (GuiArea* bar : m_battery_bar)
        if (bar) bar->GetSize() = VECTOR2(kBatteryBarWidth, steps * kBatteryBarStep);
}

void ActorHud::LowAmmoNotification_AdvanceTime()
{
    World* world = BaseObject::GetWorld();
    if (!world) return;
    // The world may report more players than the HUD has areas for, so the smaller count limits
    // the loop.
    const int32_t players = std::min(world->GetPlayerActorCount(), kPlayers);
    for (int32_t p = 0; p < players; ++p) {
        GuiArea* area = m_low_ammo_area[p];
        if (!area) continue;
        HudWeaponStatus status;
        tvk::ActorWeaponLink::Get().GetHudWeaponStatus(world->GetPlayerActor(uint8_t(p)), status);
        if (!status.has_weapon) continue;
        const float bullets = float(status.remaining[0]);
        // Without a magazine size the bullet count itself is compared: one bullet gives 1.0 and
        // does not warn, none gives 0 and does. This also avoids dividing by zero.
        const float f = status.magazine_capacity > 0 ? bullets / float(status.magazine_capacity) : bullets;
        const bool low = f < kLowAmmoFraction && !status.hidden;
        char event[kEventNameSize];
        // Acts only when the state changes. The stored flag keeps the event and the sound from
        // starting again in every frame while ammunition stays low.
        if (low && !m_low_ammo_shown[p]) {
            area->SetVisible(true, false);
            std::snprintf(event, sizeof event, "event_low_ammo_%d_show", p + 1);
            RunPageEvent(event, area);
            m_low_ammo_shown[p] = true;
            tvk::ActorGameHost::Get().PlayLowAmmoNotificationSound();
        } else if (m_low_ammo_shown[p] && !low) {
            area->SetVisible(false, false);
            // Event names number every player from 1, player 0 included, although that player's
            // area name has no suffix.
            std::snprintf(event, sizeof event, "event_low_ammo_%d_hide", p + 1);
            RunPageEvent(event, area);
            m_low_ammo_shown[p] = false;
        }
    }
}
