// Actor: its hits (point, volumetric, close fight), the damage they deal by body zone and bullet
// category, its death, and the pushes a hit gives its ragdoll.
//
// Every hit passes the same gate, finds the actor behind it (a bullet stands for its shooter and
// names its category), turns the raw damage into zone damage through the actor properties, lets
// the controller react and hands over to the common handling of destroyable objects, which raises
// the script event and calls `DoDamage`. Health lives in the actor properties: their damage rule
// calls `DoDestruct` when it runs out.
#include <strings.h>

#include "actors/Actor.h"
#include "actors/ActorAiHost.h"
#include "actors/ActorController.h"
#include "actors/ActorExplosionPush.h"
#include "actors/ActorGameHost.h"
#include "actors/ActorProperties.h"
#include "actors/ActorWeaponLink.h"
#include "anim/MeshContainer.h"
#include "anim/MeshTypes.h"
#include "anim/asAbstractAnimableObject.h"
#include "anim/asActorAnimationMixer.h"
#include "anim/asPhysicalAnimableObject.h"
#include "foundation/CRC32.h"
#include "foundation/RndGen.h"
#include "foundation/SessionManager.h"
#include "objects/HitSeam.h"
#include "objects/ObjectTypes.h"
#include "physics/PhyRaycast.h"
#include "physics/PhySystem.h"
#include "physics/PhySystemData.h"
#include "physics/PhyWorld.h"
#include "sound/SoundController.h"
#include "world/World.h"

namespace {

// A player's hits of this damage or less count for nothing.
constexpr float kPlayerNoDamage = 0.01f;
// Explosions weaker than this leave the actor alone.
constexpr float kVolumetricNoDamage = 0.02f;
// A knife's direction this close to the victim's facing is a stab in the back.
constexpr float kBackStabDot = 0.7f;
constexpr float kBackStabMultiplier = 5.0f;
// Attacker and victim facing this much alike: the hit came from behind.
constexpr float kFromBehindDot = 0.5f;
// What an AI actor takes from a close-fight blow from behind.
constexpr float kCloseFightBehindDamage = 1000.0f;
// The volumetric hit's part index before the zone is drawn.
constexpr int32_t kVolumetricPart = 8;
// Special-hit codes that the controller sets.
constexpr int32_t kSpecialGroin = 8;
constexpr int32_t kSpecialNeckLeft = 9;
constexpr int32_t kSpecialNeckRight = 10;
// The blood spray behind the target: the ray's length in hit directions.
constexpr float kBloodRayLength = 3.0f;
// The heart beat restarts below this share of the base health.
constexpr float kHeartBeatHealthShare = 0.21f;
constexpr float kHeartBeatVolume = 100.0f;
// A close-fight blow is a knife's.
constexpr const char* kKnife = "Knife";
constexpr uint32_t kSecondGameDifficulty = 2;

bool HitViolenceOn()
{
    tvk::HitSeam* seam = tvk::HitSeam::Installed();
    return !seam || seam->IsViolenceOn();
}

// The debug actors of the editor have no input kind.
constexpr int32_t kDebugKind = 0;

bool IsPlayerDrivenKind(int32_t kind)
{
    return kind == INPUT_REMOTE_PLAYER || (kind >= ControllableObject::kFirstLocalPlayer && kind <= ControllableObject::kLastLocalPlayer);
}

}  // namespace

// ---- Gate and attacker --------------------------------------------------------------------------

bool Actor::HitGatePasses()
{
    if (SessionManager::IsClient() && !IsClientHitEnabled() && !tvk::ActorGameHost::Get().GameHasViolence()) return false;
    return !IsHidden() && !m_ignore_hits;
}

BaseObject* Actor::FindAttacker(DamageInfo& hit)
{
    BaseObject* source = hit.Has(DamageInfo::SOURCE) ? hit.GetSource() : nullptr;
    if (!source) return nullptr;
    if (source->GetType() == OT_BULLET) {
        tvk::ActorWeaponLink& weapons = tvk::ActorWeaponLink::Get();
        hit.SetHitZoneName(weapons.GetBulletCategoryName(source));
        return weapons.GetBulletOwner(source);
    }
    if (source->GetType() == OT_ACTOR) return source;
    return nullptr;
}

