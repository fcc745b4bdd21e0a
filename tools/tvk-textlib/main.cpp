// tvk-textlib: writes a text-library file ("Language\<name>.<extension>") from its readable source.
//
//   tvk-textlib SOURCE LIBRARY [--buckets N]
//
// SOURCE is UTF-8 text, one text a line (blank lines and '#' comments are skipped):
//
//   KEY NAME TEXT
//
// KEY is a decimal key below 4294967295, NAME letters, digits and '_', TEXT the rest of the line
// (escapes \n, \t, \\); keys and names are unique. Example:
//
//   # main menu
//   100091 MENU_CHANGE_PROFILE Change profile
//   302    OPT_ANISOTROPY_1    1x
//
// The library is laid out by the engine's own writer with its names block, checked by the
// engine's own loader, and written next to its final name and renamed over it when complete.
// The exit status is 1 on any error (reported with the source's line), 2 for a wrong command line.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "files/TextDatabase.h"
#include "files/TextLibraryWriter.h"
#include "core/pc/UserFiles.h"
#include "platform/Roots.h"

namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    uint32_t buckets = 0;
    if (argc == 5 && std::string(argv[3]) == "--buckets") {
        char* end = nullptr;
        unsigned long value = std::strtoul(argv[4], &end, 10);
        if (!end || *end || value == 0 || value > 0xFFFFFFu) {
            std::fprintf(stderr, "tvk-textlib: --buckets takes a number from 1 to 16777215\n");
            return 2;
        }
        buckets = uint32_t(value);
    } else if (argc != 3) {
        std::fprintf(stderr, "usage: tvk-textlib SOURCE LIBRARY [--buckets N]\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "%s: cannot be read\n", argv[1]);
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();

    std::vector<tvk::TextLibraryEntry> entries;
    std::string error;
    if (!tvk::ParseTextLibrarySource(text.str(), entries, error)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
        return 1;
    }
    std::vector<uint8_t> library = tvk::WriteTextLibrary(entries, buckets);
    TextDatabase check;
    if (library.empty() || !check.LoadFromMemory(library.data(), uint32_t(library.size()), 0, true)) {
        std::fprintf(stderr, "%s: the library cannot be laid out\n", argv[1]);
        return 1;
    }

    // The engine writes below its user root: the library's folder becomes the root.
    const fs::path target = fs::absolute(argv[2]);
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    tvk::platform::SetUserRoot(target.parent_path().string());
    tvk::platform::SetDataRoot(target.parent_path().string());
    if (!tvk::WriteUserFile(target.filename().string().c_str(), library.data(), uint32_t(library.size()))) {
        std::fprintf(stderr, "%s: cannot be written\n", argv[2]);
        return 1;
    }
    return 0;
}
