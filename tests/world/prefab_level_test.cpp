// Levels built from prefabs: a prefab file placed three times by a level with a scene file, read
// once and copied; values, presets, materials, custom parameters and scripts of the placements;
// placements nothing needs; refused, damaged, old and self-naming prefab files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "files/FileObject.h"
#include "files/UChunkFile.h"
#include "foundation/BuildSwitches.h"
#include "foundation/CRC32.h"
#include "objects/PrefabPosition.h"
#include "objects/PrefabTemplate.h"
#include "objects/SceneFile.h"
#include "script/luaScriptManager.h"
#include "support/FileRoots.h"
#include "support/LevelFixture.h"
#include "support/LogCapture.h"
#include "support/MathExpect.h"
#include "support/PrefabFixture.h"
#include "support/ScriptFixture.h"
#include "support/TestSupport.h"
#include "support/WorldFakes.h"
#include "world/World.h"

namespace tvk::test {
namespace {

// The engine's own hooks, counting the prefab files read.
class CountingInterface : public PrefabInterface {
public:
    int EditorWorldLoad(UChunkFile*, uint32_t, int, SimpleListDynamic<BaseObject*, 4, 0>*) override
    {
        ++files_read;
        return 0;
    }
    int files_read = 0;
};

class PrefabLevelTest : public ::testing::Test {
protected:
    PrefabLevelTest()
    {
        RegisterPrefabTestClasses();
        red = geometry.AddMaterial("materials/red.mtl");
        PrefabInterface::SetPrefabInterface(&counter);
    }
    ~PrefabLevelTest() override { PrefabInterface::SetPrefabInterface(nullptr); }

    void Write(const std::string& description, const char* name)
    {
        std::string error;
        ASSERT_TRUE(WriteDescribed(description, name, error)) << name << ": " << error;
    }

    // Writes the crate, the yard's scene and the yard level, then forgets every prefab name the
    // writers entered, so that the level's own list is what names them.
    void WriteYard()
    {
        Write(CratePrefabDescription(), "props/crate.fab");
        Write(YardSceneDescription(), "scenes/yard.scn");
        Write(YardLevelDescription(), "maps/yard/yard.qew");
        PrefabTemplate::DestroyAll();
    }

    void Load(const char* level)
    {
        // An initialised world keeps the file layer in game mode until it is destroyed; these
        // tests load levels into one world, so they leave game mode as a destruction would.
        FileObject::SetGameMode(false);
        UChunkFile file(level, CFM_READ);
        ASSERT_TRUE(file.IsValid()) << level;
        world.Load(&file, ReadLevelVersion(&file), nullptr);
    }

    PrefabPosition* Placement(const char* name) { return dynamic_cast<PrefabPosition*>(BaseObject::FindObject(name, nullptr, OT_PREFAB_POSITION)); }
    template <class T>
    T* Child(PrefabPosition* placement, const char* name, int index = 0)
    {
        return dynamic_cast<T*>(placement ? placement->ChildObjectByName(index, name) : nullptr);
    }
    std::vector<PrefabPosition*> Placements()
    {
        std::vector<PrefabPosition*> all;
        for (BaseObject* object : world.GetObjectList())
            if (auto* placement = dynamic_cast<PrefabPosition*>(object)) all.push_back(placement);
        return all;
    }

