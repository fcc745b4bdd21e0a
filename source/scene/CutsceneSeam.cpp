// CutsceneSeam.cpp: the installed cut-scene seams.
#include "scene/CutsceneSeam.h"

#include <algorithm>

namespace tvk {

namespace {

std::vector<CutsceneSeam*>& CutsceneSeams()
{
    // Built on the first call, so a seam installed during another file's static initialisation
    // still finds a constructed list.
    static std::vector<CutsceneSeam*> seams;
    return seams;
}

}  // namespace

void CutsceneSeam::Install(CutsceneSeam* seam)
{
    std::vector<CutsceneSeam*>& seams = CutsceneSeams();
    // A repeated install keeps the seam's first place, so ForEach calls it once.
    if (seam && std::find(seams.begin(), seams.end(), seam) == seams.end()) seams.push_back(seam);
}

void CutsceneSeam::Uninstall(CutsceneSeam* seam)
{
    std::vector<CutsceneSeam*>& seams = CutsceneSeams();
    // The list holds bare pointers: uninstall a seam before destroying it. The others keep their
    // order.
    seams.erase(std::remove(seams.begin(), seams.end(), seam), seams.end());
}

const std::vector<CutsceneSeam*>& CutsceneSeam::Installed() { return CutsceneSeams(); }

BaseObject* CutsceneSeam::Player()
{
    for (CutsceneSeam* seam : Installed())
        if (BaseObject* player = seam->GetPlayer()) return player;
    return nullptr;
}

uint32_t CutsceneSeam::PlayerMaskInput()
{
    // The seam with a player decides, even when its mask is 0.
    for (CutsceneSeam* seam : Installed())
        if (seam->GetPlayer()) return seam->GetMaskInput();
    return 0;
}

Camera* CutsceneSeam::PlayerCamera()
{
    // Asked independently of the player, so another seam may supply the camera.
    for (CutsceneSeam* seam : Installed())
        if (Camera* camera = seam->GetPlayerCamera()) return camera;
    return nullptr;
}

}  // namespace tvk
