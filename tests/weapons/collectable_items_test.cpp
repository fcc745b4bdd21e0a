// Collectable and utility items: healing by health packs, counting by skulls, the audio messages
// and their achievement, and the flashlight's light, flicker and keys.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/RndGen.h"
#include "objects/ObjectFactory.h"
#include "objects/ObjectTypes.h"
#include "scene/SpotLight.h"
#include "weapons/PickUpFixture.h"
#include "weapons/wsAudioItem.h"
#include "weapons/wsCollectableTemplates.h"
#include "weapons/wsFlashlight.h"
#include "weapons/wsHealthPack.h"

namespace tvk::test {
namespace {

// Items are laid beside the fixture's player, given XML attributes through PickUpFixture::Parse
// and taken with PickUpItem; the outcome is then read from the actor, the level counters and the
// fixture's host. IsItem tells whether the object is still lying in the world, which is a separate
// question from what PickUpItem answers. The audio messages live in a static list of wsAudioItem,
// so tests that use them register a list first and the test class clears it afterwards. The
// flashlight is instead driven by hand through AdvanceTime, in steps chosen to land exactly on its
// timer limits.
constexpr VECTOR3 kBesidePlayer(0.5f, 0.0f, 0.0f);

class CollectableItemsTest : public ::testing::Test {
protected:
    // The message list is static and would otherwise carry its messages into the next test.
    // Clearing it in the destructor also covers a test that an ASSERT ended early.
    ~CollectableItemsTest() override { wsAudioItem::DestroyMessageList(); }

    // Registers messages with the ids, in order.
    static void Register(std::initializer_list<uint32_t> ids)
    {
        for (uint32_t id : ids) {
            auto def = std::make_unique<wsAudioItem::AudioMessageDef>();
            def->id = id;
            // Four bytes that repeat the id, so message 11 holds 11, 11, 11, 11. The cast keeps
            // only the low byte, which is enough for ids up to 255.
            def->data.assign(4, uint8_t(id));
            wsAudioItem::AddMessage(std::move(def));
        }
        // Called once after the whole batch, when the last definition has been handed over.
        wsAudioItem::AllMessagesLoaded();
    }

    // Lays an audio item whose XML attributes are the given text. Register has to run first if the
    // item is to find its message.
    wsAudioItem* AudioItem(const char* attributes)
    {
        auto* item = fixture.Lay(new wsAudioItem(), kBesidePlayer);
        PickUpFixture::Parse(item, "back_story_item", attributes);
        return item;
    }