namespace {

// The attacker as an actor with actor properties; null otherwise.
BaseActor* AttackerActor(BaseObject* attacker)
{
    auto* actor = dynamic_cast<BaseActor*>(attacker);
    return actor && actor->GetActorProperties() ? actor : nullptr;
}

// The name key of a container object; false for an index outside the container.
bool ObjectKey(const MeshContainer& container, int32_t object, uint32_t& key)
{
    const OBJECT_HEADER* header = container.GetObjectHeader(object);
    if (!header) return false;
    key = header->nameCRC;
    return true;
}

}  // namespace

// A hit part is a body of the actor's physics system: the index a ray reports for the body it
// struck, and the body a push goes to. The mesh container maps the body to the object it moves,
// and that object's name names the zone when the damage zones know it (a body moving a mesh
// object, or a bone named as a zone). A ragdoll's bodies move bones named otherwise (the soldier's
// move the biped's bones, whose names its clips fix): such a body is named by its shape parts,
// which carry the name of the zone they cover (data/meshes/soldier.mesh). Without either, the
// object's own key stands, which no zone rule takes.
bool Actor::ZoneKeyOfPart(int32_t part, uint32_t& key)
{
    asActorAnimationMixer* mixer = GetAnimationMixer();
    MeshContainer* container = mixer ? mixer->GetMeshContainer() : nullptr;
    const int32_t* objects = container ? container->GetRbToObjMap() : nullptr;
    if (!objects || part < 0 || part >= container->GetNumRigidBodies()) return false;
    uint32_t moved = 0;
    const bool has_object = ObjectKey(*container, objects[part], moved);
    ActorProperties* properties = GetActorProperties();
    const auto known = [&](uint32_t zone) { return properties && properties->GetDamageZoneParams(zone); };
    if (has_object && known(moved)) {
        key = moved;
        return true;
    }
    if (const PhyRigidBodyRecord* body = GetPhySystem()->GetBulletSystem().FindRecord(part)) {
        for (const PhyShapePart& shape : body->parts) {
            const uint32_t covered = CalcStringCRC32(shape.name);
            if (!known(covered)) continue;
            key = covered;
            return true;
        }
    }
    if (!has_object) return false;
    key = moved;
    return true;
}

void Actor::ApplySpecialHitZone(DamageInfo& hit, uint32_t& key)
{
    if (ActorController* controller = GetControllerActor()) controller->CheckSpecialHit(hit);
    if (!hit.Has(DamageInfo::SPECIAL_HIT)) return;
    const int32_t code = hit.GetSpecialHit();
    if (code == kSpecialGroin) key = CalcStringCRC32("Groin");
    else if (code == kSpecialNeckLeft || code == kSpecialNeckRight) key = CalcStringCRC32("Neck");
}

void Actor::PlayHitReaction(DamageInfo& hit, bool player_allowed)
{
    ActorController* controller = GetControllerActor();
    ActorProperties* properties = GetActorProperties();
    if (!controller || !properties) return;
    const int32_t kind = GetInputType();
    const bool allowed = kind == INPUT_AI || kind == kDebugKind || (player_allowed && IsPlayer() && m_fp_damage_system);
    if (!allowed || !properties->CanPlayHitAnim(hit.GetHitZoneName())) return;
    asActorAnimationMixer* mixer = GetAnimationMixer();
    if (mixer && mixer->IsPlayingSpecial()) return;
    controller->Hit(hit);
}

// ---- Point hit ----------------------------------------------------------------------------------

