/*
 * Sets up bullets and opens and closes their flights. ParseXMLElement fills a prototype from a
 * file, the copying constructor clones it into a bullet with its own emitters, and Init readies
 * that bullet for each new flight, so one object serves many shots. EndFlight marks the bullet
 * dead where it is, while StopBullet frees the pool slot, reports the first hit and takes the
 * bullet out of the world. The shooter and the firing weapon are kept as raw pointers paired with
 * script handles, and ActorOwner and FiringWeapon test the handle before handing the pointer out.
 */
#include "weapons/wsBullet.h"

#include <cstring>

#include "actors/Actor.h"
#include "actors/ActorController.h"
#include "anim/asAnimationMixer.h"
#include "files/TextDatabase.h"
#include "files/XMLElement.h"
#include "objects/ObjectTypes.h"
#include "particles/Emitter.h"
#include "weapons/BulletReceiver.h"
#include "weapons/WeaponsDataNames.h"
#include "world/World.h"

// One value shared by all bullets, unlike m_whiz_time, which each bullet has for itself.
float wsBullet::s_whiz_sound_time = 0.0f;

namespace {

// The copying constructor and ParseXMLElement choose between these two types by the jumping flag,
// so both must do it after m_flags has its final value.
constexpr CollidableObject::Type kBulletCollision = 8;
constexpr CollidableObject::Type kJumpingBulletCollision = 16;

}  // namespace

wsBullet::wsBullet()
{
    SetType(OT_BULLET);
    SetFlag(FLAG_RUNTIME);
    SetCollisionType(kBulletCollision);
}

// Delegating first gives a complete default bullet, so a null prototype still leaves a usable
// object. The emitters are made here and not in Init: they belong to the pooled object and last
// through all its flights until the destructor.
wsBullet::wsBullet(const wsBullet* prototype) : wsBullet()
{
    if (!prototype) return;
    CopyFromPrototype(*prototype);
    // The delegated constructor set the plain type before the flags were copied, so the type is
    // chosen again here.
    SetCollisionType(GetJumping() ? kJumpingBulletCollision : kBulletCollision);
    if (m_template) {
        m_trace_emitter = MakeEmitter(m_template->GetTraceParticleName(), nullptr);
        for (const wsBulletTemplate::ParticleRecord& record : m_template->GetParticles()) {
            HeldEmitter held = MakeEmitter(record.path.get(), this);
            // A record whose emitter could not be made is left out, so m_emitters may be shorter
            // than the template's particle list.
            if (held.emitter) m_emitters.push_back({held, record.pin, record.type});
        }
    }
}

// Copies settings only. State of a flight, such as velocity, hits and timers, is left to Init, and
// so is the mixer, which each bullet must own separately. A new setting read from the file needs a
// line here to reach pooled bullets.
void wsBullet::CopyFromPrototype(const wsBullet& prototype)
{
    m_template = prototype.m_template;
    m_speed = prototype.m_speed;
    m_effective_range = prototype.m_effective_range;
    m_damage = prototype.m_damage;
    m_bot_damage = prototype.m_bot_damage;
    m_mass = prototype.m_mass;
    m_bullet_type = prototype.m_bullet_type;
    m_life_time = prototype.m_life_time;
    m_flags = prototype.m_flags;
    m_after_hit_life_time = prototype.m_after_hit_life_time;
    m_up_offset = prototype.m_up_offset;
    m_bind_time = prototype.m_bind_time;
    m_text_id = prototype.m_text_id;
    m_effect_category = prototype.m_effect_category;
    m_hud_texture_ix = prototype.m_hud_texture_ix;
    m_acceleration_time = prototype.m_acceleration_time;
    m_acceleration = prototype.m_acceleration;
    m_rotation_speed = prototype.m_rotation_speed;
    m_ballistic_dist_fp = prototype.m_ballistic_dist_fp;
    m_explosion_damage = prototype.m_explosion_damage;
    m_explosion_radius = prototype.m_explosion_radius;
    m_explosion_impulse = prototype.m_explosion_impulse;
    m_hurts_owner = prototype.m_hurts_owner;
    m_max_damage_to_player = prototype.m_max_damage_to_player;
    m_hit_bucket_value = prototype.m_hit_bucket_value;
    m_bullet_camera_enabled = prototype.m_bullet_camera_enabled;
    m_shot_from_auto_aim = prototype.m_shot_from_auto_aim;
    m_trophy_integrity = prototype.m_trophy_integrity;
}

