// ActorProperties: construction, the values and their limits, the tables, the shooter record, the
// base damage rule and the reset.
#include "actors/ActorProperties.h"
#include "actors/hud/ActorHud.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "actors/ActorWeaponLink.h"
#include "actors/BaseActor.h"
#include "actors/BulletCategories.h"
#include "actors/DamageZones.h"
#include "foundation/SessionManager.h"
#include "foundation/StringUtils.h"
#include "objects/DamageInfo.h"
#include "objects/ObjectTypes.h"
#include "particles/Particle.h"
#include "script/GameParams.h"
#include "world/World.h"

// Keeps an actor's current values inside their bounds and settles what a hit costs. The actor's
// hit code first asks here for the category multiplier and the zone damage, writes the result into
// the hit, and `DoDamage` then passes it to `OnDamage`, which subtracts it. When health runs out,
// control goes back to the owner's `DoDestruct`, which for an `Actor` calls `OnDestroy` here. Both
// tables are null until their load calls run, and the rules still answer without them.
ActorProperties::ActorProperties(BaseActor* owner) : m_owner(owner)
{
    m_breath_hold_time = GameParams::BREATH_HOLD_TIME;
    m_remaining_breath_hold_time = m_breath_hold_time;
    // The input type is read once, here, so the owner needs it set before its properties are made.
    // A later local player's properties take the slot over.
    if (IsOwnerLocalPlayer()) s_playerInstance = this;
}

ActorProperties::~ActorProperties()
{
    // Another local player's properties may have taken the slot since, and must stay registered.
    if (s_playerInstance == this) s_playerInstance = nullptr;
    for (SoundList* sounds : {&m_light_hit_sounds, &m_heavy_hit_sounds, &m_dismemberment_hit_sounds, &m_death_sounds,
                              &m_heart_breath_sounds, &m_last_stand_sounds, &m_special_death_sounds[0],
                              &m_special_death_sounds[1], &m_esr_sounds[0], &m_esr_sounds[1]})
        DestroySet(*sounds);
    ReplaceSound(m_pickup_item_sound, nullptr);
    ReplaceSound(m_drop_item_sound, nullptr);
    for (Sound*& sound : m_lock_aim_sounds) ReplaceSound(sound, nullptr);
    for (Sound*& sound : m_hs_sounds) ReplaceSound(sound, nullptr);
    delete m_hud;
    m_hud = nullptr;
}

bool ActorProperties::IsOwnerLocalPlayer() const
{
    if (!m_owner) return false;
    const int32_t type = m_owner->GetInputType();
    return type >= ControllableObject::kFirstLocalPlayer && type <= ControllableObject::kLastLocalPlayer;
}

bool ActorProperties::IsOwnerAI() const { return m_owner && m_owner->GetInputType() == INPUT_AI; }

float ActorProperties::WorldTime()
{
    const World* world = BaseObject::GetWorld();
    return world ? world->GetTimeValue() : 0.0f;
}

// ---- Health, stamina and breath ---------------------------------------------------------------

void ActorProperties::SetHealth(float health)
{
    // A NaN would pass through the clamp below, because its comparisons are all false. `OnDamage`
    // would then find health not above 0 and destroy the owner.
    if (!std::isfinite(health)) return;
    m_health = std::max(std::min(health, m_base_health), 0.0f);
}

void ActorProperties::SetBaseHealth(float base)
{
    if (!std::isfinite(base)) return;
    m_base_health = std::max(base, 0.0f);
    // Lowering the base pulls health down with it, but raising it heals nothing: with health 80, a
    // base of 60 gives 60, and a later base of 150 leaves 60.
    m_health = std::min(m_health, m_base_health);
}

void ActorProperties::SetBaseSprintStamina(float base)
{
    if (!std::isfinite(base)) return;
    // The stored base is already scaled: 100 becomes 130 in multiplayer. Passing
    // `GetBaseSprintStamina` back in would scale it again, to 169.
    if (SessionManager::IsMultiplayer()) base *= kMultiplayerStaminaBase;
    // The scaling can overflow a very large finite base to infinity, hence the second test.
    if (!std::isfinite(base)) return;
    m_base_sprint_stamina = std::max(base, 0.0f);
    m_sprint_stamina = std::min(m_sprint_stamina, m_base_sprint_stamina);
}

