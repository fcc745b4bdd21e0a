// Recharge stations: what a take adds and when the station refuses, what it tells a local player,
// which effects a take runs (once each), its XML and script entries, and its save block.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "actors/ActorGameHost.h"
#include "actors/ActorProperties.h"
#include "actors/hud/HudFixture.h"
#include "actors/hud/HudPanelPage.h"
#include "files/TextDatabase.h"
#include "files/TextLibraryWriter.h"
#include "objects/ObjectTypes.h"
#include "script/ScriptBinding.h"
#include "script/StaticRegistrations.h"
#include "support/ScriptFixture.h"
#include "support/SavedPart.h"
#include "support/TestSupport.h"
#include "weapons/InventoryFixture.h"
#include "weapons/ItemSpawnerLink.h"
#include "weapons/wsBulletAmmoInfo.h"
#include "weapons/wsRechargeStation.h"

namespace tvk::test {
namespace {

// Drives a recharge station through the ways its entries arrive (item XML, member calls, script
// calls, a save block) and through takes by an owner with an inventory and a HUD. MakeStation
// writes the XML, builds a station from it and keeps it in the fixture; Hold sets the owner's
// ammunition; PickUpItem then makes the take. The outcome is read from the bullet counts, the
// HUD's use-info line and TakeRecorder, which is installed as the global spawner link and game
// host. The expected counts rest on the caps of 90, 200 and 5 that the fixture's constructor sets.
constexpr const char* kRifleRounds = "b\\rifle_rounds.xml";  // category "rifle", capped at 90
constexpr const char* kWideRounds = "b\\wide_rounds.xml";    // category "wide", capped at 200
constexpr const char* kStationFrag = "b\\frag.xml";

// What the spawners above the items hear, and the game's statistics and difficulty.
class TakeRecorder : public ItemSpawnerLink, public ActorGameHost {
public:
    TakeRecorder()
    {
        // Both installs set a global, so one recorder may live at a time. The destructor puts null
        // back so that neither global points at a dead object.
        ItemSpawnerLink::Install(this);
        ActorGameHost::Install(this);
    }
    ~TakeRecorder() override
    {
        ItemSpawnerLink::Install(nullptr);
        ActorGameHost::Install(nullptr);
    }
    void PickUpItemCb(BaseObject*, bool release) override { spawner_calls.push_back(release); }
    bool AddStat(const char* name, int32_t value) override
    {
        if (std::string(name) == "experience") experience.push_back(value);
        return true;
    }
    int32_t GetGameDifficulty() override { return difficulty; }
    void Clear()
    {
        spawner_calls.clear();
        experience.clear();
    }

    std::vector<bool> spawner_calls;
    std::vector<int32_t> experience;
    int32_t difficulty = 0;
};

// Properties that own a HUD, as a local player's do.
class StationTakerProperties : public ActorProperties {
public:
    using ActorProperties::ActorProperties;
    void CreateHud() override { m_hud = new ActorHud(this); }
};

// The bullets' names in a text library for the run (the HUD shows a text of the library as "#id").
class StationTexts {
public:
    static constexpr uint32_t kRifleRoundsText = 7100;
    StationTexts()
    {
        const std::vector<uint8_t> bytes = WriteTextLibrary({{kRifleRoundsText, "Ammo_Rifle", u"Rifle rounds"}}, 0);
        // The library is a global that the destructor frees. Copying is deleted because a copy
        // would free it a second time.
        g_textdatabase = new TextDatabase;
        g_textdatabase->LoadFromMemory(bytes.data(), uint32_t(bytes.size()), 0, true);
    }
    ~StationTexts() { TextDatabase_FreeTextLibrary(); }
    StationTexts(const StationTexts&) = delete;
    StationTexts& operator=(const StationTexts&) = delete;
};

int CountEvents(const TestObject& object, const char* event)
{
    int n = 0;
    for (const std::string& name : object.events) n += name == event;
    return n;
}

class RechargeStationTest : public ::testing::Test, public InventoryFixture {
protected:
    // The members are built before this body runs, so the text library is there when the bullet
    // files naming "Ammo_Rifle" are read. The files must be written before Cap loads their
    // templates.
    RechargeStationTest()
    {
        files.write("b/rifle_rounds.xml", ItemXml("bullet", "category_name=\"rifle\" text_name=\"Ammo_Rifle\""));
        files.write("b/wide_rounds.xml", ItemXml("bullet", "category_name=\"wide\""));
        files.write("b/frag.xml", ItemXml("bullet", "bullet_type=\"explosive\""));
        Cap(kRifleRounds, 90);
        Cap(kWideRounds, 200);
        Cap(kStationFrag, 5);
        auto* properties = new StationTakerProperties(&owner);
        properties->CreateHud();
        owner.SetActorProperties(properties);
        properties->GetHud()->AdvanceTime(0.0f);
    }
    // Waiting for the owner's own destructor would be too late: owner belongs to a base class, and
    // the member hud_page is destroyed before the bases.
    ~RechargeStationTest() override
    {
        station.reset();
        // The HUD goes while its page is still there.
        owner.SetActorProperties(nullptr);
    }

