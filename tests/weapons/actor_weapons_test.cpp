// Actor weapon loading: the default choice, the replacement of unavailable choices, the load
// list of the collecting pass, loading the choice into an inventory (through the inventory seam),
// the bots' weapons, and the join message's inventory block.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "actors/Actor.h"
#include "foundation/SessionManager.h"
#include "support/FileRoots.h"
#include "support/ItemFixtures.h"
#include "support/LevelFixture.h"
#include "support/LogCapture.h"
#include "weapons/ActorInventorySeam.h"
#include "weapons/wsActorWeapons.h"
#include "weapons/wsItem.h"
#include "weapons/wsItemTemplate.h"
#include "weapons/wsItemsList.h"
#include "world/InternalReset.h"

namespace tvk::test {
namespace {

// An inventory that records what the loading asks of it and makes plain items as its weapons.
class RecordingInventory final : public ActorInventorySeam {
public:
    // The seam points at this object from construction to destruction, so one inventory at a time
    // can be installed, and the loading code under test reaches it without being handed it.
    RecordingInventory() { Install(this); }
    ~RecordingInventory() override { Install(nullptr); }

    // Actors are matched by address: only those the test named as `owner` or `bot` have an
    // inventory, which is how a stranger's load comes to be refused.
    bool HasInventory(Actor* actor) override { return actor == owner || actor == bot; }
    wsItem* AddWeaponEx(Actor* actor, const char* file, int32_t bullets, int32_t bullets2, bool flag,
                        int32_t extra) override
    {
        // Each call becomes one line of text, so a test compares a whole load, order included,
        // with a list of strings. A bot's pistol reads "bot weapon
        // models\weapons\pistol\pistol.xml 100 100 true 0": file, both bullet counts, flag, extra.
        calls.push_back(std::string(actor == bot ? "bot " : "") + "weapon " + file + " " + std::to_string(bullets) +
                        " " + std::to_string(bullets2) + (flag ? " true " : " false ") + std::to_string(extra));
        // The refusal comes after the recording, so a refused weapon still shows in `calls` but
        // adds nothing to `weapons`.
        if (refuse_weapons) return nullptr;
        // The item stays owned here and the caller gets a bare pointer. Holding it through a
        // unique_ptr keeps that pointer valid when the vector grows.
        weapons.push_back(std::make_unique<wsItem>());
        return weapons.back().get();
    }
    bool AddBullet(Actor*, const char* file, int32_t count, bool flag) override
    {
        calls.push_back(std::string("bullet ") + file + " " + std::to_string(count) + (flag ? " true" : " false"));
        return true;
    }
    // This and the two markers below carry no arguments; what the tests check is where they stand
    // among the weapon and bullet calls.
    void EmptyInventory(Actor*) override { calls.push_back("empty"); }
    // Every actor but the bot answers `kNoCrc`, the same value `bot_weapon` starts with, so a test
    // must set both `bot` and `bot_weapon` to give a bot a weapon.
    uint32_t GetBotWeaponCrc(Actor* actor) override { return actor == bot ? bot_weapon : kNoCrc; }
    void SetItemsAside(Actor*) override { calls.push_back("aside"); }
    void RestoreItemsAside(Actor*) override { calls.push_back("restore"); }
    bool UsesResourceStreamer() override { return streaming; }

