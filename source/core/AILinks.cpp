#include "core/AILinks.h"

#include <memory>

#include "ai/behaviour/AIWorld.h"

namespace tvk {
namespace {

std::unique_ptr<AIWorld>& AISeam()
{
    static std::unique_ptr<AIWorld> seam;
    return seam;
}

}  // namespace

void InstallAILinks()
{
    std::unique_ptr<AIWorld>& seam = AISeam();
    if (seam) return;
    seam = std::make_unique<AIWorld>();
    WorldSeam::Install(seam.get());
}

void RemoveAILinks()
{
    std::unique_ptr<AIWorld>& seam = AISeam();
    if (!seam) return;
    WorldSeam::Uninstall(seam.get());
    seam.reset();
}

}  // namespace tvk
