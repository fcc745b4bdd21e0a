/*
 * Turns lighting records, ambient-occlusion maps and lightmap files into bytes and back, without
 * touching the container or any mesh. The chunk functions work on the open chunk, taking arrays
 * strictly in sequence, so each reader must consume exactly the arrays its writer produces, empty
 * ones included. A count is read first, then compared with the length of the array that follows,
 * and only then used to size a buffer. Numbers are little-endian, apart from the vertex colours.
 * The remaining functions work on whole files in memory and report failure by false or an empty
 * vector.
 */
#include "materials/StaticLightingIO.h"

#include <cstring>

#include "files/TextureConversion.h"
#include "files/UChunkFile.h"
#include "base/ByteOrder.h"

namespace tvk {
namespace {

// One record on file: a 4-byte lightmap index and seven 4-byte words, 4 + 7 x 4 = 32.
constexpr uint32_t kRecordBytes = 32;

// Whether the next array holds exactly `bytes` bytes.
bool NextArrayIs(UChunkFile& file, uint64_t bytes)
{
    // The comparison is made in 64 bits so that a huge count cannot wrap to a small length:
    // 0x08000000 records of 32 bytes would be 0 in 32 bits.
    return !file.IsArraysFinished() && uint64_t(file.GetCurrentArrayLength()) == bytes;
}

}  // namespace

bool ReadLightingU32(UChunkFile& file, uint32_t& value)
{
    uint8_t bytes[4];
    if (!file.GetNextArray(bytes, sizeof bytes)) return false;
    value = LoadLE32(bytes);
    return true;
}

void WriteLightingU32(UChunkFile& file, uint32_t value)
{
    uint8_t bytes[4];
    StoreLE32(bytes, value);
    file.WriteArray(bytes, sizeof bytes);
}

// The end mark is read like any other owner and also answers true; the caller has to test IsEnd().
bool ReadLightingOwner(UChunkFile& file, LIGHTING_OWNER& owner)
{
    uint8_t bytes[8];
    if (!file.GetNextArray(bytes, sizeof bytes)) return false;
    owner.id = LoadLE32(bytes);
    owner.crc = LoadLE32(bytes + 4);
    return true;
}

void WriteLightingOwner(UChunkFile& file, const LIGHTING_OWNER& owner)
{
    uint8_t bytes[8];
    StoreLE32(bytes, owner.id);
    StoreLE32(bytes + 4, owner.crc);
    file.WriteArray(bytes, sizeof bytes);
}

bool ReadLightingRecords(UChunkFile& file, std::unique_ptr<STATIC_LIGHTING_INFO[]>& records, uint32_t& count)
{
    if (!ReadLightingU32(file, count) || !NextArrayIs(file, uint64_t(count) * kRecordBytes)) return false;
    std::vector<uint8_t> bytes(size_t(count) * kRecordBytes);
    // An empty array still takes a place in the chunk and has to be stepped over, or the next read
    // would start on it.
    if (!count) file.SkipNextArray();
    else if (!file.GetNextArray(bytes.data(), int(bytes.size()))) return false;
    records = std::make_unique<STATIC_LIGHTING_INFO[]>(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* record = bytes.data() + size_t(i) * kRecordBytes;
        records[i].lightmap_index = int32_t(LoadLE32(record));
        // Word w lies at offset 4 + 4w, so the last one fills bytes 28 to 31. The words are
        // carried over uninterpreted.
        for (int w = 0; w < 7; ++w) records[i].words[w] = LoadLE32(record + 4 + 4 * w);
    }
    return true;
}

void WriteLightingRecords(UChunkFile& file, const STATIC_LIGHTING_INFO* records, uint32_t count)
{
    WriteLightingU32(file, count);
    std::vector<uint8_t> bytes(size_t(count) * kRecordBytes);
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t* record = bytes.data() + size_t(i) * kRecordBytes;
        StoreLE32(record, uint32_t(records[i].lightmap_index));
        for (int w = 0; w < 7; ++w) StoreLE32(record + 4 + 4 * w, records[i].words[w]);
    }
    file.WriteArray(bytes.data(), int(bytes.size()));
}

bool ReadVertexLightingRecord(UChunkFile& file, bool keep_bytes, std::unique_ptr<VERTEX_LIGHTING_DATA>& data)
{
    uint32_t blocks = 0;
    // The block count is bounded by the chunk's arrays before the resize, so a count with no data
    // behind it cannot cause a large allocation.
    if (!ReadLightingU32(file, blocks)) return false;
    // Three arrays a block must follow.
    if (uint64_t(blocks) * 3 > uint64_t(file.GetArraysCountInChunk())) return false;
    // Filled apart from `data` and moved there at the end, so a record that breaks off halfway
    // leaves the caller's pointer as it was.
    auto read = std::make_unique<VERTEX_LIGHTING_DATA>();
    read->blocks.resize(blocks);
    for (VERTEX_LIGHTING_DATA::Block& block : read->blocks) {
        uint32_t vertices = 0;
        if (!ReadLightingU32(file, vertices) || !NextArrayIs(file, uint64_t(vertices) * 2)) return false;
        std::vector<uint8_t> colours(size_t(vertices) * 2);
        if (!vertices) file.SkipNextArray();
        else if (!file.GetNextArray(colours.data(), int(colours.size()))) return false;
        block.colors.resize(vertices);
        // High byte first: bytes 12 34 (hex) become 0x1234.
        for (uint32_t v = 0; v < vertices; ++v) block.colors[v] = uint16_t(colours[2 * v] << 8 | colours[2 * v + 1]);
        if (!NextArrayIs(file, vertices)) return false;
        // Unwanted bytes are still length-checked and skipped, which keeps the next block's vertex
        // count next in line.
        if (keep_bytes && vertices) {
            block.bytes.resize(vertices);
            if (!file.GetNextArray(block.bytes.data(), int(vertices))) return false;
        } else {
            file.SkipNextArray();
        }
    }
    data = std::move(read);
    return true;
}

