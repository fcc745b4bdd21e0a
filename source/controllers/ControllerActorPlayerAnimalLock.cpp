// csControllerActorPlayer: the animal lock, which keeps the view turning toward one hostile bot
// (stepping to the next one on the left or right when asked) until none is left, and then frames
// what is near.
#include <algorithm>
#include <cmath>

#include "actors/Actor.h"
#include "actors/BaseActor.h"
#include "controllers/ControllerActorPlayer.h"
#include "controllers/ControllerBotLink.h"
#include "controllers/ControllerWeapon.h"
#include "controllers/PlayerCameraScreenAim.h"
#include "foundation/math/Angles.h"
#include "world/World.h"

namespace {

// After a shot the lock stays on its bot only while the bot is within this angle of the aim.
constexpr float kAnimalLockShotCone = 0.52f;
constexpr float kAnimalLockTurnRate = 7.0f;
// With no bot left the view frames the bots and the hunter-sense path near the player.
constexpr float kAnimalLockFrameRate = 5.0f;
constexpr float kAnimalLockFrameDistance = 50.0f;

// The angle between two ways; a way of no length is as far off as can be.
float AnimalLockAngle(const VECTOR3& a, const VECTOR3& b)
{
    const float lengths = mtLength(a) * mtLength(b);
    if (!(lengths > 0.0f)) return 3.14159265f;
    return std::acos(std::clamp(mtDot(a, b) / lengths, -1.0f, 1.0f));
}

}  // namespace

BaseActor* csControllerActorPlayer::GetLockedAnimal() const
{
    World* world = World::GetWorld();
    if (!world || m_locked_animal_id == kNoObject) return nullptr;
    return dynamic_cast<BaseActor*>(world->GetObjectByID(m_locked_animal_id));
}

bool csControllerActorPlayer::IsLockableAnimal(BaseActor& actor) const
{
    if (&actor == m_actor || actor.IsDead() || actor.IsHidden()) return false;
    AIBot* bot = actor.GetBot();
    tvk::ControllerBotLink& link = tvk::ControllerBotLink::Get();
    return bot && link.IsBotEnabled(*bot) && link.GetHostilityToPlayer(*bot) > 0;
}

BaseActor* csControllerActorPlayer::FindAnimalToLock(BaseActor* previous)
{
    World* world = World::GetWorld();
    if (!world) return nullptr;
    // The side to step to is judged against the way to the previous bot turned a quarter to the
    // right: the left lies on its non-positive side, the right on its non-negative one.
    VECTOR3 side(0.0f, 0.0f, 0.0f);
    const bool stepping = previous && m_animal_lock_mode != kAnimalLockKeep;
    if (stepping) {
        const VECTOR3 way = previous->GetPosition() - m_position;
        side = VECTOR3(way.z, 0.0f, -way.x);
    } else if (!previous) {
        m_animal_lock_mode = kAnimalLockKeep;
    }
    const VECTOR3 from = m_camera_screen_aim->GetShootPosition();
    const VECTOR3 aim = m_camera_screen_aim->GetShootDirection();
    BaseActor* best = nullptr;
    float bestAngle = 0.0f;
    const auto& list = world->GetObjectList();
    for (int32_t i = 0; i < list.GetCount(); ++i) {
        auto* actor = dynamic_cast<BaseActor*>(list.GetData()[i]);
        if (!actor || !IsLockableAnimal(*actor)) continue;
        if (stepping) {
            if (actor == previous) continue;
            const float s = mtDot(actor->GetPosition() - m_position, side);
            if (m_animal_lock_mode == kAnimalLockLeft ? s > 0.0f : s < 0.0f) continue;
        }
        const float angle = AnimalLockAngle(aim, actor->GetCenterPosition() - from);
        if (!best || angle < bestAngle) {
            best = actor;
            bestAngle = angle;
        }
    }
    return best;
}

void csControllerActorPlayer::LockAtAnimal()
{
    if (!m_actor) return;
    BaseActor* previous = GetLockedAnimal();
    BaseActor* locked = previous;
    bool keep = previous && IsLockableAnimal(*previous) && m_animal_lock_mode == kAnimalLockKeep;
    if (keep && m_shot_during_animal_lock) {
        const VECTOR3 way = previous->GetCenterPosition() - m_camera_screen_aim->GetShootPosition();
        keep = AnimalLockAngle(m_camera_screen_aim->GetShootDirection(), way) <= kAnimalLockShotCone;
    }
    if (!keep) {
        BaseActor* found = FindAnimalToLock(previous);
        if (found) locked = found;
        else if (m_animal_lock_mode == kAnimalLockKeep) locked = nullptr;
        // With nothing on the asked side the lock stays where it was.
        m_animal_lock_mode = kAnimalLockKeep;
        m_locked_animal_id = locked ? locked->GetID() : kNoObject;
    }

    if (locked) {
        const VECTOR3 way = locked->GetCenterPosition() - m_position;
        float angle = 0.0f;
        if (AutoframeAngle(way.x, way.z, mtLength(way), angle))
            startInterpolateYaw(mtWrapAnglePI(angle), kAnimalLockTurnRate, false, false, false);
    } else {
        m_animal_lock_active = false;
        if (m_human_actor) tvk::ControllerInventoryLink::Get().StopShootingGallery(*m_human_actor);
        Autoframe(kAnimalLockFrameRate, kAnimalLockFrameDistance, true, true, false);
    }
    m_shot_during_animal_lock = false;
}

void csControllerActorPlayer::UnLockAnimal() { m_locked_animal_id = kNoObject; }

void csControllerActorPlayer::DisableAnimalLock()
{
    m_interpolating_yaw = false;
    if (!m_animal_lock_active) return;
    UnLockAnimal();
    m_animal_lock_active = false;
    if (m_human_actor) tvk::ControllerInventoryLink::Get().StopShootingGallery(*m_human_actor);
}
