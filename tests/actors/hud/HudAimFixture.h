// HudAimFixture: a HUD on a page with the crosshair, compass, damage-bar, boss and marker
// elements, a host double answering the controller, catalogue and objective questions, and a
// camera for the owner's view.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/hud/HudFixture.h"
#include "actors/hud/HudHost.h"
#include "scene/Camera.h"

namespace tvk::test {

// Builds the scene in which the crosshair, compass, damage-bar, boss and marker code of the HUD is
// tried. The page text goes to the HudFixture base, which creates the HUD; then the host double
// installs itself and the owner's view is set. A test changes the host's public fields, places
// objects in the world and calls the HUD. The host reads its fields at each call, so a change
// counts from the HUD's next question. Results are read back from the page: colours, and pulsing
// times that tell which style was applied.
inline constexpr float kHudPi = 3.14159265f;

inline uint32_t AlphaOf(uint32_t argb) { return argb >> 24; }

// Holds the host slot for its whole lifetime and empties it in the destructor. Two of these should
// not be alive together, since the first one destroyed would clear the slot for the other.
class HudHostDouble : public HudHost {
public:
    HudHostDouble() { Install(this); }
    ~HudHostDouble() override { Install(nullptr); }
    bool IsCrosshairAllowed(BaseObject*, bool) override { return allowed; }
    bool IsRailModeActive(BaseObject*) override { return rail; }
    bool GetCrosshairStyles(BaseObject*, const char*& crosshair, const char*& blur) override
    {
        // Without a catalogue style both out parameters stay untouched. With one, the blur name is
        // passed on as it is, null included.
        if (!catalogue_style) return false;
        crosshair = catalogue_style;
        blur = catalogue_blur;
        return true;
    }
    bool IsDefenseModeActive(BaseObject*) override { return defense; }
    bool IsCrosshairFlashing(int32_t) override { return flashing; }
    BaseObject* GetPrimaryObjectiveTarget() override { return primary; }
    int32_t GetActiveObjectiveTargets(BaseObject** out, int32_t max) override
    {
        int32_t n = 0;
        // Targets beyond max are dropped, so the caller's array is not overrun: with 8 targets and
        // a max of 6, six are written and 6 is returned.
        for (BaseObject* target : targets)
            if (n < max) out[n++] = target;
        return n;
    }
    int32_t GetAnimalNameID(BaseObject*) override { return animal_name_id; }

