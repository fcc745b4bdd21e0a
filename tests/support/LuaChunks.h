// LuaChunks.h: precompiled Lua chunks for tests, fuzz seeds and benchmarks.
//
// Native chunks come from the system's `luac5.1` (this build's layout, 8-byte size_t). The
// narrowing helper rewrites such a chunk in the layout the game's own data uses (written on a
// 32-bit platform: 4-byte size_t, everything else alike), so tests can feed the engine both.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tvk::test {

// Compiles the source with luac5.1 (debug information kept unless `strip`); empty on failure.
std::vector<uint8_t> CompileWithLuac(const std::string& source, bool strip = false);

// The native chunk rewritten with 4-byte size_t fields; empty when the input is not a
// well-formed native chunk or a string is too long for 32 bits.
std::vector<uint8_t> NarrowChunk(const std::vector<uint8_t>& native);

// Offsets of the chunk header's fields.
inline constexpr size_t kChunkHeaderSize = 12;
inline constexpr size_t kChunkSizeTField = 8;

}  // namespace tvk::test
