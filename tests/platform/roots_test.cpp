/*
 * Sets environment variables and overrides, then reads the data and user roots back to pin which
 * source wins and how paths are tidied.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/Roots.h"

using namespace tvk::platform;

TEST(Roots, EnvironmentAndOverridesDecideTheRoots)
{
    setenv("TVK_DATA_ROOT", "/tmp/tvk-data/", 1);
    setenv("TVK_USER_ROOT", "/tmp/tvk-user", 1);
    ResetRoots();
    EXPECT_EQ(DataRoot(), "/tmp/tvk-data");
    EXPECT_EQ(UserRoot(), "/tmp/tvk-user");

    SetDataRoot("/tmp/other//data");
    EXPECT_EQ(DataRoot(), "/tmp/other/data");
    SetDataRoot("");  // back to the environment's value
    EXPECT_EQ(DataRoot(), "/tmp/tvk-data");

    // Each stronger variable is unset before the next is tried: TVK_USER_ROOT, then XDG_DATA_HOME,
    // then HOME.
    unsetenv("TVK_USER_ROOT");
    setenv("XDG_DATA_HOME", "/tmp/xdg", 1);
    ResetRoots();
    EXPECT_EQ(UserRoot(), "/tmp/xdg/talvek");
    unsetenv("XDG_DATA_HOME");
    setenv("HOME", "/tmp/home", 1);
    ResetRoots();
    EXPECT_EQ(UserRoot(), "/tmp/home/.local/share/talvek");
}
