// TextureStruct.h: the record that describes one texture of the system (`TEXTURE_STRUCT`).
//
// The records live in the fixed table of the `TextureManager`, which owns them and fills the
// fields it uses: level, name, name CRC, use count and loader flag. The renderer owns the rest:
// the device texture, its size and the size of the file its loader read. A record whose level is
// 0 is free; level 0xFFFFFFFF marks the renderer's own system font.
//
// Threads: the manager's fields are written under the manager's lock (records are claimed and
// freed on loading tasks too); the device texture and its size only on the render thread, by its
// commands, since a load posted by another thread may still be waiting to write them.
#pragma once

#include <atomic>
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
    // Set while the release of the device texture waits in the render-command queue: the record
    // is free, but not handed out again before the render thread has released the old texture,
    // so that no command of the old texture meets a new owner. Read and written only through the
    // two accessors below, atomically: the render thread clears it without the manager's lock.
    uint8_t releasePending = 0;

    bool isUsed() const { return level != kFreeLevel; }
    bool isReleasePending() const { return std::atomic_ref<uint8_t>(const_cast<uint8_t&>(releasePending)).load() != 0; }
    void setReleasePending(bool pending) { std::atomic_ref<uint8_t>(releasePending).store(pending ? 1 : 0); }
};
