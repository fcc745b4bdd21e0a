// wsItem: the six 2-D and six 3-D sound slots.
#include "actors/Actor.h"
#include "sound/Sound.h"
#include "sound/SoundController.h"
#include "weapons/wsItem.h"

namespace {

// The item is the one owner of its sounds: a handle in a lifetime group would also be deleted by
// the level's teardown, and the item's destructor would delete it a second time.
constexpr uint32_t kOwnedLifetime = 0;
constexpr uint32_t kEffectCategory = 8;
constexpr float kFullVolume = 100.0f;
// Slot 0 is heard from 15 to 50 units, every other slot from 1 to 60.
constexpr float kSlot0MinDistance = 15.0f;
constexpr float kSlot0MaxDistance = 50.0f;
constexpr float kMinDistance = 1.0f;
constexpr float kMaxDistance = 60.0f;

bool ValidSlot(int slot) { return slot >= 0 && slot < wsItem::kSoundSlots; }

}  // namespace

bool wsItem::LoadSoundInto(SoundSlot* slots, int slot, const char* name)
{
    if (!ValidSlot(slot)) return false;
    SoundController* sounds = SoundController::GetInstance();
    Sound* sound = sounds && name ? sounds->LoadSoundAsync(name, kOwnedLifetime, kEffectCategory, 0) : nullptr;
    delete slots[slot].sound;
    slots[slot].sound = sound;
    slots[slot].handle = kSoundLoaded;
    return false;
}

bool wsItem::Load2DSound(int slot, const char* name) { return LoadSoundInto(m_sounds_2d, slot, name); }
bool wsItem::Load3DSound(int slot, const char* name) { return LoadSoundInto(m_sounds_3d, slot, name); }

Sound* wsItem::Get2DSound(int slot) const { return ValidSlot(slot) ? m_sounds_2d[slot].sound : nullptr; }
Sound* wsItem::Get3DSound(int slot) const { return ValidSlot(slot) ? m_sounds_3d[slot].sound : nullptr; }
uint32_t wsItem::Get2DSoundHandle(int slot) const { return ValidSlot(slot) ? m_sounds_2d[slot].handle : 0; }
uint32_t wsItem::Get3DSoundHandle(int slot) const { return ValidSlot(slot) ? m_sounds_3d[slot].handle : 0; }

void wsItem::Play2DSound(int slot)
{
    if (!ValidSlot(slot) || !m_sounds_2d[slot].sound || !m_owner_actor) return;
    m_sounds_2d[slot].handle = m_owner_actor->PlayActorSound(m_sounds_2d[slot].sound);
}

uint32_t wsItem::Play3DSound(int slot, VECTOR3& position)
{
    if (!ValidSlot(slot) || !m_sounds_3d[slot].sound) return kSoundLoaded;
    SoundController* sounds = SoundController::GetInstance();
    if (!sounds) return kSoundLoaded;
    const float min_distance = slot == 0 ? kSlot0MinDistance : kMinDistance;
    const float max_distance = slot == 0 ? kSlot0MaxDistance : kMaxDistance;
    m_sounds_3d[slot].handle =
        sounds->Play3DSound(m_sounds_3d[slot].sound, position, min_distance, max_distance, kFullVolume, 0.0f);
    return m_sounds_3d[slot].handle;
}
