/*
 * Connects the world, the actors and the player's bullet camera to the weapon and bullet classes
 * through three static link objects. InstallBulletLinks registers them, and RemoveBulletLinks
 * takes them out before it destroys the bullet templates. In between, world events fill and empty
 * the templates' pools, while an actor query walks from the actor to its inventory, then to the
 * active weapon or item, and ends with a neutral answer at the first null. Bullet and weapon
 * queries start from the object itself and check its type first. The links hold no data of their
 * own, so an answer is read afresh at each call.
 */
#include "core/BulletLinks.h"

#include <cstdio>
#include <cstring>

#include "actors/Actor.h"
#include "actors/ActorWeaponLink.h"
#include "actors/hud/HudWeaponStatus.h"
#include "anim/asAnimation.h"
#include "anim/asAnimationInstance.h"
#include "anim/asAnimationMixer.h"
#include "base/Log.h"
#include "controllers/PlayerBulletLink.h"
#include "core/InventoryLinks.h"
#include "objects/ObjectTypes.h"
#include "weapons/wsBullet.h"
#include "weapons/wsBulletAmmoInfo.h"
#include "weapons/wsInventory.h"
#include "weapons/wsItemTemplate.h"
#include "weapons/wsItemsList.h"
#include "weapons/wsWeapon.h"
#include "weapons/wsBulletTemplate.h"
#include "weapons/wsWeaponInputController.h"
#include "world/WorldSeam.h"

