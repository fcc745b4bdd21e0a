// Items: the common keys of item files, the field of view and type names, text names, the save
// block (read whole before it is applied) and the particle emitters on pins.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "actors/Actor.h"
#include "actors/ActorProperties.h"
#include "anim/asAnimationDescriptor.h"
#include "anim/asAnimationMixer.h"
#include "files/XMLClass.h"
#include "foundation/scStream.h"
#include "objects/ObjectFactory.h"
#include "particles/Emitter.h"
#include "particles/Particle.h"
#include "support/ItemFixtures.h"
#include "support/LevelFixture.h"
#include "support/LogCapture.h"
#include "support/MeshFixture.h"
#include "support/ParticleFixture.h"
#include "support/SoundFixtures.h"
#include "sound/Sound.h"
#include "weapons/wsItem.h"

namespace tvk::test {
namespace {

// An item parsed from the root element of the text.
std::unique_ptr<wsItem> Parsed(const std::string& text)
{
    // The document ends with this function while the item lives on, so the strings the tests read
    // later must not point into it.
    XMLClass document;
    // A fatal ASSERT needs a function returning void, so a bad text is reported here and the item
    // is returned all the same.
    EXPECT_EQ(document.Read(text.c_str(), 0), 0u) << text;
    auto item = std::make_unique<wsItem>();
    // Defaults are set before parsing, so that the keys in the file override them and not the
    // other way round.
    item->Initialize();
    item->ParseXMLElement(&document);
    return item;
}

// One number serves two units, split at 2. The value 60 becomes 60 * pi / 180 = 1.0471976, and 2
// becomes 0.0349066, while 1.99 is kept as radians. A tiny change across the limit thus changes
// the angle greatly.
TEST(ItemKeys, ModelFovBelowTwoIsRadiansAndFromTwoOnDegrees)
{
    struct Case {
        const char* value;
        float radians;
    } const cases[] = {
        {"1.5", 1.5f},
        {"60", 1.0471976f},
        {"2", 0.034906586f},
        {"1.99", 1.99f},
        {"not a number", wsItem::kDefaultFov},
    };
    for (const Case& c : cases) {
        auto item = Parsed(ItemXml("item", std::string("model_fov=\"") + c.value + "\""));
        EXPECT_NEAR(item->GetModelFov(), c.radians, 1e-7f) << c.value;
    }
}

TEST(ItemKeys, TypeNamesMatchWithoutCaseAndUnknownNamesChangeNothing)
{
    struct Case {
        const char* name;
        wsItemType type;
    } const cases[] = {
        {"SMG", WS_ITEM_SMG}, {"smg", WS_ITEM_SMG}, {"sMg", WS_ITEM_SMG},
        {"hg_gl", WS_ITEM_HG_GL}, {"Suppressor", WS_ITEM_SUPPRESSOR}, {"laser", WS_ITEM_SNIPER},
    };
    for (const Case& c : cases) {
        XMLClass document;
        ASSERT_EQ(document.Read(ItemXml("item", std::string("type=\"") + c.name + "\"").c_str(), 0), 0u);
        wsItem item;
        // Starting from a type that none of the known names in the table give makes the laser case
        // meaningful: the sniper type must survive an unknown name.
        item.SetItemType(WS_ITEM_SNIPER);
        item.ParseXMLElement(&document);
        EXPECT_EQ(item.GetItemType(), c.type) << c.name;
    }
    EXPECT_STREQ(GetItemTypeName(WS_ITEM_SMG), "SMG");
    // The count lies one past the last type, so it is the first value without a name.
    EXPECT_EQ(GetItemTypeName(WS_ITEM_TYPE_COUNT), nullptr);
}

TEST(ItemKeys, FlagsOffsetsAndParticlePathsComeFromTheFile)
{
    const std::vector<NamedInput> seeds = ItemXmlFuzzSeeds();
    // Points into the vector above, which therefore has to stay alive and unchanged until the
    // bytes have been copied into the text.
    const NamedInput* full = nullptr;
    for (const NamedInput& seed : seeds)
        if (seed.name == "full_item.xml") full = &seed;
    // Stops the test if the seed was renamed or dropped, since the next line dereferences the
    // pointer.
    ASSERT_NE(full, nullptr);
    auto item = Parsed(std::string(full->bytes.begin(), full->bytes.end()));
    EXPECT_TRUE(item->IsAnimatedItem());
    EXPECT_FALSE(item->GetCanBotItemDrop());
    EXPECT_FALSE(item->GetCanFPItemDrop()) << "\"FALSE\" is false";
    EXPECT_TRUE(item->GetFallAfterHit());
    EXPECT_EQ(item->GetItemType(), WS_ITEM_SMG);
    EXPECT_FLOAT_EQ(item->GetPosOffset().y, 0.2f);
    EXPECT_FLOAT_EQ(item->GetRotOffset().z, 3.0f);
    EXPECT_STREQ(item->GetFPMeshFilePath(), "models\\items\\box_fp.tvm");
    EXPECT_STREQ(item->GetAnimationDescriptorName(), "anim\\items\\box.xml");
    EXPECT_STREQ(item->GetSoundDescriptorName(), "sounds\\items\\box.xml");
    EXPECT_STREQ(item->GetSpawnParticlePath(), "particles\\spawn");
    EXPECT_STREQ(item->GetPickupParticlePath(), "particles\\pickup");
    EXPECT_STREQ(item->GetPullParticlePath(), "particles\\pull");
    EXPECT_STREQ(item->GetTextName(), "pistol");
    EXPECT_EQ(item->GetTextID(), wsItem::kNoTextId) << "no text library: no id";
}

TEST(ItemKeys, DefaultsOfANewItem)
{
    wsItem item;
    item.Initialize();
    EXPECT_EQ(item.GetType(), uint32_t(OT_ITEM));
    EXPECT_STREQ(item.getObjTypeName(), "wsItem");
    // The whole flag word is compared, so a flag that is newly set at start fails here unless
    // DEFAULT_FLAGS is changed with it.
    EXPECT_EQ(item.GetItemFlags(), wsItem::DEFAULT_FLAGS);
    EXPECT_FLOAT_EQ(item.GetFov(), 1.0471976f);
    EXPECT_EQ(item.GetPickupScore(), 10);
    EXPECT_FLOAT_EQ(item.GetItemLifeTime(), -1.0f);
    EXPECT_EQ(item.GetCollisionType(), wsItem::kCollisionType);
    EXPECT_EQ(item.GetFilterInfoFlags(), wsItem::kCollisionFilter);
    EXPECT_NE(item.GetAnimationMixer(), nullptr);
    EXPECT_TRUE(item.GetAnimationDescriptor().isNull()) << "no descriptor name";
}

TEST(ItemKeys, ReleaseCountdownReleasesAfterThreeSeconds)
{
    wsItem item;
    item.Initialize();
    item.StartReleaseFPResources();
    // After 2.0 s of the 3 s countdown the resources are still pending. The next 1.5 s bring the
    // total to 3.5 s, past the end, and the countdown clears itself.
    item.AdvanceTime(2.0f);
    EXPECT_TRUE(item.IsReleaseFPResourcesPending());
    item.AdvanceTime(1.5f);
    EXPECT_FALSE(item.IsReleaseFPResourcesPending());
}

// The original kept 250 characters of a text name and looked the cut name up.
TEST(ItemKeys, TextNamesLongerThan250CharactersAreRefused)
{
    wsItem item;
    ASSERT_TRUE(item.SetTextName("pistol"));
    LogCapture log;
    // Together with the last call this pins the limit on both sides: 251 characters are refused
    // and 250 are kept whole. A refusal leaves the earlier name as it was.
    EXPECT_FALSE(item.SetTextName(std::string(251, 'n').c_str()));
    EXPECT_STREQ(item.GetTextName(), "pistol") << "the old name stays";
    EXPECT_TRUE(log.contains("Item text name refused"));
    EXPECT_TRUE(item.SetTextName(std::string(250, 'n').c_str()));
    EXPECT_EQ(std::string(item.GetTextName()), std::string(250, 'n'));
}

// ---- The save block --------------------------------------------------------------------------------

class ItemStateTest : public ::testing::Test {
protected:
    // A member, so that it is there before the items that the tests create as locals and is
    // destroyed after them.
    ObjectStatics objects;
};

TEST_F(ItemStateTest, TheBlockRoundTrips)
{
    const std::vector<NamedInput> seeds = ItemStateFuzzSeeds();
    ASSERT_EQ(seeds.size(), 1u);
    const std::vector<uint8_t>& seed = seeds[0].bytes;
    wsItem item;
    // The velocity, autorotate and glow type in the seed differ from those of a fresh item, which
    // the cut test below shows as 0, false and 0, so the checks fail if a field is skipped on
    // loading.
    ASSERT_TRUE(LoadItemStateSeed(item, seed.data(), seed.size()));
    EXPECT_EQ(item.GetItemCRC(), 0x12345678u);
    EXPECT_FLOAT_EQ(item.GetVelocity().z, 3.0f);
    EXPECT_TRUE(item.getAutorotate());
    EXPECT_EQ(item.getHSGlowType(), 2u);
    EXPECT_EQ(item.GetItemSpawner(), nullptr);
    EXPECT_TRUE(item.GetItemFlags() & wsItem::FLAG_FIRST_UPDATE);
}

// The original applied the fields read before the end of the stream: a cut save left the item half
// loaded. The block is read whole first, so a cut anywhere in it changes nothing.
TEST_F(ItemStateTest, ABlockCutShortChangesNothing)
{
    // Copied, not bound by reference, because the vector returned by the call is gone at the end
    // of this statement.
    const std::vector<uint8_t> seed = ItemStateFuzzSeeds()[0].bytes;
    // The first byte is read as a number of bits that follow, rounded up to whole bytes: a count
    // of 9 would give 1 + (9 + 7) / 8 = 3 bytes of header.
    const size_t header = 1 + (seed[0] + 7) / 8;
    // The item's block is the tail of the seed, so its start is found by counting back from the
    // end. The check that follows makes sure that it lies behind the header, so each cut falls
    // within the block.
    const size_t block_start = seed.size() - wsItem::kSaveBlockBytes;
    ASSERT_GT(block_start, header);
    // The cuts fall within and between fields: a matrix of 16 floats ends at 64 bytes and the
    // 4-byte CRC after it at 68. Adding a field to the block moves these numbers.
    struct Case {
        const char* where;
        size_t cut;  // bytes of the block kept
    } const cases[] = {
        {"inside the matrix", 10}, {"after the matrix", 64}, {"after the CRC", 68},
        {"after the velocity", 88}, {"before the spawner ids", 104}, {"one byte short", wsItem::kSaveBlockBytes - 1},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> cut(seed.begin(), seed.begin() + long(block_start + c.cut));
        wsItem item;
        item.Initialize();
        // A marker that is neither zero nor the CRC in the seed, so that both a cleared and a
        // loaded value would be noticed.
        item.SetItemCRC(0xCAFEu);
        EXPECT_FALSE(LoadItemStateSeed(item, cut.data(), cut.size())) << c.where;
        EXPECT_EQ(item.GetItemCRC(), 0xCAFEu) << c.where;
        EXPECT_FLOAT_EQ(item.GetVelocity().z, 0.0f) << c.where;
        EXPECT_FALSE(item.getAutorotate()) << c.where;
        EXPECT_EQ(item.getHSGlowType(), 0u) << c.where;
    }
}

TEST_F(ItemStateTest, ASaveThatDoesNotFitFails)
{
    wsItem item;
    // 64 bytes have room for the matrix alone, far less than the whole block, so the save must
    // report failure when the stream runs out.
    std::vector<uint8_t> buffer(64);
    scStream stream;
    stream.Initialize(buffer.data(), int(buffer.size()), 0);
    EXPECT_FALSE(item.SaveState(stream));
}

// ---- Emitters on pins ----------------------------------------------------------------------------

constexpr char kFlash[] = "particles\\test\\flash";

class ItemEmittersTest : public ::testing::Test {
protected:
    ItemEmittersTest()
    {
        // The object types are registered before the particle is made, and the flags are computed
        // last, once the particle has its name and its emitter.
        ObjectFactory::getInstance().registerObjects();
        Particle* flash = Particle::CreateParticle();
        flash->SetName(kFlash);
        AddEmitter(*flash, 0, nullptr, {{"0", "1", "1"}});
        Particle::ComputeFlags(false);
    }
    // The destructor body runs before the members are destroyed, so the emitters are reset while
    // the object and particle statics still exist.
    ~ItemEmittersTest() override { Emitter::ResetEmitters(); }

