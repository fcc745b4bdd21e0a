/*
 * Moves a family's shader table between bytes and slots, and packs whole tables into a file.
 * ReadShaderTable takes the count and all share values first, then walks the entries in order and
 * asks the sink whether the named slot is filled, which decides if program bytes follow.
 * WriteShaderFile lays out its programs to match that walk.
 */
#include "render/ShaderFile.h"

#include <cstring>
#include <map>

#include "base/ByteOrder.h"

namespace tvk {
namespace {

bool ReadU32(ShaderFileSource& source, uint32_t& value)
{
    uint8_t bytes[4];
    if (!source.Read(bytes, 4)) return false;
    value = LoadLE32(bytes);
    return true;
}

}  // namespace

bool MemoryShaderSource::Read(void* out, uint32_t size)
{
    // The position stays within the size, so the subtraction cannot wrap; a failed read does not
    // move it.
    if (size > m_size - m_position) return false;
    if (size) std::memcpy(out, m_data + m_position, size);
    m_position += size;
    return true;
}

bool ReadShaderTable(ShaderFileSource& source, uint32_t capacity, ShaderTableSink& sink)
{
    uint32_t count = 0;
    if (!ReadU32(source, count)) return false;
    if (count > ShaderFileLimits::kMaxEntries || count > capacity) return false;
    std::vector<uint32_t> shares(count);
    for (uint32_t& share : shares)
        if (!ReadU32(source, share) || share >= capacity) return false;
    std::vector<uint8_t> program;
    for (uint32_t i = 0; i < count; ++i) {
        // The sink must report a slot as filled once Create has set it, or a size would be read
        // where none is stored.
        if (sink.IsFilled(shares[i])) {
            sink.Share(i, shares[i]);
            continue;
        }
        uint32_t size = 0;
        if (!ReadU32(source, size) || size > ShaderFileLimits::kMaxProgramBytes) return false;
        program.resize(size);
        if (!source.Read(program.data(), size)) return false;
        sink.Create(i, program.data(), size);
    }
    return true;
}

std::vector<uint8_t> WriteShaderFile(const std::vector<std::vector<std::string>>& tables)
{
    ByteWriter writer;
    for (uint32_t t = 0; t < ShaderFileLimits::kTableCount; ++t) {
        static const std::vector<std::string> kEmpty;
        const std::vector<std::string>& entries = t < tables.size() ? tables[t] : kEmpty;
        // Equal programs share the first entry that carries them; an entry without a program
        // carries an empty one of its own.
        std::map<std::string, uint32_t> first;
        std::vector<uint32_t> shares(entries.size());
        for (uint32_t i = 0; i < entries.size(); ++i) {
            shares[i] = i;
            if (entries[i].empty()) continue;
            // An emplace on a known program keeps the earlier index. Programs A, empty, A get the
            // shares 0, 1, 0, and sizes follow for entries 0 and 1, the second being 0.
            auto found = first.emplace(entries[i], i);
            shares[i] = found.first->second;
        }
        writer.u32(uint32_t(entries.size()));
        for (uint32_t share : shares) writer.u32(share);
        for (uint32_t i = 0; i < entries.size(); ++i) {
            if (shares[i] != i) continue;
            writer.u32(uint32_t(entries[i].size()));
            writer.bytes(entries[i].data(), entries[i].size());
        }
    }
    return std::move(writer.buffer());
}

}  // namespace tvk
