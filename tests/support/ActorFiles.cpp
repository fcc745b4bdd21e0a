/*
 * Copies the demo actor files from the source tree into a test's data root, builds seeds for the
 * weapon-list fuzz target and empties the actor caches. Files are read from data/models on each
 * call, so an edit there reaches the tests and the seeds without a change here.
 */
#include "support/ActorFiles.h"

#include <filesystem>

#include "actors/BulletCategories.h"
#include "actors/DamageZones.h"
#include "actors/baTemplateManager.h"
#include "platform/PathResolver.h"

namespace tvk::test {

std::string DemoActorFileText(const std::string& relative)
{
    const std::vector<uint8_t> bytes = ReadWholeFile(SourceDir() / "data" / "models" / relative);
    return std::string(bytes.begin(), bytes.end());
}

void WriteDemoActorFiles(const TempDir& root)
{
    const std::filesystem::path models = SourceDir() / "data" / "models";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(models)) {
        if (!entry.is_regular_file()) continue;
        // Generic form keeps forward slashes on every platform, so "Models/" joins into one
        // consistent path.
        const std::string relative = std::filesystem::relative(entry.path(), models).generic_string();
        root.write("Models/" + relative, ReadWholeFile(entry.path()));
    }
    // Done after the last write, so that paths resolved earlier do not hide the new files.
    platform::PathResolver::Invalidate();
}

std::vector<NamedInput> WeaponsDefFuzzSeeds()
{
    const std::string demo = DemoActorFileText("weapons/weapons.def");
    // The doubled backslashes are C++ escapes; the seed itself holds single ones.
    const std::string odd = "#weapons\n{\n"
                            "    FILE = \"models/weapons/knife/knife.def\";\n"
                            "    file = \"loose.def\";\n"
                            "    file = \"models\\noext\";\n"
                            "    grenade = \"models\\weapons\\grenade\\grenade.def\";\n"
                            "    file = \"\";\n"
                            "}\n"
                            "#sound_after_fire_with_empty_magazine\n{\n}\n";
    return {{"weapons.def", std::vector<uint8_t>(demo.begin(), demo.end())},
            {"odd_commands.def", std::vector<uint8_t>(odd.begin(), odd.end())}};
}

void ActorCachesScope::Clear()
{
    DamageZones::FreeCache();
    BulletCategories::FreeCache();
    baTemplateManager::releaseAll();
}

}  // namespace tvk::test