    // The use-info line the owner's HUD shows ("#id" for a text of the library), empty for none.
    std::string UseInfo() const { return hud_page.TextOf("use_info_text"); }
    void ClearUseInfo() { owner.GetHUD()->UseInfo_SetTextASCII("", true); }

    void Cap(const char* bullet, int32_t max)
    {
        wsBulletTemplate* bullet_template = wsBulletTemplate::CreateTemplate(bullet);
        ASSERT_NE(bullet_template, nullptr);
        bullet_template->SetMaxCount(max);
    }
    // A station from an "ammunition_box" file with these children.
    wsRechargeStation* MakeStation(const std::string& children)
    {
        files.write("items/box.xml", ItemXml("ammunition_box", "", children));
        // The same path is used for each station, so the template made from the previous contents
        // is removed first; otherwise CreateTemplate could hand back the earlier station's
        // entries.
        wsItemTemplate::Remove("items\\box.xml");
        wsItemTemplate* box = wsItemTemplate::CreateTemplate("items\\box.xml");
        // EXPECT with an early return, since the ASSERT macros cannot be used in a function that
        // returns a value.
        EXPECT_NE(box, nullptr);
        if (!box) return nullptr;
        EXPECT_EQ(box->GetItemType(), ITEM_TYPE_RECHARGE_STATION);
        // The reset destroys the station of the previous call, so a pointer kept from it is no
        // longer valid. An item of another class becomes null through the cast and fails the next
        // check.
        station.reset(dynamic_cast<wsRechargeStation*>(box->CreateItem(nullptr, false)));
        EXPECT_NE(station, nullptr);
        // Lying in the world as a pickup.
        if (station) station->SetIsItem(true);
        return station.get();
    }
    void Hold(const char* bullet, int32_t count)
    {
        ASSERT_TRUE(inv().AddBullet(bullet, count, true));
        inv().GetBulletsInfo(bullet)->SetCount(count);
    }

