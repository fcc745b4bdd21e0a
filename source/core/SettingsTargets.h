// SettingsTargets.h: where the player's settings take effect, and the key names they bind.
//
// A settings record (SettingsData) applies its values to the game core's statics (violence, look
// inversion, sensitivities) directly, and to the game parameters, the sound controller's global
// volumes and the renderer through this interface, which the game core installs once those exist;
// with nothing installed those calls do nothing, so a record can be read, written and applied on
// its own. (The key-binding settings name keys by the input layer's key-name table,
// platform/InputInterface.h.)
#pragma once

#include "base/Types.h"

namespace tvk {

class SettingsTargets {
public:
    virtual ~SettingsTargets() = default;

    // General block: the game parameters.
    virtual void SetGameDifficulty(int) {}
    virtual void SetBulletCamera(bool) {}
    // Audio block: global volumes 0.0 to 1.0.
    virtual void SetGlobalSoundVolume(float) {}
    virtual void SetGlobalMusicVolume(float) {}
    virtual void SetGlobalVoiceVolume(float) {}
    // Graphics block: the renderer.
    virtual void SetBrightness(int) {}
    virtual void SetResolution(const char*) {}
    virtual void SetAntialiasQuality(int) {}
    virtual void SetAnisotropyQuality(int) {}
    virtual void SetTextureQuality(int) {}
    virtual void SetShadowQuality(int) {}
    virtual void SetSoftParticles(int) {}
    virtual void SetDepthOfField(int) {}
};

// Installs (or, with null, removes) the targets. The installer keeps the object alive.
void SetSettingsTargets(SettingsTargets* targets);
// The installed targets, or an instance that does nothing.
SettingsTargets& GetSettingsTargets();

}  // namespace tvk
