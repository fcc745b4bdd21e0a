/*
 * Answers the questions animals put to the higher layers by forwarding each call to the title
 * interface, the game state on top, or the item, weapon and bullet classes. The single static
 * object has no state of its own; the title and the states are looked up at every call, so they
 * may come and go while it is installed. Each answer has a neutral fallback, so an animal still
 * works without a title, a state or an armed shooter.
 */
#include "core/AnimalLinks.h"

#include "actors/ActorController.h"
#include "actors/ActorProperties.h"
#include "actors/Animal.h"
#include "actors/AnimalHost.h"
#include "core/GameCore.h"
#include "core/GameDependentIface.h"
#include "core/GameStateManager.h"
#include "core/gsBaseGameState.h"
#include "weapons/wsBullet.h"
#include "weapons/wsItem.h"
#include "weapons/wsItemTemplate.h"
#include "weapons/wsWeapon.h"

namespace tvk {
namespace {

GameDependentIface* AnimalTitle() { return GameCore::GetGameDependendIface(); }

// The weapon the shooter holds now; null for anything but an actor holding a weapon.
wsWeapon* HeldWeapon(BaseObject* shooter)
{
    // A failed or null cast gives null, so a null shooter, a non-actor, an actor without a
    // controller and a held item that is no weapon all end in the same null result.
    auto* actor = dynamic_cast<BaseActor*>(shooter);
    ActorController* controller = actor ? actor->GetControllerActor() : nullptr;
    return controller ? dynamic_cast<wsWeapon*>(controller->GetWeapon()) : nullptr;
}

class AnimalLinks final : public AnimalHost {
public:
    // The template travels as an untyped pointer. SpawnItem casts it straight back to
    // wsItemTemplate, so the pointer handed to it must be one that came from here, or null.
    void* CreateItemTemplate(const char* name) override { return wsItemTemplate::CreateTemplate(name); }
    // The state on top decides (the multiplayer base state keeps some kinds out).
    bool CanSpawnItemType(int32_t type) override
    {
        // Without a manager or an active state nothing can object, and every type is allowed.
        GameStateManager* states = GameStateManager::GetInstance();
        gsBaseGameState* state = states ? states->GetActiveState() : nullptr;
        return !state || state->IsItemTypeAllowed(type);
    }
    // The drop lies still where it fell; the animal is its spawner, told when it is taken.
    bool SpawnItem(Animal& animal, void* item_template, const VECTOR3& position, const QUAT& rotation) override
    {
        // A missing template, a template without a prototype and a failed copy all lead to the
        // false return, before anything is set on an item.
        wsItem* prototype = item_template ? static_cast<wsItemTemplate*>(item_template)->GetPrototype() : nullptr;
        wsItem* item = prototype ? prototype->CreateCopyItem(position, rotation, VECTOR3(0.0f, 0.0f, 0.0f), nullptr, true)
                                 : nullptr;
        if (!item) return false;
        item->SetPickupScore(animal.GetItemScore());
        item->setAutorotate(animal.GetItemAutorotate());
        item->setForcePickup(animal.GetItemForcePickup());
        item->SetPickUpItemCustomSpawner(&animal);
        return true;
    }
    void ScoreEvent(int32_t kind, float value) override
    {
        if (GameDependentIface* title = AnimalTitle()) title->ScoreEvent(kind, value);
    }
    void UpdateTrophyIntegrity(Animal& animal, int32_t code, float value) override
    {
        if (GameDependentIface* title = AnimalTitle()) title->UpdateTrophyIntegrity(&animal, code, value);
    }
    void OnAnimalInit(Animal& animal) override
    {
        if (GameDependentIface* title = AnimalTitle()) title->OnAnimalInit(&animal);
    }
    void AddObjectHighlightedInHunterSense(BaseObject* object) override
    {
        GameDependentIface* title = AnimalTitle();
        // The title's list takes clip objects, so any other kind of object, or null, is dropped
        // silently.
        if (auto* clip = dynamic_cast<ClipObject*>(object); title && clip) title->AddObjectHighlightedInHunterSense(clip, nullptr);
    }
    void RemoveObjectHighlightedInHunterSense(BaseObject* object) override
    {
        GameDependentIface* title = AnimalTitle();
        if (auto* clip = dynamic_cast<ClipObject*>(object); title && clip)
            title->RemoveObjectHighlightedInHunterSense(clip, nullptr);
    }
    float GetBulletTrophyValue(BaseObject* bullet) override
    {
        auto* shot = dynamic_cast<wsBullet*>(bullet);
        // Anything that is not a bullet, null included, counts as 1.0.
        return shot ? shot->GetTrophyIntegrity() : 1.0f;
    }
    // No bullet gives -1.
    int32_t GetBulletId(BaseObject* bullet) override { return bullet ? int32_t(bullet->GetID()) : -1; }
    const char* GetActiveWeaponName(BaseObject* shooter) override
    {
        wsWeapon* weapon = HeldWeapon(shooter);
        return weapon ? weapon->GetTextName() : nullptr;
    }
    bool IsActiveWeaponScoped(BaseObject* shooter) override
    {
        wsWeapon* weapon = HeldWeapon(shooter);
        return weapon && weapon->IsScopeAiming();
    }
    bool IsScopeAiming(BaseObject* shooter) override { return IsActiveWeaponScoped(shooter); }
    bool IsHunterSenseOn(BaseObject* shooter) override
    {
        auto* actor = dynamic_cast<BaseActor*>(shooter);
        ActorProperties* properties = actor ? actor->GetActorProperties() : nullptr;
        return properties && properties->IsTurnedOnHS();
    }
};

AnimalLinks s_animal_links;

}  // namespace

void InstallAnimalLinks() { AnimalHost::Install(&s_animal_links); }

void RemoveAnimalLinks()
{
    // The address test leaves a different host in place if one was installed after this one.
    if (&AnimalHost::Get() == &s_animal_links) AnimalHost::Install(nullptr);
}

}  // namespace tvk
