// GuiWidgetPage: the page file the widget tests, the page fuzz target's seed and the benchmarks
// share: a slider, a table with three sort keys, an empty and a counter column, an edit field and
// a credits element, with events that report to the game ("$GAME.<name>"). Its geometry (in the
// virtual pixels of a 1280 x 720 screen) is in the constants.
#pragma once

namespace tvk::test {

// The slider: quad (100, 100)-(500, 140), caption to x = 200; its track's travel is 180 pixels
// from x = 260.
inline constexpr float kSliderTrackStart = 260.0f, kSliderTravel = 180.0f;
// The table: quad (100, 200)-(700, 500), header and rows 30 high, 4 rows shown, a scroll bar 20
// wide at x = 680 (track from y = 250 to 330).
inline constexpr float kTableRowTop = 230.0f, kTableRowHeight = 30.0f;

const char* WidgetTestPage();

}  // namespace tvk::test
