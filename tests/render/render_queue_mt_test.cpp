// The render-command queue between loader threads and the render thread: uploads from another
// thread while frames are drawn, commands of the render thread running at once, waiting for all
// commands, full queues, the render thread making room for itself, an aborted queue, and the
// frame's drain budget.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "platform/Clock.h"
#include "platform/gfx/DdsFile.h"
#include "support/RendererHarness.h"

namespace {

using namespace tvk::gfx;
using tvk::test::RendererHarness;

// A renderer with test commands of its own.
class CountingRenderer : public Renderer {
public:
    std::atomic<int> counted{0};
    void Count(RQ_COMMAND*) { counted.fetch_add(1); }
    // Takes 10 ms of the manual clock.
    void Slow(RQ_COMMAND*)
    {
        counted.fetch_add(1);
        tvk::platform::AdvanceManualTick(10);
    }
    static RQ_COMMAND::Handler CountHandler() { return static_cast<RQ_COMMAND::Handler>(&CountingRenderer::Count); }
    static RQ_COMMAND::Handler SlowHandler() { return static_cast<RQ_COMMAND::Handler>(&CountingRenderer::Slow); }

    void Post(RQ_COMMAND::Handler handler)
    {
        RQ_COMMAND* command = TakeCommandSlot();
        ASSERT_NE(command, nullptr);
        command->handler = handler;
        PushCommandToQueue(command);
    }
};

std::vector<uint8_t> SmallDds()
{
    std::vector<uint8_t> texels(4 * 4 * 4, 0x7F);
    const uint8_t* level = texels.data();
    return WriteDds(Format::A8R8G8B8, 4, 4, 1, 1, &level);
}

class RenderQueue : public ::testing::Test {
protected:
    void SetUp() override
    {
        h = std::make_unique<RendererHarness>();
        // The harness's renderer is replaced by one with test commands.
        h->renderer.reset();
        auto counting = std::make_unique<CountingRenderer>();
        r = counting.get();
        h->renderer = std::move(counting);
        r->SetRenderThread();
    }
    void TearDown() override { tvk::platform::ResetClock(); }

