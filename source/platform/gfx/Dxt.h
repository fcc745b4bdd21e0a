// Dxt.h: the block-compressed texture formats DXT1, DXT3 and DXT5 (S3TC), decoded and encoded.
//
// A block covers 4 x 4 texels: DXT1 is 8 bytes (two 5:6:5 colours and 2-bit indices; when the
// first colour is not above the second, index 2 is the mean of the two and index 3 transparent
// black), DXT3 adds 8 bytes of explicit 4-bit alpha, DXT5 8 bytes of interpolated alpha (two
// 8-bit alphas and 3-bit indices). Texels are 32-bit A8R8G8B8 words. Interpolated channels round
// as (2a + b + 1) / 3 and (a + b + 1) / 2, so blocks whose channels divide evenly decode exactly
// as any conforming decoder does. The encoder picks the endpoints from the colour bounds along
// the block's main axis and the nearest index per texel; it is meant for run-time updates of
// small regions (marks on targets), not for offline quality.
#pragma once

#include <cstdint>

#include "platform/gfx/GfxTypes.h"

namespace tvk::gfx {

// Expands a 5:6:5 colour to A8R8G8B8 by repeating the top bits (alpha 0xFF).
uint32_t Expand565(uint16_t color);

// Decodes one block into 16 texels, row by row.
void DecodeDxtBlock(Format format, const uint8_t* block, uint32_t texels[16]);
// Decodes a whole level of `width` x `height` texels (blocks in rows of ceil(width / 4)) into
// `out`, a row-major array of width x height texels.
void DecodeDxt(Format format, const uint8_t* blocks, uint32_t width, uint32_t height, uint32_t* out);

// Encodes 16 texels (row by row) into one block of the format.
void EncodeDxtBlock(Format format, const uint32_t texels[16], uint8_t* block);

}  // namespace tvk::gfx
