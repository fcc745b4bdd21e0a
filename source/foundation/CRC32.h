// CRC32.h: the engine's name hash, the standard CRC-32 (the one of zlib, PNG and Ethernet).
//
// Names are stored and found by the CRC-32 of their bytes all over the engine: script members and
// properties, resources, streams, chunk names (`CalcStringCRC32`), and, without regard to the case
// of ASCII letters, game states, GUI names and prefab presets (`CRC32NoCase`). The values are the
// published CRC-32's: reflected polynomial 0xEDB88320, start value 0xFFFFFFFF, final complement;
// the empty name hashes to 0 and "123456789" to 0xCBF43926. Stored files and peers rely on them, so
// the fast paths inside give exactly the bytewise values.
//
// The table is built at compile time and therefore ready before any code runs, including static
// registrations that hash names; `CalcCRC32Table` stays as the start-up entry point.
//
// All functions are pure and may run on any thread.
#pragma once

#include <array>

#include "base/Types.h"

namespace tvk::crc32 {

// The reflected IEEE 802.3 polynomial.
inline constexpr uint32_t kPolynomial = 0xEDB88320u;

// Entry i is i shifted right eight times, XOR-ing the polynomial whenever a 1 bit is shifted out.
constexpr std::array<uint32_t, 256> BuildTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int round = 0; round < 8; ++round) c = (c & 1) ? (c >> 1) ^ kPolynomial : c >> 1;
        table[i] = c;
    }
    return table;
}

}  // namespace tvk::crc32

// The byte-step table: crc = (crc >> 8) ^ CRC32Table[(crc ^ byte) & 0xFF].
inline constexpr std::array<uint32_t, 256> CRC32Table = tvk::crc32::BuildTable();

// Start-up entry point kept for the engine core and the script bindings, which call it before they
// hash names. The table is a compile-time constant, so there is nothing left to build.
void CalcCRC32Table();

// The CRC-32 of a zero-terminated name (the terminator excluded); null hashes like "" to 0.
uint32_t CalcStringCRC32(const char* name);

// As `CalcStringCRC32`, with each byte 'a'..'z' replaced by its upper-case letter first. No other
// byte is changed (accented letters and bytes >= 0x80 hash as they are).
uint32_t CRC32NoCase(const char* name);

// Continues a CRC register over `length` bytes with no initial or final inversion: the caller
// starts with 0xFFFFFFFF and complements the result. A negative length leaves the register as it is.
uint32_t CRC32Update(uint32_t crc, const unsigned char* data, int32_t length);