    std::unique_ptr<RendererHarness> h;
    CountingRenderer* r = nullptr;
};

TEST_F(RenderQueue, ALoaderThreadsUploadsAllArriveWhileFramesAreDrawn)
{
    ASSERT_TRUE(h->Init());
    constexpr int kUploads = 10000;
    std::vector<TEXTURE_STRUCT> records(kUploads);
    const std::vector<uint8_t> dds = SmallDds();
    std::atomic<bool> done{false};
    std::thread loader([&] {
        for (TEXTURE_STRUCT& record : records)
            r->FinalizeLoadTextureFromMemory(&record, dds.data(), uint32_t(dds.size()), 1);
        done.store(true);
    });
    int frames = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while ((!done.load() || r->GetCommandsInUse() > 0) && std::chrono::steady_clock::now() < deadline) {
        ASSERT_TRUE(r->BeginRendering(nullptr));
        r->ProcessCommandsFromQueue(false);
        ASSERT_TRUE(r->EndRendering(nullptr));
        ++frames;
    }
    loader.join();
    EXPECT_GT(frames, 1);
    EXPECT_EQ(r->GetCommandsInUse(), 0);
    int loaded = 0;
    for (TEXTURE_STRUCT& record : records) {
        if (record.texture) ++loaded, static_cast<BaseTexture*>(record.texture)->Release();
        record.texture = nullptr;
    }
    EXPECT_EQ(loaded, kUploads);
}

TEST_F(RenderQueue, ACommandOfTheRenderThreadRunsAtOnceAndFreesItsSlot)
{
    r->Post(CountingRenderer::CountHandler());
    EXPECT_EQ(r->counted.load(), 1);
    EXPECT_EQ(r->GetCommandsInUse(), 0);
    r->WaitForFlushAllCommands();  // idle: returns at once
}

TEST_F(RenderQueue, WaitingForAllCommandsReturnsOnceTheRenderThreadRanThem)
{
    std::atomic<bool> waited{false};
    std::atomic<int> seenWhenWaited{-1};
    std::thread loader([&] {
        for (int i = 0; i < 10; ++i) r->Post(CountingRenderer::CountHandler());
        r->WaitForFlushAllCommands();
        seenWhenWaited.store(r->counted.load());
        waited.store(true);
    });
    while (!waited.load()) {
        r->ProcessCommandsFromQueue(false);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    loader.join();
    EXPECT_EQ(seenWhenWaited.load(), 10);
}

TEST_F(RenderQueue, TheSixtyFifthPosterWaitsForADrainAndTheRenderThreadNeverWaitsForItself)
{
    std::atomic<int> posted{0};
    std::thread loader([&] {
        for (int i = 0; i < 65; ++i) {
            r->Post(CountingRenderer::CountHandler());
            posted.fetch_add(1);
        }
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (posted.load() < 64 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(posted.load(), 64) << "all 64 slots held: the next poster waits";
    EXPECT_EQ(r->GetCommandsInUse(), 64);
    // The render thread needs a slot now: it drains the queue instead of waiting for itself.
    r->Post(CountingRenderer::CountHandler());
    loader.join();
    r->ProcessCommandsFromQueue(true);
    EXPECT_EQ(r->counted.load(), 66);
    EXPECT_EQ(r->GetCommandsInUse(), 0);
}

TEST_F(RenderQueue, APushOntoAnAbortedQueueGivesTheSlotBackAndFreesWhatTheCommandOwns)
{
    std::thread loader([&] {
        RQ_COMMAND* command = r->TakeCommandSlot();
        ASSERT_NE(command, nullptr);
        r->AbortCommandQueue();
        command->handler = &Renderer::DoLoadTexture;
        command->source = std::malloc(64);  // owned by the command
        command->length = 64;
        r->PushCommandToQueue(command);
        EXPECT_EQ(r->TakeCommandSlot(), nullptr) << "no slot once the queue is shut down";
    });
    loader.join();
    EXPECT_EQ(r->GetCommandsInUse(), 0);
}

TEST_F(RenderQueue, AFrameDrainStopsAfterThirtyMillisecondsTestedAfterEachCommand)
{
    tvk::platform::SetManualTick(1000);
    std::thread loader([&] {
        for (int i = 0; i < 8; ++i) r->Post(CountingRenderer::SlowHandler());
    });
    loader.join();
    r->ProcessCommandsFromQueue(false);
    EXPECT_EQ(r->counted.load(), 3) << "10 ms each: the budget is reached after the third";
    r->ProcessCommandsFromQueue(false);
    EXPECT_EQ(r->counted.load(), 6);
    r->ProcessCommandsFromQueue(true);
    EXPECT_EQ(r->counted.load(), 8);
    r->ProcessCommandsFromQueue(false);  // empty: returns at once
    EXPECT_EQ(r->counted.load(), 8);
}

}  // namespace

namespace {

TEST_F(RenderQueue, ALoaderThreadReadsTheViewportWhileFramesAreDrawn)
{
    // Cameras made on the map-loading task (a level's configuration script) read the viewport
    // while the main thread draws the loading screen: a frame of an unchanged window writes none.
    ASSERT_TRUE(h->Init());
    // The first frame takes the window's place on the desktop.
    ASSERT_TRUE(r->BeginRendering(h->window->get()));
    ASSERT_TRUE(r->EndRendering(nullptr));
    std::atomic<bool> done{false};
    std::atomic<uint64_t> widths{0};
    std::thread loader([&] {
        do widths.fetch_add(r->GetViewportWidth());
        while (!done.load());
    });
    for (int frame = 0; frame < 20; ++frame) {
        ASSERT_TRUE(r->BeginRendering(h->window->get()));
        ASSERT_TRUE(r->EndRendering(nullptr));
    }
    done.store(true);
    loader.join();
    EXPECT_EQ(r->GetViewportWidth(), 320u);
    EXPECT_GT(widths.load(), 0u);
}

}  // namespace
