// ChunkLoader.h: turns the bytes of a script file into a Lua function.
//
// Script files (".luo") come in three forms, all accepted:
//   - script text, handed to the scripting library as it is;
//   - a precompiled chunk in this build's own layout (what `luac5.1` and `lua_dump` write here:
//     8-byte size_t);
//   - a precompiled chunk written on a 32-bit platform (4-byte size_t, otherwise the same layout:
//     little-endian, 4-byte int and instruction, 8-byte double numbers). Such a chunk is widened
//     to this build's layout before the library sees it.
//
// Every precompiled chunk (of either size_t width) is walked in full before the library loads it:
// the header must describe a little-endian Lua 5.1 chunk with the number and integer sizes above;
// every count and every string length must fit the bytes that remain; counts may not be
// negative; constants must have one of the four constant types; prototypes may nest at most 200
// deep; and the chunk must end exactly where its main function ends. A chunk that fails any of
// this is refused with a syntax error naming the chunk and the reason, and nothing of it reaches
// the library. The library then applies its own code checks while loading. This is a guard
// against damaged files, not a proof of safety: Lua 5.1 cannot load hostile bytecode safely, so
// only the game's own data may be loaded as precompiled chunks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct lua_State;

namespace tvk {

enum class ChunkForm {
    Text,    // not a precompiled chunk: loaded as script text
    Native,  // precompiled with this build's size_t
    Narrow,  // precompiled with a 4-byte size_t, to be widened
};

// The form of the bytes, judged by the signature byte and the header's size_t field. A chunk
// with the signature and a header too short or with another size_t width counts as Native; the
// walk refuses it.
ChunkForm ClassifyChunk(const uint8_t* bytes, size_t size);

// Walks a precompiled chunk (of either width) and, when `out` is not null, writes its widened
// form, in this build's layout, into `out`. False, with a short reason in `why` (such as
// "unexpected end"), when the chunk is malformed.
bool VerifyChunk(const uint8_t* bytes, size_t size, std::vector<uint8_t>* out, std::string& why);

// Loads the bytes as a chunk named `chunkName` on `L`, as luaL_loadbuffer does: 0 with the
// function pushed, or a status of the library with the error message pushed. A malformed
// precompiled chunk gives LUA_ERRSYNTAX and "<name>: <reason> in precompiled chunk".
int LoadScriptChunk(lua_State* L, const char* bytes, size_t size, const char* chunkName);

}  // namespace tvk
