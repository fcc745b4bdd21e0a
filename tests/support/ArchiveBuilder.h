// ArchiveBuilder.h: archives for tests, fuzz seeds and benchmarks, made with the engine's own
// writer (FileLibraryWriter), plus an editor of built archives for making broken ones.
#pragma once

#include <string>
#include <vector>

#include "base/Types.h"
#include "support/TestSupport.h"

namespace tvk::test {

struct ArchiveMember {
    std::string path;           // '\' or '/' separated
    std::vector<uint8_t> data;
    bool packed = false;
    bool archive_first = false;
};

// A whole archive image; an empty vector when the writer refused a member.
std::vector<uint8_t> BuildArchive(const std::vector<ArchiveMember>& members);

// Deterministic test data: text-like bytes that pack well, or noise that does not.
std::vector<uint8_t> PatternBytes(size_t size, uint32_t seed, bool compressible);

// An archive image whose directory can be edited field by field (the fields are stored masked;
// the editor unmasks and masks them).
class ArchiveImage {
public:
    explicit ArchiveImage(std::vector<uint8_t> bytes);

    // Header fields by byte offset: 4 version, 8 directory-name block size, 12 directory count,
    // 16 file-name block size, 20 member count.
    static constexpr uint32_t kVersion = 4, kDirNamesSize = 8, kDirCount = 12, kFileNamesSize = 16, kFileCount = 20;
    // Entry fields by byte offset: 0 offset, 4 stored size, 8 unpacked size, 12 directory index,
    // 14 flags.
    static constexpr uint32_t kOffset = 0, kStoredSize = 4, kUnpackedSize = 8, kDirIndex = 12, kFlags = 14;

    uint32_t DirectoryOffset() const;
    void SetDirectoryOffset(uint32_t offset);
    uint32_t Header(uint32_t field) const;
    void SetHeader(uint32_t field, uint32_t value);
    uint32_t Entry(uint32_t index, uint32_t field) const;  // 16-bit fields come back widened
    void SetEntry(uint32_t index, uint32_t field, uint32_t value);
    // Overwrites unmasked bytes (member data, block tables).
    void Poke32(uint32_t at, uint32_t value);
    void Poke16(uint32_t at, uint16_t value);

    std::vector<uint8_t>& bytes() { return m_bytes; }
    const std::vector<uint8_t>& bytes() const { return m_bytes; }

private:
    uint32_t EntryAt(uint32_t index, uint32_t field) const;
    uint32_t ReadMasked(uint32_t at, uint32_t size) const;
    void WriteMasked(uint32_t at, uint32_t size, uint32_t value);

    std::vector<uint8_t> m_bytes;
};

// The seed inputs of the archive fuzz target: valid archives and broken variants, by name.
std::vector<NamedInput> ArchiveSeedInputs();

}  // namespace tvk::test
