// The answers of WeaponActionHost when nothing is installed: the owner's actor, its controllers,
// its camera, the physics world, the animation mixers and the game rules' actor host. What the AI
// and the network answer stays "none" until they install theirs.
#include "weapons/WeaponActionHost.h"

#include "actors/Actor.h"
#include "actors/ActorGameHost.h"
#include "actors/ActorProperties.h"
#include "anim/asAbstractAnimableObject.h"
#include "anim/asActorAnimationMixer.h"
#include "anim/asAnimationDescriptor.h"
#include "controllers/ControllerActor.h"
#include "controllers/ControllerActorAI.h"
#include "controllers/ControllerActorPlayer.h"
#include "objects/DamageInfo.h"
#include "physics/PhyRaycast.h"
#include "physics/PhyWorld.h"
#include "scene/Camera.h"
#include "weapons/WeaponPlayerHost.h"
#include "weapons/wsInventory.h"
#include "weapons/wsWeapon.h"
#include "world/World.h"

namespace tvk {
namespace {

// The kinds a strike's ray meets: what a bullet meets.
constexpr uint32_t kStrikeRayFilter = 8;

// The actor controller of an object. A dynamic_cast of null gives null, so a null object, one that
// is not controllable, one without a controller and one with another kind of controller all end as
// null, and callers need to test only the result.
csControllerActor* ActorControllerOf(BaseObject* object)
{
    auto* controllable = dynamic_cast<ControllableObject*>(object);
    return controllable ? dynamic_cast<csControllerActor*>(controllable->GetController()) : nullptr;
}

// Null also when the actor is driven by a controller that is not a player's; the view pitch and
// hit move calls below then do nothing or answer 0.
csControllerActorPlayer* PlayerControllerOfOwner(BaseObject* object)
{
    return dynamic_cast<csControllerActorPlayer*>(ActorControllerOf(object));
}

// Null for null and for an object that is not an actor, so callers can pass an attacker that was
// not found.
asActorAnimationMixer* ActorMixerOf(BaseObject* object)
{
    auto* actor = dynamic_cast<BaseActor*>(object);
    return actor ? actor->GetAnimationMixer() : nullptr;
}

// The clip of the two categories on the mixer; -1 when none.
int32_t PairedIndex(asAnimationMixer* mixer, const char* category, const char* attacker)
{
    return mixer ? mixer->GetAnimationIndex(2, category, attacker) : -1;
}

// Takes the -1 of PairedIndex as it comes and answers null for it, so a failed clip search needs
// no test of its own in between.
const asAnimationDescription* DescriptionOf(asAnimationMixer* mixer, int32_t index)
{
    if (!mixer || index < 0) return nullptr;
    const asAnimationDescriptor* descriptor = mixer->GetAnimationDescriptor().get();
    return descriptor ? descriptor->GetAnimationDescription(index) : nullptr;
}

}  // namespace

WeaponActionHost::~WeaponActionHost() = default;

// The choice is made at each call, so an installed host takes over from the next Get. The own
// answers are built on first use and stay for the whole run.
WeaponActionHost& WeaponActionHost::Get()
{
    static WeaponActionHost own;
    return s_installed ? *s_installed : own;
}

// Null as well while there is no world.
BaseObject* WeaponActionHost::FindObject(uint32_t id)
{
    World* world = BaseObject::GetWorld();
    return world ? world->GetObjectByID(id) : nullptr;
}

// False for null and for an object that cannot be destroyed, so false alone does not prove that
// the object exists.
bool WeaponActionHost::IsDestroyed(BaseObject* object)
{
    auto* destroyable = dynamic_cast<DestroyableObject*>(object);
    return destroyable && destroyable->GetDestroyed();
}

bool WeaponActionHost::DoCloseCombatShort(ControllableObject* owner)
{
    csControllerActor* controller = ActorControllerOf(owner);
    return controller && controller->DoCloseCombatShort();
}

bool WeaponActionHost::ThrowGrenade(ControllableObject* owner)
{
    csControllerActor* controller = ActorControllerOf(owner);
    return controller && controller->ThrowGrenade();
}

bool WeaponActionHost::GetCamera(ControllableObject* owner, VECTOR3& position, VECTOR3& direction)
{
    auto* actor = dynamic_cast<Actor*>(owner);
    Camera* camera = actor ? actor->GetCamera() : nullptr;
    if (!camera) {
        // Without a camera the outputs still get the body's centre and facing, so a caller may aim
        // with them despite the false answer. With a null owner both stay as the caller set them.
        GetCenterAndDirection(owner, position, direction);
        return false;
    }
    position = camera->GetPosition();
    direction = camera->GetDirection();
    return true;
}

void WeaponActionHost::GetCenterAndDirection(ControllableObject* owner, VECTOR3& centre, VECTOR3& direction)
{
    if (!owner) return;
    centre = owner->GetCenterPosition();
    direction = owner->GetDirection();
}

VECTOR3 WeaponActionHost::GetDirection(BaseObject* object)
{
    auto* transform = dynamic_cast<TransformObject*>(object);
    return transform ? transform->GetDirection() : VECTOR3(0.0f, 0.0f, 0.0f);
}

VECTOR3 WeaponActionHost::GetPosition(BaseObject* object)
{
    auto* transform = dynamic_cast<TransformObject*>(object);
    return transform ? transform->GetPosition() : VECTOR3(0.0f, 0.0f, 0.0f);
}

// Writes `out` only on a hit. With no physics world or a miss it keeps its former contents, so
// pass a fresh RayHit for each ray; a reused one would still show the previous hit.
void WeaponActionHost::CastRay(ControllableObject* owner, const VECTOR3& from, const VECTOR3& to, RayHit& out)
{
    PhyWorld* physics = PhyWorld::GetExisting();
    if (!physics) return;
    PhyRaycastInput ray(from, to, kStrikeRayFilter, false, owner);
    PhyRaycastOutput result;
    physics->WorldRayCast(ray, result);
    if (!result.hit) return;
    out.hit = true;
    out.object = result.collidable;
    out.id1 = result.blockIndex;
    out.id2 = result.renderableIndex;
    out.part = result.bodyIndex;
    out.position = result.GetHitPosition(ray);
    out.normal = result.normal;
}

void WeaponActionHost::CloseFightHit(BaseObject* target, DamageInfo& info)
{
    if (auto* destroyable = dynamic_cast<DestroyableObject*>(target)) destroyable->CloseFightHit(info);
}

float WeaponActionHost::GetViewPitch(ControllableObject* owner)
{
    csControllerActorPlayer* player = PlayerControllerOfOwner(owner);
    // 0 stands both for a level view and for an owner without a player controller.
    return player ? player->GetCameraRotation().x : 0.0f;
}

void WeaponActionHost::SetViewPitch(ControllableObject* owner, float pitch)
{
    csControllerActorPlayer* player = PlayerControllerOfOwner(owner);
    if (!player) return;
    // The whole rotation is read and written back so that only the pitch in x changes and the
    // other angles stay.
    VECTOR3 rotation = player->GetCameraRotation();
    rotation.x = pitch;
    player->SetCameraRotation(rotation);
}

void WeaponActionHost::StartHitMove(ControllableObject* owner, const VECTOR3& from, uint32_t flags)
{
    if (csControllerActorPlayer* player = PlayerControllerOfOwner(owner)) player->StartHitMove(from, flags, nullptr);
}

void WeaponActionHost::SetMaskInput(ControllableObject* owner, bool masked)
{
    if (csControllerActor* controller = ActorControllerOf(owner)) controller->SetMaskInput(masked);
}

void WeaponActionHost::SetImpulsesEnabled(ControllableObject* owner, bool on)
{
    if (csControllerActor* controller = ActorControllerOf(owner)) controller->SetPhysicalCharacterImpulseEnabled(on);
}

bool WeaponActionHost::IsFirstPersonView(ControllableObject* owner)
{
    auto* actor = dynamic_cast<Actor*>(owner);
    return actor && actor->IsFirstPersonView();
}

// No actor is immune to damage until the game rules say so.
bool WeaponActionHost::IsDamageImmune(ControllableObject* /*owner*/) { return false; }

// The damage is dealt first and the health read after it. An answer of 0 can mean no health left,
// but also an owner that takes no damage or has no actor properties to read.
float WeaponActionHost::DamageOwner(ControllableObject* owner, float damage)
{
    auto* destroyable = dynamic_cast<DestroyableObject*>(owner);
    if (!destroyable) return 0.0f;
    DamageInfo info;
    info.SetDamage(damage);
    destroyable->DoDamage(info);
    auto* actor = dynamic_cast<BaseActor*>(owner);
    ActorProperties* properties = actor ? actor->GetActorProperties() : nullptr;
    return properties ? properties->GetHealth() : 0.0f;
}

std::string WeaponActionHost::GetTemplateName(BaseObject* attacker)
{
    auto* actor = dynamic_cast<BaseActor*>(attacker);
    if (!actor) return std::string();
    // The string is kept in a local so that the pointer from c_str stays valid while it is copied.
    // The null test matters because building a std::string from a null pointer is undefined.
    const baseString name = actor->getXMLTemplate();
    return name.c_str() ? std::string(name.c_str()) : std::string();
}

void WeaponActionHost::AddStat(const char* name, int32_t amount) { ActorGameHost::Get().AddStat(name, amount); }

void WeaponActionHost::ShowDeathScreen() { ActorGameHost::Get().ShowDeathScreen(0); }

// The animals answer their type once they exist; until then nothing is an animal.
bool WeaponActionHost::IsAnimalOfType(BaseObject* /*attacker*/, int32_t /*type*/) { return false; }

void WeaponActionHost::Hide(BaseObject* object)
{
    if (auto* geometric = dynamic_cast<GeometricObject*>(object)) geometric->Hide();
}

// Fills `saved` for ReleaseAttacker, which must get the same record back. Each part is handled
// only if the attacker has it; a missing controller or mixer leaves its fields of `saved` as they
// were.
void WeaponActionHost::HoldAttacker(BaseObject* attacker, const VECTOR3& placement, AttackerHold& saved)
{
    if (csControllerActor* controller = ActorControllerOf(attacker)) {
        // Read before the attacker is placed and stopped, so that the yaw saved is the one it had
        // before the hold.
        saved.yaw = controller->GetYaw();
        controller->SetPosition(placement, true);
        controller->Stop();
        if (auto* ai = dynamic_cast<csControllerActorAI*>(controller)) ai->StopLookAtEx();
        controller->RemoveBoundingCapsuleFromPhysics();
    }
    if (auto* collidable = dynamic_cast<CollidableObject*>(attacker)) collidable->SuspendCollision();
    if (asActorAnimationMixer* mixer = ActorMixerOf(attacker)) {
        // Both IK states are read before either is switched off, so the record shows them as they
        // were before the hold.
        saved.ik = mixer->IkIsTurnedOn();
        saved.ik_bodyrot = mixer->IkIsTurnedBodyrotOn();
        if (saved.ik) mixer->IkTurnOff();
        if (saved.ik_bodyrot) mixer->IkTurnOffBodyrot();
    }
}

// Undoes HoldAttacker in mirrored order: the hold takes out the capsule and then the collision,
// the release brings back the collision and then the capsule. The attacker is already at its new
// placement by then, so neither returns at the old place.
void WeaponActionHost::ReleaseAttacker(BaseObject* attacker, const VECTOR3& placement, const AttackerHold& saved,
                                       int32_t special)
{
    asActorAnimationMixer* mixer = ActorMixerOf(attacker);
    if (csControllerActor* controller = ActorControllerOf(attacker)) {
        controller->SetPositionAndYaw(placement, saved.yaw, true, true);
        if (special != -1) {
            controller->PlaySpecialAnimEx(1, special, true, 1.0f, 0.0f, 0.0f);
            // Steps the mixer 0.1 s into the special animation at once, before collision and
            // capsule return, instead of leaving its start to the next update.
            if (mixer) mixer->AdvanceTime(0.1f);
        }
    }
    if (auto* collidable = dynamic_cast<CollidableObject*>(attacker)) collidable->ResumeCollision();
    if (csControllerActor* controller = ActorControllerOf(attacker)) controller->AddBoundingCapsuleToPhysics();
    if (mixer) {
        // Only what the hold switched off comes back: with `ik` false and `ik_bodyrot` true, just
        // the body rotation is turned on.
        if (saved.ik) mixer->IkTurnOn();
        if (saved.ik_bodyrot) mixer->IkTurnOnBodyrot();
    }
}

bool WeaponActionHost::HasPairedClip(wsWeapon& weapon, const char* category, const char* attacker)
{
    return PairedIndex(weapon.GetAnimationMixer(), category, attacker) != -1;
}

// Looks the clip up once, on the weapon's mixer, and plays that description's speed and the same
// blend on both sides, so the pair runs in step. An attacker without a mixer does not stop the
// hands: they play alone and the answer is still true.
bool WeaponActionHost::PlayPairedClip(wsWeapon& weapon, BaseObject* attacker, const char* category, const char* name,
                                      float blend)
{
    asAnimationMixer* hands = weapon.GetAnimationMixer();
    const int32_t index = PairedIndex(hands, category, name);
    const asAnimationDescription* description = DescriptionOf(hands, index);
    // Leaves before either side has started, so a missing clip never leaves one half of the pair
    // playing.
    if (!description) return false;
    if (asActorAnimationMixer* mixer = ActorMixerOf(attacker)) {
        // The attacker gets -1 and the description itself, because the index was found on the
        // weapon's mixer; the hands below get the index and no description.
        mixer->PlayAnimationExF(description->speed, blend, 0.0f, false, 2, -1, description, 0.0f, false);
        mixer->AdvanceTime(0.0f);
    }
    hands->PlayAnimationExF(description->speed, blend, 0.0f, false, 1, index, nullptr, 0.0f, true);
    return true;
}

// Copies the root as it is now, so it has to be called again whenever the hands have moved. If
// either mixer is missing nothing changes.
void WeaponActionHost::FollowHands(wsWeapon& weapon, BaseObject* attacker)
{
    asAnimationMixer* hands = weapon.GetAnimationMixer();
    asActorAnimationMixer* mixer = ActorMixerOf(attacker);
    if (!hands || !mixer) return;
    MATRIX4 root;
    hands->GetRootMatrix(root);
    mixer->SetRootMatrix(root);
}

void WeaponActionHost::SetRenderableObjectsFov(wsWeapon& weapon, float fov)
{
    // An owner that is not controllable reaches the player host as null; the same holds for
    // EnableZBias.
    WeaponPlayerHost::Get().SetRenderableObjectsFov(dynamic_cast<ControllableObject*>(weapon.GetOwner()), fov);
}

void WeaponActionHost::EnableZBias(wsWeapon& weapon, bool on)
{
    WeaponPlayerHost::Get().EnableZBias(dynamic_cast<ControllableObject*>(weapon.GetOwner()), on);
}

void WeaponActionHost::RefreshHands(wsWeapon& weapon)
{
    if (wsInventory* inventory = weapon.GetItemInventory()) {
        // A step of 0 runs the inventory's update without moving time on, and the after-step
        // follows it as the second half of the same update.
        inventory->AdvanceTime(0.0f);
        inventory->AfterAdvanceTime();
    }
}

void WeaponActionHost::ConstructAnimation(wsWeapon& weapon, wsWeapon& item)
{
    // A strike's or defence's borrowed item keeps the movement of the weapon it stands in for.
    if (wsInventory* inventory = weapon.GetItemInventory()) inventory->ConstructAnimation(&item, false, nullptr);
}

// Does nothing for a weapon without a mixer.
void WeaponActionHost::SetMasterBlendTime(wsWeapon& weapon, float seconds)
{
    if (asAnimationMixer* mixer = weapon.GetAnimationMixer()) mixer->SetMasterBlendTime(seconds);
}

bool WeaponActionHost::GetGrenadePinPosition(wsWeapon& weapon, VECTOR3& position)
{
    asAbstractAnimableObject* animable = weapon.GetAnimableObject();
    // Both the animated object and the pin's binding are needed; without either the answer is
    // false and `position` is not touched.
    if (!animable || !weapon.GetGrenadeBindPin()) return false;
    return animable->GetAffineParts(weapon.GetGrenadeBindPin(), &position, nullptr);
}

}  // namespace tvk
