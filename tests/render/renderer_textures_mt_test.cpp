// Texture records claimed and freed by several threads at once (the loading tasks create and load
// textures, the world's destruction task frees them, while the render thread runs the commands):
// every creation gets a record of its own, and a record's device texture is only ever touched by
// the render thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "files/ResourceLoader.h"
#include "files/TextureManager.h"
#include "platform/gfx/DdsFile.h"
#include "support/LogCapture.h"
#include "support/RendererHarness.h"

namespace {

using tvk::test::RendererHarness;

// A one-level A8R8G8B8 image of edge x edge texels.
std::vector<uint8_t> SquareDds(uint32_t edge)
{
    const std::vector<uint8_t> texels(size_t(edge) * edge * 4, 0x5A);
    const uint8_t* levels[] = {texels.data()};
    return tvk::gfx::WriteDds(tvk::gfx::Format::A8R8G8B8, edge, edge, 1, 1, levels);
}

// A renderer on this thread as render thread, over a texture manager of its own.
class RendererTexturesThreads : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(h.Init());
        r = h.renderer.get();
    }
    void TearDown() override { h.renderer.reset(); }

    RendererHarness h;
    ResourceLoader loader;
    TextureManager textures{loader};
    Renderer* r = nullptr;
};

// Runs the render thread's commands until `done` holds and no command is left.
template <typename Done>
void RunCommandsUntil(Renderer* r, Done done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while ((!done() || r->GetCommandsInUse() > 0) && std::chrono::steady_clock::now() < deadline) {
        r->ProcessCommandsFromQueue(false);
        std::this_thread::yield();
    }
}

TEST_F(RendererTexturesThreads, ConcurrentCreationsAndDestructionsEachHaveARecordOfTheirOwn)
{
    const int32_t used_before = textures.getUsedCount();  // the renderer's own font
    constexpr int kThreads = 8;
    constexpr int kCreations = 120;
    std::vector<std::vector<TEXTURE_STRUCT*>> made(kThreads);
    std::atomic<int> running{kThreads};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kCreations; ++i) {
                const std::string name = "made/t" + std::to_string(t) + "_" + std::to_string(i);
                made[size_t(t)].push_back(r->CreateTexture(4, 4, 4, 1, name.c_str()));
                // Every fourth goes again at once (as a texture or as a temporary one), so that
                // records are freed while others are taken.
                if (i % 4 == 3) {
                    if (t % 2) r->DestroyTempTexture(made[size_t(t)].back(), false);
                    else r->DestroyTexture(made[size_t(t)].back(), false);
                    made[size_t(t)].back() = nullptr;
                }
            }
            --running;
        });
    }
    RunCommandsUntil(r, [&] { return running.load() == 0; });
    for (std::thread& thread : threads) thread.join();

    std::set<TEXTURE_STRUCT*> records;
    std::set<void*> device_textures;
    int kept = 0;
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kCreations; ++i) {
            TEXTURE_STRUCT* record = made[size_t(t)][size_t(i)];
            if (!record) continue;
            ++kept;
            records.insert(record);
            device_textures.insert(record->texture);
            EXPECT_EQ(record->name, baseString(("made\\t" + std::to_string(t) + "_" + std::to_string(i) + ".dds").c_str()))
                << "the record was taken over by another creation";
        }
    }
    EXPECT_EQ(kept, kThreads * kCreations * 3 / 4);
    EXPECT_EQ(int(records.size()), kept) << "two creations got the same record";
    EXPECT_EQ(int(device_textures.size()), kept);
    EXPECT_EQ(device_textures.count(nullptr), 0u);
    EXPECT_EQ(textures.getUsedCount(), used_before + kept);
}

