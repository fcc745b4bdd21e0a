// The weapon's control of the view: the field-of-view blend, the scene's depth of field (the
// level's own values kept in statics while weapons change it) and the aim HUD pass.
#include <cmath>

#include "actors/BaseActor.h"
#include "base/Log.h"
#include "objects/ActorSeam.h"
#include "particles/EffectManager.h"
#include "render/Renderer.h"
#include "scene/RenderParam.h"
#include "scene/TrackObject.h"
#include "weapons/WeaponPlayerHost.h"
#include "weapons/wsModeBase.h"
#include "weapons/wsWeapon.h"

// Shared by all weapons: StoreSceneDOF overwrites them with the level's values, and until then the
// defaults stand in.
float wsWeapon::s_scene_dof_start = WeaponDofBlend::kDefaultStart;
float wsWeapon::s_scene_dof_end = WeaponDofBlend::kDefaultEnd;
float wsWeapon::s_scene_dof_intensity = WeaponDofBlend::kDefaultIntensity;

namespace {

// A level's depth of field at or below these is none.
constexpr float kNoDof = 0.01f;

bool ShowsBulletCamera(ControllableObject* actor)
{
    tvk::ActorSeam* actors = tvk::ActorSeam::Installed();
    return actor && actors && actors->IsBulletCamera(actor);
}

ControllableObject* WorldPlayer()
{
    tvk::ActorSeam* actors = tvk::ActorSeam::Installed();
    return actors ? actors->GetLocalPlayer() : nullptr;
}

void SetRendererDof(float start, float end, float intensity)
{
    if (g_renderer) g_renderer->SetDOFParam(start, end, intensity);
}

}  // namespace

// Either rail mode counts, the single one or the one for several players; InterpolateFOV then
// leaves the view alone.
bool wsWeapon::IsRailModeActive() const
{
    tvk::WeaponPlayerHost& host = tvk::WeaponPlayerHost::Get();
    ControllableObject* owner = GetOwnerObject();
    return host.IsGameplayModeActive(owner, tvk::WeaponPlayerHost::kGameplayRail) ||
           host.IsGameplayModeActive(owner, tvk::WeaponPlayerHost::kGameplayRailSeveralPlayers);
}

void wsWeapon::ChangeFOV(float to, float seconds)
{
    // The player's view changes are what a run's log is read for.
    if (IsOwnerLocalPlayer())
        LOG("weapon \"%s\": field of view to %.3f over %.2f s", GetItemName() ? GetItemName() : "", double(to),
            double(seconds));
    // The blend starts from the field of view as it is now, so a change made halfway through
    // another carries on from there without a jump.
    m_fov_blend.Change(GetFov(), to, seconds);
}

void wsWeapon::AddFovThisFrame(float fov)
{
    if (EffectManager* effects = EffectManager::GetExisting()) effects->AddFOVOneFrame(0, fov);
}

void wsWeapon::ApplySceneDof() { SetRendererDof(s_scene_dof_start, s_scene_dof_end, s_scene_dof_intensity); }

// The blend advances even on rails or in a cutscene; only handing the result to the view is
// skipped, so the weapon's own value is up to date when they end.
void wsWeapon::InterpolateFOV(float dt)
{
    SetFov(m_fov_blend.Step(GetFov(), dt));
    if (IsRailModeActive() || TrackObject::IsCutscene()) return;
    AddFovThisFrame(GetFov());
}

// Call it while the renderer still holds the level's depth of field: once a weapon has written its
// own, that would be stored as the level's.
void wsWeapon::StoreSceneDOF()
{
    float start = 0.0f;
    float end = 0.0f;
    float intensity = 0.0f;
    if (g_renderer) g_renderer->GetDOFParam(start, end, intensity);
    // Start and end must both be near zero to count as none, while a near-zero intensity is enough
    // alone. So 0, 0, 1 becomes the defaults and 0, 5, 1 is kept. Without a renderer the zeros
    // also lead to the defaults.
    if ((start <= kNoDof && end <= kNoDof) || intensity <= kNoDof) {
        start = WeaponDofBlend::kDefaultStart;
        end = WeaponDofBlend::kDefaultEnd;
        intensity = WeaponDofBlend::kDefaultIntensity;
    }
    s_scene_dof_start = start;
    s_scene_dof_end = end;
    s_scene_dof_intensity = intensity;
    SetSceneDOF(false);
}

// Aims the blend at the level's values. With keepCurrent the present values stay and
// InterpolateDOF moves them there over the next steps; without it they jump at once.
void wsWeapon::SetSceneDOF(bool keepCurrent)
{
    m_dof.target_start = s_scene_dof_start;
    m_dof.target_end = s_scene_dof_end;
    m_dof.target_intensity = s_scene_dof_intensity;
    if (keepCurrent) return;
    m_dof.start = s_scene_dof_start;
    m_dof.end = s_scene_dof_end;
    m_dof.intensity = s_scene_dof_intensity;
    if (!ShowsBulletCamera(WorldPlayer())) RenderParam::ActivateDOF();
}

// Moves only the target; nothing reaches the renderer until InterpolateDOF steps towards it.
void wsWeapon::SetDOFTarget(float start, float end, float intensity)
{
    m_dof.target_start = start;
    m_dof.target_end = end;
    m_dof.target_intensity = intensity;
}

void wsWeapon::InterpolateDOF(float dt)
{
    // Stepped before the early return, so the blend keeps running while third-person combat or the
    // bullet camera keeps its output from the renderer.
    m_dof.Step(dt);
    ControllableObject* owner = GetOwnerObject();
    if (tvk::WeaponPlayerHost::Get().IsGameplayModeActive(owner, tvk::WeaponPlayerHost::kGameplayThirdPersonCombat) ||
        ShowsBulletCamera(owner))
        return;
    float start = 0.0f;
    float end = 0.0f;
    float intensity = 0.0f;
    m_dof.Output(start, end, intensity);
    SetRendererDof(start, end, intensity);
}

// Writes the stored level values straight to the renderer and leaves m_dof as it is, so a later
// InterpolateDOF puts the blend's values back over them.
void wsWeapon::ResetWeaponEffects()
{
    AddFovThisFrame(kDefaultViewFov);
    ApplySceneDof();
    RenderParam::ActivateDOF();
    RenderParam::ActivateHDR();
}

// Draws for the item active in the local player's hands, whichever weapon it is called on. No
// inventory, the bullet camera or a hidden player means no HUD.
void wsWeapon::Render()
{
    ControllableObject* player = WorldPlayer();
    tvk::WeaponPlayerHost& host = tvk::WeaponPlayerHost::Get();
    if (!player || !host.HasInventory(player) || ShowsBulletCamera(player)) return;
    if (auto* actor = dynamic_cast<BaseActor*>(player); actor && actor->IsHidden()) return;
    auto* weapon = dynamic_cast<wsWeapon*>(host.GetActiveItem(player));
    if (!weapon) return;
    wsModeBase* active = weapon->GetActiveMode();
    if (active) active->RenderHUD();
    wsModeBase* aim = weapon->GetModeAim();
    // The aim mode may draw while inactive if it asks to; the comparison with the active mode
    // keeps its HUD from being drawn twice.
    if (aim && aim != active && aim->IsRenderInactive()) aim->RenderHUD();
}
