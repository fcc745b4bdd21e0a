// Fuzz target: arbitrary bytes as a DXT1 DDS image converted into a Wii texture, which then
// converts back.
#include <cstddef>

#include "files/TextureConversion.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1u << 24) return 0;
    uint8_t* wii = nullptr;
    int32_t wiiSize = 0;
    ConvertDXT1ToWiiDXT1(&wii, &wiiSize, data, int32_t(size));
    if (wii) {
        uint8_t* dds = nullptr;
        uint32_t ddsSize = 0;
        ConvertTextureWii2DDS(wii, wiiSize, &dds, &ddsSize);
        delete[] dds;
    }
    delete[] wii;
    return 0;
}
