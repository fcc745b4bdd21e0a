// The value classes VECTOR3 and COLOR from scripts: construction, components, arithmetic,
// equality, text and every misuse message.
#include <gtest/gtest.h>

#include <string>

#include "foundation/math/Color.h"
#include "foundation/math/Vector.h"
#include "script/ScriptColor.h"
#include "script/ScriptVector3.h"
#include "support/ScriptCases.h"
#include "support/ScriptTestClasses.h"

namespace tvk::test {
namespace {

// googletest builds a new fixture for each test, so the globals one test sets in its Lua state
// don't reach the next. Within one test, all cases run against the same state.
class ScriptValuesTest : public ::testing::Test {
protected:
    ScriptTestState state;
};

// Each row holds a chunk, whether it must succeed, and the expected text: the returned values
// joined by ", " or the whole error message. One string thus checks several results at once, as in
// "1, 9, false" for the copying constructor, where writing w.x leaves v.x at 1 and the two are
// different userdata.
TEST_F(ScriptValuesTest, Vector3BehavesAsAScriptValue)
{
    // Some rows depend on Lua's own rules. In 2 * v the number is the first operand, so the
    // handler complains about argument #1. n == n is true despite its NaN components because Lua
    // finds the same userdata and never calls __eq, while the copy VECTOR3:new(n) is compared by
    // component and differs. Normalising (3, 0, 4) divides by its length 5, giving (0.6, 0, 0.8),
    // and the zero vector stays zero. The largest float prints as 39 digits before the point, so a
    // text buffer must hold about 144 characters.
    static const ScriptCase kCases[] = {
        // Construction.
        {"return VECTOR3:new(1, 2, 3).y", true, "2"},
        {"return VECTOR3:new('1', 2, '3e0')", true, "VECTOR3{1.000, 2.000, 3.000}"},
        {"local v = VECTOR3:new(1, 2, 3) local w = VECTOR3:new(v) w.x = 9 return v.x, w.x, rawequal(v, w)", true,
         "1, 9, false"},
        {"return VECTOR3:new()", false, "VECTOR3:new Wrong params! expected number!"},
        {"return VECTOR3:new(1, 2)", false, "VECTOR3:new Wrong params! expected number!"},
        {"return VECTOR3:new(1, 2, 3, 4)", false, "VECTOR3:new Wrong params! expected number!"},
        {"return VECTOR3:new(1, 'a', 3)", false, "VECTOR3:new Wrong params! expected number!"},
        {"return VECTOR3:new({})", false, "VECTOR3:new Wrong params! expected number!"},
        {"return VECTOR3:new(COLOR:new(1, 2, 3, 4))", false,
         "bad argument #1 to 'new' (VECTOR3 expected, got COLOR)"},
        {"return VECTOR3.new(1, 2, 3)", false, "VECTOR3:new Wrong params! expected number!"},
        // Components.
        {"local v = VECTOR3:new(1, 2, 3) v.x = 4 v.y = '5' v.z = -0.5 return v", true,
         "VECTOR3{4.000, 5.000, -0.500}"},
        {"local v = VECTOR3:new(1, 2, 3) local ok, e = pcall(function() v.x = 'abc' end) return e, v.x", true,
         "VECTOR3.x: Wrong param! expected number!, 1"},
        {"VECTOR3:new(1, 2, 3).y = nil", false, "VECTOR3.y: Wrong param! expected number!"},
        {"VECTOR3:new(1, 2, 3).z = {}", false, "VECTOR3.z: Wrong param! expected number!"},
        {"return VECTOR3:new(1, 2, 3).w", false, "indexDispatcher: error - unknown index (w)."},
        {"VECTOR3:new(1, 2, 3).w = 1", false, "indexDispatcher: error - unknown index (w)."},
        // Arithmetic: every result is a new value.
        {"local a, b = VECTOR3:new(1, 2, 3), VECTOR3:new(4, 5, 6) return a + b, b - a, a * b, a * 2, b / 2, -a", true,
         "VECTOR3{5.000, 7.000, 9.000}, VECTOR3{3.000, 3.000, 3.000}, VECTOR3{4.000, 10.000, 18.000}, "
         "VECTOR3{2.000, 4.000, 6.000}, VECTOR3{2.000, 2.500, 3.000}, VECTOR3{-1.000, -2.000, -3.000}"},
        {"local a = VECTOR3:new(1, 2, 3) local b = a + VECTOR3:new(0, 0, 0) b.x = 7 return a.x, rawequal(a, b)", true,
         "1, false"},
        {"return VECTOR3:new(1, 2, 3) * '2'", true, "VECTOR3{2.000, 4.000, 6.000}"},
        {"return VECTOR3:new(1, -2, 3) / 0", true, "VECTOR3{inf, -inf, inf}"},
        {"return VECTOR3:new(1, 2, 3) / VECTOR3:new(1, 2, 3)", false, "VECTOR3.__div: Wrong param! expected VECTOR3!"},
        {"return VECTOR3:new(1, 2, 3) + 1", false, "VECTOR3.__add: Wrong param! expected VECTOR3!"},
        {"return VECTOR3:new(1, 2, 3) - 'x'", false, "VECTOR3.__sub: Wrong param! expected VECTOR3!"},
        {"return VECTOR3:new(1, 2, 3) * 'x'", false, "VECTOR3.__mul: Wrong param! expected VECTOR3 or number!"},
        {"return VECTOR3:new(1, 2, 3) * {}", false, "VECTOR3.__mul: Wrong param! expected VECTOR3 or number!"},
        {"return 2 * VECTOR3:new(1, 2, 3)", false, "bad argument #1 to '?' (VECTOR3 expected, got number)"},
        {"return VECTOR3:new(1, 2, 3) + COLOR:new(1, 2, 3, 4)", false,
         "bad argument #2 to '?' (VECTOR3 expected, got COLOR)"},
        {"return VECTOR3:new(1, 2, 3) * COLOR:new(1, 2, 3, 4)", false,
         "bad argument #2 to '?' (VECTOR3 expected, got COLOR)"},
        {"return VECTOR3:new(1, 2, 3) + testworld:Make('leaf')", false,
         "bad argument #2 to '?' (VECTOR3 expected, got TestLeaf)"},
        {"return VECTOR3:new(1, 2, 3) % 2", false, "[string \"return VECTOR3:new(1, 2, 3) % 2\"]:1: "
                                                 "attempt to perform arithmetic on a userdata value"},
        // Equality is exact; a NaN component is never equal.
        {"return VECTOR3:new(1, 2, 3) == VECTOR3:new(1, 2, 3), VECTOR3:new(1, 2, 3) == VECTOR3:new(1, 2, 4)", true,
         "true, false"},
        {"local n = VECTOR3:new(0, 0, 0) / 0 return n == n, n == VECTOR3:new(n)", true, "true, false"},
        {"return VECTOR3:new(1, 2, 3) == COLOR:new(1, 2, 3, 0), VECTOR3:new(1, 2, 3) ~= 1", true, "false, true"},
        // Normalising in place.
        {"local v = VECTOR3:new(0, 0, 0) v:MakeNormalized() return v", true, "VECTOR3{0.000, 0.000, 0.000}"},
        {"local v = VECTOR3:new(3, 0, 4) return select('#', v:MakeNormalized()), v", true,
         "0, VECTOR3{0.600, 0.000, 0.800}"},
        // Text: three decimals, never cut, whatever the magnitude.
        {"return tostring(VECTOR3:new(1, 2, 3))", true, "VECTOR3{1.000, 2.000, 3.000}"},
        {"return VECTOR3:new(-3.4028234e38, 3.4028234e38, -3.4028234e38)", true,
         "VECTOR3{-340282346638528859811704183484516925440.000, 340282346638528859811704183484516925440.000, "
         "-340282346638528859811704183484516925440.000}"},
        {"return VECTOR3:new(1e300, 0, 0)", true, "VECTOR3{inf, 0.000, 0.000}"},
        {"return VECTOR3:new(1, 2, 3) .. ''", false, "[string \"return VECTOR3:new(1, 2, 3) .. ''\"]:1: "
                                                  "attempt to concatenate a userdata value"},
    };
    // Rows keep their values in locals or temporaries, so they can be reordered or extended
    // without one feeding the next.
    ExpectScriptCases(state, kCases);
}

// Alpha is treated like the other three components: COLOR(1, 0, 0, 1) * 0.5 halves it to 0.5, a -
// b gives 4 - 0.5 = 3.5, and two colours that differ only in alpha are unequal.
TEST_F(ScriptValuesTest, ColorBehavesAsAScriptValueWithAlphaInEveryOperation)
{
    // The table also fixes what COLOR lacks compared with VECTOR3: unary minus, the x component
    // and MakeNormalized all end in an error. The constructor needs all four numbers, so three are
    // refused rather than filled up with a default alpha.
    static const ScriptCase kCases[] = {
        {"return COLOR:new(1, 0, 0, 1) * 0.5", true, "COLOR{0.500, 0.000, 0.000, 0.500}"},
        {"local c = COLOR:new(0.5, 0.25, 1, 0.5) return c.r, c.g, c.b, c.a", true, "0.5, 0.25, 1, 0.5"},
        {"local c = COLOR:new(1, 2, 3, 4) local d = COLOR:new(c) d.a = 0 return c.a, d.a", true, "4, 0"},
        {"return COLOR:new(1, 2, 3)", false, "COLOR:new Wrong params! expected number!"},
        {"return COLOR:new(1, 2, 3, 'x')", false, "COLOR:new Wrong params! expected number!"},
        {"return COLOR:new(VECTOR3:new(1, 2, 3))", false, "bad argument #1 to 'new' (COLOR expected, got VECTOR3)"},
        {"local a, b = COLOR:new(1, 2, 3, 4), COLOR:new(0.5, 0.5, 0.5, 0.5) return a + b, a - b, a * b, a / 2", true,
         "COLOR{1.500, 2.500, 3.500, 4.500}, COLOR{0.500, 1.500, 2.500, 3.500}, COLOR{0.500, 1.000, 1.500, 2.000}, "
         "COLOR{0.500, 1.000, 1.500, 2.000}"},
        {"return COLOR:new(1, 2, 3, 4) == COLOR:new(1, 2, 3, 4), COLOR:new(1, 2, 3, 4) == COLOR:new(1, 2, 3, 5)", true,
         "true, false"},
        {"local c = COLOR:new(1, 2, 3, 4) c.r = 'x'", false, "COLOR.r: Wrong param! expected number!"},
        {"local c = COLOR:new(1, 2, 3, 4) c.g = nil", false, "COLOR.g: Wrong param! expected number!"},
        {"local c = COLOR:new(1, 2, 3, 4) c.b = {}", false, "COLOR.b: Wrong param! expected number!"},
        {"local c = COLOR:new(1, 2, 3, 4) c.a = false", false, "COLOR.a: Wrong param! expected number!"},
        {"return COLOR:new(1, 2, 3, 4) + 1", false, "COLOR.__add: Wrong param! expected COLOR!"},
        {"return COLOR:new(1, 2, 3, 4) - 1", false, "COLOR.__sub: Wrong param! expected COLOR!"},
        {"return COLOR:new(1, 2, 3, 4) * 'x'", false, "COLOR.__mul: Wrong param! expected COLOR or number!"},
        {"return COLOR:new(1, 2, 3, 4) / COLOR:new(1, 2, 3, 4)", false, "COLOR.__div: Wrong param! expected COLOR!"},
        {"return COLOR:new(1, 2, 3, 4) + VECTOR3:new(1, 2, 3)", false,
         "bad argument #2 to '?' (COLOR expected, got VECTOR3)"},
        {"return -COLOR:new(1, 2, 3, 4)", false, "[string \"return -COLOR:new(1, 2, 3, 4)\"]:1: "
                                               "attempt to perform arithmetic on a userdata value"},
        {"return COLOR:new(1, 2, 3, 4).x", false, "indexDispatcher: error - unknown index (x)."},
        {"return COLOR:new(1, 2, 3, 4):MakeNormalized()", false,
         "indexDispatcher: error - unknown index (MakeNormalized)."},
        {"return tostring(COLOR:new(1, 0, 0, 1))", true, "COLOR{1.000, 0.000, 0.000, 1.000}"},
    };
    ExpectScriptCases(state, kCases);
}

// Covers the three ways a C++ value reaches Lua: by copy, by handing over a heap object, and as a
// view of an object that C++ keeps. The final script and the C++ checks tell them apart by who
// sees a later write.
TEST_F(ScriptValuesTest, EngineCodeExchangesValuesByCopyOrByView)
{
    lua_State* L = state.L();
    luaParams params(L);
    // The argument is a temporary that is gone after this statement, so the script can print it
    // later only because the push copied it.
    params.PushVECTOR3(VECTOR3(1.0f, 2.0f, 3.0f));
    // lua_setglobal pops the pushed value, so the stack is level again before the next push.
    lua_setglobal(L, "copy");
    // No delete follows in this test, because the push below takes ownership. The pointer must not
    // be used after that.
    VECTOR3* heap = new VECTOR3(4.0f, 5.0f, 6.0f);
    params.PushVECTOR3(heap, true);  // handed to Lua: moved into the value
    lua_setglobal(L, "handed");
    COLOR engineColor(0.1f, 0.2f, 0.3f, 0.4f);
    params.PushCOLOR(&engineColor, false);  // a view of an engine colour that outlives the state
    lua_setglobal(L, "view");
    // The count covers every push made through params, even though each value has already been
    // popped into a global.
    EXPECT_EQ(params.GetResultCount(), 3);

    // The assignment to view.r runs in the same chunk as the read of the other two values, so
    // their unchanged text also shows that the three share no storage.
    EXPECT_EQ(state.Run("view.r = 1 return copy, handed").text,
              "VECTOR3{1.000, 2.000, 3.000}, VECTOR3{4.000, 5.000, 6.000}");
    // The write went through the view into the C++ object. Had the push copied the colour, r would
    // still be 0.1.
    EXPECT_EQ(engineColor.r, 1.0f);

    lua_getglobal(L, "handed");
    // CheckArg gives a pointer to the vector held inside the Lua value, so it is read before the
    // value is popped. The z of 6 is the one set on the heap object before it was handed over.
    VECTOR3* inLua = ScriptBinding<VECTOR3>::CheckArg(L, -1);
    EXPECT_EQ(inLua->z, 6.0f);
    lua_pop(L, 1);
}

}  // namespace
}  // namespace tvk::test
