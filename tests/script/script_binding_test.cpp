// The class binding seen from scripts: member lookup along the parent chain, properties and
// constants, the exact misuse messages, casts, class checks on every userdata, and objects that
// die while scripts hold them.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <new>
#include <string>

#include "script/ScriptBinding.h"
#include "script/StaticRegistrations.h"
#include "support/ScriptCases.h"
#include "support/ScriptTestClasses.h"

namespace tvk::test {
namespace {

// Each test gets its own ScriptTestState, and with it a separate Lua state and world. Two things
// outlive a test, the static behind TB_CONSTANT and the script owner resolver, and the tests that
// change them put them back at their end.
class ScriptBindingTest : public ::testing::Test {
protected:
    ScriptTestState state;
};

// Each case holds a chunk, whether it should succeed, and the exact text of its results or its
// error. Scripts depend on these messages as much as on the values, so a change in wording counts
// as a failure.
TEST_F(ScriptBindingTest, ScriptsSeeMembersConstantsAndMessagesAsDeclared)
{
    // A few cases need a second look. Method converts the string '12' into a number property,
    // whereas an argument of the wrong type raises the function's own message. The name 'Na\0me'
    // is reported as "Na" because the message ends at the first zero byte. Casting to a base gives
    // a different userdata, so own members are no longer shadowed: a leaf cast to TestBase answers
    // "base", and casting it back answers "leaf".
    static const ScriptCase kCases[] = {
        // Own members shadow the parent's; the rest of the chain stays reachable.
        {"local o = testworld:Make('leaf') return o:Name(), o:MiddleOnly(), o.value, o.TB_CONSTANT, o.LEAF_CONSTANT",
         true, "leaf, middle only, 0, 7, 42"},
        {"return testworld:Make('middle'):Name(), testworld:Make('base'):Name()", true, "middle, base"},
        {"local o = testworld:Make('leaf') o:Method(3, 2.5, 'x') o.value = '12' return o.value", true, "12"},
        {"local o = testworld:Make('base') o.writeonly = 5 return o.readonly", true, "read only"},
        // Constants and methods through the class table; a property needs an object.
        {"return TestLeaf.LEAF_CONSTANT, TestLeaf.TB_CONSTANT, TestBase.TB_CONSTANT", true, "42, 7, 7"},
        {"return type(TestBase.Method), type(TestLeaf.Name)", true, "function, function"},
        {"return TestBase.value", false, "bad argument #1 to '?' (TestBase expected, got table)"},
        // "new" exists only in the class tables of value classes.
        {"return TestBase.new", false, "indexDispatcher: error - unknown index (new)."},
        {"return VECTOR3:new(1, 2, 3).new", false, "indexDispatcher: error - unknown index (new)."},
        {"return type(VECTOR3.new), type(rawget(VECTOR3, 'new'))", true, "function, function"},
        // Unknown, protected and non-string members.
        {"return testworld:Make('leaf').missing", false, "indexDispatcher: error - unknown index (missing)."},
        {"testworld:Make('leaf').missing = 1", false, "indexDispatcher: error - unknown index (missing)."},
        {"testworld:Make('leaf').Name = 1", false, "indexDispatcher: error - unknown index (Name)."},
        {"testworld:Make('leaf').TB_CONSTANT = 1", false, "indexDispatcher: error - unknown index (TB_CONSTANT)."},
        {"TestBase.extra = 1", false, "indexDispatcher: error - unknown index (extra)."},
        {"return testworld:Make('base').writeonly", false,
         "property: error - there is read protection for the property (writeonly)."},
        {"testworld:Make('base').readonly = 1", false,
         "property: error - there is write protection for the property (readonly)."},
        {"return TestWriteOnly.secret", false, "indexDispatcher: error - unknown index (secret)."},
        {"return testworld:Make('base')[1]", false,
         "indexDispatcher: error - currently supported only string indexes (1)."},
        {"return testworld:Make('base')[true]", false,
         "indexDispatcher: error - currently supported only string indexes ((null))."},
        {"testworld:Make('base')[2.5] = 1", false,
         "indexDispatcher: error - currently supported only string indexes (2.5)."},
        {"return testworld:Make('base')['Na\\0me']", false, "indexDispatcher: error - unknown index (Na)."},
        // tostring: the class name, unless the class has its own operator.
        {"return tostring(testworld:Make('leaf')), tostring(TestBase)", true, "TestLeaf, TestBase"},
        {"return tostring(VECTOR3:new(1, 2, 3))", true, "VECTOR3{1.000, 2.000, 3.000}"},
        // Argument frames: counts, conversions and the bound function's own messages.
        {"return testworld:Make('base'):Echo(5, nil, 'z')", true, "3, 5"},
        {"return testworld:Make('base'):Echo()", true, "0, nil"},
        {"return testworld:Make('base'):Method(1, 'two', 3)", false,
         "TestBase:Method: Wrong Param! Expected (number, number, string)!"},
        {"return select('#', testworld:Make('base'):Twice())", true, "1"},
        {"local o = testworld:Make('base') return select('#', o:Range(500)), select(500, o:Range(500))", true,
         "500, 500"},
        {"return testworld:Make('base'):Echo(true, 1, 2)", true, "3, nil"},
        {"return testworld:Make('base'):Echo(12.5)", true, "1, 12.5"},
        // The receiver must be an object of the class.
        {"return TestBase.Name(5)", false, "bad argument #1 to 'Name' (TestBase expected, got number)"},
        {"local o = testworld:Make('base') return o.Name()", false,
         "bad argument #1 to 'Name' (TestBase expected, got no value)"},
        {"return TestBase:Name()", false, "calling 'Name' on bad self (TestBase expected, got table)"},
        // Userdata of another class, or not made by the binding, are refused.
        {"local b = testworld:Make('base') return b:Same(testworld:Make('other'))", false,
         "bad argument #1 to 'Same' (TestBase expected, got TestOther)"},
        {"local b = testworld:Make('base') return b:Same(VECTOR3:new(1, 2, 3))", false,
         "bad argument #1 to 'Same' (TestBase expected, got VECTOR3)"},
        {"local o = testworld:Make('other') return o.Poke(testworld:Make('leaf'))", false,
         "bad argument #1 to 'Poke' (TestOther expected, got TestLeaf)"},
        {"local b = testworld:Make('base') return b:Same(newproxy(true))", false,
         "bad argument #1 to 'Same' (TestBase expected, got userdata)"},
        {"local b = testworld:Make('leaf') return b:Same(b), b:Same(testworld:Make('leaf'))", true, "true, false"},
        {"return getmetatable(testworld:Make('base')) == TestBase", true, "true"},
        {"return pcall(setmetatable, TestBase, {})", true, "false, cannot change a protected metatable"},
        // Casts: up and down the bound chain, never across it.
        {"return TestBase:cast(testworld:Make('leaf')):Name()", true, "base"},
        {"return TestLeaf:cast(TestBase:cast(testworld:Make('leaf'))):Name()", true, "leaf"},
        {"local o = testworld:Make('leaf') return TestLeaf:cast(o) == o, TestBase:cast(o) == o", true, "true, false"},
        {"return TestBase:cast(5)", false, "TestBase: Attempt to cast nil value."},
        {"return TestBase:cast()", false, "TestBase: Attempt to cast nil value."},
        {"return TestBase.cast()", false, "TestBase: Attempt to cast nil value."},
        {"return TestBase:cast(newproxy(true))", false, "TestBase: Attempt to cast nil value."},
        {"return TestLeaf:cast(testworld:Make('middle'))", false,
         "TestLeaf: Attempt to cast class tvk::test::TestMiddle to class tvk::test::TestLeaf. It's not possible!"},
        {"return TestLeaf:cast(testworld:Make('unbound'))", false,
         "TestLeaf: Attempt to cast class tvk::test::TestUnbound to class tvk::test::TestLeaf. It's not possible!"},
        {"return TestMiddle:cast(testworld:Make('unbound'))", false,
         "TestMiddle: Attempt to cast class tvk::test::TestUnbound to class tvk::test::TestMiddle. It's not possible!"},
        {"return TestOther:cast(testworld:Make('leaf'))", false,
         "TestOther: Attempt to cast class tvk::test::TestLeaf to class tvk::test::TestOther. It's not possible!"},
        {"return VECTOR3:cast(testworld:Make('leaf'))", false,
         "VECTOR3: Attempt to cast class tvk::test::TestLeaf to struct VECTOR3. It's not possible!"},
        {"return TestBase:cast(VECTOR3:new(1, 2, 3))", false,
         "TestBase: Attempt to cast struct VECTOR3 to class tvk::test::TestBase. It's not possible!"},
        {"local v = VECTOR3:new(1, 2, 3) return VECTOR3:cast(v) == v, rawequal(VECTOR3:cast(v), v)", true,
         "true, true"},
        {"return testworld:Make('leaf').cast == TestLeaf.cast", true, "true"},
        // A class whose bound parent sits at an offset inside it: members of every ancestor reach
        // the right part of the object, in both directions of a cast.
        {"local m = testworld:Make('mixed') m.value = 5 m:Method(2, 3, 'y') "
         "return m:Padding(), m.value, m:Name(), m:MiddleOnly(), TestBase:cast(m).value",
         true, "6, 5, middle, middle only, 5"},
        {"local m = testworld:Make('mixed') local b = TestBase:cast(m) b.value = 8 "
         "local back = TestMixed:cast(b) return rawequal(back, m), back:Padding(), back.value, b:Same(m)",
         true, "true, 6, 8, true"},
        // Without a script runtime, no script owns the running code.
        {"return TestBase:this()", true, "nil"},
    };
    // The cases share one state, so they keep their objects in locals or temporaries and cannot
    // influence each other.
    ExpectScriptCases(state, kCases);
}

// Destroy deletes the C++ object while Lua still holds its userdata. Any use that needs the object
// must then raise an error naming the class of the dead userdata, whether it is the receiver, an
// argument or the source of a cast.
TEST_F(ScriptBindingTest, ObjectsDeletedByTheEngineRaiseInsteadOfDangling)
{
    // The position cases cover a userdata that points inside another object. Writing p.x = 5 shows
    // in o.position.x, so p is a view and not a copy, and it has to become invalid together with
    // its owner. In the last case a.LEAF_CONSTANT still gives 42 after the deletion, since
    // constants come from the class.
    static const ScriptCase kCases[] = {
        {"local o = testworld:Make('leaf') testworld:Destroy(o) return o:Name()", false,
         "TestLeaf: Attempt to use a deleted object."},
        {"local o = testworld:Make('leaf') local name = o.Name testworld:Destroy(o) return name(o)", false,
         "TestLeaf: Attempt to use a deleted object."},
        {"local o = testworld:Make('base') testworld:Destroy(o) o.value = 3", false,
         "TestBase: Attempt to use a deleted object."},
        {"local o = testworld:Make('base') testworld:Destroy(o) return o.value", false,
         "TestBase: Attempt to use a deleted object."},
        {"local o = testworld:Make('leaf') testworld:Destroy(o) return TestBase:cast(o)", false,
         "TestLeaf: Attempt to use a deleted object."},
        {"local a, b = testworld:Make('base'), testworld:Make('base') testworld:Destroy(b) return a:Same(b)", false,
         "TestBase: Attempt to use a deleted object."},
        {"local o = testworld:Make('other') testworld:Destroy(o) return o:Poke()", false,
         "TestOther: Attempt to use a deleted object."},
        // A value viewing part of an object lives and dies with it.
        {"local o = testworld:Make('base') local p = o.position p.x = 5 return o.position.x, p.y", true, "5, 2"},
        {"local o = testworld:Make('base') local p = o.position testworld:Destroy(o) return p.x", false,
         "VECTOR3: Attempt to use a deleted object."},
        {"local o = testworld:Make('base') local p = o.position testworld:Destroy(o) return p + p", false,
         "VECTOR3: Attempt to use a deleted object."},
        {"local o = testworld:Make('base') local p = o.position testworld:Destroy(o) return VECTOR3:new(p)", false,
         "VECTOR3: Attempt to use a deleted object."},
        // Deleting does not disturb other objects, and constants need no object.
        {"local a, b = testworld:Make('leaf'), testworld:Make('leaf') testworld:Destroy(a) return b:Name(), a.LEAF_CONSTANT",
         true, "leaf, 42"},
    };
    ExpectScriptCases(state, kCases);
}

TEST_F(ScriptBindingTest, AnObjectHasOneUserdataPerClassWhileLuaHoldsIt)
{
    lua_State* L = state.L();
    TestLeaf* leaf = state.world.MakeLeaf();
    // Push returns the stack index of the userdata, which is what the comparisons below use.
    const int first = ScriptBinding<TestLeaf>::Push(L, leaf, false);
    const int second = ScriptBinding<TestLeaf>::Push(L, leaf, false);
    // The same object pushed as its base class gets a second userdata, because the class decides
    // which members scripts see.
    const int asBase = ScriptBinding<TestBase>::Push(L, leaf, false);
    EXPECT_TRUE(lua_rawequal(L, first, second));
    EXPECT_FALSE(lua_rawequal(L, first, asBase));
    // A TestLeaf userdata is accepted where TestBase is asked for, and the pointer comes back
    // converted to the base part.
    EXPECT_EQ(ScriptBinding<TestBase>::CheckArg(L, first), static_cast<TestBase*>(leaf));

    // Once Lua lets go of every userdata of the object, the cache forgets it.
    lua_settop(L, 0);
    lua_gc(L, LUA_GCCOLLECT, 0);
    // The leaf itself survived the collection and is pushed again. A stale cache entry would hand
    // out a userdata that Lua has already freed.
    ScriptBinding<TestLeaf>::Push(L, leaf, false);
    lua_setglobal(L, "held");
    EXPECT_EQ(state.Run("return held:Name()").text, "leaf");
}

TEST_F(ScriptBindingTest, ANewObjectAtADeletedObjectsAddressGetsAFreshUserdata)
{
    lua_State* L = state.L();
    // Raw storage lets the test build two objects one after the other at exactly the same address,
    // which the heap would not guarantee.
    alignas(TestBase) unsigned char storage[sizeof(TestBase)];
    auto* first = new (storage) TestBase;
    ScriptBinding<TestBase>::Push(L, first, false);
    // The global keeps the old userdata from being collected, so its cache entry is still there
    // when the address is used again.
    lua_setglobal(L, "old");
    // Ends the object's life without giving up its storage, which marks the userdata "old" as
    // dead.
    first->~TestBase();
    auto* second = new (storage) TestBase;
    second->value = 9;
    // A cache that went by address alone would return "old" here. The push has to notice that the
    // remembered object is gone and create a new userdata.
    ScriptBinding<TestBase>::Push(L, second, false);
    lua_setglobal(L, "new");

    EXPECT_EQ(state.Run("return rawequal(old, new), new.value").text, "false, 9");
    EXPECT_EQ(state.Run("return old.value").text, "TestBase: Attempt to use a deleted object.");
    // Objects made with placement new are not destroyed automatically, so the destructor is called
    // by hand before the storage goes away.
    second->~TestBase();
}

TEST_F(ScriptBindingTest, ConstantsAreReadThroughTheirPointerAtEachAccess)
{
    // The constant is a static shared with the other tests, so its value is kept and restored at
    // the end.
    const int32_t saved = TestBase::s_base_constant;
    EXPECT_EQ(state.Run("return TestBase.TB_CONSTANT").text, "7");
    TestBase::s_base_constant = -3;
    // The new value appears without registering the class again, and also through TestLeaf, which
    // finds the constant along its parent chain.
    EXPECT_EQ(state.Run("return TestBase.TB_CONSTANT, testworld:Make('leaf').TB_CONSTANT").text, "-3, -3");
    TestBase::s_base_constant = saved;
}

TEST_F(ScriptBindingTest, PropertiesWithoutGettersAreUnknownToReadsOfTheirClass)
{
    TestWriteOnly object;
    // The object lives on the C++ stack and the test keeps it for as long as scripts use "w".
    ScriptBinding<TestWriteOnly>::Push(state.L(), &object, false);
    lua_setglobal(state.L(), "w");
    EXPECT_TRUE(state.Run("w.secret = 11").ok);
    EXPECT_EQ(object.secret, 11);
    // The answer differs from TestBase's writeonly property, which is known to reads and reports
    // read protection. Here the name is simply unknown.
    EXPECT_EQ(state.Run("return w.secret").text, "indexDispatcher: error - unknown index (secret).");
}

// The first half counts results from the script side: Method gives none, Twice one and Echo two,
// however many arguments were passed.
TEST_F(ScriptBindingTest, BoundCallsLeaveTheCallersStackAsItWas)
{
    // Each call returns exactly its results, whatever the bound function pushed or reported.
    EXPECT_EQ(state.Run("local o = testworld:Make('base') "
                        "local n1 = select('#', o:Method(1, 2, 'x')) "
                        "local n2 = select('#', o:Twice()) "
                        "local n3 = select('#', o:Echo(1, 2, 3, 4, 5)) "
                        "o.value = 4 "
                        "return n1, n2, n3, o.value")
                  .text,
              "0, 1, 2, 4");
    // Pushing objects and building classes from C++ leaves one value, or none.
    lua_State* L = state.L();
    lua_settop(L, 0);
    // Stands for a value that belongs to the caller. With it in slot 1, the returned index 2 shows
    // that Push counts from the bottom of the stack.
    lua_pushinteger(L, 1);
    TestLeaf* leaf = state.world.MakeLeaf();
    EXPECT_EQ(ScriptBinding<TestLeaf>::Push(L, leaf, false), 2);
    EXPECT_EQ(lua_gettop(L), 2);
    // A null object gives the return value 0, yet the stack still grows by one, so the caller has
    // a value to remove in this case too.
    EXPECT_EQ(ScriptBinding<TestLeaf>::Push(L, nullptr, false), 0);
    EXPECT_EQ(lua_gettop(L), 3);
    // Pushing by class name goes through the same cache, so slot 4 holds the same userdata as slot
    // 2.
    EXPECT_EQ(PushScriptObject(L, "TestLeaf", leaf, false), 4);
    EXPECT_TRUE(lua_rawequal(L, 2, 4));
    // Registering a class that is already in the state must leave nothing on the stack.
    ScriptBinding<TestLeaf>::RegisterInLuaState(L);
    EXPECT_EQ(lua_gettop(L), 4);
}

TEST_F(ScriptBindingTest, AFrameCountsTheArgumentsItPushesForAScriptCall)
{
    lua_State* L = state.L();
    // Join counts with select('#'), which includes nils, and turns each argument into text. The
    // extra brackets around select keep only its first result.
    ASSERT_TRUE(state.Run("function Join(...) local t = {} for i = 1, select('#', ...) do "
                          "t[i] = tostring((select(i, ...))) end return table.concat(t, ' ') end")
                    .ok);
    TestLeaf* leaf = state.world.MakeLeaf();
    // The function has to be on the stack before the frame pushes anything, because lua_pcall
    // expects it below its arguments.
    lua_getglobal(L, "Join");
    luaParams frame(L);
    frame.PushCallNil();
    frame.PushCallBool(true);
    frame.PushCallInt(-4);
    frame.PushCallFloat(0.5f);
    frame.PushCallString("text");
    // A null string is pushed as nil and still counted. Without that, the arguments after it would
    // move forward and the total would be 6, not 7.
    frame.PushCallString(nullptr);
    frame.PushCall(leaf);
    EXPECT_EQ(frame.GetCallArgCount(), 7);
    // Arguments for a call and results for the caller are counted apart, so the pushes above leave
    // the result count at zero.
    EXPECT_EQ(frame.GetResultCount(), 0);
    ASSERT_EQ(lua_pcall(L, frame.GetCallArgCount(), 1, 0), 0);
    EXPECT_STREQ(lua_tostring(L, -1), "nil true -4 0.5 text nil TestLeaf");
    lua_settop(L, 0);
}

TEST_F(ScriptBindingTest, EveryPushOfATrackedObjectCarriesItsLivenessHandle)
{
    lua_State* L = state.L();
    // By class name, through the untyped entry point.
    TestLeaf* leaf = state.world.MakeLeaf();
    // This entry point receives a class name and a bare address, so the compiler cannot check that
    // the two belong together. The handle must be found through the named class.
    PushScriptObject(L, "TestLeaf", leaf, false);
    lua_setglobal(L, "byName");
    // As a bound base class that is not tracked itself, though the object is.
    ScriptBinding<TestPadding>::Register("TestPadding");
    ScriptBinding<TestPadding>::RegisterInLuaState(L);
    // Owned by the test and not by the world, so that reset can delete it while the script global
    // still refers to it.
    auto mixed = std::make_unique<TestMixed>();
    // The conversion to TestPadding yields a pointer to that part of the object, which has no
    // handle of its own; the handle has to come from the whole TestMixed.
    ScriptBinding<TestPadding>::Push(L, mixed.get(), false);
    lua_setglobal(L, "asPadding");
    EXPECT_EQ(state.Run("return byName:Name(), tostring(asPadding)").text, "leaf, TestPadding");

    state.world.Destroy(leaf);
    mixed.reset();
    EXPECT_EQ(state.Run("return byName:Name()").text, "TestLeaf: Attempt to use a deleted object.");
    // The check for a deleted object must come before the cast looks at the object's real class,
    // since that would read freed memory.
    EXPECT_EQ(state.Run("return TestMiddle:cast(asPadding)").text, "TestPadding: Attempt to use a deleted object.");
}

TEST_F(ScriptBindingTest, PushingAClassMissingFromTheStateIsAScriptError)
{
    // A plain Lua state in which no class has been registered.
    lua_State* fresh = luaL_newstate();
    TestLeaf leaf;
    // The push runs inside a C function because it raises a Lua error. Outside a protected call,
    // that error would end in Lua's panic handler and abort the program.
    lua_pushcfunction(fresh, [](lua_State* L) -> int {
        return PushScriptObject(L, "TestLeaf", lua_touserdata(L, 1), false) ? 1 : 0;
    });
    lua_pushlightuserdata(fresh, &leaf);
    ASSERT_NE(lua_pcall(fresh, 1, 1, 0), 0);
    EXPECT_STREQ(lua_tostring(fresh, -1), "TestLeaf missing metatable");
    lua_close(fresh);
}

TEST_F(ScriptBindingTest, ThisIsTheRunningScriptsOwnerAsTheAskedClass)
{
    // The runtime records the owner and its handle when the script is made; it never reads them
    // from an owner that may be gone.
    static TestLeaf* s_owner = nullptr;
    static ScriptHandle s_owner_handle;
    TestLeaf* owner = state.world.MakeLeaf();
    s_owner = owner;
    // The handle is taken while the owner is alive. The resolver later hands out this copy, so it
    // need not touch an owner that has been deleted.
    s_owner_handle = owner->GetScriptHandle();
    // The resolver reports the object, the class it is recorded as and its handle. The binding
    // uses them to check that the owner lives and to cast it to the class that was asked for.
    SetScriptOwnerResolver([](lua_State*, luaScriptOwner* out) {
        out->object = s_owner;
        out->cls = ScriptBinding<TestLeaf>::GetDescriptor();
        out->guard = s_owner_handle;
        return true;
    });
    // The class asked for decides the view: the same leaf answers "base" through TestBase and
    // "leaf" through TestLeaf. In the last case this() is called from an object without a receiver
    // and still returns the script's owner, not that object.
    static const ScriptCase kCases[] = {
        {"return TestBase:this():Name(), TestLeaf:this():Name()", true, "base, leaf"},
        {"return TestLeaf:this() == TestLeaf:this()", true, "true"},
        {"return TestOther:this()", false,
         "TestOther: Attempt to cast this(class tvk::test::TestLeaf) to class tvk::test::TestOther."},
        {"return testworld:Make('base').this():Name()", true, "base"},
    };
    ExpectScriptCases(state, kCases);
    // The resolver stays installed, so s_owner now points to a deleted object and only the handle
    // can reveal it.
    state.world.Destroy(owner);
    EXPECT_EQ(state.Run("return TestBase:this()").text, "TestLeaf: Attempt to use a deleted object.");
    // The resolver is not tied to one Lua state, so it has to be removed before another test runs.
    // Without it, this() returns nil again.
    SetScriptOwnerResolver(nullptr);
    EXPECT_EQ(state.Run("return TestBase:this()").text, "nil");
}

TEST_F(ScriptBindingTest, AnIndexArgumentIsAWholeNumberOfTheSignedRangeOrNothing)
{
    // One rule for every argument read as an index: no cut to 32 bits, no rounding.
    struct Case {
        // A Lua expression, placed after "return" to form the chunk. Numbers in quotes test
        // strings as arguments.
        const char* value;
        bool taken;
        int32_t index;
    };
    // The values stand on both sides of each limit. 2147483647 is taken and 2147483648 is not,
    // while 4294967296 is 2 to the power 32 and would turn into a plausible 0 if it were cut to 32
    // bits. 1/0 and 0/0 give infinity and not-a-number. The lowest value is written as -2147483647
    // - 1 because 2147483648 alone does not fit an int.
    const Case cases[] = {
        {"0", true, 0},
        {"-0", true, 0},
        {"7", true, 7},
        {"'3'", true, 3},
        {"-1", true, -1},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, -2147483647 - 1},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"4294967296", false, 0},
        {"-4294967296", false, 0},
        {"1e300", false, 0},
        {"-1e300", false, 0},
        {"1/0", false, 0},
        {"0/0", false, 0},
        {"0.5", false, 0},
        {"'1.5'", false, 0},
        {"'x'", false, 0},
        {"nil", false, 0},
        {"true", false, 0},
        {"{}", false, 0},
    };
    lua_State* L = state.L();
    for (const Case& c : cases) {
        const std::string chunk = std::string("return ") + c.value;
        ASSERT_EQ(luaL_loadstring(L, chunk.c_str()), 0) << c.value;
        ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0) << c.value;
        // Created after the chunk has run, so that its single result is argument 1 of the frame.
        luaParams params(L);
        // Equals none of the expected indexes, so an accepted value that was never written to the
        // output would show.
        int32_t index = 12345;
        EXPECT_EQ(params.GetIndex(1, index), c.taken) << c.value;
        if (c.taken) {
            EXPECT_EQ(index, c.index) << c.value;
        }
        EXPECT_FALSE(params.GetIndex(2, index)) << "an argument not passed";
        // Clears the result, so that the next case's value is again at index 1.
        lua_settop(L, 0);
    }
}