    ObjectStatics statics;
    FileRoots roots;
    FakeMeshSeam meshes;
    FakeGeometry geometry;
    CountingInterface counter;
    FakeMaterial* red = nullptr;
    // Before the world: the objects' scripts go with the world, before the script manager.
    ScriptRuntime runtime;
    World world{true};
};

TEST_F(PrefabLevelTest, AThreeTimesPlacedPrefabIsReadOnceAndCopiedWithItsLinksValuesAndMaterials)
{
    WriteYard();
    Load("maps/yard/yard.qew");

    EXPECT_EQ(counter.files_read, 1) << "the prefab file is read once";
    ASSERT_EQ(PrefabTemplate::GetTemplateList()->GetCount(), 1);
    PrefabTemplate* crate = (*PrefabTemplate::GetTemplateList())[0];
    EXPECT_STREQ(crate->GetFileName(), "props/crate.fab");
    EXPECT_STREQ(crate->GetSceneFileName(), "scenes/crate.scn");
    EXPECT_EQ(BaseObject::FindObject("root", nullptr, 0), nullptr) << "the prefab's root is dropped";

    PrefabPosition* a = Placement("crate_a");
    PrefabPosition* b = Placement("crate_b");
    PrefabPosition* c = Placement("crate_c");
    PrefabPosition* scene = Placement("crate_scene");
    ASSERT_TRUE(a && b && c && scene);
    EXPECT_EQ(Placements().size(), 4u);
    EXPECT_TRUE(a->IsTemplateScenePrefab());
    for (PrefabPosition* placement : {a, b, c, scene}) {
        SCOPED_TRACE(placement->GetName());
        EXPECT_EQ(placement->GetPrefabTemplate(), crate);
        ASSERT_EQ(placement->GetChildObjectsCount(), 3);
        EXPECT_EQ(placement->ChildsCountByName("LAMP"), 2);
        auto* lamp = Child<FakeMeshObject>(placement, "lamp");
        auto* base = Child<PrefabPart>(placement, "base");
        ASSERT_TRUE(lamp && base);
        EXPECT_EQ(lamp->GetOwnerPrefab(), placement);
        // The root's link became the placement's; the lamp's link points to this copy's base.
        EXPECT_GE(placement->FindLinkedObject(lamp->GetID()), 0);
        EXPECT_GE(lamp->FindLinkedObject(placement->GetID()), 0);
        EXPECT_GE(lamp->FindLinkedObject(base->GetID()), 0);
        EXPECT_EQ(lamp->GetLinkedObjectsCount(), 2);
        EXPECT_EQ(base->label, baseString("origin"));
        EXPECT_EQ(base->count, 5);
        // The prefab's origin was at x 100: each copy sits relative to its placement.
        ExpectNear(lamp->GetPosition(), placement->GetPosition() + VECTOR3(1, 0, 0), 1e-5f);
        ExpectNear(base->GetPosition(), placement->GetPosition() + VECTOR3(0, 1, 0), 1e-5f);
    }
    // New ids, same names.
    EXPECT_NE(Child<BaseObject>(a, "lamp")->GetID(), Child<BaseObject>(b, "lamp")->GetID());
    EXPECT_GE(a->FindLinkedObject(BaseObject::FindObject("outside", nullptr, 0)->GetID()), 0);

    // Own value > preset > origin; the preset's values go to every object of that name.
    EXPECT_FLOAT_EQ(Child<FakeMeshObject>(a, "lamp")->brightness, 1.0f);
    EXPECT_FLOAT_EQ(Child<FakeMeshObject>(b, "lamp", 0)->brightness, 2.0f);
    EXPECT_FLOAT_EQ(Child<FakeMeshObject>(b, "lamp", 1)->brightness, 2.0f);
    EXPECT_FLOAT_EQ(Child<FakeMeshObject>(c, "lamp", 1)->brightness, 7.0f);
    EXPECT_FLOAT_EQ(Child<PrefabPart>(c, "base")->brightness, 7.0f) << "own values go by property name";
    EXPECT_FLOAT_EQ(Child<PrefabPart>(b, "base")->brightness, 1.0f);

    // The preset's material override reaches the first lamp only.
    EXPECT_EQ(Child<FakeMeshObject>(b, "lamp", 0)->renderable.by_key[3], red);
    EXPECT_TRUE(Child<FakeMeshObject>(b, "lamp", 1)->renderable.by_key.empty());
    EXPECT_TRUE(Child<FakeMeshObject>(a, "lamp", 0)->renderable.by_key.empty());
    EXPECT_EQ(Child<FakeMeshObject>(c, "lamp", 0)->renderable.by_key[3], red);

    EXPECT_EQ(a->GetCustomParamInt("health"), 100);
    EXPECT_EQ(b->GetCustomParamInt("health"), 50);
    EXPECT_EQ(c->GetCustomParamInt("Health"), 75);
    EXPECT_FALSE(c->GetCustomParamBool("armed"));
    EXPECT_STREQ(b->GetPreset_Name(), "red");
    EXPECT_STREQ(a->GetPreset_Name(), "<none>");

    // The scene: its prefab instance was built like the level's, its mesh made.
    auto* rock = dynamic_cast<FakeMeshObject*>(BaseObject::FindObject("rock", nullptr, OT_MESH));
    ASSERT_NE(rock, nullptr);
    EXPECT_EQ(rock->mesh_file, "meshes/rock.msh");
    ExpectNear(rock->GetPosition(), VECTOR3(5, 0, 5), 0.0f);
    ExpectNear(scene->GetPosition(), VECTOR3(0, 0, 10), 0.0f);
    EXPECT_STREQ(world.GetSceneFileName(), "scenes/yard.scn");

    // A second merge of the same scene changes nothing.
    const std::vector<BaseObject*> before(world.GetObjectList().begin(), world.GetObjectList().end());
    {
        UChunkFile file("maps/yard/yard.qew", CFM_READ);
        EXPECT_TRUE(world.LoadSceneFile(&file, false));
    }
    EXPECT_EQ(std::vector<BaseObject*>(world.GetObjectList().begin(), world.GetObjectList().end()), before);
    EXPECT_EQ(rock->bounding_updates, 1) << "the mesh kept its file";
}

TEST_F(PrefabLevelTest, BuildingThePlacementsReportsTheLoadingProgressForEveryObjectItWalks)
{
    WriteYard();
    WorldTrace trace;
    RecordingGameFlow flow(trace);
    Load("maps/yard/yard.qew");

    // The walk covers the objects the world held before building: all of them but the children
    // that building put there.
    size_t children = 0;
    for (PrefabPosition* placement : Placements()) children += size_t(placement->GetChildObjectsCount());
    ASSERT_GT(children, 0u);
    const size_t walked = size_t(world.GetObjectList().GetCount()) - children;
    ASSERT_EQ(flow.progress.size(), walked);
    for (size_t i = 0; i < walked; ++i) EXPECT_FLOAT_EQ(flow.progress[i], 0.3f + 0.3f * float(i) / float(walked)) << i;
}

TEST_F(PrefabLevelTest, ThePrefabsScriptReadsItsPlacementsCustomParameters)
{
    runtime.files().Add("props/crate.lua", "local self = PrefabPosition:this()\n"
                                           "_G.seen = (_G.seen or '') .. self.Name .. '=' .. self:GetCustomParamInt('health') "
                                           ".. ',' .. tostring(self:GetCustomParamString('nothing')) .. ';'\n");
    runtime.files().Add("props/crate_client.lua", "_G.clients = (_G.clients or 0) + 1\n");
    WriteYard();
    Load("maps/yard/yard.qew");
    world.Initialize(nullptr, world.GetMapVersion());
    EXPECT_EQ(runtime.Eval("return seen, clients"), "crate_a=100,nil;crate_b=50,nil;crate_c=75,nil;crate_scene=100,nil;,4");
    for (PrefabPosition* placement : Placements()) EXPECT_TRUE(placement->IsScriptedPrefab()) << placement->GetName();
}

TEST_F(PrefabLevelTest, EventsOfThePrefabsObjectsReachThePlacementsScriptWithTheObjectAsReceiver)
{
    runtime.files().Add("props/crate.lua", "function Event:OnHit(sender)\n"
                                           "  local me = PrefabPosition:this()\n"
                                           "  _G.hits = (_G.hits or '') .. me.Name .. ':' .. me.Receiver.Name .. ';'\nend\n");
    WriteYard();
    Load("maps/yard/yard.qew");
    world.Initialize(nullptr, world.GetMapVersion());
    auto* base = Child<PrefabPart>(Placement("crate_b"), "base");
    ASSERT_NE(base, nullptr);
    EXPECT_TRUE(base->OnEvent("OnHit", nullptr)) << "the placement's handler answers for the object";
    EXPECT_EQ(runtime.Eval("return hits"), "crate_b:base;");
    EXPECT_EQ(BaseObject::GetReceiver(), nullptr) << "the receiver is only set while the handler runs";
    EXPECT_FALSE(base->OnEvent("OnMiss", nullptr));

    // A placement that passes events on to its linked objects (its children link to it) handles a
    // relayed event once more but never runs in a circle.
    PrefabPosition* b = Placement("crate_b");
    b->SetEventToLinked(true);
    runtime.Eval("hits = ''");
    base->events.clear();
    EXPECT_TRUE(base->OnEvent("OnHit", nullptr));
    EXPECT_EQ(runtime.Eval("return hits"), "crate_b:lamp;crate_b:base;");
    EXPECT_EQ(base->events.size(), 1u);
}

TEST_F(PrefabLevelTest, AnExternalLinkStaysWithTheSceneObjectsAndIsNotCopied)
{
    WriteYard();
    Load("maps/yard/yard.qew");
    PrefabPosition* a = Placement("crate_a");
    BaseObject* outside = BaseObject::FindObject("outside", nullptr, 0);
    auto* base = Child<PrefabPart>(a, "base");
    ASSERT_TRUE(base && outside);
    base->CreateLink(outside, BaseObject::CONST_LINK_DIR_OUT);

    MATRIX4 place = MATRIX4::IdentityMatrix;
    place.SetTranslation(VECTOR3(50, 0, 0));
    PrefabPosition* later = PrefabPosition::CreatePrefabPositionEngine(place);
    ASSERT_NE(later, nullptr);
    later->SetPrefabTemplate(a->GetPrefabTemplate());
    ASSERT_TRUE(later->CreateFromTemplate());
    auto* copy = Child<PrefabPart>(later, "base");
    ASSERT_NE(copy, nullptr);
    EXPECT_LT(copy->FindLinkedObject(outside->GetID()), 0);
    EXPECT_GE(copy->FindLinkedObject(Child<BaseObject>(later, "lamp")->GetID()), 0);
    EXPECT_GE(base->FindLinkedObject(outside->GetID()), 0);
    ExpectNear(copy->GetPosition(), VECTOR3(50, 1, 0), 1e-5f);
}

TEST_F(PrefabLevelTest, PlacementsNothingNeedsGoWhenTheLevelStartsAndLeaveTheirObjects)
{
    // A prefab whose root links to nothing: its copies link to nothing either.
    Write("kind prefab\nobject PrefabPosition 1 \"root\"\nend\nobject PrefabPart 2 \"a\"\n  link 3 out\nend\n"
          "object Mesh 3 \"b\"\nend\nobject PrefabPart 4 \"c\"\nend\n",
          "props/plain.fab");
    Write(R"(version 43
object PrefabPosition 1 "named"
  prefab "props/plain.fab"
end
object PrefabPosition 2
  prefab "props/plain.fab"
  position 5 0 0
end
object PrefabPosition 3
  prefab "props/plain.fab"
  link 4 out
end
object PrefabPart 4 "target"
end
)",
          "maps/m/m.qew");
    Load("maps/m/m.qew");
    auto* unused = dynamic_cast<PrefabPosition*>(BaseObject::GetObjectFromID(2));
    ASSERT_NE(unused, nullptr);
    std::vector<uint32_t> kids;
    for (int i = 0; i < unused->GetChildObjectsCount(); ++i) kids.push_back(unused->GetChildObject(i)->GetID());
    ASSERT_EQ(kids.size(), 3u);
    world.Initialize(nullptr, world.GetMapVersion());

