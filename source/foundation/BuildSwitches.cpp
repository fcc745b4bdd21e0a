/*
 * Defines the shared editor and control switches and restores their startup values together.
 */
#include "foundation/BuildSwitches.h"

bool g_is_editor_version = false;
int32_t g_editor_platform = 0;
bool g_wii_controls = false;

namespace tvk {

void ResetBuildSwitches()
{
    g_is_editor_version = false;
    g_editor_platform = 0;
    g_wii_controls = false;
}

}  // namespace tvk
