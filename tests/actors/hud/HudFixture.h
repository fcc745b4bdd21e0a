// HudFixture: a HUD on a small page "hud" of a recording GUI, owned by the properties of a local
// player in an actor test world, with a title double (shooting gallery, hot seat, game name, the
// title's areas, the notification sounds) and a weapons double that answers each player's
// status-bar facts from a table.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "actors/ActorGameHost.h"
#include "actors/ActorProperties.h"
#include "actors/ActorTestWorld.h"
#include "actors/ActorWeaponLink.h"
#include "actors/hud/ActorHud.h"
#include "actors/hud/HudWeaponStatus.h"
#include "gui/GuiArea.h"
#include "gui/GuiPage.h"
#include "gui/GuiProgress.h"
#include "gui/GuiText.h"
#include "script/GameParams.h"
#include "support/GuiFixture.h"

namespace tvk::test {

// Sets up a HUD whose surroundings are doubles that a test can change. The fixture loads a page
// into a test GUI, puts a player into the actor world, wraps that player in properties and builds
// the HUD on them. The title and weapons doubles install themselves when the fixture is made and
// remove themselves when it ends; they answer from public fields and tables, and the title also
// logs the sound calls. A test then drives the HUD and reads the outcome from the page by element
// name, or from the visible time that an event has set.
class HudActor : public TestActor {
public:
    float GetHealth() override { return health; }
    float health = 100.0f;
};

class HudTitle : public ActorGameHost {
public:
    // The title is reached through a global slot, not through the HUD, so it has to be installed
    // before the HUD asks anything. The fixture's member order sees to that.
    HudTitle() { ActorGameHost::Install(this); }
    ~HudTitle() override { ActorGameHost::Install(nullptr); }
    bool HasTitle() override { return title; }
    bool IsShootingGallery() override { return gallery; }
    bool IsHotseat() override { return hotseat; }
    int32_t GetHotseatPlayerId() override { return hotseat_player; }
    int32_t GetGameNameID() override { return game_name; }
    GuiArea* GetHudModuleArea(const char* name) override
    {
        // The table starts empty, so a module area is null until the test enters it. This lets a
        // test choose which modules the title knows.
        auto found = areas.find(name);
        return found == areas.end() ? nullptr : found->second;
    }
    GuiArea* GetHudArea(const char* name) override { return GetHudModuleArea(name); }
    void LoadHudNotificationSounds() override { calls.push_back("load sounds"); }
    void DestroyHudNotificationSounds() override { calls.push_back("destroy sounds"); }
    void PlayLowAmmoNotificationSound() override { calls.push_back("low ammo sound"); }

    int Count(const std::string& call) const
    {
        // The comparison yields 0 or 1, so the sum is the number of exact matches; a call that
        // never came gives 0.
        int n = 0;
        for (const std::string& c : calls) n += c == call;
        return n;
    }