    EXPECT_EQ(BaseObject::GetObjectFromID(2), nullptr) << "unnamed, unlinked, unscripted and not the scene prefab";
    EXPECT_NE(BaseObject::GetObjectFromID(1), nullptr);
    EXPECT_NE(BaseObject::GetObjectFromID(3), nullptr) << "a linked placement stays";
    for (uint32_t id : kids) {
        BaseObject* kid = BaseObject::GetObjectFromID(id);
        ASSERT_NE(kid, nullptr);
        EXPECT_TRUE(kid->IsInWorld());
        EXPECT_EQ(kid->GetOwnerPrefab(), nullptr);
        EXPECT_FALSE(kid->IsPrefab());
        EXPECT_TRUE(kid->IsSet(BaseObject::FLAG_PREFAB_LEFTOVER));
    }
}

TEST_F(PrefabLevelTest, OldPrefabFilesAreRefusedCountedAndLeavePlacementsEmpty)
{
    LogCapture log;
    const std::vector<uint8_t> old = BuildChunkFile({VersionChunk(36), ObjectChunk({kPrefabPartType, 2, "part", {}, {}})}).bytes;
    roots.user().write("props/old.fab", old);
    Write("version 43\nobject PrefabPosition 1 \"a\"\n  prefab \"props/old.fab\"\nend\n"
          "object PrefabPosition 2 \"b\"\n  prefab \"props/old.fab\"\nend\n",
          "maps/old/old.qew");
    Load("maps/old/old.qew");
    EXPECT_EQ(PrefabTemplate::GetOldPrefabsCount(), 1);
    EXPECT_TRUE(log.contains("props/old.fab")) << "the log names the file";
    EXPECT_EQ(Placement("a")->GetChildObjectsCount(), 0);
    EXPECT_EQ(Placement("b")->GetChildObjectsCount(), 0);
    EXPECT_EQ(PrefabTemplate::GetTemplateList()->GetCount(), 1) << "the refused template stays registered";
    EXPECT_EQ(BaseObject::FindObject("part", nullptr, 0), nullptr);

    Write("version 43\n", "maps/empty/empty.qew");
    Load("maps/empty/empty.qew");
    EXPECT_EQ(PrefabTemplate::GetOldPrefabsCount(), 0) << "a full level load starts the count again";
}

TEST_F(PrefabLevelTest, DamagedPrefabFilesAreLeftOutAndTheLevelGoesOn)
{
    Write(CratePrefabDescription(), "props/crate.fab");
    const std::vector<uint8_t> good = ReadWholeFile(roots.user().path() / "props/crate.fab");
    // A template chunk whose preset count is beyond what it holds; an object record cut short.
    ObjectRecord part{kPrefabPartType, 2, "part", {}, {}};
    ChunkContent cut = ObjectChunk(part);
    cut.arrays.resize(4);
    ChunkContent presets{"PrefabTemplate", 0, {U32Array(40), StringArray("red"), U32Array(0)}};
    roots.user().write("props/presets.fab", BuildChunkFile({VersionChunk(43), ObjectChunk(part), presets}).bytes);
    roots.user().write("props/cut.fab", BuildChunkFile({VersionChunk(43), ObjectChunk(part), cut}).bytes);
    roots.user().write("props/noversion.fab", BuildChunkFile({ObjectChunk(part)}).bytes);
    roots.user().write("props/shortversion.fab", BuildChunkFile({{"Version", 0, {{43, 0}}}, ObjectChunk(part)}).bytes);
    Write(R"(version 43
object PrefabPosition 1 "a"
  prefab "props/presets.fab"
end
object PrefabPosition 2 "b"
  prefab "props/cut.fab"
end
object PrefabPosition 3 "c"
  prefab "props/noversion.fab"
end
object PrefabPosition 4 "d"
  prefab "props/crate.fab"
end
object PrefabPosition 5 "e"
  prefab "props/shortversion.fab"
end
)",
          "maps/d/d.qew");
    LogCapture log;
    Load("maps/d/d.qew");
    for (const char* name : {"a", "b", "c", "e"}) EXPECT_EQ(Placement(name)->GetChildObjectsCount(), 0) << name;
    EXPECT_EQ(BaseObject::FindObject("part", nullptr, 0), nullptr) << "the damaged files' objects left the world again";
    EXPECT_EQ(Placement("d")->GetChildObjectsCount(), 3) << "the level goes on";
    EXPECT_TRUE(log.contains("damaged"));
    EXPECT_EQ(world.GetObjectList().GetCount(), 5 + 3);
}

