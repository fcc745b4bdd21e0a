// SceneTextures.h: the textures scene objects name (light maps, projection maps, corona sprites,
// fog maps).
//
// A texture is asked for by file name: in the editor at once, in the game queued for the resource
// loader (the record is answered at once, its data arrives later); null when the texture manager
// cannot give it. In a save state a texture travels as a reference into the stream's string table:
// one byte for indices up to 254, else the byte 255 and the index in 16 bits (low byte first);
// index 0 is no texture.
#pragma once

#include <cstdint>

#include "foundation/baseString.h"

class scStream;
struct TEXTURE_STRUCT;

namespace tvk {

// The largest index a reference takes.
inline constexpr uint32_t kMaxTextureReference = 0xFFFF;

TEXTURE_STRUCT* RequestSceneTexture(const char* name);
// The texture's file name; "" for none.
const char* SceneTextureName(const TEXTURE_STRUCT* texture);
// False when the stream is full, the name cannot enter the string table or its index passes
// kMaxTextureReference.
bool SaveTextureReference(scStream& stream, const TEXTURE_STRUCT* texture);
// The texture the reference names, asked for again (null for none or when it cannot be had);
// false when the stream runs out or a non-zero index has no string.
bool LoadTextureReference(scStream& stream, TEXTURE_STRUCT*& texture);

}  // namespace tvk
