// Debug texts: global line slots, the per-frame record buffer, the panel and line layout that
// Flush draws, and the script methods of "debugtext" with their error messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/DebugTexts.h"
#include "support/DebugDrawRecorder.h"
#include "support/ScriptFixture.h"

using tvk::test::DebugDrawRecorder;
using tvk::test::ScriptRuntime;

namespace {

struct Record {
    int color, scale, column;
    std::string text;
};

// Decodes the packed buffer without changing it, so tests can check records before Flush empties
// them. The offset marks the end of the used bytes, not the allocated size.
std::vector<Record> Records()
{
    std::vector<Record> out;
    for (int32_t at = 0; at < DebugTexts::s_text_buffer_offset;) {
        const char* r = DebugTexts::s_text_buffer + at;
        // The casts make the three leading bytes signed on platforms where char is not. The text
        // follows them and ends at its terminator.
        out.push_back({int8_t(r[0]), int8_t(r[1]), int8_t(r[2]), std::string(r + 3)});
        // Four extra bytes are the three leading ones and the terminator: "plain 1" takes 7 + 4 =
        // 11.
        at += int32_t(out.back().text.size()) + 4;
    }
    return out;
}

// Lists slots in index order and shows a null slot as "<empty>", so holes stay visible in the
// comparisons.
std::vector<std::string> Globals()
{
    std::vector<std::string> out;
    for (int32_t i = 0; i < DebugTexts::s_global_buffers_count; ++i)
        out.push_back(DebugTexts::s_global_buffers[i] ? DebugTexts::s_global_buffers[i] : "<empty>");
    return out;
}

// DebugTexts keeps its data in static members, so it is destroyed on both sides of each test and
// nothing carries over.
class DebugTextsTest : public ::testing::Test {
protected:
    void SetUp() override { DebugTexts::Destroy(); }
    void TearDown() override { DebugTexts::Destroy(); }
};

TEST_F(DebugTextsTest, GlobalSlotsFillHolesGrowAndAreRemovedInPlace)
{
    DebugTexts::AddGlobal(0, "zero");
    // Writing to slot 2 grows the array to three and leaves slot 1 as a hole.
    DebugTexts::AddGlobal(2, "two %d", 2);
    EXPECT_EQ(Globals(), (std::vector<std::string>{"zero", "<empty>", "two 2"}));
    // Index -1 takes the first hole, slot 1 here. With no hole left, the next call appends at slot
    // 3.
    DebugTexts::AddGlobal(-1, "hole");
    DebugTexts::AddGlobal(-1, "appended");
    EXPECT_EQ(Globals(), (std::vector<std::string>{"zero", "hole", "two 2", "appended"}));

    DebugTexts::AddGlobal(5, "five");
    EXPECT_EQ(Globals(), (std::vector<std::string>{"zero", "hole", "two 2", "appended", "<empty>", "five"}));
    DebugTexts::AddGlobal(0, "replaced");
    // Removing outside the array does nothing, and -1 has no special meaning here. Removing slot 5
    // empties it, but the count stays at six.
    DebugTexts::RemoveGlobal(10);
    DebugTexts::RemoveGlobal(-1);
    DebugTexts::RemoveGlobal(5);
    EXPECT_EQ(Globals(), (std::vector<std::string>{"replaced", "hole", "two 2", "appended", "<empty>", "<empty>"}));

    // Below -1 and at or beyond the slot cap nothing happens.
    DebugTexts::AddGlobal(-2, "no");
    DebugTexts::AddGlobal(DebugTexts::kMaxGlobalSlots, "no");
    DebugTexts::AddGlobal(0x7FFFFFFF, "no");
    EXPECT_EQ(DebugTexts::s_global_buffers_count, 6);
}

TEST_F(DebugTextsTest, RecordsArePackedAndTheBufferIsKeptAcrossFrames)
{
    DebugTexts::Add("plain %d", 1);
    // The parameters come as column, scale and colour, while the record stores colour first. A
    // call without them gets column 0, scale 1 and colour 0.
    DebugTexts::Add(DebugTextsParams{30, 2, 4}, "%s", "value");
    const std::vector<Record> records = Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].text, "plain 1");
    EXPECT_EQ(records[0].column, 0);
    EXPECT_EQ(records[0].scale, 1);
    EXPECT_EQ(records[1].column, 30);
    EXPECT_EQ(records[1].scale, 2);
    EXPECT_EQ(records[1].color, 4);
    EXPECT_EQ(DebugTexts::s_text_buffer_offset, 11 + 9);
    EXPECT_EQ(DebugTexts::s_text_buffer_size, 1024);

    // A text longer than the formatting buffer is cut at 1023 characters; the buffer grows in
    // steps of 1024 bytes.
    const std::string longText(3000, 'x');
    DebugTexts::Add("%s", longText.c_str());
    EXPECT_EQ(Records().back().text.size(), 1023u);
    // 20 bytes were in use and the cut text needs 1023 + 4, so 1047 bytes no longer fit in 1024
    // and one more step is added.
    EXPECT_EQ(DebugTexts::s_text_buffer_size, 2048);

    DebugTexts::Flush();
    // Flush rewinds the offset but keeps the grown allocation for the next frame.
    EXPECT_EQ(DebugTexts::s_text_buffer_offset, 0);
    EXPECT_EQ(DebugTexts::s_text_buffer_size, 2048);
}