TEST_F(PrefabLevelTest, ARefusedPrefabsFirstPlacementCanGoBeforeALaterLevelPlacesThePrefabAgain)
{
    // The refused template stays registered; the placement that tried to load it must not stay
    // named in it once it is gone, since a later placement of the same file is built from it.
    const std::vector<uint8_t> old = BuildChunkFile({VersionChunk(36), ObjectChunk({kPrefabPartType, 2, "part", {}, {}})}).bytes;
    ObjectRecord part{kPrefabPartType, 2, "part", {}, {}};
    ChunkContent presets{"PrefabTemplate", 0, {U32Array(40), StringArray("red"), U32Array(0)}};
    roots.user().write("props/old.fab", old);
    roots.user().write("props/presets.fab", BuildChunkFile({VersionChunk(43), ObjectChunk(part), presets}).bytes);
    for (const char* prefab : {"props/old.fab", "props/presets.fab"}) {
        SCOPED_TRACE(prefab);
        const std::string placing = std::string("version 43\nobject PrefabPosition 1\n  prefab \"") + prefab + "\"\nend\n";
        Write(placing, "maps/first/first.qew");
        Write(placing, "maps/again/again.qew");
        Load("maps/first/first.qew");
        world.Initialize(nullptr, world.GetMapVersion());
        EXPECT_EQ(BaseObject::GetObjectFromID(1), nullptr) << "an unnamed placement nothing needs goes";
        Load("maps/again/again.qew");
        PrefabPosition* again = Placements().empty() ? nullptr : Placements().back();
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->GetChildObjectsCount(), 0);
        EXPECT_FALSE(again->IsTemplateScenePrefab());
        for (PrefabPosition* placement : Placements()) {
            world.RemoveObjectFromWorld(placement, true);
            delete placement;
        }
    }
}

