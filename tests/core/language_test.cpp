// The installed language: the registry's "Language" value through the language table, read
// without ever creating the key or the registry file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/pc/GameCorePC.h"
#include "platform/Registry.h"
#include "support/FileRoots.h"

namespace {

class LanguageTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        delete core;
    }

    std::filesystem::path RegistryFile() const { return roots.user().path() / tvk::platform::kRegistryFileName; }

    tvk::test::FileRoots roots;
    GameCorePC* core = nullptr;
};

TEST_F(LanguageTest, EveryRegistryValueEndsInTheOneLanguageOfTheTable)
{
    for (const char* value : {"00000000", "00000005"}) {
        roots.user().write(tvk::platform::kRegistryFileName,
                           std::string("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quendrel\\Tarnmire]\nLanguage=dword:") + value + "\n");
        core = new GameCorePC();
        core->SetCurrentLanguage(7);
        core->DetectCurrentLanguage();
        EXPECT_EQ(core->GetCurrentLanguage(), 0u) << value;
        EXPECT_STREQ(core->GetCurrentLanguageDir(), "\\eng\\");
        delete core;
        core = nullptr;
    }
}

TEST_F(LanguageTest, TheLookupNeverCreatesTheKey)
{
    core = new GameCorePC();
    core->DetectCurrentLanguage();
    EXPECT_EQ(core->GetCurrentLanguage(), 0u);
    EXPECT_FALSE(std::filesystem::exists(RegistryFile()));
}

}  // namespace
