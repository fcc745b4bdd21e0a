// The actor's services: the play-area warning, the centre aiming uses, the special camera and the
// weapon services of actors that are not local players.
#include <gtest/gtest.h>

#include "actors/ActorGameHost.h"
#include "actors/ActorProperties_SPBase.h"
#include "actors/ActorServiceDoubles.h"
#include "actors/hud/ActorHud.h"
#include "actors/hud/HudPanelPage.h"
#include "files/TextDatabase.h"
#include "files/TextLibraryWriter.h"
#include "anim/MeshContainer.h"
#include "gui/GuiPage.h"
#include "platform/Clock.h"
#include "support/GuiFixture.h"
#include "support/TestSupport.h"

using namespace tvk::test;

namespace {

// The smallest page that still has the page name and the text name of the demo's warning page, so
// the timing tests don't depend on a data file.
constexpr const char* kWarningPageXml =
    R"(<page name="warning_msg"><text name="warning_text" position="0,0" size="100,40" text="x"/></page>)";

// A manual clock for the test's lifetime.
struct ManualClock {
    // Fixes the tick at the given value, so time moves only when a test advances it. The start can
    // be chosen close to the 32-bit limit to make a deadline wrap.
    explicit ManualClock(uint32_t start) { tvk::platform::SetManualTick(start); }
    // The clock is shared by the whole process; without the reset, later tests would go on with a
    // stopped one.
    ~ManualClock() { tvk::platform::ResetClock(); }
    // A copy's destructor would reset the clock while the first object still counts on it.
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;
};

class ConsoleLines : public tvk::ActorGameHost {
public:
    // Takes the place of the game's host for as long as it lives, to catch console output.
    ConsoleLines() { Install(this); }
    ~ConsoleLines() override { Install(nullptr); }
    // Not copyable, since a destroyed copy would uninstall the host while the original is still
    // meant to collect lines.
    ConsoleLines(const ConsoleLines&) = delete;
    ConsoleLines& operator=(const ConsoleLines&) = delete;
    // Stores its own copy of the text, so the line can be compared after the caller's buffer is
    // gone.
    void ConsolePrint(const char* text) override { lines.emplace_back(text); }
    std::vector<std::string> lines;
};

}  // namespace

// ---- The play-area warning ----------------------------------------------------------------------

TEST(ActorLeaveArea, TheWarningStaysASecondAfterTheLastCallAndMinusOneHidesItAtOnce)
{
    // Steps: milliseconds to move the clock, then the id to call with (none: only a frame runs),
    // and whether the page shows after the frame.
    constexpr int32_t kNoCall = -2;
    // The id -1 is a real argument that hides the page, which is why a step without a call needs
    // -2.
    struct Step {
        uint32_t advance;
        int32_t id;
        bool visible;
    };
    // In "once" the call at 5000 sets the deadline 6000: the page still shows at 5999 and is gone
    // at 6001. In "every frame" the last call, at 6200, moves the deadline to 7200, so the page
    // shows at 6800 and is gone at 7201. In "deadline wraps past 0" the deadline is 989 after the
    // wrap: tick 984 still shows the page, tick 994 does not.
    struct Case {
        const char* name;
        uint32_t start;
        std::vector<Step> steps;
    } cases[] = {
        {"once", 5000, {{0, 7, true}, {999, kNoCall, true}, {2, kNoCall, false}}},
        {"every frame", 5000, {{0, 7, true}, {600, 7, true}, {600, 7, true}, {600, kNoCall, true}, {401, kNoCall, false}}},
        {"hidden by -1", 5000, {{0, 7, true}, {10, -1, false}}},
        // The deadline wraps to exactly 0, which alone would mean "nothing pending".
        {"deadline wraps to 0", 0xFFFFFFFFu - 999u, {{0, 7, true}, {500, kNoCall, true}, {502, kNoCall, false}}},
        {"deadline wraps past 0", 0xFFFFFFFFu - 10u, {{0, 7, true}, {995, kNoCall, true}, {10, kNoCall, false}}},
    };
    for (const Case& c : cases) {
        // The clock is declared first, so it is set before the actor reads it and is reset only
        // after the world and the page are gone. Everything is built anew for each case, so no
        // deadline carries over.
        ManualClock clock(c.start);
        GuiFixture gui;
        GuiPage* page = gui.AddPage(kWarningPageXml);
        ASSERT_NE(page, nullptr);
        ActorTestWorld fixture;
        ProbedActor* player = AddProbedActor(fixture, 1, INPUT_LOCAL_PLAYER);
        // A precondition of the whole case: only the world's own player is warned, so without this
        // the page would never show.
        ASSERT_EQ(fixture.world.GetLocalPlayer(), player);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            // Time moves before the call, so a call in the same step counts its second from the
            // new tick.
            tvk::platform::AdvanceManualTick(step.advance);
            if (step.id != kNoCall) player->LeaveAreaMessage(step.id);
            // The frame is what takes down an expired warning. It passes zero seconds, which
            // leaves the tick clock as the only time that moves.
            player->AdvanceTime(0.0f);
            EXPECT_EQ(page->IsVisible(), step.visible) << c.name << " step " << i;
        }
    }
}