    StationTexts texts;
    HudFixture hud_page{HudPanelPage(1)};
    // After the HUD's own title, so that the take's statistics and difficulty come here.
    TakeRecorder recorder;
    std::unique_ptr<wsRechargeStation> station;
};

TEST_F(RechargeStationTest, ReadsItsEntriesFromTheFileInDocumentOrder)
{
    // AMMO in capitals is read like ammo, and an unknown element is skipped. A missing count
    // becomes -1 and a missing max_count 0, so the bare ammo element still yields an entry, with
    // an empty name.
    wsRechargeStation* box = MakeStation(
        "<AMMO name=\"rifle\" count=\"30\" max_count=\"90\"/><ammo name=\"wide\" add_to_full=\"true\" max_count=\"120\"/>"
        "<grenade name=\"b\\frag.xml\" count=\"2\" max_count=\"5\" add_to_full=\"true\"/><other name=\"x\"/>"
        "<ammo/>");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetType(), uint32_t(OT_WSRECHARGE_STATION));
    EXPECT_STREQ(box->getObjTypeName(), "wsRechargeStation");
    const std::vector<wsRechargeStation::AmmoCategoryEntry> ammo = {
        {"rifle", 30, 90, false}, {"wide", -1, 120, true}, {"", -1, 0, false}};
    EXPECT_EQ(box->GetAmmoEntries(), ammo);
    const std::vector<wsRechargeStation::AmmoCategoryEntry> grenades = {{"b\\frag.xml", 2, 5, false}};
    EXPECT_EQ(box->GetGrenadeEntries(), grenades) << "only ammunition entries read add_to_full";
    EXPECT_EQ(box->GetItemFlags() & wsItem::FLAG_FALL_ENABLED, 0u) << "a station does not fall";
}

TEST_F(RechargeStationTest, TheStationTable)
{
    struct Case {
        const char* what;
        std::string entry;
        const char* bullet;
        int32_t held;
        int32_t difficulty;
        bool taken;
        int32_t after;
        int32_t shown;  // the use-info text; 0 when none
    };
    const std::string rifle = "<ammo name=\"RIFLE\" count=\"30\" max_count=\"90\"/>";
    const std::string wide = "<ammo name=\"wide\" count=\"30\" max_count=\"200\"/>";
    const std::string refill = "<ammo name=\"wide\" add_to_full=\"true\" max_count=\"120\"/>";
    // The bullet is held for a moment so that its text id can be read, then removed so that the
    // table starts without a rifle record.
    const int32_t rifle_text = [&] {
        EXPECT_TRUE(inv().AddBullet(kRifleRounds, 1));
        const int32_t text = inv().GetBulletsInfo(kRifleRounds)->GetTextId();
        inv().RemoveBulletTemplate(kRifleRounds);
        return text;
    }();
    ASSERT_EQ(rifle_text, int32_t(StationTexts::kRifleRoundsText)) << "the bullet names its text";
    // With 70 held, 70 + 30 passes the entry's 90, so 20 are added. On difficulty 2 the count is
    // scaled first: 30 x 0.75 = 22.5, cut to 22, and 10 + 22 = 32. Where the entry allows 200 but
    // the bullet type stops at 90, the refusal shows the bullet's own text, not the general one. A
    // refill goes to the entry's 120, not to the type's 200. A category the taker has no record of
    // gives nothing, and neither does a missing count, stored as -1.
    const Case cases[] = {
        {"70 receive 20", rifle, kRifleRounds, 70, 0, true, 90, 0},
        {"90 receive nothing", rifle, kRifleRounds, 90, 0, false, 90, wsRechargeStation::kNothingToRechargeText},
        {"hard: 30 x 0.75 = 22", rifle, kRifleRounds, 10, 2, true, 32, 0},
        {"at the type's own cap", "<ammo name=\"rifle\" count=\"30\" max_count=\"200\"/>", kRifleRounds, 90, 0, false,
         90, rifle_text},
        {"add to full: 50 to 120", refill, kWideRounds, 50, 0, true, 120, 0},
        {"add to full at its maximum", refill, kWideRounds, 120, 0, false, 120, wsRechargeStation::kNothingToRechargeText},
        {"no record of the category", wide, kRifleRounds, 50, 0, false, 50, wsRechargeStation::kNothingToRechargeText},
        {"count missing from the file", "<ammo name=\"rifle\" max_count=\"90\"/>", kRifleRounds, 10, 0, false, 10,
         wsRechargeStation::kNothingToRechargeText},
    };
    for (const Case& c : cases) {
        // Both records are dropped, not just the one this row holds: the no-record row relies on
        // no wide rounds being left over from the row before.
        inv().RemoveBulletTemplate(kRifleRounds);
        inv().RemoveBulletTemplate(kWideRounds);
        ClearUseInfo();
        recorder.difficulty = c.difficulty;
        wsRechargeStation* box = MakeStation(c.entry);
        ASSERT_NE(box, nullptr) << c.what;
        Hold(c.bullet, c.held);
        EXPECT_EQ(box->PickUpItem(&owner), c.taken) << c.what;
        EXPECT_EQ(inv().GetBulletCount(c.bullet), c.after) << c.what;
        EXPECT_EQ(UseInfo(), c.shown ? "#" + std::to_string(c.shown) : "") << c.what;
    }
}

TEST_F(RechargeStationTest, EachEffectOfATakeRunsOnceAndARefillStationStays)
{
    TestObject spawner;
    TestObject custom;
    // A refill take: the spawner keeps the station; the common pick-up (which would take it out of
    // the world and call the spawner again) does not run.
    wsRechargeStation* box = MakeStation("<ammo name=\"wide\" add_to_full=\"true\" max_count=\"120\"/>");
    ASSERT_NE(box, nullptr);
    box->SetPickUpItemCb(&spawner);
    box->SetPickUpItemCustomSpawner(&custom);
    Hold(kWideRounds, 50);
    ASSERT_TRUE(box->PickUpItem(&owner));
    // False tells the spawner not to release the station, which stays for later takes.
    EXPECT_EQ(recorder.spawner_calls, std::vector<bool>{false});
    EXPECT_EQ(CountEvents(custom, "OnPickupItem"), 1);
    EXPECT_TRUE(box->IsItem()) << "still a pickup";
    EXPECT_EQ(box->GetOwnerActor(), nullptr);
    EXPECT_EQ(inv().GetHiddenItemList().GetCount(), 0);
    EXPECT_TRUE(recorder.experience.empty()) << "a station with a spawner reports no experience itself";
    // Lowered to 60 to make room again; at 120 the take would be refused.
    inv().GetBulletsInfo(kWideRounds)->SetCount(60);
    ASSERT_TRUE(box->PickUpItem(&owner)) << "the station is there for the next take";
    EXPECT_EQ(inv().GetBulletCount(kWideRounds), 120);

    // Without a spawner a refill take reports its experience, once.
    box->SetPickUpItemCb(nullptr);
    inv().GetBulletsInfo(kWideRounds)->SetCount(60);
    recorder.spawner_calls.clear();
    ASSERT_TRUE(box->PickUpItem(&owner));
    // The list was not cleared since the takes made with a spawner, so a single value also shows
    // that those reported nothing.
    EXPECT_EQ(recorder.experience, std::vector<int32_t>{box->GetPickupScore()});
    EXPECT_TRUE(recorder.spawner_calls.empty());

    // A counted take uses the station up through the common pick-up alone: into the taker's
    // hidden items, the spawner released and the custom spawner told, each once.
    recorder.Clear();
    custom.events.clear();
    box = MakeStation("<ammo name=\"wide\" count=\"30\" max_count=\"200\"/>");
    ASSERT_NE(box, nullptr);
    box->SetPickUpItemCb(&spawner);
    box->SetPickUpItemCustomSpawner(&custom);
    // The refills above left 120 wide rounds, so 30 more fit under 200 and the take is accepted.
    ASSERT_TRUE(box->PickUpItem(&owner));
    EXPECT_FALSE(box->IsItem());
    EXPECT_EQ(box->GetOwnerActor(), &owner);
    ASSERT_EQ(inv().GetHiddenItemList().GetCount(), 1);
    EXPECT_EQ(inv().GetHiddenItemList()[0], box);
    EXPECT_EQ(recorder.spawner_calls, std::vector<bool>{true});
    EXPECT_EQ(CountEvents(custom, "OnPickupItem"), 1);
    EXPECT_TRUE(recorder.experience.empty());
}

TEST_F(RechargeStationTest, GrenadesAreGivenButATakeOfOnlyGrenadesIsRefused)
{
    wsRechargeStation* box = MakeStation("<grenade name=\"b\\frag.xml\" count=\"2\" max_count=\"5\"/>");
    ASSERT_NE(box, nullptr);
    // There is no Hold here: a grenade entry gives a type the owner does not have yet, unlike an
    // ammunition entry. Each take adds 2 up to the maximum of 5: 2, 4, then 6 cut to 5, then
    // nothing more.
    const int32_t expected[] = {2, 4, 5, 5};
    for (int32_t after : expected) {
        // Grenades do not count towards the result, so it is false even in the rounds that added
        // some.
        EXPECT_FALSE(box->PickUpItem(&owner));
        EXPECT_EQ(inv().GetBulletCount(kStationFrag), after);
        EXPECT_TRUE(box->IsItem()) << "a refused take leaves the station";
        EXPECT_EQ(UseInfo(), "#" + std::to_string(wsRechargeStation::kNothingToRechargeText));
        ClearUseInfo();
    }
    EXPECT_EQ(inv().GetHiddenItemList().GetCount(), 0);
}

TEST_F(RechargeStationTest, NoInventoryNoTakeAndABotIsToldNothing)
{
    wsRechargeStation* box = MakeStation("<ammo name=\"rifle\" count=\"30\" max_count=\"90\"/>");
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->PickUpItem(nullptr));
    // The owner holds no rifle rounds, so the take is refused, which would show a local player the
    // nothing-to-recharge text.
    owner.setInputType(INPUT_AI);
    EXPECT_FALSE(box->PickUpItem(&owner));
    EXPECT_EQ(UseInfo(), "") << "only a local player's HUD is told";
}

