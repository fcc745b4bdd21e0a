// TextureManager.h: the owner of the texture records and the cache of textures by name
// (`TextureManager`).
//
// A fixed table of 1024 `TEXTURE_STRUCT` records, allocated zeroed at construction. A texture is
// found by the CRC-32 of its normalized name and then by the exact name, so a name is loaded once
// and its record shared (each further load raises the record's use count). Normalizing a name
// lower-cases it, turns '/' into '\' and collapses runs of separators; `load` and `loadAsync` then
// give it the renderer's platform extension, `get` and `init` append ".dds" unless the name ends in
// ".dds", ".pst" or ".wit". A record keeps its whole normalized name, so a texture loaded under a
// name without extension is found again by that name.
//
// Loads: `load` reads the file at once through the renderer's two load steps; `loadAsync` reserves
// the record at once and queues a load job in the given group, ordered by the texture's position
// in the group's stream; `load` from memory fills a new record from image data. Names of four
// characters or fewer, files that do not exist and a full table give null.
//
// Threads: `loadAsync` and the renderer's texture creation may run on loading tasks beside the
// main thread, so every operation that claims, fills, looks up or frees records takes the
// manager's lock (recursive, so that the renderer's destruction may clear a record while the
// manager holds it).
#pragma once

#include <cstdint>
#include <memory>

#include "files/ResourceKindManager.h"
#include "files/TextureRenderer.h"
#include "files/TextureStruct.h"
#include "foundation/Singleton.h"
#include "foundation/SpinMutex.h"
#include "foundation/baseString.h"

class ResourceLoader;
struct rmAsyncJob;

class TextureManager : public Singleton<TextureManager>, public tvk::ResourceKindManager {
public:
    static constexpr int32_t kRecordCount = 1024;
    // Names of this many characters or fewer are refused by the loaders.
    static constexpr uint32_t kShortestRefusedName = 4;

    explicit TextureManager(ResourceLoader& loader);
    ~TextureManager() override;
    TextureManager(const TextureManager&) = delete;
    TextureManager& operator=(const TextureManager&) = delete;

    // The renderer that loads and destroys the textures (borrowed; null: none).
    void setRenderer(tvk::TextureRenderer* renderer) { m_renderer = renderer; }
    tvk::TextureRenderer* getRenderer() const { return m_renderer; }

    // Normalizes `name` into `out` and appends ".dds" unless it ends in ".dds", ".pst" or ".wit".
    static void getNormalizedPath(const char* name, baseString& out);

    // The used record of that name (normalized as `getNormalizedPath`, with the extension "pst"
    // while a stream is created for saving platform 2); null when none.
    TEXTURE_STRUCT* get(const char* name);
    // The record at that index; null outside the table.
    TEXTURE_STRUCT* get(int32_t index);

    // Stores the name (normalized as `getNormalizedPath`; the empty name stays empty, with CRC 0),
    // its CRC-32, the flag and the level, and a use count of 0. A level other than 0 marks the
    // record used.
    void init(TEXTURE_STRUCT* record, uint32_t level, const char* name, bool flag);
    // Zeroes width, height and level, frees the name and zeroes its CRC (under the instance's
    // lock, when there is one); the device texture pointer is left to the renderer.
    static void clear(TEXTURE_STRUCT* record);
    // The manager's part of `clear`: level, name and CRC, under the same lock. The renderer frees
    // a record with it, leaving the device texture and its size to the render thread.
    static void clearOwnFields(TEXTURE_STRUCT* record);
    // A free record, given its name, level and flag under the lock, so that no other caller takes
    // it; null when the table is full. A record whose old texture the render thread has yet to
    // release is not free. (A level of 0 leaves the record free.)
    TEXTURE_STRUCT* claim(uint32_t level, const char* name, bool flag);
    // Lowers the use count of a record of level 1 and, when it falls below 1, has `renderer`
    // destroy the record; under the lock, so that two callers never destroy one record twice.
    void releaseUse(TEXTURE_STRUCT* record, bool immediate, tvk::TextureRenderer& renderer);

    // The texture of that name, loaded at once when it is not registered yet.
    TEXTURE_STRUCT* load(const char* name, uint32_t level, bool flag);
    // The same, queuing the load in the group; null when the group does not exist. A new record's
    // use count is 1.
    TEXTURE_STRUCT* loadAsync(const char* name, uint32_t level, uint32_t groupId, bool flag);
    // A new record named `name`, filled from image data in memory.
    TEXTURE_STRUCT* load(const char* name, uint32_t level, const void* data, uint32_t size);
    // Destroys a registered texture and loads it again at once; null when it is not registered.
    TEXTURE_STRUCT* update(const char* name, uint32_t level);

    // The renderer destroys every used record of that level, or every used record.
    void destroyLevel(uint32_t level, bool immediate);
    void destroyAll(bool immediate);
    void destroyAllResources() override { destroyAll(true); }

    // The steps of a texture load job, passed on to the registered renderer.
    static void doLoadTextureFromFile(rmAsyncJob* job);
    static void doFinalizeLoadTextureFromFile(rmAsyncJob* job);

    int32_t getUsedCount() const;

private:
    // `name` normalized and given the renderer's platform extension; false for a refused name.
    bool loaderName(const char* name, baseString& out) const;
    TEXTURE_STRUCT* find(const baseString& normalized);
    TEXTURE_STRUCT* firstFree();
    void loadNow(TEXTURE_STRUCT* record);
    // The loader forgets the record's jobs, then the renderer destroys it (or it is cleared).
    void destroyRecord(TEXTURE_STRUCT& record, bool immediate);

    ResourceLoader& m_loader;
    tvk::TextureRenderer* m_renderer = nullptr;
    std::unique_ptr<TEXTURE_STRUCT[]> m_records;
    mutable SpinMutex m_lock;
};