TEST_F(PrefabLevelTest, PrefabNamesNeverLeaveTheGamesRoots)
{
    Write(CratePrefabDescription(), "props/crate.fab");
    // The same file where a name could reach it from outside the roots.
    const std::filesystem::path outside = roots.user().path().parent_path() / "outside.fab";
    std::filesystem::copy_file(roots.user().path() / "props/crate.fab", outside,
                               std::filesystem::copy_options::overwrite_existing);
    const std::string absolute = (roots.user().path() / "props/crate.fab").string();
    Write("version 43\nobject PrefabPosition 1 \"up\"\n  prefab \"../outside.fab\"\nend\n"
          "object PrefabPosition 2 \"abs\"\n  prefab \"" + absolute + "\"\nend\n"
          "object PrefabPosition 3 \"deep\"\n  prefab \"props/../../outside.fab\"\nend\n",
          "maps/r/r.qew");
    Load("maps/r/r.qew");
    std::filesystem::remove(outside);
    for (const char* name : {"up", "abs", "deep"}) EXPECT_EQ(Placement(name)->GetChildObjectsCount(), 0) << name;
    EXPECT_EQ(world.GetObjectList().GetCount(), 3);
}

TEST_F(PrefabLevelTest, APrefabNamingItselfLoadsOnceAndNeverTakesTheLevelsPlacement)
{
    // The prefab holds a placement of itself beside its root, and its scene file places it again
    // under the name the level's placement has.
    Write(R"(kind prefab
scenefile "scenes/self.scn"
object PrefabPosition 1 "root"
  link 2 out
end
object PrefabPart 2 "part"
end
object PrefabPosition 3 "inner"
  prefab "props/self.fab"
end
)",
          "props/self.fab");
    Write("kind scene\nprefab \"props/self.fab\"\n  instance \"crate_a\" 0 0 0\n  instance \"fresh\" 1 1 1\n", "scenes/self.scn");
    Write("version 43\nobject PrefabPosition 10 \"crate_a\"\n  prefab \"props/self.fab\"\n  position 10 0 0\nend\n"
          "object PrefabPosition 11 \"crate_b\"\n  prefab \"props/self.fab\"\nend\n",
          "maps/s/s.qew");
    PrefabTemplate::DestroyAll();
    Load("maps/s/s.qew");

    EXPECT_EQ(counter.files_read, 1);
    PrefabPosition* a = Placement("crate_a");
    ASSERT_NE(a, nullptr) << "the prefab's scene must not reach the level's placement";
    EXPECT_TRUE(a->IsInWorld());
    EXPECT_TRUE(a->IsTemplateScenePrefab());
    ASSERT_EQ(a->GetChildObjectsCount(), 1) << "the file's own placements are roots and are dropped";
    EXPECT_NE(Child<PrefabPart>(a, "part"), nullptr);
    EXPECT_EQ(Placement("crate_b")->GetChildObjectsCount(), 1);
    EXPECT_EQ(Placement("fresh"), nullptr);
    EXPECT_EQ(Placement("inner"), nullptr);
}

