// Fuzz target: arbitrary bytes as a ".wit" texture converted to a DDS image, which must then read
// as one.
#include <cstdlib>

#include <cstddef>

#include "files/TextureConversion.h"
#include "platform/gfx/DdsFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1u << 24) return 0;
    uint8_t* out = nullptr;
    uint32_t outSize = 0;
    if (ConvertTextureWii2DDS(data, int32_t(size), &out, &outSize)) {
        tvk::gfx::DdsImage image;
        if (!tvk::gfx::ReadDds(out, outSize, image)) std::abort();
    }
    delete[] out;
    return 0;
}
