// The weapon tweak controller's edit step on a real weapon made from its definition text: which
// vector the modifiers pick, the moves per key and their order in a rotation, the field-of-view
// limits, the texts, and the settings in which a step does nothing.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "actors/Actor.h"
#include "controllers/ControllerWeapon.h"
#include "controllers/WeaponTweak.h"
#include "files/XMLClass.h"
#include "foundation/DebugTexts.h"
#include "support/DebugTextLines.h"
#include "support/DebugToolsFixture.h"
#include "support/GuiFixture.h"
#include "weapons/TestModes.h"
#include "weapons/WeaponInHand.h"
#include "weapons/wsModeCreator.h"
#include "weapons/wsWeapon.h"

namespace {

using tvk::test::DebugTextLines;

using tvk::test::WeaponInHand;
using Vector = WeaponTweakSurface::Vector;

// An aiming mode: while it is active the weapon aims.
class AimMode : public tvk::test::RecordingMode {
public:
    // FindTweakMode looks the mode up by this name, and the text of an edited mode shows it.
    AimMode() : RecordingMode(2, "wsModeAim") {}
    bool IsAiming() override { return true; }
};

// Item attachments come with the inventory's items: this weapon stands in two attached items so
// that the item choice and its text can be driven.
class WeaponWithItems : public wsWeapon {
public:
    // The count, Valid and the two arrays have to agree: a third item means changing all of them.
    int32_t GetTweakItemOffsetCount() override { return 2; }
    const char* GetTweakItemName(int32_t index) override { return Valid(index) ? names[index] : nullptr; }
    // A bad item index answers false and leaves `out` as it was; the other vectors are the real
    // weapon's.
    bool GetTweakVector(Vector which, int32_t index, VECTOR3& out) override
    {
        if (which != Vector::ItemOffset) return wsWeapon::GetTweakVector(which, index, out);
        if (Valid(index)) out = items[index];
        return Valid(index);
    }
    void SetTweakVector(Vector which, int32_t index, const VECTOR3& value) override
    {
        if (which != Vector::ItemOffset) return wsWeapon::SetTweakVector(which, index, value);
        if (Valid(index)) items[index] = value;
    }
    static bool Valid(int32_t index) { return index == 0 || index == 1; }

    const char* names[2] = {"scope_x4", "silencer"};
    VECTOR3 items[2] = {VECTOR3(0.0f, 0.0f, 0.0f), VECTOR3(0.0f, 0.0f, 0.0f)};
};

// Each test puts the weapon into the player's hand, activates the controller, runs Step with some
// keys held and then reads the weapon's vectors, its field of view or the debug texts. The edits
// stay on the weapon from one Step to the next, so a test with several cases compares with the
// values before each step.
class WeaponTweak : public ::testing::Test, public tvk::test::DebugToolsFixture {
protected:
    WeaponTweak()
    {
        // The debug texts are static: lines left by another test would spoil the exact comparisons
        // of texts.
        DebugTexts::Destroy();
        weapon.Initialize();
        weapon.SetOwner(&owner);
        XMLClass xml;
        // The field of view is given in degrees, as SetModelFov takes it; GetModelFov answers in
        // radians, hence the factor 57.29578 in the tests.
        const char* text = "<?xml version=\"1.0\"?>\n<weapon model_fov=\"60\"/>\n";
        if (xml.Read(text, 0) == 0) weapon.ParseXMLElement(&xml);
        // Three different values, so that swapped axes show up in the texts.
        weapon.SetPosOffset(1.0f, 2.0f, 3.0f);
        weapon.AddMode(std::make_unique<tvk::test::RecordingMode>(1, "wsModeReload"));
        weapon.AddMode(std::make_unique<AimMode>());
        tweak.Initialize(nullptr);
    }
    ~WeaponTweak() override
    {
        csControllerWeaponTweak::ResetStatics();
        wsWeapon::ResetStatics();
        wsModeCreator::ResetList();
        DebugTexts::Destroy();
    }

