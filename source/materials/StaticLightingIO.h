// StaticLightingIO.h: the records of static lighting as chunk-file arrays, shared by the lighting
// file set and the level file's lighting chunks (one value is one array).
//
// Every reader takes outside input: it answers false (having allocated nothing) when an array is
// missing, or its length disagrees with what the values before it announce.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "materials/StaticLightingContainer.h"

class UChunkFile;

namespace tvk {

bool ReadLightingU32(UChunkFile& file, uint32_t& value);
void WriteLightingU32(UChunkFile& file, uint32_t value);
bool ReadLightingOwner(UChunkFile& file, LIGHTING_OWNER& owner);
void WriteLightingOwner(UChunkFile& file, const LIGHTING_OWNER& owner);
// A block count, then that many records in one array (new records start as STATIC_LIGHTING_INFO
// does).
bool ReadLightingRecords(UChunkFile& file, std::unique_ptr<STATIC_LIGHTING_INFO[]>& records, uint32_t& count);
void WriteLightingRecords(UChunkFile& file, const STATIC_LIGHTING_INFO* records, uint32_t count);
// A block count, then per block a vertex count, the 16-bit colours (big-endian) and the bytes
// (kept only with `keep_bytes`).
bool ReadVertexLightingRecord(UChunkFile& file, bool keep_bytes, std::unique_ptr<VERTEX_LIGHTING_DATA>& data);
void WriteVertexLightingRecord(UChunkFile& file, const VERTEX_LIGHTING_DATA& data);
// A size, then an array of exactly that size.
bool ReadSizedArray(UChunkFile& file, std::vector<uint8_t>& bytes);
// Width, height, then an array of width x height bytes.
bool ReadAOMapArrays(UChunkFile& file, AO_MAP& map);

// A Wii lightmap file as DDS bytes (empty when it does not convert), and back (DXT1 only).
std::vector<uint8_t> WiiLightmapToDds(const std::vector<uint8_t>& wii);
std::vector<uint8_t> DdsLightmapToWii(const std::vector<uint8_t>& dds);
// An ambient-occlusion file: 4B C6 FA 45, width, height, the bytes; false for anything else.
bool ParseAOFile(const std::vector<uint8_t>& bytes, AO_MAP& map);
std::vector<uint8_t> AOFileBytes(const AO_MAP& map);

}  // namespace tvk
