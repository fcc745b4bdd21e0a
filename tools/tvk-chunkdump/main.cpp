// tvk-chunkdump: lists the chunks of chunk files (".qew", ".lgt", ".fab", animations, meshes, ...).
//
//   tvk-chunkdump [-p BYTES] FILE...
//
// For each file: its size, data CRC and chunk count, then every chunk in file order with its name,
// id, array count and data size, and every array with its length and a hex and text preview of its
// first BYTES bytes (16 by default, 0 for none). Files are read with the engine's own reader; the
// exit status is 1 when any file is not a valid chunk file.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "files/UChunkFile.h"
#include "platform/Roots.h"

namespace {

constexpr int kDefaultPreview = 16;

// The bytes in hex, padded to `width` bytes, then as text; "..." when the array holds more.
void PrintPreview(const std::vector<uint8_t>& bytes, int available, int width)
{
    std::printf("  ");
    for (uint8_t b : bytes) std::printf(" %02x", b);
    std::printf("%*s  |", 3 * (width - int(bytes.size())), "");
    for (uint8_t b : bytes) std::putchar(std::isprint(b) ? int(b) : '.');
    std::printf("|%s", available > int(bytes.size()) ? " ..." : "");
}

bool Dump(const std::string& argument, int preview)
{
    // The engine opens names below its roots: both roots become the file's folder for this file.
    const std::filesystem::path path = std::filesystem::absolute(argument);
    tvk::platform::SetDataRoot(path.parent_path().string());
    tvk::platform::SetUserRoot(path.parent_path().string());
    const std::string name = path.filename().string();

    UChunkFile file(name.c_str(), CFM_READ);
    if (!file.IsValid()) {
        std::fprintf(stderr, "%s: not a valid chunk file\n", argument.c_str());
        return false;
    }
    std::printf("%s: %u bytes, data CRC %08x, %d chunks\n", argument.c_str(), file.GetTotalSize(), file.GetDataCRC(),
                file.GetChunkCount());
    int index = 0;
    std::vector<uint8_t> bytes;
    for (bool open = file.OpenChunk(nullptr, UChunkFile::kAnyId, COT_ALL); open; open = file.OpenNextChunk(), ++index) {
        const uint32_t id = file.GetChunkID();
        const std::string idText = id == UChunkFile::kAnyId ? "-1" : std::to_string(id);
        std::printf("chunk %d \"%s\" id %s, %d arrays, %d bytes\n", index, file.GetChunkName(), idText.c_str(),
                    file.GetArraysCountInChunk(), file.GetCurrentChunkDataSize());
        for (int a = 0; a < file.GetArraysCountInChunk(); ++a) {
            const int length = file.GetArrayLength(a);
            std::printf("  [%d] %d bytes", a, length);
            bytes.resize(size_t(length < preview ? length : preview));
            if (!bytes.empty()) {
                if (!file.GetArray(a, int(bytes.size()), bytes.data())) {
                    std::printf("  (unreadable)\n");
                    continue;
                }
                PrintPreview(bytes, length, preview);
            }
            std::printf("\n");
        }
    }
    return true;
}

int Usage()
{
    std::fprintf(stderr, "usage: tvk-chunkdump [-p BYTES] FILE...\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    int preview = kDefaultPreview;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-p") == 0) {
            if (++i >= argc) return Usage();
            char* end = nullptr;
            long value = std::strtol(argv[i], &end, 10);
            if (*end || value < 0 || value > 4096) return Usage();
            preview = int(value);
        } else if (argv[i][0] == '-' && argv[i][1]) {
            return Usage();
        } else {
            files.push_back(argv[i]);
        }
    }
    if (files.empty()) return Usage();
    bool ok = true;
    for (const std::string& file : files) ok = Dump(file, preview) && ok;
    return ok ? 0 : 1;
}
