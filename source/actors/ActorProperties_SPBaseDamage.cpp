// ActorProperties_SPBase: the single-player damage rule, the player's damage ratio by distance,
// the hit-indicator values and the death screens.
#include <algorithm>
#include <cstring>

#include "actors/ActorGameHost.h"
#include "actors/ActorProperties_SPBase.h"
#include "actors/ActorWeaponLink.h"
#include "actors/BaseActor.h"
#include "foundation/CRC32.h"
#include "foundation/RndGen.h"
#include "objects/DamageInfo.h"
#include "objects/DamageZone.h"
#include "objects/ObjectTypes.h"
#include "objects/PrefabPosition.h"
#include "platform/Clock.h"
#include "script/GameParams.h"
#include "world/World.h"

namespace {

// Without a measured distance a player hit counts as this far.
constexpr float kUnknownHitDistance = 10.0f;
// Without its own accuracy distance a hit is this far beyond the near distance.
constexpr float kDefaultAccuracyBeyondNear = 15.0f;
// Lower bound for both the length of a hit effect and the wait before the next one, which also
// keeps the duration above zero for the division in AdvanceHitEffect.
constexpr float kShortestEffect = 0.1f;
// A new hit may restart the effect this many seconds before the running one ends.
constexpr float kEffectIntervalLead = 0.2f;
constexpr int32_t kBulletTypeThrown = 1;
constexpr int32_t kSpecialAttachment = 3;
constexpr int32_t kStatHits = 5;
constexpr int32_t kStatHeadShots = 6;
constexpr int32_t kHeadPartIndex = 9;
// A hit of this kind plays no yell on a surviving non-player actor.
constexpr uint32_t kHitKindNoYell = 2;
// Death-screen reasons.
constexpr uint32_t kDeathScreenDefault = 0;
constexpr uint32_t kDeathScreenElectric = 4;
constexpr uint32_t kDeathScreenZone = 15;

// Wider than IsLocalPlayerKind by the remote player: damage scaling treats both alike, while hit
// statistics are kept for local players only.
bool IsPlayerKind(int32_t type)
{
    return type == INPUT_REMOTE_PLAYER ||
           (type >= ControllableObject::kFirstLocalPlayer && type <= ControllableObject::kLastLocalPlayer);
}

bool IsLocalPlayerKind(int32_t type)
{
    return type >= ControllableObject::kFirstLocalPlayer && type <= ControllableObject::kLastLocalPlayer;
}

// The weapon record of a bullet's weapon; item type 14 for a thrown bullet.
WeaponStatInfo BulletWeaponInfo(BaseObject* bullet, BaseObject* weapon)
{
    tvk::ActorWeaponLink& weapons = tvk::ActorWeaponLink::Get();
    WeaponStatInfo info;
    // A thrown bullet gets a fixed item type and counts as ballistic without asking the weapon
    // link; name, aiming and attachment still come from the weapon.
    if (weapons.GetBulletType(bullet) == kBulletTypeThrown) {
        info.item_type = WeaponStatInfo::kThrownItemType;
        info.ballistic = true;
    } else {
        info.item_type = weapons.GetItemType(weapon);
        info.ballistic = weapons.IsBallistic(bullet);
    }
    info.name = weapons.GetTextName(weapon);
    info.aiming = weapons.IsAiming(weapon);
    info.special_attachment = weapons.HasSpecialAttachment(weapon, kSpecialAttachment);
    return info;
}

// The death-screen reason of the local player's death by the source; false for no screen.
bool DeathScreenReason(BaseObject* source, uint32_t& reason)
{
    tvk::ActorGameHost& host = tvk::ActorGameHost::Get();
    reason = kDeathScreenDefault;
    // A death without a source still shows the default screen.
    if (!source) return true;
    if (source->GetType() == OT_DAMAGE_ZONE) {
        const auto* zone = dynamic_cast<const DamageZone*>(source);
        // A zone that fails the cast is handled as a custom one, so the reason is set without
        // reading its name.
        const uint32_t type = zone ? zone->GetDamageType() : DamageZone::DAMAGE_TYPE_CUSTOM;
        if (type == DamageZone::DAMAGE_TYPE_CUSTOM) {
            reason = kDeathScreenZone;
            if (zone && zone->GetCustomDamageTypeName() == CalcStringCRC32("damage_plant"))
                host.AddStat("damage_plant_death", 1);
        } else if (type == DamageZone::DAMAGE_TYPE_FIRE) {
            // Fire adds a statistic but keeps the default reason.
            host.AddStat("lava_death", 1);
        } else if (type == DamageZone::DAMAGE_TYPE_ELECTRIC) {
            reason = kDeathScreenElectric;
        } else if (type == DamageZone::DAMAGE_TYPE_SPIKE) {
            reason = kDeathScreenZone;
        }
        return true;
    }
    if (source->GetType() == OT_PREFAB_POSITION) {
        const auto* prefab = dynamic_cast<const PrefabPosition*>(source);
        const char* name = prefab ? prefab->GetPrefabName() : nullptr;
        if (name && std::strstr(name, "hellmush")) host.AddStat("killed_by_hellmush", 0);
        return false;
    }
    if (source->GetType() == OT_BULLET) {
        const BaseObject* owner = tvk::ActorWeaponLink::Get().GetBulletOwner(source);
        // A bullet fired by a prefab shows no screen, just like the prefab itself; a bullet with
        // no owner does show one.
        return !(owner && owner->GetType() == OT_PREFAB_POSITION);
    }
    return true;
}

}  // namespace

