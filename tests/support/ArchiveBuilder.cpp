/*
 * Builds archive images in memory and damages built images at chosen fields. Archives come from
 * the engine's writer through a sink that appends to a vector. ArchiveImage finds a directory
 * field from the offset in the image's last four bytes, and an entry also from the header's two
 * name block sizes, so editing any of these moves where later reads and edits land. The seed list
 * joins both parts: one valid archive, then copies that are edited or cut independently.
 */
#include "support/ArchiveBuilder.h"

#include "files/FileLibrary.h"
#include "files/FileLibraryFormat.h"
#include "files/FileLibraryWriter.h"
#include "base/ByteOrder.h"

namespace tvk::test {

std::vector<uint8_t> BuildArchive(const std::vector<ArchiveMember>& members)
{
    std::vector<uint8_t> image;
    FileLibraryWriter writer([&](const uint8_t* data, size_t size) {
        image.insert(image.end(), data, data + size);
        return true;
    });
    for (const ArchiveMember& m : members)
        if (!writer.AddMember(m.path, m.data.data(), m.data.size(), m.packed, m.archive_first)) return {};
    if (!writer.Finish()) return {};
    return image;
}

std::vector<uint8_t> PatternBytes(size_t size, uint32_t seed, bool compressible)
{
    static const char* const kWords[] = {"weapon ", "target ", "range ", "deer ", "rifle ", "scope ",
                                         "\r\n", "shot ", "score ", "0.25 ", "true ", "[Section]\r\n"};
    std::vector<uint8_t> out;
    out.reserve(size);
    // Adding 1 keeps seed 0 from starting at state 0, which the xorshift steps below would never
    // leave; seed 0 starts at 1.
    uint32_t state = seed * 2654435761u + 1;
    auto next = [&] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    while (out.size() < size) {
        if (compressible) {
            // The size test inside the loop cuts the last word short, so the result has exactly
            // `size` bytes.
            for (const char* c = kWords[next() % std::size(kWords)]; *c && out.size() < size; ++c) out.push_back(uint8_t(*c));
        } else {
            out.push_back(uint8_t(next() >> 11));
        }
    }
    return out;
}

ArchiveImage::ArchiveImage(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}

// The offset is little-endian and, unlike the directory's fields, not masked. The image must hold
// at least four bytes.
uint32_t ArchiveImage::DirectoryOffset() const { return LoadLE32(m_bytes.data() + m_bytes.size() - 4); }

void ArchiveImage::SetDirectoryOffset(uint32_t offset) { StoreLE32(m_bytes.data() + m_bytes.size() - 4, offset); }

uint32_t ArchiveImage::ReadMasked(uint32_t at, uint32_t size) const
{
    uint8_t raw[4] = {};
    // `at` throws std::out_of_range past the image's end, so a field reached through a misplaced
    // directory offset cannot touch other memory.
    for (uint32_t i = 0; i < size; ++i) raw[i] = m_bytes.at(at + i) ^ archive::kMask;
    return size == 4 ? LoadLE32(raw) : LoadLE16(raw);
}

void ArchiveImage::WriteMasked(uint32_t at, uint32_t size, uint32_t value)
{
    uint8_t raw[4];
    // Little-endian order puts the low bytes first, so a two-byte write keeps the low 16 bits:
    // 0x12345 is stored as 0x2345.
    StoreLE32(raw, value);
    for (uint32_t i = 0; i < size; ++i) m_bytes.at(at + i) = raw[i] ^ archive::kMask;
}

uint32_t ArchiveImage::Header(uint32_t field) const { return ReadMasked(DirectoryOffset() + field, 4); }

void ArchiveImage::SetHeader(uint32_t field, uint32_t value) { WriteMasked(DirectoryOffset() + field, 4, value); }

uint32_t ArchiveImage::EntryAt(uint32_t index, uint32_t field) const
{
    // The directory is laid out as header, directory names, file names, then entries of fixed
    // size, so entry 0 starts right after the two name blocks.
    return DirectoryOffset() + archive::kHeaderSize + Header(kDirNamesSize) + Header(kFileNamesSize) +
           index * archive::kEntrySize + field;
}

uint32_t ArchiveImage::Entry(uint32_t index, uint32_t field) const
{
    // The fields from kDirIndex (12) on are two bytes wide and those before it four; SetEntry must
    // use the same split.
    return ReadMasked(EntryAt(index, field), field >= kDirIndex ? 2 : 4);
}

void ArchiveImage::SetEntry(uint32_t index, uint32_t field, uint32_t value)
{
    WriteMasked(EntryAt(index, field), field >= kDirIndex ? 2 : 4, value);
}

// There is no bounds check here: the caller keeps `at + 4` within the image.
void ArchiveImage::Poke32(uint32_t at, uint32_t value) { StoreLE32(m_bytes.data() + at, value); }

void ArchiveImage::Poke16(uint32_t at, uint16_t value) { StoreLE16(m_bytes.data() + at, value); }

std::vector<NamedInput> ArchiveSeedInputs()
{
    // Member 0 is packed over two blocks (the second one stored raw), so block-table fields can be
    // broken at known places.
    std::vector<uint8_t> noise = PatternBytes(archive::kBlockSize + 1000, 7, false);
    // Together with the noise, member 0 unpacks to 2 * kBlockSize + 1000 bytes: one block's worth
    // that packs well, then bytes that do not.
    std::vector<uint8_t> packedMember = PatternBytes(archive::kBlockSize, 3, true);
    packedMember.insert(packedMember.end(), noise.begin(), noise.end());
    std::vector<ArchiveMember> members = {
        {"maps\\test\\level.def", packedMember, true, false},
        {"scripts/game_params.def", PatternBytes(700, 1, true), false, true},
        {"readme.txt", PatternBytes(90, 2, true), true, false},
        {"textures\\pc\\wall.dds", PatternBytes(300, 4, false), false, false},
    };
    std::vector<uint8_t> valid = BuildArchive(members);
    std::vector<NamedInput> seeds;
    seeds.push_back({"valid", valid});
    seeds.push_back({"empty", BuildArchive({})});

    // Starts from a fresh copy of the valid image, so edits never add up between seeds.
    auto edited = [&](const char* name, auto edit) {
        ArchiveImage image(valid);
        edit(image);
        seeds.push_back({name, image.bytes()});
    };
    edited("bad_version", [](ArchiveImage& a) { a.SetHeader(ArchiveImage::kVersion, 0x2001); });
    edited("directory_count_too_big", [](ArchiveImage& a) { a.SetHeader(ArchiveImage::kDirCount, 1000); });
    edited("member_count_too_big", [](ArchiveImage& a) { a.SetHeader(ArchiveImage::kFileCount, 0x10000000); });
    edited("directory_index_out_of_range", [](ArchiveImage& a) { a.SetEntry(1, ArchiveImage::kDirIndex, 40); });
    edited("member_past_directory", [](ArchiveImage& a) {
        a.SetEntry(3, ArchiveImage::kOffset, a.DirectoryOffset() - 10);
    });
    edited("trailer_past_end", [](ArchiveImage& a) { a.SetDirectoryOffset(uint32_t(a.bytes().size())); });
    // A member's block table lies at the member's own offset, so this changes a 16-bit field
    // inside the first table entry; the next edit reaches the second entry.
    edited("block_size_too_big", [](ArchiveImage& a) { a.Poke16(a.Entry(0, ArchiveImage::kOffset) + 6, 0x5000); });
    edited("block_offset_past_end", [](ArchiveImage& a) {
        a.Poke32(a.Entry(0, ArchiveImage::kOffset) + archive::kBlockEntrySize, 0x7FFFFF00);
    });
    edited("block_code_corrupt", [](ArchiveImage& a) {
        // The table's first 32 bits give the first block's offset from the member's start, so
        // adding the member's offset gives its place in the image.
        uint32_t first = a.Entry(0, ArchiveImage::kOffset) + LoadLE32(a.bytes().data() + a.Entry(0, ArchiveImage::kOffset));
        for (uint32_t i = 0; i < 64; ++i) a.bytes()[first + i] = 0;
    });
    edited("unpacked_size_too_big", [](ArchiveImage& a) { a.SetEntry(0, ArchiveImage::kUnpackedSize, 0x100000); });
    edited("packed_size_4gb", [](ArchiveImage& a) { a.SetEntry(0, ArchiveImage::kUnpackedSize, 0xFFFFFFF0); });
    edited("stored_sizes_differ", [](ArchiveImage& a) { a.SetEntry(1, ArchiveImage::kUnpackedSize, 0xFFFFFFF0); });
    ArchiveImage cut(valid);
    // Keeps 30 bytes of the directory and drops the trailer, so directory bytes now stand where
    // the directory offset is read.
    cut.bytes().resize(cut.DirectoryOffset() + 30);
    seeds.push_back({"directory_cut", cut.bytes()});
    return seeds;
}

}  // namespace tvk::test
