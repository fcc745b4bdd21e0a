// Loads arbitrary bytes as a script file (".luo"): text, native chunks and chunks with a 4-byte
// size_t. The chunk walk and the library's loader may refuse them, but nothing may crash or read
// out of bounds. The loaded function is never run.
#include <string>
#include <vector>

#include <lua.hpp>

#include "script/ChunkLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> widened;
    std::string why;
    if (tvk::ClassifyChunk(data, size) != tvk::ChunkForm::Text) tvk::VerifyChunk(data, size, &widened, why);

    lua_State* L = luaL_newstate();
    if (!L) return 0;
    tvk::LoadScriptChunk(L, reinterpret_cast<const char*>(data), size, "=fuzz");
    lua_close(L);
    return 0;
}
