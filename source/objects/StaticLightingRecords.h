// StaticLightingRecords.h: the precomputed lighting a mesh object keeps for its render blocks.
//
// A level's static lighting (materials/StaticLightingContainer.h) hands these to the mesh objects
// they belong to, which keep them per platform (GeometricObject's static-lighting operations);
// renderable objects read them back from their owner.
#pragma once

#include <cstdint>
#include <vector>

// One render block's lightmap: the lightmap index (-1: none) and seven words stored and restored
// unchanged (a new record: 0, 0, 1.0, 0, 0, 0, 0).
struct STATIC_LIGHTING_INFO {
    static constexpr uint32_t kOneBits = 0x3F800000u;  // 1.0f
    int32_t lightmap_index = -1;
    uint32_t words[7] = {0, 0, kOneBits, 0, 0, 0, 0};
};
static_assert(sizeof(STATIC_LIGHTING_INFO) == 32);

// A mesh's per-vertex lighting (Wii): per render block one 5:6:5 colour per vertex and (editor
// only) one byte per vertex.
struct VERTEX_LIGHTING_DATA {
    struct Block {
        std::vector<uint16_t> colors;
        std::vector<uint8_t> bytes;
    };
    std::vector<Block> blocks;

    int32_t GetBlockCount() const { return int32_t(blocks.size()); }
};

// The platforms a static lighting set is kept for.
enum SLC_PLATFORM : int32_t { SLC_PLATFORM_PC = 0, SLC_PLATFORM_WII = 1 };