// Splits the distance into bands: near, a blend up to s1, full damage up to s2, a falloff up to
// end, and far. With near 5, accuracy 20, a range of 10 and a decay of 10, s1 is 15, s2 is 25 and
// end is 35. Only the near band returns true, which lets OnDamage ignore the invincibility.
bool ActorProperties_SPBase::CalcDamageRatio(const DamageInfo& hit, float distance, float& ratio,
                                             float& indicatorTime) const
{
    const int32_t d = Difficulty();
    const float near = GameParams::DT_NEAR_PLAYER_HIT_DISTANCE[d];
    const float accuracy =
        hit.Has(DamageInfo::DISTANCE_OVERRIDE) ? hit.GetDistanceOverride() : near + kDefaultAccuracyBeyondNear;
    const float decay = hit.Has(DamageInfo::ACCURACY_DECAY) ? hit.GetAccuracyDecay() : GameParams::DT_ACCURACY_DECAY;
    const float half = GameParams::DT_ACCURACY_RANGE / 2.0f;
    // Both edges are held at or beyond near. If s1 equals near, the blend branch below cannot be
    // entered, so its division by s1 - near never sees zero.
    const float s1 = std::max(accuracy - half, near);
    const float s2 = std::max(accuracy + half, near);
    const float end = s2 + decay;
    const float near_factor = GameParams::DT_NEAR_PLAYER_HIT_DAMAGE_FACTOR[d];
    const float far_factor = GameParams::DT_FAR_PLAYER_HIT_DAMAGE_FACTOR[d];
    const float near_time = GameParams::DT_NEAR_PLAYER_HIT_INDICATOR_TIME;
    const float normal_time = GameParams::DT_PLAYER_HIT_INDICATOR_TIME;
    const float far_time = GameParams::DT_FAR_PLAYER_HIT_INDICATOR_TIME;

    if (distance < near) {
        ratio = near_factor;
        indicatorTime = near_time;
        return true;
    }
    ratio = 1.0f;
    // Damage is already full here; only the indicator time moves, from the near time to the normal
    // one.
    if (distance < s1) {
        const float t = (distance - near) / (s1 - near);
        indicatorTime = normal_time + (1.0f - t) * (near_time - normal_time);
    } else if (distance <= s2) {
        indicatorTime = normal_time;
    } else if (distance <= end) {
        // This branch needs s2 < distance <= end, so the divisor is above zero. With s2 25 and end
        // 35, a distance of 30 gives t = 0.5, and a far factor of 0.4 gives a ratio of 0.7.
        const float t = (distance - s2) / (end - s2);
        ratio = far_factor + (1.0f - t) * (1.0f - far_factor);
        indicatorTime = far_time + (1.0f - t) * (normal_time - far_time);
    } else {
        ratio = far_factor;
        indicatorTime = far_time;
    }
    return false;
}

float ActorProperties_SPBase::CalcHitEffectValue(int32_t kind) const
{
    // The kind is used as an array index below, so anything outside the three values returns 0.
    if (kind < GameParams::HIDT_VALUE1 || kind > GameParams::HIDT_VALUE3) return 0.0f;
    // In each table, entry 0 is the health level and entries 1 to 3 are the values that hold at
    // that level.
    const float* zero = GameParams::DT_PLAYER_HIT_INDICATOR_ZERO_HEALTH;
    const float* small = GameParams::DT_PLAYER_HIT_INDICATOR_SMALL_HEALTH;
    const float* mid = GameParams::DT_PLAYER_HIT_INDICATOR_MID_HEALTH;
    const float h = m_health;
    if (h < zero[0]) return zero[kind];
    if (h > mid[0]) return mid[kind];
    // Equal levels leave no band to interpolate over: the upper value holds.
    const auto lerp = [h](const float* low, const float* high, int32_t k) {
        if (high[0] <= low[0]) return high[k];
        return low[k] + (h - low[0]) / (high[0] - low[0]) * (high[k] - low[k]);
    };
    // With a small level of 30 and value 0.6, and a mid level of 70 and value 0.2, health 50 lies
    // halfway and gives 0.4.
    if (h >= small[0]) return lerp(small, mid, kind);
    return lerp(zero, small, kind);
}