// The demo's page: the warning line shows the script's text and goes a second after.
TEST(ActorLeaveArea, TheDemoPageShowsTheScriptsTextForASecond)
{
    ManualClock clock(100);
    GuiFixture gui;
    // The bytes have no terminating zero, so the string for AddPage is built from the begin and
    // end iterators.
    const std::vector<uint8_t> xml = ReadWholeFile(SourceDir() / "data/gui/pages/warning_msg.xml");
    GuiPage* page = gui.AddPage(std::string(xml.begin(), xml.end()));
    ASSERT_NE(page, nullptr) << "data/gui/pages/warning_msg.xml";
    // The page has to start hidden, or the later check that the message makes it visible would
    // prove nothing.
    EXPECT_FALSE(page->IsVisible());
    // Guards the use of the same pointer further down, where a missing text would crash the test
    // instead of failing it.
    ASSERT_NE(page->GetText("warning_text"), nullptr);
    ActorTestWorld fixture;
    ProbedActor* player = AddProbedActor(fixture, 1, INPUT_LOCAL_PLAYER);
    player->LeaveAreaMessage(1007);
    EXPECT_TRUE(page->IsVisible());
    EXPECT_EQ(page->GetText("warning_text")->GetText().text_id, 1007u);
    // The call came at tick 100, so the deadline is 1100 and the clock now stands at 1101, one
    // past it.
    tvk::platform::AdvanceManualTick(1001);
    player->AdvanceTime(0.0f);
    EXPECT_FALSE(page->IsVisible());
}

TEST(ActorLeaveArea, OnlyTheWorldsPlayerActorIsWarned)
{
    ManualClock clock(100);
    GuiFixture gui;
    GuiPage* page = gui.AddPage(kWarningPageXml);
    ActorTestWorld fixture;
    // Gives the world a proper local player, so that the page stays hidden because of who is
    // called and not because nobody could be warned.
    AddProbedActor(fixture, 1, INPUT_LOCAL_PLAYER);
    ProbedActor* soldier = AddProbedActor(fixture, 2, INPUT_AI);
    soldier->LeaveAreaMessage(3);
    EXPECT_FALSE(page->IsVisible());
    // Zero means that no warning is pending: the soldier's call neither showed the page nor left a
    // deadline behind for a later frame.
    EXPECT_EQ(soldier->GetWarningHideTick(), 0u);
}

// ---- Multiplayer talk ---------------------------------------------------------------------------

