/*
 * Hands requests made by name to the sound, talk, particle, material, mesh and animation code. The
 * sound calls look up the controller each time and do nothing, or answer 0, without one; the
 * material, mesh and clip calls pass their arguments on unchecked.
 */
#include "core/ResourceLoaderLinks.h"

#include "core/AnimationLinks.h"
#include "core/MaterialLinks.h"
#include "core/MeshLinks.h"
#include "files/ResourceLoader.h"
#include "particles/Particle.h"
#include "sound/Sound.h"
#include "sound/SoundController.h"
#include "dialogue/TalkSystem.h"

namespace tvk {

namespace {

// A load group of its own for an asynchronous load (no stream, no package, temporary).
constexpr uint32_t kNoStream = 0xFFFFFFFFu;
constexpr uint32_t kNoPackage = 0xFFFFFFFFu;

}  // namespace

// Loads a level sound unless a temporary one of that name is already known, then marks the result
// temporary so that the same lookup can find it next time. An asynchronous request without a
// resource loader loads nothing; it does not fall back to the synchronous path.
void CoreResourceLoads::LoadSound(const char* name, uint32_t category, bool async)
{
    SoundController* sound = SoundController::GetInstance();
    if (!sound || !name || !name[0] || Sound::GetTemporary(name)) return;
    Sound* loaded = nullptr;
    if (!async) {
        loaded = sound->LoadSound(name, Sound::LIFETIME_LEVEL, category);
    } else if (ResourceLoader* loader = ResourceLoader::getInstance()) {
        loaded = sound->LoadSoundAsync(name, Sound::LIFETIME_LEVEL, category, loader->createLoadGroup(kNoStream, kNoPackage, true));
    }
    if (loaded) loaded->SetTemporary();
}

void CoreResourceLoads::LoadTalkSystem(const char* path, bool audio, bool async)
{
    // The load takes the switch with it (a task's load reads it after this call).
    const bool before = TalkSystem::GetLoadAudio();
    TalkSystem::SetLoadAudio(audio);
    TalkSystem::Create(path, async, true);
    // Puts the caller's switch back, so that one script's choice about voices does not carry over
    // to later talk loads.
    TalkSystem::SetLoadAudio(before);
}

bool CoreResourceLoads::IsTalkSystemLoaded(const char* path) { return TalkSystem::Get(path) != nullptr; }

void CoreResourceLoads::LoadGlobalSound(const char* name, uint32_t category)
{
    SoundController* sound = SoundController::GetInstance();
    if (sound && name && name[0] && !Sound::GetGlobal(name)) sound->LoadSound(name, Sound::LIFETIME_GLOBAL, category);
}

void CoreResourceLoads::DestroySound(const char* name)
{
    if (SoundController* sound = SoundController::GetInstance()) sound->ForceReleaseSound(name);
}

uint32_t CoreResourceLoads::GetCategoryId(const char* name)
{
    SoundController* sound = SoundController::GetInstance();
    // An answer of 0 also covers a missing controller and a null name.
    return sound && name ? sound->GetCategoryId(name) : 0;
}

void CoreResourceLoads::LoadParticle(const char* name)
{
    if (name && name[0]) Particle::Load(name, 0);
}

void CoreResourceLoads::LoadMaterial(const char* name, bool sync)
{
    PreloadLevelMaterial(name, sync);
}

void CoreResourceLoads::LoadMesh(const char* name, bool sync)
{
    LoadLevelMesh(name, sync);
}

void CoreResourceLoads::LoadAnimation(const char* name, bool sync)
{
    LoadLevelAnimation(name, sync);
}

}  // namespace tvk
