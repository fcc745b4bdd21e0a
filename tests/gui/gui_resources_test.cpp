// GUI resources: the texture list and its errors, the memory classes' decisions and the loads and
// releases they make, and the fonts with their glyph caches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/GuiPage.h"
#include "gui/GuiText.h"
#include "render/CharManager.h"
#include "render/SystemFont.h"
#include "support/FileRoots.h"
#include "support/GuiFixture.h"
#include "support/LogCapture.h"

namespace {

using tvk::test::GuiFixture;

using tvk::test::TinyDds;

// The decision is 1 to load, -1 to release and 0 to leave a texture as it is. The classes are bits
// and may be combined.
TEST(GuiMemoryClasses, DecisionsByEvent)
{
    struct Case {
        uint32_t event, classes;
        int32_t decision;
    };
    // Combined bits can change the answer. Event 4 loads 0x04 but leaves 0x14, and event 5
    // releases 0x02 alone but loads 0x0E, which contains it. Events 0, 8 and 10 decide nothing
    // even with all six bits set.
    const Case cases[] = {
        {1, 0x01, 1},  {1, 0x02, 0},  {2, 0x01, -1}, {2, 0x0E, 0},  {3, 0x02, 1},  {3, 0x01, 0},
        {4, 0x04, 1},  {4, 0x14, 0},  {5, 0x0E, 1},  {5, 0x14, -1}, {5, 0x02, -1}, {5, 0x20, 0},
        {6, 0x08, 1},  {6, 0x04, -1}, {7, 0x02, 1},  {7, 0x10, -1}, {7, 0x21, -1}, {9, 0x10, -1},
        {9, 0x02, 0},  {0, 0x3F, 0},  {8, 0x3F, 0},  {10, 0x3F, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Gui::DecideResourceForgetReload(c.event, c.classes), c.decision) << c.event << " " << c.classes;
}

// The fixture writes one list that mixes usable textures with every kind of entry that must be
// left out, so both tests below run against the same files.
class GuiTextureList : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"logo", "menu", "game", "keep", "manual", "twice"})
            roots.data().write(std::string("gui/textures/") + name + ".dds", TinyDds(64, 32));
        // A DDS file starts with a 128-byte header, so 100 bytes cannot even hold that.
        roots.data().write("gui/textures/short.dds", std::vector<uint8_t>(100, 0));
        std::vector<uint8_t> zero = TinyDds(64, 32);
        // Bytes 16 to 19 of a DDS file hold the width, which becomes 0 here. A listed texture also
        // stores 1 / width, so such a size is unusable.
        zero[16] = zero[17] = zero[18] = zero[19] = 0;
        roots.data().write("gui/textures/zero.dds", zero);
        std::vector<uint8_t> unmarked = TinyDds(64, 32);
        // This spoils the four-character mark that a DDS file begins with, while the rest stays
        // valid.
        unmarked[0] = 'X';
        roots.data().write("gui/textures/unmarked.dds", unmarked);
        // The names "Logo" and "TWICE" differ in case from their files on purpose. The entries
        // without a usable class, without a name or for another platform have no file either, so
        // they must fall out by their attributes.
        roots.data().write("gui/textures.xml", R"(<?xml version="1.0"?>
<texture_list>
    <texture file_name="Logo" memory_class="boot"/>
    <texture file_name="menu" memory_class="main_menu"/>
    <texture file_name="game" memory_class="ingame_st"/>
    <texture file_name="keep" memory_class="loading_screen"/>
    <texture file_name="manual" memory_class="manual"/>
    <texture file_name="twice" memory_class="boot"/>
    <texture file_name="TWICE" memory_class="main_menu"/>
    <texture file_name="odd" memory_class="everywhere"/>
    <texture memory_class="boot"/>
    <texture file_name="console" memory_class="boot" platform="console"/>
    <texture file_name="missing" memory_class="boot"/>
    <texture file_name="short" memory_class="boot"/>
    <texture file_name="zero" memory_class="boot"/>
    <texture file_name="unmarked" memory_class="boot"/>
    <texture/>
    <other file_name="x" memory_class="boot"/>
</texture_list>)");
    }
    tvk::test::FileRoots roots;
};

