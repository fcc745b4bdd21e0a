/*
 * Builds the four AI objects behind the core's seams and links, and registers each one as soon as
 * it exists. The function-local statics own the objects while the links are handed raw pointers,
 * so removal withdraws each pointer before deleting its object, in the reverse order of
 * installation. The world seam's pointer doubles as the installed flag for both functions.
 */
#include "core/AILinks.h"

#include <memory>

#include "ai/behaviour/AIActorHost.h"
#include "ai/behaviour/AIControllerBotLink.h"
#include "ai/behaviour/AIWeaponActions.h"
#include "ai/behaviour/AIWorld.h"

namespace tvk {
namespace {

std::unique_ptr<AIWorld>& AISeam()
{
    static std::unique_ptr<AIWorld> seam;
    return seam;
}

std::unique_ptr<AIActorHost>& InstalledActorHost()
{
    static std::unique_ptr<AIActorHost> host;
    return host;
}

std::unique_ptr<AIControllerBotLink>& InstalledBotLink()
{
    static std::unique_ptr<AIControllerBotLink> link;
    return link;
}

std::unique_ptr<AIWeaponActions>& InstalledWeaponActions()
{
    static std::unique_ptr<AIWeaponActions> actions;
    return actions;
}

}  // namespace

void InstallAILinks()
{
    std::unique_ptr<AIWorld>& seam = AISeam();
    // A filled seam means the whole set is installed, so a repeated call leaves the running
    // objects alone.
    if (seam) return;
    seam = std::make_unique<AIWorld>();
    WorldSeam::Install(seam.get());
    InstalledActorHost() = std::make_unique<AIActorHost>();
    ActorAiHost::Install(InstalledActorHost().get());
    InstalledBotLink() = std::make_unique<AIControllerBotLink>();
    ControllerBotLink::Install(InstalledBotLink().get());
    InstalledWeaponActions() = std::make_unique<AIWeaponActions>();
    WeaponActionHost::Install(InstalledWeaponActions().get());
    WeaponLockLink::SetBotSource(&AIWeaponActions::CollectLockBots);
}

void RemoveAILinks()
{
    std::unique_ptr<AIWorld>& seam = AISeam();
    if (!seam) return;
    // Cleared first because the bot source is a function of AIWeaponActions, whose instance is
    // deleted next.
    WeaponLockLink::SetBotSource(nullptr);
    WeaponActionHost::Install(nullptr);
    InstalledWeaponActions().reset();
    ControllerBotLink::Install(nullptr);
    InstalledBotLink().reset();
    ActorAiHost::Install(nullptr);
    InstalledActorHost().reset();
    WorldSeam::Uninstall(seam.get());
    seam.reset();
}

}  // namespace tvk