wsBullet::~wsBullet()
{
    // A pool index of -1, the default, means the bullet holds no slot, so the template is told
    // only about pooled bullets.
    if (m_template && m_pool_index >= 0) m_template->ForgetBullet(this);
    // HeldEmitter has no destructor of its own, so emptying the list would leave the emitters
    // alive; each must be destroyed by hand.
    for (BulletEmitter& entry : m_emitters) entry.held.Destroy();
    m_trace_emitter.Destroy();
}

// ---- The file -----------------------------------------------------------------------------------

const char* wsBullet::GetCategoryName() const { return m_template ? m_template->GetCategoryName() : nullptr; }

const char* wsBullet::GetBulletCameraCategoryName() const
{
    return m_template ? m_template->GetBulletCameraCategoryName() : nullptr;
}

void wsBullet::SetEffectiveRange(float range)
{
    // The falloff divides by a share of the range: a range of 0 or less keeps the default.
    if (range > 0.0f) m_effective_range = range;
}

void wsBullet::ParseXMLElement(const XMLElement* root)
{
    namespace names = tvk::bullet_names;
    if (!root) return;
    // Changes the bit only when the key was read, so a missing key keeps the current state. With
    // flags 0x44, a jumping key of false clears 0x4 and leaves 0x40.
    const auto flag = [&](const char* key, uint32_t bit) {
        bool on = false;
        if (root->GetAttributeValue(key, on)) m_flags = on ? (m_flags | bit) : (m_flags & ~bit);
    };
    root->GetAttributeValue(names::kSpeed, m_speed);
    // Read into a local so that SetEffectiveRange can turn down a range of 0 or less instead of it
    // landing in the member.
    float range = 0.0f;
    if (root->GetAttributeValue(names::kEffectiveRange, range)) SetEffectiveRange(range);
    float discarded = 0.0f;
    root->GetAttributeValue(names::kEsrDistance, discarded);
    if (const char* mesh = root->GetResourceFilename(names::kMesh)) SetMesh(mesh);
    root->GetAttributeValue(names::kMass, m_mass);
    root->GetAttributeValue(names::kDamage, m_damage);
    root->GetAttributeValue(names::kBulletType, m_bullet_type, names::kBulletTypes);
    root->GetAttributeValue(names::kLifeTime, m_life_time);
    root->GetAttributeValue(names::kAfterHitLifeTime, m_after_hit_life_time);
    root->GetAttributeValue(names::kUpOffset, m_up_offset);
    root->GetAttributeValue(names::kBindTime, m_bind_time);
    root->GetAttributeValue(names::kHitBucketValue, m_hit_bucket_value);
    root->GetAttributeValue(names::kBulletCameraEnabled, m_bullet_camera_enabled);
    flag(names::kMeshVisibleOnlyInBulletCamera, BULLET_FLAG_MESH_ONLY_IN_BULLET_CAMERA);
    root->GetAttributeValue(names::kTraceSpeed, m_trace_speed);
    // The string read is owned here and freed below; SetTextName keeps only the id it looks up.
    // Without the key the pointer stays null, which delete[] accepts.
    char* text_name = nullptr;
    if (root->GetAttributeValue(names::kTextName, text_name)) SetTextName(text_name);
    delete[] text_name;
    root->GetAttributeValue(names::kEffectCategory, m_effect_category, names::kEffectCategories);
    root->GetAttributeValue(names::kAcceleration, m_acceleration);
    root->GetAttributeValue(names::kAccelerationTime, m_acceleration_time);
    root->GetAttributeValue(names::kBallisticDistFp, m_ballistic_dist_fp);
    root->GetAttributeValue(names::kBotDamage, m_bot_damage);
    root->GetAttributeValue(names::kHudTextureIx, m_hud_texture_ix);
    root->GetAttributeValue(names::kTrophyIntegrity, m_trophy_integrity);
    // Read before the single keys below, so those have the last word on their bits: a jumping key
    // of false removes the bit even if the flag list names it.
    root->GetAttributeFlags(names::kBulletFlags, m_flags, names::kFlagNames);
    flag(names::kJumping, BULLET_FLAG_JUMPING);
    flag(names::kExplodeOnImpact, BULLET_FLAG_EXPLODE_ON_IMPACT);
    root->GetAttributeValue(names::kRotationSpeed, m_rotation_speed);
    flag(names::kRotate, BULLET_FLAG_ROTATE);
    flag(names::kBallistic, BULLET_FLAG_BALLISTIC);

    if (const XMLElement* explosion = root->GetElement(names::kExplosion)) {
        explosion->GetAttributeValue(names::kExplosionDamage, m_explosion_damage);
        explosion->GetAttributeValue(names::kExplosionRadius, m_explosion_radius);
        explosion->GetAttributeValue(names::kExplosionImpulse, m_explosion_impulse);
        explosion->GetAttributeValue(names::kHurtsOwner, m_hurts_owner);
        // Explosion damage is the default cap for the player, so this must come after the damage
        // is read and before the cap's own key. A damage of 80 with no cap key gives a cap of 80.
        m_max_damage_to_player = m_explosion_damage;
        explosion->GetAttributeValue(names::kMaxDamageToPlayer, m_max_damage_to_player);
    }
    SetCollisionType(GetJumping() ? kJumpingBulletCollision : kBulletCollision);
}

