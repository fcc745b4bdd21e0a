/*
 * Reads uncompressed 24-bit TGA files into top-down RGB pixels, finds the screenshots named in a
 * run's log, and measures how dark a picture is around a world point. DarkestAbout indexes the
 * pixels in the layout Load leaves behind, so a shot has to be loaded first.
 */
#include "support/Screenshot.h"

#include <algorithm>
#include <regex>

#include "foundation/math/Transform.h"
#include "support/TestSupport.h"

namespace tvk::test {

bool Screenshot::Load(const std::filesystem::path& path)
{
    const std::vector<uint8_t> file = ReadWholeFile(path);
    // A TGA header takes 18 bytes; byte 2 holds the image type and byte 16 the bits per pixel.
    if (file.size() < 18 || file[2] != 2 || file[16] != 24) return false;
    width = uint32_t(file[12] | file[13] << 8);
    height = uint32_t(file[14] | file[15] << 8);
    // Byte 0 is the length of the ID field between header and pixels.
    const size_t start = 18 + file[0];
    if (file.size() < start + size_t(width) * height * 3) return false;
    // With this bit clear the bottom row is stored first, so output row 0 comes from stored row
    // height - 1.
    const bool top_first = file[17] & 0x20;
    rgb.resize(size_t(width) * height * 3);
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* row = &file[start + size_t(top_first ? y : height - 1 - y) * width * 3];
        for (uint32_t x = 0; x < width; ++x) {
            uint8_t* out = &rgb[(size_t(y) * width + x) * 3];
            // TGA stores blue, green, red.
            out[0] = row[3 * x + 2], out[1] = row[3 * x + 1], out[2] = row[3 * x];
        }
    }
    return true;
}

std::vector<LoggedShot> ShotsLogged(const std::string& log)
{
    static const std::regex line(R"(screenshot: SShots\\(\S+) after frame (\d+), world time ([0-9.]+))");
    std::vector<LoggedShot> shots;
    for (std::sregex_iterator it(log.begin(), log.end(), line), end; it != end; ++it)
        shots.push_back({(*it)[1], std::stoi((*it)[2]), std::stof((*it)[3]), size_t(it->position())});
    return shots;
}

float DarkestAbout(const Screenshot& shot, const MATRIX4& viewProj, const VECTOR3& point)
{
    VECTOR4 clip;
    mtTransform4(viewProj, VECTOR4(point.x, point.y, point.z, 1.0f), clip);
    const int cx = int((0.5f * clip.x / clip.w + 0.5f) * float(shot.width));
    const int cy = int((0.5f - 0.5f * clip.y / clip.w) * float(shot.height));
    // The margin keeps the whole 3 x 3 block inside: at width 10, cx runs from 2 to 7.
    if (!(clip.w > 0.0f && cx > 1 && cy > 1 && cx + 2 < int(shot.width) && cy + 2 < int(shot.height))) return -1.0f;
    float darkest = 255.0f;
    for (int y = cy - 1; y <= cy + 1; ++y)
        for (int x = cx - 1; x <= cx + 1; ++x) {
            const uint8_t* p = &shot.rgb[(size_t(y) * shot.width + size_t(x)) * 3];
            darkest = std::min(darkest, float(p[0] + p[1] + p[2]) / 3.0f);
        }
    return darkest;
}

}  // namespace tvk::test