    Actor* owner = nullptr;
    Actor* bot = nullptr;
    uint32_t bot_weapon = kNoCrc;
    bool streaming = false;
    bool refuse_weapons = false;
    std::vector<std::string> calls;
    std::vector<std::unique_ptr<wsItem>> weapons;
};

// The session for a block of a test; single player again when it goes.
class Multiplayer {
public:
    // The session type is global, so the object's scope decides which loads run as a server.
    Multiplayer() { SessionManager::SetSessionType(SessionManager::SESSION_SERVER); }
    ~Multiplayer() { SessionManager::ResetSessionType(); }
    Multiplayer(const Multiplayer&) = delete;
    Multiplayer& operator=(const Multiplayer&) = delete;
};

constexpr const char* kRifle = "models\\weapons\\rifle_bolt\\rifle_bolt.xml";
constexpr const char* kPistol = "models\\weapons\\pistol\\pistol.xml";
constexpr const char* kGrenade = "models\\weapons\\grenade\\grenade.xml";

// The demo catalogue with a grenade and a slot without types (whose choice is the item of its
// index) added.
constexpr const char* kCatalogue = R"(#weapons
{
    file = "models\weapons\rifle_bolt\rifle_bolt.xml";
    file = "models\weapons\pistol\pistol.xml";
    file = "models\weapons\grenade\grenade.xml";
    file = "models\weapons\rifle_bolt\old_rifle.xml";
}
#slot
{
    type = "rifle";
}
#slot
{
    type = "pistol";
}
#slot
{
}
#slot
{
}
#slot
{
    type = "melee";
}
)";

// The members are built before the constructor's body runs, so the inventory is already installed
// when the item list is initialised. No templates are registered by default: every chosen file
// counts as missing until a test calls `LoadTemplates`.
class ActorWeaponsTest : public ::testing::Test {
protected:
    ActorWeaponsTest()
    {
        // All files have to be in the data root before `wsItemsList::Initialize`, which builds the
        // list and the default choice from them. A test that rewrites weapons.def must therefore
        // release and initialise the list again.
        WriteDemoCatalogue(roots.data());
        roots.data().write("Models/Weapons/weapons.def", kCatalogue);
        roots.data().write("Models/Weapons/grenade/grenade.xml", CatalogueItemXml("item", "grenade", "", 1));
        // This second rifle gives slot 0 an alternative to the bolt rifle, and as the fourth file
        // (index 3) it is also what the typeless slot 3 picks.
        roots.data().write("Models/Weapons/rifle_bolt/old_rifle.xml", CatalogueItemXml("item", "rifle", "", 5));
        wsItemsList::Initialize();
        EXPECT_NE(g_items_list, nullptr);
        inventory.owner = &player;
        player.SetInputType(InputType(ControllableObject::kFirstLocalPlayer));
    }
    ~ActorWeaponsTest() override
    {
        // The list, the load list, the templates and the creators are all static, so whatever
        // stayed here would be seen by the next test.
        wsItemsList::Release();
        wsActorWeapons::FreeLoadList();
        wsItemTemplate::DestroyAll();
        wsItemTemplate::ResetCreators();
    }

    wsItemInfo* Item(const char* path) { return g_items_list->FindItemInfo(path); }
    // The item files of the catalogue registered as item templates (their roots read as "item").
    void LoadTemplates()
    {
        ASSERT_TRUE(wsItemTemplate::RegisterCreator("weapon", &wsItemTemplate::CreateInstance));
        // Only the rifle and the pistol get templates, so the grenade and the old rifle still
        // count as missing afterwards. A failed ASSERT leaves this helper alone; the calling test
        // goes on.
        for (const char* path : {kRifle, kPistol}) ASSERT_NE(wsItemTemplate::CreateTemplate(path), nullptr) << path;
    }

    FileRoots roots;
    ObjectStatics objects;
    RecordingInventory inventory;
    Actor player;
};

TEST_F(ActorWeaponsTest, TheDefaultChoiceTakesEachSlotsFirstAvailableItemAndTheGrenadeTwice)
{
    wsActorWeapons& choice = *g_sp_actor_weapons;
    ASSERT_TRUE(choice.IsInitialized());
    struct Case {
        // Slots 0 and 1 go by type. Slots 2 and 3 have no types and take the files of index 2 and
        // 3, the grenade and the old rifle. Slot 4 wants a melee item, finds none and stays in the
        // list with a null item.
        const char* item;  // null: nothing available
    } const cases[] = {{kRifle}, {kPistol}, {kGrenade}, {"models\\weapons\\rifle_bolt\\old_rifle.xml"}, {nullptr}};
    ASSERT_EQ(choice.GetSelectedWeaponsList().GetCount(), int(std::size(cases)));
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const wsActorItemInfo* slot = choice.GetSelectedWeapon(i);
        ASSERT_NE(slot, nullptr) << i;
        EXPECT_EQ(slot->slot, g_items_list->GetSlot(i)) << i;
        EXPECT_EQ(slot->item, cases[i].item ? Item(cases[i].item) : nullptr) << i;
    }
    // The five slots are 0 to 4, so 5 is the first index past the end; both sides of the range
    // answer null.
    EXPECT_EQ(choice.GetSelectedWeapon(5), nullptr);
    EXPECT_EQ(choice.GetSelectedWeapon(-1), nullptr);
    ASSERT_EQ(choice.GetSelectedGrenadesList().GetCount(), 2);
    EXPECT_EQ(choice.GetSelectedGrenadesList()[0], Item(kGrenade));
    EXPECT_EQ(choice.GetSelectedGrenadesList()[1], Item(kGrenade)) << "the same grenade twice";
}

