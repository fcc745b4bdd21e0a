// FileFindObject.h: lists the files or the subdirectories of a folder that match a pattern.
//
// With the library flag, the mounted archives' entries come first and disk entries that the
// archives already hold are not repeated. Disk entries are those of the folder in the user root
// and in the data root (see FileIO.h), merged. Patterns are matched by
// FileLibrary::WildcardMatchedName ('*' is the only wildcard, letters match in either case). A
// search never returns "." or "..". A path longer than 259 characters or a pattern longer than 63
// finds nothing.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/Types.h"
#include "platform/PathResolver.h"

struct FindDirectoryStruct;
struct FindFileStruct;

enum FFOSearchType : uint32_t {
    FFOST_FILES = 0,
    FFOST_DIRECTORIES = 1,
    FFOST_FINISHED = 2,  // set by the search itself at its end
};

// One found entry.
struct FFOInfo {
    char name[260];
    uint32_t write_time_low;   // last write, 100-ns intervals since 1601 (0 for archive entries)
    uint32_t write_time_high;
    uint32_t reserved;
};

class FileFindObject {
public:
    FileFindObject(const char* path, const char* pattern, FFOSearchType type, bool useLibrary);
    virtual ~FileFindObject();
    FileFindObject(const FileFindObject&) = delete;
    FileFindObject& operator=(const FileFindObject&) = delete;

    // The next entry, or null when the search is finished.
    const FFOInfo* FindNext();
    // The last found name; null before the first FindNext and after the end.
    const char* GetName() const;
    // The last found entry's write time (the two halves of FFOInfo as one value).
    uint64_t GetFileTime() const;

    static bool WildcardMatchedName(const char* pattern, const char* name);

private:
    bool Found(const std::string& name, int64_t writeTime);
    bool Accepts(const tvk::platform::DirectoryEntry& entry) const;

    FFOSearchType m_type;
    FFOInfo m_info{};
    std::vector<tvk::platform::DirectoryEntry> m_entries;  // the disk listing, read at the first disk step
    size_t m_next_entry = 0;
    bool m_started = false;
    bool m_use_library;
    std::unique_ptr<FindFileStruct> m_library_files;
    std::unique_ptr<FindDirectoryStruct> m_library_directories;
    bool m_found = false;
    std::string m_path;
    std::string m_pattern;
};