void wsBullet::SetTextName(const char* name) { m_text_id = name ? TextDatabase_GetIDFromLibrary(name) : tvk::kNone32; }

// ---- A flight's start and end -------------------------------------------------------------------

void wsBullet::SetFiringWeapon(BaseObject* weapon)
{
    SetOwner(weapon);
    // The cast gives null for an object that is no wsBulletReceiver. It still becomes the owner,
    // but FiringWeapon then returns null and no hit is reported to it.
    m_firing_weapon = dynamic_cast<wsBulletReceiver*>(weapon);
    m_firing_weapon_handle = weapon ? weapon->GetScriptHandle() : tvk::ScriptHandle();
}

wsBulletReceiver* wsBullet::FiringWeapon() const
{
    if (!m_firing_weapon || !tvk::ScriptHandleRegistry::IsAlive(m_firing_weapon_handle)) return nullptr;
    return m_firing_weapon;
}

void wsBullet::Init(BaseObject* shooter, const MATRIX4& matrix)
{
    m_actor_owner = shooter && shooter->GetType() == OT_ACTOR ? dynamic_cast<Actor*>(shooter) : nullptr;
    m_actor_owner_handle = m_actor_owner ? m_actor_owner->GetScriptHandle() : tvk::ScriptHandle();
    BaseObject* weapon = nullptr;
    if (m_actor_owner) {
        ActorController* controller = m_actor_owner->GetControllerActor();
        weapon = controller ? controller->GetWeapon() : nullptr;
        SetFiringWeapon(weapon);
    } else {
        // SetFiringWeapon also sets the owner, here to null, so the shooter must be made owner
        // after it. For an actor the owner is its weapon, or null when it has no controller or
        // weapon.
        SetFiringWeapon(nullptr);
        SetOwner(shooter);
    }

    const wsBullet* prototype = m_template ? m_template->GetTemplateBullet() : nullptr;
    m_mixer.reset();
    if (prototype && prototype->m_mixer) m_mixer = std::make_unique<asAnimationMixer>(prototype->m_mixer.get(), this);
    // A pooled bullet may carry values changed during its last flight, such as the speed and mass
    // the bullet camera alters, so they are restored here. A further setting that a flight may
    // change needs a line here too. The prototype itself has nothing to restore.
    if (prototype && prototype != this) {
        m_speed = prototype->m_speed;
        m_effective_range = prototype->m_effective_range;
        m_damage = prototype->m_damage;
        m_bot_damage = prototype->m_bot_damage;
        m_mass = prototype->m_mass;
        m_life_time = prototype->m_life_time;
        m_flags = prototype->m_flags;
        m_after_hit_life_time = prototype->m_after_hit_life_time;
        m_bind_time = prototype->m_bind_time;
        m_acceleration_time = prototype->m_acceleration_time;
        m_acceleration = prototype->m_acceleration;
        m_rotation_speed = prototype->m_rotation_speed;
        m_ballistic_dist_fp = prototype->m_ballistic_dist_fp;
        m_trophy_integrity = prototype->m_trophy_integrity;
    }
    m_trace_speed = kDefaultTraceSpeed;

    m_whiz_position = VECTOR3(0.0f);
    m_last_hit_position = VECTOR3(0.0f);
    m_effect_timer = 0.0f;
    m_fire_spot_count = 0;
    m_whiz_time = 0.0f;
    m_travelled_dist = 0.0f;
    m_whiz_handle = tvk::kNone32;
    m_hit_direction = VECTOR3(0.0f, 1.0f, 0.0f);
    m_bind_node = 0;
    m_show_delay = 0.0f;
    // Clears the previous flight's hit; otherwise a shot that strikes nothing would report the old
    // one.
    m_first_hit_id = NO_ID;
    m_first_hit_dead = false;
    m_first_hit_position = VECTOR3(0.0f);
    m_emit_position = matrix.GetTranslation();
    m_trace_start_pending = true;

    // Needs the speed restored above and a matrix whose Z axis has unit length. At the default
    // 500, an axis of (0, 0, 1) gives a velocity of (0, 0, 500).
    m_velocity = matrix.GetZVector() * m_speed;
    SetCurrentMatrix(matrix);

    BaseObject* owner = GetOwner();
    if (owner && owner->GetType() == OT_MOUNTED_WEAPON && m_mixer && m_mixer->GetAnimableObject()) {
        // The mixer takes its root from the current matrix, so this has to follow
        // SetCurrentMatrix. The zero step lets no animation time pass.
        m_mixer->SetRootMatrix(GetCurrentMatrix());
        m_mixer->AdvanceTime(0.0f);
    }
    if (GetJumping()) {
        constexpr float kJumpingShowDelay = 0.01f;
        m_show_delay = kJumpingShowDelay;
        Hide();
    }
    DecideTrace();
    m_alive = true;
}