TEST_F(DebugTextsTest, AnEmptyFrameDrawsNothing)
{
    DebugDrawRecorder recorder;
    DebugTexts::Flush();
    EXPECT_TRUE(recorder.quads.empty());
    EXPECT_TRUE(recorder.texts.empty());
    // An emptied global slot draws nothing either.
    DebugTexts::AddGlobal(0, "gone");
    DebugTexts::RemoveGlobal(0);
    // The emptied slot still counts in the array, so the panel has to depend on the lines that are
    // really there, not on the slot count.
    DebugTexts::Flush();
    EXPECT_TRUE(recorder.quads.empty());
}

TEST_F(DebugTextsTest, FlushLaysOutThePanelGlobalLinesAndRecords)
{
    DebugDrawRecorder recorder(800);
    // Slot 0 stays empty. The line is still drawn at y = 48, so an empty slot takes no height.
    DebugTexts::AddGlobal(1, "global");
    DebugTexts::Add(DebugTextsParams{0, 1, 2}, "A");
    // Column 30 lies to the right of A's column, so B shares A's line at x = 10 + 30 x 5 = 160. C
    // returns to column 0 and starts a new line.
    DebugTexts::Add(DebugTextsParams{30, 1, 5}, "B");
    DebugTexts::Add(DebugTextsParams{0, 2, 0}, "C");
    DebugTexts::Flush();

    // Height: 48 + 14 (one global) + 14 (line A B) + 28 (line C at scale 2) = 104.
    ASSERT_EQ(recorder.quads.size(), 1u);
    const auto& panel = recorder.quads[0];
    // The panel leaves 7 at each side of the 800 wide screen and reaches 5 below the last line:
    // 104 + 5 = 109.
    const float expected[4][2] = {{7, 48}, {793, 48}, {793, 109}, {7, 109}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(panel.corners[i].x, expected[i][0]) << i;
        EXPECT_EQ(panel.corners[i].y, expected[i][1]) << i;
    }
    EXPECT_EQ(panel.color.a, 0.5f);
    EXPECT_EQ(panel.color.r, 0.0f);

    // Each text is drawn as two black copies, one up and left by 1 and one down and right by 1,
    // and then in its colour. The order matters, because the coloured copy must land on top.
    const struct {
        float x, y, scale;
        const char* text;
        COLOR color;
    } draws[] = {
        {9, 47, 1, "global", COLOR(0, 0, 0, 1)},   {11, 49, 1, "global", COLOR(0, 0, 0, 1)},
        {10, 48, 1, "global", COLOR(1, 1, 1, 1)},  {9, 61, 1, "A", COLOR(0, 0, 0, 1)},
        {11, 63, 1, "A", COLOR(0, 0, 0, 1)},       {10, 62, 1, "A", COLOR(1, 0, 0, 1)},
        {159, 61, 1, "B", COLOR(0, 0, 0, 1)},      {161, 63, 1, "B", COLOR(0, 0, 0, 1)},
        {160, 62, 1, "B", COLOR(0, 1, 0, 1)},      {9, 75, 2, "C", COLOR(0, 0, 0, 1)},
        {11, 77, 2, "C", COLOR(0, 0, 0, 1)},       {10, 76, 2, "C", COLOR(1, 1, 1, 1)},
    };
    ASSERT_EQ(recorder.texts.size(), std::size(draws));
    for (size_t i = 0; i < std::size(draws); ++i) {
        const auto& got = recorder.texts[i];
        EXPECT_EQ(got.text, draws[i].text) << i;
        EXPECT_EQ(got.x, draws[i].x) << i;
        EXPECT_EQ(got.y, draws[i].y) << i;
        EXPECT_EQ(got.scale, draws[i].scale) << i;
        EXPECT_EQ(got.color.r, draws[i].color.r) << i;
        EXPECT_EQ(got.color.g, draws[i].color.g) << i;
        EXPECT_EQ(got.color.b, draws[i].color.b) << i;
    }

    // Global lines stay for the next frame; the records are gone.
    recorder.Clear();
    DebugTexts::Flush();
    // Only the global line is left, drawn three times.
    EXPECT_EQ(recorder.texts.size(), 3u);
    ASSERT_EQ(recorder.quads.size(), 1u);
    EXPECT_EQ(recorder.quads[0].corners[2].y, 48 + 14 + 5);
}

