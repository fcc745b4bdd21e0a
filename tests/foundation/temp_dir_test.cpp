// The tests' temporary folder: a folder that cannot be made fails at once instead of retrying.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "support/TestSupport.h"

namespace {

using tvk::test::TempDir;

// Points TMPDIR elsewhere for one scope.
class TmpDirOverride {
public:
    explicit TmpDirOverride(const char* value)
    {
        if (const char* old = std::getenv("TMPDIR")) m_old = old, m_had = true;
        setenv("TMPDIR", value, 1);
    }
    ~TmpDirOverride()
    {
        if (m_had) setenv("TMPDIR", m_old.c_str(), 1);
        else unsetenv("TMPDIR");
    }

private:
    std::string m_old;
    bool m_had = false;
};

}  // namespace

TEST(TestTempDir, AFolderThatCannotBeMadeThrowsAndAGoodOneIsMadeAndRemoved)
{
    std::filesystem::path made;
    {
        TempDir dir;
        made = dir.path();
        EXPECT_TRUE(std::filesystem::is_directory(made));
    }
    EXPECT_FALSE(std::filesystem::exists(made));

    // No one, not even root, makes folders in /proc: the old loop drew names there forever.
    TmpDirOverride unwritable("/proc");
    EXPECT_THROW({ TempDir dir; }, std::filesystem::filesystem_error);
}
