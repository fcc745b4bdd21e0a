// GameCore.h: the root object of the engine, and the process-wide settings it carries.
//
// The settings are exported static members: input sensitivities and inversion, aiming aids,
// light-gun calibration and sensor-bar data, active controller schemas, platform status flags,
// statistics switches, the game-dependent interface (`gdiface`) and the online title id. The
// game rules, the player settings, controllers, weapons and network code read and write them
// through the static accessor pairs; they hold no logic beyond the few accessors documented here.
// `ResetStatics` puts them back to their defaults, for tests.
#pragma once

#include "foundation/Types.h"
#include "foundation/math/Vector.h"
#include "foundation/scClass.h"

class Achievements;
class GameDependentIface;

class GameCore : public scClass {
public:
    static constexpr int CONTROLLER_COUNT = 4;

    // Flags of the game core's flag word.
    static constexpr int32_t STATS_ENABLED = 1;
    static constexpr int32_t QUIT_GAME = 2;
    static constexpr int32_t MAP_CHANGE_ALLOWED = 4;
    static constexpr int32_t MT_LOADING = 8;
    static constexpr int32_t CHEATS_ENABLED = 16;

    // ---- Settings.
    static bool s_show_stats;
    static bool s_extended_stats;
    static bool s_mp_scope_inet;
    static bool s_vibrations;
    static bool s_autoaim_enabled;
    static bool s_lockaim_enabled;
    static bool s_violence;
    static bool s_invitation_active;
    static bool s_invert_look;
    static float s_sensitivity_x;
    static float s_sensitivity_y;
    static float s_sensitivity_gun;
    static int32_t s_sensorbar_position;
    static int32_t s_use_gun_calibration[CONTROLLER_COUNT];
    static int32_t s_con_active_schema[CONTROLLER_COUNT];
    static int32_t s_con_active_schema_mp[CONTROLLER_COUNT];
    static int32_t s_con_active[CONTROLLER_COUNT];
    static VECTOR2 s_gun_screen_deadzone_size;
    static VECTOR3 s_gun_cal_lu[CONTROLLER_COUNT];
    static VECTOR3 s_gun_cal_rb[CONTROLLER_COUNT];
    static VECTOR2 s_gun_cal_points_dist[CONTROLLER_COUNT];
    static bool s_network_cable_connected;
    static bool s_online_service_connected;
    static bool s_profile_storage_device_ready;
    static bool s_active_controller_connected[CONTROLLER_COUNT];
    static bool s_running_post_init;
    static GameDependentIface* gdiface;
    static Achievements* s_achievements;
    static uint32_t m_DW_title_ID;

    // Every setting back to its default.
    static void ResetStatics();

    static void SetShowStats(bool on) { s_show_stats = on; }
    static bool GetShowStats() { return s_show_stats; }
    static void SetExtendedStats(bool on) { s_extended_stats = on; }
    static bool GetExtendedStats() { return s_extended_stats; }
    static void SetGameScopeInternet(bool on) { s_mp_scope_inet = on; }
    static bool IsGameScopeInternet() { return s_mp_scope_inet; }
    static void SetVibrations(bool on) { s_vibrations = on; }
    static bool GetVibrations() { return s_vibrations; }
    static void SetEnabledAutoAim(bool on) { s_autoaim_enabled = on; }
    static bool GetEnabledAutoAim() { return s_autoaim_enabled; }
    static void SetLockAimEnabled(bool on) { s_lockaim_enabled = on; }
    static bool GetLockAimEnabled() { return s_lockaim_enabled; }
    static void SetViolence(bool on) { s_violence = on; }
    static bool GetViolence() { return s_violence; }
    static void SetInvitationActive(bool on) { s_invitation_active = on; }
    static bool GetInvitationActive() { return s_invitation_active; }
    static void SetInvertLook(bool on) { s_invert_look = on; }
    static bool GetInvertLook() { return s_invert_look; }
    static void SetSensitivityX(float value) { s_sensitivity_x = value; }
    static float GetSensitivityX() { return s_sensitivity_x; }
    static void SetSensitivityY(float value) { s_sensitivity_y = value; }
    static float GetSensitivityY() { return s_sensitivity_y; }
    static void SetSensitivityGun(float value) { s_sensitivity_gun = value; }
    static float GetSensitivityGun() { return s_sensitivity_gun; }
    static void SetSensorBarPosition(int32_t position) { s_sensorbar_position = position; }
    static int32_t GetSensorBarPosition() { return s_sensorbar_position; }
    // Controller indexes outside 0..3 are ignored by the setters and answer controller 0's value.
    static void SetUseGunCalibration(int index, int32_t value);
    static int32_t GetUseGunCalibration(int index);
    // A negative schema changes nothing. Otherwise the controller's schema is set, and any schema
    // but 2 switches controller 0's gun calibration off; weapons and the world's players re-read
    // their schema once those subsystems exist.
    static void SetControllerActiveSchema(int32_t schema, int index);
    static int32_t GetControllerActiveSchema(int index);
    static void SetControllerActiveSchemaMP(int32_t schema, int index);
    static int32_t GetControllerActiveSchemaMP(int index);
    static VECTOR2 GetGunScreenDeadZoneSize() { return s_gun_screen_deadzone_size; }
    // Stored for indexes 0..3 only; reading another index answers controller 0's values.
    static void SetGunCalibrationValues(const VECTOR3& left_upper, const VECTOR3& right_bottom,
                                        const VECTOR2& points_dist, int index);
    static void GetGunCalibrationValues(VECTOR3& left_upper, VECTOR3& right_bottom, VECTOR2& points_dist,
                                        int index);
    static bool IsRunningPostInit() { return s_running_post_init; }
    static void SetGameDependendIface(GameDependentIface* iface) { gdiface = iface; }
    static GameDependentIface* GetGameDependendIface() { return gdiface; }
    static Achievements* GetAchievements() { return s_achievements; }
    static void SetDWTitleID(uint32_t id) { m_DW_title_ID = id; }
    static uint32_t GetDWTitleID() { return m_DW_title_ID; }

    // Platform status flags; virtual, so that a platform can answer from its own devices.
    virtual void SetNetworkCableConnected(bool on) { s_network_cable_connected = on; }
    virtual bool GetNetworkCableConnected() { return s_network_cable_connected; }
    virtual void SetProfileStorageDeviceReady(bool on) { s_profile_storage_device_ready = on; }
    virtual bool GetProfileStorageDeviceReady() { return s_profile_storage_device_ready; }
    virtual void SetOnlineServiceConnected(bool on) { s_online_service_connected = on; }
    virtual bool GetOnlineServiceConnected() { return s_online_service_connected; }
    virtual void SetControllerConnected(int index, bool on);
    virtual bool GetControllerConnected(int index);
    // The connection of the controller in use: controller 0 in a hot-seat shooting gallery and
    // without a signed-in user 0..3 of the profile manager, else the active user's.
    virtual bool GetActiveControllerConnected();

private:
    static bool ValidController(int index) { return index >= 0 && index < CONTROLLER_COUNT; }
};