void WriteVertexLightingRecord(UChunkFile& file, const VERTEX_LIGHTING_DATA& data)
{
    WriteLightingU32(file, uint32_t(data.blocks.size()));
    for (const VERTEX_LIGHTING_DATA::Block& block : data.blocks) {
        const uint32_t vertices = uint32_t(block.colors.size());
        WriteLightingU32(file, vertices);
        std::vector<uint8_t> colours(size_t(vertices) * 2);
        for (uint32_t v = 0; v < vertices; ++v) {
            colours[2 * v] = uint8_t(block.colors[v] >> 8);
            colours[2 * v + 1] = uint8_t(block.colors[v]);
        }
        file.WriteArray(colours.data(), int(colours.size()));
        // The bytes may be absent, as when they were read without `keep_bytes`. Resizing the copy
        // fills up with zeros, giving the array the length the reader demands.
        std::vector<uint8_t> bytes(block.bytes);
        bytes.resize(vertices);
        file.WriteArray(bytes.data(), int(bytes.size()));
    }
}

bool ReadSizedArray(UChunkFile& file, std::vector<uint8_t>& bytes)
{
    uint32_t size = 0;
    if (!ReadLightingU32(file, size) || !NextArrayIs(file, size)) return false;
    bytes.resize(size);
    if (!size) {
        file.SkipNextArray();
        return true;
    }
    return file.GetNextArray(bytes.data(), int(size));
}

bool ReadAOMapArrays(UChunkFile& file, AO_MAP& map)
{
    uint32_t width = 0, height = 0;
    if (!ReadLightingU32(file, width) || !ReadLightingU32(file, height)) return false;
    const uint64_t size = uint64_t(width) * height;
    // The upper limit keeps the int cast in the final read from overflowing. The product is
    // 64-bit: 65536 x 65536 stays 4294967296 instead of wrapping to 0.
    if (!NextArrayIs(file, size) || size > 0x7FFFFFFFu) return false;
    map.width = width;
    map.height = height;
    map.data = std::make_unique<uint8_t[]>(size_t(size));
    if (!size) {
        file.SkipNextArray();
        return true;
    }
    return file.GetNextArray(map.data.get(), int(size));
}

std::vector<uint8_t> WiiLightmapToDds(const std::vector<uint8_t>& wii)
{
    uint8_t* dds = nullptr;
    uint32_t size = 0;
    if (wii.empty() || !ConvertTextureWii2DDS(wii.data(), int32_t(wii.size()), &dds, &size) || !dds) return {};
    std::vector<uint8_t> out(dds, dds + size);
    // The converter's buffer belongs to this function once returned, so it is freed after the
    // copy; the same holds for the conversion back.
    delete[] dds;
    return out;
}

std::vector<uint8_t> DdsLightmapToWii(const std::vector<uint8_t>& dds)
{
    uint8_t* wii = nullptr;
    int32_t size = 0;
    ConvertDXT1ToWiiDXT1(&wii, &size, dds.data(), int32_t(dds.size()));
    if (!wii || size <= 0) {
        delete[] wii;
        return {};
    }
    std::vector<uint8_t> out(wii, wii + size);
    delete[] wii;
    return out;
}

bool ParseAOFile(const std::vector<uint8_t>& bytes, AO_MAP& map)
{
    constexpr size_t kHeader = 12;
    if (bytes.size() < kHeader || LoadLE32(bytes.data()) != StaticLightingContainer::AO_MAGIC) return false;
    const uint32_t width = LoadLE32(bytes.data() + 4), height = LoadLE32(bytes.data() + 8);
    // The size must match exactly, with neither missing nor trailing bytes: a 4 x 2 map needs 12 +
    // 8 = 20. `map` is untouched until this has passed.
    if (uint64_t(bytes.size()) != kHeader + uint64_t(width) * height) return false;
    map.width = width;
    map.height = height;
    map.data = std::make_unique<uint8_t[]>(bytes.size() - kHeader);
    std::memcpy(map.data.get(), bytes.data() + kHeader, bytes.size() - kHeader);
    return true;
}

std::vector<uint8_t> AOFileBytes(const AO_MAP& map)
{
    const size_t size = size_t(map.width) * map.height;
    std::vector<uint8_t> bytes(12 + size);
    StoreLE32(bytes.data(), StaticLightingContainer::AO_MAGIC);
    StoreLE32(bytes.data() + 4, map.width);
    StoreLE32(bytes.data() + 8, map.height);
    // An empty map may have no data pointer, so nothing is copied and the result is the 12-byte
    // header alone.
    if (size) std::memcpy(bytes.data() + 12, map.data.get(), size);
    return bytes;
}

}  // namespace tvk
