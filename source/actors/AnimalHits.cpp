// Animal: its hits (point, volumetric, close fight), the damage its zones make of them, its death
// and what a kill is worth to the player who made it.
//
// The hit's source stands for a shooter: a bullet for the actor that fired it, an actor for
// itself. Hits of a shooter whose team does not hurt the animal's are ignored. Health is the
// animal's own: `DoDamage` lowers it and calls `DoDestruct` once it falls below 0.
#include "actors/Animal.h"

#include <strings.h>

#include <algorithm>
#include <cmath>

#include "actors/Actor.h"
#include "actors/ActorAiHost.h"
#include "actors/ActorController.h"
#include "actors/ActorGameHost.h"
#include "actors/ActorWeaponLink.h"
#include "actors/AnimalHost.h"
#include "actors/DamageZoneType.h"
#include "actors/DamageZones.h"
#include "anim/MeshContainer.h"
#include "anim/MeshTypes.h"
#include "anim/asActorAnimationMixer.h"
#include "foundation/SessionManager.h"
#include "objects/ObjectTypes.h"
#include "physics/PhySystem.h"
#include "script/GameParams.h"
#include "sound/SoundController.h"

namespace {

// A knife's direction this close to the animal's facing is a stab in the back.
constexpr float kAnimalBackStabDot = 0.7f;
// A thrown or fired knife that deals 20 does 100 from behind; the product then goes through the
// zone table in PointHit.
constexpr float kAnimalBackStabMultiplier = 5.0f;
// This multiplies the hit's own damage and does not set health directly, so a hit of 0 damage
// stays at 0. Against the default health of 100 the hit has to carry more than 0.01 to kill.
constexpr float kInstantKillMultiplier = 10000.0f;
// A close-fight blow fills an animal controller's hit bucket by this much.
constexpr float kCloseFightBucketValue = 100.0f;
// The bullet flag that keeps inner zones out of its way.
constexpr const char* kKnifeName = "Knife";
// Statistics of a kill (the players' level statistics).
constexpr int32_t kStatKill = 0;
constexpr int32_t kStatPredatorKill = 19;
constexpr int32_t kStatSnakeKill = 21;
constexpr int32_t kStatLongScopedKill = 28;
constexpr int32_t kStatHunterSenseKill = 29;
// Score events.
constexpr int32_t kScoreDamage = 0;
constexpr int32_t kScoreKill = 3;
// Trophy codes by organ.
constexpr int32_t kTrophyBrain = 0;
constexpr int32_t kTrophyHeart = 1;
constexpr int32_t kTrophySpine = 2;
constexpr int32_t kTrophyLungs = 3;
constexpr int32_t kTrophyOther = 4;

// Accepts the remote player kind or the inclusive range of local player kinds, so a new local kind
// has to lie between the two bounds to be recognised here.
bool IsPlayerKind(int32_t kind)
{
    return kind == INPUT_REMOTE_PLAYER ||
           (kind >= ControllableObject::kFirstLocalPlayer && kind <= ControllableObject::kLastLocalPlayer);
}

// Null is allowed: dynamic_cast turns it into null and the answer is false. PointHit and DoDamage
// rely on this, since they pass a shooter that may be missing.
bool IsPlayerObject(BaseObject* object)
{
    auto* controllable = dynamic_cast<ControllableObject*>(object);
    return controllable && IsPlayerKind(controllable->getInputType());
}

// The shooter and bullet behind a hit.
struct HitShooter {
    BaseObject* shooter = nullptr;
    BaseObject* bullet = nullptr;
};

// Shooter and bullet are filled independently. A source that is neither a bullet nor an actor
// leaves both null, and an actor source leaves the bullet null, so callers have to test each
// pointer by itself.
HitShooter ShooterOf(const DamageInfo& hit)
{
    HitShooter result;
    BaseObject* source = hit.Has(DamageInfo::SOURCE) ? hit.GetSource() : nullptr;
    if (!source) return result;
    if (source->GetType() == OT_BULLET) {
        result.bullet = source;
        result.shooter = tvk::ActorWeaponLink::Get().GetBulletOwner(source);
    } else if (source->GetType() == OT_ACTOR) {
        result.shooter = source;
    }
    return result;
}

// Whether the shooter's team may hurt the animal (no shooter, or one that is not an actor: yes).
bool ShooterMayHurt(const Animal& animal, BaseObject* shooter)
{
    // The cast also covers null, which ends in the same permissive answer as a shooter that is not
    // an actor.
    auto* actor = dynamic_cast<BaseActor*>(shooter);
    return !actor || AreTeamsHostileForDamage(animal.GetTeamID(), actor->GetTeamID());
}

// Zone types without a trophy code of their own, DZT_WEAK among them, fall into kTrophyOther.
int32_t TrophyCodeOf(int32_t zone_type)
{
    switch (zone_type) {
    case DZT_HEART: return kTrophyHeart;
    case DZT_LUNGS: return kTrophyLungs;
    case DZT_SPINE: return kTrophySpine;
    case DZT_BRAIN: return kTrophyBrain;
    default: return kTrophyOther;
    }
}

float BotDamageMultiplier()
{
    // The difficulty indexes a table of DIFFICULTY_COUNT entries, so it is clamped first; a
    // setting outside the range would otherwise read past the table.
    const int32_t difficulty =
        std::clamp(tvk::ActorGameHost::Get().GetGameDifficulty(), 0, int32_t(GameParams::DIFFICULTY_COUNT) - 1);
    return GameParams::DAMAGE_BASE_MULTIPLIER__BOT[difficulty];
}

// What a kill passes with its statistic: the animal's object type and the weapon's id.
struct AnimalKillRecord {
    uint8_t object_type = OT_ANIMAL;
    uint32_t weapon_id = 0;
    uint8_t reserved[3] = {0, 0, 0};
};

}  // namespace

