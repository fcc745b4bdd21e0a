/*
 * Requests textures by file name and carries them through save states as string-table indices.
 * Saving goes from texture to name to index; loading goes back the same way and requests the
 * texture again, so no pointer enters the stream.
 */
#include "scene/SceneTextures.h"

#include "files/TextureManager.h"
#include "foundation/BuildSwitches.h"
#include "foundation/scStream.h"
#include "render/Renderer.h"

namespace tvk {
namespace {

// Scene textures belong to the level's resources.
constexpr uint32_t kTextureLevel = 1;
// A reference of one byte holds indices up to this; the byte 255 says 16 bits follow.
constexpr uint32_t kLongReference = 255;

}  // namespace

TEXTURE_STRUCT* RequestSceneTexture(const char* name)
{
    TextureManager* textures = TextureManager::getInstancePtr();
    if (!textures || !name || !*name) return nullptr;
    return g_is_editor_version ? textures->load(name, kTextureLevel, false)
                               : textures->loadAsync(name, kTextureLevel, 0, false);
}

const char* SceneTextureName(const TEXTURE_STRUCT* texture) { return Renderer::TextureGetFileName(texture); }

bool SaveTextureReference(scStream& stream, const TEXTURE_STRUCT* texture)
{
    const char* name = SceneTextureName(texture);
    const uint32_t index = *name ? stream.AddString(name, true) : 0;
    // Index 0 is reserved for "no texture", so a real name that receives 0 counts as a failure.
    if (*name && index == 0) return false;
    if (index > kMaxTextureReference) return false;
    // Index 254 fits in one byte; 255 is written as the marker followed by the word 255, because a
    // lone 255 would read as the marker.
    if (index < kLongReference) return stream.WriteByte(uint8_t(index));
    return stream.WriteByte(uint8_t(kLongReference)) && stream.WriteWord(uint16_t(index));
}

bool LoadTextureReference(scStream& stream, TEXTURE_STRUCT*& texture)
{
    uint8_t first = 0;
    if (!stream.ReadByte(first)) return false;
    uint32_t index = first;
    if (first == kLongReference) {
        uint16_t wide = 0;
        if (!stream.ReadWord(wide)) return false;
        index = wide;
    }
    // No texture is a valid result, so this succeeds.
    if (index == 0) {
        texture = nullptr;
        return true;
    }
    const char* name = stream.TranslateStringPtr(stream.GetString(index));
    if (!name) return false;
    texture = RequestSceneTexture(name);
    return true;
}

}  // namespace tvk
