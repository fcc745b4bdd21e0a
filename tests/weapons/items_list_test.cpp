// The weapon catalogue: its definition files (params, weapons with ranks, slots, map lists), the
// item files it reads, its queries, the map and rank locks, the refusal of paths and text names it
// cannot hold, and the demo catalogue as start-up reads and logs it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "files/DefFileObject.h"
#include "files/TextDatabase.h"
#include "files/TextLibraryWriter.h"
#include "foundation/CRC32.h"
#include "platform/Roots.h"
#include "support/FileRoots.h"
#include "support/ItemFixtures.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"
#include "weapons/WeaponsDataNames.h"
#include "weapons/wsActorWeapons.h"
#include "weapons/wsBulletTemplate.h"
#include "weapons/wsItemTemplate.h"
#include "weapons/wsItemsList.h"

namespace tvk::test {
namespace {

// A text library in memory with the given names (keys from 1000 on), current while it lives.
class TextNames {
public:
    // Keys are handed out in list order, so a test can work out an id from its name's place: the
    // names "x", "x_desc", "y" get 1000, 1001 and 1002. The order of the names is therefore part
    // of what the tests expect, and putting a new one in front shifts the ids behind it.
    explicit TextNames(const std::vector<std::string>& names)
    {
        std::vector<TextLibraryEntry> entries;
        uint32_t key = 1000;
        for (const std::string& name : names) entries.push_back({key++, name, u"text"});
        const std::vector<uint8_t> bytes = WriteTextLibrary(entries, DefaultTextBuckets(entries.size()));
        // The global pointer is overwritten without a look at its old value, so two of these
        // objects must not live at once. The object must also exist before the items are loaded,
        // because the tests expect their text ids to be set by the load.
        g_textdatabase = new TextDatabase();
        EXPECT_TRUE(g_textdatabase->LoadFromMemory(bytes.data(), uint32_t(bytes.size()), 0, true));
    }
    ~TextNames() { TextDatabase_FreeTextLibrary(); }
    // A copy would free the same global library a second time when it is destroyed.
    TextNames(const TextNames&) = delete;
    TextNames& operator=(const TextNames&) = delete;
};

// Gives a test its own file roots. A test then either fills a list of its own through Read,
// LoadList or LoadItemXML, or goes through wsItemsList::Initialize, which sets the globals
// g_items_list and g_sp_actor_weapons.
class ItemsListTest : public ::testing::Test {
protected:
    // Clears what Initialize left in the globals, so that the next test does not meet this one's
    // catalogue. It also runs after tests that made local lists or had already called Release, so
    // Release has to cope with having nothing to free. The body runs before the member roots is
    // destroyed.
    ~ItemsListTest() override { wsItemsList::Release(); }

    // A catalogue read from the definition text; the item files are written first.
    std::unique_ptr<wsItemsList> Read(const std::string& definition)
    {
        // The path is fixed, so a second call in the same test replaces the first definition. It
        // is written with slashes and opened below with backslashes; both spellings have to lead
        // to the same file.
        roots.data().write("models/weapons/test.def", definition);
        auto list = std::make_unique<wsItemsList>();
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // method that returns the list.
        EXPECT_TRUE(list->LoadList("models\\weapons\\test.def"));
        return list;
    }
    void WriteItem(const std::string& relative, const std::string& text) { roots.data().write(relative, text); }

