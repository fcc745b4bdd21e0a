/*
 * Feeds the input layer made-up SDL events or a script file and checks, poll by poll, what it
 * answers for keys, toggles, axes and callbacks. Most tests share a fixture that owns a window and
 * an input object: a test pushes events, runs a frame, then asks for the state that frame left.
 * Callbacks write to globals that are cleared before each fixture test, so their order can be
 * compared as a whole. The tests that play a script set its environment variable before they make
 * the input object. Tests outside the fixture check only the static key tables.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/InputInterface.h"
#include "platform/InputScript.h"
#include "platform/isDirectInputClass.h"
#include "platform/KeyCodes.h"
#include "platform/Window.h"
#include "support/SdlEvents.h"
#include "support/TestSupport.h"

namespace {

using namespace tvk::platform;
using namespace tvk::test;

// Positions in the table that GetKeyNames returns. A name inserted there moves every later one, so
// these numbers and the literal indices in the tests below have to move with it.
constexpr int32_t kSpace = 70;
constexpr int32_t kA = 44;
constexpr int32_t kMouse1 = 106;
constexpr int32_t kWheelUp = 110;
constexpr int32_t kWheelDown = 111;
constexpr int32_t kHorizontal = 114;
constexpr int32_t kScroll = 116;

// The callbacks are plain functions with no context argument, so what they hear has to land in
// globals. Both lists keep the order of the calls, across keys as well as for one key.
std::vector<std::pair<int32_t, bool>> g_calls;
void Record(int32_t key, bool down) { g_calls.emplace_back(key, down); }
std::vector<std::pair<int32_t, bool>> g_second_calls;
void RecordSecond(int32_t key, bool down) { g_second_calls.emplace_back(key, down); }

class InputTest : public testing::Test {
protected:
    void SetUp() override
    {
        UseOffscreenVideo();
        g_calls.clear();
        g_second_calls.clear();
        WindowDesc desc;
        desc.title = "input";
        m_window = CreateGameWindow(desc);
        ASSERT_NE(m_window, nullptr);
    }
    void TearDown() override
    {
        // The input object was given the window's handle, so it goes before the window statics are
        // reset. The variable is cleared last, or the next test's input object would find this
        // test's script.
        m_input.reset();
        ResetWindowStatics();
        unsetenv("TVK_INPUT_SCRIPT");
    }
    // Makes a fresh input object whose keys, toggles and axes start from rest. Record is
    // registered first and so holds position 0, which the callback test relies on.
    void MakeInput()
    {
        m_input = std::make_unique<InputInterface>();
        const InputInterface::DeviceBlock block{m_window, nullptr};
        m_input->Initialize(&block);
        m_input->AddCallback(Record);
    }
    // One frame: the input poll, then the window's message pump.
    void Frame()
    {
        // The poll runs before the pump, so an event pushed ahead of Frame has to reach the
        // devices through the poll itself. Were the order turned round, the tests would no longer
        // show that.
        m_input->Poll();
        PumpMessages();
    }
    bool Pressed(int32_t key) const { return m_input->IsKeyPressed(0, key); }
    bool Down(int32_t key) const { return m_input->IsKeyDown(0, key); }
    bool Toggled(int32_t key) const { return m_input->IsKeyToggled(0, key); }
    float Axis(int32_t axis) const { return m_input->GetAxisValue(0, axis); }

    HWND m_window = nullptr;
    std::unique_ptr<InputInterface> m_input;
};

TEST(InputKeyNames, NamesAreFoundWithoutCaseAndTheTableIsInIndexOrder)
{
    // An unknown, empty or null name answers -1, while 0 is a real entry, "Nothing". The range
    // markers, such as "__KeyboardEnd", are found by name like the keys.
    const struct {
        const char* name;
        int32_t index;
    } cases[] = {
        {"space", 70}, {"SPACE", 70}, {"Nothing", 0}, {"Mouse5", -1}, {"numpadenter", 103},
        {"__KeyboardEnd", 104}, {"MouseScroll", 116}, {"__LastEntry", 118}, {"", -1}, {nullptr, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(InputInterface::GetKeyIndex(c.name), c.index) << (c.name ? c.name : "(null)");
    }
    const auto names = InputInterface::GetKeyNames();
    ASSERT_EQ(names.size(), 119u);
    // Position and index must agree because other code here subscripts the table with an index
    // from GetKeyIndex.
    for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(names[i].index, int32_t(i));
}

TEST(InputKeyNames, SdlKeysLandOnTheirNamedKeys)
{
    const struct {
        SDL_Scancode scancode;
        const char* name;
    } cases[] = {
        {SDL_SCANCODE_SPACE, "Space"},       {SDL_SCANCODE_ESCAPE, "Escape"},
        {SDL_SCANCODE_GRAVE, "Grave"},       {SDL_SCANCODE_KP_ENTER, "NumpadEnter"},
        {SDL_SCANCODE_RALT, "RightAlt"},     {SDL_SCANCODE_RCTRL, "RightCtrl"},
        {SDL_SCANCODE_NONUSHASH, "BackSlash"}, {SDL_SCANCODE_KP_EQUALS, "NumpadEquals"},
        {SDL_SCANCODE_F11, "F11"},           {SDL_SCANCODE_PAUSE, "Pause"},
    };
    for (const auto& c : cases) {
        const int32_t index = InputInterface::GetKeyIndex(c.name);
        ASSERT_GE(index, 0) << c.name;
        // Both sides are state codes: one reached from the SDL scan code, the other from the name.
        // SDL_SCANCODE_NONUSHASH, the extra key of ISO keyboards, is expected to share the code of
        // BackSlash.
        EXPECT_EQ(KeyCodesForScancode(c.scancode).state_code, InputInterface::GetKeyNames()[size_t(index)].code) << c.name;
    }
}

TEST_F(InputTest, EveryKeyboardNameIsReachableFromItsSdlKey)
{
    MakeInput();
    Frame();
    for (const InputInterface::KeyName& key : InputInterface::GetKeyNames()) {
        // The table also holds markers, mouse buttons, the wheel and axes; only the entries from
        // FIRST_KEY to LAST_KEY come from the keyboard.
        if (key.index < InputInterface::FIRST_KEY || key.index > InputInterface::LAST_KEY) continue;
        SCOPED_TRACE(key.name);
        const int32_t scancode = ScancodeForStateCode(key.code);
        ASSERT_NE(scancode, 0);
        PushKey(m_window, SDL_Scancode(scancode), true);
        Frame();
        EXPECT_TRUE(Down(key.index));
        // A second name that answers to the same key would show up here. This works only because
        // each key is released, and the release polled, before the next one is pressed.
        for (int32_t other = InputInterface::FIRST_KEY; other <= InputInterface::LAST_KEY; ++other) {
            if (other != key.index) {
                EXPECT_FALSE(Pressed(other)) << other;
            }
        }
        PushKey(m_window, SDL_Scancode(scancode), false);
        Frame();
        EXPECT_FALSE(Pressed(key.index));
    }
}

TEST_F(InputTest, AKeyHeldForThreePollsIsDownOnceAndTogglesOnce)
{
    MakeInput();
    // The answer is the callback's position: MakeInput put Record at 0, so this one lands at 1.
    EXPECT_EQ(m_input->AddCallback(RecordSecond), 1);
    EXPECT_EQ(m_input->AddCallback(Record), 0) << "registering again answers the first position";
    PushKey(m_window, SDL_SCANCODE_SPACE, true);
    const bool down_expected[] = {true, false, false};
    for (bool expected : down_expected) {
        Frame();
        EXPECT_EQ(Down(kSpace), expected);
        EXPECT_TRUE(Pressed(kSpace));
        EXPECT_TRUE(Toggled(kSpace));
    }
    PushKey(m_window, SDL_SCANCODE_SPACE, false);
    Frame();
    EXPECT_FALSE(Pressed(kSpace));
    EXPECT_FALSE(Down(kSpace));
    EXPECT_TRUE(Toggled(kSpace)) << "a release does not flip the toggle";
    // Three polls with the key held and one after its release make two changes, hence two calls
    // and not four.
    const std::vector<std::pair<int32_t, bool>> expected = {{kSpace, true}, {kSpace, false}};
    EXPECT_EQ(g_calls, expected) << "called once per change, though registered twice";
    EXPECT_EQ(g_second_calls, expected);

    PushKey(m_window, SDL_SCANCODE_SPACE, true);
    Frame();
    EXPECT_FALSE(Toggled(kSpace)) << "the second press flips it back";

    m_input->RemoveCallback(Record);
    // Taking Record out of position 0 moves RecordSecond from 1 to 0; adding it again only reports
    // where it now stands.
    EXPECT_EQ(m_input->AddCallback(RecordSecond), 0) << "later entries move up";
    m_input->RemoveCallback(Record);  // not registered: nothing
}

TEST_F(InputTest, TheWheelAndTheAxesAreSmoothedCountsOfAHundred)
{
    MakeInput();
    PushWheel(m_window, 1);
    Frame();
    // An axis is its counts divided by 100, clamped, then averaged with the axis's last value: 120
    // gives 1.2, clamped to 1, and (1 + 0) / 2 is 0.5. The next poll brings no counts, so (0 +
    // 0.5) / 2 is 0.25.
    EXPECT_FLOAT_EQ(Axis(kScroll), 0.5f) << "one notch is 120 counts, clamped to 1 and averaged with 0";
    EXPECT_TRUE(Pressed(kWheelUp));
    EXPECT_FALSE(Pressed(kWheelDown));
    Frame();
    EXPECT_FALSE(Pressed(kWheelUp)) << "the wheel reads as held only in the poll after it turned";
    EXPECT_FLOAT_EQ(Axis(kScroll), 0.25f);

    // The old object is destroyed first; MakeInput alone would build the new one while the old one
    // was still alive. Starting afresh also puts the axes back to 0, so 50 counts give (0.5 + 0) /
    // 2.
    m_input = nullptr;
    MakeInput();
    PushMotion(m_window, 10, 10, 50, 0);
    Frame();
    EXPECT_FLOAT_EQ(Axis(kHorizontal), 0.25f) << "50 counts after rest";

    PushWheel(m_window, -1);
    Frame();
    EXPECT_TRUE(Pressed(kWheelDown));

    // Counts that would overflow a 32-bit sum are held at its end.
    PushMotion(m_window, 0, 0, INT_MAX, INT_MIN);
    // A 32-bit sum of two INT_MIN would wrap to 0 and leave the second axis at rest; held at the
    // end of the range, it reads below zero.
    PushMotion(m_window, 0, 0, INT_MAX, INT_MIN);
    Frame();
    EXPECT_GT(Axis(kHorizontal), 0.0f);
    EXPECT_LT(Axis(kHorizontal + 1), 0.0f);
}

TEST_F(InputTest, RangeMarkersAndAxesNeverReadAsPressed)
{
    MakeInput();
    for (const InputInterface::KeyName& key : InputInterface::GetKeyNames()) {
        // Entries without a code, such as the markers, have no SDL key to push.
        if (key.code) PushKey(m_window, SDL_Scancode(ScancodeForStateCode(key.code)), true);
    }
    for (uint8_t button : {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE, SDL_BUTTON_X1, SDL_BUTTON_X2}) {
        PushButton(m_window, button, true);
    }
    PushWheel(m_window, 2);
    PushMotion(m_window, 1, 1, 30, 30);
    Frame();
    // The list takes in "Nothing", the markers, the axes from 114 to 116, and numbers outside the
    // table on both sides: 119 is the first past its end.
    for (int32_t index : {0, 1, 104, 105, 112, 113, 114, 115, 116, 117, 118, 119, -1, 1000}) {
        EXPECT_FALSE(Pressed(index)) << index;
        EXPECT_FALSE(Down(index)) << index;
        EXPECT_FALSE(Toggled(index)) << index;
    }
    // Asking for the axis value of a key, a button, a marker or a negative index gives exactly 0,
    // even while that key or button is held.
    for (int32_t index : {0, 70, 106, 113, 117, -5}) EXPECT_EQ(Axis(index), 0.0f) << index;
    // Shows that the pushed input did arrive, so the false answers above do not come from an idle
    // device. Index 111 is left out because the wheel was turned up only.
    for (int32_t index = 106; index <= 110; ++index) EXPECT_TRUE(Pressed(index)) << index;
}

TEST_F(InputTest, AScanCodeOutsideTheTableIsIgnored)
{
    MakeInput();
    // SDL_NUM_SCANCODES is the first value past SDL's own range, 100000 lies far beyond it and -7
    // below it, so both bounds are tried.
    PushRawKey(m_window, SDL_NUM_SCANCODES, true);
    PushRawKey(m_window, 100000, true);
    PushRawKey(m_window, -7, true);
    PushKey(m_window, SDL_SCANCODE_F13, true);  // a real key without a name
    Frame();
    for (int32_t index = 0; index < 119; ++index) EXPECT_FALSE(Pressed(index)) << index;
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(InputTest, LosingTheFocusReleasesEveryKeyUntilTheDeviceIsAcquiredAgain)
{
    MakeInput();
    PushKey(m_window, SDL_SCANCODE_A, true);
    PushButton(m_window, SDL_BUTTON_LEFT, true);
    Frame();
    ASSERT_TRUE(Pressed(kA));
    ASSERT_TRUE(Pressed(kMouse1));
    g_calls.clear();

    PushWindowEvent(m_window, SDL_WINDOWEVENT_FOCUS_LOST);
    Frame();
    EXPECT_FALSE(Pressed(kA));
    EXPECT_FALSE(Pressed(kMouse1));
    // Losing the focus is reported like an ordinary release, one call for each held key, so a
    // listener is not left believing that a key is still down.
    EXPECT_EQ(g_calls, (std::vector<std::pair<int32_t, bool>>{{kA, false}, {kMouse1, false}}));
    PushMotion(m_window, 5, 5, 80, 0);  // not acquired: not counted
    Frame();
    EXPECT_EQ(Axis(kHorizontal), 0.0f);

    PushWindowEvent(m_window, SDL_WINDOWEVENT_FOCUS_GAINED);
    Frame();  // acquired again in this poll, which still reads nothing held
    // Pushed only after the poll that takes the device back. The earlier press of A was dropped
    // with the focus, so this one counts as new and Down is true again.
    PushKey(m_window, SDL_SCANCODE_A, true);
    Frame();
    EXPECT_TRUE(Down(kA)) << "the key presses again once the device is back";
    EXPECT_TRUE(m_input->GetDirectInput() != nullptr);
}

TEST_F(InputTest, WithoutDevicesNothingReadsAsHeld)
{
    // No device block (an editor host's start-up): polls do nothing.
    m_input = std::make_unique<InputInterface>();
    m_input->Initialize(nullptr);
    PushKey(m_window, SDL_SCANCODE_SPACE, true);
    m_input->Poll();
    EXPECT_FALSE(Pressed(kSpace));
    EXPECT_EQ(m_input->GetDirectInput(), nullptr);

    // A block without a window: the devices cannot be made and read as nothing held.
    const InputInterface::DeviceBlock no_window{nullptr, nullptr};
    m_input->Initialize(&no_window);
    m_input->Poll();
    EXPECT_FALSE(Pressed(kSpace));

    // The window goes away under the devices.
    MakeInput();
    PushKey(m_window, SDL_SCANCODE_SPACE, true);
    Frame();
    ASSERT_TRUE(Pressed(kSpace));
    DestroyGameWindow(m_window);
    m_window = nullptr;
    // The key was never released by an event; the poll has to notice that the window is gone and
    // drop the held state.
    m_input->Poll();
    EXPECT_FALSE(Pressed(kSpace));
}

TEST_F(InputTest, DevicesAreMadeOnlyOnce)
{
    isDirectInputClass devices;
    EXPECT_TRUE(devices.Initialize(m_window, nullptr));
    // The second call is refused even with the same window, so a caller must not take false to
    // mean that there are no devices.
    EXPECT_FALSE(devices.Initialize(m_window, nullptr));
}

TEST_F(InputTest, ResettingKeyStatesKeepsTogglesAndAxes)
{
    MakeInput();
    PushKey(m_window, SDL_SCANCODE_SPACE, true);
    PushMotion(m_window, 1, 1, 100, 0);
    Frame();
    // Only the pressed and down states are cleared. The device still holds Space, so the next poll
    // sees a change from up to down: it counts as a new press and flips the toggle from true back
    // to false.
    m_input->ResetKeyStates();
    EXPECT_FALSE(Pressed(kSpace));
    EXPECT_FALSE(Down(kSpace));
    EXPECT_TRUE(Toggled(kSpace));
    EXPECT_FLOAT_EQ(Axis(kHorizontal), 0.5f);
    g_calls.clear();
    Frame();
    EXPECT_TRUE(Down(kSpace)) << "the key still held presses again";
    EXPECT_FALSE(Toggled(kSpace));
}

// The same frames fed once by SDL events pushed as a desktop would, once by a TVK_INPUT_SCRIPT
// file: both must read the same.
struct Step {
    const char* script;  // this frame's lines, without the frame number
    // Empty in frames that bring no event. Calling an empty std::function throws, so the loop that
    // plays the steps tests it first; the script side has an empty string there.
    std::function<void(HWND)> push;
    std::function<void(const InputInterface&)> check;
};

// The checks in the table are lambdas that receive only the input object, so they cannot use the
// fixture's own helpers.
bool P(const InputInterface& in, int32_t key) { return in.IsKeyPressed(0, key); }
bool D(const InputInterface& in, int32_t key) { return in.IsKeyDown(0, key); }

// A step's position is its frame number, and each step builds on the state left by those before
// it: the wheel turned in frame 4 is seen released in frame 5, and the keys pressed in frame 6 are
// what the focus loss in frame 7 lets go. Inserting a step shifts the script's frames by itself,
// but the expected calls may need changing too.
const std::vector<Step>& Scenario()
{
    static const std::vector<Step> steps = {
        {"down Space", [](HWND w) { PushKey(w, SDL_SCANCODE_SPACE, true); },
         [](const InputInterface& in) { EXPECT_TRUE(D(in, kSpace)); EXPECT_TRUE(in.IsKeyToggled(0, kSpace)); }},
        {"", nullptr, [](const InputInterface& in) { EXPECT_FALSE(D(in, kSpace)); EXPECT_TRUE(P(in, kSpace)); }},
        {"", nullptr, [](const InputInterface& in) { EXPECT_TRUE(P(in, kSpace)); }},
        {"up space", [](HWND w) { PushKey(w, SDL_SCANCODE_SPACE, false); },
         [](const InputInterface& in) { EXPECT_FALSE(P(in, kSpace)); EXPECT_TRUE(in.IsKeyToggled(0, kSpace)); }},
        {"wheel 1", [](HWND w) { PushWheel(w, 1); },
         [](const InputInterface& in) { EXPECT_FLOAT_EQ(in.GetAxisValue(0, kScroll), 0.5f); EXPECT_TRUE(P(in, kWheelUp)); }},
        {"move 50 0", [](HWND w) { PushMotion(w, 0, 0, 50, 0); },
         [](const InputInterface& in) { EXPECT_FLOAT_EQ(in.GetAxisValue(0, kHorizontal), 0.25f); EXPECT_FALSE(P(in, kWheelUp)); }},
        {"down Mouse1\ndown A",
         [](HWND w) { PushButton(w, SDL_BUTTON_LEFT, true); PushKey(w, SDL_SCANCODE_A, true); },
         [](const InputInterface& in) { EXPECT_TRUE(D(in, kMouse1)); EXPECT_TRUE(D(in, kA)); }},
        {"focus out", [](HWND w) { PushWindowEvent(w, SDL_WINDOWEVENT_FOCUS_LOST); },
         [](const InputInterface& in) {
             for (int32_t i = 0; i < 119; ++i) EXPECT_FALSE(P(in, i)) << i;
         }},
        {"focus in", [](HWND w) { PushWindowEvent(w, SDL_WINDOWEVENT_FOCUS_GAINED); },
         [](const InputInterface& in) { EXPECT_FALSE(P(in, kA)); }},
        {"down a", [](HWND w) { PushKey(w, SDL_SCANCODE_A, true); },
         [](const InputInterface& in) { EXPECT_TRUE(D(in, kA)); }},
    };
    return steps;
}

// Markers and axes must stay unpressed in every frame, also in those where the wheel or the mouse
// has just moved.
void CheckEveryFrame(const InputInterface& in)
{
    for (int32_t index : {104, 112, 113, 114, 115, 116, 117, 118}) EXPECT_FALSE(P(in, index)) << index;
}

// Within one poll the calls follow the key index, not the order of the events: frame 6 pushes
// Mouse1 before A, yet A (44) is reported before Mouse1 (106). The wheel's release comes from the
// poll after its turn, without an event of its own.
const std::vector<std::pair<int32_t, bool>> kScenarioCalls = {
    {kSpace, true}, {kSpace, false}, {kWheelUp, true}, {kWheelUp, false}, {kA, true}, {kMouse1, true},
    {kA, false}, {kMouse1, false}, {kA, true},
};

TEST_F(InputTest, PushedSdlEventsPlayTheScenario)
{
    MakeInput();
    for (size_t frame = 0; frame < Scenario().size(); ++frame) {
        SCOPED_TRACE(frame);
        const Step& step = Scenario()[frame];
        if (step.push) step.push(m_window);
        Frame();
        step.check(*m_input);
        CheckEveryFrame(*m_input);
    }
    EXPECT_EQ(g_calls, kScenarioCalls);
}

TEST_F(InputTest, AnInputScriptPlaysTheSameScenario)
{
    std::string script = "# the scenario of the pushed events\n";
    for (size_t frame = 0; frame < Scenario().size(); ++frame) {
        std::string lines = Scenario()[frame].script;
        // Puts the frame number before each line of a step, so "down Mouse1\ndown A" in frame 6
        // becomes "6 down Mouse1" and "6 down A". For the last line find answers npos, which min
        // cuts to the string's length; an empty step adds nothing, but its frame still passes.
        for (size_t start = 0; start < lines.size();) {
            const size_t end = std::min(lines.find('\n', start), lines.size());
            script += std::to_string(frame) + " " + lines.substr(start, end - start) + "\n";
            start = end + 1;
        }
    }
    TempDir dir;
    setenv("TVK_INPUT_SCRIPT", dir.write("input.txt", script).c_str(), 1);
    MakeInput();
    for (size_t frame = 0; frame < Scenario().size(); ++frame) {
        SCOPED_TRACE(frame);
        // No event is pushed here: each poll moves the script on by one frame, starting at 0, so
        // the loop counter matches the numbers written above.
        Frame();
        Scenario()[frame].check(*m_input);
        CheckEveryFrame(*m_input);
    }
    EXPECT_EQ(g_calls, kScenarioCalls);
}

// A map's load takes a different number of frames on every machine: a script that counts only the
// frames of play counts only the polls its clock was not held for.
TEST_F(InputTest, AHeldScriptClockLetsPollsPassWithoutPlayingTheScript)
{
    TempDir dir;
    setenv("TVK_INPUT_SCRIPT", dir.write("input.txt", "clock play\n1 down Space\n2 up Space\n").c_str(), 1);
    MakeInput();
    Frame();  // frame 0
    m_input->HoldScriptClock(true);
    // Had these five polls counted, both script lines would have been played by now and the press
    // checked after the hold would be missed.
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_FALSE(Down(kSpace)) << "frame 1 does not come while the clock is held";
    m_input->HoldScriptClock(false);
    Frame();  // frame 1
    EXPECT_TRUE(Down(kSpace));
    Frame();  // frame 2
    EXPECT_FALSE(Down(kSpace));
    EXPECT_EQ(g_calls, (std::vector<std::pair<int32_t, bool>>{{kSpace, true}, {kSpace, false}}));
}

// Without "clock play" every poll counts, held or not; a clock line naming anything else fails the
// script.
TEST_F(InputTest, AScriptWithoutThePlayClockCountsEveryPoll)
{
    TempDir dir;
    setenv("TVK_INPUT_SCRIPT", dir.write("input.txt", "1 down Space\n").c_str(), 1);
    MakeInput();
    Frame();  // frame 0
    m_input->HoldScriptClock(true);
    // The hold has no effect without the clock line, so the second poll is frame 1 and plays the
    // press.
    Frame();  // frame 1
    EXPECT_TRUE(Down(kSpace));

    std::string error;
    // A script that fails to parse answers null and leaves the line number and reason in the
    // string.
    EXPECT_EQ(InputScript::Parse("clock wall\n1 down Space\n", &error), nullptr);
    EXPECT_EQ(error, "line 1: the only clock is \"clock play\"");
    // Leading spaces and a trailing comment are accepted, and a script that holds nothing but the
    // clock line is still valid.
    ASSERT_NE(InputScript::Parse("  clock play # of play\n", &error), nullptr);
    EXPECT_TRUE(InputScript::Parse("clock play\n", &error)->CountsPlayOnly());
    EXPECT_FALSE(InputScript::Parse("1 down Space\n", &error)->CountsPlayOnly());
}

}  // namespace
