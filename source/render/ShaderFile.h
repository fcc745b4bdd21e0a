// ShaderFile.h: the precompiled shader file (".shd"), read and written.
//
// A file is nine tables, one per shader family (Simple, Shadow, ZPass, Defer, Shade, Phong, Trees,
// Grass, LMap), each: a count N, N share values (u32 each), then for each entry i in order, only
// when the slot named by share value i is still empty at that moment, a size S and S bytes of
// program. All integers are 32-bit little-endian; nothing else is stored. An entry whose share
// value names a filled slot uses that slot's program; a share value naming the entry itself or a
// later, still-empty slot makes the entry carry its own program.
//
// The reader enforces the format's limits: N at most 4096 and at most the table's capacity, every
// share value inside the capacity, S at most 8192, and every byte present; anything else fails
// the table. The writer stores equal programs once through the share table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tvk {

// Where a table is read from (a file at its current position, or memory).
class ShaderFileSource {
public:
    virtual ~ShaderFileSource() = default;
    // Reads exactly `size` bytes; false when fewer are there.
    virtual bool Read(void* out, uint32_t size) = 0;
};

// Where a table's entries go: the slots of one family's array.
class ShaderTableSink {
public:
    virtual ~ShaderTableSink() = default;
    virtual bool IsFilled(uint32_t slot) = 0;
    // Entry `entry` uses the program already in `slot`.
    virtual void Share(uint32_t entry, uint32_t slot) = 0;
    // Entry `entry` gets a program of its own.
    virtual void Create(uint32_t entry, const uint8_t* program, uint32_t size) = 0;
};

struct ShaderFileLimits {
    static constexpr uint32_t kMaxEntries = 4096;
    static constexpr uint32_t kMaxProgramBytes = 8192;
    static constexpr uint32_t kTableCount = 9;
    // The families in file order, and how many entries each family's vertex and pixel arrays hold.
    static constexpr const char* kFamilyNames[kTableCount] = {"Simple", "Shadow", "ZPass", "Defer", "Shade",
                                                              "Phong",  "Trees",  "Grass", "LMap"};
    static constexpr uint32_t kVertexCapacity[kTableCount] = {144, 48, 16, 256, 128, 4096, 256, 256, 256};
    static constexpr uint32_t kPixelCapacity[kTableCount] = {112, 12, 4, 512, 256, 1024, 32, 32, 128};
};

// Reads one table into the sink; false (with the sink holding what was read so far) on any
// violation of the format.
bool ReadShaderTable(ShaderFileSource& source, uint32_t capacity, ShaderTableSink& sink);

// A file of nine tables; each table lists the programs of its entries (an empty program: none,
// stored as a zero-length program).
std::vector<uint8_t> WriteShaderFile(const std::vector<std::vector<std::string>>& tables);

// A byte range as a source.
class MemoryShaderSource : public ShaderFileSource {
public:
    MemoryShaderSource(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool Read(void* out, uint32_t size) override;
    size_t position() const { return m_position; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_position = 0;
};

}  // namespace tvk
