// Dead bodies: the skin folder by kind and the path limit, loading at initialisation against saved
// games and streaming, unloading only while resources stream, the clip property, advancing only
// with a visible cell, the skin's application, and the saved flags.
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "actors/ActorGameHost.h"
#include "actors/ActorSkin.h"
#include "actors/DeadBody.h"
#include "actors/DeadBodyRecordSeeds.h"
#include "anim/MeshContainer.h"
#include "anim/asAbstractAnimableObject.h"
#include "files/ResourceManager.h"
#include "objects/ObjectFactory.h"
#include "objects/ObjectTypes.h"
#include "support/SavedPart.h"
#include "support/SkinFixture.h"
#include "support/TestSupport.h"
#include "world/Cell.h"

namespace tvk::test {
namespace {

// Takes dead bodies through their whole life: finding a skin by name and kind, loading it, taking
// it up on the next advance, unloading, and coming back from saved state or a level record.
// SavedGameHost installs itself as the game host and lets a test say whether a saved game is being
// restored. Together with the manager's streaming switch and the body's own wish to load, that
// decides what Initialize does. Loading finishes only when the fixture's meshes are settled, and
// the body shows the result only after a further AdvanceTime, so the tests keep to that order.
class SavedGameHost : public ActorGameHost {
public:
    SavedGameHost() { ActorGameHost::Install(this); }
    // The installed pointer is taken back so that nothing can reach this host after it is gone.
    ~SavedGameHost() override { ActorGameHost::Install(nullptr); }
    bool IsRestoringSavedGame() override { return restoring; }
    bool restoring = false;
};

// The host is declared last, so it is uninstalled before the skins and the resource manager are
// torn down.
class DeadBodyTest : public ::testing::Test {
protected:
    // Sets only the kind and the skin name. Initialize is left to the test, because the host and
    // the streaming switch must be set before it runs.
    std::unique_ptr<DeadBody> Body(const char* skin, uint32_t type = 0)
    {
        auto body = std::make_unique<DeadBody>();
        body->setDeadBodyType(type);
        body->setActorSkinString(baseString(skin));
        return body;
    }

