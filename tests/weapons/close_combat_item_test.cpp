// The strike with the inventory's close-combat item: the item takes the hands for the strike and
// gives them back to the weapon it struck for.
#include <gtest/gtest.h>

#include "ActionRecorder.h"
#include "ClipClock.h"
#include "weapons/InventoryFixture.h"
#include "weapons/wsModeCloseCombat.h"
#include "weapons/wsModeCreator.h"

namespace tvk::test {
namespace {

// A close-combat item that fires (a flare gun, say).
constexpr const char* kFiringItem = "w\\flare.xml";

// Holds a weapon with a strike mode and a separate close-combat item, both in one inventory. A
// failed cast leaves its pointer null, and Frame with a request dereferences strike, so the mode
// must exist before the first request.
struct ItemStrike {
    explicit ItemStrike(const char* itemFile = kHeldPistol)
        : clock({{"combat_short", 1.0f}}), world(clock)
    {
        // The modes are registered before AddMode asks for one by its name.
        wsModeCreator::RegisterDefaults();
        // Both definitions are written before SetCloseCombatItem names the item, and the item's
        // definition refers to this bullet file. Only a rig built with kFiringItem uses them.
        fixture.files.write("b/flare.xml", ItemXml("bullet", "speed=\"50\""));
        const std::string flare = "type=\"pistol\" bullet=\"b\\flare.xml\" magazine_capacity=\"1\"";
        const std::string mesh = "<mesh><resource path=\"models\\box.msh\"/></mesh>";
        fixture.files.write("w/flare.xml", ItemXml("weapon", flare, mesh));
        fixture.inv().SetHandsMesh("models\\box.msh");
        weapon = fixture.inv().AddWeapon(kHeldRifle, 5, 0, true);
        if (weapon) strike = dynamic_cast<wsModeCloseCombat*>(weapon->AddMode("wsModeCloseCombat"));
        item = dynamic_cast<wsWeapon*>(fixture.inv().SetCloseCombatItem(itemFile, "pistol"));
        target.SetID(31);
    }
    // One frame as the inventory runs it: its active item's frame. The weapon's input controller
    // refills the request word from the bindings, so a request goes to the mode first.
    void Frame(uint32_t requests = 0)
    {
        if (requests) strike->ProcessRequests(requests);
        // The clock moves last, so a clip begun during the inventory's frame already advances by
        // one step in that same frame.
        fixture.inv().AdvanceTime(ClipClock::kFrame);
        clock.Advance(ClipClock::kFrame);
    }

    InventoryFixture fixture;
    // Declared before world, which is constructed from it; members are initialised in declaration
    // order.
    ClipClock clock;
    ActionRecorder world;
    wsWeapon* weapon = nullptr;
    wsModeCloseCombat* strike = nullptr;
    wsWeapon* item = nullptr;
    ControllableObject target;
};

TEST(CloseCombatItem, TheItemTakesTheHandsForTheStrikeAndGivesThemBack)
{
    ItemStrike rig;
    ASSERT_NE(rig.strike, nullptr);
    ASSERT_NE(rig.item, nullptr);
    ASSERT_EQ(rig.fixture.inv().GetActiveItem(), rig.weapon);
    WeaponActionHost::RayHit hit;
    hit.hit = true;
    hit.object = &rig.target;
    // One answer is enough: the first ray meets the target, and that hit ends the probing.
    rig.world.answers = {hit};

    rig.Frame(WS_RQ_CLOSE_COMBAT);
    EXPECT_EQ(rig.weapon->GetActiveMode(), rig.strike);
    EXPECT_TRUE(rig.world.Logged("strike body"));
    rig.Frame();
    rig.Frame();
    EXPECT_EQ(rig.fixture.inv().GetActiveItem(), rig.item);
    EXPECT_EQ(rig.strike->GetItemWeapon(), rig.item);
    // The same mode object is now active on both weapons, which is why the end of the test checks
    // both for null.
    EXPECT_EQ(rig.item->GetActiveMode(), rig.strike) << "the item runs the weapon's strike";
    ASSERT_FALSE(rig.world.constructed.empty());
    EXPECT_EQ(rig.world.constructed.back(), rig.item);
    EXPECT_EQ(rig.clock.hands_log.back(), "combat_short");

    // The clip lasts 1.0 s, or 20 frames of 0.05 s, so 40 frames leave ample room. The bound makes
    // a strike that never ends fail the checks below instead of hanging.
    for (int i = 0; i < 40 && rig.weapon->GetActiveMode(); ++i) rig.Frame();
    EXPECT_EQ(rig.world.hits.size(), 1u);
    EXPECT_EQ(rig.fixture.inv().GetActiveItem(), rig.weapon);
    EXPECT_EQ(rig.world.constructed.back(), rig.weapon);
    EXPECT_EQ(rig.clock.hands_log.back(), "default");
    EXPECT_EQ(rig.strike->GetItemWeapon(), nullptr);
    EXPECT_EQ(rig.item->GetActiveMode(), nullptr) << "no mode of the weapon stays lent to the item";
    EXPECT_EQ(rig.weapon->GetActiveMode(), nullptr);
}

TEST(CloseCombatItem, ShowingTheWeaponCutsTheItemsStrikeShort)
{
    ItemStrike rig;
    ASSERT_NE(rig.item, nullptr);
    rig.Frame(WS_RQ_CLOSE_COMBAT);
    rig.Frame();
    rig.Frame();
    ASSERT_EQ(rig.fixture.inv().GetActiveItem(), rig.item);
    // Three frames are 0.15 s into a 1.0 s clip, so the strike is still running. No frame follows,
    // so the hands must change back within this call.
    rig.fixture.inv().ShowWeapon();
    EXPECT_EQ(rig.fixture.inv().GetActiveItem(), rig.weapon);
    EXPECT_EQ(rig.strike->GetItemWeapon(), nullptr);
    EXPECT_EQ(rig.item->GetActiveMode(), nullptr);
}

TEST(CloseCombatItem, AnItemThatFiresShootsOnceInsteadOfProbing)
{
    ItemStrike rig(kFiringItem);
    ASSERT_NE(rig.item, nullptr);
    // The bullet is what sets this item apart from the default one, so its absence would make the
    // shot count below meaningless.
    ASSERT_NE(rig.item->GetBulletName(), nullptr);
    rig.Frame(WS_RQ_CLOSE_COMBAT);
    for (int i = 0; i < 40 && rig.weapon->GetActiveMode(); ++i) rig.Frame();
    EXPECT_EQ(rig.item->GetShotCounter(), 1u);
    // No ray answers were scripted, as a strike that fires must not cast a probe at all.
    EXPECT_TRUE(rig.world.rays.empty());
    EXPECT_EQ(rig.fixture.inv().GetActiveItem(), rig.weapon);
}

}  // namespace
}  // namespace tvk::test
