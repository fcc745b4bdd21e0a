// Resource load helpers driven from scripts: the load group they make, the meshes they reach
// (linked ones and those of linked placements), the loaded flag as a property and in the save
// state; and a geometric object served by a resource load module.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "files/ResourceLoadModule.h"
#include "files/ResourceLoader.h"
#include "files/StreamManager.h"
#include "foundation/BuildSwitches.h"
#include "foundation/CRC32.h"
#include "foundation/scStream.h"
#include "objects/ObjectFactory.h"
#include "objects/PrefabPosition.h"
#include "objects/ResourceLoadHelper.h"
#include "support/LevelFixture.h"
#include "support/PrefabFixture.h"
#include "support/ScriptFixture.h"
#include "world/World.h"

namespace tvk::test {
namespace {

// Fixture in which the helper can reach meshes in two ways: the mesh with id 2 directly, and the
// meshes with ids 4 and 5 through the placement that owns them. Nothing is linked in the
// constructor, so a test can look at a helper without links before it calls LinkAll.
class ResourceLoadHelperTest : public ::testing::Test {
protected:
    ResourceLoadHelperTest()
    {
        RegisterPrefabTestClasses();
        helper = Add<ResourceLoadHelper>(1, "helper");
        mesh = Add<FakeMeshObject>(2, "mesh");
        placement = Add<PrefabPosition>(3, "placed");
        // Ownership is set on both sides by hand: the child points to the placement, and the
        // placement's list holds the child's id.
        for (uint32_t id : {4u, 5u}) {
            FakeMeshObject* child = Add<FakeMeshObject>(id, nullptr);
            child->SetOwner(placement);
            placement->GetChildList().Add(id);
            children.push_back(child);
        }
        // The placement also owns a part that is no fake mesh. It is not kept in children, so no
        // test looks at it directly.
        PrefabPart* part = Add<PrefabPart>(6, nullptr);
        part->SetOwner(placement);
        placement->GetChildList().Add(6);
        part_alone = Add<PrefabPart>(7, "part");
    }

    // Sets the id, and the name unless it is null, before the object joins the world. The fixture
    // keeps a plain pointer and never deletes the object.
    template <class T>
    T* Add(uint32_t id, const char* name)
    {
        auto* object = new T();
        object->SetID(id);
        if (name) object->SetName(name);
        world.AddObjectToWorld(object, false);
        return object;
    }

    void LinkAll()
    {
        for (BaseObject* other : std::vector<BaseObject*>{mesh, placement, part_alone}) helper->CreateLink(other, 1);
    }

