// tvk-weaponcheck, the demo-data build's check of the weapon files: the built demo data passes;
// a data root holding one broken weapon file (an item, a bullet, a file a map list names) fails
// with a line naming it.
#include <gtest/gtest.h>

#include <string>

#include "support/DemoDataOverlay.h"
#include "support/TestSupport.h"
#include "support/ToolRunner.h"

namespace tvk::test {
namespace {

int RunCheck(const std::string& dataRoot, std::string& output)
{
    return RunCommand("env TVK_DATA_ROOT=" + ShellQuote(dataRoot) + " " +
                          ShellQuote((BinaryDir() / "tvk-weaponcheck").string()) + " 2>&1",
                      &output);
}

TEST(TvkWeaponCheck, TheBuiltDemoDataLoadsWhole)
{
    std::string output;
    EXPECT_EQ(RunCheck((BinaryDir() / "demo_data").string(), output), 0) << output;
    EXPECT_EQ(output, "");
}

TEST(TvkWeaponCheck, OneBrokenFileFailsTheCheckAndIsNamed)
{
    const std::string maps_with_missing_item =
        "#yard\n{\n    map = \"maps\\demo\\yard.qew\";\n    file = \"models\\weapons\\gone\\gone.xml\";\n}\n";
    struct Case {
        const char* file;  // below the data root, as on disk
        std::string text;
        const char* reported;
    } const cases[] = {
        {"Models/weapons/bullets/rifle.xml", "<bullet speed=", "its bullet file \"Models\\Weapons\\Bullets\\rifle.xml\" does not load"},
        {"Models/weapons/pistol/pistol.xml", "not xml at all", "pistol.xml: does not load as a catalogue item"},
        {"Models/weapons/pistol/pistol.xml", "<?xml version=\"1.0\"?>\n<gadget/>\n", "pistol.xml: does not load as an item template"},
        {"Models/weapons/weapons_maps.def", maps_with_missing_item, "gone.xml: does not load as a catalogue item"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + ": " + c.text);
        DemoDataOverlay root;
        root.write(c.file, c.text);
        std::string output;
        EXPECT_EQ(RunCheck(root.path().string(), output), 1) << output;
        EXPECT_NE(output.find(c.reported), std::string::npos) << output;
    }
}

}  // namespace
}  // namespace tvk::test
