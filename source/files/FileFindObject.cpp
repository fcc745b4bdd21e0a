/*
 * Walks a folder in two stages, first the mounted archives when the library flag is set, then the
 * disk listing. FindNext drives both: it stays in the library stage until that yields nothing
 * more, reads the disk listing once, and passes its entries through Accepts, which drops names the
 * archives already gave. Found copies a hit into the single record m_info, so a returned pointer
 * shows the new entry after the next hit.
 */
#include "files/FileFindObject.h"

#include <algorithm>
#include <cstring>

#include "files/FileLibrary.h"
#include "files/FileObject.h"
#include "platform/PathResolver.h"

namespace {

constexpr size_t kMaxPath = 259;
constexpr size_t kMaxPattern = 63;
// 100-ns intervals between 1601-01-01 and 1970-01-01.
constexpr uint64_t kFileTimeOf1970 = 116444736000000000ull;

// "%s\%s" of a folder and a name, the folder's separators as in archive directories.
std::string Joined(const std::string& path, const std::string& name)
{
    std::string joined = path;
    std::replace(joined.begin(), joined.end(), '/', '\\');
    return joined + "\\" + name;
}

}  // namespace

FileFindObject::FileFindObject(const char* path, const char* pattern, FFOSearchType type, bool useLibrary)
    : m_type(type), m_use_library(useLibrary)
{
    // The null tests come first because strlen needs a real string. FFOST_FINISHED is refused as a
    // starting type too.
    bool usable = path && pattern && std::strlen(path) <= kMaxPath && std::strlen(pattern) <= kMaxPattern &&
                  (type == FFOST_FILES || type == FFOST_DIRECTORIES);
    // A refused search starts out finished, so FindNext returns null at once and touches neither
    // archives nor disk.
    if (!usable) {
        m_type = FFOST_FINISHED;
        return;
    }
    m_path = path;
    m_pattern = pattern;
}

FileFindObject::~FileFindObject() = default;

bool FileFindObject::WildcardMatchedName(const char* pattern, const char* name)
{
    return FileLibrary::WildcardMatchedName(pattern, name);
}

bool FileFindObject::Found(const std::string& name, int64_t writeTime)
{
    // A name is never cut: 259 characters fit with the terminator, while one of 260 is refused and
    // the loops in FindNext go on to the next entry.
    if (name.size() >= sizeof m_info.name) return false;
    std::memcpy(m_info.name, name.c_str(), name.size() + 1);
    // Both count 100-ns units; the latest file time of the file layer fits after the offset.
    uint64_t fileTime = writeTime > 0 ? kFileTimeOf1970 + uint64_t(writeTime) : 0;
    m_info.write_time_low = uint32_t(fileTime);
    m_info.write_time_high = uint32_t(fileTime >> 32);
    m_info.reserved = 0;
    m_found = true;
    return true;
}

bool FileFindObject::Accepts(const tvk::platform::DirectoryEntry& entry) const
{
    if (entry.name == "." || entry.name == ".." || !WildcardMatchedName(m_pattern.c_str(), entry.name.c_str()))
        return false;
    bool wanted = m_type == FFOST_DIRECTORIES ? entry.is_directory : !entry.is_directory;
    if (!wanted || !m_use_library) return wanted;
    // The library lookup compares separators exactly, so the folder is converted first: "a/b" and
    // "c" become "a\b\c".
    std::string inLibrary = Joined(m_path, entry.name);
    return m_type == FFOST_DIRECTORIES ? !FileObject::file_library.DirectoryExists(inLibrary.c_str())
                                       : !FileObject::file_library.FileExists(inLibrary.c_str(), nullptr);
}

const FFOInfo* FileFindObject::FindNext()
{
    if (m_type == FFOST_FINISHED) return nullptr;
    m_found = false;
    if (!m_started && m_use_library) {
        FileLibrary& library = FileObject::file_library;
        if (m_type == FFOST_DIRECTORIES) {
            while (library.FindNext_Directory(m_path.c_str(), m_pattern.c_str(), m_library_directories))
                if (Found(m_library_directories->name, 0)) return &m_info;
        } else {
            while (library.FindNext_File(m_path.c_str(), m_pattern.c_str(), m_library_files))
                if (Found(m_library_files->name, 0)) return &m_info;
        }
    }
    // Reached once, when the library stage has run dry or was not wanted; setting m_started also
    // keeps later calls out of that stage.
    if (!m_started) {
        m_started = true;
        tvk::platform::PathResolver::ListDirectory(m_path, m_entries);
    }
    while (m_next_entry < m_entries.size()) {
        const tvk::platform::DirectoryEntry& entry = m_entries[m_next_entry++];
        if (Accepts(entry) && Found(entry.name, entry.write_time)) return &m_info;
    }
    m_type = FFOST_FINISHED;
    m_entries.clear();
    return nullptr;
}

const char* FileFindObject::GetName() const
{
    return m_found ? m_info.name : nullptr;
}

// Before the first hit this is 0; after the end it is still the time of the last entry found.
uint64_t FileFindObject::GetFileTime() const
{
    return (uint64_t(m_info.write_time_high) << 32) | m_info.write_time_low;
}
