/*
 * Covers the string helpers for conversion between narrow and wide text, owned copies, and path
 * normalizing, splitting and extension changes. The path helpers exist for char buffers and for
 * baseString, and shared case tables run through both forms. Where the two forms differ, the
 * tables or a separate test record each result, so a change to one form must not simply be copied
 * to the other.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "foundation/StringUtils.h"
#include "foundation/Unicode.h"
#include "foundation/baseString.h"

namespace {

// The result points into the given string, so that string must outlive it and stay unchanged.
const wchar16* W(const std::u16string& text) { return reinterpret_cast<const wchar16*>(text.c_str()); }

}  // namespace

TEST(StringUtils, SafeStringReplacesNullByEmptyText)
{
    const char* text = "abc";
    // Compares addresses: a non-null text is returned itself, not as a copy.
    EXPECT_EQ(GetSafeString(text), text);
    EXPECT_STREQ(GetSafeString(static_cast<const char*>(nullptr)), "");
    const std::u16string wide = u"abc";
    EXPECT_EQ(GetSafeString(W(wide)), W(wide));
    const wchar16* empty = GetSafeString(static_cast<const wchar16*>(nullptr));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty[0], 0);
}

TEST(StringUtils, ConvertStringWidensBytesAsSignedAndNarrowsToLowBytes)
{
    const wchar16* wide = ConvertString("A\x80\xff");
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide[0], 'A');
    // The byte 0x80 is -128 as a signed char, and widening it to 16 bits gives 0xFF80 instead of
    // 0x0080.
    EXPECT_EQ(wide[1], 0xFF80);
    EXPECT_EQ(wide[2], 0xFFFF);
    EXPECT_EQ(wide[3], 0);

    // Narrowing keeps low bytes and stops at the first character whose low byte is 0.
    const std::u16string text = {u'a', char16_t(0x0141), char16_t(0x0100), u'b', 0};
    EXPECT_STREQ(ConvertString(W(text)), "aA");
    EXPECT_EQ(ConvertString(static_cast<const char*>(nullptr)), nullptr);
    EXPECT_EQ(ConvertString(static_cast<const wchar16*>(nullptr)), nullptr);
}

TEST(StringUtils, ConvertStringCutsTextsLongerThanItsBufferAndTerminatesThem)
{
    const std::string long_text(3 * tvk::kConvertBufferSize, 'x');
    const wchar16* wide = ConvertString(long_text.c_str());
    // The buffer size includes the terminator, so one character less than the size remains.
    EXPECT_EQ(size_t(Unicode::StrLen(wide)), tvk::kConvertBufferSize - 1);

    std::u16string long_wide(3 * tvk::kConvertBufferSize, u'y');
    const char* narrow = ConvertString(W(long_wide));
    EXPECT_EQ(std::strlen(narrow), tvk::kConvertBufferSize - 1);
    EXPECT_EQ(narrow[0], 'y');

    // Exactly at the limit nothing is lost.
    const std::string fits(tvk::kConvertBufferSize - 1, 'z');
    // The widened text is the input of the narrowing call, so it must stay intact while it is
    // being read.
    EXPECT_STREQ(ConvertString(ConvertString(fits.c_str())), fits.c_str());
}

TEST(StringUtils, CopyStringMakesOwnedCopies)
{
    const char* text = "level\\a.qew";
    // The caller owns the copy, and the array form of unique_ptr releases it with delete[].
    std::unique_ptr<char[]> copy(CopyString(text));
    ASSERT_NE(copy.get(), text);
    EXPECT_STREQ(copy.get(), text);
    EXPECT_EQ(CopyString(static_cast<const char*>(nullptr)), nullptr);

    const std::u16string wide = u"wide";
    std::unique_ptr<wchar16[]> wide_copy(CopyString(W(wide)));
    EXPECT_EQ(Unicode::StrCmp(wide_copy.get(), W(wide)), 0);
    EXPECT_EQ(CopyString(static_cast<const wchar16*>(nullptr)), nullptr);
}

TEST(StringUtils, NormalizePathHalvesBackslashRunsButTheStringFormCollapsesThem)
{
    struct Case {
        const char* path;
        const char* in_place;  // the char* form
        const char* string;    // the baseString form
    };
    // In place, each pair of backslashes in the input becomes one and an odd one stays, so three
    // give two and four give two. Each '/' then counts as a backslash of its own. The string form
    // instead reduces any run of either separator to one.
    const Case cases[] = {
        {"A/B/C", "a\\b\\c", "a\\b\\c"},
        {"A/B//C", "a\\b\\\\c", "a\\b\\c"},          // converted slashes are not merged in place
        {"a\\\\\\b", "a\\\\b", "a\\b"},            // three backslashes: two in place
        {"a\\\\\\\\b", "a\\\\b", "a\\b"},        // four: two in place
        {"a\\/b", "a\\\\b", "a\\b"},               // a '/' next to a '\' is converted, not merged
        {"a/\\b", "a\\\\b", "a\\b"},
        {"//Root/", "\\\\root\\", "\\root\\"},
        {"Data\\Maps\\Level.QEW", "data\\maps\\level.qew", "data\\maps\\level.qew"},
        {"\xC4RGER.dds", "\xC4rger.dds", "\xC4rger.dds"},  // only A-Z change case
        {"", "", ""},
    };
    for (const Case& c : cases) {
        char buffer[64];
        std::strcpy(buffer, c.path);
        NormalizePath(buffer);
        EXPECT_STREQ(buffer, c.in_place) << c.path;

        baseString path(c.path);
        NormalizePath(path);
        EXPECT_STREQ(path.c_str(), c.string) << c.path;
        // Collapsing shortens the text, so the stored length must follow it.
        EXPECT_EQ(path.length(), std::strlen(c.string)) << c.path;
    }
    NormalizePath(static_cast<char*>(nullptr));
    baseString unassigned;
    NormalizePath(unassigned);
    EXPECT_STREQ(unassigned.c_str(), "");
}

TEST(StringUtils, ReplaceExtensionRewritesAfterTheNamesLastDotInBothForms)
{
    struct Case {
        const char* path;
        const char* extension;
        const char* result;
    };
    // The new extension comes without a dot and replaces what follows the last dot of the name, so
    // an empty one leaves "mesh." with its dot. A dot before the last '\', '/' or ':' belongs to a
    // folder, and a name without a dot stays unchanged.
    const Case cases[] = {
        {"scripts\\x.lua", "luo", "scripts\\x.luo"},
        {"a.b.c", "longer", "a.b.longer"},
        {"noextension", "luo", "noextension"},
        {"name.", "mtl", "name.mtl"},
        {"mesh.msh", "", "mesh."},
        {"maps.v2\\yard", "luo", "maps.v2\\yard"},  // a folder's dot is no extension
        {"maps.v2/yard.lua", "luo", "maps.v2/yard.luo"},
        {"a.b\\c.d\\name.msh", "mtl", "a.b\\c.d\\name.mtl"},
        {"c.d:name", "txt", "c.d:name"},
    };
    for (const Case& c : cases) {
        char buffer[64];
        std::strcpy(buffer, c.path);
        // The text can grow in place, as from "a.b.c" to "a.b.longer", so the caller's buffer must
        // have room for the longer result.
        ReplaceExtension(buffer, c.extension);
        EXPECT_STREQ(buffer, c.result) << c.path;

        baseString path(c.path);
        ReplaceExtension(path, baseString(c.extension));
        EXPECT_STREQ(path.c_str(), c.result) << c.path;
    }
}

namespace {

// The expected directory keeps its trailing separator, while the extension is given without its
// dot.
struct SplitCase {
    const char* path;
    const char* directory;
    const char* name;
    const char* extension;
};

void ExpectCharSplit(const SplitCase& c)
{
    char directory[64], name[64], extension[64];
    SplitPath(c.path, directory, name, extension);
    EXPECT_STREQ(directory, c.directory) << c.path;
    EXPECT_STREQ(name, c.name) << c.path;
    EXPECT_STREQ(extension, c.extension) << c.path;
}

void ExpectStringSplit(const SplitCase& c)
{
    // The old contents show that each output is overwritten, even when its part of the path is
    // empty.
    baseString directory("old"), name("old"), extension("old");
    SplitPath(baseString(c.path), directory, name, extension);
    EXPECT_STREQ(directory.c_str(), c.directory) << c.path;
    EXPECT_STREQ(name.c_str(), c.name) << c.path;
    EXPECT_STREQ(extension.c_str(), c.extension) << c.path;
}

}  // namespace

TEST(StringUtils, SplitPathSeparatesDirectoryNameAndExtensionInBothForms)
{
    // The last '\', '/' or ':' ends the directory, and the last dot after it starts the extension.
    // So "file.tar.gz" splits into "file.tar" and "gz", ".hidden" has an empty name, and the dot
    // in "dir.d\file" is ignored.
    const SplitCase cases[] = {
        {"c:\\dir\\file.tar.gz", "c:\\dir\\", "file.tar", "gz"},
        {"file.txt", "", "file", "txt"},
        {"name.", "", "name", ""},
        {"dir/sub/name", "dir/sub/", "name", ""},
        {"c:name.x", "c:", "name", "x"},
        {"dir.d\\file", "dir.d\\", "file", ""},
        {".hidden", "", "", "hidden"},
        {"dir\\", "dir\\", "", ""},
        {"a", "", "a", ""},
        {"", "", "", ""},
    };
    for (const SplitCase& c : cases) {
        ExpectCharSplit(c);
        ExpectStringSplit(c);
    }

    char directory[64], name[64];
    SplitPath("maps\\level.qew", directory, name, nullptr);  // the extension may be left out
    EXPECT_STREQ(directory, "maps\\");
    EXPECT_STREQ(name, "level");

    // The string form may give the path itself as one of the outputs.
    baseString path("maps\\level.qew"), string_directory, string_extension;
    // Here path is both input and name output, so the extension must still come from the original
    // text and not from the new value "level".
    SplitPath(path, string_directory, path, string_extension);
    EXPECT_STREQ(string_directory.c_str(), "maps\\");
    EXPECT_STREQ(path.c_str(), "level");
    EXPECT_STREQ(string_extension.c_str(), "qew");
}

// For a name that is a single dot, the char form takes the dot as the start of an empty extension
// and leaves the name empty. The string form returns the dot as the name.
TEST(StringUtils, OnlyTheStringSplitKeepsAOneCharacterNameWhole)
{
    ExpectCharSplit({"dir\\.", "dir\\", "", ""});
    ExpectStringSplit({"dir\\.", "dir\\", ".", ""});
}