    ObjectStatics objects;
    ParticleStatics particles;
};

TEST_F(ItemEmittersTest, OneRecordPerPinHoldsBothKinds)
{
    wsItem item;
    // The returned number is the index of the pin's record, not of the emitter, which is why the
    // third-person emitter on the same pin gives 0 again.
    EXPECT_EQ(item.CreateEmitter(kFlash, "pin_shot"), 0);
    EXPECT_EQ(item.CreateEmitter3(kFlash, "pin_shot"), 0);
    EXPECT_EQ(item.CreateEmitter3(kFlash, "pin_shell"), 1);
    EXPECT_EQ(item.CreateEmitter(kFlash, nullptr), 2) << "no pin: CRC 0";
    // A null pin and an empty pin name lead to the same record.
    EXPECT_EQ(item.GetEmitterInfoIx(""), 2);
    ASSERT_EQ(item.GetEmitterCount(), 3);
    // The flag chooses the kind: true for the first-person emitter, false for the third-person
    // one.
    EXPECT_NE(item.GetEmitter(0, true), nullptr);
    EXPECT_NE(item.GetEmitter(0, false), nullptr);
    EXPECT_EQ(item.GetEmitter(1, true), nullptr);
    EXPECT_FALSE(item.GetEmitter(0, true)->IsActive()) << "made inactive";
    // With three records the valid indexes are 0 to 2, so 3 and -1 test both ends of the range;
    // they give null.
    EXPECT_EQ(item.GetEmitterInfo(3), nullptr);
    EXPECT_EQ(item.GetEmitter(-1, true), nullptr);

    // A second emitter of a kind replaces the first in the same record.
    EXPECT_EQ(item.CreateEmitter3(kFlash, "pin_shell"), 1);
    EXPECT_EQ(item.GetEmitterCount(), 3);
}

TEST_F(ItemEmittersTest, ReleasingThePinsOnlyEmitterEmptiesItsRecord)
{
    wsItem item;
    item.CreateEmitter3(kFlash, "pin_shell");
    item.CreateEmitter(kFlash, "pin_shot");
    item.CreateEmitter3(kFlash, "pin_shot");
    // The result tells whether the record has become empty, not merely whether something was
    // released.
    EXPECT_TRUE(item.ReleaseEmitter("pin_shell")) << "only a third-person emitter: released, record empty";
    // The emptied record can still be looked up by its pin and then yields null, so a found index
    // does not promise an emitter.
    EXPECT_EQ(item.GetEmitter(item.GetEmitterInfoIx("pin_shell"), false), nullptr);
    // False here does not mean that nothing happened: the third-person emitter is gone but the
    // first-person one keeps the record in use. Releasing that one next empties it and gives true.
    EXPECT_FALSE(item.ReleaseEmitterFnc("pin_shot", false)) << "the first-person emitter remains";
    EXPECT_TRUE(item.ReleaseEmitterFnc("pin_shot", true));
    EXPECT_FALSE(item.ReleaseEmitter("pin_none"));
}

TEST_F(ItemEmittersTest, AThirdPersonViewerUsesTheFirstPersonEmitterWhenThePinHasNoOther)
{
    wsItem item;
    const int index = item.CreateEmitter(kFlash, "pin_shot");
    ASSERT_GE(index, 0);
    // The pin has no third-person emitter, so starting falls back to the first-person one;
    // stopping with false has to make the same choice, or the effect would run on.
    item.EmitParticles(index);
    EXPECT_TRUE(item.GetEmitter(index, true)->IsActive());
    item.StopParticles(index, false);
    EXPECT_FALSE(item.GetEmitter(index, true)->IsActive());
    item.EmitParticles(7);  // out of range: nothing
}

TEST_F(ItemEmittersTest, TheFileMakesEmittersOfCompleteChildrenOnly)
{
    // Of the three children under particles, one has both a path and a pin, one lacks the pin and
    // one lacks the path. The complete one and the entry under particles_3 share a pin, so a
    // single record results, holding both kinds.
    const std::string text = ItemXml(
        "item", "", std::string("  <particles><p path=\"") + kFlash + "\" pin=\"pin_shot\"/><p path=\"" + kFlash +
                        "\"/><p pin=\"pin_a\"/></particles>\n  <particles_3><p path=\"" + kFlash +
                        "\" pin=\"pin_shot\"/></particles_3>\n");
    auto item = Parsed(text);
    ASSERT_EQ(item->GetEmitterCount(), 1);
    EXPECT_NE(item->GetEmitter(0, true), nullptr);
    EXPECT_NE(item->GetEmitter(0, false), nullptr);
}

}  // namespace
}  // namespace tvk::test