void Actor::PointHit(DamageInfo& hit, float* stop)
{
    if (!HitGatePasses()) return;
    const bool violence = HitViolenceOn();
    if (!violence && hit.GetHitKind() == DamageInfo::KIND_BLOOD_SPRAY) return;
    const bool ai = IsAI();
    const bool player = IsPlayer();
    if (ai && GetInvincible()) return;
    if (player && (hit.GetDamage() <= kPlayerNoDamage || (IsDead() && !SessionManager::IsMultiplayer()))) return;

    const bool was_dead = IsDead();
    BaseObject* attacker = FindAttacker(hit);
    BaseActor* attacker_actor = AttackerActor(attacker);
    if (attacker_actor) {
        if (!AreTeamsHostileForDamage(GetTeamID(), attacker_actor->GetTeamID())) return;
        tvk::ActorAiHost& ai_host = tvk::ActorAiHost::Get();
        if (ai_host.HasAIManager() && player) hit.SetDamage(hit.GetDamage() * ai_host.PlayerZonesDamageMultiplier(attacker));
    }
    if (GetInvincible()) hit.SetDamage(0.0f);

    const char* weapon = hit.GetHitZoneName();
    const bool knife = weapon && strcasecmp(weapon, kKnife) == 0;
    if (knife && mtDot(hit.GetDirection(), GetDirection()) > kBackStabDot)
        hit.SetDamage(hit.GetDamage() * kBackStabMultiplier);

    ActorProperties* properties = GetActorProperties();
    if (properties) {
        properties->WasHitFromBehind(false);
        if (attacker_actor && mtDot(GetDirection(), attacker_actor->GetDirection()) > kFromBehindDot)
            properties->WasHitFromBehind(true);
    }

    uint32_t zone = 0;
    auto* attacker_controllable = dynamic_cast<ControllableObject*>(attacker);
    const bool attacker_counts = !attacker || (attacker_controllable && IsPlayerDrivenKind(attacker_controllable->GetInputType()));
    const bool zones_apply = !player || m_fp_damage_system;
    if (attacker_counts && zones_apply && hit.GetHitPartIndex() != -1 && properties) {
        const bool knife_keeps = knife && hit.GetDamage() < GetHealth();
        if (!knife_keeps && ZoneKeyOfPart(hit.GetHitPartIndex(), zone)) {
            float damage = hit.GetDamage();
            if (weapon) damage *= properties->GetDamageMultiplier(weapon);
            ApplySpecialHitZone(hit, zone);
            hit.SetDamage(properties->GetDamageFromDamageZone(zone, GetHealth(), damage));
        }
    }

    PlayHitReaction(hit, true);
    DestroyableObject::PointHit(hit, nullptr);
    ++m_hit_count;
    if (player && IsDead() && !was_dead) PlaySoundDead();
    if (IsHidden()) return;

    if (ai && violence && g_global_rnd.UnitRand() > 0.5f) SprayBloodBehind(hit, stop);
    if (ai && !IsDead()) {
        VECTOR3 push = hit.GetDirection();
        push.MakeNormalized();
        tvk::ActorAiHost::Get().PointHitActor(this, hit.GetDamage(), push * hit.GetImpulse(), attacker, zone);
    }
}

void Actor::SprayBloodBehind(DamageInfo& hit, float* stop)
{
    PhyWorld* physics = PhyWorld::GetExisting();
    if (!physics) return;
    const VECTOR3 from = hit.GetHitPosition();
    const PhyRaycastInput ray(from, from + hit.GetDirection() * kBloodRayLength, 0, false, this);
    PhyRaycastOutput out;
    physics->WorldRayCast(ray, out);
    if (!out.hit) return;
    // Anything the ray struck takes the spray only when it can carry a decal.
    auto* target = dynamic_cast<DestroyableObject*>(out.collidable);
    if (!target) return;
    DamageInfo blood;
    blood.SetHitId2(out.renderableIndex);
    blood.SetHitId1(out.blockIndex);
    blood.SetHitPartIndex(out.bodyIndex);
    blood.SetDamage(0.0f);
    blood.SetImpulse(0.0f);
    blood.SetHitPosition(out.GetHitPosition(ray));
    blood.SetHitNormal(out.normal);
    blood.SetDirection(hit.GetDirection());
    blood.SetHitObject(target);
    blood.SetSource(hit.GetSource());
    blood.SetHitKind(DamageInfo::KIND_BLOOD_SPRAY);
    target->CreateDecal(blood, stop);
}

// ---- Volumetric hit -----------------------------------------------------------------------------

void Actor::VolumetricHit(DamageInfo& hit)
{
    if (!HitGatePasses()) return;
    const bool ai = IsAI();
    const bool player = IsPlayer();
    if ((ai && GetInvincible()) || hit.GetDamage() < kVolumetricNoDamage) return;

    const bool was_dead = IsDead();
    if (GetInvincible()) hit.SetDamage(0.0f);
    hit.SetHitPartIndex(kVolumetricPart);

    BaseObject* attacker = FindAttacker(hit);
    BaseActor* attacker_actor = AttackerActor(attacker);
    if (attacker_actor && !AreTeamsHostileForDamage(GetTeamID(), attacker_actor->GetTeamID()) && ai) return;

    ActorProperties* properties = GetActorProperties();
    asActorAnimationMixer* mixer = GetAnimationMixer();
    MeshContainer* container = mixer ? mixer->GetMeshContainer() : nullptr;
    const int32_t meshes = container ? container->GetMeshesCount() : 0;
    // The drawn index must name a mesh object: without any the zone rule has nothing to go on.
    if (!player && properties && meshes > 0) {
        const int32_t part = g_global_rnd.IntRand(0, meshes);
        hit.SetHitPartIndex(part);
        // The part drawn is a mesh object, which only names the zone: the blast pushes every body
        // (ApplyVolumetricPhysicsImpulse).
        uint32_t zone = 0;
        if (ObjectKey(*container, part, zone)) {
            float damage = hit.GetDamage();
            if (const char* weapon = hit.GetHitZoneName()) damage *= properties->GetDamageMultiplier(weapon);
            hit.SetDamage(properties->GetDamageFromDamageZone(zone, GetHealth(), damage));
        }
    }

    PlayHitReaction(hit, false);
    DestroyableObject::VolumetricHit(hit);
    if (player && hit.GetDamage() > kPlayerNoDamage && IsDead() && !was_dead) PlaySoundDead();
    if (IsDead()) return;
    if (ai) {
        VECTOR3 push = hit.GetDirection();
        push.MakeNormalized();
        tvk::ActorAiHost::Get().VolumetricHitActor(this, hit.GetDamage(), push * hit.GetImpulse(), attacker);
    }
}

