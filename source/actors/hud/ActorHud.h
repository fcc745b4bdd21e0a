// ActorHud.h: the head-up display of one player actor.
//
// The HUD draws nothing itself: every piece is an element of the GUI page "hud", looked up by name
// once at construction, then shown, hidden, filled and coloured each frame. The page's XML decides
// the look; this class decides what the elements show and when. Every element is optional: an
// absent one is skipped, and without the page every operation does nothing.
//
// The display is split in modules, each one named area of the page (the table in ActorHud.cpp). A
// module advances only while its area is visible, so hiding the area switches the module off. One
// file per module: this core (ActorHud.cpp), the status bar, health and ammunition warnings
// (ActorHudStatus.cpp), the crosshairs (HudCrosshair.cpp), the compass, damage bars, boss bar
// and objective markers (HudCompass.cpp, HudDamageBars.cpp, HudBossHealth.cpp, HudTargets.cpp)
// and the script class (ActorHudScript.cpp). What those modules ask of the player controller,
// weapons and objectives goes through tvk::HudHost.
//
// The owner's `ActorProperties` make the HUD (`CreateHud`), advance it and delete it. What the HUD
// reads of the title, the weapons and the world goes through the actors' links
// (tvk::ActorGameHost, tvk::ActorWeaponLink); with nothing installed each answers "none".
// Scripts hold the HUD through a liveness handle, so a deleted HUD is never reached.
// Main thread only.
#pragma once

#include <string>

#include "actors/ActorGameHost.h"
#include "actors/hud/HudElements.h"
#include "base/Types.h"
#include "foundation/math/Color.h"
#include "foundation/math/Vector.h"
#include "foundation/scClass.h"
#include "script/ScriptHandle.h"

class ActorProperties;
class BaseActor;
class BaseObject;
class Camera;
class GuiArea;
class GuiButton;
class GuiEdit;
class GuiPage;
class GuiProgress;
class GuiTable;
class GuiText;
class TransformObject;
class Actor;
struct HudWeaponStatus;

class ActorHud : public scClass, public tvk::ScriptTracked {
public:
    static constexpr int32_t kPlayers = 4;
    // "on_show_"/"on_hide_" and an area name fit this event-name buffer (with the terminator).
    static constexpr size_t kEventNameSize = 128;
    static constexpr size_t kMaxEventAreaName = 119;
    // The health bar's colours when the title is not a shooting gallery.
    static constexpr uint32_t kHealthColor = 0xff970005u;

    enum EBulletTypeStyle : int32_t { BTS_NONE = 0, BTS_BULLET = 1, BTS_SHELL = 2, BTS_PISTOL = 3 };

    enum Module : int32_t {
        M_GAMEPLAY,
        M_OTHER,
        M_TARGETS,
        M_DAMAGE_BARS,
        M_CROSSHAIR,
        M_OBJECTIVES,
        M_PDA,
        M_STATUS_BAR,
        M_COMPASS_BAR,
        M_NIGHT_VISION,
        M_USE_INFO,
        M_GAME_LOG,
        M_GAME_LOG2,
        M_SUBTITLES,
        M_MP_TIMER,
        M_MP_SCORE,
        M_MP_TABLES,
        M_TIMER_AREA,
        M_ADRENALINE,
        M_CONTROLLER_TILT1,
        M_CONTROLLER_TILT2,
        M_CONTROLLER_TILT3,
        M_HEALTH,
        M_COUNT
    };

    explicit ActorHud(ActorProperties* properties);
    ~ActorHud() override;
    ActorHud(const ActorHud&) = delete;
    ActorHud& operator=(const ActorHud&) = delete;

    // ---- Core
    void AdvanceTime(float dt);
    void ShowHud(bool withGameplay);
    void HideHud(bool wholePage);
    bool IsHudVisible() const;
    // The module's area: the table's, else the title's answer (null without one).
    GuiArea* GetModuleArea(const char* name) const;
    void ShowModule(const char* name);
    void HideModule(const char* name);
    bool IsModuleVisible(const char* name) const;
    void ShowGameplay() { ShowModule("gameplay"); }
    void HideGameplay() { HideModule("gameplay"); }
    void ShowOther() { ShowModule("other"); }
    void HideOther() { HideModule("other"); }
    GuiArea* GetArea(const char* name) const;
    // Shows or hides the area, then runs the page's "on_show_<name>" / "on_hide_<name>" event. A
    // name too long for the event name shows or hides without an event.
    void ShowArea(const char* name, bool fade);
    void HideArea(const char* name, bool fade);
    // The page's event on the named area, or on the page when the area is null or missing.
    void RunEvent(const char* name, const char* areaName);
    void SetAreaHighlite(const char* name, bool highlighted, bool fade);
    void Reset();

