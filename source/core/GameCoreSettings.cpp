// The game core's process-wide settings and their accessors.
#include "core/GameCore.h"
#include "core/GameDependentIface.h"
#include "core/Profile.h"
#include "input/BaseController.h"
#include "weapons/wsWeaponInputController.h"
#include "world/World.h"

// The start values below are repeated in ResetStatics. A setting added or changed here has to be
// changed there as well, or a reset would no longer give back the start state.
bool GameCore::s_show_stats = true;
bool GameCore::s_extended_stats = false;
bool GameCore::s_mp_scope_inet = true;
bool GameCore::s_vibrations = true;
bool GameCore::s_autoaim_enabled = true;
bool GameCore::s_lockaim_enabled = true;
bool GameCore::s_violence = false;
bool GameCore::s_invitation_active = false;
bool GameCore::s_invert_look = false;
float GameCore::s_sensitivity_x = 1.0f;
float GameCore::s_sensitivity_y = 1.0f;
float GameCore::s_sensitivity_gun = 1.0f;
int32_t GameCore::s_sensorbar_position = 0;
int32_t GameCore::s_use_gun_calibration[CONTROLLER_COUNT] = {};
int32_t GameCore::s_con_active_schema[CONTROLLER_COUNT] = {};
int32_t GameCore::s_con_active_schema_mp[CONTROLLER_COUNT] = {};
// Each slot starts out mapped to the controller of its own number; ResetStatics rebuilds this with
// s_con_active[i] = i.
int32_t GameCore::s_con_active[CONTROLLER_COUNT] = {0, 1, 2, 3};
VECTOR2 GameCore::s_gun_screen_deadzone_size{0.9f, 0.9f};
VECTOR3 GameCore::s_gun_cal_lu[CONTROLLER_COUNT] = {};
// Four slots are written out by hand here and for the point distances. With a larger
// CONTROLLER_COUNT the extra slots would not get these values, while the loop in ResetStatics
// would cover them.
VECTOR3 GameCore::s_gun_cal_rb[CONTROLLER_COUNT] = {
    {2.0f, 2.0f, 0.0f}, {2.0f, 2.0f, 0.0f}, {2.0f, 2.0f, 0.0f}, {2.0f, 2.0f, 0.0f}};
VECTOR2 GameCore::s_gun_cal_points_dist[CONTROLLER_COUNT] = {{1.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 1.0f}};
bool GameCore::s_network_cable_connected = true;
bool GameCore::s_online_service_connected = true;
bool GameCore::s_profile_storage_device_ready = true;
bool GameCore::s_active_controller_connected[CONTROLLER_COUNT] = {true, true, true, true};
bool GameCore::s_running_post_init = false;
GameDependentIface* GameCore::gdiface = nullptr;
Achievements* GameCore::s_achievements = nullptr;
uint32_t GameCore::m_DW_title_ID = 0;
// ResetStatics leaves this pointer alone; whoever sets it must also clear it.
GameCore* g_game_core = nullptr;

void GameCore::ResetStatics()
{
    s_show_stats = true;
    s_extended_stats = false;
    s_mp_scope_inet = true;
    s_vibrations = true;
    s_autoaim_enabled = true;
    s_lockaim_enabled = true;
    s_violence = false;
    s_invitation_active = false;
    s_invert_look = false;
    s_sensitivity_x = s_sensitivity_y = s_sensitivity_gun = 1.0f;
    s_sensorbar_position = 0;
    for (int i = 0; i < CONTROLLER_COUNT; ++i) {
        s_use_gun_calibration[i] = 0;
        s_con_active_schema[i] = 0;
        s_con_active_schema_mp[i] = 0;
        s_con_active[i] = i;
        s_gun_cal_lu[i] = VECTOR3(0.0f, 0.0f, 0.0f);
        s_gun_cal_rb[i] = VECTOR3(2.0f, 2.0f, 0.0f);
        s_gun_cal_points_dist[i] = VECTOR2(1.0f, 1.0f);
        s_active_controller_connected[i] = true;
    }
    s_gun_screen_deadzone_size = VECTOR2(0.9f, 0.9f);
    s_network_cable_connected = s_online_service_connected = s_profile_storage_device_ready = true;
    s_running_post_init = false;
    // The interface and the achievements are only forgotten here, not deleted. Their owner has to
    // release them, and needs its own pointer to do so after this call.
    gdiface = nullptr;
    s_achievements = nullptr;
    m_DW_title_ID = 0;
    // The last step reaches the statics of the GUI commands, which are out of reach from here.
    ResetCommandStatics();
}

