// HudPanelPage: a page "hud" with the elements of the message, objectives, night-vision and
// hunter-sense modules (and `pairs` bracket pairs of each kind).
#pragma once

#include <string>

namespace tvk::test {

// Assembles the page text piece by piece: fixed modules are written out, and numbered elements
// come from loops. The elements carry distinct colours, positions and sizes, so a test can tell
// from a read-back value which style, line or bracket it has. The pairs argument sets how many
// numbered brackets exist, which lets a test work with few or none. The string must be passed to a
// fixture before its HUD is built, as the page is loaded in the constructor.
inline std::string HudPanelPage(int pairs = 40)
{
    // The styles are told apart by colour and the two events by visible time, 0.6 for
    // subtitle_show and 0.7 for interact_show.
    std::string xml = R"(<page name="hud">
        <style name="pda_icon_radio" color="ff00ff00"/>
        <style name="pda_icon_mobile" color="ff0000ff"/>
        <style name="use_hand" color="ff123456"/>
        <event name="subtitle_show">visible_time = "0.6";</event>
        <event name="interact_show">visible_time = "0.7";</event>
        <area name="hud_area">
          <area name="objectives">
            <area name="objectives_area"/><area name="objectives_info"/>)";
    for (int k = 1; k <= 4; ++k) {
        const std::string n = std::to_string(k);
        xml += "<area name=\"objectives_icon" + n + "\"/><text name=\"objectives_text" + n + "\"/>";
    }
    xml += R"(</area>
          <area name="pda"><area name="pda_area"/><area name="pda_icon"/><text name="pda_text"/></area>
          <area name="subtitles"><area name="subtitles_area"/><text name="subtitles_text"/></area>
          <area name="game_log">
            <text name="game_log_text1" position="0,10"/><text name="game_log_text2" position="0,20"/>
            <text name="game_log_text3" position="0,30"/><edit name="game_log_edit"/>
          </area>
          <area name="game_log2">
            <text name="game_log2_text1"/><text name="game_log2_text2"/><text name="game_log2_text3"/>
          </area>
          <area name="use_info">
            <area name="use_info_icon"/><progress name="use_info_progress"/><text name="use_info_text"/>
          </area>
          <text name="skip_text"/><text name="notif_aim_info"/>
          <area name="TEXT_NOTIFICATIONS"><text name="text_message"/></area>
          <area name="aim_info">
            <text name="esr_name_1"/><text name="esr_name_2"/><text name="esr_name_3"/><text name="esr_rack"/>
            <text name="esr_text_1"/><text name="esr_text_2"/><text name="esr_text_3"/><text name="esr_text_4"/>
          </area>
          <area name="esr"><text name="too_far"/></area>
          <area name="timer_area"><text name="timer_text"/></area>
          <area name="minigame_counter_area"><text name="minigame_counter"/></area>
          <area name="night_vision">
            <area name="night_vision_mask"/><progress name="night_vision_progress"/><area name="night_vision_area"/>
          </area>
          <area name="huntersense_scope" position="0%c,0%c" size="64,64"/>)";
    // Unlike the other numbered elements, the masks count from 0, so they run from hs_mask_0 to
    // hs_mask_3.
    for (int k = 0; k < 4; ++k)
        xml += "<area name=\"hs_mask_" + std::to_string(k) + "\" position=\"0c,0c\" size=\"400,200\" color=\"80406080\"/>";
    // Each step adds four areas, an add and a mul one for bracket and for fbracket, so the default
    // of 40 makes 160. Zero or a negative count adds none.
    for (int n = 1; n <= pairs; ++n) {
        const std::string s = std::to_string(n);
        xml += "<area name=\"bracket" + s + "_add\" color=\"ff00ff00\"/><area name=\"bracket" + s +
               "_mul\" color=\"ff008000\"/><area name=\"fbracket" + s + "_add\" color=\"ffff0000\"/><area name=\"fbracket" +
               s + "_mul\" color=\"ff800000\"/>";
    }
    // The masks and brackets lie directly in hud_area, so one closing tag is enough before the
    // page ends.
    xml += "</area></page>";
    return xml;
}

}  // namespace tvk::test