TEST_F(GuiTextureList, OnlyWellFormedTexturesWithFilesAreListed)
{
    tvk::test::LogCapture log;
    GuiFixture f;
    f.gui->LoadTexturesXml();
    // The six are logo, menu, game, keep, manual and twice, where the second "TWICE" is reported
    // and not added.
    ASSERT_EQ(f.gui->GetTextureCount(), 6);
    EXPECT_TRUE(log.contains("textures.xml: Texture twice defined more than once."));
    EXPECT_TRUE(log.contains("textures.xml: Syntax error."));
    for (const char* missing : {"missing", "short", "zero", "unmarked"}) {
        // An unreadable or malformed file is reported in the same words as an absent one.
        EXPECT_TRUE(log.contains(std::string("textures.xml: Texture ") + missing + " is missing.")) << missing;
        EXPECT_EQ(f.gui->GetTexture(missing), nullptr) << missing;
    }
    const GUI_TEXTURE* logo = f.gui->GetTexture("LOGO");
    ASSERT_NE(logo, nullptr);
    // Names are stored in lower case, and the lookup ignores case as well.
    EXPECT_STREQ(logo->name.get(), "logo");
    EXPECT_FLOAT_EQ(logo->inv_width, 1.0f / 64.0f);
    EXPECT_FLOAT_EQ(logo->inv_height, 1.0f / 32.0f);
    EXPECT_EQ(logo->texture, nullptr) << "listed, not loaded";
}

// Each event walks the list and asks for the decision on every texture. Releasing first keeps the
// old and the new set from being in memory together.
TEST_F(GuiTextureList, MemoryEventsReleaseBeforeTheyLoad)
{
    GuiFixture f;
    f.gui->LoadTexturesXml();
    // Only the two boot textures load, in list order. The canvas numbers textures as they are
    // made, so logo is 0, twice is 1 and menu becomes 2 at event 3. The later "destroy 0, 2, 1" is
    // therefore list order.
    f.gui->UpdateResources(1);
    EXPECT_EQ(f.canvas.texture_calls,
              (std::vector<std::string>{"load gui\\textures\\logo.dds sync", "load gui\\textures\\twice.dds sync"}));
    EXPECT_EQ(f.gui->GetLastMemoryEvent(), 1u);
    f.canvas.texture_calls.clear();
    f.gui->UpdateResources(3);
    EXPECT_EQ(f.canvas.texture_calls, std::vector<std::string>{"load gui\\textures\\menu.dds sync"});
    // Success means that the texture is there afterwards, so one already loaded also gives true,
    // and only an unlisted name gives false.
    EXPECT_TRUE(f.gui->ReloadTexture("menu", false, 0)) << "loaded already";
    EXPECT_FALSE(f.gui->ReloadTexture("nope", false, 0));
    f.canvas.texture_calls.clear();
    f.gui->UpdateResources(5);
    // Releases in list order (logo, menu, twice); then the in-game texture, asynchronously; the
    // loading-screen texture stays as it is.
    EXPECT_EQ(f.canvas.texture_calls, (std::vector<std::string>{"destroy 0", "destroy 2", "destroy 1",
                                                                 "load gui\\textures\\game.dds async"}));
    // No event so far has loaded the manual texture. It comes in only on request, here through the
    // attribute that takes the texture's name.
    EXPECT_TRUE(f.gui->SetAttribute("reload_texture", "manual"));
    EXPECT_NE(f.gui->GetTexture("manual")->texture, nullptr);
    // Event 7 both releases the manual texture and brings back menu, which event 5 had released.
    f.gui->UpdateResources(7);
    EXPECT_EQ(f.gui->GetTexture("manual")->texture, nullptr) << "the world's end releases manual textures";
    EXPECT_NE(f.gui->GetTexture("menu")->texture, nullptr);
    EXPECT_FALSE(f.gui->SetAttribute("forget_texture", "nope"));
}

