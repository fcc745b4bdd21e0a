// The GUI across threads: `Gui::Init` on a task (as the post-initialisation runs it) while the main
// thread draws the loading page as soon as the first page exists, with more pages than the page
// list first reserves; and memory events and calls sent from a loading task, applied by the next
// frame in their order.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "foundation/MTL.h"
#include "gui/GuiPage.h"
#include "render/SystemFont.h"
#include "support/FileRoots.h"
#include "support/GuiFixture.h"

namespace {

using tvk::test::CanvasRecorder;
using tvk::test::HostRecorder;

constexpr int kPages = 150;

class GuiThreads : public ::testing::Test {
protected:
    void SetUp() override
    {
        MTL::SetMainThread();
        Gui::ResetStatics();
        roots.data().write("gui/test.fnt", tvk::SystemFontImage());
        roots.data().write("gui/textures/boot.dds", tvk::test::TinyDds());
        roots.data().write("gui/textures/menu.dds", tvk::test::TinyDds());
        roots.data().write("gui/textures.xml", R"(<?xml version="1.0"?><texture_list>
            <texture file_name="boot" memory_class="boot"/><texture file_name="menu" memory_class="main_menu"/>
            </texture_list>)");
        std::string list = "// pages\r\n";
        for (int i = 0; i < kPages; ++i) {
            const std::string name = i == 1 ? "legal_screen" : "p" + std::to_string(i);
            list += "gui\\" + name + ".xml\r\n";
            roots.data().write("gui/" + name + ".xml",
                               "<?xml version=\"1.0\"?><page name=\"" + name + "\" cursor=\"1\" time=\"0.1\" on_time=\"t\">"
                               "<event name=\"t\">$PAGE.time = \"0.1\";</event>"
                               "<area name=\"a\" texture=\"boot\" size=\"50%,50%\">"
                               "<text name=\"t\" text=\"Page " + std::to_string(i) + "{BR}two lines\" font=\"test\"/>"
                               "</area><button name=\"b\" position=\"10,10\" size=\"200,30\" text=\"Press\" font=\"test\"/>"
                               "</page>");
        }
        roots.data().write("gui/gui.def", list);
    }
    void TearDown() override
    {
        Gui::Release();
        MTL::ResetMainThread();
        Gui::ResetStatics();
    }

    tvk::test::FileRoots roots;
    HostRecorder host;
    CanvasRecorder canvas;
};

TEST_F(GuiThreads, InitOnATaskWhileTheMainThreadDrawsTheLoadingPage)
{
    std::atomic<bool> done{false};
    std::thread task([&] {
        Gui::Init(&canvas);
        done = true;
    });
    int loading_frames = 0;
    while (!done) {
        // The first page's flag publishes the manager to the main thread.
        if (host.gui_initialized > 0) {
            g_gui->LoadingFrame(0.02f);
            ++loading_frames;
        }
        std::this_thread::yield();
    }
    task.join();
    ASSERT_NE(g_gui, nullptr);
    EXPECT_EQ(g_gui->GetPageCount(), kPages);
    EXPECT_TRUE(g_gui->IsCurrentPage("legal_screen"));
    EXPECT_EQ(g_gui->GetFontCount(), 1);
    g_gui->PreallocFonts();
    // Init's memory events came from the task: the next frame applies them, in order.
    g_gui->AdvanceTime(0.02f);
    EXPECT_EQ(g_gui->GetLastMemoryEvent(), 3u);
    EXPECT_NE(g_gui->GetTexture("boot")->texture, nullptr);
    EXPECT_NE(g_gui->GetTexture("menu")->texture, nullptr);
    g_gui->Render();
    EXPECT_FALSE(canvas.texts.empty());
    RecordProperty("loading_frames", loading_frames);
}

TEST_F(GuiThreads, MemoryEventsFromATaskWaitForTheNextFrame)
{
    Gui::Init(&canvas);
    g_gui->SetCurrentPage("p10", true, true);
    ASSERT_NE(g_gui->GetTexture("boot")->texture, nullptr);
    canvas.texture_calls.clear();
    std::atomic<bool> sent{false};
    std::thread loader([&] {
        g_gui->UpdateResources(5);
        sent = true;
    });
    // The main thread keeps drawing the textures while the event is on its way.
    while (!sent) {
        g_gui->Render();
        std::this_thread::yield();
    }
    loader.join();
    EXPECT_NE(g_gui->GetTexture("boot")->texture, nullptr) << "nothing is released off the main thread";
    EXPECT_TRUE(canvas.texture_calls.empty());
    g_gui->AdvanceTime(0.02f);
    EXPECT_EQ(g_gui->GetLastMemoryEvent(), 5u);
    EXPECT_EQ(g_gui->GetTexture("boot")->texture, nullptr);
    EXPECT_EQ(g_gui->GetTexture("menu")->texture, nullptr);
}

TEST_F(GuiThreads, CallsFromATaskWaitForTheNextFrameInOrderWithTheMemoryEvents)
{
    Gui::Init(&canvas);
    g_gui->SetCurrentPage("p10", true, true);
    uint32_t event_seen = Gui::kNoMemoryEvent;
    std::atomic<bool> sent{false};
    std::thread loader([&] {
        g_gui->CallOnMainThread([] { g_gui->SetCurrentPage("p20", true, true); });
        g_gui->UpdateResources(5);
        g_gui->CallOnMainThread([&event_seen] { event_seen = g_gui->GetLastMemoryEvent(); });
        sent = true;
    });
    while (!sent) {
        g_gui->Render();
        std::this_thread::yield();
    }
    loader.join();
    EXPECT_TRUE(g_gui->IsCurrentPage("p10")) << "nothing changes off the main thread";
    EXPECT_EQ(event_seen, Gui::kNoMemoryEvent);
    g_gui->AdvanceTime(0.02f);
    EXPECT_TRUE(g_gui->IsCurrentPage("p20"));
    EXPECT_EQ(event_seen, 5u) << "the call after the event ran after it";
    // On the main thread a call runs at once.
    g_gui->CallOnMainThread([] { g_gui->SetCurrentPage("p30", true, true); });
    EXPECT_TRUE(g_gui->IsCurrentPage("p30"));
}

}  // namespace
