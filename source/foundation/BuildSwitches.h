// BuildSwitches.h: the engine library's exported editor switches and the platform numbers.
//
// `g_is_editor_version` (the engine runs inside the level editor) and `g_editor_platform` (the
// platform the editor shows) start as false / 0 and are only read by the engine: nothing in the
// game sets them, so every editor-build branch stays untaken. Their companions
// `g_is_creating_stream` and `g_saving_platform` belong to the file layer (files/FileObject.h);
// the world sets `g_saving_platform` only while it saves a level.
#pragma once

#include "base/Types.h"

// Platform numbers, as `g_saving_platform` and `g_editor_platform` hold them.
enum SavingPlatform : uint32_t {
    PLATFORM_PC = 0,
    PLATFORM_XBOX360 = 1,
    PLATFORM_PS2 = 2,
    PLATFORM_PS3 = 3,
    PLATFORM_WII = 4,
};

extern bool g_is_editor_version;
extern int32_t g_editor_platform;
// The light-gun style controls of the console versions, set by the "-wiicontrols" switch.
extern bool g_wii_controls;

namespace tvk {

// Puts the switches back to their first values (for tests that flip them).
void ResetBuildSwitches();

}  // namespace tvk