    // The player: a human actor, the world's local player.
    void AddPlayer()
    {
        auto* actor = new Actor();
        actor->SetID(30);
        actor->SetInputType(INPUT_LOCAL_PLAYER);
        world->AddObjectToWorld(actor, false);
        world->AddPlayer(actor);
    }
    // One step of `dt` with the keys held.
    void Step(const std::vector<SDL_Scancode>& keys, float dt = 1.0f)
    {
        for (SDL_Scancode key : keys) rig.Key(key, true);
        rig.Poll();
        // Starts the text buffer afresh, so that afterwards it holds the lines of this step only.
        DebugTexts::s_text_buffer_offset = 0;
        tweak.AdvanceTime(dt);
        // The keys are released and polled after the step, so that the same key counts as a new
        // press in the next one, as the item and mode choices need.
        for (SDL_Scancode key : keys) rig.Key(key, false);
        rig.Poll();
    }
    // The index is a mode's for the mode vectors and an item's for the item offset. A vector the
    // weapon does not have fails the test and reads as zero.
    VECTOR3 Get(Vector which, int32_t index = 0)
    {
        VECTOR3 value(0.0f, 0.0f, 0.0f);
        EXPECT_TRUE(weapon.GetTweakVector(which, index, value));
        return value;
    }
    // Pushing only requests the mode; ProcessModeChange makes it the current one. A failed ASSERT
    // leaves this helper alone, and the calling test goes on.
    void AimWithMode()
    {
        weapon.PushWeaponMode(weapon.GetModeAim());
        weapon.ProcessModeChange();
        ASSERT_TRUE(weapon.IsAiming());
    }

    // Declared before the weapon, which is given its address, so that it is destroyed after it.
    ControllableObject owner;
    WeaponWithItems weapon;
    csControllerWeaponTweak tweak;
};

void ExpectVector(const VECTOR3& actual, const VECTOR3& expected, const std::string& label)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f) << label;
    EXPECT_NEAR(actual.y, expected.y, 1e-5f) << label;
    EXPECT_NEAR(actual.z, expected.z, 1e-5f) << label;
}

TEST_F(WeaponTweak, EachKeyMovesTheVectorTheModifiersPick)
{
    constexpr SDL_Scancode kMode = SDL_SCANCODE_LCTRL;
    constexpr SDL_Scancode kRotation = SDL_SCANCODE_LALT;
    constexpr SDL_Scancode kItem = SDL_SCANCODE_LSHIFT;
    struct Case {
        const char* label;
        std::vector<SDL_Scancode> keys;
        bool mounted;
        Vector edited;
        int32_t index;
        VECTOR3 move;  // one second's move: 0.1 along the key's axis
    };
    // The weapon moves against the key's direction: forward lowers z, right lowers x, up lowers y.
    // In a rotation the left key's move (0.1, 0, 0) becomes (z, -x, y) = (0, -0.1, 0), as in the
    // item rotation row. On a mounted weapon the same two modifiers pick the mounted offset and
    // its camera offset instead of the mode and the item.
    const Case cases[] = {
        {"forward", {SDL_SCANCODE_KP_8}, false, Vector::Position, 0, VECTOR3(0.0f, 0.0f, -0.1f)},
        {"backward", {SDL_SCANCODE_KP_2}, false, Vector::Position, 0, VECTOR3(0.0f, 0.0f, 0.1f)},
        {"right", {SDL_SCANCODE_KP_6}, false, Vector::Position, 0, VECTOR3(-0.1f, 0.0f, 0.0f)},
        {"left", {SDL_SCANCODE_KP_4}, false, Vector::Position, 0, VECTOR3(0.1f, 0.0f, 0.0f)},
        {"up", {SDL_SCANCODE_KP_9}, false, Vector::Position, 0, VECTOR3(0.0f, -0.1f, 0.0f)},
        {"down", {SDL_SCANCODE_KP_3}, false, Vector::Position, 0, VECTOR3(0.0f, 0.1f, 0.0f)},
        {"forward and backward cancel", {SDL_SCANCODE_KP_8, SDL_SCANCODE_KP_2}, false, Vector::Position, 0,
         VECTOR3(0.0f, 0.0f, 0.0f)},
        // A rotation takes the move as (z, -x, y).
        {"rotation forward", {kRotation, SDL_SCANCODE_KP_8}, false, Vector::Rotation, 0, VECTOR3(-0.1f, 0.0f, 0.0f)},
        {"rotation right", {kRotation, SDL_SCANCODE_KP_6}, false, Vector::Rotation, 0, VECTOR3(0.0f, 0.1f, 0.0f)},
        {"rotation up", {kRotation, SDL_SCANCODE_KP_9}, false, Vector::Rotation, 0, VECTOR3(0.0f, 0.0f, -0.1f)},
        {"mode", {kMode, SDL_SCANCODE_KP_4}, false, Vector::ModePosition, 0, VECTOR3(0.1f, 0.0f, 0.0f)},
        {"mode rotation", {kMode, kRotation, SDL_SCANCODE_KP_2}, false, Vector::ModeRotation, 0,
         VECTOR3(0.1f, 0.0f, 0.0f)},
        {"item", {kItem, SDL_SCANCODE_KP_3}, false, Vector::ItemOffset, 0, VECTOR3(0.0f, 0.1f, 0.0f)},
        {"item rotation turns the weapon", {kItem, kRotation, SDL_SCANCODE_KP_4}, false, Vector::Rotation, 0,
         VECTOR3(0.0f, -0.1f, 0.0f)},
        {"mounted mode", {kMode, SDL_SCANCODE_KP_8}, true, Vector::MountedOffset, 0, VECTOR3(0.0f, 0.0f, -0.1f)},
        {"mounted item", {kItem, SDL_SCANCODE_KP_8}, true, Vector::MountedCameraOffset, 0,
         VECTOR3(0.0f, 0.0f, -0.1f)},
    };
    AddPlayer();
    WeaponInHand hand(&weapon);
    tweak.Activate();
    // Every vector is compared after each step, so that an edit spilling into a second one is
    // caught too.
    const Vector all[] = {Vector::Position, Vector::Rotation, Vector::MountedOffset, Vector::MountedCameraOffset,
                          Vector::ModePosition, Vector::ModeRotation, Vector::ItemOffset};
    for (const Case& c : cases) {
        weapon.SetMountedWeapon(c.mounted);
        std::vector<VECTOR3> before;
        // The cases share one weapon and their moves add up, so each is measured from the values
        // just before it.
        for (Vector v : all) before.push_back(Get(v));
        Step(c.keys);
        for (size_t i = 0; i < before.size(); ++i) {
            VECTOR3 expected = before[i];
            if (all[i] == c.edited) expected += c.move;
            ExpectVector(Get(all[i]), expected, std::string(c.label) + ", vector " + std::to_string(i));
        }
    }
    EXPECT_EQ(csControllerWeaponTweak::s_tweak_mode_ix, -1) << "the last step edited no mode";
}

