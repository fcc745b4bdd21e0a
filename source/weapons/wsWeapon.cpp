// Making a weapon, who holds it, and the click of an empty weapon.
#include "weapons/wsWeapon.h"

#include "actors/Actor.h"
#include "base/Log.h"
#include "objects/ObjectTypes.h"
#include "scene/Camera.h"
#include "sound/SoundController.h"
#include "weapons/WeaponPlayerHost.h"
#include "weapons/wsInventory.h"
#include "weapons/wsModeBase.h"
#include "weapons/wsModeCreator.h"
#include "weapons/wsModeDefense.h"
#include "weapons/wsWeaponInputController.h"

std::string wsWeapon::s_empty_weapon_fire_sound_path;
// One click shared by all weapons; null until LoadEmptyWeaponFireSound succeeds.
Sound* wsWeapon::s_empty_weapon_fire_sound = nullptr;
float wsWeapon::s_last_shot_time = 0.0f;

namespace {

// The click loads permanently, in the effects category.
constexpr uint32_t kPermanentSound = 1;
constexpr uint32_t kEffectSoundCategory = 8;

}  // namespace

wsWeapon::wsWeapon()
{
    SetType(OT_WEAPON);
    // A definition's mode element then parses into these or replaces one of the same type.
    for (wsModeCreator* creator : tvk::GetWeaponDefaultModeCreators()) AddWeaponMode(creator->Create());
}

// Attached items are held by raw pointer and owned by the weapon, so they must be destroyed here.
wsWeapon::~wsWeapon() { RemoveBindedItems(); }

void wsWeapon::Initialize()
{
    // A controller already of the weapon type is kept; none, or one of another type, is replaced.
    if (!dynamic_cast<wsWeaponInputController*>(GetInputController()))
        SetInputController(std::make_unique<wsWeaponInputController>());
    if (m_barrels[0].remaining == 0) SetRequest(WS_RQ_RELOAD);
    for (WeaponData& barrel : m_barrels) {
        if (barrel.rate_of_fire > 0.0f) {
            // Seconds between shots: a rate of 15 gives about 0.067.
            barrel.shot_interval = 1.0f / barrel.rate_of_fire;
        } else {
            // A zero or negative rate is stored as 0 and never divided by; shot_interval keeps the
            // value it had.
            barrel.rate_of_fire = 0.0f;
        }
    }
    if (IsOwnerLocalPlayer()) StoreSceneDOF();
    wsItem::Initialize();
}

bool wsWeapon::IsOwnerLocalPlayer() const
{
    const int32_t type = getInputType();
    return type >= ControllableObject::kFirstLocalPlayer && type <= ControllableObject::kLastLocalPlayer;
}

bool wsWeapon::IsOwnerPlayer() const { return getInputType() == INPUT_REMOTE_PLAYER || IsOwnerLocalPlayer(); }

// True without an owner or when the owner has no inventory; only an owner with an inventory is
// asked for its active item.
bool wsWeapon::IsActiveWeapon() const
{
    tvk::WeaponPlayerHost& host = tvk::WeaponPlayerHost::Get();
    ControllableObject* owner = GetOwnerObject();
    return !owner || !host.HasInventory(owner) || host.GetActiveItem(owner) == this;
}

// Null both when there is no owner and when the owner is not a ControllableObject.
ControllableObject* wsWeapon::GetOwnerObject() const { return dynamic_cast<ControllableObject*>(GetOwner()); }

// Returns 0 when there is no inventory or the barrel names no bullet. The const_cast is there only
// to call GetItemInventory from a const method.
int32_t wsWeapon::GetSpareBullets(bool barrel1) const
{
    wsInventory* inventory = const_cast<wsWeapon*>(this)->GetItemInventory();
    const char* name = NameOrNull(Barrel(barrel1).bullet_name);
    return inventory && name ? inventory->GetBulletCount(name) : 0;
}

// Falls back in steps: the actor's camera, the actor's own position, the position of an owner that
// is no actor, then the world origin.
VECTOR3 wsWeapon::GetOwnerCameraPosition() const
{
    if (Actor* actor = GetOwnerActor()) {
        if (Camera* camera = actor->GetCamera()) return camera->GetPosition();
        return actor->GetPosition();
    }
    const auto* owner = dynamic_cast<const TransformObject*>(GetOwner());
    return owner ? owner->GetPosition() : VECTOR3(0.0f, 0.0f, 0.0f);
}

uint32_t wsWeapon::GetOwnerTeam() const
{
    Actor* actor = GetOwnerActor();
    return actor ? actor->GetTeamID() : 0;
}

// Null clears the path. This loads nothing, and a click already loaded stays in use, because
// LoadEmptyWeaponFireSound returns early while the pointer is set.
void wsWeapon::SetEmptyWeaponFireSoundPath(const char* path) { s_empty_weapon_fire_sound_path = path ? path : ""; }

void wsWeapon::LoadEmptyWeaponFireSound()
{
    // A failed load leaves the pointer null, so a later call tries again.
    if (s_empty_weapon_fire_sound || s_empty_weapon_fire_sound_path.empty()) return;
    SoundController* sounds = SoundController::GetInstance();
    if (!sounds) return;
    s_empty_weapon_fire_sound =
        sounds->LoadSound(s_empty_weapon_fire_sound_path.c_str(), kPermanentSound, kEffectSoundCategory);
    if (!s_empty_weapon_fire_sound) LOG("weapon: empty-fire sound '%s' not loaded", s_empty_weapon_fire_sound_path.c_str());
}

// With the path cleared too, LoadEmptyWeaponFireSound does nothing until a path is set again.
void wsWeapon::ResetStatics()
{
    s_empty_weapon_fire_sound_path.clear();
    s_empty_weapon_fire_sound = nullptr;
    s_last_shot_time = 0.0f;
    DestroyIdleScratch();
    wsModeDefense::ResetStatics();
}