void GameCore::SetUseGunCalibration(int index, int32_t value)
{
    // The setters that take a controller index ignore an invalid one, while the getters answer for
    // controller 0 instead. An invalid index is therefore never used on the arrays, but a set
    // followed by a get need not return the same value.
    if (ValidController(index)) s_use_gun_calibration[index] = value;
}

int32_t GameCore::GetUseGunCalibration(int index)
{
    return s_use_gun_calibration[ValidController(index) ? index : 0];
}

void GameCore::SetControllerActiveSchema(int32_t schema, int index)
{
    // A negative schema or an invalid index changes nothing and notifies nobody.
    if (schema < 0 || !ValidController(index)) return;
    s_con_active_schema[index] = schema;
    // Schema 2 leaves the gun calibration flag of slot 0 as it is; any other schema switches it
    // off.
    if (schema != 2) s_use_gun_calibration[0] = 0;
    // The schema is stored before anyone is told, because the weapons and then the controllers are
    // asked to update without being handed the value.
    wsWeaponInputController::UpdateActiveSchemaForAllWeapons();
    // Without a world there are no players to reach, so just the stored value and the weapons
    // change.
    if (!g_world) return;
    const auto& players = g_world->GetPlayerList();
    for (int i = 0; i < players.GetCount(); ++i)
        if (csBaseController* controller = players[i] ? players[i]->GetController() : nullptr)
            controller->UpdateActiveSchema();
}

int32_t GameCore::GetControllerActiveSchema(int index) { return s_con_active_schema[ValidController(index) ? index : 0]; }

void GameCore::SetControllerActiveSchemaMP(int32_t schema, int index)
{
    // The multiplayer schema is only stored; unlike the setter above, this one tells neither
    // weapons nor controllers.
    if (schema < 0 || !ValidController(index)) return;
    s_con_active_schema_mp[index] = schema;
}

int32_t GameCore::GetControllerActiveSchemaMP(int index)
{
    return s_con_active_schema_mp[ValidController(index) ? index : 0];
}

void GameCore::SetGunCalibrationValues(const VECTOR3& left_upper, const VECTOR3& right_bottom,
                                       const VECTOR2& points_dist, int index)
{
    // The corners and the distance belong to one calibration, so they are replaced together or,
    // for an invalid index, not at all.
    if (!ValidController(index)) return;
    s_gun_cal_lu[index] = left_upper;
    s_gun_cal_rb[index] = right_bottom;
    s_gun_cal_points_dist[index] = points_dist;
}

void GameCore::GetGunCalibrationValues(VECTOR3& left_upper, VECTOR3& right_bottom, VECTOR2& points_dist, int index)
{
    // Falling back once, before the reads, makes all three results come from the same controller
    // and leaves no output unwritten.
    if (!ValidController(index)) index = 0;
    left_upper = s_gun_cal_lu[index];
    right_bottom = s_gun_cal_rb[index];
    points_dist = s_gun_cal_points_dist[index];
}

void GameCore::SetControllerConnected(int index, bool on)
{
    if (ValidController(index)) s_active_controller_connected[index] = on;
}

bool GameCore::GetControllerConnected(int index)
{
    return s_active_controller_connected[ValidController(index) ? index : 0];
}

// The base interface answers false to isShootingGallery and 0 to GetHotseatPlayerCount, so with
// those answers the active user decides.
bool GameCore::GetActiveControllerConnected()
{
    // The players of a hot-seat game share controller 0.
    if (gdiface && gdiface->isShootingGallery() && gdiface->GetHotseatPlayerCount() > 1) return GetControllerConnected(0);
    // Without a profile manager the user is -1; a user number that is no valid controller index is
    // answered with the state of controller 0.
    const int user = m_profile_manager ? m_profile_manager->GetActiveUser() : -1;
    return GetControllerConnected(ValidController(user) ? user : 0);
}
