// Definitions loading on a loading thread while the render thread ends loading.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "particles/Particle.h"
#include "particles/TextureUV.h"
#include "support/FileRoots.h"
#include "support/ParticleFixture.h"

namespace {

constexpr int kDefinitions = 24;

std::string NameOf(int i) { return "particles\\mt\\def" + std::to_string(i); }

TEST(ParticleRegistryThreads, EndLoadWalksTheRegistryWhileATaskLoadsDefinitions)
{
    tvk::test::ParticleStatics statics;
    tvk::test::FileRoots roots;
    // Each definition emits the next and has a texture section whose size arrives at EndLoad.
    std::vector<Particle*> made;
    for (int i = 0; i < kDefinitions; ++i) {
        made.push_back(new Particle);
        made.back()->SetName(NameOf(i).c_str());
        tvk::test::SetHolder(*made.back(), Particle::UVS, 0, {{"0", "textures\\p.dds", "0", "0", "64", "64"}});
    }
    for (int i = 0; i + 1 < kDefinitions; ++i) tvk::test::AddEmitter(*made[size_t(i)], 1, made[size_t(i + 1)], {{"0", "0", "1"}});
    ASSERT_TRUE(tvk::test::SaveAll());
    Particle::Armageddon();

    std::atomic<bool> done{false}, walking{false};
    std::thread loader([&] {
        // Loads only once the main thread walks the registry, so that the two overlap.
        while (!walking) std::this_thread::yield();
        for (int i = kDefinitions - 1; i >= 0; i -= 3) Particle::LoadUnsafe(NameOf(i).c_str(), true);
        Particle::LoadUnsafe(NameOf(0).c_str(), true);
        done = true;
    });
    int rounds = 0;
    do {
        Particle::EndLoad();
        ++rounds;
        walking = true;
    } while (!done);
    loader.join();
    Particle::EndLoad();
    EXPECT_EQ(Particle::GetAllParticleCnt(), kDefinitions);
    EXPECT_GT(rounds, 0);
    for (int i = 0; i < kDefinitions; ++i) {
        Particle* particle = Particle::LoadUnsafe(NameOf(i).c_str(), false);
        ASSERT_NE(particle, nullptr) << NameOf(i);
        EXPECT_NE(particle->GetHolder(Particle::UVS), nullptr) << NameOf(i);
    }
}

}  // namespace
