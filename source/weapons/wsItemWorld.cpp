// wsItem: an item's life in the world: becoming a pickup, being dropped, falling with bounces,
// turning to the ground, the floating display of autorotating items, the multiplayer life time
// and coming back after a saved game is loaded.
//
// Falling is the item's own simulation (a ray a frame), not a physics body: items are many and
// must come to rest exactly where the ground is.
#include <cmath>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "actors/Actor.h"
#include "anim/asAbstractAnimableObject.h"
#include "anim/asAnimationMixer.h"
#include "base/Log.h"
#include "foundation/CRC32.h"
#include "foundation/SessionManager.h"
#include "foundation/math/QuatFunctions.h"
#include "materials/RenderableObject.h"
#include "objects/ObjectTypes.h"
#include "particles/Emitter.h"
#include "physics/PhyRaycast.h"
#include "physics/PhyWorld.h"
#include "weapons/wsItem.h"
#include "weapons/wsItemTemplate.h"
#include "world/World.h"

namespace item_world {
namespace {

constexpr VECTOR3 kUp(0.0f, 1.0f, 0.0f);
// Angles read back from a matrix carry rounding: closer than this they are the target.
constexpr float kAngleReached = 1e-4f;
constexpr float kSameAxis = 0.001f;

// `from` moved towards `to` by at most `step`; `to` once within the step.
float StepTowards(float from, float to, float step)
{
    if (std::fabs(to - from) <= step) return to;
    return from < to ? from + step : from - step;
}

// The z angle's turn. From a negative angle the turn takes the target at once unless the target
// lies more than a step above, which it climbs a step at a time.
float StepRoll(float from, float to, float step)
{
    if (from >= 0.0f) return StepTowards(from, to, step);
    return to - from > step ? from + step : to;
}

// Bit for bit: a written position, matrix or box that differs in any bit is a change. They are
// floats without padding, so no byte is left undefined.
static_assert(sizeof(VECTOR3) == 3 * sizeof(float) && sizeof(MATRIX4) == 16 * sizeof(float) &&
              sizeof(BOUNDING_VOLUME) == 2 * sizeof(VECTOR3));
template <class T>
bool SameBits(const T& a, const T& b)
{
    static_assert(std::is_trivially_copyable_v<T>);
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

bool SameAxis(const VECTOR3& a, const VECTOR3& b)
{
    return std::fabs(a.x - b.x) <= kSameAxis && std::fabs(a.y - b.y) <= kSameAxis && std::fabs(a.z - b.z) <= kSameAxis;
}

// The node's place in the mesh, zero without the node.
VECTOR3 PinPosition(asAbstractAnimableObject* animable)
{
    VECTOR3 pin(0.0f, 0.0f, 0.0f);
    if (animable && !animable->GetAffineParts(CalcStringCRC32("pin_point"), &pin, nullptr)) pin = VECTOR3(0.0f, 0.0f, 0.0f);
    return pin;
}

}  // namespace
}  // namespace item_world

// ---- Becoming a pickup ---------------------------------------------------------------------------

void wsItem::SwitchToItem(const VECTOR3& position, const QUAT& rotation, const VECTOR3& velocity, Actor* actor)
{
    if (!m_mesh) return;
    if (SessionManager::IsMultiplayer() && actor && actor->GetType() == OT_ACTOR) {
        // Dropped by someone: it expires (spawned items, life time -1, never do).
        SetItemFlag(FLAG_FP_ITEM, true);
        m_life_time = 0.0f;
    }
    SetItemFlag(FLAG_GROUND_SOUND_PLAYED, false);
    SetItemFlag(FLAG_IS_ITEM, true);
    m_spawn_hold_off = kSpawnHoldOff;
    SetOwner(nullptr);
    if (!m_mixer) {
        m_mixer = std::make_unique<asAnimationMixer>();
        m_mixer->SetOwner(this);
    }
    m_mixer->SetMesh(m_mesh);
    OnEvent("OnSpawn", this);
    if (SessionManager::IsClient()) return;

    m_mixer->SetRootMatrix(MATRIX4::IdentityMatrix);
    m_mixer->AdvanceTime(0.0f);
    const VECTOR3 pin = item_world::PinPosition(m_mixer->GetAnimableObject());
    MATRIX4 matrix;
    mtMatrixFromAffineParts(matrix, position - pin, rotation);
    SetCurrentMatrix(matrix);
    m_mixer->SetRootMatrix(matrix);
    m_mixer->AdvanceTime(0.0f);

    World* world = World::GetWorld();
    if (world) {
        world->AddObjectToWorld(this, false);
        world->RegisterObjectToAdvanceTime(this);
    }
    SetItemFlag(FLAG_FALLING, true);
    m_velocity = velocity;

    const VECTOR3 from = GetPosition();
    PhyRaycastInput ray(from, from - VECTOR3(0.0f, kGroundProbe, 0.0f), kFallRayFilter, false, actor);
    PhyRaycastOutput hit;
    if (PhyWorld* physics = PhyWorld::GetExisting()) physics->WorldRayCast(ray, hit);
    if (hit.hit) m_ground_normal = hit.normal;

    // The spawner names itself again after this (SetPickUpItemCb).
    HoldSpawner(m_item_spawner, m_item_spawner_handle, nullptr);
    HoldSpawner(m_custom_spawner, m_custom_spawner_handle, nullptr);
    if (GetID() == NO_ID) GenerateID();
    if (m_spawn_particle_path) {
        ReleaseEmitterSlot(m_spawn_emitter);
        m_spawn_emitter = Emitter::CreateParticleEngine(m_spawn_particle_path.get(), RaisedMatrix());
    }
}

void wsItem::DropFPItem(const VECTOR3& position, const QUAT& rotation, const VECTOR3& velocity, Actor* actor)
{
    MATRIX4 matrix;
    mtMatrixFromAffineParts(matrix, position, rotation);
    SetCurrentMatrix(matrix);
    // The hands' mixer stays with the hands: the item gets one of its own.
    m_mixer = std::make_unique<asAnimationMixer>();
    m_mixer->SetOwner(this);
    m_mixer->SetRootMatrix(matrix);
    SetItemFlag(FLAG_FP_ITEM | FLAG_FALL_ENABLED, true);
    SwitchToItem(position, rotation, velocity, actor);
    StartReleaseFPResources();
    World* world = World::GetWorld();
    if (world && std::string_view(world->GetSceneFileName()) == kDropVanishScene) discard(true);
}

wsItem* wsItem::CreateCopyItem(const VECTOR3& position, const QUAT& rotation, const VECTOR3& velocity, Actor* actor,
                               bool network)
{
    wsItem* copy = m_template ? m_template->CreateItem(actor, network) : nullptr;
    if (copy) copy->SwitchToItem(position, rotation, velocity, actor);
    return copy;
}

void wsItem::SpawnAfterLoadState()
{
    if (!m_template) return;
    ParseXMLElement(m_template->GetXML());
    SetItemFlag(FLAG_IS_ITEM, true);
    if (World* world = World::GetWorld()) {
        world->AddObjectToWorld(this, false);
        world->RegisterObjectToAdvanceTime(this);
    }
    if (GetID() == NO_ID) GenerateID();
    SetCurrentMatrix(GetCurrentMatrix());
    if (m_mesh && m_mixer) {
        m_mixer->SetMesh(m_mesh);
        m_mixer->SetRootMatrix(GetCurrentMatrix());
        m_mixer->AdvanceTime(0.0f);
        CountBoundingVolume();
    }
}

// ---- The frame -----------------------------------------------------------------------------------

void wsItem::AdvanceLying(float dt)
{
    asAbstractAnimableObject* animable = m_mixer ? m_mixer->GetAnimableObject() : nullptr;
    if (animable) {
        if (SessionManager::IsAuthority()) {
            Fall(dt);
        } else {
            m_mixer->SetRootMatrix(GetCurrentMatrix());
            m_mixer->AdvanceTime(dt);
        }
    }
    CountBoundingVolume();
}

void wsItem::Fall(float dt)
{
    bool moved = HasItemFlag(FLAG_FIRST_UPDATE);
    World* world = World::GetWorld();
    if (ControllableObject* player = world ? world->GetLocalPlayer() : nullptr) moved = Pull(dt, *player) || moved;

    asAbstractAnimableObject* animable = m_mixer ? m_mixer->GetAnimableObject() : nullptr;
    if (HasItemFlag(FLAG_FALL_ENABLED) && animable) {
        moved = HasItemFlag(FLAG_FALLING) || HasItemFlag(FLAG_FIRST_UPDATE);
        if (GetY() < kLowestY) {
            // Out of the level: nothing below will ever stop it.
            if (world) world->AddToResetBin(this);
            return;
        }
        const VECTOR3 position = HasItemFlag(FLAG_FALLING) ? FallStep(dt, GetPosition()) : GetPosition();
        if (AlignToGround(dt)) moved = true;
        // At rest the write would file the item where it is filed: it is left out.
        if (!item_world::SameBits(position, GetPosition()) || !LiesAsFiled()) SetPosition(position);
    }
    UpdateMatrix(moved, dt);
    SetItemFlag(FLAG_FIRST_UPDATE, false);
}

VECTOR3 wsItem::FallStep(float dt, const VECTOR3& position)
{
    m_velocity.y -= kGravity * dt;
    VECTOR3 next = position + m_velocity * dt;
    PhyRaycastInput ray(position + VECTOR3(0.0f, kFallRayLift, 0.0f), next, kFallRayFilter, true, GetOwnerActor());
    PhyRaycastOutput hit;
    if (PhyWorld* physics = PhyWorld::GetExisting()) physics->WorldRayCast(ray, hit);
    if (!hit.hit) return next;

    m_ground_normal = hit.normal;
    next = hit.GetHitPosition(ray);
    const bool on_mesh = hit.collidable && hit.collidable->GetType() == OT_MESH;
    if ((on_mesh && mtDot(hit.normal, item_world::kUp) > kFlatGround) || hit.fraction < kNearHit) {
        SetItemFlag(FLAG_FALLING, false);
        LOG("item \"%s\": at rest at %.4f %.4f %.4f", GetItemName() ? GetItemName() : "", double(next.x), double(next.y),
            double(next.z));
    }
    if (on_mesh && !HasItemFlag(FLAG_GROUND_SOUND_PLAYED)) {
        SetItemFlag(FLAG_GROUND_SOUND_PLAYED, true);
        PlayGroundCollideSound(next);
    }
    const VECTOR3& n = hit.normal;
    m_velocity = (m_velocity - n * (2.0f * mtDot(m_velocity, n))) * kBounceKeep;
    if (mtLength(m_velocity) <= kRestSpeed) m_velocity = VECTOR3(0.0f, 0.0f, 0.0f);
    return next;
}

bool wsItem::TurnedAsChecked() const
{
    if (!m_ground_turn.valid || !item_world::SameBits(m_ground_turn.normal, m_ground_normal)) return false;
    const MATRIX4& matrix = GetCurrentMatrix();
    return item_world::SameBits(m_ground_turn.rows[0], matrix.GetXVector()) &&
           item_world::SameBits(m_ground_turn.rows[1], matrix.GetYVector()) &&
           item_world::SameBits(m_ground_turn.rows[2], matrix.GetZVector());
}

bool wsItem::AlignToGround(float dt)
{
    // Everything below reads only the normal and the matrix's turn rows.
    if (TurnedAsChecked()) return false;
    const MATRIX4& matrix = GetCurrentMatrix();
    const VECTOR3& n = m_ground_normal;
    const VECTOR3& d = matrix.GetZVector();
    VECTOR3 right;
    VECTOR3 forward;
    if (item_world::SameAxis(d, n)) {
        forward = Normalize(CrossProduct(matrix.GetXVector(), n));
        right = Normalize(CrossProduct(n, forward));
    } else {
        right = Normalize(CrossProduct(n, d));
        forward = Normalize(CrossProduct(right, n));
    }
    VECTOR3 target;
    MATRIX4(right, Normalize(n), forward, VECTOR3(0.0f, 0.0f, 0.0f)).GetRotation(target);
    VECTOR3 current;
    matrix.GetRotation(current);
    const bool x_off = std::fabs(current.x - target.x) > item_world::kAngleReached;
    const bool z_off = std::fabs(current.z - target.z) > item_world::kAngleReached;
    if (!x_off && !z_off) {
        m_ground_turn = {n, {matrix.GetXVector(), matrix.GetYVector(), matrix.GetZVector()}, true};
        return false;
    }
    const float x = item_world::StepTowards(current.x, target.x, kTurnSpeedX * dt);
    const float z = item_world::StepRoll(current.z, target.z, kTurnSpeedZ * dt);
    if (!getAutorotate()) SetRotation(VECTOR3(x, current.y, z));
    return true;
}

void wsItem::SetCurrentMatrix(const MATRIX4& matrix)
{
    ControllableObject::SetCurrentMatrix(matrix);
    // ClipObject re-files an object of the world by its box unless it avoids the clipper.
    m_filing.in_world = IsInWorld() && !GetAvoidClipper();
    m_filing.matrix = matrix;
    m_filing.box = *GetBoundingVolume();
}

bool wsItem::LiesAsFiled()
{
    if (!m_filing.in_world || !item_world::SameBits(m_filing.matrix, GetCurrentMatrix()) ||
        !item_world::SameBits(m_filing.box, *GetBoundingVolume()))
        return false;
    // A placement in the world backs the matrix up once (for the world's reset) unless the object
    // is made at run time or being reset; freed backups are made again.
    return HasMatrixBackup() || IsRuntime() || IsReseting();
}

MATRIX4 wsItem::RaisedMatrix() const
{
    MATRIX4 matrix = GetCurrentMatrix();
    if (getAutorotate()) matrix.SetTranslation(matrix.GetTranslation() + VECTOR3(0.0f, 1.0f, 0.0f));
    return matrix;
}

void wsItem::UpdateMatrix(bool moved, float dt)
{
    if (!moved && !getAutorotate()) return;
    MATRIX4 display = GetCurrentMatrix();
    VECTOR3 shown = GetPosition();
    if (getAutorotate()) {
        m_autorotate.x = kAutorotatePitch;
        m_autorotate.y += dt;
        if (m_autorotate.y > kFullTurn) m_autorotate.y -= kFullTurn;
        m_autorotate.z = GetType() == OT_HEALTH_PACK ? kHealthPackRoll : 0.0f;
        shown.y += GetType() == OT_WEAPON ? m_scale : 1.0f;
        display.SetTranslation(shown);
    }
    BOUNDING_VOLUME* box = GetBoundingVolume();
    box->min = shown;
    box->max = shown;
    MATRIX4 turned = GetCurrentMatrix();
    if (getAutorotate()) turned.SetRotation(m_autorotate);
    turned.SetTranslation(GetPosition());
    SetCurrentMatrix(turned);

    for (Emitter* emitter : {m_spawn_emitter, m_pull_emitter}) {
        if (!emitter || !emitter->IsActive()) continue;
        emitter->SetMatrix(display);
        emitter->UpdatePos();
    }
    if (!m_mixer) return;
    m_mixer->SetRootMatrix(display);
    m_mixer->AdvanceTime(dt);
    m_mixer->AfterAdvanceTime();
    asAbstractAnimableObject* animable = m_mixer->GetAnimableObject();
    if (m_scale == 1.0f || !animable) return;
    // Scaled about the item's own position, so that a bigger item still stands where it lies.
    const VECTOR3 at = GetPosition();
    MATRIX4 scale;
    scale.Set(VECTOR3(m_scale, 0.0f, 0.0f), VECTOR3(0.0f, m_scale, 0.0f), VECTOR3(0.0f, 0.0f, m_scale),
              at - at * m_scale);
    SimpleListDynamic<RenderableObject*, 4, 0> renderables;
    animable->GetRenderableObjects(renderables);
    for (RenderableObject* renderable : renderables)
        for (int32_t i = 0; i < renderable->GetMeshCount(); ++i)
            renderable->SetMeshMatrix(i, renderable->GetNoRemapMeshMatrix(i) * scale);
}

void wsItem::CountBoundingVolume()
{
    const VECTOR3 half(kBoxHalfSize, kBoxHalfSize, kBoxHalfSize);
    SetBoundingVolume(BOUNDING_VOLUME(GetPosition() - half, GetPosition() + half));
}
