#include "core/BulletLinks.h"

#include "base/Log.h"
#include "weapons/wsBulletTemplate.h"
#include "world/WorldSeam.h"

namespace tvk {
namespace {

class BulletLevel final : public WorldSeam {
public:
    void OnObjectsPostInitialized(World&, bool, bool) override
    {
        wsBulletTemplate::PrepareBullets();
        for (int32_t i = 0; i < wsBulletTemplate::GetCount(); ++i) {
            const wsBulletTemplate* bullets = wsBulletTemplate::Get(i);
            LOG("bullets: PrepareBullets \"%s\": %d bullets", bullets->GetName(), bullets->GetPoolCount());
        }
    }
    void OnResetBegin(World&, bool internal) override
    {
        for (int32_t i = 0; i < wsBulletTemplate::GetCount(); ++i)
            LOG("bullets: released %s \"%s\"", internal ? "the bullets of" : "template", wsBulletTemplate::Get(i)->GetName());
        if (internal) wsBulletTemplate::DestroyBullets();
        else wsBulletTemplate::DestroyAll();
    }
};

BulletLevel s_bullet_level;

}  // namespace

void InstallBulletLinks() { WorldSeam::Install(&s_bullet_level); }

void RemoveBulletLinks()
{
    WorldSeam::Uninstall(&s_bullet_level);
    wsBulletTemplate::DestroyAll();
}

}  // namespace tvk
