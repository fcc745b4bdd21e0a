// MaterialTable.h: the frame's material table (`tvk::MaterialTable`): one 32-byte row per material
// the deferred pass meets in a frame, at the material's order number, which the shading passes
// read from a texture to light the geometry buffer.
//
// Rows hold colours scaled to bytes (stored blue, green, red), each value rounded to the nearest
// integer and kept in its low 8 bits. The table has 256 rows: the order counter runs on past
// them, and materials beyond row 255 share the last row (the last one written wins there); how
// many did is counted, so a frame statistic can show it. The rows to copy never exceed 256.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "foundation/math/Color.h"

namespace tvk {

struct MaterialTable {
    static constexpr uint32_t kRows = 256;
    static constexpr uint32_t kRowBytes = 32;

    // Next order number (materials met this frame).
    uint32_t orderCounter = 0;
    // Materials of this frame that fell on the last row because the table was full.
    uint32_t sharedRows = 0;
    std::array<uint8_t, kRows * kRowBytes> rows{};

    static uint32_t RowOf(uint32_t order) { return order < kRows ? order : kRows - 1; }
    uint32_t RowCount() const { return orderCounter < kRows ? orderCounter : kRows; }
    uint8_t* Row(uint32_t order) { return rows.data() + std::size_t(RowOf(order)) * kRowBytes; }
    void ResetOrder()
    {
        orderCounter = 0;
        sharedRows = 0;
    }
};

// Row fields.
namespace material_row {
constexpr uint32_t kDiffuse = 0, kAmbient = 4, kRimLeaking = 7, kRimSpecular = 8, kRimPower = 11, kSpecular = 12,
                   kSpecularPower = 15, kReflection = 20, kReflectionFresnel = 23, kEmissive = 24;
// The byte of a value: the nearest integer, low 8 bits.
uint8_t Byte(float value);
// A colour's r, g, b times `scale`, stored blue, green, red.
void StoreColor(uint8_t* row, uint32_t at, const COLOR& color, float scale);
}  // namespace material_row

}  // namespace tvk