    ResourceManager manager{ResourceManager::KindTable{}};
    SkinFixture fixture;
    SavedGameHost host;
};

TEST_F(DeadBodyTest, TheFactoryMakesType83)
{
    // The factory can make only registered types. It is destroyed at the end so that the
    // registrations do not carry over into other tests.
    ObjectFactory::getInstance().registerObjects();
    std::unique_ptr<BaseObject> object(BaseObject::CreateObjectFromType(OT_DEAD_BODY));
    ASSERT_NE(dynamic_cast<DeadBody*>(object.get()), nullptr);
    EXPECT_EQ(object->GetType(), uint32_t(OT_DEAD_BODY));
    EXPECT_STREQ(object->getObjTypeName(), "DeadBody");
    ObjectFactory::destroy();
}

TEST_F(DeadBodyTest, AnAnimalLooksItsSkinUpInTheAnimalsFolder)
{
    fixture.WriteTestSkin();
    fixture.Write("models/animals/skins/tester.def",
                  "#General\n{\nBody = models\\actors\\bodies\\tester_body.def;\n}\n");
    struct Case {
        uint32_t type;
        const char* file;
    };
    // Kind 0 looks in the actors folder, while 1 and 7 both look in the animals folder, so the
    // choice is zero against anything else. A "tester" skin exists in both folders, which leaves
    // the path to show which one was taken.
    const Case cases[] = {{0, "models\\actors\\skins\\tester.def"},
                          {1, "models\\animals\\skins\\tester.def"},
                          {7, "models\\animals\\skins\\tester.def"}};
    for (const Case& c : cases) {
        auto body = Body("tester", c.type);
        ActorSkin* skin = body->GetActorSkin();
        ASSERT_NE(skin, nullptr) << c.type;
        EXPECT_EQ(skin->GetFilePath(), c.file) << c.type;
    }
    // An empty name means no skin at all, not a lookup of a file called ".def".
    EXPECT_EQ(Body("")->GetActorSkin(), nullptr);
}

TEST_F(DeadBodyTest, ASkinNameBeyondThePathLimitGivesNoSkin)
{
    // "models\actors\skins\" and ".def" around the name: 235 characters fill 259 of the 260.
    const std::string fits(235, 'a');
    // One more character makes the path 260 long and leaves no room for the terminating zero. Cut
    // to fit, it would end in ".de"; a file of that name is written below, so a lookup that
    // shortened the path would find a skin and fail the test.
    const std::string too_long(236, 'b');
    const std::string skin_text = "#General\n{\nBody = models\\actors\\bodies\\tester_body.def;\n}\n";
    fixture.WriteTestSkin();
    fixture.Write("models/actors/skins/" + fits + ".def", skin_text);
    // What a path cut at the limit would name.
    fixture.Write("models/actors/skins/" + too_long + ".de", skin_text);
    EXPECT_NE(Body(fits.c_str())->GetActorSkin(), nullptr);
    EXPECT_EQ(Body(too_long.c_str())->GetActorSkin(), nullptr);
    EXPECT_EQ(Body(std::string(4000, 'c').c_str())->GetActorSkin(), nullptr);
}

TEST_F(DeadBodyTest, InitialisationLoadsUnlessASavedGameDecidesWhileResourcesStream)
{
    fixture.WriteTestSkin();
    struct Case {
        bool restoring;
        bool streaming;
        bool wanted;
        bool loads;
    };
    // While resources stream, a body loads only if it is wanted and no saved game is being
    // restored. Without streaming it loads regardless, as in the last row, where it is both
    // restoring and unwanted.
    const Case cases[] = {
        {false, true, true, true},   {true, true, true, false},   {false, true, false, false},
        {true, false, true, true},   {false, false, false, true}, {true, false, false, true},
    };
    for (const Case& c : cases) {
        // Skins are shared between bodies and outlive them, so the count of one further down holds
        // only if earlier rounds leave none behind.
        ActorSkin::DestroyAll();
        host.restoring = c.restoring;
        manager.setDynamicResources(c.streaming);
        auto body = Body("tester");
        body->setLoadResources(c.wanted);
        body->Initialize();
        const std::string trace = std::to_string(c.restoring) + std::to_string(c.streaming) + std::to_string(c.wanted);
        EXPECT_EQ(!body->GetResourceModule().isEmpty(), c.loads) << trace;
        // A body that does not load still knows its skin.
        EXPECT_EQ(ActorSkin::GetSkinCount(), 1) << trace;
        // Starting without resources does not hide a body; giving them up through UnloadResources
        // does.
        EXPECT_FALSE(body->IsHidden()) << trace;
        // Pending loads are finished before the body goes, and before the next round destroys the
        // skins.
        fixture.meshes.settle();
        body.reset();
    }
}

TEST_F(DeadBodyTest, ResourcesArriveAtTheNextAdvanceAndUnloadOnlyWhileStreaming)
{
    fixture.WriteTestSkin();
    // With streaming off, Initialize is sure to load, and the first attempt to unload is sure to
    // be refused.
    manager.setDynamicResources(false);
    auto body = Body("tester");
    body->Initialize();
    fixture.meshes.settle();
    EXPECT_EQ(body->GetResourceModule().state(), ResourceOwner::State::Loaded);
    // Loaded and taken up are separate steps: the resources are in memory, but the body has no
    // animable object until it advances.
    EXPECT_TRUE(body->HasResourcesArrived());
    EXPECT_EQ(body->GetAnimableObject(), nullptr);
    // A step of zero time is enough to take up the arrived resources, which also clears the
    // arrival mark.
    body->AdvanceTime(0.0f);
    EXPECT_FALSE(body->HasResourcesArrived());
    ActorSkin* skin = body->GetActorSkin();
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(body->GetMeshFile(), skin->GetBodyMesh());
    ASSERT_NE(body->GetAnimableObject(), nullptr);
    // The pack is bound into the body's container.
    ASSERT_NE(body->GetAnimableObject()->GetMeshContainer(), nullptr);
    EXPECT_EQ(body->GetAnimableObject()->GetMeshContainer()->GetMeshList().GetCount(), 2);

    EXPECT_FALSE(body->UnloadResources());
    // A refused unload must leave everything as it was.
    EXPECT_EQ(body->GetResourceModule().state(), ResourceOwner::State::Loaded);
    manager.setDynamicResources(true);
    EXPECT_TRUE(body->UnloadResources());
    EXPECT_TRUE(body->GetResourceModule().isEmpty());
    EXPECT_TRUE(body->IsHidden());
    EXPECT_EQ(body->GetAnimableObject(), nullptr);
    // Nobody else uses the skin, so its resources go with the body's. The skin object itself
    // remains, which is why the pointer can still be read.
    EXPECT_TRUE(skin->isEmpty());
}

TEST_F(DeadBodyTest, AnEmptyClipNameKeepsThePreviousOne)
{
    auto body = Body("tester");
    body->setAnimationFile(baseString("anim\\actors\\dead_pose.ani"));
    // An empty name is ignored rather than stored, so this setter cannot be used to clear the
    // clip.
    body->setAnimationFile(baseString(""));
    EXPECT_STREQ(body->getAnimationFile().c_str(), "anim\\actors\\dead_pose.ani");
}

TEST_F(DeadBodyTest, OnlyAVisibleCellOrNoneLetsTheBodyAdvance)
{
    fixture.WriteTestSkin();
    manager.setDynamicResources(false);
    auto body = Body("tester");
    body->Initialize();
    fixture.meshes.settle();
    // This advance takes up the resources, so that those in the loop test the cell rule alone.
    body->AdvanceTime(0.0f);
    ASSERT_NE(body->GetAnimableObject(), nullptr);
    Cell seen;
    Cell unseen;
    struct Case {
        std::vector<Cell*> cells;
        bool advances;
    };
    seen.SetVisible(true);
    // A body in no cell advances, one whose only cell is unseen does not, and a single visible
    // cell among several is enough.
    const Case cases[] = {{{}, true}, {{&unseen}, false}, {{&unseen, &seen}, true}};
    for (const Case& c : cases) {
        body->GetCellList().Clear();
        for (Cell* cell : c.cells) body->GetCellList().Add(cell);
        // A box that only the body's own update puts right.
        body->SetBoundingVolume(BOUNDING_VOLUME(VECTOR3(100.0f), VECTOR3(101.0f)));
        body->AdvanceTime(0.1f);
        // The planted 100 survives only if AdvanceTime left the body's box alone.
        EXPECT_EQ(body->GetBoundingVolume()->min.x != 100.0f, c.advances) << c.cells.size();
    }
    // The cells are declared after the body and so are destroyed before it; the list must drop its
    // pointers to them first.
    body->GetCellList().Clear();
}

TEST_F(DeadBodyTest, TheSavedFlagsComeBackAndAreRequired)
{
    manager.setDynamicResources(false);
    // Without a skin name the body has nothing to look up, so the test needs no skin files.
    auto body = Body("");
    body->Hide();
    body->setLoadResources(false);
    bool ok = false;
    const SavedPart part = SavePart([&](scStream& stream) { return body->SaveState(stream); }, &ok);
    ASSERT_TRUE(ok);
    auto reader = Body("");
    ASSERT_TRUE(LoadPart(part, [&](scStream& stream) { return reader->LoadState(stream); }));
    EXPECT_TRUE(reader->IsHidden());
    EXPECT_FALSE(reader->getLoadResources());
    // Every shorter count, from none to one less than was saved, must make the load fail: no flag
    // may quietly fall back to a default.
    for (uint32_t flags = 0; flags < part.flag_count; ++flags) {
        SavedPart fewer = part;
        fewer.flag_count = flags;
        // Flags are packed eight to a byte and rounded up, so 1 to 8 flags take one byte and 9
        // take two.
        fewer.flags.resize((flags + 7) / 8);
        auto cut = Body("");
        EXPECT_FALSE(LoadPart(fewer, [&](scStream& stream) { return cut->LoadState(stream); })) << flags;
    }
}

// The level record gives the body its editor properties and its placement; the fuzz target's corpus
// holds the builder's seeds, and a record cut short is refused.
TEST_F(DeadBodyTest, TheLevelRecordSetsThePropertiesAndTheCorpusHoldsTheSeeds)
{
    struct Case {
        const char* seed;
        uint32_t kind;
        const char* skin;
        bool load_resources;
    };
    const Case cases[] = {{"fallen_soldier.qew", 0, "soldier", true}, {"animal.qew", 1, "deer", false}};
    const std::vector<NamedInput> seeds = DeadBodyRecordFuzzSeeds();
    // The seed beyond the two cases is the cut record, which must be refused and is checked at the
    // end.
    ASSERT_EQ(seeds.size(), std::size(cases) + 1);
    for (const NamedInput& seed : seeds)
        EXPECT_EQ(SyncSeedFile("dead_body_record", seed.name, seed.bytes), seed.bytes) << seed.name;
    for (const Case& c : cases) {
        // Reads the stored file rather than the builder's bytes, so the corpus itself is what gets
        // loaded.
        const std::vector<uint8_t> bytes = CommittedSeed("dead_body_record", c.seed);
        DeadBody body;
        // Zero means success here, unlike the true that SaveState and LoadState return.
        ASSERT_EQ(LoadPlacedRecordFile(body, bytes.data(), bytes.size()), 0) << c.seed;
        EXPECT_EQ(body.getDeadBodyType(), c.kind) << c.seed;
        EXPECT_STREQ(body.getActorSkinString().c_str(), c.skin) << c.seed;
        EXPECT_STREQ(body.getAnimationFile().c_str(), kDeadPoseClip) << c.seed;
        EXPECT_EQ(body.getLoadResources(), c.load_resources) << c.seed;
        EXPECT_EQ(body.GetCurrentMatrix().GetTranslation().z, 5.0f) << c.seed;
    }
    const std::vector<uint8_t> cut = CommittedSeed("dead_body_record", "cut.qew");
    DeadBody body;
    EXPECT_NE(LoadPlacedRecordFile(body, cut.data(), cut.size()), 0);
}

TEST_F(DeadBodyTest, TheFuzzCorpusHoldsTheSavedRecordsAndTheyLoad)
{
    manager.setDynamicResources(false);
    // The four combinations of the two flags each give a file of their own, such as
    // "hidden_unloaded.bin" for a hidden body that does not want its resources.
    for (int hidden = 0; hidden < 2; ++hidden)
        for (int load = 0; load < 2; ++load) {
            auto body = Body("");
            if (hidden) body->Hide();
            body->setLoadResources(load != 0);
            const SavedPart part = SavePart([&](scStream& stream) { return body->SaveState(stream); });
            const std::vector<uint8_t> bytes = EncodeSavedPart(part);
            const std::string name = std::string(hidden ? "hidden" : "shown") + (load ? "_loading" : "_unloaded") + ".bin";
            EXPECT_EQ(SyncSeedFile("dead_body_state", name, bytes), bytes) << name;
            auto reader = Body("");
            ASSERT_TRUE(LoadPart(part, [&](scStream& stream) { return reader->LoadState(stream); })) << name;
            // Loading resources shows the body again.
            EXPECT_EQ(reader->IsHidden(), hidden != 0 && load == 0) << name;
            EXPECT_EQ(reader->getLoadResources(), load != 0) << name;
        }
}

}  // namespace
}  // namespace tvk::test