    GuiPage* GetPage() const { return m_page; }
    GuiArea* GetRootArea() const { return m_root; }
    BaseActor* GetOwner() const { return m_owner; }
    const VECTOR3& GetOwnerPosition() const { return m_owner_position; }
    const VECTOR3& GetViewDirection() const { return m_view_direction; }
    bool IsPendingFirstShow() const { return m_pending_first_show; }
    // The owner's view the modules read: the core copies it from an owner with a camera at the
    // start of each advance; an owner without one keeps the view it was last given here.
    void SetOwnerView(const VECTOR3& direction, Camera* camera);
    Camera* GetOwnerCamera() const { return m_owner_camera; }

    // The local player's HUD. Without one, a HUD of no owner and no page, on which every call
    // does nothing (a reference cannot be null).
    static ActorHud& getPlayerHud();
    static ActorHud* getPlayerHudPtr() { return s_playerInstance; }
    static void ResetStatics()
    {
        s_playerInstance = nullptr;
        s_last_locked_actor = nullptr;
        s_log_positions_recorded = false;
        ResetCompassStatics();
    }

    // ---- Status bar, health and ammunition warnings (ActorHudStatus.cpp); players 0 to 3
    void StatusBar_OnWeaponChange(int32_t player, EBulletTypeStyle style);
    void StatusBar_OnAim(int32_t player, bool aiming);
    void HealthBar_Show(int32_t player, float percent);
    void HealthBar_Hide(int32_t player);
    void HealthBar_ShowAddEffect(int32_t player, float amount);
    void HealthBar_ShowTemporary(int32_t /*player*/) {}
    void Health_SetProgress(bool /*show*/, float /*value*/) {}
    void SegmentedHealthBar_SetHealthPieces(int32_t pieces);
    void AdrenalineSetPiecesCount(int32_t pieces);
    void AdrenalineSetValue(float value, bool unused);
    void BatteryProgressStart(float seconds);
    void BatteryProgressStop();
    void Reload_SetProgress(bool visible, float value);
    void Reload_SetColor(uint32_t color);
    void ShowLowAmmoNotification(bool enabled) { m_low_ammo_enabled = enabled; }

    float GetWeaponNameTimer() const { return m_weapon_name_timer; }
    float GetCrouchFlashTimer() const { return m_crouch_flash_timer; }
    float GetAdrenalineValue() const { return m_adrenaline_value; }
    int32_t GetAdrenalinePieces() const { return m_adrenaline_pieces; }
    float GetBatteryRemaining() const { return m_battery_remaining; }
    float GetBatteryTotal() const { return m_battery_total; }
    bool IsLowAmmoShown(int32_t player) const { return m_low_ammo_shown[player]; }
    EBulletTypeStyle GetBulletStyle(int32_t player) const { return m_bullet_style[player]; }
    bool IsWeaponChanged(int32_t player) const { return (m_weapon_changed >> player) & 1u; }

