// MountedWeapon: life cycle, resources, the frame's order, damage and destruction.
#include "gameplay/objects/MountedWeapon.h"

#include <btBulletDynamicsCommon.h>
#include <new>

#include "actors/Actor.h"
#include "anim/asAbstractAnimableObject.h"
#include "anim/asAnimationDescriptor.h"
#include "anim/asAnimationMixer.h"
#include "foundation/CRC32.h"
#include "foundation/math/QuatFunctions.h"
#include "gameplay/objects/ObjectivesConsole.h"
#include "objects/ObjectTypes.h"
#include "particles/Emitter.h"
#include "physics/PhySystem.h"
#include "sound/Sound.h"
#include "sound/SoundController.h"
#include "weapons/wsBulletTemplate.h"
#include "weapons/wsItemTemplate.h"
#include "weapons/wsWeapon.h"
#include "weapons/wsWeaponTemplate.h"
#include "world/World.h"

namespace {

// The shot sound: a level sound of the effects category, heard from 20 to 200 units.
constexpr uint32_t kShotSoundLifetime = 2;
constexpr uint32_t kShotSoundCategory = 8;
constexpr float kShotSoundNear = 20.0f;
constexpr float kShotSoundFar = 200.0f;
constexpr float kShotSoundVolume = 100.0f;

}  // namespace

// The slot keeps a pointer to this gun, so it must be taken off a mixer before the gun goes away.
MountedWeapon::MountedWeapon() : m_resource_slot(this, &MountedWeapon::resourceUpdated)
{
    SetType(OT_MOUNTED_WEAPON);
    DeclareMountedProperties();
}

MountedWeapon::~MountedWeapon()
{
    // The slot comes off first, so that nothing the mixer does while it is torn down can call into
    // a gun that is being destroyed.
    if (m_mixer) m_mixer->removeUpdateSlot(&m_resource_slot);
    m_mixer.reset();
    m_shot_sound.reset();
    m_fp_weapon.reset();
}

BaseObject* MountedWeapon::createNew() { return new (std::nothrow) MountedWeapon(); }

// ---- Life cycle -----------------------------------------------------------------------------------

void MountedWeapon::Initialize()
{
    DestroyableObject::Initialize();
    if (World* world = GetWorld()) world->RegisterObjectToAdvanceTime(this);
    // Initialize can meet a mixer from an earlier run; its slot is removed before the new mixer
    // replaces and deletes it.
    if (m_mixer) m_mixer->removeUpdateSlot(&m_resource_slot);
    m_mixer = std::make_unique<asAnimationMixer>();
    m_user_mixer = nullptr;
    ClearUser();
    m_hidden = false;
    // Reads the weapon template's XML into the gun, so the assignments below have the last word on
    // the fields they set.
    InitFPWeapon();
    SetInteractionTime(0.0f);
    m_initial_rotation = GetRotation();
    mtMatrixToQuat(GetCurrentMatrix(), m_orientation);
    // This is the direction times 10 with no position added: a gun facing (0, 0, 1) gets (0, 0,
    // 10).
    m_aim_point = GetDirection() * 10.0f;
    m_last_visibility_check = 0.0f;
    m_spline_speed = 10.0f;
    World* world = GetWorld();
    // The local player is the default target, or none without a world. That alone does not make
    // the gun fire, since AdvanceTime also wants an AI user or scripted shooting.
    scSetAttackTarget(world ? world->GetLocalPlayer() : nullptr);
    m_shooting_enabled = true;
    m_aim_clamped = false;
    m_spline_mode = SAM_BOTH_DIR;
    m_spline_restart = false;
    m_spline_forward = true;
    m_spline_repeats = 0;
    m_only_visible = true;
    // -1 marks an empty place, the same value scLoadSpecialAnim returns when it cannot load.
    for (int32_t& anim : m_special_anims) anim = -1;
    m_previous_slot = -1;
    m_target_in_visibility_range = false;
    // Health, heat and scripted shooting get their starting values here and not in Reset.
    m_health = 100.0f;
    m_scripted_shooting = false;
    m_heat = 0.0f;
    m_overheated = false;
}

