/*
 * Keeps the installed world seams in installation order, and answers the game-flow seam or a
 * default that does nothing.
 */
#include "world/WorldSeam.h"

#include <algorithm>

#include "script/luaParams.h"

namespace tvk {
namespace {

std::vector<WorldSeam*>& Seams()
{
    static std::vector<WorldSeam*> seams;
    return seams;
}

}  // namespace

void WorldSeam::Install(WorldSeam* seam)
{
    std::vector<WorldSeam*>& seams = Seams();
    // A seam already listed keeps its first place, so ForEach does not call it twice; null is
    // ignored.
    if (seam && std::find(seams.begin(), seams.end(), seam) == seams.end()) seams.push_back(seam);
}

void WorldSeam::Uninstall(WorldSeam* seam)
{
    std::vector<WorldSeam*>& seams = Seams();
    // Removing an unknown seam changes nothing.
    seams.erase(std::remove(seams.begin(), seams.end(), seam), seams.end());
}

const std::vector<WorldSeam*>& WorldSeam::Installed() { return Seams(); }

void GameFlowSeam::PushGameParams(luaParams& params) { params.PushNil(); }

GameFlowSeam& GameFlowSeam::Get()
{
    static GameFlowSeam none;
    return s_installed ? *s_installed : none;
}

}  // namespace tvk