// A level's texture whose load a loading task posted and that the world's destruction frees before
// the render thread ran the load: the load still runs first, the release after it, and until then
// the record is not handed to anyone else (a texture created meanwhile on the render thread would
// otherwise take it and have the old load overwrite it).
TEST_F(RendererTexturesThreads, ATextureFreedWhileItsLoadWaitsIsReleasedAfterTheLoadAndItsRecordKeptUntilThen)
{
    const uint32_t live_before = r->GetD3DDevice()->GetLiveResourceCount();
    const std::vector<uint8_t> image = SquareDds(16);
    TEXTURE_STRUCT* level_texture = nullptr;
    std::thread([&] { level_texture = textures.load("level\\wall", 1, image.data(), uint32_t(image.size())); }).join();
    ASSERT_NE(level_texture, nullptr);
    ASSERT_EQ(r->GetCommandsInUse(), 1) << "the load waits for the render thread";
    std::thread([&] { r->DestroyTempTexture(level_texture, false); }).join();
    EXPECT_FALSE(level_texture->isUsed()) << "the record is freed at once";

    // The render thread creates a glyph texture (it runs the queue before it returns).
    TEXTURE_STRUCT* glyphs = r->CreateTexture(8, 8, 4, 1, "glyphs");
    ASSERT_NE(glyphs, nullptr);
    r->ProcessCommandsFromQueue(true);
    EXPECT_NE(glyphs, level_texture) << "the freed record was handed out before its texture was released";
    ASSERT_NE(glyphs->texture, nullptr);
    EXPECT_EQ(static_cast<tvk::gfx::BaseTexture*>(glyphs->texture)->GetWidth(), 8u);
    EXPECT_EQ(glyphs->width, 8u);
    EXPECT_EQ(level_texture->texture, nullptr) << "the load made a texture after the record was freed";
    EXPECT_EQ(level_texture->width, 0u);
    EXPECT_EQ(r->GetD3DDevice()->GetLiveResourceCount(), live_before + 1) << "only the glyph texture lives";
    r->DestroyTexture(glyphs, true);
    EXPECT_EQ(r->GetD3DDevice()->GetLiveResourceCount(), live_before);
}

// An image that is no texture is refused, by name, on the loading task that has the record: the
// render thread never reads the record's name, which the world's destruction may be freeing.
TEST_F(RendererTexturesThreads, AnImageThatIsNoTextureIsRefusedByItsPosterAndNamed)
{
    tvk::test::LogCapture log;
    const std::vector<uint8_t> junk(300, 0x44);
    TEXTURE_STRUCT* record = nullptr;
    std::thread([&] { record = textures.load("level\\junk", 1, junk.data(), uint32_t(junk.size())); }).join();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(r->GetCommandsInUse(), 0) << "nothing is posted for the render thread";
    EXPECT_TRUE(log.contains("renderer: texture \"level\\junk.dds\" cannot be made from its file"));
    r->ProcessCommandsFromQueue(true);
    EXPECT_EQ(record->texture, nullptr);
}

// Loading tasks load textures and give each back at once (a material's temporary texture), while
// the render thread runs the loads: whether a texture goes before, during or after its load, every
// texture made is released and every record freed, and only the render thread touches the device
// texture.
TEST_F(RendererTexturesThreads, TexturesFreedOnOtherThreadsWhileTheRenderThreadLoadsThemLeaveNoTextureBehind)
{
    const uint32_t live_before = r->GetD3DDevice()->GetLiveResourceCount();
    const int32_t used_before = textures.getUsedCount();
    const std::vector<uint8_t> image = SquareDds(32);
    constexpr int kThreads = 2;
    constexpr int kTextures = 200;
    std::atomic<int> running{kThreads};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kTextures; ++i) {
                const std::string name = "level\\t" + std::to_string(t) + "_" + std::to_string(i);
                r->DestroyTempTexture(textures.load(name.c_str(), 1, image.data(), uint32_t(image.size())), false);
            }
            --running;
        });
    }
    RunCommandsUntil(r, [&] { return running.load() == 0; });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(r->GetD3DDevice()->GetLiveResourceCount(), live_before) << "device textures left behind";
    EXPECT_EQ(textures.getUsedCount(), used_before);
    int holding = 0;
    for (int32_t i = 0; i < TextureManager::kRecordCount; ++i)
        holding += !textures.get(i)->isUsed() && textures.get(i)->texture ? 1 : 0;
    EXPECT_EQ(holding, 0) << "free records that hold a device texture";
}

}  // namespace
