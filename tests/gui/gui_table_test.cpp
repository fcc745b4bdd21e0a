// Tables: rows sorted by three keys (texts without case, values, the mixed column's passes),
// counter columns, the selection and the window that follows it, scrolling by the arrows, the
// wheel and the thumb, and the selection by the mouse.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/StringUtils.h"
#include "gui/GuiPage.h"
#include "gui/GuiTable.h"
#include "support/GuiFixture.h"
#include "support/GuiWidgetPage.h"

namespace {

using tvk::test::GuiFixture;
using tvk::test::kTableRowHeight;
using tvk::test::kTableRowTop;

// Lists the rows' data values in their current order. The value stays with its row while sorting
// moves it, so it tells which pushed row ended up where.
std::vector<uint32_t> RowOrder(const GuiTable& table)
{
    std::vector<uint32_t> data;
    for (int32_t row = 0; row < table.GetRowCount(); ++row) data.push_back(table.GetRow(row).data);
    return data;
}

// A cell without text reads as an empty string here, so this cannot tell a missing text from an
// empty one.
std::string CellText(const GuiTable& table, int32_t row, size_t cell)
{
    const GUI_CELL& c = *table.GetRow(row).cells[cell];
    return c.text ? ConvertString(c.text.get()) : "";
}

class GuiTableTest : public ::testing::Test {
protected:
    GuiTableTest()
    {
        page = f.AddPage(tvk::test::WidgetTestPage());
        table = page->GetTable("table");
        f.gui->SetCurrentPage(page, false, true);
        f.gui->SetMenuSoundEnabled(true);
        f.Frames(10);
        // Opening the page and running its first frames may leave events in the trace. Clearing it
        // here lets each test see what its own calls add.
        f.host.trace.clear();
    }
    GuiFixture f;
    GuiPage* page = nullptr;
    GuiTable* table = nullptr;
};

TEST_F(GuiTableTest, RowsSortByThreeKeysAndCountersNumberThem)
{
    ASSERT_NE(table, nullptr);
    // Name ascending without case, then team descending, then level ascending.
    EXPECT_EQ(RowOrder(*table), (std::vector<uint32_t>{6, 3, 2, 5, 1, 4}));
    for (int32_t row = 0; row < 6; ++row) {
        EXPECT_EQ(CellText(*table, row, 0), std::to_string(row + 1)) << "the counter column";
        EXPECT_FALSE(table->GetRow(row).cells[0]->safe);
    }
    EXPECT_EQ(CellText(*table, 0, 3), "2") << "cells skip the empty column";
}

// The table is filled directly, without page markup, so that the kind of each cell can be chosen:
// a number, a text or a text cell with no text.
TEST(GuiTable, ValuesSortAsNumbersAndMixedColumnsKeepThePasses)
{
    GuiFixture f;
    GuiTable table;
    table.PushCol(nullptr, 0.5f, 0, 1, true);
    struct Row {
        uint32_t data;
        const char* text;
        int32_t value;  // GuiTable::kNoValue: a text cell
    };
    // Reset drops the rows but keeps the column, so each fill starts from an empty table of the
    // same layout. A cell belongs to the row pushed just before it, and the order is read only
    // after Update.
    const auto fill = [&](std::initializer_list<Row> rows) {
        table.Reset();
        for (const Row& r : rows) {
            table.PushRow(r.data);
            if (r.value == GuiTable::kNoValue) table.PushTextASCII(r.text, true);
            else table.PushValue(r.value);
        }
        table.Update();
    };
    fill({{1, nullptr, 900}, {2, nullptr, 1200}, {3, nullptr, -5}, {4, nullptr, 900}});
    EXPECT_EQ(RowOrder(table), (std::vector<uint32_t>{3, 1, 4, 2})) << "by value, stable among equals";
    // As texts, "1200" sorts before "900" because '1' precedes '9'; as numbers the order would be
    // the reverse.
    fill({{1, "900", GuiTable::kNoValue}, {2, "1200", GuiTable::kNoValue}, {3, nullptr, GuiTable::kNoValue}});
    EXPECT_EQ(RowOrder(table), (std::vector<uint32_t>{3, 2, 1})) << "texts compare as texts, a missing one first";
    // Mixed cells compare in a circle (1 < 2 by value, 2 < 3 and 3 < 1 by text): the passes end.
    table.Reset();
    table.PushRow(1);
    table.PushValue(1);
    table.PushRow(2);
    table.PushValue(2);
    table.PushRow(3);
    table.PushTextASCII("15", true);
    table.Update();
    EXPECT_EQ(table.GetRowCount(), 3);
    EXPECT_EQ(RowOrder(table), (std::vector<uint32_t>{1, 3, 2})) << "the passes' order";
}

TEST_F(GuiTableTest, TheWindowFollowsTheSelection)
{
    EXPECT_EQ(table->GetIndex(), 0);
    EXPECT_EQ(table->GetStart(), 0);
    struct Case {
        int32_t index;
        int32_t selected, start;
    };
    // Four of the six rows fit, so the start runs from 0 to 2. The cases build on one another: 5
    // moves the window to 2..5, 3 is already inside it, and 1 pulls the start up to 1. Indexes
    // outside the table are limited to 5 and 0.
    for (const Case& c : {Case{5, 5, 2}, Case{3, 3, 2}, Case{1, 1, 1}, Case{99, 5, 2}, Case{-4, 0, 0}}) {
        table->SetIndex(c.index);
        EXPECT_EQ(table->GetIndex(), c.selected) << c.index;
        EXPECT_EQ(table->GetStart(), c.start) << c.index;
    }
    // The last case selected row 0, which the sort gave to the row with data 6.
    EXPECT_EQ(f.host.trace.back(), "game picked=6") << "the change event reads the selected row's data";
    EXPECT_FALSE(table->SetAttribute("index", "100"));
    EXPECT_FALSE(table->SetAttribute("count", "31"));
    // Row 17 does not exist: reading it gives all ones, and writing it is expected to simply
    // return.
    EXPECT_EQ(table->GetData(17), 0xFFFFFFFFu);
    table->SetData(17, 3);

    // Keys: down to the last row, then the button's own handling.
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(table->OnKeyDown(0, 0, 1));
    // The selection was at 0, so five steps reach the last of six rows and the sixth is refused.
    EXPECT_EQ(table->GetIndex(), 5);
    EXPECT_FALSE(table->OnKeyDown(0, 0, 1)) << "no key-down event: the page may move the focus";
    table->Reset();
    EXPECT_EQ(table->GetIndex(), -1);
    char text[16] = {};
    EXPECT_FALSE(table->GetAttribute("text", text)) << "no selection";
    table->PushRow(9);
    // The first row pushed into an emptied table becomes the selection, without a call to
    // SetIndex.
    EXPECT_EQ(table->GetIndex(), 0);
}

TEST_F(GuiTableTest, ArrowsWheelAndThumbScroll)
{
    // Scroll bar at x 680..700: previous 230..250, track 250..330, next 330..350.
    const VECTOR4 thumb = table->GetThumbRect();
    // The track is 80 long and the thumb 20, which leaves 60 of travel for the starts 0 to 2.
    // Start 0 puts the thumb at 250 and start 2 at 250 + 60 = 310.
    EXPECT_EQ(thumb.y, 250.0f);
    EXPECT_EQ(thumb.w, 270.0f) << "a square of the track's width";
    EXPECT_TRUE(table->OnLButtonDown(690, 340));
    EXPECT_EQ(table->GetStart(), 1);
    EXPECT_EQ(table->GetIndex(), 0) << "scrolling leaves the selection";
    EXPECT_TRUE(table->OnLButtonDown(690, 340));
    EXPECT_TRUE(table->OnLButtonDown(690, 340));
    EXPECT_EQ(table->GetStart(), 2) << "not past the last row";
    EXPECT_EQ(table->GetThumbRect().y, 310.0f);
    EXPECT_TRUE(table->OnMouseWheel(300, 300, 120));
    EXPECT_EQ(table->GetStart(), 1);
    EXPECT_TRUE(table->OnMouseWheel(300, 300, 120));
    EXPECT_TRUE(table->OnMouseWheel(300, 300, 120)) << "taken at the top too";
    EXPECT_EQ(table->GetStart(), 0);
    // With the start back at 0 the thumb covers 250..270, so a press at 300 misses it.
    EXPECT_FALSE(table->OnLButtonDown(690, 300)) << "the track outside the thumb does nothing";

    // The thumb dragged to the track's end and released outside.
    ASSERT_TRUE(table->OnLButtonDown(690, 255));
    // The press makes the table the page's capture button, which is what turns later moves into a
    // drag. The release must clear it, even when the mouse is far outside the table.
    EXPECT_EQ(page->GetCaptureButton(), table);
    EXPECT_TRUE(table->OnMouseMove(690, 300));
    EXPECT_EQ(table->GetStart(), 1);
    EXPECT_TRUE(table->OnLButtonUp(100, 700));
    EXPECT_EQ(table->GetStart(), 2) << "the release's position counts";
    EXPECT_EQ(page->GetCaptureButton(), nullptr);
}

TEST_F(GuiTableTest, TheMouseSelectsRowsAndAcceptsThem)
{
    // One and a half rows below the first row's top is the middle of the second row, index 1.
    const float second_row = kTableRowTop + 1.5f * kTableRowHeight;
    EXPECT_TRUE(table->OnMouseMove(300, second_row));
    EXPECT_EQ(table->GetIndex(), 1);
    EXPECT_EQ(f.gui->GetPendingMenuSounds(), uint32_t(GuiTable::kStepSound));
    EXPECT_TRUE(table->OnMouseMove(677, second_row + kTableRowHeight)) << "near the scroll bar";
    EXPECT_EQ(table->GetIndex(), 1);
    // Moving over the row has already selected it. The trace is emptied so that the press is seen
    // to add one event and no second change of selection.
    f.host.trace.clear();
    EXPECT_TRUE(table->OnLButtonDown(300, second_row));
    EXPECT_EQ(f.host.trace, std::vector<std::string>{"game opened=2"}) << "the first cell: the counter";
}

TEST(GuiTable, AShortTrackTakesNoThumbDrag)
{
    GuiFixture f;
    GuiPage* page = f.AddPage(R"(<page name="p" cursor="1">
        <table name="t" position="0,0" size="400,100" height="20" width_s="40" count="2">
            <col text="a" width="0.5"/>
            <row><text>1</text></row><row><text>2</text></row><row><text>3</text></row><row><text>4</text></row>
        </table>
    </page>)");
    f.gui->SetCurrentPage(page, false, true);
    f.Frames(2);
    GuiTable* table = page->GetTable("t");
    // Two rows of 20 and arrows 40 high: the track has no length left for the thumb.
    int32_t start = -1;
    // The two arrows need 80 of the 40 that the rows give, so there is no travel to turn a
    // position into a start. DragStart has to refuse before it divides by that length.
    EXPECT_FALSE(table->DragStart(-100.0f, start));
    // Capture is set by hand because there is no thumb to press. It puts the table in the state of
    // a running drag, and the move then has to leave the start at 0.
    page->SetCaptuteButton(table);
    table->OnMouseMove(380.0f, -100.0f);
    EXPECT_EQ(table->GetStart(), 0) << "the drag changes nothing";
}

}  // namespace
