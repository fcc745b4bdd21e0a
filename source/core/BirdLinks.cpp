/*
 * Passes the birds' speed factor and hunter-sense highlights on to the title, which is looked up
 * at each call.
 */
#include "core/BirdLinks.h"

#include "core/GameCore.h"
#include "core/GameDependentIface.h"
#include "gameplay/objects/BirdHost.h"

namespace tvk {
namespace {

GameDependentIface* BirdTitle() { return GameCore::GetGameDependendIface(); }

class TitleBirdHost final : public BirdHost {
public:
    // Without a title the factor is 1.0, which leaves a multiplied speed unchanged.
    float GetBirdsSpeedModifier() override { return BirdTitle() ? BirdTitle()->GetBirdsSpeedModifier() : 1.0f; }
    void AddObjectHighlightedInHunterSense(ClipObject* object) override
    {
        if (BirdTitle()) BirdTitle()->AddObjectHighlightedInHunterSense(object, nullptr);
    }
    void RemoveObjectHighlightedInHunterSense(ClipObject* object) override
    {
        if (BirdTitle()) BirdTitle()->RemoveObjectHighlightedInHunterSense(object, nullptr);
    }
};

TitleBirdHost s_bird_host;

}  // namespace

void InstallBirdLinks() { BirdHost::Install(&s_bird_host); }

void RemoveBirdLinks()
{
    // Clears the host only while it is still ours, so another one installed since stays.
    if (BirdHost::Installed() == &s_bird_host) BirdHost::Install(nullptr);
}

}  // namespace tvk
