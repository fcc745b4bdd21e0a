// csControllerActorPlayer: what the player aims at: the body's aim point, the object under the
// crosshair (with aim assistance toward hostile actors), the locked enemy, and the player's shot.
#include <cmath>
#include <cstring>

#include "actors/Actor.h"
#include "actors/ActorProperties.h"
#include "actors/BaseActor.h"
#include "anim/asAbstractAnimableObject.h"
#include "anim/asActorAnimationMixer.h"
#include "anim/asBaseAnimableObject.h"
#include "controllers/ControllerActorPlayer.h"
#include "controllers/ControllerWeapon.h"
#include "controllers/PlayerCameraScreenAim.h"
#include "foundation/RndGen.h"
#include "foundation/SessionManager.h"
#include "foundation/math/Matrix4.h"
#include "input/GuiHost.h"
#include "objects/ClipObject.h"
#include "objects/DestroyableObject.h"
#include "objects/ObjectTypes.h"
#include "particles/EffectManager.h"
#include "physics/PhyRaycast.h"
#include "physics/PhyWorld.h"
#include "platform/InputInterface.h"
#include "scene/ShotTrigger.h"
#include "world/World.h"

namespace {

constexpr float kAimPointDistance = 32.0f;
constexpr float kAimRayBack = 0.5f, kAimRayLength = 500.0f;
constexpr uint32_t kAimRayFilter = 0x400008;
constexpr uint32_t kBoneRayFilter = 8;
// A bone ray runs 1.2 times the way to the bone: for a bone 10 units off it ends at 12. It
// therefore does not stop short of a body whose surface lies around the bone.
constexpr float kBoneRayReach = 1.2f;
// These are limits for the score that AimAssistChoice computes, not distances or angles. A smaller
// one demands a closer aim.
constexpr float kAssistThreshold = 0.05f, kAssistThresholdFirstLevel = 0.02f;
constexpr int32_t kPickTypeNotAimed = 3;
constexpr int32_t kCrosshairNeutral = 0, kCrosshairFriendly = 2;
// The long-range warning repeats every 7 s, 3 s after a switch of the locked enemy, and answers a
// shot within a quarter of a second.
constexpr float kESRSoundInterval = 7.0f, kESRSoundAfterSwitch = 3.0f, kESRShotWindow = 0.25f;

bool IsActorType(uint32_t type) { return type == OT_ACTOR || type == OT_ANIMAL; }

// UpdateAimedActor tests these types for being alive or undestroyed. Objects of other types are
// judged by their own GetAimTo and GetIsFriendly answers.
bool IsAimableType(uint32_t type) { return IsActorType(type) || type == OT_BIRD || type == OT_TARGET; }

// An actor or animal that is alive and shown; a bird or target part that is not destroyed.
bool IsAimableNow(BaseObject& object)
{
    if (IsActorType(object.GetType())) {
        auto* actor = dynamic_cast<BaseActor*>(&object);
        return actor && !actor->IsDead() && !actor->IsHidden();
    }
    auto* destroyable = dynamic_cast<DestroyableObject*>(&object);
    return destroyable && !destroyable->GetDestroyed();
}

}  // namespace

// ---- Aim assistance's choice

namespace {

// Aim assistance's running choice: candidates are offered in order and the first with the smallest
// score not above the threshold stays.
struct AimAssistChoice {
    // The direction must have length 1, since Offer multiplies it by a distance to get a point on
    // the aim line.
    VECTOR3 origin, direction;
    float max_distance, fov, threshold;
    float best_score = 1e9f;
    bool found = false;

    // Returns true only when the candidate becomes the new best, so the caller stores its index or
    // pointer at that moment and the last one stored is the winner.
    bool Offer(const VECTOR3& centre, float half_height)
    {
        const float d = mtLength(centre - origin);
        // A candidate at the shoot position has no direction to score: the score would divide by 0
        // (or by nearly 0, letting it win from anywhere on the screen).
        if (!(d >= csControllerActorPlayer::kMinAimAssistDistance) || d > max_distance) return false;
        // The point on the aim line is taken at the candidate's own distance, so a candidate
        // straight behind the player lies about 2d away from it and scores near twice the fov
        // instead of passing as a perfect hit.
        const VECTOR3 onLine = origin + direction * d;
        // Not below 0, and 0 for a NaN, as fmax(x, 0) gives.
        const float beyond = mtLength(centre - onLine) - half_height;
        const float miss = beyond > 0.0f ? beyond : 0.0f;
        // Dividing by distance makes the miss angular, and the fov scales it. With fov 1, a miss
        // of 0.5 at distance 20 scores 0.025, which passes the default threshold of 0.05 but not
        // the first level's 0.02.
        const float score = fov * miss / d;
        // The strict comparison with the best score keeps the earlier candidate on a tie, and the
        // negated form also turns away a NaN score.
        if (!(score <= threshold && score < best_score)) return false;
        best_score = score;
        found = true;
        return true;
    }
};

}  // namespace