// ---- Close-fight hit ----------------------------------------------------------------------------

bool Actor::RescuedFromAnimal(DamageInfo& hit)
{
    BaseObject* source = hit.Has(DamageInfo::SOURCE) ? hit.GetSource() : nullptr;
    if (!source || source->GetType() != OT_ANIMAL || hit.GetDamage() < GetHealth()) return false;
    ActorController* controller = GetControllerActor();
    if (!controller || !controller->PrepareCloseQuarters()) return false;
    if (uint32_t(tvk::ActorGameHost::Get().GetGameDifficulty()) == kSecondGameDifficulty &&
        g_global_rnd.UnitRand() > 0.5f)
        return false;
    return controller->StartCloseQuarters(source);
}

void Actor::CloseFightHit(DamageInfo& hit)
{
    if (!HitGatePasses()) return;
    if (RescuedFromAnimal(hit)) return;
    const bool ai = IsAI();
    const bool player = IsPlayer();
    if (ai && GetInvincible()) hit.SetDamage(0.0f);
    const bool was_dead = IsDead();

    BaseObject* source = hit.Has(DamageInfo::SOURCE) ? hit.GetSource() : nullptr;
    BaseActor* attacker_actor = nullptr;
    if (source && source->GetType() == OT_ACTOR) {
        attacker_actor = AttackerActor(source);
        if (attacker_actor && !AreTeamsHostileForDamage(GetTeamID(), attacker_actor->GetTeamID())) return;
    } else if (source && source->GetType() == OT_BULLET) {
        attacker_actor = AttackerActor(tvk::ActorWeaponLink::Get().GetBulletOwner(source));
    }

    ActorProperties* properties = GetActorProperties();
    if (properties) {
        properties->WasHitFromBehind(false);
        if (attacker_actor && mtDot(GetDirection(), attacker_actor->GetDirection()) > kFromBehindDot) {
            properties->WasHitFromBehind(true);
            if (ai) hit.SetDamage(kCloseFightBehindDamage);
        }
    }
    if (GetInvincible()) hit.SetDamage(0.0f);
    hit.SetHitZoneName(kKnife);

    if ((!player || m_fp_damage_system) && hit.GetHitPartIndex() != -1 && properties) {
        uint32_t zone = 0;
        if (ZoneKeyOfPart(hit.GetHitPartIndex(), zone)) {
            const float damage = hit.GetDamage() * properties->GetDamageMultiplier(kKnife);
            ApplySpecialHitZone(hit, zone);
            hit.SetDamage(properties->GetDamageFromDamageZone(zone, GetHealth(), damage));
        }
    }

    constexpr uint32_t kReactionNeeds = DamageInfo::HIT_PART_INDEX | DamageInfo::HIT_POSITION | DamageInfo::DIRECTION;
    if ((ai || GetInputType() == kDebugKind) && hit.Has(kReactionNeeds))
        if (ActorController* controller = GetControllerActor()) controller->CloseFightHit(hit);

    DestroyableObject::CloseFightHit(hit);
    ++m_hit_count;
    if (player && hit.GetDamage() > kPlayerNoDamage && IsDead() && !was_dead) PlaySoundDead();
}

// ---- Damage and death ---------------------------------------------------------------------------

