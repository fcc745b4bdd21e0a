// The lock modes' questions answered by the world's objects, the physics world, the owner's camera
// and player controller, and the game's rules.
#include "weapons/WeaponLockLink.h"

#include "actors/Actor.h"
#include "actors/ActorGameHost.h"
#include "actors/ActorProperties.h"
#include "actors/BaseActor.h"
#include "controllers/ControllerActorPlayer.h"
#include "controllers/PlayerCameraLerp.h"
#include "controllers/PlayerCameraLock.h"
#include "controllers/PlayerCameraScreenAim.h"
#include "controllers/PlayerCameraSway.h"
#include "foundation/BuildSwitches.h"
#include "foundation/math/BoundingVolume.h"
#include "objects/ObjectTypes.h"
#include "physics/PhyRaycast.h"
#include "physics/PhyWorld.h"
#include "scene/Camera.h"
#include "script/GameParams.h"
#include "weapons/WeaponGameHost.h"
#include "weapons/WeaponPlayerHost.h"
#include "weapons/wsWeapon.h"
#include "world/World.h"

namespace tvk {
namespace {

// The rays of the lock look as the bullets do.
constexpr uint32_t kLockRayFilter = 8;

// Turns an id into an actor, or null when the id is kNoTarget, unknown, or belongs to an object
// that is neither an actor nor an animal. The callers rely on that null to do nothing for other
// targets.
BaseActor* ActorOf(uint32_t id)
{
    BaseObject* object = id == WeaponLockLink::kNoTarget ? nullptr : BaseObject::GetObjectFromID(id);
    if (!object || (object->GetType() != OT_ACTOR && object->GetType() != OT_ANIMAL)) return nullptr;
    return dynamic_cast<BaseActor*>(object);
}

// Gives null when the weapon has no owner actor or when its controller is not a player's, so the
// camera methods below do nothing for other owners.
csControllerActorPlayer* PlayerOf(wsWeapon& weapon)
{
    Actor* actor = weapon.GetOwnerActor();
    return actor ? dynamic_cast<csControllerActorPlayer*>(actor->GetControllerActor()) : nullptr;
}

// Null without an owner actor; the sound, breath and sense questions each test for it.
ActorProperties* PropertiesOf(wsWeapon& weapon)
{
    Actor* actor = weapon.GetOwnerActor();
    return actor ? actor->GetActorProperties() : nullptr;
}

}  // namespace

WeaponLockLink& WeaponLockLink::Get()
{
    static WeaponLockLink engines;
    return s_installed ? *s_installed : engines;
}

// Fills the description of a target in layers: type first, then place and state, then the aim
// point. It returns false only when no object has the id, and out is then left untouched.
bool WeaponLockLink::GetTarget(uint32_t id, Target& out)
{
    BaseObject* object = id == kNoTarget ? nullptr : BaseObject::GetObjectFromID(id);
    if (!object) return false;
    // The reset clears what an earlier target left behind, since the branches below fill different
    // fields.
    out = Target{};
    out.type = object->GetType();
    // Only a destroyable object supplies the destroyed and hidden flags and a radius. One that
    // merely has a transform gives its position, and the other fields keep their defaults.
    if (auto* destroyable = dynamic_cast<DestroyableObject*>(object)) {
        out.destroyed = destroyable->GetDestroyed();
        out.hidden = destroyable->IsHidden();
        out.position = destroyable->GetPosition();
        out.aim_point = out.position;
        if (BOUNDING_VOLUME* volume = destroyable->GetBoundingVolume()) out.radius = volume->GetSphereRadius();
    } else if (auto* placed = dynamic_cast<TransformObject*>(object)) {
        out.position = placed->GetPosition();
        out.aim_point = out.position;
    }
    // Must follow the branches above: it replaces the plain position they stored as the aim point
    // with the actor's own lock point.
    if (BaseActor* actor = ActorOf(id)) out.aim_point = actor->GetLockAimPos();
    return true;
}

uint32_t WeaponLockLink::CastRay(wsWeapon& weapon, const VECTOR3& from, const VECTOR3& to)
{
    PhyWorld* physics = PhyWorld::GetExisting();
    if (!physics) return kNoTarget;
    PhyRaycastInput ray(from, to, kLockRayFilter, false, weapon.GetOwnerActor());
    PhyRaycastOutput out;
    physics->WorldRayCast(ray, out);
    // A hit without a collidable has no id to give, so it counts as no target.
    return out.hit && out.collidable ? out.collidable->GetID() : kNoTarget;
}

void WeaponLockLink::GetBots(std::vector<Bot>& out)
{
    // Cleared before the source is asked, so without a source the caller gets an empty list and
    // not last frame's bots.
    out.clear();
    if (s_bots) s_bots(out);
}

void WeaponLockLink::SetInnerZonesIntensity(uint32_t id, float intensity)
{
    if (BaseActor* actor = ActorOf(id)) actor->SetInnerZonesIntensity(intensity);
}

void WeaponLockLink::ShowInnerZones(uint32_t id, bool show)
{
    // Every zone kind, not only the adrenalin ones.
    constexpr uint32_t kAllZones = 0xFFFFFFFFu;
    BaseActor* actor = ActorOf(id);
    if (!actor) return;
    if (show) actor->ShowInnerDamageZones(kAllZones, false);
    else actor->HideInnerDamageZones(kAllZones, false);
}

// Copies the owner camera's frame. On false, out is not written, so the caller must test the
// result before using it.
bool WeaponLockLink::GetView(wsWeapon& weapon, View& out)
{
    Actor* actor = weapon.GetOwnerActor();
    Camera* camera = actor ? actor->GetCamera() : nullptr;
    if (!camera) return false;
    out.position = camera->GetPosition();
    out.right = camera->GetRightVector();
    out.up = camera->GetUpVector();
    out.direction = camera->GetDirection();
    out.fov = camera->GetFov();
    return true;
}

// Both outputs stay as they were when the owner has no screen-aim camera.
bool WeaponLockLink::GetScreenAimRay(wsWeapon& weapon, VECTOR3& origin, VECTOR3& direction)
{
    csControllerActorPlayer* player = PlayerOf(weapon);
    csPlayerCameraScreenAim* aim = player ? player->GetCameraScreenAim() : nullptr;
    if (!aim) return false;
    origin = aim->GetShootPosition();
    direction = aim->GetShootDirection();
    return true;
}

void WeaponLockLink::StartScreenLerp(wsWeapon& weapon, float seconds)
{
    csControllerActorPlayer* player = PlayerOf(weapon);
    if (csPlayerCameraScreenAim* aim = player ? player->GetCameraScreenAim() : nullptr) aim->StartScreenLerp(seconds);
}

void WeaponLockLink::SetLockedEnemy(wsWeapon& weapon, uint32_t id)
{
    if (csControllerActorPlayer* player = PlayerOf(weapon)) player->SetLockedEnemyID(id);
}

// Either locks the camera on an object with a value of 1 or, for kNoTarget, releases it with a
// null target and 0.
void WeaponLockLink::SetCameraLock(wsWeapon& weapon, uint32_t id)
{
    csControllerActorPlayer* player = PlayerOf(weapon);
    csPlayerCameraLock* lock = player ? player->GetCameraLock() : nullptr;
    if (!lock) return;
    if (id != kNoTarget) {
        lock->SetTarget(BaseObject::GetObjectFromID(id), 1.0f);
        return;
    }
    lock->SetTarget(nullptr, 0.0f);
    // Only the release resets the lerp; taking a lock has already returned above.
    if (csPlayerCameraLerp* lerp = player->GetCameraLerp()) lerp->Reset();
}

void WeaponLockLink::SetAimSway(wsWeapon& weapon, float amplitude)
{
    csControllerActorPlayer* player = PlayerOf(weapon);
    // The one amplitude is passed for both of the sway's values.
    if (csPlayerCameraSway* sway = player ? player->GetCameraSway() : nullptr) sway->SetAmplitudes(amplitude, amplitude);
}

void WeaponLockLink::PlayLockSound(wsWeapon& weapon, int32_t category)
{
    // The category arrives as a plain integer, so it is checked before the cast to the enum.
    // LASC_COUNT itself is already out of range.
    if (category < 0 || category >= LASC_COUNT) return;
    if (ActorProperties* properties = PropertiesOf(weapon))
        properties->PlayLockAimSound(static_cast<LockAimSoundCategory>(category));
}

void WeaponLockLink::StopLockSounds(wsWeapon& weapon)
{
    if (ActorProperties* properties = PropertiesOf(weapon)) properties->StopSounds();
}

bool WeaponLockLink::IsLockSoundPlaying(wsWeapon& weapon)
{
    ActorProperties* properties = PropertiesOf(weapon);
    // Without properties nothing can be playing, so the answer is false.
    return properties && properties->IsPlayingRSound();
}

float WeaponLockLink::GetBreathRatio(wsWeapon& weapon)
{
    ActorProperties* properties = PropertiesOf(weapon);
    return properties ? properties->GetBreathHoldTimeRatio() : 0.0f;
}

bool WeaponLockLink::IsHunterSenseOn(wsWeapon& weapon)
{
    ActorProperties* properties = PropertiesOf(weapon);
    return properties && properties->IsTurnedOnHS();
}

// Sends the event to the weapon's owner. An id of kNoTarget still sends it, with a null object, so
// the receiver must accept one.
void WeaponLockLink::SendEvent(wsWeapon& weapon, const char* name, uint32_t id)
{
    BaseObject* owner = weapon.GetOwner();
    if (!owner) return;
    BaseObject* object = id == kNoTarget ? nullptr : BaseObject::GetObjectFromID(id);
    owner->OnEvent(name, object);
}

bool WeaponLockLink::IsConsoleControls() { return g_wii_controls; }

bool WeaponLockLink::IsLightGun(wsWeapon& weapon)
{
    // The cast yields null for an owner that is not controllable, and the host is asked with that
    // null.
    return WeaponPlayerHost::Get().IsLightGun(dynamic_cast<ControllableObject*>(weapon.GetOwner()));
}

// Decides from the game id whether lock-on may run: id 0 refuses, id 1 needs both pointer play and
// the lock-aim setting, and other ids allow it.
bool WeaponLockLink::IsLockAllowed(wsWeapon& weapon)
{
    WeaponGameHost& rules = WeaponGameHost::Get();
    // Has to come before the id is read: the host without rules reports id 0, which would refuse
    // the lock instead of allowing it.
    if (!rules.HasRules()) return true;
    const int32_t game = rules.GetGameNameID();
    if (game == 0) return false;
    if (game == 1) return IsPointerPlay(weapon) && rules.IsLockAimEnabled();
    return true;
}

float WeaponLockLink::GetInnerZonesIntensity(bool killShot)
{
    return killShot ? GameParams::INNER_ZONES_INTENSITY_KILL_SHOT : GameParams::INNER_ZONES_INTENSITY;
}

float WeaponLockLink::GetFrameTime()
{
    World* world = BaseObject::GetWorld();
    // Without a world the frame lasts 0 seconds, so whatever is scaled by it stands still.
    return world ? world->GetTimeDelta() : 0.0f;
}

}  // namespace tvk
