// Checkpoints of the single-player state: the request's way to the background write, the file's
// chunks in each body form, the hand-over of a loaded checkpoint to map loading, the description
// rule, and the failures (a load while a write runs, a write that fails, damaged files) that never
// pass for success.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "actors/ActorProperties_SPBase.h"
#include "actors/ActorTestWorld.h"
#include "actors/hud/ActorHud.h"
#include "base/ByteOrder.h"
#include "core/Checkpoint.h"
#include "core/GamePlaySPState.h"
#include "core/GameStateManager.h"
#include "core/LoadMapState.h"
#include "core/Profile.h"
#include "core/SavedGameFS.h"
#include "core/pc/GameCorePC.h"
#include "files/SavedGame.h"
#include "files/XMLClass.h"
#include "foundation/CRC32.h"
#include "gui/Gui.h"
#include "gui/GuiPage.h"
#include "platform/Clock.h"
#include "weapons/wsGSInventory.h"
#include "weapons/wsInventory.h"
#include "script/GlobalState.h"
#include "support/CheckpointFixture.h"
#include "support/ChunkFileBuilder.h"
#include "support/CoreFakes.h"
#include "support/CoreGui.h"
#include "support/FileFaults.h"
#include "support/FileRoots.h"
#include "support/TestSupport.h"
#include "world/World.h"

namespace {

namespace cp = tvk::checkpoint;
namespace fs = std::filesystem;
using tvk::test::Trace;

// Starts with "maps\" because a description naming a map elsewhere is refused on load; with part 3
// it becomes "maps\demo\yard.qew_part3".
constexpr const char* kMap = "maps\\demo\\yard.qew";
constexpr const char* kProfileDirectory = "profiles\\p1";

// Gives the core one signed-in profile with a fixed directory, so the checkpoint lands where the
// fixture's File() looks for it.
class CheckpointProfiles : public ProfileManager {
public:
    CheckpointProfiles() { SignInProfile(1u, false); }
    const char* GetProfileDirectory() override { return kProfileDirectory; }
    bool CanLoadSave() const override { return can_load; }
    bool can_load = true;
};

// A PC core whose profile manager the test gives.
class CheckpointTestCore : public GameCorePC {
public:
    // The fixture holds the profile manager by value, so the pointer is cleared before the base
    // destructor runs and the core cannot act on an object it does not own.
    ~CheckpointTestCore() override { m_profile_manager = nullptr; }
    void UseProfiles(ProfileManager* profiles) { m_profile_manager = profiles; }
};

// Map loading that only records what it was handed.
class CheckpointHandOver : public gsLoadMap {
public:
    // Calls the base state's Enter directly and skips gsLoadMap's own, so entering counts but
    // loads no level. The parameters and LoadSavedGame remain those of gsLoadMap, which lets a
    // test inspect the hand-over and then restore by hand.
    void Enter(gsBaseGameState* previous) override
    {
        gsBaseGameState::Enter(previous);
        ++entered;
    }
    void Exit(gsBaseGameState* next) override { gsBaseGameState::Exit(next); }
    // Left empty so that frames run after the hand-over leave this state active with its
    // parameters as they were handed over.
    void AdvanceTime(float) override {}
    int entered = 0;
};

// Takes the place of the weapon selection under the name a weapon-screen checkpoint leads to, and
// counts how often it is entered.
class CheckpointWeaponPage : public gsBaseGameState {
public:
    CheckpointWeaponPage() { SetName("WeaponSelection"); }
    void Enter(gsBaseGameState* previous) override
    {
        gsBaseGameState::Enter(previous);
        ++entered;
    }
    int entered = 0;
};

// Builds a core, its states and a small level around a temporary user directory. Tests drive it
// with Frame() while the file work runs in the background, so a result may be read only after
// WriteEnds() or LoadEnds(). Game time moves only when a test advances the manual tick.
class CheckpointTest : public ::testing::Test {
protected:
    CheckpointTest()
    {
        // Clears what an earlier test may have left in the statics; the rules are then in place
        // before the core is built.
        GameCore::ResetStatics();
        GameCore::gdiface = &rules;
        tvk::test::RegisterPaddedObjectClass();
        core = new CheckpointTestCore();
        core->UseProfiles(&profiles);
        gsm = GameStateManager::GetInstance();
        // The fixture keeps plain pointers to both states for its checks and does not delete them
        // itself.
        gsm->RegisterGameState(load_map = new CheckpointHandOver());
        gsm->RegisterGameState(weapon_page = new CheckpointWeaponPage());
        play = dynamic_cast<gsGamePlay_SPBase*>(gsm->GetState("GameSPBase"));
        // An ordinary save takes the map name for its description from this parameter, so it must
        // be set before the first save.
        load_map->SetParameter("MAP_FILE", kMap);
        // The directory must match both the profile's directory and File(), or the tests would
        // look for the checkpoint in the wrong place.
        fs::create_directories(roots.user().path() / "profiles" / "p1");
        world = new World(true);
        tvk::test::BuildCheckpointLevel(*world, 5);
        // From here the platform clock stands still at 1000, which lets the one-second rule of the
        // saving message be checked to the tick.
        tvk::platform::SetManualTick(1000);
        // Descriptions end in "_part0" unless a test sets another part.
        SetLevelPart(0);
    }
    ~CheckpointTest() override
    {
        // The world goes before the core, and the statics are reset only when both are gone. The
        // clock is restored last so that later tests do not inherit the manual tick.
        delete world;
        delete core;
        GameCore::ResetStatics();
        tvk::platform::ResetClock();
    }