void MountedWeapon::Reset()
{
    ControllableObject::Reset();
    if (m_mixer) m_mixer->removeUpdateSlot(&m_resource_slot);
    // From here until the next Initialize there is no mixer, and SetMesh, LoadAnimations and the
    // pin lookups do nothing or report failure.
    m_mixer.reset();
    m_shot_sound.reset();
    m_fp_weapon.reset();
    m_user_mixer = nullptr;
    ClearUser();
    m_emitter_pin = 0;
    // The emitter came from World::CreateParticle, so the gun only forgets it and does not delete
    // it.
    m_shoot_emitter = nullptr;
    m_emitter_handle = {};
    m_bullet_template = nullptr;
    m_pending_bullets = 0;
    m_shot_timer = 0.0f;
    m_pause_timer = 0.0f;
    m_last_visibility_check = 0.0f;
    m_hidden = false;
    m_aim_clamped = false;
    m_spline_restart = false;
    m_spline_repeats = 0;
    m_shot_sound_handle = tvk::kNone32;
    m_shooting_enabled = true;
    m_spline_mode = SAM_BOTH_DIR;
    m_spline_speed = 10.0f;
    m_spline_forward = true;
    m_only_visible = true;
    for (int32_t& anim : m_special_anims) anim = -1;
    m_previous_slot = -1;
    m_target_in_visibility_range = false;
}

void MountedWeapon::Activate()
{
    BaseObject::Activate();
    // Gates UpdateAI and the shooting in AdvanceTime; heat, hints, bounds and the mesh go on
    // without it.
    m_active = true;
}

void MountedWeapon::Deactivate()
{
    BaseObject::Deactivate();
    m_active = false;
}

void MountedWeapon::InitFPWeapon()
{
    // The old weapon goes first, so each early return below leaves the gun without one rather than
    // with a stale one.
    m_fp_weapon.reset();
    if (m_fp_script.empty()) return;
    // The script may name a template that is no weapon; the cast then gives null and the gun has
    // no first-person weapon.
    auto* weapon_template = dynamic_cast<wsWeaponTemplate*>(wsItemTemplate::CreateTemplate(m_fp_script.c_str()));
    if (!weapon_template) return;
    auto* weapon = dynamic_cast<wsWeapon*>(weapon_template->CreateItem(nullptr, false));
    if (!weapon) return;
    m_fp_weapon.reset(weapon);
    m_fp_weapon->LoadFPResources(m_fp_weapon->GetLoadGroup());
    // The gun's weapon is no inventory entry, so the level's weapon streaming never reads its
    // first-person model and clips; they are read now, while the level loads, since no file can be
    // opened once it plays (the player's take-over would find neither).
    m_fp_weapon->RequestFPMesh();
    if (SPtrReference<asAnimationDescriptor> clips = m_fp_weapon->GetAnimationDescriptor(); !clips.isNull())
        clips->LoadAllAnimations();
    // Reached only once a weapon exists, so a gun without one keeps its own settings.
    ParseXMLElement(weapon_template->GetXML());
}

// ---- Users and targets ------------------------------------------------------------------------------

Actor* MountedWeapon::GetUser() const
{
    return m_user && tvk::ScriptHandleRegistry::IsAlive(m_user_handle) ? m_user : nullptr;
}

// Pointer and handle are set as a pair. GetUser tests the handle before it gives out the pointer,
// so an actor deleted while holding the gun reads as no user.
void MountedWeapon::SetUser(Actor* user)
{
    m_user = user;
    m_user_handle = user ? user->GetScriptHandle() : tvk::ScriptHandle{};
}

void MountedWeapon::ClearUser() { SetUser(nullptr); }

bool MountedWeapon::IsAIActor() const
{
    const Actor* user = GetUser();
    return user && user->GetInputType() == INPUT_AI;
}

bool MountedWeapon::IsLocalPlayerUser() const
{
    const Actor* user = GetUser();
    return user && user->IsLocalPlayerInput();
}

TransformObject* MountedWeapon::GetAttackTarget() const
{
    return m_attack_target && tvk::ScriptHandleRegistry::IsAlive(m_attack_target_handle) ? m_attack_target : nullptr;
}

// Stored like the user: once the target is deleted, GetAttackTarget gives null and AdvanceTime
// stops the automatic fire.
void MountedWeapon::scSetAttackTarget(TransformObject* target)
{
    m_attack_target = target;
    m_attack_target_handle = target ? target->GetScriptHandle() : tvk::ScriptHandle{};
}

// ---- Resources ------------------------------------------------------------------------------------

void MountedWeapon::SetMesh(const char* path)
{
    if (!m_mixer || !path) return;
    m_mixer->SetOwner(this);
    m_mixer->SetMeshPath(path);
    AttachMesh();
    // Removing before adding keeps the slot registered once, however often a mesh is set.
    m_mixer->removeUpdateSlot(&m_resource_slot);
    m_mixer->addUpdateSlot(&m_resource_slot);
}

// Both callers check the mixer first; it is used here without a test.
void MountedWeapon::AttachMesh()
{
    m_mixer->MakePhysical();
    m_mixer->SetRootMatrix(GetCurrentMatrix());
    // A step of zero length lets the mixer take up the new root matrix without moving its time on.
    m_mixer->AdvanceTime(0.0f);
}