void ActorProperties::SetSprintStamina(float stamina)
{
    // A value out of range is dropped, not clamped as in `SetHealth`: with a base of 100, setting
    // 101 changes nothing. NaN fails both comparisons and is dropped too.
    if (stamina >= 0.0f && stamina <= m_base_sprint_stamina) m_sprint_stamina = stamina;
}

float ActorProperties::GetSprintStaminaPercentage() const
{
    if (m_base_sprint_stamina <= 0.0f) return 100.0f;
    return m_sprint_stamina / m_base_sprint_stamina * 100.0f;
}

void ActorProperties::UpdateBreathHoldTime(bool recover)
{
    const World* world = BaseObject::GetWorld();
    const float step = world ? world->GetTimeDelta() : 0.0f;
    m_remaining_breath_hold_time += step * (recover ? GameParams::BREATH_RECOVERY_SPEED : -1.0f);
    // `std::clamp` needs its upper bound to be no less than its lower one, so a negative hold time
    // counts as 0.
    m_remaining_breath_hold_time = std::clamp(m_remaining_breath_hold_time, 0.0f, std::max(m_breath_hold_time, 0.0f));
}

float ActorProperties::GetBreathHoldTimeRatio() const
{
    if (m_breath_hold_time <= 0.0f) return 0.0f;
    return m_remaining_breath_hold_time / m_breath_hold_time;
}

// ---- Tables -----------------------------------------------------------------------------------

void ActorProperties::LoadDamageZones(const char* defFile, const char* section)
{
    m_damage_zones = DamageZones::Get(defFile, section);
}

void ActorProperties::LoadBulletCategories(const char* defFile, const char* section)
{
    m_bullet_categories = BulletCategories::Get(defFile, section);
}

float ActorProperties::GetDamageFromDamageZone(uint32_t zoneKey, float health, float damage) const
{
    return m_damage_zones ? m_damage_zones->GetDamage(zoneKey, health, damage) : damage;
}

const DamageZonesParams* ActorProperties::GetDamageZoneParams(uint32_t zoneKey) const
{
    // `Actor::ZoneKeyOfPart` takes null to mean that a name is no zone, so without a table it
    // falls back to the moved object's own key.
    return m_damage_zones ? m_damage_zones->GetParams(zoneKey) : nullptr;
}

const SimpleListDynamic<uint32_t, 4, 0>* ActorProperties::GetInnerDamageZonesList() const
{
    return m_damage_zones ? &m_damage_zones->GetInnerList() : nullptr;
}

bool ActorProperties::CheckHeavyHit(const char* bulletCategory, float value) const
{
    return BulletCategories::CheckHeavyHit(m_bullet_categories, bulletCategory, value);
}

float ActorProperties::GetPhyImpulse(const char* bulletCategory) const
{
    return BulletCategories::GetPhyImpulse(m_bullet_categories, bulletCategory);
}

float ActorProperties::GetDamageMultiplier(const char* bulletCategory) const
{
    return BulletCategories::GetDamageMultiplier(m_bullet_categories, bulletCategory);
}

bool ActorProperties::CheckDismemberment(const char* bulletCategory, DamageInfo& /*hit*/)
{
    return BulletCategories::CheckDismemberment(m_bullet_categories, bulletCategory);
}

// Asking has a side effect: a yes for a named category also starts that category's pause, so ask
// once per hit. A null category neither checks nor starts the pause.
bool ActorProperties::CanPlayHitAnim(const char* bulletCategory)
{
    if (!m_enable_play_hit_anim) return false;
    if (!bulletCategory) return true;
    if (m_no_hit_anim_timer > 0.0f) return false;
    m_no_hit_anim_timer = BulletCategories::GetNoHitAnimTime(m_bullet_categories, bulletCategory);
    return true;
}

