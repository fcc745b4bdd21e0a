/*
 * Checks how definition text is read, edited and written back: sections opened by '#', command
 * lines split into a name and parameters, and parameters converted by type. The in-memory tests
 * parse a string and then step down through OpenSection or OpenNextSection, OpenNextCommand and
 * GetCommandParam, each working on what the call before it made current. The on-disk tests put a
 * file into fresh roots, change it through a DefFileObject and compare the resulting bytes.
 * Changes stay in memory until Close, so the written text is compared after that call.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "files/DefFileObject.h"
#include "support/FileRoots.h"
#include "support/TestSupport.h"

namespace {

// The length is passed along with the pointer, so a text may contain a zero byte. Callers go on
// using the object after a temporary text is gone, so it must not depend on the string staying
// alive.
DefFileObject FromText(const std::string& text)
{
    return DefFileObject("memory.def", text.data(), text.size());
}

// Sections and their command lines as read, "Name: line | line".
std::vector<std::string> Outline(DefFileObject& def)
{
    std::vector<std::string> outline;
    // Drops whatever section the caller had open, so that the walk starts at the first one.
    def.CloseCurrentSection();
    while (def.OpenNextSection()) {
        std::string entry = std::string(def.GetSectionName()) + ":";
        while (def.OpenNextCommand()) {
            entry += " " + std::string(def.GetCommandName());
            for (int i = 0; i < def.GetCommandParamCount(); ++i) {
                char param[256];
                def.GetCommandParam(DFO_STRING, i, param);
                // Parameters appear in brackets with '|' between them, as in "damage [10|20.5]". A
                // command without parameters shows its bare name, which keeps "k" apart from "k
                // []", a command with one empty parameter.
                entry += std::string(i == 0 ? " [" : "|") + param;
            }
            if (def.GetCommandParamCount() > 0) entry += "]";
        }
        outline.push_back(entry);
    }
    return outline;
}

// The tokens of one command line: the name, then the parameters.
std::vector<std::string> Tokens(const std::string& line)
{
    DefFileObject def = FromText("#S\n" + line + "\n");
    std::vector<std::string> tokens;
    // A line that yields no command gives an empty list, so the caller's comparison reports it
    // together with the line.
    if (!def.OpenSection("S") || !def.OpenNextCommand()) return tokens;
    tokens.push_back(def.GetCommandName());
    for (int i = 0; i < def.GetCommandParamCount(); ++i) {
        char param[256];
        EXPECT_TRUE(def.GetCommandParam(DFO_STRING, i, param));
        tokens.push_back(param);
    }
    return tokens;
}

using Strings = std::vector<std::string>;

}  // namespace

TEST(DefFileReading, SectionsCollectTheirCommandsUntilTheClosingBrace)
{
    struct Case {
        std::string text;
        Strings outline;
    };
    // In the first case '}' ends A, so "y = 2" belongs to no section and is dropped, while B works
    // without braces. A lone '#' opens a section with an empty name. The last text is 19
    // characters long, so the length 20 takes in the literal's own terminator too; the zero after
    // "x = 1" hides the rest of that line only, and "y" is still read.
    const Case cases[] = {
        {"#A\nx = 1\n}\ny = 2\n#B\nz = 3\n", {"A: x [1]", "B: z [3]"}},
        {"x = 0\n#A\n{\n  // a comment\n\t\tx = 1;   \r\n\n/ also ignored\n}\n", {"A: x [1]"}},
        {"  #Weapon\r\n{\r\ndamage = 10, 20.5;\r\n}\r\n#weapon\r\nrange=3\r\n", {"Weapon: damage [10|20.5]", "weapon: range [3]"}},
        {"#Empty\n}\n#\n{\nk\n", {"Empty:", ": k"}},
        {"", {}},
        {"no sections at all\n", {}},
        {"#A\nlast line without line feed", {"A: last line without line feed"}},
        {std::string("#A\nx = 1\0 hidden\ny\n", 20), {"A: x [1] y"}},
    };
    for (const Case& c : cases) {
        DefFileObject def = FromText(c.text);
        EXPECT_EQ(Outline(def), c.outline) << c.text;
        // Text without a section leaves the object invalid. A newly created writable file differs:
        // it is valid with no sections at all.
        EXPECT_EQ(def.IsValid(), !c.outline.empty()) << c.text;
    }
}

TEST(DefFileReading, CommandLinesSplitIntoTokens)
{
    struct Case {
        const char* line;
        Strings tokens;
    };
    // A ',' ends a token even when nothing precedes it, so "1,,f" has an empty middle parameter,
    // whereas runs of '=' and ';' are skipped and "q = ;;==;" has none. Blanks inside a token stay
    // and those at its end go, so "c d ;" gives "c d". Quotes and parentheses are removed and
    // protect the delimiters inside them. A tab alone starts a token and is then trimmed away,
    // which leaves an empty one.
    const Case cases[] = {
        {"damage = 10, 20.5;", {"damage", "10", "20.5"}},
        {"name, \"two words\", (255,128,0)", {"name", "two words", "255,128,0"}},
        {"name = \"two words\", (255,128,0)", {"name", "two words", "255,128,0"}},
        {"speed = 1.5;", {"speed", "1.5"}},
        {"x = 1,,f;", {"x", "1", "", "f"}},
        {"x = ", {"x"}},
        {"flag", {"flag"}},
        {"a b = c d ; e", {"a b", "c d", "e"}},
        {"q = \"a;b=c\" , d", {"q", "a;b=c", "", "d"}},   // a ',' after blanks behind a quote: empty token
        {"q = 'x, y',z", {"q", "x, y", "z"}},
        {"q = \"x,  \"", {"q", "x, "}},                    // a blank right after ',' stays
        {"q = \"open", {"q", "open"}},                     // an unclosed quote runs to the end
        {"q = a\t, b", {"q", "a", "b"}},
        {"q = ;;==;", {"q"}},
        {"q = \t;x", {"q", "", "x"}},                      // tabs are not skipped between tokens
    };
    for (const Case& c : cases) EXPECT_EQ(Tokens(c.line), c.tokens) << c.line;
}

TEST(DefFileReading, ParametersConvertByType)
{
    // The parenthesized pair counts as one parameter, number 8, which puts "1,2,3,4,5" at 9 to 13,
    // "x" at 14 and the quoted text at 15.
    DefFileObject def = FromText("#S\nv = 42, -7.25, On, yes, TRUE, 1, ABCD, 70000, (10, 20), 1,2,3,4,5, x, \"hi there\"\n");
    ASSERT_TRUE(def.OpenSection("s"));
    ASSERT_TRUE(def.OpenNextCommand());
    ASSERT_EQ(def.GetCommandParamCount(), 16);

    int32_t i = 0;
    EXPECT_TRUE(def.GetCommandParam(DFO_INT, 0, i));
    EXPECT_EQ(i, 42);
    float f = 0;
    EXPECT_TRUE(def.GetCommandParam(DFO_FLOAT, 1, f));
    EXPECT_EQ(f, -7.25f);
    for (int index : {2, 3, 4, 5}) {
        // Starts at 7, so both 0 and 1 prove that the variable was written. The words On, yes and
        // TRUE read as true in any of these spellings, but the digit "1" at index 5 reads as
        // false.
        uint8_t b = 7;
        EXPECT_TRUE(def.GetCommandParam(DFO_BOOL, index, b));
        EXPECT_EQ(b, index == 5 ? 0 : 1) << index;
    }
    uint32_t hex = 0;
    EXPECT_TRUE(def.GetCommandParam(DFO_HEX, 6, hex));
    EXPECT_EQ(hex, 0xABCDu);
    hex = 5;
    EXPECT_TRUE(def.GetCommandParam(DFO_HEX, 14, hex));  // "x" is no hex number: unchanged
    EXPECT_EQ(hex, 5u);
    int16_t s = 0;
    EXPECT_TRUE(def.GetCommandParam(DFO_SHORT, 7, s));
    // Only the low 16 bits are kept: 70000 - 65536 = 4464.
    EXPECT_EQ(s, int16_t(70000));
    uint8_t color[4] = {};
    EXPECT_TRUE(def.GetCommandParam(DFO_COLOR, 8, color));
    // Components missing from the text become 255. The second read reuses the array, so the old 20
    // turning into 255 shows that all four bytes are set again.
    EXPECT_EQ(std::vector<uint8_t>(color, color + 4), (std::vector<uint8_t>{10, 20, 255, 255}));
    EXPECT_TRUE(def.GetCommandParam(DFO_COLOR, 9, color));  // "1" alone
    EXPECT_EQ(std::vector<uint8_t>(color, color + 4), (std::vector<uint8_t>{1, 255, 255, 255}));
    char text[16];
    EXPECT_TRUE(def.GetCommandParam(DFO_STRING, 15, text));
    EXPECT_STREQ(text, "hi there");
    // An unknown type still returns true when the parameter exists, though nothing is stored. As
    // with the unreadable hex number, true does not prove that the variable changed.
    int32_t untouched = 3;
    EXPECT_TRUE(def.GetCommandParam(DFO_ParamType(17), 0, untouched));
    EXPECT_EQ(untouched, 3);
}

TEST(DefFileReading, MissingParametersAndSmallBuffersReadNothing)
{
    DefFileObject def = FromText("#S\nspeed = 1.5;\nname = \"a rather long name\"\n");
    ASSERT_TRUE(def.OpenSection("S"));
    ASSERT_TRUE(def.OpenNextCommand());
    float f = 0;
    EXPECT_TRUE(def.GetCommandParam(DFO_FLOAT, 0, f));
    EXPECT_EQ(f, 1.5f);
    int32_t i = 9;
    EXPECT_FALSE(def.GetCommandParam(DFO_INT, 1, i));
    EXPECT_FALSE(def.GetCommandParam(DFO_INT, -1, i));
    EXPECT_EQ(i, 9);
    // A failed string read empties the buffer, while the failed integer reads above leave their
    // variable alone. The initial "junk" makes that visible.
    char text[8] = "junk";
    EXPECT_FALSE(def.GetCommandParam(DFO_STRING, 1, text));
    EXPECT_STREQ(text, "");
    // A variable smaller than its type is refused.
    uint8_t byte = 4;
    EXPECT_FALSE(def.GetCommandParam(DFO_FLOAT, 0, &byte, 1));
    EXPECT_EQ(byte, 4);

    ASSERT_TRUE(def.OpenNextCommand());
    std::strcpy(text, "junk");
    EXPECT_FALSE(def.GetCommandParam(DFO_STRING, 0, text));  // 18 characters into 8 bytes
    EXPECT_STREQ(text, "");
    // The name has 18 characters and needs a 19th byte for its terminator, so 19 bytes are just
    // enough and 18 are refused rather than filled with a cut text.
    char exact[19];
    EXPECT_TRUE(def.GetCommandParam(DFO_STRING, 0, exact));
    EXPECT_STREQ(exact, "a rather long name");
    char oneShort[18];
    EXPECT_FALSE(def.GetCommandParam(DFO_STRING, 0, oneShort));

    // Running past the last command leaves none current, so the count and name no longer describe
    // the previous one.
    EXPECT_FALSE(def.OpenNextCommand());
    EXPECT_EQ(def.GetCommandParamCount(), 0);
    EXPECT_STREQ(def.GetCommandName(), "");
}

TEST(DefFileReading, OverlongLinesAreIgnoredWhole)
{
    // "k = " takes four characters, so this line is exactly kMaxLineLength long and is kept; the
    // next is one character longer and is dropped. The section line, with its '#', is also one too
    // long. As it opens no section, "m = 1" is added to S.
    const std::string longest(DefFileObject::kMaxLineLength - 4, 'a');
    const std::string tooLong(DefFileObject::kMaxLineLength - 3, 'b');
    const std::string tooLongSection(DefFileObject::kMaxLineLength, 'c');
    DefFileObject def = FromText("#S\nk = " + longest + "\nk = " + tooLong + "\n#" + tooLongSection + "\nm = 1\n");
    ASSERT_EQ(def.GetSectionCount(), 1);
    ASSERT_TRUE(def.OpenSection("S"));
    EXPECT_EQ(def.GetCommandCount(), 2);  // the long line kept, the longer one dropped, and so m
    ASSERT_TRUE(def.OpenNextCommand());
    char value[DefFileObject::kMaxLineLength];
    ASSERT_TRUE(def.GetCommandParam(DFO_STRING, 0, value));
    EXPECT_EQ(std::string(value), longest);
    ASSERT_TRUE(def.OpenNextCommand());
    EXPECT_STREQ(def.GetCommandName(), "m");
}

TEST(DefFileReading, SectionNavigation)
{
    // Names are compared without regard to case, so "A" and "a" count as repeats. OpenSection
    // reaches only the first of them; the other can be reached by stepping with OpenNextSection.
    DefFileObject def = FromText("#A\na\n#B\nb1\nb2\n#a\nc\n");
    EXPECT_EQ(def.GetSectionCount(), 3);
    // Loading opens no section, so there are no commands to count or step through until one is
    // opened.
    EXPECT_EQ(def.GetCommandCount(), 0);
    EXPECT_FALSE(def.OpenNextCommand());
    EXPECT_TRUE(def.OpenSection("b"));
    EXPECT_EQ(def.GetCommandCount(), 2);
    EXPECT_FALSE(def.OpenSection("C"));
    EXPECT_STREQ(def.GetSectionName(), "B");  // a failed open keeps the current section
    EXPECT_TRUE(def.OpenSection("a"));
    EXPECT_STREQ(def.GetSectionName(), "A");  // the first of a repeated name
    EXPECT_TRUE(def.OpenNextSection());
    EXPECT_TRUE(def.OpenNextSection());
    EXPECT_STREQ(def.GetSectionName(), "a");
    EXPECT_FALSE(def.OpenNextSection());
    def.CloseCurrentSection();
    EXPECT_STREQ(def.GetSectionName(), "");
    EXPECT_FALSE(def.OpenNextCommand());
}

// ---------------------------------------------------------------------------------------------
// Files on disk

// Definition files in the user root of fresh roots (where writable files are written).
class DefFileOnDisk : public ::testing::Test {
protected:
    // Line ends come back as stored, so the expected texts below spell out "\r\n".
    std::string FileText(const tvk::test::TempDir& root, const char* name) const
    {
        const std::vector<uint8_t> bytes = tvk::test::ReadWholeFile(root.path() / name);
        return std::string(bytes.begin(), bytes.end());
    }
    std::string FileText(const char* name) const { return FileText(m_roots.user(), name); }
    void Write(const char* name, const std::string& text) const { m_roots.user().write(name, text); }

    tvk::test::FileRoots m_roots;
};

TEST_F(DefFileOnDisk, AWritableFileIsRewrittenAndReadsBackTheSame)
{
    const std::string original =
        "// settings\n#Game\n{\n  speed = 1.5;\n  name = \"two words\", (255,128,0)\n}\nstray = 1\n#Net\n{\nport = 7777\n}\n";
    Write("settings.def", original);
    {
        DefFileObject def("settings.def", true);
        ASSERT_TRUE(def.IsValid());
        EXPECT_EQ(def.getFileSize(), original.size());
        int32_t players = 8;
        ASSERT_TRUE(def.CreateCommandParam("Net", "players", DFO_INT, 0, &players));
        ASSERT_TRUE(def.CreateSection("Extra"));
        EXPECT_EQ(FileText("settings.def"), original);  // nothing is written before Close
        def.Close();
        EXPECT_FALSE(def.IsValid());
    }
    // The file is rebuilt from the parsed sections, so the comment and the stray line outside a
    // section are gone, and each command gets one tab and a CRLF. Untouched lines keep their own
    // text: "port = 7777" still lacks the ';' that the generated "players = 8;" has.
    const std::string expected =
        "#Game\r\n{\r\n\tspeed = 1.5;\r\n\tname = \"two words\", (255,128,0)\r\n}\r\n"
        "\r\n#Net\r\n{\r\n\tport = 7777\r\n\tplayers = 8;\r\n}\r\n"
        "\r\n#Extra\r\n{\r\n}\r\n";
    EXPECT_EQ(FileText("settings.def"), expected);

    DefFileObject original_def = FromText(original);
    DefFileObject rewritten("settings.def", false);
    Strings expectedOutline = Outline(original_def);
    // Net is the second section of the original, and the new parameter is expected at its end.
    expectedOutline[1] += " players [8]";
    expectedOutline.push_back("Extra:");
    EXPECT_EQ(Outline(rewritten), expectedOutline);

    // Reopened writable and closed without changes, the file stays as it is.
    DefFileObject again("settings.def", true);
    again.Close();
    EXPECT_EQ(FileText("settings.def"), expected);
}

TEST_F(DefFileOnDisk, ChangesAreLostWithoutCloseAndNeverWrittenForReadOnlyFiles)
{
    const std::string text = "#S\nx = 1\n";
    Write("a.def", text);
    const int32_t two = 2;
    {
        // Leaves the scope without Close, so destruction alone must not write the change.
        DefFileObject def("a.def", true);
        ASSERT_TRUE(def.CreateCommandParam("S", "x", DFO_INT, 0, &two));
    }
    EXPECT_EQ(FileText("a.def"), text);
    {
        DefFileObject def("a.def", false);
        EXPECT_FALSE(def.CreateSection("T"));
        // Section T does not exist, so adding the command would mean creating it, which a
        // read-only file refuses just as it does CreateSection.
        EXPECT_FALSE(def.CreateCommandParam("T", "x", DFO_INT, 0, &two));
        // An existing section of a read-only file changes in memory only.
        ASSERT_TRUE(def.CreateCommandParam("S", "x", DFO_INT, 0, &two));
        ASSERT_TRUE(def.OpenSection("S"));
        ASSERT_TRUE(def.OpenNextCommand());
        int32_t x = 0;
        EXPECT_TRUE(def.GetCommandParam(DFO_INT, 0, x));
        EXPECT_EQ(x, 2);
        def.Close();
    }
    EXPECT_EQ(FileText("a.def"), text);
}

TEST_F(DefFileOnDisk, MissingFiles)
{
    DefFileObject readOnly("missing.def", false);
    EXPECT_FALSE(readOnly.IsValid());
    EXPECT_EQ(readOnly.GetSectionCount(), 0);
    EXPECT_FALSE(readOnly.OpenNextSection());

    // A writable file is created when missing.
    DefFileObject writable("created.def", true);
    EXPECT_TRUE(writable.IsValid());
    EXPECT_EQ(writable.GetSectionCount(), 0);
    const int32_t one = 1;
    // The missing section is created along with the command, so no CreateSection call is needed
    // first.
    ASSERT_TRUE(writable.CreateCommandParam("New", "k", DFO_INT, 0, &one));
    writable.Close();
    EXPECT_EQ(FileText("created.def"), "#New\r\n{\r\n\tk = 1;\r\n}\r\n");
}

TEST_F(DefFileOnDisk, AWritableGameDataFileIsCopiedWithItsChangesIntoTheUserRoot)
{
    const std::string original = "#Game\nspeed = 1.5;\nlives = 3\n";
    m_roots.data().write("scripts/game.def", original);
    // The folder has to exist in the user root beforehand, since writing does not create it; the
    // "nowhere" file at the end shows the failure.
    std::filesystem::create_directories(m_roots.user().path() / "scripts");

    // The given path differs from the stored one in case and in its separator, and still finds the
    // game data file.
    DefFileObject def("Scripts\\GAME.def", true);
    ASSERT_TRUE(def.IsValid());
    EXPECT_EQ(def.GetSectionCount(), 1);
    const int32_t lives = 5;
    ASSERT_TRUE(def.CreateCommandParam("Game", "lives", DFO_INT, 0, &lives));
    EXPECT_TRUE(def.Close());
    EXPECT_FALSE(def.IsValid());
    EXPECT_EQ(FileText(m_roots.data(), "scripts/game.def"), original);
    // The path resolves to the existing "scripts" folder, but the file name keeps the spelling
    // given by the caller.
    EXPECT_EQ(FileText("scripts/GAME.def"), "#Game\r\n{\r\n\tspeed = 1.5;\r\n\tlives = 5;\r\n}\r\n");

    // A file whose folder cannot be found is not written, and Close says so.
    DefFileObject lost("nowhere/x.def", true);
    // The edit succeeds because it only touches memory. The missing folder comes to light in
    // Close, so its result must be checked to know that the changes were kept.
    ASSERT_TRUE(lost.CreateCommandParam("S", "k", DFO_INT, 0, &lives));
    EXPECT_FALSE(lost.Close());
    EXPECT_FALSE(std::filesystem::exists(m_roots.user().path() / "nowhere"));
}

TEST_F(DefFileOnDisk, DeleteSectionKeepsTheCurrentSection)
{
    Write("d.def", std::string("#A\na\n#B\nb\n#C\nc\n"));
    DefFileObject def("d.def", true);
    // C is the third section. Deleting A moves it to second place, so the object must go on
    // referring to C itself and not to whatever now stands third.
    ASSERT_TRUE(def.OpenSection("C"));
    EXPECT_FALSE(def.DeleteSection("C"));  // the current section stays
    EXPECT_FALSE(def.DeleteSection("Z"));
    EXPECT_TRUE(def.DeleteSection("a"));
    EXPECT_STREQ(def.GetSectionName(), "C");
    ASSERT_TRUE(def.OpenNextCommand());
    EXPECT_STREQ(def.GetCommandName(), "c");
    def.Close();
    EXPECT_EQ(FileText("d.def"), "#B\r\n{\r\n\tb\r\n}\r\n\r\n#C\r\n{\r\n\tc\r\n}\r\n");
}

TEST_F(DefFileOnDisk, RebuiltLinesLongerThanTheLimitAreRefused)
{
    Write("l.def", std::string("#S\nx = 1\n"));
    DefFileObject def("l.def", true);
    // The rebuilt line is "x = ", the text and ";", which makes 4 + (limit - 7) + 1 = limit - 2
    // characters, so it fits. The second text alone already reaches the limit.
    const std::string fits(DefFileObject::kMaxCommandLineLength - 7, 'v');   // "x = " + text + ";" + ...
    EXPECT_TRUE(def.CreateCommandParam("S", "x", DFO_STRING, 0, fits.c_str()));
    const std::string tooLong(DefFileObject::kMaxCommandLineLength, 'v');
    EXPECT_FALSE(def.CreateCommandParam("S", "x", DFO_STRING, 0, tooLong.c_str()));
    ASSERT_TRUE(def.OpenSection("S"));
    ASSERT_TRUE(def.OpenNextCommand());
    std::vector<char> value(DefFileObject::kMaxCommandLineLength + 1);
    // A pointer carries no array size, so the buffer size is passed explicitly. The value read is
    // still the first one, because the refused edit leaves the command as it was.
    ASSERT_TRUE(def.GetCommandParam(DFO_STRING, 0, value.data(), int(value.size())));
    EXPECT_EQ(std::string(value.data()), fits);
}

TEST_F(DefFileOnDisk, CreateCommandParamRewritesOrAppendsTheCommand)
{
    struct Case {
        const char* text;
        const char* command;
        int index;
        const char* lines;   // the section's command lines as written afterwards
    };
    // An index past the end fills the gap with empty parameters: setting number 2 after "x = 1"
    // gives "1,,2.5". Only the first matching command changes, and its name takes the caller's
    // spelling, so "X" becomes "x". Kept parameters lose quotes they do not need, as "two words"
    // does, but " b" keeps them because its leading blank would be skipped, and "(c" because its
    // parenthesis would open a group.
    const Case cases[] = {
        {"#S\n", "x", 2, "\tx = ,,2.5;\r\n"},
        {"#S\nx = 1\n", "x", 2, "\tx = 1,,2.5;\r\n"},
        {"#S\nx\n", "x", 1, "\tx = ,2.5;\r\n"},
        {"#S\nX = 1, 2, 3\n", "x", 0, "\tx = 2.5,2,3;\r\n"},
        {"#S\ny = 0\nx = \"two words\", 7\nx = 9\n", "x", 1, "\ty = 0\r\n\tx = two words,2.5;\r\n\tx = 9\r\n"},
        // A kept parameter that would read back differently keeps delimiters.
        {"#S\nx = (255,128,0), 1\n", "x", 1, "\tx = \"255,128,0\",2.5;\r\n"},
        {"#S\nx = \"a\", ' b', \"(c\"\n", "x", 3, "\tx = a,\" b\",\"(c\",2.5;\r\n"},
    };
    const float value = 2.5f;
    for (const Case& c : cases) {
        Write("c.def", std::string(c.text));
        DefFileObject def("c.def", true);
        ASSERT_TRUE(def.CreateCommandParam("S", c.command, DFO_FLOAT, c.index, &value)) << c.text;
        def.Close();
        EXPECT_EQ(FileText("c.def"), std::string("#S\r\n{\r\n") + c.lines + "}\r\n") << c.text;
    }
}

TEST_F(DefFileOnDisk, ValuesAreFormattedByType)
{
    struct Case {
        DFO_ParamType type;
        std::vector<uint8_t> value;
        const char* expected;   // the parameter as read back (null: none)
        const char* line;       // the command line written
    };
    // Copies a value's bytes, so that one table can hold values of different types and hand each
    // over by address.
    auto bytesOf = [](auto v) {
        std::vector<uint8_t> b(sizeof v);
        std::memcpy(b.data(), &v, sizeof v);
        return b;
    };
    // Includes the terminator, because CreateCommandParam gets only a pointer here and no length.
    auto textOf = [](const char* s) { return std::vector<uint8_t>(s, s + std::strlen(s) + 1); };
    // Floats are written with five significant digits, so 123456 becomes 1.2346e+05 and loses
    // precision. For a bool, 1 gives "True" and 2 gives "False". A short is written unsigned, so
    // -1 appears as 65535. New strings are quoted when they hold a blank or a comma, and in single
    // quotes when they contain double ones. A color produces no text, although the call still
    // returns true.
    const Case cases[] = {
        {DFO_INT, bytesOf(int32_t(-12)), "-12", "v = -12;"},
        {DFO_FLOAT, bytesOf(1.0f / 3.0f), "0.33333", "v = 0.33333;"},
        {DFO_FLOAT, bytesOf(123456.0f), "1.2346e+05", "v = 1.2346e+05;"},
        {DFO_BOOL, {1}, "True", "v = True;"},
        {DFO_BOOL, {2}, "False", "v = False;"},
        {DFO_SHORT, bytesOf(int16_t(-1)), "65535", "v = 65535;"},
        {DFO_HEX, bytesOf(uint32_t(0xBEEF)), "beef", "v = beef;"},
        {DFO_STRING, textOf("plain"), "plain", "v = plain;"},
        {DFO_STRING, textOf("two words"), "two words", "v = \"two words\";"},
        {DFO_STRING, textOf("a,b"), "a,b", "v = \"a,b\";"},
        {DFO_STRING, textOf("say \"hi\""), "say \"hi\"", "v = 'say \"hi\"';"},
        {DFO_COLOR, {1, 2, 3, 4}, nullptr, "v = ;"},
    };
    for (const Case& c : cases) {
        Write("values.def", std::string("#S\n"));
        {
            DefFileObject def("values.def", true);
            ASSERT_TRUE(def.CreateCommandParam("S", "v", c.type, 0, c.value.data()));
            def.Close();
        }
        const std::vector<uint8_t> bytes = tvk::test::ReadWholeFile(m_roots.user().path() / "values.def");
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), std::string("#S\r\n{\r\n\t") + c.line + "\r\n}\r\n") << c.line;
        DefFileObject back("values.def", false);
        ASSERT_TRUE(back.OpenSection("S"));
        ASSERT_TRUE(back.OpenNextCommand());
        char text[64];
        EXPECT_EQ(back.GetCommandParam(DFO_STRING, 0, text), c.expected != nullptr) << c.line;
        // Where no parameter is expected, the failed read has emptied the buffer, so comparing
        // with "" is valid.
        EXPECT_STREQ(text, c.expected ? c.expected : "");
    }
}