    FileRoots roots;
};

// A rank belongs to the file line before it, so the ranks here test three places: 9 stands before
// any file, 7 follows a file that does not load, and 5 and 3 follow files that do. The raw string
// keeps each backslash single, as it would stand in a file on disk. The capital S in "#Slot" is
// deliberate, and so is the well-formed "#slot" after it.
constexpr const char* kThreeWeapons = R"(#params
{
    magazine = "MAG";
    damage = "DMG";
    noparam;
}
#weapons
{
    rank = 9;
    file = "w\rifle.def";
    rank = 5;
    file = "w\broken.xml";
    rank = 7;
    file = "w\pistol.xml";
    rank = 3;
    file = "w\scope.xml";
    file = "w\nade.xml";
    file = "w\capital.xml";
}
#slot
{
    type = "rifle";
    type = "nonsense";
    type = "sniper";
}
#slot
{
    type = "pistol";
    type = "rifle";
}
#Slot
{
    type = "grenade";
}
#slot
{
    type = "melee";
}
)";

// Loads the definition above together with its six item files. The tests address entries by index,
// so the order matters: 0 is the rifle, 1 the pistol, 2 the locked scope and 3 the grenade.
class ThreeWeaponsTest : public ItemsListTest {
protected:
    ThreeWeaponsTest()
    {
        // The item files have to exist before Read is called, since loading the definition opens
        // them. The number 5 comes back as the "magazine" parameter, while "damage" comes from the
        // extra attributes.
        WriteItem("w/rifle.xml", CatalogueItemXml("weapon", "rifle", "", 5, "damage=\"60\" icon_u1=\"0.5\""));
        // The weapon element is never closed, so the XML does not parse and the entry is left out.
        WriteItem("w/broken.xml", "<?xml version=\"1.0\"?>\n<weapon type=\"rifle\">\n");
        // Two types compete here: "sniper" as the second argument and "pistol" among the extra
        // attributes. The entry must come out as a pistol.
        WriteItem("w/pistol.xml",
                  CatalogueItemXml("item", "sniper", "", 8, "type=\"pistol\" crosshair_color=\"4278190335\""));
        WriteItem("w/scope.xml", CatalogueItemXml("bullet", "scope", "", 0, "locked=\"true\""));
        WriteItem("w/nade.xml", CatalogueItemXml("weapon", "grenade", "", 1));
        // Root names are compared with their case: "Weapon" is refused, while "weapon", "item" and
        // "bullet" above are accepted.
        WriteItem("w/capital.xml", CatalogueItemXml("Weapon", "rifle", "", 1));
        list = Read(kThreeWeapons);
    }
    std::unique_ptr<wsItemsList> list;
};

TEST_F(ThreeWeaponsTest, EntriesFollowTheFileLinesThatLoad)
{
    // Six file lines less two that do not load make four. The assertion has to stop the test on
    // another count, because the loop below uses the list's own count to index the four cases.
    ASSERT_EQ(list->GetItemsCount(), 4) << "the broken file and the capital root are left out";
    struct Case {
        const char* file;
        wsItemType type;
        int32_t rank;
        bool available;
    } const cases[] = {
        {"w\\rifle.xml", WS_ITEM_RIFLE, 5, true},  // ".def" names the XML file; a rank before any file is ignored
        {"w\\pistol.xml", WS_ITEM_PISTOL, 3, true},  // the rank after the broken file is ignored; "gui" type wins
        {"w\\scope.xml", WS_ITEM_SCOPE, -1, false},  // locked
        {"w\\nade.xml", WS_ITEM_GRENADE, -1, true},
    };
    for (int i = 0; i < list->GetItemsCount(); ++i) {
        const wsItemInfo* item = list->GetItem(i);
        EXPECT_STREQ(item->GetFileName(), cases[i].file) << i;
        // The CRC is taken over the stored path, after ".def" has become ".xml". A CRC of the path
        // as the definition spells it would not find the rifle.
        EXPECT_EQ(item->GetCRC(), CalcStringCRC32(cases[i].file)) << i;
        EXPECT_EQ(item->GetType(), cases[i].type) << i;
        EXPECT_EQ(item->GetRank(), cases[i].rank) << i;
        EXPECT_EQ(item->IsAvailable(), cases[i].available) << i;
        EXPECT_EQ(item->GetTextId(), wsItemInfo::kNoTextId) << i;
    }
    const wsItemInfo* rifle = list->GetItem(0);
    float value = 0.0f;
    ASSERT_TRUE(rifle->GetParamValue("magazine", value));
    EXPECT_FLOAT_EQ(value, 5.0f);
    ASSERT_TRUE(rifle->GetParamValue("damage", value));
    EXPECT_FLOAT_EQ(value, 60.0f);
    // The list of parameters follows the names in the #params section, and the rifle has a value
    // for both of them.
    EXPECT_EQ(rifle->GetParams().GetCount(), 2);
    EXPECT_EQ(rifle->GetParams()[0].param->crc, CalcStringCRC32("magazine")) << "magazine first";
    EXPECT_FLOAT_EQ(rifle->GetGui().icon_u1, 0.5f);
    EXPECT_FLOAT_EQ(rifle->GetGui().icon_v1, 1.0f);
    // 4278190335 is 0xFF0000FF, which is above the largest signed 32-bit number, 2147483647. The
    // attribute must therefore be read as unsigned, or the colour would be lost.
    EXPECT_EQ(list->GetItem(1)->GetGui().crosshair_color, 4278190335u);

    ASSERT_EQ(list->GetParamInfoList().GetCount(), 2) << "a command without its text is skipped";
    EXPECT_STREQ(list->GetParamInfoList()[1]->value.get(), "DMG");
}

TEST_F(ThreeWeaponsTest, SlotsAreTheRunOfSectionsNamedSlot)
{
    // The run is over at "#Slot", so the melee section behind it is not read either, although its
    // own name is spelled correctly. That is why melee has slot -1 in the cases below.
    ASSERT_EQ(list->GetSlotsCount(), 2) << "\"Slot\" ends the run";
    EXPECT_EQ(list->GetSlot(0)->GetSlotList().GetCount(), 2) << "unknown names are ignored";
    struct Case {
        wsItemType type;
        int slot;
    } const cases[] = {
        {WS_ITEM_RIFLE, 0}, {WS_ITEM_SNIPER, 0}, {WS_ITEM_PISTOL, 1}, {WS_ITEM_GRENADE, -1}, {WS_ITEM_MELEE, -1},
    };
    // The rifle is named in both slots and the answer is 0, so the first slot that holds the type
    // wins. SlotHasType is the query to use when the other slots matter too.
    for (const Case& c : cases) EXPECT_EQ(list->GetSlotIndex(c.type), c.slot) << GetItemTypeName(c.type);
    EXPECT_TRUE(list->SlotHasType(1, WS_ITEM_RIFLE)) << "a type in two slots is in both";
    // Index 2 equals the slot count and -1 lies below the range; both give false instead of
    // reading past the list.
    EXPECT_FALSE(list->SlotHasType(2, WS_ITEM_RIFLE));
    EXPECT_FALSE(list->SlotHasType(-1, WS_ITEM_RIFLE));
}

TEST_F(ThreeWeaponsTest, LookUpsByPathCrcTypeAndTextId)
{
    const wsItemInfo* rifle = list->GetItem(0);
    EXPECT_EQ(list->FindItemInfo("W/RIFLE.XML"), rifle) << "spellings that normalise alike";
    EXPECT_EQ(list->FindItemInfo("w\\\\rifle.xml"), rifle);
    // The string holds three real backslashes. A pair is reduced to one, as the line before shows,
    // but of three two are left, so the result differs from the stored path.
    EXPECT_EQ(list->FindItemInfo("w\\\\\\rifle.xml"), nullptr) << "three backslashes keep two";
    EXPECT_EQ(list->FindItemInfo(""), nullptr);
    EXPECT_EQ(list->FindItemInfo(static_cast<const char*>(nullptr)), nullptr);
    EXPECT_EQ(list->FindItemInfo(CalcStringCRC32("w\\pistol.xml")), list->GetItem(1));
    EXPECT_EQ(list->FindFirstItem(WS_ITEM_SCOPE), nullptr) << "the locked scope is not available";
    EXPECT_EQ(list->FindFirstItem(WS_ITEM_GRENADE), list->GetItem(3));
    // No entry here has a text, so they all carry kNoTextId and the search returns the first of
    // them. A caller must rule out kNoTextId before it trusts the answer.
    EXPECT_EQ(list->FindItemInfoByNameID(wsItemInfo::kNoTextId), rifle);
    SimpleListDynamic<wsItemInfo*, 4, 0> collection;
    // The null entry is there to be removed: BuildItemCollection has to empty the collection
    // before it fills it. If it only appended, the count below would be 2.
    collection.Add(nullptr);
    list->BuildItemCollection(WS_ITEM_PISTOL, collection);
    ASSERT_EQ(collection.GetCount(), 1);
    EXPECT_EQ(collection[0], list->GetItem(1));
}

TEST_F(ThreeWeaponsTest, RanksLockItemsAboveThePlayersRank)
{
    // An item is locked when its rank is greater than the player's, so rank 5 is open to a player
    // of rank 5. Rank -1 means that no rank was given and is not compared: the grenade stays open
    // even at player rank -5, although -1 is greater than -5.
    struct Case {
        int32_t player_rank;
        bool rifle_locked;   // rank 5
        bool pistol_locked;  // rank 3
        bool nade_locked;    // rank -1
    } const cases[] = {
        {3, true, false, false}, {5, false, false, false}, {0, true, true, false}, {-5, true, true, false},
    };
    for (const Case& c : cases) {
        // The same list is prepared again for each case, so a lock set for one rank has to be
        // lifted for the next: the rifle is locked at 3 and open again at 5.
        list->PrepareRankItems(c.player_rank);
        EXPECT_EQ(list->GetItem(0)->IsRankLocked(), c.rifle_locked) << c.player_rank;
        EXPECT_EQ(list->GetItem(1)->IsRankLocked(), c.pistol_locked) << c.player_rank;
        EXPECT_EQ(list->GetItem(3)->IsRankLocked(), c.nade_locked) << c.player_rank;
    }
}

TEST_F(ThreeWeaponsTest, AMapListRestrictsWeaponsAndGrenadesButNotAttachments)
{
    // The first section names the pistol before and after its map line, and the second of these is
    // the one that counts. The last section has no map line and so makes no list, which leaves two
    // lists out of three sections.
    roots.data().write("models/weapons/maps.def", R"(#listed
{
    file = "w\pistol.xml";
    map = "Maps\Listed.qew";
    file = "w\pistol.xml";
    file = "w\unknown.xml";
}
#empty
{
    map = "maps\empty.qew";
}
#orphan
{
    file = "w\rifle.xml";
}
)");
    ASSERT_TRUE(list->LoadMapItemsDef("models\\weapons\\maps.def"));
    // A missing file returns false and leaves the lists read before it in place, as the count of 2
    // on the next line shows.
    EXPECT_FALSE(list->LoadMapItemsDef("models\\weapons\\missing.def"));
    ASSERT_EQ(list->GetMapItemLists().GetCount(), 2);
    // The stored map name is in lower case, and PrepareMapItems brings its argument to the same
    // form. This is how "MAPS/LISTED.QEW" finds it below.
    EXPECT_STREQ(list->GetMapItemLists()[0]->map_name.get(), "maps\\listed.qew");
    EXPECT_EQ(list->GetMapItemLists()[0]->items.GetCount(), 1) << "a file before the map line, an unknown file: nothing";

    struct Case {
        const char* map;
        bool rifle;
        bool pistol;
        bool nade;
    } const cases[] = {
        {"MAPS/LISTED.QEW", false, true, false},
        {"maps\\empty.qew", true, true, true},  // listed without files: no restriction
        {"maps\\other.qew", true, true, true},
        {nullptr, true, true, true},
    };
    for (const Case& c : cases) {
        // The cases share one list, so each call must undo the one before it. After the first case
        // the rifle and the grenade are barred, and the second has to free them again.
        list->PrepareMapItems(c.map);
        const char* name = c.map ? c.map : "null";
        EXPECT_EQ(!list->GetItem(0)->IsMapUnavailable(), c.rifle) << name;
        EXPECT_EQ(!list->GetItem(1)->IsMapUnavailable(), c.pistol) << name;
        EXPECT_EQ(!list->GetItem(3)->IsMapUnavailable(), c.nade) << name;
        EXPECT_FALSE(list->GetItem(2)->IsMapUnavailable()) << "attachments are never restricted by map";
        EXPECT_EQ(list->GetItem(0)->IsMapUnavailable2(), list->GetItem(0)->IsMapUnavailable());
    }
}

TEST_F(ItemsListTest, AMissingDefinitionFileIsAFailureAndAnEmptyOneIsNot)
{
    // Read expects the load to succeed, so the failing load needs a list of its own.
    wsItemsList list;
    EXPECT_FALSE(list.LoadList("models\\weapons\\missing.def"));
    auto empty = Read("/ nothing here\n");
    EXPECT_EQ(empty->GetItemsCount(), 0);
    EXPECT_EQ(empty->GetSlotsCount(), 0);
}

// The original cut item paths to 255 characters and replaced the last three of whatever was left.
// A longer path would load the item its first 255 characters name; a shorter one than 4 leaves
// nothing to replace. Both are refused and logged.
TEST_F(ItemsListTest, ItemPathsOutsideTheirLengthsAreRefusedNotCut)
{
    // Four rounds of 50 characters make 200. The file name then gets 255 - 200 - 4 = 51 letters
    // and ".xml", which gives exactly 255. Splitting the path into folders keeps each part far
    // shorter than the whole.
    std::string folders;
    while (folders.size() < 200) folders += std::string(49, 'd') + "/";
    const std::string relative = folders + std::string(255 - folders.size() - 4, 'n') + ".xml";
    ASSERT_EQ(relative.size(), wsItemsList::kMaxItemPathLength);
    WriteItem(relative, CatalogueItemXml("weapon", "rifle", "", 5));
    WriteItem("a.xml", CatalogueItemXml("weapon", "rifle", "", 5));
    std::string backslashed = relative;
    for (char& c : backslashed)
        if (c == '/') c = '\\';

    LogCapture log;
    wsItemsList list;
    // One character more than the limit. The file whose path is the first 255 characters does
    // exist, so a loader that cut the path would return an entry here instead of null.
    EXPECT_EQ(list.LoadItemXML((backslashed + "x").c_str()), nullptr);
    EXPECT_TRUE(log.contains("Item xml path refused (256 characters"));
    EXPECT_EQ(list.LoadItemXML("xml"), nullptr);
    EXPECT_TRUE(log.contains("Item xml path refused (3 characters"));
    EXPECT_EQ(list.GetItemsCount(), 0);
    EXPECT_NE(list.LoadItemXML(backslashed.c_str()), nullptr) << "255 characters are held";
    // The last three characters are replaced, so "a.def" becomes "a.xml", the file written above.
    EXPECT_NE(list.LoadItemXML("a.def"), nullptr) << "four characters leave one before the ending";
}

// The original kept 250 characters of a text name and looked the cut name up.
TEST_F(ItemsListTest, TextNamesLongerThan250CharactersAreRefused)
{
    const std::string name250(250, 't');
    // The name of 250 characters is in the library on purpose. If the loader cut the name of 251
    // characters it would find this one and return 1000, so kNoTextId below proves that it was
    // refused.
    TextNames texts({name250, name250 + "_desc", "short", "short_desc"});
    WriteItem("w/long.xml", CatalogueItemXml("weapon", "rifle", name250 + "x", 5));
    WriteItem("w/fits.xml", CatalogueItemXml("weapon", "rifle", name250, 5));
    WriteItem("w/short.xml", CatalogueItemXml("weapon", "rifle", "short", 5));
    LogCapture log;
    wsItemsList list;
    const wsItemInfo* longer = list.LoadItemXML("w\\long.xml");
    ASSERT_NE(longer, nullptr) << "the entry stays, without texts";
    EXPECT_EQ(longer->GetTextId(), wsItemInfo::kNoTextId);
    EXPECT_EQ(longer->GetDescTextId(), wsItemInfo::kNoTextId);
    EXPECT_TRUE(log.contains("Item text name refused"));
    const wsItemInfo* fits = list.LoadItemXML("w\\fits.xml");
    ASSERT_NE(fits, nullptr);
    EXPECT_EQ(fits->GetTextId(), 1000u);
    // The description is looked up under the name with "_desc" added, which makes 255 characters
    // here. The limit of 250 therefore applies to the name in the item file and not to the key
    // built from it.
    EXPECT_EQ(fits->GetDescTextId(), 1001u);
    const wsItemInfo* short_name = list.LoadItemXML("w\\short.xml");
    ASSERT_NE(short_name, nullptr);
    EXPECT_EQ(short_name->GetTextId(), 1002u);
    EXPECT_EQ(list.FindItemInfoByNameID(1002u), short_name);
}

// ---- The demo catalogue --------------------------------------------------------------------------

TEST_F(ItemsListTest, StartUpReadsAndLogsTheDemoCatalogueAndTheDefaultChoice)
{
    WriteDemoCatalogue(roots.data());
    // Made before Initialize, because the ids are looked up while the items load. The rifle's name
    // comes first and so gets the 1000 checked below.
    TextNames texts({"rifle_bolt", "rifle_bolt_desc", "pistol", "pistol_desc"});
    LogCapture log;
    wsItemsList::Initialize();
    ASSERT_NE(g_items_list, nullptr);
    ASSERT_NE(g_sp_actor_weapons, nullptr);
    EXPECT_TRUE(log.contains("Weapon catalogue: 2 items, 2 slots, 2 map lists"));
    EXPECT_TRUE(log.contains("Weapon catalogue slot 0: rifle, sniper"));
    EXPECT_TRUE(log.contains("Weapon catalogue slot 1: pistol"));
    EXPECT_TRUE(log.contains("Weapon catalogue map list \"maps\\demo\\yard.qew\": 2 items"));
    EXPECT_TRUE(log.contains("Weapon catalogue map list \"maps\\demo\\woods.qew\": 1 items"));
    EXPECT_TRUE(log.contains("Default weapon selection: slot 0 \"models\\weapons\\rifle_bolt\\rifle_bolt.xml\""));
    EXPECT_TRUE(log.contains("Default weapon selection: slot 1 \"models\\weapons\\pistol\\pistol.xml\""));

    const wsItemInfo* rifle = g_items_list->FindItemInfo(weapons::kRifleBoltXml);
    ASSERT_NE(rifle, nullptr);
    EXPECT_EQ(rifle->GetTextId(), 1000u);
    EXPECT_EQ(rifle->GetRank(), 1);
    EXPECT_EQ(g_items_list->GetParamInfoList().GetCount(), 5);
    // The map restriction feeds into IsAvailable: the pistol is refused for the woods although its
    // item file does not lock it. Preparing the yard afterwards makes it available again.
    g_items_list->PrepareMapItems(weapons::kWoodsMap);
    EXPECT_FALSE(g_items_list->FindItemInfo(weapons::kPistolXml)->IsAvailable()) << "the woods allow the rifle alone";
    g_items_list->PrepareMapItems(weapons::kYardMap);
    EXPECT_TRUE(g_items_list->FindItemInfo(weapons::kPistolXml)->IsAvailable());

    wsItemsList* first = g_items_list;
    wsItemsList::Initialize();
    EXPECT_EQ(g_items_list, first) << "made once";
    // The fixture's destructor calls Release once more after this, with both globals already null.
    wsItemsList::Release();
    EXPECT_EQ(g_items_list, nullptr);
    EXPECT_EQ(g_sp_actor_weapons, nullptr);
}

// No file is written, so Initialize finds nothing to read. The global list stays null while the
// choice object still exists, so code that uses g_sp_actor_weapons must ask IsInitialized and not
// rely on the pointer.
TEST_F(ItemsListTest, WithoutTheWeaponsFileThereIsNoCatalogueButAChoiceObject)
{
    LogCapture log;
    wsItemsList::Initialize();
    EXPECT_EQ(g_items_list, nullptr);
    ASSERT_NE(g_sp_actor_weapons, nullptr);
    EXPECT_FALSE(g_sp_actor_weapons->IsInitialized());
    EXPECT_TRUE(log.contains("no catalogue"));
    // A static call, made while there is no catalogue: it has to return false and not reach
    // through the null global.
    EXPECT_FALSE(wsItemsList::LoadAllMapItems("maps\\demo\\yard.qew"));
}

// The data build's catalogue: the three definition files read, both weapons' files load into the
// catalogue with their texts and as item templates, and the demo choice is the rifle and the pistol.
TEST_F(ItemsListTest, TheBuiltDemoCatalogueReadsWholeAndItsItemsLoadAsTemplates)
{
    // From here on paths lead to the built demo data and no longer to the test's own folder.
    platform::SetDataRoot((BinaryDir() / "demo_data").string());
    ASSERT_TRUE(TextDatabase_LoadTextLibrary("TextLib", 0, true));
    LogCapture log;
    wsItemsList::Initialize();
    ASSERT_NE(g_items_list, nullptr);
    EXPECT_FALSE(log.contains("Item xml load failed"));
    ASSERT_EQ(g_items_list->GetItemsCount(), 2);
    ASSERT_EQ(g_items_list->GetSlotsCount(), 2);
    // Each file is read into a fresh, empty list, which shows that it can be read without adding a
    // second set of map lists to the global catalogue. The count of 2 checked next would otherwise
    // be wrong.
    for (const char* map : {weapons::kWeaponsMapsDef, weapons::kWeaponsMpDef})
        EXPECT_TRUE(wsItemsList().LoadMapItemsDef(map)) << map;
    EXPECT_EQ(g_items_list->GetMapItemLists().GetCount(), 2);
    // Creators are registered globally by name, so one is added only if "weapon" has none yet.
    // ResetCreators at the end takes it out again for the tests that follow.
    if (!wsItemTemplate::FindCreator("weapon")) wsItemTemplate::RegisterCreator("weapon", &wsItemTemplate::CreateInstance);
    for (const wsItemInfo* item : g_items_list->GetItemsList()) {
        EXPECT_NE(item->GetTextId(), wsItemInfo::kNoTextId) << item->GetFileName();
        EXPECT_NE(item->GetDescTextId(), wsItemInfo::kNoTextId) << item->GetFileName();
        EXPECT_NE(wsItemTemplate::CreateTemplate(item->GetFileName()), nullptr) << item->GetFileName();
    }
    // The choice points at the catalogue's own entries, so the pointers are compared. They hold
    // only as long as the catalogue does.
    EXPECT_EQ(g_sp_actor_weapons->GetSelectedWeapon(0)->item, g_items_list->FindItemInfo(weapons::kRifleBoltXml));
    EXPECT_EQ(g_sp_actor_weapons->GetSelectedWeapon(1)->item, g_items_list->FindItemInfo(weapons::kPistolXml));
    // Templates, creators and the text library are global and are not covered by the fixture, so
    // they are cleared here. The catalogue itself goes in the fixture's destructor.
    wsItemTemplate::DestroyAll();
    wsItemTemplate::ResetCreators();
    TextDatabase_FreeTextLibrary();
}

// The demo files as the definition reader sees them: the fuzz corpus holds them, and each reads.
TEST_F(ItemsListTest, TheFuzzCorpusHoldsTheDemoDefinitionFiles)
{
    for (const NamedInput& seed : CatalogueDefFuzzSeeds()) {
        EXPECT_EQ(SyncSeedFile("catalogue_def", seed.name, seed.bytes), seed.bytes) << seed.name;
        // The definition is parsed straight from the seed's bytes in memory. The result of
        // LoadList is not checked, as no item files have been written and the point is that the
        // reader gets through the input.
        DefFileObject file(seed.name.c_str(), reinterpret_cast<const char*>(seed.bytes.data()), seed.bytes.size());
        wsItemsList list;
        list.LoadList(file);
    }
    for (const NamedInput& seed : ItemXmlFuzzSeeds())
        EXPECT_EQ(SyncSeedFile("item_xml", seed.name, seed.bytes), seed.bytes) << seed.name;
    for (const NamedInput& seed : ItemStateFuzzSeeds())
        EXPECT_EQ(SyncSeedFile("item_state", seed.name, seed.bytes), seed.bytes) << seed.name;
    // The demo weapons' bullet files, each of which loads as a bullet template.
    for (const char* name : {"rifle.xml", "pistol.xml"}) {
        // The bullet files are taken from the source tree and then copied into the test's data
        // root, since CreateTemplate opens them by their game path.
        const std::vector<uint8_t> bytes = ReadWholeFile(SourceDir() / "data/models/weapons/bullets" / name);
        ASSERT_FALSE(bytes.empty()) << name;
        EXPECT_EQ(SyncSeedFile("bullet_xml", name, bytes), bytes) << name;
        roots.data().write(std::string("models/weapons/bullets/") + name, std::string(bytes.begin(), bytes.end()));
        EXPECT_NE(wsBulletTemplate::CreateTemplate((std::string("models\\weapons\\bullets\\") + name).c_str()), nullptr)
            << name;
    }
    wsBulletTemplate::DestroyAll();
}

}  // namespace
}  // namespace tvk::test
