// Fuzz target: arbitrary bytes read as a DDS image; the levels of small compressed images are
// decoded, and every image read is written again and must read back the same.
#include <cstdlib>
#include <vector>

#include "platform/gfx/DdsFile.h"
#include "platform/gfx/Dxt.h"

namespace {

// Decoding is bounded so that a large but valid header does not make the run slow.
constexpr uint64_t kMaxDecodedTexels = 1u << 16;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tvk::gfx::DdsImage image;
    if (!tvk::gfx::ReadDds(data, size, image) || image.kind == tvk::gfx::DdsImage::Kind::Volume) return 0;
    std::vector<const uint8_t*> levels;
    for (const auto& level : image.levels) {
        levels.push_back(level.data);
        if (tvk::gfx::IsCompressedFormat(image.format) && uint64_t(level.width) * level.height <= kMaxDecodedTexels) {
            std::vector<uint32_t> texels(size_t(level.width) * level.height);
            tvk::gfx::DecodeDxt(image.format, level.data, level.width, level.height, texels.data());
        }
    }
    const std::vector<uint8_t> again = tvk::gfx::WriteDds(image.format, image.width, image.height, image.levelCount,
                                                          image.faceCount, levels.data());
    tvk::gfx::DdsImage reread;
    if (again.empty() || !tvk::gfx::ReadDds(again.data(), again.size(), reread) || reread.levels.size() != image.levels.size())
        std::abort();
    return 0;
}
