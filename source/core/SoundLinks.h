// SoundLinks.h: the game core's links to the sound subsystem, both ways.
//
// `SoundControl` is the sound controller as the game core and its states drive it (the
// SoundControlSeam of CoreSeams.h over `SoundController`); `SoundHost` is what the sound code asks
// of the game around it (the SoundSeam of sound/SoundSeam.h): the world's camera and local player
// (none until the world's scene and actors exist), the renderer's mirror flag, and console lines.
// `TalkHost` is what talks ask of it (the TalkSeam of sound/TalkSeam.h): the current language
// folder and the face of a speaking actor. The game core installs them when it creates the sound
// controller, unless a test has installed its own, and removes them when it goes.
#pragma once

#include "core/CoreSeams.h"
#include "sound/SoundSeam.h"
#include "dialogue/TalkSeam.h"

namespace tvk {

class SoundControl final : public SoundControlSeam {
public:
    void AdvanceTime(float dt) override;
    void EnableCategory(uint32_t mask) override;
    void DisableCategory(uint32_t mask) override;
    void MuteAllSounds(bool mute) override;
    void SetGlobalMusicVolume(float volume) override;
    void SetGlobalSoundVolume(float volume) override;
};

class SoundHost final : public SoundSeam {
public:
    TransformObject* GetCurrentCamera() override { return nullptr; }
    bool IsCameraMirror() override { return false; }
    // The world's first local player.
    TransformObject* GetLocalPlayer() override;
    void ConsolePrint(const char* line) override;
    void PrintLoadSoundConsoleMessage(const char* path) override;
};

class TalkHost final : public TalkSeam {
public:
    const char* GetCurrentLanguageDir() override;
    // The animable object of an actor's mixer; none while it is hidden or a local player.
    asAbstractAnimableObject* GetActorAnimableObject(BaseObject& actor) override;
};

}  // namespace tvk
