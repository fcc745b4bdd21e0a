// Mounts arbitrary bytes as an archive and reads every member in several ways: nothing may crash
// or read out of bounds, whatever the directory, block tables and LZSS code say.
#include <memory>
#include <string>
#include <vector>

#include "files/pc/FileIO.h"
#include "files/FileLibrary.h"
#include "files/FileLibraryFormat.h"
#include "support/TestSupport.h"

namespace {

constexpr uint32_t kFailed = 0xFFFFFFFFu;
// Checked before each read, so the total may pass it by less than one step: with steps of 16391
// bytes, the sixteenth read ends at 262256, 112 over.
constexpr uint32_t kMostBytesPerMember = 256 * 1024;

// Reads the member from front to back in pieces of step bytes, then seeks twice and reads after
// each seek. A member that won't open is skipped, since a damaged directory may name such members.
void ReadMember(FileLibrary& library, const std::string& path, int bufferSize, uint32_t step)
{
    uint32_t key = library.FileOpen(path.c_str(), bufferSize);
    if (key == kFailed) return;
    std::vector<uint8_t> buffer(step);
    uint32_t total = 0;
    // The order of the tests matters: the cap comes first so that no further read is made, and
    // kFailed is ruled out before n is added to the total.
    for (uint32_t n; total < kMostBytesPerMember && (n = library.FileRead(key, buffer.data(), step)) != 0 && n != kFailed;)
        total += n;
    library.FileSeek(key, 100, 0);
    library.FileRead(key, buffer.data(), step);
    library.FileSeek(key, -10, 2);
    library.FileRead(key, buffer.data(), step);
    library.FileClose(key);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tvk::test::WriteFuzzInput("archive", "a.tvk", data, size);
    FileLibrary library(2);
    if (library.AddFileLibrary("a.tvk", 0) != tvk::archive::kMountOk) return 0;

    // The directory is parsed a second time, apart from the mounted library, to get the names with
    // which the library is then asked.
    tvk::archive::Directory directory;
    void* handle = FileIO::OpenFile("a.tvk", 0, 0);
    int result = tvk::archive::ReadDirectory(handle, directory);
    FileIO::CloseFile(handle);
    if (result != tvk::archive::kMountOk) return 0;
    for (size_t i = 0; i < directory.entries.size() && i < 64; ++i) {
        int16_t dir = directory.entries[i].directory;
        // A negative directory index means the name stands alone; otherwise directory "maps" and
        // name "a.msh" give "maps\a.msh".
        std::string path = dir < 0 ? directory.names[i] : directory.directories[size_t(dir)] + "\\" + directory.names[i];
        ReadMember(library, path, 0, 16384 + 7);
        ReadMember(library, path, 0, 100);
        // 333 does not divide 1000: three reads cover 999 bytes, and the fourth straddles byte
        // 1000.
        ReadMember(library, path, 1000, 333);
        uint32_t stored = 0;
        void* unique = library.FileOpenWithUniqueHandle(path.c_str(), &stored);
        if (unique != INVALID_FILE_HANDLE) FileIO::CloseFile(unique);
    }
    std::unique_ptr<FindDirectoryStruct> dirs;
    for (int i = 0; i < 64 && library.FindNext_Directory("", "*", dirs); ++i) {}
    for (const std::string& name : directory.directories) {
        // The search state lives in this pointer between calls, so each directory starts with an
        // empty one.
        std::unique_ptr<FindFileStruct> files;
        for (int i = 0; i < 64 && library.FindNext_File(name.c_str(), "*", files); ++i) {}
    }
    return 0;
}