TEST_F(PrefabLevelTest, MeshesTheSceneNoLongerListsLeaveTheLoadBeforeTheyAreDeleted)
{
    // The level still holds two meshes its scene no longer lists, one of them for another platform
    // only: the scene's merge deletes both, and nothing of the load reads or deletes them again.
    Write("kind scene\nmesh \"meshes/rock.msh\"\n  instance \"rock\" 1 0 0\n", "scenes/lean.scn");
    Write(R"(version 43
scenefile "scenes/lean.scn"
object Mesh 1 "rock"
end
object Mesh 2 "gone"
end
object Mesh 3 "elsewhere"
  property "0 ExportPlatform" 8
end
object PrefabPart 4 "part"
  property "0 ExportPlatform" 8
end
object PrefabPart 5 "kept"
end
)",
          "maps/lean/lean.qew");
    Load("maps/lean/lean.qew");
    for (uint32_t id : {2u, 3u, 4u}) EXPECT_EQ(BaseObject::GetObjectFromID(id), nullptr) << id;
    auto* rock = dynamic_cast<FakeMeshObject*>(BaseObject::GetObjectFromID(1));
    BaseObject* kept = BaseObject::GetObjectFromID(5);
    ASSERT_TRUE(rock && kept);
    ExpectNear(rock->GetPosition(), VECTOR3(1, 0, 0), 0.0f);
    const std::vector<BaseObject*> loaded(world.GetLoadedObjects().begin(), world.GetLoadedObjects().end());
    EXPECT_EQ(loaded, (std::vector<BaseObject*>{rock, kept}));
    EXPECT_EQ(world.GetObjectList().GetCount(), 2);
}