int32_t csControllerActorPlayer::PickAimAssistCandidate(const VECTOR3& origin, const VECTOR3& direction,
                                                        const AimAssistCandidate* candidates, int32_t count,
                                                        float max_distance, float fov, float threshold)
{
    // Runs the same scoring as PickAimAssistActor on a plain array. The result is an index into
    // it, or -1 when the array is empty or nothing scores within the threshold.
    AimAssistChoice choice{origin, direction, max_distance, fov, threshold};
    int32_t best = -1;
    for (int32_t i = 0; i < count; ++i)
        if (choice.Offer(candidates[i].centre, candidates[i].half_height)) best = i;
    return best;
}

// ---- The body's aim point

void csControllerActorPlayer::UpdateAimTo()
{
    // The view's forward axis, built again only when the angles change (it is asked twice a frame).
    if (!m_aim_view_known || std::memcmp(&m_aim_view_angles, &m_camera_rotation, sizeof(VECTOR3)) != 0) {
        // The angles are compared byte by byte, so equal bits reuse the stored axis. At worst a
        // difference such as 0 against -0 costs one needless rebuild.
        MATRIX4 view;
        view.SetRotation(m_camera_rotation);
        m_aim_view_known = true;
        m_aim_view_angles = m_camera_rotation;
        m_aim_view_forward = view.GetRow(2);
    }
    const VECTOR3 point = GetEyePosition() + m_aim_view_forward * kAimPointDistance;
    // A dead, sprinting or hit-playing body gets no aim point at all. Otherwise the point is fixed
    // 32 units ahead of the eyes, whatever the crosshair rests on.
    const bool dead = m_actor && m_actor->IsDead();
    if (dead || IsSprinting() || IsPlayingHit()) AimTo(nullptr, nullptr);
    else AimTo(&point, nullptr);
}

// ---- The object under the crosshair

BaseObject* csControllerActorPlayer::GetAimedObject() const
{
    // The aim is held as an id and looked up on each call, so callers must be ready for null and
    // should ask again rather than keep the pointer across frames.
    World* world = World::GetWorld();
    return world && m_aimed_object_id != kNoObject ? world->GetObjectByID(m_aimed_object_id) : nullptr;
}

bool csControllerActorPlayer::GetScreenAim(VECTOR3& origin, VECTOR3& direction)
{
    if (!m_camera_screen_aim) return false;
    const VECTOR3 shoot = m_camera_screen_aim->GetShootDirection();
    // A zero direction cannot be normalized, so it is refused here. Both outputs are written only
    // when the result is true.
    if (mtLengthSq(shoot) == 0.0f) return false;
    origin = m_camera_screen_aim->GetShootPosition();
    direction = Normalize(shoot);
    return true;
}

bool csControllerActorPlayer::GetAimedObjectPos(VECTOR3& position, bool& auto_aim)
{
    // The caught point is a stored place: it answers while the aim holds an object id (the range's
    // paper is hit at the point the aim ray caught, not along the bare screen ray).
    if (m_aimed_object_id == kNoObject) return false;
    position = m_aimed_actor_pos;
    auto_aim = m_aimed_was_last_auto_aim;
    return true;
}

BaseActor* csControllerActorPlayer::GetAimedActor() const
{
    BaseObject* object = GetAimedObject();
    // Birds, targets and other aimed things give null here even while GetAimedObject returns them.
    return object && IsActorType(object->GetType()) ? dynamic_cast<BaseActor*>(object) : nullptr;
}

