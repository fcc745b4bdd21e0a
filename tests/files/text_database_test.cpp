/*
 * Builds small text libraries, loads them through the text database and checks lookups by key and
 * by name, language slots, the refusal of damaged images, and the source format with its command
 * line tool. The fixture writes library files under its own data root, and the free load function
 * fills the global database that the static lookups read, so a test loads before it touches the
 * global pointer. The last two tests do without the fixture: one parses source lines directly, the
 * other points the global at a database on its own stack.
 */
#include "files/TextDatabase.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "files/TextLibraryWriter.h"
#include "base/ByteOrder.h"
#include "platform/PathResolver.h"
#include "support/FileRoots.h"
#include "support/TestSupport.h"
#include "support/ToolRunner.h"

namespace {

using tvk::TextLibraryEntry;

std::u16string Wide(const wchar16* text)
{
    std::u16string out;
    for (; text && *text; ++text) out += char16_t(*text);
    return out;
}

std::vector<TextLibraryEntry> Sample()
{
    return {{1, "ONE", u"one"}, {2, "TWO", u"zwei \u00e4"}, {7, "SEVEN", u""}, {1000001, "BIG", u"\U0001F600 big"},
            {14, "Fourteen", u"fourteen"}};
}

class TextDatabaseTest : public ::testing::Test {
protected:
    void TearDown() override { TextDatabase_FreeTextLibrary(); }
    void Put(const char* file, const std::vector<uint8_t>& bytes) { m_roots.data().write(std::string("Language/") + file, bytes); }
    tvk::test::FileRoots m_roots;
};

TEST_F(TextDatabaseTest, EveryKeyIsFoundWhateverTheBucketCount)
{
    // With key modulo bucket count, 3 buckets put 1 and 7 in bucket 1, put 2, 14 and 1000001 in
    // bucket 2, and leave bucket 0 empty, which is where the absent key 3 lands.
    for (uint32_t buckets : {1u, 2u, 3u, 16u}) {
        Put("TextLib.eng", tvk::WriteTextLibrary(Sample(), buckets));
        ASSERT_TRUE(TextDatabase_LoadTextLibrary("TextLib", 0, false)) << buckets;
        for (const TextLibraryEntry& entry : Sample()) {
            EXPECT_TRUE(TextDatabase::IsText(entry.key)) << buckets;
            EXPECT_EQ(Wide(TextDatabase::GetText(entry.key)), entry.text) << buckets << " " << entry.key;
        }
        EXPECT_FALSE(TextDatabase::IsText(3));
        EXPECT_EQ(Wide(TextDatabase::GetText(3)), u"<MissingText>");
        EXPECT_EQ(g_textdatabase->GetHashTablePtr(0)->bucket_count, buckets);
    }
    // 16 buckets for keys 1, 2, 7, 14 and 1000001 (mod 16 = 1) leave buckets without items.
    const TextLibrary* slot = g_textdatabase->GetHashTablePtr(0);
    // Bucket records are 8 bytes, the item array's offset and then the item count, so + 4 reads
    // the count. Bucket 1 holds keys 1 and 1000001, hence 2.
    const uint8_t* table = reinterpret_cast<const uint8_t*>(slot->table.get());
    EXPECT_EQ(tvk::LoadLE32(table + 3 * 8 + 4), 0u);
    EXPECT_EQ(tvk::LoadLE32(table + 1 * 8 + 4), 2u);
    EXPECT_STREQ(g_textdatabase->GetActualLibraryName(), "TextLib");
}

TEST_F(TextDatabaseTest, LanguagesHaveSlotsOfTheirOwn)
{
    // A bucket count of 0 leaves the number to the writer: this file loads, while an image that
    // says 0 buckets is refused.
    Put("TextLib.eng", tvk::WriteTextLibrary({{5, "A", u"five"}}, 0));
    Put("TextLib.ger", tvk::WriteTextLibrary({{6, "B", u"sechs"}}, 0));
    ASSERT_TRUE(TextDatabase_LoadTextLibrary("TextLib", 0, false));
    EXPECT_EQ(Wide(TextDatabase::GetText(6)), u"<MissingText>");
    // Loading language 1 also makes it the current one. Lookups read the current slot alone, so
    // key 5 is missing although slot 0 still holds it.
    ASSERT_TRUE(TextDatabase_LoadTextLibrary("TextLib", 1, false));
    EXPECT_EQ(g_textdatabase->GetActualLanguage(), 1u);
    EXPECT_EQ(Wide(TextDatabase::GetText(6)), u"sechs");
    EXPECT_EQ(Wide(TextDatabase::GetText(5)), u"<MissingText>");
    EXPECT_NE(g_textdatabase->GetHashTablePtr(0)->table, nullptr) << "the English slot stays";
    EXPECT_EQ(g_textdatabase->GetHashTablePtr(18), nullptr);
    EXPECT_STREQ(LanguageExtensions[4], "it");
    EXPECT_STREQ(LanguageNames[17], "Portuguese");

    // A failed load of the member keeps the slots; through the free function the database goes.
    EXPECT_FALSE(g_textdatabase->LoadTextLibrary("Missing", 0, false));
    EXPECT_EQ(Wide(TextDatabase::GetText(6)), u"sechs");
    EXPECT_FALSE(g_textdatabase->LoadTextLibrary("TextLib", 18, false));
    EXPECT_FALSE(TextDatabase_LoadTextLibrary("Missing", 0, false));
    EXPECT_EQ(g_textdatabase, nullptr);
    // With no database at all the static lookups still answer, with the placeholder text and
    // NO_ID.
    EXPECT_EQ(Wide(TextDatabase::GetText(6)), u"<MissingText>");
    EXPECT_EQ(TextDatabase_GetIDFromLibrary("B"), TextDatabase::NO_ID);
}

TEST_F(TextDatabaseTest, NamesAreLoadedOnRequestAndMatchExactly)
{
    Put("TextLib.eng", tvk::WriteTextLibrary(Sample(), 2));
    ASSERT_TRUE(TextDatabase_LoadTextLibrary("TextLib", 0, false));
    EXPECT_FALSE(g_textdatabase->IsEditVersion());
    // The name is in the file but wasn't asked for, so it can't be found until the load with true
    // as its last argument.
    EXPECT_EQ(TextDatabase_GetIDFromLibrary("SEVEN"), TextDatabase::NO_ID);
    ASSERT_TRUE(TextDatabase_LoadTextLibrary("TextLib", 0, true));
    EXPECT_TRUE(g_textdatabase->IsEditVersion());
    for (const TextLibraryEntry& entry : Sample()) EXPECT_EQ(TextDatabase_GetIDFromLibrary(entry.name.c_str()), entry.key);
    EXPECT_EQ(TextDatabase_GetIDFromLibrary("seven"), TextDatabase::NO_ID);
    EXPECT_EQ(TextDatabase_GetIDFromLibrary("SEVE"), TextDatabase::NO_ID);
}

TEST_F(TextDatabaseTest, FileExistenceAndTheReadOnlyFlag)
{
    bool read_only = true;
    EXPECT_FALSE(TextDatabase::DoesFileExist("TextLib", 0, &read_only));
    EXPECT_TRUE(read_only) << "untouched for a missing file";
    Put("TextLib.eng", tvk::WriteTextLibrary(Sample(), 0));
    EXPECT_TRUE(TextDatabase::DoesFileExist("TextLib", 0, &read_only));
    EXPECT_FALSE(read_only);
    ::chmod((m_roots.data().path() / "Language/TextLib.eng").c_str(), 0444);
    tvk::platform::PathResolver::Invalidate();
    EXPECT_TRUE(TextDatabase::DoesFileExist("textlib", 0, &read_only));
    EXPECT_TRUE(read_only);
    EXPECT_TRUE(TextDatabase::DoesFileExist("TextLib", 0, nullptr));
    EXPECT_FALSE(TextDatabase::DoesFileExist("TextLib", 1, nullptr));
}

// A library image with one field changed.
std::vector<uint8_t> With(std::vector<uint8_t> bytes, size_t at, uint32_t value)
{
    // Overwrites four bytes without a range check, so the offset must be at most the size minus 4.
    // The image came in by value, so the caller's copy stays intact.
    tvk::StoreLE32(bytes.data() + at, value);
    return bytes;
}

TEST_F(TextDatabaseTest, MalformedLibrariesAreRefusedAndChangeNothing)
{
    // One bucket, two items: header 20, bucket record at 20, items at 28 and 36, texts from 44.
    const std::vector<uint8_t> good = tvk::WriteTextLibrary({{1, "A", u"ab"}, {2, "B", u"c"}}, 1);
    // Pins the layout the offsets below rely on: item offsets count from the block's start at byte
    // 20, so 8 means byte 28.
    ASSERT_EQ(tvk::LoadLE32(good.data() + 20), 8u);
    std::vector<uint8_t> unterminated = good;
    // The texts take 6 and 4 bytes from byte 44, so the block ends at 54 and its last word is at
    // 52, which is 20 + 32.
    unterminated[20 + 32] = 'x';  // the terminator of the second text, the block's last word
    std::vector<uint8_t> noNames = With(good, 16, 3);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool names;
    };
    // Header bytes 8, 12 and 16 hold the bucket count, the block size and the names block size.
    // The block is 34 bytes: an item array at 24 would need 24 + 2 * 8 = 40, and one at 6 would
    // fit but is misaligned. 0x20000000 items of 8 bytes come to 2^32, which wraps to 0 in 32
    // bits, so a plain 32-bit product would look small enough. The last image is one byte short of
    // the 20-byte header.
    const Case cases[] = {
        {"wrong magic", With(good, 0, 0x58494C54), false},
        {"no buckets", With(good, 8, 0), false},
        {"table past the file", With(good, 12, uint32_t(good.size())), false},
        {"item array past the block", With(good, 20, 24), false},
        {"item array not aligned", With(good, 20, 6), false},
        {"more items than the block holds", With(good, 24, 0x20000000), false},
        {"text past the block", With(good, 28 + 4, 0x1000), false},
        {"text at an odd offset", With(good, 28 + 4, 25), false},
        {"unterminated text", unterminated, false},
        {"names block too short for the items", noNames, true},
        {"names block past the file", With(good, 16, 0x7FFFFFFF), true},
        {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 19), false},
    };
    Put("TextLib.eng", tvk::WriteTextLibrary({{9, "KEEP", u"kept"}}, 0));
    // Loaded before the damaged files, so the loop can tell that a refused load leaves the old
    // slot in place.
    ASSERT_TRUE(TextDatabase_LoadTextLibrary("TextLib", 0, true));
    for (const Case& c : cases) {
        Put("TextLib.eng", c.bytes);
        EXPECT_FALSE(g_textdatabase->LoadTextLibrary("TextLib", 0, c.names)) << c.what;
        EXPECT_EQ(Wide(TextDatabase::GetText(9)), u"kept") << c.what;
    }
    EXPECT_TRUE(g_textdatabase->LoadFromMemory(noNames.data(), uint32_t(noNames.size()), 0, false))
        << "names are checked only when they are loaded";

    // Every truncation and every flipped byte either loads or is refused, and lookups stay inside.
    for (size_t cut = 0; cut < good.size(); ++cut) g_textdatabase->LoadFromMemory(good.data(), uint32_t(cut), 0, true);
    for (size_t at = 0; at < good.size(); ++at) {
        for (uint8_t flip : {uint8_t(0x01), uint8_t(0x80)}) {
            std::vector<uint8_t> bytes = good;
            bytes[at] ^= flip;
            // After a refusal the slot still holds an earlier image, so only accepted ones are
            // searched. Wide then reads each text to its terminator, which would leave the block
            // if a bad offset had been let in.
            if (!g_textdatabase->LoadFromMemory(bytes.data(), uint32_t(bytes.size()), 0, true)) continue;
            for (uint32_t key : {1u, 2u, 3u}) Wide(TextDatabase::GetText(key));
            g_textdatabase->GetIDFromTextName("B");
        }
    }
}