    // Members are built in this order and destroyed in reverse, so the world goes while the script
    // runtime, the loader and the mesh fake still exist.
    ObjectStatics statics;
    ScriptRuntime runtime;
    ResourceLoader loader;
    FakeMeshSeam meshes;
    World world{true};
    ResourceLoadHelper* helper = nullptr;
    FakeMeshObject* mesh = nullptr;
    PrefabPosition* placement = nullptr;
    std::vector<FakeMeshObject*> children;
    PrefabPart* part_alone = nullptr;
};

TEST_F(ResourceLoadHelperTest, AScriptLoadsUnloadsAndForcesOutTheLinkedMeshes)
{
    LinkAll();
    EXPECT_EQ(runtime.Eval("return helper:loadResources()"), "true");
    ASSERT_EQ(mesh->load_groups.size(), 1u);
    const uint32_t group = mesh->load_groups[0];
    uint32_t stream = 0, package = 0;
    // An assertion, because the two zeros would mean nothing in the checks below if the group were
    // unknown.
    ASSERT_TRUE(loader.getLoadGroupParams(group, stream, package)) << "a temporary group of its own";
    EXPECT_EQ(stream, StreamManager::MAP_STREAM_DYNAMIC_R_ID);
    EXPECT_EQ(package, CalcStringCRC32("1")) << "the CRC of the helper's id in decimal";
    // One call makes one group for all it reaches: the placement's meshes get the same group as
    // the linked mesh.
    for (FakeMeshObject* child : children) EXPECT_EQ(child->load_groups, std::vector<uint32_t>{group});
    EXPECT_TRUE(helper->IsLoaded());

    EXPECT_EQ(runtime.Eval("return helper:loadResources()"), "true");
    EXPECT_NE(mesh->load_groups[1], group) << "every load makes a new group";

    // The fake's answer becomes the script's result, yet the loaded flag falls even when that
    // answer is false.
    meshes.unload_answer = false;
    EXPECT_EQ(runtime.Eval("return helper:unloadResources()"), "false");
    EXPECT_EQ(mesh->unloads, 1);
    EXPECT_EQ(children[1]->unloads, 1);
    EXPECT_FALSE(helper->IsLoaded());
    meshes.unload_answer = true;
    // The flag is already down here, so a forced unload asked for directly reaches the meshes
    // whether or not the helper counts as loaded.
    EXPECT_EQ(runtime.Eval("return helper:forceUnloadResources()"), "true");
    EXPECT_EQ(mesh->forced_unloads, 1);
    EXPECT_EQ(children[0]->forced_unloads, 1);
    EXPECT_EQ(runtime.Eval("return ResourceLoadHelper:cast(helper) ~= nil, BaseObject.OT_RESOURCE_LOAD_HELPER"), "true,113");
}

TEST_F(ResourceLoadHelperTest, WithoutLinksNothingIsAskedButTheFlagIsSet)
{
    // A new helper starts out loaded. The flag must be cleared first, or finding it set after
    // loadResources would prove nothing.
    helper->forceUnloadResources();
    const int32_t groups = loader.getLoadingGroupCount();
    EXPECT_FALSE(helper->loadResources());
    EXPECT_TRUE(helper->IsLoaded());
    EXPECT_EQ(loader.getLoadingGroupCount(), groups) << "no load group";

    // With links in place, the false below comes from the editor switch and not from a lack of
    // meshes.
    LinkAll();
    g_is_editor_version = true;
    EXPECT_FALSE(helper->unloadResources());
    EXPECT_TRUE(helper->IsLoaded()) << "the editor build does nothing";
    // The switch is a global, so it is put back before the test ends; otherwise later tests would
    // run as the editor build.
    ResetBuildSwitches();
    EXPECT_TRUE(mesh->load_groups.empty());
}

TEST_F(ResourceLoadHelperTest, TheLoadedFlagIsAPropertyAndComesBackFromASave)
{
    tvk::PropertyValueMap values;
    helper->getPropertiesValueMap(values);
    ASSERT_FALSE(values.Find("+ Load Resources").IsEnd());
    EXPECT_EQ(values.Find("+ Load Resources").GetValue().text, baseString("true")) << "a new helper is loaded";
    values.Clear();
    values.Insert(baseString("+ Load Resources"), OrrimPropertyValue{ORRIM_PROPERTY_BOOL, "false"});
    helper->setPropertiesValueMap(values);
    EXPECT_FALSE(helper->IsLoaded());

    LinkAll();
    // The stream keeps its flags and its object count apart from the data bytes, so a restore
    // needs all four values.
    struct Saved {
        uint32_t size;
        uint32_t flag_count;
        std::vector<uint8_t> flags;
        uint32_t objects;
    };
    // Shared by every save and restore: a new save overwrites the last one, so a state must be
    // restored before the next is saved.
    std::vector<uint8_t> bytes(1024);
    // Sets the flag by really loading or unloading, so each save also adds a call to the mesh's
    // records.
    const auto save = [&](bool loaded) {
        if (loaded) helper->loadResources();
        else helper->unloadResources();
        scStream out;
        out.Initialize(bytes.data(), int(bytes.size()), 0);
        EXPECT_TRUE(helper->SaveState(out));
        return Saved{out.GetDataSize(), out.GetFlagCursor(),
                     std::vector<uint8_t>(out.GetFlagsPtr(), out.GetFlagsPtr() + out.GetFlagsSize()), out.GetNumObjects()};
    };
    const auto restore = [&](const Saved& saved) {
        scStream in;
        in.Initialize(bytes.data(), int(bytes.size()), int(saved.size));
        in.SetNumObjects(saved.objects);
        in.SetNumFlags(saved.flag_count);
        std::memcpy(in.GetFlagsPtr(), saved.flags.data(), saved.flags.size());
        return helper->LoadState(in);
    };

    // Saved unloaded, restored into a loaded helper: its meshes are forced out.
    const auto unloaded = save(false);
    helper->loadResources();
    // Counted after the load above. The check for two more below covers the load inside save(true)
    // and the one made by the restore.
    const size_t loads = mesh->load_groups.size();
    ASSERT_TRUE(restore(unloaded));
    EXPECT_FALSE(helper->IsLoaded());
    EXPECT_EQ(mesh->forced_unloads, 1);
    ASSERT_TRUE(restore(unloaded));
    EXPECT_EQ(mesh->forced_unloads, 1) << "an unloaded helper has nothing to force out";

    // Saved loaded: restoring loads again.
    const auto loaded = save(true);
    // Unloaded again so that the flag found set after the restore can come only from the saved
    // state.
    helper->unloadResources();
    ASSERT_TRUE(restore(loaded));
    EXPECT_TRUE(helper->IsLoaded());
    EXPECT_EQ(mesh->load_groups.size(), loads + 2);

    scStream empty;
    // The buffer has room but zero readable bytes, so there is no state to read.
    empty.Initialize(bytes.data(), int(bytes.size()), 0);
    EXPECT_FALSE(helper->LoadState(empty)) << "a save cut short";
}

// A geometric object whose resources a load module waits for.
class LoadingShape : public GeometricObject {
public:
    LoadingShape() : module(this) {}
    // Attaches to each resource first and then answers whether any is still awaited. With no
    // resources the count is 0 and the answer false.
    bool executeLoadResources() override
    {
        for (ResourceOwner* resource : resources) module.attachObserver(resource);
        return module.getW8Resources() > 0;
    }
    void ResourceLoaded(ResourceOwner* owner) override { reported.push_back(owner); }

    ResourceLoadModule module;
    std::vector<ResourceOwner*> resources;
    std::vector<ResourceOwner*> reported;
};

TEST(ResourceLoadModuleOfAGeometricObject, TheObjectHearsWhenItsLastResourceArrives)
{
    ObjectStatics statics;
    LoadingShape shape;
    ResourceOwner texture, mesh;
    // Both are marked as loading before the module attaches to them, so that it has two arrivals
    // to wait for.
    texture.onStartLoading();
    mesh.onStartLoading();
    shape.resources = {&texture, &mesh};
    EXPECT_TRUE(shape.module.LoadResources());
    texture.onFinishedLoading();
    EXPECT_TRUE(shape.reported.empty());
    mesh.onFinishedLoading();
    // One report for two resources, and it names the one that arrived last.
    EXPECT_EQ(shape.reported, std::vector<ResourceOwner*>{&mesh});
    // The resources are declared after the shape and so destroyed before it; the module lets go of
    // them while they still exist.
    for (ResourceOwner* resource : shape.resources) shape.module.detachObserver(resource);

    LoadingShape idle;
    EXPECT_FALSE(idle.module.LoadResources()) << "nothing to wait for: done within the call";
    // With no resource to name, the module passes itself as the owner.
    EXPECT_EQ(idle.reported, std::vector<ResourceOwner*>{&idle.module});
}

}  // namespace
}  // namespace tvk::test
