// WeaponsDataNames.h: the data names of the weapons and items that code and tests both rely on
// (files, roots, keys and texts of the demo data). Each part of the weapons keeps its own section.
#pragma once

#include <cstdint>

namespace tvk::weapons {

// ---- Items, the catalogue and actor weapons
// The catalogue's definition files.
inline constexpr const char* kWeaponsDef = "Models\\Weapons\\weapons.def";
inline constexpr const char* kWeaponsMapsDef = "Models\\Weapons\\weapons_maps.def";
inline constexpr const char* kWeaponsMpDef = "Models\\Weapons\\weapons_mp.def";
// The demo data's two weapons, their text names and the yard's map file.
inline constexpr const char* kRifleBoltXml = "Models\\Weapons\\rifle_bolt\\rifle_bolt.xml";
inline constexpr const char* kPistolXml = "Models\\Weapons\\pistol\\pistol.xml";
inline constexpr const char* kRifleBoltTextName = "rifle_bolt";
inline constexpr const char* kPistolTextName = "pistol";
inline constexpr const char* kYardMap = "maps\\demo\\yard.qew";
inline constexpr const char* kYardStillMap = "maps\\demo\\yard_still.qew";
inline constexpr const char* kWoodsMap = "maps\\demo\\woods.qew";


// ---- The weapon
// The one weapon (by text name) that reloads only when its magazine is empty.
inline constexpr const char* kReloadWhenEmptyTextName = "Weapons_Garand";
// The event a weapon's owner receives with the last bullet of each shot.
inline constexpr const char* kShootEvent = "OnShoot";
// The sound category of the bullet-time shot and reload sounds (8 when it does not exist).
inline constexpr const char* kBulletTimeSoundCategory = "Effect NoSlow";
// The root element of a weapon file and the prefix of its mode elements.
inline constexpr const char* kWeaponRoot = "weapon";
inline constexpr const char* kModeElementPrefix = "wsMode";
}  // namespace tvk::weapons

namespace tvk::bullet_names {

// ---- "bullet" files: the root and its attributes
inline constexpr const char* kRoot = "bullet";
inline constexpr const char* kSpeed = "speed";
inline constexpr const char* kEffectiveRange = "effective_range";
inline constexpr const char* kEsrDistance = "esr_distance";
inline constexpr const char* kMesh = "mesh";
inline constexpr const char* kMass = "mass";
inline constexpr const char* kDamage = "damage";
inline constexpr const char* kBulletType = "bullet_type";
inline constexpr const char* kLifeTime = "life_time";
inline constexpr const char* kAfterHitLifeTime = "after_hit_life_time";
inline constexpr const char* kUpOffset = "up_offset";
inline constexpr const char* kBindTime = "bind_time";
inline constexpr const char* kHitBucketValue = "hit_bucket_value";
inline constexpr const char* kBulletCameraEnabled = "bullet_camera_enabled";
inline constexpr const char* kMeshVisibleOnlyInBulletCamera = "mesh_visible_only_in_bullet_camera";
inline constexpr const char* kTraceSpeed = "trace_speed";
inline constexpr const char* kTextName = "text_name";
inline constexpr const char* kEffectCategory = "effect_category";
inline constexpr const char* kAcceleration = "acceleration";
inline constexpr const char* kAccelerationTime = "acceleration_time";
inline constexpr const char* kBallisticDistFp = "ballistic_dist_fp";
inline constexpr const char* kBotDamage = "bot_damage";
inline constexpr const char* kHudTextureIx = "hud_texture_ix";
inline constexpr const char* kTrophyIntegrity = "trophy_integrity";
inline constexpr const char* kBulletFlags = "bullet_flags";
inline constexpr const char* kJumping = "jumping";
inline constexpr const char* kExplodeOnImpact = "explode_on_impact";
inline constexpr const char* kRotationSpeed = "rotation_speed";
inline constexpr const char* kRotate = "rotate";
inline constexpr const char* kBallistic = "ballistic";
inline constexpr const char* kCategoryName = "category_name";
inline constexpr const char* kBulletCameraCategoryName = "bullet_camera_category_name";
inline constexpr const char* kEffectFireParticle = "effect_fire_particle";
inline constexpr const char* kTraceParticle = "trace_particle";

// ---- Child elements
inline constexpr const char* kExplosion = "explosion";
inline constexpr const char* kExplosionDamage = "damage";
inline constexpr const char* kExplosionRadius = "radius";
inline constexpr const char* kExplosionImpulse = "impuls";
inline constexpr const char* kHurtsOwner = "hurts_owner";
inline constexpr const char* kMaxDamageToPlayer = "max_damage_to_player";
inline constexpr const char* kSounds = "sounds";
inline constexpr const char* kParticles = "particles";
inline constexpr const char* kPath = "path";
inline constexpr const char* kType = "type";
inline constexpr const char* kPin = "pin";
inline constexpr const char* kNoiseExplosion = "noise_explosion";

// ---- Name tables (null-terminated; the index is the value)
inline const char* kSoundTypes[] = {"explosion", "whiz", nullptr};
inline const char* kParticleTypes[] = {"explosion", "trail", nullptr};
inline const char* kBulletTypes[] = {"projectile", "explosive", "rocket", nullptr};
inline const char* kEffectCategories[] = {"bullet", "impact", "spray", "explosive",
                                          "electric_shock", "knife", "sabre", "close_combat", nullptr};
// Bits 0..8 of the flag word, by name.
inline const char* kFlagNames[] = {"hidden", "stuck", "jumping", "rotate", "effect_fire",
                                   "effect_flash", "ballistic", "trace", "no_inner_zones", nullptr};

// ---- Effects
// The fire an incendiary explosion sets on an actor, and the pins it is bound to.
inline constexpr const char* kBurnParticle = "models/weapons/grenade_phosphorus/particles/_EMIT_fire_small_01";
inline constexpr const char* kWeaponShotPin = "pin_shot";
inline constexpr const char* kActorFrontPin = "pin_front";
inline constexpr const char* kExplosionHitEvent = "OnExplosionHit";
inline constexpr const char* kBulletExplosionEvent = "OnBulletExplosion";
// Bullet sounds play at full volume (the sound controller's volumes are in percent).
inline constexpr float kFullVolume = 100.0f;

}  // namespace tvk::bullet_names