// ---- Gate ---------------------------------------------------------------------------------------

bool Animal::HitGatePasses()
{
    // On a network client a hit passes when client hits are enabled or the game has violence; if
    // neither holds it is dropped. Elsewhere just the hidden state decides.
    if (SessionManager::IsClient() && !IsClientHitEnabled() && !tvk::ActorGameHost::Get().GameHasViolence()) return false;
    return !GetHidden();
}

// ---- Point hit ----------------------------------------------------------------------------------

void Animal::PointHit(DamageInfo& hit, float* /*stop*/)
{
    if (!HitGatePasses()) return;
    // An invincible animal under AI control still raises OnHit for scripts, but the hit stops
    // here: no record, no damage and no reaction from the controller.
    if (GetInvincible() && IsAI()) {
        OnEvent("OnHit", hit.GetSource());
        return;
    }
    const HitShooter who = ShooterOf(hit);
    if (who.shooter && !ShooterMayHurt(*this, who.shooter)) return;

    tvk::AnimalHost& host = tvk::AnimalHost::Get();
    if (who.bullet) {
        const char* name = tvk::ActorWeaponLink::Get().GetBulletCategoryName(who.bullet);
        hit.SetHitZoneName(name);
        // With unit vectors a dot above 0.7 means the blade flies within about 45 degrees of the
        // way the animal faces, so it comes from behind. The damage is raised before the zone
        // lookup below, which takes it as input.
        if (name && strcasecmp(name, kKnifeName) == 0 && mtDot(GetDirection(), hit.GetDirection()) > kAnimalBackStabDot)
            hit.SetDamage(hit.GetDamage() * kAnimalBackStabMultiplier);
    }

    // Zone 0 means that no zone was found. It stays 0 for shooters who are not players, whose
    // damage is therefore not changed by the zone table.
    uint32_t zone = 0;
    bool hot_spot = false;
    if (IsPlayerObject(who.shooter)) {
        const DamageZonesParams* inner = nullptr;
        if (hit.Has(DamageInfo::DIRECTION | DamageInfo::HIT_POSITION) && GetInnerDamageZonesList() && who.bullet &&
            !host.BulletSkipsInnerZones(who.bullet))
            inner = RaycastInnerDamageZones(hit.GetHitPosition(), hit.GetDirection());
        // An inner zone found by the ray takes precedence over the body part that was struck; the
        // lookup by part index further down runs just when this one found nothing.
        if (inner) {
            zone = inner->key;
            hot_spot = inner->visible_only;
            if (inner->inner_zone_type == DZT_WEAK) m_adrenalin_pulse = 1.0f;
        }
        // A player's hit without a bullet counts with a trophy value of 1. The integrity update
        // runs for each player hit that gets this far, with kTrophyOther when no inner zone was
        // struck.
        const float trophy = who.bullet ? host.GetBulletTrophyValue(who.bullet) : 1.0f;
        host.UpdateTrophyIntegrity(*this, inner ? TrophyCodeOf(inner->inner_zone_type) : kTrophyOther, trophy);
        if (inner) hit.SetSpecialHit(inner->inner_zone_type);
        if (!inner && hit.GetHitPartIndex() != -1) {
            asActorAnimationMixer* mixer = GetAnimationMixer();
            MeshContainer* container = mixer ? mixer->GetMeshContainer() : nullptr;
            const int32_t* objects = container ? container->GetRbToObjMap() : nullptr;
            const int32_t part = hit.GetHitPartIndex();
            // The part index comes with the hit and is used to index the rigid body map, so both
            // ends are checked before the lookup.
            if (objects && part >= 0 && part < container->GetNumRigidBodies()) {
                if (const OBJECT_HEADER* header = container->GetObjectHeader(objects[part])) {
                    const DamageZonesParams* params = GetDamageZoneParams(header->nameCRC);
                    // The struck part's name CRC serves as the zone key. Parts marked as inner are
                    // skipped, because an inner zone has to be found by the ray. A part without
                    // parameters still gives its CRC, which reaches the hit record and the AI, but
                    // it cannot be a hot spot.
                    if (!params || !params->inner) {
                        zone = header->nameCRC;
                        hot_spot = params && params->visible_only;
                    }
                }
            }
        }
        if (zone != 0 && m_damage_zones) hit.SetDamage(m_damage_zones->GetDamage(zone, m_health, hit.GetDamage()));
    }

    // Recorded before the base class handles the hit, so the hit that kills the animal is among
    // the gathered ones too.
    RecordHit(hit, who.shooter, who.bullet, zone);

    ActorController* controller = GetControllerActor();
    asActorAnimationMixer* mixer = GetAnimationMixer();
    if (controller && (IsAI() || getInputType() == 0) && mixer && mixer->CanPlayHitAndDeath()) controller->Hit(hit);

    DestroyableObject::PointHit(hit, nullptr);

    // The base call may have killed the animal. A dead one raises no hot spot event and is not
    // reported to the AI as hit.
    if (IsDead()) return;
    if (hot_spot) OnEvent("OnHitHotSpot", hit.GetSource());
    if (IsAI()) {
        // Normalised so that the impulse alone sets the strength: direction (0, 0, 2) with impulse
        // 10 gives a push of (0, 0, 10).
        VECTOR3 push = hit.GetDirection();
        push.MakeNormalized();
        tvk::ActorAiHost::Get().PointHitActor(this, hit.GetDamage(), push * hit.GetImpulse(), who.shooter, zone);
    }
}