TEST_F(RechargeStationTest, MembersRefuseNullNamesAndCountsBelowOne)
{
    wsRechargeStation* box = MakeStation("");
    ASSERT_NE(box, nullptr);
    // Of these six calls, the two with a name and a count of at least 1 add an entry. This is
    // stricter than the file, where a missing count is stored as -1 and a missing name as an empty
    // one.
    box->AddAmmoPerCategory(nullptr, 5, 10);
    box->AddAmmoPerCategory("rifle", 0, 10);
    box->AddAmmoPerCategory("rifle", 5, 10);
    box->AddGrenade(nullptr, 1, 5);
    box->AddGrenade("b\\frag.xml", -1, 5);
    box->AddGrenade("b\\frag.xml", 1, 5);
    EXPECT_EQ(box->GetAmmoEntries(), (std::vector<wsRechargeStation::AmmoCategoryEntry>{{"rifle", 5, 10, false}}));
    EXPECT_EQ(box->GetGrenadeEntries(), (std::vector<wsRechargeStation::AmmoCategoryEntry>{{"b\\frag.xml", 1, 5, false}}));
}

SavedPart SaveEntries(const wsRechargeStation& box)
{
    bool ok = false;
    SavedPart part = SavePart([&](scStream& stream) { return box.SaveEntries(stream); }, &ok);
    EXPECT_TRUE(ok);
    return part;
}

