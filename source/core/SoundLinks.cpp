/*
 * Forwards the game core's sound calls to the SoundController instance, and answers the sound and
 * talk code from the world, the console and the game core. No pointer is kept between calls: each
 * is looked up again, so while the controller, world or game core is null, a call does nothing or
 * returns null.
 */
#include "core/SoundLinks.h"

#include "actors/BaseActor.h"
#include "anim/asActorAnimationMixer.h"
#include "core/Console.h"
#include "core/GameCore.h"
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

// The line is passed as an argument, not as the format, so a percent sign in it prints as it
// stands.
void SoundHost::ConsolePrint(const char* line) { Console::PrintFmt("%s", line ? line : ""); }

void SoundHost::PrintLoadSoundConsoleMessage(const char* path)
{
    Console::PrintFmt("#900sound '%s' was not loaded with the level: load it in the level's configuration script",
                      path ? path : "");
}

const char* TalkHost::GetCurrentLanguageDir() { return g_game_core ? g_game_core->GetCurrentLanguageDir() : nullptr; }

asAbstractAnimableObject* TalkHost::GetActorAnimableObject(BaseObject& object)
{
    auto* actor = dynamic_cast<BaseActor*>(&object);
    // The cast gives null for an object that is not a BaseActor, so that test must come before the
    // two calls on it.
    if (!actor || actor->IsHidden() || actor->IsLocalPlayer()) return nullptr;
    asActorAnimationMixer* mixer = actor->GetAnimationMixer();
    return mixer ? mixer->GetAnimableObject() : nullptr;
}

}  // namespace tvk