namespace tvk {
namespace {

// Ties the pooled bullets to the world's life: they are made once its objects are initialised and
// released when a reset begins.
class BulletLevel final : public WorldSeam {
public:
    void OnObjectsPostInitialized(World&, bool, bool) override
    {
        // The pools are filled before the loop, so GetPoolCount reports the bullets just made.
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
        // Logged before anything is destroyed, because the names and the count this loop runs on
        // come from the templates, which DestroyAll takes away.
        for (int32_t i = 0; i < wsBulletTemplate::GetCount(); ++i)
            LOG("bullets: released %s \"%s\"", internal ? "the bullets of" : "template", wsBulletTemplate::Get(i)->GetName());
        // An internal reset empties the pools but keeps the templates, so a later PrepareBullets
        // can fill them again; any other reset drops the templates themselves.
        if (internal) wsBulletTemplate::DestroyBullets();
        else wsBulletTemplate::DestroyAll();
    }
};

// Static storage keeps the object at one address for as long as the seam holds a pointer to it;
// the two link objects further down rely on the same.
BulletLevel s_bullet_level;

// What actors ask of the bullets that hit them and of the weapons that fired them, where the
// weapons list's empty-magazine click goes, the actors' masking of the weapon input, and the
// actor's inventory (made, started, advanced and destroyed with the actor, its own weapon, hiding
// and showing it, the item in its hand, modes, shots, animated camera and bullets of its active
// weapon, cut-scene weapons, the first-person view riding a carrier).
class BulletQueries final : public ActorWeaponLink {
public:
    // This path and the input masks below go to static functions, so they belong to no single
    // actor or weapon.
    void SetEmptyWeaponFireSoundPath(const char* path) override { wsWeapon::SetEmptyWeaponFireSoundPath(path); }
    void SetWeaponMaskInput(uint32_t bits) override { wsWeaponInputController::SetWeaponMaskInput(bits); }
    void ClearWeaponMaskInput(uint32_t bits) override { wsWeaponInputController::ClearWeaponMaskInput(bits); }
    wsInventory* CreateInventory(BaseObject* object) override
    {
        // The type is compared before the cast, so a null object or one that is no actor gets no
        // inventory.
        auto* actor = object && object->GetType() == OT_ACTOR ? dynamic_cast<Actor*>(object) : nullptr;
        if (!actor) return nullptr;
        // The caller owns the result and gives it back through DestroyInventory. The owner is set
        // before the inventory is handed out, so it is known by the time InitializeInventory runs.
        auto* inventory = new wsInventory();
        inventory->SetOwner(actor);
        return inventory;
    }
    void DestroyInventory(wsInventory* inventory) override { delete inventory; }
    void InitializeInventory(wsInventory* inventory) override
    {
        if (inventory) inventory->Initialize();
    }
    void AdvanceInventory(wsInventory* inventory, float seconds) override
    {
        if (inventory) inventory->AdvanceTime(seconds);
    }
    void AfterAdvanceInventory(wsInventory* inventory) override
    {
        if (inventory) inventory->AfterAdvanceTime();
    }
    // Without an inventory the list stays as the caller passed it.
    void GetInventoryRenderables(wsInventory* inventory, SimpleListDynamic<RenderableObject*, 4, 0>* out) override
    {
        if (inventory) inventory->GetFirstPersonRenderables(out);
    }
    void AddActorWeapon(wsInventory* inventory, const char* file, int32_t ammo) override
    {
        // Only the file and the ammunition come from the caller; the last two arguments are the
        // same for each weapon added this way.
        if (inventory) inventory->AddWeapon(file, ammo, 0, true);
    }
    void ParseInventoryElement(wsInventory* inventory, XMLElement* element) override
    {
        if (inventory) inventory->ParseXMLElement(element);
    }
    void PushInventory(BaseObject* actor, luaParams& params) override
    {
        auto* owner = actor && actor->GetType() == OT_ACTOR ? dynamic_cast<Actor*>(actor) : nullptr;
        // Called even when the object is no actor, with null for both the inventory and the owner,
        // so PushScriptObject has to cope with both.
        wsInventory::PushScriptObject(params, owner ? owner->GetInventory() : nullptr, owner);
    }
    void HideWeapon(BaseObject* actor) override
    {
        if (wsInventory* inventory = InventoryOf(actor)) inventory->HideWeapon();
    }
    bool IsWeaponHidden(BaseObject* actor) override
    {
        wsInventory* inventory = InventoryOf(actor);
        // An actor without an inventory counts as not hidden.
        return inventory && inventory->IsWeaponHidden();
    }
    void ShowWeapon(BaseObject* actor) override
    {
        if (wsInventory* inventory = InventoryOf(actor)) inventory->ShowWeapon();
    }
    bool StartWeaponMode(BaseObject* actor, int32_t mode) override
    {
        wsInventory* inventory = InventoryOf(actor);
        wsWeapon* weapon = inventory ? inventory->GetActiveWeapon() : nullptr;
        // False also means that there was no active weapon to ask. The mode is passed on as
        // unsigned, so a negative one becomes a very large number: -1 turns into 4294967295.
        return weapon && weapon->StartMode(uint32_t(mode));
    }
    void StopWeaponMode(BaseObject* actor) override
    {
        wsInventory* inventory = InventoryOf(actor);
        // PopWeaponMode takes no mode, so the caller cannot say which mode should end, unlike
        // StartWeaponMode, which names the one to begin.
        if (wsWeapon* weapon = inventory ? inventory->GetActiveWeapon() : nullptr) weapon->PopWeaponMode();
    }
    void LoadCutsceneWeapon(BaseObject* actor, const char* name) override
    {
        if (wsInventory* inventory = InventoryOf(actor)) inventory->AddCutsceneWeapon(name);
    }
    void ChangeCutsceneWeapon(BaseObject* actor, const char* name) override
    {
        if (wsInventory* inventory = InventoryOf(actor)) inventory->ChangeCutsceneWeapon(name);
    }
    BaseObject* GetActiveItemObject(BaseObject* actor) override
    {
        wsInventory* inventory = InventoryOf(actor);
        // The active item need not be the active weapon; GetHudWeaponStatus compares the two for
        // that reason.
        return inventory ? inventory->GetActiveItem() : nullptr;
    }
    MeshFile* GetActiveItemMesh(BaseObject* actor) override
    {
        wsInventory* inventory = InventoryOf(actor);
        wsItem* item = inventory ? inventory->GetActiveItem() : nullptr;
        return item ? item->GetMesh() : nullptr;
    }
    BaseObject* GetActiveWeapon(BaseObject* actor) override { return ActiveWeaponOf(actor); }
    void ResetActiveWeapon(BaseObject* actor) override
    {
        if (wsInventory* inventory = InventoryOf(actor)) inventory->ResetActiveWeapon();
    }
    void ResetWeaponEffects() override { wsWeapon::ResetWeaponEffects(); }

