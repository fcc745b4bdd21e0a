#include "files/SoundManager.h"

#include <cstring>
#include <iterator>

#include "files/FileObject.h"

namespace tvk {

namespace {

// The characters of a sound file's extension, dot included.
constexpr size_t kExtensionLength = 4;

// The extension of a sound file for a saving platform while a stream is created; null keeps the
// name's own.
const char* StreamPlatformExtension(uint32_t platform)
{
    static constexpr const char* kByPlatform[] = {nullptr, ".xma", ".psw", ".mp3", ".dsp"};
    return platform < std::size(kByPlatform) ? kByPlatform[platform] : nullptr;
}

const char* PlatformExtension()
{
    return g_is_creating_stream ? StreamPlatformExtension(g_saving_platform) : ".xbw";
}

}  // namespace

void ModifySoundPlatformExtension(char* name)
{
    if (!name) return;
    const size_t length = std::strlen(name);
    const char* extension = PlatformExtension();
    if (length < kExtensionLength || !extension) return;
    std::memcpy(name + (length - kExtensionLength), extension, kExtensionLength);
}

bool NormalizeSoundName(const char* name, ResourceName& out)
{
    if (!name || !*name || !out.assign(name)) return false;
    const char* extension = PlatformExtension();
    if (out.length() >= kExtensionLength && extension) out.replaceTail(kExtensionLength, extension);
    out.normalize();
    return true;
}

}  // namespace tvk