Actor* wsBullet::ActorOwner() const
{
    if (!m_actor_owner || !tvk::ScriptHandleRegistry::IsAlive(m_actor_owner_handle)) return nullptr;
    return m_actor_owner;
}

bool wsBullet::IsOwnerPlayer() const
{
    const Actor* actor = ActorOwner();
    return actor && actor->IsPlayer();
}

bool wsBullet::IsOwnerLocalPlayer() const
{
    const Actor* actor = ActorOwner();
    return actor && actor->IsLocalPlayerInput();
}

// The flight ended where the bullet is now (life time, range, a proximity hit).
void wsBullet::EndFlight()
{
    // The end point stands in as the last hit position, since nothing need have been struck. The
    // pool slot stays taken until StopBullet.
    m_last_hit_position = GetPosition();
    m_alive = false;
    UpdateTraceEmitter(0.0f);
    if (GetEffectFire()) m_effect_timer = 1.0f;
}

void wsBullet::ReportFirstHit()
{
    wsBulletReceiver* weapon = FiringWeapon();
    if (!weapon) return;
    // The id, not the object: the object may go before the weapon reports the shot.
    weapon->SetBulletHit(m_shot_id, m_first_hit_id, m_first_hit_position, m_first_hit_dead);
}

void wsBullet::StopBullet()
{
    if (m_template) m_template->ReleaseBullet(this);
    KillEmitters();
    // Runs for misses as well: the id is then still the NO_ID that Init set, and the weapon learns
    // that the shot is over.
    ReportFirstHit();
    if (m_mixer) {
        m_mixer.reset();
        GetPhySystem()->RemoveFromWorld();
    }
    if (World* world = World::GetWorld()) world->RemoveObjectFromWorld(this, true);
    StopTraceEmitter();
}