// Caches hostility toward teams 0 to 31 as one bit per team, so a hostile team 3 sets the value 8.
// It is rebuilt when the player's team changes or the known flag is down, so anything that changes
// what AreTeamsHostile answers must lower that flag. m_actor must not be null.
uint32_t csControllerActorPlayer::HostileTeamsBelow32()
{
    const uint32_t own = m_actor->GetTeamID();
    if (!m_hostile_teams_known || own != m_hostile_teams_of) {
        m_hostile_teams = 0;
        // The loop stops at 32 because the mask has 32 bits and a shift by 32 or more would be
        // undefined.
        for (uint32_t other = 0; other < 32; ++other)
            if (AreTeamsHostile(own, other)) m_hostile_teams |= 1u << other;
        m_hostile_teams_of = own;
        m_hostile_teams_known = true;
    }
    return m_hostile_teams;
}

// Walks the whole world list and offers each living, shown, hostile actor or animal to the choice.
// The cheap tests on type, state and team come before the geometry, as this runs over every object
// in the world.
BaseObject* csControllerActorPlayer::PickAimAssistActor(const VECTOR3& origin, const VECTOR3& direction,
                                                        float max_distance, float fov, float threshold)
{
    World* world = World::GetWorld();
    if (!world || !m_actor) return nullptr;
    AimAssistChoice choice{origin, direction, max_distance, fov, threshold};
    BaseObject* winner = nullptr;
    const uint32_t own = m_actor->GetTeamID();
    const uint32_t hostile = HostileTeamsBelow32();
    const auto& list = world->GetObjectList();
    BaseObject* const* objects = list.GetData();
    const int32_t count = list.GetCount();
    for (int32_t i = 0; i < count; ++i) {
        BaseObject* object = objects[i];
        if (!object || object == m_actor) continue;
        const uint32_t type = object->GetType();
        // Objects of these types are made as actors and animals (the object factory's types).
        if (!IsActorType(type)) continue;
        auto* actor = static_cast<BaseActor*>(object);
        if (actor->IsDead() || actor->IsHidden()) continue;
        const uint32_t team = actor->GetTeamID();
        // Teams past the mask's range ask AreTeamsHostile directly. The range check has to come
        // first, because it guards the shift.
        if (team < 32 ? ((hostile >> team) & 1u) == 0 : !AreTeamsHostile(own, team)) continue;
        float height = 0.0f;
        if (type == OT_ACTOR) {
            height = static_cast<Actor*>(actor)->GetHeight();
        } else {
            const BOUNDING_VOLUME* box = actor->GetBoundingVolume();
            // An animal without a bounding volume counts as a bare point, so the aim must pass
            // closer to its centre to score.
            height = box ? box->max.y - box->min.y : 0.0f;
        }
        // Half the height is taken off the miss in whichever direction it lies, so the candidate
        // behaves like a sphere around its centre.
        if (choice.Offer(actor->GetCenterPosition(), height * 0.5f)) winner = object;
    }
    return winner;
}

// Among the winner's bones it finds the one nearest the aim direction that lies inside the cone
// and can be seen from the origin. False means no bone passed, and UpdateAimedActor then drops the
// winner.
bool csControllerActorPlayer::FindAimAssistBone(BaseObject& winner, const VECTOR3& origin, const VECTOR3& direction,
                                                float cone_angle)
{
    auto* actor = dynamic_cast<BaseActor*>(&winner);
    asActorAnimationMixer* mixer = actor ? actor->GetAnimationMixer() : nullptr;
    asAbstractAnimableObject* animable = mixer ? mixer->GetAnimableObject() : nullptr;
    asBaseAnimableObject* pose = animable ? animable->GetBaseAnimableObject() : nullptr;
    if (!pose) return true;  // nothing to pick a bone on: the winner is taken as it is
    PhyWorld* physics = PhyWorld::GetExisting();
    // A larger cosine means a smaller angle, so starting from the cone's cosine makes the cone the
    // first limit to beat. For a cone of 0.1 radians a bone needs a cosine above about 0.995.
    float bestCos = std::cos(cone_angle);
    bool found = false;
    VECTOR3 best(0.0f, 0.0f, 0.0f), previous(0.0f, 0.0f, 0.0f);
    bool hadPrevious = false;
    for (int32_t i = 0; i < pose->GetNodeCountOfPose(); ++i) {
        const VECTOR3 bone = pose->GetAbsoluteMatrix(i).GetTranslation();
        const VECTOR3 toBone = bone - origin;
        const float length = mtLength(toBone);
        if (length <= 0.0f) continue;
        const float cosine = mtDot(toBone, direction) / length;
        // The angle test precedes the ray cast, so rays are spent only on bones that would improve
        // the choice.
        if (cosine <= bestCos) continue;
        if (!physics) continue;
        PhyRaycastInput ray(origin, origin + toBone * kBoneRayReach, kBoneRayFilter, false, m_actor);
        PhyRaycastOutput hit;
        physics->WorldRayCast(ray, hit);
        // The first thing hit must be the winner itself. A wall or another body in front rules the
        // bone out.
        if (!hit.hit || hit.collidable != dynamic_cast<CollidableObject*>(&winner)) continue;
        if (found) {
            // The bone being replaced is remembered, so that the final point can be spread between
            // the last two choices.
            previous = best;
            hadPrevious = true;
        }
        best = bone;
        bestCos = cosine;
        found = true;
    }
    if (!found) return false;
    m_aimed_actor_pos = best;
    // The point slides from the best bone toward the one it replaced by a random share: a draw of
    // 0.25 puts it a quarter of the way. If only one bone was ever accepted, its exact position
    // stays.
    if (hadPrevious) m_aimed_actor_pos += (previous - best) * g_global_rnd.UnitRand();
    return true;
}