    // ---- Crosshair and aim feedback (HudCrosshair.cpp); players 0 to 3
    enum ECrosshairAimedState : uint8_t { CAS_NORMAL = 0, CAS_RED = 1, CAS_RED_CROSS_PULSE = 2 };
    enum ECrosshairTypeState : uint8_t {
        CTS_RIFLE = 0,
        CTS_OTHER = 1,
        CTS_SHOTGUN = 2,
        CTS_PISTOL = 3,
        CTS_KNIFE = 4
    };
    static constexpr int32_t kBlurAreas = 100;
    static constexpr int32_t kHistory = 8;
    static constexpr int32_t kTeamMateTags = 12;
    static constexpr float kCrosshairSize = 84.0f;
    // The type state the inventory writes for a new weapon's grip and item type.
    static ECrosshairTypeState CrosshairTypeForGrip(int32_t gripType, int32_t itemType);
    void Crosshair_SetAimedState(int32_t player, ECrosshairAimedState state);
    void Crosshair_SetTypeState(int32_t player, ECrosshairTypeState state);
    void Crosshair_WiiRedCrossShow(int32_t player);
    void Crosshair_WiiRedCrossHide(int32_t player);
    void CrossWiiRed_SetVisible(int32_t player, bool visible);
    void Crosshair_SetPosition(int32_t player, const VECTOR2& position);
    void Crosshair_OnReloadStart(int32_t player, float duration);
    void Crosshair_OnReloadEnd(int32_t player);
    void StatusBar_OnShot(int32_t player);
    void Crosshair_SetPlayer(BaseActor* actor, bool enemy);
    void Crosshair_ShowTeamMates(const uint32_t* ids, int32_t count);
    void Crosshair_HideTeamMates();
    void Crosshair_ShowGamercard(Actor* actor, GuiText* tag);
    void Crosshair_AdvanceTime(float dt);

    ECrosshairAimedState GetCrosshairAimedState(int32_t player) const { return m_cross[player].aimed; }
    ECrosshairTypeState GetCrosshairTypeState(int32_t player) const { return m_cross[player].type; }
    bool IsCrosshairTypeChanged(int32_t player) const { return (m_cross_type_changed >> player) & 1u; }
    float GetReloadProgress(int32_t player) const { return m_reload_progress[player]; }
    float GetShotPulseTime(int32_t player) const { return m_cross[player].shot_pulse; }
    float GetFlashTime(int32_t player) const { return m_cross[player].flash; }
    const VECTOR2& GetCrosshairHistory(int32_t player, int32_t n) const { return m_cross[player].history[n]; }
    int32_t GetBlurAreaCount(int32_t player) const { return m_cross[player].blur_count; }
    // The number of blur areas a trail of total length `length` shows with `available` areas.
    static int32_t BlurTrailCount(float length, int32_t available);
    static float GetRedCrossPhase(int32_t player) { return s_red_cross_phase[player]; }

    // ---- Compass, damage directions, boss health and target markers (HudCompass.cpp,
    // HudDamageBars.cpp, HudBossHealth.cpp, HudTargets.cpp)
    static constexpr int32_t kDamageBars = 6;
    static constexpr int32_t kTargetMarkers = 6;
    void CompassBar_SetRotation(float degrees);
    float CompassBar_GetRotation() const;
    void CompassBar_GetNearestPositionAndDistance(TransformObject* target, VECTOR3& position, float& distance) const;
    void CompassBar_AdvanceTime(float dt);
    void DamageBars_SetDamage(TransformObject* source, float damage);
    bool DamageBars_GetDistanceAndAngle(const VECTOR3& position, float& distance, float& angle) const;
    void DamageBars_AdvanceTime(float dt);
    void ShowBossHealth(BaseActor* actor);
    void HideBossHealth();
    void BossHealth_Pulse() { m_boss_pulse = 1.0f; }
    // Null once the boss is gone: the bar holds it by its liveness handle.
    BaseActor* GetBossHealthActor() const;
    void BossHealth_AdvanceTime(float dt);
    void Targets_ShowTarget(TransformObject* target, int32_t index, float dt);
    void Targets_AdvanceTime(float dt);

    float GetShownHeading() const { return m_shown_heading; }
    float GetShownBearing() const { return m_shown_bearing; }
    int32_t GetNextDamageBar() const { return m_next_damage_bar; }
    float GetDamageTimer(int32_t bar) const { return m_damage_timer[bar]; }
    float GetBossPulse() const { return m_boss_pulse; }
    static void ResetCompassStatics();

    static void DeclareScriptClass();

