// The global script state: the store, the script table "state", and its part of the saved game.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <lua.hpp>

#include "foundation/CRC32.h"
#include "foundation/scStream.h"
#include "script/GlobalState.h"
#include "support/SavedPart.h"
#include "support/LuaEval.h"

using tvk::test::LoadPart;
using tvk::test::SavedPart;
using tvk::test::SavePart;

namespace {

// The store and a Lua state with the script table "state".
class GlobalStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        L = luaL_newstate();
        luaL_openlibs(L);
        // Register receives the Lua state and no store, yet scripts must end up in the fixture's
        // store. The tests prove the link by reading from C++ what a script wrote.
        GlobalState::Register(L);
    }
    // TearDown runs before the fixture's members are destroyed, so the Lua state closes while the
    // store still exists.
    void TearDown() override { lua_close(L); }

    std::string Eval(const std::string& code) { return tvk::test::EvalLua(L, code); }
    // The store is keyed by the CRC32 of the name. The result is null when no such variable is
    // defined.
    const GlobalVariable* Variable(const char* name) const { return store.Find(CalcStringCRC32(name)); }

    GlobalState store;
    lua_State* L = nullptr;
};

}  // namespace

TEST_F(GlobalStateTest, ScriptsReadAndWriteTheStoreThroughGAndM)
{
    struct Case {
        const char* code;
        const char* expected;
    };
    // The cases run in order on one store, and the checks after the loop rely on Score, Name and
    // Gone as left here. G and M reach the same variables: what one writes the other reads or
    // deletes. Numbers are kept as 32-bit floats, so 0.1 comes back close to Lua's double 0.1 but
    // not equal. A boolean index prints as (null) because Lua's C API has no string form for it.
    const Case cases[] = {
        {"state.G.Score = 5; return state.M.Score", "5"},
        {"state.M.Name = 'text'; return state.G.Name, state.M.Name", "text,text"},
        {"state.G.Flag = false; return state.G.Flag", "false"},
        {"state.G.Half = 0.1; return state.G.Half == 0.1, state.G.Half > 0.0999 and state.G.Half < 0.1001",
         "false,true"},
        {"return state.G.Nothing", "nil"},
        {"state.M.Gone = 1; state.G.Gone = nil; return state.M.Gone", "nil"},
        {"return select('#', state.Dump())", "0"},
        {"state.G.T = {}", "error: indexDispatcher: error - unsupported type (table)."},
        {"state.M.F = print", "error: indexDispatcher: error - unsupported type (function)."},
        {"return state.Foo", "error: Invalid param!"},
        {"state.Foo = 1", "error: Cannot create new index!"},
        {"state.G = 1", "error: Cannot create new index!"},
        {"return state[1]", "error: indexDispatcher: error - currently supported only string indexes (1)."},
        {"return state[true]", "error: indexDispatcher: error - currently supported only string indexes ((null))."},
        {"return state.G[2.5]", "error: indexDispatcher: error - currently supported only string indexes (2.5)."},
        {"state.M[1] = 'x'", "error: indexDispatcher: error - currently supported only string indexes (1)."},
    };
    for (const Case& c : cases) EXPECT_EQ(Eval(c.code), c.expected) << c.code;

    const GlobalVariable* score = Variable("Score");
    ASSERT_NE(score, nullptr);
    // Scripts have one number type, so even the whole number 5 is stored as a float.
    EXPECT_EQ(score->m_type, GlobalVariable::TYPE_FLOAT);
    EXPECT_EQ(score->m_scope, GlobalVariable::SCOPE_GLOBAL);
    int bits = 0;
    EXPECT_TRUE(store.GetValue("Score", bits));
    // Reading a float as an integer returns its bits unconverted: 5.0f is 0x40A00000, which is
    // 1084227584.
    EXPECT_EQ(bits, 1084227584);
    // The variable was written through state.M, and that decides its scope; reading it through
    // state.G did not change it.
    EXPECT_EQ(Variable("Name")->m_scope, GlobalVariable::SCOPE_MAP);
    EXPECT_EQ(Variable("Gone"), nullptr);
}