// The runtime is a member, so it exists before SetUp and outlives TearDown. Initialize can
// therefore register the script global, and Destroy can remove it, while the script state is
// alive.
class DebugTextsScriptTest : public DebugTextsTest {
protected:
    void SetUp() override
    {
        // The base reset has to come first, since it calls Destroy and would undo the
        // registration.
        DebugTextsTest::SetUp();
        DebugTexts::Initialize();
    }
    ScriptRuntime runtime;
};

TEST_F(DebugTextsScriptTest, AddShowsNumbersAndTextsAndRefusesAnythingElse)
{
    ASSERT_NE(DebugTexts::s_instance, nullptr);
    EXPECT_EQ(runtime.Eval("debugtext:Add(0.5)"), "");
    EXPECT_EQ(runtime.Eval("debugtext:Add('speed', 3)"), "");
    // A second argument that is not a number is dropped and the text is shown alone. A bad first
    // argument is refused, as the cases below show.
    EXPECT_EQ(runtime.Eval("debugtext:Add('alone', {})"), "");
    EXPECT_EQ(runtime.Eval("debugtext:Add('%s%n%s')"), "");  // a text, never a format
    std::vector<std::string> texts;
    for (const Record& r : Records()) {
        texts.push_back(r.text);
        EXPECT_EQ(r.column, 0);
        EXPECT_EQ(r.scale, 1);
        EXPECT_EQ(r.color, 0);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"0.5000", "speed 3.0000", "alone", "%s%n%s"}));

    const std::string wrong = "error: DebugTexts:Add: Wrong parameter! Expected string or number!";
    // Covers no argument, a wrong type, nil, a wrong first argument with a good second, and one
    // argument too many.
    for (const char* call : {"debugtext:Add()", "debugtext:Add({})", "debugtext:Add(nil)", "debugtext:Add({}, 1)",
                             "debugtext:Add('a', 1, 2)"})
        EXPECT_EQ(runtime.Eval(call), wrong) << call;
}

