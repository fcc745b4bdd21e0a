// BillboardGrass.h: the quads of distant billboard grass (`tvk::WriteBillboardQuads`, and the
// console pass's `tvk::WriteConsoleBillboardQuads`), and the programs each pass draws them with.
//
// An item fades with the fourth power of its distance (its collection's inverse distance) and is
// left out once its fade falls below 512. Each kept item gives four 24-byte vertices: its base
// position, a word of its fade (bits 19 and up) and a variation byte, and the collection's corner
// and texture words, corners in the order left-bottom, left-top, right-top, right-bottom. The
// variation byte comes from the item's position, so the same scene always draws the same quads.
#pragma once

#include <cstdint>

#include "foundation/math/Vector.h"

struct BILLBOARD_GRASS_ITEM;

namespace tvk {

struct BillboardVertex {
    float x, y, z;
    uint32_t packed;   // fade << 19 | variation
    uint32_t corner;   // the collection's WHSX word of the corner
    uint32_t texture;  // its UVAO word
};
static_assert(sizeof(BillboardVertex) == 24);

// The console pass's quads fade nothing: every item is written, and its packed word is a colour
// word whose bytes are blue, green and red widened from the item's 5:6:5 colour (top bits
// repeated) and its fade in 32nds (4096, full size, is 128).

// Items a quad batch takes at most.
constexpr uint32_t kBillboardBatch = 80;
// Items whose fade falls below this are not drawn.
constexpr int32_t kMinBillboardFade = 512;

// Simple programs of the billboards in each pass that draws them: the geometry buffer, the solid
// and textured debug views, the console pass.
constexpr uint32_t kBillboardDeferVertex = 31, kBillboardDeferPixel = 15;
constexpr uint32_t kBillboardSolidVertex = 59, kBillboardSolidPixel = 0;
constexpr uint32_t kBillboardTexturedVertex = 60, kBillboardTexturedPixel = 46;
constexpr uint32_t kBillboardConsoleVertex = 18, kBillboardConsolePixel = 6;
// The alpha-test reference of the textured view's and the console pass's billboards.
constexpr uint32_t kBillboardAlphaReference = 85;

// The variation byte of an item at its position.
uint32_t BillboardVariation(const BILLBOARD_GRASS_ITEM& item);

// Writes the quads of the items still visible from `eye` (at most `count`, into room for 4 x
// count vertices); answers how many items were written. Items without a collection are skipped.
uint32_t WriteBillboardQuads(BILLBOARD_GRASS_ITEM* const* items, uint32_t count, const VECTOR3& eye,
                             BillboardVertex* out);

// The console pass's packed word of an item's fade word and 5:6:5 colour.
uint32_t ConsoleBillboardWord(int16_t fade, uint16_t color);
// Writes the console quads of the items (into room for 4 x count vertices); answers how many
// items were written. Items without a collection are skipped.
uint32_t WriteConsoleBillboardQuads(BILLBOARD_GRASS_ITEM* const* items, uint32_t count, BillboardVertex* out);

}  // namespace tvk