// ---- Shooter ----------------------------------------------------------------------------------

void ActorProperties::ResetShooter()
{
    m_shooter_weapon_info = WeaponStatInfo{};
    m_shooter_id = kNoObject;
}

void ActorProperties::FindShooterID(DamageInfo& hit)
{
    if (hit.GetDamage() <= 0.0f) return;
    // Cleared before the search, so damage with no actor behind it does not stay credited to the
    // previous shooter. Hits without damage returned above and keep the record.
    m_shooter_id = kNoObject;
    BaseObject* source = hit.Has(DamageInfo::SOURCE) ? hit.GetSource() : nullptr;
    BaseObject* shooter = nullptr;
    if (source && source->GetType() == OT_ACTOR) shooter = source;
    else if (source && source->GetType() == OT_BULLET) shooter = tvk::ActorWeaponLink::Get().GetBulletOwner(source);
    if (shooter) m_shooter_id = shooter->GetID();
}

// ---- Damage and lifecycle ---------------------------------------------------------------------

void ActorProperties::OnDamage(DamageInfo& hit)
{
    // Health may dip below 0 here: 30 less 50 gives -20, until `OnDestroy` sets it to 0.
    m_health -= hit.GetDamage();
    if (m_health > 0.0f) return;
    if (m_owner) m_owner->DoDestruct(hit);
    // Also covers a null owner, and an owner whose `DoDestruct` returns early.
    StopHBSound();
}

void ActorProperties::OnDestroy() { m_health = 0.0f; }

void ActorProperties::DestroyHud()
{
    delete m_hud;
    // The destructor deletes the HUD again and `AdvanceTime` tests it, so the pointer must not
    // dangle.
    m_hud = nullptr;
}

void ActorProperties::AdvanceTime(float dt)
{
    if (m_hud) m_hud->AdvanceTime(dt);
}

void ActorProperties::ResetProperties()
{
    m_health = m_base_health;
    m_sprint_stamina = m_base_sprint_stamina;
    m_remaining_breath_hold_time = m_breath_hold_time;
    StopHBSound();
    StopHSSound();
    m_enable_play_hit_anim = true;
    m_hit_from_behind = false;
    m_close_fight_damage = false;
    m_hunter_sense_on = false;
    ResetShooter();
    // Below 0 means no night vision, so `NightVisionSwitch` does nothing until `SetNightVision`
    // gives 0 or more.
    m_night_vision = -1.0f;
    m_hs_start_timer = -1.0f;
}

// ---- Night vision, particle -------------------------------------------------------------------

void ActorProperties::SetNightVision(float value)
{
    if (!std::isfinite(value)) return;
    m_night_vision = value;
    if (m_hud) m_hud->NightVision_Set(value);
}

// With `set`, `on` is the wanted state; without it, `on` is ignored and the current state flips.
void ActorProperties::NightVisionSwitch(bool set, bool on)
{
    if (!HasNightVision() || !m_hud) return;
    if (set) {
        if (m_hud->NightVision_IsTurnedOn() == on) return;
        m_hud->NightVision_TurnOn(on, true);
    } else {
        const bool was_on = m_hud->NightVision_IsTurnedOn();
        m_hud->NightVision_TurnOn(!was_on, true);
        // The HUD may keep its state despite the request, and then no event is raised.
        if (m_hud->NightVision_IsTurnedOn() == was_on) return;
    }
    if (m_owner) m_owner->OnEvent(m_hud->NightVision_IsTurnedOn() ? "OnNightVisionOn" : "OnNightVisionOff", m_owner);
}

void ActorProperties::SetDismembermentParticle(const char* name)
{
    if (!name) return;
    // `NormalizePath` edits its buffer in place, so it gets a writable copy; the extra 1 copies
    // the terminator that the assignment below relies on.
    std::vector<char> path(name, name + std::strlen(name) + 1);
    NormalizePath(path.data());
    m_dismemberment_particle = path.data();
    // Null while the particle system tears everything down: nothing is loaded then.
    Particle::Load(m_dismemberment_particle.c_str(), 0);
}
