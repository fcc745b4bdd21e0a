// FileLibraryWriter.h: writes archives in the layout FileLibrary reads (FileLibraryFormat.h).
//
// Members are added one by one and their data goes to the sink at once; Finish writes the
// directory and the trailer. A packed member is cut into 16 KB blocks, each coded with LZSSClass;
// a block whose code would not be shorter than 16,384 bytes is stored raw (a last, shorter block
// stored raw is padded to 16,384 bytes, since readers always read raw blocks whole).
//
// Member paths use '\' or '/'; empty and "." components are dropped, ".." is refused. Two members
// whose paths differ only in case are the same member to the reader, so the second is refused.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "files/FileLibraryFormat.h"
#include "base/Types.h"

class FileLibraryWriter {
public:
    // Receives the archive's bytes in order; returns false to stop the writer.
    using Sink = std::function<bool(const uint8_t* data, size_t size)>;

    // What one member became, for listings and statistics.
    struct MemberInfo {
        std::string path;  // as stored: directory '\' name
        FLHeaderFileStruct entry;
    };

    explicit FileLibraryWriter(Sink sink);

    // False when the path is refused or taken, the archive would pass 4 GB, or the sink failed.
    bool AddMember(const std::string& path, const uint8_t* data, size_t size, bool packed, bool archiveFirst);
    // Writes the directory and the trailer; nothing can be added afterwards.
    bool Finish();

    const std::vector<MemberInfo>& Members() const { return m_members; }
    uint64_t BytesWritten() const { return m_written; }

private:
    bool Write(const void* data, size_t size);
    bool PackMember(const uint8_t* data, uint32_t size, std::vector<uint8_t>& stored);

    Sink m_sink;
    uint64_t m_written = 0;
    bool m_failed = false;
    bool m_finished = false;
    std::vector<std::string> m_directories;
    std::unordered_map<std::string, int16_t> m_directory_index;  // folded name -> index
    std::unordered_map<std::string, size_t> m_paths;              // folded path -> member
    std::vector<MemberInfo> m_members;
    std::vector<std::string> m_names;
};