    // ---- Messages, objectives and information panels (HudMessages*.cpp). Texts come as 8-bit
    // strings, 16-bit strings or text ids; the bool is the GUI text's own flag.
    using HudObjective = tvk::ActorGameHost::HudObjective;
    static constexpr size_t kJoinedTextSize = 256;  // 255 characters and the terminator
    void PDA_SetTextUNICODE(const wchar16* text, bool safe);
    void PDA_SetTextASCII(const char* text, bool safe);
    void PDA_SetTextID(uint32_t id);
    void PDA_Hide();
    void Subtitles_SetTextUNICODE(const wchar16* text, bool safe);
    void Subtitles_SetTextASCII(const char* text, bool safe);
    void Subtitles_SetTextID(uint32_t id);
    void Subtitles_Hide();
    // The two game logs: 0 the first, 1 the second (the `GameLog2_` members).
    void GameLog_SetTextASCII(const char* text, bool safe) { LogSetTextASCII(0, text, safe); }
    void GameLog_SetTextUNICODE(const wchar16* text, bool safe) { LogSetTextUNICODE(0, text, safe); }
    void GameLog_SetTextID(uint32_t id) { LogSetTextID(0, id); }
    void GameLog_SetTextID2(uint32_t first, uint32_t second) { LogSetTextID2(0, first, second); }
    bool GameLog_IsTextID(uint32_t id) const { return LogIsTextID(0, id); }
    void GameLog_ReplaceTextID(uint32_t old_id, uint32_t new_id) { LogReplaceTextID(0, old_id, new_id); }
    void GameLog2_SetTextASCII(const char* text, bool safe) { LogSetTextASCII(1, text, safe); }
    void GameLog2_SetTextUNICODE(const wchar16* text, bool safe) { LogSetTextUNICODE(1, text, safe); }
    void GameLog2_SetTextID(uint32_t id) { LogSetTextID(1, id); }
    void GameLog2_SetTextID2(uint32_t first, uint32_t second) { LogSetTextID2(1, first, second); }
    bool GameLog2_IsTextID(uint32_t id) const { return LogIsTextID(1, id); }
    void GameLog2_ReplaceTextID(uint32_t old_id, uint32_t new_id) { LogReplaceTextID(1, old_id, new_id); }
    void GameLog_SayBegin(bool team);
    void GameLog_SayEnd(bool send);
    void UseInfo_SetTextASCII(const char* text, bool safe);
    void UseInfo_SetTextUNICODE(const wchar16* text, bool safe);
    void UseInfo_SetTextID(uint32_t id);
    void UseInfo_SetTextID2(uint32_t first, uint32_t second);
    void UseInfo_OnShow();
    void UseInfo_SetInteractionIcon(const char* style);
    void UseInfo_SetProgress(bool visible, float value);
    bool UseInfo_IsVisible() const;
    void SkipInfo_SetTextASCII(const char* text, bool safe);
    void SkipInfo_SetTextUNICODE(const wchar16* text, bool safe);
    void SkipInfo_SetTextID(uint32_t id);
    bool SkipInfo_IsVisible() const { return Runs(m_skip_text); }
    void AimInfo_SetTextASCII(const char* text, bool safe);
    void AimInfo_SetTextUNICODE(const wchar16* text, bool safe);
    void AimInfo_SetTextID(uint32_t id, bool unused);
    bool AimInfo_IsVisible() const;
    void Notification_SetTextASCII(const char* text, bool safe);
    void Notification_SetTextID(uint32_t id);
    void Objectives_Hide();
    void Objectives_ShowObjective(const HudObjective& objective, int32_t index);
    // The objectives manager's observer: an objective changed (code 2 changes nothing shown).
    void Objectives_OnObjectiveChanged(const HudObjective& objective, int32_t code);
    void Timer_Show(bool show);
    void MinigameCounterShow(bool visible, int32_t count, int32_t total);
    int32_t GetMinigameCount() const { return m_minigame_count; }
    int32_t GetMinigameTotal() const { return m_minigame_total; }
    float GetObjectivesTimer() const { return m_objectives_timer; }
    bool IsSayToTeam() const { return m_say_to_team; }
    // The readout's target of the last step; null when none or deleted since.
    static const BaseObject* GetLastLockedActor();