// A font entry and its glyph cache live separately. Dropping the cache keeps the entry, so the
// pointer a text holds stays usable and the cache can be built again.
TEST(GuiFonts, FontsLoadOnceTheirCachesCanBeDroppedAndRebuilt)
{
    tvk::test::FileRoots roots;
    roots.data().write("gui/small.fnt", tvk::SystemFontImage());
    GuiFixture f;
    GuiPage* page = f.AddPage(R"(<page name="p"><text name="a" font="small"/><text name="b" font="SMALL"/>
        <text name="c" font="none"/></page>)");
    ASSERT_NE(page, nullptr);
    // Font names ignore case. The font "none" has no file, so its text is still built but holds a
    // null font and adds no entry.
    EXPECT_EQ(f.gui->GetFontCount(), 1) << "the second text finds the loaded font";
    GUI_FONT* font = f.gui->GetFont("small");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(dynamic_cast<GuiText*>(page->GetArea("b", false))->GetFont(), font);
    EXPECT_EQ(dynamic_cast<GuiText*>(page->GetArea("c", false))->GetFont(), nullptr);
    // Two texts with one font share one cache, hence a single texture.
    EXPECT_EQ(f.canvas.texture_calls, std::vector<std::string>{"create"});

    // A dropped cache releases its texture, which nothing else holds.
    ASSERT_TRUE(f.gui->SetAttribute("forget_font", "small"));
    EXPECT_EQ(font->cache, nullptr);
    EXPECT_EQ(f.canvas.texture_calls.back(), "destroy 0");
    ASSERT_TRUE(f.gui->ReloadFont("small"));
    ASSERT_NE(font->cache, nullptr);
    // Reloading a font that still has its cache replaces it and releases the old texture.
    ASSERT_TRUE(f.gui->ReloadFont("small"));
    // The last reload creates texture 2 before it destroys texture 1, so for a moment both exist.
    EXPECT_EQ(f.canvas.texture_calls,
              (std::vector<std::string>{"create", "destroy 0", "create", "create", "destroy 1"}));
    EXPECT_FALSE(f.gui->ReloadFont("nope"));
    EXPECT_FALSE(f.gui->ForgetFont("nope"));
}

TEST(GuiFonts, NoFontWithoutItsTextureOrWithATooLongName)
{
    tvk::test::FileRoots roots;
    roots.data().write("gui/small.fnt", tvk::SystemFontImage());
    // A name over 251 characters would be cut in its 260-character path, here to a font that
    // exists: it is refused before.
    const std::string stem(251, 'x');
    // The folder takes 4 characters, the name 251, the extension 4 and the terminator 1, which
    // fills the 260 exactly.
    roots.data().write("gui/" + stem + ".fnt", tvk::SystemFontImage());
    GuiFixture f;
    // This name has 256 characters. Cut to the path's size it would end in ".fnt" and open the
    // file written above, so the length must be checked before the path is built.
    EXPECT_EQ(f.gui->LoadFont((stem + ".fntx").c_str()), nullptr);
    EXPECT_NE(f.gui->LoadFont(stem.c_str()), nullptr) << "251 characters are taken";
    f.gui->ForgetFont(stem.c_str());
    // From here the canvas makes no textures, so a font whose file is fine still fails for want of
    // its cache.
    f.canvas.can_create_textures = false;
    EXPECT_EQ(f.gui->LoadFont("small"), nullptr);
    // The one entry is the long-named font, which stays listed after its cache was dropped. The
    // failed "small" has left no half-built entry.
    EXPECT_EQ(f.gui->GetFontCount(), 1);
    EXPECT_EQ(f.gui->LoadFont("absent"), nullptr);
}

}  // namespace
