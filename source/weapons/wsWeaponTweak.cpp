// What the weapon tweak controller edits: view offsets of the weapon, its modes and its mounted
// placement, the tweak animation of a mode, and the model field of view.
#include "anim/asAnimationMixer.h"
#include "weapons/wsModeBase.h"
#include "weapons/wsWeapon.h"

namespace {

wsModeBase* ModeAt(const wsWeaponModeStack& modes, int32_t index)
{
    const auto& list = modes.GetModes();
    return index >= 0 && size_t(index) < list.size() ? list[size_t(index)].get() : nullptr;
}

}  // namespace

int32_t wsWeapon::FindTweakMode(const char* name)
{
    const wsModeBase* found = m_modes.FindByName(name);
    const auto& list = m_modes.GetModes();
    for (size_t i = 0; found && i < list.size(); ++i)
        if (list[i].get() == found) return int32_t(i);
    return -1;
}

const char* wsWeapon::GetTweakModeName(int32_t mode)
{
    wsModeBase* found = ModeAt(m_modes, mode);
    return found ? found->GetModeName() : nullptr;
}

void wsWeapon::PlayTweakAnimation(int32_t mode)
{
    wsModeBase* found = ModeAt(m_modes, mode);
    const char* name = found ? found->GetTweakAnimName() : nullptr;
    asAnimationMixer* mixer = GetAnimationMixer();
    if (!name || !mixer || mixer->IsPlayingAnimation(1, name)) return;
    // A still frame holds the clip's last pose; a normal play hands back to the master clip.
    const bool still = found->IsTweakAnimOneFrame();
    mixer->PlayAnimation(still ? asAnimationMixer::AM_ULTIMATE : asAnimationMixer::AM_SLAVE, name);
}

bool wsWeapon::GetTweakVector(WeaponTweakSurface::Vector which, int32_t index, VECTOR3& out)
{
    using V = WeaponTweakSurface::Vector;
    wsModeBase* mode = ModeAt(m_modes, index);
    switch (which) {
    case V::Position: out = GetPosOffset(); return true;
    case V::Rotation: out = GetRotOffset(); return true;
    case V::MountedOffset: out = m_mounted_offset; return true;
    case V::MountedCameraOffset: out = m_mounted_cam_offset; return true;
    case V::ModePosition:
        if (mode) out = mode->GetPosOffset();
        return mode != nullptr;
    case V::ModeRotation:
        if (mode) out = mode->GetRotOffset();
        return mode != nullptr;
    case V::ItemOffset: return false;
    }
    return false;
}

void wsWeapon::SetTweakVector(WeaponTweakSurface::Vector which, int32_t index, const VECTOR3& value)
{
    using V = WeaponTweakSurface::Vector;
    wsModeBase* mode = ModeAt(m_modes, index);
    switch (which) {
    case V::Position: SetPosOffset(value.x, value.y, value.z); break;
    case V::Rotation: SetRotOffset(value.x, value.y, value.z); break;
    case V::MountedOffset: m_mounted_offset = value; break;
    case V::MountedCameraOffset: m_mounted_cam_offset = value; break;
    case V::ModePosition:
        if (mode) mode->SetPosOffset(value.x, value.y, value.z);
        break;
    case V::ModeRotation:
        if (mode) mode->SetRotOffset(value.x, value.y, value.z);
        break;
    case V::ItemOffset: break;
    }
}

void wsWeapon::SetTweakModelFovDegrees(float degrees)
{
    // SetModelFov reads values below kFovDegreesFrom as radians: a field of view zoomed in below
    // that many degrees is converted here so that it does not jump to a wide angle.
    SetModelFov(degrees >= kFovDegreesFrom ? degrees : degrees * kDegreesToRadians);
}
