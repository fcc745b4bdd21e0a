// Particle definitions loaded during play: property sets read on the resource loader's I/O task
// load the definitions they name there, while the main thread advances and draws the registry's
// definitions without its lock. A definition is built whole off the registry and joins it on the
// main thread; one whose file does not read never joins it.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "foundation/MTL.h"
#include "particles/Emitters.h"
#include "particles/Particle.h"
#include "particles/ParticleRenderUnit.h"
#include "particles/ParticleWorld.h"
#include "support/ChunkFileBuilder.h"
#include "support/LogCapture.h"
#include "support/MaterialFixture.h"
#include "support/ParticleFixture.h"

namespace {

using tvk::test::MaterialFixture;

constexpr int kSets = 8;
constexpr float kPlayFrameStep = 1.0f / 30.0f;

std::string Hit(int i) { return "particles\\play\\hit" + std::to_string(i); }
std::string HitChild(int i) { return "particles\\play\\hit_child" + std::to_string(i); }
std::string Broken(int i) { return "particles\\play\\broken" + std::to_string(i); }
constexpr char kFire[] = "particles\\play\\fire";

// The main thread of a game playing a level, with the definitions registered and waiting.
class ParticlePlayLoads : public ::testing::Test {
protected:
    ParticlePlayLoads()
    {
        MTL::SetMainThread();
        tvk::ParticleWorld::Install();
        WriteDefinitions();
    }
    ~ParticlePlayLoads() override
    {
        Particle::Armageddon();
        tvk::ParticleWorld::Remove();
        MTL::ResetMainThread();
    }

    // A fire that keeps throwing short-lived sparks; each hit definition emits a child of its own;
    // the broken files do not read: every other one is not a chunk file, the rest have a chunk
    // whose first array has the wrong size.
    void WriteDefinitions()
    {
        Particle* spark = Particle::CreateParticle();
        spark->SetName("particles\\play\\spark");
        tvk::test::SetHolder(*spark, Particle::LIFETIME, 0, {{"0.5"}});
        Particle* fire = Particle::CreateParticle();
        fire->SetName(kFire);
        tvk::test::SetHolder(*fire, Particle::LIFETIME, 0, {{"1000"}});
        tvk::test::AddEmitter(*fire, 0, spark, {{"0", "0", "60"}});
        for (int i = 0; i < kSets; ++i) {
            Particle* child = Particle::CreateParticle();
            child->SetName(HitChild(i).c_str());
            tvk::test::SetHolder(*child, Particle::LIFETIME, 0, {{"0.2"}});
            Particle* hit = Particle::CreateParticle();
            hit->SetName(Hit(i).c_str());
            tvk::test::SetHolder(*hit, Particle::LIFETIME, 0, {{"1"}});
            tvk::test::AddEmitter(*hit, 9, child, {{"0", "2"}});
        }
        ASSERT_TRUE(tvk::test::SaveAll());
        Particle::Armageddon();
        const std::vector<uint8_t> wrongSize = tvk::test::PtdImage({{1, 2, 3}});
        for (int i = 0; i < kSets; ++i) {
            const std::string file = "particles/play/broken" + std::to_string(i) + ".ptd";
            fixture.write(file, i % 2 ? std::string(wrongSize.begin(), wrongSize.end()) : "not a chunk file");
        }
    }

    // The frame's particle work on the main thread: the update, the drawing's walks, the end of
    // loading after the render queue drained.
    void ParticleFrame()
    {
        Particle::AdvanceTimeForAll(kPlayFrameStep);
        units.resize(size_t(Particle::GetAllParticleRenderSize()));
        drawn = Particle::ComputeAllFaces(units.data(), VECTOR3(0, 0, -5));
        Particle::EndLoad();
    }

    // Lights the fire: its definitions load on the main thread and one particle of it lives.
    int LightFire()
    {
        Particle* fire = Particle::LoadUnsafe(kFire, true);
        if (!fire) return -1;
        const int zone = Particle::RegisterZone(nullptr);
        std::vector<char> record(size_t(fire->GetDataSize()), 0);
        fire->EmitParticle(record.data(), VECTOR3(0, 0, 0), VECTOR3(0, 0, 0), VECTOR3(0, 1, 0), 1.0f, VECTOR3(1, 0, 0),
                           1.0f, zone);
        fire->InsertParticle(record.data(), zone);
        return zone;
    }

