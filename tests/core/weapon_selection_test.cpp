// The weapon selection state: its page commands, the weapon chosen by name id starting the level
// through map loading, and the values and sessions that keep it where it is.
#include <gtest/gtest.h>

#include <string>

#include "core/GamePlaySPState.h"
#include "core/GameCore.h"
#include "core/GameStateManager.h"
#include "core/LoadMapState.h"
#include "core/WeaponSelectionState.h"
#include "files/TextDatabase.h"
#include "files/TextLibraryWriter.h"
#include "foundation/SessionManager.h"
#include "support/CoreFakes.h"
#include "support/CoreGui.h"
#include "support/FileRoots.h"
#include "support/ItemFixtures.h"
#include "support/LevelFixture.h"
#include "weapons/wsActorWeapons.h"
#include "weapons/wsGSInventory.h"
#include "weapons/wsInventory.h"
#include "weapons/wsItemsList.h"

namespace {

using tvk::test::Trace;

// These spellings are the keys for looking items up in the list; the fixture writes the same files
// with forward slashes and capitals.
constexpr const char* kRifle = "models\\weapons\\rifle_bolt\\rifle_bolt.xml";
constexpr const char* kPistol = "models\\weapons\\pistol\\pistol.xml";

// Map loading that only counts its entries.
class MapLoadCounter : public gsLoadMap {
public:
    // Calls the base state directly and skips gsLoadMap's own Enter, so the state change takes
    // place but no map is loaded.
    void Enter(gsBaseGameState* previous) override
    {
        gsBaseGameState::Enter(previous);
        ++entered;
    }
    void Exit(gsBaseGameState* next) override { gsBaseGameState::Exit(next); }
    // Does nothing, so this state never moves on to the next one by itself and the tests can look
    // at it after the change.
    void AdvanceTime(float) override {}
    int entered = 0;
};

// Brings up the least that the weapon selection needs: an item catalogue, the state manager with
// three states, one GUI page and a text library. Each test begins with the selection state already
// entered.
class WeaponSelectionTest : public ::testing::Test {
protected:
    WeaponSelectionTest()
    {
        // The demo catalogue, its two weapons named by texts of the library (their name ids).
        tvk::test::WriteDemoCatalogue(roots.data());
        roots.data().write("Models/Weapons/rifle_bolt/rifle_bolt.xml", tvk::test::CatalogueItemXml("weapon", "rifle", "t5001", 5));
        roots.data().write("Models/Weapons/pistol/pistol.xml", tvk::test::CatalogueItemXml("weapon", "pistol", "t5002", 8));
        // The reset comes before the rules recorder is set, so that the recorder is what the state
        // finds in GameCore.
        GameCore::ResetStatics();
        GameCore::gdiface = &rules;
        GameStateManager::Create();
        gsm = GameStateManager::GetInstance();
        gsm->RegisterGameState(selection = new gsWeaponSelection());
        gsm->RegisterGameState(load_map = new MapLoadCounter());
        gsm->RegisterGameState(new gsGamePlay_SPBase());
        // The page has to exist before the state is entered at the end of the constructor, because
        // entering shows it.
        gui.AddPage(R"(<page name="weapon_sel_1"><area name="video"/></page>)");
        const std::vector<uint8_t> library =
            tvk::WriteTextLibrary({{5001, "t5001", u"Rifle"}, {5002, "t5002", u"Pistol"}}, 0);
        // Made only when no database exists yet; the library loaded next gives the two weapons
        // their different name ids.
        if (!g_textdatabase) g_textdatabase = new TextDatabase;
        g_textdatabase->LoadFromMemory(library.data(), uint32_t(library.size()), 0, true);
        selection->Initialize();
        gsm->ChangeState("WeaponSelection", true);
    }
    ~WeaponSelectionTest() override
    {
        GameStateManager::Destroy();
        wsItemsList::Release();
        GameCore::ResetStatics();
        // One test switches to a server session; without this reset the type would carry over into
        // the tests that follow.
        SessionManager::ResetSessionType();
    }
    wsItemInfo* Chosen() const { return g_sp_actor_weapons->GetSelectedWeapon(0)->item; }
    // The item's name id as decimal text, the form in which "WeaponChosen" takes its value.
    static std::string IdOf(const char* path) { return std::to_string(g_items_list->FindItemInfo(path)->GetTextId()); }

    tvk::test::FileRoots roots;
    tvk::test::ObjectStatics statics;
    Trace trace;
    tvk::test::CoreGui gui;
    // Built from the trace, which therefore has to be declared above it.
    tvk::test::RulesRecorder rules{trace};
    GameStateManager* gsm = nullptr;
    gsWeaponSelection* selection = nullptr;
    MapLoadCounter* load_map = nullptr;
};

}  // namespace

