// CRC32Kernels.h: the interchangeable inner loops behind CRC32.h.
//
// Each kernel advances a raw CRC-32 register (no inversions) over a byte buffer and gives exactly the
// value of the bytewise table step. `Update` picks the fastest one this processor runs; the others
// are exposed so that tests can compare every kernel against a reference on any machine and the
// benchmarks can show what each one costs.
#pragma once

#include <cstddef>

#include "base/Types.h"

namespace tvk::crc32 {

// One table step per byte: the reference form.
uint32_t UpdateBytewise(uint32_t crc, const uint8_t* data, size_t length);

// Slicing-by-8: eight independent table lookups per 8-byte word.
uint32_t UpdateSliced(uint32_t crc, const uint8_t* data, size_t length);

// Carry-less multiplication folding (PCLMULQDQ), 64 bytes per step; any length (short tails go
// through the sliced kernel). Only to be called when `FoldingAvailable()` says so.
bool FoldingAvailable();
uint32_t UpdateFolded(uint32_t crc, const uint8_t* data, size_t length);

// The dispatching form used by `CRC32Update`.
uint32_t Update(uint32_t crc, const uint8_t* data, size_t length);

}  // namespace tvk::crc32
