// Script files read from a game archive made by tvk-pack, in each form a ".luo" file may take.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "files/FileObject.h"
#include "script/luaScriptFile.h"
#include "script/luaScriptManager.h"
#include "support/FileRoots.h"
#include "support/LuaChunks.h"
#include "support/ScriptFixture.h"
#include "support/ToolRunner.h"

namespace {

// Returns its function table, as require expects. For the argument 21 used below, describe doubles
// the number and gives "t.lua says 42".
const char* const kModule = R"(
local M = {}
function M.describe(n) return string.format('t.lua says %d', n * 2) end
return M
)";

}  // namespace

TEST(ScriptArchive, RequireLoadsTheCompiledFileFromAnArchiveInEveryForm)
{
    const std::vector<uint8_t> native = tvk::test::CompileWithLuac(kModule);
    ASSERT_FALSE(native.empty()) << "luac5.1 is needed";
    struct Form {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // The same module in three forms. Each is packed under the .luo name, so the reader has to
    // tell them apart by content and not by extension.
    const Form forms[] = {
        {"text", std::vector<uint8_t>(kModule, kModule + std::strlen(kModule))},
        {"native chunk", native},
        {"4-byte size_t chunk", tvk::test::NarrowChunk(native)},
    };
    for (const Form& form : forms) {
        SCOPED_TRACE(form.name);
        // New folders for each form, so that an archive from the previous round cannot answer for
        // this one.
        tvk::test::FileRoots roots;
        tvk::test::TempDir sources;
        sources.write("scripts/t.luo", form.bytes);
        ASSERT_EQ(tvk::test::RunBuiltTool("tvk-pack", {"pack", sources.path().string(),
                                                       (roots.data().path() / "01.tvk").string()}),
                  0);
        ASSERT_EQ(FileObject::AddFileLibrary("01.tvk", 0), 1);

        // Asked for as .lua, packed as .luo: the change of extension also applies inside an
        // archive.
        std::unique_ptr<luaScriptFile> file = luaScriptFile::CreateLoaded("scripts\\t.lua", 1);
        ASSERT_TRUE(file);
        // The buffer keeps the packed bytes as they are, even for the narrow chunk; any conversion
        // has to happen later, when Lua loads it.
        EXPECT_EQ(std::vector<uint8_t>(file->GetBuffer(), file->GetBuffer() + file->GetBufferSize()), form.bytes);

        tvk::test::ScriptRuntime runtime;
        runtime.files().ReadFromDisk(true);
        EXPECT_EQ(runtime.Eval("return require('scripts.t').describe(21)"), "t.lua says 42");
        // Dots in the module name became backslashes, and the first pattern matched, so init.lua
        // was not requested.
        EXPECT_EQ(runtime.files().loadRequests(), std::vector<std::string>{"scripts\\t.lua"});
        EXPECT_EQ(runtime.Eval("return pcall(require, 'scripts.missing')"),
                  "false,module 'scripts.missing' not found:\n\tno file 'scripts\\missing.lua'\n\tno file "
                  "'scripts\\missing\\init.lua'");
    }
}
