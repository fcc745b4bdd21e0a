// The page file: passes, element kinds, rejected elements and included area files.
#include <gtest/gtest.h>

#include <string>

#include "gui/GuiArea.h"
#include "gui/GuiButton.h"
#include "gui/GuiChoice.h"
#include "gui/GuiCredits.h"
#include "gui/GuiEdit.h"
#include "gui/GuiEvent.h"
#include "gui/GuiPage.h"
#include "gui/GuiProgress.h"
#include "gui/GuiSlider.h"
#include "gui/GuiTable.h"
#include "gui/GuiText.h"
#include "gui/GuiVideo.h"
#include "support/FileRoots.h"
#include "support/GuiFixture.h"
#include "support/LogCapture.h"

namespace {

using tvk::test::GuiFixture;

// Event names resolve whatever their place in the file: the page and the button name "late" before
// the line that declares it. A reader that built elements in file order would find no event for
// either.
TEST(GuiPageFile, ResourcesAreReadBeforeTheElementsThatNameThem)
{
    GuiFixture f;
    // The page mixes early uses with late declarations, puts one event inside an area, and has one
    // element for another platform. The inner event's name is asked of the page, not of "frame".
    GuiPage* page = f.AddPage(R"(<page name="p" on_show="late">
        <button name="b" on_accept="late"/>
        <area name="frame">
            <event name="inner">$GAME.inner = "1";</event>
            <text name="t" text="x"/>
            <button name="nested"/>
        </area>
        <event name="late">$GAME.late = "1";</event>
        <text name="rejected" platform="console"/>
        <style name="s"/>
        <choice name="c"/>
    </page>)");
    ASSERT_NE(page, nullptr);
    EXPECT_NE(page->GetEvent("inner", false), nullptr) << "events of nested areas belong to the page";
    EXPECT_TRUE(page->GetButton("b", false)->HasAcceptEvent()) << "an event declared after its button";
    EXPECT_NE(page->GetButton("nested", false), nullptr);
    // An element whose platform attribute does not match is dropped before it becomes an area,
    // while its neighbours "s" and "c" are still built.
    EXPECT_EQ(page->GetArea("rejected", false), nullptr);
    EXPECT_NE(page->GetStyle("s", false), nullptr);
    EXPECT_NE(page->GetChoice("c"), nullptr);
    page->SetVisible(true, false, false);
    // The exact list shows that on_show ran "late" once and that the nested event "inner", though
    // registered, did not run by itself.
    EXPECT_EQ(f.host.trace, std::vector<std::string>{"game late=1"});
}

// Each element kind goes into one of two child lists of its parent, and the counts tell which.
// Animation, skin and style go into neither and are found by name on the page.
TEST(GuiPageFile, EveryElementKindBuildsItsClassInItsList)
{
    GuiFixture f;
    GuiPage* page = f.AddPage(R"(<page name="p">
        <animation name="fade"><key time="0" color="00ffffff"/><key time="1" color="ffffffff"/></animation>
        <skin name="frame" frame_thickness="4,4"/>
        <area name="box">
            <style name="inner" color="ff102030"/>
            <video name="film" file_name="none"/>
            <progress name="bar" value="0.5"/>
            <text name="label" style="inner" text="x"/>
            <edit name="field"/>
            <credits name="roll"><text name="line1" text="a"/><area name="line2"/><button name="ignored"/></credits>
            <button name="b" skin="frame"/>
            <slider name="s" value="0.3"/>
            <choice name="c" index="1"><item text="one"/><item text="two"/></choice>
            <table name="t" index="1"><col text="n" sort="1"/><row><text>b</text></row><row><text>a</text></row></table>
            <unknown name="u"/>
        </area>
    </page>)");
    ASSERT_NE(page, nullptr);
    GuiArea* box = page->GetArea("box", false);
    ASSERT_NE(box, nullptr);
    // The style and the unknown element in the same box add nothing here, so five of the eleven
    // children count.
    EXPECT_EQ(box->GetAreaArray().size(), 5u) << "video, progress, text, edit, credits";
    EXPECT_EQ(box->GetButtonArray().size(), 4u) << "button, slider, choice, table";
    EXPECT_NE(page->GetVideo("film"), nullptr);
    EXPECT_FLOAT_EQ(page->GetProgress("bar")->GetValue(), 0.5f);
    EXPECT_EQ(page->GetText("label")->GetColor(), 0xFF102030u) << "a style of a nested area is the page's";
    EXPECT_NE(page->GetEdit("field"), nullptr);
    GuiCredits* roll = page->GetCredits("roll");
    ASSERT_NE(roll, nullptr);
    // The area "line2" counts beside the text "line1", while the button between the credits tags
    // is dropped: three children give two lines.
    EXPECT_EQ(roll->GetAreaArray().size(), 2u) << "a credits element takes texts and areas as its lines";
    EXPECT_EQ(page->GetButton("b", false)->GetSkin(), page->GetSkin("frame", false));
    EXPECT_FLOAT_EQ(page->GetSlider("s")->GetValue(), 0.3f);
    // Index 1 is only in range once both items exist, so an element that applied its attributes
    // first would have nothing to select.
    EXPECT_EQ(page->GetChoice("c")->GetIndex(), 1) << "the items come before the attributes";
    GuiTable* table = page->GetTable("t");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->GetRowCount(), 2);
    // The rows arrive as 0 "b" and 1 "a", and index 1 is set on that order. The sort then gives 0
    // "a" and 1 "b" while the index stays 1, so the selection is a position and does not follow
    // its row.
    EXPECT_EQ(table->GetIndex(), 1) << "rows before attributes";
    // The attribute is written into the caller's buffer, which must have room for the text and its
    // terminator.
    char text[16] = {};
    ASSERT_TRUE(table->GetAttribute("text", text));
    EXPECT_STREQ(text, "b") << "sorted after the attributes: row 1 is now \"b\"";
    EXPECT_NE(page->GetAnimation("fade", false), nullptr);
    EXPECT_EQ(page->GetArea("u", false), nullptr);
}

