// Texture updates from a thread other than the render thread (a glyph cache made on the loading
// task) wait in the render-command queue, with their poster, and reach the texture on the render
// thread.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "support/RendererHarness.h"

namespace {

using namespace tvk::gfx;

TEST(RendererTextureUpdate, AnotherThreadsUpdateRunsOnTheRenderThread)
{
    tvk::test::RendererHarness h;
    ASSERT_TRUE(h.Init());
    Renderer* r = h.renderer.get();
    TEXTURE_STRUCT record;
    record.texture = r->GetD3DDevice()->CreateTexture(8, 8, 1, 0, Format::A8R8G8B8, Pool::Managed);
    ASSERT_NE(record.texture, nullptr);
    record.width = record.height = 8;
    const std::vector<uint8_t> coverage(4 * 4, 0x80);
    std::atomic<bool> done{false};
    std::thread loader([&] {
        r->UpdateTexture(&record, 2, 2, 4, 4, coverage.data(), 1);
        done = true;
    });
    while (r->GetCommandsInUse() == 0) std::this_thread::yield();
    EXPECT_EQ(r->GetTexturePixel(&record, 3, 3) >> 24, 0u) << "the update waits for the render thread";
    EXPECT_FALSE(done) << "and so does its poster";
    while (!done) r->ProcessCommandsFromQueue(true);
    loader.join();
    EXPECT_EQ(r->GetTexturePixel(&record, 3, 3) >> 24, 0x80u);
    EXPECT_EQ(r->GetTexturePixel(&record, 1, 1) >> 24, 0u) << "only the updated block changes";
    static_cast<BaseTexture*>(record.texture)->Release();
}

}  // namespace
