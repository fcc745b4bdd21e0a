// HunterSenseRules.h: what the hunter-sense points tell the game rules that the actors' host does
// not carry: that the player reached a point. The game core installs the link to the rules
// object; without one (tests, tools) a reached point tells nobody.
//
// Main thread; installation at start-up while no world runs.
#pragma once

class GeometricObject;

namespace tvk {

class HunterSenseRules {
public:
    virtual ~HunterSenseRules() = default;

    // The player reached the point while its score was not yet picked.
    virtual void OnHSReached(GeometricObject* /*point*/) {}

    static void Install(HunterSenseRules* rules) { s_installed = rules; }
    static HunterSenseRules* Installed() { return s_installed; }
    // The installed link, or one that tells nobody.
    static HunterSenseRules& Get()
    {
        static HunterSenseRules neutral;
        return s_installed ? *s_installed : neutral;
    }

private:
    inline static HunterSenseRules* s_installed = nullptr;
};

}  // namespace tvk
