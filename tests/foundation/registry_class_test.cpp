/*
 * Checks a registry kept in a text file, where keys become bracketed sections and values become
 * name=data lines in registry.ini below the user root. The fixture points that root at a temporary
 * folder, so a test can plant a file, drive RegistryClass on it and compare the resulting text.
 * Writable and read-only opens, damaged input and files that cannot be read or made are covered in
 * turn. The closing test calls the parser and the formatter directly, without a file or the
 * fixture.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/RegistryClass.h"
#include "platform/Roots.h"
#include "support/TestSupport.h"

namespace {

using tvk::test::TempDir;
namespace fs = std::filesystem;

constexpr const char* kKey = "SOFTWARE\\Quendrel\\Tarnmire";

class RegistryTest : public testing::Test {
protected:
    // The root has to be in place before a test opens a key, because the registry file is looked
    // for below it. gtest builds a new fixture for each test, so a test starts with a folder of
    // its own and no registry.ini.
    void SetUp() override { tvk::platform::SetUserRoot(m_root.path().string()); }
    void TearDown() override { tvk::platform::SetUserRoot(""); }

    fs::path File() const { return m_root.path() / "registry.ini"; }
    std::string Text() const
    {
        const std::vector<uint8_t> bytes = tvk::test::ReadWholeFile(File());
        return std::string(bytes.begin(), bytes.end());
    }

    // Destroyed with the fixture, after TearDown has moved the root elsewhere, so the root never
    // names a folder that is already gone.
    TempDir m_root;
};

TEST_F(RegistryTest, TypedValuesRoundTripThroughTheFile)
{
    // The data and read columns differ just for Folder: a string ends at its first zero, so the x
    // behind it is lost. The line column shows how the form is chosen: a REG_DWORD of 2 bytes does
    // not fit dword: and falls back to hex(4), and a string with a line break falls back to
    // hex(1), since a quoted value has to stay on one line.
    const struct {
        const char* name;
        uint32_t type;
        std::vector<uint8_t> data;  // as written
        std::vector<uint8_t> read;  // as read back
        const char* line;
    } cases[] = {
        {"Language", REG_DWORD, {0x2A, 0, 0, 0}, {0x2A, 0, 0, 0}, "Language=dword:0000002a"},
        {"Big", REG_DWORD, {0xEF, 0xBE, 0xAD, 0xDE}, {0xEF, 0xBE, 0xAD, 0xDE}, "Big=dword:deadbeef"},
        {"Folder", REG_SZ, {'e', '"', '\\', 'n', 0, 'x'}, {'e', '"', '\\', 'n', 0}, "Folder=\"e\\\"\\\\n\""},
        {"Blob", REG_BINARY, {1, 0xFF, 0}, {1, 0xFF, 0}, "Blob=hex:01,ff,00"},
        {"Empty", REG_BINARY, {}, {}, "Empty=hex:"},
        {"Odd", 7, {'a', 0, 0}, {'a', 0, 0}, "Odd=hex(7):61,00,00"},
        {"ShortNumber", REG_DWORD, {1, 2}, {1, 2}, "ShortNumber=hex(4):01,02"},
        {"Lines", REG_SZ, {'a', '\n', 'b', 0}, {'a', '\n', 'b', 0}, "Lines=hex(1):61,0a,62,00"},
    };
    {
        // The inner scope destroys the writer before the file is examined and the reader opens the
        // key.
        RegistryClass registry;
        ASSERT_TRUE(registry.CreateKey(HKEY_LOCAL_MACHINE, kKey, nullptr));
        for (const auto& c : cases) {
            EXPECT_TRUE(registry.SetValue(c.name, c.type, c.data.data(), uint32_t(c.data.size()))) << c.name;
        }
    }
    const std::string text = Text();
    // With start position 0, rfind can match nowhere but at the front, so this tests that the file
    // begins with the section header.
    EXPECT_EQ(text.rfind("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quendrel\\Tarnmire]\n", 0), 0u) << text;
    RegistryClass reader;
    ASSERT_TRUE(reader.OpenKey(HKEY_LOCAL_MACHINE, "software\\QUENDREL\\tarnmire", nullptr)) << "names ignore case";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(text.find(std::string(c.line) + "\n"), std::string::npos) << text;
        uint8_t buffer[16] = {};
        uint32_t type = 99;
        const uint32_t read = reader.QueryValue(c.name, buffer, sizeof(buffer), &type);
        EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + read), c.read);
        // Empty reads 0 bytes, the same count a missing value gives, so its type is not compared.
        if (!c.read.empty()) {
            EXPECT_EQ(type, c.type);
        }
    }
}

TEST_F(RegistryTest, AMissingKeyIsCreatedAndAMissingValueReadsNothing)
{
    RegistryClass registry;
    HKEY key = nullptr;
    ASSERT_TRUE(registry.CreateKey(HKEY_LOCAL_MACHINE, kKey, &key));
    EXPECT_NE(key, nullptr);
    // The header is in the file while the key is still open: creating a key writes at once and
    // does not wait for CloseKey.
    EXPECT_EQ(Text(), "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quendrel\\Tarnmire]\n");
    uint32_t language = 7;
    EXPECT_EQ(registry.QueryValue("Language", &language, sizeof(language), nullptr), 0u);
    EXPECT_EQ(language, 7u) << "the setting keeps its value";

    ASSERT_TRUE(registry.SetValue("Language", REG_DWORD, "\x01\x00\x00\x00", 4));
    uint8_t small[2];
    EXPECT_EQ(registry.QueryValue("Language", small, sizeof(small), nullptr), 0u) << "larger than the buffer";

    // A second open closes the first key and works on the new one.
    ASSERT_TRUE(registry.CreateKey(HKEY_CURRENT_USER, "Other", nullptr));
    // Other holds no Language, so a value here would mean that the first key was still in use.
    EXPECT_EQ(registry.QueryValue("Language", &language, sizeof(language), nullptr), 0u);
    ASSERT_TRUE(registry.CreateKey(HKEY_LOCAL_MACHINE, kKey, nullptr));
    EXPECT_EQ(registry.QueryValue("Language", &language, sizeof(language), nullptr), 4u);
    EXPECT_EQ(language, 1u);
    registry.CloseKey();
    EXPECT_FALSE(registry.IsOpen());
    EXPECT_EQ(registry.QueryValue("Language", &language, sizeof(language), nullptr), 0u);
}

TEST_F(RegistryTest, OpeningReadOnlyNeverCreatesAKeyOrTheFile)
{
    RegistryClass registry;
    EXPECT_FALSE(registry.OpenKey(HKEY_LOCAL_MACHINE, kKey, nullptr));
    EXPECT_FALSE(fs::exists(File()));
    EXPECT_FALSE(registry.IsOpen());

    // A rewrite would drop the comment line and widen dword:1 to eight digits, so unchanged text
    // shows that nothing was written.
    const std::string original = "; kept as it is\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Other]\nA=dword:1\n";
    m_root.write("registry.ini", original);
    EXPECT_FALSE(registry.OpenKey(HKEY_LOCAL_MACHINE, kKey, nullptr));
    EXPECT_EQ(Text(), original);

    // A key whose subkey has a section exists; opened read-only it refuses writes.
    ASSERT_TRUE(registry.OpenKey(HKEY_LOCAL_MACHINE, "SOFTWARE", nullptr));
    EXPECT_FALSE(registry.SetValue("Language", REG_DWORD, "\0\0\0\0", 4));
    EXPECT_EQ(Text(), original);
}

TEST_F(RegistryTest, MalformedLinesAreIgnoredAndGoodValuesSurviveARewrite)
{
    // Stray stands before the first section and Orphan after the nameless [], so neither belongs
    // to a key. The key's own section appears twice and is merged. CRLF endings and spaces around
    // the equals sign are accepted, and names match without case, so language=dword:4 replaces the
    // 3 read first.
    std::string text =
        "Stray=dword:1\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quendrel\\Tarnmire]\r\n"
        "Language = dword:00000003\r\n"
        "no equals sign\n"
        "Bad=dword:zz\n"
        "TooLong=dword:123456789\n"
        "Open=\"unterminated\n"
        "Escape=\"a\\qb\"\n"
        "Hex=hex:1,2\n"
        "Type=hex(99999999999):00\n"
        "=dword:5\n"
        "[\n"
        "[]\n"
        "Orphan=dword:6\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quendrel\\Tarnmire]\n"
        "Name=\"kept\"\n"
        "language=dword:4\n";
    // The explicit length is needed because the text starts with a zero byte, where a plain C
    // string would end. Nine bytes are spelled out; the tenth is the literal's closing zero, which
    // then begins the long line of x.
    text += std::string("\0\xFF\xFE junk\n", 10);
    text += std::string(100000, 'x') + "\n";
    m_root.write("registry.ini", text);

    RegistryClass registry;
    ASSERT_TRUE(registry.CreateKey(HKEY_LOCAL_MACHINE, kKey, nullptr));
    uint32_t language = 0;
    EXPECT_EQ(registry.QueryValue("Language", &language, 4, nullptr), 4u);
    EXPECT_EQ(language, 4u) << "a repeated value: the last one counts";
    for (const char* bad : {"Stray", "Bad", "TooLong", "Open", "Escape", "Hex", "Type", "Orphan"}) {
        uint8_t buffer[16];
        EXPECT_EQ(registry.QueryValue(bad, buffer, sizeof(buffer), nullptr), 0u) << bad;
    }

    ASSERT_TRUE(registry.SetValue("Extra", REG_DWORD, "\x09\0\0\0", 4));
    // The repeated value keeps its first position but takes the later spelling and number. Lines
    // that did not parse are gone, because the file is written from the parsed values and not
    // patched in place.
    EXPECT_EQ(Text(),
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quendrel\\Tarnmire]\n"
              "language=dword:00000004\n"
              "Name=\"kept\"\n"
              "Extra=dword:00000009\n");
}

TEST_F(RegistryTest, AFileThatCannotBeReadIsNeverReplaced)
{
    // Not a registry of ours: too large.
    const std::string huge(5 << 20, ';');
    m_root.write("registry.ini", huge);
    RegistryClass registry;
    EXPECT_FALSE(registry.CreateKey(HKEY_LOCAL_MACHINE, kKey, nullptr));
    EXPECT_EQ(fs::file_size(File()), huge.size());

    // A folder in its place.
    fs::remove(File());
    fs::create_directory(File());
    EXPECT_FALSE(registry.CreateKey(HKEY_LOCAL_MACHINE, kKey, nullptr));
    EXPECT_FALSE(registry.OpenKey(HKEY_LOCAL_MACHINE, kKey, nullptr));
    EXPECT_TRUE(fs::is_directory(File()));
}

TEST_F(RegistryTest, AKeyThatCannotBeWrittenIsNotCreated)
{
    // The user root lies below a plain file, so the registry file cannot be made.
    m_root.write("file", std::string("x"));
    tvk::platform::SetUserRoot((m_root.path() / "file" / "root").string());
    RegistryClass registry;
    EXPECT_FALSE(registry.CreateKey(HKEY_LOCAL_MACHINE, kKey, nullptr));
    EXPECT_FALSE(registry.IsOpen());
}

TEST_F(RegistryTest, InvalidKeyPathsAndValueNamesAreRefused)
{
    RegistryClass registry;
    // A leading, trailing or doubled backslash leaves an empty part in the path, and a line break
    // would split the section header over two lines.
    for (const char* path : {"", "\\SOFTWARE", "SOFTWARE\\", "SOFTWARE\\\\Quendrel", "a\nb", "a]\r"}) {
        EXPECT_FALSE(registry.CreateKey(HKEY_LOCAL_MACHINE, path, nullptr)) << path;
    }
    EXPECT_FALSE(registry.CreateKey(HKEY_LOCAL_MACHINE, nullptr, nullptr));
    EXPECT_FALSE(registry.CreateKey(nullptr, kKey, nullptr));
    EXPECT_FALSE(fs::exists(File()));

    ASSERT_TRUE(registry.CreateKey(HKEY_LOCAL_MACHINE, kKey, nullptr));
    // A name has to survive being read back from its line: an equals sign would end it early,
    // outer spaces would be trimmed, and a leading bracket would look like a section header.
    for (const char* name : {"", "a=b", " lead", "trail ", "[x", ";x", "#x", "a\nb"}) {
        EXPECT_FALSE(registry.SetValue(name, REG_DWORD, "\0\0\0\0", 4)) << name;
    }
    EXPECT_FALSE(registry.SetValue(nullptr, REG_DWORD, "\0\0\0\0", 4));
}

TEST(RegistryText, FormattingWhatWasParsedGivesTheSameDocument)
{
    const std::string text =
        "[HKEY_CURRENT_USER\\A]\nx=hex:\ny=\"\"\n[HKEY_CURRENT_USER\\A\\B]]\nz=hex(0):ff\n";
    const auto sections = tvk::platform::ParseRegistryText(text);
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_EQ(sections[1].name, "HKEY_CURRENT_USER\\A\\B]");
    // The formatter puts an empty line between sections, so the text gains one line break while
    // the sections stay equal. In B]] the last bracket closes the header and the one before it
    // belongs to the name.
    EXPECT_EQ(tvk::platform::FormatRegistryText(sections),
              "[HKEY_CURRENT_USER\\A]\nx=hex:\ny=\"\"\n\n[HKEY_CURRENT_USER\\A\\B]]\nz=hex(0):ff\n");
}

}  // namespace