TEST_F(WeaponTweak, AimingEditsTheAimModeAndMarksIt)
{
    AddPlayer();
    WeaponInHand hand(&weapon);
    tweak.Activate();
    const int32_t aim = weapon.FindTweakMode("wsModeAim");
    ASSERT_GE(aim, 0);
    // With another mode selected, the edit can only reach the aim mode because the weapon aims,
    // not because it was selected already.
    Step({SDL_SCANCODE_KP_PERIOD});  // ModeNext: another mode is selected before the aim
    ASSERT_NE(tweak.GetSelectedMode(), aim);
    AimWithMode();
    // No modifier is held: aiming alone turns the edit from the weapon's position to the mode's.
    Step({SDL_SCANCODE_KP_8});
    ExpectVector(Get(Vector::ModePosition, aim), VECTOR3(0.0f, 0.0f, -0.1f), "the aim mode moved");
    ExpectVector(Get(Vector::Position), VECTOR3(1.0f, 2.0f, 3.0f), "the weapon stayed");
    EXPECT_EQ(tweak.GetSelectedMode(), aim);
    EXPECT_EQ(csControllerWeaponTweak::s_tweak_mode_ix, aim);
    const std::vector<std::string> lines = DebugTextLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[1], "Aim  Offset: X = 0.000  Y = 0.000  Z = -0.100");
}

TEST_F(WeaponTweak, TextsNameTheEditedVectorTheFieldOfViewAndTheItem)
{
    AddPlayer();
    WeaponInHand hand(&weapon);
    tweak.Activate();
    // A step without keys edits nothing but still writes its texts.
    Step({});
    EXPECT_EQ(DebugTextLines(),
              (std::vector<std::string>{" ", "Weapon  Offset: X = 1.000  Y = 2.000  Z = 3.000", "Weapon FOV: 60.000",
                                        "                  Item name: scope_x4"}));
    // The modifiers alone choose the vector that is shown, and mark its mode, without moving it.
    Step({SDL_SCANCODE_LCTRL, SDL_SCANCODE_LALT});
    // The first mode of every weapon is its aim.
    EXPECT_EQ(DebugTextLines()[1], "wsModeAim ROT Offset: X = 0.000  Y = 0.000  Z = 0.000");
    EXPECT_EQ(csControllerWeaponTweak::s_tweak_mode_ix, 0);

    Step({SDL_SCANCODE_KP_0});  // ItemNext
    EXPECT_EQ(tweak.GetSelectedItemOffset(), 1);
    EXPECT_EQ(DebugTextLines().back(), "                  Item name: silencer");
    Step({SDL_SCANCODE_KP_0});
    EXPECT_EQ(tweak.GetSelectedItemOffset(), 0) << "wraps after the last item";

    Step({SDL_SCANCODE_KP_PERIOD});  // ModeNext
    EXPECT_EQ(tweak.GetSelectedMode(), 1);
    // One press has already led to mode 1, so the loop presses count - 2 times: with five modes,
    // for 2, 3 and 4, which ends on mode 4, the last.
    for (int32_t mode = 2; mode < weapon.GetTweakModeCount(); ++mode) Step({SDL_SCANCODE_KP_PERIOD});
    EXPECT_EQ(tweak.GetSelectedMode(), weapon.GetTweakModeCount() - 1);
    Step({SDL_SCANCODE_KP_PERIOD});
    EXPECT_EQ(tweak.GetSelectedMode(), 0) << "wraps after the last mode";
}