// A player's line in the HUD's game log: by its text id for colour -1, else the library's text
// with the colour codes in its two places; without a HUD, or for text id -1, no line.
TEST(ActorTalkMP, TheLineGoesToTheGameLogByItsIdOrColouredFromTheLibrary)
{
    // The text has two %s places and ends in a lone percent sign, which has to come through the
    // replacement unchanged.
    const std::vector<uint8_t> library = tvk::WriteTextLibrary({{7001, "MP_KILL", u"%s got %s, 100%"}}, 0);
    // The library is a global, so it is set before the player talks and freed at the end of the
    // test, after the inner block has destroyed the GUI and the world that may use its texts.
    g_textdatabase = new TextDatabase;
    ASSERT_TRUE(g_textdatabase->LoadFromMemory(library.data(), uint32_t(library.size()), 0, false));
    {
        GuiFixture gui;
        gui.AddPage(HudPanelPage(1));
        ActorTestWorld fixture;
        ProbedActor* player = AddProbedActor(fixture, 1, INPUT_LOCAL_PLAYER);
        player->TalkMP("voice", 7001, -1);  // plain properties: no HUD, no line
        // TalkMP needs a HUD to write to, and this kind of properties can create one. The call
        // above has to stay before this line to cover an actor without a HUD.
        player->SetActorProperties(new ActorProperties_SPBase(player));
        player->GetActorProperties()->CreateHud();
        ASSERT_NE(player->GetHUD(), nullptr);
        GuiPage* hud = gui.gui->GetPage("hud");
        // Makes both kinds of text comparable: one set by id becomes "#" and the number, such as
        // "#7001"; otherwise the characters are copied, which is enough for the plain ASCII used
        // here. A null text gives an empty string.
        auto text_of = [&](const char* name) {
            const GUI_TEXT_STRING& text = hud->GetText(name)->GetText();
            if (text.text_id != kGuiNoTextId) return "#" + std::to_string(text.text_id);
            std::string out;
            for (const wchar16* c = text.text.get(); c && *c; ++c) out += char(*c);
            return out;
        };
        // Taken first, because the refused line is proved by the first log text staying as it was,
        // whatever it held.
        const std::string before = text_of("game_log_text1");
        // This is -1 as an unsigned 32-bit value, the id that stands for no text.
        player->TalkMP("voice", 0xFFFFFFFFu, -1);
        EXPECT_EQ(text_of("game_log_text1"), before) << "text id -1 shows nothing";
        player->TalkMP("voice", 7001, -1);
        player->TalkMP("voice", 7001, 1);
        player->TalkMP("voice", 7001, 2);
        // The three calls fill the log texts from the first onwards. Colour -1 keeps the id;
        // colours 1 and 2 put FFFF0000 and FF00FF00 in the first %s place, and both put FFFFFFFF
        // in the second.
        EXPECT_EQ(text_of("game_log_text1"), "#7001");
        EXPECT_EQ(text_of("game_log_text2"), "FFFF0000 got FFFFFFFF, 100%");
        EXPECT_EQ(text_of("game_log_text3"), "FF00FF00 got FFFFFFFF, 100%");
    }
    TextDatabase_FreeTextLibrary();
}

// ---- Centre ------------------------------------------------------------------------------------

