// TargetRules.h: what the shooting-target marks tell the game rules: the accuracy of a hit that
// found a zone and the score of a hit that counted. The game core installs the link to its rules
// object; without one (tests, tools) the reports go nowhere.
//
// Main thread; installation at start-up while no world runs.
#pragma once

#include "base/Types.h"
#include "foundation/math/Vector.h"

namespace tvk {

class TargetRules {
public:
    virtual ~TargetRules() = default;

    // `player` is a player slot 0..3; `accuracy` 0..1.
    virtual void AddTargetAccuracy(int32_t /*player*/, float /*accuracy*/) {}
    virtual void AddTargetScore(int32_t /*player*/, int32_t /*score*/, int32_t /*bonus_a*/, int32_t /*bonus_b*/,
                                const VECTOR3& /*position*/, uint32_t /*part*/, uint32_t /*flags*/)
    {
    }

    static void Install(TargetRules* rules) { s_installed = rules; }
    static TargetRules* Installed() { return s_installed; }
    // The installed link, or one that tells nobody.
    static TargetRules& Get()
    {
        static TargetRules neutral;
        return s_installed ? *s_installed : neutral;
    }

private:
    inline static TargetRules* s_installed = nullptr;
};

}  // namespace tvk