TEST_F(ScriptBindingTest, GetScriptFindsTheThreadsScriptInTheRegistryOnly)
{
    lua_State* L = state.L();
    luaParams params(L);
    // With no entry for this Lua state in the registry, the answer is null.
    EXPECT_EQ(params.GetScript(), nullptr);

    // Only the addresses of these two variables matter. They stand in for scripts and are
    // compared, never used as objects.
    int fakeScript = 0;
    int planted = 0;
    // The new thread stays on the stack of L, which keeps it from being collected until the stack
    // is cleared at the end.
    lua_State* thread = lua_newthread(L);
    // An entry in the globals, where scripts could write one, is never taken.
    lua_pushlightuserdata(L, thread);
    // The same key as in the registry, the thread's address, but put into the globals with a
    // different value. If the lookup read the globals, it would return &planted.
    lua_pushlightuserdata(L, &planted);
    lua_rawset(L, LUA_GLOBALSINDEX);
    luaParams threadParams(thread);
    EXPECT_EQ(threadParams.GetScript(), nullptr);

    lua_pushlightuserdata(L, thread);
    lua_pushlightuserdata(L, &fakeScript);
    lua_rawset(L, LUA_REGISTRYINDEX);
    EXPECT_EQ(static_cast<void*>(threadParams.GetScript()), &fakeScript);
    // The lookup must leave nothing behind on the thread's own stack.
    EXPECT_EQ(lua_gettop(thread), 0);
    lua_pushlightuserdata(L, thread);
    lua_pushnil(L);
    // Removes the entry, because it points to a local variable that ends with this test, before
    // the fixture closes the Lua state.
    lua_rawset(L, LUA_REGISTRYINDEX);
    lua_settop(L, 0);
}

}  // namespace
}  // namespace tvk::test