    MaterialFixture fixture;
    tvk::test::ParticleStatics statics;
    tvk::test::LogCapture log;
    std::vector<ParticleRenderUnit> units;
    int drawn = 0;
};

TEST_F(ParticlePlayLoads, ADefinitionLoadedOffTheMainThreadJoinsTheRegistryOnTheMainThread)
{
    Particle* hit = nullptr;
    Particle* again = nullptr;
    Particle* broken = nullptr;
    auto load = [&] {
        hit = Particle::Load(Hit(0).c_str(), 0);
        again = Particle::LoadUnsafe(Hit(0).c_str(), true);
        broken = Particle::Load(Broken(1).c_str(), 0);
    };
    std::thread(load).join();
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(again, hit) << "found by name while it waits";
    EXPECT_EQ(broken, nullptr);
    // Built whole with its emitted child and their flags, outside the registry.
    ASSERT_NE(hit->GetEmitter(0), nullptr);
    ASSERT_NE(hit->GetEmitter(0)->GetEmitted(), nullptr);
    const int32_t size = hit->GetDataSize();
    EXPECT_GT(size, 12);
    EXPECT_EQ(Particle::GetAllParticleCnt(), 0);
    EXPECT_EQ(Particle::GetUnpublishedCnt(), 2);
    EXPECT_TRUE(log.contains("particles: \"" + Broken(1) + "\" is damaged and not loaded"));

    ParticleFrame();
    EXPECT_EQ(Particle::GetUnpublishedCnt(), 0);
    ASSERT_EQ(Particle::GetAllParticleCnt(), 2);
    EXPECT_EQ(Particle::GetParticleFromID(0), hit);
    EXPECT_EQ(Particle::GetParticleFromID(1), hit->GetEmitter(0)->GetEmitted());
    EXPECT_EQ(hit->GetDataSize(), size);
    // A load on the main thread publishes at once.
    Particle* fire = Particle::LoadUnsafe(kFire, true);
    ASSERT_NE(fire, nullptr);
    EXPECT_EQ(Particle::GetAllParticleCnt(), 4);
    EXPECT_EQ(Particle::GetUnpublishedCnt(), 0);
}

TEST_F(ParticlePlayLoads, PropertySetsNamingGoodAndDamagedFilesLoadWhileTheFrameStepRuns)
{
    const int zone = LightFire();
    ASSERT_GE(zone, 0);
    std::vector<SPtrReference<Material>> materials;
    for (int i = 0; i < kSets; ++i) {
        const std::string set = "set" + std::to_string(i);
        fixture.write("propsets/" + set + ".def", "#bullet\n{\nHitParticle = " + Hit(i) + "\n}\n#impact\n{\nHitParticle = " +
                                                      Broken(i) + "\n}\n");
        const std::string material = "materials/play" + std::to_string(i) + ".mtl";
        fixture.write(material, "#Basic Material Properties\n{\nPropset = " + set + "\n}\n");
        materials.push_back(fixture.materials->loadAsync(material.c_str(), 0, 0));
    }
    const bool loaded = fixture.harness.frameUntil([&] {
        ParticleFrame();
        for (const auto& material : materials)
            if (material->isLoading() || material->GetMaterialProperties().isNull() ||
                material->GetMaterialProperties()->isLoading())
                return false;
        return true;
    });
    ASSERT_TRUE(loaded);
    ASSERT_TRUE(fixture.settle());
    ParticleFrame();

    EXPECT_EQ(Particle::GetUnpublishedCnt(), 0);
    EXPECT_EQ(Particle::GetAllParticleCnt(), 2 + 2 * kSets) << "the fire, its sparks and every hit with its child";
    for (int id = 0; id < Particle::GetAllParticleCnt(); ++id)
        EXPECT_EQ(std::string(Particle::GetParticleFromID(id)->GetName()).find("broken"), std::string::npos);
    for (int i = 0; i < kSets; ++i) {
        Particle* hit = Particle::LoadUnsafe(Hit(i).c_str(), true);
        ASSERT_NE(hit, nullptr) << Hit(i);
        EXPECT_GE(hit->GetParticleID(), 0) << Hit(i);
        EXPECT_NE(materials[size_t(i)]->GetMaterialProperties()->GetHitParticle(0, -1), nullptr);
        EXPECT_TRUE(log.contains("particles: \"" + Broken(i) + "\" is damaged and not loaded")) << Broken(i);
    }
    EXPECT_GT(drawn, 0) << "the fire's sparks live on";
}

}  // namespace
