// BirdHost.h: what birds ask of the game rules: the speed factor of every bird, and the list of
// objects the hunter sense highlights. The game core installs the link; without one (tests, tools)
// birds fly at the speed their points ask for and nobody highlights them.
//
// Main thread; installation at start-up while no world runs.
#pragma once

class ClipObject;

namespace tvk {

class BirdHost {
public:
    virtual ~BirdHost() = default;

    virtual float GetBirdsSpeedModifier() { return 1.0f; }
    virtual void AddObjectHighlightedInHunterSense(ClipObject* /*object*/) {}
    virtual void RemoveObjectHighlightedInHunterSense(ClipObject* /*object*/) {}

    static void Install(BirdHost* host) { s_installed = host; }
    static BirdHost* Installed() { return s_installed; }
    // The installed link, or one that changes nothing.
    static BirdHost& Get()
    {
        static BirdHost neutral;
        return s_installed ? *s_installed : neutral;
    }

private:
    inline static BirdHost* s_installed = nullptr;
};

}  // namespace tvk
