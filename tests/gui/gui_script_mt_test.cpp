// The script global "gui" called off the main thread (a level's configuration script runs on the
// map-loading task): its texture calls wait for the GUI's next frame while the main thread draws a
// page with that texture.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "foundation/MTL.h"
#include "gui/Gui.h"
#include "script/StaticRegistrations.h"
#include "support/FileRoots.h"
#include "support/GuiFixture.h"
#include "support/ScriptFixture.h"

namespace {

// This is a member type so that its constructor runs the registrations before the script runtime,
// declared after it, is built.
struct GuiTaskScriptRegistrations {
    GuiTaskScriptRegistrations() { tvk::RunStaticRegistrations(); }
};

// The fixture leaves a page on screen that uses "briefing", while "map" is listed but not loaded.
// The script can then release a texture in use and load a new one.
class GuiScriptOnATask : public ::testing::Test {
protected:
    GuiScriptOnATask()
    {
        // The thread that builds the fixture becomes the main thread, so the load below is carried
        // out at once and not put off.
        MTL::SetMainThread();
        roots.data().write("gui/textures/briefing.dds", tvk::test::TinyDds());
        roots.data().write("gui/textures/map.dds", tvk::test::TinyDds());
        roots.data().write("gui/textures.xml", R"(<?xml version="1.0"?><texture_list>
            <texture file_name="briefing" memory_class="manual"/><texture file_name="map" memory_class="manual"/>
            </texture_list>)");
        fixture = std::make_unique<tvk::test::GuiFixture>();
        fixture->gui->LoadTexturesXml();
        fixture->gui->ReloadTexture("briefing", false, 0);
        fixture->AddPage(R"(<page name="briefing"><area name="a" texture="briefing" size="50%,50%"/></page>)");
        fixture->gui->SetCurrentPage("briefing", true, true);
    }
    // This body runs before the members are destroyed, so the GUI is taken down after the main
    // thread has been reset.
    ~GuiScriptOnATask() override { MTL::ResetMainThread(); }

    GuiTaskScriptRegistrations registrations;
    tvk::test::FileRoots roots;
    tvk::test::ScriptRuntime runtime;
    std::unique_ptr<tvk::test::GuiFixture> fixture;
};

// Calls from another thread are only noted. AdvanceTime on the main thread carries them out, so no
// texture disappears while Render is using it.
TEST_F(GuiScriptOnATask, TextureCallsWaitForTheNextFrame)
{
    Gui& gui = *fixture->gui;
    ASSERT_NE(gui.GetTexture("briefing")->texture, nullptr);
    // The load of "briefing" made by the fixture is forgotten, leaving only what the script
    // causes.
    fixture->canvas.texture_calls.clear();
    // The loop polls this flag. The answer is a plain string, so it is read only after the join.
    std::atomic<bool> done{false};
    std::string answer;
    std::thread task([&] {
        answer = runtime.Eval("gui:ForgetTexture('briefing'); gui:LoadTexture('map')");
        done = true;
    });
    // The main thread keeps drawing the page's texture meanwhile.
    while (!done) {
        // Rendering alone must not carry out the waiting calls, which is why time is not advanced
        // in this loop.
        gui.Render();
        std::this_thread::yield();
    }
    task.join();
    EXPECT_EQ(answer, "");
    EXPECT_NE(gui.GetTexture("briefing")->texture, nullptr) << "nothing is released off the main thread";
    EXPECT_EQ(gui.GetTexture("map")->texture, nullptr);
    EXPECT_TRUE(fixture->canvas.texture_calls.empty());
    // The waiting calls run in the order the script made them, so the release comes before the
    // load.
    gui.AdvanceTime(0.02f);
    EXPECT_EQ(gui.GetTexture("briefing")->texture, nullptr);
    EXPECT_NE(gui.GetTexture("map")->texture, nullptr);
    EXPECT_EQ(fixture->canvas.texture_calls,
              (std::vector<std::string>{"destroy 0", "load gui\\textures\\map.dds async"}));
}

}  // namespace