namespace tvk::test {
namespace {

// ---- Drawing ---------------------------------------------------------------------------------------

// The player's properties with their hunter-sense switch in the test's hand (no sounds, no filters).
class SenseProperties final : public ActorProperties {
public:
    using ActorProperties::ActorProperties;
    // Sets the switch directly, so a test can turn the sense on and off between two draws without
    // running any actor logic.
    void Sense(bool on) { m_hunter_sense_on = on; }
};

class ItemDrawingTest : public ::testing::Test {
protected:
    ItemDrawingTest()
    {
        MeshFileDescription box;
        box.meshes = {QuadMesh("box", 0.5f)};
        files.Write("models/box.msh", box);
        mesh = files.Load("models\\box.msh");
        // The input type makes this actor a local player, which the properties created for it
        // later in the test build on.
        player.setInputType(ControllableObject::kFirstLocalPlayer);
    }

    int Drawn(wsItem& item)
    {
        // A new list for each call, so the count covers one draw and does not add up over several.
        SimpleListDynamic<RenderableObject*, 4, 0> drawn;
        item.GetRenderableObjects(&drawn, true);
        return drawn.GetCount();
    }

    MeshFixture files;
    MeshFile* mesh = nullptr;
    ObjectStatics statics;
    // Declared after the object statics and therefore destroyed before them.
    Actor player;
};

TEST_F(ItemDrawingTest, AnItemOfGlowTypeTwoIsDrawnOnlyWhileThePlayersHunterSenseIsOn)
{
    ASSERT_NE(mesh, nullptr);
    wsItem item;
    // The mesh is set first because the animable object is created from it.
    item.GetAnimationMixer()->SetMesh(mesh);
    item.GetAnimationMixer()->CreateAnimableObject();
    ASSERT_NE(item.GetAnimationMixer()->GetAnimableObject(), nullptr);
    // Taken as the reference, so that the later check demands the same number of objects again and
    // not just some.
    const int drawn = Drawn(item);
    EXPECT_GT(drawn, 0) << "glow type 0 draws always";

    item.setHSGlowType(wsItem::kGlowOnlyInHunterSense);
    EXPECT_EQ(Drawn(item), 0) << "no player";
    // Constructing the properties registers them as the player's, which the next check confirms.
    // Until then the item finds no player and stays hidden.
    SenseProperties properties(&player);
    ASSERT_EQ(ActorProperties::getPlayerAP(), &properties);
    EXPECT_EQ(Drawn(item), 0) << "hunter sense off";
    properties.Sense(true);
    EXPECT_EQ(Drawn(item), drawn);
    properties.Sense(false);
    EXPECT_EQ(Drawn(item), 0);
}

}  // namespace
}  // namespace tvk::test

