// Fuzz target: arbitrary bytes as font data for the glyph cache (no renderer: the texels go
// nowhere): every glyph is placed, then codes are drawn through a small cache that must evict.
#include <cstdint>

#include "render/CharManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > UINT32_MAX) return 0;
    TEXTURE_STRUCT first, second;
    TEXTURE_STRUCT* textures[] = {&first, &second};
    for (const int32_t height : {16, 2048}) {
        CharManager cache(2, 32, height, textures, data, uint32_t(size));
        cache.PreallocChars();
        const std::vector<uint16_t> codes = cache.GetDefinedCodes();
        for (size_t i = 0; i < codes.size() && i < 4096; ++i) {
            int32_t w = 0, h = 0;
            float u0, v0, u1, v1;
            TEXTURE_STRUCT* texture = nullptr;
            cache.GetUV(codes[i], w, h, u0, v0, u1, v1, texture);
            cache.GetUV(uint16_t(codes[i] + 1), w, h, u0, v0, u1, v1, texture);
            if (texture && texture != &first && texture != &second) __builtin_trap();
        }
    }
    return 0;
}
