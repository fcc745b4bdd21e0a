// The script class "Gui" through its global "gui": textures of the list loaded and released by
// scripts, with the errors of wrong arguments.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gui/Gui.h"
#include "script/StaticRegistrations.h"
#include "support/FileRoots.h"
#include "support/GuiFixture.h"
#include "support/ScriptFixture.h"

namespace {

// The engine's classes are declared before the script manager builds them into its state.
struct GuiScriptRegistrations {
    GuiScriptRegistrations() { tvk::RunStaticRegistrations(); }
};

// Members are built in the order declared: registrations, files, script runtime. The GUI is
// created last, in the constructor's body, and is destroyed first, so the runtime is there for its
// whole life.
class GuiScriptTest : public ::testing::Test {
protected:
    GuiScriptTest()
    {
        roots.data().write("gui/textures/briefing.dds", tvk::test::TinyDds());
        // A texture whose name is a digit lets a script pass a number where a name is expected.
        roots.data().write("gui/textures/7.dds", tvk::test::TinyDds());
        roots.data().write("gui/textures.xml", R"(<?xml version="1.0"?><texture_list>
            <texture file_name="briefing" memory_class="manual"/><texture file_name="7" memory_class="manual"/>
            </texture_list>)");
        // Creating the GUI is what makes the global "gui" appear in the runtime that already
        // exists.
        fixture = std::make_unique<tvk::test::GuiFixture>();
        fixture->gui->LoadTexturesXml();
    }
    // The result comes back as text: empty when the code returns nothing, and starting with
    // "error: " when it fails.
    std::string Run(const std::string& code) { return runtime.Eval(code); }
    std::vector<std::string>& calls() { return fixture->canvas.texture_calls; }

    GuiScriptRegistrations registrations;
    tvk::test::FileRoots roots;
    tvk::test::ScriptRuntime runtime;
    std::unique_ptr<tvk::test::GuiFixture> fixture;
};

// The global must go with the object. If it stayed after the reset, a script could call into a
// destroyed GUI.
TEST_F(GuiScriptTest, TheManagerIsTheGlobalGuiWhileItLives)
{
    EXPECT_EQ(Run("return type(gui)"), "userdata");
    EXPECT_EQ(Run("return tostring(gui)"), "Gui");
    fixture.reset();
    EXPECT_EQ(Run("return type(gui)"), "nil");
}

// The canvas's call list is the measure here: a call that has nothing to do adds no line to it.
// The loads are asynchronous, unlike those of the boot event.
TEST_F(GuiScriptTest, ScriptsLoadAndForgetListedTextures)
{
    EXPECT_EQ(Run("gui:LoadTexture('briefing')"), "");
    ASSERT_EQ(calls().size(), 1u);
    EXPECT_EQ(calls()[0], "load gui\\textures\\briefing.dds async");
    Run("gui:LoadTexture('BRIEFING')");
    EXPECT_EQ(calls().size(), 1u) << "a loaded texture is not loaded again";
    // An unlisted name never reaches the canvas, so the count stays at 1.
    Run("gui:LoadTexture('unlisted')");
    EXPECT_EQ(calls().size(), 1u);
    Run("gui:ForgetTexture('briefing')");
    ASSERT_EQ(calls().size(), 2u);
    EXPECT_EQ(calls()[1], "destroy 0");
    EXPECT_EQ(fixture->gui->GetTexture("briefing")->texture, nullptr);
    // The number 7 becomes the text "7" and finds the listed texture of that name.
    Run("gui:LoadTexture(7)");
    EXPECT_EQ(calls().back(), "load gui\\textures\\7.dds async") << "a number is taken as its text";
}

// A table, a missing argument and nil are all refused, since none of them converts to text as a
// number does.
TEST_F(GuiScriptTest, WrongArgumentsRaiseTheirErrors)
{
    struct Case {
        const char* code;
        const char* error;
    };
    // The last case only reads a field. An unknown name on the object raises an error and does not
    // give nil.
    for (const Case& c : {Case{"gui:LoadTexture({})", "gui.LoadTexture: Wrong parameter 1, expected string!"},
                          Case{"gui:LoadTexture()", "gui.LoadTexture: Wrong parameter 1, expected string!"},
                          Case{"gui:ForgetTexture({})", "gui.ForgetTexture: Wrong parameter 1, expected string!"},
                          Case{"gui:ForgetTexture(nil)", "gui.ForgetTexture: Wrong parameter 1, expected string!"},
                          Case{"return gui.Unknown", "indexDispatcher: error - unknown index (Unknown)."}}) {
        const std::string result = Run(c.code);
        // The message may have a script position around it, so it is searched for anywhere, while
        // the prefix must stand at the very start.
        EXPECT_NE(result.find(c.error), std::string::npos) << c.code << ": " << result;
        EXPECT_EQ(result.rfind("error: ", 0), 0u) << c.code;
    }
}

}  // namespace