TEST(TextLibrarySource, ParsesLinesAndRefusesWhatTheLibraryCannotHold)
{
    std::vector<TextLibraryEntry> entries;
    std::string error;
    // Spaces before the key and around the name are skipped and the carriage return is dropped,
    // but the space in front of it belongs to the text. Key 11 has no text and gets an empty one.
    ASSERT_TRUE(tvk::ParseTextLibrarySource("# comment\n\n  10  TEN  ten and more \r\n11 ELEVEN\n12 TWELVE a\\nb\\t\\\\ "
                                            "\xc3\xa4\xf0\x9f\x98\x80\n",
                                            entries, error))
        << error;
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].key, 10u);
    EXPECT_EQ(entries[0].name, "TEN");
    EXPECT_EQ(entries[0].text, u"ten and more ");
    EXPECT_EQ(entries[1].text, u"");
    EXPECT_EQ(entries[2].text, u"a\nb\t\\ \u00e4\U0001F600");

    struct Case {
        const char* source;
        const char* error;
    };
    // 4294967295 fits in 32 bits but is refused all the same, while 99999999999 doesn't fit. The
    // invalid UTF-8 covers a cut sequence, an overlong slash, the surrogate U+D800 and a value
    // past U+10FFFF.
    const Case cases[] = {
        {"x NAME t", "line 1: the key"},
        {"1 A x\n4294967295 BIG t", "line 2: the key"},
        {"99999999999 BIG t", "line 1: the key"},
        {"1a NAME t", "line 1: the key"},
        {"1 na-me t", "line 1: the name"},
        {"1", "line 1: the name"},
        {"1 A x\n1 B y", "line 2: key 1 is given twice"},
        {"1 A x\n2 A y", "line 2: name A is given twice"},
        {"1 A bad \\q escape", "line 1: unknown escape"},
        {"1 A \xc3", "line 1: the text is not valid UTF-8"},
        {"1 A \xed\xa0\x80", "line 1: the text is not valid UTF-8"},
        {"1 A \xc0\xaf", "line 1: the text is not valid UTF-8"},
        {"1 A \xf4\x90\x80\x80", "line 1: the text is not valid UTF-8"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(tvk::ParseTextLibrarySource(c.source, entries, error)) << c.source;
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.source << " -> " << error;
    }
}