// The mesh arrived or changed: its bodies and pose follow the gun again (the slot stays attached).
void MountedWeapon::resourceUpdated(ResourceOwner::UpdateType, ResourceOwner*)
{
    if (m_mixer) AttachMesh();
}

void MountedWeapon::LoadAnimations(const char* path)
{
    if (m_mixer && path) m_mixer->SetAnimationDescriptorPath(path);
}

int32_t MountedWeapon::scLoadSpecialAnim(const char* name)
{
    return m_mixer && name ? m_mixer->LoadSpecialAnimation(name) : -1;
}

void MountedWeapon::scPlaySpecialAnim(int32_t a, int32_t b)
{
    if (m_mixer) m_mixer->PlaySpecialAnimation(a, b);
}

void MountedWeapon::CreateShootEmitter(const char* particle, const char* pin)
{
    m_shoot_emitter = dynamic_cast<Emitter*>(World::CreateParticle(particle, true));
    // When the particle is missing or no Emitter, pointer and handle are both empty and the gun
    // fires without particles.
    m_emitter_handle = m_shoot_emitter ? m_shoot_emitter->GetScriptHandle() : tvk::ScriptHandle{};
    // The pin is kept as the CRC32 of its name. 0 stands for no pin, and UpdateEmitter then leaves
    // the emitter where it is.
    m_emitter_pin = pin ? CalcStringCRC32(pin) : 0;
}

bool MountedWeapon::Load3DSound(const char* name)
{
    SoundController* sounds = SoundController::GetInstance();
    // A null name or a missing sound controller drops the former sound too, and Play3DSound then
    // plays nothing.
    m_shot_sound.reset(sounds && name ? sounds->LoadSoundAsync(name, kShotSoundLifetime, kShotSoundCategory, 0)
                                      : nullptr);
    m_shot_sound_handle = tvk::kNone32;
    return false;
}

void MountedWeapon::LoadBulletScript(const char* name)
{
    // A null or empty name keeps the present template instead of clearing it.
    if (name && *name) m_bullet_template = wsBulletTemplate::CreateTemplate(name);
}

uint32_t MountedWeapon::Play3DSound(const VECTOR3& position)
{
    SoundController* sounds = SoundController::GetInstance();
    if (!m_shot_sound || !sounds) return tvk::kNone32;
    m_shot_sound_handle =
        sounds->Play3DSound(m_shot_sound.get(), position, kShotSoundNear, kShotSoundFar, kShotSoundVolume, 0);
    return m_shot_sound_handle;
}

bool MountedWeapon::GetPinPosition(uint32_t pin, VECTOR3& position, QUAT* rotation) const
{
    asAbstractAnimableObject* body = m_mixer ? m_mixer->GetAnimableObject() : nullptr;
    QUAT unused;
    // GetAffineParts is given somewhere to write the rotation even when the caller wants only the
    // position. The outputs count only when the result is true.
    return body && body->GetAffineParts(pin, &position, rotation ? rotation : &unused);
}

bool MountedWeapon::GetPinPosition(const char* pin, VECTOR3& position, QUAT* rotation) const
{
    return GetPinPosition(CalcStringCRC32(pin), position, rotation);
}

void MountedWeapon::UpdateEmitter()
{
    // The handle is tested before the pointer is used, because the world may have deleted the
    // emitter.
    if (!m_emitter_pin || !tvk::ScriptHandleRegistry::IsAlive(m_emitter_handle)) return;
    if (!m_shoot_emitter) return;
    VECTOR3 position;
    QUAT rotation;
    if (!GetPinPosition(m_emitter_pin, position, &rotation)) return;
    MATRIX4 matrix;
    mtMatrixFromAffineParts(matrix, position, rotation);
    m_shoot_emitter->SetCurrentMatrix(matrix);
    m_shoot_emitter->UpdatePos();
}

void MountedWeapon::EmitParticles()
{
    // Moves the emitter to its pin before the burst starts. If the pin is not found, the burst
    // still plays, at the emitter's last place.
    UpdateEmitter();
    if (m_shoot_emitter && tvk::ScriptHandleRegistry::IsAlive(m_emitter_handle)) m_shoot_emitter->Activate();
}

// ---- Rendering and placement ------------------------------------------------------------------------

asAbstractAnimableObject* MountedWeapon::GetAnimableObject() { return m_mixer ? m_mixer->GetAnimableObject() : nullptr; }

void MountedWeapon::GetRenderableObjects(SimpleListDynamic<RenderableObject*, 4, 0>* out, bool)
{
    asAbstractAnimableObject* body = GetAnimableObject();
    if (out && body && !m_hidden) body->GetRenderableObjects(*out);
}

void MountedWeapon::Show()
{
    m_hidden = false;
    ResumeCollision();
}