TEST_F(PrefabLevelTest, APrefabsScriptSourcesGoToItsOwnObjectsUnderTheirNewIds)
{
    // The prefab's script source names its object by the id it has in the file (2), which the
    // level's bystander has too; the merge moves the prefab's object to a new id.
    Write(R"(kind prefab
object PrefabPosition 1 "root"
  link 2 out
end
object PrefabPart 2 "lever"
end
object PrefabPart 3 "plain"
end
script 2 "lever_logic"
Lever = {}
endscript
script 9 "nobody"
Nobody = {}
endscript
)",
          "props/scripted.fab");
    Write("version 43\nobject PrefabPosition 1 \"a\"\n  prefab \"props/scripted.fab\"\nend\n"
          "object PrefabPart 2 \"bystander\"\nend\nobject PrefabPart 3 \"other\"\nend\n"
          "object PrefabPosition 4 \"b\"\n  prefab \"props/scripted.fab\"\nend\n",
          "maps/p/p.qew");
    PrefabTemplate::DestroyAll();
    Load("maps/p/p.qew");
    for (const char* placement : {"a", "b"}) {
        auto* lever = Child<PrefabPart>(Placement(placement), "lever");
        ASSERT_NE(lever, nullptr) << placement;
        EXPECT_NE(lever->GetID(), 2u);
        EXPECT_EQ(lever->getAuthorityScriptFile(), baseString("props\\scripts\\lever_logic.lua")) << placement;
        EXPECT_EQ(Child<PrefabPart>(Placement(placement), "plain")->getAuthorityScriptFile(), baseString()) << placement;
    }
    for (uint32_t id : {2u, 3u}) EXPECT_EQ(BaseObject::GetObjectFromID(id)->getAuthorityScriptFile(), baseString()) << id;
}

TEST_F(PrefabLevelTest, IdsAtTheTopOfTheRangeNeverTurnAPrefabIntoTheLevel)
{
    // A prefab whose ids cannot move behind the level's, ids beyond the valid range, an object at
    // the top id, and an object of the world that holds the top id: every prefab that follows still
    // loads as a prefab (or is left out), never as the level.
    struct Case {
        const char* what;
        std::vector<uint32_t> prefab_ids;  // the first placement's prefab
        uint32_t resident_id;              // an object in the world before the level (0: none)
        int first_children;
        int next_children;
    };
    const Case cases[] = {
        {"ids spanning the range", {1, 0x7FFFFFFE}, 0, 0, 1},
        {"an id beyond the range", {0x80000000u}, 0, 0, 1},
        {"no id at all", {0xFFFFFFFFu}, 0, 0, 1},
        {"the top id", {0x7FFFFFFF}, 0, 1, 1},
        {"a resident object at the top id", {5}, 0x7FFFFFFF, 0, 0},
    };
    Write("kind prefab\nobject PrefabPart 1 \"part\"\nend\n", "props/next.fab");
    Write("version 43\nobject PrefabPosition 1 \"first\"\n  prefab \"props/top.fab\"\nend\n"
          "object PrefabPosition 2 \"next\"\n  prefab \"props/next.fab\"\nend\n",
          "maps/top/top.qew");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PrefabTemplate::DestroyAll();
        std::vector<ChunkContent> prefab{VersionChunk(43)};
        for (uint32_t id : c.prefab_ids) prefab.push_back(ObjectChunk({kTestObjectType, id, "top", {}, {}}));
        roots.user().write("props/top.fab", BuildChunkFile(prefab).bytes);
        if (c.resident_id) {
            auto* resident = new TestObject();
            resident->SetID(c.resident_id);
            world.AddObjectToWorld(resident, false);
        }
        Load("maps/top/top.qew");
        EXPECT_STREQ(world.getMapPath(), "maps/top/top.qew");
        EXPECT_EQ(world.GetMapVersion(), 43u);
        for (const char* name : {"first", "next"}) {
            PrefabPosition* placement = Placement(name);
            ASSERT_NE(placement, nullptr) << name;
            EXPECT_EQ(placement->GetChildObjectsCount(), std::string(name) == "first" ? c.first_children : c.next_children)
                << name;
            for (uint32_t id : placement->GetChildList()) EXPECT_NE(BaseObject::GetObjectFromID(id), nullptr) << name;
        }
        for (BaseObject* object : world.GetObjectList()) {
            EXPECT_LE(object->GetID(), BaseObject::MAX_VALID_ID) << object->GetName();
            EXPECT_EQ(BaseObject::GetObjectFromID(object->GetID()), object) << object->GetName();
        }
        while (world.GetObjectList().GetCount() > 0) {
            BaseObject* object = world.GetObjectList()[0];
            world.RemoveObjectFromWorld(object, true);
            delete object;
        }
    }
}

