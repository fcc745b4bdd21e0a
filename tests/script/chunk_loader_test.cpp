// The loader of script file bytes: text, native chunks and chunks with a 4-byte size_t, and the
// clean refusal of malformed chunks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <lua.hpp>

#include "base/ByteOrder.h"
#include "script/ChunkLoader.h"
#include "support/LuaChunks.h"

using tvk::ChunkForm;
using tvk::LoadScriptChunk;
using tvk::test::CompileWithLuac;
using tvk::test::NarrowChunk;

namespace {

// Nested functions, every constant type, locals and upvalues: every part of the chunk format.
const char* const kSource = R"(
local greeting = "hello"
local function make(n)
    local step = 0.5
    return function(x)
        local t = { n, true, false, nil, greeting }
        return x * n + step, #greeting, t[2]
    end
end
return make(3)(2)
)";

// Each test gets its own Lua state, opened in SetUp and closed in TearDown. Run puts the stack
// back to its starting height on every return, so one test can run many chunks on that state.
class ChunkLoaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        L = luaL_newstate();
        // Run turns results into text with the global tostring, which comes from these libraries.
        luaL_openlibs(L);
    }
    void TearDown() override { lua_close(L); }

    // Loads and runs the bytes; the first result as text, or "error: " and the message.
    std::string Run(const std::vector<uint8_t>& bytes, const char* name = "=chunk")
    {
        // Results are counted from this height: with LUA_MULTRET a chunk may return any number of
        // values, and those at top + 1 and above are its own.
        const int top = lua_gettop(L);
        const int status = LoadScriptChunk(L, reinterpret_cast<const char*>(bytes.data()), bytes.size(), name);
        if (status != 0) {
            // The message is copied before lua_settop pops it, as Lua's pointer is only good while
            // the string stays on the stack.
            std::string message = "error: " + std::string(lua_tostring(L, -1));
            lua_settop(L, top);
            return message;
        }
        if (lua_pcall(L, 0, LUA_MULTRET, 0) != 0) {
            // The prefix differs from the loading one, so a chunk that loads but fails when run
            // can't pass for a refused chunk.
            std::string message = "run error: " + std::string(lua_tostring(L, -1));
            lua_settop(L, top);
            return message;
        }
        std::string text;
        for (int i = top + 1; i <= lua_gettop(L); ++i) {
            // Lua's own tostring also handles booleans and nil, for which lua_tostring gives a
            // null pointer. It works on a pushed copy, and the pop restores the height that the
            // loop's lua_gettop test reads. A chunk without results gives "".
            lua_getglobal(L, "tostring");
            lua_pushvalue(L, i);
            lua_call(L, 1, 1);
            text += (i > top + 1 ? "," : "") + std::string(lua_tostring(L, -1));
            lua_pop(L, 1);
        }
        lua_settop(L, top);
        return text;
    }

    lua_State* L = nullptr;
};

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

}  // namespace

TEST_F(ChunkLoaderTest, TextNativeAndNarrowChunksLoadAndBehaveAlike)
{
    const std::vector<uint8_t> native = CompileWithLuac(kSource);
    ASSERT_FALSE(native.empty()) << "luac5.1 is needed";
    const std::vector<uint8_t> narrow = NarrowChunk(native);
    ASSERT_FALSE(narrow.empty());
    EXPECT_EQ(narrow[tvk::test::kChunkSizeTField], 4);

    EXPECT_EQ(tvk::ClassifyChunk(Bytes(kSource).data(), std::strlen(kSource)), ChunkForm::Text);
    EXPECT_EQ(tvk::ClassifyChunk(native.data(), native.size()), ChunkForm::Native);
    EXPECT_EQ(tvk::ClassifyChunk(narrow.data(), narrow.size()), ChunkForm::Narrow);

    // make(3)(2) gives 2 * 3 + 0.5 = 6.5, the length of "hello" = 5, and t[2] = true.
    for (const auto& bytes : {Bytes(kSource), native, narrow}) EXPECT_EQ(Run(bytes), "6.5,5,true");
}

TEST_F(ChunkLoaderTest, WideningANarrowChunkGivesTheNativeChunkByteForByte)
{
    // Stripping drops the source name and debug lists, so both full and empty forms of those parts
    // are widened.
    for (const bool strip : {false, true}) {
        const std::vector<uint8_t> native = CompileWithLuac(kSource, strip);
        ASSERT_FALSE(native.empty());
        const std::vector<uint8_t> narrow = NarrowChunk(native);
        std::vector<uint8_t> widened;
        std::string why;
        ASSERT_TRUE(tvk::VerifyChunk(narrow.data(), narrow.size(), &widened, why)) << why;
        EXPECT_EQ(widened, native);
        // With a null output pointer the chunk is checked without asking for a widened copy.
        ASSERT_TRUE(tvk::VerifyChunk(native.data(), native.size(), nullptr, why)) << why;
    }
}

TEST_F(ChunkLoaderTest, EveryTruncationOfAChunkFailsCleanly)
{
    const std::vector<uint8_t> native = CompileWithLuac(kSource);
    ASSERT_FALSE(native.empty());
    for (const auto& chunk : {native, NarrowChunk(native)}) {
        // Starts at 1 because with no bytes at all there is no chunk signature left, and stops one
        // byte short of the whole chunk.
        for (size_t length = 1; length < chunk.size(); ++length) {
            std::vector<uint8_t> cut(chunk.begin(), chunk.begin() + std::ptrdiff_t(length));
            const std::string result = Run(cut, "@scripts\\t.lua");
            // rfind with position 0 is a "starts with" test. Lua's naming convention drops the
            // leading @ of a file name in messages.
            ASSERT_EQ(result.rfind("error: scripts\\t.lua: ", 0), 0u) << length << ": " << result;
            ASSERT_NE(result.find("in precompiled chunk"), std::string::npos) << result;
        }
    }
}

