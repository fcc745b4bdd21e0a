// MorphTargets.h: the morph targets of one drawn mesh (`MorphTargets`): alternative positions and
// normals of its vertices, blended by the renderer with per-target weights, read from the mesh's
// ".qmt" chunk file ("<mesh file minus .msh>_<object>.qmt").
//
// The file: a "Header" chunk (the target count as a 32-bit integer, the base mesh's object name),
// then per target a "MorphTargetDX" chunk (name, its CRC-32, a float scale, then one 32-bit value
// per vertex for the position deltas and as many for the normal deltas: bytes x + 128, y + 128,
// z + 128, 0) and the console chunks "MorphTargetPS2" and "MorphTargetWii" (the same, three
// signed bytes a vertex). Virtual targets are copies of targets under other names, listed in the
// section "VirtualMorphTargets" of "<file minus .qmt>.def" (command name = the new name, first
// parameter = the name of the target copied).
//
// The file is outside input: a target's positions and normals must have one value per vertex of
// the mesh it is loaded for, names end in their terminator within 260 bytes, and the targets are
// as many as the header says and the file holds chunks for (a header count beyond the chunks
// present makes no empty targets). A file that breaks this is refused.
//
// Sets are shared: every set loaded for the PC renderer is listed once by its normalised path, and
// a mesh asks for its set by path (`getOrLoadMorphTarget`: the look-up and the load with its
// listing are one step under the list's lock, so two loads of one path, on any threads, share one
// set). Mesh files never delete sets; `destroyAll` does (with the world). A target keeps its
// vertex data after the renderer has made its buffer, so the buffer can be made again.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/math/Matrix4.h"
#include "foundation/math/Vector.h"
#include "render/RenderSeams.h"

struct RENDER_BLOCK;

struct PACKED_8BIT_VECTOR {
    int8_t x = 0;
    int8_t y = 0;
    int8_t z = 0;
};

struct MORPH_TARGET {
    MORPH_TARGET() = default;
    ~MORPH_TARGET();
    MORPH_TARGET(const MORPH_TARGET&) = delete;
    MORPH_TARGET& operator=(const MORPH_TARGET&) = delete;
    // A copy with data of its own (virtual targets).
    void CopyFrom(const MORPH_TARGET& other);

    char* name = nullptr;  // owned
    uint32_t nameCRC = 0;
    float scale = 0.0f;
    int32_t vertexCount = 0;
    // Position then normal per vertex, 8 bytes a vertex (malloc: the renderer's upload takes a
    // copy over and frees it).
    uint8_t* vertexData = nullptr;
    tvk::RenderBufferRef vertexBuffer;
    // An upload was posted and has not been released since.
    bool bufferRequested = false;
    PACKED_8BIT_VECTOR* ps2Positions = nullptr;
    PACKED_8BIT_VECTOR* ps2Normals = nullptr;
    PACKED_8BIT_VECTOR* wiiPositions = nullptr;
    PACKED_8BIT_VECTOR* wiiNormals = nullptr;
};

class MorphTargets {
public:
    static constexpr size_t kPathBufferSize = 260;
    static constexpr const char* kHeaderChunk = "Header";
    static constexpr const char* kTargetChunkDX = "MorphTargetDX";
    static constexpr const char* kTargetChunkPS2 = "MorphTargetPS2";
    static constexpr const char* kTargetChunkWii = "MorphTargetWii";
    static constexpr const char* kVirtualSection = "VirtualMorphTargets";

    MorphTargets() = default;
    virtual ~MorphTargets();
    MorphTargets(const MorphTargets&) = delete;
    MorphTargets& operator=(const MorphTargets&) = delete;

    // Reads the file for the PC renderer; with a block, every target must have one value per
    // vertex of it. On success the set is listed (the caller must not list it twice).
    bool LoadMorphTargets(const char* path, const RENDER_BLOCK* block);
    bool StreamMorphTargetsPS2(const char* path);
    bool StreamMorphTargetsWII(const char* path);
    void LoadVirtualMorphTargets(const char* path);
    // Posts the buffer of every target that has none (main thread).
    void LoadMorphTargetsVB();
    void UnloadMorphTargetsVB();

    int32_t GetMorphTargetIndex(uint32_t crc) const;
    int32_t GetMorphTargetIndex(const char* name) const;
    int32_t GetTargetCount() const { return m_count; }
    MORPH_TARGET* GetTarget(int32_t i) { return i >= 0 && i < m_count ? &m_targets[i] : nullptr; }
    const MORPH_TARGET* GetTarget(int32_t i) const { return i >= 0 && i < m_count ? &m_targets[i] : nullptr; }
    const char* GetBaseName() const { return m_base_name ? m_base_name.get() : ""; }
    uint32_t GetBaseNameCRC() const { return m_base_name_crc; }
    const char* GetPath() const { return m_path ? m_path.get() : ""; }
    uint32_t GetPathCRC() const { return m_path_crc; }

    // The listed set of that path (normalised; CRC first, then without regard to case); null.
    static MorphTargets* getMorphTarget(const char* path);
    // The listed set, or the file loaded (for a block of that vertex count when given) and listed
    // when it exists in the search scope (p1, p2); null when neither.
    static MorphTargets* getOrLoadMorphTarget(const char* path, uint32_t p1, uint32_t p2,
                                              const RENDER_BLOCK* block = nullptr);
    static void destroyAll();
    static int32_t getCount();

    // Writes "<mesh path minus .msh>.qmt" from a mesh file whose targets are modelled as meshes
    // named after the base ("<...>_<base>.msh"): written beside its name and renamed over it when
    // whole; false (nothing left behind) when the mesh does not load, lacks the base, a target's
    // vertex count differs or the file cannot be written.
    static bool GenerateMorphTargetsFromMesh(const char* meshPath);
    static void GenerateMorphTarget(int32_t n, const VECTOR3* basePositions, const VECTOR3* baseNormals,
                                    const VECTOR3* targetPositions, const VECTOR3* targetNormals,
                                    PACKED_8BIT_VECTOR* outPositions, PACKED_8BIT_VECTOR* outNormals, float& scale,
                                    const MATRIX4& matrix);
    static void GenerateDxDataFormat(int32_t n, const PACKED_8BIT_VECTOR* positions,
                                     const PACKED_8BIT_VECTOR* normals, uint32_t* outPositions,
                                     uint32_t* outNormals);

private:
    enum class Flavour { DX, PS2, Wii };
    bool Read(const char* path, Flavour flavour, const RENDER_BLOCK* block);
    void Resize(int32_t count);

    int32_t m_count = 0;
    std::unique_ptr<MORPH_TARGET[]> m_targets;
    std::unique_ptr<char[]> m_base_name;
    uint32_t m_base_name_crc = 0;
    std::unique_ptr<char[]> m_path;
    uint32_t m_path_crc = 0;
};