TEST_F(WeaponTweak, ZoomStopsAt179AndAt1Degree)
{
    AddPlayer();
    WeaponInHand hand(&weapon);
    tweak.Activate();
    weapon.SetModelFov(170.0f);
    // Minus widens the view by 10 degrees a second: the first step would reach 180 and is held at
    // 179, and the others must not push it further.
    for (int i = 0; i < 20; ++i) Step({SDL_SCANCODE_KP_MINUS});
    EXPECT_NEAR(weapon.GetModelFov() * 57.29578f, 179.0f, 1e-3f);
    EXPECT_EQ(DebugTextLines()[2], "Weapon FOV: 179.000");

    weapon.SetModelFov(3.0f);
    // Plus narrows it at the same rate: 3 - 10 = -7 is held at 1 from the first step on.
    for (int i = 0; i < 10; ++i) Step({SDL_SCANCODE_KP_PLUS});
    // One degree, not one radian: a value below two degrees is still degrees.
    EXPECT_NEAR(weapon.GetModelFov() * 57.29578f, 1.0f, 1e-3f);
    EXPECT_EQ(DebugTextLines()[2], "Weapon FOV: 1.000");
}

TEST_F(WeaponTweak, NothingHappensWithoutAWorldPlayerOrWeaponOrWhileTheGuiLocks)
{
    struct Case {
        const char* label;
        bool player;  // a player is added once and stays
        bool weapon;
        bool world;
        bool locked;
        bool active;
        bool edits;
    };
    // The GUI fixture puts in its own host (the input with it): the locked row comes last.
    const Case cases[] = {
        {"no player", false, true, true, false, true, false},
        {"everything there", true, true, true, false, true, true},
        {"no world", true, true, false, false, true, false},
        {"no weapon", true, false, true, false, true, false},
        {"not active", true, true, true, false, false, false},
        {"gui locks the controls", true, true, true, true, true, false},
    };
    bool player_added = false;
    for (const Case& c : cases) {
        if (c.player && !player_added) AddPlayer();
        player_added = player_added || c.player;
        // The hand lives for one row only, so that the row without a weapon does not inherit the
        // one before it.
        std::unique_ptr<WeaponInHand> hand = c.weapon ? std::make_unique<WeaponInHand>(&weapon) : nullptr;
        std::unique_ptr<tvk::test::GuiFixture> gui;
        if (c.locked) {
            gui = std::make_unique<tvk::test::GuiFixture>();
            // The GUI's host gets the rig's input, so that the keys still arrive and it is the
            // lock, not a missing input, that stops the edit.
            gui->host.input = rig.input.get();
            gui->gui->SetCurrentPage(gui->AddPage(R"(<page name="menu"/>)"), false, true);
        }
        // Undoes the 70 degrees left by the row that edits. The position is not reset, hence
        // `before`.
        weapon.SetModelFov(60.0f);
        const VECTOR3 before = Get(Vector::Position);
        if (c.active) tweak.Activate();
        World* kept = BaseObject::GetWorld();
        // The world is gone for the step alone: the checks and rows after it work with the real
        // one again.
        if (!c.world) BaseObject::SetWorld(nullptr);
        // One key for each kind of edit: the position, the field of view (60 + 10 = 70) and the
        // item choice (0 to 1).
        Step({SDL_SCANCODE_KP_8, SDL_SCANCODE_KP_MINUS, SDL_SCANCODE_KP_0});
        BaseObject::SetWorld(kept);
        VECTOR3 expected = before;
        if (c.edits) expected.z -= 0.1f;
        ExpectVector(Get(Vector::Position), expected, c.label);
        EXPECT_NEAR(weapon.GetModelFov() * 57.29578f, c.edits ? 70.0f : 60.0f, 1e-3f) << c.label;
        EXPECT_EQ(tweak.GetSelectedItemOffset(), c.edits ? 1 : 0) << c.label;
        // A step that does nothing writes no texts either.
        EXPECT_EQ(DebugTextLines().empty(), !c.edits) << c.label;
        // From item 1 the choice wraps to 0, which the following rows expect.
        if (c.edits) Step({SDL_SCANCODE_KP_0});  // back to the first item
        tweak.Deactivate();
    }
}

}  // namespace
