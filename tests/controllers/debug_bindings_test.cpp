// The demo data's debug binding files: every line of every section is a binding the engine reads.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "input/KeyBindings.h"
#include "support/DebugToolsFixture.h"
#include "support/FileRoots.h"

namespace {

// The lines holding "=" inside the section's braces.
int BindingLines(const std::string& text, const std::string& section)
{
    // Counts independently of the engine's parser. A section that is not in the text gives 0.
    std::istringstream in(text);
    std::string line;
    bool inside = false;
    int count = 0;
    while (std::getline(in, line)) {
        // The header and the closing brace must be the whole line: a trailing blank or carriage
        // return would hide the section and give 0, or let the count run on into the next one.
        if (line == "#" + section) inside = true;
        else if (inside && line == "}") break;
        else if (inside && line.find('=') != std::string::npos) ++count;
    }
    return count;
}

TEST(DebugBindingFiles, EveryLineOfEverySectionIsABinding)
{
    struct Case {
        const char* file;
        const char* section;
    };
    const Case cases[] = {{"key_binding_debug.txt", "debug"},
                          {"key_binding_debug.txt", "flycamera"},
                          {"key_binding_debug.txt", "worldtweak"},
                          {"key_binding_debug.txt", "weapontweak"},
                          {"key_binding_debug_anim_work.txt", "animdebug"}};
    tvk::test::FileRoots roots;
    // Sets outlive a test, so those left by others are dropped before the files are written and
    // read.
    csKeyBindings::DestroyAll();
    for (const Case& c : cases) {
        const std::string text = tvk::test::DemoConfigFile(c.file);
        roots.data().write(std::string("config/") + c.file, text);
        const csKeyBindings* set = csKeyBindings::Create((std::string("config/") + c.file).c_str(), c.section);
        ASSERT_NE(set, nullptr) << c.file << " " << c.section;
        // Without this, a section missing from the file would pass the next check as 0 equal to 0.
        EXPECT_GT(set->GetBindingCount(), 0);
        EXPECT_EQ(set->GetBindingCount(), BindingLines(text, c.section)) << c.file << " " << c.section;
    }
    const csKeyBindings* anim = csKeyBindings::Get("config/key_binding_debug_anim_work.txt", "animdebug");
    ASSERT_NE(anim, nullptr);
    // A negative index means the set has no such action, so these digits must be bound by name.
    for (const char* digit : {"1", "5", "0"}) EXPECT_GE(anim->GetActionIndex(digit), 0) << digit;
    csKeyBindings::DestroyAll();
}

}  // namespace