    // ---- Night vision and the hunter-sense overlay (HudVision*.cpp)
    static constexpr int32_t kHunterSenseMasks = 4;
    static constexpr int32_t kBracketPairs = 40;
    void NightVision_Set(float capacity);
    bool NightVision_TurnOn(bool on, bool play_sound);
    bool NightVision_IsTurnedOn() const { return m_night_vision_on; }
    bool NightVision_IsPermanent() const { return m_night_vision_on && m_night_vision_capacity == 0.0f; }
    float NightVision_GetCapacity() const { return m_night_vision_capacity; }
    float NightVision_GetCharge() const { return m_night_vision_charge; }
    void NightVision_AdvanceTime(float dt);
    void HunterSense_AdvanceTime(float dt);
    float HunterSense_GetIntensity() const { return m_hs_intensity; }
    float HunterSense_GetPhase() const { return m_hs_phase; }
    const VECTOR2& HunterSense_GetMaskOffset(int32_t mask) const { return m_hs_offset[mask]; }
    // The colours a debugging controller tunes live.
    COLOR& DbgGetHSMask1() { return m_hs_mask_color[0]; }
    COLOR& DbgGetHSMask2() { return m_hs_mask_color[1]; }
    COLOR& DbgGetHSMask3() { return m_hs_mask_color[2]; }
    COLOR& DbgGetHSMask4() { return m_hs_mask_color[3]; }
    COLOR& DbgGetRealAdd() { return m_hs_bracket_color[0][0]; }
    COLOR& DbgGetRealMul() { return m_hs_bracket_color[0][1]; }
    COLOR& DbgGetFakeAdd() { return m_hs_bracket_color[1][0]; }
    COLOR& DbgGetFakeMul() { return m_hs_bracket_color[1][1]; }
    // The renderer's hunter-sense colours: 16 floats (four masks' colours) and 16 (fake add, fake
    // mul, real add, real mul).
    void SetHunterSenseColors(const float* masks, const float* brackets);

    // ---- Multiplayer panels (HudMultiplayer.cpp): match timer, score, score tables, carried item
    void MPTimer_Show(bool show);
    void MPTimer_Set(float seconds);
    void MPTimer_SetTextBelow(const wchar16* text, bool safe);
    void MPScore_SetTeamSplatter(int32_t team);
    void MPScore_ShowLimit(bool show);
    void MPScore_SetLimit(int32_t limit, bool visible);
    void MPScore_ShowScore1(bool show) { MPScore_ShowScore(0, show); }
    void MPScore_ShowScore2(bool show) { MPScore_ShowScore(1, show); }
    void MPScore_SetScore1(bool local, int32_t big, int32_t small) { MPScore_SetScore(0, local, big, small); }
    void MPScore_SetScore2(bool local, int32_t big, int32_t small) { MPScore_SetScore(1, local, big, small); }
    void MPTables_Show(bool show);
    void MPTables_SetTeamScore(int32_t a, int32_t b);
    // The shown table 0 or 1 of the game mode (1 only in two-table modes); null before a mode.
    GuiTable* MPTables_GetTable(int32_t index) const;
    void MPTables_ArrowRight();
    void MPTables_ArrowLeft();
    void MPTables_SetInteractive(bool interactive);
    void MPTables_ButtonPressed(int32_t /*button*/) {}
    void MPTables_SetGameMode(int32_t mode);
    void MPTables_AdvanceTime();
    int32_t MPTables_GetSelectedTable() const { return m_mp.selected_table; }
    void MPItem_SetTexture(const char* texture);
    void MPItem_SetTimer(float seconds);
    void MPItem_SetVisible(bool picture, bool timer);
    void MPItem_AdvanceTime();

private:
    // The HUD `getPlayerHud` hands out when there is no local player's: no owner, no page.
    struct NoPage {};
    explicit ActorHud(NoPage);

    struct StatusElements {
        GuiArea* bar = nullptr;
        GuiText* weapon_name = nullptr;
        GuiArea* weapon_icon = nullptr;
        GuiArea* wpn_icon = nullptr;
        GuiArea* bul_icon = nullptr;
        GuiArea* mag_icon = nullptr;
        GuiText* bullets_text = nullptr;
        GuiText* spare_text = nullptr;
        GuiText* magazines_text = nullptr;
        GuiArea* bullet_inf = nullptr;
        GuiArea* bullets = nullptr;
        GuiArea* bullet[12] = {};
        GuiArea* auto_mode1 = nullptr;
        GuiArea* auto_mode2 = nullptr;
        GuiArea* grenades = nullptr;
        GuiArea* grenade[10] = {};
        GuiText* grenade_count = nullptr;
        GuiText* grenade_name = nullptr;
        GuiArea* grenade_icon = nullptr;
        GuiArea* grenade_icon2 = nullptr;
        GuiArea* no_aim = nullptr;
    };
    // The per-player pieces of other modules that showing the HUD prepares.
    struct CrosshairElements {
        GuiArea* area = nullptr;
        GuiArea* circle = nullptr;
        GuiArea* dot = nullptr;
        GuiArea* shoot = nullptr;
    };

