// The editor properties of item spawners, in their registration order, the script class
// "ItemSpawner" and the spawners' answers to their items.
#include "actors/Animal.h"
#include "gameplay/objects/ItemSpawner.h"

#include "objects/OrrimProperty.h"
#include "script/ScriptBinding.h"
#include "weapons/ItemSpawnerLink.h"
#include "weapons/wsItem.h"

namespace item_spawner_script {

// Declared ahead because the registry is built with this function's address while the function's
// body uses the registry.
void ReleaseProperty(OrrimBaseProperty* property);

tvk::OrrimPropertyRegistry s_registry{&ReleaseProperty};

void ReleaseProperty(OrrimBaseProperty* property) { s_registry.Remove(property); }

// The void pointer is taken as a BaseObject address, so it goes back to that type before the
// downcast; casting straight to ItemSpawner would skip any base offset. The class is not checked,
// so the object must be a spawner.
ItemSpawner& AsSpawner(void* object) { return *static_cast<ItemSpawner*>(static_cast<BaseObject*>(object)); }

// Turns a getter and setter pair into plain functions, fixed at compile time, so a property needs
// no object of its own to remember them. The getter must return T by value and the setter must
// take const T&.
template <class T, T (ItemSpawner::*Get)() const, void (ItemSpawner::*Set)(const T&)>
struct Value {
    static void Write(void* object, const T* value) { (AsSpawner(object).*Set)(*value); }
    static T Read(void* object) { return (AsSpawner(object).*Get)(); }
};

// Source has its own pair because getSource returns a reference, which does not fit Value's getter
// type.
void SetSource(void* object, const baseString* value) { AsSpawner(object).setSource(*value); }
baseString GetSource(void* object) { return AsSpawner(object).getSource(); }

void SetRespawnTime(ItemSpawner& self, luaParams& params)
{
    if (!params.IsNumber(1)) params.Error("ItemSpawner.RespawnTime: Wrong param! Expected Number!");
    // Goes through ScriptSetRespawnTime, so a number of 0 or more revives a picked-up spawner; the
    // editor's "Respawn time" property only stores its number.
    self.ScriptSetRespawnTime(params.GetFloat(1));
}
void GetSpawnedItemName(ItemSpawner& self, luaParams& params)
{
    wsItem* item = self.GetSpawnedItem();
    if (item) params.PushString(item->GetTextName());
    else params.PushNil();
}
void GetPickuped(ItemSpawner& self, luaParams& params) { params.PushBool(self.IsPickuped()); }
void GetLocked(ItemSpawner& self, luaParams& params) { params.PushBool(self.getLocked()); }
void SetLocked(ItemSpawner& self, luaParams& params)
{
    if (!params.IsBoolean(1)) params.Error("ItemSpawner::setLocked: Wrong param! Expected Bool!");
    self.setLocked(params.GetBool(1));
}
// Stops the timed spawns only: the present item stays, and Respawn does not look at the flag.
void DisableSpawning(ItemSpawner& self, luaParams&) { self.DisableSpawning(); }
void PrepareFPResources(ItemSpawner& self, luaParams&)
{
    wsItem* item = self.GetSpawnedItem();
    if (item && item->GetNeededResourcesToLoadCount() > 0) item->LoadFPResources(item->GetLoadGroup());
}
// The timer and the flags stay as they are. After a timed spawn has left the timer at 0, a spawner
// with a respawn time of 4 brings a new item once the timer has passed 4 again.
void DiscardSpawnedItem(ItemSpawner& self, luaParams&) { self.DiscardSpawnedItem(); }

// What items ask of the spawner that placed them; an object of another class answers as none.
class SpawnerItemLink final : public tvk::ItemSpawnerLink {
    // A null object gives null too, since dynamic_cast passes null through.
    static ItemSpawner* Spawner(BaseObject* object) { return dynamic_cast<ItemSpawner*>(object); }

public:
    void SetSpawnedItem(BaseObject* spawner, wsItem* item) override
    {
        if (ItemSpawner* s = Spawner(spawner)) s->SetSpawnedItem(item);
    }
    void PickUpItemCb(BaseObject* spawner, bool release) override
    {
        if (ItemSpawner* s = Spawner(spawner)) s->PickUpItemCb(release);
    }
    bool IsLockedOrFake(BaseObject* spawner) override
    {
        ItemSpawner* s = Spawner(spawner);
        return s && s->isLockedOrFake();
    }
    uint32_t GetItemPickType(BaseObject* spawner) override
    {
        ItemSpawner* s = Spawner(spawner);
        // 0 is also a spawner's default pick type, so the answer does not tell the two cases
        // apart.
        return s ? s->getItemPickType() : 0;
    }
    int32_t GetExperience(BaseObject* spawner) override
    {
        ItemSpawner* s = Spawner(spawner);
        return s ? s->getScore() : 0;
    }
    // The animal's drop is taken: a checkpoint no longer brings it back.
    void AnimalPickUpItem(BaseObject* animal, wsItem*) override
    {
        if (auto* dropper = dynamic_cast<Animal*>(animal)) dropper->PickUpItem();
    }
};

// It holds no state, so one instance answers for all spawners, and its static lifetime keeps the
// installed pointer valid during play.
SpawnerItemLink s_item_link;

}  // namespace item_spawner_script