bool csControllerActorPlayer::FindClosestVisibleBone(BaseActor* actor, const VECTOR3& from, const VECTOR3& near,
                                                     VECTOR3& out)
{
    if (!actor) return false;
    // The centre is written first as a fallback, so with a non-null actor the output is usable
    // even when the result is false.
    out = actor->GetCenterPosition();
    asActorAnimationMixer* mixer = actor->GetAnimationMixer();
    asAbstractAnimableObject* animable = mixer ? mixer->GetAnimableObject() : nullptr;
    asBaseAnimableObject* pose = animable ? animable->GetBaseAnimableObject() : nullptr;
    PhyWorld* physics = PhyWorld::GetExisting();
    if (!pose || !physics) return false;
    bool found = false;
    float nearest = 0.0f;
    for (const uint32_t bone_crc : {actor->getStickyBone1Crc(), actor->getStickyBone2Crc()}) {
        VECTOR3 bone;
        if (!pose->GetAffineParts(bone_crc, &bone, nullptr)) continue;
        // Past the player's own body: the ray usually starts at the player's eye.
        PhyRaycastInput ray(from, bone, kBoneRayFilter, false, m_actor);
        PhyRaycastOutput hit;
        physics->WorldRayCast(ray, hit);
        if (!hit.hit || hit.collidable != dynamic_cast<CollidableObject*>(actor)) continue;
        // Nearness is measured to the given reference point, not to the start of the ray. On equal
        // distances the first bone stays.
        const float distance = mtLength(bone - near);
        if (found && distance >= nearest) continue;
        out = bone;
        nearest = distance;
        found = true;
    }
    return found;
}