    // ---- The active weapon's shots, animated camera and hands, and what the trophy estimate reads
    void Shoot(BaseObject* actor, float spread, bool barrel1, bool ignore_empty) override
    {
        // The caller decides the spread, the barrel and whether an empty magazine matters; the
        // remaining arguments are fixed at null or -1.
        if (wsWeapon* weapon = ActiveWeaponOf(actor)) weapon->Shoot(spread, barrel1, ignore_empty, nullptr, -1, nullptr, nullptr);
    }
    void StartAnimatedCamera(BaseObject* actor) override
    {
        if (wsWeapon* weapon = ActiveWeaponOf(actor)) weapon->StartAnimatedCamera();
    }
    void StopAnimatedCamera(BaseObject* actor) override
    {
        if (wsWeapon* weapon = ActiveWeaponOf(actor)) weapon->StopAnimatedCamera();
    }
    // The file of the clip the first-person mixer plays; the mixer's instance keeps the clip.
    const char* GetHandsAnimation(BaseObject* actor) override
    {
        wsInventory* inventory = InventoryOf(actor);
        asAnimationMixer* hands = inventory ? inventory->GetWeaponMixer() : nullptr;
        asAnimationInstance* playing = hands ? hands->GetPlayingAnimation() : nullptr;
        // This reference is dropped on return, so the file name is good only while the playing
        // instance still holds the clip; a caller that needs it longer must copy it.
        const SPtrReference<asAnimation> clip = playing ? playing->GetAnimation() : SPtrReference<asAnimation>();
        return clip.isNull() ? nullptr : clip->GetFileName();
    }
    void FollowCarrier(BaseObject* actor) override
    {
        if (wsInventory* inventory = InventoryOf(actor)) inventory->FollowCarrier();
    }
    bool GetFirstBulletRange(BaseObject* actor, float& range) override
    {
        const wsBullet* bullet = FirstBulletOf(actor);
        // The range is written only when a bullet is found; on false the caller's value is
        // unchanged.
        if (bullet) range = bullet->GetEffectiveRange();
        return bullet != nullptr;
    }
    float GetBulletTrophyIntegrity(BaseObject* actor) override
    {
        wsWeapon* weapon = ActiveWeaponOf(actor);
        // Without an active weapon the answer is 1.0, not 0.
        return weapon ? weapon->GetBulletTrophyIntegrity(false) : 1.0f;
    }
    bool BulletIgnoresInnerZones(BaseObject* actor) override
    {
        const wsBullet* bullet = FirstBulletOf(actor);
        // One bit of the flags decides; with no weapon, template or bullet the answer is false, as
        // for a bullet that respects inner zones.
        return bullet && (bullet->GetBulletFlags() & BULLET_FLAG_NO_INNER_ZONES) != 0;
    }
    // The weapon of an actor's weapon-list entry, as its template's prototype weapon gives it: the
    // accuracy the AI shoots it with and the distance that accuracy holds to.
    bool GetWeaponTemplateAccuracy(int32_t index, float& accuracy, float& distance) override
    {
        const SimpleListDynamic<Actor::WeaponName, 4, 0>& known = Actor::GetWeaponList();
        // Valid indices run from 0 to the count less one, and an entry without a file is refused
        // before its template is asked for.
        if (index < 0 || index >= known.GetCount() || !known[index].file) return false;
        wsItemTemplate* weapons = wsItemTemplate::CreateTemplate(known[index].file);
        // The listed file may describe an item that is no weapon; the cast then gives null and
        // both outputs stay untouched.
        auto* prototype = weapons ? dynamic_cast<wsWeapon*>(weapons->GetPrototype()) : nullptr;
        if (!prototype) return false;
        accuracy = prototype->GetBotAccuracy();
        distance = prototype->GetBotAccuracyEffectiveDistance();
        return true;
    }
    bool IsActiveItemWeapon(BaseObject* actor) override
    {
        wsInventory* inventory = InventoryOf(actor);
        return inventory && inventory->GetActiveWeapon();
    }
    void SwitchToCurrentWeapon(BaseObject* actor) override
    {
        // Switches to the index that is active already, so the selection stays the same and only
        // the switch itself is carried out again.
        if (wsInventory* inventory = InventoryOf(actor)) inventory->SwitchWeapon(inventory->GetActiveItemIndex(), true);
    }
    int32_t GetCurrentWeaponIndex(BaseObject* actor) override
    {
        wsInventory* inventory = InventoryOf(actor);
        // -1 stands for no inventory, since 0 is a possible index.
        return inventory ? inventory->GetActiveItemIndex() : -1;
    }
    // What the actor lets go of falls into the world.
    void DropBindedItem(wsItem* item, BaseObject* actor) override
    {
        // The cast gives null for a null object or one that is no actor, and the item's callback
        // is still called with it.
        if (item) item->DropBindedItemCb(dynamic_cast<Actor*>(actor));
    }
    void DropActiveItemCopy(BaseObject* actor, const VECTOR3& position, const QUAT& rotation) override
    {
        wsInventory* inventory = InventoryOf(actor);
        wsItem* item = inventory ? inventory->GetActiveItem() : nullptr;
        // Only items that allow it are dropped by this route. A copy is created for the world, and
        // the held item is not removed here.
        if (item && item->GetCanBotItemDrop())
            item->CreateCopyItem(position, rotation, VECTOR3(0.0f, 0.0f, 0.0f), dynamic_cast<Actor*>(actor), true);
    }
    void DropFirstPersonItem(BaseObject* actor, int32_t index, const VECTOR3& position, const QUAT& rotation) override
    {
        wsInventory* inventory = InventoryOf(actor);
        wsItem* item = inventory ? inventory->GetItemByIndex(index) : nullptr;
        // Unlike DropActiveItemCopy, this takes the item by its index, active or not, and does not
        // ask GetCanBotItemDrop.
        if (item) item->DropFPItem(position, rotation, VECTOR3(0.0f, 0.0f, 0.0f), dynamic_cast<Actor*>(actor));
    }
    uint32_t GetItemType(BaseObject* object) override
    {
        wsWeapon* weapon = AsWeapon(object);
        // Objects that are no weapons get the base link's answer instead of a fixed value.
        return weapon ? weapon->GetItemType() : ActorWeaponLink::GetItemType(object);
    }
    const char* GetTextName(BaseObject* object) override
    {
        wsWeapon* weapon = AsWeapon(object);
        return weapon ? weapon->GetTextName() : nullptr;
    }
    bool IsAiming(BaseObject* object) override
    {
        wsWeapon* weapon = AsWeapon(object);
        return weapon && weapon->IsAiming();
    }
    bool HasSpecialAttachment(BaseObject* object, int32_t attachment) override
    {
        wsWeapon* weapon = AsWeapon(object);
        return weapon && weapon->GetSpecialAttachment(attachment);
    }
    bool GetShootHit(BaseObject* object) override
    {
        wsWeapon* weapon = AsWeapon(object);
        return weapon && weapon->GetShootHit();
    }
    void SetShootHit(BaseObject* object) override
    {
        // The link can only set the mark; it has no call that clears it.
        if (wsWeapon* weapon = AsWeapon(object)) weapon->SetShootHit(true);
    }
    VECTOR3* GetHitOffset(BaseObject* object) override
    {
        wsWeapon* weapon = AsWeapon(object);
        // Hands out the address of the weapon's own vector, not a copy, so a write through it
        // changes the weapon, and the pointer must not be kept beyond the weapon's life.
        // GetHitRotOffset works the same way.
        return weapon ? &weapon->GetHitOffset() : nullptr;
    }
    VECTOR3* GetHitRotOffset(BaseObject* object) override
    {
        wsWeapon* weapon = AsWeapon(object);
        return weapon ? &weapon->GetHitRotOffset() : nullptr;
    }
    BaseObject* GetBulletOwner(BaseObject* object) override
    {
        wsBullet* bullet = AsBullet(object);
        if (!bullet) return nullptr;
        // The actor is preferred. A bullet with no actor behind it reports its direct owner, which
        // may be a weapon, so callers must check the type of what they get.
        if (Actor* actor = bullet->GetActorOwner()) return actor;
        return bullet->GetOwner();
    }
    BaseObject* GetBulletWeapon(BaseObject* object) override
    {
        wsBullet* bullet = AsBullet(object);
        BaseObject* owner = bullet ? bullet->GetOwner() : nullptr;
        // The owner counts only if it is a weapon; a bullet owned by another kind of object gives
        // null here, though GetBulletOwner may still return that object.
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
        // -1.0 marks an object that is no bullet, which keeps it apart from a bullet whose damage
        // is 0.
        return bullet ? bullet->GetBotDamage() : -1.0f;
    }
    const char* GetBulletCategoryName(BaseObject* object) override
    {
        wsBullet* bullet = AsBullet(object);
        return bullet && bullet->GetTemplate() ? bullet->GetTemplate()->GetCategoryName() : nullptr;
    }

