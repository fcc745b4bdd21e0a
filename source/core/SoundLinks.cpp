#include "core/SoundLinks.h"

#include "core/Console.h"
#include "sound/SoundController.h"
#include "objects/ControllableObject.h"
#include "world/World.h"

namespace tvk {

namespace {

SoundController* Controller() { return SoundController::GetInstance(); }

}  // namespace

void SoundControl::AdvanceTime(float dt)
{
    if (SoundController* c = Controller()) c->AdvanceTime(dt);
}

void SoundControl::EnableCategory(uint32_t mask)
{
    if (SoundController* c = Controller()) c->EnableCategory(mask);
}

void SoundControl::DisableCategory(uint32_t mask)
{
    if (SoundController* c = Controller()) c->DisableCategory(mask);
}

void SoundControl::MuteAllSounds(bool mute)
{
    if (SoundController* c = Controller()) c->MuteAllSounds(mute);
}

void SoundControl::SetGlobalMusicVolume(float volume)
{
    if (SoundController* c = Controller()) c->SetGlobalMusicVolume(volume);
}

void SoundControl::SetGlobalSoundVolume(float volume)
{
    if (SoundController* c = Controller()) c->SetGlobalSoundVolume(volume);
}

TransformObject* SoundHost::GetLocalPlayer()
{
    World* world = World::GetWorld();
    return world ? world->GetLocalPlayer() : nullptr;
}

void SoundHost::ConsolePrint(const char* line) { Console::PrintFmt("%s", line ? line : ""); }

void SoundHost::PrintLoadSoundConsoleMessage(const char* path)
{
    Console::PrintFmt("#900sound '%s' was not loaded with the level: load it in the level's configuration script",
                      path ? path : "");
}

}  // namespace tvk