    bool allowed = true;
    bool rail = false;
    bool defense = false;
    bool flashing = false;
    const char* catalogue_style = nullptr;
    const char* catalogue_blur = nullptr;
    BaseObject* primary = nullptr;
    std::vector<BaseObject*> targets;
    int32_t animal_name_id = -1;
};

// Blur areas 1 to 10 of player 1 without number 5 (missing numbers leave no gap), styles that
// mark which one ran by their pulsing time.
inline std::string HudAimPage()
{
    // Events mark themselves through the page's visible time: 0.9 after boss_health_hit, 0.8 after
    // boss_health_hide. A new style or event needs a value not used yet, or a test could not tell
    // the two apart.
    std::string xml = R"(<page name="hud">
        <style name="crosshair_rifle" pulsing_time="0.1"/>
        <style name="crosshair_rifle_blur" pulsing_time="0.15"/>
        <style name="crosshair_shotgun" pulsing_time="0.2"/>
        <style name="crosshair_shotgun_blur" pulsing_time="0.25"/>
        <style name="crosshair_knife" pulsing_time="0.3"/>
        <style name="crosshair_knife_blur" pulsing_time="0.35"/>
        <style name="crosshair_special" pulsing_time="0.4"/>
        <style name="crosshair_special_blur" pulsing_time="0.45"/>
        <style name="targets_arrow" pulsing_time="1.1"/>
        <style name="targets_circle" pulsing_time="1.2"/>
        <style name="targets_square" pulsing_time="1.3"/>
        <style name="boss_icon_bear" pulsing_time="2.1"/>
        <style name="defence_boss_icon_kovrel" pulsing_time="2.2"/>
        <event name="player_shot_1">visible_time = "0.6";</event>
        <event name="boss_health_show">visible_time = "0.7";</event>
        <event name="boss_health_hide">visible_time = "0.8";</event>
        <event name="boss_health_hit">visible_time = "0.9";</event>
        <area name="hud_area">
          <area name="crosshair">
            <area name="crosshair_circle_TPC"/>
            <area name="crosshair_left"/><area name="crosshair_right"/>
            <area name="crosshair_top"/><area name="crosshair_bottom"/>
            <text name="crosshair_player"/>)";
    for (int p = 0; p < 4; ++p) {
        // Player 1's pieces have no suffix and the others count from 2, so p = 2 gives
        // crosshair_dot_3.
        const std::string s = p == 0 ? "" : "_" + std::to_string(p + 1);
        for (const char* piece : {"crosshair_area", "crosshair_circle", "crosshair_dot", "crosshair_shoot", "wii_cross"})
            xml += std::string("<area name=\"") + piece + s + "\"/>";
    }
    // Numbers below 10 get a leading zero: ch_blur_04, then ch_blur_06, and at the end ch_blur_10.
    for (int k = 1; k <= 10; ++k)
        if (k != 5) xml += "<area name=\"ch_blur_" + std::string(k < 10 ? "0" : "") + std::to_string(k) + "\"/>";
    for (int k = 1; k <= 12; ++k)
        xml += "<text name=\"teammate_" + std::string(k < 10 ? "0" : "") + std::to_string(k) + "\"/>";
    xml += R"(</area>
          <area name="compass_bar">
            <area name="compass_bar_area1"/><area name="compass_bar_area2"/>
            <area name="compass_bar_area3"/><area name="compass_bar_area4"/>
            <area name="compass_bar_icon" position="0,30%"/>
            <text name="compass_bar_text" position="0,40%"/>
            <area name="compass_bar_back"/>
          </area>
          <area name="damage_bars">)";
    for (int k = 1; k <= 6; ++k) xml += "<area name=\"damage_bars_area" + std::to_string(k) + "\"/>";
    xml += R"(</area>
          <area name="boss_health_area">
            <progress name="boss_health_progress_bar" color="80102030" color_h="ff406080"/>
            <area name="boss_icon"/>
          </area>
          <area name="targets">)";
    for (int k = 1; k <= 6; ++k)
        xml += "<area name=\"targets_icon" + std::to_string(k) + "\"/><text name=\"targets_text" + std::to_string(k) +
               "\"/>";
    // Closes targets, then hud_area, then the page; the modules above are siblings inside
    // hud_area.
    xml += "</area></area></page>";
    return xml;
}

class HudAimFixture : public HudFixture {
public:
    // The base is built before the members, so the HUD is constructed while this host double is
    // not installed yet. When the body runs, host and camera both exist.
    explicit HudAimFixture(const std::string& page = HudAimPage()) : HudFixture(page)
    {
        // The owner at the origin looking along +z.
        camera.SetPosition(VECTOR3(0.0f, 0.0f, 0.0f));
        hud->SetOwnerView(VECTOR3(0.0f, 0.0f, 1.0f), &camera);
    }
    // A target object (an actor of the test world) at the position.
    HudActor* Object(const VECTOR3& position, uint32_t id)
    {
        HudActor* actor = AddPlayerless(id);
        actor->SetPosition(position);
        return actor;
    }
    // Unlike AddPlayer of the base, this sets no input type and leaves the actor out of the
    // world's player list.
    HudActor* AddPlayerless(uint32_t id)
    {
        auto* actor = new HudActor();
        actor->SetID(id);
        actors.world.AddObjectToWorld(actor, true);
        return actor;
    }
    // Color and Pulse use the area without a check, so the name must exist on the page.
    uint32_t Color(const char* name) const { return Area(name)->GetColor(); }
    float Pulse(const char* name) const { return Area(name)->GetPulsingTime(); }

    HudHostDouble host;
    Camera camera;
};

}  // namespace tvk::test
