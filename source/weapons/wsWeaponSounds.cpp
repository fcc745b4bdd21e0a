// The weapon's shot sounds and the noise the AI hears of its shots and reloads.
#include "actors/Actor.h"
#include "foundation/SessionManager.h"
#include "sound/SoundController.h"
#include "weapons/wsWeapon.h"
#include "world/WorldSeam.h"

namespace {

constexpr int kShotSlot = 0;
constexpr float kBulletTimeVolume = 100.0f;
enum NoiseKind { kShotNoise = 0, kReloadNoise = 1 };

void PlayRandom2D(SoundList& sounds)
{
    SoundController* controller = SoundController::GetInstance();
    Sound* sound = sounds.GetRandom();
    if (controller && sound) controller->Play2DSound(sound, kBulletTimeVolume, 0.0f);
}

}  // namespace

// The suppressor's own shot sounds (slot 4) come with the attachments; until then a shot plays
// slot 0.
void wsWeapon::Play2DSound(int slot) { wsItem::Play2DSound(slot); }

uint32_t wsWeapon::Play3DSound(int slot, VECTOR3& position) { return wsItem::Play3DSound(slot, position); }

void wsWeapon::MakeNoise(int kind)
{
    Actor* actor = GetOwnerActor();
    if (!actor || SessionManager::IsMultiplayer()) return;
    const NoiseDescriptor* noise = kind == kShotNoise ? &m_shot_noise : kind == kReloadNoise ? &m_reload_noise : nullptr;
    if (!noise) return;
    const VECTOR3 position = actor->GetPosition();
    const uint32_t team = actor->GetTeamID();
    tvk::WorldSeam::ForEach([&](tvk::WorldSeam& seam) { seam.RaiseDescribedNoise(position, team, noise, nullptr); });
}

void wsWeapon::PlayBulletTimeShootSound() { PlayRandom2D(m_bullet_time_shoot_sounds); }

void wsWeapon::PlayBulletTimeReloadSound() { PlayRandom2D(m_bullet_time_reload_sounds); }