// Works in a fixed order: find shooter and weapon, scale the amount, take it from the health,
// start the player's hit effect, record statistics, then yell or die. The statistics rely on the
// weapon record and the close-fight flag set at the start.
void ActorProperties_SPBase::OnDamage(DamageInfo& hit)
{
    tvk::ActorGameHost& host = tvk::ActorGameHost::Get();
    tvk::ActorWeaponLink& weapons = tvk::ActorWeaponLink::Get();
    float amount = hit.GetDamage();
    WeaponStatInfo info;
    BaseObject* shooter = nullptr;
    BaseObject* weapon = nullptr;
    BaseObject* source = hit.Has(DamageInfo::SOURCE) ? hit.GetSource() : nullptr;

    if (source) {
        if (source->GetType() == OT_BULLET) {
            m_close_fight_damage = false;
            shooter = weapons.GetBulletOwner(source);
            weapon = weapons.GetBulletWeapon(source);
            if (weapon && weapon->GetType() == OT_WEAPON) info = BulletWeaponInfo(source, weapon);
            const float bot_damage = weapons.GetBotDamage(source);
            // A bot damage of zero or more replaces the hit's own amount, before any multiplier; a
            // negative one means there is none.
            if (bot_damage >= 0.0f) amount = bot_damage;
        } else if (source->GetType() == OT_ACTOR) {
            m_close_fight_damage = true;
            shooter = source;
        }
        // Stored even when it was not filled in, so a close-fight hit does not keep the weapon of
        // an earlier shot.
        SetShooterWeaponInfo(info);
    }

    auto* shooter_actor = dynamic_cast<BaseActor*>(shooter);
    if (shooter) {
        m_shooter_id = shooter->GetID();
        // An AI actor takes no damage from an actor whose team is not hostile to its own. Leaving
        // here also skips the damage time, the statistics and the yell.
        if (IsOwnerAI() && shooter_actor && !AreTeamsHostileForDamage(m_owner->GetTeamID(), shooter_actor->GetTeamID()))
            return;
    }

    const int32_t d = Difficulty();
    const bool player = IsOwnerPlayer();
    if (player) {
        amount *= GameParams::DAMAGE_BASE_MULTIPLIER__PLAYER[d] * host.GetDamageToPlayerMultiplier();
        // A load tick of 0 means no grace period. The unsigned difference stays right when the
        // tick counter wraps around.
        if (m_load_tick != 0) {
            const uint32_t since = tvk::platform::TickMs() - m_load_tick;
            // Past the end the tick is cleared, so later hits skip the check. Before that only
            // hits with a shooter are reduced: after 5000 ms, 50 becomes 20, while damage without
            // a shooter stays whole.
            if (since > kGraceEndMs) m_load_tick = 0;
            else if (shooter) amount = since < kGraceNoDamageMs ? 0.0f : amount * kGraceDamageFactor;
        }
    } else {
        auto* controllable = dynamic_cast<ControllableObject*>(shooter);
        // Hits without a shooter share the difficulty multiplier with hits by players; everything
        // else is scaled as bot against bot.
        if (!shooter || (controllable && IsPlayerKind(controllable->GetInputType()))) {
            amount *= GameParams::DAMAGE_BASE_MULTIPLIER__BOT[d];
        } else {
            const World* world = BaseObject::GetWorld();
            const float r = world ? world->GetBotToBotDamageRatio() : 1.0f;
            // The world's ratio applies unless both positions are known and close. At distance 5
            // with a ratio of 0.2 the factor is 0.2 + 0.5 * 0.8 = 0.6.
            float factor = r;
            if (hit.Has(DamageInfo::HIT_POSITION | DamageInfo::SOURCE_POSITION)) {
                const float distance = mtLength(hit.GetHitPosition() - hit.GetSourcePosition());
                if (distance < kBotToBotFullDistance) factor = 1.0f;
                else if (distance < kBotToBotRatioDistance)
                    factor = r + (1.0f - (distance - kBotToBotFullDistance) * 0.5f) * (1.0f - r);
            }
            amount *= factor;
        }
    }

    FindShooterID(hit);
    const float now = WorldTime();

    if (player) {
        const float distance = hit.Has(DamageInfo::HIT_POSITION | DamageInfo::SOURCE_POSITION)
                                   ? mtLength(hit.GetHitPosition() - hit.GetSourcePosition())
                                   : kUnknownHitDistance;
        float ratio = 1.0f;
        float indicator_time = 0.0f;
        const bool near = CalcDamageRatio(hit, distance, ratio, indicator_time);
        // A near hit goes through the invincibility; other hits then take no health but still run
        // the steps below.
        if (near || m_invincibility_time <= 0.0f) m_health -= amount * ratio;
        // The event gets the address of the health, so it must come after the subtraction. A true
        // result skips the hurt intensity and the hit effect, not the damage.
        if (!host.OnEvent("PlayerHit", &m_health)) {
            m_hurt_recovery_delay = GameParams::DT_PLAYER_HURT_RECOVERY_DELAY;
            m_hurt_intensity = 1.0f;
            // Hits in quick succession do not restart the effect until the minimum interval is
            // over. Setting the time to exactly 0 tells AdvanceHitEffect to pick new jolts.
            if (m_hit_effect_time == 0.0f || m_hit_effect_time >= m_minimum_effect_interval) {
                m_hit_effect_time = 0.0f;
                m_hurt_filter_strength = CalcHitEffectValue(GameParams::HIDT_VALUE1);
                m_hit_effect_strength = CalcHitEffectValue(GameParams::HIDT_VALUE3);
                m_effect_duration = std::max(indicator_time, kShortestEffect);
                // An indicator time of 0.6 gives an interval of 0.4; a time of 0.25 would leave
                // 0.05 and is raised to 0.1.
                m_minimum_effect_interval = std::max(indicator_time - kEffectIntervalLead, kShortestEffect);
            }
        }
        const float small = GameParams::DT_SMALL_HEALTH_PERCENT;
        // Granted only on crossing the level: with a level of 30, going from 35 to 25 starts it,
        // and a further hit to 15 does not. The previous value is the health after the last hit,
        // so regeneration in between is not seen.
        if (m_health < small && !(m_previous_health < small))
            m_invincibility_time = GameParams::DT_SMALL_HEALTH_INVINCIBLE_TIME;
        m_previous_health = m_health;
    } else {
        m_health -= amount;
    }
    // Restarts the regeneration delay, even when the hit took no health.
    m_last_damage_time = now;

    if (shooter) AddHitStats(shooter, weapon, hit);

    if (m_health > 0.0f) {
        if (!player && !(hit.Has(DamageInfo::HIT_KIND) && hit.GetHitKind() == kHitKindNoYell)) PlayHitYellSound(hit);
        return;
    }
    OnDeath(hit);
}

