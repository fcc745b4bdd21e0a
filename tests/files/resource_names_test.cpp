/*
 * Checks the fixed-size resource name: its length limit, normalising, adding and replacing
 * extensions, and the CRC taken from the final text. The cases sit right at the limit, where an
 * operation must either fit completely or report failure. The free comparison helpers are covered
 * at the end.
 */
#include <gtest/gtest.h>

#include <string>

#include "files/ResourceNames.h"
#include "foundation/CRC32.h"

namespace {

using tvk::ResourceName;

TEST(ResourceName, ANameOfMoreThan259CharactersIsRefusedAndLeavesTheBufferEmpty)
{
    ResourceName name;
    EXPECT_TRUE(name.assign(std::string(ResourceName::kMaxLength, 'a').c_str()));
    EXPECT_EQ(name.length(), ResourceName::kMaxLength);
    // The buffer still holds 259 characters from the accepted call, so the empty result shows that
    // a refusal clears the old name instead of keeping or cutting it.
    EXPECT_FALSE(name.assign(std::string(ResourceName::kMaxLength + 1, 'a').c_str()));
    EXPECT_TRUE(name.empty());
    EXPECT_STREQ(name.c_str(), "");
    EXPECT_FALSE(name.assign(nullptr));
}

TEST(ResourceName, ExtensionsAreAddedOnlyWhenTheyFit)
{
    struct Case {
        std::string name;
        const char* extension;
        bool ignore_case;
        bool fits;
        std::string expected;
    };
    // 255 characters: adding .mtl gives exactly 259 and fits, while one more y gives 260, so the
    // extension is refused and the name stays as it was.
    const std::string long_name(ResourceName::kMaxLength - 4, 'x');
    const Case cases[] = {
        {"Walls/Brick", ".mtl", true, true, "walls\\brick.mtl"},
        {"walls/brick.MTL", ".mtl", true, true, "walls\\brick.mtl"},
        {"a.msh", ".msh", false, true, "a.msh"},
        {long_name, ".mtl", true, true, long_name + ".mtl"},
        {long_name + "y", ".mtl", true, false, long_name + "y"},
    };
    for (const Case& c : cases) {
        ResourceName name;
        ASSERT_TRUE(name.assign(c.name.c_str()));
        // Runs before the extension check, so brick.MTL is already lower case by then and gets no
        // second .mtl.
        name.normalize();
        EXPECT_EQ(name.ensureExtension(c.extension, c.ignore_case), c.fits) << c.name;
        EXPECT_EQ(name.c_str(), c.expected) << c.name;
        EXPECT_EQ(name.crc(), CalcStringCRC32(c.expected.c_str()));
    }
}

TEST(ResourceName, ReplacingAnExtensionKeepsTheBound)
{
    ResourceName name;
    name.assign("meshes\\hero.msh");
    EXPECT_TRUE(name.replaceExtension("p2m"));
    EXPECT_STREQ(name.c_str(), "meshes\\hero.p2m");
    // A name without a dot counts as success but gains no extension.
    name.assign("noext");
    EXPECT_TRUE(name.replaceExtension("p2m"));
    EXPECT_STREQ(name.c_str(), "noext");
    // 257 + 2 = 259 characters, a full buffer. Swapping a for abc would need 261, so the call
    // fails and leaves the old name whole.
    const std::string full = std::string(ResourceName::kMaxLength - 2, 'x') + ".a";
    name.assign(full.c_str());
    EXPECT_FALSE(name.replaceExtension("abc"));
    EXPECT_EQ(name.c_str(), full);
}

TEST(ResourceName, CaseInsensitiveComparisonsFoldOnlyAsciiLetters)
{
    EXPECT_TRUE(tvk::EqualsNoCase("None.MSH", "none.msh"));
    EXPECT_FALSE(tvk::EqualsNoCase("none.ms", "none.msh"));
    // These bytes are an upper and lower case pair in Latin-1, yet they must stay different.
    EXPECT_FALSE(tvk::EqualsNoCase("\xC4", "\xE4"));
    EXPECT_TRUE(tvk::EqualsNoCase(nullptr, ""));
    EXPECT_TRUE(tvk::EndsWithNoCase("a.DDS", ".dds"));
    // The suffix is longer than the text, which has to give false without reading before its
    // start.
    EXPECT_FALSE(tvk::EndsWithNoCase("dds", ".dds"));
}

}  // namespace