void Animal::RecordHit(DamageInfo& hit, BaseObject* shooter, BaseObject* bullet, uint32_t zone)
{
    // Without a record buffer hits are not being gathered, and the call costs nothing more.
    if (!m_hit_records) return;
    tvk::AnimalHost& host = tvk::AnimalHost::Get();
    const int32_t bullet_id = bullet ? host.GetBulletId(bullet) : -1;
    if (bullet) {
        // One bullet gives one record even if it strikes several parts; the first strike is kept.
        // Hits without a bullet have id -1 and are not compared, so each of them gets its own
        // record.
        for (int32_t i = 0; i < m_hit_record_count; ++i)
            if (m_hit_records[i].bullet == bullet_id) return;
    }
    // The buffer is taken to hold kMaxHitRecords entries. Once 40 are stored, later hits are
    // dropped and the earlier ones stay.
    if (m_hit_record_count >= kMaxHitRecords) return;
    HitData& record = m_hit_records[m_hit_record_count++];
    // Reset the slot first, since the fields below are filled conditionally and would otherwise
    // keep values from an earlier gathering.
    record = HitData();
    (void)hit;
    World* world = GetWorld();
    ControllableObject* player = world ? world->GetLocalPlayer() : nullptr;
    // The distance is measured from the local player, whoever fired. Without a bullet or a local
    // player it stays at -1, so readers must treat negative values as unknown.
    if (bullet && player) record.distance = mtLength(player->GetPosition() - GetPosition());
    record.zone = zone;
    record.bullet = bullet_id;
    // The weapon is the one the shooter has active when the hit lands, stored as the CRC of its
    // name. Without a name the record keeps 0xFFFFFFFF and counts as not scoped.
    if (const char* weapon = shooter ? host.GetActiveWeaponName(shooter) : nullptr) {
        record.weapon = CalcStringCRC32(weapon);
        record.scoped = host.IsActiveWeaponScoped(shooter);
    }
}

// ---- Volumetric and close-fight hits -------------------------------------------------------------

void Animal::VolumetricHit(DamageInfo& hit)
{
    // Unlike PointHit, this drops hits on an invincible AI animal without raising OnHit.
    if (!HitGatePasses() || (GetInvincible() && IsAI())) return;
    const HitShooter who = ShooterOf(hit);
    if (who.shooter && !ShooterMayHurt(*this, who.shooter)) return;
    DestroyableObject::VolumetricHit(hit);
    if (IsDead() || !IsAI()) return;
    VECTOR3 push = hit.GetDirection();
    push.MakeNormalized();
    tvk::ActorAiHost::Get().VolumetricHitActor(this, hit.GetDamage(), push * hit.GetImpulse(), who.shooter);
}

