/*
 * Checks how ResourceManager builds its kind managers from a table, releases their resources and
 * finally deletes them. One test uses the default table, one a table of recorders that write each
 * call to a shared event list, and one real managers working on test resource types. For the last,
 * a fixture owns the files, wave device and renderer that the managers use, so the manager has to
 * be destroyed before them. Much of what is asserted is order, because kinds hold on to each
 * other's resources and take the loader in their constructors.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "anim/AnimDescManager.h"
#include "anim/MeshFile.h"
#include "anim/asAnimation.h"
#include "files/ResourceManager.h"
#include "script/LuaScriptFileManager.h"
#include "sound/SoundSource.h"
#include "foundation/CRC32.h"
#include "platform/Clock.h"
#include "support/FileRoots.h"
#include "support/TestResourceKinds.h"

namespace {

using namespace tvk::test;
using Kind = ResourceManager::Kind;
using Clips = tvk::BasicAnimationManager<TestClip>;
using Materials = tvk::BasicMaterialManager<TestMaterial>;
using PropertySets = tvk::BasicMaterialPropertiesManager<TestMaterialProperties, Materials>;
using Meshes = tvk::BasicMeshFileManager<TestMeshFile>;
using Sounds = tvk::BasicSoundManager<TestWave>;
using ScriptFiles = LuaScriptFileManager;

// The recorders' destructors still write here, so the list has to outlive them. Entries stay until
// a test clears them.
std::vector<std::string> g_events;

// A kind manager that records what the resource manager asks of it.
class RecordingKind : public tvk::ResourceKindManager {
public:
    explicit RecordingKind(int kind) : m_kind(kind) { g_events.push_back("create " + std::to_string(m_kind)); }
    ~RecordingKind() override
    {
        // The suffix appears only if the loader instance is already gone. The expected strings
        // lack it, so deleting a kind after the loader fails the comparison.
        g_events.push_back("delete " + std::to_string(m_kind) + (ResourceLoader::getInstance() ? "" : " without loader"));
    }
    void destroyAllResources() override { g_events.push_back("release " + std::to_string(m_kind)); }

private:
    int m_kind;
};

template <int N>
std::unique_ptr<tvk::ResourceKindManager> MakeRecording(ResourceLoader&)
{
    // The number is a template argument, so each instantiation is a separate function whose
    // address can fill a table entry without carrying any state.
    return std::make_unique<RecordingKind>(N);
}

template <class Manager>
std::unique_ptr<tvk::ResourceKindManager> Make(ResourceLoader& loader)
{
    return std::make_unique<Manager>(loader);
}

TEST(ResourceManager, TheEngineTableMakesTheManagersOfBuiltKindsAndTheFlagStartsDynamic)
{
    // Held by pointer so that the test can destroy it midway and then look at the static instance
    // pointers.
    auto manager = std::make_unique<ResourceManager>();
    EXPECT_EQ(ResourceManager::getInstance(), manager.get());
    EXPECT_EQ(ResourceLoader::getInstance(), &manager->getResourceLoader());
    EXPECT_EQ(manager->getTextureManager(), TextureManager::getInstance());
    EXPECT_EQ(manager->getLuaScriptFileManager(), LuaScriptFileManager::getInstance());
    EXPECT_EQ(manager->getSoundManager(), SoundManager::getInstance());
    EXPECT_EQ(manager->getMaterialManager(), MaterialManager::getInstance());
    // Two null pointers would also compare equal, so this separate check is what shows that the
    // kind was really made.
    EXPECT_NE(manager->getMaterialManager(), nullptr);
    EXPECT_EQ(manager->getMaterialPropertiesManager(), MaterialPropertiesManager::getInstance());
    EXPECT_NE(manager->getMaterialPropertiesManager(), nullptr);
    EXPECT_EQ(manager->getMeshFileManager(), MeshFileManager::getInstance());
    EXPECT_NE(manager->getMeshFileManager(), nullptr);
    EXPECT_EQ(manager->getAnimDescManager(), AnimDescManager::getInstance());
    EXPECT_NE(manager->getAnimDescManager(), nullptr);
    EXPECT_EQ(manager->getAnimatiomManager(), AnimationManager::getInstance());
    EXPECT_NE(manager->getAnimatiomManager(), nullptr);
    EXPECT_TRUE(manager->getDynamicResources());
    manager->setDynamicResources(false);
    EXPECT_FALSE(manager->getDynamicResources());
    manager.reset();
    // Destroying the manager must also clear the static pointers, or later callers of getInstance
    // would reach deleted objects.
    EXPECT_EQ(ResourceManager::getInstance(), nullptr);
    EXPECT_EQ(TextureManager::getInstance(), nullptr);
    EXPECT_EQ(LuaScriptFileManager::getInstance(), nullptr);
    EXPECT_EQ(ResourceLoader::getInstance(), nullptr);
}

TEST(ResourceManager, KindsAreMadeInMemberOrderReleasedUsersFirstAndDeletedInReverseBeforeTheLoader)
{
    // The list survives the test, so a repeated run in the same process would otherwise start with
    // the old entries.
    g_events.clear();
    const ResourceManager::KindTable table = {&MakeRecording<0>, &MakeRecording<1>, &MakeRecording<2>,
                                              &MakeRecording<3>, &MakeRecording<4>, &MakeRecording<5>,
                                              &MakeRecording<6>, &MakeRecording<7>};
    {
        // The inner block makes the destructor run before the final comparison. Construction alone
        // must already have made all eight kinds, in index order.
        ResourceManager manager(table);
        EXPECT_EQ(g_events, (std::vector<std::string>{"create 0", "create 1", "create 2", "create 3", "create 4",
                                                      "create 5", "create 6", "create 7"}));
        g_events.clear();
        // Release follows index order except in the middle, where 5, 4, 3 replaces 3, 4, 5: meshes
        // go first, then property sets, then materials.
        manager.destroyAll();
        // descriptors, clips, script files, meshes, property sets, materials, sounds, textures
        EXPECT_EQ(g_events, (std::vector<std::string>{"release 0", "release 1", "release 2", "release 5", "release 4",
                                                      "release 3", "release 6", "release 7"}));
        g_events.clear();
    }
    // The destructor runs the whole release pass again even though destroyAll was already called,
    // so a kind has to accept a second destroyAllResources. Only after all eight releases does the
    // first delete follow.
    EXPECT_EQ(g_events, (std::vector<std::string>{"release 0", "release 1", "release 2", "release 5", "release 4",
                                                  "release 3", "release 6", "release 7", "delete 7", "delete 6",
                                                  "delete 5", "delete 4", "delete 3", "delete 2", "delete 1",
                                                  "delete 0"}));
}

class ResourceShutdownTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tvk::platform::SetManualTick(1000);
        // The braces leave unassigned entries empty. No maker is set for the descriptor kind, so
        // the manager also has to work with a kind missing.
        ResourceManager::KindTable table{};
        table[size_t(Kind::Animation)] = &Make<Clips>;
        table[size_t(Kind::LuaScriptFile)] = &Make<ScriptFiles>;
        table[size_t(Kind::Material)] = &Make<Materials>;
        table[size_t(Kind::MaterialProperties)] = &Make<PropertySets>;
        table[size_t(Kind::MeshFile)] = &Make<Meshes>;
        table[size_t(Kind::Sound)] = &Make<Sounds>;
        table[size_t(Kind::Texture)] = &Make<TextureManager>;
        manager = std::make_unique<ResourceManager>(table);
        // The instances exist only once the manager is built, so the device and renderer can't be
        // connected earlier.
        Sounds::getInstance()->setWaveDevice(&device);
        TextureManager::getInstance()->setRenderer(&renderer);
        // Files must be in place before a test queues a load. The same dummy content serves for
        // each of them.
        for (const char* name : {"a.mtl", "propsets/metal.def", "propsets/default.def", "s.xbw", "music.xbw", "t.dds",
                                 "m.msh", "c.ani", "x.luo"})
            roots.data().write(name, "bytes");
    }
    void TearDown() override
    {
        // Goes first for two reasons: the managers point at the device and renderer of this
        // fixture, and the live counts below are only final once the managers are gone.
        manager.reset();
        tvk::platform::ResetClock();
        EXPECT_EQ(TestClip::s_live, 0);
        EXPECT_EQ(TestMaterial::s_live, 0);
        EXPECT_EQ(TestMaterialProperties::s_live, 0);
        EXPECT_EQ(TestMeshFile::s_live, 0);
        EXPECT_EQ(TestWave::s_live, 0);
    }

    FileRoots roots;
    TestWaveDevice device;
    TestTextureRenderer renderer;
    std::unique_ptr<ResourceManager> manager;
};

TEST_F(ResourceShutdownTest, DestroyAllCompletesQueuedLoadsThenReleasesEveryKindButPermanentSounds)
{
    Materials& materials = *Materials::getInstance();
    SPtrReference<TestMaterial> plate = materials.loadAsync("a", 0, 0);
    plate->SetMaterialProperties(PropertySets::getInstance()->loadAsync("metal", 0));
    // Kept in a static as well as in the manager, so the zero counts below also cover a property
    // set that has this extra holder.
    TestMaterialProperties::s_default = PropertySets::getInstance()->load("default");
    Sounds::getInstance()->load("s.wav");
    // Permanent is set while the load is still queued, and must hold through both the load and the
    // release.
    Sounds::getInstance()->loadAsync("music.wav", 0)->setPermanent(true);
    // The raw pointer is read again after destroyAll, so the test relies on the texture record
    // itself outliving its release.
    TEXTURE_STRUCT* texture = TextureManager::getInstance()->loadAsync("t.dds", 1, 0, false);
    Meshes::getInstance()->loadAsync("m", 1, 0);
    Clips::getInstance()->loadAsync("c.ani", 1, 0, false);
    ScriptFiles::getInstance()->load("x.lua", 0);
    // Proves that the material's job has not run yet; otherwise destroyAll would have no queued
    // load to complete for it.
    ASSERT_TRUE(plate->isLoading());
    // Drops the test's own reference, so that no outside user keeps the material alive during the
    // release.
    plate.reset();

    manager->destroyAll();
    EXPECT_EQ(manager->getResourceLoader().getQueuedJobCount(0), 0);
    EXPECT_EQ(renderer.finalized, 1) << "the queued texture load ran before its record was destroyed";
    EXPECT_FALSE(texture->isUsed());
    EXPECT_EQ(materials.getCount(), 0);
    EXPECT_EQ(PropertySets::getInstance()->getCount(), 0);
    EXPECT_EQ(Meshes::getInstance()->getCount(), 0);
    EXPECT_EQ(Clips::getInstance()->getCount(), 0);
    EXPECT_EQ(ScriptFiles::getInstance()->getCount(), 0);
    // Two sounds were loaded and only the permanent one stays: 2 - 1 = 1.
    EXPECT_EQ(Sounds::getInstance()->getCount(), 1);
    // The sound was asked for as music.wav but is registered under the CRC of music.xbw.
    EXPECT_NE(Sounds::getInstance()->get(CalcStringCRC32("music.xbw")), nullptr);
    // Checked while the manager still exists, which shows that destroyAll destroyed these objects
    // and not the manager's destructor.
    EXPECT_EQ(TestMaterial::s_live, 0);
    EXPECT_EQ(TestMaterialProperties::s_live, 0);
}

}  // namespace