// Rebuilds the aim in a fixed order: what the centre ray hits, then aim assistance if that gave
// nothing, then a friendly object as a last resort. max_distance limits assistance only, not the
// ray, and cone_angle is used only for picking a bone.
void csControllerActorPlayer::UpdateAimedActor(float max_distance, float cone_angle)
{
    if (!m_actor) return;
    m_last_aim_update_time = WorldTime();
    // The old result is cleared before any of the early returns below, so none of them can leave
    // the previous object aimed at.
    m_aimed_object_id = kNoObject;
    m_aimed_actor_rb_index = -1;
    m_aimed_was_last_auto_aim = false;

    const VECTOR3 origin = m_camera_screen_aim->GetShootPosition();
    VECTOR3 direction = m_camera_screen_aim->GetShootDirection();
    const float length = mtLength(direction);
    if (!(length > 0.0f)) return;
    direction = direction * (1.0f / length);

    BaseObject* friendly = nullptr;
    bool hitSomething = false;
    if (PhyWorld* physics = PhyWorld::GetExisting()) {
        PhyRaycastInput& ray = m_aim_ray;
        ray.SetRay(origin - direction * kAimRayBack, origin + direction * kAimRayLength);
        ray.SetFilter(kAimRayFilter, false, m_actor);
        PhyRaycastOutput hit;
        physics->WorldRayCast(ray, hit);
        BaseObject* object = hit.hit ? hit.collidable : nullptr;
        if (object) {
            const uint32_t type = object->GetType();
            if (IsAimableType(type)) {
                // A dead, hidden or destroyed object under the crosshair leaves the id empty,
                // which lets assistance look for another one.
                if (IsAimableNow(*object)) {
                    m_aimed_object_id = object->GetID();
                    m_aimed_actor_pos = hit.GetHitPosition(ray);
                    m_aimed_actor_rb_index = hit.bodyIndex;
                }
            } else if ((type == OT_WEAPON || type == OT_WSRECHARGE_STATION || type == OT_HEALTH_PACK) &&
                       tvk::ControllerInventoryLink::Get().GetItemPickType(*object) == kPickTypeNotAimed) {
                m_aimed_object_id = kNoObject;
                // Leaving here skips assistance and the crosshair update too, so the crosshair
                // keeps its earlier status.
                return;
            } else {
                if (object->GetAimTo()) {
                    m_aimed_object_id = object->GetID();
                    m_aimed_actor_pos = hit.GetHitPosition(ray);
                    m_aimed_actor_rb_index = hit.bodyIndex;
                }
                // A friendly object is only remembered here. It does not count as a hit, so
                // assistance may still find an enemy first.
                if (object->GetIsFriendly()) friendly = object;
            }
            hitSomething = m_aimed_object_id != kNoObject;
        }
    }

    ControllerWeapon* weapon = GetActiveWeapon();
    // Assistance works only in single player, with the option on, while the weapon is not aiming
    // and the centre ray found nothing to aim at.
    const bool assist = !SessionManager::IsMultiplayer() && tvk::GuiHost::Get().IsAutoAimEnabled() &&
                        !(weapon && weapon->IsAiming()) && !hitSomething;
    if (assist) {
        float threshold = weapon ? weapon->GetAutoAimDistance() : kAssistThreshold;
        // On the level with index 1 the fixed threshold replaces the weapon's own as well as the
        // default.
        if (tvk::GuiHost::Get().GetCurrentLevelIndex() == 1) threshold = kAssistThresholdFirstLevel;
        EffectManager* effects = EffectManager::GetExisting();
        const float fov = effects ? effects->GetLastFov() : EffectManager::kDefaultFov;
        if (BaseObject* winner = PickAimAssistActor(origin, direction, max_distance, fov, threshold)) {
            BaseObject& object = *winner;
            // The id is set only after a bone is found, so this return leaves nothing aimed at and
            // does not touch the crosshair.
            if (object.GetType() != OT_TARGET && !FindAimAssistBone(object, origin, direction, cone_angle)) return;
            m_aimed_object_id = object.GetID();
            m_aimed_was_last_auto_aim = true;
        }
    }

    BaseObject* aimed = GetAimedObject();
    if (aimed && IsAimableType(aimed->GetType())) aimed->OnEvent("OnAimed", m_actor);
    // The friendly object is used only when both the ray and assistance came up empty. It becomes
    // the aimed object, so that the crosshair can show it.
    if (!aimed && friendly) {
        m_aimed_object_id = friendly->GetID();
        aimed = friendly;
    }
    UpdateCrosshairStatus(aimed);
}

void csControllerActorPlayer::UpdateCrosshairStatus(BaseObject* aimed)
{
    World* world = World::GetWorld();
    if (!world || !IsLocalPlayer()) return;
    if (!aimed) {
        world->SetCrossHairStatus(kCrosshairNeutral);
        return;
    }
    if (IsActorType(aimed->GetType())) {
        // In multiplayer the status is left unchanged for an aimed actor.
        if (SessionManager::IsMultiplayer()) return;
        auto* actor = dynamic_cast<BaseActor*>(aimed);
        const bool hostile = actor && m_actor && AreTeamsHostile(m_actor->GetTeamID(), actor->GetTeamID());
        world->SetCrossHairStatus(hostile ? kCrosshairNeutral : kCrosshairFriendly);
        return;
    }
    world->SetCrossHairStatus(aimed->GetIsFriendly() ? kCrosshairFriendly : kCrosshairNeutral);
}

// ---- The locked enemy

void csControllerActorPlayer::SetLockedEnemyID(uint32_t id)
{
    // The short delay applies only when a lock was already held. A first lock keeps whatever time
    // the timer has left.
    if (m_locked_enemy_id != kNoObject) m_esr_sound_timer = kESRSoundAfterSwitch;
    m_locked_enemy_id = id;
    m_locked_actor_info_visible = false;
}

