// Roots.h: the two folders every file name is resolved under.
//
// The data root holds the read-only game data (archives and loose files); the user root holds
// what the game writes (profiles, saves, screenshots, logs, the registry file). Defaults: the data
// root is the folder the game was started in; the user root is $XDG_DATA_HOME/talvek, or
// ~/.local/share/talvek. The environment variables TVK_DATA_ROOT and TVK_USER_ROOT override them.
// The roots are read from the environment on first use; tests can set them explicitly and reset
// them back to the environment's values.
#pragma once

#include <string>

namespace tvk::platform {

// Absolute folder paths without a trailing '/'.
const std::string& DataRoot();
const std::string& UserRoot();

// Overrides for tests and tools (an empty string restores the default from the environment).
void SetDataRoot(const std::string& path);
void SetUserRoot(const std::string& path);
void ResetRoots();

}  // namespace tvk::platform