TEST_F(PrefabLevelTest, APrefabSavedByTheWorldLoadsBackWithItsTemplate)
{
    Write(CratePrefabDescription(), "props/crate.fab");
    const std::vector<uint8_t> original = ReadWholeFile(roots.user().path() / "props/crate.fab");
    // Written again by the world from a loaded template: the same template chunk.
    PrefabTemplate::DestroyAll();
    Write("version 43\nobject PrefabPosition 1 \"a\"\n  prefab \"props/crate.fab\"\nend\n", "maps/c/c.qew");
    Load("maps/c/c.qew");
    PrefabTemplate* crate = Placement("a")->GetPrefabTemplate();
    ASSERT_NE(crate, nullptr);
    ASSERT_EQ(crate->GetPresetList()->GetCount(), 2);
    EXPECT_EQ((*crate->GetPresetList())[0]->getHash(), CRC32NoCase("RED"));
    EXPECT_EQ(crate->GetPreset("Blue"), (*crate->GetPresetList())[1]);
    EXPECT_EQ(crate->GetPreset(static_cast<const char*>(nullptr)), nullptr);
    ASSERT_EQ(crate->GetCustomParams()->GetCount(), 2);
    EXPECT_EQ((*crate->GetCustomParams())[1]->getDataType(), ORRIM_PROPERTY_BOOL);
    {
        UChunkFile out("props/crate.fab", CFM_WRITE);
        SimpleListDynamic<BaseObject*, 4, 0> none;
        WorldSaveOptions options;
        options.objects = &none;
        options.prefab_template = true;
        ASSERT_TRUE(WriteLevelVersion(&out, 43));
        ASSERT_EQ(world.Save(&out, 43, &options), 0);
        ASSERT_TRUE(out.CloseChunkFile());
    }
    UChunkFile before("crate.fab", original.data(), uint32_t(original.size()));
    UChunkFile after("props/crate.fab", CFM_READ);
    for (const char* chunk : {"SceneFileName", "PrefabTemplate"}) {
        ASSERT_TRUE(before.OpenChunk(chunk, UChunkFile::kAnyId, COT_NAME));
        ASSERT_TRUE(after.OpenChunk(chunk, UChunkFile::kAnyId, COT_NAME));
        ASSERT_EQ(before.GetArraysCountInChunk(), after.GetArraysCountInChunk()) << chunk;
        for (int i = 0; i < before.GetArraysCountInChunk(); ++i) {
            int a_length = 0, b_length = 0;
            void* a = before.GetArrayAlloc(i, &a_length);
            void* b = after.GetArrayAlloc(i, &b_length);
            EXPECT_EQ(a_length, b_length) << chunk << " array " << i;
            if (a && b && a_length == b_length) {
                EXPECT_EQ(std::memcmp(a, b, size_t(a_length)), 0) << chunk << " array " << i;
            }
            std::free(a);
            std::free(b);
        }
    }
}

}  // namespace
}  // namespace tvk::test

namespace tvk::test {
namespace {

// The corpora hold the builders' files (TVK_WRITE_FUZZ_SEEDS=1 writes them anew), and of their
// committed files exactly the well-formed ones place their objects and merge.
TEST_F(PrefabLevelTest, TheFuzzCorporaHoldTheBuildersFilesAndOnlyTheWellFormedOnesLoad)
{
    EXPECT_EQ(SyncFuzzSeeds("prefab", PrefabFuzzSeeds()), std::vector<std::string>{});
    EXPECT_EQ(SyncFuzzSeeds("scene", SceneFuzzSeeds()), std::vector<std::string>{});
    int placed = 0;
    const auto places = [&](const std::vector<uint8_t>& bytes) {
        // Each seed as a prefab of a level of its own, placed once (the levels load into one
        // world, so each placement has an id of its own).
        const std::string n = std::to_string(++placed);
        roots.user().write("props/seed" + n + ".fab", bytes);
        Write("version 43\nobject PrefabPosition " + std::to_string(1000 * placed) + " \"p" + n +
                  "\"\n  prefab \"props/seed" + n + ".fab\"\nend\n",
              ("maps/seed" + n + "/seed" + n + ".qew").c_str());
        Load(("maps/seed" + n + "/seed" + n + ".qew").c_str());
        PrefabPosition* placement = Placement(("p" + n).c_str());
        return placement && placement->GetChildObjectsCount() > 0;
    };
    std::vector<std::string> prefabs, scenes;
    for (const NamedFile& seed : PrefabFuzzSeeds()) prefabs.push_back(seed.name);
    for (const NamedFile& seed : SceneFuzzSeeds()) scenes.push_back(seed.name);
    EXPECT_EQ(SeedsAccepted("prefab", prefabs, places), (std::set<std::string>{"crate.fab"}));
    roots.user().write("props/crate.fab", CommittedSeed("prefab", "crate.fab"));
    const auto merges = [&](const std::vector<uint8_t>& bytes) {
        roots.user().write("scenes/seed.scn", bytes);
        SimpleListDynamic<BaseObject*, 4, 0> loaded;
        return SceneFile::Load("scenes/seed.scn", &loaded, false);
    };
    EXPECT_EQ(SeedsAccepted("scene", scenes, merges), (std::set<std::string>{"yard.scn"}));
}

}  // namespace
}  // namespace tvk::test
