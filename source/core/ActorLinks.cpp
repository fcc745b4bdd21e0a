#include "core/ActorLinks.h"

#include "actors/BulletCategories.h"
#include "actors/DamageZones.h"
#include "actors/baTemplateManager.h"
#include "world/WorldSeam.h"

namespace tvk {
namespace {

class ActorLevel final : public WorldSeam {
public:
    void ReleaseLevelDefinitions(World&) override
    {
        DamageZones::FreeCache();
        BulletCategories::FreeCache();
    }
    void OnResetEnd(World&, bool) override { baTemplateManager::releaseAll(); }
};

ActorLevel s_actor_level;

}  // namespace

void InstallActorLinks() { WorldSeam::Install(&s_actor_level); }

void RemoveActorLinks()
{
    WorldSeam::Uninstall(&s_actor_level);
    DamageZones::FreeCache();
    BulletCategories::FreeCache();
    baTemplateManager::releaseAll();
}

}  // namespace tvk