void Actor::DoDamage(DamageInfo& hit)
{
    if (IsHidden() || IsDead()) return;
    World* world = GetWorld();
    if (world && tvk::ActorGameHost::Get().IsSharedScreen() && world->GetLocalPlayer() == this) {
        const auto& players = world->GetPlayerList();
        for (int32_t i = 1; i < players.GetCount(); ++i) {
            auto* other = dynamic_cast<Actor*>(players[i]);
            if (!other || other == this) continue;
            hit.SetHitObject(other);
            other->DoDamage(hit);
        }
    }
    hit.SetHitObject(this);
    HurtEffects(hit);
    // Scripts hear of the damage as of any destroyable object's.
    OnEvent("OnDamage", hit.GetSource());
    ActorProperties* properties = GetActorProperties();
    if (!GetInvincible() && properties) properties->OnDamage(hit);

    if (!IsLocalPlayer() || !m_heart_beat_sound || IsDead() || !properties) return;
    if (properties->GetHealth() >= kHeartBeatHealthShare * properties->GetBaseHealth()) return;
    if (SoundController* sounds = SoundController::GetInstance()) {
        sounds->StopSound(m_heart_beat_sound_id);
        m_heart_beat_sound_id = sounds->Play2DSound(m_heart_beat_sound, kHeartBeatVolume, 0.0f);
    }
}

void Actor::DoDestruct(DamageInfo& hit)
{
    if (IsDead()) return;
    ControllableObject::DoDestruct(hit);
    tvk::ActorGameHost& host = tvk::ActorGameHost::Get();
    if (!SessionManager::IsMultiplayer()) host.StopTalking(this);
    if (ActorProperties* properties = GetActorProperties()) {
        properties->OnDestroy();
        properties->StopHBSound();
    }
    host.SendStateEvent("OnActorDestroy", this);
    LOG("Actor '%s': OnActorDestroy", GetName() ? GetName() : "");
    SetDeathFadeTimeout(GetDeadBodyMinVisibleTime());
    SetSecondDeathCountdown(1.0f);
    SetDeadBodyTimer(0.1f);
    if (ActorController* controller = GetControllerActor()) controller->Die(hit);
    if (IsAI()) tvk::ActorAiHost::Get().KillActor(this);
    SetDieTimer(-1.0f);
}

// ---- Pushes -------------------------------------------------------------------------------------

void Actor::ApplyPointPhysicsImpulse(DamageInfo& hit)
{
    constexpr uint32_t kNeeded =
        DamageInfo::HIT_PART_INDEX | DamageInfo::IMPULSE | DamageInfo::HIT_POSITION | DamageInfo::DIRECTION;
    asAbstractAnimableObject* animable = GetAnimableObject();
    if (!hit.Has(kNeeded) || !animable) return;
    auto* physical = dynamic_cast<asPhysicalAnimableObject*>(animable->GetComponent("Physical"));
    if (!physical) return;
    VECTOR3 push = hit.GetDirection();
    push.MakeNormalized();
    physical->ApplyPointImpulse(push * hit.GetImpulse(), hit.GetHitPosition(), hit.GetHitPartIndex());
}

void Actor::ApplyVolumetricPhysicsImpulse(DamageInfo& hit)
{
    if (IsLocalPlayer() || !hit.Has(DamageInfo::EXPLOSION_STRENGTH | DamageInfo::EXPLOSION_RADIUS)) return;
    const float radius = hit.GetExplosionValueB();
    const float strength = hit.GetExplosionValueA();
    BaseObject* source = hit.Has(DamageInfo::SOURCE) ? hit.GetSource() : nullptr;
    auto* centre_object = dynamic_cast<TransformObject*>(source);
    asActorAnimationMixer* mixer = GetAnimationMixer();
    MeshContainer* container = mixer ? mixer->GetMeshContainer() : nullptr;
    const int32_t* objects = container ? container->GetRbToObjMap() : nullptr;
    asAbstractAnimableObject* animable = GetAnimableObject();
    if (!centre_object || !objects || !animable) return;
    const VECTOR3 centre = centre_object->GetPosition();
    PhySystem* bodies = GetPhySystem();
    // Each body is pushed where the pose puts the object it moves, as a hit part is (ZoneKeyOfPart).
    for (int32_t b = 0; b < container->GetNumRigidBodies(); ++b) {
        VECTOR3 at;
        if (!animable->GetNodePosition(objects[b], &at)) continue;
        const tvk::ExplosionPush push = tvk::ExplosionPushAt(centre, at, radius, strength);
        if (!push.reached) continue;
        bodies->ApplyPointImpulse(b, push.lift, at);
        bodies->ApplyPointImpulse(b, push.outward, at);
    }
}
