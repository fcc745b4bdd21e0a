/*
 * Saves and restores a matrix through a local byte buffer, so the stored form does not depend on
 * the host's byte order and the stream sees a single 64-byte transfer.
 */
#include "foundation/math/Matrix4.h"

#include "base/ByteOrder.h"
#include "foundation/scStream.h"

namespace {

// The save-state form: the sixteen floats in row order, little-endian IEEE.
constexpr uint32_t kStateSize = 16 * 4;

}  // namespace

bool MATRIX4::SaveState(scStream& stream) const
{
    uint8_t bytes[kStateSize];
    for (int i = 0; i < 16; ++i) tvk::StoreLEFloat(bytes + 4 * i, m[i / 4][i % 4]);
    return stream.WriteArray(bytes, kStateSize) != nullptr;
}

bool MATRIX4::LoadState(scStream& stream)
{
    uint8_t bytes[kStateSize];
    if (stream.ReadArray(bytes, kStateSize) == nullptr) return false;
    // Decoding starts only after the read succeeded, which keeps the old matrix intact on failure.
    for (int i = 0; i < 16; ++i) m[i / 4][i % 4] = tvk::LoadLEFloat(bytes + 4 * i);
    return true;
}
