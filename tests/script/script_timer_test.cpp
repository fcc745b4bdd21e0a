// Script timers: firing order and timing, handlers in shared tables, scripts destroyed with
// timers pending, and the timers' part of the saved game.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "foundation/scStream.h"
#include "script/ScriptOwnerHooks.h"
#include "script/luaScript.h"
#include "script/luaScriptManager.h"
#include "script/luaTimer.h"
#include "support/SavedPart.h"
#include "support/ScriptFixture.h"

using tvk::test::LoadPart;
using tvk::test::SavedPart;
using tvk::test::SavePart;
using tvk::test::ScriptRuntime;

namespace {

// Owners with object ids, as the object layer names them in saved games.
std::map<uint32_t, void*> g_objects;

// Searches the map by value, since its key is the id. An owner that is not listed gets kNone32.
uint32_t IdOf(const void* owner)
{
    for (const auto& [id, object] : g_objects)
        if (object == owner) return id;
    return tvk::kNone32;
}

// Null stands for an id whose object no longer exists. Erasing an entry from the map is how a test
// makes an object disappear between saving and loading.
void* ObjectOf(uint32_t id)
{
    auto it = g_objects.find(id);
    return it == g_objects.end() ? nullptr : it->second;
}

// Native functions registered with Lua cannot carry a runtime with them, so they reach it through
// this pointer, which is valid from SetUp to TearDown.
ScriptRuntime* g_timer_runtime = nullptr;

int DestroyTimerScriptOf(lua_State* L)
{
    luaScriptManager& manager = g_timer_runtime->manager();
    manager.destroyScript(manager.getScript(lua_touserdata(L, 1)));
    return 0;
}

// Scripts for up to three owners start timers, Advance moves the time on, and the handlers note
// their calls in the shared list Fired. Since all scripts write to one list, its order is the
// firing order across scripts. The hooks translate between owners and ids 101 to 103 for saving
// and loading.
class TimerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_timer_runtime = &runtime;
        g_objects = {{101, &owners[0]}, {102, &owners[1]}, {103, &owners[2]}};
        tvk::ScriptOwnerHooks hooks;
        hooks.idOf = &IdOf;
        hooks.ownerOf = &ObjectOf;
        tvk::SetScriptOwnerHooks(hooks);
        lua_register(runtime.state(), "DestroyTimerScriptOf", &DestroyTimerScriptOf);
        runtime.Eval("Fired = {}");
    }
    // The hooks and the pointer outlive the fixture, so they are reset before the runtime is
    // destroyed.
    void TearDown() override
    {
        tvk::SetScriptOwnerHooks({});
        g_timer_runtime = nullptr;
    }

    // A script for owner i whose handlers record "<tag>.<event>" in the shared list Fired.
    luaScript* Make(int i, const char* tag, const char* extra = "")
    {
        luaScript* script = runtime.MakeScript(&owners[i]);
        lua_pushlightuserdata(script->getThread(), &owners[i]);
        lua_setglobal(script->getThread(), "me");
        // The __index function makes a recording handler for any event name that Event lacks.
        // Handlers defined in extra are stored in the table itself and take precedence, so they
        // record nothing unless they do it themselves.
        const std::string code = std::string("Tag = '") + tag + "'\n" +
                                 "setmetatable(Event, { __index = function(t, name) return function(self, object) "
                                 "table.insert(Fired, Tag .. '.' .. name) end end })\n" +
                                 extra;
        // ASSERT_EQ cannot be used in a function that returns a value, so a failure here is
        // recorded and the function goes on.
        EXPECT_EQ(script->runString(code.c_str()), 0);
        return script;
    }

    // Reading empties the list, so each check sees what fired since the one before. The handlers
    // look Fired up anew at each call and thus find the new table.
    std::string Fired() { return runtime.Eval("local s = table.concat(Fired, ' '); Fired = {}; return s"); }
    void Advance(float dt) { runtime.manager().advanceTime(dt); }
    luaTimer& timer() { return *runtime.manager().getTimer(); }

    ScriptRuntime runtime;
    int owners[3] = {};
};

}  // namespace