    PickUpFixture fixture;
};

// The heal is the pack's amount, scaled by difficulty and then capped by the missing health. With
// 50 at difficulty 2 the pack is worth 30: from 50 the player reaches 80, but from 90 only 10 of
// the 30 are used.
TEST_F(CollectableItemsTest, AHealthPackHealsALocalPlayerAtMostByWhatIsMissing)
{
    struct Case {
        const char* attributes;
        int32_t difficulty;
        float health_before;
        float health_after;
    } const cases[] = {
        {"", 0, 60.0f, 100.0f},                  // 999 heals the 40 missing
        {"health=\"25\"", 0, 60.0f, 85.0f},      // a small pack heals what it holds
        {"health=\"50\"", 2, 50.0f, 80.0f},      // the hardest difficulty heals with 60 %
        {"health=\"50\"", 2, 90.0f, 100.0f},     // and still no more than is missing
    };
    for (const Case& c : cases) {
        // The same player serves all the cases, so health and difficulty are set again before each
        // pack; otherwise a case would start from the previous result.
        fixture.player->SetHealth(c.health_before);
        fixture.game.difficulty = c.difficulty;
        // A fresh pack is needed per case, because a taken one is no longer an item.
        auto* pack = fixture.Lay(new wsHealthPack(), kBesidePlayer);
        PickUpFixture::Parse(pack, "health", c.attributes);
        EXPECT_TRUE(pack->PickUpItem(fixture.player)) << c.attributes;
        EXPECT_FLOAT_EQ(fixture.player->GetHealth(), c.health_after) << c.attributes << " " << c.difficulty;
        EXPECT_FALSE(pack->IsItem());
    }
    // The counter adds up over the loop: one for each of the four packs, however much each of them
    // healed.
    EXPECT_EQ(fixture.game.CountLevelStat(wsHealthPack::kHealthPacksStat), 4);
}

// This relies on the fixture's player starting at full health, as no SetHealth call precedes the
// first pick-up.
TEST_F(CollectableItemsTest, AFullHealthPlayerRefusesAPackUnlessItIsForced)
{
    auto* pack = fixture.Lay(new wsHealthPack(), kBesidePlayer);
    EXPECT_FALSE(pack->PickUpItem(fixture.player));
    EXPECT_TRUE(pack->IsItem()) << "the pack stays";
    // Both counters at 0 show that the refusal is decided before anything is counted.
    EXPECT_EQ(fixture.game.CountLevelStat(wsHealthPack::kHealthPacksStat), 0);
    EXPECT_EQ(fixture.game.CountLevelStat(18), 0) << "the common pick-up did not run";

    // The refused pack is used again, which works because the refusal left it in the world.
    // Forcing lifts only the refusal; the cap still holds, so health stays at 100 while the pack
    // is used up and counted.
    pack->setForcePickup(true);
    EXPECT_TRUE(pack->PickUpItem(fixture.player));
    EXPECT_FALSE(pack->IsItem());
    EXPECT_FLOAT_EQ(fixture.player->GetHealth(), 100.0f);
    EXPECT_EQ(fixture.game.CountLevelStat(wsHealthPack::kHealthPacksStat), 1);
}

TEST_F(CollectableItemsTest, AnAIActorTakesAPackWithoutHealing)
{
    Actor* soldier = fixture.AddActor(5, INPUT_AI);
    // Well below full, so that any healing would show in the check after the pick-up.
    soldier->SetHealth(30.0f);
    auto* pack = fixture.Lay(new wsHealthPack(), kBesidePlayer);
    EXPECT_TRUE(pack->PickUpItem(soldier));
    EXPECT_FLOAT_EQ(soldier->GetHealth(), 30.0f);
    // The pack goes to the soldier as a held item. Healing and the health pack counter apply to
    // the local player, so both stay untouched here.
    EXPECT_TRUE(fixture.Holds(soldier, pack));
    EXPECT_EQ(fixture.game.CountLevelStat(wsHealthPack::kHealthPacksStat), 0);
}

TEST_F(CollectableItemsTest, PickingUpTheLastMissingMessageCompletesTheAchievement)
{
    Register({11, 12});
    // Two items per message: the first of each pair collects it, the second tests a repeat before
    // and after the list is complete.
    wsAudioItem* first = AudioItem("item_id=\"11\"");
    wsAudioItem* again = AudioItem("item_id=\"11\"");
    wsAudioItem* last = AudioItem("item_id=\"12\"");
    wsAudioItem* extra = AudioItem("item_id=\"12\"");
    ASSERT_NE(first->GetMessageDef(), nullptr);

    EXPECT_TRUE(first->PickUpItem(fixture.player));
    // The number is not the id: message 11 writes 0, and message 12 writes 1 further down.
    // Comparing the whole vector also proves that nothing else was written.
    EXPECT_EQ(fixture.host.attributes, std::vector<std::string>{"HunterDiaryPlay=0"});
    EXPECT_TRUE(again->PickUpItem(fixture.player));
    EXPECT_EQ(wsAudioItem::GetPickupedMessagesCount(), 1) << "no second entry for a collected message";
    // One of the two messages is collected by now, and the repeat must not count as the second.
    EXPECT_TRUE(fixture.host.achievements.empty());
    EXPECT_TRUE(last->PickUpItem(fixture.player));
    EXPECT_TRUE(wsAudioItem::AllMessagesPickedUp());
    EXPECT_EQ(fixture.host.achievements, std::vector<int32_t>{wsAudioItem::kAllMessagesAchievement});
    EXPECT_EQ(fixture.host.attributes.back(), "HunterDiaryPlay=1");
    // Completion is tested at each pick-up and not only when a new message is added, so a repeat
    // after the last one sends the same achievement again. A host has to accept it more than once.
    EXPECT_TRUE(extra->PickUpItem(fixture.player));
    EXPECT_EQ(fixture.host.achievements.size(), 2u) << "every further pick-up asks again";
}

TEST_F(CollectableItemsTest, AnAudioItemWithoutAMessageOrTakenByAnAIChangesNoList)
{
    Register({11});
    wsAudioItem* unknown = AudioItem("item_id=\"99\"");
    wsAudioItem* missing = AudioItem("");
    // This item has a registered id, so only the AI input of the actor who takes it can keep the
    // message out of the collected list.
    wsAudioItem* for_ai = AudioItem("item_id=\"11\"");
    EXPECT_EQ(unknown->GetMessageDef(), nullptr);
    EXPECT_EQ(missing->GetMessageDef(), nullptr);
    EXPECT_TRUE(unknown->PickUpItem(fixture.player));
    EXPECT_TRUE(missing->PickUpItem(fixture.player));
    EXPECT_TRUE(for_ai->PickUpItem(fixture.AddActor(6, INPUT_AI)));
    EXPECT_EQ(wsAudioItem::GetPickupedMessagesCount(), 0);
    EXPECT_TRUE(fixture.host.attributes.empty());
    EXPECT_FALSE(unknown->IsItem()) << "taken like any item";
}

TEST_F(CollectableItemsTest, AnAudioItemOutlivesTheMessageListItNames)
{
    Register({11});
    wsAudioItem* item = AudioItem("item_id=\"11\"");
    ASSERT_NE(item->GetMessageDef(), nullptr);
    // The item is still alive while its definition is deleted, so GetMessageDef may not hand out a
    // pointer remembered from parsing.
    wsAudioItem::DestroyMessageList();
    EXPECT_EQ(item->GetMessageDef(), nullptr) << "the deleted definition is not reached";
    EXPECT_TRUE(item->PickUpItem(fixture.player));
    EXPECT_EQ(wsAudioItem::GetPickupedMessagesCount(), 0);

    // Registered again, the message is found by its id.
    Register({11});
    // The item is parsed against one list and asked after that list was destroyed and rebuilt. It
    // must answer with the new definition at index 0, not the one it first met.
    wsAudioItem* later = AudioItem("item_id=\"11\"");
    wsAudioItem::DestroyMessageList();
    Register({11});
    EXPECT_EQ(later->GetMessageDef(), wsAudioItem::GetMessageA(0));
}

TEST_F(CollectableItemsTest, ASwitchedOnFlashlightBurnsFifteenSecondsBeforeItsFirstFlicker)
{
    ObjectFactory::getInstance().registerObjects();  // the light is made by its type
    // A fixed seed makes the random flicker lengths the same on each run; the checks still use
    // ranges, so they do not depend on the drawn values.
    g_global_rnd.Seed(1234);
    auto* light = new wsFlashlight();
    light->Initialize();
    PickUpFixture::Parse(light, "flashlight", "intensity=\"2\"");
    ASSERT_TRUE(light->PickUpItem(fixture.player));
    light->Switch(true);
    ASSERT_TRUE(light->IsSwitchedOn());
    EXPECT_TRUE(wsFlashlight::IsAnyFlashlightSwitchedOn());
    SpotLight* spot = light->GetSpotLight();
    EXPECT_TRUE(spot->GetFlashlight());
    EXPECT_FLOAT_EQ(spot->GetIntensity(), 2.0f);
    // 119 steps of 0.125 s leave 0.125 s of the first steady spell.
    for (int step = 0; step < 119; ++step) {
        // 0.125 is exact in binary, so the steps add up without rounding error: 119 of them make
        // 14.875 s, and the next lands on exactly 15 s.
        light->AdvanceTime(0.125f);
        ASSERT_FLOAT_EQ(spot->GetIntensity(), 2.0f) << step;
    }
    light->AdvanceTime(0.125f);
    EXPECT_FLOAT_EQ(spot->GetIntensity(), 2.0f) << "a timer of 0 is not below 0";
    // This step takes the timer to -0.125, the first value below 0, and so starts the flicker and
    // draws its length.
    light->AdvanceTime(0.125f);
    EXPECT_EQ(light->GetFlickerState(), wsFlashlight::FLICKER_ON);
    EXPECT_FLOAT_EQ(spot->GetIntensity(), 1.0f) << "half on the first flicker frame";
    EXPECT_GE(light->GetFlickerTimer(), 2.0f);
    EXPECT_LT(light->GetFlickerTimer(), 2.4f);
    // Dark between 2.0 and 0.6 s before the flicker ends, 50 to 70 % elsewhere, then steady again.
    float timer = light->GetFlickerTimer();
    while (light->GetFlickerState() == wsFlashlight::FLICKER_ON) {
        light->AdvanceTime(0.125f);
        timer -= 0.125f;
        // The step may have ended the flicker, and then the light is already steady again and the
        // flicker ranges no longer apply.
        if (light->GetFlickerState() != wsFlashlight::FLICKER_ON) break;
        // Both limits are exclusive. From a timer of 2.25 the light is partly lit at 2.125 and
        // 2.0, dark from 1.875 to 0.625, and partly lit again at 0.5. With intensity 2, 50 to 70 %
        // is 1.0 to 1.4, hence 1.2 plus or minus 0.2.
        if (timer > 0.6f && timer < 2.0f) EXPECT_FLOAT_EQ(spot->GetIntensity(), 0.0f) << timer;
        else EXPECT_NEAR(spot->GetIntensity(), 1.2f, 0.2f + 1e-5f) << timer;
    }
    EXPECT_FLOAT_EQ(spot->GetIntensity(), 2.0f);
    // Later steady spells have a random length of 10 to 20 s, unlike the fixed 15 s after
    // switching on.
    EXPECT_GE(light->GetFlickerTimer(), 10.0f);
    EXPECT_LT(light->GetFlickerTimer(), 20.0f);

    light->Switch(false);
    EXPECT_FALSE(light->IsSwitchedOn());
    EXPECT_FALSE(wsFlashlight::IsAnyFlashlightSwitchedOn());
}

TEST_F(CollectableItemsTest, AnActorWithAFlashlightWalksOverASecondOne)
{
    auto* first = fixture.Lay(new wsFlashlight(), kBesidePlayer);
    auto* second = fixture.Lay(new wsFlashlight(), kBesidePlayer);
    EXPECT_TRUE(first->PickUpItem(fixture.player));
    EXPECT_TRUE(fixture.Holds(fixture.player, first));
    // True does not mean that the item was taken. A caller who needs to know must ask IsItem or
    // look in the inventory.
    EXPECT_TRUE(second->PickUpItem(fixture.player)) << "answers true";
    EXPECT_TRUE(second->IsItem()) << "but stays in the world";
    EXPECT_EQ(fixture.player->GetInventory()->GetFlashlight(), first);
}

TEST_F(CollectableItemsTest, FlashlightKeysAndAColourThatDoesNotReadKeepsWhite)
{
    // The colour is all or nothing: two numbers, a word or text after the third number discard the
    // whole value, so "0.5,0.25" does not leave red at 0.5. Alpha stays 1 in each case.
    struct Case {
        const char* color;
        COLOR expected;
    } const cases[] = {
        {"", COLOR(1.0f, 1.0f, 1.0f, 1.0f)},
        {"color=\"0.5,0.25,1\"", COLOR(0.5f, 0.25f, 1.0f, 1.0f)},
        {"color=\"0.5,0.25\"", COLOR(1.0f, 1.0f, 1.0f, 1.0f)},
        {"color=\"red\"", COLOR(1.0f, 1.0f, 1.0f, 1.0f)},
        {"color=\"0.5,0.25,1,x\"", COLOR(1.0f, 1.0f, 1.0f, 1.0f)},
    };
    for (const Case& c : cases) {
        wsFlashlight light;
        PickUpFixture::Parse(&light, "flashlight", std::string(c.color) + " angle=\"45\" range=\"12\" height=\"1.7\"");
        EXPECT_FLOAT_EQ(light.GetColor().r, c.expected.r) << c.color;
        EXPECT_FLOAT_EQ(light.GetColor().g, c.expected.g) << c.color;
        EXPECT_FLOAT_EQ(light.GetColor().b, c.expected.b) << c.color;
        EXPECT_FLOAT_EQ(light.GetColor().a, 1.0f) << c.color;
        // A colour that does not read must not stop the other keys from being read.
        EXPECT_FLOAT_EQ(light.GetAngle(), 45.0f);
        EXPECT_FLOAT_EQ(light.GetRange(), 12.0f);
        EXPECT_FLOAT_EQ(light.GetHeight(), 1.7f);
        // No key sets this offset here, so 0.5 is its default.
        EXPECT_FLOAT_EQ(light.GetRightOffset(), 0.5f);
    }
}

TEST_F(CollectableItemsTest, EachRootMakesItsClassAndKind)
{
    struct Case {
        wsItemTemplate* (*create)();
        ItemType kind;
        uint32_t object_type;
        // The flashlight reports the name "wsItem", so the type name cannot tell it from a plain
        // item; the object type can.
        const char* type_name;
    } const cases[] = {
        {&wsHealthPackTemplate::CreateInstance, ITEM_TYPE_HEALTH_PACK, OT_HEALTH_PACK, "wsHealthPack"},
        {&wsSkullTemplate::CreateInstance, ITEM_TYPE_SKULL, OT_SKULL, "wsSkull"},
        {&wsAudioItemTemplate::CreateInstance, ITEM_TYPE_AUDIO_ITEM, OT_AUDIO_ITEM, "wsAudioItem"},
        {&wsFlashlightTemplate::CreateInstance, ITEM_TYPE_FLASHLIGHT, OT_FLASHLIGHT, "wsItem"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<wsItemTemplate> made(c.create());
        EXPECT_EQ(made->GetItemType(), c.kind) << c.type_name;
        // Declared after its template, so the item is destroyed before the template that made it.
        std::unique_ptr<wsItem> item(made->CreateItemInternal());
        EXPECT_EQ(item->GetType(), c.object_type) << c.type_name;
        EXPECT_STREQ(item->getObjTypeName(), c.type_name);
    }
    for (const char* root : {"health", "skull", "experience_item", "back_story_item", "flashlight"})
        EXPECT_NE(wsItemTemplate::FindCreator(root), nullptr) << root;
}

}  // namespace
}  // namespace tvk::test