TEST(ActorCenter, ARemoteActorsCentreIsTheNinthPartsObjectWhenItNamesOne)
{
    // The chain has objects 0 to 11, so the named 5 is a valid index, while kObjects + 3, that is
    // 15, is not.
    constexpr int32_t kObjects = 12;
    constexpr int32_t kNamed = 5;
    // The ninth entry has index 8, so a table of 8 entries does not have it, and reading it would
    // run past the end. An entry of -1 or beyond the objects has to fall back to the plain
    // position in the same way. The local player ignores the table even when its entry is valid.
    struct Case {
        const char* name;
        int32_t kind;
        int32_t bodies;     // entries of the part table
        int32_t entry;      // its ninth entry
        bool object_centre; // else: the plain position (remote) or raised by half the height (local)
    } cases[] = {
        {"named object", INPUT_REMOTE_PLAYER, 10, kNamed, true},
        {"entry -1", INPUT_REMOTE_PLAYER, 10, -1, false},
        {"entry past the objects", INPUT_REMOTE_PLAYER, 10, kObjects + 3, false},
        {"entry far past the objects", INPUT_REMOTE_PLAYER, 10, 0x7FFFFFFF, false},
        {"table without a ninth entry", INPUT_REMOTE_PLAYER, 8, kNamed, false},
        {"AI actor", INPUT_AI, 10, kNamed, true},
        {"local player", INPUT_LOCAL_PLAYER, 10, kNamed, false},
    };
    for (const Case& c : cases) {
        AnimFixture figures;
        ActorTestWorld fixture;
        MATRIX4 place = MATRIX4::IdentityMatrix;
        place.SetTranslation(VECTOR3(2.0f, 1.0f, -3.0f));
        ProbedActor* actor = AddProbedActor(fixture, 1, c.kind, place);
        PlayerControllerDouble* controller = GiveControllerDouble(*actor);
        // Half of this is the 0.9 by which a local player's centre is raised: from y = 1.0 to y =
        // 1.9.
        controller->height = 1.8f;
        MeshContainer* container = figures.Container("models/chain.msh", ChainMesh(kObjects));
        ASSERT_NE(container, nullptr);
        ASSERT_NE(actor->GetAnimationMixer(), nullptr) << c.name;
        actor->GetAnimationMixer()->SetMeshContainer(container);
        // After the actor's physical layer has mapped the container to its (here no) bodies.
        container->AllocateRBMaps(c.bodies);
        // Written only if the table is long enough; with 8 entries index 8 would lie outside it.
        if (c.bodies > 8) container->GetRbToObjMap()[8] = c.entry;
        asAbstractAnimableObject* body = actor->GetAnimationMixer()->GetAnimableObject();
        ASSERT_NE(body, nullptr) << c.name;

        const VECTOR3 centre = actor->GetCenterPosition();
        if (c.object_centre) {
            VECTOR3 expected;
            // The expected point is read from the animated body by the object's name, an
            // independent way to the object that the part table gives by index.
            ASSERT_TRUE(body->GetAffineParts(container->GetObjectName(kNamed), &expected, nullptr));
            EXPECT_EQ(Coords(centre), Coords(expected)) << c.name;
        } else if (c.kind == INPUT_LOCAL_PLAYER) {
            EXPECT_EQ(Coords(centre), Coords(VECTOR3(2.0f, 1.0f + 0.9f, -3.0f))) << c.name;
        } else {
            EXPECT_EQ(Coords(centre), Coords(actor->GetPosition())) << c.name;
        }
        // Detaches the container while both it and the actor still exist, before the fixtures are
        // torn down.
        actor->GetAnimationMixer()->SetMeshContainer(nullptr);
    }
}

// ---- Special camera and weapon services --------------------------------------------------------

TEST(ActorSpecialCamera, AnUnknownAnimationIsReportedAndMasksNothing)
{
    ConsoleLines console;
    WeaponLinkDouble weapons;
    ActorTestWorld fixture;
    ProbedActor* player = AddProbedActor(fixture, 1, INPUT_LOCAL_PLAYER);
    PlayerControllerDouble* controller = GiveControllerDouble(*player);
    // The double knows no animation yet, so this name can't be found and the returned length is
    // zero.
    EXPECT_EQ(player->PlaySpecialCamera("anims\\missing.ani", nullptr), 0.0f);
    EXPECT_EQ(console.lines, (std::vector<std::string>{"#600Actor::PlaySpecialCamera - animation not found: anims\\missing.ani"}));
    // A failed start must leave no trace: had the input been masked or the weapon camera started
    // first, nothing would later undo it.
    EXPECT_TRUE(controller->calls.empty());
    EXPECT_FALSE(controller->special_camera);
    EXPECT_TRUE(weapons.calls.empty());

    // Now the double knows the animation: the 4 turns up in the recorded PlayEx call, and 2.5 is
    // the value PlaySpecialCamera returns.
    controller->specials["anims\\cam.ani"] = {4, 2.5f};
    EXPECT_EQ(player->PlaySpecialCamera("anims\\cam.ani", nullptr), 2.5f);
    // The order is part of the check: the animation plays, then the input is masked, then the
    // screen aim is reset.
    EXPECT_EQ(controller->calls, (std::vector<std::string>{"PlayEx 1 4 1 1.000000 0.000000 0", "Mask", "ResetScreenAim"}));
    EXPECT_TRUE(controller->special_camera);
    EXPECT_EQ(weapons.calls, (std::vector<std::string>{"StartAnimatedCamera"}));
    player->StopSpecialCamera();
    EXPECT_FALSE(controller->special_camera);
    // The mask set at the start is taken off again by the stop, as the last call to the
    // controller.
    EXPECT_EQ(controller->calls.back(), "Unmask");
}