// An include puts the root area of another file in the place of the include element. A file that
// cannot be used costs only its own include, and the rest of the page is still built.
TEST(GuiPageFile, IncludesReadAreaFilesAndRefuseLoops)
{
    // The roots are declared before the GUI fixture, so the files exist when the page is read and
    // are removed only after the fixture is destroyed.
    tvk::test::FileRoots roots;
    // The footer names itself by the same path the page uses, which is the shortest possible loop.
    roots.data().write("gui/inc/footer.xml", R"(<?xml version="1.0"?>
<area name="footer"><button name="ok"/><include name="gui\inc\footer.xml"/></area>)");
    // This file is well formed but has the wrong root element. It must give another message than
    // the next one, whose area tag is never closed.
    roots.data().write("gui/inc/page.xml", R"(<?xml version="1.0"?><page name="x"/>)");
    roots.data().write("gui/inc/broken.xml", "<?xml version=\"1.0\"?><area name=\"a\"");
    // A chain of 20 files, each including the next.
    for (int i = 0; i < 20; ++i)
        roots.data().write("gui/inc/chain" + std::to_string(i) + ".xml",
                           "<?xml version=\"1.0\"?><area name=\"c" + std::to_string(i) + "\"><include name=\"gui\\inc\\chain" +
                               std::to_string(i + 1) + ".xml\"/></area>");
    // The capture has to start before the page is added, since the messages are logged while the
    // page is read.
    tvk::test::LogCapture log;
    GuiFixture f;
    // Of the six includes only footer.xml and chain0.xml give areas. The others have a wrong root,
    // broken syntax, no file at all, or another platform.
    GuiPage* page = f.AddPage(R"(<page name="p">
        <include name="gui\inc\footer.xml"/>
        <include name="gui\inc\page.xml"/>
        <include name="gui\inc\broken.xml"/>
        <include name="gui\inc\none.xml"/>
        <include name="gui\inc\footer.xml" platform="console"/>
        <include name="gui\inc\chain0.xml"/>
    </page>)");
    ASSERT_NE(page, nullptr);
    EXPECT_NE(page->GetButton("ok", false), nullptr);
    EXPECT_EQ(page->GetArea("footer", false)->GetAreaArray().size(), 0u) << "the file does not include itself";
    EXPECT_TRUE(log.contains("XML file does not start with <area> tag"));
    EXPECT_TRUE(log.contains("XML syntax error"));
    // The page's own include of chain0 is depth 1, so c15 is the sixteenth file in the nest and
    // c16 would be the seventeenth.
    EXPECT_NE(page->GetArea("c15", false), nullptr);
    EXPECT_EQ(page->GetArea("c16", false), nullptr) << "includes nest at most 16 deep";
    // The two are "footer" and "c0". The rest of the chain hangs below c0, and the console include
    // of the footer does not add a second one.
    EXPECT_EQ(page->GetAreaArray().size(), 2u);
}

