// The weapon's shot sounds and the noise the AI hears of its shots and reloads.
#include "actors/Actor.h"
#include "foundation/SessionManager.h"
#include "sound/SoundController.h"
#include "weapons/wsWeapon.h"
#include "world/WorldSeam.h"

namespace {

constexpr int kShotSlot = 0;
// The suppressed shot's sound slot, of the weapon or of its suppressor.
constexpr int kSuppressedSlot = 4;
// The noise of a suppressed shot.
constexpr float kSuppressedNoiseDuration = 0.2f;
constexpr float kSuppressedNoiseVolume = 80.0f;
constexpr float kSuppressedNoiseRange = 2.0f;
constexpr float kSuppressedNoiseFarRange = 7.0f;
constexpr float kBulletTimeVolume = 100.0f;
enum NoiseKind { kShotNoise = 0, kReloadNoise = 1 };

bool Suppressed(const wsWeapon& weapon) { return weapon.GetAttachmentSlot(wsWeapon::kSuppressorSlot) != -1; }

void PlayRandom2D(SoundList& sounds)
{
    SoundController* controller = SoundController::GetInstance();
    Sound* sound = sounds.GetRandom();
    if (controller && sound) controller->Play2DSound(sound, kBulletTimeVolume, 0.0f);
}

}  // namespace

// With a suppressor on, a shot plays the weapon's suppressed slot when it has one.
void wsWeapon::Play2DSound(int slot)
{
    if (slot == kShotSlot && Suppressed(*this) && Get2DSound(kSuppressedSlot)) slot = kSuppressedSlot;
    wsItem::Play2DSound(slot);
}

// The suppressed shot heard in the world: the weapon's own, else the suppressor's, else the plain one.
uint32_t wsWeapon::Play3DSound(int slot, VECTOR3& position)
{
    if (slot == kShotSlot && Suppressed(*this)) {
        if (Get3DSound(kSuppressedSlot)) return wsItem::Play3DSound(kSuppressedSlot, position);
        const wsBindedItem* suppressor = GetSpecialAttachmentItem(kSuppressorSlot);
        if (suppressor && suppressor->item && suppressor->item->Get3DSound(kSuppressedSlot))
            return suppressor->item->Play3DSound(kSuppressedSlot, position);
    }
    return wsItem::Play3DSound(slot, position);
}

void wsWeapon::MakeNoise(int kind)
{
    Actor* actor = GetOwnerActor();
    if (!actor || SessionManager::IsMultiplayer()) return;
    const VECTOR3 position = actor->GetPosition();
    const uint32_t team = actor->GetTeamID();
    if (kind == kShotNoise && Suppressed(*this)) {
        // A suppressed shot carries a few units whatever the weapon's own noise.
        tvk::WorldSeam::ForEach([&](tvk::WorldSeam& seam) {
            seam.RaiseNoise(kSuppressedNoiseDuration, position, kSuppressedNoiseVolume, kSuppressedNoiseRange,
                            kSuppressedNoiseFarRange, int32_t(team), nullptr);
        });
        return;
    }
    const NoiseDescriptor* noise = kind == kShotNoise ? &m_shot_noise : kind == kReloadNoise ? &m_reload_noise : nullptr;
    if (!noise) return;
    tvk::WorldSeam::ForEach([&](tvk::WorldSeam& seam) { seam.RaiseDescribedNoise(position, team, noise, nullptr); });
}

void wsWeapon::PlayBulletTimeShootSound() { PlayRandom2D(m_bullet_time_shoot_sounds); }

void wsWeapon::PlayBulletTimeReloadSound() { PlayRandom2D(m_bullet_time_reload_sounds); }
