// StaticLightingContainer.h: a level's precomputed lighting (`StaticLightingContainer`), kept for
// two platforms (PC and Wii; every operation works on the current one).
//
// The container keeps the level's lightmap textures (an index into the list is a lightmap index;
// an entry stays null when its texture could not be made, so later indices keep their place), its
// ambient-occlusion maps and, in the editor, a copy of every lightmap file's bytes so that the set
// can be written back. The per-block records (which lightmap each render block of a mesh uses, the
// Wii's per-vertex lighting) go to the mesh objects they belong to (GeometricObject's static
// lighting operations, objects/StaticLightingRecords.h).
//
// Files (a level's lighting folder "lighting_ng\" or "lighting_wii\" and the level's base name):
//   "<folder><name>.lgt"                 a chunk file: "Magic" (0x489F4C1E), "Lightmaps" (the count,
//                                        only when there are lightmaps), "StaticLightingInfo",
//                                        on the Wii "VertexLighting" (see StaticLightingFile.cpp)
//   "<folder><name>_lightmap<i>.dds"     lightmap i (".wit" on the Wii, in the Wii's tiling); read
//                                        also under the older "<folder>lightmap<i>.dds"
//   "<folder><name>_lightmap<i>.ao"      4B C6 FA 45, u32 width, u32 height, width x height bytes
// A level file (version 42 or later) may carry the same records in its own chunks.
//
// All of it is outside input: counts are checked against the arrays that must hold them before
// anything is allocated or read, a record is handed to a mesh only when every lightmap index it
// holds is -1 or names a lightmap that loaded, and an ambient-occlusion file is used only when its
// size is exactly its header's. A set that breaks the format stops being read where it breaks.
//
// Made with the world (through the PC object creator), loaded on the map-loading task after the
// level's objects exist; saved by the editor.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "objects/StaticLightingRecords.h"

class BaseObject;
class UChunkFile;
struct TEXTURE_STRUCT;

// One ambient-occlusion map: width x height bytes (none for an empty entry).
struct AO_MAP {
    uint32_t width = 0;
    uint32_t height = 0;
    std::unique_ptr<uint8_t[]> data;
};

// A copy of a lightmap file's bytes (editor only; empty when the lightmap did not load).
struct LIGHTMAP_DATA {
    std::unique_ptr<uint8_t[]> data;
    uint32_t size = 0;
};

// Who a lighting record belongs to: an object id, and the name key of the mesh inside its prefab
// (-1 for an object of no prefab, or without a name). (-1, -1) ends a list.
struct LIGHTING_OWNER {
    uint32_t id = 0xFFFFFFFFu;
    uint32_t crc = 0xFFFFFFFFu;

    bool IsEnd() const { return id == 0xFFFFFFFFu && crc == 0xFFFFFFFFu; }
};

class StaticLightingContainer {
public:
    static constexpr uint32_t LIGHTING_MAGIC = 0x489F4C1Eu;
    static constexpr uint32_t AO_MAGIC = 0x45FAC64Bu;
    // Level files carry lighting from this version on.
    static constexpr uint32_t FIRST_LIGHTING_VERSION = 42;
    // More lightmaps than this make a set malformed (each index is a file to look for).
    static constexpr uint32_t MAX_LIGHTMAPS = 4096;
    static constexpr int32_t PLATFORM_COUNT = 2;
    // The name every lightmap texture is made under.
    static constexpr const char* LIGHTMAP_TEXTURE_NAME = "Lightmap.dds";

    explicit StaticLightingContainer(SLC_PLATFORM platform);
    ~StaticLightingContainer();
    StaticLightingContainer(const StaticLightingContainer&) = delete;
    StaticLightingContainer& operator=(const StaticLightingContainer&) = delete;

    SLC_PLATFORM GetCurrentPlatform() const { return m_platform; }
    void SetCurrentPlatform(SLC_PLATFORM platform) { m_platform = platform; }

    // A texture made from the file's bytes, appended (null when it could not be made); its index.
    int32_t createLightmap(const char* name, const uint8_t* bytes, uint32_t size);
    // Null outside the list.
    TEXTURE_STRUCT* getLightmap(int32_t index) const;
    int32_t getLightmapCount() const { return int32_t(m_lightmaps[m_platform].size()); }
    // A new copy of the stored file bytes (null for an empty entry) and their length.
    void getLightmapData(int32_t index, std::unique_ptr<uint8_t[]>& bytes, uint32_t& size) const;
    void createAmbOcclusionMap(const uint8_t* bytes, uint32_t width, uint32_t height);
    // An empty map outside the list.
    const AO_MAP& getAmbOcclusionMap(int32_t index) const;
    int32_t getAmbOcclusionMapCount() const { return int32_t(m_ao_maps[m_platform].size()); }
    // Destroys the current platform's lightmaps and forgets its maps and file copies.
    void removeLightmaps();

    // Writes the current platform's file set; the names of files that cannot be written are
    // appended to `errors` (", " between them, bounded by `capacity`). False when any was.
    bool save(const char* folder, const char* name, const std::vector<BaseObject*>& objects, char* errors,
              uint32_t capacity);
    // The lighting chunks of a level file.
    void load(UChunkFile* file, uint32_t version);
    // The file set in the folder (ending in a separator) for the level's base name.
    void load(const char* folder, const char* name);

protected:
    // The object a record belongs to: the object of the id, or for a prefab placement the first of
    // its meshes whose name has the key (the placement itself when none has).
    BaseObject* getObjectFromID(const LIGHTING_OWNER& owner) const;

private:
    // The "StaticLightingInfo" records of the open chunk, handed to their meshes.
    void ReadLightingRecords(UChunkFile& file);
    // The Wii's "VertexLighting" records of the open chunk.
    void ReadVertexLighting(UChunkFile& file);
    // Whether every record's index is -1 or names a lightmap that loaded.
    bool RecordsNameLoadedLightmaps(const STATIC_LIGHTING_INFO* records, uint32_t count) const;
    void WriteLightingRecords(UChunkFile& file, const std::vector<BaseObject*>& objects);
    void WriteVertexLighting(UChunkFile& file, const std::vector<BaseObject*>& objects);

    SLC_PLATFORM m_platform;
    std::vector<TEXTURE_STRUCT*> m_lightmaps[PLATFORM_COUNT];
    std::vector<AO_MAP> m_ao_maps[PLATFORM_COUNT];
    std::vector<LIGHTMAP_DATA> m_lightmap_data[PLATFORM_COUNT];
};