// Areas and widgets under the area, itself included.
size_t CountAreas(GuiArea* area)
{
    // The count starts at 1 for the area itself. Both child lists are walked because widgets such
    // as buttons are kept apart from plain areas.
    size_t count = 1;
    for (const auto& child : area->GetAreaArray()) count += CountAreas(child.get());
    for (const auto& child : area->GetButtonArray()) count += CountAreas(child.get());
    return count;
}

// Two limits are checked from both sides: how many files one page may read and how many areas it
// may hold. Nesting depth does not interfere, as no case goes deeper than four files.
TEST(GuiPageFile, APageHoldsBoundedAreasAndIncludedFiles)
{
    const std::string kDeclaration = "<?xml version=\"1.0\"?>";
    struct Case {
        const char* shape;
        // Files fan0.xml .. fan<levels-1>.xml, each including the next four times; or one file of
        // `wide` empty areas. The page includes the first file four times.
        int levels, wide;
        // For an accepted page this is the total below the page, without the page itself.
        size_t areas;  // 0: the page is refused
    };
    // Three levels read 4 + 16 + 64 = 84 files of one area each, and a fourth level adds 256 for
    // 340. The wide file gives 4 * (1 + 4000) = 16,004 areas, or 4 * (1 + 4200) = 16,804. The
    // limits lie between each pair, so changing one may mean changing these numbers.
    const Case cases[] = {
        {"84 files read", 3, 0, 84},
        {"340 files read", 4, 0, 0},
        {"16,004 areas", 0, 4000, 16004},
        {"16,804 areas", 0, 4200, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        tvk::test::FileRoots roots;
        // The same file four times side by side is no loop, so each include is read and counted
        // again.
        const auto include4 = [](const std::string& file) {
            std::string text;
            for (int i = 0; i < 4; ++i) text += "<include name=\"gui\\inc\\" + file + "\"/>";
            return text;
        };
        for (int i = 0; i < c.levels; ++i) {
            // The last file of the fan includes nothing, which ends the nesting at the wanted
            // level.
            const std::string next = i + 1 < c.levels ? include4("fan" + std::to_string(i + 1) + ".xml") : "";
            roots.data().write("gui/inc/fan" + std::to_string(i) + ".xml", kDeclaration + "<area>" + next + "</area>");
        }
        // The wide file is written in every case, but only the cases with no levels include it.
        std::string wide = kDeclaration + "<area>";
        for (int i = 0; i < c.wide; ++i) wide += "<area/>";
        roots.data().write("gui/inc/wide.xml", wide + "</area>");
        tvk::test::LogCapture log;
        GuiFixture f;
        GuiPage* page = f.AddPage("<page name=\"p\">" + include4(c.levels ? "fan0.xml" : "wide.xml") + "</page>");
        // The check works both ways: a refused page must log the reason and an accepted one must
        // not.
        EXPECT_EQ(log.contains("refused, more than"), c.areas == 0);
        if (c.areas == 0) {
            EXPECT_EQ(page, nullptr);
            // A refused page must leave nothing behind in the manager, not even a page cut short
            // at the limit.
            EXPECT_EQ(f.gui->GetPageCount(), 0);
            continue;
        }
        ASSERT_NE(page, nullptr);
        size_t areas = 0;
        for (const auto& area : page->GetAreaArray()) areas += CountAreas(area.get());
        EXPECT_EQ(areas, c.areas);
    }
}

}  // namespace