    bool IsOwnerLocalPlayer() const;
    // The element exists and is visible.
    static bool Runs(const GuiArea* area);
    // The page's area / text / progress bar of the name made from the pattern and the number.
    GuiArea* FindArea(const char* pattern, int32_t number) const;
    GuiText* FindText(const char* pattern, int32_t number) const;
    GuiProgress* FindProgress(const char* pattern, int32_t number) const;
    // Runs the page's event (when it has one) on `element`, or on the page.
    bool RunPageEvent(const char* name, GuiArea* element);
    void SwitchArea(const char* name, bool visible, bool fade);

    // Status module (ActorHudStatus.cpp).
    void StatusInit();
    // The page's first state: hidden, the tilt hints hidden, the status bar's elements found and
    // reset. Main thread.
    void SetUpPage();
    void StatusReset();
    void StatusBar_AdvanceTime(float dt);
    void StatusBar_PlayerStep(int32_t player, float dt);
    void StatusBar_ApplyWeaponChange(int32_t player, const HudWeaponStatus& status);
    void StatusBar_OwnerStep(float dt);
    void HealthBar_AdvanceTime();
    void SegmentedHealthBar_AdvanceTime();
    void BatteryProgress_AdvanceTime(float dt);
    void LowAmmoNotification_AdvanceTime();
    void PrepareStatusForPlayers(int32_t players);

    GuiPage* m_page = nullptr;
    GuiArea* m_root = nullptr;
    GuiArea* m_modules[M_COUNT] = {};
    bool m_pending_first_show = true;
    // Made off the main thread: the page's first state waits for the first advance.
    bool m_pending_page_setup = false;
    bool m_objectives_not_listed = true;
    BaseActor* m_owner = nullptr;
    ActorProperties* m_properties = nullptr;
    VECTOR3 m_owner_position{0.0f, 0.0f, 0.0f};
    VECTOR3 m_view_direction{0.0f, 0.0f, 0.0f};

    CrosshairElements m_crosshair[kPlayers];
    float m_reload_progress[kPlayers] = {-1.0f, -1.0f, -1.0f, -1.0f};

    // Status bar, health and ammunition.
    StatusElements m_status[kPlayers];
    GuiArea* m_crouch_area = nullptr;
    GuiProgress* m_sprint_bar = nullptr;
    GuiArea* m_health_area[kPlayers] = {};
    GuiProgress* m_health_bar[kPlayers] = {};
    GuiText* m_health_bonus[kPlayers] = {};
    GuiArea* m_health_single = nullptr;
    GuiProgress* m_health_piece[10] = {};
    GuiProgress* m_awareness_piece[10] = {};
    GuiArea* m_battery = nullptr;
    GuiArea* m_battery_bar[2] = {};
    GuiProgress* m_reload_bar = nullptr;
    GuiArea* m_low_ammo_area[kPlayers] = {};
    GuiArea* m_skip_text = nullptr;

    uint16_t m_weapon_changed = 0;
    EBulletTypeStyle m_bullet_style[kPlayers] = {BTS_BULLET, BTS_BULLET, BTS_BULLET, BTS_BULLET};
    float m_weapon_name_timer = 0.0f;
    float m_crouch_flash_timer = 0.0f;
    float m_adrenaline_value = 1.0f;
    int32_t m_adrenaline_pieces = 3;
    float m_battery_total = 0.0f;
    float m_battery_remaining = -1.0f;
    bool m_low_ammo_shown[kPlayers] = {};
    bool m_low_ammo_enabled = false;

