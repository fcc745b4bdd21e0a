#include "core/BulletLinks.h"

#include "actors/Actor.h"
#include "actors/ActorWeaponLink.h"
#include "base/Log.h"
#include "objects/ObjectTypes.h"
#include "weapons/wsBullet.h"
#include "weapons/wsWeapon.h"
#include "weapons/wsBulletTemplate.h"
#include "weapons/wsWeaponInputController.h"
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
    // The pause between two whiz sounds counts down once a frame. The inventory's frame takes
    // this over when actors carry inventories; until then nothing else counts it.
    void AdvanceEffects(float step) override { wsBullet::AdvanceWhizTime(step); }
    void OnResetBegin(World&, bool internal) override
    {
        for (int32_t i = 0; i < wsBulletTemplate::GetCount(); ++i)
            LOG("bullets: released %s \"%s\"", internal ? "the bullets of" : "template", wsBulletTemplate::Get(i)->GetName());
        if (internal) wsBulletTemplate::DestroyBullets();
        else wsBulletTemplate::DestroyAll();
    }
};

BulletLevel s_bullet_level;

// What actors ask of the bullets that hit them and of the weapons that fired them, where the
// weapons list's empty-magazine click goes, and the actors' masking of the weapon input. The inventory's queries of the same link keep their
// answers of "none" until the inventory lands.
class BulletQueries final : public ActorWeaponLink {
public:
    void SetEmptyWeaponFireSoundPath(const char* path) override { wsWeapon::SetEmptyWeaponFireSoundPath(path); }
    void SetWeaponMaskInput(uint32_t bits) override { wsWeaponInputController::SetWeaponMaskInput(bits); }
    void ClearWeaponMaskInput(uint32_t bits) override { wsWeaponInputController::ClearWeaponMaskInput(bits); }
    uint32_t GetItemType(BaseObject* object) override
    {
        wsWeapon* weapon = AsWeapon(object);
        return weapon ? weapon->GetItemType() : ActorWeaponLink::GetItemType(object);
    }
    const char* GetTextName(BaseObject* object) override
    {
        wsWeapon* weapon = AsWeapon(object);
        return weapon ? weapon->GetTextName() : nullptr;
    }
    BaseObject* GetBulletOwner(BaseObject* object) override
    {
        wsBullet* bullet = AsBullet(object);
        if (!bullet) return nullptr;
        if (Actor* actor = bullet->GetActorOwner()) return actor;
        return bullet->GetOwner();
    }
    BaseObject* GetBulletWeapon(BaseObject* object) override
    {
        wsBullet* bullet = AsBullet(object);
        BaseObject* owner = bullet ? bullet->GetOwner() : nullptr;
        return owner && owner->GetType() == OT_WEAPON ? owner : nullptr;
    }
    int32_t GetBulletType(BaseObject* object) override
    {
        wsBullet* bullet = AsBullet(object);
        return bullet ? int32_t(bullet->GetBulletType()) : 0;
    }
    bool IsBallistic(BaseObject* object) override
    {
        wsBullet* bullet = AsBullet(object);
        return bullet && bullet->IsBallistic();
    }
    float GetBotDamage(BaseObject* object) override
    {
        wsBullet* bullet = AsBullet(object);
        return bullet ? bullet->GetBotDamage() : -1.0f;
    }
    const char* GetBulletCategoryName(BaseObject* object) override
    {
        wsBullet* bullet = AsBullet(object);
        return bullet && bullet->GetTemplate() ? bullet->GetTemplate()->GetCategoryName() : nullptr;
    }

private:
    static wsWeapon* AsWeapon(BaseObject* object)
    {
        return object && object->GetType() == OT_WEAPON ? dynamic_cast<wsWeapon*>(object) : nullptr;
    }
    static wsBullet* AsBullet(BaseObject* object)
    {
        return object && object->GetType() == OT_BULLET ? dynamic_cast<wsBullet*>(object) : nullptr;
    }
};

BulletQueries s_bullet_queries;

}  // namespace

void InstallBulletLinks()
{
    WorldSeam::Install(&s_bullet_level);
    if (!ActorWeaponLink::Installed()) ActorWeaponLink::Install(&s_bullet_queries);
}

void RemoveBulletLinks()
{
    WorldSeam::Uninstall(&s_bullet_level);
    if (ActorWeaponLink::Installed() == &s_bullet_queries) ActorWeaponLink::Install(nullptr);
    wsBulletTemplate::DestroyAll();
}

}  // namespace tvk