    bool SaveInventoryState(BaseObject* actor, scStream& stream) override
    {
        wsInventory* inventory = InventoryOf(actor);
        // An actor without an inventory succeeds and writes nothing. Loading follows the same
        // rule, so the actor must have an inventory at load exactly when it had one at save, or
        // the reads after it fall out of step with the stream.
        return !inventory || inventory->SaveState(stream);
    }
    bool LoadInventoryState(BaseObject* actor, scStream& stream) override
    {
        wsInventory* inventory = InventoryOf(actor);
        return !inventory || inventory->LoadState(stream);
    }

    // The weapon's own facts; the inventory's ammunition counts, grenades and mounted weapon join
    // when the inventory keeps them.
    bool GetHudWeaponStatus(BaseObject* actor, HudWeaponStatus& out) override
    {
        wsInventory* inventory = InventoryOf(actor);
        // False leaves the status untouched. Once there is an inventory the answer is true, even
        // when no weapon is held.
        if (!inventory) return false;
        out.hidden = inventory->IsWeaponHidden();
        out.mounted = inventory->GetMountedWeapon() != nullptr;
        // The grenade fields are written only when there is a grenade entry and has_grenades is
        // never set to false here, so the caller should pass a freshly initialised status.
        if (const wsBulletAmmoInfo* grenade = inventory->GetGrenadeBulletInfo()) {
            out.has_grenades = true;
            out.grenade_count = grenade->GetCount();
            out.grenade_text_id = grenade->GetTextId();
            out.grenade_icon_variant = grenade->GetHudTextureIndex();
        }
        wsWeapon* weapon = inventory->GetActiveWeapon();
        // With another item in hand the active weapon is not what the player sees, so the weapon
        // fields keep their initial values and has_weapon is not set.
        if (!weapon || weapon != inventory->GetActiveItem()) return true;
        out.has_weapon = true;
        out.cutscene_item = weapon->GetCutsceneItem();
        // The item's marker for "no text" is translated into the HUD's own, so the HUD need not
        // know the item classes.
        out.text_id = weapon->GetTextID() == wsItem::kNoTextId ? HudWeaponStatus::kNone : int32_t(weapon->GetTextID());
        out.grip_type = int32_t(weapon->GetGripType());
        out.item_type = int32_t(weapon->GetItemType());
        out.magazine_upgraded = weapon->isMagazineCapacityUpgraded();
        out.remaining[0] = weapon->GetRemainingBullets(0);
        out.remaining[1] = weapon->GetRemainingBullets(1);
        // Index 0 goes with the false argument and index 1 with true, matching the barrel order of
        // the remaining counts above.
        out.spare[0] = weapon->GetSpareBullets(false);
        out.spare[1] = weapon->GetSpareBullets(true);
        out.has_bullet_name = weapon->GetBulletName() != nullptr;
        out.has_second_ammo = weapon->GetBulletName2() != nullptr;
        out.magazine_capacity = weapon->GetMagazineCapacity();
        out.max_bullets = weapon->GetMaxBulletsCount();
        out.two_handed = weapon->IsTwoHandsWeapon();
        out.special_attachment_2 = weapon->GetSpecialAttachment(2);
        out.auto_mode = weapon->GetAutoMode();
        out.burst_count = weapon->GetBurstBulletCnt();
        // Without an items list, or for a weapon it does not contain, the name and pictures stay
        // as the caller initialised them.
        if (const wsItemInfo* info = g_items_list ? g_items_list->FindItemInfo(weapon->GetItemCRC()) : nullptr) {
            CatalogueName(info->GetFileName(), out.catalogue_name, sizeof out.catalogue_name);
            // The pictures are handed out as raw pointers that carry no ownership, so they must
            // not outlive the item's catalogue entry.
            out.weapon_picture = info->GetGui().weapon_texture.get();
            out.bullet_picture = info->GetGui().bullet_texture.get();
            out.magazine_picture = info->GetGui().magazine_texture.get();
        }
        return true;
    }

private:
    // A catalogue weapon is named after the folder of its file ("models\weapons\pistol\pistol.xml":
    // "pistol"); a file without a folder is its own name.
    static void CatalogueName(const char* file, char* out, size_t size)
    {
        // Leaves the output as it was, so the caller's buffer must already hold a valid string.
        if (!file || size == 0) return;
        const char* end = file + std::strlen(file);
        const char* last = end;
        while (last > file && last[-1] != '\\' && last[-1] != '/') --last;
        // Steps back over the separator. For "models\weapons\pistol\pistol.xml" last points at
        // "pistol.xml", folder_end at the separator before it, and begin then walks back to the
        // "p" of the folder, giving six characters.
        const char* folder_end = last > file ? last - 1 : end;
        const char* begin = folder_end;
        while (begin > file && begin[-1] != '\\' && begin[-1] != '/') --begin;
        if (last == file) begin = file;
        // The precision limits the copy to the folder, as the text goes on after it. A name too
        // long for the buffer is cut and still terminated.
        std::snprintf(out, size, "%.*s", int(folder_end - begin), begin);
    }
    static wsWeapon* ActiveWeaponOf(BaseObject* actor)
    {
        wsInventory* inventory = InventoryOf(actor);
        return inventory ? inventory->GetActiveWeapon() : nullptr;
    }
    // The bullet of the active weapon's first barrel's template.
    static const wsBullet* FirstBulletOf(BaseObject* actor)
    {
        // The result is the bullet the template itself holds, not one in flight, so it describes
        // what would be fired without a shot being needed.
        wsWeapon* weapon = ActiveWeaponOf(actor);
        const wsBulletTemplate* bullets = weapon ? weapon->GetBulletTemplate(false) : nullptr;
        return bullets ? bullets->GetTemplateBullet() : nullptr;
    }
    static wsWeapon* AsWeapon(BaseObject* object)
    {
        // The type tag is compared first, so objects of other types are turned away without the
        // cost of a cast; null gives null. AsBullet follows the same pattern.
        return object && object->GetType() == OT_WEAPON ? dynamic_cast<wsWeapon*>(object) : nullptr;
    }
    static wsBullet* AsBullet(BaseObject* object)
    {
        return object && object->GetType() == OT_BULLET ? dynamic_cast<wsBullet*>(object) : nullptr;
    }
};

BulletQueries s_bullet_queries;

// The player's bullet camera reads the bullets it follows through this.
class PlayerBullets final : public PlayerBulletLink {
public:
    bool Describe(BaseObject& object, PlayerBulletInfo& out) override
    {
        wsBullet* bullet = object.GetType() == OT_BULLET ? dynamic_cast<wsBullet*>(&object) : nullptr;
        // False means the object is no bullet, and nothing has been written to the output.
        if (!bullet) return false;
        out.camera_allowed = bullet->GetBulletCameraEnabled();
        out.alive = bullet->IsAlive();
        out.ballistic = bullet->IsBallistic();
        out.speed = bullet->GetSpeed();
        out.effective_range = bullet->GetEffectiveRange();
        out.ballistic_distance = bullet->GetBallisticDistFP();
        out.travelled = bullet->GetTravelledDist();
        const wsBulletTemplate* owner = bullet->GetTemplate();
        // A bullet may have no template; the category is then null while the other facts are still
        // valid.
        out.camera_category = owner ? owner->GetBulletCameraCategoryName() : nullptr;
        out.bullet_type = bullet->GetBulletType();
        return true;
    }
    // The float the link passes is not used, and an object that is no bullet is ignored.
    void StartBulletCamera(BaseObject& object, float) override
    {
        if (auto* bullet = object.GetType() == OT_BULLET ? dynamic_cast<wsBullet*>(&object) : nullptr)
            bullet->SetBulletCamera();
    }
};

PlayerBullets s_player_bullets;

}  // namespace

void InstallBulletLinks()
{
    WorldSeam::Install(&s_bullet_level);
    // A link that is already installed stays in place, so whoever wants to replace these must
    // install theirs first. The world seam above is registered without such a check.
    if (!ActorWeaponLink::Installed()) ActorWeaponLink::Install(&s_bullet_queries);
    if (!PlayerBulletLink::Installed()) PlayerBulletLink::Install(&s_player_bullets);
}

void RemoveBulletLinks()
{
    WorldSeam::Uninstall(&s_bullet_level);
    // Cleared only if the slot still holds this object, so a link installed by someone else
    // survives.
    if (ActorWeaponLink::Installed() == &s_bullet_queries) ActorWeaponLink::Install(nullptr);
    if (PlayerBulletLink::Installed() == &s_player_bullets) PlayerBulletLink::Install(nullptr);
    // Comes last, when the world and the actors can no longer reach the templates through these
    // links.
    wsBulletTemplate::DestroyAll();
}

}  // namespace tvk