TEST_F(DebugTextsScriptTest, AddGlobalTakesAnIndexAndATextOrNumber)
{
    EXPECT_EQ(runtime.Eval("debugtext:AddGlobal(0, 'slot zero')"), "");
    // Slot 2 is written before slot 1, so the next call fills the hole between them.
    EXPECT_EQ(runtime.Eval("debugtext:AddGlobal(2, 1.25)"), "");
    EXPECT_EQ(runtime.Eval("debugtext:AddGlobal(1, 'speed', 3)"), "");
    EXPECT_EQ(runtime.Eval("debugtext:AddGlobal(3, 'alone', true)"), "");
    // No hole is left, so -1 appends this text as slot 4. The format characters come through as
    // plain text.
    EXPECT_EQ(runtime.Eval("debugtext:AddGlobal(-1, '%n')"), "");
    EXPECT_EQ(Globals(), (std::vector<std::string>{"slot zero", "speed 3.0000", "1.2500", "alone", "%n"}));
    // An index that is not a whole number of the signed range names no slot.
    EXPECT_EQ(runtime.Eval("debugtext:AddGlobal(4294967296, 'cut') debugtext:AddGlobal(0.5, 'x', 1) "
                           "debugtext:AddGlobal(4294967297, 9)"),
              "");
    EXPECT_EQ(Globals(), (std::vector<std::string>{"slot zero", "speed 3.0000", "1.2500", "alone", "%n"}));

    const std::string integer = "error: DebugTexts:AddGlobal: Wrong parameter! Expected integer and string or number!";
    const std::string index = "error: DebugTexts:AddGlobal: Wrong parameter! Expected index and string or number!";
    // The wording depends on the number of arguments: a two-argument call with a wrong type says
    // "integer", while three arguments of a wrong type or a wrong count say "index".
    const struct {
        const char* call;
        const std::string& error;
    } cases[] = {
        {"debugtext:AddGlobal('text', 1)", integer}, {"debugtext:AddGlobal(0, {})", integer},
        {"debugtext:AddGlobal('x', 'a', 1)", index}, {"debugtext:AddGlobal(0, {}, 1)", index},
        {"debugtext:AddGlobal(0)", index},           {"debugtext:AddGlobal(0, 'a', 1, 2)", index},
    };
    for (const auto& c : cases) EXPECT_EQ(runtime.Eval(c.call), c.error) << c.call;
    // A refused call must leave no slot behind.
    EXPECT_EQ(Globals().size(), 5u);
}

TEST_F(DebugTextsScriptTest, DestroyRemovesTheGlobalAndKeptReferencesDie)
{
    // The script keeps its own reference, which outlives the removal of the global.
    EXPECT_EQ(runtime.Eval("kept = debugtext; return type(debugtext)"), "userdata");
    DebugTexts::Initialize();  // once only
    DebugTexts::AddGlobal(0, "line");
    DebugTexts::Destroy();
    EXPECT_EQ(DebugTexts::s_instance, nullptr);
    EXPECT_EQ(DebugTexts::s_global_buffers_count, 0);
    EXPECT_EQ(runtime.Eval("return debugtext"), "nil");
    // Searching from position 0 only tests the start of the text, so any error message is
    // accepted. The call has to raise an error and not reach the destroyed instance.
    EXPECT_EQ(runtime.Eval("kept:Add(1)").rfind("error: ", 0), 0u);
    // The failed call also left no record in the buffer.
    EXPECT_EQ(DebugTexts::s_text_buffer_offset, 0);
}

TEST_F(DebugTextsScriptTest, AScriptsMetatableOnTheGlobalTableNeverRunsWhenTheGlobalIsStoredOrCleared)
{
    int touched = 0;
    tvk::test::HideGlobalsBehindRaisingMetatable(runtime.state(), {"debugtext"}, &touched);
    // Clearing the global and then storing it again are checked separately, so a nonzero counter
    // shows which of the two ran the script's metatable.
    DebugTexts::Destroy();
    EXPECT_EQ(touched, 0);
    DebugTexts::Initialize();
    EXPECT_EQ(touched, 0);
    // rawget bypasses the metatable, so this check does not trigger the handlers itself.
    EXPECT_EQ(runtime.Eval("return type(rawget(_G, 'debugtext'))"), "userdata");
}

}  // namespace
