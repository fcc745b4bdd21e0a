// tvk-weaponcheck: the demo-data build's check of the weapon files.
//
//   tvk-weaponcheck
//
// Below the data root (TVK_DATA_ROOT, or the current folder as for the game) the weapon
// catalogue's three definition files are opened, and every item file they name is loaded as the
// catalogue and the item templates load it at start-up, with every bullet file an item names.
// Each file that does not load is reported on stderr, and the exit status is then 1; 0 when all
// of them loaded.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "files/FileObject.h"
#include "foundation/MTL.h"
#include "platform/Roots.h"
#include "weapons/WeaponDataCheck.h"
#include "weapons/wsBulletTemplate.h"
#include "weapons/wsItemTemplate.h"

int main(int argc, char**)
{
    if (argc != 1) {
        std::fprintf(stderr, "usage: tvk-weaponcheck (the data root is TVK_DATA_ROOT or the current folder)\n");
        return 2;
    }
    const char* data_root = std::getenv("TVK_DATA_ROOT");
    tvk::platform::SetDataRoot(data_root && *data_root ? data_root : ".");
    MTL::SetMainThread();
    const std::vector<std::string> problems = tvk::weapons::CheckWeaponData();
    wsItemTemplate::DestroyAll();
    wsBulletTemplate::DestroyAll();
    for (const std::string& problem : problems) std::fprintf(stderr, "tvk-weaponcheck: %s\n", problem.c_str());
    return problems.empty() ? 0 : 1;
}
