// What the weapon movement reads of a held weapon: its owner actor's controller, the player's
// screen aim, the renderer's output, and the "movement_*" clips of the inventory's weapon mixer.
#include <memory>

#include "actors/Actor.h"
#include "anim/asAnimationDescriptor.h"
#include "anim/asAnimationMixer.h"
#include "controllers/ControllerActorPlayer.h"
#include "controllers/PlayerCameraScreenAim.h"
#include "foundation/BuildSwitches.h"
#include "foundation/math/QuatFunctions.h"
#include "render/Renderer.h"
#include "weapons/WeaponPlayerHost.h"
#include "weapons/wsWeapon.h"
#include "weapons/wsWeaponMovement.h"

namespace {

class WeaponOwnerMovementSource : public wsWeaponMovementSource {
public:
    explicit WeaponOwnerMovementSource(wsWeapon* weapon) : m_weapon(weapon) {}

    bool IsLocalPlayer() override { return m_weapon && m_weapon->IsOwnerLocalPlayer(); }
    float GetInputSpeed() override
    {
        csControllerActor* controller = Controller();
        return controller ? mtLength(controller->GetInputXZVelocity()) : 0.0f;
    }
    bool IsPlayingJump() override
    {
        csControllerActor* controller = Controller();
        return controller && controller->IsPlayingJump();
    }
    int32_t GetCharacterState() override
    {
        csControllerActor* controller = Controller();
        return controller ? controller->GetCharacterState() : 0;
    }
    bool IsSprinting() override
    {
        csControllerActor* controller = Controller();
        return controller && controller->IsSprinting();
    }
    bool IsAiming() override { return m_weapon && m_weapon->IsAiming(); }
    bool IsBusyAnimating() override
    {
        return m_weapon && m_weapon->IsSlavePlaying(false) && !m_weapon->IsIdlePlaying();
    }
    bool UsesScreenAim() override
    {
        ControllableObject* owner = Owner();
        tvk::WeaponPlayerHost& host = tvk::WeaponPlayerHost::Get();
        csControllerActorPlayer* player = Player();
        return g_wii_controls || (owner && (host.IsLightGun(owner) || host.IsShootingGallery(owner))) ||
               (player && player->GetUseSecondAxis());
    }
    void GetScreenAim(float& x, float& y) override
    {
        x = y = 0.0f;
        csControllerActorPlayer* player = Player();
        const csPlayerCameraScreenAim* aim = player ? player->GetCameraScreenAim() : nullptr;
        if (!aim) return;
        x = aim->GetFinalScreenPos().x;
        y = aim->GetFinalScreenPos().y;
    }
    float GetOwnerSpeed() override
    {
        csControllerActorPlayer* player = Player();
        return player ? player->GetVelocity() : 0.0f;
    }
    void GetOutputSize(float& width, float& height) override
    {
        width = g_renderer ? float(g_renderer->GetOutputWidth()) : 0.0f;
        height = g_renderer ? float(g_renderer->GetOutputHeight()) : 0.0f;
    }
    bool GetWeaponRoot(MATRIX4& root) override
    {
        asAnimationMixer* mixer = Mixer();
        if (!mixer) return false;
        mixer->GetRootMatrix(root);
        return true;
    }
    bool GetClipLength(const char* clip, float& length) override
    {
        const asAnimation* animation = Clip(clip);
        if (!animation) return false;
        length = animation->GetAnimationLength();
        return true;
    }
    bool SampleClip(const char* clip, uint32_t node, float time, VECTOR3& position, VECTOR3& rotation) override
    {
        const asAnimation* animation = Clip(clip);
        QUAT q;
        if (!animation || !animation->GetPositionAndRotation(node, time, position, q)) return false;
        MATRIX4 m;
        mtQuatToMatrix(q, m);
        m.GetRotation(rotation);
        return true;
    }

private:
    ControllableObject* Owner() const { return m_weapon ? dynamic_cast<ControllableObject*>(m_weapon->GetOwner()) : nullptr; }
    csControllerActor* Controller() const
    {
        ControllableObject* owner = Owner();
        return owner ? dynamic_cast<csControllerActor*>(owner->GetController()) : nullptr;
    }
    csControllerActorPlayer* Player() const { return dynamic_cast<csControllerActorPlayer*>(Controller()); }
    asAnimationMixer* Mixer() const
    {
        ControllableObject* owner = Owner();
        return owner ? tvk::WeaponPlayerHost::Get().GetWeaponMixer(owner) : nullptr;
    }
    // The first clip of that category in the weapon mixer's descriptor.
    const asAnimation* Clip(const char* category) const
    {
        asAnimationMixer* mixer = Mixer();
        if (!mixer) return nullptr;
        const SPtrReference<asAnimationDescriptor>& descriptor = mixer->GetAnimationDescriptor();
        const int32_t index = descriptor.isNull() ? -1 : mixer->GetAnimationIndex(1, category);
        const asAnimationDescription* description = index == -1 ? nullptr : descriptor->GetAnimationDescription(index);
        return description && !description->clip.isNull() ? description->clip.get() : nullptr;
    }

    wsWeapon* m_weapon;
};

}  // namespace

std::unique_ptr<wsWeaponMovementSource> MakeWeaponMovementSource(wsWeapon* weapon)
{
    return std::make_unique<WeaponOwnerMovementSource>(weapon);
}