TEST_F(TimerTest, TimersFireOnceTheirTimeIsStrictlyPast)
{
    luaScript* a = Make(0, "a");
    ASSERT_EQ(a->runString("timer:Wait(0, 'Zero'); timer:Wait(-1, 'Negative'); timer:Wait(0.25, 'Later')"), 0);
    // No time passes in this step. A wait of 0 is reached but not exceeded, while one of -1 is
    // already past.
    Advance(0.0f);
    EXPECT_EQ(Fired(), "a.Negative");
    Advance(0.125f);
    EXPECT_EQ(Fired(), "a.Zero");
    // The two steps of 0.125 add up to exactly 0.25 in binary floating point, so 'Later' is
    // reached but not yet past. The next 0.001 carries it over.
    Advance(0.125f);
    EXPECT_EQ(Fired(), "");
    Advance(0.001f);
    EXPECT_EQ(Fired(), "a.Later");
    EXPECT_EQ(timer().GetCount(), 0);
}

TEST_F(TimerTest, ScriptsNeitherSeeNorChangeTheEngineLookupsBehindTheirTimers)
{
    luaScript* a = Make(0, "a");
    Make(1, "b");
    // Every value a script can reach from its globals: light userdata there could only be the
    // engine's own lookups.
    const char* scan = R"(
        local found, seen = 0, {}
        local function walk(t)
            if seen[t] then return end
            seen[t] = true
            for k, v in next, t do
                if type(k) == 'userdata' and getmetatable(k) == nil then found = found + 1 end
                if type(k) == 'table' then walk(k) end
                if type(v) == 'table' then walk(v) end
            end
        end
        walk(_G); walk(getfenv(0))
        return found)";
    // The walk uses next, which goes through the raw entries of a table without asking its
    // metatable, and the seen table keeps it from looping where tables refer to each other.
    EXPECT_EQ(runtime.Eval(a, scan), "0");
    // A script that tries to point its thread at another script, or to drop its entry, changes
    // nothing the engine relies on: its timer still fires its own handler.
    ASSERT_EQ(a->runString(R"(
        for _, t in ipairs({_G, getfenv(0)}) do
            for k in next, t do
                if type(k) == 'userdata' then rawset(t, k, me) end
            end
        end
        timer:Wait(0, 'Mine'))"),
              0);
    Advance(1.0f);
    EXPECT_EQ(Fired(), "a.Mine");
}

TEST_F(TimerTest, TimersExpiringTogetherFireInTheOrderTheyWereStarted)
{
    luaScript* a = Make(0, "a");
    luaScript* b = Make(1, "b");
    ASSERT_EQ(a->runString("timer:Wait(0.5, 'First')"), 0);
    ASSERT_EQ(b->runString("timer:Wait(0.2, 'Second')"), 0);
    // By waiting time the order would be Second, Third, First. All three expire in the same
    // advance, and the order in which they were started decides.
    ASSERT_EQ(a->runString("timer:Wait(0.3, 'Third'); timer:Wait(5, 'Much later')"), 0);
    Advance(1.0f);
    EXPECT_EQ(Fired(), "a.First b.Second a.Third");
    EXPECT_EQ(timer().GetCount(), 1);
}

TEST_F(TimerTest, ATimerStartedByAHandlerFiresOnTheNextAdvance)
{
    // Again is a real handler that starts a new timer while timers are being fired. Even with a
    // wait of 0 the new one is left for the next advance, otherwise a handler that restarts itself
    // could keep one advance going forever.
    luaScript* a = Make(0, "a", "function Event:Again() table.insert(Fired, 'again'); timer:Wait(0, 'Next') end");
    ASSERT_EQ(a->runString("timer:Wait(0, 'Again')"), 0);
    Advance(1.0f);
    EXPECT_EQ(Fired(), "again");
    Advance(1.0f);
    EXPECT_EQ(Fired(), "a.Next");
}

TEST_F(TimerTest, ATableNameCallsTheHandlerOfThatSharedTable)
{
    luaScript* a = Make(0, "a");
    runtime.Eval("T = { Event = { X = function(self, object) Received = { self, object, n = select('#', self, object) } end } }");
    ASSERT_EQ(a->runString("timer:Wait(1, 'X', 'T')"), 0);
    Advance(2.0f);
    // The script's own Event would have recorded a.X. The empty list shows that only the handler
    // in T was called.
    EXPECT_EQ(Fired(), "");
    // Read through script a because me exists in its environment. Received was written by a
    // function from the shared globals, which a can see as well.
    EXPECT_EQ(runtime.Eval(a, "return Received[1] == me, Received[2], Received.n"), "true,nil,2");
}