    // Messages (HudMessages*.cpp).
    struct MessageElements {
        GuiArea* objectives_area = nullptr;
        GuiArea* objectives_info = nullptr;
        GuiArea* objectives_icon[4] = {};
        GuiText* objectives_text[4] = {};
        GuiArea* pda_area = nullptr;
        GuiArea* pda_icon = nullptr;
        GuiText* pda_text = nullptr;
        GuiArea* subtitles_area = nullptr;
        GuiText* subtitles_text = nullptr;
        GuiText* log_text[2][3] = {};
        GuiEdit* log_edit = nullptr;
        GuiArea* use_icon = nullptr;
        GuiProgress* use_progress = nullptr;
        GuiText* use_text = nullptr;
        GuiText* aim_info = nullptr;
        GuiArea* notification_area = nullptr;
        GuiText* notification_text = nullptr;
        GuiArea* esr_info = nullptr;
        GuiArea* esr = nullptr;
        GuiText* esr_label[5] = {};
        GuiText* esr_text[4] = {};
        GuiArea* esr_rack = nullptr;
        GuiText* timer_text = nullptr;
        GuiArea* minigame_area = nullptr;
        GuiText* minigame_counter = nullptr;
    };
    void MessagesInit();
    void MessagesReset();
    void HideMessageElements();
    void SetReadoutLabels();
    GuiText* LogAddText(int32_t log);
    void LogSetTextASCII(int32_t log, const char* text, bool safe);
    void LogSetTextUNICODE(int32_t log, const wchar16* text, bool safe);
    void LogSetTextID(int32_t log, uint32_t id);
    void LogSetTextID2(int32_t log, uint32_t first, uint32_t second);
    bool LogIsTextID(int32_t log, uint32_t id) const;
    void LogReplaceTextID(int32_t log, uint32_t old_id, uint32_t new_id);
    void GameLog_AdvanceTime(int32_t log, float dt);
    void UseInfoShowText();
    void UseInfo_AdvanceTime(float dt);
    void Objectives_AdvanceTime(float dt);
    void Objectives_ShowList();
    void ESR_AdvanceTime();
    void Timer_AdvanceTime();

    MessageElements m_messages;
    float m_objectives_timer = 0.0f;
    float m_log_timer[2][3] = {};
    int32_t m_log_next[2] = {};
    bool m_say_to_team = false;
    float m_use_info_timer = 0.0f;
    float m_skip_timer = 0.0f;
    float m_aim_info_timer = 0.0f;
    float m_notification_timer = 0.0f;
    int32_t m_minigame_count = 0;
    int32_t m_minigame_total = 0;
    // The readout's locked target of the previous step, held by its liveness handle: a deleted
    // actor counts as none.
    inline static const BaseObject* s_last_locked_actor = nullptr;
    inline static tvk::ScriptHandle s_last_locked_handle;
    // The log lines' places as the first HUD found them (the lines move while a HUD runs).
    inline static bool s_log_positions_recorded = false;
    inline static VECTOR2 s_log_positions[2][3] = {};

    // Vision (HudVision*.cpp).
    void VisionInit();
    void VisionReset();
    void NightVision_SwitchOff(bool play_sound);
    void PlayHudSound(uint32_t index);
    // Brackets the title's objects (real or fake); the pairs used.
    int32_t HunterSense_PlaceBrackets(int32_t fake);
    void HunterSense_HideBrackets(int32_t fake, int32_t from);
    void HunterSense_Masks(float dt, float a);
    void RestoreMaskColors();

    GuiArea* m_night_vision_mask = nullptr;
    GuiProgress* m_night_vision_bar = nullptr;
    GuiArea* m_night_vision_area = nullptr;
    float m_night_vision_capacity = 30.0f;
    float m_night_vision_charge = 30.0f;
    bool m_night_vision_on = false;
    GuiArea* m_hs_scope = nullptr;
    GuiArea* m_hs_mask[kHunterSenseMasks] = {};
    // Real (0) and fake (1) bracket pairs whose two members the page has, in page order.
    tvk::hud::BracketPair m_brackets[2][kBracketPairs];
    int32_t m_bracket_count[2] = {};
    float m_hs_intensity = 0.0f;
    float m_hs_phase = 0.0f;
    VECTOR2 m_hs_offset[kHunterSenseMasks] = {};
    COLOR m_hs_mask_color[kHunterSenseMasks];
    COLOR m_hs_bracket_color[2][2];

    inline static ActorHud* s_playerInstance = nullptr;

    Camera* m_owner_camera = nullptr;