// With one file in the catalogue, slot 0 takes index 0, the pistol, and slot 1 finds no index 1
// and goes. A slot with a type differs: it is kept with a null item.
TEST_F(ActorWeaponsTest, ASlotWithoutTypesAndWithoutAnItemOfItsIndexIsDropped)
{
    roots.data().write("Models/Weapons/weapons.def", "#weapons\n{\n    file = \"models\\weapons\\pistol\\pistol.xml\";\n}\n"
                                                     "#slot\n{\n}\n#slot\n{\n}\n");
    wsItemsList::Release();
    wsItemsList::Initialize();
    ASSERT_NE(g_items_list, nullptr);
    ASSERT_EQ(g_sp_actor_weapons->GetSelectedWeaponsList().GetCount(), 1);
    EXPECT_EQ(g_sp_actor_weapons->GetSelectedWeapon(0)->item, Item(kPistol));
    EXPECT_TRUE(g_sp_actor_weapons->GetSelectedGrenadesList().IsEmpty());
}

TEST_F(ActorWeaponsTest, UnavailableChoicesAreReplacedByTheSlotsFirstAvailableItem)
{
    wsActorWeapons& choice = *g_sp_actor_weapons;
    auto* old_rifle = new wsActorItemInfo();
    old_rifle->slot = g_items_list->GetSlot(0);
    old_rifle->item = Item("models\\weapons\\rifle_bolt\\old_rifle.xml");
    ASSERT_TRUE(choice.SetSelectedWeapon(0, old_rifle));
    // The refused call must leave the object untouched, since slot 0 already holds the same
    // pointer and the next line reads through it.
    EXPECT_FALSE(choice.SetSelectedWeapon(9, old_rifle));
    old_rifle->item->SetLocked(true);
    choice.CheckWeapons(false);
    EXPECT_EQ(choice.GetSelectedWeapon(0)->item, Item(kRifle));
    // A rank lock makes an item unavailable just as a plain lock does. The old rifle is still
    // locked from above, so slot 0 has no candidate left.
    Item(kRifle)->SetRankLocked(true);
    choice.CheckWeapons(false);
    EXPECT_EQ(choice.GetSelectedWeapon(0)->item, nullptr) << "no available rifle left";
}

