// Screenshot.h: the game's screenshot files (24-bit uncompressed TGA) read back for tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/math/Matrix4.h"
#include "foundation/math/Vector.h"

namespace tvk::test {

// A screenshot: 24-bit pixels, red, green, blue, top row first.
struct Screenshot {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgb;

    // False for a file that is not a 24-bit uncompressed TGA or is cut short.
    bool Load(const std::filesystem::path& path);
};

// A screenshot as a game run's log names it ("screenshot: SShots\<file> after frame N, world time T"):
// the file below the user root's "SShots", and where in the log it is named, so a test can choose
// its shots by what the run logged around them.
struct LoggedShot {
    std::string file;
    int frame = 0;
    float world_time = -1.0f;
    size_t at = 0;
};
std::vector<LoggedShot> ShotsLogged(const std::string& log);

// The darkest of the 3 x 3 pixels about the world point's place in the shot taken through the
// camera's view-projection matrix (the mean of the three channels); -1 when the place does not lie
// inside the picture.
float DarkestAbout(const Screenshot& shot, const MATRIX4& viewProj, const VECTOR3& point);

}  // namespace tvk::test
