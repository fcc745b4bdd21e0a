// TextureRenderer.h: the renderer's side of texture loading (`tvk::TextureRenderer`).
//
// The texture manager caches texture records by name and schedules their loads; the device work
// and the file formats belong to the renderer, which implements this interface and registers
// itself with `TextureManager::setRenderer` when it is created. Until one is registered the
// texture manager loads nothing.
//
// Threads: `DoLoadTextureFromFile` runs on the resource loader's I/O thread (or on the thread
// loading synchronously); the finish steps, `FinalizeLoadTextureFromMemory` and `DestroyTexture`
// may run on loading tasks and the world's destruction task too, and hand the device work to the
// render thread; `ModifyTexturePlatformExtension` may be asked on any of them.
#pragma once

#include <cstdint>

#include "files/rmAsyncJob.h"
#include "files/TextureStruct.h"
#include "foundation/baseString.h"

namespace tvk {

class TextureRenderer {
public:
    // Gives a normalized texture name the extension of this platform's texture files.
    virtual void ModifyTexturePlatformExtension(baseString& name) = 0;
    // The I/O step of a load job whose resource is a texture record: reads the file named by the
    // record into a new buffer, kept in the job's parameter words (data, size); the status word
    // becomes 0 on a complete read.
    virtual void DoLoadTextureFromFile(rmAsyncJob* job) = 0;
    // The main-thread step: creates the device texture from that buffer and frees it.
    virtual void DoFinalizeLoadTextureFromFile(rmAsyncJob* job) = 0;
    // Creates the record's texture from image data in memory.
    virtual void FinalizeLoadTextureFromMemory(TEXTURE_STRUCT* record, const void* data, uint32_t size,
                                               uint32_t level) = 0;
    // Releases the record's device texture and frees the record; with `immediate` at once on the
    // render thread, otherwise through the render-command queue, behind the record's loads, with
    // the record kept from new owners until the release has run.
    virtual void DestroyTexture(TEXTURE_STRUCT* record, bool immediate) = 0;

protected:
    ~TextureRenderer() = default;
};

}  // namespace tvk