void Animal::CloseFightHit(DamageInfo& hit)
{
    if (!HitGatePasses() || (GetInvincible() && IsAI())) return;
    const HitShooter who = ShooterOf(hit);
    if (who.shooter && !ShooterMayHurt(*this, who.shooter)) return;
    DestroyableObject::CloseFightHit(hit);
    // The base call above has already handled the hit; what follows is just the controller's
    // reaction, which a dead animal no longer gets.
    if (IsDead() || !(IsAI() || getInputType() == 0)) return;
    asActorAnimationMixer* mixer = GetAnimationMixer();
    // A special animation is not interrupted by a hit reaction.
    if (mixer && mixer->IsPlayingSpecial()) return;
    // A blow often names no body part, so part 0 stands in before the hit is handed to the
    // controller.
    if (!hit.Has(DamageInfo::HIT_PART_INDEX) || hit.GetHitPartIndex() == -1) hit.SetHitPartIndex(0);
    hit.SetWeaponType(kCloseFightBucketValue);
    if (ActorController* controller = GetControllerActor()) controller->Hit(hit);
}

// ---- Damage -------------------------------------------------------------------------------------

void Animal::DoDamage(DamageInfo& hit)
{
    // The dead check keeps further hits on a body from lowering health again and from counting in
    // the statistics.
    if (GetHidden() || IsDead()) return;
    DestroyableObject::DoDamage(hit);
    tvk::AnimalHost& host = tvk::AnimalHost::Get();
    BaseObject* source = hit.Has(DamageInfo::SOURCE) ? hit.GetSource() : nullptr;
    const HitShooter who = ShooterOf(hit);
    bool counted = false;
    if (who.bullet) {
        const int32_t id = host.GetBulletId(who.bullet);
        // Several strikes of one bullet count as one hit, though each still costs health below.
        // Just the last id is remembered: the sequence 7, 7, 8, 7 counts three hits.
        if (id != m_last_bullet_id) {
            m_last_bullet_id = id;
            // The counter is a single byte, so it stops at 255 and does not wrap to 0.
            if (m_hits_taken < 0xFF) ++m_hits_taken;
            counted = host.GetBulletKindValue(who.bullet) != 1 &&
                      !(hit.Has(DamageInfo::EXPLOSION_RADIUS) && hit.GetExplosionValueB() != 0.0f);
        }
    } else if (source && source->GetType() == OT_ACTOR && IsPlayerObject(source)) {
        // A player striking without a bullet adds to the hits taken but not to the bullet hits.
        // Blows from actors who are not players are not counted.
        if (m_hits_taken < 0xFF) ++m_hits_taken;
    }
    if (counted) {
        if (m_bullet_hits < 0xFF) ++m_bullet_hits;
        if (IsPlayerObject(who.shooter)) {
            hit.SetDamage(hit.GetDamage() * BotDamageMultiplier());
            // The score is capped by the health left: 150 damage at health 60 scores 60. It is
            // taken before the instant kill multiplier, so a bonus kill with 20 damage at health
            // 100 scores 20, not 100.
            host.ScoreEvent(kScoreDamage, std::min(hit.GetDamage(), m_health));
            if (host.IsBonusInstantKill(who.shooter)) hit.SetDamage(hit.GetDamage() * kInstantKillMultiplier);
        }
    }
    // The counters above have run by now, so a hit that carries no damage can still count as a
    // hit.
    if (!hit.Has(DamageInfo::DAMAGE)) return;
    m_health -= hit.GetDamage();
    // Has to be stored before DoDestruct, because ScoreKill picks the score from it. A hit without
    // a special zone resets it to 0, so an earlier heart hit does not carry over.
    m_last_hit_zone_type = hit.Has(DamageInfo::SPECIAL_HIT) ? hit.GetSpecialHit() : 0;
    // The comparison is strict: 100 damage at health 100 leaves 0 and does not call DoDestruct;
    // the next hit with positive damage does.
    if (m_health < 0.0f) DoDestruct(hit);
}

// ---- Death --------------------------------------------------------------------------------------