    // Passes a quarter of a second to the states but leaves the manual tick alone; message timing
    // needs AdvanceManualTick as well.
    void Frame() { gsm->AdvanceTime(0.25f); }
    void Enter()
    {
        gsm->ChangeState("GameSPBase", true);
        Frame();
    }
    // Frames until the condition holds (a background task ends); false after a deadline.
    template <class Condition>
    bool FramesUntil(Condition done)
    {
        // Uses the real steady clock, since the platform clock is manual and would not reach a
        // deadline. The short sleep below gives the background task time to run between frames.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // The condition is tested before the first frame, so if it already holds no frame is run.
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Also true at once when no write is running. It reports that the write ended, not that it
    // succeeded, so callers check the file or the message too.
    bool WriteEnds()
    {
        return FramesUntil([&] { return !play->IsWaitingForSaveComplete(); });
    }
    // True for a failed load as well; the active state and the message page tell the two apart.
    bool LoadEnds()
    {
        return FramesUntil([&] { return !play->IsLoadingCheckpoint(); });
    }
    static void SetLevelPart(int part) { GlobalState::getInstance()->SetGlobal("LevelPart", part); }
    static int LevelPart()
    {
        // Starts at -1, which is no valid part, so a missing value cannot pass for part 0.
        int part = -1;
        GlobalState::getInstance()->GetValue("LevelPart", part);
        return part;
    }
    fs::path File() const { return roots.user().path() / "profiles" / "p1" / "checkpoint.qes"; }
    std::vector<uint8_t> FileBytes() const { return tvk::test::ReadWholeFile(File()); }
    void PutFile(const std::vector<uint8_t>& bytes) const
    {
        // Truncates first, so a shorter damaged copy leaves no tail of the previous file behind
        // it.
        std::ofstream out(File(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // Asks for a checkpoint and lets the frames write it.
    bool SaveByRequest()
    {
        // A request takes two frames: the first shows the message and the second starts the write.
        // The result says only that the write ended, so the failure tests use this method too.
        play->WantSaveCheckpoint();
        Frame();  // announced
        Frame();  // written in the background
        return WriteEnds();
    }
    // The player with a HUD whose game log has three lines.
    ActorHud* AddPlayerWithHud()
    {
        // The core pages' "hud" is empty: it gets the three lines of the game log.
        GuiPage* page = g_gui->GetPage("hud");
        // Adds game_log_text1 to game_log_text3 before the HUD is created further down. A text
        // that does not parse is skipped; Read returns 0 on success.
        for (int line = 1; line <= 3; ++line) {
            XMLClass document;
            const std::string xml = "<?xml version=\"1.0\"?>\n<text name=\"game_log_text" + std::to_string(line) + "\"/>";
            if (page && document.Read(std::string_view(xml), 0) == 0) page->InsertText(&document);
        }
        // The player joins the world as its first local player before it gets properties, and the
        // properties must be set before CreateHud is called on them.
        player = new tvk::test::TestActor();
        player->SetID(100);
        player->setInputType(ControllableObject::kFirstLocalPlayer);
        world->AddObjectToWorld(player, true);
        world->AddPlayer(player);
        player->SetActorProperties(new ActorProperties_SPBase(player));
        player->GetActorProperties()->CreateHud();
        return player->GetActorProperties()->GetHud();
    }
    // Folds two questions into one number: -1 when no action is open, otherwise the action itself,
    // which the tests expect to be 0 for a save and 1 for a load.
    int SaveAction() const { return core->GetSavedGameFS()->IsInAction() ? int(core->GetSavedGameFS()->GetCurrentAction()) : -1; }

    tvk::test::FileRoots roots;
    tvk::test::ObjectStatics statics;
    // Must be declared before the rules, which are constructed with a reference to it; members are
    // initialised in this order.
    Trace trace;
    // The text ids the tests' pages may show. A message is read back as the id and its button, for
    // example "#100085 accept".
    tvk::test::CoreGui gui{100021, 100022, 100029, 100073, 100074, 100085, 100088};
    tvk::test::RulesRecorder rules{trace};
    CheckpointProfiles profiles;
    CheckpointTestCore* core = nullptr;
    GameStateManager* gsm = nullptr;
    CheckpointHandOver* load_map = nullptr;
    CheckpointWeaponPage* weapon_page = nullptr;
    gsGamePlay_SPBase* play = nullptr;
    World* world = nullptr;
    tvk::test::TestActor* player = nullptr;
};

// The chunk names of a checkpoint file, by their CRCs, in file order.
std::vector<std::string> CheckpointChunkNames(const std::vector<uint8_t>& image)
{
    static const char* const kKnown[] = {"MetaData", "StaticObjects", "Objects", "Inventory", "InventoryGlobalState",
                                         "Strings", "Flags", "Game"};
    std::vector<std::string> names;
    // The file header takes 8 bytes and holds the chunk count at offset 4; anything shorter has no
    // chunks to name.
    if (image.size() < 8) return names;
    size_t at = 8;
    // The count comes from the file, so the loop also stops when fewer than 16 bytes are left for
    // a chunk header.
    for (uint32_t i = 0, count = tvk::LoadLE32(image.data() + 4); i < count && at + 16 <= image.size(); ++i) {
        const uint32_t crc = tvk::LoadLE32(image.data() + at + 4);
        // An unknown CRC stays in the list as "?", so an unexpected chunk makes a comparison fail
        // instead of going unnoticed.
        std::string name = "?";
        for (const char* known : kKnown)
            if (CalcStringCRC32(known) == crc) name = known;
        names.push_back(name);
        // Steps over the 16-byte header and the body, whose length is at offset 8 of the header. A
        // first chunk with a 20-byte body puts the second at 8 + 16 + 20 = 44.
        at += 16 + tvk::LoadLE32(image.data() + at + 8);
    }
    return names;
}

// Every chunk boundary of a checkpoint file (where a header starts) and the end of the chunks.
std::vector<size_t> CheckpointChunkBoundaries(const std::vector<uint8_t>& image)
{
    // The image must hold at least the 8-byte file header, because the count is read without a
    // check; the caller passes a file that was just written.
    std::vector<size_t> cuts;
    size_t at = 8;
    for (uint32_t i = 0, count = tvk::LoadLE32(image.data() + 4); i < count && at + 16 <= image.size(); ++i) {
        // Gives two cuts per chunk: one before its header, and one after the header where the body
        // is still to come.
        cuts.push_back(at);
        cuts.push_back(at + 16);
        at += 16 + tvk::LoadLE32(image.data() + at + 8);
    }
    // The end of the last chunk is not the end of the file: the damage test expects a copy cut
    // here to fail, so the bytes that follow matter to the load.
    cuts.push_back(at);
    return cuts;
}

// Reads the description through the game's own reader. On failure it returns a text that matches
// no expected description, and the caller must not rely on the flags.
std::string FileDescription(const std::vector<uint8_t>& image, uint8_t* flags)
{
    SavedGame save;
    char text[512] = {};
    if (save.InitializeForReading(image.data(), uint32_t(image.size())) != 0 || !save.OpenChunk("MetaData") ||
        !save.ReadMetadata(text, int(sizeof text), flags, nullptr, nullptr, nullptr))
        return "(unreadable)";
    return text;
}

}  // namespace

TEST_F(CheckpointTest, ARequestIsWrittenInTheBackgroundAndLoadsBackIntoMapLoading)
{
    Enter();
    // Set after entering play and before the request, so the saved part differs from the fixture's
    // 0.
    SetLevelPart(3);
    play->WantSaveCheckpoint();
    Frame();
    EXPECT_TRUE(play->IsSaveAnnounced());
    EXPECT_FALSE(fs::exists(File())) << "written one frame after the message";
    Frame();
    EXPECT_EQ(SaveAction(), 0) << "a save action while the write runs";
    ASSERT_TRUE(WriteEnds());
    EXPECT_EQ(SaveAction(), -1);
    const std::vector<uint8_t> image = FileBytes();
    // Starts at a value other than the expected 0, so the check passes only if the metadata was
    // really read.
    uint8_t flags = 0xFF;
    EXPECT_EQ(FileDescription(image, &flags), std::string(kMap) + "_part3");
    EXPECT_EQ(flags, 0);
    EXPECT_EQ(CheckpointChunkNames(image).front(), "MetaData");
    EXPECT_EQ(CheckpointChunkNames(image).back(), "Game");

    // Part and map are both changed after the save, so the values found after the load can only
    // come from the file.
    SetLevelPart(7);
    load_map->SetParameter("MAP_FILE", "maps\\other.qew");
    ASSERT_TRUE(play->LoadCheckpoint());
    EXPECT_TRUE(gui.Current("loading"));
    EXPECT_EQ(SaveAction(), 1) << "the load's action begins on the main thread";
    ASSERT_TRUE(LoadEnds());
    EXPECT_EQ(load_map->entered, 1);
    EXPECT_EQ(gsm->GetActiveState(), load_map);
    EXPECT_EQ(gsm->GetNextState(), play);
    EXPECT_EQ(load_map->GetMapFile(), kMap);
    EXPECT_EQ(LevelPart(), 3) << "the level part is applied on the main thread";
    ASSERT_NE(load_map->GetParameterPtr("SAVED_GAME"), nullptr);
    EXPECT_FALSE(*static_cast<bool*>(load_map->GetParameterPtr("STARTUP_CHECKPOINT")));
    EXPECT_NE(std::find(trace.begin(), trace.end(), "rules OnLevelLoadBegin"), trace.end());
    // The open saved game restores the level it was written from.
    EXPECT_TRUE(load_map->LoadSavedGame());
    EXPECT_EQ(SaveAction(), -1) << "restoring ends the load's action";
}

TEST_F(CheckpointTest, StartupCheckpointsHoldTheirBodyForm)
{
    // Flag values follow the form: a startup checkpoint has 2, and the weapon screen adds 1 to
    // make 3. That form needs no inventory, so it holds the metadata alone even with SaveInventory
    // set.
    struct Case {
        const char* what;
        bool weapon_screen;
        const char* save_inventory;
        std::vector<std::string> chunks;
        uint8_t flags;
    } const cases[] = {
        {"weapon screen", true, "true", {"MetaData"}, 3},
        {"with the inventory", false, "true", {"MetaData", "Inventory", "InventoryGlobalState", "Strings", "Flags"}, 2},
        {"without it", false, "false", {"MetaData", "Inventory", "Strings", "Flags"}, 2},
    };
    Enter();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case sets its parameters again because a save uses them up. If WeaponScreen
        // survived the first case, the second would hold only "MetaData".
        play->SetParameter("StartupCheckpoint", "");
        if (c.weapon_screen) play->SetParameter("WeaponScreen", "");
        play->SetParameter("SaveInventory", c.save_inventory);
        // Replaces the map name from map loading for this one save; the part in the description is
        // still the current level part, 0.
        play->SetParameter("SaveMap", "maps\\demo\\woods.qew");
        ASSERT_TRUE(play->SaveCheckpoint(true));
        ASSERT_TRUE(WriteEnds());
        const std::vector<uint8_t> image = FileBytes();
        EXPECT_EQ(CheckpointChunkNames(image), c.chunks);
        uint8_t flags = 0;
        EXPECT_EQ(FileDescription(image, &flags), "maps\\demo\\woods.qew_part0");
        EXPECT_EQ(flags, c.flags);
        EXPECT_EQ(play->GetSaveMap(), "") << "the named map is taken once";
    }
    // A weapon-screen checkpoint opens the weapon selection instead of map loading.
    ASSERT_TRUE(play->SetParameter("StartupCheckpoint", ""));
    play->SetParameter("WeaponScreen", "");
    ASSERT_TRUE(play->SaveCheckpoint(true));
    ASSERT_TRUE(WriteEnds());
    ASSERT_TRUE(play->LoadCheckpoint());
    ASSERT_TRUE(LoadEnds());
    EXPECT_EQ(weapon_page->entered, 1);
    EXPECT_EQ(load_map->entered, 0);
    // The startup mark is set on map loading even though the weapon selection was entered first.
    EXPECT_TRUE(*static_cast<bool*>(load_map->GetParameterPtr("STARTUP_CHECKPOINT")));
}

// A startup checkpoint carries the inventory the player takes into the next level: loading it
// gives the transfer state back.
TEST_F(CheckpointTest, AStartupCheckpointGivesTheCarriedInventoryBack)
{
    // One item and one bullet count, each with values other than the defaults, so that an empty
    // inventory cannot compare equal at the end.
    wsGSInventory carried;
    wsGSItem rifle;
    rifle.catalogue_id = 0x1100u;
    rifle.object_type = 49;
    rifle.remaining[0] = 4;
    carried.Items().push_back(rifle);
    carried.Bullets().push_back({"models\\weapons\\bullets\\rifle.xml", 23});
    carried.SetSelected(0);
    wsInventory::SetTransferState(carried);
    Enter();
    play->SetParameter("StartupCheckpoint", "");
    play->SetParameter("SaveInventory", "true");
    ASSERT_TRUE(play->SaveCheckpoint(true));
    ASSERT_TRUE(WriteEnds());
    // Emptied between save and load, so an equal transfer state afterwards must have come from the
    // file.
    wsInventory::GetTransferState().Clear();

    ASSERT_TRUE(play->LoadCheckpoint());
    ASSERT_TRUE(LoadEnds());
    ASSERT_TRUE(*static_cast<bool*>(load_map->GetParameterPtr("STARTUP_CHECKPOINT")));
    EXPECT_TRUE(load_map->LoadSavedGame());
    EXPECT_EQ(wsInventory::GetTransferState(), carried);
    // The transfer state is static and would otherwise reach the next test.
    wsInventory::ResetStatics();
}

TEST_F(CheckpointTest, TheSavingMessageGivesWayToTheResult)
{
    ActorHud* hud = AddPlayerWithHud();
    ASSERT_NE(hud, nullptr);
    Enter();
    ASSERT_TRUE(SaveByRequest());
    EXPECT_TRUE(hud->GameLog_IsTextID(gsGamePlay_SPBase::MSG_SAVING));
    EXPECT_TRUE(play->IsResultMessagePending());
    // The save started at tick 1000. At 1999 the saving message must still stand although the
    // write is done; one more tick makes 2000 and lets the result replace it.
    tvk::platform::AdvanceManualTick(999);
    Frame();
    EXPECT_TRUE(hud->GameLog_IsTextID(gsGamePlay_SPBase::MSG_SAVING)) << "one second after the save started";
    tvk::platform::AdvanceManualTick(1);
    Frame();
    EXPECT_TRUE(hud->GameLog_IsTextID(gsGamePlay_SPBase::MSG_SAVED));

    // HideSaving: nothing on the HUD, and the flag goes with the save.
    hud->GameLog_ReplaceTextID(gsGamePlay_SPBase::MSG_SAVED, 1);
    play->SetParameter("HideSaving", "");
    ASSERT_TRUE(SaveByRequest());
    // Goes well past the one-second hold, so a missing result message means it was hidden and not
    // merely late.
    tvk::platform::AdvanceManualTick(2000);
    Frame();
    EXPECT_FALSE(hud->GameLog_IsTextID(gsGamePlay_SPBase::MSG_SAVING));
    EXPECT_FALSE(hud->GameLog_IsTextID(gsGamePlay_SPBase::MSG_SAVED));
    EXPECT_FALSE(play->GetHideSaving());
}

TEST_F(CheckpointTest, AFailedWriteSaysSoAndLeavesTheOldFileWhole)
{
    ActorHud* hud = AddPlayerWithHud();
    Enter();
    ASSERT_TRUE(SaveByRequest());
    // Lets the first save's result appear, then replaces it with another text, so a later check
    // cannot find an old "saved" line.
    tvk::platform::AdvanceManualTick(5000);
    Frame();
    hud->GameLog_ReplaceTextID(gsGamePlay_SPBase::MSG_SAVED, 1);
    const std::vector<uint8_t> old_file = FileBytes();
    ASSERT_FALSE(old_file.empty());
    for (tvk::test::FileStep step : {tvk::test::FileStep::Open, tvk::test::FileStep::Write, tvk::test::FileStep::Rename}) {
        SCOPED_TRACE(tvk::test::FileStepName(step));
        // Lives for one round of the loop, so each round fails at exactly one step: opening,
        // writing or renaming.
        tvk::test::FileFaults faults(step);
        tvk::platform::AdvanceManualTick(5000);
        ASSERT_TRUE(SaveByRequest());
        tvk::platform::AdvanceManualTick(5000);
        Frame();
        EXPECT_TRUE(hud->GameLog_IsTextID(gsGamePlay_SPBase::MSG_SAVE_FAILED));
        EXPECT_FALSE(hud->GameLog_IsTextID(gsGamePlay_SPBase::MSG_SAVED)) << "never reported as saved";
        EXPECT_FALSE(play->IsResultMessagePending());
        EXPECT_EQ(SaveAction(), -1);
        // Whichever step fails, the previous checkpoint is still there byte for byte.
        EXPECT_EQ(FileBytes(), old_file);
        hud->GameLog_ReplaceTextID(gsGamePlay_SPBase::MSG_SAVE_FAILED, 1);
    }
}

TEST_F(CheckpointTest, ABodyThatCannotBeWrittenShowsAnErrorPageAndKeepsPlaying)
{
    ActorHud* hud = AddPlayerWithHud();
    Enter();
    // A record the save stream cannot hold: the world's body fails.
    auto* huge = new tvk::test::PaddedObject();
    huge->SetID(77);
    // The padding alone is as large as the whole save stream, so the record cannot fit together
    // with the rest of the level.
    huge->padding = tvk::test::kCheckpointStreamSize;
    world->AddObjectToWorld(huge, true);
    ASSERT_TRUE(SaveByRequest());
    // The failure shows at once, on a page and in the game log, without the one-second hold of a
    // failed file write.
    EXPECT_EQ(gui.Message(), "#100021 accept");
    EXPECT_TRUE(hud->GameLog_IsTextID(gsGamePlay_SPBase::MSG_SAVE_FAILED));
    tvk::platform::AdvanceManualTick(5000);
    Frame();
    EXPECT_FALSE(hud->GameLog_IsTextID(gsGamePlay_SPBase::MSG_SAVED));
    EXPECT_FALSE(fs::exists(File()));
    EXPECT_EQ(SaveAction(), -1);
    EXPECT_FALSE(world->IsPaused());
}

TEST_F(CheckpointTest, RequestsWaitForTheMenuAndADeadPlayersRequestIsDropped)
{
    AddPlayerWithHud();
    Enter();
    ASSERT_TRUE(play->OnEvent("GUI_GameMenu", nullptr));
    ASSERT_TRUE(gui.Current("sp_ingame"));
    play->WantSaveCheckpoint();
    // This frame is spent on closing the menu, so the request stays open and the next frame
    // announces it.
    Frame();
    EXPECT_FALSE(gui.Visible("sp_ingame")) << "the menu closes first";
    EXPECT_TRUE(play->IsSaveRequested());
    EXPECT_FALSE(play->IsSaveAnnounced());
    Frame();
    EXPECT_TRUE(play->IsSaveAnnounced());

    // The player dies between the announcement and the write; the next frame drops the request and
    // starts no write.
    player->SetDestroyed(true);
    Frame();
    EXPECT_FALSE(play->IsSaveRequested());
    EXPECT_FALSE(play->IsWaitingForSaveComplete());
    play->WantSaveCheckpoint();
    Frame();
    EXPECT_FALSE(play->IsSaveRequested()) << "dropped before it is announced";
    EXPECT_FALSE(fs::exists(File()));
}

TEST_F(CheckpointTest, ALoadWhileAWriteRunsAnswersBusyAndTouchesNothing)
{
    Enter();
    // Starts the write directly, without a request or its two frames, so the load below surely
    // meets it while it is pending.
    ASSERT_TRUE(play->SaveCheckpoint(true));
    ASSERT_TRUE(play->IsWaitingForSaveComplete());
    // True means only that the load was taken on; the refusal arrives later as the message page.
    ASSERT_TRUE(play->LoadCheckpoint());
    EXPECT_EQ(SaveAction(), 0) << "the write's action stays";
    // Waits for both because load and write may end in either order.
    ASSERT_TRUE(FramesUntil([&] { return !play->IsLoadingCheckpoint() && !play->IsWaitingForSaveComplete(); }));
    EXPECT_EQ(gui.Message(), "#100085 accept");
    EXPECT_EQ(load_map->entered, 0);
    EXPECT_EQ(gsm->GetActiveState(), play);
    EXPECT_EQ(SaveAction(), -1);
    uint8_t flags = 0;
    EXPECT_EQ(FileDescription(FileBytes(), &flags), std::string(kMap) + "_part0") << "the write completed whole";
}

TEST_F(CheckpointTest, DamagedFilesFailTheLoadAndTheGameStaysWhereItWas)
{
    Enter();
    SetLevelPart(2);
    ASSERT_TRUE(SaveByRequest());
    const std::vector<uint8_t> image = FileBytes();
    std::vector<std::vector<uint8_t>> damaged;
    // The first cut leaves just the 8-byte file header, and the others end at or inside a chunk.
    for (size_t cut : CheckpointChunkBoundaries(image)) damaged.emplace_back(image.begin(), image.begin() + std::ptrdiff_t(cut));
    // The fixed seed gives the same damage on every run, so a failing copy can be found again by
    // its number.
    std::mt19937 random(11);
    for (int i = 0; i < 8; ++i) {
        std::vector<uint8_t> copy = image;
        // The mask is 1 to 255 and never 0, so the chosen byte really changes.
        copy[random() % copy.size()] ^= uint8_t(1 + random() % 255);
        damaged.push_back(copy);
        // The length is at most one less than the file's, so this copy is truly cut short.
        damaged.emplace_back(image.begin(), image.begin() + std::ptrdiff_t(random() % image.size()));
    }
    damaged.push_back({});
    for (size_t i = 0; i < damaged.size(); ++i) {
        SCOPED_TRACE("copy " + std::to_string(i) + " of " + std::to_string(damaged[i].size()) + " bytes");
        // Clears the page of the previous copy; otherwise its message would satisfy the check for
        // this one.
        g_gui->HideVisiblePages();
        PutFile(damaged[i]);
        ASSERT_TRUE(play->LoadCheckpoint());
        ASSERT_TRUE(LoadEnds());
        EXPECT_EQ(gui.Message(), "#100085 accept");
        EXPECT_EQ(gsm->GetActiveState(), play);
        EXPECT_EQ(load_map->entered, 0);
        EXPECT_EQ(SaveAction(), -1);
    }
    PutFile(image);
    // Moved away from 2, so finding 2 after the load proves it came from the file.
    SetLevelPart(0);
    ASSERT_TRUE(play->LoadCheckpoint());
    ASSERT_TRUE(LoadEnds());
    EXPECT_EQ(load_map->entered, 1) << "the undamaged file loads";
    EXPECT_EQ(LevelPart(), 2);
}

TEST_F(CheckpointTest, TheMainMenuCompletesALoadStartedThere)
{
    Enter();
    ASSERT_TRUE(SaveByRequest());
    // Leaves play before the load starts, so its end has to be noticed while the main menu is the
    // active state.
    gsm->ChangeState("MainMenu", true);
    Frame();
    ASSERT_STREQ(gsm->GetActiveState()->GetName(), "MainMenu");
    ASSERT_TRUE(play->LoadCheckpoint());
    ASSERT_TRUE(LoadEnds());
    EXPECT_EQ(gsm->GetActiveState(), load_map);
    EXPECT_EQ(gsm->GetNextState(), play);
}

TEST(CheckpointDescription, OnlyAMapUnderMapsWithOneDigitPartLoads)
{
    struct Case {
        std::string text;
        bool loads;
        const char* map;
        int part;
    };
    std::vector<Case> cases;
    for (int part = 0; part <= 9; ++part)
        cases.push_back({cp::Description(kMap, part), true, kMap, part});
    // "maps/" is 5 characters, so this name has exactly kMaxMapFile; one more "a" below makes it
    // too long. It also shows that a forward slash is accepted.
    const std::string longest = "maps/" + std::string(cp::kMaxMapFile - 5, 'a');
    cases.push_back({longest + "_part4", true, longest.c_str(), 4});
    cases.push_back({longest + "a_part4", false, nullptr, 0});
    // Refused forms: no part or a malformed one, two digits, a leading separator or drive, and
    // another directory. Any ".." is refused, even in "maps\a\..\b", which would stay under
    // "maps".
    for (const char* text : {"", "1", "_part", "_part1", "maps\\a", "maps\\a_partX", "maps\\a_pert1", "maps\\a_part12",
                             "maps\\a-part1", "\\maps\\a_part1", "/etc/passwd_part1", "C:\\maps\\a_part1",
                             "maps\\..\\..\\x_part1", "maps\\a\\..\\b_part1", "other\\x_part1", "mapsx\\a_part1"})
        cases.push_back({text, false, nullptr, 0});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A refused description must leave the caller's map as it was, so the output starts with a
        // recognisable value.
        std::string map = "untouched";
        int part = -1;
        EXPECT_EQ(cp::ParseDescription(c.text.c_str(), map, part), c.loads);
        if (c.loads) {
            EXPECT_EQ(map, c.map);
            EXPECT_EQ(part, c.part);
        } else {
            EXPECT_EQ(map, "untouched");
        }
    }
    std::string map;
    int part = 0;
    EXPECT_FALSE(cp::ParseDescription(nullptr, map, part));
}

// The seeds of the checkpoint-file fuzz target are checkpoints this state wrote: an ordinary one,
// the two startup forms, and one whose description names a map outside "maps".
TEST_F(CheckpointTest, TheFuzzCorpusHoldsWrittenCheckpoints)
{
    Enter();
    std::vector<tvk::test::NamedFile> seeds;
    // An ASSERT in here leaves only the lambda, so after a failed save the test goes on and the
    // seed is missing from the list.
    const auto write = [&](const char* name, std::initializer_list<const char*> parameters, const char* map) {
        for (const char* parameter : parameters) play->SetParameter(parameter, "true");
        if (map) play->SetParameter("SaveMap", map);
        ASSERT_TRUE(play->SaveCheckpoint(true));
        ASSERT_TRUE(WriteEnds());
        seeds.push_back({name, FileBytes()});
    };
    write("level.qes", {}, nullptr);
    write("startup.qes", {"StartupCheckpoint", "SaveInventory"}, "maps\\demo\\woods.qew");
    write("weapon_screen.qes", {"StartupCheckpoint", "WeaponScreen"}, nullptr);
    // Saving accepts this map name; the rule about "maps" is applied when the checkpoint is opened
    // for loading.
    write("outside_maps.qes", {}, "other\\level.qew");
    EXPECT_EQ(tvk::test::SyncFuzzSeeds("checkpoint_file", seeds), std::vector<std::string>{});
    // Only the one outside "maps" is refused before the level would be loaded.
    for (const tvk::test::NamedFile& seed : seeds) {
        // A fresh record for every seed, so nothing loaded from one can affect the next.
        cp::PendingLoad record;
        const int result = cp::OpenForLoading("seed", seed.bytes.data(), uint32_t(seed.bytes.size()), record);
        EXPECT_EQ(result, seed.name == "outside_maps.qes" ? cp::kRetry : cp::kLoaded) << seed.name;
    }
}

// The world's level end names the next map: its startup checkpoint is written quietly before the
// fade ends the level.
TEST_F(CheckpointTest, ALevelEndWritesTheNextMapsStartupCheckpointQuietly)
{
    // Rules that name a next map and record each level end, so the test can tell when the fade is
    // over.
    struct NextMapRules : tvk::test::RulesRecorder {
        using RulesRecorder::RulesRecorder;
        const char* GetNextMapFile() override { return "maps\\demo\\woods.qew"; }
        void OnLevelEnd(int result) override { ends.push_back(result); }
        std::vector<int> ends;
    } next_map{trace};
    GameCore::gdiface = &next_map;
    next_map.next_level = 2;
    ActorHud* hud = AddPlayerWithHud();
    Enter();
    world->LevelEnd();
    EXPECT_TRUE(play->IsLevelEndPending());
    EXPECT_TRUE(play->GetHideSaving());
    // The quiet save follows the same two steps as a request, one frame each, but shows no
    // message.
    Frame();
    Frame();
    ASSERT_TRUE(WriteEnds());
    EXPECT_FALSE(hud->GameLog_IsTextID(gsGamePlay_SPBase::MSG_SAVING)) << "nothing shown";
    EXPECT_FALSE(play->GetHideSaving()) << "taken by the save";
    const std::vector<uint8_t> image = FileBytes();
    uint8_t flags = 0;
    EXPECT_EQ(FileDescription(image, &flags), "maps\\demo\\woods.qew_part0");
    EXPECT_EQ(flags, cp::kFlagStartup);
    EXPECT_EQ(CheckpointChunkNames(image),
              (std::vector<std::string>{"MetaData", "Inventory", "InventoryGlobalState", "Strings", "Flags"}));
    // The level must end only after the checkpoint is written; frames run until the fade reports
    // exactly one end, with result 1.
    ASSERT_TRUE(FramesUntil([&] { return !next_map.ends.empty(); }));
    EXPECT_EQ(next_map.ends, std::vector<int>{1});
    // The local rules are destroyed when the test returns, while the fixture still takes down the
    // world and core, so the pointer goes back to the fixture's rules.
    GameCore::gdiface = &rules;
}