TEST_F(RechargeStationTest, TheSaveBlockKeepsEveryEntryAndTheAddToFullFlag)
{
    wsRechargeStation* box = MakeStation(
        "<ammo name=\"wide\" add_to_full=\"true\" max_count=\"120\"/><ammo name=\"rifle\" count=\"30\" max_count=\"90\"/>"
        "<ammo/><grenade name=\"b\\frag.xml\" count=\"2\" max_count=\"5\"/>");
    ASSERT_NE(box, nullptr);
    const SavedPart part = SaveEntries(*box);
    // That is 56 bytes: a 4-byte ammunition count, three entries of 12, a 4-byte grenade count and
    // one entry of 12. The add_to_full flags are kept apart from these bytes, one for each
    // ammunition entry and none for the grenade.
    EXPECT_EQ(part.data.size(), 4u + 3 * 12 + 4 + 12) << "the layout's widths";
    EXPECT_EQ(part.flag_count, 3u) << "one flag per ammunition entry";

    wsRechargeStation loaded;
    loaded.Initialize();
    ASSERT_TRUE(LoadPart(part, [&](scStream& stream) { return loaded.LoadEntries(stream); }));
    EXPECT_EQ(loaded.GetAmmoEntries(), box->GetAmmoEntries());
    EXPECT_EQ(loaded.GetGrenadeEntries(), box->GetGrenadeEntries());

    // After a checkpoint the refill entry still refills, and the station stays.
    Hold(kWideRounds, 50);
    loaded.SetIsItem(true);
    ASSERT_TRUE(loaded.PickUpItem(&owner));
    // Going from 50 to 120 proves that the flag was loaded: the entry's count is -1, so without
    // add_to_full nothing would be added.
    EXPECT_EQ(inv().GetBulletCount(kWideRounds), 120);
    EXPECT_TRUE(loaded.IsItem()) << "a refill station stays";
}

// The inventory-state fuzz target's corpus holds a station's entries that load back.
TEST_F(RechargeStationTest, TheCorpusHoldsAStationsEntriesThatLoad)
{
    wsRechargeStation* box = MakeStation(
        "<ammo name=\"wide\" add_to_full=\"true\" max_count=\"120\"/><grenade name=\"b\\frag.xml\" count=\"2\" "
        "max_count=\"5\"/>");
    ASSERT_NE(box, nullptr);
    const std::vector<uint8_t> seed = EncodeSavedPart(SaveEntries(*box));
    EXPECT_EQ(SyncSeedFile("inventory_state", "station.bin", seed), seed);
    SavedPart decoded;
    ASSERT_TRUE(DecodeSavedPart(seed.data(), seed.size(), decoded));
    wsRechargeStation loaded;
    ASSERT_TRUE(LoadPart(decoded, [&](scStream& stream) { return loaded.LoadEntries(stream); }));
    EXPECT_EQ(loaded.GetAmmoEntries(), box->GetAmmoEntries());
}