namespace tvk::test {
namespace {

// ---- Sounds --------------------------------------------------------------------------------------

// The original loaded the slots' sounds into the level's lifetime group, which the world's
// teardown deletes, while the item deleted them too: the item is their one owner here.
TEST(ItemSounds, TheSlotsSoundsAreTheItemsAloneAndOutliveTheLevelsTeardown)
{
    // Declared before the item, so the sound set-up is still there when the item deletes its
    // sounds.
    SoundRig rig;
    rig.Write("sounds/items/click.xbw", ToneWaveFile(0.1f, 1, 22050));
    auto item = std::make_unique<wsItem>();
    // False is not a failure here: the load goes on in the background and the slot already holds
    // its sound, as the checks below show.
    EXPECT_FALSE(item->Load3DSound(0, "sounds\\items\\click.xbw")) << "the load is not waited for";
    EXPECT_FALSE(item->Load2DSound(1, "sounds\\items\\click.xbw"));
    // The slot count is one past the last valid index, so nothing is created and the item ends up
    // with two sounds.
    EXPECT_FALSE(item->Load2DSound(wsItem::kSoundSlots, "sounds\\items\\click.xbw")) << "no such slot";
    Sound* sound = item->Get3DSound(0);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(item->Get3DSoundHandle(0), wsItem::kSoundLoaded);
    EXPECT_EQ(item->Get2DSound(wsItem::kSoundSlots), nullptr);

    Sound::DestroyLevel(Sound::LIFETIME_LEVEL);
    // Looks the pointer up in the list of live sounds before using it again, which would show a
    // sound deleted by the teardown.
    EXPECT_GE(Sound::GetAllSounds().Find(sound), 0) << "the level's teardown leaves the item's sounds alone";
    VECTOR3 at(1.0f, 2.0f, 3.0f);
    item->Play3DSound(0, at);
    // Counted after playing, so that anything the playback may have added to the list does not
    // disturb the difference.
    const int before = Sound::GetAllSounds().GetCount();
    item.reset();
    // Slot 0 of the 3D sounds and slot 1 of the 2D sounds make the two. A smaller drop would mean
    // that a sound outlives its item.
    EXPECT_EQ(Sound::GetAllSounds().GetCount(), before - 2) << "the item deletes its two sounds";
}

}  // namespace
}  // namespace tvk::test