    // Crosshair module (HudCrosshair.cpp).
    struct CrosshairState {
        GuiArea* red_cross = nullptr;
        GuiArea* blur[kBlurAreas] = {};
        int32_t blur_count = 0;
        ECrosshairAimedState aimed = CAS_NORMAL;
        ECrosshairTypeState type = CTS_RIFLE;
        bool red_cross_on = false;
        float reload_duration = 0.0f;
        float shot_pulse = -1.0f;
        float flash = -1.0f;
        VECTOR2 history[kHistory] = {};
    };
    void CrosshairFind();
    void CrosshairSetUp();
    void CrosshairReset();
    void Crosshair_ApplyStyle(int32_t player);
    uint32_t Crosshair_PlayerColor(int32_t player, float alpha, float dt);
    void Crosshair_BlurTrail(int32_t player, bool shown, uint32_t color);
    // The point a name tag of the actor is drawn over, and its projection; false behind the camera.
    bool Crosshair_ProjectTag(BaseActor* actor, float distanceSq, float& x, float& y) const;
    CrosshairState m_cross[kPlayers];
    uint16_t m_cross_type_changed = 0;
    GuiArea* m_cross_arms[4] = {};
    GuiText* m_cross_player_tag = nullptr;
    GuiText* m_teammate_tag[kTeamMateTags] = {};
    inline static float s_red_cross_phase[kPlayers] = {};

    // Compass, damage bars, boss health and targets.
    void CompassFind();
    void CompassSetUp();
    void CompassReset();

    struct MultiplayerElements {
        GuiText* timer_text = nullptr;
        GuiText* timer_below = nullptr;
        GuiArea* score_splatter = nullptr;
        GuiText* score_limit = nullptr;
        GuiArea* score_nolimit = nullptr;
        GuiArea* score_area[2] = {};
        GuiText* score_big[2] = {};
        GuiText* score_small[2] = {};
        GuiArea* tables_area = nullptr;
        GuiArea* tables_splatter = nullptr;
        GuiText* tables_game_mode = nullptr;
        GuiText* tables_team_score = nullptr;
        GuiArea* tables_gamercard = nullptr;
        GuiArea* tables_background[2] = {};
        GuiArea* tables_team_name[2] = {};
        // The death-match pair, the elimination pair and the champion's table.
        GuiButton* table[5] = {};
        GuiArea* item_texture = nullptr;
        GuiText* item_timer = nullptr;
        int32_t shown_limit = -1;
        // 1 when the game mode shows two tables.
        int32_t second_table = 0;
        // The game mode's pair of tables and the other pair, hidden; chosen once a mode set them.
        bool chosen = false;
        GuiButton* shown[2] = {};
        GuiButton* hidden[2] = {};
        bool interactive = false;
        int32_t selected_table = 0;
    };
    void MultiplayerFind();
    void MultiplayerReset();
    void MPScore_ShowScore(int32_t area, bool show);
    void MPScore_SetScore(int32_t area, bool local, int32_t big, int32_t small);
    MultiplayerElements m_mp;
    void RestoreBossColors();
    GuiArea* m_compass_segment[4] = {};
    GuiArea* m_compass_icon = nullptr;
    GuiText* m_compass_text = nullptr;
    GuiArea* m_compass_back = nullptr;
    GuiArea* m_compass_star = nullptr;
    VECTOR2 m_compass_icon_position{0.0f, 0.0f};
    VECTOR2 m_compass_text_position{0.0f, 0.0f};
    float m_compass_rotation = 0.0f;
    float m_heading_step = 0.0f;
    float m_bearing_step = 0.0f;
    float m_shown_heading = 0.0f;
    float m_shown_bearing = 0.0f;
    GuiArea* m_damage_bar[kDamageBars] = {};
    VECTOR3 m_damage_source[kDamageBars] = {};
    float m_damage_timer[kDamageBars] = {};
    int32_t m_next_damage_bar = 0;
    GuiArea* m_boss_area = nullptr;
    GuiProgress* m_boss_bar = nullptr;
    GuiArea* m_boss_icon = nullptr;
    BaseActor* m_boss = nullptr;
    tvk::ScriptHandle m_boss_handle;
    float m_boss_pulse = 0.0f;
    uint32_t m_boss_colors[2] = {};
    GuiArea* m_target_icon[kTargetMarkers] = {};
    GuiText* m_target_text[kTargetMarkers] = {};
    float m_target_rotation[kTargetMarkers] = {};
    inline static bool s_compass_positions_taken = false;
    inline static VECTOR2 s_compass_icon_position{0.0f, 0.0f};
    inline static VECTOR2 s_compass_text_position{0.0f, 0.0f};
};
