// Edit fields: the caret, the system prefix, the maximum and the markup that does not count,
// spaces, the "char" words of on-screen keyboards, password drawing, and typing through the GUI's
// key capture (the typed-character table with shift, Backspace, Escape, Enter and the minimum),
// with the manager's commands "edit", "keyboard_done" and "keyboard_back".
#include <gtest/gtest.h>

#include <string>

#include "foundation/StringUtils.h"
#include "gui/GuiButton.h"
#include "gui/GuiEdit.h"
#include "gui/GuiPage.h"
#include "support/GuiFixture.h"
#include "support/GuiWidgetPage.h"
#include "support/InputRig.h"

namespace {

using tvk::test::GuiFixture;
using tvk::test::InputRig;

// An edit whose text pointer is null reads as an empty string, so no comparison below builds a
// string from null.
std::string EditText(const GuiEdit& edit) { return edit.GetText().text ? ConvertString(edit.GetText().text.get()) : ""; }

// The constructor hands the rig's raw input pointer to the host, makes the test page current and
// lets ten frames pass before a test acts. The rig is declared before the GUI fixture and so is
// destroyed after it, which keeps the host's pointer valid for as long as the GUI lives.
class GuiEditTest : public ::testing::Test {
protected:
    GuiEditTest()
    {
        f.host.input = rig.input.get();
        page = f.AddPage(tvk::test::WidgetTestPage());
        edit = page->GetEdit("edit");
        f.gui->SetCurrentPage(page, false, true);
        Frame(10);
    }
    // The poll comes first, so that keys changed since the last frame are seen by the AdvanceTime
    // of this one. The Render at the end is what the checks on drawn text rely on.
    void Frame(int frames = 1)
    {
        for (int i = 0; i < frames; ++i) {
            rig.Poll();
            f.gui->AdvanceTime(1.0f / 30.0f);
            f.gui->Render();
        }
    }
    // Press and release take a frame each. The frame with the key up makes a repeated key, such as
    // the Backspaces below, a new press every time. Shift is left alone, so a caller can hold it
    // over several calls.
    void Type(SDL_Scancode key)
    {
        rig.Key(key, true);
        Frame();
        rig.Key(key, false);
        Frame();
    }
    InputRig rig;
    GuiFixture f;
    GuiPage* page = nullptr;
    GuiEdit* edit = nullptr;
};

TEST(GuiEdit, InsertAndRemoveKeepTheCaretThePrefixAndTheLimits)
{
    GuiFixture f;
    struct Case {
        const char* text;
        int32_t sys, max;
        const char* ops;  // characters to insert; '<' removes an ordinary character, '|' the caret
        const char* result;
        const char* answers;  // '1' accepted, '0' refused, one per operation
    };
    // The fourth letter is refused at a maximum of 3, while the caret takes no place in that count
    // and stays behind what is typed. A space is refused at the start and after another space,
    // even with the caret between the two. Removal stops at the system prefix: "P1X" with a prefix
    // of 2 gives up the X and then nothing more.
    const Case cases[] = {
        {"", 0, 3, "abcd", "abc", "1110"},
        {"", 0, 3, "|abcd", "abc|", "11110"},
        {"", 0, 15, " a  b", "a b", "01101"},
        {"", 0, 15, "|a  b", "a b|", "11101"},
        {"P1|", 2, 15, "<", "P1|", "0"},
        {"P1X|", 2, 15, "<", "P1|", "1"},
        {"P1X", 2, 15, "<<", "P1", "10"},
        {"ab|", 0, 15, "||", "ab", "01"},
        {"{BR}<FF0000>ab{}|", 0, 3, "cd", "{BR}<FF0000>ab{}c|", "10"},
    };
    for (const Case& c : cases) {
        GuiEdit edit;
        edit.SetCharCountSys(c.sys);
        edit.SetCharCountMax(c.max);
        edit.SetTextASCII(c.text, true);
        std::string answers;
        for (const char* op = c.ops; *op; ++op) {
            // A '|' removes the caret only when the operation before it was also '|'; a first '|'
            // is an insertion. For "ab|" with "||" the insertion is refused, as the caret is
            // already there, and the second '|' takes it away, hence "01". The test op > c.ops
            // keeps op[-1] from reading before the string.
            const bool ok = *op == '<' ? edit.RemoveChar(0) : *op == '|' && op > c.ops && op[-1] == '|' ? edit.RemoveChar('|')
                                                                                                           : edit.InsertChar(*op);
            answers += ok ? '1' : '0';
        }
        EXPECT_EQ(EditText(edit), c.result) << c.text << " " << c.ops;
        EXPECT_EQ(answers, c.answers) << c.text << " " << c.ops;
    }
}

TEST(GuiEdit, MarkupAndTheCaretDoNotCount)
{
    GuiFixture f;
    struct Case {
        const char* text;
        int32_t sys;
        int32_t count;
    };
    // Only complete markup is left out of the count: "{x" has no closing brace and counts 2, and
    // "<FF00>x" has four digits instead of six and counts all 7 characters. "P1abc|" is 6
    // characters less the caret and the prefix of 2, so 3. A text shorter than its prefix counts
    // 0, not a negative number.
    const Case cases[] = {
        {"abc|", 0, 3},         {"{BR}ab", 0, 2},       {"<FF0000>ab", 0, 2},     {"a{}b", 0, 2},
        {"{80FF0000}x", 0, 1},  {"{x", 0, 2},           {"<FF00>x", 0, 7},        {"ab<00FF00>", 0, 2},
        {"P1abc|", 2, 3},       {"P", 2, 0},            {"", 0, 0},
    };
    for (const Case& c : cases) {
        GuiEdit edit;
        edit.SetCharCountSys(c.sys);
        edit.SetTextASCII(c.text, true);
        EXPECT_EQ(edit.GetCharCountEx(), c.count) << c.text;
    }
}

// The text enters as an attribute, which accepts all 300 characters. The first edit cuts it to 255
// even though that edit is refused. The maximum of 50 does not shorten a text that is already
// longer, nor does it keep the caret out once one character has been removed.
TEST(GuiEdit, ALongTextIsCutToTheEditingBufferBeforeItIsEdited)
{
    GuiFixture f;
    GuiEdit edit;
    edit.SetCharCountMax(50);
    const std::string long_text(300, 'x');
    ASSERT_TRUE(edit.SetAttribute("text", long_text.c_str()));
    EXPECT_FALSE(edit.InsertChar('|')) << "the buffer is full";
    EXPECT_EQ(EditText(edit), std::string(255, 'x'));
    EXPECT_TRUE(edit.RemoveChar(0));
    EXPECT_TRUE(edit.InsertChar('|'));
    EXPECT_EQ(EditText(edit), std::string(254, 'x') + "|");
}

TEST_F(GuiEditTest, TheCharWordsOfAKeyboard)
{
    GuiPage* keyboard = f.AddPage(R"(<page name="keyboard" cursor="1">
        <button name="a" text=" a"/><button name="q" text=" q"/><button name="z" text=" z"/>
        <edit name="e" char_count_max="20"/>
    </page>)");
    f.gui->SetCurrentPage(keyboard, false, true);
    GuiEdit* e = keyboard->GetEdit("e");
    struct Case {
        const char* word;
        bool understood;
    };
    // The letters before "caps" go in as written, so "Z" is already a capital. After it "b" gives
    // "B", which "backspace" removes and the next "b" puts back. The return value says whether the
    // word is known, not whether the text changed.
    for (const Case& c : {Case{"a", true}, Case{"Z", true}, Case{"7", true}, Case{"-", true}, Case{"!", false},
                          Case{"space", true}, Case{"space", true}, Case{"caps", true}, Case{"b", true},
                          Case{"backspace", true}, Case{"b", true}, Case{"tab", false}})
        EXPECT_EQ(e->SetAttribute("char", c.word), c.understood) << c.word;
    EXPECT_EQ(EditText(*e), "aZ7- B") << "a second space is refused, yet the word was understood";
    char label[8] = {};
    keyboard->GetButton("q", false)->GetAttribute("text", label);
    EXPECT_STREQ(label, " Q") << "caps relabels the letter keys";
    e->SetAttribute("char", "caps");
    keyboard->GetButton("q", false)->GetAttribute("text", label);
    EXPECT_STREQ(label, " q") << "caps twice restores them";
}

TEST_F(GuiEditTest, PasswordModeDrawsStarsAndKeepsTheText)
{
    GuiEdit* e = page->GetEdit("edit");
    e->SetTextASCII("ab|", false);
    e->SetPasswordMode(true);
    // Drops what the fixture's ten frames drew, so the stars can only come from the next frame.
    f.canvas.ClearDraws();
    Frame();
    bool stars = false;
    // The two letters become stars and the caret is drawn as itself. One matching draw is enough,
    // since the page may draw other texts too.
    for (const auto& text : f.canvas.texts) stars |= text.text == u"**|";
    EXPECT_TRUE(stars);
    EXPECT_EQ(EditText(*e), "ab|");
}

TEST_F(GuiEditTest, TypingGoesThroughTheCaptureWithShiftBackspaceAndEnter)
{
    ASSERT_NE(edit, nullptr);
    // The command's value is the name of the edit. Starting the capture puts the caret behind the
    // text already there and turns the menu mouse off until the capture ends.
    ASSERT_TRUE(f.gui->SetAttribute("edit", "edit"));
    EXPECT_EQ(f.gui->GetCurrentEdit(), edit);
    EXPECT_EQ(EditText(*edit), "P1|");
    EXPECT_FALSE(f.gui->IsMenuMouseEnabled());
    EXPECT_FALSE(f.gui->SetAttribute("edit", "edit")) << "already the current edit";

    Type(SDL_SCANCODE_A);
    rig.Key(SDL_SCANCODE_LSHIFT, true);
    Frame();
    Type(SDL_SCANCODE_B);
    Type(SDL_SCANCODE_LEFTBRACKET);  // shifted: nothing
    Type(SDL_SCANCODE_1);            // shifted: "!"
    rig.Key(SDL_SCANCODE_LSHIFT, false);
    // Lets the GUI see Shift released before the next key is typed.
    Frame();
    EXPECT_EQ(EditText(*edit), "P1aB!|");
    Type(SDL_SCANCODE_BACKSPACE);
    Type(SDL_SCANCODE_BACKSPACE);
    Type(SDL_SCANCODE_BACKSPACE);
    EXPECT_EQ(EditText(*edit), "P1|");
    Type(SDL_SCANCODE_BACKSPACE);
    EXPECT_EQ(EditText(*edit), "P1|") << "the prefix stays";

    // One character after the prefix is too few for Enter: the edit stays current and no event
    // runs. Three more are taken, and the W is refused as the fifth.
    Type(SDL_SCANCODE_X);
    Type(SDL_SCANCODE_RETURN);
    EXPECT_EQ(f.gui->GetCurrentEdit(), edit) << "one character is below the minimum of 3";
    EXPECT_TRUE(f.host.trace.empty());
    Type(SDL_SCANCODE_Y);
    Type(SDL_SCANCODE_Z);
    Type(SDL_SCANCODE_Q);
    Type(SDL_SCANCODE_W);
    EXPECT_EQ(EditText(*edit), "P1xyzq|") << "at most 4";
    GuiButton* before = page->GetCurrentButton();
    Type(SDL_SCANCODE_RETURN);
    EXPECT_EQ(f.gui->GetCurrentEdit(), nullptr);
    // The event receives the prefix together with the typed characters, but not the caret.
    EXPECT_EQ(f.host.trace, std::vector<std::string>{"game named=P1xyzq"});
    EXPECT_EQ(page->GetCurrentButton(), before) << "the key did not also navigate the page";
    EXPECT_TRUE(f.gui->IsMenuMouseEnabled());
}

TEST_F(GuiEditTest, EscapeAndTheKeyboardCommandsEndTheCapture)
{
    f.gui->SetCurrentEdit(edit);
    Type(SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(f.gui->GetCurrentEdit(), nullptr);
    EXPECT_EQ(f.host.trace, std::vector<std::string>{"game cancelled=1"});
    EXPECT_EQ(EditText(*edit), "P1") << "the caret goes with the capture";

    // An on-screen keyboard page over the menu: done and back return to it.
    GuiPage* keyboard = f.AddPage(R"(<page name="keyboard" cursor="1"/>)");
    // The trace is compared as a whole list, so the entry left by Escape has to go before the next
    // round.
    f.host.trace.clear();
    f.gui->SetCurrentEdit(edit);
    f.gui->SetCurrentPage(keyboard, false, true);
    EXPECT_TRUE(f.gui->SetAttribute("keyboard_done", "Ray"));
    EXPECT_EQ(f.gui->GetCurrentPage(), page);
    // The word given with "keyboard_done" replaces the entire text, the prefix "P1" included.
    EXPECT_EQ(EditText(*edit), "Ray");
    EXPECT_FALSE(edit->GetText().safe) << "typed text is not safe";
    EXPECT_EQ(f.host.trace, std::vector<std::string>{"game named=Ray"});
    f.host.trace.clear();
    f.gui->SetCurrentEdit(edit);
    f.gui->SetCurrentPage(keyboard, false, true);
    EXPECT_TRUE(f.gui->SetAttribute("keyboard_back", ""));
    EXPECT_EQ(f.host.trace, std::vector<std::string>{"game cancelled=1"});
    EXPECT_FALSE(f.gui->SetAttribute("keyboard_back", "")) << "without a current edit";
    EXPECT_FALSE(f.gui->SetAttribute("edit", "nothing"));
}

// Unlike Escape, hiding the pages runs no cancelling step on the text: the edit is no longer
// current, but its caret stays where it was.
TEST_F(GuiEditTest, HidingEveryPageForgetsTheEditButLeavesTheCaptureHarmless)
{
    f.gui->SetCurrentEdit(edit);
    f.gui->HideVisiblePages();
    EXPECT_EQ(f.gui->GetCurrentEdit(), nullptr);
    Type(SDL_SCANCODE_A);
    EXPECT_EQ(EditText(*edit), "P1|") << "the capture finds no edit and types nothing";
}

}  // namespace
