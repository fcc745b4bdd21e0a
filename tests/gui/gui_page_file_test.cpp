// The page file: passes, element kinds, rejected elements and included area files.
#include <gtest/gtest.h>

#include <string>

#include "gui/GuiArea.h"
#include "gui/GuiButton.h"
#include "gui/GuiEvent.h"
#include "gui/GuiPage.h"
#include "support/FileRoots.h"
#include "support/GuiFixture.h"
#include "support/LogCapture.h"

namespace {

using tvk::test::GuiFixture;

TEST(GuiPageFile, ResourcesAreReadBeforeTheElementsThatNameThem)
{
    GuiFixture f;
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
    EXPECT_EQ(page->GetArea("rejected", false), nullptr);
    EXPECT_EQ(page->GetButton("c", false), nullptr) << "choices come with the widgets";
    page->SetVisible(true, false, false);
    EXPECT_EQ(f.host.trace, std::vector<std::string>{"game late=1"});
}

TEST(GuiPageFile, UnbuiltKindsAreLoggedOnce)
{
    tvk::test::LogCapture log;
    GuiFixture f;
    f.AddPage(R"(<page name="p"><slider name="a"/><slider name="b"/><edit name="e"/></page>)");
    int sliders = 0;
    for (const auto& m : log.messages()) sliders += m.text.find("\"slider\"") != std::string::npos;
    EXPECT_EQ(sliders, 1);
    EXPECT_TRUE(log.contains("\"edit\""));
}

TEST(GuiPageFile, IncludesReadAreaFilesAndRefuseLoops)
{
    tvk::test::FileRoots roots;
    roots.data().write("gui/inc/footer.xml", R"(<?xml version="1.0"?>
<area name="footer"><button name="ok"/><include name="gui\inc\footer.xml"/></area>)");
    roots.data().write("gui/inc/page.xml", R"(<?xml version="1.0"?><page name="x"/>)");
    roots.data().write("gui/inc/broken.xml", "<?xml version=\"1.0\"?><area name=\"a\"");
    // A chain of 20 files, each including the next.
    for (int i = 0; i < 20; ++i)
        roots.data().write("gui/inc/chain" + std::to_string(i) + ".xml",
                           "<?xml version=\"1.0\"?><area name=\"c" + std::to_string(i) + "\"><include name=\"gui\\inc\\chain" +
                               std::to_string(i + 1) + ".xml\"/></area>");
    tvk::test::LogCapture log;
    GuiFixture f;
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
    EXPECT_NE(page->GetArea("c15", false), nullptr);
    EXPECT_EQ(page->GetArea("c16", false), nullptr) << "includes nest at most 16 deep";
    EXPECT_EQ(page->GetAreaArray().size(), 2u);
}

}  // namespace