TEST_F(GlobalStateTest, AWorldResetDropsMapVariablesOnly)
{
    EXPECT_EQ(Eval("state.M.Flag = true; state.G.Keep = 'yes'"), "");
    store.SetMap("Level", 3);
    store.SetGlobal("LevelPart", 2);
    store.OnWorldReset();
    // Each name is read through the other table on purpose. The scope belongs to the variable, so
    // Flag is gone even when asked for through G, and Keep is still found through M.
    EXPECT_EQ(Eval("return state.G.Flag, state.M.Keep"), "nil,yes");
    EXPECT_FALSE(store.IsDefined("Level"));
    int part = 0;
    EXPECT_TRUE(store.GetValue("LevelPart", part));
    EXPECT_EQ(part, 2);
    // Unlike the world reset, Clear also drops the global variables.
    store.Clear();
    EXPECT_EQ(store.GetCount(), 0u);
}

TEST_F(GlobalStateTest, TypedAccessReadsTheStoredBits)
{
    store.SetGlobal("A", "x");
    // Setting a name again with another type replaces both value and type.
    store.SetGlobal("A", 3);
    EXPECT_EQ(Variable("A")->m_type, GlobalVariable::TYPE_INT);
    char buffer[8] = "unused";
    // A text read of an integer fails and leaves the caller's buffer untouched.
    EXPECT_FALSE(store.GetValue("A", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "unused");
    float f = 1.0f;
    EXPECT_TRUE(store.GetValue("A", f));
    int i = 0;
    // The float holds the bit pattern of the integer 3, not the value 3.0, so the bits are copied
    // back and compared as an integer.
    std::memcpy(&i, &f, sizeof f);
    EXPECT_EQ(i, 3);

    store.SetMap("B", true);
    bool b = false;
    EXPECT_TRUE(store.GetValue("B", b));
    EXPECT_TRUE(b);
    // For a missing name the bool and int reads return false and also clear the output: b was true
    // and i was 3 before these calls.
    EXPECT_FALSE(store.GetValue("Missing", b));
    EXPECT_FALSE(b);
    EXPECT_FALSE(store.GetValue("Missing", i));
    EXPECT_EQ(i, 0);

    store.SetMap("objID", "abcdef");
    char small[3];
    EXPECT_TRUE(store.GetValue("objID", small, sizeof small));
    // A text longer than the buffer is cut without a terminating zero, so the string must be built
    // with an explicit length.
    EXPECT_EQ(std::string(small, 3), "abc");
    char wide[10];
    // Filling with 'x' makes the padding visible: six characters are copied and the remaining four
    // bytes must be zeroed.
    std::memset(wide, 'x', sizeof wide);
    EXPECT_TRUE(store.GetValue("objID", wide, sizeof wide));
    EXPECT_EQ(std::string(wide, sizeof wide), std::string("abcdef\0\0\0\0", 10));
    EXPECT_FALSE(store.GetValue("objID", i));

    store.DeleteVariable("objID");
    // Deleting a name that is already gone must do nothing.
    store.DeleteVariable("objID");
    EXPECT_FALSE(store.IsDefined("objID"));
}

namespace {

// Saving changes the store it is given: SaveState also raises checkpointCount in it.
SavedPart Save(GlobalState& store)
{
    bool ok = false;
    SavedPart part = SavePart([&](scStream& stream) { return store.SaveState(stream); }, &ok);
    EXPECT_TRUE(ok);
    return part;
}

// The bytes are passed apart from the saved part, so that a test can pair damaged data with the
// intact string table.
bool Load(GlobalState& store, const SavedPart& part, const std::vector<uint8_t>& data)
{
    return LoadPart(part, data, [&](scStream& stream) { return store.LoadState(stream); });
}

}  // namespace

TEST_F(GlobalStateTest, EverySaveCountsItselfInTheStore)
{
    SavedPart first = Save(store);
    int count = 0;
    EXPECT_TRUE(store.GetValue("checkpointCount", count));
    EXPECT_EQ(count, 1);
    // Four bytes for the number of variables, then one integer record of 17 bytes.
    EXPECT_EQ(first.data.size(), 4u + 17u);
    Save(store);
    EXPECT_TRUE(store.GetValue("checkpointCount", count));
    EXPECT_EQ(count, 2);

    // The live count is 2 by now. Clearing it first shows that the 1 read below comes from the
    // save, which therefore already contains its own checkpoint.
    store.Clear();
    ASSERT_TRUE(Load(store, first, first.data));
    EXPECT_TRUE(store.GetValue("checkpointCount", count));
    EXPECT_EQ(count, 1);
    EXPECT_EQ(Variable("checkpointCount")->m_scope, GlobalVariable::SCOPE_MAP);
}

TEST_F(GlobalStateTest, TheStoreRoundTripsThroughSaveAndLoad)
{
    store.SetGlobal("G.bool", true);
    store.SetGlobal("G.int", -7);
    store.SetGlobal("G.float", 2.5f);
    store.SetGlobal("G.text", "global text");
    store.SetMap("M.bool", false);
    store.SetMap("M.int", 1 << 30);
    store.SetMap("M.text", "");
    store.SetMap("M.same", "global text");
    const SavedPart saved = Save(store);

    GlobalState copy;
    // Present only before the load, to show that loading replaces the contents and does not merge
    // into them.
    copy.SetGlobal("Stale", 1);
    ASSERT_TRUE(Load(copy, saved, saved.data));
    EXPECT_FALSE(copy.IsDefined("Stale"));
    ASSERT_EQ(copy.GetCount(), store.GetCount());
    for (auto name : {"G.bool", "G.int", "G.float", "G.text", "M.bool", "M.int", "M.text", "M.same", "checkpointCount"}) {
        const GlobalVariable* a = store.Find(CalcStringCRC32(name));
        const GlobalVariable* b = copy.Find(CalcStringCRC32(name));
        ASSERT_TRUE(a && b) << name;
        EXPECT_EQ(a->m_type, b->m_type) << name;
        EXPECT_EQ(a->m_scope, b->m_scope) << name;
        // Texts are compared by content because the two stores may keep them at different
        // addresses; the other types are compared as raw bits.
        if (a->m_type == GlobalVariable::TYPE_TEXT) EXPECT_STREQ(a->m_value.text, b->m_value.text) << name;
        else EXPECT_EQ(a->m_value.bits, b->m_value.bits) << name;
    }
    // The text is stored once in the stream's string table.
    EXPECT_EQ(std::set<std::string>(saved.strings.begin(), saved.strings.end()),
              (std::set<std::string>{"global text", ""}));
    // The set comparison above would hide a duplicate. G.text and M.same share one entry, so the
    // table holds exactly two strings.
    EXPECT_EQ(saved.strings.size(), 2u);
}

TEST_F(GlobalStateTest, DamagedSavesFailTheLoad)
{
    store.SetGlobal("Name", "text");
    const SavedPart saved = Save(store);
    // The count, then a text variable (14 bytes) and an integer (17 bytes), in hash order.
    ASSERT_EQ(saved.data.size(), 4u + 14u + 17u);
    // Tries each shorter length from 0 to 34 bytes, so a save cut inside the count, a record or
    // between records has to fail.
    for (size_t length = 0; length < saved.data.size(); ++length) {
        GlobalState target;
        EXPECT_FALSE(Load(target, saved, std::vector<uint8_t>(saved.data.begin(), saved.data.begin() + std::ptrdiff_t(length))))
            << length;
    }
    // Records lie in hash order, so the text record starts at 4 if its hash is the smaller one, or
    // at 4 + 17 = 21 behind the integer record.
    const bool textFirst = CalcStringCRC32("Name") < CalcStringCRC32("checkpointCount");
    const size_t text = textFirst ? 4 : 4 + 17;
    struct Case {
        const char* what;
        size_t offset;
        uint8_t value;
    };
    // Offsets follow the layout: offset 3 is the high byte of the count, and within the text
    // record the type starts at 4, the scope at 8 and the string index at 12. Index 7 is out of
    // range because the table holds a single string.
    const Case cases[] = {
        {"negative count", 3, 0xFF},
        {"unknown type", text + 4, 9},
        {"type with high bits", text + 7, 0x80},
        {"unknown scope", text + 8, 2},
        {"text not in the string table", text + 12, 7},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = saved.data;
        bytes[c.offset] = c.value;
        GlobalState target;
        EXPECT_FALSE(Load(target, saved, bytes)) << c.what;
    }
}
