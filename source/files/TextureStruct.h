// TextureStruct.h: the record that describes one texture of the system (`TEXTURE_STRUCT`).
//
// The records live in the fixed table of the `TextureManager`, which owns them and fills the
// fields it uses: level, name, name CRC, use count and loader flag. The renderer owns the rest:
// the device texture, its size and the size of the file its loader read. A record whose level is
// 0 is free; level 0xFFFFFFFF marks the renderer's own system font.
#pragma once

#include <cstdint>

#include "foundation/baseString.h"

struct TEXTURE_STRUCT {
    // The level of a free record.
    static constexpr uint32_t kFreeLevel = 0;

    // The device texture (2-D or cube), created and released by the renderer; null while none.
    void* texture = nullptr;
    // Size of the top mip level in texels.
    uint32_t width = 0;
    uint32_t height = 0;
    // 0 = free; otherwise the resource level that owns the texture (1: ordinary loaded textures).
    uint32_t level = kFreeLevel;
    // The normalized file name (empty for none).
    baseString name;
    // CRC-32 of the normalized name; 0 for an empty name.
    uint32_t nameCrc = 0;
    // Raised by every further load of the same name.
    int32_t useCount = 0;
    // The flag the loader's caller passed.
    uint8_t loaderFlag = 0;
    // Size of the file read by the asynchronous loader.
    uint32_t fileSize = 0;

    bool isUsed() const { return level != kFreeLevel; }
};
