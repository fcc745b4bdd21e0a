// Texture records claimed and freed by several threads at once (the loading tasks create textures
// while the render thread runs the commands): every creation gets a record of its own.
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
#include "support/RendererHarness.h"

namespace {

using tvk::test::RendererHarness;

TEST(RendererTexturesThreads, ConcurrentCreationsAndDestructionsEachHaveARecordOfTheirOwn)
{
    RendererHarness h;
    ResourceLoader loader;
    TextureManager textures(loader);
    ASSERT_TRUE(h.Init());
    Renderer* r = h.renderer.get();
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
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while ((running.load() > 0 || r->GetCommandsInUse() > 0) && std::chrono::steady_clock::now() < deadline) {
        r->ProcessCommandsFromQueue(false);
        std::this_thread::yield();
    }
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
    h.renderer.reset();
}

}  // namespace
