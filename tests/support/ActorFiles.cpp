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
        const std::string relative = std::filesystem::relative(entry.path(), models).generic_string();
        root.write("Models/" + relative, ReadWholeFile(entry.path()));
    }
    platform::PathResolver::Invalidate();
}

void ActorCachesScope::Clear()
{
    DamageZones::FreeCache();
    BulletCategories::FreeCache();
    baTemplateManager::releaseAll();
}

}  // namespace tvk::test