void Animal::ScoreKill(DamageInfo& hit)
{
    tvk::ActorGameHost& game = tvk::ActorGameHost::Get();
    tvk::AnimalHost& host = tvk::AnimalHost::Get();
    const HitShooter who = ShooterOf(hit);
    auto* shooter = dynamic_cast<ControllableObject*>(who.shooter);
    // Kills by anything but a player, or in a game without player data, earn neither statistics
    // nor score.
    if (!game.HasPlayerData() || !shooter || !IsPlayerObject(shooter)) return;
    const bool gallery = game.IsShootingGallery();
    // Local player kinds are consecutive, so the first gives index 0 and the next gives 1.
    const int32_t player = shooter->getInputType() - ControllableObject::kFirstLocalPlayer;
    AnimalKillRecord record;
    // The record lives on this stack frame, so its address is good just for the duration of the
    // call.
    game.AddLevelStat(player, kStatKill, 1, &record);
    if (m_animal_type == ANIMAL_PREDATOR)
        game.AddLevelStat(player, kStatPredatorKill, 1, nullptr);
    else if (m_animal_type == ANIMAL_SNAKE && !gallery)
        game.AddLevelStat(player, kStatSnakeKill, 1, nullptr);
    // With the default scores a last hit to the brain is worth 50, one to the heart 100 and any
    // other 10.
    AnimalScoreType type = ANIMAL_SCORE_DEFAULT;
    if (m_last_hit_zone_type == DZT_BRAIN) type = ANIMAL_SCORE_HEAD;
    else if (m_last_hit_zone_type == DZT_HEART) type = ANIMAL_SCORE_HEART;
    host.ScoreEvent(kScoreKill, m_scores[type]);
    // In the shooting gallery the kill, the predator statistic and the score still count; the
    // snake, long shot and hunter sense statistics do not.
    if (gallery) return;
    if (host.IsScopeAiming(shooter) && mtLength(GetPosition() - shooter->GetPosition()) >= kLongShotDistance)
        game.AddLevelStat(player, kStatLongScopedKill, 1, nullptr);
    if (host.IsHunterSenseOn(shooter)) game.AddLevelStat(player, kStatHunterSenseKill, 1, nullptr);
}

void Animal::DoDestruct(DamageInfo& hit)
{
    // Guards against a second death, which would score the kill and play the die sound again.
    if (IsDead()) return;
    // Scored before the base class and the controller process the death, while the animal's state
    // is still that of the fatal hit.
    ScoreKill(hit);
    ControllableObject::DoDestruct(hit);
    if (IsAI()) tvk::ActorAiHost::Get().KillActor(this);
    if (ActorController* controller = GetControllerActor()) controller->Die(hit);
    LOG("Animal '%s': dies (health %g)", GetName() ? GetName() : "", double(m_health));
    SoundController* sounds = SoundController::GetInstance();
    if (sounds && m_die_sounds.GetCount() > 0)
        if (Sound* sound = m_die_sounds.GetRandom())
            sounds->Play3DSound(sound, GetPosition(), kDieSoundNear, kDieSoundFar, kDieSoundVolume, 0.0f);
    // Written after the base call and the controller's Die, so these values replace whatever those
    // left in the two timers.
    m_death_fade_timeout = GetDeadBodyMinVisibleTime();
    m_die_timer = -1.0f;
}

// ---- Physics and helpers ------------------------------------------------------------------------

void Animal::ApplyVolumetricPhysicsImpulse(DamageInfo& hit)
{
    // All of these go into the impulse call below: the part index is required as well, although
    // the call itself passes -1 and the hit position.
    constexpr uint32_t kNeeded = DamageInfo::HIT_PART_INDEX | DamageInfo::IMPULSE | DamageInfo::HIT_POSITION |
                                 DamageInfo::DIRECTION;
    if (!hit.Has(kNeeded)) return;
    VECTOR3 direction = hit.GetDirection();
    // A direction of no length (or not a number) points nowhere: it pushes nothing.
    if (!(mtLength(direction) > 0.0f)) return;
    direction.MakeNormalized();
    GetPhySystem()->ApplyPointImpulse(-1, direction * hit.GetImpulse(), hit.GetHitPosition());
}

float Animal::ModifyDamageByDifficulty(float easy, float hard) const
{
    // At difficulty 2 the share is 0.25, so easy 10 and hard 30 give 7.5 + 7.5 = 15. Difficulty 0
    // returns easy and 8 returns hard; the share is not clamped here.
    const float share = float(GetDifficulty()) / 8.0f;
    return easy * (1.0f - share) + hard * share;
}

void Animal::RandomHitRotation()
{
    // Without an animation mixer there is nothing to turn and the call does nothing. The angle and
    // the two times are the animal's own members, 0.27, 0.02 and 1 by default.
    if (asActorAnimationMixer* mixer = GetAnimationMixer())
        mixer->RandomHitRotation(m_random_hit_angle, m_random_hit_time_in, m_random_hit_time_out);
}
