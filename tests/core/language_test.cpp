// The installed language: the registry's "Language" value through the language table, read
// without ever creating the key or the registry file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/pc/GameCorePC.h"
#include "platform/Registry.h"
#include "support/FileRoots.h"

namespace {

// Each test writes the registry text it needs under the user root and then reads it back through
// GameCorePC, so a test that writes nothing runs with no registry value of its own.
class LanguageTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Runs before the members are destroyed, so a core still held goes while its file roots
        // exist. Deleting null does nothing.
        delete core;
    }

    // Only builds the path, so asking for it cannot create the file whose absence a test checks.
    std::filesystem::path RegistryFile() const { return roots.user().path() / tvk::platform::kRegistryFileName; }

    tvk::test::FileRoots roots;
    GameCorePC* core = nullptr;
};

TEST_F(LanguageTest, TheRegistrysLanguageCodeIsReadWhereItHoldsFourBytes)
{
    struct Case {
        const char* what;
        std::string file;
        bool read;
        uint32_t code;
    };
    const std::string key = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quendrel\\Tarnmire]\n";
    const Case cases[] = {
        {"code 5", key + "Language=dword:00000005\n", true, 5},
        {"code 0", key + "Language=dword:00000000\n", true, 0},
        {"the name in another case", key + "LANGUAGE=dword:0000002a\n", true, 42},
        {"a value of another size", key + "Language=\"english\"\n", false, 0},
        {"no such value", key + "Other=dword:00000005\n", false, 0},
        {"another key", "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quendrel\\Other]\nLanguage=dword:00000005\n", false, 0},
    };
    for (const Case& c : cases) {
        roots.user().write(tvk::platform::kRegistryFileName, c.file);
        // No case stores 77, so finding it again shows that a failed read left the output alone.
        // The third case reads hexadecimal 2a, which is 42.
        uint32_t code = 77;
        EXPECT_EQ(GameCorePC::ReadRegistryLanguage(code), c.read) << c.what;
        EXPECT_EQ(code, c.read ? c.code : 77u) << c.what;
    }
}

TEST_F(LanguageTest, EveryCodeEndsInTheOneLanguageOfTheTable)
{
    // The table holds English alone (code 0): a code of the registry that it lacks, or none at
    // all, gives English and its folder too.
    for (const char* value : {"00000000", "00000005", static_cast<const char*>(nullptr)}) {
        roots.user().write(tvk::platform::kRegistryFileName,
                           std::string("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quendrel\\Tarnmire]\n") +
                               (value ? std::string("Language=dword:") + value + "\n" : std::string()));
        core = new GameCorePC();
        // Starts from a code other than 0, so the 0 expected below has to come from the detection.
        core->SetCurrentLanguage(7);
        core->DetectCurrentLanguage();
        EXPECT_EQ(core->GetCurrentLanguage(), 0u) << (value ? value : "none");
        EXPECT_STREQ(core->GetCurrentLanguageDir(), "\\eng\\");
        delete core;
        // Cleared because TearDown deletes whatever the pointer still holds, and the last round's
        // core is already gone.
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
