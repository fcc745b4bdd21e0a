/*
 * Builds an archive strictly front to back, so the sink never has to seek. AddMember cleans the
 * path, lets PackMember code the data when asked, sends the bytes out and keeps an entry in
 * memory; Finish then writes the collected directory, followed by a trailer that says where the
 * directory begins. All output goes through Write, whose running total m_written doubles as the
 * offset of the next member. The first sink failure sets m_failed, after which both adding and
 * finishing are refused.
 */
#include "files/FileLibraryWriter.h"

#include <cstring>
#include <memory>

#include "files/FileLibrary.h"
#include "files/LZSSClass.h"

using namespace tvk::archive;

namespace {

constexpr uint64_t kLargestArchive = 0xFFFFFFFFull;
constexpr size_t kMaxDirectories = 0x7FFF;  // directory indices are signed 16-bit

// Folds only ASCII letters and ignores the locale, so "Maps\Town.LVL" becomes "maps\town.lvl"
// while bytes outside A to Z stay as they are.
std::string WriterFolded(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

}  // namespace

FileLibraryWriter::FileLibraryWriter(Sink sink) : m_sink(std::move(sink)) {}

// Empty writes succeed without calling the sink, which lets zero-length members through. Once the
// sink has refused, it is not called again.
bool FileLibraryWriter::Write(const void* data, size_t size)
{
    if (m_failed) return false;
    if (size && !m_sink(static_cast<const uint8_t*>(data), size)) m_failed = true;
    m_written += size;
    return !m_failed;
}

// Produces the block table followed by the block data. The two grow in separate buffers and are
// joined at the end, because entries and data are produced alternately.
bool FileLibraryWriter::PackMember(const uint8_t* data, uint32_t size, std::vector<uint8_t>& stored)
{
    uint32_t blocks = BlockCount(size);
    tvk::ByteWriter table;
    std::vector<uint8_t> payload;
    auto coder = std::make_unique<LZSSClass>();
    std::vector<uint8_t> code(LZSSClass::EncodeBound(kBlockSize));
    for (uint32_t b = 0; b < blocks; ++b) {
        // A 40,000-byte member gives blocks of 16,384, 16,384 and 7,232 bytes.
        uint32_t length = std::min(kBlockSize, size - b * kBlockSize);
        uint32_t codeSize = coder->Encode(code.data(), data + size_t(b) * kBlockSize, length);
        FLPackedBlockStruct entry;
        // Offsets count from the start of the stored member, so the first block begins right after
        // the whole table.
        entry.offset = blocks * kBlockEntrySize + uint32_t(payload.size());
        entry.spare = uint16_t(length);
        // The comparison is with the full block size, not with length: a 100-byte last block coded
        // in 110 bytes stays coded, since storing it raw would take 16,384.
        if (codeSize < kBlockSize) {
            entry.packed_size = uint16_t(codeSize);
            payload.insert(payload.end(), code.begin(), code.begin() + codeSize);
        } else {
            size_t at = payload.size();
            payload.resize(at + kBlockSize, 0);
            std::memcpy(payload.data() + at, data + size_t(b) * kBlockSize, length);
        }
        entry.Store(table);
    }
    stored = std::move(table.buffer());
    stored.insert(stored.end(), payload.begin(), payload.end());
    return true;
}

bool FileLibraryWriter::AddMember(const std::string& path, const uint8_t* data, size_t size, bool packed,
                                  bool archiveFirst)
{
    // The size limit also keeps the later casts to 32 bits from losing anything.
    if (m_failed || m_finished || size > kLargestArchive || (size && !data)) return false;
    std::vector<std::string> parts;
    size_t start = 0;
    // The loop also runs with start at the very end, where it yields an empty part that is
    // dropped: "maps//./town.lvl" gives "maps" and "town.lvl", and "maps/" gives just "maps".
    while (start <= path.size()) {
        size_t end = path.find_first_of("\\/", start);
        if (end == std::string::npos) end = path.size();
        std::string part = path.substr(start, end - start);
        if (part == "..") return false;
        if (!part.empty() && part != ".") parts.push_back(std::move(part));
        start = end + 1;
    }
    if (parts.empty()) return false;
    std::string name = parts.back();
    parts.pop_back();
    std::string directory;
    for (size_t i = 0; i < parts.size(); ++i) directory += (i ? "\\" : "") + parts[i];
    std::string stored_path = directory.empty() ? name : directory + "\\" + name;
    std::string folded = WriterFolded(stored_path);
    if (m_paths.count(folded)) return false;

    int16_t dirIndex = kRootDirectory;
    if (!directory.empty()) {
        // The emplace is lookup and insertion in one. A directory met again in another case keeps
        // its first index and spelling.
        auto [it, added] = m_directory_index.emplace(WriterFolded(directory), int16_t(m_directories.size()));
        if (added) {
            if (m_directories.size() >= kMaxDirectories) return false;
            m_directories.push_back(directory);
        }
        dirIndex = it->second;
    }

    std::vector<uint8_t> packedBytes;
    const uint8_t* bytes = data;
    size_t storedSize = size;
    if (packed) {
        PackMember(data, uint32_t(size), packedBytes);
        bytes = packedBytes.data();
        storedSize = packedBytes.size();
    }
    // Checked before anything is sent, so a member that is too large puts no bytes into the
    // archive.
    if (m_written + storedSize > kLargestArchive) return false;

    MemberInfo info;
    info.path = stored_path;
    // Must be taken before Write, which moves m_written past this member.
    info.entry.offset = uint32_t(m_written);
    info.entry.stored_size = uint32_t(storedSize);
    info.entry.unpacked_size = uint32_t(size);
    info.entry.directory = dirIndex;
    info.entry.flags = uint16_t((archiveFirst ? kMemberArchiveFirst : 0) | (packed ? kMemberPacked : 0));
    if (!Write(bytes, storedSize)) return false;
    m_paths.emplace(std::move(folded), m_members.size());
    m_members.push_back(std::move(info));
    m_names.push_back(std::move(name));
    return true;
}

bool FileLibraryWriter::Finish()
{
    if (m_failed || m_finished) return false;
    // Set before the work starts, so a Finish that fails cannot be repeated.
    m_finished = true;
    tvk::ByteWriter directory;
    FLHeaderStruct header;
    // The extra byte is the terminator written with each name below: "maps" and "maps\day" count 5
    // + 9 = 14.
    for (const std::string& d : m_directories) header.dir_names_size += uint32_t(d.size() + 1);
    for (const std::string& n : m_names) header.file_names_size += uint32_t(n.size() + 1);
    header.dir_count = uint32_t(m_directories.size());
    header.file_count = uint32_t(m_members.size());
    header.Store(directory);
    for (const std::string& d : m_directories) directory.bytes(d.c_str(), d.size() + 1);
    for (const std::string& n : m_names) directory.bytes(n.c_str(), n.size() + 1);
    for (const MemberInfo& m : m_members) m.entry.Store(directory);
    // Runs over the finished directory as one buffer. The trailer is added afterwards and stays
    // unscrambled.
    FileLibrary::ScrambleBuffer(directory.buffer().data(), directory.size());

    uint64_t directoryOffset = m_written;
    if (directoryOffset + directory.size() + kTrailerSize > kLargestArchive) return false;
    uint8_t trailer[kTrailerSize];
    tvk::StoreLE32(trailer, uint32_t(directoryOffset));
    return Write(directory.buffer().data(), directory.size()) && Write(trailer, sizeof trailer);
}
