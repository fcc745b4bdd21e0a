// The pellets of one shot: taken from the bullet template's pool, aimed, numbered with the shot,
// and started at the muzzle unless the muzzle is inside a wall.
#include "actors/Actor.h"
#include "anim/asAbstractAnimableObject.h"
#include "anim/asActorAnimationMixer.h"
#include "anim/asAnimationMixer.h"
#include "controllers/ControllerActorPlayer.h"
#include "foundation/CRC32.h"
#include "foundation/SessionManager.h"
#include "foundation/math/Matrix4.h"
#include "physics/PhyRaycast.h"
#include "physics/PhyWorld.h"
#include "scene/Camera.h"
#include "weapons/WeaponGameHost.h"
#include "weapons/wsBullet.h"
#include "weapons/wsBulletTemplate.h"
#include "weapons/wsWeapon.h"
#include "world/World.h"

namespace {

// The bullet kind of a thrown grenade.
constexpr uint32_t kThrownBullet = 1;
// The upgrade bit that multiplies a barrel's bullet damage.
constexpr uint32_t kDamageUpgrade = 0x4;
// Ray filters of the muzzle test: ballistic and other bullets.
constexpr uint32_t kBallisticRayFilter = 16;
constexpr uint32_t kBulletRayFilter = 8;
// The game whose shots always fly at full accuracy.
constexpr int32_t kFullAccuracyGame = 1;
// The accuracy of pellets beyond the accurate count: they fly straight.
constexpr float kStraight = 1.0f;

}  // namespace

bool wsWeapon::FindEmitNode(uint32_t node, VECTOR3& position)
{
    // The mixer that plays (first person, or the owner's body) first, then the weapon's own model,
    // which always carries its muzzle.
    for (asAnimationMixer* mixer : {GetAnimationMixer(), wsItem::GetAnimationMixer()}) {
        asAbstractAnimableObject* animable = mixer ? mixer->GetAnimableObject() : nullptr;
        if (animable && animable->GetAffineParts(node, &position, nullptr)) return true;
    }
    return false;
}

bool wsWeapon::IsMuzzleInWall(const VECTOR3& muzzle, bool ballistic)
{
    Actor* actor = GetOwnerActor();
    Camera* camera = actor ? actor->GetCamera() : nullptr;
    PhyWorld* physics = PhyWorld::GetExisting();
    if (!camera || !physics) return false;
    PhyRaycastInput ray(camera->GetPosition(), muzzle, ballistic ? kBallisticRayFilter : kBulletRayFilter, false,
                        actor);
    PhyRaycastOutput out;
    physics->WorldRayCast(ray, out);
    return out.hit;
}

wsBullet* wsWeapon::EmitBullet(wsBulletTemplate* bullet_template, float spread, WeaponData* data,
                               const VECTOR3* origin, const VECTOR3* direction, bool advanceNow)
{
    if (!bullet_template) return nullptr;
    const int32_t pellets = data ? data->emit_bullet_count : 1;
    const char* node_name = data && !data->emit_node_name.empty() ? data->emit_node_name.c_str() : nullptr;
    const bool local = IsOwnerLocalPlayer();
    if (spread == -1.0f) {
        float distance = 1.0f;
        Actor* actor = GetOwnerActor();
        if (!SessionManager::IsMultiplayer() && !local && actor) {
            auto* mixer = dynamic_cast<asActorAnimationMixer*>(actor->GetAnimationMixer());
            VECTOR3 start, point;
            if (mixer && mixer->GetAimVectors(start, point)) distance = mtLength(point - start);
        }
        spread = GetActualAccuracy(distance);
        if (tvk::WeaponGameHost::Get().GetGameNameID() == kFullAccuracyGame) spread = 1.0f;
    }
    const int32_t accurate = GetAccuratePelletCount(pellets, local);
    BaseObject* shooter = GetOwnerActor() ? static_cast<BaseObject*>(GetOwnerActor()) : GetOwner();
    const uint32_t node = node_name ? CalcStringCRC32(node_name) : 0;
    World* world = BaseObject::GetWorld();
    wsBullet* last = nullptr;
    // A player's controller keeps the bullets it fires for its bullet camera.
    Actor* ownerActor = GetOwnerActor();
    auto* player = ownerActor ? dynamic_cast<csControllerActorPlayer*>(ownerActor->GetControllerActor()) : nullptr;
    for (int32_t i = 0; i < pellets; ++i) {
        wsBullet* bullet = bullet_template->CreateBullet(shooter, MATRIX4::IdentityMatrix, data ? data->bullet_damage : -1.0f);
        if (!bullet) continue;
        // The report of where the pellet ended comes back to this weapon, whatever the shooter
        // holds by then.
        bullet->SetFiringWeapon(this);
        if (data && (data->upgrade_flags & kDamageUpgrade)) bullet->SetDamage(bullet->GetDamage() * data->damage_multiplier);
        bullet->UpdateEmitMatrix(i < accurate ? spread : kStraight, origin, direction, i, pellets);
        bullet->SetShotID(m_shot_counter);
        VECTOR3 muzzle;
        if (!SessionManager::IsMultiplayer() && bullet->GetBulletType() != kThrownBullet && node && FindEmitNode(node, muzzle)) {
            const bool tested = local && !m_mounted;
            if (!tested || !IsMuzzleInWall(muzzle, bullet->IsBallistic())) bullet->SetPosition(muzzle);
        }
        if (bullet->GetBulletType() == kThrownBullet && m_grenade_bind_time != 0.0f && m_grenade_bind_pin) {
            bullet->SetBindTime(m_grenade_bind_time);
            bullet->BindTo(m_grenade_bind_pin);
        }
        if (player) player->SetLastBullet(bullet);
        if (advanceNow && world) bullet->AdvanceTime(world->GetTimeDelta());
        last = bullet;
    }
    return last;
}