TEST_F(RechargeStationTest, ACutOrCorruptSaveBlockFailsAndAppendsNothing)
{
    wsRechargeStation* box = MakeStation(
        "<ammo name=\"rifle\" count=\"30\" max_count=\"90\"/><grenade name=\"b\\frag.xml\" count=\"2\" max_count=\"5\"/>");
    ASSERT_NE(box, nullptr);
    const SavedPart part = SaveEntries(*box);
    wsRechargeStation loaded;
    loaded.Initialize();
    // One ammunition and one grenade entry make 4 + 12 + 4 + 12 = 32 bytes, so sizes 0 to 31 are
    // tried. From 16 bytes on the ammunition entry is complete, yet it must not be appended,
    // because a load that fails later may leave nothing behind. The same station is used
    // throughout, so an entry left by one cut would also fail the next.
    for (size_t size = 0; size < part.data.size(); ++size) {
        const std::vector<uint8_t> cut(part.data.begin(), part.data.begin() + std::ptrdiff_t(size));
        EXPECT_FALSE(LoadPart(part, cut, [&](scStream& stream) { return loaded.LoadEntries(stream); })) << size;
        EXPECT_TRUE(loaded.GetAmmoEntries().empty() && loaded.GetGrenadeEntries().empty()) << size;
    }
    std::vector<uint8_t> huge = part.data;
    // The count is stored low byte first, so 01 00 00 10 reads as 0x10000001, far more entries
    // than the data holds, and the load has to fail.
    huge[3] = 0x10;  // 0x10000001 ammunition entries
    EXPECT_FALSE(LoadPart(part, huge, [&](scStream& stream) { return loaded.LoadEntries(stream); }));
    std::vector<uint8_t> unknown_name = part.data;
    // Byte 4 follows the ammunition count and starts the first entry, which begins with its name's
    // index in the string table.
    unknown_name[4] = 9;  // string 9 is not in the table
    EXPECT_FALSE(LoadPart(part, unknown_name, [&](scStream& stream) { return loaded.LoadEntries(stream); }));
    SavedPart no_flags = part;
    // The data still announces one ammunition entry, so the load must fail when there is no flag
    // to read for it.
    no_flags.flag_count = 0;
    no_flags.flags.clear();
    EXPECT_FALSE(LoadPart(no_flags, [&](scStream& stream) { return loaded.LoadEntries(stream); }));
    EXPECT_TRUE(loaded.GetAmmoEntries().empty());
}

// The engine's classes are declared before the script manager builds them into its state.
TEST_F(RechargeStationTest, TheScriptClassChecksItsArgumentsWithItsOwnTexts)
{
    RunStaticRegistrations();
    ScriptRuntime runtime;
    wsRechargeStation* box = MakeStation("");
    ASSERT_NE(box, nullptr);
    lua_State* L = runtime.state();
    ScriptBinding<wsRechargeStation>::Push(L, box, false);
    lua_setglobal(L, "station");
    const std::string grenade = "error: wsRechargeStation:AddGrenade: Wrong params! Expected String, Integer and Integer!";
    const std::string ammo =
        "error: wsRechargeStation:AddAmmoPerCategory: Wrong params! Expected String, Integer and Integer!";
    // Two or four arguments, a table as the name and a text that is no number as the maximum all
    // give the same message, and the call is refused as a whole.
    const char* refused_grenades[] = {"station:AddGrenade('b/frag.xml', 1)", "station:AddGrenade({}, 1, 2)",
                                      "station:AddGrenade('b/frag.xml', 1, 'x')", "station:AddGrenade('a', 1, 2, 3)"};
    for (const char* code : refused_grenades) EXPECT_EQ(runtime.Eval(code), grenade) << code;
    const char* refused_ammo[] = {"station:AddAmmoPerCategory()", "station:AddAmmoPerCategory('rifle', true, 2)"};
    for (const char* code : refused_ammo) EXPECT_EQ(runtime.Eval(code), ammo) << code;
    EXPECT_TRUE(box->GetGrenadeEntries().empty() && box->GetAmmoEntries().empty()) << "refused calls change nothing";

    runtime.Eval("station:AddGrenade('b/frag.xml', 2, 5)");
    runtime.Eval("station:AddAmmoPerCategory('rifle', 0, 90)");  // a count below 1 adds nothing
    runtime.Eval("station:AddAmmoPerCategory('rifle', 30, 90)");
    // The name keeps the slash the script used and is not changed to the backslash form of
    // kStationFrag.
    EXPECT_EQ(box->GetGrenadeEntries(), (std::vector<wsRechargeStation::AmmoCategoryEntry>{{"b/frag.xml", 2, 5, false}}));
    EXPECT_EQ(box->GetAmmoEntries(), (std::vector<wsRechargeStation::AmmoCategoryEntry>{{"rifle", 30, 90, false}}));
}

}  // namespace
}  // namespace tvk::test