DestroyableObject* csControllerActorPlayer::GetLockedEnemy() const
{
    World* world = World::GetWorld();
    if (!world || m_locked_enemy_id == kNoObject) return nullptr;
    return dynamic_cast<DestroyableObject*>(world->GetObjectByID(m_locked_enemy_id));
}

BaseActor* csControllerActorPlayer::GetLockedActor() const
{
    DestroyableObject* enemy = GetLockedEnemy();
    return enemy && IsActorType(enemy->GetType()) ? dynamic_cast<BaseActor*>(enemy) : nullptr;
}

void csControllerActorPlayer::UpdateLockedEnemy(float dt)
{
    DestroyableObject* enemy = GetLockedEnemy();
    ControllerWeapon* weapon = enemy && m_actor ? GetActiveWeapon() : nullptr;
    // The weapon is fetched only when both an enemy and the player's actor exist, so this one test
    // covers all three being present.
    if (!weapon) return;
    const float range = weapon->GetESRDistance();
    // A weapon whose range is not above 0 gives no warnings. Within range the timer stands still,
    // as it counts down only past this line.
    if (!(range > 0.0f) || mtLength(enemy->GetPosition() - m_position) <= range) return;
    m_esr_sound_timer -= dt;
    ActorProperties* properties = Properties();
    const float sinceShot = weapon->GetLastShotTimer();
    // A shot 0.1 seconds ago plays the shooting line at once and restarts the 7 seconds. At 0.3
    // seconds the window is over, and only the timer can trigger the aiming line.
    if (sinceShot >= 0.0f && sinceShot <= kESRShotWindow && properties && !properties->IsPlayingESRSound()) {
        properties->PlayESRSound(ESRSC_FAR_SHOOT);
        m_esr_sound_timer = kESRSoundInterval;
    } else if (m_esr_sound_timer < 0.0f) {
        m_esr_sound_timer = kESRSoundInterval;
        if (properties) properties->PlayESRSound(ESRSC_FAR_AIM);
    }
}

// ---- The shot

bool csControllerActorPlayer::CanShoot() { return GetActiveWeapon() != nullptr; }

bool csControllerActorPlayer::Shoot(float accuracy, bool barrel1, CollidableObject* target, int32_t part,
                                    VECTOR3* origin, VECTOR3* direction)
{
    // The refusal comes before the base class is called, so during the bullet camera or
    // third-person combat no shot is fired and no trigger is checked.
    if (m_bullet_camera_active || IsThirdPersonCombatActive()) return false;
    const bool result = csControllerActor::Shoot(accuracy, barrel1, target, part, origin, direction);
    ShotTrigger::CheckWeaponShootAll(m_actor);
    // LockAtAnimal reads this flag on its next run, to drop a target that is no longer near the
    // aim, and then clears it.
    if (m_animal_lock_active && m_locked_animal_id != kNoObject) m_shot_during_animal_lock = true;
    if (m_bullet_camera_enabled) StartBulletCamera();
    return result;
}

// ---- The lock-target switch

void csControllerActorPlayer::SwitchLockTarget()
{
    // Ctrl is read from the keyboard itself, whatever the bindings say.
    ControllerWeapon* weapon = GetActiveWeapon();
    if (!weapon || !weapon->IsInModeType(kLockMode)) return;
    const InputInterface* input = tvk::GuiHost::Get().GetInputInterface();
    // The key indices are looked up once, the first time this line is reached, and kept for later
    // calls.
    static const int32_t left_ctrl = InputInterface::GetKeyIndex("LeftCtrl");
    static const int32_t right_ctrl = InputInterface::GetKeyIndex("RightCtrl");
    if (!input || !(input->IsKeyPressed(0, left_ctrl) || input->IsKeyPressed(0, right_ctrl))) return;
    // Right alone gives 1 and left alone gives -1. Both together cancel to 0, and 0 is still
    // passed on to the weapon.
    const float direction = (IsActionHeld(PlayerAction::StrafeRight) ? 1.0f : 0.0f) - (IsActionHeld(PlayerAction::StrafeLeft) ? 1.0f : 0.0f);
    weapon->ChangeLockedTarget(direction, 0.0f);
}