// Runs in the constructor, so the properties are there before a level or the editor can set one.
void ItemSpawner::DeclareSpawnerProperties()
{
    namespace p = item_spawner_script;
    OrrimPropertyTable& table = GetPropertyTable();
    tvk::OrrimPropertyRegistry& r = p::s_registry;
    using S = ItemSpawner;
    using RespawnTime = p::Value<float, &S::getRespawnTime, &S::setRespawnTime>;
    using Experience = p::Value<int32_t, &S::getScore, &S::setScore>;
    using Dynamic = p::Value<bool, &S::getDynamic, &S::setDynamic>;
    using Pickup = p::Value<uint32_t, &S::getItemPickType, &S::setItemPickType>;
    using Autorotate = p::Value<bool, &S::getAutorotate, &S::setAutorotate>;
    using ForcePickup = p::Value<bool, &S::getForcePickup, &S::setForcePickup>;
    using Locked = p::Value<bool, &S::getLocked, &S::setLocked>;
    using GlowType = p::Value<uint32_t, &S::getHSGlowType, &S::setHSGlowType>;
    using Scale = p::Value<float, &S::getScale, &S::setScale>;
    // In each of these lines the template type, the property tag and the accessors must agree on
    // one type, because Write reads the value through a pointer to that type.
    r.Declare<baseString>(table, "Source", ORRIM_PROPERTY_STRING, &p::SetSource, &p::GetSource);
    r.Declare<float>(table, "Respawn time", ORRIM_PROPERTY_FLOAT, &RespawnTime::Write, &RespawnTime::Read);
    r.Declare<int32_t>(table, "Experience", ORRIM_PROPERTY_INT, &Experience::Write, &Experience::Read);
    // SpawnItem reads this setting once, so a change shows on the next copy and not on the present
    // item. The same holds for Autorotate, Force Pickup and Size scale, while Locked and
    // Experience are read again whenever an item asks through the link.
    r.Declare<bool>(table, "Dynamic", ORRIM_PROPERTY_BOOL, &Dynamic::Write, &Dynamic::Read);
    r.Declare<uint32_t>(table, "Pickup", ORRIM_PROPERTY_U32, &Pickup::Write, &Pickup::Read);
    r.Declare<bool>(table, "Autorotate", ORRIM_PROPERTY_BOOL, &Autorotate::Write, &Autorotate::Read);
    r.Declare<bool>(table, "Force Pickup", ORRIM_PROPERTY_BOOL, &ForcePickup::Write, &ForcePickup::Read);
    r.Declare<bool>(table, "Locked", ORRIM_PROPERTY_BOOL, &Locked::Write, &Locked::Read);
    r.Declare<uint32_t>(table, "HS Glow Type", ORRIM_PROPERTY_U32, &GlowType::Write, &GlowType::Read);
    r.Declare<float>(table, "Size scale", ORRIM_PROPERTY_FLOAT, &Scale::Write, &Scale::Read);
}

// Members the class does not define are looked up in "TransformObject".
void ItemSpawner::DeclareScriptClass()
{
    namespace b = item_spawner_script;
    // A null accessor leaves out that direction: scripts can set RespawnTime but have no getter
    // for it, and SpawnedItemName and Pickuped have no setter.
    ScriptBinding<ItemSpawner>::Register<TransformObject>("ItemSpawner")
        .DeclareProperty("RespawnTime", nullptr, &b::SetRespawnTime)
        .DeclareProperty("SpawnedItemName", &b::GetSpawnedItemName, nullptr)
        .DeclareProperty("Pickuped", &b::GetPickuped, nullptr)
        .DeclareProperty("Locked", &b::GetLocked, &b::SetLocked)
        .DeclareMethod("DisableSpawning", &b::DisableSpawning)
        .DeclareMethod("prepareFPResources", &b::PrepareFPResources)
        .DeclareMethod("discardSpawnedItem", &b::DiscardSpawnedItem);
}

void ItemSpawner::InstallItemLink(bool install)
{
    tvk::ItemSpawnerLink::Install(install ? &item_spawner_script::s_item_link : nullptr);
}