    bool title = true;
    bool gallery = false;
    bool hotseat = false;
    int32_t hotseat_player = 0;
    int32_t game_name = 2;
    std::map<std::string, GuiArea*> areas;
    std::vector<std::string> calls;
};

// Answers by actor pointer, so each player can carry a different weapon, and a test may change an
// entry between two updates of the HUD.
class HudWeapons : public ActorWeaponLink {
public:
    HudWeapons() { ActorWeaponLink::Install(this); }
    ~HudWeapons() override { ActorWeaponLink::Install(nullptr); }
    bool GetHudWeaponStatus(BaseObject* actor, HudWeaponStatus& out) override
    {
        auto found = status.find(actor);
        // An actor without an entry gives false and leaves out as the caller had it, which is
        // different from an entry whose has_weapon is false.
        if (found == status.end()) return false;
        out = found->second;
        return true;
    }
    std::map<BaseObject*, HudWeaponStatus> status;
};

// A rifle of 30 rounds with 12 in it and 60 spare.
inline HudWeaponStatus Rifle()
{
    // Fields not set here keep the defaults of HudWeaponStatus. Only index 0 of remaining and
    // spare is filled, so a test that needs a second kind of ammunition must set it on the
    // returned copy.
    HudWeaponStatus s;
    s.has_weapon = true;
    s.grip_type = 1;
    s.text_id = 2001;
    s.remaining[0] = 12;
    s.has_bullet_name = true;
    s.magazine_capacity = 30;
    s.max_bullets = 300;
    s.spare[0] = 60;
    return s;
}

// The elements of player 1 (and the per-player pieces of players 2 to 4 that showing the HUD
// prepares), the module areas, and the events the tests watch.
inline std::string HudTestPage()
{
    // Each event writes its own visible time, so PageTime() tells which one ran last: 1.1 is
    // weapon_change_rifle_1 and 1.2 is weapon_change_no_weapon_1. The two bullet styles differ by
    // colour for the same reason. Keep the values distinct when adding more.
    std::string xml = R"(<page name="hud">
        <style name="bullet_style" color="ff00ff00"/>
        <style name="shell_style" color="ffff0000"/>
        <event name="x">visible_time = "0.7";</event>
        <event name="on_show_panel">visible_time = "0.8";</event>
        <event name="on_hide_panel">visible_time = "0.9";</event>
        <event name="weapon_change_rifle_1">visible_time = "1.1";</event>
        <event name="weapon_change_no_weapon_1">visible_time = "1.2";</event>
        <event name="event_low_ammo_1_show">visible_time = "1.3";</event>
        <event name="event_low_ammo_1_hide">visible_time = "1.4";</event>
        <event name="play_health_anim_p1">visible_time = "1.5";</event>
        <area name="hud_area">
          <area name="gameplay"/>
          <area name="other"/>
          <area name="panel"/>
          <area name="target"/>
          <area name="crosshair"/>
          <area name="awareness_progress">)";
    for (int k = 1; k <= 10; ++k) xml += "<progress name=\"awareness_progress_bar_part" + std::to_string(k) + "\"/>";
    xml += R"(</area>
          <area name="health_progress_single">)";
    for (int k = 1; k <= 10; ++k) xml += "<progress name=\"health_progress_bar_part" + std::to_string(k) + "\"/>";
    xml += R"(</area>
          <area name="health_bars">)";
    // All four players get a bar inside an area of their own, while the bonus number after the
    // loop exists for player 1 only.
    for (int p = 1; p <= 4; ++p)
        xml += "<area name=\"health_progress_" + std::to_string(p) + "\"><progress name=\"health_progress_bar_" +
               std::to_string(p) + "\"/></area>";
    xml += R"(<text name="health_bonus_number_p1"/></area>
          <area name="status_bar">)";
    // Players 2 to 4 have just the bar and the weapon icon; the detailed texts and icons that
    // follow are made for player 1.
    for (int p = 1; p <= 4; ++p) {
        const std::string n = std::to_string(p);
        xml += "<area name=\"status_bar_" + n + "\"/><area name=\"weapon_icon_" + n + "\"/>";
    }
    xml += R"(<text name="status_bar_weapon_name_1"/>
            <area name="wpn_icon_1"/><area name="bul_icon_1"/><area name="mag_icon_1"/>
            <text name="status_bar_bullet_remaining_1"/><text name="status_bar_bullet_count_1"/>
            <text name="status_bar_magazine_remaining_1"/>
            <area name="bullet_inf_1"/><area name="bullets_1">)";
    // These names carry two numbers, first the piece and then the player: bullet_12_1 is the
    // twelfth bullet of player 1.
    for (int k = 1; k <= 12; ++k) xml += "<area name=\"bullet_" + std::to_string(k) + "_1\"/>";
    xml += R"(</area><area name="grenades_1">)";
    for (int k = 1; k <= 4; ++k) xml += "<area name=\"grenade_" + std::to_string(k) + "_1\"/>";
    xml += R"(</area>
            <area name="status_bar_auto_mode1_1"/><area name="status_bar_auto_mode2_1"/>
            <text name="status_bar_grenade_count_1"/><text name="status_bar_grenade_name_1"/>
            <area name="grenade_icon_1"/><area name="grenade_icon_2_1"/><area name="no_aim_area_1"/>
          </area>
          <area name="status_bar_area"/>
          <progress name="status_bar_sprint_stamina"/>
          <area name="battery"><area name="bar_1"/><area name="bar_2"/></area>
          <progress name="reload_progress"/>
          <area name="low_ammo_area" visible="0"/>
          <text name="caption"/>)";
    // Here player 1 has no suffix, unlike the status bars above, whose names end in _1 for player
    // 1.
    for (int p = 0; p < 4; ++p) {
        const std::string s = p == 0 ? "" : "_" + std::to_string(p + 1);
        for (const char* piece : {"crosshair_area", "crosshair_circle", "crosshair_dot", "crosshair_shoot"})
            xml += std::string("<area name=\"") + piece + s + "\"/>";
    }
    xml += "</area></page>";
    return xml;
}