TEST_F(ActorWeaponsTest, TheLoadListHoldsEachMissingFileOnce)
{
    LoadTemplates();
    // The cases run in order against one growing list, so the second is a duplicate only because
    // the first was listed.
    struct Case {
        const char* path;
        wsItemType type;
        bool listed;
    } const cases[] = {
        {"Models/Weapons/Knife/knife.xml", WS_ITEM_MELEE, true},
        {"models\\weapons\\knife\\KNIFE.xml", WS_ITEM_MELEE, false},  // listed already
        {kRifle, WS_ITEM_RIFLE, false},                                 // loaded as an item template
        {kPistol, WS_ITEM_GRENADE, true},                               // a grenade is looked for among bullets
        {nullptr, WS_ITEM_RIFLE, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wsActorWeapons::AddLoadItem(c.path, c.type), c.listed) << (c.path ? c.path : "null");
    ASSERT_EQ(wsActorWeapons::GetLoadList().GetCount(), 2);
    // The path was given as "Models/Weapons/Knife/knife.xml": entries are kept in lower case with
    // backslashes, which is why the second spelling matched.
    EXPECT_STREQ(wsActorWeapons::GetLoadList()[0]->path.get(), "models\\weapons\\knife\\knife.xml");
    EXPECT_EQ(wsActorWeapons::GetLoadList()[1]->type, WS_ITEM_GRENADE);

    // The bolt rifle was turned down above because its template is loaded; with the flag set the
    // same file is listed. The flag is global and must be cleared again, and EXPECT, unlike
    // ASSERT, lets the test reach that line.
    g_world_internal_reset = true;
    EXPECT_TRUE(wsActorWeapons::AddLoadItem(kRifle, WS_ITEM_RIFLE)) << "a reset in place reloads everything";
    g_world_internal_reset = false;
}

TEST_F(ActorWeaponsTest, WhenEveryFileIsLoadedTheChoiceLeavesTheInventoryAlone)
{
    LoadTemplates();
    // The grenade is no item template but a bullet file, and none is loaded: drop it from the choice.
    g_sp_actor_weapons->GetSelectedGrenadesList().Clear();
    // Slot 2 holds the grenade and slot 3 the old rifle, neither of which has a template. Clearing
    // them leaves the rifle and the pistol, both loaded, so nothing is missing.
    for (int slot : {2, 3, 4}) g_sp_actor_weapons->GetSelectedWeapon(slot)->item = nullptr;
    EXPECT_TRUE(g_sp_actor_weapons->LoadSelectedItems(&player, false));
    // The message is evaluated only when the check fails, so `front()` is not called on an empty
    // vector.
    EXPECT_TRUE(inventory.calls.empty()) << inventory.calls.front();
    EXPECT_FALSE(wsItemsList::s_def_loading);
    EXPECT_FALSE(wsItemsList::s_load_map_weapons);
}

TEST_F(ActorWeaponsTest, MissingFilesAreLoadedIntoTheInventoryWithTheirBullets)
{
    const std::string rifle = kRifle;
    const std::string pistol = kPistol;
    const std::string grenade = kGrenade;
    // These come from slots 0, 1 and 3 in slot order, and are the same in single player and
    // multiplayer; only the calls around them and the grenade counts differ.
    const std::vector<std::string> weapons_and_grenades = {
        "weapon " + rifle + " 1000000 1000000 true 0",
        "weapon " + pistol + " 1000000 1000000 true 0",
        "weapon models\\weapons\\rifle_bolt\\old_rifle.xml 1000000 1000000 true 0",
    };
    {
        EXPECT_TRUE(g_sp_actor_weapons->LoadSelectedItems(&player, false));
        // In single player the player's own items are set aside before the load and restored after
        // it, and each of the two chosen grenades brings 5.
        std::vector<std::string> expected = {"aside"};
        expected.insert(expected.end(), weapons_and_grenades.begin(), weapons_and_grenades.end());
        // The grenade slot's choice is the grenade (a slot without types), then the chosen grenades.
        expected.insert(expected.end(), {"bullet " + grenade + " 5 false", "bullet " + grenade + " 5 false", "restore"});
        // (Only weapons are loaded per slot: the grenade chosen for the slot without types adds nothing there.)
        EXPECT_EQ(inventory.calls, expected);
        ASSERT_EQ(inventory.weapons.size(), 3u);
        EXPECT_EQ(wsActorWeapons::GetLoadList().GetCount(), 0) << "the list lives for one load";
    }
    inventory.calls.clear();
    {
        Multiplayer session;
        EXPECT_TRUE(g_sp_actor_weapons->LoadSelectedItems(&player, false));
        // On a server the inventory is emptied instead, with nothing restored at the end, and each
        // grenade entry brings 2.
        std::vector<std::string> expected = {"empty"};
        expected.insert(expected.end(), weapons_and_grenades.begin(), weapons_and_grenades.end());
        expected.insert(expected.end(), {"bullet " + grenade + " 2 false", "bullet " + grenade + " 2 false"});
        EXPECT_EQ(inventory.calls, expected);
    }
}

TEST_F(ActorWeaponsTest, TheItemsOfASavedGameGoBackIntoTheWorldWithTheLoad)
{
    LoadTemplates();
    std::unique_ptr<wsItem> saved(wsItemTemplate::CreateTemplate(kRifle)->CreateItem(nullptr, false));
    ASSERT_NE(saved, nullptr);
    ASSERT_FALSE(saved->IsItem());
    // The list gets a bare pointer while `saved` keeps ownership. The item is no pickup yet, as
    // checked above, so the later check shows a real change.
    wsActorWeapons::GetSpawnedItemsList().Add(saved.get());
    EXPECT_TRUE(g_sp_actor_weapons->LoadSelectedItems(&player, false));
    wsActorWeapons::ResetSpawnedItems();
    EXPECT_TRUE(saved->IsItem()) << "a pickup again";
    EXPECT_NE(saved->GetID(), 0u);
}

TEST_F(ActorWeaponsTest, AWeaponTheInventoryCannotMakeIsLoggedAndSkipped)
{
    inventory.refuse_weapons = true;
    LogCapture log;
    // One weapon that cannot be made does not fail the load: it still returns true. False is for
    // an actor that is null or has no inventory.
    EXPECT_TRUE(g_sp_actor_weapons->LoadSelectedItems(&player, false));
    EXPECT_TRUE(log.contains(std::string("Weapon load failed: \"") + kRifle + "\""));
    EXPECT_FALSE(g_sp_actor_weapons->LoadSelectedItems(nullptr, false));
    Actor stranger;
    EXPECT_FALSE(g_sp_actor_weapons->LoadSelectedItems(&stranger, false)) << "no inventory";
}

TEST_F(ActorWeaponsTest, ABotsWeaponComesWithAHundredBulletsOfEachKind)
{
    LoadTemplates();
    Actor bot;
    bot.GenerateID();
    bot.SetInputType(INPUT_AI);
    // The bots of the world are the actors in it (no world here: only the membership flag).
    bot.SetFlag(BaseObject::FLAG_IN_WORLD);
    inventory.bot = &bot;
    // The bot's weapon is named by the CRC of its template's name, so the pistol's template must
    // be registered first.
    inventory.bot_weapon = wsItemTemplate::Get(kPistol)->GetNameCRC();
    g_sp_actor_weapons->GetSelectedWeapon(0)->item = Item("models\\weapons\\rifle_bolt\\old_rifle.xml");
    EXPECT_TRUE(g_sp_actor_weapons->LoadSelectedItems(&player, false));
    ASSERT_FALSE(inventory.calls.empty());
    // Entry 0 is the "aside" of a single player load; the bot's weapon comes next, ahead of the
    // player's own.
    EXPECT_EQ(inventory.calls[1], std::string("bot weapon ") + kPistol + " 100 100 true 0");

    // With streaming the catalogue's file is listed and then loaded.
    inventory.calls.clear();
    inventory.streaming = true;
    EXPECT_TRUE(g_sp_actor_weapons->LoadSelectedItems(&player, false));
    EXPECT_EQ(inventory.calls[1], std::string("bot weapon ") + kPistol + " 100 100 true 0");
    bot.ClearFlag(BaseObject::FLAG_IN_WORLD);
}

TEST_F(ActorWeaponsTest, CollectingTheMapListsTheWeaponsAndGrenadesItAllows)
{
    g_items_list->PrepareMapItems("maps\\demo\\woods.qew");
    g_sp_actor_weapons->CollectMapItems();
    std::vector<std::string> listed;
    // The rifle is listed because no template is loaded here; `AddLoadItem` would turn down a
    // loaded one. Collecting only fills the list and asks nothing of the inventory.
    for (const wsLoadItem* entry : wsActorWeapons::GetLoadList()) listed.emplace_back(entry->path.get());
    EXPECT_EQ(listed, std::vector<std::string>({kRifle})) << "the woods allow the rifle alone";
    EXPECT_TRUE(inventory.calls.empty());
}

// The original wrote the first word of the 252-byte block and sent the rest as the message's
// memory held it.
TEST_F(ActorWeaponsTest, ThePackedInventoryBlockIsZeroThroughout)
{
    wsInventoryNetData data;
    // Filling the block with a non-zero pattern first makes every byte the packing fails to write
    // show up below.
    std::memset(data.bytes, 0xAB, sizeof(data.bytes));
    g_sp_actor_weapons->PackInventoryNetData(data);
    for (size_t i = 0; i < sizeof(data.bytes); ++i) ASSERT_EQ(data.bytes[i], 0) << "byte " << i;
    g_sp_actor_weapons->UnpackInventoryNetData(data);
    // The default choice held the grenade twice before this, so the empty list is the work of the
    // unpacking.
    EXPECT_TRUE(g_sp_actor_weapons->GetSelectedGrenadesList().IsEmpty()) << "unpacking empties the grenades";
}

TEST_F(ActorWeaponsTest, NoStoredInventoryIsKeptSoNoneLoads)
{
    // The player does have an inventory in this fixture, so the false is not the refusal a
    // stranger gets.
    EXPECT_FALSE(g_sp_actor_weapons->LoadInventory(&player));
    EXPECT_FALSE(wsItemsList::LoadWeapons(false)) << "no world: no player";
    EXPECT_FALSE(wsItemsList::LoadSelectedItems(nullptr));
}

}  // namespace
}  // namespace tvk::test