void MountedWeapon::Hide()
{
    // Hiding takes away the mesh, its animation and the collision, but AdvanceTime still runs the
    // AI and the shooting.
    m_hidden = true;
    SuspendCollision();
}

void MountedWeapon::BindedObjectMatrixChangedCb(MATRIX4& matrix)
{
    TransformObject::BindedObjectMatrixChangedCb(matrix);
    // Only a local player is carried along with the gun; for other users nothing is passed on.
    if (Actor* user = GetUser(); user && user->IsLocalPlayerInput()) user->BindedObjectMatrixChangedCb(matrix);
}

// ---- The frame ------------------------------------------------------------------------------------

void MountedWeapon::AdvanceTime(float dt)
{
    UpdateOverheat(dt);
    UpdateHudHints();
    if (m_active) UpdateAI(dt);
    SetCurrentMatrix(GetCurrentMatrix());
    // Automatic fire needs an active gun, a living target, an AI user or scripted shooting, and
    // shooting enabled. A local player's own shots do not come from this branch unless scripted
    // shooting is on.
    if (m_active && GetAttackTarget() && (IsAIActor() || m_scripted_shooting) && m_shooting_enabled) {
        AutoShooting(dt);
        // Added between the two calls, so AutoShooting sees the pause without this frame and Shoot
        // sees it with this frame.
        m_pause_timer += dt;
        Shoot(dt);
    }
    // Counts down and stops at 0: with dt 0.02, a lock of 0.05 becomes 0.03, and one of 0.01
    // becomes 0.
    m_interaction_lock = m_interaction_lock > dt ? m_interaction_lock - dt : 0.0f;
    const VECTOR3 half(kBoundsHalfSize);
    // The box has a fixed size around the gun's position, so it does not depend on the mesh being
    // loaded.
    SetBoundingVolume(BOUNDING_VOLUME(GetPosition() - half, GetPosition() + half));
    if (m_mixer && !m_hidden) {
        // The root is set before the step, so the pose is built at this frame's place, after
        // UpdateAI has run.
        m_mixer->SetRootMatrix(GetCurrentMatrix());
        m_mixer->AdvanceTime(dt);
        m_mixer->AfterAdvanceTime();
    }
}

// ---- Damage ---------------------------------------------------------------------------------------

void MountedWeapon::DoDamage(DamageInfo& hit)
{
    if (!m_destroyable) return;
    DestroyableObject::DoDamage(hit);
    // The base class has handled the hit by now; if the gun is destroyed, the health is left alone
    // and destruction is not started again.
    if (GetDestroyed() || !hit.Has(DamageInfo::DAMAGE)) return;
    m_health -= hit.GetDamage();
    // Reaching exactly 0 is enough: from 100, hits of 60 and 40 leave 40 and then 0, and the
    // second one destroys the gun.
    if (m_health <= 0.0f) DoDestruct(hit);
}

void MountedWeapon::DoDestruct(DamageInfo& hit)
{
    // Repeated calls end here once the gun counts as destroyed, so the weapon's event and the
    // switch to dynamic bodies are not repeated.
    if (!m_destroyable || GetDestroyed()) return;
    ControllableObject::DoDestruct(hit);
    Deactivate();
    if (m_fp_weapon) {
        // The event goes out before the weapon's own destruction, so its handler meets the weapon
        // still whole.
        m_fp_weapon->OnEvent("OnMountedWeaponDestroy", this);
        m_fp_weapon->DoDestruct(hit);
    }
    asAbstractAnimableObject* body = GetAnimableObject();
    if (body && body->GetComponent("Physical")) {
        GetPhySystem()->SetMotionType(-1, PHY_MOTION_DYNAMIC);
        // The mixer needs no test here, since a body can only have come from it.
        m_mixer->SwitchToDynamic();
    }
    const BulletPhySystem& bodies = GetPhySystem()->GetBulletSystem();
    int dynamic = 0;
    // The count serves only the console line below; Bullet's test leaves out bodies that are
    // static or moved by animation.
    for (int i = 0; i < bodies.GetBodyCount(); ++i)
        if (const btRigidBody* rigid = bodies.GetBody(i); rigid && !rigid->isStaticOrKinematicObject()) ++dynamic;
    tvk::ObjectivesConsolePrint("MountedWeapon %s: destroyed, %d of %d bodies dynamic", GetName(), dynamic,
                               bodies.GetBodyCount());
}

// Damage reaching the inventory's owner while the gun is held.
void MountedWeapon::DoDestruct(float damage)
{
    DamageInfo hit;
    hit.SetDamage(damage);
    // The health is not consulted on this path: even 5 points of damage destroy a destroyable gun
    // that still has 100.
    DoDestruct(hit);
}