class HudFixture {
public:
    // The steps follow what each object needs: the properties take the player, and the HUD takes a
    // plain pointer to the properties. The page is already in the GUI when the HUD is built. A
    // caller may pass another page or another input type for the player.
    explicit HudFixture(const std::string& page = HudTestPage(), int32_t kind = ControllableObject::kFirstLocalPlayer)
    {
        gui.AddPage(page);
        player = AddPlayer(1, kind);
        properties = std::make_unique<ActorProperties>(player);
        hud = std::make_unique<ActorHud>(properties.get());
    }
    // The statics of ActorHud outlive a single HUD, so they are reset here to keep one test from
    // affecting the next. This body runs before the members are destroyed, so the HUD still exists
    // at this point.
    ~HudFixture() { ActorHud::ResetStatics(); }

    // Makes the actor a player in both senses: it is an object of the world and also in the
    // world's player list. Further players need an id that differs from the fixture's own, which
    // is 1.
    HudActor* AddPlayer(uint32_t id, int32_t kind)
    {
        auto* actor = new HudActor();
        actor->SetID(id);
        actor->setInputType(kind);
        actors.world.AddObjectToWorld(actor, true);
        actors.world.AddPlayer(actor);
        return actor;
    }

    GuiPage* Page() const { return gui.gui->GetPage("hud"); }
    GuiArea* Area(const char* name) const { return Page()->GetArea(name, false); }
    GuiText* Text(const char* name) const { return Page()->GetText(name); }
    GuiProgress* Bar(const char* name) const { return Page()->GetProgress(name); }
    std::string TextOf(const char* name) const
    {
        // A text of the library shows as "#id".
        const GUI_TEXT_STRING& text = Text(name)->GetText();
        // A library id wins over any characters, so a text with id 2001 reads as "#2001".
        if (text.text_id != kGuiNoTextId) return "#" + std::to_string(text.text_id);
        std::string out;
        // Stops at the terminator, and a null text gives an empty string. Each character is cut to
        // one byte, so only plain ASCII compares as expected.
        for (const wchar16* c = text.text.get(); c && *c; ++c) out += char(*c);
        return out;
    }
    // The page's visible time, which the watched events set.
    float PageTime() const { return Page()->GetVisibleTime(); }

    GuiFixture gui;
    ActorTestWorld actors;
    HudTitle title;
    HudWeapons weapons;
    // A plain pointer for the tests' use; the fixture itself does not delete the actor.
    HudActor* player = nullptr;
    // Declared before hud so that it is destroyed after it, because the HUD holds a pointer to
    // these properties. The GUI, world and doubles stand further up and outlive both.
    std::unique_ptr<ActorProperties> properties;
    std::unique_ptr<ActorHud> hud;
};

}  // namespace tvk::test
