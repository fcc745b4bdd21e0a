// The script class "csBaseController": its argument checks with their exact texts, the sets it
// loads and the input-mask constants.
#include <gtest/gtest.h>

#include "input/BaseController.h"
#include "input/KeyBindings.h"
#include "script/ScriptBinding.h"
#include "support/FileRoots.h"
#include "support/ScriptFixture.h"

namespace {

// Drives the binding from Lua, so argument checks, error texts and the effect on the C++ object
// are tested together. The binding sets are shared statics, hence the DestroyAll at both ends.
TEST(BaseControllerScript, LoadBindingsChecksItsArgumentsAndAppendsTheSet)
{
    tvk::test::FileRoots roots;
    roots.data().write("config/k.txt", "#actor\n{\n    Fire = Mouse1, KeyButton\n}\n");
    csKeyBindings::DestroyAll();
    ASSERT_NE(csKeyBindings::Create("config/k.txt", "actor"), nullptr);
    tvk::test::ScriptRuntime runtime;
    csBaseController controller;
    lua_State* L = runtime.state();
    ScriptBinding<csBaseController>::Push(L, &controller, false);
    lua_setglobal(L, "controller");

    struct Case {
        const char* code;
        const char* result;
    };
    // The count is checked before the types. The number 1 is refused although Lua itself would
    // convert it to a string.
    const Case cases[] = {
        {"controller:LoadBindings('config/k.txt')",
         "error: LoadBindings: Wrong number of parameter, expected 2 parameters (string, string)!"},
        {"controller:LoadBindings('a', 'b', 'c')",
         "error: LoadBindings: Wrong number of parameter, expected 2 parameters (string, string)!"},
        {"controller:LoadBindings(1, 'actor')", "error: LoadBindings: Wrong 1. parameter, expected string!"},
        {"controller:LoadBindings('config/k.txt', {})", "error: LoadBindings: Wrong 2. parameter, expected string!"},
    };
    for (const Case& c : cases) EXPECT_EQ(runtime.Eval(c.code), c.result) << c.code;
    // None of the refused calls may leave a partly added set behind.
    EXPECT_EQ(controller.GetSchemasCount(), 0);
    // After both levels of escaping the path holds one backslash; it and the capitals must still
    // find the set created above.
    EXPECT_EQ(runtime.Eval("controller:LoadBindings('config\\\\k.txt', 'ACTOR')"), "");
    ASSERT_EQ(controller.GetSchemasCount(), 1);
    EXPECT_NE(controller.GetBindings(0), nullptr);
    // The constants are bit masks: 24 is 8 + 16, 4095 is the low twelve bits and 2048 the highest
    // of them. Class and instance both expose them.
    EXPECT_EQ(runtime.Eval("return csBaseController.MI_NONE, csBaseController.MI_LOOK, csBaseController.MI_ALL, "
                           "controller.MI_HUNTER_SENSE"),
              "0,24,4095,2048");
    csKeyBindings::DestroyAll();
}

}  // namespace
