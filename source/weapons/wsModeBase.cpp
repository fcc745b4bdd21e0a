/*
 * Turns a mode's settings and state changes into calls on its weapon. Parsing fills the offsets
 * and field of view; the push, pop and blend calls then go through `m_weapon` and do nothing until
 * `Initialize` has set it. The offset blends hand over a mode type, not the offsets themselves.
 */
#include "weapons/wsModeBase.h"

#include "files/XMLElement.h"
#include "script/ScriptBinding.h"
#include "weapons/WeaponRequests.h"
#include "weapons/wsWeapon.h"

namespace {

// A field of view of this many or more is degrees.
constexpr float kDegreesFrom = 2.0f;
constexpr float kRadiansPerDegree = 3.14159265f / 180.0f;

// The script constants: the mode types 0 to 13 (15 and 16 have none).
struct ModeConstant {
    const char* name;
    int32_t value;
};
constexpr ModeConstant kModeConstants[] = {
    {"WS_WM_NORMAL", WS_WM_NORMAL},       {"WS_WM_CLOSE_COMBAT", WS_WM_CLOSE_COMBAT},
    {"WS_WM_AIM", WS_WM_AIM},             {"WS_WM_OBSTACLE", WS_WM_OBSTACLE},
    {"WS_WM_CHANGE", WS_WM_CHANGE},       {"WS_WM_RELOAD", WS_WM_RELOAD},
    {"WS_WM_SWITCH_SEMI", WS_WM_SWITCH_SEMI}, {"WS_WM_GRENADE", WS_WM_GRENADE},
    {"WS_WM_SPRINT", WS_WM_SPRINT},       {"WS_WM_PICKUP", WS_WM_PICKUP},
    {"WS_WM_LOCK", WS_WM_LOCK},           {"WS_WM_HANDGRIP", WS_WM_HANDGRIP},
    {"WS_WM_KILL_SHOT", WS_WM_KILL_SHOT}, {"WS_WM_DEFENSE", WS_WM_DEFENSE},
};

}  // namespace

void wsModeBase::ParseXMLElement(XMLElement* element)
{
    if (!element) return;
    element->GetAttributeValue("hidden_cursor", m_hidden_cursor);
    element->GetAttributeValue("pos_offset", m_pos_offset);
    element->GetAttributeValue("rot_offset", m_rot_offset);
    // Read into a local so that the value passes through `SetFov`; a read that answers false
    // leaves the mode's present field of view.
    float fov = 0.0f;
    if (element->GetAttributeValue("fov", fov)) SetFov(fov);
}

// Stores radians: 60 becomes about 1.047, while 0.6 stays 0.6.
void wsModeBase::SetFov(float fov) { m_fov = fov < kDegreesFrom ? fov : fov * kRadiansPerDegree; }

void wsModeBase::Activate()
{
    if (m_weapon) m_weapon->PushWeaponMode(this);
}

void wsModeBase::Deactivate()
{
    // The pop names no mode, so call this while this mode is the top one.
    if (m_weapon) m_weapon->PopWeaponMode();
}

void wsModeBase::EnterOffset(float seconds)
{
    if (m_weapon) m_weapon->ChangeOffset(seconds, m_mode_type);
}

void wsModeBase::LeaveOffset(float seconds)
{
    if (!m_weapon) return;
    const wsModeBase* next = m_weapon->GetNextMode();
    m_weapon->ChangeOffset(seconds, next ? next->GetModeType() : WS_WM_NORMAL);
}

void wsModeBase::DeclareScriptClass()
{
    auto declaration = ScriptBinding<wsModeBase>::Register<scClass>("wsModeBase");
    // The address points into the static table, so it stays valid after this function returns.
    for (const ModeConstant& constant : kModeConstants) declaration.DeclareConstant(constant.name, &constant.value);
}