TEST_F(TimerTest, WaitChecksItsArguments)
{
    luaScript* a = Make(0, "a");
    struct Case {
        const char* code;
        const char* expected;
    };
    const std::string wrong = "error: timer:Wait: Wrong params! Expected Number and String!";
    // 256 characters are one too many for an event name, while the last row below shows that 255
    // are accepted.
    const std::string tooLong = "timer:Wait(1, string.rep('e', 256))";
    // The strings behind the c_str() pointers must outlive this table. The last two rows show what
    // is tolerated: a number given as text, a number as the event name, and a third argument of
    // the wrong type, which counts as no table name.
    const Case cases[] = {
        {"timer:Wait('soon', 'X')", wrong.c_str()},
        {"timer:Wait(1)", wrong.c_str()},
        {"timer:Wait(1, {})", wrong.c_str()},
        {tooLong.c_str(), wrong.c_str()},
        {"timer:Wait(1, 'X', string.rep('t', 64))", wrong.c_str()},
        {"timer:Wait('0.5', 7)", ""},
        {"timer:Wait(1, string.rep('e', 255), {})", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(runtime.Eval(a, c.code), c.expected) << c.code;
    // Two timers from seven rows means that the refused calls started nothing.
    ASSERT_EQ(timer().GetCount(), 2);
    EXPECT_STREQ(timer().GetEntry(0)->eventName, "7");
    EXPECT_FLOAT_EQ(timer().GetEntry(0)->remaining, 0.5f);
    EXPECT_STREQ(timer().GetEntry(1)->tableName, "");
}

TEST_F(TimerTest, ATimerStartedOutsideAnyScriptNeverFires)
{
    runtime.Eval("timer:Wait(0, 'Orphan')");
    ASSERT_EQ(timer().GetCount(), 1);
    Advance(1.0f);
    EXPECT_EQ(Fired(), "");
    // The timer stays in the list although its time is past, because there is no script it could
    // be fired for.
    EXPECT_EQ(timer().GetCount(), 1);
}

TEST_F(TimerTest, TimersOfADestroyedScriptNeverFire)
{
    luaScript* a = Make(0, "a");
    luaScript* b = Make(1, "b");
    luaScript* c = Make(2, "c", "function Event:Kill() DestroyTimerScriptOf(victim) end");
    lua_pushlightuserdata(c->getThread(), &owners[1]);
    lua_setglobal(c->getThread(), "victim");
    ASSERT_EQ(a->runString("timer:Wait(0, 'One')"), 0);
    ASSERT_EQ(b->runString("timer:Wait(0, 'Early'); timer:Wait(0, 'Two')"), 0);
    runtime.manager().destroyScript(a);
    // Destroying a takes its one timer out of the list at once, and the two of b stay in their
    // order.
    EXPECT_EQ(timer().GetCount(), 2);
    Advance(1.0f);
    EXPECT_EQ(Fired(), "b.Early b.Two");

    // Destroyed by another script's handler in the middle of a walk.
    runtime.manager().destroyScript(b);
    b = Make(1, "b");
    // Started before the timers of b, so that Kill runs first and the timer behind it in the same
    // walk belongs to a script that is gone.
    ASSERT_EQ(c->runString("timer:Wait(0, 'Kill')"), 0);
    ASSERT_EQ(b->runString("timer:Wait(0, 'AfterKill'); timer:Wait(3, 'Much later')"), 0);
    Advance(1.0f);
    EXPECT_EQ(Fired(), "");
    // The timer that still had three seconds to run went with its script too, not just the one
    // that was due.
    EXPECT_EQ(timer().GetCount(), 0);

    // Destroyed by its own handler, with more of its timers due in the same walk.
    luaScript* d = Make(0, "d", "function Event:Suicide() DestroyTimerScriptOf(me) end");
    ASSERT_EQ(d->runString("timer:Wait(0, 'Suicide'); timer:Wait(0, 'Ghost'); timer:Wait(0, 'Wait', 'T')"), 0);
    ASSERT_EQ(c->runString("timer:Wait(0, 'Other')"), 0);
    Advance(1.0f);
    // The walk goes on past the removed entries: the timer of c was started after them and still
    // fires.
    EXPECT_EQ(Fired(), "c.Other");
    EXPECT_EQ(timer().GetCount(), 0);
    EXPECT_EQ(runtime.manager().getScript(&owners[0]), nullptr);
}

TEST_F(TimerTest, ClearingTimersInsideAHandlerStopsTheWalk)
{
    luaScript* a = Make(0, "a", "function Event:Clear() ClearTimers() end");
    // A lambda without captures converts to the plain function pointer Lua needs. It drops all
    // timers while the manager is still walking through them, so the walk may not go on to
    // 'Cleared'.
    lua_register(runtime.state(), "ClearTimers", [](lua_State*) {
        g_timer_runtime->manager().initialize();
        return 0;
    });
    ASSERT_EQ(a->runString("timer:Wait(0, 'Clear'); timer:Wait(0, 'Cleared')"), 0);
    Advance(1.0f);
    EXPECT_EQ(Fired(), "");
    EXPECT_EQ(timer().GetCount(), 0);
}

namespace {

SavedPart Save(luaScriptManager& manager)
{
    bool ok = false;
    SavedPart part = SavePart([&](scStream& stream) { return manager.SaveState(stream); }, &ok);
    EXPECT_TRUE(ok);
    return part;
}

// The bytes are passed apart from the saved part, so a test can load shortened or changed ones
// together with everything else that was saved.
bool Load(luaScriptManager& manager, const SavedPart& part, const std::vector<uint8_t>& data)
{
    return LoadPart(part, data, [&](scStream& stream) { return manager.LoadState(stream); });
}

}  // namespace

TEST_F(TimerTest, PendingTimersSurviveSaveAndLoad)
{
    // Without timers the state is a count of zero, written in four bytes.
    EXPECT_EQ(Save(runtime.manager()).data, (std::vector<uint8_t>{0, 0, 0, 0}));

    luaScript* a = Make(0, "a");
    luaScript* b = Make(1, "b");
    Make(2, "c");
    runtime.Eval("T = { Event = { Tabled = function() table.insert(Fired, 'T.Tabled') end } }");
    ASSERT_EQ(a->runString("timer:Wait(0.5, 'First'); timer:Wait(1.5, 'Tabled', 'T')"), 0);
    ASSERT_EQ(b->runString("timer:Wait(0.25, 'Second'); timer:Wait(0.75, 'First')"), 0);
    // The save is taken after 0.125, so it must hold the time that remains and not the original
    // wait: 0.375 for 'First' of script a and 1.375 for 'Tabled'.
    Advance(0.125f);
    const SavedPart saved = Save(runtime.manager());

    Advance(10.0f);
    EXPECT_EQ(Fired(), "a.First T.Tabled b.Second b.First");

    // The object of script b is gone when the game is loaded: its timers go with it.
    g_objects.erase(102);
    ASSERT_TRUE(Load(runtime.manager(), saved, saved.data));
    EXPECT_EQ(timer().GetCount(), 2);
    // This brings 'First' to exactly zero, which does not fire yet. Had the full wait of 0.5 been
    // saved, the extra 0.001 below would not be enough either.
    Advance(0.375f);
    EXPECT_EQ(Fired(), "");
    Advance(0.001f);
    EXPECT_EQ(Fired(), "a.First");
    // 'Tabled' has 1.375 - 0.376 = 0.999 left, so one more second fires it and shows that the
    // table name was restored.
    Advance(1.0f);
    EXPECT_EQ(Fired(), "T.Tabled");
}

TEST_F(TimerTest, DamagedTimerSavesFailTheLoad)
{
    luaScript* a = Make(0, "a");
    ASSERT_EQ(a->runString("timer:Wait(1, 'One', 'T'); timer:Wait(2, 'Two')"), 0);
    const SavedPart saved = Save(runtime.manager());
    // Four bytes of count and ten for each timer. The offsets in the cases below depend on this
    // layout.
    ASSERT_EQ(saved.data.size(), 4u + 2 * 10u);

    // Every shorter length from 0 to 23 is tried, so a cut inside the count, inside a timer and
    // between two timers must all fail.
    for (size_t length = 0; length < saved.data.size(); ++length) {
        std::vector<uint8_t> cut(saved.data.begin(), saved.data.begin() + std::ptrdiff_t(length));
        EXPECT_FALSE(Load(runtime.manager(), saved, cut)) << length;
    }
    struct Case {
        const char* what;
        size_t offset;
        uint8_t value;
    };
    // Offset 3 is the highest byte of the count, and 0x80 there sets its sign. The first timer
    // starts at offset 4, so 12 and 13 are its last two bytes, which refer to the event name and
    // the table name.
    const Case cases[] = {
        {"negative count", 3, 0x80},
        {"event name not in the string table", 12, 99},
        {"table name not in the string table", 13, 99},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = saved.data;
        bytes[c.offset] = c.value;
        EXPECT_FALSE(Load(runtime.manager(), saved, bytes)) << c.what;
    }
    ASSERT_TRUE(Load(runtime.manager(), saved, saved.data));
    // Exactly two timers after the good load, so the failed attempts before it left none behind.
    EXPECT_EQ(timer().GetCount(), 2);
}
