/*
 * Owns the single navigation world and registers it as a world seam between install and remove; a
 * repeated call to either does nothing.
 */
#include "core/NavigationLinks.h"

#include <memory>

#include "ai/navigation/NavigationWorld.h"

namespace tvk {
namespace {

std::unique_ptr<NavigationWorld>& NavigationSeam()
{
    static std::unique_ptr<NavigationWorld> seam;
    return seam;
}

}  // namespace

void InstallNavigationLinks()
{
    std::unique_ptr<NavigationWorld>& seam = NavigationSeam();
    if (seam) return;
    seam = std::make_unique<NavigationWorld>();
    WorldSeam::Install(seam.get());
}

void RemoveNavigationLinks()
{
    std::unique_ptr<NavigationWorld>& seam = NavigationSeam();
    if (!seam) return;
    // Unregister first, or the seam would keep a dangling pointer.
    WorldSeam::Uninstall(seam.get());
    seam.reset();
}

}  // namespace tvk
