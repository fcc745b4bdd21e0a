// Screenshot.h: the game's screenshot files (24-bit uncompressed TGA) read back for tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace tvk::test {

// A screenshot: 24-bit pixels, red, green, blue, top row first.
struct Screenshot {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgb;

    // False for a file that is not a 24-bit uncompressed TGA or is cut short.
    bool Load(const std::filesystem::path& path);
};

}  // namespace tvk::test
