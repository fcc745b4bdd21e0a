/*
 * Passes reached hunter-sense points on to the rules object, which is looked up at each report and
 * so may come and go while the link stays installed.
 */
#include "core/HunterSenseLinks.h"

#include "core/GameCore.h"
#include "core/GameDependentIface.h"
#include "gameplay/objects/HunterSenseRules.h"

namespace tvk {
namespace {

class RulesHunterSense final : public HunterSenseRules {
public:
    void OnHSReached(GeometricObject* point) override
    {
        if (GameCore::gdiface) GameCore::gdiface->OnHSReached(point);
    }
};

RulesHunterSense s_rules_hunter_sense;

}  // namespace

void InstallHunterSenseLinks()
{
    // A host installed earlier keeps its place, and removal then leaves it alone too.
    if (!HunterSenseRules::Installed()) HunterSenseRules::Install(&s_rules_hunter_sense);
}

void RemoveHunterSenseLinks()
{
    if (HunterSenseRules::Installed() == &s_rules_hunter_sense) HunterSenseRules::Install(nullptr);
}

}  // namespace tvk