TEST_F(ChunkLoaderTest, MalformedChunksAreRefusedWithTheirReason)
{
    const std::vector<uint8_t> narrow = NarrowChunk(CompileWithLuac("return 'x', 1.5"));
    ASSERT_FALSE(narrow.empty());
    // Layout of the main function of that chunk: header (12), source name (4-byte size + bytes),
    // two line numbers, four bytes of counts and flags, then the code count.
    const size_t sourceSize = tvk::LoadLE32(narrow.data() + 12);
    // The 4 is the source name's size field, 8 the two line numbers, and the last 4 the
    // single-byte fields.
    const size_t codeCount = 12 + 4 + sourceSize + 8 + 4;
    // Skips the code count itself and then 4 bytes for each instruction: 4 instructions put the
    // constant count 20 bytes further on.
    const size_t constantCount = codeCount + 4 + 4 * tvk::LoadLE32(narrow.data() + codeCount);
    // Finding the two constants 'x' and 1.5 here proves the offsets right before any case relies
    // on them.
    ASSERT_EQ(tvk::LoadLE32(narrow.data() + constantCount), 2u);
    const size_t firstConstant = constantCount + 4;

    struct Case {
        const char* what;
        size_t offset;
        std::vector<uint8_t> bytes;
        const char* reason;
    };
    // Values are little-endian. A code count of 0xFFFFFFFF reads as -1, while 0x10000000 is
    // positive but asks for far more code than the chunk holds. In the last case the size of 'x'
    // drops from 2 to 1, so the string's last byte is the letter and not the zero.
    const Case cases[] = {
        {"signature", 1, {'X'}, "bad header"},
        {"version", 4, {0x52}, "bad header"},
        {"big-endian", 6, {0}, "bad header"},
        {"int size", 7, {8}, "bad header"},
        {"size_t width", 8, {2}, "bad header"},
        {"number size", 10, {4}, "bad header"},
        {"integral numbers", 11, {1}, "bad header"},
        {"source name longer than the chunk", 12, {0xFF, 0xFF, 0xFF, 0x7F}, "unexpected end"},
        {"negative code count", codeCount, {0xFF, 0xFF, 0xFF, 0xFF}, "bad integer"},
        {"code count beyond the chunk", codeCount, {0x00, 0x00, 0x00, 0x10}, "unexpected end"},
        {"unknown constant type", firstConstant, {7}, "bad constant"},
        {"string without terminator", firstConstant + 1, {1, 0, 0, 0}, "bad string"},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so only one field is wrong at a time.
        std::vector<uint8_t> bytes = narrow;
        std::copy(c.bytes.begin(), c.bytes.end(), bytes.begin() + std::ptrdiff_t(c.offset));
        EXPECT_EQ(Run(bytes), std::string("error: chunk: ") + c.reason + " in precompiled chunk") << c.what;
    }

    std::vector<uint8_t> trailing = narrow;
    trailing.push_back(0);
    EXPECT_EQ(Run(trailing), "error: chunk: trailing bytes in precompiled chunk");
    // The unedited chunk still runs, so the refusals above come from the edits alone.
    EXPECT_EQ(Run(narrow), "x,1.5");
}

TEST_F(ChunkLoaderTest, PrototypesNestedBeyondTheLibraryLimitAreRefused)
{
    // 201 levels of nested functions; luac itself refuses so deep a nesting, so the chunk is
    // assembled by repeating the prototype list of a one-level chunk.
    const std::vector<uint8_t> inner = NarrowChunk(CompileWithLuac("", true));
    ASSERT_FALSE(inner.empty());
    // A stripped empty main function: header, empty source name, lines, flags, one RETURN,
    // no constants, no prototypes, no debug information.
    const std::vector<uint8_t> header(inner.begin(), inner.begin() + 12);
    const std::vector<uint8_t> body(inner.begin() + 12, inner.end());
    // Four empty lists of 4 bytes each end the function, so the prototype count starts 16 bytes
    // from the end.
    const size_t protoCountAt = body.size() - 16;  // four counts after it: protos, lines, locals, upvalues
    ASSERT_EQ(tvk::LoadLE32(body.data() + protoCountAt), 0u);

    // Each level writes the function up to its prototype count, then a count of 1, so the next
    // function becomes its child. After the innermost whole body, each level is closed by 12 zero
    // bytes, its three empty debug counts. The header appears once, at the front.
    auto nest = [&](int depth) {
        std::vector<uint8_t> chunk = header;
        for (int level = 0; level < depth; ++level) {
            chunk.insert(chunk.end(), body.begin(), body.begin() + std::ptrdiff_t(protoCountAt));
            const uint8_t one[4] = {1, 0, 0, 0};
            chunk.insert(chunk.end(), one, one + 4);
        }
        chunk.insert(chunk.end(), body.begin(), body.end());
        for (int level = 0; level < depth; ++level) chunk.insert(chunk.end(), 12, 0);
        return chunk;
    };
    // The outermost function only returns and never calls its child, so a chunk that loads gives
    // no results.
    EXPECT_EQ(Run(nest(150)), "");
    EXPECT_EQ(Run(nest(201)), "error: chunk: code too deep in precompiled chunk");
}