TEST(TextLibraryTool, WritesTheDemoLibraryWithTheEnginesMessageIds)
{
    tvk::test::TempDir out;
    std::string library = (out.path() / "Language" / "TextLib.eng").string();
    std::string source = (tvk::test::SourceDir() / "data/language/TextLib.eng.txt").string();
    ASSERT_EQ(tvk::test::RunBuiltTool("tvk-textlib", {source, library}), 0);
    std::vector<uint8_t> bytes = tvk::test::ReadWholeFile(library);
    TextDatabase database;
    ASSERT_TRUE(database.LoadFromMemory(bytes.data(), uint32_t(bytes.size()), 0, true));
    // The static lookups read the global, so it borrows the local database and must be cleared
    // before the function ends. The checks up to the reset are EXPECT ones, which don't return
    // early and leave it dangling.
    g_textdatabase = &database;
    for (uint32_t id : {100028u, 100067u, 100068u, 100073u, 100082u, 100090u, 100091u, 100092u, 100093u, 175702u,
                        175703u, 175710u, 200023u, 200031u, 200043u, 243u, 302u, 303u, 304u, 305u, 306u, 307u, 308u, 310u,
                        311u, 400001u, 400006u})
        EXPECT_TRUE(TextDatabase::IsText(id)) << id;
    EXPECT_EQ(Wide(TextDatabase::GetText(310)), u"You can't delete your current profile!");
    EXPECT_EQ(database.GetIDFromTextName("OPT_QUALITY_HIGH"), 308u);
    // Every text a demo page names by its id is in the library: a missing one shows "<MissingText>".
    for (const auto& page : std::filesystem::directory_iterator(tvk::test::SourceDir() / "data/gui/pages")) {
        const std::vector<uint8_t> xml = tvk::test::ReadWholeFile(page.path().string());
        const std::string text(xml.begin(), xml.end());
        const std::string attribute = "text_id=\"";
        // strtoul starts behind the opening quote and stops at the closing one, so text_id="310"
        // gives 310. The search then resumes one character on.
        for (size_t at = text.find(attribute); at != std::string::npos; at = text.find(attribute, at + 1)) {
            const uint32_t id = uint32_t(std::strtoul(text.c_str() + at + attribute.size(), nullptr, 10));
            EXPECT_TRUE(TextDatabase::IsText(id)) << page.path().filename() << " names text " << id;
        }
    }
    g_textdatabase = nullptr;

    tvk::test::TempDir bad;
    bad.write("bad.txt", std::string("1 A x\n1 B y\n"));
    std::string output;
    // Status 1 is a refused source, here for key 1 given twice, and 2 a call with too few
    // arguments. The path still holds the good library, so a write before the refusal would show.
    EXPECT_EQ(tvk::test::RunBuiltTool("tvk-textlib", {(bad.path() / "bad.txt").string(), library}, &output), 1);
    EXPECT_EQ(tvk::test::ReadWholeFile(library), bytes) << "a refused source leaves the library alone";
    EXPECT_EQ(tvk::test::RunBuiltTool("tvk-textlib", {source}), 2);
}

}  // namespace