TEST_F(WeaponSelectionTest, EnteringShowsTheFirstPageAndPreparingMakesTheChoice)
{
    ASSERT_NE(g_items_list, nullptr);
    EXPECT_TRUE(gui.Current(gsWeaponSelection::kFirstPage));
    // One stored inventory, selected by index 0, makes the transfer state valid, so that the check
    // after the command shows a real change.
    wsInventory::GetTransferState().Items().emplace_back();
    wsInventory::GetTransferState().SetSelected(0);
    ASSERT_TRUE(wsInventory::GetTransferState().IsValid());
    // Sent in lower case here and in mixed case in the loop below: command names match without
    // regard to case.
    EXPECT_TRUE(selection->SetParameter("prepareweaponpagereload", ""));
    EXPECT_EQ(selection->GetWeapons(), g_sp_actor_weapons);
    EXPECT_TRUE(g_sp_actor_weapons->IsInitialized());
    EXPECT_FALSE(wsInventory::GetTransferState().IsValid()) << "the stored inventories are cleared";
    // Compared before the loop, which sends the same command again and could add to the trace.
    EXPECT_EQ(trace, Trace{"rules PrepareWeaponPage"});
    // The page has no slot_button1, yet each of these commands counts as handled; only an unknown
    // name gives false.
    for (const char* name : {"PrepareWeaponPage", "SlotPressed", "WeaponPressed", "AcceptWeaponsChange", "WeaponsLoaded"})
        EXPECT_TRUE(selection->SetParameter(name, "slot_button1")) << name;
    EXPECT_FALSE(selection->SetParameter("NoSuchCommand", ""));
}

TEST_F(WeaponSelectionTest, AChosenWeaponStartsTheLevelThroughMapLoading)
{
    ASSERT_NE(IdOf(kPistol), IdOf(kRifle)) << "the fixture's items need their own name ids";
    struct Case {
        std::string value;
        bool starts;
        const char* chosen;
    } const cases[] = {
        {"", false, kRifle},
        {"pistol", false, kRifle},
        {IdOf(kPistol) + "x", false, kRifle},
        {"-" + IdOf(kPistol), false, kRifle},
        {" " + IdOf(kPistol), false, kRifle},
        {"99999999999", false, kRifle},
        {"4294967295", true, kRifle},  // a number, but no item: the weapons stay
        {IdOf(kPistol), true, kPistol},
    };
    // The value must be a plain decimal number that fits 32 bits. A trailing "x", a minus sign, a
    // leading space and 99999999999 are all refused, while 4294967295, the largest that fits, is
    // accepted and starts the level with the rifle kept.
    for (const Case& c : cases) {
        SCOPED_TRACE("\"" + c.value + "\"");
        // Every case begins with the rifle in slot 0, so a pistol found there afterwards was put
        // there by this case's command.
        g_sp_actor_weapons->GetSelectedWeapon(0)->item = g_items_list->FindItemInfo(kRifle);
        // A case that starts the level leaves the manager in map loading, so the selection is
        // entered anew before the counter is cleared.
        gsm->ChangeState("WeaponSelection", true);
        load_map->entered = 0;
        // The command counts as handled even when its value is refused; the map loading entries
        // and the weapon in the slot tell the cases apart.
        EXPECT_TRUE(selection->SetParameter("WeaponChosen", c.value.c_str()));
        EXPECT_EQ(load_map->entered, c.starts ? 1 : 0);
        EXPECT_EQ(Chosen(), g_items_list->FindItemInfo(c.chosen));
        if (c.starts) {
            // Map loading is the active state and the level waits behind it as the next one.
            EXPECT_EQ(gsm->GetNextState(), gsm->GetState("GameSPBase"));
            EXPECT_TRUE(gui.Current("loading"));
            EXPECT_FALSE(selection->IsBusy());
        }
    }
}

TEST_F(WeaponSelectionTest, AMultiplayerSessionNeverLeaves)
{
    // Set after the fixture has entered the selection, so only the commands below see the server
    // session.
    SessionManager::SetSessionType(SessionManager::SESSION_SERVER);
    // The same pistol id starts the level in the single-player test, so the session type alone
    // holds the state here.
    EXPECT_TRUE(selection->SetParameter("WeaponChosen", IdOf(kPistol).c_str()));
    EXPECT_EQ(load_map->entered, 0);
    EXPECT_EQ(gsm->GetActiveState(), selection);
    EXPECT_TRUE(selection->SetParameter("PrepareWeaponPageReload", ""));
    // The command is still answered with true, but the state hands out no list, where in single
    // player it gives g_sp_actor_weapons.
    EXPECT_EQ(selection->GetWeapons(), nullptr) << "a multiplayer player's list is not the single player's";
}