TEST(ActorWeaponServices, OnlyALocalPlayerStartsAWeaponMode)
{
    // The kind INPUT_LOCAL_PLAYER + 3 has to count as a local player too, so a test for equality
    // with INPUT_LOCAL_PLAYER alone would not do.
    struct Case {
        int32_t kind;
        bool started;
    } cases[] = {{INPUT_AI, false}, {INPUT_REMOTE_PLAYER, false}, {INPUT_LOCAL_PLAYER, true}, {INPUT_LOCAL_PLAYER + 3, true}};
    for (const Case& c : cases) {
        WeaponLinkDouble weapons;
        ActorTestWorld fixture;
        ProbedActor* actor = AddProbedActor(fixture, 1, c.kind);
        EXPECT_EQ(actor->StartWeaponMode(2), c.started) << c.kind;
        // Counted before the camera is tried, since a successful special camera adds a weapon call
        // of its own. An actor that may not start the mode must not reach the link at all.
        EXPECT_EQ(weapons.calls.size(), c.started ? 1u : 0u) << c.kind;
        // Another actor's special camera does nothing either.
        PlayerControllerDouble* controller = GiveControllerDouble(*actor);
        controller->specials["anims\\cam.ani"] = {4, 2.5f};
        // The animation is known to each actor's controller here, so a zero can only come from the
        // kind of actor.
        EXPECT_EQ(actor->PlaySpecialCamera("anims\\cam.ani", nullptr), c.started ? 2.5f : 0.0f) << c.kind;
    }
}

TEST(ActorWeaponServices, ASinglePlayerPlayerWithoutTheZoneDamageDropsOnlyItsBoundItems)
{
    // The copy of the active item is held back only when both conditions meet: a local player and
    // the damage system switched off. Changing either one brings it back.
    struct Case {
        int32_t kind;
        bool fp_damage;
        bool copy_left;
    } cases[] = {
        {INPUT_LOCAL_PLAYER, false, false},
        {INPUT_LOCAL_PLAYER, true, true},
        {INPUT_AI, false, true},
    };
    for (const Case& c : cases) {
        WeaponLinkDouble weapons;
        ActorTestWorld fixture;
        ProbedActor* actor = AddProbedActor(fixture, 1, c.kind);
        EventOwner rifle;
        weapons.active_item = &rifle;
        // The link only passes the items on: any distinct addresses stand for them.
        alignas(8) static char items[2];
        // Two bound items, so that the test shows the whole list being dropped and not just its
        // first entry.
        actor->AddToBindedItemsList(reinterpret_cast<wsItem*>(&items[0]));
        actor->AddToBindedItemsList(reinterpret_cast<wsItem*>(&items[1]));
        actor->SetFPEnabledDamageSystem(c.fp_damage);
        actor->DropWeapon();
        // The bound items go first, one call each, and the copy of the active item follows where
        // it is due; a changed order fails the comparison.
        std::vector<std::string> expected = {"DropBindedItem", "DropBindedItem"};
        if (c.copy_left) expected.push_back("DropActiveItemCopy");
        EXPECT_EQ(weapons.calls, expected) << c.kind << " " << c.fp_damage;
        // Dropping also empties the list, so a second drop would not pass the same items on again.
        EXPECT_EQ(actor->GetBindedItemsCount(), 0);
    }
}

TEST(ActorWeaponServices, OnlyAPlayerAimingGetsATrophyEstimate)
{
    // The player is refused as well, because its controller has no screen aim; being a player is
    // not enough by itself.
    for (int32_t kind : {INPUT_AI, INPUT_LOCAL_PLAYER}) {
        ActorTestWorld fixture;
        ProbedActor* actor = AddProbedActor(fixture, 1, kind);
        GiveControllerDouble(*actor);  // no screen aim
        // Start values that the method has no reason to produce, so that the checks below show a
        // refused estimate leaving both outputs untouched.
        int32_t zone_class = -7;
        float integrity = -7.0f;
        EXPECT_FALSE(actor->GetShotIntegrityEstimation(zone_class, integrity)) << kind;
        EXPECT_EQ(zone_class, -7);
        EXPECT_EQ(integrity, -7.0f);
    }
}
