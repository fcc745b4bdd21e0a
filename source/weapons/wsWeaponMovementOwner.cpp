// What the weapon movement reads of a held weapon: its owner actor's controller, the player's
// screen aim, the renderer's output, and the "movement_*" clips of the inventory's weapon mixer.
#include <memory>
#include <string>
#include <vector>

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
        if (!animation) return false;
        // Each update reads the reference pose at the start of its clip again: a sample at time 0
        // is kept for as long as the clips are (the clip cache's rule).
        const bool keep = time == 0.0f && m_cached_descriptor;
        if (keep)
            for (const CachedSample& sample : m_samples)
                if (sample.clip == animation && sample.node == node) {
                    position = sample.position;
                    rotation = sample.rotation;
                    return sample.found;
                }
        QUAT q;
        const bool found = animation->GetPositionAndRotation(node, time, position, q);
        if (found) {
            MATRIX4 m;
            mtQuatToMatrix(q, m);
            m.GetRotation(rotation);
        }
        if (keep) m_samples.push_back({animation, node, found, position, rotation});
        return found;
    }

private:
    // The owner and its controllers, cast again only when the weapon's owner or the owner's
    // controller changed (an update asks for them many times).
    void Resolve()
    {
        BaseObject* owner = m_weapon ? m_weapon->GetOwner() : nullptr;
        if (owner != m_owner_seen) {
            m_owner_seen = owner;
            m_owner = dynamic_cast<ControllableObject*>(owner);
            m_controller_seen = nullptr;
            m_controller = nullptr;
            m_player = nullptr;
        }
        csBaseController* controller = m_owner ? m_owner->GetController() : nullptr;
        if (controller != m_controller_seen) {
            m_controller_seen = controller;
            m_controller = dynamic_cast<csControllerActor*>(controller);
            m_player = dynamic_cast<csControllerActorPlayer*>(controller);
        }
    }
    ControllableObject* Owner()
    {
        Resolve();
        return m_owner;
    }
    csControllerActor* Controller()
    {
        Resolve();
        return m_controller;
    }
    csControllerActorPlayer* Player()
    {
        Resolve();
        return m_player;
    }
    asAnimationMixer* Mixer()
    {
        ControllableObject* owner = Owner();
        return owner ? tvk::WeaponPlayerHost::Get().GetWeaponMixer(owner) : nullptr;
    }
    // The first clip of that category in the weapon mixer's descriptor. An update asks for the
    // same few categories several times a frame: the answers are kept while the descriptor is
    // the same, ready, and of the same size. Found in order, not drawn: a lookup that only reads
    // a pose must leave the shared generator, and with it a seeded run's AI, as it was.
    const asAnimation* Clip(const char* category)
    {
        asAnimationMixer* mixer = Mixer();
        if (!mixer) return nullptr;
        const SPtrReference<asAnimationDescriptor>& descriptor = mixer->GetAnimationDescriptor();
        if (descriptor.isNull()) return nullptr;
        const asAnimationDescriptor* current = descriptor.get();
        const bool ready = current->GetPendingLoads() == 0;
        if (current != m_cached_descriptor || current->GetAnimationCount() != m_cached_count || !ready) {
            m_cache.clear();
            m_samples.clear();
            m_cached_descriptor = ready ? current : nullptr;
            m_cached_count = current->GetAnimationCount();
        }
        for (const CachedClip& cached : m_cache)
            if (cached.category == category) return cached.clip;
        const int32_t categoryIndex = current->GetCategoryIndex(category);
        int32_t index = -1, found = 0;
        if (categoryIndex != -1) current->GetAnimationIndices(1, found, &index, 1, &categoryIndex);
        const asAnimationDescription* description = index == -1 ? nullptr : current->GetAnimationDescription(index);
        const asAnimation* clip = description && !description->clip.isNull() ? description->clip.get() : nullptr;
        if (ready) m_cache.push_back({category, clip});
        return clip;
    }

    struct CachedClip {
        std::string category;
        const asAnimation* clip;
    };
    wsWeapon* m_weapon;
    BaseObject* m_owner_seen = nullptr;
    ControllableObject* m_owner = nullptr;
    csBaseController* m_controller_seen = nullptr;
    csControllerActor* m_controller = nullptr;
    csControllerActorPlayer* m_player = nullptr;
    struct CachedSample {
        const asAnimation* clip;
        uint32_t node;
        bool found;
        VECTOR3 position;
        VECTOR3 rotation;
    };
    std::vector<CachedClip> m_cache;
    std::vector<CachedSample> m_samples;
    const asAnimationDescriptor* m_cached_descriptor = nullptr;
    int32_t m_cached_count = -1;
};

}  // namespace

std::unique_ptr<wsWeaponMovementSource> MakeWeaponMovementSource(wsWeapon* weapon)
{
    return std::make_unique<WeaponOwnerMovementSource>(weapon);
}
