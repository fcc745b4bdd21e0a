/*
 * Holds one page of XML as a string, so its users all work on the same widgets and rows; the
 * positions and sizes in it must agree with the constants in the header.
 */
#include "support/GuiWidgetPage.h"

namespace tvk::test {

// Returns a string literal, which stays valid for the whole run and must not be freed.
const char* WidgetTestPage()
{
    // The XML declaration follows the parenthesis directly, because XML allows nothing before it.
    // Rows 1 and 5 are both bob and red and differ only in level (2 and 1), so only the third sort
    // key can separate them. Six rows against a count of 4 leave two out of view. A row has four
    // cells for five columns: the empty column gets none.
    return R"(<?xml version="1.0"?>
<page name="widgets" cursor="1">
    <event name="slid">$GAME.slid = slider.value;</event>
    <event name="picked">$GAME.picked = table.data;</event>
    <event name="opened">$GAME.opened = table.text;</event>
    <event name="named">$GAME.named = edit.text;</event>
    <event name="cancelled">$GAME.cancelled = "1";</event>
    <event name="rolled">$GAME.rolled = "1";</event>
    <slider name="slider" position="100,100" size="400,40" split="0.25" text="Volume" on_change="slid"/>
    <table name="table" position="100,200" size="600,300" height="30" height_d="30" width_s="20" count="4"
           on_change="picked" on_accept="opened">
        <col text="#" width="0.1" sort="counter"/>
        <col text="Name" width="0.4" sort="1"/>
        <col text="Team" width="0.2" sort="-2"/>
        <col width="0.05" sort="empty"/>
        <col text="Level" width="0.2" align="right" sort="3"/>
        <row data="1"><counter/><text>bob</text><text>red</text><text>2</text></row>
        <row data="2"><counter/><text>Ann</text><text>blue</text><text>1</text></row>
        <row data="3"><counter/><text>ann</text><text>red</text><text>3</text></row>
        <row data="4"><counter/><text>Cid</text><text>blue</text><text>1</text></row>
        <row data="5"><counter/><text>bob</text><text>red</text><text>1</text></row>
        <row data="6"><counter/><text>ann</text><text>red</text><text>2</text></row>
    </table>
    <edit name="edit" position="100,520" size="300,40" text="P1" char_count_sys="2" char_count_max="4"
          on_accept="named" on_back="cancelled"/>
    <credits name="credits" position="800,0" size="400,720" blend="none" speed="48" on_eof="rolled">
        <text name="line1" position="0,720" position_h="0,-1440" size="400,40" text="Talvek"/>
        <text name="line2" position="0,720" position_h="0,-1440" size="400,40" text="Programming"/>
    </credits>
</page>
)";
}

}  // namespace tvk::test