void ActorProperties_SPBase::AddHitStats(BaseObject* shooter, BaseObject* weapon, const DamageInfo& hit)
{
    tvk::ActorGameHost& host = tvk::ActorGameHost::Get();
    auto* killer = dynamic_cast<ControllableObject*>(shooter);
    // Close-fight hits, hits on oneself and hits by anyone but a local player are not counted.
    if (!host.HasProfileManager() || m_close_fight_damage || !killer || killer == m_owner ||
        !IsLocalPlayerKind(killer->GetInputType()) || !host.HasPlayerData())
        return;
    tvk::ActorWeaponLink& weapons = tvk::ActorWeaponLink::Get();
    const int32_t player = killer->GetInputType() - ControllableObject::kFirstLocalPlayer;
    // The mark on the weapon keeps one shot that strikes several times from counting as several
    // hits; thrown weapons are left out.
    if (weapon && !weapons.GetShootHit(weapon) && m_shooter_weapon_info.item_type != WeaponStatInfo::kThrownItemType) {
        host.AddLevelStat(player, kStatHits, 1, &m_shooter_weapon_info);
        weapons.SetShootHit(weapon);
    }
    // Head shots do not depend on that mark, but ballistic weapons never score them.
    if (hit.GetHitPartIndex() == kHeadPartIndex && !m_shooter_weapon_info.ballistic)
        host.AddLevelStat(player, kStatHeadShots, 1, &m_shooter_weapon_info);
}

void ActorProperties_SPBase::OnDeath(DamageInfo& hit)
{
    tvk::ActorGameHost& host = tvk::ActorGameHost::Get();
    StopHBSound();
    // The reason is worked out before DoDestruct, while the owner and the source of the hit are
    // still as they were.
    if (IsOwnerLocalPlayer() && tvk::ActorGameHost::Installed()) {
        uint32_t reason = 0;
        if (DeathScreenReason(hit.Has(DamageInfo::SOURCE) ? hit.GetSource() : nullptr, reason))
            host.ShowDeathScreen(reason);
    }
    if (m_owner) m_owner->DoDestruct(hit);
    // A special hit with violence on plays its own sound and excludes the ordinary one, which
    // otherwise plays for about one death in three.
    if (hit.Has(DamageInfo::SPECIAL_HIT) && host.IsViolenceOn()) PlaySpecialDeathSound(hit);
    else if ((g_global_rnd.Rand() & 0x7FFFFFFFu) % 3 == 0) PlayDeathSound();
}
